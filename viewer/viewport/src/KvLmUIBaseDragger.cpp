// KvLmUIBaseDragger: cursors, temporary-geometry colour and the start with a cursor.
#include <ViewerViewport/KvLmUIBaseDragger.h>

#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QImage>
#include <QPixmapCache>

// Adds temporary geometry, a fixed frame rate during drags and pixmap cursors to the dragger base.
// Entities made by appendDraggerEntity() are remembered and taken out again by finish() or, at the
// latest, the destructor. The first mouse move of a drag begins the fixed frame rate mode on the
// active view and the release ends it; m_fixedFrameRateBegun ties the two together.
KvLmUIBaseDragger::KvLmUIBaseDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel)
    : KvLmDragger(device, draggersModel) {
    if (!draggersModel.isNull()) {
        KvLmModelPtr model = draggersModel.openObject(1);
        model.checked()->setSectionable(false);
    }
}

KvLmUIBaseDragger::~KvLmUIBaseDragger() {
    eraseDraggerEntities();
}

KvLmEntityId KvLmUIBaseDragger::appendDraggerEntity(const KvLmColorDef& color) {
    KvLmModelPtr model = m_draggersModel.openObject(1);
    if (!model)
        return KvLmEntityId();
    const KvLmEntityId id = model->appendEntity(KvString());
    if (KvLmEntityPtr entity = id.openObject(1)) {
        entity->setColor(color);
        // Temporary geometry never goes into a saved scene.
        entity->setNeedSaveInFile(false);
    }
    // Recorded even when the entity did not open for colouring, so that erasing covers it too.
    m_draggerEntities.push_back(id);
    return id;
}

void KvLmUIBaseDragger::eraseDraggerEntities() {
    if (m_draggerEntities.empty())
        return;
    if (KvLmModelPtr model = m_draggersModel.openObject(1))
        for (const KvLmEntityId& id : m_draggerEntities)
            model->removeEntity(id);
    // With the list empty a second call returns at once, which lets the destructor run after
    // finish().
    m_draggerEntities.clear();
}

KvLmDraggerPtr KvLmUIBaseDragger::finish(DraggerResult& result) {
    eraseDraggerEntities();
    return KvLmDragger::finish(result);
}

namespace {
bool wantsFixedFrameRate(const PerformanceParams* p) {
    // Any stored rate works: fixedFrameRateFps clamps it to the slider's range.
    return p && p->fixedFrameRate;
}
} // namespace

DraggerResult KvLmUIBaseDragger::processMouseRelease(int, int) {
    if (!m_fixedFrameRateBegun)
        return KvLmDraggerResult::kNothing;
    // Whoever ended the mode meanwhile, this drag is over: the next one begins it again.
    m_fixedFrameRateBegun = false;
    if (!wantsFixedFrameRate(m_performanceParams))
        return KvLmDraggerResult::kNothing;
    KvLmGsViewPtr view = getActiveLmViewPtr();
    // The mode may have been ended elsewhere during the drag; then there is nothing to end and no
    // extra frame to draw.
    if (!view || !view->isFixedFrameRateMode())
        return KvLmDraggerResult::kNothing;
    view->endFixedFrameRate();
    if (!m_device.isNull()) {
        // One full-quality frame after the drag.
        KvLmGsDevicePtr device = m_device.openObject(1);
        device.checked()->invalidate();
        device->update(false);
    }
    return KvLmDraggerResult::kNothing;
}

DraggerResult KvLmUIBaseDragger::processMouseMove(int, int) {
    // Runs on every mouse move, but gets past this line only until the mode has begun for the
    // current drag.
    if (m_fixedFrameRateBegun || !wantsFixedFrameRate(m_performanceParams))
        return KvLmDraggerResult::kNothing;
    KvLmGsViewPtr view = getActiveLmViewPtr();
    if (!view)
        return KvLmDraggerResult::kNothing;
    // A mode that is already running is ended first, so that the view takes the rate from the
    // current settings.
    if (view->isFixedFrameRateMode())
        view->endFixedFrameRate();
    view->beginFixedFrameRate(fixedFrameRateFps(*m_performanceParams));
    m_fixedFrameRateBegun = true;
    return KvLmDraggerResult::kNothing;
}

DraggerResult KvLmUIBaseDragger::processTextInput(const KvString&) {
    return KvLmDraggerResult::kNothing;
}

DraggerResult KvLmUIBaseDragger::startWithCursor(KvLmDraggerPtr previous, const QCursor&,
                                                 KvLmExtendedView* view) {
    // The cursor argument is not used at this level; the call equals a plain start().
    return start(std::move(previous), view);
}

QPixmap loadCachedPixmap(const QString& path) {
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    QImage image(path);
    pixmap = QPixmap::fromImage(std::move(image), Qt::OrderedDither | Qt::OrderedAlphaDither);
    // Only a loaded pixmap enters the cache, so a path that failed is tried again at the next
    // call.
    if (!pixmap.isNull())
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}

QCursor toolCursor(const QString& path) {
    const QPixmap pixmap = loadCachedPixmap(path);
    // A hot spot of -1, -1 means the centre of the pixmap. An image that does not load gives the
    // arrow.
    return pixmap.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(pixmap, -1, -1);
}
