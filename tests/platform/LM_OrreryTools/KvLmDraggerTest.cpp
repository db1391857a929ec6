// Tests of the dragger base and the markup draggers.
#include "ToolsFixture.h"

#include <LM_OrreryTools/KvLmDragger.h>
#include <LM_OrreryTools/KvLmMarkupDragger.h>

#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGsImage.h>
#include <LM_Orrery/KvLmGsRenderer.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace KvLmDraggerResult;

// The base dragger's state is 0 once started, 1 after activate, 0 again after Escape and 2 after
// finish. On its own it ignores typed text, and Enter is what ends it. finish hands back the
// dragger given to start and empties previousDragger, but a later start without one still brings
// the same dragger back.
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
    // The base start runs first and its result is passed on unchanged. The model is shown on each
    // start, not once in the constructor, so a dragger that was finished and is started again
    // shows it again. After the move, previous must not be used here any more.
    DraggerResult start(KvLmDraggerPtr previous, KvLmExtendedView* view) override {
        const DraggerResult r = KvLmDragger::start(std::move(previous), view);
        addDraggersModelToView();
        return r;
    }
};
} // namespace

using KvLmDraggerModelTest = ToolsFixture;

// Checks that finish takes the model out of the view it was shown in, even when another view is
// active by then, and that a model put into a view by someone else stays there.
TEST_F(KvLmDraggerModelTest, AFinishedDraggerTakesTheDraggersModelOutOfItsView) {
    ShowingDragger d(device, draggers);
    d.start(KvLmDraggerPtr(), nullptr);
    EXPECT_TRUE(view.openObject(0)->hasModel(draggers));
    // Another view became active meanwhile: the model leaves the view it was shown in.
    KvLmGsDevicePtr dev = device.openObject(1);
    // The second view has to be active when finish runs. With one view only, a dragger that simply
    // cleaned up the active view would pass as well.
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
    // This one is started while the second view is active and holds the model, but it never calls
    // addDraggersModelToView, so its finish has nothing to take back.
    plain.start(KvLmDraggerPtr(), nullptr);
    plain.finish(r);
    EXPECT_TRUE(other.openObject(0)->hasModel(draggers));
    // Started again, it shows the model again.
    dev->setActiveView(view);
    // The first view is made active again before this start, because the check below expects the
    // model there and not in the second view.
    d.start(KvLmDraggerPtr(), nullptr);
    EXPECT_TRUE(view.openObject(0)->hasModel(draggers));
}

using KvLmMarkupDraggerTest = ToolsFixture;

// Runs three tools through one gesture and looks at what they leave: a closed state, one markup, a
// polyline with enough points, and user data under the registered application. The tools differ
// only in how the stroke ends: rectangle and circle with the second click, cloud with Enter.
TEST_F(KvLmMarkupDraggerTest, RectangleCircleAndCloudDrawIntoTheMarkupEntity) {
    KvLmRegAppId app = db.openObject(1)->registerApp(u"Markups");
    struct Case {
        const char* name;
        KvLmMarkupDragger* dragger;
        bool viaEnter;
        size_t minPoints;
    };
    // The three draggers live outside the loop because the checks after it compare the entities
    // they drew into. They share one device, model and application, so the strokes can end up in
    // the same entity.
    KvLmRectangleMarkupDragger rect(device, draggers, app, KvLmColorDef(255, 0, 0), 2);
    KvLmCircleMarkupDragger circle(device, draggers, app, KvLmColorDef(255, 0, 0), 2);
    KvLmCloudMarkupDragger cloud(device, draggers, app, KvLmColorDef(255, 0, 0), 2);
    // The least point counts follow from the shapes: a rectangle has four corners and repeats the
    // first, so 5, and a circle has 72 corners. The cloud has only a loose lower bound of 10.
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
        // Press and release on the same pixel count as a click, not a drag, so the stroke stays
        // open and follows the pointer without a button, which freeMove reports.
        d.nextpoint(50, 20);
        d.processMouseRelease(50, 20);
        EXPECT_TRUE(d.freeMove());
        d.processMouseMove(120, 70);
        EXPECT_EQ(d.state(), 1); // a stroke under way
        DraggerResult r;
        d.activate();
        // A second click does not end a cloud: it adds a point and the state stays 1, so Enter is
        // needed to close it.
        if (c.viaEnter) {
            d.nextpoint(150, 30);
            d.processMouseRelease(150, 30);
            EXPECT_EQ(d.state(), 1);
            r = d.processEnter();
        } else {
            r = d.nextpoint(10, 90); // the second click ends it where the pointer was
        }
        // The result is tested as a set of bits, so other flags may come along with kFinish.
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
        // The data is looked up by the application the dragger was built with. The cast gives null
        // for data of another kind, hence the check before the bytes are read.
        const KvLmByteUserData* bytes = KvLmByteUserData::cast(ud.get());
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes->data()[0], 0); // unsaved
    }
    // All three share the one entity of the model, each stroke a sub-entity of it.
    EXPECT_EQ(rect.markupEntity(), circle.markupEntity());
    EXPECT_EQ(draggers.openObject()->numEntities(), 1u);
    EXPECT_EQ(rect.markupEntity().openObject()->numGeometries(), 3u);
}

