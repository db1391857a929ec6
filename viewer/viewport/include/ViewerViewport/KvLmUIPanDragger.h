// KvLmUIPanDragger: moves the camera sideways so that the scene follows the pointer.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmUIBaseDragger.h>

#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

/// While a button is held the world point grabbed at the press stays under the pointer. It
/// sees pointer moves only while a button is held.
class VIEWERVIEWPORT_EXPORT KvLmUIPanDragger : public KvLmUIBaseDragger {
public:
    KvLmUIPanDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel);
    ~KvLmUIPanDragger() override;

    DraggerResult startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                  KvLmExtendedView* view) override;
    /// Grabs the world point under the pointer (after activate).
    DraggerResult nextpoint(int x, int y) override;
    /// Moves the camera so the grabbed point follows the pointer; kRedraw.
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;

protected:
    bool updateCursor() override;

private:
    KvGeVector3d m_grabOffset;
    KvGePoint3d m_lastPosition;
    QCursor m_panCursor;
    QCursor m_panActiveCursor;
};
