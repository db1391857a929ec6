// The snap choice over tables of points, modes and on-screen distances. The device matrix is the
// identity, so coordinates are device pixels; the pointer is at the origin.
#include <ViewerViewport/KvLmUISnapChoice.h>

#include <LM_Orrery/KvLmIds.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace KvLmGeometryType;

// One geometry under the pointer with what its snap queries found. The kind matters because
// refinement of a nearest point depends on it: the rows refine on kPolyline and kBox, and never on
// kCircle, kEllipse or kText.
struct Geometry {
    int32_t kind;
    // Each entry pairs a mode with the points found for it. The mode does not pass to every point:
    // {4, {px(3), px(20)}} makes px(3) win with mode 0, an end point. An empty point list is valid
    // and offers no candidate.
    std::vector<SnapQueryPoints> queries;
};

// One case of the table. In the modes, 0 is an end point, 2 a nearest point, 3 a centre and 4 a
// midpoint.
struct Row {
    const char* name;
    std::vector<Geometry> geometries; // none: the pointer is over empty space
    // Centres known before the call. The order given here does not matter, since they are copied
    // into an ordered set.
    std::vector<KvGePoint3d> remembered;
    // Empty when nothing may snap.
    std::optional<SnapChoice> expected;
    // Compared only when a snap is expected, so rows without one leave the default.
    int32_t marker = -1;
};

// Runs both stages as the viewport would for one pointer position. The set is passed by reference
// because the first stage can add centres to it, and the second stage must see them.
std::optional<SnapChoice> snap(const Row& row, SnapPointSet& remembered) {
    const KvGeMatrix3d toDevice;
    const KvGePoint3d p;
    SnapOptions options; // aperture 30, pick box 5
    // One entry per geometry, kept even when it is empty, so the second stage gets a result for
    // each.
    std::vector<std::optional<SnapChoice>> candidates;
    for (const Geometry& g : row.geometries)
        candidates.push_back(
            KvLmUISnap::snapOfGeometry(g.queries, g.kind, p, toDevice, options, remembered));
    // This has to follow the loop: a centre found by the loop, such as px(20) on the circle, is
    // offered from the set in the same call. The flag tells empty space apart from geometry that
    // yielded no point.
    return KvLmUISnap::snapOfCandidates(candidates, !row.geometries.empty(), remembered, p,
                                        toDevice, options.aperture);
}

KvGePoint3d px(double x, double y = 0) {
    return KvGePoint3d(x, y, 0);
}

} // namespace

