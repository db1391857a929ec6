// KvLmUINavigationHandler: button marks and the command words of the tool panels.
#include <ViewerShell/KvLmUINavigationHandler.h>

#include <ViewerShell/KvLmUIItemPanel.h>

#include <QIcon>
#include <QToolButton>

#include <iterator>

namespace KvLmUIButtonStyle {
// These sheets double as state: the slots compare a button's styleSheet() with kIdle as exact text
// to learn whether it is marked. A sheet that looks the same but is spelled differently counts as
// marked, so buttons tested this way must get their idle look from this constant.
const QString kActive = QStringLiteral("border-bottom: 2px solid rgb(100, 100, 155); border-top: "
                                       "0px; border-right: 0px; border-left: 0px; ");
const QString kIdle = QStringLiteral("border: none;");
// Mark of the Collide button alone. It differs from kIdle, so onCollideChoose ignores further
// clicks until a reset of the dragger group.
const QString kCollideActive = QStringLiteral(
    "border-bottom: 2px solid gray;border-top: 0px;border-right: 0px;border-left: 0px; ");

// Null is accepted, so results of a button lookup can be passed straight in. An equal sheet is
// skipped because setting one makes Qt restyle the widget even if the text has not changed.
void setState(QWidget* button, const QString& styleSheet) {
    if (button && button->styleSheet() != styleSheet)
        button->setStyleSheet(styleSheet);
}
} // namespace KvLmUIButtonStyle

using namespace KvLmUIButtonStyle;

namespace KvLmUIButtonNames {
// Lookup keys for the panel's buttons. The count 10 is repeated in resetViewButtons and has to
// follow any change here.
const char* const kStandardViews[10] = {"Top",  "Bottom", "Left", "Right", "Front",
                                        "Back", "SW",     "SE",   "NE",    "NW"};
// Button names, not the words sent by setRenderMode: the button "2D Wireframe" sends
// "2dWireframe". The count 7 is repeated in resetVisualStyleButtons.
const char* const kRenderModes[7] = {"2D Wireframe",
                                     "3D Wireframe",
                                     "Hidden line",
                                     "Shaded",
                                     "Gouraud shaded",
                                     "Shaded with edges",
                                     "Gouraud shaded with edges"};
} // namespace KvLmUIButtonNames

namespace {
// The counts of this and the following tables are taken with std::size, so a name added here is
// included in the group's reset without another change.
const char* const kVisualStyleButtons[] = {"X-ray", "Sketchy", "Conceptual"};
const char* const kProjectionButtons[] = {"Isometric", "Perspective"};
// One group for resets: choosing Pan also clears the marks of Collide, Rotation and Measure.
const char* const kDraggerButtons[] = {"Pan",         "Orbit",    "Free Orbit",
                                       "Zoom window", "Collide",  "Zoom In",
                                       "Zoom Out",    "Rotation", "Measure"};
const char* const kViewSettingsButtons[] = {"WCS",        "FPS",           "Grid",
                                            "Background", "Anti-aliasing", "Ground Shadow"};
const char* const kPanelButtons[] = {"Object", "Properties", "Revisions"};
} // namespace

// The panel serves to find the buttons of a group. Without one the group resets do nothing, but
// the slots still mark their sender and send their word. The slots keep no record of the chosen
// tool other than the style sheets of the buttons.
KvLmUINavigationHandler::KvLmUINavigationHandler(KvLmUIItemPanel* panel, QObject* parent)
    : QObject(parent)
    , m_panel(panel) {}

KvLmUINavigationHandler::~KvLmUINavigationHandler() = default;

// sender() is set only while a slot runs in answer to a signal. A slot called directly, or by
// something other than a QToolButton, gets null here, and the slots then leave marks and signals
// alone.
QToolButton* KvLmUINavigationHandler::pressed() const {
    return qobject_cast<QToolButton*>(sender());
}

// Marks the sender without clearing any other button. The returned button lets a caller both test
// for a valid sender and read its tooltip.
QToolButton* KvLmUINavigationHandler::markPressed() {
    QToolButton* b = pressed();
    if (b)
        b->setStyleSheet(kActive);
    return b;
}

// Looks up each name in the panel and gives the button found the style. setState skips null
// results, so a panel need not hold every button of a group.
void KvLmUINavigationHandler::resetGroup(const char* const* names, int count,
                                         const QString& style) {
    if (!m_panel)
        return;
    for (int i = 0; i < count; ++i)
        setState(m_panel->findButton(QString::fromLatin1(names[i])), style);
}

