// The view, device and database members served by the renderer, the picker and the exporter.
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmGsSelector.h>
#include <LM_Orrery/KvLmPdfExporter.h>

// Connects view, device and database handles to the classes that do the work. Each member passes
// its own object's id along with its arguments and returns the callee's result unchanged. No
// argument is checked and no state is kept here, so rules on valid input belong to the called
// classes.
KvLmSelectionSetPtr KvLmGsView::select(int32_t numPoints, const KvGePoint2d* points,
                                       const KvLmSelectionOptions& options,
                                       const KvLmModelId& model) const {
    return KvLmGsSelector::select(getId(), numPoints, points, options, model);
}

// `on` is handed through, so passing false here takes the same path as unhighlight.
int32_t KvLmGsView::highlight(const KvLmEntityId& entity, const KvLmSubItemPath& path, bool on,
                              int32_t styleIndex) const {
    return KvLmGsHighlighter::highlight(getId(), entity, path, on, styleIndex);
}

// Shares the highlighter's one entry point with highlight, leaving the style index to that
// function's default. A change to how it treats `on` therefore affects both members.
int32_t KvLmGsView::unhighlight(const KvLmEntityId& entity, const KvLmSubItemPath& path) const {
    return KvLmGsHighlighter::highlight(getId(), entity, path, false);
}

bool KvLmGsView::isHighlighted(const KvLmEntityId& entity, const KvLmSubItemPath& path) const {
    return KvLmGsHighlighter::isHighlighted(getId(), entity, path);
}

// `status` is forwarded as a pointer without being read or written here.
KvLmCollidedResultPtr KvLmGsView::collisionDetection(const KvLmSelectionSetPtr& moving,
                                                     const KvLmModelId& model,
                                                     const KvLmCollidedResultPtr& who,
                                                     int32_t level, bool flag, double tolerance,
                                                     int32_t* status) const {
    return KvLmCollisionDetector::detect(getId(), moving, model, who, level, flag, tolerance,
                                         status);
}

// The three collide overloads differ in what is tested: this one names just a model, the next adds
// a selection set, and the last takes two sets and no model.
int32_t KvLmGsView::collide(const KvLmModelId& model, KvLmCollidedPairsArray& pairs,
                            const KvLmCollisionOptions& options, KvLmCollisionCut* cut) const {
    return KvLmCollisionDetector::collide(getId(), model, pairs, options, cut);
}

int32_t KvLmGsView::collide(const KvLmSelectionSetPtr& set, const KvLmModelId& model,
                            KvLmCollidedPairsArray& pairs, const KvLmCollisionOptions& options,
                            KvLmCollisionCut* cut) const {
    return KvLmCollisionDetector::collide(getId(), set, model, pairs, options, cut);
}

// The order of the two sets is kept on the way to the detector.
int32_t KvLmGsView::collide(const KvLmSelectionSetPtr& first, const KvLmSelectionSetPtr& second,
                            KvLmCollidedPairsArray& pairs, const KvLmCollisionOptions& options,
                            KvLmCollisionCut* cut) const {
    return KvLmCollisionDetector::collide(getId(), first, second, pairs, options, cut);
}

void KvLmGsView::beginFixedFrameRate(double framesPerSecond) const {
    KvLmGsRenderer::beginFixedFrameRate(getId(), framesPerSecond);
}

// Names only the view, so the mode is ended by id and not by the rate it was begun with.
void KvLmGsView::endFixedFrameRate() const {
    KvLmGsRenderer::endFixedFrameRate(getId());
}

// Asks the renderer on every call, as no copy of the mode is held here that could go stale.
bool KvLmGsView::isFixedFrameRateMode() const {
    return KvLmGsRenderer::isFixedFrameRate(getId());
}

int32_t KvLmGsDevice::renderToImage(int32_t width, int32_t height, KvLmGsImage& image) const {
    return KvLmGsRenderer::renderDevice(getId(), width, height, image);
}

// Unlike renderToImage it takes no size, and it answers with a bool instead of a status number.
bool KvLmGsDevice::getLastFrame(KvLmGsImage& image) const {
    return KvLmGsRenderer::getLastFrame(getId(), image);
}

int32_t KvLmDatabase::exportPdf(const KvLmPdfExportParams& params) const {
    return KvLmPdfExporter::exportDatabase(getId(), params);
}
