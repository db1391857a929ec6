// The pan, zoom-window, orbit and free-orbit draggers, their camera formulas and the temporary
// geometry they leave behind (none).
#include "ViewportFixture.h"

#include <ViewerViewport/KvLmUIFreeOrbitDragger.h>
#include <ViewerViewport/KvLmUIOrbitDragger.h>
#include <ViewerViewport/KvLmUIPanDragger.h>
#include <ViewerViewport/KvLmUIZoomWindowDragger.h>

#include <LM_Orrery/KvLmGeometry.h>
#include <LM_OrreryTools/KvLmExtendedView.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QTemporaryDir>

#include <cmath>

using DraggersTest = ViewportFixture;

namespace {
// Rotates a copy of p, so the caller's point keeps its value. The orbit tests take their expected
// camera positions from here and not from the dragger's own formulas.
KvGePoint3d turned(const KvGePoint3d& p, double angle, const KvGeVector3d& axis,
                   const KvGePoint3d& pivot) {
    KvGePoint3d q = p;
    return q.transformBy(KvGeMatrix3d::rotation(angle, axis, pivot));
}
} // namespace

// A pan is correct when the world point grabbed at the press stays under the pointer. The test
// therefore projects that one point after each move instead of checking camera numbers.
TEST_F(DraggersTest, PanFollowsThePointerAndADragBackRestoresTheCamera) {
    KvLmUIBaseView& view = makeView();
    view.runNavigationAction(0);
    const KvLmViewCamera before = camera();
    const QPoint from(120, 90);
    // worldAt and pixelOf work in device pixels while the mouse helpers take widget positions, so
    // each pointer position goes through devicePx before it is compared.
    const KvGePoint3d grabbed = worldAt(devicePx(from).x(), devicePx(from).y());
    press(Qt::LeftButton, from);
    // The moves differ in length and direction, and each one is checked by itself, so an error at
    // one step can't be hidden by the next.
    for (const QPoint& p : {QPoint(150, 100), QPoint(210, 40), QPoint(330, 260)}) {
        move(p, Qt::LeftButton);
        const QPointF now = pixelOf(grabbed);
        EXPECT_NEAR(now.x(), devicePx(p).x(), 1e-6);
        EXPECT_NEAR(now.y(), devicePx(p).y(), 1e-6);
    }
    // The pointer returns to the press point before the release, so the total offset is zero and
    // the camera has to match the one saved before the press.
    move(from, Qt::LeftButton);
    release(Qt::LeftButton, from);
    expectSameCamera(camera(), before, 1e-12);
    EXPECT_NE(dynamic_cast<KvLmUIPanDragger*>(active()), nullptr) << "the pan tool stays";
}