void KvLmUINavigationHandler::resetViewButtons() {
    resetGroup(KvLmUIButtonNames::kStandardViews, 10, kIdle);
}

// Render modes and visual styles exclude each other, so both tables are cleared together: choosing
// "Shaded" takes the mark off "X-ray", and the other way round.
void KvLmUINavigationHandler::resetVisualStyleButtons() {
    resetGroup(KvLmUIButtonNames::kRenderModes, 7, kIdle);
    resetGroup(kVisualStyleButtons, int(std::size(kVisualStyleButtons)),
               QStringLiteral("border: none"));
}

void KvLmUINavigationHandler::resetProjectionButtons() {
    resetGroup(kProjectionButtons, int(std::size(kProjectionButtons)), kIdle);
}

void KvLmUINavigationHandler::resetDraggerButtons() {
    resetGroup(kDraggerButtons, int(std::size(kDraggerButtons)), kIdle);
}

void KvLmUINavigationHandler::resetViewSettingsButtons() {
    resetGroup(kViewSettingsButtons, int(std::size(kViewSettingsButtons)), kIdle);
}

void KvLmUINavigationHandler::resetPanelButtons() {
    resetGroup(kPanelButtons, int(std::size(kPanelButtons)), kIdle);
}

// Clears one button and leaves the rest of its group alone; null is accepted.
void KvLmUINavigationHandler::resetButton(QWidget* button) {
    setState(button, kIdle);
}

// Common path of the slots that pick one button out of a group: find the sender, clear the group
// through the member pointer `reset`, mark the sender, then send the signal. With no valid sender
// it returns before the reset, so the present mark survives and emitSignal is not called.
template <class Reset, class Emit>
void KvLmUINavigationHandler::markAndEmit(Reset reset, Emit emitSignal) {
    QToolButton* b = pressed();
    if (!b)
        return;
    (this->*reset)();
    // Must follow the reset: the sender belongs to the group as a rule, and the reset would wipe
    // its new mark. The signal comes last, so directly connected receivers find the marks settled
    // and can still change them.
    b->setStyleSheet(kActive);
    emitSignal();
}

// Views.
#define KV_VIEW_SLOT(slot, word)                                                                   \
    void KvLmUINavigationHandler::slot() {                                                         \
        markAndEmit(&KvLmUINavigationHandler::resetViewButtons,                                    \
                    [this] { emit onChangeView(QStringLiteral(word)); });                          \
    }
// A click on the top view button clears all ten view buttons, marks the sender and emits
// onChangeView("Top"). Here the words match the names in kStandardViews.
KV_VIEW_SLOT(topView, "Top")
KV_VIEW_SLOT(bottomView, "Bottom")
KV_VIEW_SLOT(leftView, "Left")
KV_VIEW_SLOT(rightView, "Right")
KV_VIEW_SLOT(frontView, "Front")
KV_VIEW_SLOT(backView, "Back")
KV_VIEW_SLOT(NWView, "NW")
KV_VIEW_SLOT(NEView, "NE")
KV_VIEW_SLOT(SWView, "SW")
KV_VIEW_SLOT(SEView, "SE")
#undef KV_VIEW_SLOT

// Render modes.
#define KV_RENDER_SLOT(slot, word)                                                                 \
    void KvLmUINavigationHandler::slot() {                                                         \
        markAndEmit(&KvLmUINavigationHandler::resetVisualStyleButtons,                             \
                    [this] { emit setRenderMode(QStringLiteral(word)); });                         \
    }
KV_RENDER_SLOT(wireframe2DStyle, "2dWireframe")
KV_RENDER_SLOT(wireframe3DStyle, "Wireframe")
KV_RENDER_SLOT(hiddenLineStyle, "Hidden")
KV_RENDER_SLOT(shadedStyle, "Shaded")
KV_RENDER_SLOT(gouraudShadedStyle, "Gouraud")
KV_RENDER_SLOT(shadedWithEdgesStyle, "Shaded with edges")
KV_RENDER_SLOT(gouraudShadedWithEdgesStyle, "GouraudWithEdges")
#undef KV_RENDER_SLOT

