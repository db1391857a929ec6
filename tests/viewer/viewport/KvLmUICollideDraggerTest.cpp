// The collide tool and the axis controls: shell-only picks, copies under the arrows, drags that
// light what the copies meet, the reported pairs, Escape restoring exactly, the wireframe
// refusal and the end of the tool on a view switch; the controls' scale, drags and hover.
#include "SelectionFixture.h"
#include "ThreeBoxesFixture.h"

#include <ViewerViewport/KvLmUIAxisControl.h>
#include <ViewerViewport/KvLmUICollideDragger.h>
#include <ViewerViewport/KvLmUIContrastHighlight.h>

#include <QLabel>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using CollideDraggerTest = SelectionFixture;

namespace {
// Gives null when the active dragger is some other tool. The pointer is only borrowed from the
// view, so it must not be used once Escape, a view switch or another tool has ended this one.
KvLmUICollideDragger* collideOf(KvLmUIBaseView& view) {
    return dynamic_cast<KvLmUICollideDragger*>(view.activeDragger().get());
}
} // namespace

// Runs the tool once from start to Escape with one source of each kind: a whole entity, which gets
// the X-ray style, and a single geometry, which gets faded. Both start with a look of their own,
// so restoring a default instead of the saved value would show.
TEST_F(CollideDraggerTest, ShellsOnlyAndTheFirstEnterPlacesCopies) {
    KvLmEntityId line = m_model.openObject(1)->appendEntity(u"line");
    // The line runs along y = 2, clear of the box tops, so the click at (2.5, 2.0) below can hit
    // nothing but it.
    const KvGePoint3d pts[2] = {{0, 2, 1}, {5, 2, 1}};
    line.openObject(1)->appendPolyline(2, pts);
    KvLmEntityId dots = m_model.openObject(1)->appendEntity(u"dots");
    KvLmGeometryDataId dotShell =
        appendBoxShell(dots.openObject(1), KvGePoint3d(6, 0, 0), KvGePoint3d(7, 1, 1));
    dotShell.openAsShell()->setShowVertices(true, 3);
    // The source had a style and a transparency of its own, which Escape gives back.
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmVisualStyleId sketchy = db->findVisualStyle(u"Sketchy");
    m_boxes[0].openObject(1)->setVisualStyle(sketchy);
    m_shells[1].openObject()->setTransparency(KvLmTransparencyDef(0.3));
    makeView();
    ASSERT_TRUE(m_view->startCollideDragger());
    KvLmUICollideDragger* c = collideOf(*m_view);
    ASSERT_TRUE(c);
    EXPECT_FALSE(m_view->startCollideDragger()) << "already running";

    // Enter with nothing selected leaves the tool ready.
    key(Qt::Key_Return);
    EXPECT_FALSE(c->movingSet());
    // The states seen in these tests are 0 while the tool waits for a selection, 1 once the copies
    // stand under the arrows, and 2 while an arrow is dragged.
    EXPECT_EQ(c->collideState(), 0);

    // Two picks that must be refused: the line, which has no shell, and the shell that shows its
    // vertices. Each gives exactly one warning and leaves the selection empty.
    for (const QPoint& p : {at(2.5, 2.0), at(6.5, 0.5)}) {
        m_prompts.messages.clear();
        click(p);
        ASSERT_EQ(m_prompts.messages.size(), 1u);
        EXPECT_EQ(m_prompts.messages[0].title, "Warning");
        EXPECT_EQ(m_prompts.messages[0].text, "Any shell was not selected or selected shells have "
                                              "show only vertices property.");
        EXPECT_FALSE(c->selectionSet() && !c->selectionSet()->isEmpty());
    }
    m_prompts.messages.clear();
    click(boxTop(0));
    EXPECT_TRUE(m_prompts.messages.empty());
    // The second source as a geometry, added with Ctrl at the geometry level.
    m_prompts.menuAnswers = {QStringLiteral("Selection level/Geometry")};
    rightClick(at(1.5, 2.0));
    click(boxTop(0));
    // Without Ctrl the second click would replace the first item. With it the set grows to two.
    click(boxTop(1), Qt::ControlModifier);
    ASSERT_TRUE(c->selectionSet());
    EXPECT_EQ(c->selectionSet()->numItems(), 2u);

    // An entity selected as a whole (in an explorer): X-ray and a "_copy" twin; a geometry
    // added with Ctrl: faded.
    c->releaseSelectionSet();
    // This stands in for a selection made outside the view. The tool's own set was released first,
    // so the two items counted below are the whole box and the geometry added to it.
    KvLmSelectionSetPtr explorer = KvLmSelectionSet::createObject();
    explorer->append(m_boxes[0]);
    m_view->setSelectionSet(explorer);
    click(boxTop(1), Qt::ControlModifier);
    ASSERT_EQ(c->selectionSet()->numItems(), 2u);
    key(Qt::Key_Return);
    EXPECT_EQ(c->collideState(), 1);
    ASSERT_TRUE(c->movingSet());
    EXPECT_EQ(c->movingSet()->numItems(), 2u);
    EXPECT_EQ(m_boxes[0].openObject(0)->getVisualStyle(), c->xrayStyleId());
    // The shell began at 0.3. The tool fades it to 0.75 and must remember the old value, which the
    // check after Escape asks for.
    EXPECT_NEAR(m_shells[1].openObject()->getTransparency().getValue(), 0.75, 1e-9);
    KvLmModelPtr collide = c->collideModelId().openObject(0);
    std::vector<QString> names;
    for (KvLmEntityIterator it = collide->getEntitiesIterator(); !it.done(); it.step())
        names.push_back(QString::fromUtf16(it.current().openObject(0)->getName().c_str()));
    // The copied geometry goes into the shared entity "TempCollideModel", while a whole entity
    // gets a twin of its own. That makes two entities for two sources, and a source left behind
    // from an earlier pick would add a third name.
    EXPECT_EQ(names, (std::vector<QString>{"TempCollideModel", "box0_copy"}));
    // Arrows at the centre of the whole entities only.
    EXPECT_TRUE(c->axisControl().created());
    // 0.5 is the centre of box 0 alone. If the geometry of box 1 counted too, the centre would
    // move towards that box.
    EXPECT_NEAR(c->axisControl().origin().x, 0.5, 1e-9);
    EXPECT_NEAR(c->axisControl().origin().y, 0.5, 1e-9);
    EXPECT_NEAR(c->axisControl().origin().z, 0.5, 1e-9);

    // Escape restores exactly what the sources had and empties the tool's model.
    QSignalSpy cleared(c, &KvLmUICollideDragger::clearCollisionResultsSg);
    key(Qt::Key_Escape);
    EXPECT_EQ(m_view->activeDragger().get(), m_view->selectDragger()) << "the tool ended";
    EXPECT_EQ(m_boxes[0].openObject(0)->getVisualStyle(), sketchy);
    EXPECT_NEAR(m_shells[1].openObject()->getTransparency().getValue(), 0.3, 1e-9);
    EXPECT_GE(cleared.count(), 1);
}

