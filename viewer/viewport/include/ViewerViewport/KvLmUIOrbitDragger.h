// KvLmUIOrbitDragger: turns the camera about the view's rotation centre, which a drag from its
// cross moves and snaps to nearby objects; and the camera operations the orbit tools share.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmUIBaseDragger.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>
#include <LM_Orrery/KvLmGs.h>

#include <QPointer>

#include <vector>

class KvLmUIBaseView;

/// A view's camera as the orbit tools take it at a press.
struct CameraSnapshot {
    KvGePoint3d position;
    KvGePoint3d target;
    KvGeVector3d upVector;
    double fieldWidth = 1.0;
    double fieldHeight = 1.0;
    int32_t perspective = 0;
};

/// The larger side of the view's device rectangle in pixels.
VIEWERVIEWPORT_EXPORT double viewportSize(const KvLmGsViewPtr& view);
/// The orbit circle in eye coordinates: centred in the view, radius 7/18 of the smaller side;
/// with the view's eye-to-world matrix. False without a view.
VIEWERVIEWPORT_EXPORT bool orbitCircle(const KvLmGsViewPtr& view, KvGePoint3d& centre,
                                       double& radius, KvGeMatrix3d& eyeToWorld);
VIEWERVIEWPORT_EXPORT CameraSnapshot captureCamera(const KvLmGsViewPtr& view);
/// Sets the snapshot's camera through the extended view (nothing without one).
VIEWERVIEWPORT_EXPORT void restoreCamera(const CameraSnapshot& camera, KvLmExtendedView* view);
/// The snapshot turned by the vertical angle `a` (about the camera's side axis) and the
/// horizontal angle `b` (about its up vector), in radians, as one rotation about `pivot`.
/// Both angles 0 (or a degenerate camera) give the snapshot unchanged.
VIEWERVIEWPORT_EXPORT CameraSnapshot rotatedCamera(const CameraSnapshot& camera, double a, double b,
                                                   const KvGePoint3d& pivot);
/// restoreCamera of rotatedCamera.
VIEWERVIEWPORT_EXPORT void rotateCamera(const CameraSnapshot& camera, double a, double b,
                                        const KvGePoint3d& pivot, KvLmExtendedView* view);

/// Where a dragged rotation centre goes: the pointer's world point `q` carried onto the plane
/// through `extentsCentre` facing the camera (along the pick ray in a perspective view).
VIEWERVIEWPORT_EXPORT KvGePoint3d movedPivot(const KvGePoint3d& q, const KvGePoint3d& position,
                                             const KvGePoint3d& target,
                                             const KvGePoint3d& extentsCentre, bool perspective);

/// An object near the pick ray: its distance from the ray and its extents.
struct OrbitCandidate {
    double distance = 0.0;
    KvGeExtents3d extents;
};
/// Adds the extents as a candidate at its centre's distance from the ray through `q` along
/// `direction`; of four, the farthest (the first of equal ones) goes, so three remain.
VIEWERVIEWPORT_EXPORT void addOrbitCandidate(std::vector<OrbitCandidate>& candidates,
                                             const KvGeExtents3d& extents, const KvGePoint3d& q,
                                             const KvGeVector3d& direction);
/// Of the candidates nearer the ray than `limit`, the centre nearest `cameraPosition`; false
/// when none is near enough.
VIEWERVIEWPORT_EXPORT bool snapOrbitCandidate(const std::vector<OrbitCandidate>& candidates,
                                              double limit, const KvGePoint3d& cameraPosition,
                                              KvGePoint3d& centre);

/// The orbit tool. Rotation works from the camera taken at the press, so a drag back to the
/// press pixel gives the press camera back exactly. A press on the rotation centre's cross
/// (within 2 % of the viewport) drags the centre instead; it snaps to the centre of an object
/// near the pointer. While the dragger exists the wheel zooms about the rotation centre.
class VIEWERVIEWPORT_EXPORT KvLmUIOrbitDragger : public KvLmUIBaseDragger {
public:
    enum OrbitMode : int32_t { Rotate = 0, MovePivot = 1, OverPivot = 2 };

    KvLmUIOrbitDragger(const KvLmGsDeviceId& device, const KvLmModelId& sceneModel,
                       const KvLmModelId& draggersModel, KvLmUIBaseView* view);
    /// The wheel zooms about the pointer again.
    ~KvLmUIOrbitDragger() override;

    /// Makes the cross and three snap markers; not started (0) without an active view.
    DraggerResult startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                  KvLmExtendedView* view) override;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;
    /// Places the cross at the rotation centre and the markers on the snap candidates.
    void drawInvalidate() override;

    OrbitMode mode() const { return m_mode; }
    /// True when the scene model holds at most 100 countable entities (they are scanned for
    /// snap candidates; more are found by a pick box around the pointer).
    bool fewEntities() const { return m_fewEntities; }
    const std::vector<OrbitCandidate>& candidates() const { return m_candidateBoxes; }
    const KvLmGeometryDataId& pivotCross() const { return m_pivotCross; }
    const std::vector<KvLmGeometryDataId>& candidateMarkers() const { return m_candidateMarkers; }

protected:
    bool updateCursor() override;

private:
    /// The rotation centre's device pixel distance from (x, y).
    double pivotDistance(const KvLmGsViewPtr& view, int x, int y) const;
    DraggerResult movePivot(const KvLmGsViewPtr& view, int x, int y);
    void collectCandidate(const KvLmEntityId& id, const KvGePoint3d& q, const KvGeVector3d& r);
    void countSceneEntities();

    CameraSnapshot m_camera;
    int m_pressX = 0;
    int m_pressY = 0;
    QCursor m_rotateCursor;
    QCursor m_pivotCursor;
    KvLmEntityId m_entity;
    KvLmGeometryDataId m_pivotCross;
    std::vector<KvLmGeometryDataId> m_candidateMarkers;
    std::vector<OrbitCandidate> m_candidateBoxes;
    int m_lastSearchX = -1000;
    int m_lastSearchY = -1000;
    OrbitMode m_mode = Rotate;
    bool m_fewEntities = true;
    KvLmModelId m_sceneModel;
    QPointer<KvLmUIBaseView> m_view;
};
