// KvLmUIMeasurementDragger: the distance-measuring tool. The pointer snaps to characteristic
// points of the geometry under it; two snapped clicks leave a line with its distance label.
// Everything it draws lives in a private model shown in a private view over the active one.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmUIBaseDragger.h>
#include <ViewerViewport/KvLmUIMeasureObjects.h>
#include <ViewerViewport/KvLmUISnapChoice.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <optional>
#include <set>
#include <vector>

class KvLmGsDepthProbe;

class KvLmUIBaseView;

/// One geometry under the pointer with the way to it: the entities from the model down, then
/// the geometry items (sub-entities and the geometry itself).
struct SnapCandidate {
    KvLmGeometryDataId geometry;
    KvLmSubItemPath path;
};

namespace KvLmUISnap {
/// The identity multiplied on the right, in path order, by each entity's modelling matrix (an
/// insert also by its block placement; lights and cameras add nothing), then by each geometry
/// item's own matrix (a sub-entity item's is the nested entity's).
VIEWERVIEWPORT_EXPORT KvGeMatrix3d pathTransform(const KvLmSubItemPath& path);
/// Reads the stored snap point size and colour into `options`, the values it holds as defaults;
/// a size outside 1-5 is clamped into it and the colour keeps its low 24 bits.
VIEWERVIEWPORT_EXPORT void loadSnapOptions(SnapOptions& options);
} // namespace KvLmUISnap

/// States: 0 while constructed, 1 waiting for the first point, 2 waiting for the second.
class VIEWERVIEWPORT_EXPORT KvLmUIMeasurementDragger : public KvLmUIBaseDragger {
public:
    KvLmUIMeasurementDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel,
                             const KvLmModelId& viewModel, KvLmUIBaseView* viewWidget);
    ~KvLmUIMeasurementDragger() override;

    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    /// Result 0 and the previous dragger; the measurements stay until destruction.
    KvLmDraggerPtr finish(DraggerResult& result) override;
    bool canFinish() override { return true; }
    /// A device resize (bit 8) gives the snap view the active view's camera.
    void notifyAboutViewChange(unsigned kind) override;
    DraggerResult startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                  KvLmExtendedView* view) override;

    /// Reloads the stored options; a new colour recolours every measure object.
    void updateSnapOptions();
    void setSnapModeExcluded(int mode, bool excluded);

    // Snapping.
    /// The snapped world point under device pixel (x, y); the current marker has been given the
    /// marker kind of the point's mode. A point hidden behind a face of the active view never
    /// wins over one it shows.
    std::optional<KvGePoint3d> findSnapPoint(int x, int y);
    /// The geometries under device pixel (x, y) (the picked one, or with mode 2 excluded every
    /// geometry of its entity).
    std::vector<SnapCandidate> pickCandidates(int x, int y);
    /// The snap point of one candidate for the pick point p; with `probe` and `seen`, points the
    /// active view shows win over hidden ones.
    std::optional<SnapChoice> snapPointsOfGeometry(const SnapCandidate& candidate,
                                                   const KvGePoint3d& p,
                                                   const KvLmGsDepthProbe* probe = nullptr,
                                                   const SnapSeen& seen = {});
    /// Asks once to let the models of the active view select geometries; false when the user
    /// cancels (an Escape is posted to the view) or there is no active view.
    bool checkModelSelectability();

    int32_t measureState() const { return m_measureState; }
    const KvLmGsViewId& snapView() const { return m_snapView; }
    const KvLmModelId& snapModel() const { return m_snapModel; }
    const KvLmModelId& viewModel() const { return m_viewModel; }
    const std::vector<KvLmUISnapPoint*>& firstMarkers() const { return m_firstMarkers; }
    const std::vector<KvLmUISnapPoint*>& secondMarkers() const { return m_secondMarkers; }
    const std::vector<KvLmUIMeasureLine*>& lines() const { return m_lines; }
    const std::vector<KvLmUIMeasureText*>& texts() const { return m_texts; }
    const SnapOptions& options() const { return m_options; }
    const SnapPointSet& rememberedPoints() const { return m_rememberedPoints; }
    const std::set<int>& excludedModes() const { return m_excludedModes; }
    int8_t hoverStyleIndex() const { return m_hoverStyleIndex; }
    bool hoverStyleAdded() const { return m_hoverStyleAdded; }
    const KvLmSelectionSetPtr& lastPick() const { return m_lastPick; }

    KvLmUISnapPoint* currentFirstMarker() const { return lastOf(m_firstMarkers); }
    KvLmUISnapPoint* currentSecondMarker() const { return lastOf(m_secondMarkers); }
    KvLmUIMeasureLine* currentLine() const { return lastOf(m_lines); }
    KvLmUIMeasureText* currentText() const { return lastOf(m_texts); }

private:
    template <class T>
    static T* lastOf(const std::vector<T*>& v) {
        return v.empty() ? nullptr : v.back();
    }
    void createMeasureObjects();
    void findHoverStyle();
    void highlightHovered(bool on);
    bool hoverHighlightEnabled() const;
    /// The marker the pointer moves: the start marker in state 1, the end marker in state 2.
    KvLmUISnapPoint* currentMarker() const;

    int32_t m_measureState = 0;
    KvLmModelId m_viewModel;
    KvLmGsViewId m_snapView;
    KvLmModelId m_snapModel;
    std::vector<KvLmUISnapPoint*> m_firstMarkers;
    std::vector<KvLmUISnapPoint*> m_secondMarkers;
    std::vector<KvLmUIMeasureLine*> m_lines;
    std::vector<KvLmUIMeasureText*> m_texts;
    SnapOptions m_options;
    KvLmUIBaseView* m_viewWidget = nullptr;
    SnapPointSet m_rememberedPoints;
    std::set<int> m_excludedModes;
    int8_t m_hoverStyleIndex = -1;
    bool m_hoverStyleAdded = false;
    KvLmSelectionSetPtr m_lastPick;
    /// The user let the models select geometries once in this tool's run.
    bool m_selectabilityAgreed = false;
};
