// The words and marks of the tool buttons: what every button of the item panel sends.
#include "../support/ViewerTestApp.h"

#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUINavigationHandler.h>

#include <gtest/gtest.h>

#include <QIcon>
#include <QStringList>
#include <QToolButton>

namespace {
using namespace KvLmUIButtonStyle;

/// Records every signal of the handler as "signal:word".
class Recorder {
public:
    // The connections capture this and have no context object to end them, so the recorder has to
    // stay alive for as long as the handler may still emit.
    explicit Recorder(KvLmUINavigationHandler* h) {
        using H = KvLmUINavigationHandler;
        // Builds one slot per signal. Only the pointer to the name is captured, which holds
        // because the callers pass string literals.
        auto word = [this](const char* name) {
            return [this, name](const QString& w) {
                sent << QString::fromLatin1(name) + QLatin1Char(':') + w;
            };
        };
        // For signals without an argument. Their entry is the bare name with no colon, for example
        // "zoomExtents".
        auto plain = [this](const char* name) {
            return [this, name] { sent << QString::fromLatin1(name); };
        };
        QObject::connect(h, &H::onChangeAction, word("action"));
        QObject::connect(h, &H::onZoomExtents, plain("zoomExtents"));
        QObject::connect(h, &H::onChangeView, word("view"));
        QObject::connect(h, &H::setRenderMode, word("renderMode"));
        QObject::connect(h, &H::onSetProjection, word("projection"));
        QObject::connect(h, &H::onSetRegen, word("regen"));
        QObject::connect(h, &H::onChangeVisibleObjectPanel, plain("objectPanel"));
        QObject::connect(h, &H::onChangeVisiblePropertiesPanel, plain("propertiesPanel"));
        QObject::connect(h, &H::onChangeVisibleRevisionsPanel, plain("revisionsPanel"));
        QObject::connect(h, &H::onSectioningChange, word("sectioning"));
        QObject::connect(h, &H::onAppearanceChange, word("appearance"));
        QObject::connect(h, &H::onChangeVisualStyle, word("visualStyle"));
        QObject::connect(h, &H::onShowLightSettingsDialog, plain("lights"));
    }
    // Kept in the order of emission, so a test can compare a whole sequence of presses. Tests
    // clear it between steps.
    QStringList sent;
};

// Null when the name is unknown or the widget is no tool button. Most callers use the result
// unchecked, so a misspelt name ends in a null dereference and not in a failed expectation.
QToolButton* button(KvLmUIItemPanel& panel, const char* name) {
    return qobject_cast<QToolButton*>(panel.findButton(QString::fromLatin1(name)));
}
} // namespace