// Goes through a complete drag: place the copy, press Enter too early, hover the arrow, press,
// move, release, and press Enter again for the report.
TEST_F(CollideDraggerTest, DraggingTheCopyLightsWhatItMeetsAndEnterReports) {
    makeView();
    ASSERT_TRUE(m_view->startCollideDragger());
    KvLmUICollideDragger* c = collideOf(*m_view);
    click(boxTop(0));
    key(Qt::Key_Return);
    ASSERT_EQ(c->collideState(), 1);
    QSignalSpy reported(c, &KvLmUICollideDragger::onDraggerCollideSg);
    key(Qt::Key_Return);
    EXPECT_EQ(reported.count(), 0) << "nothing to report before a drag";

    // The red arrow: hover it, press, drag right by 1.5 units into the middle box.
    KvLmUIAxisControl& axis = c->axisControl();
    const KvLmEntityId x = axis.partNamed("X");
    // The arrows are 75 pixels long, so 75 / pixelsPerUnit is their length in world units and half
    // of it is the middle of the shaft. At 50 pixels per unit that is 1.5 units, which puts the
    // point at x = 0.5 + 0.75 = 1.25.
    QPoint shaft = at(0.5 + 0.5 * 75.0 / m_view->openActiveView()->pixelsPerUnit({}), 0.5);
    // The hover can't be left out: a press takes hold of the part that is highlighted, and without
    // one a drag moves nothing.
    hover(shaft);
    ASSERT_EQ(axis.highlighted(), x);
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, shaft);
    EXPECT_EQ(c->collideState(), 2);
    // The pixel distance between the two box tops. Dragging by it carries the arrows from x = 0.5
    // to 2.5, which is checked after the release.
    const int dx = boxTop(1).x() - boxTop(0).x();
    // Moves in four steps, as a hand would. Multiplying before dividing makes the last step land
    // on dx exactly: for dx = 10 the offsets are 2, 5, 7 and 10.
    for (int i = 1; i <= 4; ++i)
        moveHeld(shaft + QPoint(dx * i / 4, 0));
    EXPECT_TRUE(lit(m_boxes[1])) << "the middle box is met";
    // The copy starts out exactly inside its source, so the source has to be left out of the test
    // for collisions or it would light up in every drag.
    EXPECT_FALSE(lit(m_boxes[0])) << "never its own source";
    ASSERT_TRUE(c->withWhomResult());
    EXPECT_EQ(c->withWhomResult()->numItems(), 1u);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, shaft + QPoint(dx, 0));
    EXPECT_EQ(c->collideState(), 1);
    EXPECT_NEAR(axis.origin().x, 2.5, 0.05) << "the arrows moved with the copy";

    key(Qt::Key_Return);
    ASSERT_EQ(reported.count(), 1);
    // The first argument holds the moved side and the second what it met. value() gives a null
    // pointer if the signal carries another type, and the lines below would then fail.
    const auto who = reported[0][0].value<KvLmCollidedResultPtr>();
    const auto with = reported[0][1].value<KvLmCollidedResultPtr>();
    ASSERT_EQ(with->numItems(), 1u);
    EXPECT_EQ(with->items()[0].m_entity, m_boxes[1]);
    EXPECT_EQ(who->numItems(), 1u);

    key(Qt::Key_Escape);
    EXPECT_EQ(litCount(), 0u) << "nothing stays lit";
}