// Checks how a stroke picks its entity: a hidden markup is passed over and the visible one, "A",
// is taken. Only when no visible one is left is a temporary entity made.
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
    // A freehand stroke ends with the release, here at (30, 20) after a press at (10, 10), so no
    // second click is needed and the state falls back to 0.
    d.processMouseRelease(30, 20);
    EXPECT_EQ(d.state(), 0);
    EXPECT_EQ(d.markupEntity(), saved);
    EXPECT_EQ(saved.openObject()->numGeometries(), 1u);
    // Once it is hidden too, the next stroke makes the unsaved markup.
    saved.openObject(1)->setVisibility(KvLmVisibilityDef(false));
    // The dragger is not started again. The entity is chosen anew for each stroke, so hiding "A"
    // between two strokes is enough to send the second one elsewhere.
    d.activate();
    d.nextpoint(10, 10);
    d.processMouseRelease(30, 20);
    EXPECT_EQ(d.markupEntity().openObject()->getName(), KvString(u"$MarkupTempEntity"));
    // Three entities: the hidden one, "A" and the temporary one. The second stroke has added an
    // entity instead of reusing a hidden one.
    EXPECT_EQ(m->numEntities(), 3u);
}

// Checks the way from pixels to world points, where one unit is 50 pixels and y runs down, and
// that Escape drops only the stroke under way.
TEST_F(KvLmMarkupDraggerTest, RectangleCornersFollowThePixelsAndEscapeDiscards) {
    KvLmRectangleMarkupDragger d(device, draggers, KvLmRegAppId(), KvLmColorDef(0, 0, 255), 1);
    d.start(KvLmDraggerPtr(), nullptr);
    d.activate();
    d.nextpoint(50, 25);         // world (-2 + 1, 1 - 0.5) = (-1, 0.5)
    d.processMouseMove(150, 75); // world (1, -0.5)
    d.nextpoint(0, 0);           // ends at the last pointer position, not at (0, 0)
    ASSERT_EQ(d.markups().size(), 1u);
    std::vector<KvGePoint3d> pts = d.markups()[0].openAsPolyline()->getPoints();
    // Four corners and the first one again. Index 0 is the corner pressed first and index 2 the
    // one opposite, so these two fix the whole rectangle.
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_NEAR(pts[0].x, -1, 1e-9);
    EXPECT_NEAR(pts[0].y, 0.5, 1e-9);
    EXPECT_NEAR(pts[2].x, 1, 1e-9);
    EXPECT_NEAR(pts[2].y, -0.5, 1e-9);
    // A second rectangle abandoned with Escape leaves nothing.
    d.activate();
    d.nextpoint(10, 10);
    d.processMouseMove(20, 20);
    // Escape comes while the second rectangle follows the pointer. The counts below stay at 1
    // because the first rectangle was already stored when its own gesture ended.
    d.processEscape();
    EXPECT_EQ(d.state(), 0);
    EXPECT_EQ(d.markups().size(), 1u);
    EXPECT_EQ(d.markupEntity().openObject()->numGeometries(), 1u);
}

