// Tests of KvGeMatrix3d: inversion, rotation, products and coordinate systems.
#include <BK_Ge/KvGeMatrix3d.h>

#include "GeExpect.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

namespace {

// Raw arrays keep the table readable as rows of numbers; matrixOf turns them into matrices inside
// the test.
struct InverseCase {
    const char* name;
    double m[4][4];
    double inverse[4][4];
};

// Read the scaling row as x' = 2x - 1, which solves to x = 0.5x' + 0.5. The perspective and
// projection rows have a last row other than (0, 0, 0, 1), so an inverse that handles just the
// affine part fails on them. The row that swaps z and w has zeros on the diagonal, which
// elimination without row exchange would divide by. In the projection row w' = -z gives z = -w',
// and z' = 2z + 3w then gives w = z'/3 + 2w'/3.
const InverseCase kInverseCases[] = {
    {"identity",
     {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
     {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    {"translation",
     {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}},
     {{1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3}, {0, 0, 0, 1}}},
    {"scaling by 2 about (1,1,1)",
     {{2, 0, 0, -1}, {0, 2, 0, -1}, {0, 0, 2, -1}, {0, 0, 0, 1}},
     {{0.5, 0, 0, 0.5}, {0, 0.5, 0, 0.5}, {0, 0, 0.5, 0.5}, {0, 0, 0, 1}}},
    {"quarter turn about z",
     {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
     {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    {"non-uniform scaling with translation",
     {{2, 0, 0, 2}, {0, 4, 0, 4}, {0, 0, 5, 10}, {0, 0, 0, 1}},
     {{0.5, 0, 0, -1}, {0, 0.25, 0, -1}, {0, 0, 0.2, -2}, {0, 0, 0, 1}}},
    {"shear",
     {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
     {{1, -2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    {"scaled turn about x with translation",
     {{2, 0, 0, 4}, {0, 0, -1, 1}, {0, 1, 0, 2}, {0, 0, 0, 1}},
     {{0.5, 0, 0, -2}, {0, 0, 1, -2}, {0, -1, 0, 1}, {0, 0, 0, 1}}},
    {"perspective w = z + 1",
     {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}},
     {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 1}}},
    {"perspective swapping z and w",
     {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}},
     {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}}},
    {"projection with zero w entry",
     {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 3}, {0, 0, -1, 0}},
     {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, -1}, {0, 0, 1.0 / 3, 2.0 / 3}}},
    {"perspective with scaling",
     {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 0.5, 1}},
     {{0.5, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 1, 0}, {0, 0, -0.5, 1}}},
};

TEST(KvGeMatrix3dTest, InverseMatchesHandComputedValues) {
    for (const InverseCase& c : kInverseCases) {
        SCOPED_TRACE(c.name);
        const KvGeMatrix3d m = matrixOf(c.m);
        EXPECT_FALSE(m.isSingular());
        // Starts at the opposite of the expected result, so the check passes just when inverse()
        // really sets the flag.
        bool ok = false;
        EXPECT_MATRIX_NEAR(m.inverse(1e-10, ok), matrixOf(c.inverse));
        EXPECT_TRUE(ok);
        EXPECT_MATRIX_NEAR(m.inverse(), matrixOf(c.inverse));
        // invert() changes the matrix it is called on, so it gets a copy. All three ways of
        // inverting must agree.
        KvGeMatrix3d inPlace = m;
        EXPECT_MATRIX_NEAR(inPlace.invert(), matrixOf(c.inverse));
    }
}

// A failed inversion yields the identity, not a matrix of infinities or NaNs. The overload without
// a flag gives no sign of this, so a caller who must tell the cases apart needs the flag or
// isSingular().
TEST(KvGeMatrix3dTest, SingularMatrixInvertsToIdentityAndSaysSo) {
    struct Case {
        const char* name;
        double m[4][4];
    };
    // Comparisons with NaN are false, so a test of the form "determinant below tolerance" would
    // take this matrix for regular. The NaN row requires that it is reported as singular.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"all zero", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"zero scaling", {{0, 0, 0, 5}, {0, 0, 0, 6}, {0, 0, 0, 7}, {0, 0, 0, 1}}},
        {"flattened z", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 3}, {0, 0, 0, 1}}},
        {"dependent columns", {{1, 2, 0, 0}, {2, 4, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {"perspective with zero row 3", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}},
        {"NaN entry", {{nan, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvGeMatrix3d m = matrixOf(c.m);
        EXPECT_TRUE(m.isSingular());
        bool ok = true;
        EXPECT_MATRIX_NEAR(m.inverse(1e-10, ok), KvGeMatrix3d::kIdentity);
        EXPECT_FALSE(ok);
        EXPECT_MATRIX_NEAR(m.inverse(), KvGeMatrix3d::kIdentity);
    }
}

TEST(KvGeMatrix3dTest, SingularityTestIgnoresOverallScale) {
    // A tiny but regular matrix: its determinant (1e-24) is far below any absolute tolerance.
    KvGeMatrix3d tiny = KvGeMatrix3d::scaling(1e-8, KvGePoint3d(1, 2, 3));
    EXPECT_FALSE(tiny.isSingular());
    KvGePoint3d p(3, 4, 5);
    // The first transform squeezes p towards (1, 2, 3), for example x = 3 becomes 1 + 2e-8. The
    // inverse multiplies the rounding error of that value, around 1e-16, by 1e8, which is why the
    // margin below is 1e-6 and not kNear.
    p.transformBy(tiny).transformBy(tiny.inverse());
    EXPECT_NEAR(p.x, 3, 1e-6);
    EXPECT_NEAR(p.y, 4, 1e-6);
    EXPECT_NEAR(p.z, 5, 1e-6);

    // Nearly dependent columns are singular at a coarse tolerance only.
    const KvGeMatrix3d nearly =
        matrixOf({{1, 1, 0, 0}, {0, 1e-7, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    // The first two columns are (1, 0) and (1, 1e-7), about 1e-7 radians apart. That angle lies
    // between the two tolerances, so the answer flips from regular to singular.
    EXPECT_FALSE(nearly.isSingular(1e-10));
    EXPECT_TRUE(nearly.isSingular(1e-6));
}

// A point at from must land at to after turning by angle, in radians, about the axis through
// center.
struct RotationCase {
    const char* name;
    double angle;
    KvGeVector3d axis;
    KvGePoint3d center;
    KvGePoint3d from;
    KvGePoint3d to;
};

// For a shifted axis, take the offset from the centre, turn it and add the centre back: (0, 0, 0)
// about (1, 0, 0) has offset (-1, 0, 0), which turns to (0, -1, 0) and lands at (1, -1, 0).
// Reversing the axis has the same effect as negating the angle. The axis length must not matter,
// and an axis of zero length, which cannot be normalized, gives no rotation at all.
const RotationCase kRotationCases[] = {
    {"quarter turn about z", kPi / 2, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    {"quarter turn about x", kPi / 2, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"quarter turn about y", kPi / 2, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
    {"clockwise quarter turn about z", -kPi / 2, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
    {"quarter turn about -z", kPi / 2, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
    {"non-unit axis", kPi / 2, {0, 0, 5}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    {"half turn about a shifted axis", kPi, {0, 0, 1}, {1, 1, 0}, {2, 1, 5}, {0, 1, 5}},
    {"quarter turn about a shifted axis", kPi / 2, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {1, -1, 0}},
    {"third turn about the diagonal", 2 * kPi / 3, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    {"eighth turn about z",
     kPi / 4,
     {0, 0, 1},
     {0, 0, 0},
     {2, 0, 7},
     {std::sqrt(2.0), std::sqrt(2.0), 7}},
    {"zero axis is the identity", 1.0, {0, 0, 0}, {3, 3, 3}, {1, 2, 3}, {1, 2, 3}},
};

TEST(KvGeMatrix3dTest, RotationMovesPointsCounterclockwiseAboutTheAxis) {
    for (const RotationCase& c : kRotationCases) {
        SCOPED_TRACE(c.name);
        KvGePoint3d p = c.from;
        p.transformBy(KvGeMatrix3d::rotation(c.angle, c.axis, c.center));
        EXPECT_XYZ_NEAR(p, c.to.x, c.to.y, c.to.z);

        KvGeMatrix3d m;
        // Filling an existing matrix must give the same result as the static factory.
        m.setToRotation(c.angle, c.axis, c.center);
        EXPECT_MATRIX_NEAR(m, KvGeMatrix3d::rotation(c.angle, c.axis, c.center));
        // The centre is fixed and a rotation keeps lengths.
        KvGePoint3d center = c.center;
        center.transformBy(m);
        EXPECT_XYZ_NEAR(center, c.center.x, c.center.y, c.center.z);
        EXPECT_NEAR(m.scale(), 1.0, kNear);
        // A determinant of +1 also rules out a reflection, which would keep lengths but have -1.
        EXPECT_NEAR(m.det(), 1.0, kNear);
    }
}

TEST(KvGeMatrix3dTest, RotationEntriesAboutZ) {
    const KvGeMatrix3d m = KvGeMatrix3d::rotation(kPi / 2, KvGeVector3d::kZAxis);
    EXPECT_MATRIX_NEAR(m, matrixOf({{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
    // Arguments are row, then column. The entry at (1, 0) is sin 90 = 1 and the one at (0, 1) is
    // -1; a transposed matrix would have these signs swapped and turn clockwise. The cosine
    // entries are left to the margin above, because cos(kPi / 2) comes out near 6e-17 and not as
    // an exact zero.
    EXPECT_DOUBLE_EQ(m(1, 0), 1.0);
    EXPECT_DOUBLE_EQ(m(0, 1), -1.0);
    EXPECT_FALSE(m.isPerspective());
}

TEST(KvGeMatrix3dTest, ProductAndInverseRoundTrips) {
    struct Case {
        const char* name;
        KvGeMatrix3d m;
    };
    KvGeMatrix3d frame;
    frame.setCoordSystem({1, -2, 3}, {0, 2, 0}, {-3, 0, 0}, {0, 0, 0.5});
    const Case cases[] = {
        {"rotation about an oblique shifted axis",
         KvGeMatrix3d::rotation(0.7, {1, 2, 3}, {4, -5, 6})},
        {"rotation after scaling after translation", KvGeMatrix3d::rotation(-1.3, {0, 1, 1}) *
                                                         KvGeMatrix3d::scaling(2.5, {1, 1, 1}) *
                                                         KvGeMatrix3d::translation({10, 20, 30})},
        {"non-orthogonal frame", frame},
        {"perspective",
         matrixOf({{1, 0.5, 0, 2}, {0, 2, 0, 0}, {0.25, 0, 1, -1}, {0, 0.1, 0.2, 1}})},
    };
    // In the perspective case w is 1 + 0.1y + 0.2z, which is 1, 1.8 and 21.025 for these points. A
    // probe with w = 0 could not be brought back by the inverse.
    const KvGePoint3d probes[] = {{0, 0, 0}, {1, 2, 3}, {-7.5, 0.25, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvGeMatrix3d inv = c.m.inverse();
        // Matrix products depend on order, so the inverse is checked from both sides.
        EXPECT_MATRIX_NEAR(c.m * inv, KvGeMatrix3d::kIdentity);
        EXPECT_MATRIX_NEAR(inv * c.m, KvGeMatrix3d::kIdentity);
        EXPECT_MATRIX_NEAR(inv.inverse(), c.m);
        EXPECT_TRUE((c.m * inv).isEqualTo(KvGeMatrix3d::kIdentity, KvGeTol(1e-9, 1e-9)));
        for (const KvGePoint3d& probe : probes) {
            KvGePoint3d p = probe;
            // The perspective case divides by w after each step. The round trip still returns the
            // probe, because a common factor in all four coordinates cancels in the second
            // division.
            p.transformBy(c.m).transformBy(inv);
            EXPECT_NEAR(p.x, probe.x, 1e-9);
            EXPECT_NEAR(p.y, probe.y, 1e-9);
            EXPECT_NEAR(p.z, probe.z, 1e-9);
        }
    }
    // (A B)^-1 = B^-1 A^-1.
    const KvGeMatrix3d a = cases[0].m;
    // Both operands are picked by position, so reordering the table changes what is tested here.
    const KvGeMatrix3d b = cases[2].m;
    // Undoing a product takes the factors in reverse: a * b applies b first, so a must be undone
    // first.
    EXPECT_MATRIX_NEAR((a * b).inverse(), b.inverse() * a.inverse());
}

TEST(KvGeMatrix3dTest, PreAndPostMultiplyOrder) {
    const KvGeMatrix3d move = KvGeMatrix3d::translation({1, 0, 0});
    const KvGeMatrix3d turn = KvGeMatrix3d::rotation(kPi / 2, KvGeVector3d::kZAxis);

    // Move first, then turn: (0,0,0) -> (1,0,0) -> (0,1,0).
    KvGeMatrix3d pre = move;
    // preMultBy puts its argument on the left, which makes it the last step applied to a point.
    pre.preMultBy(turn);
    KvGePoint3d p;
    p.transformBy(pre);
    EXPECT_XYZ_NEAR(p, 0, 1, 0);

    // Turn first, then move: (0,0,0) -> (0,0,0) -> (1,0,0).
    KvGeMatrix3d post = move;
    // postMultBy puts its argument on the right, which makes it the first step applied to a point.
    post.postMultBy(turn);
    KvGePoint3d q;
    q.transformBy(post);
    EXPECT_XYZ_NEAR(q, 1, 0, 0);

    EXPECT_MATRIX_NEAR(pre, turn * move);
    EXPECT_MATRIX_NEAR(post, move * turn);
    KvGeMatrix3d product;
    // setToProduct overwrites the matrix it is called on and hands back the result, with the
    // factors in the order they are written.
    EXPECT_MATRIX_NEAR(product.setToProduct(turn, move), pre);
}

TEST(KvGeMatrix3dTest, CoordSystemRoundTripAndAccessors) {
    KvGeMatrix3d m;
    // The three axes become columns 0 to 2 and the origin becomes column 3. So m(1, 0) is the y
    // part of the x axis, 1, and entry[2][3] is the z part of the origin, 3.
    m.setCoordSystem({1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 2});
    KvGePoint3d origin;
    KvGeVector3d x;
    KvGeVector3d y;
    KvGeVector3d z;
    m.getCoordSystem(origin, x, y, z);
    EXPECT_EQ(origin, KvGePoint3d(1, 2, 3));
    EXPECT_EQ(x, KvGeVector3d(0, 1, 0));
    EXPECT_EQ(y, KvGeVector3d(-1, 0, 0));
    EXPECT_EQ(z, KvGeVector3d(0, 0, 2));
    EXPECT_EQ(m.getTranslation(), KvGeVector3d(1, 2, 3));
    // The axes have lengths 1, 1 and 2, and scale() reports the largest.
    EXPECT_DOUBLE_EQ(m.scale(), 2.0);
    EXPECT_DOUBLE_EQ(m(1, 0), 1.0);
    EXPECT_DOUBLE_EQ(m.entry[2][3], 3.0);

    // Local (1, 1, 1) lands at origin + x + y + z.
    KvGePoint3d p(1, 1, 1);
    p.transformBy(m);
    EXPECT_XYZ_NEAR(p, 0, 3, 5);
    // Vectors ignore the translation.
    KvGeVector3d v(1, 1, 1);
    v.transformBy(m);
    EXPECT_XYZ_NEAR(v, -1, 1, 2);

    // The call operator gives write access to the entry. A non-zero value in the last row outside
    // its final column makes the matrix a perspective one.
    m(3, 2) = 0.5;
    EXPECT_TRUE(m.isPerspective());
    EXPECT_FALSE(KvGeMatrix3d::kIdentity.isPerspective());
}

TEST(KvGeMatrix3dTest, TransposeAndIdentity) {
    // Sixteen different values make sure that an entry ending up in the wrong place is noticed.
    KvGeMatrix3d m = matrixOf({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    const KvGeMatrix3d t = m.transpose();
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_EQ(t(r, c), m(c, r));
    // The in-place version must swap pairs of entries; copying across the diagonal one by one
    // would lose half of them.
    m.transposeIt();
    EXPECT_MATRIX_NEAR(m, t);
    EXPECT_TRUE(m.setToIdentity() == KvGeMatrix3d::kIdentity);
    EXPECT_TRUE(KvGeMatrix3d() == KvGeMatrix3d::kIdentity);
}

// Operator == accepts differences of 1e-11, so two matrices that compare equal may still differ in
// their bits.
TEST(KvGeMatrix3dTest, EqualityUsesTheTolerance) {
    KvGeMatrix3d nearIdentity;
    nearIdentity.entry[0][1] = 1e-11;
    nearIdentity.entry[2][3] = -1e-11;
    EXPECT_TRUE(nearIdentity == KvGeMatrix3d::kIdentity);
    EXPECT_FALSE(nearIdentity != KvGeMatrix3d::kIdentity);

    KvGeMatrix3d moved = KvGeMatrix3d::translation({0, 0, 1e-6});
    EXPECT_TRUE(moved != KvGeMatrix3d::kIdentity);
    // The translation compares with the point tolerance, the rest with the vector tolerance.
    EXPECT_TRUE(moved.isEqualTo(KvGeMatrix3d::kIdentity, KvGeTol(1e-5, 1e-10)));
    // With the tolerances swapped, the 1e-6 offset is measured against 1e-10 and fails, although
    // the looser 1e-5 would have accepted it.
    EXPECT_FALSE(moved.isEqualTo(KvGeMatrix3d::kIdentity, KvGeTol(1e-10, 1e-5)));

    KvGeMatrix3d withNan;
    withNan.entry[1][1] = std::numeric_limits<double>::quiet_NaN();
    // The difference of two NaNs is NaN and fails every "within tolerance" comparison, so a matrix
    // with such an entry does not even equal itself.
    EXPECT_FALSE(withNan == withNan);
}

TEST(KvGeMatrix3dTest, ScalingAndScale) {
    const KvGeMatrix3d m = KvGeMatrix3d::scaling(3.0, {1, 1, 1});
    KvGePoint3d p(2, 1, 1);
    p.transformBy(m);
    // Distances from the centre are tripled: x becomes 1 + 3 * (2 - 1) = 4, while y and z already
    // lie at the centre and stay 1.
    EXPECT_XYZ_NEAR(p, 4, 1, 1);
    EXPECT_DOUBLE_EQ(m.scale(), 3.0);

    KvGeMatrix3d frame;
    frame.setCoordSystem(KvGePoint3d::kOrigin, {1, 0, 0}, {0, 3, 4}, {0, 0, 2});
    // The y axis (0, 3, 4) has length 5 and is the longest, against 1 and 2 for the others; an
    // average or the first column would give another value.
    EXPECT_DOUBLE_EQ(frame.scale(), 5.0);
}

TEST(KvGeMatrix3dTest, PerspectiveTransformDividesByW) {
    const KvGeMatrix3d m = matrixOf({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 1}});
    KvGePoint3d p(2, 4, 1);
    p.transformBy(m);
    // The last row makes w = z + 1 = 2, so (2, 4, 1) is halved.
    EXPECT_XYZ_NEAR(p, 1, 2, 0.5);
    // w = 0: the point is at infinity; the undivided product is kept rather than infinities.
    KvGePoint3d q(2, 4, -1);
    q.transformBy(m);
    EXPECT_XYZ_NEAR(q, 2, 4, -1);
}

} // namespace