void KvLmUINavigationHandler::visualStyleChangeSl() {
    // Fetched before markAndEmit so that the lambda can read the tooltip. It needs no null check:
    // for a null sender markAndEmit returns without running the lambda. The tooltip itself is the
    // word sent, so rewording it changes what receivers get.
    QToolButton* b = pressed();
    markAndEmit(&KvLmUINavigationHandler::resetVisualStyleButtons,
                [this, b] { emit onChangeVisualStyle(b->toolTip()); });
}

// Projection.
void KvLmUINavigationHandler::isometricProj() {
    // The word differs from the button's name: "Isometric" sends "Parallel".
    markAndEmit(
        &KvLmUINavigationHandler::resetProjectionButtons,
        [this] { emit onSetProjection(QStringLiteral("Parallel")); });
}

void KvLmUINavigationHandler::perspectiveProj() {
    markAndEmit(
        &KvLmUINavigationHandler::resetProjectionButtons,
        [this] { emit onSetProjection(QStringLiteral("Perspective")); });
}

// Navigation tools.
#define KV_DRAGGER_SLOT(slot, word)                                                                \
    void KvLmUINavigationHandler::slot() {                                                         \
        markAndEmit(&KvLmUINavigationHandler::resetDraggerButtons,                                 \
                    [this] { emit onChangeAction(QStringLiteral(word)); });                        \
    }
// These three tools replace whatever is marked in the dragger group. Their words differ from the
// names used for lookup, as with "Free Orbit" and "freeOrbit".
KV_DRAGGER_SLOT(onPanChoose, "pan")
KV_DRAGGER_SLOT(onOrbitChoose, "orbit")
KV_DRAGGER_SLOT(onFreeOrbitChoose, "freeOrbit")
#undef KV_DRAGGER_SLOT

// Sends `word` through onChangeAction for a tool button, without marking anything.
#define KV_ACTION_SLOT(slot, word)                                                                 \
    void KvLmUINavigationHandler::slot() {                                                         \
        if (pressed())                                                                             \
            emit onChangeAction(QStringLiteral(word));                                             \
    }
KV_ACTION_SLOT(onZoomInChoose, "zoomIn")
KV_ACTION_SLOT(onZoomOutChoose, "zoomOut")
KV_ACTION_SLOT(onRotationSettingsChoose, "rotationSettings")
KV_ACTION_SLOT(onCollisionDetectionChoose, "collideDialog")
KV_ACTION_SLOT(onMeasureSettingsClick, "MeasureSettings")
KV_ACTION_SLOT(rectMarkup, "markupRect")
KV_ACTION_SLOT(circleMarkup, "markupCircle")
KV_ACTION_SLOT(handleMarkup, "markupHandle")
KV_ACTION_SLOT(cloudMarkup, "markupCloud")
KV_ACTION_SLOT(textMarkup, "markupText")
KV_ACTION_SLOT(saveMarkup, "markupSave")
KV_ACTION_SLOT(loadMarkup, "markupLoad")
#undef KV_ACTION_SLOT

void KvLmUINavigationHandler::onZoomWindowChoose() {
    // Tested before the reset, so a call without a tool button clears no marks.
    if (!pressed())
        return;
    resetDraggerButtons(); // the sender stays idle
    emit onChangeAction(QStringLiteral("zoomWindow"));
}

void KvLmUINavigationHandler::onZoomExtentsChoose() {
    if (pressed())
        emit onZoomExtents();
}

// An independent toggle that leaves the marks of the other tools in place.
void KvLmUINavigationHandler::onRotationChoose() {
    QToolButton* b = pressed();
    if (!b)
        return;
    // Any text other than kIdle counts as on, so a button with another sheet goes to idle at its
    // first click. The word sent is the same in both directions and does not tell the new state.
    b->setStyleSheet(b->styleSheet() == kIdle ? kActive : kIdle);
    emit onChangeAction(QStringLiteral("rotation"));
}

void KvLmUINavigationHandler::onCollideChoose() {
    QToolButton* b = pressed();
    // Has to be tested before the reset below: "Collide" is in the dragger group, so afterwards
    // its sheet would read as idle every time and a repeated click would get through.
    if (!b || b->styleSheet() != kIdle)
        return;
    resetDraggerButtons();
    // Set after the reset, which has just put this button back to idle too.
    b->setStyleSheet(kCollideActive);
    emit onChangeAction(QStringLiteral("collide"));
}

// Adds its mark beside that of the current tool. The mark goes at the next reset of the dragger
// group, which lists "Measure".
void KvLmUINavigationHandler::onMeasureClick() {
    if (markPressed())
        emit onChangeAction(QStringLiteral("Measure"));
}