// Every button: its signal and word, and the mark it leaves on itself.
TEST(NavigationHandler, EveryButtonSendsItsWordAndMark) {
    // kMarked ends with the active style, kIdleAfter with the idle style whatever it was before,
    // and kUntouched with exactly the style it had before the click.
    enum Mark { kMarked, kIdleAfter, kUntouched };
    struct Case {
        const char* button;
        const char* sent;
        Mark mark;
    };
    // Holds the buttons whose result does not depend on their earlier state. "Rotation", "Collide"
    // and "Show cutting planes" act by their current style and are tested separately below. The
    // sent words often differ from the names: "2D Wireframe" sends "2dWireframe" and "Isometric"
    // sends "Parallel".
    const Case cases[] = {
        {"Top", "view:Top", kMarked},
        {"Bottom", "view:Bottom", kMarked},
        {"Left", "view:Left", kMarked},
        {"Right", "view:Right", kMarked},
        {"Front", "view:Front", kMarked},
        {"Back", "view:Back", kMarked},
        {"SW", "view:SW", kMarked},
        {"SE", "view:SE", kMarked},
        {"NE", "view:NE", kMarked},
        {"NW", "view:NW", kMarked},
        {"2D Wireframe", "renderMode:2dWireframe", kMarked},
        {"3D Wireframe", "renderMode:Wireframe", kMarked},
        {"Hidden line", "renderMode:Hidden", kMarked},
        {"Shaded", "renderMode:Shaded", kMarked},
        {"Gouraud shaded", "renderMode:Gouraud", kMarked},
        {"Shaded with edges", "renderMode:Shaded with edges", kMarked},
        {"Gouraud shaded with edges", "renderMode:GouraudWithEdges", kMarked},
        {"X-ray", "visualStyle:X-ray", kMarked},
        {"Sketchy", "visualStyle:Sketchy", kMarked},
        {"Conceptual", "visualStyle:Conceptual", kMarked},
        {"Isometric", "projection:Parallel", kMarked},
        {"Perspective", "projection:Perspective", kMarked},
        {"Pan", "action:pan", kMarked},
        {"Orbit", "action:orbit", kMarked},
        {"Free Orbit", "action:freeOrbit", kMarked},
        {"Zoom In", "action:zoomIn", kUntouched},
        {"Zoom Out", "action:zoomOut", kUntouched},
        {"Zoom window", "action:zoomWindow", kIdleAfter},
        {"Zoom extents", "zoomExtents", kUntouched},
        {"Rotation settings", "action:rotationSettings", kUntouched},
        {"Collision detection", "action:collideDialog", kUntouched},
        {"Measure", "action:Measure", kMarked},
        {"Measure settings", "action:MeasureSettings", kUntouched},
        {"Rect", "action:markupRect", kUntouched},
        {"Circle", "action:markupCircle", kUntouched},
        {"Handle", "action:markupHandle", kUntouched},
        {"Cloud", "action:markupCloud", kUntouched},
        {"Text", "action:markupText", kUntouched},
        {"Save markup", "action:markupSave", kUntouched},
        {"Load markup", "action:markupLoad", kUntouched},
        {"All", "regen:Regen All", kUntouched},
        {"Active View", "regen:Regen Active View", kUntouched},
        {"Visible", "regen:Regen Visible", kUntouched},
        {"Add cutting plane by X axis", "sectioning:AddCuttingPlaneByX", kUntouched},
        {"Add cutting plane by Y axis", "sectioning:AddCuttingPlaneByY", kUntouched},
        {"Add cutting plane by Z axis", "sectioning:AddCuttingPlaneByZ", kUntouched},
        {"Cutting plane properties", "sectioning:CuttingPlaneProperties", kUntouched},
        {"Remove cutting planes", "sectioning:RemoveCuttingPlane", kUntouched},
        {"WCS", "appearance:WCS", kMarked},
        {"FPS", "appearance:FPS", kMarked},
        {"Grid", "appearance:Grid", kMarked},
        {"Background", "appearance:Background", kUntouched},
        {"Default lights", "lights", kUntouched},
        {"Anti-aliasing", "appearance:Anti-aliasing", kMarked},
        {"Ground Shadow", "appearance:Ground Shadow", kMarked},
        {"Object", "objectPanel", kMarked},
        {"Properties", "propertiesPanel", kMarked},
        {"Revisions", "revisionsPanel", kMarked},
    };
    KvLmUIItemPanel panel(nullptr);
    // Without this the rows for X-ray, Sketchy and Conceptual would find no button and the fatal
    // check would end the test.
    panel.addVisualStyleButtons();
    Recorder recorder(panel.handler());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QToolButton* b = button(panel, c.button);
        ASSERT_NE(b, nullptr);
        // Taken anew for each row because the panel is shared: an earlier click may have reset
        // this button's group, so its style need not be the one it was built with.
        const QString before = b->styleSheet();
        recorder.sent.clear();
        b->click();
        // Comparing the whole list also proves that the click sent nothing besides this one
        // signal.
        EXPECT_EQ(recorder.sent, QStringList{QString::fromLatin1(c.sent)});
        switch (c.mark) {
        case kMarked:
            EXPECT_EQ(b->styleSheet(), kActive);
            break;
        case kIdleAfter:
            EXPECT_EQ(b->styleSheet(), kIdle);
            break;
        case kUntouched:
            EXPECT_EQ(b->styleSheet(), before);
            break;
        }
    }
}