// All four orders describe the same rectangle, given from each of its corners in turn. The first
// pass supplies the reference camera and the other three must end on the same one.
TEST_F(DraggersTest, ZoomWindowFitsTheWindowWhicheverCornerComesFirst) {
    const QPoint a(100, 80), b(220, 160);
    const QPoint orders[][2] = {{a, b},
                                {b, a},
                                {QPoint(a.x(), b.y()), QPoint(b.x(), a.y())},
                                {QPoint(b.x(), a.y()), QPoint(a.x(), b.y())}};
    KvLmViewCamera first;
    KvGePoint3d leftEdge, rightEdge;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        KvLmUIBaseView& view = makeView();
        // The middles of the rectangle's left and right edges, at row (80 + 160) / 2 = 120, are
        // recorded as world points before any zoom. Later passes reuse them, which relies on
        // makeView giving each new view the same starting camera.
        if (i == 0) {
            leftEdge = worldAt(a.x(), (a.y() + b.y()) / 2.0);
            rightEdge = worldAt(b.x(), (a.y() + b.y()) / 2.0);
        }
        view.runNavigationAction(5);
        auto* zoom = dynamic_cast<KvLmUIZoomWindowDragger*>(active());
        ASSERT_NE(zoom, nullptr);
        // A move without a button held comes before the first corner is taken, and it must leave
        // the draggers model empty.
        move(orders[i][0]);
        EXPECT_EQ(draggerEntities(), 0u) << "nothing is drawn before the first click";
        press(Qt::LeftButton, orders[i][0]);
        release(Qt::LeftButton, orders[i][0]);
        // The tool works with two clicks, not with a drag: the first press and release fix one
        // corner, and the second pair fixes the opposite one and ends the tool.
        EXPECT_EQ(active(), zoom) << "the first release does not finish";
        move(orders[i][1]);
        ASSERT_EQ(draggerEntities(), 1u);
        // Corner 2 is the one that follows the pointer. The distance is compared with exactly
        // zero, so the dragger has to arrive at the same point as worldAt, without rounding
        // differences.
        EXPECT_EQ(zoom->corners()[2].distanceTo(worldAt(orders[i][1].x(), orders[i][1].y())), 0.0);
        press(Qt::LeftButton, orders[i][1]);
        release(Qt::LeftButton, orders[i][1]);
        EXPECT_EQ(active(), select()) << "the second release does";
        EXPECT_EQ(draggerEntities(), 0u);
        // The zoom is animated, so the camera is read after the animation has been run to its end;
        // an earlier read could give an intermediate camera.
        pumpAnimation();
        if (i == 0)
            first = camera();
        else
            expectSameCamera(camera(), first, 1e-9);
        // The window (wider than the view's shape) now fills the view across.
        EXPECT_NEAR(pixelOf(leftEdge).x(), 0.0, 1e-6);
        // The window is 120 x 80 pixels in a 400 x 300 view, so the width decides the scale: 400 /
        // 120 = 3.33. The height then takes about 267 of the 300 pixels, and the window's middle
        // row 120 lands on row 150.
        EXPECT_NEAR(pixelOf(rightEdge).x(), 400.0, 1e-6);
        EXPECT_NEAR(pixelOf(leftEdge).y(), 150.0, 1e-6);
        // The zoomed view is dropped so that the next order starts again from the fixture's
        // camera.
        m_view.reset();
    }
}

// Both clicks hit the same pixel, so the window has no width or height to fit. The tool is
// expected to fall back to a single zoom step, which keeps the camera's field finite.
TEST_F(DraggersTest, ZoomWindowOnOnePixelIsOneZoomStepAboutIt) {
    KvLmUIBaseView& view = makeView();
    const QPoint p(300, 100);
    const KvGePoint3d under = worldAt(p.x(), p.y());
    const double field = camera().m_fieldWidth;
    view.runNavigationAction(5);
    for (int i = 0; i < 2; ++i) {
        press(Qt::LeftButton, p);
        release(Qt::LeftButton, p);
    }
    pumpAnimation();
    EXPECT_EQ(active(), select());
    EXPECT_NEAR(camera().m_fieldWidth, field / m_general.zoomStep, 1e-9);
    EXPECT_TRUE(std::isfinite(camera().m_fieldHeight));
    // The clicked point stays at (300, 100) and is not brought to the middle of the view, so the
    // step zooms about that point.
    const QPointF now = pixelOf(under);
    EXPECT_NEAR(now.x(), p.x(), 1e-6);
    EXPECT_NEAR(now.y(), p.y(), 1e-6);
}

