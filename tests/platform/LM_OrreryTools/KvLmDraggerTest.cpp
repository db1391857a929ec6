// Tests of the dragger base and the markup draggers.
#include "ToolsFixture.h"

#include <LM_OrreryTools/KvLmDragger.h>
#include <LM_OrreryTools/KvLmMarkupDragger.h>

#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGsImage.h>
#include <LM_Orrery/KvLmGsRenderer.h>

using namespace KvLmDraggerResult;

TEST(KvLmDraggerBaseTest, StatesAndPreviousDragger) {
    auto prev = KvLmDraggerPtr(new KvLmDragger(KvLmGsDeviceId(), KvLmModelId()));
    KvLmDragger d{KvLmGsDeviceId(), KvLmModelId()};
    EXPECT_EQ(d.start(prev, nullptr), kNothing);
    EXPECT_EQ(d.state(), 0);
    d.activate();
    EXPECT_EQ(d.state(), 1);
    EXPECT_EQ(d.processEscape(), kNothing);
    EXPECT_EQ(d.state(), 0);
    EXPECT_EQ(d.processTextInput(u"x"), kNothing);
    EXPECT_EQ(d.processEnter(), kFinish);
    EXPECT_TRUE(d.canFinish());
    DraggerResult r = 99;
    KvLmDraggerPtr back = d.finish(r);
    EXPECT_EQ(back.get(), prev.get());
    EXPECT_EQ(d.state(), 2);
    EXPECT_FALSE(d.previousDragger());
    EXPECT_EQ(d.m_redraw, -1);
    // Restarted without a previous dragger (resumed after another tool), it still returns
    // where it would have; a previous dragger given wins.
    d.start(KvLmDraggerPtr(), nullptr);
    EXPECT_EQ(d.previousDragger().get(), prev.get());
    auto other = KvLmDraggerPtr(new KvLmDragger(KvLmGsDeviceId(), KvLmModelId()));
    d.finish(r);
    d.start(other, nullptr);
    EXPECT_EQ(d.previousDragger().get(), other.get());
}

namespace {
// A dragger that shows the draggers model while it runs, as the program's tools do.
class ShowingDragger : public KvLmDragger {
public:
    using KvLmDragger::KvLmDragger;
    DraggerResult start(KvLmDraggerPtr previous, KvLmExtendedView* view) override {
        const DraggerResult r = KvLmDragger::start(std::move(previous), view);
        addDraggersModelToView();
        return r;
    }
};
} // namespace

using KvLmDraggerModelTest = ToolsFixture;

TEST_F(KvLmDraggerModelTest, AFinishedDraggerTakesTheDraggersModelOutOfItsView) {
    ShowingDragger d(device, draggers);
    d.start(KvLmDraggerPtr(), nullptr);
    EXPECT_TRUE(view.openObject(0)->hasModel(draggers));
    // Another view became active meanwhile: the model leaves the view it was shown in.
    KvLmGsDevicePtr dev = device.openObject(1);
    const KvLmGsViewId other = dev->createView(u"View_2");
    dev->addView(other);
    dev->setActiveView(other);
    other.openObject(1)->addModel(draggers);
    DraggerResult r = kNothing;
    d.finish(r);
    EXPECT_FALSE(view.openObject(0)->hasModel(draggers));
    EXPECT_TRUE(other.openObject(0)->hasModel(draggers)) << "not this dragger's doing";
    // A dragger that never showed the model leaves it where others put it.
    KvLmDragger plain(device, draggers);
    plain.start(KvLmDraggerPtr(), nullptr);
    plain.finish(r);
    EXPECT_TRUE(other.openObject(0)->hasModel(draggers));
    // Started again, it shows the model again.
    dev->setActiveView(view);
    d.start(KvLmDraggerPtr(), nullptr);
    EXPECT_TRUE(view.openObject(0)->hasModel(draggers));
}

using KvLmMarkupDraggerTest = ToolsFixture;

