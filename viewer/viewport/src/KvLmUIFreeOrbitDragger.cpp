// KvLmUIFreeOrbitDragger: constrained and free rotation, and roll, about the extents' centre.
#include <ViewerViewport/KvLmUIFreeOrbitDragger.h>

#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <cmath>
#include <numbers>

using namespace KvLmDraggerResult;

namespace {
// Orbits the camera about a pivot taken from the extents when the tool starts. While no button
// drag runs, moves only hit-test the cursor against an orbit circle and its four handles, and the
// zone found becomes the mode and the cursor. nextpoint() records the camera and the press point,
// and later moves restore that camera before applying the whole turn since the press. hitTest()
// and drawInvalidate() both take the circle from orbitCircle(), so what is drawn and what reacts
// stay in step.
bool within(const KvGePoint3d& p, const KvGePoint3d& c, double radius) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= radius * radius;
}
} // namespace

// The cursors are indexed by the FreeOrbitMode value in updateCursor(), so their order here must
// match the enumerators.
KvLmUIFreeOrbitDragger::KvLmUIFreeOrbitDragger(const KvLmGsDeviceId& device,
                                               const KvLmModelId& draggersModel)
    : KvLmUIBaseDragger(device, draggersModel)
    , m_cursors{toolCursor(QStringLiteral(":/images/rotate_hor.png")),
                toolCursor(QStringLiteral(":/images/rotate_vert.png")),
                toolCursor(QStringLiteral(":/images/rotateCursor.png")),
                toolCursor(QStringLiteral(":/images/roll.png"))} {
    m_firstBehaviour = 1;
    m_freeMove = 1;
    // The circle follows the view at every paint.
    m_redraw = 0;
}

KvLmUIFreeOrbitDragger::~KvLmUIFreeOrbitDragger() = default;

// Cached extents are preferred; otherwise the scene extents of the active view are used and cached
// for the next start. If neither is available, m_pivot keeps its earlier value.
DraggerResult KvLmUIFreeOrbitDragger::startWithCursor(KvLmDraggerPtr previous,
                                                      const QCursor& cursor,
                                                      KvLmExtendedView* view) {
    KvGeExtents3d extents;
    if (view && view->getCachedExtents(extents)) {
        m_pivot = extents.center();
    } else if (KvLmGsViewPtr active = getActiveLmViewPtr(); sceneExtentsOf(active, extents)) {
        m_pivot = extents.center();
        if (view)
            view->setViewExtentsForCaching(extents);
    }
    m_entity = appendDraggerEntity(orbitGuideColors()[0]);
    // The unit circles at the origin are placeholders. drawInvalidate() gives them their centre,
    // radius and normal through the ids stored here.
    if (KvLmEntityPtr entity = m_entity.openObject(1)) {
        m_circle = entity->appendCircle(KvGePoint3d::kOrigin, 1.0, KvGeVector3d::kZAxis);
        for (KvLmGeometryDataId& handle : m_handles)
            handle = entity->appendCircle(KvGePoint3d::kOrigin, 1.0, KvGeVector3d::kZAxis);
    }
    addDraggersModelToView();
    m_cursor = cursor;
    m_savedCursor = cursor;
    return KvLmUIBaseDragger::startWithCursor(std::move(previous), cursor, view) | kRedraw;
}

// Fixes the start of a drag. The camera is captured here once, so the turn depends on the distance
// from the press point and not on how many moves arrive in between.
DraggerResult KvLmUIFreeOrbitDragger::nextpoint(int x, int y) {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    if (m_state == 0 || !view)
        return kNothing;
    m_camera = captureCamera(view);
    m_pressX = x;
    m_pressY = y;
    return kNothing;
}

// Works in eye space, where the circle lies flat and depth can be dropped. Without a circle the
// mode is Free.
KvLmUIFreeOrbitDragger::FreeOrbitMode KvLmUIFreeOrbitDragger::hitTest(int x, int y) const {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    KvGePoint3d c;
    double radius = 0.0;
    KvGeMatrix3d eyeToWorld;
    if (!orbitCircle(view, c, radius, eyeToWorld))
        return Free;
    KvGePoint3d p = toEyeToWorld(x, y);
    p.transformBy(view->worldToEyeMatrix());
    p.z = 0.0;
    // Handles have a twentieth of the circle's radius. With radius 100 they have radius 5, and a
    // point 3 across and 4 up from a handle's centre still hits, as 9 + 16 equals 25. Half of a
    // handle lies outside the circle, so handles must be tested before the Free or Roll choice.
    const double h = radius / 20.0;
    if (within(p, c + KvGeVector3d(0, radius, 0), h) ||
        within(p, c - KvGeVector3d(0, radius, 0), h))
        return AboutHorizontal;
    if (within(p, c + KvGeVector3d(radius, 0, 0), h) ||
        within(p, c - KvGeVector3d(radius, 0, 0), h))
        return AboutVertical;
    return within(p, c, radius) ? Free : Roll;
}