// The first click gives the centre and the last pointer position a point on the circle: from (-1,
// 0.5) to (1, 0.5) is a radius of 2. The ending click at (0, 0) must not change it.
TEST_F(KvLmMarkupDraggerTest, CircleGoesAboutTheFirstClickThroughTheLastPointerPosition) {
    KvLmCircleMarkupDragger d(device, draggers, KvLmRegAppId(), KvLmColorDef(0, 0, 255), 1);
    d.start(KvLmDraggerPtr(), nullptr);
    d.activate();
    d.nextpoint(50, 25); // the centre, world (-1, 0.5)
    // The release on the pressed pixel would mean a radius of zero, so it finishes nothing and the
    // circle waits for the second click.
    EXPECT_EQ(d.processMouseRelease(50, 25), kNothing);
    EXPECT_EQ(d.state(), 1);
    d.processMouseMove(150, 25); // world (1, 0.5): radius 2
    d.nextpoint(0, 0);
    ASSERT_EQ(d.markups().size(), 1u);
    std::vector<KvGePoint3d> pts = d.markups()[0].openAsPolyline()->getPoints();
    ASSERT_EQ(pts.size(), 73u); // 72 corners, closed
    // The centre is given each point's own z, so only the distance within the plane is measured,
    // whatever depth the markup is drawn at.
    for (const KvGePoint3d& p : pts)
        EXPECT_NEAR((p - KvGePoint3d(-1, 0.5, p.z)).length(), 2, 1e-9);
    EXPECT_NEAR(pts[0].x, 1, 1e-9);
    EXPECT_NEAR(pts[0].y, 0.5, 1e-9);
    EXPECT_EQ(pts.back(), pts.front());
}

// Text is ignored until a click has placed it. After that each input is appended and Backspace
// takes off the last character: "Hel" and "lo!" make "Hello!", then "Hello". Enter stores it as
// one text markup.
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

namespace {

// One step of a gesture as the view drives a markup dragger.
struct Step {
    // The enumerator kFinish belongs to Step and is a different thing from the result flag of the
    // same name, so the test writes Step::kFinish for the step and plain kFinish for the flag.
    enum Kind { kPress, kMove, kRelease, kEnter, kType, kFinish } kind;
    // The position is read for press, move and release only, and the text for kType only. The
    // defaults let kEnter and kFinish be built from the kind alone.
    int x = 0, y = 0;
    const char16_t* text = nullptr;
};
Step press(int x, int y) {
    return {Step::kPress, x, y};
}
Step move(int x, int y) {
    return {Step::kMove, x, y};
}
Step release(int x, int y) {
    return {Step::kRelease, x, y};
}
Step type(const char16_t* t) {
    // The fields are filled by position, so the two zeros stand in for an unused x and y and keep
    // the text in its place.
    return {Step::kType, 0, 0, t};
}
const Step kEnterKey{Step::kEnter};
const Step kOtherTool{Step::kFinish}; // another tool is chosen: the dragger is finished

// The world point of a device pixel in the fixture's view: 200 x 100 pixels over 4 x 2 units
// about the origin, y down.
KvGePoint3d world(int x, int y) {
    // The scale is 4 / 200 = 2 / 100 = 0.02 units a pixel. Pixel (150, 75) gives (-2 + 3, 1 - 1.5)
    // = (1, -0.5).
    return KvGePoint3d(-2 + 0.02 * x, 1 - 0.02 * y, 0);
}

} // namespace