TEST_F(KvLmMarkupDraggerTest, RectangleCircleAndCloudDrawIntoTheMarkupEntity) {
    KvLmRegAppId app = db.openObject(1)->registerApp(u"Markups");
    struct Case {
        const char* name;
        KvLmMarkupDragger* dragger;
        bool viaEnter;
        size_t minPoints;
    };
    KvLmRectangleMarkupDragger rect(device, draggers, app, KvLmColorDef(255, 0, 0), 2);
    KvLmCircleMarkupDragger circle(device, draggers, app, KvLmColorDef(255, 0, 0), 2);
    KvLmCloudMarkupDragger cloud(device, draggers, app, KvLmColorDef(255, 0, 0), 2);
    const Case cases[] = {{"rectangle", &rect, false, 5},
                          {"circle", &circle, false, 72},
                          {"cloud", &cloud, true, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmMarkupDragger& d = *c.dragger;
        d.start(KvLmDraggerPtr(), nullptr);
        EXPECT_EQ(d.state(), 0);
        // As the view drives it: press (activate, nextpoint), release, moves without a button.
        d.activate();
        d.nextpoint(50, 20);
        d.processMouseRelease(50, 20);
        EXPECT_TRUE(d.freeMove());
        d.processMouseMove(120, 70);
        EXPECT_EQ(d.state(), 1); // a stroke under way
        DraggerResult r;
        d.activate();
        if (c.viaEnter) {
            d.nextpoint(150, 30);
            d.processMouseRelease(150, 30);
            EXPECT_EQ(d.state(), 1);
            r = d.processEnter();
        } else {
            r = d.nextpoint(10, 90); // the second click ends it where the pointer was
        }
        EXPECT_TRUE(r & kFinish);
        EXPECT_EQ(d.state(), 0);
        ASSERT_EQ(d.markups().size(), 1u);
        KvLmPolylineDataPtr p = d.markups()[0].openAsPolyline();
        ASSERT_FALSE(p.isNull());
        EXPECT_GE(p->getPoints().size(), c.minPoints);
        KvLmEntityPtr e = d.markupEntity().openObject();
        ASSERT_FALSE(e.isNull());
        EXPECT_EQ(e->getName(), KvString(u"$MarkupTempEntity"));
        KvLmUserDataPtr ud = p->getUserData(app);
        const KvLmByteUserData* bytes = KvLmByteUserData::cast(ud.get());
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes->data()[0], 0); // unsaved
    }
    // All three share the one entity of the model, each stroke a sub-entity of it.
    EXPECT_EQ(rect.markupEntity(), circle.markupEntity());
    EXPECT_EQ(draggers.openObject()->numEntities(), 1u);
    EXPECT_EQ(rect.markupEntity().openObject()->numGeometries(), 3u);
}

TEST_F(KvLmMarkupDraggerTest, StrokesGoIntoTheVisibleSavedMarkup) {
    KvLmModelPtr m = draggers.openObject(1);
    KvLmEntityId hidden = m->appendEntity(u"Hidden");
    hidden.openObject(1)->setVisibility(KvLmVisibilityDef(false));
    KvLmEntityId saved = m->appendEntity(u"A");
    KvLmHandleMarkupDragger d(device, draggers, KvLmRegAppId(), KvLmColorDef(0, 0, 255), 1);
    d.start(KvLmDraggerPtr(), nullptr);
    d.activate();
    d.nextpoint(10, 10);
    EXPECT_EQ(d.state(), 1);
    d.processMouseMove(20, 20);
    d.processMouseRelease(30, 20);
    EXPECT_EQ(d.state(), 0);
    EXPECT_EQ(d.markupEntity(), saved);
    EXPECT_EQ(saved.openObject()->numGeometries(), 1u);
    // Once it is hidden too, the next stroke makes the unsaved markup.
    saved.openObject(1)->setVisibility(KvLmVisibilityDef(false));
    d.activate();
    d.nextpoint(10, 10);
    d.processMouseRelease(30, 20);
    EXPECT_EQ(d.markupEntity().openObject()->getName(), KvString(u"$MarkupTempEntity"));
    EXPECT_EQ(m->numEntities(), 3u);
}

TEST_F(KvLmMarkupDraggerTest, RectangleCornersFollowThePixelsAndEscapeDiscards) {
    KvLmRectangleMarkupDragger d(device, draggers, KvLmRegAppId(), KvLmColorDef(0, 0, 255), 1);
    d.start(KvLmDraggerPtr(), nullptr);
    d.activate();
    d.nextpoint(50, 25);         // world (-2 + 1, 1 - 0.5) = (-1, 0.5)
    d.processMouseMove(150, 75); // world (1, -0.5)
    d.nextpoint(0, 0);           // ends at the last pointer position, not at (0, 0)
    ASSERT_EQ(d.markups().size(), 1u);
    std::vector<KvGePoint3d> pts = d.markups()[0].openAsPolyline()->getPoints();
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_NEAR(pts[0].x, -1, 1e-9);
    EXPECT_NEAR(pts[0].y, 0.5, 1e-9);
    EXPECT_NEAR(pts[2].x, 1, 1e-9);
    EXPECT_NEAR(pts[2].y, -0.5, 1e-9);
    // A second rectangle abandoned with Escape leaves nothing.
    d.activate();
    d.nextpoint(10, 10);
    d.processMouseMove(20, 20);
    d.processEscape();
    EXPECT_EQ(d.state(), 0);
    EXPECT_EQ(d.markups().size(), 1u);
    EXPECT_EQ(d.markupEntity().openObject()->numGeometries(), 1u);
}

