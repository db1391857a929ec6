// Tests of KvGePlane: in-plane frame, distances, degenerate input and transformation.
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePlane.h>

#include "GeExpect.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(KvGePlaneTest, InPlaneAxesAreAStableRightHandedOrthonormalFrame) {
    struct Case {
        const char* name;
        KvGeVector3d normal;
    };
    const Case cases[] = {
        {"z", {0, 0, 1}},         {"negative z", {0, 0, -3}},     {"x", {1, 0, 0}},
        {"y", {0, 1, 0}},         {"diagonal", {1, 1, 1}},        {"close to z", {1e-3, 0, 1}},
        {"oblique", {3, -4, 12}}, {"short normal", {0, 1e-6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvGePlane plane(KvGePoint3d(1, 2, 3), c.normal);
        ASSERT_TRUE(plane.isValid());
        KvGePoint3d origin;
        KvGeVector3d u;
        KvGeVector3d v;
        plane.getCoordSystem(origin, u, v);
        const KvGeVector3d n = plane.normal();
        EXPECT_EQ(origin, KvGePoint3d(1, 2, 3));
        EXPECT_NEAR(n.length(), 1.0, kNear);
        EXPECT_TRUE(n.isCodirectionalTo(c.normal));
        EXPECT_NEAR(u.length(), 1.0, kNear);
        EXPECT_NEAR(v.length(), 1.0, kNear);
        EXPECT_NEAR(u.dotProduct(v), 0.0, kNear);
        EXPECT_NEAR(u.dotProduct(n), 0.0, kNear);
        EXPECT_NEAR(v.dotProduct(n), 0.0, kNear);
        EXPECT_TRUE(u.crossProduct(v).isEqualTo(n, KvGeTol(1e-12, 1e-12)));
        EXPECT_TRUE(u.isCodirectionalTo(n.perpVector()));
    }
}

TEST(KvGePlaneTest, WorldPlanesGetTheWorldAxes) {
    KvGePoint3d origin;
    KvGeVector3d u;
    KvGeVector3d v;
    KvGePlane().getCoordSystem(origin, u, v);
    EXPECT_XYZ_NEAR(u, 1, 0, 0);
    EXPECT_XYZ_NEAR(v, 0, 1, 0);
    KvGePlane(KvGePoint3d::kOrigin, KvGeVector3d::kXAxis).getCoordSystem(origin, u, v);
    EXPECT_XYZ_NEAR(u, 0, 1, 0);
    EXPECT_XYZ_NEAR(v, 0, 0, 1);
}

TEST(KvGePlaneTest, DistancesAndClosestPoint) {
    const KvGePlane plane(KvGePoint3d(0, 0, 2), KvGeVector3d(0, 0, 5));
    EXPECT_DOUBLE_EQ(plane.signedDistanceTo({7, 8, 5}), 3.0);
    EXPECT_DOUBLE_EQ(plane.signedDistanceTo({7, 8, -1}), -3.0);
    EXPECT_DOUBLE_EQ(plane.distanceTo({7, 8, -1}), 3.0);
    EXPECT_EQ(plane.closestPointTo({7, 8, -1}), KvGePoint3d(7, 8, 2));
    EXPECT_TRUE(plane.isOn({100, -100, 2 + 1e-11}));
    EXPECT_FALSE(plane.isOn({0, 0, 2.001}));
    double a, b, c, d;
    plane.getCoefficients(a, b, c, d);
    EXPECT_DOUBLE_EQ(a * 7 + b * 8 + c * 5 + d, 3.0);

    const KvGePlane oblique(KvGePoint3d(1, 1, 1), KvGeVector3d(1, 1, 1));
    const KvGePoint3d foot = oblique.closestPointTo({4, 4, 4});
    EXPECT_XYZ_NEAR(foot, 1, 1, 1);
    EXPECT_NEAR(oblique.signedDistanceTo({4, 4, 4}), 3 * std::sqrt(3.0), kNear);
}

TEST(KvGePlaneTest, ThreePointsRunCounterclockwiseAboutTheNormal) {
    const KvGePlane plane(KvGePoint3d(1, 0, 5), KvGePoint3d(2, 0, 5), KvGePoint3d(1, 1, 5));
    ASSERT_TRUE(plane.isValid());
    EXPECT_XYZ_NEAR(plane.normal(), 0, 0, 1);
    EXPECT_EQ(plane.origin(), KvGePoint3d(1, 0, 5));
    const KvGePlane flipped(KvGePoint3d(1, 0, 5), KvGePoint3d(1, 1, 5), KvGePoint3d(2, 0, 5));
    EXPECT_XYZ_NEAR(flipped.normal(), 0, 0, -1);
}

TEST(KvGePlaneTest, DegenerateInputGivesAnInvalidPlane) {
    struct Case {
        const char* name;
        KvGePlane plane;
    };
    const Case cases[] = {
        {"zero normal", KvGePlane(KvGePoint3d(1, 2, 3), KvGeVector3d::kIdentity)},
        {"collinear points",
         KvGePlane(KvGePoint3d(0, 0, 0), KvGePoint3d(1, 1, 1), KvGePoint3d(3, 3, 3))},
        {"coincident points",
         KvGePlane(KvGePoint3d(1, 1, 1), KvGePoint3d(1, 1, 1), KvGePoint3d(2, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.plane.isValid());
        EXPECT_EQ(c.plane.normal(), KvGeVector3d::kIdentity);
        KvGePoint3d origin;
        KvGeVector3d u(9, 9, 9);
        KvGeVector3d v(9, 9, 9);
        c.plane.getCoordSystem(origin, u, v);
        EXPECT_EQ(u, KvGeVector3d::kIdentity);
        EXPECT_EQ(v, KvGeVector3d::kIdentity);
        EXPECT_EQ(c.plane.signedDistanceTo({5, 5, 5}), 0.0);
        EXPECT_EQ(c.plane.closestPointTo({5, 5, 5}), KvGePoint3d(5, 5, 5));
        EXPECT_FALSE(c.plane.isOn(c.plane.origin()));
    }
    EXPECT_TRUE(KvGePlane().isValid());
}

TEST(KvGePlaneTest, TransformByKeepsEachPointOnItsSide) {
    struct Case {
        const char* name;
        KvGeMatrix3d m;
    };
    KvGeMatrix3d stretch;
    stretch.setCoordSystem({1, 2, 3}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    KvGeMatrix3d mirror;
    mirror.setCoordSystem(KvGePoint3d::kOrigin, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    KvGeMatrix3d shear;
    shear.setCoordSystem({0, 0, 1}, {1, 0, 0}, {3, 1, 0}, {0, 2, 1});
    const Case cases[] = {
        {"rotation", KvGeMatrix3d::rotation(0.9, {1, -2, 0.5}, {3, 0, 0})},
        {"non-uniform stretch with translation", stretch},
        {"mirror", mirror},
        {"shear", shear},
        {"uniform shrink", KvGeMatrix3d::scaling(0.25, {1, 1, 1})},
    };
    const KvGePlane plane(KvGePoint3d(1, 0, 0), KvGeVector3d(1, 1, 0.5));
    const KvGePoint3d onPlane[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, -2}};
    const KvGePoint3d ahead(3, 3, 3);
    const KvGePoint3d behind(-3, -2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvGePlane moved = plane;
        moved.transformBy(c.m);
        ASSERT_TRUE(moved.isValid());
        EXPECT_NEAR(moved.normal().length(), 1.0, kNear);
        for (KvGePoint3d p : onPlane)
            EXPECT_NEAR(moved.signedDistanceTo(p.transformBy(c.m)), 0.0, 1e-12);
        KvGePoint3d a = ahead;
        KvGePoint3d b = behind;
        EXPECT_GT(moved.signedDistanceTo(a.transformBy(c.m)), 0.0);
        EXPECT_LT(moved.signedDistanceTo(b.transformBy(c.m)), 0.0);
    }
}

TEST(KvGePlaneTest, NonUniformScalingTransformsTheNormalByTheInverseTranspose) {
    KvGeMatrix3d stretch;
    stretch.setCoordSystem(KvGePoint3d::kOrigin, {2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    KvGePlane plane(KvGePoint3d::kOrigin, KvGeVector3d(1, 1, 0));
    plane.transformBy(stretch);
    const KvGeVector3d expected = KvGeVector3d(0.5, 1, 0).normal();
    EXPECT_XYZ_NEAR(plane.normal(), expected.x, expected.y, expected.z);

    KvGePlane flat(KvGePoint3d::kOrigin, KvGeVector3d::kZAxis);
    flat.transformBy(KvGeMatrix3d::scaling(0.0));
    EXPECT_FALSE(flat.isValid());
}

} // namespace
