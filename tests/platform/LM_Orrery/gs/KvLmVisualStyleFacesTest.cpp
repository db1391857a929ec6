// The visual style face options the renderer honours: one face colour (option 2 = 3 with the
// colour in option 6), the opacity modifier (option 3 bit 0 with option 4), no edges (option
// 7 = 0), and an entity's own style over the view's: a collision pair looks red and blue with
// the rest see-through.
#include "GsFixture.h"

#include <LM_Orrery/KvLmDatabase.h>

namespace {

class VisualStyleFacesTest : public GsFixture {
protected:
    KvLmVisualStyleId style(const char16_t* name, const char16_t* base) {
        return db.openObject(1)->createVisualStyle(name, base);
    }
    static void set(const KvLmVisualStyleId& id, int32_t code, double value) {
        id.openObject(1)->setOption(code, value, 1);
    }
    uint32_t centre(int x = kSize / 2, int y = kSize / 2) {
        const KvLmGsImage img = render();
        return img.pixel(x, y) & 0xFFFFFFu;
    }
    static int r(uint32_t p) { return int(p & 0xFF); }
    static int g(uint32_t p) { return int((p >> 8) & 0xFF); }
    static int b(uint32_t p) { return int((p >> 16) & 0xFF); }
};

TEST_F(VisualStyleFacesTest, AnEntityStyleColoursItsFacesAndTheViewStyleFadesTheOthers) {
    // A grey box in the middle, a grey box at the left.
    const KvLmEntityId middle = addBox(0, 0, 0, 1.5, 1.5, 1, 128, 128, 128);
    const KvLmEntityId left = addBox(-1.4, 0, 0, 0.8, 0.8, 1, 128, 128, 128);
    const uint32_t plain = centre();
    EXPECT_LT(std::abs(r(plain) - g(plain)), 30) << "grey before any style";

    const KvLmVisualStyleId sideA = style(u"$A", u"Shaded");
    set(sideA, KvLmVisualStyleOption::kFaceColorMode, 3);
    set(sideA, KvLmVisualStyleOption::kFaceColor, 255); // red
    set(sideA, KvLmVisualStyleOption::kFaceModifiers, 1);
    set(sideA, KvLmVisualStyleOption::kFaceOpacity, 1.0);
    middle.openObject(1)->setVisualStyle(sideA);
    const uint32_t red = centre();
    EXPECT_GT(r(red), 150);
    EXPECT_LT(g(red), 80);
    EXPECT_LT(b(red), 80);

    // Blue the same way.
    set(sideA, KvLmVisualStyleOption::kFaceColor, double(255 << 16));
    const uint32_t blue = centre();
    EXPECT_GT(b(blue), 150);
    EXPECT_LT(r(blue), 80);

    // The view's x-ray: the left box becomes nearly the white background; the middle box keeps
    // its own style (opaque blue).
    const int leftX = kSize / 2 - int(1.4 / 4.0 * kSize);
    const uint32_t leftBefore = centre(leftX);
    EXPECT_LT(r(leftBefore), 200);
    const KvLmVisualStyleId xray = style(u"$X", u"X-Ray");
    set(xray, KvLmVisualStyleOption::kFaceColorMode, 3);
    set(xray, KvLmVisualStyleOption::kFaceModifiers, 1);
    set(xray, KvLmVisualStyleOption::kFaceOpacity, 0.01);
    set(xray, KvLmVisualStyleOption::kEdgeModel, 0);
    view.openObject(1)->setVisualStyle(xray);
    device.openObject(1)->setOptionBool(12, true);
    const uint32_t leftFaded = centre(leftX);
    EXPECT_GT(r(leftFaded), 240);
    EXPECT_GT(g(leftFaded), 240);
    EXPECT_GT(b(centre()), 150) << "the entity's own style wins over the view's";
    EXPECT_LT(r(centre()), 80);

    // The side's opacity slider at 35: the blue (both layers of the closed box) is mixed with
    // the background.
    set(sideA, KvLmVisualStyleOption::kFaceOpacity, 0.35);
    const uint32_t light = centre();
    EXPECT_GT(r(light), 80);
    EXPECT_GT(b(light), r(light));

    // Modifiers without bit 0: the opacity is not in use, the faces are opaque again.
    set(sideA, KvLmVisualStyleOption::kFaceModifiers, 2);
    EXPECT_LT(r(centre()), 80);
    (void)left;
}

TEST_F(VisualStyleFacesTest, EdgeModelZeroDrawsNoEdgesOverFaces) {
    addBox(0, 0, 0, 2, 2, 1, 255, 255, 0);
    auto picture = [&](int mode) {
        view.openObject(1)->setRenderMode(mode);
        const KvLmGsImage img = render();
        std::vector<uint32_t> px;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                px.push_back(img.pixel(x, y));
        return px;
    };
    const auto facesOnly = picture(4);
    const auto withEdges = picture(6);
    ASSERT_NE(facesOnly, withEdges) << "mode 6 draws edges over the faces";
    const KvLmVisualStyleId noEdges = style(u"$E", u"Shaded");
    set(noEdges, KvLmVisualStyleOption::kEdgeModel, 0);
    view.openObject(1)->setVisualStyle(noEdges);
    EXPECT_EQ(picture(6), facesOnly);
}

} // namespace
