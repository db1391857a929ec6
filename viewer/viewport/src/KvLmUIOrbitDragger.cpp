// KvLmUIOrbitDragger: camera rotation about the rotation centre and the centre's snapping.
#include <ViewerViewport/KvLmUIOrbitDragger.h>

#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmSelectionSet.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace KvLmDraggerResult;

namespace {
// Turns mouse drags into camera rotation about the view's rotation centre, or moves that centre
// when the press lands close to it. The free functions hold the geometry and keep no state; the
// dragger keeps the camera and pointer position of the press, the mode and the snap candidates.
// startWithCursor creates the drawn cross and markers, nextpoint picks the mode, and
// processMouseMove rotates or calls movePivot. drawInvalidate then places the cross and markers
// from the shared state.
constexpr double kPi = std::numbers::pi;
// A press this share of the viewport from the projected centre drags the centre.
constexpr double kPivotShare = 0.1 * 0.2;
// Half the pick box, and the snap distance as a share of the circle radius.
constexpr double kPickShare = 0.0125;
// Up to this count a snap search tests every entity in the model; above it, only those that a pick
// box around the pointer selects.
constexpr uint32_t kFewEntities = 100;

// A zero vector comes back unchanged instead of being normalized, so callers can still test the
// result with isZeroLength.
KvGeVector3d unit(const KvGeVector3d& v) {
    return v.isZeroLength() ? v : v.normal();
}
} // namespace

// The longer side of the device rectangle. The absolute values matter because left/right and
// top/bottom may come in either order.
double viewportSize(const KvLmGsViewPtr& view) {
    const KvLmGsRect r = view->getDeviceRect();
    return std::max(std::abs(double(r.m_right - r.m_left)), std::abs(double(r.m_bottom - r.m_top)));
}

// Carries two opposite screen corners back into eye space and fits a circle in the middle of the
// rectangle they span. The radius is 7/18 of the shorter side: a view 36 wide and 18 high gives 7.
// A null view returns false and leaves the outputs untouched.
bool orbitCircle(const KvLmGsViewPtr& view, KvGePoint3d& centre, double& radius,
                 KvGeMatrix3d& eyeToWorld) {
    if (!view)
        return false;
    const KvLmGsRect r = view->getDeviceRect();
    const KvGeMatrix3d toEye = (view->screenMatrix() * view->projectionMatrix()).inverse();
    KvGePoint3d lowerLeft(std::min(r.m_left, r.m_right), std::max(r.m_top, r.m_bottom), 0.0);
    KvGePoint3d upperRight(std::max(r.m_left, r.m_right), std::min(r.m_top, r.m_bottom), 0.0);
    lowerLeft.transformBy(toEye);
    upperRight.transformBy(toEye);
    const double w = std::abs(upperRight.x - lowerLeft.x);
    const double h = std::abs(upperRight.y - lowerLeft.y);
    radius = std::min(w, h) * 7.0 / 18.0;
    centre = KvGePoint3d(std::min(lowerLeft.x, upperRight.x) + w / 2.0,
                         std::min(lowerLeft.y, upperRight.y) + h / 2.0, 0.0);
    eyeToWorld = view->eyeToWorldMatrix();
    return true;
}

CameraSnapshot captureCamera(const KvLmGsViewPtr& view) {
    CameraSnapshot s;
    const KvLmViewCamera c = view->getCamera();
    s.position = c.m_position;
    s.target = c.m_target;
    s.upVector = c.m_up;
    s.fieldWidth = c.m_fieldWidth;
    s.fieldHeight = c.m_fieldHeight;
    s.perspective = c.m_projection == 1 ? 1 : 0;
    return s;
}

void restoreCamera(const CameraSnapshot& camera, KvLmExtendedView* view) {
    if (view)
        view->setCamera(camera.position, camera.target, camera.upVector, camera.fieldWidth,
                        camera.fieldHeight, camera.perspective != 0);
}