TEST(SnapChoiceTest, ModePreferencesDistancesAndRememberedCentres) {
    using M = SnapMarkerKind::Kind;
    // Refinement is measured from the nearest point to the other candidate, not from the pointer:
    // 10 and 14 are 4 px apart and refine, 10 and 15 are exactly 5 and still do, 10 and 16 do not.
    // The aperture works on floored distances, so 30.9 counts as 30 and snaps, while 31.0 does
    // not. In the x-y-z order row, px(-100, 0) sorts first but is out of reach, so px(-10, -3)
    // wins although px(5, 5) is nearer.
    const Row rows[] = {
        {"one polyline: nearest at 10 px beats an end point at 25 px",
         {{kPolyline, {{0, {px(25)}}, {2, {px(10)}}}}},
         {},
         SnapChoice{px(10), 2},
         M::Circle},
        {"the same points on two geometries: the end point wins",
         {{kPolyline, {{2, {px(10)}}}}, {kPolyline, {{0, {px(25)}}}}},
         {},
         SnapChoice{px(25), 0},
         M::Square},
        {"only nearest points: the nearest one",
         {{kPolyline, {{2, {px(12)}}}}, {kShell, {{2, {px(8)}}}}},
         {},
         SnapChoice{px(8), 2},
         M::Circle},
        {"a remembered centre within 30 px beats an unrefined nearest point",
         {{kPolyline, {{0, {px(25)}}, {2, {px(1)}}}}},
         {px(0, 29)},
         SnapChoice{px(0, 29), 3},
         M::Cross},
        {"... also on a kind that never refines",
         {{kCircle, {{2, {px(1)}}}}},
         {px(0, 29)},
         SnapChoice{px(0, 29), 3},
         M::Cross},
        {"refinement at 4 px gives the midpoint",
         {{kPolyline, {{2, {px(10)}}, {4, {px(14)}}}}},
         {},
         SnapChoice{px(14), 4},
         M::Triangle},
        {"refinement at exactly the pick box",
         {{kBox, {{2, {px(10)}}, {0, {px(15)}}}}},
         {},
         SnapChoice{px(15), 0},
         M::Square},
        {"at 6 px the nearest point stays",
         {{kPolyline, {{2, {px(10)}}, {4, {px(16)}}}}},
         {},
         SnapChoice{px(10), 2},
         M::Circle},
        {"at 6 px a remembered centre wins",
         {{kPolyline, {{2, {px(10)}}, {4, {px(16)}}}}},
         {px(0, -20)},
         SnapChoice{px(0, -20), 3},
         M::Cross},
        {"no refinement on a circle",
         {{kCircle, {{1, {px(14)}}, {2, {px(10)}}}}},
         {},
         SnapChoice{px(10), 2},
         M::Circle},
        {"no refinement on an ellipse",
         {{kEllipse, {{1, {px(14)}}, {2, {px(10)}}}}},
         {},
         SnapChoice{px(10), 2},
         M::Circle},
        {"no refinement on text",
         {{kText, {{0, {px(13)}}, {2, {px(10)}}}}},
         {},
         SnapChoice{px(10), 2},
         M::Circle},
        {"a centre found now is remembered and offered at once",
         {{kCircle, {{2, {px(10)}}, {3, {px(20)}}}}},
         {},
         SnapChoice{px(20), 3},
         M::Cross},
        {"empty space: the first remembered point in x-y-z order, not the nearest",
         {},
         {px(5, 5), px(-10, 0), px(-10, -3), px(-100, 0)},
         SnapChoice{px(-10, -3), 3},
         M::Cross},
        {"empty space: 30.9 px snaps", {}, {px(30.9)}, SnapChoice{px(30.9), 3}, M::Cross},
        {"empty space: 31.0 px does not", {}, {px(31.0)}, std::nullopt},
        {"empty space, nothing remembered", {}, {}, std::nullopt},
        {"a query's other points count as end points",
         {{kPolyline, {{4, {px(3), px(20)}}}}},
         {},
         SnapChoice{px(3), 0},
         M::Square},
        {"the first mode found for a point stays",
         {{kPolyline, {{4, {px(5)}}}}, {kPolyline, {{0, {px(5)}}}}},
         {},
         SnapChoice{px(5), 4},
         M::Triangle},
        {"within one geometry a nearest point takes a later mode",
         {{kPolyline, {{2, {px(5)}}, {4, {px(5)}}}}},
         {},
         SnapChoice{px(5), 4},
         M::Triangle},
        {"a geometry whose queries found nothing",
         {{kPolyline, {{0, {}}, {2, {}}}}},
         {},
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new set for each row, because snap may add centres that would otherwise be offered to
        // the rows after it.
        SnapPointSet remembered(row.remembered.begin(), row.remembered.end());
        const std::optional<SnapChoice> got = snap(row, remembered);
        // Stops the whole test on a mismatch, so that neither optional is dereferenced while empty
        // below.
        ASSERT_EQ(got.has_value(), row.expected.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->point, row.expected->point);
        EXPECT_EQ(got->mode, row.expected->mode);
        EXPECT_EQ(KvLmUISnap::markerKindOf(got->mode), row.marker);
    }
}

TEST(SnapChoiceTest, AHiddenPointNeverWinsOverAShownOne) {
    // Points below z = 0 stand behind a face; the view shows the others.
    auto hid = [](double x, double y = 0) { return KvGePoint3d(x, y, -1); };
    // Stands in for the view's depth test. The sign of z can carry visibility because z does not
    // count in the distance on screen, so hid(2) is still 2 px from the pointer.
    const SnapSeen seen = [](const KvGePoint3d& q) { return q.z >= 0; };
    // Both results are plain choices rather than optionals, since every row must snap with and
    // without depth.
    struct SeenRow {
        const char* name;
        std::vector<Geometry> geometries;
        std::vector<KvGePoint3d> remembered;
        SnapChoice shown;  // with the view's depth
        SnapChoice unseen; // without it, as the modes alone decide
    };
    // In the polyline row with the corner at 12, corner and nearest point are 2 px apart, so
    // without depth the refinement takes the corner; with depth it stays at 10. In the last row no
    // point is shown, and 25 is 15 px from 10, too far to refine, so both passes give the nearest
    // point.
    const SeenRow rows[] = {
        {"a hidden corner at 2 px gives way to a shown midpoint at 20 px",
         {{kShell, {{0, {hid(2)}}, {4, {px(20)}}}}},
         {},
         {px(20), 4},
         {hid(2), 0}},
        {"a hidden corner of one geometry loses to a shown nearest point of another",
         {{kShell, {{0, {hid(3)}}}}, {kShell, {{2, {px(12)}}}}},
         {},
         {px(12), 2},
         {hid(3), 0}},
        {"a nearest point is not refined to a hidden corner beside it",
         {{kPolyline, {{0, {hid(12)}}, {2, {px(10)}}}}},
         {},
         {px(10), 2},
         {hid(12), 0}},
        {"a hidden remembered centre gives way to a shown nearest point",
         {{kPolyline, {{2, {px(10)}}}}},
         {hid(5)},
         {px(10), 2},
         {hid(5), 3}},
        {"over empty space the first shown remembered centre",
         {},
         {hid(-3), px(8)},
         {px(8), 3},
         {hid(-3), 3}},
        {"all hidden: the modes decide as without depth",
         {{kShell, {{0, {hid(25)}}, {2, {hid(10)}}}}},
         {},
         {hid(10), 2},
         {hid(10), 2}},
    };
    for (const SeenRow& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool withDepth : {true, false}) {
            SCOPED_TRACE(withDepth ? "with depth" : "without depth");
            // Refilled for each pass, so the second does not start with what the first may have
            // added.
            SnapPointSet remembered(row.remembered.begin(), row.remembered.end());
            const KvGeMatrix3d toDevice;
            const KvGePoint3d p;
            const SnapOptions options;
            // A default-constructed test means that no depth is known. The same test goes to both
            // stages, as a hidden point can come from a query or from the remembered set.
            const SnapSeen test = withDepth ? seen : SnapSeen();
            std::vector<std::optional<SnapChoice>> candidates;
            for (const Geometry& g : row.geometries)
                candidates.push_back(KvLmUISnap::snapOfGeometry(g.queries, g.kind, p, toDevice,
                                                                options, remembered, test));
            const std::optional<SnapChoice> got =
                KvLmUISnap::snapOfCandidates(candidates, !row.geometries.empty(), remembered, p,
                                             toDevice, options.aperture, test);
            ASSERT_TRUE(got.has_value());
            const SnapChoice& want = withDepth ? row.shown : row.unseen;
            EXPECT_EQ(got->point, want.point);
            EXPECT_EQ(got->mode, want.mode);
        }
    }
}