// Regeneration.
#define KV_REGEN_SLOT(slot, word)                                                                  \
    void KvLmUINavigationHandler::slot() {                                                         \
        if (pressed())                                                                             \
            emit onSetRegen(QStringLiteral(word));                                                 \
    }
// The regeneration words go out with their spaces, and no mark changes.
KV_REGEN_SLOT(onRegenAll, "Regen All")
KV_REGEN_SLOT(onRegenActiveView, "Regen Active View")
KV_REGEN_SLOT(onRegenVisible, "Regen Visible")
#undef KV_REGEN_SLOT

// Sectioning.
void KvLmUINavigationHandler::onCuttingPlaneChoose() {
    QToolButton* b = pressed();
    if (!b)
        return;
    // The sheet holds the on/off state, so it is read before either branch changes it. Sheet and
    // icon change together to keep the two in step.
    if (b->styleSheet() == kIdle) {
        b->setStyleSheet(kActive);
        b->setIcon(QIcon(QStringLiteral(":/images/CuttingPlane.png")));
    } else {
        b->setStyleSheet(kIdle);
        b->setIcon(QIcon(QStringLiteral(":/images/CuttingPlaneOff.png")));
    }
    // Sent for switching on and off alike, once the button shows its new state.
    emit onSectioningChange(QStringLiteral("CuttingPlane"));
}

#define KV_SECTION_SLOT(slot, word)                                                                \
    void KvLmUINavigationHandler::slot() {                                                         \
        if (pressed())                                                                             \
            emit onSectioningChange(QStringLiteral(word));                                         \
    }
// These share the signal of the cutting plane toggle but leave marks and icons alone, so adding or
// removing a plane here does not change how that button looks.
KV_SECTION_SLOT(onAddCuttingPlaneByXChoose, "AddCuttingPlaneByX")
KV_SECTION_SLOT(onAddCuttingPlaneByYChoose, "AddCuttingPlaneByY")
KV_SECTION_SLOT(onAddCuttingPlaneByZChoose, "AddCuttingPlaneByZ")
KV_SECTION_SLOT(onCuttingPlaneProperties, "CuttingPlaneProperties")
KV_SECTION_SLOT(onRemoveCuttingPlane, "RemoveCuttingPlane")
#undef KV_SECTION_SLOT

// View settings: the sender is marked (no group reset), then the word goes out; the main
// window puts the marks right after it has applied the toggle.
#define KV_APPEARANCE_SLOT(slot, word)                                                             \
    void KvLmUINavigationHandler::slot() {                                                         \
        if (markPressed())                                                                         \
            emit onAppearanceChange(QStringLiteral(word));                                         \
    }
KV_APPEARANCE_SLOT(onWcsChoose, "WCS")
KV_APPEARANCE_SLOT(onFpsChoose, "FPS")
KV_APPEARANCE_SLOT(onGridChoose, "Grid")
#undef KV_APPEARANCE_SLOT

// These buttons send their tooltip ("Anti-aliasing", "Ground Shadow").
void KvLmUINavigationHandler::onFxaaChoose() {
    // The tooltip is thus part of the agreement with the receiver of onAppearanceChange: a
    // translated tooltip would arrive as a different word.
    if (QToolButton* b = markPressed())
        emit onAppearanceChange(b->toolTip());
}

void KvLmUINavigationHandler::onGroundShadowChoose() {
    if (QToolButton* b = markPressed())
        emit onAppearanceChange(b->toolTip());
}

void KvLmUINavigationHandler::onBgColorChoose() {
    // The only view setting sent without a mark, so pressed() is used in place of markPressed().
    if (pressed())
        emit onAppearanceChange(QStringLiteral("Background"));
}

// Panels.
#define KV_PANEL_SLOT(slot, signal)                                                                \
    void KvLmUINavigationHandler::slot() {                                                         \
        if (markPressed())                                                                         \
            emit signal();                                                                         \
    }
// Each panel has its own signal without a word. The sender is marked and the other two buttons
// keep their marks, so several panels can be marked at once.
KV_PANEL_SLOT(changeVisibleObjectPanel, onChangeVisibleObjectPanel)
KV_PANEL_SLOT(changeVisiblePropertiesPanel, onChangeVisiblePropertiesPanel)
KV_PANEL_SLOT(changeVisibleRevisionsPanel, onChangeVisibleRevisionsPanel)
#undef KV_PANEL_SLOT
