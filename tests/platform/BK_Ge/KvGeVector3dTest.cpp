// Tests of KvGeVector3d: angles, directions, normalization and perpendiculars.
#include <BK_Ge/KvGeVector3d.h>

#include "GeExpect.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

TEST(KvGeVector3dTest, AngleToWithReferenceCoversAllFourQuadrants) {
    struct Case {
        const char* name;
        KvGeVector3d from;
        KvGeVector3d to;
        KvGeVector3d reference;
        double angle;
    };
    const Case cases[] = {
        {"same direction", {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0.0},
        {"first quadrant", {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, kPi / 4},
        {"positive y axis", {1, 0, 0}, {0, 3, 0}, {0, 0, 1}, kPi / 2},
        {"second quadrant", {1, 0, 0}, {-1, 1, 0}, {0, 0, 1}, 3 * kPi / 4},
        {"opposite direction", {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, kPi},
        {"third quadrant", {1, 0, 0}, {-1, -1, 0}, {0, 0, 1}, 5 * kPi / 4},
        {"negative y axis", {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, 3 * kPi / 2},
        {"fourth quadrant", {1, 0, 0}, {1, -1, 0}, {0, 0, 1}, 7 * kPi / 4},
        {"first quadrant seen from below", {1, 0, 0}, {1, 1, 0}, {0, 0, -1}, 7 * kPi / 4},
        {"fourth quadrant seen from below", {1, 0, 0}, {1, -1, 0}, {0, 0, -1}, kPi / 4},
        {"about the x axis", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, kPi / 2},
        {"about the x axis, third quadrant", {0, 1, 0}, {0, -1, -1}, {1, 0, 0}, 5 * kPi / 4},
        {"zero vector", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double angle = c.from.angleTo(c.to, c.reference);
        EXPECT_NEAR(angle, c.angle, 1e-12);
        EXPECT_GE(angle, 0.0);
        EXPECT_LT(angle, 2 * kPi);
        // The unsigned angle folds the result into [0, pi].
        EXPECT_NEAR(c.from.angleTo(c.to), c.angle <= kPi ? c.angle : 2 * kPi - c.angle, 1e-12);
    }
}

TEST(KvGeVector3dTest, AngleToIsAccurateForTinyAngles) {
    const KvGeVector3d a(1, 0, 0);
    const KvGeVector3d b(1, 1e-9, 0);
    EXPECT_NEAR(a.angleTo(b), 1e-9, 1e-20);
    EXPECT_NEAR(a.angleTo(b, KvGeVector3d::kZAxis), 1e-9, 1e-20);
    EXPECT_NEAR(a.angleTo(-b), kPi - 1e-9, 1e-15);
}

TEST(KvGeVector3dTest, NormalizeKeepsZeroLengthVectorsUnchanged) {
    KvGeVector3d zero;
    EXPECT_EQ(zero.normalize(), KvGeVector3d::kIdentity);
    KvGeVector3d tiny(1e-12, 0, 0);
    EXPECT_EQ(tiny.normalize(), KvGeVector3d(1e-12, 0, 0));
    EXPECT_TRUE(tiny.isZeroLength());
    // A looser tolerance makes a short vector zero-length; a tighter one lets it normalize.
    EXPECT_EQ(KvGeVector3d(1e-12, 0, 0).normal(KvGeTol(0, 0)), KvGeVector3d::kXAxis);
    EXPECT_EQ(KvGeVector3d(0.5, 0, 0).normal(KvGeTol(1, 1)), KvGeVector3d(0.5, 0, 0));

    KvGeVector3d v(3, 0, 4);
    v.normalize();
    EXPECT_XYZ_NEAR(v, 0.6, 0, 0.8);
    EXPECT_TRUE(v.isUnitLength());
    EXPECT_DOUBLE_EQ(KvGeVector3d(3, 0, 4).length(), 5.0);
    EXPECT_DOUBLE_EQ(KvGeVector3d(3, 0, 4).lengthSqrd(), 25.0);
    // No overflow for huge components.
    EXPECT_DOUBLE_EQ(KvGeVector3d(3e200, 4e200, 0).length(), 5e200);
}

TEST(KvGeVector3dTest, DirectionRelations) {
    struct Case {
        const char* name;
        KvGeVector3d a;
        KvGeVector3d b;
        bool codirectional;
        bool parallel;
        bool perpendicular;
    };
    const Case cases[] = {
        {"same direction, other length", {1, 2, 3}, {2, 4, 6}, true, true, false},
        {"opposite", {1, 2, 3}, {-0.5, -1, -1.5}, false, true, false},
        {"perpendicular", {1, 1, 0}, {-1, 1, 5}, false, false, true},
        {"oblique", {1, 0, 0}, {1, 1, 0}, false, false, false},
        {"within tolerance", {1, 0, 0}, {1, 1e-12, 0}, true, true, false},
        {"zero vector", {0, 0, 0}, {1, 0, 0}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.isCodirectionalTo(c.b), c.codirectional);
        EXPECT_EQ(c.b.isCodirectionalTo(c.a), c.codirectional);
        EXPECT_EQ(c.a.isParallelTo(c.b), c.parallel);
        EXPECT_EQ(c.b.isParallelTo(c.a), c.parallel);
        EXPECT_EQ(c.a.isPerpendicularTo(c.b), c.perpendicular);
        EXPECT_EQ(c.b.isPerpendicularTo(c.a), c.perpendicular);
    }
}

TEST(KvGeVector3dTest, EqualityExactAndWithinTolerance) {
    const KvGeVector3d a(1, 2, 3);
    const KvGeVector3d b(1, 2, 3 + 1e-12);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a.isEqualTo(b));
    EXPECT_FALSE(a.isEqualTo(KvGeVector3d(1, 2, 3.001)));
    EXPECT_TRUE(a.isEqualTo(KvGeVector3d(1, 2, 3.001), KvGeTol(0, 0.01)));
    EXPECT_EQ(KvGeVector3d::kIdentity, KvGeVector3d());
}

TEST(KvGeVector3dTest, ArithmeticAndProducts) {
    const KvGeVector3d a(1, 2, 3);
    const KvGeVector3d b(-2, 0, 5);
    EXPECT_EQ(a + b, KvGeVector3d(-1, 2, 8));
    EXPECT_EQ(a - b, KvGeVector3d(3, 2, -2));
    EXPECT_EQ(-a, KvGeVector3d(-1, -2, -3));
    EXPECT_EQ(a * 2, KvGeVector3d(2, 4, 6));
    EXPECT_EQ(2 * a, KvGeVector3d(2, 4, 6));
    EXPECT_EQ(a / 2, KvGeVector3d(0.5, 1, 1.5));
    EXPECT_DOUBLE_EQ(a.dotProduct(b), 13.0);
    EXPECT_EQ(KvGeVector3d::kXAxis.crossProduct(KvGeVector3d::kYAxis), KvGeVector3d::kZAxis);
    EXPECT_EQ(KvGeVector3d::kYAxis.crossProduct(KvGeVector3d::kZAxis), KvGeVector3d::kXAxis);
    EXPECT_EQ(a.crossProduct(b), KvGeVector3d(10, -11, 4));
    KvGeVector3d c = a;
    c += b;
    c -= a;
    c *= 3;
    c /= 3;
    EXPECT_EQ(c, b);
    c[1] = 7;
    EXPECT_EQ(c[1], 7.0);
}

TEST(KvGeVector3dTest, RotateByTurnsCounterclockwiseAboutTheAxis) {
    KvGeVector3d v = KvGeVector3d::kXAxis;
    v.rotateBy(kPi / 2, KvGeVector3d::kZAxis);
    EXPECT_XYZ_NEAR(v, 0, 1, 0);
    v.rotateBy(kPi / 2, {0, 0, -4});
    EXPECT_XYZ_NEAR(v, 1, 0, 0);
    KvGeVector3d w(1, 0, 0);
    w.rotateBy(2 * kPi / 3, {1, 1, 1});
    EXPECT_XYZ_NEAR(w, 0, 1, 0);
    // A zero axis leaves the vector alone.
    KvGeVector3d u(1, 2, 3);
    u.rotateBy(1.0, KvGeVector3d::kIdentity);
    EXPECT_EQ(u, KvGeVector3d(1, 2, 3));
}

TEST(KvGeVector3dTest, PerpVectorIsPerpendicularAndStable) {
    struct Case {
        const char* name;
        KvGeVector3d v;
        KvGeVector3d expectedDirection;
    };
    const Case cases[] = {
        {"z axis uses y x v", {0, 0, 1}, {1, 0, 0}},
        {"negative z axis", {0, 0, -2}, {-1, 0, 0}},
        {"close to z", {0.01, 0.01, 1}, {1, 0, -0.01}},
        {"x axis uses z x v", {1, 0, 0}, {0, 1, 0}},
        {"y axis", {0, 1, 0}, {-1, 0, 0}},
        {"oblique", {1, 2, 3}, {-2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvGeVector3d p = c.v.perpVector();
        EXPECT_FALSE(p.isZeroLength());
        EXPECT_NEAR(p.dotProduct(c.v), 0.0, kNear);
        EXPECT_TRUE(p.isCodirectionalTo(c.expectedDirection));
        // Depends only on the direction.
        EXPECT_TRUE((c.v * 1000).perpVector().isCodirectionalTo(p));
    }
    EXPECT_EQ(KvGeVector3d::kIdentity.perpVector(), KvGeVector3d::kIdentity);
}

TEST(KvGeVector3dTest, TransformByIgnoresTranslation) {
    KvGeVector3d v(1, 0, 0);
    v.transformBy(KvGeMatrix3d::translation({5, 5, 5}));
    EXPECT_EQ(v, KvGeVector3d(1, 0, 0));
    v.transformBy(KvGeMatrix3d::rotation(kPi / 2, KvGeVector3d::kZAxis, {9, 9, 9}));
    EXPECT_XYZ_NEAR(v, 0, 1, 0);
}

} // namespace