// Turns the camera about one axis through the pivot that combines both drag directions: b turns
// about the up vector, a about the sideways vector, and the angle is the length of (a, b) in
// radians. With a = 0 and b = pi/2 the camera swings a quarter turn about up. No drag, a
// non-finite angle or an up vector parallel to the view direction returns the camera unchanged.
CameraSnapshot rotatedCamera(const CameraSnapshot& camera, double a, double b,
                             const KvGePoint3d& pivot) {
    const KvGeVector3d forward = camera.target - camera.position;
    KvGeVector3d side = unit(camera.upVector.crossProduct(forward));
    const double angle = std::sqrt(a * a + b * b);
    const KvGeVector3d axis = unit(camera.upVector * b - side * a);
    if (side.isZeroLength() || axis.isZeroLength() || !std::isfinite(angle) || angle == 0.0)
        return camera;
    const KvGeMatrix3d turn = KvGeMatrix3d::rotation(angle, axis, pivot);
    CameraSnapshot out = camera;
    out.position.transformBy(turn);
    out.target.transformBy(turn);
    // With b = 0 the axis runs along side itself, so the turn would not change it.
    if (b != 0.0)
        side.transformBy(turn);
    // Rebuilding up from the view direction and side keeps it perpendicular to both, even if the
    // incoming up vector was tilted towards the target.
    out.upVector = unit((out.target - out.position).crossProduct(side));
    return out;
}

void rotateCamera(const CameraSnapshot& camera, double a, double b, const KvGePoint3d& pivot,
                  KvLmExtendedView* view) {
    restoreCamera(rotatedCamera(camera, a, b, pivot), view);
}

// Puts the pointer's point at the depth of the extents centre, in the plane through that centre
// perpendicular to the view direction. A parallel view slides q along the view direction; a
// perspective view slides it along the ray from the eye, so it stays under the pointer.
KvGePoint3d movedPivot(const KvGePoint3d& q, const KvGePoint3d& position, const KvGePoint3d& target,
                       const KvGePoint3d& extentsCentre, bool perspective) {
    const KvGeVector3d d = unit(target - position);
    if (!perspective)
        return q + d * (extentsCentre - q).dotProduct(d);
    const KvGeVector3d r = unit(q - position);
    const double along = d.dotProduct(r);
    // A ray perpendicular to the view direction never reaches that plane, and the division below
    // would be by zero.
    if (along == 0.0)
        return q;
    // Depth divided by the cosine gives the length along the ray: depth 10 at cosine 0.5 gives 20.
    const double n = (extentsCentre - position).dotProduct(d) / along;
    if (n > 0.0)
        return position + r * n;
    // With a negative n the plane lies on the other side of the eye from the ray. The ray's depth
    // part is mirrored while its sideways part is kept: depth -10 at cosine 0.5 gives n = -20 and
    // a point at depth 10 - 20 = -10, on the plane.
    return position - r * n + d * (2.0 * n * r.dotProduct(d));
}

// Keeps the three boxes whose centres lie nearest the ray, matching the three markers made in
// startWithCursor. Adding 3 to distances 1, 4 and 2 drops the 4. The direction must have unit
// length, or the cross product would not be a distance.
void addOrbitCandidate(std::vector<OrbitCandidate>& candidates, const KvGeExtents3d& extents,
                       const KvGePoint3d& q, const KvGeVector3d& direction) {
    OrbitCandidate c;
    c.extents = extents;
    c.distance = (extents.center() - q).crossProduct(direction).length();
    candidates.push_back(c);
    if (candidates.size() < 4)
        return;
    auto farthest = candidates.begin();
    for (auto it = candidates.begin(); it != candidates.end(); ++it)
        if (it->distance > farthest->distance)
            farthest = it;
    candidates.erase(farthest);
}

bool snapOrbitCandidate(const std::vector<OrbitCandidate>& candidates, double limit,
                        const KvGePoint3d& cameraPosition, KvGePoint3d& centre) {
    double nearest = 1e10;
    bool found = false;
    for (const OrbitCandidate& c : candidates) {
        if (!(c.distance < limit))
            continue;
        const KvGePoint3d m = c.extents.center();
        const double d = (m - cameraPosition).length();
        if (d < nearest) {
            nearest = d;
            centre = m;
            found = true;
        }
    }
    return found;
}