// A middle-button drag puts a temporary pan on top of the running tool. Afterwards the same
// dragger object must be active again, with the corner it had already taken.
TEST_F(DraggersTest, ZoomWindowInterruptedByAMiddlePanResumesWithItsRectangle) {
    KvLmUIBaseView& view = makeView();
    view.runNavigationAction(5);
    auto* zoom = dynamic_cast<KvLmUIZoomWindowDragger*>(active());
    press(Qt::LeftButton, QPoint(100, 100));
    release(Qt::LeftButton, QPoint(100, 100));
    move(QPoint(180, 160));
    ASSERT_EQ(draggerEntities(), 1u);
    // This comes between the first and the second corner, the moment when the tool has both a
    // stored point and a drawn rectangle to lose.
    drag(Qt::MiddleButton, QPoint(200, 150), QPoint(230, 170));
    EXPECT_EQ(active(), zoom);
    // State 1 together with a taken first corner means the tool is waiting for its second click,
    // so the next click below finishes the window and does not start a new one.
    EXPECT_EQ(zoom->state(), 1);
    EXPECT_TRUE(zoom->firstCornerTaken());
    EXPECT_EQ(draggerEntities(), 1u) << "its rectangle is back, once";
    EXPECT_EQ(zoom->rectangle().getType(), KvLmGeometryType::kPolygon);
    press(Qt::LeftButton, QPoint(250, 200));
    release(Qt::LeftButton, QPoint(250, 200));
    EXPECT_EQ(active(), select()) << "the resumed tool still returns to the select dragger";
    EXPECT_EQ(draggerEntities(), 0u);
}

// The camera looks along -z with y up, and the pivot lies off the view axis, so a turn about the
// wrong point would show in both position and target. The second argument of rotatedCamera is the
// vertical angle, the third the horizontal one.
TEST_F(DraggersTest, RotatedCameraFormulas) {
    CameraSnapshot s;
    s.position = KvGePoint3d(3, -4, 10);
    s.target = KvGePoint3d(3, -4, 0);
    s.upVector = KvGeVector3d(0, 1, 0);
    const KvGePoint3d pivot(1, 2, 3);
    // Horizontal only: half a turn about the up vector through the pivot.
    const CameraSnapshot h = rotatedCamera(s, 0, -M_PI, pivot);
    // Relative to the pivot the position is (2, -6, 7). Half a turn about y makes it (-2, -6, -7),
    // which is the world point (-1, -4, -4). Turns by pi and -pi end at the same place, so this
    // case checks axis and pivot but not the sense of rotation.
    EXPECT_LT(h.position.distanceTo(turned(s.position, M_PI, s.upVector, pivot)), 1e-9);
    EXPECT_LT(h.target.distanceTo(turned(s.target, M_PI, s.upVector, pivot)), 1e-9);
    EXPECT_LT((h.upVector - s.upVector).length(), 1e-9);
    // Vertical only: about the side axis (up x forward), the up vector turning along.
    const KvGeVector3d side = s.upVector.crossProduct(s.target - s.position).normal();
    // Here side is (0, 1, 0) x (0, 0, -1) = (-1, 0, 0), so the turn is by 0.3 about +x and the up
    // vector becomes about (0, 0.955, 0.296).
    const CameraSnapshot v = rotatedCamera(s, 0.3, 0, pivot);
    EXPECT_LT(v.position.distanceTo(turned(s.position, 0.3, -side, pivot)), 1e-9);
    // The rotation is applied to a copy, because s.upVector is still needed unchanged for the
    // comparison at the end.
    KvGeVector3d up = s.upVector;
    EXPECT_LT((v.upVector - up.rotateBy(0.3, -side)).length(), 1e-9);
    // Nothing to turn by.
    const CameraSnapshot same = rotatedCamera(s, 0, 0, pivot);
    // Zero angles must return the input bit for bit, hence the exact comparison and no tolerance.
    EXPECT_EQ(same.position, s.position);
    EXPECT_EQ(same.upVector, s.upVector);
}