// Starts the tool on top of an existing selection. Usable shells are copied at once, without a
// first Enter, while an empty or unusable selection leaves the tool waiting and raises no warning.
TEST_F(CollideDraggerTest, ASelectionMadeBeforeTheToolIsMovedAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> select; // before the tool starts
        bool copies;
    };
    const Case cases[] = {
        {"clicked with the select tool", [this] { click(boxTop(0)); }, true},
        {"chosen in an explorer",
         [this] {
             KvLmSelectionSetPtr chosen = KvLmSelectionSet::createObject();
             chosen->append(m_boxes[0]);
             m_view->setSelectionSet(chosen);
         },
         true},
        {"nothing", [] {}, false},
        {"a line only",
         [this] {
             // The line stays in the model for the rest of the test, so this case comes last and
             // the others run without it.
             KvLmEntityId line = m_model.openObject(1)->appendEntity(u"line");
             const KvGePoint3d pts[2] = {{0, 2, 1}, {5, 2, 1}};
             line.openObject(1)->appendPolyline(2, pts);
             KvLmSelectionSetPtr chosen = KvLmSelectionSet::createObject();
             chosen->append(line);
             m_view->setSelectionSet(chosen);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeView();
        // Called after makeView, since the selection is made in the new view, and before the tool
        // starts, since that is the order under test.
        c.select();
        // Drops any messages from making the selection, so the check below counts only those
        // raised by starting the tool.
        m_prompts.messages.clear();
        ASSERT_TRUE(m_view->startCollideDragger());
        KvLmUICollideDragger* tool = collideOf(*m_view);
        ASSERT_TRUE(tool);
        EXPECT_TRUE(m_prompts.messages.empty()) << "no warning before the user asked anything";
        if (!c.copies) {
            EXPECT_EQ(tool->collideState(), 0);
            EXPECT_FALSE(tool->movingSet());
            EXPECT_TRUE(m_view->toolPrompt().contains("click the objects"))
                << m_view->toolPrompt().toStdString();
            // Ends the waiting tool, so the next case begins from a view without one.
            key(Qt::Key_Escape);
            continue;
        }
        // The copy stands under the arrows at the box's centre.
        ASSERT_EQ(tool->collideState(), 1);
        ASSERT_TRUE(tool->movingSet());
        EXPECT_EQ(tool->movingSet()->numItems(), 1u);
        EXPECT_TRUE(tool->axisControl().created());
        EXPECT_NEAR(tool->axisControl().origin().x, 0.5, 1e-9);
        EXPECT_NEAR(tool->axisControl().origin().y, 0.5, 1e-9);
        EXPECT_TRUE(m_view->toolPrompt().contains("drag an arrow"))
            << m_view->toolPrompt().toStdString();
        // Dragged into the middle box, the copy meets it, and Enter reports the pair.
        QSignalSpy reported(tool, &KvLmUICollideDragger::onDraggerCollideSg);
        // The middle of the red arrow's shaft, found as in
        // DraggingTheCopyLightsWhatItMeetsAndEnterReports.
        const QPoint shaft =
            at(0.5 + 0.5 * 75.0 / m_view->openActiveView()->pixelsPerUnit({}), 0.5);
        hover(shaft);
        ASSERT_EQ(tool->axisControl().highlighted(), tool->axisControl().partNamed("X"));
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, shaft);
        const int dx = boxTop(1).x() - boxTop(0).x();
        for (int i = 1; i <= 4; ++i)
            moveHeld(shaft + QPoint(dx * i / 4, 0));
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, shaft + QPoint(dx, 0));
        EXPECT_TRUE(lit(m_boxes[1]));
        key(Qt::Key_Return);
        ASSERT_EQ(reported.count(), 1);
        const auto with = reported[0][1].value<KvLmCollidedResultPtr>();
        ASSERT_EQ(with->numItems(), 1u);
        EXPECT_EQ(with->items()[0].m_entity, m_boxes[1]);
        key(Qt::Key_Escape);
        EXPECT_TRUE(m_view->toolPrompt().isEmpty()) << "the prompt goes with the tool";
        // Box 0 was selected before the tool started. Escape has to take away the tool's own
        // highlights, such as the one on box 1, and still bring this one back.
        EXPECT_TRUE(lit(m_boxes[0])) << "the selection from before shows as it was";
        EXPECT_FALSE(lit(m_boxes[1]));
    }
}