TEST(NavigationHandler, GroupsAreResetBeforeTheSenderIsMarked) {
    KvLmUIItemPanel panel(nullptr);
    panel.addVisualStyleButtons();
    button(panel, "Top")->click();
    // Pressing a second view clears the first. The reset covers the sender as well, so the mark
    // must be set after it or the sender would end up idle.
    button(panel, "SE")->click();
    EXPECT_EQ(button(panel, "Top")->styleSheet(), kIdle);
    EXPECT_EQ(button(panel, "SE")->styleSheet(), kActive);

    // Render modes reset the visual styles with "border: none" (no semicolon), and back.
    button(panel, "X-ray")->click();
    button(panel, "Shaded")->click();
    // This reset text is not the one used for the other groups. A comparison of this style with
    // kIdle would fail, although the button looks idle.
    EXPECT_EQ(button(panel, "X-ray")->styleSheet(), QStringLiteral("border: none"));
    EXPECT_EQ(button(panel, "Shaded")->styleSheet(), kActive);
    button(panel, "Sketchy")->click();
    EXPECT_EQ(button(panel, "Shaded")->styleSheet(), kIdle);

    // Measure after Orbit keeps both; a later Pan clears them.
    button(panel, "Orbit")->click();
    button(panel, "Measure")->click();
    // Measure does not reset the dragger buttons, while Pan below resets both of them before
    // marking itself.
    EXPECT_EQ(button(panel, "Orbit")->styleSheet(), kActive);
    EXPECT_EQ(button(panel, "Measure")->styleSheet(), kActive);
    button(panel, "Pan")->click();
    EXPECT_EQ(button(panel, "Orbit")->styleSheet(), kIdle);
    EXPECT_EQ(button(panel, "Measure")->styleSheet(), kIdle);
    EXPECT_EQ(button(panel, "Pan")->styleSheet(), kActive);

    // Zoom window after Pan leaves both idle.
    button(panel, "Zoom window")->click();
    EXPECT_EQ(button(panel, "Pan")->styleSheet(), kIdle);
    // Zoom window takes part in the reset but does not keep a mark, which is the kIdleAfter case
    // of the table above.
    EXPECT_EQ(button(panel, "Zoom window")->styleSheet(), kIdle);
}

// These buttons have no state flag of their own: the style sheet text is the state, and it is
// compared with kIdle as a string. Changing a style constant, even by one character, can change
// what a click does.
TEST(NavigationHandler, TogglesCompareWithTheIdleText) {
    KvLmUIItemPanel panel(nullptr);
    Recorder recorder(panel.handler());

    // Rotation: the as-built style counts as not idle, so the first press makes it idle.
    QToolButton* rotation = button(panel, "Rotation");
    EXPECT_EQ(rotation->styleSheet(), KvLmUIItemPanel::toolButtonStyle());
    rotation->click();
    EXPECT_EQ(rotation->styleSheet(), kIdle);
    rotation->click();
    EXPECT_EQ(rotation->styleSheet(), kActive);
    // The same word goes out for both presses, so a receiver cannot tell from it whether rotation
    // went on or off.
    EXPECT_EQ(recorder.sent, QStringList({"action:rotation", "action:rotation"}));

    // Collide acts only from the idle style.
    recorder.sent.clear();
    QToolButton* collide = button(panel, "Collide");
    collide->click();
    EXPECT_TRUE(recorder.sent.isEmpty()) << "as built is not idle";
    // Sets the collide button to the idle text, the only state from which it responds.
    panel.handler()->resetDraggerButtons();
    collide->click();
    EXPECT_EQ(collide->styleSheet(), kCollideActive);
    // The style is now kCollideActive, not kIdle, so this press is ignored. Pressing the button
    // again does not switch it off.
    collide->click();
    EXPECT_EQ(recorder.sent, QStringList{"action:collide"}) << "a second press sends nothing";
    // Pan resets the dragger buttons and with them Collide, which is why the next press sends
    // again. The full record is collide, pan, collide.
    button(panel, "Pan")->click();
    collide->click();
    EXPECT_EQ(recorder.sent, QStringList({"action:collide", "action:pan", "action:collide"}));

    // Show cutting planes: as built turns idle with the "off" picture and still sends.
    recorder.sent.clear();
    QToolButton* planes = button(panel, "Show cutting planes");
    planes->click();
    EXPECT_EQ(planes->styleSheet(), kIdle);
    planes->click();
    EXPECT_EQ(planes->styleSheet(), kActive);
    // Unlike Collide, this button sends on each press, whichever way it toggles.
    EXPECT_EQ(recorder.sent, QStringList({"sectioning:CuttingPlane", "sectioning:CuttingPlane"}));
}

// Called directly and not through a click, a slot has no sender(), so there is no button to read
// or mark. The handler must then return before it emits.
TEST(NavigationHandler, ASenderThatIsNotAToolButtonDoesNothing) {
    KvLmUIItemPanel panel(nullptr);
    Recorder recorder(panel.handler());
    panel.handler()->topView();
    panel.handler()->onRotationChoose();
    panel.handler()->onFpsChoose();
    EXPECT_TRUE(recorder.sent.isEmpty());
    panel.handler()->resetButton(nullptr); // ignored
    // Unchanged from construction: the direct topView() call has neither reset the view group nor
    // marked a button.
    EXPECT_EQ(button(panel, "Top")->styleSheet(), KvLmUIItemPanel::toolButtonStyle());
}
