// Overlay views drawn with their owner's camera, views taken out of a device and added again,
// highlights drawn with the style of their index, and dashed linetypes.
#include "GsFixture.h"

#include <LM_Orrery/KvLmGsSelector.h>

namespace {
// Dark means each of the three low bytes is below 100, so a line pixel need not be pure black to
// count, while the white background (255 in each) never does.
bool isDark(uint32_t p) {
    return (p & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && ((p >> 16) & 0xFF) < 100;
}
} // namespace

using OverlayTest = GsFixture;

TEST_F(OverlayTest, SiblingViewsFollowTheirOwnerAndNeverTakeAPoint) {
    KvLmDatabasePtr d = db.openObject(1);
    KvLmGsDevicePtr dev = device.openObject(1);
    // An overlay model hidden inside a big box of the main view: drawn over it all the same.
    addBox(0, 0, 0, 3, 3, 3, 255, 0, 0);
    KvLmModelId over = d->createModel(u"Over");
    // A 0.5 cube at the centre of the 3-unit box lies wholly inside it, so with a shared depth
    // test no green could show.
    addBox(0, 0, 0, 0.5, 0.5, 0.5, 0, 255, 0, over);
    KvLmGsViewId overlay = dev->createView(u"Overlay");
    dev->addView(overlay);
    KvLmGsViewPtr o = overlay.openObject(1);
    o->addModel(over);
    // This camera looks at (50, 50) with a field of 1 x 1, far from the cube at the origin. Green
    // can therefore appear only once the owner's camera takes over.
    o->setView(KvGePoint3d(50, 50, 10), KvGePoint3d(50, 50, 0), KvGeVector3d(0, 1, 0), 1, 1, 0);
    EXPECT_EQ(count(render(), isGreen), 0) << "its own camera looks elsewhere";
    ASSERT_EQ(view.openObject(1)->addSiblingView(overlay), 0);
    EXPECT_EQ(o->getSiblingOwner(), view);
    EXPECT_GT(count(render(), isGreen), 0) << "drawn with the owner's camera, over the box";
    // Zooming the owner zooms the overlay.
    EXPECT_EQ(o->getCamera(), view.openObject(0)->getCamera());
    EXPECT_EQ(dev->viewAtPoint(50, 50), view) << "a point is in the owner";
    // Taken out and added again: the view stays.
    EXPECT_EQ(dev->removeView(overlay), 0);
    // Removal keeps the view object, so its id still opens, but the link to the owner is dropped.
    // That is why addView alone is not enough below and addSiblingView is called again. After
    // eraseView the id no longer opens.
    EXPECT_TRUE(overlay.openObject(0));
    EXPECT_EQ(count(render(), isGreen), 0);
    EXPECT_TRUE(o->getSiblingOwner().isNull()) << "it left its owner too";
    EXPECT_EQ(dev->addView(overlay), 0);
    EXPECT_EQ(view.openObject(1)->addSiblingView(overlay), 0);
    EXPECT_GT(count(render(), isGreen), 0);
    EXPECT_EQ(dev->eraseView(overlay), 0);
    EXPECT_FALSE(overlay.openObject(0));
    EXPECT_EQ(view.openObject(1)->addSiblingView(KvLmGsViewId::fromSerial(999999)), 6);
}

TEST_F(OverlayTest, HighlightsUseTheStyleOfTheirIndex) {
    KvLmDatabasePtr d = db.openObject(1);
    KvLmGsDevicePtr dev = device.openObject(1);
    KvLmEntityId box = addBox(0, 0, 0, 2, 2, 2, 128, 128, 128);
    auto style = [&](const char16_t* name, uint8_t r, uint8_t g, uint8_t b) {
        KvLmHighlightStyleId id = d->createHighlightStyle(name, KvLmHighlightStyleId());
        KvLmHighlightEntry e;
        e.m_facesColor.setColor(r, g, b);
        e.m_facesTransparency = 0;
        e.m_facesVisible = true;
        id.openObject(1)->setEntry(1 | 2 | 4 | 8, e);
        return id;
    };
    const KvLmHighlightStyleId green = style(u"G", 0, 255, 0), blue = style(u"B", 0, 0, 255);
    dev->setHighlightStyle(blue);
    // The list holds one style, so index 0 gives green. Index 3 is past its end and falls back to
    // the device's single style, blue.
    dev->setHighlightStyles({green});
    struct Case {
        const char* name;
        int32_t index;
        bool (*looks)(uint32_t);
    };
    for (const Case& c : {Case{"in the list", 0, isGreen}, Case{"outside it", 3, isBlue}}) {
        SCOPED_TRACE(c.name);
        // Without this the first case's highlight would still be on the box in the second. The box
        // itself is grey, so the colour counted comes from the highlight.
        KvLmGsHighlighter::clear(view);
        KvLmGsHighlighter::highlight(view, box, KvLmSubItemPath(), true, c.index);
        EXPECT_GT(count(render(), c.looks), 1000);
    }
}

TEST_F(OverlayTest, DashedLinetypesAreDrawnScaled) {
    KvLmDatabasePtr d = db.openObject(1);
    KvLmEntityId e = model.openObject(1)->appendEntity(u"Line");
    const KvGePoint3d pts[2] = {{-1.9, 0, 0}, {1.9, 0, 0}};
    KvLmEntityPtr ent = e.openObject(1);
    KvLmGeometryDataId line = ent->appendPolyline(2, pts);
    ent->setColor(KvLmColorDef(0, 0, 0));
    auto drawn = [&] {
        KvLmGsImage img = render();
        int n = 0;
        // The line at y = 0 falls on the border between two pixel rows, so either may hold it. The
        // || counts a column once even if both are dark.
        for (int x = 0; x < kSize; ++x)
            n += isDark(img.pixel(x, kSize / 2)) || isDark(img.pixel(x, kSize / 2 - 1));
        return n;
    };
    const int continuous = drawn();
    // 3.8 units at 25 pixels per unit give about 95 columns.
    ASSERT_GT(continuous, 80);
    KvLmLinetypeId lt = d->createLinetype(u"Dashed");
    KvLmLinetypeElement dash, space;
    dash.m_type = KvLmLinetypeElementType::kDash;
    dash.m_size = 0.25;
    space.m_type = KvLmLinetypeElementType::kSpace;
    space.m_size = 0.25;
    lt.openObject(1)->setElements({dash, space});
    line.openObject()->setLinetype(KvLmLinetypeDef(lt));
    const int dashed = drawn();
    // Dash and space are equal, so of 95 columns about 47 stay dark, between 28 and 66.
    // Multiplying before dividing keeps the integer bounds from becoming zero.
    EXPECT_GT(dashed, continuous * 3 / 10);
    EXPECT_LT(dashed, continuous * 7 / 10) << "about half of it is drawn";
    // The scale changes dashes and spaces alike, so the drawn share stays near half and the same
    // bounds apply.
    ent->setLinetypeScale(2.0);
    const int fine = drawn();
    EXPECT_GT(fine, continuous * 3 / 10);
    EXPECT_LT(fine, continuous * 7 / 10);
}
