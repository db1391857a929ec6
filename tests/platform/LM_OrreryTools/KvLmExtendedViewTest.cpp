// Tests of the extended view: zooming, standard views, view cube, rotation, ground shadow.
#include "ToolsFixture.h"

#include <LM_OrreryTools/KvLmExtendedView.h>
#include <LM_OrreryTools/KvLmGroundShadow.h>

#include <LM_Orrery/KvLmGsRenderer.h>

#include <cmath>

using KvLmExtendedViewTest = ToolsFixture;

TEST_F(KvLmExtendedViewTest, ZoomToExtentsFitsTheScene) {
    KvLmExtendedView ev(view, false, 1.2, 0.9);
    ASSERT_TRUE(ev.zoomToExtents());
    KvLmViewCamera c = view.openObject()->getCamera();
    // Seen from above, the field is the extents' x range over the fit factor, centred.
    KvGeExtents3d ext;
    ASSERT_EQ(view.openObject()->getModelsExtents(ext), 0);
    const double w = (ext.maxPoint().x - ext.minPoint().x) / 0.9;
    EXPECT_NEAR(c.m_target.x, (ext.minPoint().x + ext.maxPoint().x) / 2, 1e-9);
    EXPECT_NEAR(c.m_target.y, (ext.minPoint().y + ext.maxPoint().y) / 2, 1e-9);
    EXPECT_NEAR(c.m_fieldWidth, w, 1e-9);
    EXPECT_NEAR(c.m_fieldHeight, (ext.maxPoint().y - ext.minPoint().y) / 0.9, 1e-9);
    ev.zoomIn();
    EXPECT_NEAR(view.openObject()->getCamera().m_fieldWidth, w / 1.2, 1e-9);
    ev.zoomOut();
    EXPECT_NEAR(view.openObject()->getCamera().m_fieldWidth, w, 1e-9);
    // Cached extents take over.
    KvGeExtents3d box;
    box.set(KvGePoint3d(-1, -1, -1), KvGePoint3d(1, 1, 1));
    ev.setViewExtentsForCaching(box);
    ASSERT_TRUE(ev.zoomToExtents());
    EXPECT_NEAR(view.openObject()->getCamera().m_target.x, 0, 1e-9);
    ev.clearCachedExtents();
    KvGeExtents3d out;
    EXPECT_FALSE(ev.getCachedExtents(out));
}

TEST_F(KvLmExtendedViewTest, StandardViewsAnimateToTheirDirection) {
    KvLmExtendedView ev(view, true);
    struct Case {
        int32_t index;
        double dx, dy, dz; // from the target towards the camera
    };
    const Case cases[] = {{0, 0, 0, 1},  {1, 0, 0, -1}, {2, -1, 0, 0},  {3, 1, 0, 0},
                          {4, 0, -1, 0}, {5, 0, 1, 0},  {6, -1, -1, 1}, {8, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(ev.setStandardView(c.index));
        EXPECT_EQ(ev.getStandardView(), c.index);
        KvLmAnimation* a = ev.getAnimation();
        ASSERT_TRUE(a->isRunning());
        int steps = 0;
        while (a->step()) {
            ++steps;
            ASSERT_LT(steps, 100);
        }
        EXPECT_FALSE(a->isRunning());
        KvLmViewCamera cam = view.openObject()->getCamera();
        KvGeVector3d d = cam.m_position - cam.m_target;
        d.normalize();
        KvGeVector3d want(c.dx, c.dy, c.dz);
        want.normalize();
        EXPECT_NEAR(d.dotProduct(want), 1.0, 1e-9);
    }
    EXPECT_FALSE(ev.setStandardView(10));
    ev.setCamera(KvGePoint3d(0, 0, 5), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 4, 2, false);
    EXPECT_EQ(ev.getStandardView(), -1);
}

TEST_F(KvLmExtendedViewTest, ViewCubeClickSetsTheFaceView) {
    KvLmExtendedView ev(view, false);
    // Hidden cube: nothing is hit.
    const int cx = 200 - KvLmGsRenderer::kViewCubeMargin, cy = KvLmGsRenderer::kViewCubeMargin;
    EXPECT_EQ(ev.viewCubeHoverTest(cx, cy), -1);
    ev.showViewCube(true);
    ev.showWcs(true);
    EXPECT_TRUE(ev.isViewCubeShown());
    // Seen from above the cube shows its top face.
    EXPECT_EQ(ev.viewCubeHoverTest(cx, cy), 0);
    EXPECT_EQ(ev.viewCubeHoverTest(5, 95), -1);
    ASSERT_TRUE(ev.setStandardView(6, false));
    // From the south-west the front face lies below and right of the centre, the left face
    // below and left.
    EXPECT_EQ(ev.viewCubeHoverTest(cx + 8, cy + 14), 4);
    EXPECT_EQ(ev.viewCubeHoverTest(cx - 8, cy + 14), 2);
    EXPECT_EQ(ev.viewCubeClickTest(cx + 8, cy + 14), 4);
    KvLmViewCamera cam = view.openObject()->getCamera();
    EXPECT_NEAR((cam.m_position - cam.m_target).normal().y, -1, 1e-9);
    // The decorations are drawn: the cube's pixels differ from the background.
    KvLmGsDevicePtr dev = device.openObject(1);
    dev->setBackgroundColor(0x000000);
    KvLmGsImage img;
    ASSERT_EQ(KvLmGsRenderer::renderDevice(device, 200, 100, img), 0);
    EXPECT_NE(img.pixelRGB(cx, cy), 0u);
}

TEST_F(KvLmExtendedViewTest, RotationRollAndRenderMode) {
    KvLmExtendedView ev(view, true);
    ASSERT_TRUE(ev.startRotation(2, M_PI / 2, false));
    ASSERT_TRUE(ev.getAnimation()->step());
    KvLmViewCamera c = view.openObject()->getCamera();
    EXPECT_NEAR(c.m_up.x, -1, 1e-9); // up (0, 1, 0) turned a quarter about z
    ev.getAnimation()->reset();
    EXPECT_FALSE(ev.getAnimation()->isRunning());
    ev.roll(M_PI / 2, KvGePoint3d(0, 0, 0));
    c = view.openObject()->getCamera();
    EXPECT_NEAR(c.m_up.y, -1, 1e-9);
    EXPECT_FALSE(ev.setRenderMode(4));
    EXPECT_TRUE(ev.setRenderMode(2));
    EXPECT_FALSE(ev.setRenderMode(9));
}

TEST_F(KvLmExtendedViewTest, GroundShadowNeedsAShadedView) {
    KvLmGroundShadow shadow;
    EXPECT_DOUBLE_EQ(shadow.m_sizeFactor, 1.2);
    EXPECT_TRUE(KvLmGroundShadow::isViewAllowGroundShadow(view));
    ASSERT_TRUE(shadow.add(model, view, 0, 0.25));
    EXPECT_TRUE(shadow.isShown());
    EXPECT_EQ(view.openObject()->numModels(), 2);
    shadow.remove();
    EXPECT_FALSE(shadow.isShown());
    EXPECT_EQ(view.openObject()->numModels(), 1);
    view.openObject(1)->setRenderMode(1);
    EXPECT_FALSE(KvLmGroundShadow::isViewAllowGroundShadow(view));
    EXPECT_FALSE(shadow.add(model, view, 0, 0.25));
    EXPECT_FALSE(shadow.isShown());
}
