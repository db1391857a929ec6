// Frames under a fixed frame rate (quicker levels, simplified shells, pending full frames) and
// the drawing rules of ground shadow models.
#include "GsFixture.h"

#include <cmath>
#include <numbers>
#include <vector>

using KvLmGsFrameQualityTest = GsFixture;

namespace {
bool notWhite(uint32_t p) {
    return (p & 0xFFFFFF) != 0xFFFFFF;
}
} // namespace

TEST_F(KvLmGsFrameQualityTest, FixedFrameRateDrawsQuickerFramesThenAFullOne) {
    addBox(0, 0, 0, 2, 2, 2, 255, 0, 0);
    KvLmGsDevicePtr dev = device.openObject(1);
    dev->setOptionBool(28, true);
    dev->update(true);
    EXPECT_EQ(KvLmGsRenderer::getLastFrameQuality(device), 0);
    EXPECT_FALSE(dev->hasPendingUpdates());
    dev->invalidate();
    EXPECT_TRUE(dev->hasPendingUpdates()) << "an invalidation is seen through any interface";
    dev->update(true);

    struct Case {
        const char* name;
        double fps;
        std::vector<int> levels; // of the frames drawn in the mode
    };
    const Case cases[] = {
        // A rate no frame keeps to: half size first, then a quarter, and it stays there.
        {"too fast", 1e9, {2, 3, 3}},
        // A rate every frame keeps to: full quality all along.
        {"easy", 1e-3, {0, 0, 0}},
        // Not a rate: the mode changes nothing.
        {"zero", 0.0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmGsRenderer::beginFixedFrameRate(view, c.fps);
        for (int expected : c.levels) {
            dev->update(true);
            EXPECT_EQ(KvLmGsRenderer::getLastFrameQuality(device), expected);
            EXPECT_EQ(dev->hasPendingUpdates(), expected > 0) << "a quick frame owes a full one";
            KvLmGsImage frame;
            ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, frame));
            EXPECT_EQ(frame.width(), kSize);
            EXPECT_EQ(frame.height(), kSize);
            EXPECT_NEAR(count(frame, isRed), 50 * 50, 50 * 4 * 4) << "the box stays in place";
        }
        KvLmGsRenderer::endFixedFrameRate(view);
        dev->update(true);
        EXPECT_EQ(KvLmGsRenderer::getLastFrameQuality(device), 0);
        EXPECT_FALSE(dev->hasPendingUpdates());
    }
    // Off-screen renders are always full quality.
    KvLmGsRenderer::beginFixedFrameRate(view, 1e9);
    KvLmGsImage img = render();
    EXPECT_EQ(count(img, isRed), 50 * 50);
    KvLmGsRenderer::endFixedFrameRate(view);
}

TEST_F(KvLmGsFrameQualityTest, SimplifiedShellsKeepTheirOutline) {
    // 2 x 363 x 362 = 262,812 triangles: big enough to be simplified.
    KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Ball").openObject(1);
    e->setColor(KvLmColorDef(255, 0, 0));
    appendUvSphere(e, 363, 363, 1.5);
    KvLmGsDevicePtr dev = device.openObject(1);
    dev->setupWindow(0, KvLmGsRect{0, 200, 200, 0}, 0);
    dev->update(true);
    KvLmGsImage full, quick;
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, full));
    KvLmGsRenderer::beginFixedFrameRate(view, 1e9);
    dev->update(true);
    dev->update(true);
    KvLmGsRenderer::endFixedFrameRate(view);
    ASSERT_EQ(KvLmGsRenderer::getLastFrameQuality(device), 3);
    ASSERT_TRUE(KvLmGsRenderer::getLastFrame(device, quick));
    const int a = count(full, notWhite), b = count(quick, notWhite);
    const double expected = std::numbers::pi * 75.0 * 75.0; // radius 1.5 of 4 over 200 pixels
    EXPECT_NEAR(a, expected, expected * 0.02);
    EXPECT_NEAR(b, a, a * 0.05) << "the simplified ball covers the same disc";
    // The centre is lit the same way (normals averaged, not lost).
    const uint32_t pf = full.pixel(100, 100), pq = quick.pixel(100, 100);
    EXPECT_NEAR(int(pf & 0xFF), int(pq & 0xFF), 12);
}

TEST_F(KvLmGsFrameQualityTest, GroundShadowModelsNeedAnOpenGLES2DeviceAndAStyleThatAllowsThem) {
    // A dark square under the box, in a model of its own marked as a ground shadow.
    KvLmDatabasePtr d = db.openObject(1);
    const KvLmModelId shadowModel = d->createModel(u"$GroundShadow");
    shadowModel.openObject(1)->setGroundShadow(true);
    KvLmEntityPtr s = shadowModel.openObject(1)->appendEntity(u"$GroundShadow").openObject(1);
    const KvGePoint3d sq[4] = {{-1.8, -1.8, -2}, {1.8, -1.8, -2}, {1.8, 1.8, -2}, {-1.8, 1.8, -2}};
    s->appendPolygon(4, sq).openObject(nullptr)->setFilled(true);
    s->setColor(KvLmColorDef(0, 0, 0));
    s->setTargetDisplayMode(2);
    view.openObject(1)->addModel(shadowModel);
    const KvLmVisualStyleId style = d->createVisualStyle(u"Shaded faces", KvString());
    auto isBlack = [](uint32_t p) { return (p & 0xFFFFFF) == 0; };
    struct Case {
        const char* name;
        int kind;
        int mode;
        bool styles;
        bool withStyle;
        double option24;
        bool drawn;
    };
    const Case cases[] = {
        {"OpenGLES2, shaded", 0, 4, false, false, 0, true},
        {"OpenGL", 1, 4, false, false, 0, false},
        {"wireframe", 0, 1, false, false, 0, false},
        {"styles on, style allows", 0, 4, true, true, 1, true},
        {"styles on, style forbids", 0, 4, true, true, 0, false},
        {"styles off, style forbids", 0, 4, false, true, 0, true},
    };
    KvLmGsDevicePtr dev = device.openObject(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dev->setDeviceKind(c.kind);
        dev->setOptionBool(12, c.styles);
        KvLmGsViewPtr v = view.openObject(1);
        v->setRenderMode(c.mode);
        v->setVisualStyle(c.withStyle ? style : KvLmVisualStyleId());
        style.openObject(1)->setOption(24, c.option24);
        EXPECT_EQ(count(render(), isBlack) > 1000, c.drawn);
    }
    // The shadow is never picked: a point on it alone finds nothing.
    dev->setDeviceKind(0);
    view.openObject(1)->setVisualStyle(KvLmVisualStyleId());
    view.openObject(1)->setRenderMode(4);
    KvGePoint2d corner{8, 8};
    KvLmSelectionSetPtr picked = view.openObject()->select(1, &corner, KvLmSelectionOptions());
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->isEmpty());
}
