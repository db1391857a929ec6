/*
 * Checks how revisions are laid out in lanes and which scene items are painted for them. Small
 * histories, newest first, are turned into records and given to a painter with a layout mode: 1
 * follows first parents, 2 groups revisions by their set of branches. Some tests read the lanes
 * straight from the nodes after setData; the painting tests call paint as well and inspect the
 * lines, paths and ellipses in the scene. Pen, spacing and node size have to be set before paint
 * for the expected coordinates to hold.
 */
#include <ViewerRevisions/KvqRevisionPainter.h>

#include "../support/ViewerTestApp.h"

#include <gtest/gtest.h>

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>

#include <string>
#include <vector>

namespace {
struct Rev {
    std::string id;
    std::vector<std::string> parents;
    // Revisions that name no branches share this one, so in the branch set layout they fall into a
    // single group.
    std::vector<std::string> branches = {"master"};
    std::string description = {};
};

// Keeps the order given, which the layout depends on: children are listed before their parents.
KvArray<RevisionRecord> records(const std::vector<Rev>& revs) {
    KvArray<RevisionRecord> out;
    for (const auto& r : revs) {
        RevisionRecord rec;
        rec.id = KvString::fromUtf8(r.id);
        for (const auto& p : r.parents)
            rec.parents.append(KvString::fromUtf8(p));
        for (const auto& b : r.branches)
            rec.branches.append(KvString::fromUtf8(b));
        rec.description = KvString::fromUtf8(r.description);
        out.append(rec);
    }
    return out;
}

std::vector<int> lanesOf(const RevisionPainter& p) {
    std::vector<int> lanes;
    for (const auto& n : p.nodes())
        lanes.push_back(n.lane);
    return lanes;
}

/// A painter of a scene of its own, given the revisions in a layout mode (1 first parents, 2
/// branch sets).
struct PaintedRevisions {
    // The scene comes before the painter, which receives its address, and so it is also destroyed
    // after the painter.
    QGraphicsScene scene;
    KvqRevisionPainter painter{&scene};
    KvArray<RevisionRecord> recs;
    PaintedRevisions(const std::vector<Rev>& revs, int mode)
        : recs(records(revs)) {
        painter.setData(recs, mode);
    }
};

/// Revisions and the lanes their layout gives them, in order.
struct LaneCase {
    const char* name;
    std::vector<Rev> revs;
    std::vector<int> lanes;
};

// The scenes need the test binary's application (which the settings helper brings in).
class RevisionPainterTest : public ::testing::Test {
protected:
    ScopedSettingsDir m_settings;
};

// The tree's settings.
void configure(RevisionPainter& p) {
    p.setPenWidth(3);
    // Lanes are 15 apart and rows 30 high, which puts the node of row r and lane n at (15 * n, 30
    // * r + 15).
    p.setSpacing(15, 30);
    // The radius 15 is exactly half of the row height 30, the largest value that is not cut down.
    p.setNodeSize(10, 15);
}
} // namespace

TEST_F(RevisionPainterTest, FirstParentLanes) {
    // In "two heads", x opens lane 0 and its parent a continues there; y is no one's parent and
    // needs a lane of its own, 1.
    const LaneCase cases[] = {
        {"linear", {{"c", {"b"}}, {"b", {"a"}}, {"a", {}}}, {0, 0, 0}},
        {"empty", {}, {}},
        // m merges f; f's first-parent child is g, which comes later: f takes g's lane and the
        // lane it took first for the merge stays empty.
        {"merge parent with a later first-parent child",
         {{"m", {"b", "f"}}, {"g", {"f"}}, {"b", {"a"}}, {"f", {"a"}}, {"a", {}}},
         {0, 1, 0, 1, 0}},
        {"merged side line",
         {{"m", {"b", "f"}}, {"b", {"a"}}, {"f", {"a"}}, {"a", {}}},
         {0, 0, 1, 0}},
        {"two heads", {{"x", {"a"}}, {"y", {"a"}}, {"a", {}}}, {0, 1, 0}},
    };
    for (const LaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lanesOf(PaintedRevisions(c.revs, 1).painter), c.lanes);
    }
}