// The orbit must compute each camera from the one at the press and the total pointer offset.
// Adding up small turns would leave rounding errors behind, and the exact comparisons at the end
// would fail.
TEST_F(DraggersTest, OrbitTurnsFromThePressCameraAndADragBackRestoresItExactly) {
    KvLmUIBaseView& view = makeView(400, 300);
    view.runNavigationAction(1);
    ASSERT_NE(dynamic_cast<KvLmUIOrbitDragger*>(active()), nullptr);
    const KvGePoint3d pivot = view.rotationCenter();
    const KvLmViewCamera before = camera();
    // Far enough from the projected centre to rotate.
    const QPoint from(60, 150);
    press(Qt::LeftButton, from);
    for (int i = 1; i <= 40; ++i)
        move(from + QPoint(10 * i, 0), Qt::LeftButton);
    // The whole viewport size (400 pixels): half a turn about the up vector.
    const KvLmViewCamera across = camera();
    // The 40 steps of 10 pixels add up to 400, the view's width, which stands for half a turn. The
    // last position, x = 460, lies outside the view, so the drag has to be followed past its edge.
    EXPECT_LT(across.m_position.distanceTo(turned(before.m_position, -M_PI, before.m_up, pivot)),
              1e-9);
    // The way back wobbles by up to 12 pixels vertically, so it is not a mirror image of the way
    // out. The result may depend on the final offset alone, not on the path.
    for (int i = 39; i >= 0; --i)
        move(from + QPoint(10 * i, 3 * (i % 5)), Qt::LeftButton);
    move(from, Qt::LeftButton);
    release(Qt::LeftButton, from);
    const KvLmViewCamera back = camera();
    // The offset is zero again, so position, target, up vector and field width are compared for
    // exact equality.
    EXPECT_EQ(back.m_position, before.m_position);
    EXPECT_EQ(back.m_target, before.m_target);
    EXPECT_EQ(back.m_up, before.m_up);
    EXPECT_EQ(back.m_fieldWidth, before.m_fieldWidth);
}

TEST_F(DraggersTest, OrbitPressNearTheCentreMovesThePivot) {
    KvLmUIBaseView& view = makeView(400, 300);
    view.runNavigationAction(1);
    auto* orbit = dynamic_cast<KvLmUIOrbitDragger*>(active());
    ASSERT_NE(orbit, nullptr);
    const QPointF c = pixelOf(view.rotationCenter());
    struct Case {
        double share;
        KvLmUIOrbitDragger::OrbitMode mode;
    };
    // The shares are fractions of the 400-pixel width: 0.01 is a press 4 pixels from the centre,
    // which grabs the pivot, and 0.03 is 12 pixels away, which rotates. The limit lies between the
    // two.
    for (const Case& k :
         {Case{0.01, KvLmUIOrbitDragger::MovePivot}, Case{0.03, KvLmUIOrbitDragger::Rotate}}) {
        SCOPED_TRACE(k.share);
        const QPoint p(int(std::lround(c.x() + 400 * k.share)), int(std::lround(c.y())));
        press(Qt::LeftButton, p);
        EXPECT_EQ(orbit->mode(), k.mode);
        release(Qt::LeftButton, p);
    }
    // Hovering over the cross.
    move(QPoint(int(c.x()) + 2, int(c.y())));
    // Two pixels from the centre is within grabbing distance. Without a button the mode is
    // OverPivot, and a press at the same spot is what turns it into moving the pivot.
    EXPECT_EQ(orbit->mode(), KvLmUIOrbitDragger::OverPivot);
    // Dragging the centre onto a cube snaps it to that cube's centre.
    const QPoint onCross(int(c.x()) + 2, int(c.y()));
    const KvGePoint3d last = cube(8).center();
    const QPointF cubePixel = pixelOf(last);
    press(Qt::LeftButton, onCross);
    // The pointer is rounded to a whole pixel and so misses the projected centre slightly. A pivot
    // within 1e-9 of the cube's centre can therefore only come from snapping, not from following
    // the pointer.
    const QPoint onCube(int(std::lround(cubePixel.x())), int(std::lround(cubePixel.y())));
    move(onCube, Qt::LeftButton);
    EXPECT_LE(orbit->candidates().size(), 3u);
    EXPECT_LT(view.rotationCenter().distanceTo(last), 1e-9);
    // The marker's visibility is read after a repaint, both here and after the release, where it
    // has to be hidden again.
    view.repaintNow();
    EXPECT_EQ(orbit->candidateMarkers()[0].openAsPolygon()->getVisibility(),
              KvLmVisibilityDef(true));
    release(Qt::LeftButton, onCube);
    view.repaintNow();
    EXPECT_EQ(orbit->candidateMarkers()[0].openAsPolygon()->getVisibility(),
              KvLmVisibilityDef(false));
    // Empty space: the centre follows the pointer on the plane through the extents' centre.
    press(Qt::LeftButton, onCube);
    move(QPoint(395, 5), Qt::LeftButton);
    // With no cube near the pointer the pivot moves freely. Its depth comes from extentsCenter and
    // not from the previous pivot, which had been snapped to a cube.
    const KvGePoint3d free = view.rotationCenter();
    EXPECT_NEAR(free.z, view.extentsCenter().z, 1e-9);
    EXPECT_NEAR(pixelOf(free).x(), 395, 1e-6);
    release(Qt::LeftButton, QPoint(395, 5));
}