// Follows the prompt through the states, comparing whole sentences because each one names the next
// key or click. A change of wording in the tool has to be made here as well.
TEST_F(CollideDraggerTest, ThePromptSaysWhatTheToolWaitsFor) {
    makeView();
    ASSERT_TRUE(m_view->startCollideDragger());
    EXPECT_EQ(m_view->toolPrompt(),
              "Collide: click the objects to move (Ctrl adds more), then press Enter.");
    click(boxTop(0));
    EXPECT_EQ(m_view->toolPrompt(),
              "Collide: press Enter to place movable copies of the selected objects.");
    key(Qt::Key_Return);
    EXPECT_EQ(m_view->toolPrompt(), "Collide: drag an arrow to move the copies; Enter lists the "
                                    "collisions, Escape ends the tool.");
    key(Qt::Key_Escape);
    EXPECT_EQ(m_view->toolPrompt(), QString());
    // Another tool in its place takes the prompt away too.
    ASSERT_TRUE(m_view->startCollideDragger());
    EXPECT_FALSE(m_view->toolPrompt().isEmpty());
    // The tool isn't ended by Escape this time but pushed aside by a navigation action, and the
    // prompt must go on that path too.
    m_view->runNavigationAction(0);
    EXPECT_EQ(m_view->toolPrompt(), QString());
}

namespace {
/// The box around the pixels in which two frames of one size clearly differ (null when none
/// do); shading varies by a few levels from frame to frame.
QRect differing(const KvLmGsImage& a, const KvLmGsImage& b) {
    // Starts as a null rectangle. Uniting a null rectangle with a pixel gives just that pixel, so
    // the box grows from the first difference found, and two equal frames return null.
    QRect box;
    // Both images are read with the size of a, so b must not be smaller.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const uint32_t p = a.pixelRGB(x, y), q = b.pixelRGB(x, y);
            // The largest difference over the three channels. Taking the maximum rather than the
            // sum keeps small shading changes from adding up past the limit: 20 in each channel
            // stays at 20.
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most,
                                std::abs(FramePixels::channel(p, c) - FramePixels::channel(q, c)));
            if (most > 48)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}
} // namespace

