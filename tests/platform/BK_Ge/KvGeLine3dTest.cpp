// Tests of KvGeLine3d and KvGeRay3d: plane intersection, nearest points and transformation.
#include <BK_Ge/KvGeLine3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePlane.h>
#include <BK_Ge/KvGeRay3d.h>

#include "GeExpect.h"

#include <numbers>

#include <gtest/gtest.h>

namespace {

// Preset for output points, so that a failed intersection can be shown to leave its argument
// unchanged. It must differ from the expected points in the table.
const KvGePoint3d kUntouched(-999, -999, -999);

// Line and ray have separate flags because a line extends both ways from its base and a ray just
// forwards. The expected point is read when the matching flag is true, so rows that miss leave it
// at its default.
struct IntersectionCase {
    const char* name;
    KvGePoint3d base;
    KvGeVector3d direction;
    bool lineHits;
    bool rayHits;
    KvGePoint3d expected;
};

// Against the plane z = 2 (normal +z).
const IntersectionCase kIntersectionCases[] = {
    {"perpendicular from below", {1, 1, 0}, {0, 0, 1}, true, true, {1, 1, 2}},
    {"perpendicular from above, pointing away", {1, 1, 5}, {0, 0, 1}, true, false, {1, 1, 2}},
    {"perpendicular from above, pointing at it", {1, 1, 5}, {0, 0, -3}, true, true, {1, 1, 2}},
    {"oblique", {0, 0, 0}, {1, 2, 1}, true, true, {2, 4, 2}},
    {"long direction vector", {0, 0, 0}, {0, 0, 1000}, true, true, {0, 0, 2}},
    {"starting on the plane", {3, 4, 2}, {1, 0, -1}, true, true, {3, 4, 2}},
    {"parallel above", {0, 0, 3}, {1, 1, 0}, false, false, {}},
    {"lying in the plane", {0, 0, 2}, {1, 0, 0}, false, false, {}},
    {"parallel within tolerance", {0, 0, 0}, {1, 0, 1e-12}, false, false, {}},
    {"zero direction", {0, 0, 0}, {0, 0, 0}, false, false, {}},
};

// The parameter t in base + t * direction explains the rows. The oblique one reaches z = 2 at t =
// 2, which gives (2, 4, 2). The one pointing away from z = 5 needs t = -3, so the line hits and
// the ray does not. A line lying in the plane counts as a miss, since it has no single meeting
// point.
TEST(KvGeLine3dTest, LineAndRayMeetPlane) {
    // The plane's point is off the tested lines, so the results must depend on the plane and not
    // on the point that defines it.
    const KvGePlane plane(KvGePoint3d(5, 5, 2), KvGeVector3d::kZAxis);
    for (const IntersectionCase& c : kIntersectionCases) {
        SCOPED_TRACE(c.name);
        const KvGeLine3d line(c.base, c.direction);
        KvGePoint3d fromLine = kUntouched;
        EXPECT_EQ(line.intersectWith(plane, fromLine), c.lineHits);
        KvGePoint3d fromPlane = kUntouched;
        // Asking the plane about the line must give the same answer, and on a hit the same point,
        // as asking the line about the plane.
        EXPECT_EQ(plane.intersectWith(line, fromPlane), c.lineHits);
        if (c.lineHits) {
            EXPECT_XYZ_NEAR(fromLine, c.expected.x, c.expected.y, c.expected.z);
            EXPECT_EQ(fromPlane, fromLine);
        } else {
            EXPECT_EQ(fromLine, kUntouched);
            EXPECT_EQ(fromPlane, kUntouched);
        }

        const KvGeRay3d ray(c.base, c.direction);
        KvGePoint3d fromRay = kUntouched;
        EXPECT_EQ(ray.intersectWith(plane, fromRay), c.rayHits);
        if (c.rayHits)
            EXPECT_XYZ_NEAR(fromRay, c.expected.x, c.expected.y, c.expected.z);
        else
            EXPECT_EQ(fromRay, kUntouched);
    }
}

// The second KvGeTol argument decides what is parallel. A slope of 1e-6 is an angle of about 1e-6
// radians, so the value 1e-3 turns the hit into a miss although the point tolerance stays at
// 1e-10.
TEST(KvGeLine3dTest, ParallelToleranceIsAnAngle) {
    const KvGePlane plane(KvGePoint3d::kOrigin, KvGeVector3d::kZAxis);
    // A slope of 1e-6 is well above the tolerance: the far intersection is found.
    KvGePoint3d p;
    ASSERT_TRUE(
        KvGeLine3d(KvGePoint3d(0, 0, -1), KvGeVector3d(1, 0, 1e-6)).intersectWith(plane, p));
    // The line climbs 1e-6 per unit of x and has to climb 1, so it meets the plane at x = 1 / 1e-6
    // = 1e6. The margin of 1e-3 is relative to that size; kNear would be finer than the spacing of
    // doubles there.
    EXPECT_NEAR(p.x, 1e6, 1e-3);
    // A coarse tolerance counts the same line as parallel.
    EXPECT_FALSE(KvGeLine3d(KvGePoint3d(0, 0, -1), KvGeVector3d(1, 0, 1e-6))
                     .intersectWith(plane, p, KvGeTol(1e-10, 1e-3)));
}

TEST(KvGeLine3dTest, RayStartJustBehindThePlaneCountsWithinTheTolerance) {
    const KvGePlane plane(KvGePoint3d::kOrigin, KvGeVector3d::kZAxis);
    KvGePoint3d p = kUntouched;
    // The exact meeting point lies 1e-11 behind the start, at t = -1e-11. That is within the
    // tolerance, so it counts as a hit and the ray's own start is expected as the point.
    EXPECT_TRUE(KvGeRay3d(KvGePoint3d(1, 1, 1e-11), KvGeVector3d(0, 0, 1)).intersectWith(plane, p));
    EXPECT_EQ(p, KvGePoint3d(1, 1, 1e-11));
    // The hit above wrote to p, so the preset must be restored before checking that a miss leaves
    // it alone.
    p = kUntouched;
    EXPECT_FALSE(KvGeRay3d(KvGePoint3d(1, 1, 1e-6), KvGeVector3d(0, 0, 1)).intersectWith(plane, p));
    EXPECT_EQ(p, kUntouched);
}

TEST(KvGeLine3dTest, InvalidPlaneNeverIntersects) {
    // A normal without direction makes the plane invalid. Both lines below would cross a plane
    // through the origin with normal +z, so the misses come from the plane alone.
    const KvGePlane invalid(KvGePoint3d::kOrigin, KvGeVector3d::kIdentity);
    KvGePoint3d p = kUntouched;
    EXPECT_FALSE(KvGeLine3d(KvGePoint3d(0, 0, -1), KvGeVector3d::kZAxis).intersectWith(invalid, p));
    EXPECT_FALSE(KvGeRay3d(KvGePoint3d(0, 0, -1), KvGeVector3d::kZAxis).intersectWith(invalid, p));
    EXPECT_EQ(p, kUntouched);
}

TEST(KvGeLine3dTest, ClosestPointsOfLineAndRay) {
    // Given two points, the line keeps their difference as its direction without normalizing it.
    // Parameters therefore count in direction lengths: evalPoint(1.5) is 1.5 * 2 = 3 along x.
    const KvGeLine3d line(KvGePoint3d(0, 0, 0), KvGePoint3d(2, 0, 0));
    EXPECT_EQ(line.direction(), KvGeVector3d(2, 0, 0));
    EXPECT_EQ(line.closestPointTo({-5, 3, 0}), KvGePoint3d(-5, 0, 0));
    EXPECT_DOUBLE_EQ(line.distanceTo({-5, 3, 4}), 5.0);
    EXPECT_EQ(line.evalPoint(1.5), KvGePoint3d(3, 0, 0));

    const KvGeRay3d ray(KvGePoint3d(0, 0, 0), KvGeVector3d(2, 0, 0));
    // The foot of the perpendicular at x = -5 is behind the start, so the ray falls back to its
    // origin, where the line above returned (-5, 0, 0).
    EXPECT_EQ(ray.closestPointTo({-5, 3, 0}), KvGePoint3d(0, 0, 0));
    EXPECT_EQ(ray.closestPointTo({5, 3, 0}), KvGePoint3d(5, 0, 0));
    // Measured to the origin, the distance is sqrt(9 + 16) = 5; an unbounded line would give 4.
    EXPECT_DOUBLE_EQ(ray.distanceTo({-3, 4, 0}), 5.0);

    // Without a direction there is nothing to project on, and dividing by its squared length would
    // fail. The base point serves as the nearest point, at distance sqrt(9 + 16) = 5.
    const KvGeLine3d point(KvGePoint3d(1, 1, 1), KvGeVector3d::kIdentity);
    EXPECT_FALSE(point.isValid());
    EXPECT_EQ(point.closestPointTo({4, 5, 1}), KvGePoint3d(1, 1, 1));
    EXPECT_DOUBLE_EQ(point.distanceTo({4, 5, 1}), 5.0);
}

TEST(KvGeLine3dTest, TransformByMovesPointAndTurnsDirection) {
    // The right-hand factor acts first: (1, 0, 0) turns to (0, 1, 0) and then moves to (0, 1, 1).
    // The direction turns too and keeps its length of 2, but ignores the translation.
    const KvGeMatrix3d m = KvGeMatrix3d::translation({0, 0, 1}) *
                           KvGeMatrix3d::rotation(std::numbers::pi / 2, KvGeVector3d::kZAxis);
    KvGeLine3d line(KvGePoint3d(1, 0, 0), KvGeVector3d(2, 0, 0));
    line.transformBy(m);
    EXPECT_XYZ_NEAR(line.pointOnLine(), 0, 1, 1);
    EXPECT_XYZ_NEAR(line.direction(), 0, 2, 0);
    KvGeRay3d ray(KvGePoint3d(1, 0, 0), KvGeVector3d(2, 0, 0));
    ray.transformBy(m);
    EXPECT_XYZ_NEAR(ray.origin(), 0, 1, 1);
    EXPECT_XYZ_NEAR(ray.direction(), 0, 2, 0);
}

} // namespace
