// The view's input and dragger hosting: replacement rules, the middle button, keys, the wheel,
// view activation by double click, the redraw timer and closing.
#include "ViewportFixture.h"

#include <ViewerViewport/KvLmUIBaseDragger.h>
#include <ViewerViewport/KvLmUIOrbitDragger.h>
#include <ViewerViewport/KvLmUIPanDragger.h>

#include <LM_OrreryTools/KvLmExtendedView.h>

#include <QSignalSpy>
#include <QTimer>

#include <string>
#include <vector>

using namespace KvLmDraggerResult;

namespace {
/// Logs the hosting calls it receives as "<name>.<call>(<previous>)".
class RecordingDragger : public KvLmUIBaseDragger {
public:
    // The log is held by reference, so several draggers write into one list and their calls can be
    // compared in the order in which they happened.
    RecordingDragger(std::string name, std::vector<std::string>& log)
        : KvLmUIBaseDragger(KvLmGsDeviceId(), KvLmModelId())
        , m_name(std::move(name))
        , m_log(log) {}
    DraggerResult start(KvLmDraggerPtr previous, KvLmExtendedView* view) override {
        // Stays quiet while startWithCursor runs, so a start that the base class makes from there
        // does not add a second entry. One hosting call then gives one line, such as
        // "N.startWithCursor(C)".
        if (!m_inStartWithCursor)
            m_log.push_back(m_name + ".start(" + nameOf(previous) + ")");
        return KvLmUIBaseDragger::start(std::move(previous), view);
    }
    DraggerResult startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                  KvLmExtendedView* view) override {
        // The previous dragger's name has to be read here, because the pointer is moved into the
        // base call below and is empty afterwards.
        m_log.push_back(m_name + ".startWithCursor(" + nameOf(previous) + ")");
        m_inStartWithCursor = true;
        const DraggerResult r =
            KvLmUIBaseDragger::startWithCursor(std::move(previous), cursor, view);
        m_inStartWithCursor = false;
        return r;
    }
    KvLmDraggerPtr finish(DraggerResult& result) override {
        m_log.push_back(m_name + ".finish");
        return KvLmUIBaseDragger::finish(result);
    }
    bool canFinish() override { return m_canFinish; }
    // Escape reports kNothing whatever m_keyResult holds, so a tool that ends on Escape was ended
    // by the view and not by its own result.
    DraggerResult processEscape() override { return note("escape", kNothing); }
    DraggerResult processDelete() override { return note("delete", m_keyResult); }
    DraggerResult processEnter() override { return note("enter", m_keyResult); }
    DraggerResult processBackspace() override { return note("backspace", m_keyResult); }
    DraggerResult processTextInput(const KvString& text) override {
        return note("text:" + text.toUtf8(), m_keyResult);
    }
    // Gives "none" for a null pointer and "other" for a dragger of a different class, such as the
    // view's select dragger.
    static std::string nameOf(const KvLmDraggerPtr& d) {
        auto* r = dynamic_cast<RecordingDragger*>(d.get());
        return d ? (r ? r->m_name : std::string("other")) : std::string("none");
    }

    bool m_canFinish = true;
    DraggerResult m_keyResult = kNothing;
    QCursor m_ownCursor{Qt::CrossCursor};

protected:
    // Offers m_ownCursor as the dragger's cursor. The keys test gives it a shape that differs from
    // the view's, so applying it would show.
    bool updateCursor() override {
        m_cursor = m_ownCursor;
        return true;
    }

private:
    DraggerResult note(const std::string& what, DraggerResult r) {
        m_log.push_back(m_name + "." + what);
        return r;
    }
    std::string m_name;
    std::vector<std::string>& m_log;
    bool m_inStartWithCursor = false;
};

using Log = std::vector<std::string>;
} // namespace

using ViewInputTest = ViewportFixture;