DraggerResult KvLmUIFreeOrbitDragger::processMouseMove(int x, int y) {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    if (!view || !m_extendedView)
        return kNothing;
    // The mode changes only while hovering or on release, so a drag keeps its mode even when the
    // cursor crosses into another zone.
    if (m_state == 0) {
        const FreeOrbitMode hover = hitTest(x, y);
        if (hover == m_mode)
            return kNothing;
        m_mode = hover;
        return updateCursor() ? kCursorChanged : kNothing;
    }
    KvLmUIBaseDragger::processMouseMove(x, y);
    // Back to the camera of the press, because the angles below cover the whole drag; without this
    // they would add up move by move.
    restoreCamera(m_camera, m_extendedView);
    const double size = viewportSize(view);
    // A drag as long as the viewport size turns by half a circle: 200 pixels at size 800 give pi /
    // 4. A zero size gives no turn and avoids the division.
    double a = size > 0.0 ? (m_pressY - y) * std::numbers::pi / size : 0.0;
    double b = size > 0.0 ? (m_pressX - x) * std::numbers::pi / size : 0.0;
    if (m_mode == AboutHorizontal)
        b = 0.0;
    else if (m_mode == AboutVertical)
        a = 0.0;
    if (x == m_pressX && y == m_pressY)
        return kNothing;
    if (m_mode == Roll) {
        const KvLmGsRect r = view->getDeviceRect();
        // min and max put the centre right whichever way round the rectangle's corners are stored.
        const double cx = (std::min(r.m_left, r.m_right) + std::max(r.m_left, r.m_right)) / 2.0;
        const double cy = (std::min(r.m_top, r.m_bottom) + std::max(r.m_top, r.m_bottom)) / 2.0;
        const KvGeVector3d from(m_pressX - cx, m_pressY - cy, 0.0), to(x - cx, y - cy, 0.0);
        // Roll is the angle swept about the viewport centre. With the centre at (400, 300), going
        // from (500, 300) to (400, 400) is a quarter turn. A point exactly on the centre has no
        // direction, so it is skipped.
        if (!from.isZeroLength() && !to.isZeroLength())
            m_extendedView->roll(from.angleTo(to, KvGeVector3d::kZAxis), m_pivot);
    } else if (a != 0.0 || b != 0.0) {
        rotateCamera(m_camera, a, b, m_pivot, m_extendedView);
    }
    return kRedraw;
}

DraggerResult KvLmUIFreeOrbitDragger::processMouseRelease(int x, int y) {
    if (!getActiveLmViewPtr())
        return kNothing;
    DraggerResult result = KvLmUIBaseDragger::processMouseRelease(x, y) | reset();
    // The cursor may have ended in another zone than the one the drag began in, so the mode is
    // found afresh.
    m_mode = hitTest(x, y);
    if (updateCursor())
        result |= kCursorChanged;
    return result;
}

// State 2 shows the cursor passed at the start. A mode outside the range leaves m_cursor as it is,
// which also keeps the array index valid.
bool KvLmUIFreeOrbitDragger::updateCursor() {
    if (m_state == 2)
        m_cursor = m_savedCursor;
    else if (m_mode >= AboutHorizontal && m_mode <= Roll)
        m_cursor = m_cursors[m_mode];
    return true;
}

// Moves the circles from eye space to world space with the eye-to-world matrix. The normal is made
// unit length again, since that matrix may scale.
void KvLmUIFreeOrbitDragger::drawInvalidate() {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    KvGePoint3d c;
    double radius = 0.0;
    KvGeMatrix3d m;
    if (!orbitCircle(view, c, radius, m))
        return;
    KvGeVector3d normal = KvGeVector3d::kZAxis;
    normal = normal.transformBy(m).normal();
    auto place = [&](const KvLmGeometryDataId& id, const KvGePoint3d& centre, double r) {
        KvLmCircleDataPtr circle = id.openAsCircle();
        if (!circle)
            return;
        KvGePoint3d world = centre;
        circle->setCenter(world.transformBy(m));
        // A radius is a length and not a point, so it takes only the scale of the matrix.
        circle->setRadius(m.scale() * r);
        circle->setNormal(normal);
    };
    place(m_circle, c, radius);
    // The same fraction as in hitTest(); change both together, or the visible handles and the
    // sensitive areas differ.
    const double h = radius / 20.0;
    place(m_handles[0], c + KvGeVector3d(0, radius, 0), h);
    place(m_handles[1], c - KvGeVector3d(0, radius, 0), h);
    place(m_handles[2], c + KvGeVector3d(radius, 0, 0), h);
    place(m_handles[3], c - KvGeVector3d(radius, 0, 0), h);
}
