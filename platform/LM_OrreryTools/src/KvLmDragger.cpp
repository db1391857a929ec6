// KvLmDragger: the base of interactive tools that a view drives with pointer and key events.
#include <LM_OrreryTools/KvLmDragger.h>

#include <LM_Orrery/KvLmGsRenderer.h>

using namespace KvLmDraggerResult;

// Gives interactive tools their default answers to events and links them in a chain: start stores
// the tool that was active before, and finish hands it back to the caller. The state is 0 after a
// start or reset, 1 once activated and 2 when finished. Temporary geometry lives in a model that
// addDraggersModelToView puts into the active view; that view's id is kept so that finish takes
// the model out of the same view, even when another one has become active.
KvLmDragger::KvLmDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel)
    : m_device(device)
    , m_draggersModel(draggersModel) {}

KvLmDragger::~KvLmDragger() = default;

DraggerResult KvLmDragger::start(KvLmDraggerPtr previous, KvLmExtendedView* view) {
    // Started without a previous tool, a dragger takes back the one its last finish handed over,
    // so the chain survives a finish and restart. A previous tool that is given wins, and the
    // stored one is let go.
    m_previous = previous ? std::move(previous) : std::move(m_handedBack);
    m_handedBack = KvLmDraggerPtr();
    m_extendedView = view;
    m_state = 0;
    return updateCursor() ? kCursorChanged : kNothing;
}

// Only state 0 moves on to 1, so activating a finished dragger does not revive it.
DraggerResult KvLmDragger::activate() {
    if (m_state == 0)
        m_state = 1;
    return kNothing;
}

DraggerResult KvLmDragger::nextpoint(int, int) {
    return kNothing;
}
DraggerResult KvLmDragger::processMouseRelease(int, int) {
    return kNothing;
}
DraggerResult KvLmDragger::processMouseMove(int, int) {
    return kNothing;
}

KvLmDraggerPtr KvLmDragger::finish(DraggerResult& result) {
    // Temporary geometry is not left behind in the scene view (where entities that other tools
    // keep in the model, such as the select tool's frame, would show at their own coordinates).
    if (!m_draggersModelView.isNull() && !m_draggersModel.isNull()) {
        KvLmGsViewPtr v = m_draggersModelView.openObject(1);
        if (!v.isNull())
            v->removeModel(m_draggersModel);
        m_draggersModelView = KvLmGsViewId();
    }
    m_state = 2;
    result = updateCursor() ? kCursorChanged : kNothing;
    m_handedBack = std::move(m_previous);
    m_previous = KvLmDraggerPtr();
    m_extendedView = nullptr;
    return m_handedBack;
}

bool KvLmDragger::canFinish() {
    return true;
}
// Only asks the caller to finish the tool; the dragger does not call finish itself.
DraggerResult KvLmDragger::processEnter() {
    return kFinish;
}
DraggerResult KvLmDragger::processBackspace() {
    return kNothing;
}
DraggerResult KvLmDragger::processEscape() {
    return reset();
}
DraggerResult KvLmDragger::processDelete() {
    return kNothing;
}
DraggerResult KvLmDragger::processTextInput(const KvString&) {
    return kNothing;
}
DraggerResult KvLmDragger::processMouseRightBtn(int, int) {
    return kNothing;
}
void KvLmDragger::drawInvalidate() {}
void KvLmDragger::notifyAboutViewChange(unsigned) {}

DraggerResult KvLmDragger::reset() {
    m_state = 0;
    return updateCursor() ? kCursorChanged : kNothing;
}

bool KvLmDragger::updateCursor() {
    return false;
}

KvLmGsViewPtr KvLmDragger::getActiveLmViewPtr() const {
    KvLmGsDevicePtr dev = m_device.openObject();
    if (dev.isNull())
        return KvLmGsViewPtr();
    return dev->getActiveView().openObject(1);
}

KvGePoint3d KvLmDragger::toEyeToWorld(int x, int y) const {
    KvLmGsDevicePtr dev = m_device.openObject();
    KvGePoint3d p;
    if (!dev.isNull())
        KvLmGsRenderer::deviceToWorld(dev->getActiveView(), double(x), double(y), p);
    return p;
}

void KvLmDragger::addDraggersModelToView() {
    KvLmGsViewPtr v = getActiveLmViewPtr();
    if (v.isNull() || m_draggersModel.isNull())
        return;
    if (!v->hasModel(m_draggersModel))
        v->addModel(m_draggersModel);
    // Recorded also when the model was in the view already, so finish removes it in that case too.
    m_draggersModelView = v->getId();
}

void KvLmDragger::removeDraggersModelFromView() {
    KvLmGsViewPtr v = getActiveLmViewPtr();
    if (!v.isNull() && !m_draggersModel.isNull())
        v->removeModel(m_draggersModel);
    m_draggersModelView = KvLmGsViewId();
}