// Starts N over each arrangement of draggers and compares the calls made, the previous dragger N
// receives and what comes back when N ends. Example: C runs over R. With true, C is finished but
// handed to N, so N returns to C; with false, C is finished and N gets R, so C is gone.
TEST_F(ViewInputTest, DraggerReplacementSuspendsOrReplacesTemporaryTools) {
    struct Case {
        const char* name;
        bool active;   // a dragger C is active
        bool previous; // C has a previous dragger R
        // Passed as the second argument of startDragger. It makes a difference only when C has a
        // previous dragger: a base dragger is handed on without a finish call in both rows.
        bool finishCurrent;
        Log calls; // what starting N does
        const char* handedOn;
    };
    const Case cases[] = {
        {"no active dragger", false, false, true, {"N.start(none)"}, "none"},
        {"base dragger, suspend", true, false, true, {"N.startWithCursor(C)"}, "C"},
        {"base dragger, replace", true, false, false, {"N.startWithCursor(C)"}, "C"},
        {"temporary tool, suspend", true, true, true, {"C.finish", "N.startWithCursor(C)"}, "C"},
        {"temporary tool, replace", true, true, false, {"C.finish", "N.startWithCursor(R)"}, "R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmUIDatabaseInfo info;
        // Never painted: no device and no select dragger, only what the case starts.
        KvLmUIBaseView view(info, m_model, KvLmGsDeviceId(), m_performance, m_grid, m_appearance,
                            m_general, KvString(u"Kestrel Viewer"), nullptr);
        Log log;
        auto r = KvLmDraggerPtr(new RecordingDragger("R", log));
        auto cd = KvLmDraggerPtr(new RecordingDragger("C", log));
        auto n = KvLmDraggerPtr(new RecordingDragger("N", log));
        if (c.previous) {
            // R comes first and has no previous dragger, so starting C hands R on to it, just as
            // the "base dragger, replace" row expects for N. That makes C a temporary tool.
            view.startDragger(r, false);
            view.startDragger(cd, false);
        } else if (c.active) {
            view.startDragger(cd, false);
        }
        // Drops the entries from the setup, so the comparison sees the calls caused by starting N
        // and nothing else.
        log.clear();
        view.startDragger(n, c.finishCurrent);
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(view.activeDragger().get(), n.get());
        EXPECT_EQ(RecordingDragger::nameOf(n->previousDragger()), c.handedOn);

        // N ends: the dragger handed on is active again, restarted without a previous one but
        // still returning where it would have.
        log.clear();
        view.finishActiveDragger();
        if (std::string(c.handedOn) == "none") {
            // Without a dragger to go back to, finishActiveDragger does not even call finish;
            // otherwise the view would be left with no active dragger.
            EXPECT_EQ(log, Log{}) << "a dragger without a previous one stays";
            EXPECT_EQ(view.activeDragger().get(), n.get());
            continue;
        }
        EXPECT_EQ(log, (Log{"N.finish", std::string(c.handedOn) + ".startWithCursor(none)"}));
        EXPECT_EQ(RecordingDragger::nameOf(view.activeDragger()), c.handedOn);
        // Holds for the "temporary tool, suspend" row alone. C was restarted with no previous
        // dragger in the call, yet it must still remember R, so a second finish leads from C to R.
        if (c.finishCurrent && c.previous) {
            EXPECT_EQ(RecordingDragger::nameOf(view.activeDragger()->previousDragger()), "R")
                << "the resumed tool can still finish";
            view.finishActiveDragger();
            EXPECT_EQ(RecordingDragger::nameOf(view.activeDragger()), "R");
        }
    }
}

TEST_F(ViewInputTest, FinishLeavesDraggersThatCannotFinishActive) {
    KvLmUIBaseView& view = makeView();
    Log log;
    // T runs over the select dragger and so has somewhere to return to. Its refusal through
    // canFinish is then the one thing that keeps it active, both for finishActiveDragger and for
    // Escape.
    auto tool = KvLmDraggerPtr(new RecordingDragger("T", log));
    static_cast<RecordingDragger*>(tool.get())->m_canFinish = false;
    view.startDragger(tool, false);
    view.finishActiveDragger();
    EXPECT_EQ(active(), tool.get()) << "canFinish false";
    key(Qt::Key_Escape);
    EXPECT_EQ(active(), tool.get());
    static_cast<RecordingDragger*>(tool.get())->m_canFinish = true;
    key(Qt::Key_Escape);
    EXPECT_EQ(active(), select()) << "Escape finishes a tool with a previous dragger";
    key(Qt::Key_Escape);
    EXPECT_EQ(active(), select()) << "the select dragger stays";
}

// Sends each key to a fresh tool whose result is set by the table. Delete, Backspace, text and
// Enter return that result; Escape ends the tool without needing one.
TEST_F(ViewInputTest, KeysReachTheDraggerAndOnlyRedrawIsAppliedButForEscape) {
    KvLmUIBaseView& view = makeView();
    struct Case {
        const char* name;
        int key;
        const char* text;
        DraggerResult result;
        const char* call;
        bool finishes;
    };
    // The rows pair results with keys that ignore part of them. Backspace and text return kFinish
    // and the tool stays, while Enter with kFinish ends it. kCursorChanged is set in the rows that
    // stay, so a cursor change would be noticed.
    const Case cases[] = {
        {"Delete", Qt::Key_Delete, "", kCursorChanged | kRedraw, "T.delete", false},
        {"Backspace", Qt::Key_Backspace, "", kCursorChanged | kFinish, "T.backspace", false},
        {"text", Qt::Key_A, "a", kCursorChanged | kFinish, "T.text:a", false},
        {"Enter without Finish", Qt::Key_Return, "", kCursorChanged | kRedraw, "T.enter", false},
        {"Enter with Finish", Qt::Key_Enter, "", kFinish, "T.enter", true},
        {"Escape", Qt::Key_Escape, "", kNothing, "T.escape", true},
    };
    QSignalSpy escapes(&view, &KvLmUIBaseView::escPressedSg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        auto tool = KvLmDraggerPtr(new RecordingDragger("T", log));
        auto* t = static_cast<RecordingDragger*>(tool.get());
        t->m_keyResult = c.result;
        t->m_ownCursor = QCursor(Qt::CrossCursor);
        view.startDragger(tool, false);
        // Set after the tool has started, so the view shows a hand while the tool's own cursor is
        // a cross. If the key's result were applied in full, the shape checked below would be the
        // cross.
        view.setCursor(Qt::PointingHandCursor);
        log.clear();
        key(c.key, QString::fromLatin1(c.text));
        ASSERT_FALSE(log.empty());
        // Looks at the first entry because a key that ends the tool logs its finish after the key
        // call.
        EXPECT_EQ(log.front(), c.call);
        EXPECT_EQ(active() == select(), c.finishes);
        if (!c.finishes) {
            EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor) << "bit 1 is not applied";
            // Ends the surviving tool, so the next case starts over the select dragger again.
            // These presses also count towards the signal total at the end.
            key(Qt::Key_Escape);
        }
        ASSERT_EQ(active(), select());
    }
    // Four cases leave the tool active and send one Escape each to clean up, and the Escape case
    // sends its own: 4 + 1 = 5. Enter with kFinish needs none.
    EXPECT_EQ(escapes.count(), 5);
}

