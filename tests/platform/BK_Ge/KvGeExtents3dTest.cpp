// Tests of KvGeExtents3d: the empty box, union, transformation and containment.
#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>

#include "GeExpect.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

// The empty box is stored with its corners reversed, min at 1e20 and max at -1e20, so min exceeds
// max on all three axes.
TEST(KvGeExtents3dTest, DefaultBoxIsEmptyAndInvalid) {
    const KvGeExtents3d box;
    EXPECT_FALSE(box.isValidExtents());
    EXPECT_EQ(box.minPoint(), KvGePoint3d(1e20, 1e20, 1e20));
    EXPECT_EQ(box.maxPoint(), KvGePoint3d(-1e20, -1e20, -1e20));
    EXPECT_FALSE(box.contains(KvGePoint3d::kOrigin));
    // An empty box holds no points, so it does not even intersect itself.
    EXPECT_FALSE(box.intersects(box));
    // One reversed axis is enough to make a box invalid: here y would run from 0 to -1 while x and
    // z are in order.
    EXPECT_FALSE(KvGeExtents3d({0, 0, 0}, {1, -1, 1}).isValidExtents());
}

TEST(KvGeExtents3dTest, AddPointAndUnion) {
    KvGeExtents3d box;
    // The first point turns the empty box into one with min equal to max. Such a box has no volume
    // but still counts as valid.
    box.addPoint({1, 2, 3});
    EXPECT_TRUE(box.isValidExtents());
    EXPECT_EQ(box.minPoint(), KvGePoint3d(1, 2, 3));
    EXPECT_EQ(box.maxPoint(), KvGePoint3d(1, 2, 3));
    // The calls chain, and both points must reach box itself rather than a copy. Over the three
    // points x takes 1, -1, 0, y takes 2, 5, 0 and z takes 3, 3, 4, which gives the ranges -1..1,
    // 0..5 and 3..4.
    box.addPoint({-1, 5, 3}).addPoint({0, 0, 4});
    EXPECT_EQ(box.minPoint(), KvGePoint3d(-1, 0, 3));
    EXPECT_EQ(box.maxPoint(), KvGePoint3d(1, 5, 4));
    EXPECT_EQ(box.center(), KvGePoint3d(0, 2.5, 3.5));
    EXPECT_EQ(box.diagonal(), KvGeVector3d(2, 5, 1));

    // The min and max fields count just for rows marked valid; the row with two empty boxes leaves
    // them at their defaults.
    struct Case {
        const char* name;
        KvGeExtents3d a;
        KvGeExtents3d b;
        bool valid;
        KvGePoint3d min;
        KvGePoint3d max;
    };
    const KvGeExtents3d unit({0, 0, 0}, {1, 1, 1});
    // An invalid operand adds nothing, whichever side it is on. Valid boxes combine axis by axis,
    // so the disjoint row also covers the gap between them: x runs from -3 to 1, y from 0 to 6 and
    // z from 0 to 7.
    const Case cases[] = {
        {"empty with empty", KvGeExtents3d(), KvGeExtents3d(), false, {}, {}},
        {"empty with box", KvGeExtents3d(), unit, true, {0, 0, 0}, {1, 1, 1}},
        {"box with empty", unit, KvGeExtents3d(), true, {0, 0, 0}, {1, 1, 1}},
        {"box with unordered corners ignored",
         unit,
         KvGeExtents3d({5, 5, 5}, {4, 4, 4}),
         true,
         {0, 0, 0},
         {1, 1, 1}},
        {"overlapping",
         unit,
         KvGeExtents3d({0.5, -1, 0.5}, {2, 0.5, 0.7}),
         true,
         {0, -1, 0},
         {2, 1, 1}},
        {"disjoint", unit, KvGeExtents3d({-3, 4, 5}, {-2, 6, 7}), true, {-3, 0, 0}, {1, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // addExt changes the box it is called on, and the table is const, so the union is built in
        // a copy.
        KvGeExtents3d u = c.a;
        u.addExt(c.b);
        EXPECT_EQ(u.isValidExtents(), c.valid);
        if (c.valid) {
            EXPECT_EQ(u.minPoint(), c.min);
            EXPECT_EQ(u.maxPoint(), c.max);
        }
    }
}

TEST(KvGeExtents3dTest, InvalidBoxIsReplacedNotGrown) {
    // Unordered corners make an invalid box; what is added replaces it instead of mixing with
    // its meaningless corners.
    KvGeExtents3d box({5, 5, 5}, {4, 4, 4});
    // Growing the stored corners instead would give min(5, 0) = 0 and max(4, 0) = 4, a box up to
    // (4, 4, 4) that nobody added.
    box.addPoint({0, 0, 0});
    EXPECT_EQ(box.minPoint(), KvGePoint3d(0, 0, 0));
    EXPECT_EQ(box.maxPoint(), KvGePoint3d(0, 0, 0));

    KvGeExtents3d other({5, 5, 5}, {4, 4, 4});
    // The same rule holds for a whole box: mixing would leave the upper corner at max(4, 2) = 4
    // instead of 2.
    other.addExt(KvGeExtents3d({1, 1, 1}, {2, 2, 2}));
    EXPECT_EQ(other.minPoint(), KvGePoint3d(1, 1, 1));
    EXPECT_EQ(other.maxPoint(), KvGePoint3d(2, 2, 2));
}

TEST(KvGeExtents3dTest, ComparingSetOrdersCorners) {
    KvGeExtents3d box;
    // Each axis is sorted on its own, so neither argument has to be the lower corner. Here min
    // takes its x and z from the second point and its y from the first. The two-point constructor
    // does no such sorting.
    box.comparingSet({3, 0, -1}, {1, 2, -5});
    EXPECT_EQ(box.minPoint(), KvGePoint3d(1, 0, -5));
    EXPECT_EQ(box.maxPoint(), KvGePoint3d(3, 2, -1));
    box.reset();
    EXPECT_FALSE(box.isValidExtents());
}

// The result is the axis-aligned box around the moved corners, so a rotation can enlarge it. In
// the eighth turn (1, 0) goes to (h, h), (0, 1) to (-h, h) and (1, 1) to (0, 2h). Moving just the
// min and max corners would give a box of zero width in x.
TEST(KvGeExtents3dTest, TransformByReboxesTheEightCorners) {
    struct Case {
        const char* name;
        KvGeMatrix3d m;
        KvGePoint3d min;
        KvGePoint3d max;
    };
    // Both the sine and the cosine of 45 degrees, about 0.7071.
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {"translation", KvGeMatrix3d::translation({1, 2, 3}), {1, 2, 3}, {2, 3, 4}},
        {"eighth turn about z",
         KvGeMatrix3d::rotation(std::numbers::pi / 4, KvGeVector3d::kZAxis),
         {-h, 0, 0},
         {h, 2 * h, 1}},
        {"mirror through the origin", KvGeMatrix3d::scaling(-2), {-2, -2, -2}, {0, 0, 0}},
        {"quarter turn about x",
         KvGeMatrix3d::rotation(std::numbers::pi / 2, KvGeVector3d::kXAxis),
         {0, -1, 0},
         {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // transformBy works in place, so each row starts from a fresh unit box.
        KvGeExtents3d box({0, 0, 0}, {1, 1, 1});
        box.transformBy(c.m);
        ASSERT_TRUE(box.isValidExtents());
        EXPECT_XYZ_NEAR(box.minPoint(), c.min.x, c.min.y, c.min.z);
        EXPECT_XYZ_NEAR(box.maxPoint(), c.max.x, c.max.y, c.max.z);
    }
    // An empty box has to be left alone: reboxing corners at plus and minus 1e20 would sort them
    // into a huge valid box.
    KvGeExtents3d empty;
    empty.transformBy(KvGeMatrix3d::rotation(1.0, KvGeVector3d::kZAxis));
    EXPECT_FALSE(empty.isValidExtents());
    EXPECT_EQ(empty.minPoint(), KvGeExtents3d().minPoint());
}

TEST(KvGeExtents3dTest, ContainsAndIntersectsIncludeBoundaries) {
    const KvGeExtents3d unit({0, 0, 0}, {1, 1, 1});
    struct PointCase {
        const char* name;
        KvGePoint3d p;
        bool inside;
    };
    // The rows bracket the default tolerance: an overshoot of 1e-11 still counts as inside, one of
    // 1e-6 does not.
    const PointCase points[] = {
        {"centre", {0.5, 0.5, 0.5}, true},
        {"corner", {1, 1, 1}, true},
        {"face within tolerance", {0.5, 0.5, 1 + 1e-11}, true},
        {"just outside", {0.5, 0.5, 1 + 1e-6}, false},
        {"far away", {-5, 0.5, 0.5}, false},
    };
    for (const PointCase& c : points) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unit.contains(c.p), c.inside);
    }
    // The first KvGeTol argument widens the box for this call: z is 0.001 too high, which is
    // within 0.01.
    EXPECT_TRUE(unit.contains({0.5, 0.5, 1.001}, KvGeTol(0.01, 0)));

    struct BoxCase {
        const char* name;
        KvGeExtents3d other;
        bool intersects;
    };
    // Shared faces and corners count as intersecting. One separated axis is enough for a miss, as
    // with z from 1.5 to 2 against 0 to 1. The enclosing row has no corner inside the unit box, so
    // testing corners alone would miss it.
    const BoxCase boxes[] = {
        {"same", unit, true},
        {"inside", KvGeExtents3d({0.2, 0.2, 0.2}, {0.3, 0.3, 0.3}), true},
        {"enclosing", KvGeExtents3d({-1, -1, -1}, {2, 2, 2}), true},
        {"touching face", KvGeExtents3d({1, 0, 0}, {2, 1, 1}), true},
        {"touching corner", KvGeExtents3d({1, 1, 1}, {2, 2, 2}), true},
        {"overlapping in x and y only", KvGeExtents3d({0.5, 0.5, 1.5}, {2, 2, 2}), false},
        {"disjoint", KvGeExtents3d({3, 3, 3}, {4, 4, 4}), false},
        {"empty", KvGeExtents3d(), false},
    };
    for (const BoxCase& c : boxes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unit.intersects(c.other), c.intersects);
        // The answer must not depend on which box is asked, including when one of them is empty.
        EXPECT_EQ(c.other.intersects(unit), c.intersects);
    }
}

} // namespace