// Finds out where the overlays really are by comparing frames, so the test holds no layout numbers
// and still works when an overlay changes its size or corner. The narrow view is the harder case,
// as it leaves the prompt less room.
TEST_F(CollideDraggerTest, ThePromptCoversNeitherTheFrameRateNorTheViewCube) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"a wide view", 900, 500}, {"a narrow view", 360, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeView(c.width, c.height);
        // Lets a running camera animation finish, because a moving scene would show up as a
        // difference between the frames. The limit of 100 keeps the test from hanging if it
        // doesn't end.
        for (int i = 0; i < 100 && m_view->currentAnimation(); ++i)
            m_view->repaintNow();
        ASSERT_TRUE(m_general.enableFps && m_general.enableViewCube) << "shown by default";
        // Each overlay is where the frame changes when it is switched off.
        auto frameNow = [&] {
            m_view->deviceId().openObject(1)->invalidate();
            m_view->repaintNow();
            return FramePixels::lastFrame(m_view->deviceId());
        };
        const KvLmGsImage both = frameNow();
        // The overlays are switched off one after the other, so each pair of frames differs in one
        // thing only: both against noRate shows the rate, noRate against neither shows the cube.
        m_view->deviceId().openObject(1)->setShowFrameRate(false);
        const KvLmGsImage noRate = frameNow();
        m_view->activeExtendedView()->showViewCube(false);
        const KvLmGsImage neither = frameNow();
        // Both overlays go back on before the tool starts, so the prompt finds its place with them
        // present.
        m_view->deviceId().openObject(1)->setShowFrameRate(true);
        m_view->activeExtendedView()->showViewCube(true);
        const QRect rate = differing(both, noRate), cube = differing(noRate, neither);
        ASSERT_FALSE(rate.isNull()) << "the frame rate is drawn";
        ASSERT_FALSE(cube.isNull()) << "the view cube is drawn";

        ASSERT_TRUE(m_view->startCollideDragger());
        auto* prompt = m_view->findChild<QLabel*>(QStringLiteral("ToolPrompt"));
        ASSERT_NE(prompt, nullptr);
        // isVisibleTo asks whether the label would show if the view did, so the check doesn't
        // depend on the view's own window being open.
        ASSERT_TRUE(prompt->isVisibleTo(m_view.get()));
        // The label's geometry is in logical pixels and the frames are in device pixels, so one
        // has to be scaled before they can be compared.
        const double r = std::max(1.0, m_view->devicePixelRatioF());
        const QRect g = prompt->geometry();
        // Position is rounded down and size up, so that a fraction of a pixel isn't lost. At a
        // ratio of 1.25 a left edge of 10 becomes 12 and a width of 101 becomes 127.
        const QRect shown(int(std::floor(g.left() * r)), int(std::floor(g.top() * r)),
                          int(std::ceil(g.width() * r)), int(std::ceil(g.height() * r)));
        auto text = [](const QRect& q) {
            return std::to_string(q.left()) + "," + std::to_string(q.top()) + " " +
                   std::to_string(q.width()) + "x" + std::to_string(q.height());
        };
        SCOPED_TRACE("prompt " + text(shown) + ", frame rate " + text(rate) + ", cube " +
                     text(cube));
        EXPECT_FALSE(shown.intersects(rate)) << "the frame rate stays readable";
        EXPECT_FALSE(shown.intersects(cube)) << "the view cube stays reachable";
        // This comparison uses the unscaled geometry, because the view's size is in logical pixels
        // too.
        EXPECT_TRUE(QRect(QPoint(0, 0), m_view->size()).contains(g)) << "inside the view";
        EXPECT_TRUE(prompt->text().contains(QStringLiteral("click the objects")));
        key(Qt::Key_Escape);
        m_view.reset();
    }
}

// A refused start has to explain itself with one message and leave the view able to start the tool
// later, once the render mode is changed.
TEST_F(CollideDraggerTest, WireframeRefusesAndAViewSwitchEndsTheTool) {
    m_general.renderMode = 1;
    makeView();
    EXPECT_FALSE(m_view->startCollideDragger());
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].title, "Collide: Warning");
    EXPECT_EQ(m_prompts.messages[0].text, "Collide tool can not work in wireframe mode");
    m_view->setRenderMode(4);
    ASSERT_TRUE(m_view->startCollideDragger());
    // Gives 1 when a tool was ended and 0 when none was running, so calling it twice does no harm.
    EXPECT_EQ(m_view->endToolDraggerForViewSwitch(), 1);
    EXPECT_EQ(m_view->activeDragger().get(), m_view->selectDragger());
    EXPECT_EQ(m_view->endToolDraggerForViewSwitch(), 0);
}

// ---- axis controls --------------------------------------------------------------------------