// Pans, then orbits with Shift held, and checks the camera, the markups and the return to the
// select dragger after each. The pan has to come first, because the orbit's press changes the
// markups that the pan must leave alone.
TEST_F(ViewInputTest, MiddleButtonPansWithoutAndOrbitsWithAModifier) {
    // A saved markup and an unsaved one: the orbit hides the first and drops the second.
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmModelId markups = db->createModel(u"$KESTREL_LMVIEWER_MARKUPS", 1);
    const KvLmEntityId saved = markups.openObject(1)->appendEntity(u"My view");
    markups.openObject(1)->appendEntity(u"$MarkupTempEntity");
    KvLmUIBaseView& view = makeView();
    const QPoint from(200, 150), to(260, 120);

    // The world point under the press. A pan has to carry it along, so after the drag it must lie
    // within half a device pixel of the release point.
    const KvGePoint3d grabbed = worldAt(devicePx(from).x(), devicePx(from).y());
    const KvLmViewCamera before = camera();
    press(Qt::MiddleButton, from);
    EXPECT_NE(dynamic_cast<KvLmUIPanDragger*>(active()), nullptr);
    move(to, Qt::MiddleButton);
    release(Qt::MiddleButton, to);
    EXPECT_EQ(active(), select()) << "the release resumes the select dragger";
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    const QPointF now = pixelOf(grabbed);
    EXPECT_NEAR(now.x(), devicePx(to).x(), 0.5);
    EXPECT_NEAR(now.y(), devicePx(to).y(), 0.5);
    EXPECT_EQ(markups.openObject(0)->numEntities(), 2u) << "a pan keeps the markups";

    const KvLmViewCamera panned = camera();
    press(Qt::MiddleButton, from, Qt::ShiftModifier);
    EXPECT_NE(dynamic_cast<KvLmUIOrbitDragger*>(active()), nullptr);
    // Checked before the pointer moves: the press alone removes the temporary markup, taking the
    // count from 2 to 1, and hides the saved one.
    EXPECT_EQ(markups.openObject(0)->numEntities(), 1u);
    EXPECT_EQ(saved.openObject(0)->getVisibility(), KvLmVisibilityDef(false));
    move(to, Qt::MiddleButton, Qt::ShiftModifier);
    release(Qt::MiddleButton, to);
    EXPECT_EQ(active(), select());
    EXPECT_GT((camera().m_position - panned.m_position).length(), 1e-3) << "the camera turned";
    EXPECT_EQ(draggerEntities(), 0u) << "the orbit's cross went with it";
    (void)before;
}