TEST_F(DraggersTest, MovedPivotPlaneFormulas) {
    const KvGePoint3d position(0, 0, 10), target(0, 0, 0), centre(7, 7, 2);
    // Parallel: the pointer's point carried along the view direction onto the plane.
    const KvGePoint3d q(1, 2, 0);
    // The view direction is (0, 0, -1) and the plane through the centre is z = 2, so (1, 2, 0)
    // slides straight to (1, 2, 2).
    const KvGePoint3d parallel = movedPivot(q, position, target, centre, false);
    EXPECT_LT(parallel.distanceTo(KvGePoint3d(1, 2, 2)), 1e-12);
    // Perspective: along the ray from the camera through the point.
    const KvGePoint3d ahead = movedPivot(q, position, target, centre, true);
    // The ray runs from (0, 0, 10) to (1, 2, 0) and reaches z = 2 after 8 / 10 of its length,
    // which gives (0.8, 1.6, 2).
    EXPECT_LT(ahead.distanceTo(KvGePoint3d(0.8, 1.6, 2)), 1e-12);
    // A centre behind the camera: the mirrored point in front of it.
    const KvGePoint3d behind = movedPivot(q, position, target, KvGePoint3d(0, 0, 12), true);
    const KvGeVector3d r = (q - position).normal();
    // The centre lies 2 units behind the camera, so n is negative, about -2.05, and the plain ray
    // would meet the plane z = 12 at (-0.2, -0.4, 12). The expected point works out as (0.2, 0.4,
    // 12): same plane, with x and y on the pointer's side.
    const double n = -2.0 / r.dotProduct(KvGeVector3d(0, 0, -1));
    const KvGePoint3d expected = position - r * n + KvGeVector3d(0, 0, -1) * (2 * n * r.z * -1);
    EXPECT_LT(behind.distanceTo(expected), 1e-12);
}

TEST_F(DraggersTest, SnapCandidatesKeepTheThreeNearestAndTheCameraBreaksTies) {
    auto box = [](double x, double y, double z) {
        KvGeExtents3d e;
        e.set(KvGePoint3d(x - 0.5, y - 0.5, z - 0.5), KvGePoint3d(x + 0.5, y + 0.5, z + 0.5));
        return e;
    };
    // Each call updates this list in place. The boxes' centres lie 0.3, 0.1, 5 and 0.1 from the
    // ray, so the fourth call pushes out the box at 5.
    std::vector<OrbitCandidate> held;
    const KvGePoint3d q(0, 0, 0);
    const KvGeVector3d ray(0, 0, -1);
    addOrbitCandidate(held, box(0.3, 0, 1), q, ray);
    addOrbitCandidate(held, box(0.1, 0, -4), q, ray);
    addOrbitCandidate(held, box(5, 0, 0), q, ray);
    addOrbitCandidate(held, box(0.1, 0, 2), q, ray); // same distance as the second, nearer
    ASSERT_EQ(held.size(), 3u) << "the farthest of four went";
    for (const OrbitCandidate& c : held)
        EXPECT_LT(c.distance, 1.0);
    KvGePoint3d snapped;
    // The limit 0.2 rules out the box at 0.3 and leaves the two at 0.1. Seen from the camera at z
    // = 10 the one at z = 2 is 8 away and the one at z = -4 is 14 away, so the former wins.
    ASSERT_TRUE(snapOrbitCandidate(held, 0.2, KvGePoint3d(0, 0, 10), snapped));
    EXPECT_LT(snapped.distanceTo(KvGePoint3d(0.1, 0, 2)), 1e-12)
        << "of two equally near the ray, the camera's";
    // No candidate is within 0.05, so the function reports that there is nothing to snap to.
    EXPECT_FALSE(snapOrbitCandidate(held, 0.05, KvGePoint3d(0, 0, 10), snapped));
}