TEST_F(KvLmMarkupDraggerTest, CircleGoesAboutTheFirstClickThroughTheLastPointerPosition) {
    KvLmCircleMarkupDragger d(device, draggers, KvLmRegAppId(), KvLmColorDef(0, 0, 255), 1);
    d.start(KvLmDraggerPtr(), nullptr);
    d.activate();
    d.nextpoint(50, 25); // the centre, world (-1, 0.5)
    EXPECT_EQ(d.processMouseRelease(50, 25), kNothing);
    EXPECT_EQ(d.state(), 1);
    d.processMouseMove(150, 25); // world (1, 0.5): radius 2
    d.nextpoint(0, 0);
    ASSERT_EQ(d.markups().size(), 1u);
    std::vector<KvGePoint3d> pts = d.markups()[0].openAsPolyline()->getPoints();
    ASSERT_EQ(pts.size(), 73u); // 72 corners, closed
    for (const KvGePoint3d& p : pts)
        EXPECT_NEAR((p - KvGePoint3d(-1, 0.5, p.z)).length(), 2, 1e-9);
    EXPECT_NEAR(pts[0].x, 1, 1e-9);
    EXPECT_NEAR(pts[0].y, 0.5, 1e-9);
    EXPECT_EQ(pts.back(), pts.front());
}

TEST_F(KvLmMarkupDraggerTest, TextTakesTypingAndBackspace) {
    KvLmTextMarkupDragger d(device, draggers, KvLmRegAppId(), KvLmColorDef(0, 0, 0), 1);
    d.start(KvLmDraggerPtr(), nullptr);
    EXPECT_EQ(d.processTextInput(u"x"), kNothing); // not placed yet
    d.nextpoint(100, 50);
    d.processTextInput(u"Hel");
    d.processTextInput(u"lo!");
    d.processBackspace();
    EXPECT_EQ(d.text(), KvString(u"Hello"));
    EXPECT_TRUE(d.processEnter() & kFinish);
    ASSERT_EQ(d.markups().size(), 1u);
    EXPECT_EQ(d.markups()[0].openAsText()->getString(), KvString(u"Hello"));
}

TEST_F(KvLmMarkupDraggerTest, MarkupsAreDrawnOverTheGeometryInAnOverlay) {
    // A markup on the plane through the target, inside the first box (a 2-unit cube about the
    // origin): in the view itself the box's top covers it.
    const KvLmModelId markups = db.openObject(1)->createModel(u"Markups", 1, true);
    KvLmEntityPtr m = markups.openObject(1)->appendEntity(u"markup").openObject(1);
    m->setColor(KvLmColorDef(255, 0, 0));
    const KvGePoint3d line[2] = {{-0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}};
    m->appendPolyline(2, line);
    auto redPixels = [&] {
        KvLmGsImage image;
        EXPECT_EQ(KvLmGsRenderer::renderDevice(device, 200, 100, image), 0);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const uint32_t p = image.pixelRGB(x, y);
                n += (p & 0xFF) > 200 && ((p >> 8) & 0xFF) < 80 && ((p >> 16) & 0xFF) < 80;
            }
        return n;
    };
    view.openObject(1)->addModel(markups);
    EXPECT_EQ(redPixels(), 0) << "covered by the box in the view itself";

    const KvLmGsViewId overlay = KvLmMarkupDragger::showMarkupsOver(view, markups);
    ASSERT_FALSE(overlay.isNull());
    EXPECT_FALSE(view.openObject(0)->hasModel(markups));
    KvLmGsViewPtr o = overlay.openObject(0);
    EXPECT_TRUE(o->hasModel(markups));
    EXPECT_EQ(o->getSiblingOwner(), view);
    EXPECT_EQ(o->getName(), KvString(KvLmMarkupDragger::overlayName()));
    // 1 unit is 50 pixels: the line is drawn whole.
    EXPECT_GE(redPixels(), 45);
    EXPECT_EQ(KvLmMarkupDragger::showMarkupsOver(view, markups), overlay) << "one overlay";
    EXPECT_TRUE(KvLmMarkupDragger::showMarkupsOver(KvLmGsViewId(), markups).isNull());
    EXPECT_TRUE(KvLmMarkupDragger::showMarkupsOver(view, KvLmModelId()).isNull());
}
