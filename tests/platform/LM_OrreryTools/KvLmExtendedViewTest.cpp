// Tests of the extended view: zooming, standard views, view cube, rotation, ground shadow.
#include "ToolsFixture.h"

#include <LM_OrreryTools/KvLmExtendedView.h>
#include <LM_OrreryTools/KvLmGroundShadow.h>

#include <LM_Orrery/KvLmGsRenderer.h>

#include <cmath>

using KvLmExtendedViewTest = ToolsFixture;

// Checks the fit against the extents the view itself reports, then the zoom steps, then that
// cached extents are used in place of the scene's until they are cleared.
TEST_F(KvLmExtendedViewTest, ZoomToExtentsFitsTheScene) {
    KvLmExtendedView ev(view, false, 1.2, 0.9);
    ASSERT_TRUE(ev.zoomToExtents());
    KvLmViewCamera c = view.openObject()->getCamera();
    // Seen from above, the field is the extents' x range over the fit factor, centred.
    KvGeExtents3d ext;
    ASSERT_EQ(view.openObject()->getModelsExtents(ext), 0);
    // With a fit factor of 0.9 the scene fills nine tenths of the field: a scene 1.8 wide would
    // get a field of 2.
    const double w = (ext.maxPoint().x - ext.minPoint().x) / 0.9;
    EXPECT_NEAR(c.m_target.x, (ext.minPoint().x + ext.maxPoint().x) / 2, 1e-9);
    EXPECT_NEAR(c.m_target.y, (ext.minPoint().y + ext.maxPoint().y) / 2, 1e-9);
    EXPECT_NEAR(c.m_fieldWidth, w, 1e-9);
    EXPECT_NEAR(c.m_fieldHeight, (ext.maxPoint().y - ext.minPoint().y) / 0.9, 1e-9);
    // Zooming in divides the field by the 1.2 given to the constructor and zooming out multiplies
    // by it, so the pair returns to the fitted width.
    ev.zoomIn();
    EXPECT_NEAR(view.openObject()->getCamera().m_fieldWidth, w / 1.2, 1e-9);
    ev.zoomOut();
    EXPECT_NEAR(view.openObject()->getCamera().m_fieldWidth, w, 1e-9);
    // Cached extents take over.
    KvGeExtents3d box;
    box.set(KvGePoint3d(-1, -1, -1), KvGePoint3d(1, 1, 1));
    // The box lies about the origin, so the next fit has to bring the target's x to 0.
    ev.setViewExtentsForCaching(box);
    ASSERT_TRUE(ev.zoomToExtents());
    EXPECT_NEAR(view.openObject()->getCamera().m_target.x, 0, 1e-9);
    ev.clearCachedExtents();
    KvGeExtents3d out;
    EXPECT_FALSE(ev.getCachedExtents(out));
}

// Starts each view as an animation, plays it to its end by hand and compares the direction the
// camera then looks from. A camera set directly afterwards belongs to no standard view, so the
// index goes back to -1.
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
        // The index is set as soon as the animation starts, before the camera has moved.
        EXPECT_EQ(ev.getStandardView(), c.index);
        KvLmAnimation* a = ev.getAnimation();
        ASSERT_TRUE(a->isRunning());
        int steps = 0;
        // step returns false once the animation is over. The bound of 100 turns an animation that
        // never ends into a failure instead of a hang.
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
        // Both vectors have length 1, so a dot product of 1 means the same direction, whatever the
        // camera's distance.
        EXPECT_NEAR(d.dotProduct(want), 1.0, 1e-9);
    }
    EXPECT_FALSE(ev.setStandardView(10));
    ev.setCamera(KvGePoint3d(0, 0, 5), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 4, 2, false);
    EXPECT_EQ(ev.getStandardView(), -1);
}