TEST_F(DraggersTest, HundredEntitiesAreScannedMoreArePicked) {
    KvLmModelPtr model = m_model.openObject(1);
    model->appendLight(u"light"); // lights do not count
    // The loop adds 91 boxes, numbered on from the fixture's cubes, to reach exactly the hundred
    // at which the tool still scans them all.
    for (int i = 9; i < 100; ++i)
        model->appendEntity(KvString::format(u"e%d", i))
            .openObject(1)
            ->appendBox(KvGePoint3d(20 + i, 0, 0), 0.5, 0.5, 0.5, KvGeVector3d::kZAxis,
                        KvGeVector3d::kXAxis);
    KvLmUIBaseView& view = makeView();
    view.runNavigationAction(1);
    EXPECT_TRUE(static_cast<KvLmUIOrbitDragger*>(active())->fewEntities());
    model->appendEntity(u"one more");
    // The tool is started again before the second check, so the test does not require a running
    // orbit to notice an added entity. The extra entity has no geometry and counts all the same.
    view.runNavigationAction(1);
    EXPECT_FALSE(static_cast<KvLmUIOrbitDragger*>(active())->fewEntities());
}

TEST_F(DraggersTest, FreeOrbitHitTestAndConstrainedDrag) {
    // 480 x 360: the circle has a radius of 140 pixels, the handles 7.
    KvLmUIBaseView& view = makeView(480, 360);
    view.runNavigationAction(2);
    auto* orbit = dynamic_cast<KvLmUIFreeOrbitDragger*>(active());
    ASSERT_NE(orbit, nullptr);
    using M = KvLmUIFreeOrbitDragger;
    struct Case {
        const char* name;
        int x, y;
        M::FreeOrbitMode mode;
    };
    // The centre is (240, 180). The point (324, 292) is 84 and 112 pixels off, exactly 140, and
    // still counts as inside, while (325, 293) is about 141.4 away and rolls. The top handle sits
    // at (240, 40) on the circle itself, so handles take precedence; (247, 40) is just within its
    // 7 pixels and (240, 50) is not.
    const Case cases[] = {
        {"centre", 240, 180, M::Free},
        {"on the circle", 324, 292, M::Free},
        {"just outside", 325, 293, M::Roll},
        {"corner", 5, 5, M::Roll},
        {"top handle", 240, 40, M::AboutHorizontal},
        {"top handle edge", 247, 40, M::AboutHorizontal},
        {"bottom handle", 238, 322, M::AboutHorizontal},
        {"left handle", 100, 180, M::AboutVertical},
        {"right handle", 380, 186, M::AboutVertical},
        {"beside a handle", 240, 50, M::Free},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orbit->hitTest(c.x, c.y), c.mode);
        move(QPoint(c.x, c.y));
        EXPECT_EQ(orbit->mode(), c.mode) << "a hover sets the mode";
    }
    view.repaintNow();
    KvLmCircleDataPtr circle = orbit->circle().openAsCircle();
    ASSERT_TRUE(circle);
    // The circle and handles are geometry in world units, so their pixel sizes are converted with
    // the view's current scale.
    const double unitsPerPixel = 1.0 / activeView()->pixelsPerUnit(KvGePoint3d::kOrigin);
    EXPECT_NEAR(circle->getRadius(), 140 * unitsPerPixel, 1e-9);
    EXPECT_NEAR(orbit->handles()[0].openAsCircle()->getRadius(), 7 * unitsPerPixel, 1e-9);

    // From the top handle only the horizontal screen axis turns, however the pointer goes.
    move(QPoint(240, 40));
    // Column 0 of this matrix is the screen's x axis in world coordinates and column 2 its z axis.
    // A turn about the horizontal screen axis keeps the first and changes the second.
    const KvGeMatrix3d before = activeView()->eyeToWorldMatrix();
    press(Qt::LeftButton, QPoint(240, 40));
    move(QPoint(300, 90), Qt::LeftButton);
    move(QPoint(170, 130), Qt::LeftButton);
    const KvGeMatrix3d after = activeView()->eyeToWorldMatrix();
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(after(row, 0), before(row, 0), 1e-9) << "the screen's x axis stays";
    // This guards against a drag that does nothing, which would also leave the x axis where it
    // was.
    EXPECT_GT(std::abs(after(2, 2) - before(2, 2)) + std::abs(after(1, 2) - before(1, 2)), 0.1);
    release(Qt::LeftButton, QPoint(170, 130));
    // The pointer is released 70 and 50 pixels from the centre, about 86 away and so inside the
    // circle. The mode follows from that place and no longer from the handle where the drag began.
    EXPECT_EQ(orbit->mode(), M::Free) << "the release re-derives the mode";
}