KvLmUIOrbitDragger::KvLmUIOrbitDragger(const KvLmGsDeviceId& device, const KvLmModelId& sceneModel,
                                       const KvLmModelId& draggersModel, KvLmUIBaseView* view)
    : KvLmUIBaseDragger(device, draggersModel)
    , m_rotateCursor(toolCursor(QStringLiteral(":/images/rotateCursor.png")))
    , m_pivotCursor(toolCursor(QStringLiteral(":/images/pan.png")))
    , m_sceneModel(sceneModel)
    , m_view(view) {
    m_firstBehaviour = 1;
    m_freeMove = 1;
    // The cross and the markers follow the camera at every paint.
    m_redraw = 0;
    if (m_view) {
        m_view->setWheelZoomAboutCenter(true);
        m_view->extentsCenter();
    }
}

// Switches off the wheel zoom about the centre that the constructor and startWithCursor switch on.
KvLmUIOrbitDragger::~KvLmUIOrbitDragger() {
    if (m_view)
        m_view->setWheelZoomAboutCenter(false);
}

// Decides which search movePivot uses. Lights and entities that do not open are left out, and the
// loop stops at 101, so a large model is not walked to its end: 100 gives true, 101 gives false.
// It runs at each start, not during a drag.
void KvLmUIOrbitDragger::countSceneEntities() {
    uint32_t count = 0;
    if (KvLmModelPtr model = m_sceneModel.openObject(0)) {
        for (KvLmEntityIterator it = model->getEntitiesIterator();
             !it.done() && count <= kFewEntities; it.step()) {
            const KvLmEntityId id = it.current();
            const int32_t type = id.getType();
            if (type == KvLmEntityId::kLight)
                continue;
            const bool opens = type == KvLmEntityId::kEntity ? bool(id.openObject(0))
                                                             : bool(id.openObjectAsInsert(0));
            if (opens)
                ++count;
        }
    }
    m_fewEntities = count <= kFewEntities;
}

DraggerResult KvLmUIOrbitDragger::startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                                  KvLmExtendedView* view) {
    m_cursor = cursor;
    m_savedCursor = cursor;
    m_mode = Rotate;
    if (m_view)
        m_view->setWheelZoomAboutCenter(true);
    m_entity = appendDraggerEntity(orbitGuideColors()[0]);
    // Handles from an earlier start are dropped first, so the marker list again holds three
    // entries matching the entity just appended.
    m_candidateMarkers.clear();
    m_pivotCross = KvLmGeometryDataId();
    if (KvLmEntityPtr entity = m_entity.openObject(1)) {
        // These points only bring the shapes into being; drawInvalidate replaces them with real
        // positions.
        const KvGePoint3d placeholder[3] = {KvGePoint3d(0, 0, 0), KvGePoint3d(0, 0, 1),
                                            KvGePoint3d(1, 0, 0)};
        for (int i = 0; i < 3; ++i)
            m_candidateMarkers.push_back(entity->appendPolygon(3, placeholder));
        m_pivotCross = entity->appendPolyline(2, placeholder);
    }
    addDraggersModelToView();
    countSceneEntities();
    if (!getActiveLmViewPtr())
        return kNothing;
    return KvLmUIBaseDragger::startWithCursor(std::move(previous), cursor, view) | kRedraw;
}

// Projects the rotation centre to the screen and measures its distance to the pointer in pixels.
// Without a view object the huge result counts as far away, so a press rotates.
double KvLmUIOrbitDragger::pivotDistance(const KvLmGsViewPtr& view, int x, int y) const {
    if (!m_view)
        return 1e300;
    KvGePoint3d c = m_view->rotationCenter();
    c.transformBy(view->screenMatrix() * view->projectionMatrix() * view->worldToEyeMatrix());
    return std::hypot(c.x - x, c.y - y);
}