// Replays each gesture on a new dragger, finishes it and counts what the markups model holds. A
// finished shape of some size is kept, also when choosing another tool ends it; a shape too small,
// or one that still only follows the pointer, is not.
TEST_F(KvLmMarkupDraggerTest, AMarkupIsKeptWhenItsGestureEndsAndTooSmallOnesAreNot) {
    enum Kind { kRect, kCircle, kHandle, kCloud, kText };
    struct Case {
        const char* name;
        Kind kind;
        // Steps that come after the one that finished the dragger are not replayed, so a row may
        // list the release and the tool change that a user would still make.
        std::vector<Step> steps;
        bool kept;
        // For a kept outline: the box of its points in pixels (x0, y0, x1, y1); all 0: unchecked.
        int box[4];
    };
    // A release a pixel or so from the press still counts as a click, and a shape ending there is
    // too small to keep. The flat rectangle is 100 pixels wide but 1 high, so both sides count.
    // The circle about (100, 50) through (150, 50) has a radius of 50 pixels, hence its box from
    // (50, 0) to (150, 100). The cloud closed on its start is clicked at (43, 22), 3 and 2 pixels
    // from (40, 20), so a near hit is enough.
    const Case cases[] = {
        {"rectangle pressed, dragged and released",
         kRect,
         {press(50, 25), move(100, 50), release(150, 75), kOtherTool},
         true,
         {50, 25, 150, 75}},
        {"rectangle clicked twice",
         kRect,
         {press(50, 25), release(50, 25), move(150, 75), press(150, 75), release(150, 75),
          kOtherTool},
         true,
         {50, 25, 150, 75}},
        {"rectangle released a pixel away, then clicked beside it",
         kRect,
         {press(50, 25), release(51, 26), move(52, 27), press(52, 27)},
         false,
         {}},
        {"rectangle dragged flat",
         kRect,
         {press(50, 25), move(100, 25), release(150, 26)},
         false,
         {}},
        {"rectangle still following the pointer when the tool changes",
         kRect,
         {press(50, 25), release(50, 25), move(150, 75), kOtherTool},
         false,
         {}},
        {"circle pressed, dragged and released",
         kCircle,
         {press(100, 50), move(120, 50), release(150, 50), kOtherTool},
         true,
         {50, 0, 150, 100}},
        {"circle of two clicks a pixel apart",
         kCircle,
         {press(100, 50), release(100, 50), move(101, 51), press(101, 51)},
         false,
         {}},
        {"freehand stroke",
         kHandle,
         {press(20, 20), move(60, 40), release(100, 80), kOtherTool},
         true,
         {20, 20, 100, 80}},
        {"freehand click", kHandle, {press(20, 20), release(21, 20), kOtherTool}, false, {}},
        {"cloud of one drag, then another tool",
         kCloud,
         {press(40, 20), move(100, 40), release(160, 80), kOtherTool},
         true,
         {}},
        {"cloud closed on its start point",
         kCloud,
         {press(40, 20), release(40, 20), press(160, 20), release(160, 20), press(160, 80),
          release(160, 80), press(43, 22)},
         true,
         {}},
        {"cloud of three clicks, then another tool",
         kCloud,
         {press(40, 20), release(40, 20), press(160, 20), release(160, 20), press(160, 80),
          release(160, 80), kOtherTool},
         true,
         {}},
        {"cloud of one click, then another tool",
         kCloud,
         {press(40, 20), release(40, 20), move(120, 60), kOtherTool},
         false,
         {}},
        {"cloud closed with Enter",
         kCloud,
         {press(40, 20), release(40, 20), press(160, 80), release(160, 80), kEnterKey},
         true,
         {}},
        {"text typed, then another tool",
         kText,
         {press(100, 50), type(u"Gap"), kOtherTool},
         true,
         {}},
        {"text placed but empty, then another tool",
         kText,
         {press(100, 50), kOtherTool},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvLmColorDef red(255, 0, 0);
        // Each row gets its own dragger, so no state, stroke or list of markups carries over from
        // the row before.
        std::unique_ptr<KvLmMarkupDragger> d;
        switch (c.kind) {
        case kRect:
            d = std::make_unique<KvLmRectangleMarkupDragger>(device, draggers, KvLmRegAppId(), red,
                                                             1);
            break;
        case kCircle:
            d = std::make_unique<KvLmCircleMarkupDragger>(device, draggers, KvLmRegAppId(), red, 1);
            break;
        case kHandle:
            d = std::make_unique<KvLmHandleMarkupDragger>(device, draggers, KvLmRegAppId(), red, 1);
            break;
        case kCloud:
            d = std::make_unique<KvLmCloudMarkupDragger>(device, draggers, KvLmRegAppId(), red, 1);
            break;
        case kText:
            d = std::make_unique<KvLmTextMarkupDragger>(device, draggers, KvLmRegAppId(), red, 1);
            break;
        }
        // Kept in a variable so that its address can be compared with what finish returns.
        const auto previous = KvLmDraggerPtr(new KvLmDragger(device, KvLmModelId()));
        d->start(previous, nullptr);
        bool finished = false;
        for (const Step& st : c.steps) {
            // In "rectangle clicked twice" the second press already finishes the dragger, so the
            // release and the tool change after it must not reach it.
            if (finished)
                break; // the view has returned to the previous tool
            DraggerResult r = kNothing;
            switch (st.kind) {
            case Step::kPress:
                // A press is activate and then nextpoint, in that order.
                d->activate();
                r = d->nextpoint(st.x, st.y);
                break;
            case Step::kMove:
                r = d->processMouseMove(st.x, st.y);
                break;
            case Step::kRelease:
                r = d->processMouseRelease(st.x, st.y);
                break;
            case Step::kEnter:
                r = d->processEnter();
                break;
            case Step::kType:
                r = d->processTextInput(st.text);
                break;
            case Step::kFinish:
                // Choosing another tool makes no input call on the dragger. Setting the flag by
                // hand leads it through the same finish as a gesture that ends by itself.
                r = kFinish;
                break;
            }
            if (r & kFinish) {
                DraggerResult ignored = kNothing;
                EXPECT_EQ(d->finish(ignored).get(), previous.get());
                finished = true;
            }
        }
        // Rows that never gave kFinish are finished here, so each row is judged after its dragger
        // has ended and an open stroke has been kept or dropped.
        if (!finished) {
            DraggerResult ignored = kNothing;
            d->finish(ignored);
        }
        // What the markups model holds afterwards is what was kept: one stroke or none.
        size_t strokes = 0;
        std::vector<KvLmGeometryDataId> drawn;
        // The model is walked in three levels: entities, the strokes in them as sub-entities, and
        // the geometry in each stroke. strokes is counted in the middle loop's header and would
        // count a stroke without geometry too.
        for (KvLmEntityIterator it = draggers.openObject()->getEntitiesIterator(); !it.done();
             it.step())
            for (KvLmGeometryIterator g = it.current().openObject()->getGeometriesIterator();
                 !g.done(); g.step(), ++strokes)
                for (KvLmGeometryIterator in =
                         g.current().openAsSubEntity(0)->getGeometriesIterator();
                     !in.done(); in.step())
                    drawn.push_back(in.current());
        // Three counts have to agree: strokes in the model, geometries inside them and the
        // dragger's own list. A stroke dropped from one but left in another shows up here.
        EXPECT_EQ(strokes, c.kept ? 1u : 0u);
        EXPECT_EQ(drawn.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(d->markups().size(), c.kept ? 1u : 0u);
        // The size is tested again because a failed EXPECT does not stop the test, and drawn[0]
        // needs an element.
        if (c.kept && drawn.size() == 1 && c.kind != kText) {
            const std::vector<KvGePoint3d> pts = drawn[0].openAsPolyline()->getPoints();
            ASSERT_GE(pts.size(), 3u);
            // The freehand stroke is left out because it is an open line.
            if (c.kind == kCloud || c.kind == kRect || c.kind == kCircle)
                EXPECT_EQ(pts.front(), pts.back()) << "closed";
            // The right edge serves as the mark for an unchecked box, which works because no
            // checked box ends at pixel 0.
            if (c.box[2] != 0) {
                double lx = 1e9, ly = 1e9, hx = -1e9, hy = -1e9;
                for (const KvGePoint3d& p : pts)
                    lx = std::min(lx, p.x), hx = std::max(hx, p.x), ly = std::min(ly, p.y),
                    hy = std::max(hy, p.y);
                // World y runs up and pixel y down, so the lower left world corner takes the box's
                // larger y. For {50, 25, 150, 75}, a is world(50, 75) = (-1, -0.5) and b is
                // world(150, 25) = (1, 0.5).
                const KvGePoint3d a = world(c.box[0], c.box[3]), b = world(c.box[2], c.box[1]);
                EXPECT_NEAR(lx, a.x, 1e-6);
                EXPECT_NEAR(ly, a.y, 1e-6);
                EXPECT_NEAR(hx, b.x, 1e-6);
                EXPECT_NEAR(hy, b.y, 1e-6);
            }
        }
        if (c.kept && drawn.size() == 1 && c.kind == kText)
            EXPECT_EQ(drawn[0].openAsText()->getString(), KvString(u"Gap"));
        // The rows share the draggers model. Without this the next row would count the stroke of
        // this one.
        draggers.openObject(1)->removeAllEntities();
    }
}

// Counts red pixels before and after the markups model is moved into an overlay: hidden behind the
// box in the view itself, drawn whole in the overlay.
TEST_F(KvLmMarkupDraggerTest, MarkupsAreDrawnOverTheGeometryInAnOverlay) {
    // A markup on the plane through the target, inside the first box (a 2-unit cube about the
    // origin): in the view itself the box's top covers it.
    const KvLmModelId markups = db.openObject(1)->createModel(u"Markups", 1, true);
    KvLmEntityPtr m = markups.openObject(1)->appendEntity(u"markup").openObject(1);
    m->setColor(KvLmColorDef(255, 0, 0));
    const KvGePoint3d line[2] = {{-0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}};
    m->appendPolyline(2, line);
    // Renders the device anew on each call, so it sees the views and models as they are at that
    // moment.
    auto redPixels = [&] {
        KvLmGsImage image;
        EXPECT_EQ(KvLmGsRenderer::renderDevice(device, 200, 100, image), 0);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const uint32_t p = image.pixelRGB(x, y);
                // Red is read from the lowest byte. The bounds accept any strong red instead of
                // one exact value, and the comparison adds 1 or 0.
                n += (p & 0xFF) > 200 && ((p >> 8) & 0xFF) < 80 && ((p >> 16) & 0xFF) < 80;
            }
        return n;
    };
    view.openObject(1)->addModel(markups);
    EXPECT_EQ(redPixels(), 0) << "covered by the box in the view itself";

    // The model is moved, not copied: the checks below want it gone from the view and present in
    // the overlay, which has the view as its sibling owner.
    const KvLmGsViewId overlay = KvLmMarkupDragger::showMarkupsOver(view, markups);
    ASSERT_FALSE(overlay.isNull());
    EXPECT_FALSE(view.openObject(0)->hasModel(markups));
    KvLmGsViewPtr o = overlay.openObject(0);
    EXPECT_TRUE(o->hasModel(markups));
    EXPECT_EQ(o->getSiblingOwner(), view);
    EXPECT_EQ(o->getName(), KvString(KvLmMarkupDragger::overlayName()));
    // 1 unit is 50 pixels: the line is drawn whole.
    EXPECT_GE(redPixels(), 45);
    // Asking again gives the existing overlay back, so repeated calls do not pile up views. A null
    // view or a null model gives a null id.
    EXPECT_EQ(KvLmMarkupDragger::showMarkupsOver(view, markups), overlay) << "one overlay";
    EXPECT_TRUE(KvLmMarkupDragger::showMarkupsOver(KvLmGsViewId(), markups).isNull());
    EXPECT_TRUE(KvLmMarkupDragger::showMarkupsOver(view, KvLmModelId()).isNull());
}
