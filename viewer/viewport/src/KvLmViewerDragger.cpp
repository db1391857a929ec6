// KvLmViewerDragger: the base protocol of draggers.
#include <ViewerViewport/KvLmViewerDragger.h>

using namespace KvLmDraggerResult;

KvLmViewerDragger::KvLmViewerDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel)
    : m_device(device)
    , m_draggersModel(draggersModel) {}

KvLmViewerDragger::~KvLmViewerDragger() = default;

// The previous dragger is held here until finish hands it back. The state is set before
// updateCursor so that an override sees the new one.
DraggerResult KvLmViewerDragger::start(KvLmViewerDraggerPtr previous, KvLmExtendedView* view) {
    m_previous = std::move(previous);
    m_extendedView = view;
    m_state = 0;
    return updateCursor() ? kCursorChanged : kNothing;
}

// Moves only from 0 to 1; a finished dragger, in state 2, is not revived by this call.
DraggerResult KvLmViewerDragger::activate() {
    if (m_state == 0)
        m_state = 1;
    return kNothing;
}

// The input handlers from here on do nothing by default, so a derived dragger overrides just those
// it needs.
DraggerResult KvLmViewerDragger::nextpoint(int, int) {
    return kNothing;
}

DraggerResult KvLmViewerDragger::processMouseRelease(int, int) {
    return kNothing;
}

DraggerResult KvLmViewerDragger::processMouseMove(int, int) {
    return kNothing;
}

KvLmViewerDraggerPtr KvLmViewerDragger::finish(DraggerResult& result) {
    // Comes before updateCursor, since an override may restore the old cursor on seeing state 2,
    // as the zoom window dragger does.
    m_state = 2;
    result = updateCursor() ? kCursorChanged : kNothing;
    // Ownership of the previous dragger passes to the caller; a second finish without a new start
    // returns null.
    KvLmViewerDraggerPtr previous = std::move(m_previous);
    m_previous = nullptr;
    return previous;
}

bool KvLmViewerDragger::canFinish() {
    return true;
}

DraggerResult KvLmViewerDragger::processEnter() {
    return kNothing;
}

DraggerResult KvLmViewerDragger::processBackspace() {
    return kNothing;
}

DraggerResult KvLmViewerDragger::processEscape() {
    return kNothing;
}

DraggerResult KvLmViewerDragger::processDelete() {
    return kNothing;
}

DraggerResult KvLmViewerDragger::processTextInput(const KvString&) {
    return kNothing;
}

DraggerResult KvLmViewerDragger::processMouseRightBtn(int, int) {
    return kNothing;
}

void KvLmViewerDragger::drawInvalidate() {}

void KvLmViewerDragger::notifyAboutViewChange(unsigned) {}

// Returns to the state set by start, so activate is needed again, but keeps the previous dragger
// and the extended view.
DraggerResult KvLmViewerDragger::reset() {
    m_state = 0;
    return updateCursor() ? kCursorChanged : kNothing;
}

bool KvLmViewerDragger::updateCursor() {
    return false;
}

// Gives null if the device does not open, so callers must test the result before using the view.
KvLmGsViewPtr KvLmViewerDragger::getActiveLmViewPtr() const {
    KvLmGsDevicePtr device = m_device.openObject(0);
    if (!device)
        return KvLmGsViewPtr();
    return device->getActiveView().openObject(0);
}