TEST_F(CollideDraggerTest, AxisControlScaleDragsAndHover) {
    // Uses the control by itself, without the collide tool, so its scale, highlight and drag are
    // checked through its own methods.
    makeView();
    KvLmUIAxisControl control;
    // The parent view is set before createAt, since the control takes its scale from that view.
    control.setParentView(activeViewId());
    ASSERT_TRUE(control.createAt(KvGePoint3d(0.5, 0.5, 0.5)));
    EXPECT_TRUE(control.created());
    const double before = control.scale();
    // Zooming in by 2 doubles the pixels per unit, so the scale has to halve for the arrows to
    // look the same: a scale of 1 becomes 0.5.
    m_view->openActiveView()->zoom(2.0);
    control.updateScale();
    EXPECT_NEAR(control.scale(), before / 2.0, 1e-9) << "arrows keep 75 pixels";
    const double once = control.scale();
    // A second update with the same zoom must change nothing. The scale is worked out from the
    // view, not multiplied onto the last value.
    control.updateScale();
    EXPECT_DOUBLE_EQ(control.scale(), once);

    // A drag without a highlighted part does nothing.
    KvGeMatrix3d step;
    control.beginDrag(10, 10);
    EXPECT_FALSE(control.drag(10, 40, step));

    // Hovering "X" then "Y": colours and guides follow.
    const double ppu = m_view->openActiveView()->pixelsPerUnit({});
    // The distance in world units from the origin to a point on a shaft. The scale is part of it
    // because the view was zoomed after the arrows were made.
    const double reach = 0.5 * 75.0 / ppu * control.scale();
    const QPoint onX = at(0.5 + reach, 0.5, 0.5), onY = at(0.5, 0.5 + reach, 0.5);
    // highlightAt and the drag methods take device pixels, while at() gives widget positions, so
    // each point is converted first. Ratios below 1 count as 1.
    auto device = [&](const QPoint& p) {
        return p * (m_view->devicePixelRatioF() > 1 ? m_view->devicePixelRatioF() : 1.0);
    };
    ASSERT_TRUE(control.highlightAt(device(onX).x(), device(onX).y()));
    const KvLmEntityId x = control.partNamed("X"), y = control.partNamed("Y");
    EXPECT_EQ(control.highlighted(), x);
    // The result tells whether the highlight changed, not whether something was hit: the pointer
    // is still on "X" and the answer is false.
    EXPECT_FALSE(control.highlightAt(device(onX).x(), device(onX).y())) << "the same part";
    ASSERT_TRUE(control.highlightAt(device(onY).x(), device(onY).y()));
    // Moving on to "Y" has to give "X" its own red back, otherwise two arrows would look active.
    EXPECT_EQ(x.openObject(0)->getColor(), KvLmColorDef(234, 47, 47));
    EXPECT_EQ(y.openObject(0)->getColor(), KvLmUIAxisControl::highlightColor());
    // The guide line is the second geometry of a part, hence the single step of the iterator. It
    // is visible only while its part is highlighted.
    auto guideShown = [](const KvLmEntityId& e) {
        KvLmGeometryIterator it = e.openObject(0)->getGeometriesIterator();
        it.step();
        return it.current().openObject()->getVisibility() == KvLmVisibilityDef(true);
    };
    EXPECT_FALSE(guideShown(x));
    EXPECT_TRUE(guideShown(y));

    // In a plan view dragging "X" straight up the screen gives an identity step.
    control.setHighlighted(y, false);
    control.setHighlighted(x, true);
    // Leaves nothing highlighted, although "X" was switched on a line earlier. That is why
    // highlightAt on the same arrow reports a change again.
    control.clearHighlight();
    ASSERT_TRUE(control.highlightAt(device(onX).x(), device(onX).y()));
    const QPoint start = device(onX);
    control.beginDrag(start.x(), start.y());
    // Only the movement along the arrow counts. 40 pixels straight up have no share along X and
    // give an identity step, while going 50 pixels to the right as well gives a positive x and
    // still exactly 0 in y.
    ASSERT_TRUE(control.drag(start.x(), start.y() - 40, step));
    EXPECT_TRUE(step.isEqualTo(KvGeMatrix3d::kIdentity));
    ASSERT_TRUE(control.drag(start.x() + 50, start.y() - 40, step));
    EXPECT_GT(step.getTranslation().x, 0.0);
    EXPECT_EQ(step.getTranslation().y, 0.0);
    // Committing moves the origin and the parts.
    const double moved = control.transform().getTranslation().x;
    KvGeExtents3d partBefore, ext;
    x.openObject(0)->getExtents(partBefore);
    control.commitTransform();
    x.openObject(0)->getExtents(ext);
    EXPECT_NEAR(control.origin().x, 0.5 + moved, 1e-9);
    EXPECT_TRUE(control.transform().isEqualTo(KvGeMatrix3d::kIdentity));
    EXPECT_NEAR(ext.minPoint().x, partBefore.minPoint().x + moved, 1e-6);

    // Hide takes the view out of the device and empties the model; the destructor removes both.
    const KvLmGsViewId axisView = control.axisView();
    const KvLmModelId axisModel = control.model();
    control.hide();
    KvLmGsDevicePtr dev = m_view->deviceId().openObject(0);
    bool listed = false;
    for (int i = 0; i < dev->numViews(); ++i)
        listed = listed || dev->viewAt(i) == axisView;
    EXPECT_FALSE(listed);
    EXPECT_EQ(axisModel.openObject(0)->numEntities(), 0u);
    // Made on the heap so that its destructor can be run in the middle of the test. The copied ids
    // outlive it, and opening them afterwards must give null.
    auto temp = std::make_unique<KvLmUIAxisControl>();
    temp->setParentView(activeViewId());
    ASSERT_TRUE(temp->createAt(KvGePoint3d()));
    const KvLmGsViewId v = temp->axisView();
    const KvLmModelId m = temp->model();
    EXPECT_TRUE(v.openObject(0));
    temp.reset();
    EXPECT_FALSE(v.openObject(0));
    EXPECT_FALSE(m.openObject(0));
}

