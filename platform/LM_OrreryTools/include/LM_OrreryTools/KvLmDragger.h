// KvLmDragger: the base of interactive tools that a view drives with pointer and key events.
#pragma once

#include <LM_OrreryTools/LM_OrreryToolsExport.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmIds.h>

#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>
#include <BK_Root/KvSharedPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>

class KvLmExtendedView;

/// Result bits of dragger operations: what the view must do next.
using DraggerResult = unsigned int;
namespace KvLmDraggerResult {
constexpr DraggerResult kNothing = 0;
constexpr DraggerResult kCursorChanged = 1;
constexpr DraggerResult kRedraw = 2;
constexpr DraggerResult kFinish = 4;
} // namespace KvLmDraggerResult

class KvLmDragger;
using KvLmDraggerPtr = KvSharedPtr<KvLmDragger>;

/// A dragger. States: 0 idle (no button held), 1 active (after activate), 2 closing (while
/// finish runs). The virtual operations keep this order: destructor, start, activate,
/// nextpoint, processMouseRelease, processMouseMove, finish, canFinish, processEnter,
/// processBackspace, processEscape, processDelete, processTextInput, processMouseRightBtn,
/// drawInvalidate, notifyAboutViewChange, reset, updateCursor.
class LM_ORRERYTOOLS_EXPORT KvLmDragger {
public:
    KvLmDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel);
    virtual ~KvLmDragger();
    KvLmDragger(const KvLmDragger&) = delete;
    KvLmDragger& operator=(const KvLmDragger&) = delete;

    /// Keeps the previous dragger and the extended view (not owned, may be null); the dragger
    /// is live from now on (state 0). An empty previous dragger given to a dragger that was
    /// finished takes up the one its finish handed back, so a tool suspended under another
    /// and restarted afterwards still returns where it would have. Returns kCursorChanged when
    /// the cursor changed.
    virtual DraggerResult start(KvLmDraggerPtr previous, KvLmExtendedView* view);
    /// State 0 -> 1; returns 0.
    virtual DraggerResult activate();
    virtual DraggerResult nextpoint(int x, int y);
    virtual DraggerResult processMouseRelease(int x, int y);
    virtual DraggerResult processMouseMove(int x, int y);
    /// Ends the dragger: state 2, the cursor refreshed (result kCursorChanged when it changed);
    /// the draggers model leaves the view this dragger showed it in; hands back the previous
    /// dragger (previousDragger() is empty afterwards). A dragger returned to shows the model
    /// again itself.
    virtual KvLmDraggerPtr finish(DraggerResult& result);
    /// True by default.
    virtual bool canFinish();
    /// kFinish by default.
    virtual DraggerResult processEnter();
    virtual DraggerResult processBackspace();
    /// Back to state 0 (reset).
    virtual DraggerResult processEscape();
    virtual DraggerResult processDelete();
    virtual DraggerResult processTextInput(const KvString& text);
    virtual DraggerResult processMouseRightBtn(int x, int y);
    virtual void drawInvalidate();
    /// Kind 1 zoom, 4 standard view, 8 device resize.
    virtual void notifyAboutViewChange(unsigned kind);

    int32_t state() const { return m_state; }
    bool freeMove() const { return m_freeMove != 0; }
    void setFreeMove(bool on) { m_freeMove = on ? 1 : 0; }
    int32_t redrawValue() const { return m_redraw; }
    const KvLmDraggerPtr& previousDragger() const { return m_previous; }
    const KvLmGsDeviceId& deviceId() const { return m_device; }
    const KvLmModelId& draggersModelId() const { return m_draggersModel; }
    KvLmExtendedView* extendedView() const { return m_extendedView; }

    // Members the tools and the view read and write directly.
    KvLmGsDeviceId m_device;
    KvLmModelId m_draggersModel;
    KvLmExtendedView* m_extendedView = nullptr;
    int32_t m_state = 0;
    KvLmDraggerPtr m_previous;
    uint8_t m_firstBehaviour = 0;
    uint8_t m_freeMove = 0;
    /// 0: the view calls drawInvalidate at every paint; > 0: from a 400 ms timer; < 0: never.
    int32_t m_redraw = -1;
    KvGeVector3d m_zAxis{0.0, 0.0, 1.0};

protected:
    /// The previous dragger the last finish handed back, taken up again by a start without one.
    KvLmDraggerPtr m_handedBack;

    /// Back to state 0; refreshes the cursor (kCursorChanged when it changed).
    virtual DraggerResult reset();
    /// True when the cursor changed; the base has no cursor and answers false.
    virtual bool updateCursor();
    /// The device's active view, or null.
    KvLmGsViewPtr getActiveLmViewPtr() const;
    /// The world point under a device pixel on the active view's eye plane (through the target);
    /// the origin when there is no active view.
    KvGePoint3d toEyeToWorld(int x, int y) const;
    /// Shows or hides the draggers model in the active view.
    void addDraggersModelToView();
    void removeDraggersModelFromView();

private:
    /// The view addDraggersModelToView showed the draggers model in (null when none).
    KvLmGsViewId m_draggersModelView;
};
