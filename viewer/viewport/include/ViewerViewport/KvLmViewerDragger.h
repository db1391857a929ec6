// KvLmViewerDragger: the dragger protocol the view drives. A small stand-in for the scene
// toolkit tools' dragger base until that library is available; the program's draggers derive
// from it through KvLmUIBaseDragger.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <BK_Root/KvSharedPtr.h>
#include <BK_Root/KvString.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmIds.h>

#include <cstdint>

class KvLmExtendedView;

/// Result bits of dragger operations.
using DraggerResult = unsigned int;
namespace KvLmDraggerResult {
constexpr DraggerResult kNothing = 0;
constexpr DraggerResult kCursorChanged = 1;
constexpr DraggerResult kRedraw = 2;
constexpr DraggerResult kFinish = 4;
} // namespace KvLmDraggerResult

class KvLmViewerDragger;
using KvLmViewerDraggerPtr = KvSharedPtr<KvLmViewerDragger>;

/// State 0 idle, 1 active (a button is held), 2 closing.
class VIEWERVIEWPORT_EXPORT KvLmViewerDragger {
public:
    KvLmViewerDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel);
    virtual ~KvLmViewerDragger();

    /// Keeps the previous dragger and the extended view; the dragger is live from now on.
    virtual DraggerResult start(KvLmViewerDraggerPtr previous, KvLmExtendedView* view);
    /// State 0 -> 1.
    virtual DraggerResult activate();
    virtual DraggerResult nextpoint(int x, int y);
    virtual DraggerResult processMouseRelease(int x, int y);
    virtual DraggerResult processMouseMove(int x, int y);
    /// Ends the dragger (state 2) and hands back the dragger to return to.
    virtual KvLmViewerDraggerPtr finish(DraggerResult& result);
    virtual bool canFinish();
    virtual DraggerResult processEnter();
    virtual DraggerResult processBackspace();
    virtual DraggerResult processEscape();
    virtual DraggerResult processDelete();
    virtual DraggerResult processTextInput(const KvString& text);
    virtual DraggerResult processMouseRightBtn(int x, int y);
    virtual void drawInvalidate();
    virtual void notifyAboutViewChange(unsigned kind);

    int32_t state() const { return m_state; }
    bool freeMove() const { return m_freeMove != 0; }
    void setFreeMove(bool on) { m_freeMove = on ? 1 : 0; }
    int32_t redrawValue() const { return m_redraw; }
    const KvLmViewerDraggerPtr& previousDragger() const { return m_previous; }
    const KvLmGsDeviceId& deviceId() const { return m_device; }
    const KvLmModelId& draggersModelId() const { return m_draggersModel; }

protected:
    /// Back to state 0; refreshes the cursor.
    virtual DraggerResult reset();
    /// True when the cursor changed.
    virtual bool updateCursor();
    /// The device's active view, or null.
    KvLmGsViewPtr getActiveLmViewPtr() const;

    KvLmGsDeviceId m_device;
    KvLmModelId m_draggersModel;
    KvLmExtendedView* m_extendedView = nullptr;
    int32_t m_state = 0;
    KvLmViewerDraggerPtr m_previous;
    uint8_t m_firstBehaviour = 0;
    uint8_t m_freeMove = 0;
    int32_t m_redraw = -1;
};