// Checks the mathematics without a view. The axes U = (1, 0, 0) and V = (0, 1, 0) give the normal
// (0, 0, 1), and the centre is at (1, 0, 0).
TEST_F(CollideDraggerTest, RotationControlFormulas) {
    KvLmUIRotationAxisControl control;
    // Fields are set by createRotationAt; without a parent view it still stores the axes.
    EXPECT_FALSE(control.createRotationAt(KvGePoint3d(1, 0, 0), KvGeVector3d(1, 0, 0),
                                          KvGeVector3d(0, 1, 0)));
    KvGeMatrix3d m;
    const KvGeVector3d eye(0, 0, 1);
    // Of the offset (3, 4, 5) only the part along the normal is kept, which leaves a move by (0,
    // 0, 5).
    ASSERT_TRUE(control.dragMatrix("Origin", KvGeVector3d(3, 4, 5), eye, m));
    EXPECT_TRUE(m.isEqualTo(KvGeMatrix3d::translation(KvGeVector3d(0, 0, 5))))
        << "along the normal only";
    // U and V rotate by the offset projected on the screen plane, here along the normal: 0.
    ASSERT_TRUE(control.dragMatrix("U", KvGeVector3d(0, 0, 2), eye, m));
    EXPECT_TRUE(m.isEqualTo(KvGeMatrix3d::kIdentity));
    const KvGeVector3d side(0, 1, 0);
    // Seen from the side, the offset (0, 0, 2) lies in the screen plane and counts in full, so the
    // angle is 2. Pulling "U" turns about V and pulling "V" turns about U. The signs differ so
    // that in both cases the pulled axis turns towards the normal.
    ASSERT_TRUE(control.dragMatrix("U", KvGeVector3d(0, 0, 2), side, m));
    EXPECT_TRUE(
        m.isEqualTo(KvGeMatrix3d::rotation(-2.0, KvGeVector3d(0, 1, 0), KvGePoint3d(1, 0, 0))));
    ASSERT_TRUE(control.dragMatrix("V", KvGeVector3d(0, 0, 2), side, m));
    EXPECT_TRUE(
        m.isEqualTo(KvGeMatrix3d::rotation(2.0, KvGeVector3d(1, 0, 0), KvGePoint3d(1, 0, 0))));
    // A name that isn't a part of the control is refused instead of giving an identity matrix.
    EXPECT_FALSE(control.dragMatrix("W", KvGeVector3d(), eye, m));
}

using CollisionHighlightTest = ThreeBoxesFixture;

