// KvLmUIFreeOrbitDragger: turns the camera about the centre of the scene extents; where a drag
// starts on the circle and its four handles decides the rotation.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmUIBaseDragger.h>
#include <ViewerViewport/KvLmUIOrbitDragger.h>

#include <array>

/// On the top or bottom handle the drag turns about the horizontal screen axis only, on the
/// left or right handle about the vertical one, inside the circle freely and outside it it
/// rolls about the view direction. Hover moves and releases set the mode; it holds for the
/// whole drag.
class VIEWERVIEWPORT_EXPORT KvLmUIFreeOrbitDragger : public KvLmUIBaseDragger {
public:
    enum FreeOrbitMode : int32_t { AboutHorizontal = 0, AboutVertical = 1, Free = 2, Roll = 3 };

    KvLmUIFreeOrbitDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel);
    ~KvLmUIFreeOrbitDragger() override;

    /// Takes the pivot from the extents and makes the circle and the handles.
    DraggerResult startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                  KvLmExtendedView* view) override;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;
    /// Fits the circle and the handles to the view.
    void drawInvalidate() override;

    /// The mode a pointer at (x, y) gives, boundaries included (Free without a view).
    FreeOrbitMode hitTest(int x, int y) const;
    FreeOrbitMode mode() const { return m_mode; }
    const KvGePoint3d& pivot() const { return m_pivot; }
    const KvLmGeometryDataId& circle() const { return m_circle; }
    /// Top, bottom, right, left.
    const std::array<KvLmGeometryDataId, 4>& handles() const { return m_handles; }

protected:
    bool updateCursor() override;

private:
    FreeOrbitMode m_mode = Free;
    KvLmEntityId m_entity;
    KvLmGeometryDataId m_circle;
    std::array<KvLmGeometryDataId, 4> m_handles;
    KvGePoint3d m_pivot;
    CameraSnapshot m_camera;
    int m_pressX = 0;
    int m_pressY = 0;
    std::array<QCursor, 4> m_cursors;
};