DraggerResult KvLmUIOrbitDragger::nextpoint(int x, int y) {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    if (m_state == 0 || !view || !m_extendedView)
        return kNothing;
    // Every rotation step of the drag starts from this camera, so it has to be saved before the
    // first move.
    m_camera = captureCamera(view);
    m_pressX = x;
    m_pressY = y;
    // The mode is fixed here for the drag. On a viewport 1000 pixels long, a press less than 20
    // pixels from the centre moves it; any other press rotates.
    m_mode = pivotDistance(view, x, y) < viewportSize(view) * kPivotShare ? MovePivot : Rotate;
    updateCursor();
    KvGeExtents3d extents;
    if (sceneExtentsOf(view, extents))
        m_extendedView->setViewExtentsForCaching(extents);
    return kCursorChanged;
}

DraggerResult KvLmUIOrbitDragger::processMouseMove(int x, int y) {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    if (!view || !m_extendedView)
        return kNothing;
    const double size = viewportSize(view);
    if (m_state == 0) {
        const OrbitMode hover =
            pivotDistance(view, x, y) <= size * kPivotShare ? OverPivot : Rotate;
        // While hovering, cursor and cross change only when the pointer enters or leaves the
        // centre's zone, so other moves cost no redraw.
        if (hover == m_mode)
            return kNothing;
        m_mode = hover;
        updateCursor();
        return kCursorChanged | kRedraw;
    }
    KvLmUIBaseDragger::processMouseMove(x, y);
    switch (m_mode) {
    case Rotate: {
        if (size <= 0.0 || !m_view)
            return kRedraw;
        // Dragging across the longer viewport side makes half a turn: 250 of 1000 pixels gives
        // pi/4.
        const double a = (m_pressY - y) * kPi / size;
        const double b = (m_pressX - x) * kPi / size;
        // Absolute from the press camera: no error builds up over a long drag.
        if (a != 0.0 || b != 0.0)
            rotateCamera(m_camera, a, b, m_view->rotationCenter(), m_extendedView);
        else
            restoreCamera(m_camera, m_extendedView);
        return kRedraw;
    }
    case MovePivot:
        return movePivot(view, x, y);
    case OverPivot:
        break;
    }
    return kRedraw;
}

DraggerResult KvLmUIOrbitDragger::movePivot(const KvLmGsViewPtr& view, int x, int y) {
    if (!m_view)
        return kNothing;
    const KvGePoint3d q = screenToWorld(x, y, view->getId());
    const KvLmViewCamera camera = view->getCamera();
    const bool perspective = camera.m_projection == 1;
    const KvGePoint3d extentsCentre = m_view->extentsCenter();
    // The unsnapped position is written first, so the centre follows the pointer whenever no
    // candidate is close enough to replace it below.
    m_view->rotationCenter() =
        movedPivot(q, camera.m_position, camera.m_target, extentsCentre, perspective);
    KvGePoint3d centre;
    double radius = 0.0;
    KvGeMatrix3d eyeToWorld;
    if (!orbitCircle(view, centre, radius, eyeToWorld))
        return kNothing;
    // Perspective rays spread from the eye through q; in a parallel view they all share the view
    // direction.
    const KvGeVector3d ray =
        perspective ? unit(q - camera.m_position) : unit(camera.m_target - camera.m_position);
    // At 1000 pixels this is 12 after truncation, so a new search needs a move of more than 6
    // pixels. Until then the earlier candidates and their distances stay in use.
    const int half = int(viewportSize(view) * kPickShare);
    const double dx = x - m_lastSearchX, dy = y - m_lastSearchY;
    // The search runs again only once the pointer left half the pick box.
    if (dx * dx + dy * dy > double(half) * half * 0.25) {
        m_lastSearchX = x;
        m_lastSearchY = y;
        m_candidateBoxes.clear();
        if (m_fewEntities) {
            if (KvLmModelPtr model = m_sceneModel.openObject(0))
                for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step())
                    collectCandidate(it.current(), q, ray);
        } else {
            const KvGePoint2d corners[2] = {KvGePoint2d(x - half, y - half),
                                            KvGePoint2d(x + half, y + half)};
            KvLmSelectionOptions options;
            options.setMode(KvLmSelectionOptions::kCrossing);
            options.setLevel(KvLmSelectionOptions::kEntity);
            if (KvLmSelectionSetPtr set = view->select(2, corners, options, KvLmModelId()))
                for (const KvLmSelectionItem& item : set->items())
                    collectCandidate(item.m_entity, q, ray);
        }
    }
    KvGePoint3d snapped;
    if (snapOrbitCandidate(m_candidateBoxes, kPickShare * radius, camera.m_position, snapped))
        m_view->rotationCenter() = snapped;
    return kRedraw;
}