TEST_F(RevisionPainterTest, LaneColoursCycleAfterNine) {
    struct Case {
        // Lanes up to 0 give index 0, which is not reused. From 1 on the index is (lane - 1) % 9 +
        // 1, so 18 gives 17 % 9 + 1 = 9 and 19 starts again at 1.
        int lane, index;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {9, 9}, {10, 1}, {18, 9}, {19, 1}, {20, 2}};
    QGraphicsScene scene;
    KvqRevisionPainter p(&scene);
    for (const auto& c : cases)
        EXPECT_EQ(kvRevisionLaneColorIndex(c.lane), c.index) << c.lane;
    EXPECT_EQ(p.laneColor(0), QColor(44, 62, 80));
    EXPECT_EQ(p.laneColor(10), QColor(39, 174, 96));
    EXPECT_EQ(p.laneColor(19), QColor(39, 174, 96));
}

TEST_F(RevisionPainterTest, SpacingKeepsTheCornerRadiusWithinHalfARow) {
    QGraphicsScene scene;
    KvqRevisionPainter p(&scene);
    EXPECT_EQ(p.cornerRadius(), 0);
    // The requested 40 is cut to half a row at once, without waiting for setSpacing.
    p.setNodeSize(10, 40);
    EXPECT_EQ(p.cornerRadius(), 15) << "half of the default row height 30";
    p.setSpacing(15, 20);
    EXPECT_EQ(p.cornerRadius(), 10);
    // The reduced radius replaces the requested one, so the 40 is lost and 10 stays, although half
    // of 60 would allow 30.
    p.setSpacing(15, 60);
    EXPECT_EQ(p.cornerRadius(), 10) << "a taller row does not bring the radius back";
}

TEST_F(RevisionPainterTest, PaintAddsTheExtentLineEdgesThenNodes) {
    QGraphicsScene scene;
    KvqRevisionPainter p(&scene);
    // Even an empty history paints the extent line, here with no height because there are no rows.
    p.setData(records({}), 1);
    p.paint();
    ASSERT_EQ(scene.items().size(), 1);
    auto* extent = qgraphicsitem_cast<QGraphicsLineItem*>(scene.items()[0]);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->line(), QLineF(20, 0, 28, 0));

    // A linear history of three, one parent outside the graph: two straight edges.
    QGraphicsScene s2;
    KvqRevisionPainter p2(&s2);
    configure(p2);
    // No node exists for "filtered", so a gets no edge for it and the count stays at two edges.
    const auto recs = records({{"c", {"b"}}, {"b", {"a"}}, {"a", {"filtered"}}});
    p2.setData(recs, 1);
    p2.paint();
    int lines = 0, ellipses = 0, paths = 0;
    // Ascending order follows the stacking, which for these items is the order they were added in.
    // The index used further down relies on it.
    for (auto* item : s2.items(Qt::AscendingOrder)) {
        lines += qgraphicsitem_cast<QGraphicsLineItem*>(item) != nullptr;
        paths += qgraphicsitem_cast<QGraphicsPathItem*>(item) != nullptr;
        if (auto* e = qgraphicsitem_cast<QGraphicsEllipseItem*>(item)) {
            ++ellipses;
            EXPECT_EQ(e->brush().color(), QColor(44, 62, 80));
        }
    }
    EXPECT_EQ(lines, 3) << "the extent line and two edges";
    EXPECT_EQ(ellipses, 3);
    EXPECT_EQ(paths, 0);
    EXPECT_EQ(s2.itemsBoundingRect().bottom() >= 90, true);
    // Index 0 is the extent line, 1 the edge from c to b, and 2 the node of c.
    auto* first = qgraphicsitem_cast<QGraphicsEllipseItem*>(s2.items(Qt::AscendingOrder)[2]);
    ASSERT_TRUE(first) << "the newest node after its edge";
    // The centre is (0, 15), half a row down in lane 0, and the size 10 reaches 5 to each side.
    EXPECT_EQ(first->rect(), QRectF(-5, 10, 10, 10));
}

