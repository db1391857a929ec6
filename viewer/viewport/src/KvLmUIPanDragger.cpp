// KvLmUIPanDragger: the scene follows the pointer while a button is held.
#include <ViewerViewport/KvLmUIPanDragger.h>

#include <LM_Orrery/KvLmGs.h>

using namespace KvLmDraggerResult;

// Both cursors are loaded once here, and updateCursor later picks between them by m_state.
// nextpoint records where the pointer holds the scene; processMouseMove then dollies the view by
// the change and records the new hold for the next move.
KvLmUIPanDragger::KvLmUIPanDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel)
    : KvLmUIBaseDragger(device, draggersModel)
    , m_panCursor(toolCursor(QStringLiteral(":/images/pan.png")))
    , m_panActiveCursor(toolCursor(QStringLiteral(":/images/pan_active.png"))) {}

KvLmUIPanDragger::~KvLmUIPanDragger() = default;

DraggerResult KvLmUIPanDragger::startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                                KvLmExtendedView* view) {
    m_cursor = cursor;
    // Kept apart from m_cursor, which updateCursor overwrites; state 2 shows this one again.
    m_savedCursor = cursor;
    return KvLmUIBaseDragger::startWithCursor(std::move(previous), cursor, view);
}

DraggerResult KvLmUIPanDragger::nextpoint(int x, int y) {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    if (m_state == 0 || !view)
        return kNothing;
    m_lastPosition = view->getCamera().m_position;
    // Measured from the camera, so later offsets can be compared even though the camera has moved
    // in between.
    m_grabOffset = toEyeToWorld(x, y) - m_lastPosition;
    return kNothing;
}

DraggerResult KvLmUIPanDragger::processMouseMove(int x, int y) {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    if (m_state == 0 || !view)
        return kNothing;
    KvLmUIBaseDragger::processMouseMove(x, y);
    const KvGeVector3d offset = toEyeToWorld(x, y) - m_lastPosition;
    // Old minus new: an offset grown by 5 to the right gives -5, so the camera goes left and the
    // scene appears to move right with the pointer.
    KvGeVector3d shift = m_grabOffset - offset;
    shift.transformBy(view->worldToEyeMatrix());
    view->dolly(shift);
    m_grabOffset = offset;
    // Read after the dolly, so the camera's own movement is not counted as pointer movement next
    // time.
    m_lastPosition = view->getCamera().m_position;
    return kRedraw;
}

DraggerResult KvLmUIPanDragger::processMouseRelease(int x, int y) {
    return KvLmUIBaseDragger::processMouseRelease(x, y) | reset();
}

bool KvLmUIPanDragger::updateCursor() {
    if (m_state == 0)
        m_cursor = m_panCursor;
    else if (m_state == 1)
        m_cursor = m_panActiveCursor;
    else if (m_state == 2)
        m_cursor = m_savedCursor;
    return true;
}