TEST_F(DraggersTest, DraggersModelDoesNotGrowAndIsNotSaved) {
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmModelId markups = db->createModel(u"$KESTREL_LMVIEWER_MARKUPS", 1);
    markups.openObject(1)->appendEntity(u"Saved view");
    KvLmUIBaseView& view = makeView();
    // These are the actions the other tests use for orbit, free orbit, zoom window and pan. The
    // count after the first start is the limit for the 99 restarts that follow, so a tool that
    // left its geometry behind would exceed it.
    for (unsigned type : {1u, 2u, 5u, 0u}) {
        SCOPED_TRACE(type);
        uint32_t once = 0;
        for (int i = 0; i < 100; ++i) {
            view.runNavigationAction(type);
            if (type == 5) { // the rectangle comes with the first click
                press(Qt::LeftButton, QPoint(100, 100));
                release(Qt::LeftButton, QPoint(100, 100));
                move(QPoint(150, 120));
            }
            view.repaintNow();
            if (i == 0)
                once = draggerEntities();
            EXPECT_LE(draggerEntities(), once);
        }
        EXPECT_LE(once, 1u);
    }
    // Saved while a tool is on: the stream holds the service models but no tool geometry.
    view.runNavigationAction(1);
    // The file must be written while the orbit's geometry exists; without this check an empty
    // model in the saved file would prove nothing.
    ASSERT_EQ(draggerEntities(), 1u);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("navigated.lsf"));
    ASSERT_EQ(db->writeFile(toKvString(path)), 0);
    int32_t result = -1;
    const KvLmDatabaseId back = kvLmGetFactory().readFile(toKvString(path), false, false, &result);
    ASSERT_EQ(result, 0);
    KvLmDatabasePtr read = back.openObject(0);
    const KvLmModelId draggers = read->findModel(u"$Draggers");
    // The draggers model itself is stored, but empty. The markups model below keeps its entity,
    // which shows that the saving leaves out tool geometry and not service models in general.
    ASSERT_FALSE(draggers.isNull());
    EXPECT_EQ(draggers.openObject(0)->numEntities(), 0u);
    const KvLmModelId savedMarkups = read->findModel(u"$KESTREL_LMVIEWER_MARKUPS");
    ASSERT_FALSE(savedMarkups.isNull());
    EXPECT_EQ(savedMarkups.openObject(0)->numEntities(), 1u);
    // The database read back is a second one held by the factory, so it is removed here and does
    // not outlive the test.
    kvLmGetFactory().removeDatabase(back);
    key(Qt::Key_Escape);
    EXPECT_EQ(draggerEntities(), 0u);
}