// Hovering gives the index of the cube's face under the pixel, the same index setStandardView
// takes, or -1 when nothing is hit. A click gives the index too and turns the view to that face.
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
    // The cube sits in the upper right corner of the 200 x 100 window, so this pixel at the lower
    // left misses it.
    EXPECT_EQ(ev.viewCubeHoverTest(5, 95), -1);
    // Set without animation, because the hits below depend on how the camera stands now.
    ASSERT_TRUE(ev.setStandardView(6, false));
    // From the south-west the front face lies below and right of the centre, the left face
    // below and left.
    EXPECT_EQ(ev.viewCubeHoverTest(cx + 8, cy + 14), 4);
    EXPECT_EQ(ev.viewCubeHoverTest(cx - 8, cy + 14), 2);
    // The click comes last of the three: it turns the camera and with it the cube, so the offsets
    // found for the south-west view no longer apply. Face 4 is seen from -y, which the camera
    // direction then shows.
    EXPECT_EQ(ev.viewCubeClickTest(cx + 8, cy + 14), 4);
    KvLmViewCamera cam = view.openObject()->getCamera();
    EXPECT_NEAR((cam.m_position - cam.m_target).normal().y, -1, 1e-9);
    // The decorations are drawn: the cube's pixels differ from the background.
    KvLmGsDevicePtr dev = device.openObject(1);
    // On a black background any pixel that is not 0 has been drawn.
    dev->setBackgroundColor(0x000000);
    KvLmGsImage img;
    ASSERT_EQ(KvLmGsRenderer::renderDevice(device, 200, 100, img), 0);
    EXPECT_NE(img.pixelRGB(cx, cy), 0u);
}

TEST_F(KvLmExtendedViewTest, RotationRollAndRenderMode) {
    KvLmExtendedView ev(view, true);
    // Axis 2 is z and the angle is applied on each step, so a single step makes the quarter turn.
    ASSERT_TRUE(ev.startRotation(2, M_PI / 2, false));
    ASSERT_TRUE(ev.getAnimation()->step());
    KvLmViewCamera c = view.openObject()->getCamera();
    EXPECT_NEAR(c.m_up.x, -1, 1e-9); // up (0, 1, 0) turned a quarter about z
    // reset stops the rotation but leaves the camera turned. The roll therefore starts from up
    // (-1, 0, 0), and another quarter turn gives (0, -1, 0).
    ev.getAnimation()->reset();
    EXPECT_FALSE(ev.getAnimation()->isRunning());
    ev.roll(M_PI / 2, KvGePoint3d(0, 0, 0));
    c = view.openObject()->getCamera();
    EXPECT_NEAR(c.m_up.y, -1, 1e-9);
    EXPECT_FALSE(ev.setRenderMode(4));
    EXPECT_TRUE(ev.setRenderMode(2));
    EXPECT_FALSE(ev.setRenderMode(9));
}

// The shadow is a model of its own in the view: adding it raises the count from 1 to 2 and
// removing it brings back 1. In render mode 1 add refuses and nothing is shown.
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