TEST(SnapChoiceTest, ScreenDistanceIsTheFloorOfTheDeviceLength) {
    // The translation must cancel out, as only the difference of the two points counts.
    KvGeMatrix3d toDevice = KvGeMatrix3d::translation({100, 50, 7});
    toDevice.entry[0][0] = 2; // two device pixels per world unit in x
    // With x doubled, 15.45 becomes 30.9 and floors to 30, and 15.5 gives exactly 31. The 500 in z
    // adds nothing. The last case is 1.5 * 2 = 3 by 4, hence 5.
    const struct {
        KvGePoint3d a, b;
        double pixels;
    } cases[] = {{{0, 0, 0}, {15.45, 0, 0}, 30},
                 {{0, 0, 0}, {15.5, 0, 0}, 31},
                 {{0, 0, 0}, {0, 30.99, 0}, 30},
                 {{0, 0, 0}, {0, 0, 500}, 0},
                 {{1, 1, 0}, {2.5, 5, 0}, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(KvLmUISnap::screenDistance(c.a, c.b, toDevice), c.pixels);
}

TEST(SnapChoiceTest, PointsMoveAlongTheLineOfSightOntoTheGroundPlane) {
    // The target is the origin, so position is also the direction of sight. Oblique: (1, 2, 3)
    // moves by -0.3 * (10, 0, 10) to (-2, 2, 0). In perspective the term places the eye: -0.25
    // puts it at z = 4, and the ray through (1, 0, 2) lands on x = 2, where an eye at z = 10 would
    // give 1.25. A horizontal line of sight never meets the plane at a single point, so the point
    // comes back as it was.
    const struct {
        const char* name;
        KvGePoint3d position;
        bool perspective;
        double term; // -1 / distance from the target to the eye
        KvGePoint3d p, expected;
    } cases[] = {
        {"parallel, from above", {0, 0, 10}, false, 0, {1, 2, 3}, {1, 2, 0}},
        {"parallel, oblique", {10, 0, 10}, false, 0, {1, 2, 3}, {-2, 2, 0}},
        {"perspective, from above", {0, 0, 10}, true, -0.1, {1, 1, 5}, {2, 2, 0}},
        {"perspective, eye nearer than the camera", {0, 0, 10}, true, -0.25, {1, 0, 2}, {2, 0, 0}},
        {"parallel, horizontal: unchanged", {10, 0, 0}, false, 0, {1, 2, 3}, {1, 2, 3}},
        {"perspective, horizontal ray: unchanged", {10, 0, 0}, true, -0.1, {5, 1, 0}, {5, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KvGePoint3d got =
            KvLmUISnap::projectToGroundPlane(c.p, c.position, KvGePoint3d(), c.perspective, c.term);
        // A tolerance is needed because terms such as -0.1 have no exact binary value.
        EXPECT_NEAR(got.x, c.expected.x, 1e-9);
        EXPECT_NEAR(got.y, c.expected.y, 1e-9);
        EXPECT_NEAR(got.z, c.expected.z, 1e-9);
    }
}