TEST_F(RevisionPainterTest, LaneChangesAreArcsOrCurvesByTheCornerRadius) {
    // x (lane 0) and y (lane 1) both have a as parent (lane 0).
    const auto recs = records({{"x", {"a"}}, {"y", {"a"}}, {"a", {}}});
    struct Case {
        const char* name;
        int radius;
        int arcs; // path items
        // Both cases have the extent line and the straight edge from x to a. With arcs, the edge
        // of y adds a vertical line before its bend; a curve covers the whole way in one path.
        int lines;
    } cases[] = {{"arcs", 15, 1, 3}, {"curves", 0, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QGraphicsScene scene;
        KvqRevisionPainter p(&scene);
        p.setPenWidth(3);
        p.setSpacing(15, 30);
        p.setNodeSize(10, c.radius);
        p.setData(recs, 1);
        p.paint();
        int lines = 0;
        std::vector<QGraphicsPathItem*> paths;
        for (auto* item : scene.items(Qt::AscendingOrder)) {
            lines += qgraphicsitem_cast<QGraphicsLineItem*>(item) != nullptr;
            if (auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(item))
                paths.push_back(path);
        }
        ASSERT_EQ(int(paths.size()), c.arcs);
        EXPECT_EQ(lines, c.lines);
        const QPainterPath& path = paths[0]->path();
        EXPECT_EQ(paths[0]->pen().color(), QColor(39, 174, 96)) << "the larger lane's colour";
        EXPECT_EQ(paths[0]->pen().width(), 3);
        // y is the child in lane 1 at (15, 45); a is the parent in lane 0 at (0, 75).
        if (c.radius > 0) {
            // The bend starts one radius above the parent: 75 - 15 = 60. It ends at the parent's
            // centre.
            EXPECT_EQ(path.elementAt(0), QPointF(15, 60)) << "from (cx, py - R)";
            EXPECT_NEAR(path.currentPosition().x(), 0, 1e-9);
            EXPECT_NEAR(path.currentPosition().y(), 75, 1e-9);
        } else {
            EXPECT_EQ(path.elementAt(0), QPointF(15, 45));
            // A move and one cubic curve: the start, two control points and the end.
            ASSERT_EQ(path.elementCount(), 4);
            EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(25, 57));
            EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(15 * 0 - 5, 60));
            EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(0, 75));
        }
    }
}

TEST_F(RevisionPainterTest, BranchSetLayout) {
    // Revisions with the same branch set form a group, and each group is walked in turn. In the
    // last case "+feature+" has 9 characters against 8 for "+master+", so f2 and f1 take lane 0
    // and a gets lane 1.
    const LaneCase cases[] = {
        {"master alone", {{"c", {"b"}}, {"b", {"a"}}, {"a", {}}}, {0, 0, 0}},
        {"two children in one group: the first continues, the other is a side branch",
         {{"y", {"a"}}, {"x", {"a"}}, {"a", {}}},
         {0, 0, 0}},
        {"a parent filtered out: placed by its group's walk",
         {{"b", {"a"}}, {"a", {"gone"}}},
         {0, 0}},
        // The longer key is walked first and takes lane 0.
        {"feature group before master",
         {{"f2", {"f1"}, {"feature"}}, {"f1", {"a"}, {"feature"}}, {"a", {}}},
         {0, 0, 1}},
    };
    for (const LaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintedRevisions painted(c.revs, 2);
        EXPECT_EQ(lanesOf(painted.painter), c.lanes);
        // No node may be left without a lane, including one whose parent is outside the list.
        for (const auto& n : painted.painter.nodes())
            EXPECT_GE(n.lane, 0);
    }
    // Links both ways.
    const PaintedRevisions painted({{"m", {"b", "f"}}, {"b", {"a"}}, {"f", {"a"}}, {"a", {}}}, 2);
    // Node 0 is m, linked to both b and f; node 3 is a, which both of them name as parent.
    EXPECT_EQ(painted.painter.nodes()[0].parents.size(), 2);
    EXPECT_EQ(painted.painter.nodes()[3].children.size(), 2);
}

TEST_F(RevisionPainterTest, BranchSetKeys) {
    RevisionRecord r;
    // Without branches the key is a lone separator, so it is not empty.
    EXPECT_EQ(kvRevisionBranchSetKey(r), KvString(u"+"));
    r.branches.append(u"master");
    EXPECT_EQ(kvRevisionBranchSetKey(r), KvString(u"+master+"));
    r.branches.append(u"dev");
    EXPECT_EQ(kvRevisionBranchSetKey(r), KvString(u"+master+dev+"));
    // A label replaces the branch names in the key altogether, even though both branches are still
    // set.
    r.label = u"L";
    EXPECT_EQ(kvRevisionBranchSetKey(r), KvString(u"+L+"));
}