TEST_F(ViewInputTest, MixedButtonsDoNothing) {
    makeView();
    const KvLmViewCamera before = camera();
    // A middle press while the left button is held.
    press(Qt::MiddleButton, QPoint(100, 100), Qt::NoModifier, Qt::LeftButton);
    EXPECT_EQ(active(), select());
    // A left release while the middle button is held leaves the pan running.
    press(Qt::MiddleButton, QPoint(100, 100));
    ASSERT_NE(dynamic_cast<KvLmUIPanDragger*>(active()), nullptr);
    // Only the button that started the pan may end it, so releasing the left one changes nothing
    // here.
    release(Qt::LeftButton, QPoint(100, 100), Qt::MiddleButton);
    EXPECT_NE(dynamic_cast<KvLmUIPanDragger*>(active()), nullptr);
    release(Qt::MiddleButton, QPoint(100, 100));
    EXPECT_EQ(active(), select());
    // The pan was pressed and released on one point, so the camera must not have drifted.
    expectSameCamera(camera(), before, 1e-12);
    // A press outside the active view's viewport is ignored.
    activeView()->setViewport(KvGePoint2d(0, 0), KvGePoint2d(0.5, 1));
    press(Qt::MiddleButton, QPoint(300, 100));
    EXPECT_EQ(active(), select());
}

