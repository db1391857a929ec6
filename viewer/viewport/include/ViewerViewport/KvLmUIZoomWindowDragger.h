// KvLmUIZoomWindowDragger: two clicks give a screen rectangle the view zooms to.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmUIBaseDragger.h>

#include <BK_Ge/KvGePoint3d.h>

#include <array>

class KvLmUIBaseView;

/// The first click takes a corner; the rectangle follows the pointer (no button needed); the
/// second click zooms to the window between them and its release ends the tool. Interrupted
/// by another tool and returned to, it shows its rectangle again and goes on after the first
/// click.
class VIEWERVIEWPORT_EXPORT KvLmUIZoomWindowDragger : public KvLmUIBaseDragger {
public:
    KvLmUIZoomWindowDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel,
                            KvLmUIBaseView* view);
    ~KvLmUIZoomWindowDragger() override;

    DraggerResult startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                  KvLmExtendedView* view) override;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;

    bool firstCornerTaken() const { return m_firstCornerTaken; }
    /// The rectangle polygon (null while none is shown).
    const KvLmGeometryDataId& rectangle() const { return m_rectangle; }
    const std::array<KvGePoint3d, 4>& corners() const { return m_corners; }

protected:
    bool updateCursor() override;

private:
    /// Sets the corners from the two world corners, screen-aligned at the current corner's
    /// depth, and creates the rectangle or updates it.
    void updateRectangle(bool create);

    KvGePoint3d m_firstCorner;
    double m_clickX = 0.0;
    double m_clickY = 0.0;
    bool m_firstCornerTaken = false;
    KvGePoint3d m_currentCorner;
    bool m_fresh = true;
    KvLmEntityId m_rectangleEntity;
    KvLmGeometryDataId m_rectangle;
    std::array<KvGePoint3d, 4> m_corners;
    KvLmUIBaseView* m_view;
};
