// Tests of the depth probe: which world points a view shows, and the snap query that prefers
// them, on a box seen along its diagonal and on two boxes one behind the other.
#include "GsFixture.h"

#include <LM_Orrery/KvLmGsDepthProbe.h>

#include <cmath>
#include <vector>

namespace {

class KvLmGsDepthProbeTest : public GsFixture {
protected:
    /// The view looks at the 2 x 2 x 2 box about the origin from (1, -1, 1): its corner
    /// (1, -1, 1) is nearest and (-1, 1, -1) lies behind it on the same pixel; `tilt` turns the
    /// view so that the two stand about a pixel apart.
    void lookAlongTheDiagonal(bool perspective, double tilt = 0) {
        view.openObject(1)->setView(KvGePoint3d(10 + tilt, -10 + tilt, 10), KvGePoint3d(0, 0, 0),
                                    KvGeVector3d(0, 0, 1), 5, 5, perspective);
    }
    KvGePoint2d pixelOf(const KvGePoint3d& p) const {
        double x = 0, y = 0, depth = 0;
        KvLmGsRenderer::worldToDevice(view, p, x, y, depth);
        return KvGePoint2d(x, y);
    }
};

TEST_F(KvLmGsDepthProbeTest, PointsOnOrInFrontOfWhatIsDrawnAreSeenOthersNot) {
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    for (bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "parallel");
        lookAlongTheDiagonal(perspective);
        const KvGePoint2d c = pixelOf(KvGePoint3d(1, -1, 1));
        const KvLmGsDepthProbe probe(view, c.x, c.y, 20);
        struct Case {
            const char* name;
            KvGePoint3d point;
            bool seen;
            bool perspectiveOnly = false; // a parallel view has no eye point
        };
        const Case cases[] = {
            {"the near corner", {1, -1, 1}, true},
            {"the far corner behind it", {-1, 1, -1}, false},
            {"a corner on the outline", {1, 1, 1}, true},
            {"the middle of a front face", {1, 0, 0}, true},
            {"the middle of a back face", {-1, 0, 0}, false},
            {"the box's centre", {0, 0, 0}, false},
            {"a point in front of the box", {2, -2, 2}, true},
            {"a point beside the box", {0, 0, 2.4}, true},
            {"a point behind the eye", {30, -30, 30}, false, true},
            {"a point off the screen", {0, 40, 0}, false},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            if (!k.perspectiveOnly || perspective)
                EXPECT_EQ(probe.isSeen(k.point), k.seen);
        }
    }
}

TEST_F(KvLmGsDepthProbeTest, WhatIsHiddenDependsOnWhatTheViewDraws) {
    // From above: a small box on top of a big one, and a point on the big box's top under it.
    addBox(0, 0, 0, 3, 3, 1, 0, 255, 0);
    const KvLmEntityId top = addBox(0, 0, 1, 1, 1, 1, 0, 0, 255);
    const KvGePoint3d under(0.1, 0.1, 0.5), open(1.2, 1.2, 0.5);
    const KvLmGsDepthProbe before(view, 50, 50, 30);
    EXPECT_FALSE(before.isSeen(under));
    EXPECT_TRUE(before.isSeen(open));
    // Hidden, the small box hides nothing; a probe asks the view as it is when first asked.
    top.openObject(1)->setVisibility(KvLmVisibilityDef(false));
    const KvLmGsDepthProbe after(view, 50, 50, 30);
    EXPECT_TRUE(after.isSeen(under));
    // A point beyond the probe's area gets a frame of its own.
    const KvLmGsDepthProbe far(view, 5, 5, 2);
    EXPECT_TRUE(far.isSeen(under));
    EXPECT_FALSE(far.isSeen(KvGePoint3d(0, 0, -0.6))) << "under the big box";
    // No view: nothing to tell, everything counts as seen.
    const KvLmGsDepthProbe none(KvLmGsViewId(), 50, 50, 10);
    EXPECT_TRUE(none.isSeen(KvGePoint3d(0, 0, -100)));
}

TEST_F(KvLmGsDepthProbeTest, TheSnapQueryTakesTheCornerTheViewShows) {
    const KvLmEntityId e = model.openObject(1)->appendEntity(u"Shell");
    const KvGePoint3d v[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const int32_t faces[] = {4, 0, 3, 2, 1, 4, 0, 1, 5, 4, 4, 1, 2, 6, 5,
                             4, 2, 3, 7, 6, 4, 3, 0, 4, 7, 4, 4, 5, 6, 7};
    const KvLmGeometryDataId shell = e.openObject(1)->appendShell(8, v, 30, faces);
    for (bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "perspective" : "parallel");
        lookAlongTheDiagonal(perspective, 0.2);
        const KvLmGsViewPtr vp = view.openObject(0);
        // The pointer on the hidden corner, the shown one about a pixel away.
        const KvGePoint2d c = pixelOf(KvGePoint3d(-1, 1, -1)), n = pixelOf(KvGePoint3d(1, -1, 1));
        ASSERT_GT(std::hypot(c.x - n.x, c.y - n.y), 0.3);
        ASSERT_LT(std::hypot(c.x - n.x, c.y - n.y), 2.0);
        KvGePoint3d pick;
        ASSERT_TRUE(KvLmGsRenderer::deviceToWorld(view, c.x, c.y, pick));
        const KvLmGsDepthProbe probe(view, c.x, c.y, 35);
        // Modes 0 (vertices) and 2 (nearest on faces and edges): the point under the pointer is
        // on the near corner's faces, never on the far side.
        for (int32_t mode : {0, 2}) {
            SCOPED_TRACE(mode);
            std::vector<KvGePoint3d> points;
            ASSERT_EQ(shell.openObject()->getSnapPoints(mode, pick, vp->viewingMatrix(), points,
                                                        nullptr, &probe),
                      0);
            ASSERT_EQ(points.size(), 1u);
            EXPECT_TRUE(probe.isSeen(points[0]));
            if (mode == 0)
                EXPECT_NEAR((points[0] - KvGePoint3d(1, -1, 1)).length(), 0, 1e-12);
            else
                EXPECT_GT(points[0].x - points[0].y + points[0].z, 2.5)
                    << "on the near side, not at -3";
        }
    }
}

} // namespace