// Turns the wheel over an off-centre corner and checks the field width and the point under the
// pointer after each step. An off-centre point matters, since zooming about the middle would also
// keep the centre in place.
TEST_F(ViewInputTest, WheelZoomsAboutThePointUnderThePointer) {
    KvLmUIBaseView& view = makeView(400, 300);
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        ASSERT_GT(view.devicePixelRatioF(), 1.0) << "the scaled run scales";
    // A corner of the grid's last cube, away from the centre.
    const QPointF corner = pixelOf(grid().maxPoint());
    // Widget points are whole numbers, so the pointer can miss the corner slightly. The world
    // point is therefore taken back from the pointer's device pixel and not from the corner
    // itself.
    const QPoint pointer = widgetPoint(corner.x(), corner.y());
    const QPointF device = devicePx(pointer);
    const KvGePoint3d under = worldAt(device.x(), device.y());
    struct Step {
        int delta;
        double fieldFactor;
    };
    // The sign of the turn chooses the factor and its size does not count: -240 widens by 1 / 0.9
    // just as -120 does. A field of 100 becomes 90, 81, 90, 100 and then about 111.
    const Step steps[] = {
        {120, 0.9}, {120, 0.9}, {-120, 1 / 0.9}, {-240, 1 / 0.9}, {-120, 1 / 0.9}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.delta);
        const double field = camera().m_fieldWidth;
        wheel(pointer, s.delta);
        EXPECT_NEAR(camera().m_fieldWidth, field * s.fieldFactor, 1e-9 * field);
        const QPointF p = pixelOf(under);
        EXPECT_NEAR(p.x(), device.x(), 0.5);
        EXPECT_NEAR(p.y(), device.y(), 0.5);
    }
    // Touchpad phase events (no vertical turn) and horizontal turns do nothing.
    const KvLmViewCamera before = camera();
    // Compared with a tolerance of zero below, so these events must leave the camera untouched and
    // not merely set it to nearly the same values.
    wheel(pointer, 0);
    wheel(pointer, 120, Qt::Horizontal);
    expectSameCamera(camera(), before, 0.0);

    // While the orbit dragger exists the wheel keeps the rotation centre in place.
    view.runNavigationAction(1);
    const KvGePoint3d centre = view.rotationCenter();
    const QPointF centrePixel = pixelOf(centre);
    wheel(pointer, 120);
    wheel(pointer, -240);
    EXPECT_EQ(view.rotationCenter(), centre);
    EXPECT_NEAR(pixelOf(centre).x(), centrePixel.x(), 0.5);
    EXPECT_NEAR(pixelOf(centre).y(), centrePixel.y(), 0.5);
}

// Tries two double clicks that must change nothing, then one in the other view. The signal count
// stays 0 for the first two, so the later count of 1 belongs to the real switch.
TEST_F(ViewInputTest, DoubleClickActivatesAnotherViewOfTheDevice) {
    // A device with two views side by side, borders shown; the right one shows another model.
    const KvLmModelId other = m_db.openObject(1)->createModel(u"Other", 0);
    const auto [device, left, right] = twoViews(0.9, other);
    left.openObject(1)->setBorderVisible(true);
    right.openObject(1)->setBorderVisible(true);
    KvLmUIBaseView& view = makeView(400, 300, device);
    ASSERT_EQ(view.activeViewId(), left);
    QSignalSpy changed(&view, &KvLmUIBaseView::activeViewChangedSg);
    QSignalSpy escapes(&view, &KvLmUIBaseView::escPressedSg);
    auto doubleClick = [&](const QPoint& p) {
        mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, p, Qt::LeftButton);
    };

    doubleClick(QPoint(100, 150));
    EXPECT_EQ(changed.count(), 0) << "the active view: nothing";
    doubleClick(QPoint(300, 10));
    EXPECT_EQ(changed.count(), 0) << "outside every viewport: nothing";

    doubleClick(QPoint(300, 150));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(view.activeViewId(), right);
    // The active view is marked by its border: width 3 and its own colour, while the view that
    // lost the activation goes back to width 1 in black.
    EXPECT_EQ(right.openObject(0)->getBorderWidth(), 3);
    EXPECT_EQ(right.openObject(0)->getBorderColor(), KvLmColorDef(80, 75, 171));
    EXPECT_EQ(left.openObject(0)->getBorderWidth(), 1);
    EXPECT_EQ(left.openObject(0)->getBorderColor(), KvLmColorDef(0, 0, 0));
    // Both start as true, so the false values for the left view must have been written by the
    // call. They then enter the second call as false, which proves the true values for the right
    // view in the same way.
    bool axes = true, cube = true;
    KvLmGsRenderer::getViewDecorations(left, axes, cube);
    EXPECT_FALSE(axes);
    EXPECT_FALSE(cube);
    KvLmGsRenderer::getViewDecorations(right, axes, cube);
    EXPECT_TRUE(axes);
    EXPECT_TRUE(cube);
    // Switching views emits the Escape signal once, though no key was pressed.
    EXPECT_EQ(escapes.count(), 1);
    EXPECT_EQ(view.selectDragger()->modelId(), other) << "the select dragger follows the view";
}