// Covers the edges of three calls: the standard view that is none, windows too small to zoom to,
// and rotations whose axis or speed cannot be used.
TEST_F(KvLmExtendedViewTest, NoStandardViewSmallWindowsAndRotationAboutAnAxis) {
    KvLmExtendedView ev(view, false, 1.25);
    ASSERT_TRUE(ev.setStandardView(KvLmStandardView::kTop, false));
    const KvLmViewCamera top = view.openObject()->getCamera();
    EXPECT_TRUE(ev.setStandardView(KvLmStandardView::kNone));
    EXPECT_EQ(ev.getStandardView(), KvLmStandardView::kNone);
    EXPECT_EQ(view.openObject()->getCamera(), top) << "only the mark changes";
    EXPECT_FALSE(ev.setStandardView(-2));
    EXPECT_FALSE(ev.setStandardView(10));

    // A window under 4 pixels either way is one step in, its centre staying put.
    struct Case {
        int x0, y0, x1, y1;
    };
    // The windows are a single point, one 3 pixels wide and 50 high, and one 140 wide and 2 high.
    // One short side is enough, so the last two do not zoom to their long side either.
    for (const Case& c : {Case{60, 40, 60, 40}, Case{60, 40, 63, 90}, Case{10, 70, 150, 72}}) {
        // Gives each window a number of its own for the trace: 60060, 60063 and 10150.
        SCOPED_TRACE(c.x0 * 1000 + c.x1);
        const KvLmViewCamera before = view.openObject()->getCamera();
        KvGePoint3d centre;
        const double cx = (c.x0 + c.x1) / 2.0, cy = (c.y0 + c.y1) / 2.0;
        // The centre's world point is taken before the zoom, since the mapping depends on the
        // camera. Mapped back afterwards, it has to land on the same pixel.
        ASSERT_TRUE(KvLmGsRenderer::deviceToWorld(view, cx, cy, centre));
        ASSERT_TRUE(ev.zoomToWindow(c.x0, c.y0, c.x1, c.y1));
        const KvLmViewCamera after = view.openObject()->getCamera();
        EXPECT_NEAR(after.m_fieldWidth, before.m_fieldWidth / 1.25, 1e-12);
        EXPECT_GT(after.m_fieldHeight, 0.0);
        double x = 0, y = 0, depth = 0;
        ASSERT_TRUE(KvLmGsRenderer::worldToDevice(view, centre, x, y, depth));
        EXPECT_NEAR(x, cx, 1e-9);
        EXPECT_NEAR(y, cy, 1e-9);
    }

    // A reset animation leaves nothing to play again.
    KvLmExtendedView animated(view, true);
    ASSERT_TRUE(animated.setStandardView(KvLmStandardView::kFront));
    animated.getAnimation()->reset();
    EXPECT_FALSE(animated.getAnimation()->start());

    // The rotation tool's form: an axis vector and the speed 1-10.
    const KvLmViewCamera start = view.openObject()->getCamera();
    // The axis has length 3 on purpose: only its direction counts, and the angle of a step comes
    // from the speed.
    ASSERT_TRUE(ev.startRotation(KvGeVector3d(0, 0, 3), 10, false));
    ASSERT_TRUE(ev.getAnimation()->step());
    const KvLmViewCamera turned = view.openObject()->getCamera();
    EXPECT_NEAR((turned.m_position - turned.m_target).angleTo(start.m_position - start.m_target),
                M_PI / 36, 1e-12)
        << "5 degrees a frame about z (the front view looks across it)";
    ev.getAnimation()->reset();
    // An axis of length zero or with an infinite part has no direction, and a speed that is not a
    // number gives no angle, so no rotation starts.
    EXPECT_FALSE(ev.startRotation(KvGeVector3d(0, 0, 0), 5, true));
    EXPECT_FALSE(ev.startRotation(KvGeVector3d(0, INFINITY, 0), 5, true));
    EXPECT_FALSE(ev.startRotation(KvGeVector3d(0, 1, 0), NAN, true));
}

// Checks which setting decides whether a shadow is allowed: the render mode while visual styles
// are off, the style's face option while they are on.
TEST_F(KvLmExtendedViewTest, GroundShadowFollowsTheVisualStyleWhenStylesAreOn) {
    KvLmGsDevicePtr dev = device.openObject(1);
    KvLmDatabasePtr d = db.openObject(1);
    const KvLmVisualStyleId style = d->createVisualStyle(u"Faces", KvString());
    view.openObject(1)->setVisualStyle(style);
    struct Case {
        const char* name;
        bool styles;
        int mode;
        double faces;
        bool allowed;
    };
    // The rows form pairs that differ only in the styles switch. Mode 1 with faces 2 is refused
    // with styles off and allowed with them on; mode 4 with faces 0 is the other way round.
    const Case cases[] = {{"styles off: the mode", false, 1, 2, false},
                          {"styles off, shaded mode", false, 4, 0, true},
                          {"shaded style", true, 1, 2, true},
                          {"style without shaded faces", true, 4, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three settings are written for each row, so none depends on what the row before left
        // behind.
        dev->setOptionBool(KvLmGroundShadow::kUseVisualStylesOption, c.styles);
        view.openObject(1)->setRenderMode(c.mode);
        style.openObject(1)->setOption(KvLmGroundShadow::kFaceStyleOption, c.faces);
        EXPECT_EQ(KvLmGroundShadow::isViewAllowGroundShadow(view), c.allowed);
    }
    // The footprint is drawn only where faces are shaded.
    dev->setOptionBool(KvLmGroundShadow::kUseVisualStylesOption, false);
    // The last row left the view without shaded faces, where add would refuse. Styles off and mode
    // 4 allow the shadow again.
    view.openObject(1)->setRenderMode(4);
    KvLmGroundShadow shadow;
    ASSERT_TRUE(shadow.add(model, view, 0, 0.25));
    // The shadow's model is found in the database by its name, and the display mode is read from
    // its first entity.
    KvLmModelId shadowModel = d->findModel(u"$GroundShadow");
    ASSERT_FALSE(shadowModel.isNull());
    EXPECT_EQ(shadowModel.openObject()->getFirstEntity().openObject()->getTargetDisplayMode(), 2);
}
