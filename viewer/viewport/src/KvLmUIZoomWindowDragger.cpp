// KvLmUIZoomWindowDragger: the rectangle between two clicks, then the zoom to it.
#include <ViewerViewport/KvLmUIZoomWindowDragger.h>

#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <algorithm>
#include <cmath>

using namespace KvLmDraggerResult;

KvLmUIZoomWindowDragger::KvLmUIZoomWindowDragger(const KvLmGsDeviceId& device,
                                                 const KvLmModelId& draggersModel,
                                                 KvLmUIBaseView* view)
    : KvLmUIBaseDragger(device, draggersModel)
    , m_view(view) {
    m_firstBehaviour = 1;
    m_freeMove = 1;
}

KvLmUIZoomWindowDragger::~KvLmUIZoomWindowDragger() = default;

// Corners 0 and 2 are the click and the pointer. The other two mix their eye coordinates, so the
// sides follow the screen axes in a turned view as well: (1,2) and (5,6) give (1,6) and (5,2). The
// order 0 to 3 runs around the outline without crossing.
void KvLmUIZoomWindowDragger::updateRectangle(bool create) {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    if (!view)
        return;
    m_corners[0] = m_firstCorner;
    m_corners[2] = m_currentCorner;
    KvGePoint3d e0 = m_firstCorner, e2 = m_currentCorner;
    e0.transformBy(view->worldToEyeMatrix());
    e2.transformBy(view->worldToEyeMatrix());
    const KvGeMatrix3d eyeToWorld = view->eyeToWorldMatrix();
    m_corners[1] = KvGePoint3d(e0.x, e2.y, e2.z);
    m_corners[1].transformBy(eyeToWorld);
    m_corners[3] = KvGePoint3d(e2.x, e0.y, e2.z);
    m_corners[3].transformBy(eyeToWorld);
    // Creating appends a new entity and stores both ids; later calls only move the points of that
    // polygon.
    if (create) {
        m_rectangleEntity = appendDraggerEntity(m_color);
        KvLmEntityPtr entity = m_rectangleEntity.openObject(1);
        m_rectangle = entity ? entity->appendPolygon(4, m_corners.data()) : KvLmGeometryDataId();
        return;
    }
    if (m_rectangle.getType() == KvLmGeometryType::kPolygon) {
        if (KvLmPolygonDataPtr polygon = m_rectangle.openAsPolygon())
            polygon->setPoints(std::vector<KvGePoint3d>(m_corners.begin(), m_corners.end()));
    }
}

DraggerResult KvLmUIZoomWindowDragger::startWithCursor(KvLmDraggerPtr previous,
                                                       const QCursor& cursor,
                                                       KvLmExtendedView* view) {
    DraggerResult own = kNothing;
    // m_fresh is cleared at the end of the first start, so every later start counts as a return to
    // this dragger.
    const bool resumed = !m_fresh;
    // Returned to after the first click: the rectangle its finish erased comes back.
    if (resumed && m_firstCornerTaken) {
        updateRectangle(true);
        own |= kRedraw;
    }
    addDraggersModelToView();
    m_cursor = cursor;
    // Kept apart from m_cursor, which updateCursor overwrites, so that the original cursor can
    // come back in state 2.
    m_savedCursor = cursor;
    const DraggerResult base =
        KvLmUIBaseDragger::startWithCursor(std::move(previous), cursor, view);
    // Set after the base start so that the value stands. State 0 makes nextpoint and
    // processMouseMove ignore input, so a resumed dragger is ready at once.
    if (resumed)
        m_state = 1;
    m_fresh = false;
    return own | base;
}

// The first click stores its position twice: in world space for the rectangle and in pixels for
// the zoom. The second click takes the rectangle's model out of the view and zooms.
DraggerResult KvLmUIZoomWindowDragger::nextpoint(int x, int y) {
    if (m_state == 0 || !getActiveLmViewPtr())
        return kNothing;
    if (!m_firstCornerTaken) {
        m_firstCornerTaken = true;
        m_firstCorner = toEyeToWorld(x, y);
        m_currentCorner = m_firstCorner;
        m_clickX = x;
        m_clickY = y;
        return kNothing;
    }
    // Cleared before the zoom, because processMouseRelease finishes the dragger only while no
    // corner is pending.
    m_firstCornerTaken = false;
    removeDraggersModelFromView();
    // Corner order does not matter.
    const int x0 = int(std::min(m_clickX, double(x))), y0 = int(std::min(m_clickY, double(y)));
    // Clicks at (300,200) and then (100,50) give the window 100, 50, 300, 200.
    const int x1 = int(std::max(m_clickX, double(x))), y1 = int(std::max(m_clickY, double(y)));
    if (!m_extendedView)
        return kNothing;
    m_extendedView->zoomToWindow(x0, y0, x1, y1);
    // The animation is passed on only when there is a view and the zoom really started one.
    if (m_view && m_extendedView->getAnimation()->isRunning())
        m_view->startAnimation(m_extendedView->getAnimation());
    return kRedraw;
}

DraggerResult KvLmUIZoomWindowDragger::processMouseMove(int x, int y) {
    if (m_state == 0 || !m_firstCornerTaken || !getActiveLmViewPtr())
        return kNothing;
    m_currentCorner = toEyeToWorld(x, y);
    // The rectangle is created on the first move after the click, when no entity opens yet; after
    // that it is updated in place.
    updateRectangle(!m_rectangleEntity.openObject(1));
    return kRedraw;
}

// The release that belongs to the first click does nothing, since a corner is pending; the one
// after the second click resets and finishes.
DraggerResult KvLmUIZoomWindowDragger::processMouseRelease(int, int) {
    if (m_firstCornerTaken || !getActiveLmViewPtr())
        return kNothing;
    return reset() | kFinish;
}

// Always reports a change, so the callers that test the result return kCursorChanged each time.
bool KvLmUIZoomWindowDragger::updateCursor() {
    m_cursor = m_state == 2 ? m_savedCursor : QCursor(Qt::CrossCursor);
    return true;
}