TEST_F(ViewInputTest, AViewCubeClickPlaysItsStandardViewInsteadOfSelecting) {
    KvLmUIBaseView& view = makeView(400, 300);
    KvLmExtendedView* ev = view.activeExtendedView();
    ASSERT_TRUE(ev->isViewCubeShown());
    // Set without animation, so the cube already stands in its final position when the hit point
    // is worked out below.
    ev->setStandardView(KvLmStandardView::kSWIsometric, false);
    // From the south-west the front face lies below and right of the cube's centre.
    const QPoint front(400 - KvLmGsRenderer::kViewCubeMargin + 8,
                       KvLmGsRenderer::kViewCubeMargin + 14);
    // Makes sure the point hits the front face; the checks after the press mean nothing if it
    // misses.
    ASSERT_EQ(ev->viewCubeHoverTest(front.x(), front.y()), KvLmStandardView::kFront);
    move(front);
    press(Qt::LeftButton, front);
    EXPECT_EQ(view.currentAnimation(), ev->getAnimation());
    // State 0 shows that the cube consumed the press before it reached the dragger. Under the pan
    // tool further down, the same press brings the active dragger to state 1.
    EXPECT_EQ(select()->state(), 0) << "the select dragger saw no press";
    release(Qt::LeftButton, front);
    EXPECT_EQ(pumpAnimation(), KvLmExtendedView::animationSteps());
    const KvLmViewCamera cam = camera();
    // In the front view the eye looks from the negative y side, so the unit vector from target to
    // position has y = -1.
    EXPECT_NEAR((cam.m_position - cam.m_target).normal().y, -1.0, 1e-9);
    EXPECT_EQ(ev->getStandardView(), KvLmStandardView::kFront);

    // Under a tool the cube takes no clicks: the tool gets the press.
    view.runNavigationAction(0);
    press(Qt::LeftButton, front);
    EXPECT_EQ(view.currentAnimation(), nullptr);
    EXPECT_EQ(active()->state(), 1);
    release(Qt::LeftButton, front);
}

// Pressing keeps a running animation and the first move stops it. A pan also releases it at once,
// while under an orbit the view lets go of it at the next paint, after which the camera must stay
// where the drag left it.
TEST_F(ViewInputTest, GrabbingTheSceneStopsACameraAnimation) {
    KvLmUIBaseView& view = makeView();
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool atOnce; // the move itself lets the animation go; else the next paint does
    };
    const Case cases[] = {{"pan", Qt::NoModifier, true}, {"orbit", Qt::ShiftModifier, false}};
    int index = KvLmStandardView::kSWIsometric;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index moves on with each case, so the second one turns to a different standard view
        // and has a way to animate.
        view.setStandardView(index++, true);
        view.repaintNow();
        ASSERT_NE(view.currentAnimation(), nullptr);
        press(Qt::MiddleButton, QPoint(200, 150), c.modifiers);
        EXPECT_NE(view.currentAnimation(), nullptr) << "the press alone keeps it";
        move(QPoint(230, 170), Qt::MiddleButton, c.modifiers);
        EXPECT_FALSE(view.activeExtendedView()->getAnimation()->isRunning());
        EXPECT_EQ(view.currentAnimation() == nullptr, c.atOnce);
        const KvLmViewCamera held = camera();
        // One paint lets go of a stopped animation and a second one shows that no further step is
        // played. Both must leave the camera exactly as held.
        view.repaintNow();
        EXPECT_EQ(view.currentAnimation(), nullptr);
        view.repaintNow();
        expectSameCamera(camera(), held, 0.0);
        release(Qt::MiddleButton, QPoint(230, 170));
    }
}

TEST_F(ViewInputTest, PanChosenOverAToolReturnsToTheSelectDragger) {
    KvLmUIBaseView& view = makeView();
    Log log;
    auto tool = KvLmDraggerPtr(new RecordingDragger("M", log));
    view.startDragger(tool, false); // a tool over the select dragger, as measuring is
    ASSERT_EQ(tool->previousDragger().get(), select());
    log.clear();
    // This is the "temporary tool, replace" rule from the first test: M is finished, and the pan
    // receives the select dragger instead of M. Escape therefore skips M.
    view.runNavigationAction(0);
    EXPECT_EQ(log, Log{"M.finish"});
    ASSERT_NE(dynamic_cast<KvLmUIPanDragger*>(active()), nullptr);
    EXPECT_EQ(active()->previousDragger().get(), select());
    key(Qt::Key_Escape);
    EXPECT_EQ(active(), select());
    EXPECT_EQ(log, Log{"M.finish"}) << "the replaced tool stays ended";
}

