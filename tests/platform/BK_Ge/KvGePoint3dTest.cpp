// Tests of KvGePoint3d and KvGePoint2d: ordering, equality and arithmetic with vectors.
#include <BK_Ge/KvGePoint2d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include "GeExpect.h"

#include <cstddef>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(KvGePoint3dTest, OrderIsLexicographicAndExact) {
    struct Case {
        const char* name;
        KvGePoint3d a;
        KvGePoint3d b;
        bool less;
    };
    const Case cases[] = {
        {"x decides", {0, 9, 9}, {1, 0, 0}, true},
        {"x decides against", {1, 0, 0}, {0, 9, 9}, false},
        {"y decides on equal x", {1, 0, 9}, {1, 1, 0}, true},
        {"z decides on equal x and y", {1, 1, 0}, {1, 1, 1}, true},
        {"equal points", {1, 2, 3}, {1, 2, 3}, false},
        {"negative zero equals zero", {-0.0, 0, 0}, {0, 0, 0}, false},
        {"no tolerance", {1, 2, 3}, {1, 2, 3 + 1e-15}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a < c.b, c.less);
        if (c.less)
            EXPECT_FALSE(c.b < c.a);
    }
}

TEST(KvGePoint3dTest, PointsKeyOrderedContainers) {
    const std::vector<KvGePoint3d> input = {{1, 0, 0},  {0, 5, 5},    {1, 0, 0},
                                            {0, 5, -5}, {-1, 100, 0}, {0, 5, 5}};
    const std::set<KvGePoint3d> unique(input.begin(), input.end());
    const std::vector<KvGePoint3d> sorted(unique.begin(), unique.end());
    const std::vector<KvGePoint3d> expected = {{-1, 100, 0}, {0, 5, -5}, {0, 5, 5}, {1, 0, 0}};
    EXPECT_EQ(sorted, expected);

    std::map<KvGePoint3d, int> counts;
    for (const KvGePoint3d& p : input)
        ++counts[p];
    EXPECT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[KvGePoint3d(0, 5, 5)], 2);
}

TEST(KvGePoint3dTest, EqualityExactAndWithinTolerance) {
    const KvGePoint3d a(1, 2, 3);
    const KvGePoint3d b(1, 2, 3 + 5e-11);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a.isEqualTo(b));
    EXPECT_TRUE(a.isEqualTo(b, KvGeContext::gTol));
    EXPECT_FALSE(a.isEqualTo(KvGePoint3d(1, 2, 3 + 1e-9)));
    EXPECT_TRUE(a.isEqualTo(KvGePoint3d(1, 2, 3.5), KvGeTol(0.5, 0)));
    EXPECT_EQ(KvGePoint3d(), KvGePoint3d::kOrigin);
}

TEST(KvGePoint3dTest, GlobalToleranceIsTheDefaultArgument) {
    const KvGeTol saved = KvGeContext::gTol;
    EXPECT_DOUBLE_EQ(saved.equalPoint(), 1e-10);
    EXPECT_DOUBLE_EQ(saved.equalVector(), 1e-10);
    KvGeContext::gTol.setEqualPoint(1e-3);
    EXPECT_TRUE(KvGePoint3d(0, 0, 0).isEqualTo(KvGePoint3d(0, 0, 5e-4)));
    KvGeContext::gTol = saved;
    EXPECT_FALSE(KvGePoint3d(0, 0, 0).isEqualTo(KvGePoint3d(0, 0, 5e-4)));
    // Negative tolerances are taken as zero.
    EXPECT_EQ(KvGeTol(-1, -2).equalPoint(), 0.0);
    EXPECT_EQ(KvGeTol(-1, -2).equalVector(), 0.0);
}

TEST(KvGePoint3dTest, ArithmeticWithVectorsAndDistance) {
    const KvGePoint3d p(1, 2, 3);
    const KvGeVector3d v(1, -1, 0.5);
    EXPECT_EQ(p + v, KvGePoint3d(2, 1, 3.5));
    EXPECT_EQ(p - v, KvGePoint3d(0, 3, 2.5));
    EXPECT_EQ(KvGePoint3d(4, 6, 3) - p, KvGeVector3d(3, 4, 0));
    EXPECT_DOUBLE_EQ(p.distanceTo(KvGePoint3d(4, 6, 3)), 5.0);
    KvGePoint3d q = p;
    q += v;
    q -= v;
    EXPECT_EQ(q, p);
    EXPECT_EQ(p.asVector(), KvGeVector3d(1, 2, 3));
    EXPECT_EQ(p[2], 3.0);
}

TEST(KvGePoint3dTest, TransformByAppliesTranslation) {
    KvGePoint3d p(1, 0, 0);
    p.transformBy(KvGeMatrix3d::translation({0, 0, 2}));
    EXPECT_EQ(p, KvGePoint3d(1, 0, 2));
}

TEST(KvGePoint2dTest, EqualityOrderAndDistance) {
    const KvGePoint2d a(1, 2);
    EXPECT_TRUE(a.isEqualTo(KvGePoint2d(1, 2 + 1e-11)));
    EXPECT_FALSE(a.isEqualTo(KvGePoint2d(1, 2.001)));
    EXPECT_TRUE(a != KvGePoint2d(1, 2 + 1e-11));
    EXPECT_TRUE(KvGePoint2d(0, 9) < a);
    EXPECT_TRUE(KvGePoint2d(1, 1) < a);
    EXPECT_FALSE(a < a);
    EXPECT_DOUBLE_EQ(a.distanceTo(KvGePoint2d(4, 6)), 5.0);
    EXPECT_EQ(a + KvGeVector2d(1, 1), KvGePoint2d(2, 3));
    EXPECT_EQ(KvGePoint2d(4, 6) - a, KvGeVector2d(3, 4));
    EXPECT_TRUE(KvGeVector2d(1, 0) != KvGeVector2d(1, 1e-12));
    EXPECT_TRUE(KvGeVector2d(1, 0).isEqualTo(KvGeVector2d(1, 1e-12)));
    KvGeVector2d v(3, 4);
    EXPECT_DOUBLE_EQ(v.normalize().x, 0.6);
}

} // namespace

// Lists of points and vectors are stored and drawn as runs of plain doubles.
static_assert(sizeof(KvGePoint3d) == 3 * sizeof(double) && std::is_standard_layout_v<KvGePoint3d>);
static_assert(sizeof(KvGeVector3d) == 3 * sizeof(double) &&
              std::is_standard_layout_v<KvGeVector3d>);
static_assert(sizeof(KvGePoint2d) == 2 * sizeof(double) && std::is_standard_layout_v<KvGePoint2d>);
static_assert(offsetof(KvGePoint3d, y) == sizeof(double) &&
              offsetof(KvGePoint3d, z) == 2 * sizeof(double));

TEST(KvGePoint3dTest, SetAndIndexReachEachCoordinate) {
    KvGePoint3d p;
    KvGeVector3d v;
    EXPECT_EQ(&p.set(1, 2, 3), &p);
    EXPECT_EQ(&v.set(4, 5, 6), &v);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(p[i], double(i + 1));
        EXPECT_EQ(v[i], double(i + 4));
    }
    p[2] = 9;
    v[0] = -1;
    EXPECT_EQ(p, KvGePoint3d(1, 2, 9));
    EXPECT_EQ(v, KvGeVector3d(-1, 5, 6));
}