// Measures pixels as well as the highlight state, because a box can be registered as lit and still
// look the same if the highlight resembles its own colour.
TEST_F(CollisionHighlightTest, WhatTheCopyMeetsShowsLitWhateverItsColour) {
    // The copy of one box is dragged half way into another; the half of the met box the copy
    // does not cover must look clearly different lit. The default highlight is green.
    struct Case {
        const char* name;
        int source, target;
    };
    const Case cases[] = {{"green met", 0, 1}, {"red met", 1, 0}, {"blue met", 1, 2}};
    // Averages each channel over the rectangle. right() and bottom() of a QRect are the last
    // pixels inside it, so the loops include them. The rectangle must not be empty, as the sums
    // are divided by the pixel count.
    auto meanOf = [](const KvLmGsImage& image, const QRect& r) {
        double sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x, ++n)
                for (int c = 0; c < 3; ++c)
                    sum[c] += FramePixels::channel(image.pixelRGB(x, y), c);
        return std::array<double, 3>{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeBoxesView();
        // The boxes stand 3 units apart with their centres at 0.5, 3.5 and 6.5. A target to the
        // left of its source gives dir = -1, and the whole drag is mirrored.
        const double from = 3.0 * c.source + 0.5, to = 3.0 * c.target + 0.5;
        const double dir = to > from ? 1.0 : -1.0;
        // The far half of the target, seen from the source.
        const QRect half =
            dir > 0 ? topRect(to + 0.1, 0.2, to + 0.4, 0.8) : topRect(to - 0.4, 0.2, to - 0.1, 0.8);
        // Taken before the tool starts, while the target still has its plain colour.
        const std::array<double, 3> unlit = meanOf(frame(), half);

        ASSERT_TRUE(m_view->startCollideDragger());
        auto* collide = dynamic_cast<KvLmUICollideDragger*>(m_view->activeDragger().get());
        ASSERT_NE(collide, nullptr);
        click(at(from, 0.5));
        key(Qt::Key_Return);
        ASSERT_EQ(collide->collideState(), 1);
        const double ppu = m_view->openActiveView()->pixelsPerUnit({});
        const QPoint shaft = at(from + 0.5 * 75.0 / ppu * collide->axisControl().scale(), 0.5, 0.5);
        move(shaft);
        ASSERT_EQ(collide->axisControl().highlighted(), collide->axisControl().partNamed("X"));
        QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, shaft);
        // 2.5 units in pixels, negative for a drag to the left. That is half a unit short of the
        // target's centre, so the copy covers only the near half.
        const int dx = at(from + dir * 2.5, 0.5).x() - at(from, 0.5).x();
        for (int i = 1; i <= 4; ++i)
            move(shaft + QPoint(dx * i / 4, 0), Qt::LeftButton);
        // Asserted before the colours are compared, so a missing collision isn't mistaken for a
        // highlight that is too faint.
        ASSERT_TRUE(
            KvLmGsHighlighter::isHighlighted(m_view->activeViewId(), m_boxes[size_t(c.target)]));
        const std::array<double, 3> lit = meanOf(frame(), half);
        // The straight-line distance between the two mean colours in RGB space, where black and
        // white are about 441 apart.
        const double distance = std::sqrt((lit[0] - unlit[0]) * (lit[0] - unlit[0]) +
                                          (lit[1] - unlit[1]) * (lit[1] - unlit[1]) +
                                          (lit[2] - unlit[2]) * (lit[2] - unlit[2]));
        EXPECT_GT(distance, 120.0) << "unlit " << unlit[0] << " " << unlit[1] << " " << unlit[2]
                                   << ", lit " << lit[0] << " " << lit[1] << " " << lit[2];
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, shaft + QPoint(dx, 0));
        key(Qt::Key_Escape);
        // Escape has to remove the collision highlight from the view, not just end the tool.
        EXPECT_EQ(KvLmGsHighlighter::numHighlighted(m_view->activeViewId()), 0u);
        // The device's list of highlight styles is as it was once the tool is gone.
        m_view.reset();
        EXPECT_TRUE(m_device.openObject(0)->getHighlightStyles().empty());
    }
}

// The first part pins the entry chosen for a few colours. The second checks the rule behind the
// choice over the whole colour range.
TEST(ContrastHighlight, EveryColourGetsAFarPaletteEntry) {
    struct Case {
        const char* name;
        uint32_t rgb;
        int index;
    };
    // Colours are packed with red in the lowest byte, which is why 0x0000E5 is the red case and
    // 0xFF0000 the blue one.
    const Case cases[] = {{"green", 0x00E500u, 0},
                          {"red", 0x0000E5u, 2},
                          {"blue", 0xFF0000u, 1},
                          {"magenta", 0xFF00FFu, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KvLmUIContrastHighlight::contrastIndexFor(c.rgb), c.index);
    }
    // Whatever the colour, the chosen entry lies at least 180 away (of 441 at most).
    for (uint32_t r = 0; r < 256; r += 15)
        for (uint32_t g = 0; g < 256; g += 15)
            for (uint32_t b = 0; b < 256; b += 15) {
                // Steps of 15 reach both 0 and 255 and give 18 values a channel, so 18 * 18 * 18 =
                // 5832 colours are tried.
                const uint32_t rgb = r | g << 8 | b << 16;
                const uint32_t p = KvLmUIContrastHighlight::palette()[size_t(
                    KvLmUIContrastHighlight::contrastIndexFor(rgb))];
                double d = 0;
                for (int c = 0; c < 3; ++c) {
                    // The channels become doubles before the subtraction, so a palette value below
                    // the colour's gives a plain negative difference.
                    const double delta =
                        double(FramePixels::channel(p, c)) - double(FramePixels::channel(rgb, c));
                    d += delta * delta;
                }
                // Stops at the first colour that comes too close and prints it in hexadecimal, in
                // the same packing as the table above.
                ASSERT_GE(std::sqrt(d), 180.0) << std::hex << rgb;
            }
}