TEST_F(ViewInputTest, ATimedRedrawDraggerGetsOneTimerUntilItFinishes) {
    KvLmUIBaseView& view = makeView();
    auto timers = [&] {
        // Counts the view's active timers by their interval of 400, which is what this tool's
        // m_redraw of 5 leads to.
        int n = 0;
        for (QTimer* t : view.findChildren<QTimer*>())
            n += t->interval() == 400 && t->isActive();
        return n;
    };
    Log log;
    auto tool = KvLmDraggerPtr(new RecordingDragger("T", log));
    tool->m_redraw = 5;
    view.startDragger(tool, false);
    // Painting twice shows that a later frame does not add a second timer.
    view.repaintNow();
    view.repaintNow();
    EXPECT_EQ(timers(), 1);
    view.finishActiveDragger();
    // Carries out pending deleteLater calls now. No event loop is running here that would do it,
    // and a timer awaiting deletion is still a child of the view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(timers(), 0);
}

TEST_F(ViewInputTest, APendingDeviceIsRefreshedOncePerSecondUntilItStops) {
    KvLmUIBaseView& view = makeView();
    EXPECT_FALSE(view.autoUpdateTimer().isActive()) << "a full frame owes nothing";
    // Frames under a rate nothing keeps to are quick ones, each owing a full frame.
    activeView()->beginFixedFrameRate(1e9);
    view.repaintNow();
    ASSERT_TRUE(view.autoUpdateTimer().isActive());
    EXPECT_EQ(view.autoUpdateTimer().interval(), 1000);
    for (int i = 0; i < 3; ++i) {
        // Calls the timer's slot by name, so the test need not wait a second for each round. The
        // slot must stay reachable through Qt's meta-object for this to work.
        QMetaObject::invokeMethod(&view, "autoUpdateTimeout");
        EXPECT_TRUE(view.autoUpdateTimer().isActive()) << "still pending: once more in a second";
    }
    activeView()->endFixedFrameRate();
    QMetaObject::invokeMethod(&view, "autoUpdateTimeout");
    EXPECT_FALSE(view.autoUpdateTimer().isActive()) << "the full frame came: it stops";
    EXPECT_EQ(KvLmGsRenderer::getLastFrameQuality(view.deviceId()), 0);
}

TEST_F(ViewInputTest, ClosingWhileRotatingStopsEverythingFirst) {
    KvLmUIBaseView& view = makeView();
    // The orbit tool sits over the select dragger, so closing has two draggers to finish as well
    // as the rotation started next.
    view.runNavigationAction(1); // a tool over the select dragger
    view.runNavigationAction(7);
    ASSERT_TRUE(view.rotating());
    for (int i = 0; i < 3; ++i)
        view.repaintNow();
    ASSERT_NE(view.currentAnimation(), nullptr);
    QSignalSpy cleared(&view, &KvLmUIBaseView::clearHiddenNodesMapSg);
    QSignalSpy closed(&view, &KvLmUIBaseView::closeView);
    QSignalSpy stopped(&view, &KvLmUIBaseView::resetRotatingBtnSg);
    view.close();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(view.rotating());
    EXPECT_EQ(view.currentAnimation(), nullptr);
    EXPECT_FALSE(view.activeDragger()) << "every dragger finished";
    EXPECT_EQ(view.selectDragger(), nullptr);
    EXPECT_EQ(draggerEntities(), 0u);
    // Whatever was queued finds nothing to touch.
    view.repaintNow();
    // The condition never holds, so this simply processes events for 50 ms. A timer or queued call
    // that outlived the close would run here.
    waitUntil([] { return false; }, 50);
}