// Adds one entity or insert by its extents. Lights, objects that do not open and those without
// valid extents are skipped, as they have no box centre to snap to.
void KvLmUIOrbitDragger::collectCandidate(const KvLmEntityId& id, const KvGePoint3d& q,
                                          const KvGeVector3d& r) {
    const int32_t type = id.getType();
    if (id.isNull() || type == KvLmEntityId::kLight)
        return;
    KvGeExtents3d extents;
    int32_t found = KvLmResult::kNotFound;
    if (type == KvLmEntityId::kEntity) {
        if (KvLmEntityPtr entity = id.openObject(0))
            found = entity->getExtents(extents);
    } else if (KvLmInsertPtr insert = id.openObjectAsInsert(0)) {
        found = insert->getExtents(extents);
    }
    if (found != KvLmResult::kOk || !extents.isValidExtents())
        return;
    addOrbitCandidate(m_candidateBoxes, extents, q, r);
}

DraggerResult KvLmUIOrbitDragger::processMouseRelease(int x, int y) {
    return KvLmUIBaseDragger::processMouseRelease(x, y) | reset() | kRedraw;
}

// State 2 brings back the cursor given to startWithCursor. Otherwise hovering over the centre and
// dragging it share one cursor, and rotation has its own.
bool KvLmUIOrbitDragger::updateCursor() {
    if (m_state == 2)
        m_cursor = m_savedCursor;
    else
        m_cursor = m_mode == Rotate ? m_rotateCursor : m_pivotCursor;
    return true;
}

void KvLmUIOrbitDragger::drawInvalidate() {
    KvLmGsViewPtr view = getActiveLmViewPtr();
    KvGePoint3d centre;
    double radius = 0.0;
    KvGeMatrix3d m;
    if (!view || !m_view || !orbitCircle(view, centre, radius, m))
        return;
    // Eye axes turned into world directions make the cross and markers face the viewer at any
    // camera angle.
    KvGeVector3d xAxis = KvGeVector3d::kXAxis, yAxis = KvGeVector3d::kYAxis;
    xAxis = unit(xAxis.transformBy(m));
    yAxis = unit(yAxis.transformBy(m));
    const KvGePoint3d p = m_view->rotationCenter();
    if (KvLmPolylineDataPtr cross = m_pivotCross.openAsPolyline()) {
        const double f = m.scale() * radius * 0.1;
        cross->setColor(orbitGuideColors()[m_mode == Rotate ? 0 : 1]);
        // One polyline draws both arms; it passes through p again so that the step from the
        // vertical to the horizontal arm stays on the cross.
        cross->setPoints({p + yAxis * f, p - yAxis * f, p, p + xAxis * f, p - xAxis * f});
    }
    const double g = m.scale() * radius * kPickShare;
    for (size_t i = 0; i < m_candidateMarkers.size(); ++i) {
        KvLmPolygonDataPtr marker = m_candidateMarkers[i].openAsPolygon();
        if (!marker)
            continue;
        marker->setColor(orbitGuideRed());
        marker->setFilled(true);
        // Boxes can outlast the drag that found them, so a marker also needs an active centre drag
        // to show.
        const bool shown = i < m_candidateBoxes.size() && m_state != 0 && m_mode == MovePivot;
        marker->setVisibility(KvLmVisibilityDef(shown));
        if (shown) {
            const KvGePoint3d c = m_candidateBoxes[i].extents.center();
            // The corners run round the square in order; swapping two would make its edges cross.
            marker->setPoints({c + (xAxis + yAxis) * g, c + (yAxis - xAxis) * g,
                               c - (xAxis + yAxis) * g, c - (yAxis - xAxis) * g});
        }
    }
}
