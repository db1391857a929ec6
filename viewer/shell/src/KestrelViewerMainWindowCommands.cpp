// KestrelViewerMainWindow: the command words of the tool panels and what they do to the active
// view. Words are compared case-sensitively; an unknown word, a sender of the wrong class or a
// missing active view does nothing.
#include <ViewerShell/KestrelViewerMainWindow.h>

#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUINavigationHandler.h>
#include <ViewerShell/KvLmUISliderMenu.h>

#include <ViewerDialogs/KvLmUILightSettingsDlg.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUICuttingPlaneParamsDlg.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>

#include <BK_Ge/KvGeContext.h>

#include <QColor>
#include <QToolButton>

#include <iterator>

namespace {
// One row of a word table. The value is handed on to the view as it stands, so rows may be
// reordered freely but their numbers may not be changed alone.
struct WordValue {
    const char* word;
    int value;
};

// Linear search by exact text, first match wins. The result -1 stands for "not found", so a table
// must not use negative values. The size comes separately because the array has decayed to a
// pointer here.
int lookUp(const WordValue* table, size_t size, const QString& word) {
    for (size_t i = 0; i < size; ++i)
        if (word == QLatin1String(table[i].word))
            return table[i].value;
    return -1;
}

// The numbers are the arguments of the view's setRenderMode. "Hidden" gives 2, while "hidden"
// matches no row and gives -1.
const WordValue kRenderModes[] = {
    {"2dWireframe", 0}, {"Wireframe", 1},         {"Hidden", 2},          {"Shaded", 3},
    {"Gouraud", 4},     {"Shaded with edges", 5}, {"GouraudWithEdges", 6}};
// The numbers are the index that onChangeView passes to setStandardView.
const WordValue kStandardViews[] = {{"Top", 0},   {"Bottom", 1}, {"Left", 2}, {"Right", 3},
                                    {"Front", 4}, {"Back", 5},   {"SW", 6},   {"SE", 7},
                                    {"NE", 8},    {"NW", 9}};

// What an onChangeAction word starts.
enum ActionKind { kNavigation, kCollide, kCollideDialog, kMarkup, kMeasure, kMeasureSettings };
// The meaning of value depends on kind: for kNavigation it selects the navigation action, for
// kMarkup the markup dragger. The other kinds ignore it and carry 0. A new kind also needs its own
// case in onChangeAction.
const struct {
    const char* word;
    ActionKind kind;
    int value;
} kActions[] = {
    {"pan", kNavigation, 0},
    {"orbit", kNavigation, 1},
    {"freeOrbit", kNavigation, 2},
    {"zoomIn", kNavigation, 3},
    {"zoomOut", kNavigation, 4},
    {"zoomWindow", kNavigation, 5},
    {"zoomExtents", kNavigation, 6},
    {"rotation", kNavigation, 7},
    {"rotationSettings", kNavigation, 8},
    {"collide", kCollide, 0},
    {"collideDialog", kCollideDialog, 0},
    {"markupRect", kMarkup, 0},
    {"markupCircle", kMarkup, 1},
    {"markupHandle", kMarkup, 2},
    {"markupCloud", kMarkup, 3},
    {"markupText", kMarkup, 4},
    {"markupSave", kMarkup, 5},
    {"markupLoad", kMarkup, 6},
    {"Measure", kMeasure, 0},
    {"MeasureSettings", kMeasureSettings, 0},
};
} // namespace

int KestrelViewerMainWindow::renderModeOfWord(const QString& word) {
    return lookUp(kRenderModes, std::size(kRenderModes), word);
}

int KestrelViewerMainWindow::standardViewOfWord(const QString& word) {
    return lookUp(kStandardViews, std::size(kStandardViews), word);
}

// Unlike the other word lookups this one has no "unknown" result: any text but the two tested
// below falls through to 1, so onSetRegen regenerates for every word it is given.
int KestrelViewerMainWindow::regenKindOfWord(const QString& text) {
    if (text == QLatin1String("Regen All"))
        return 0;
    if (text == QLatin1String("Regen Active View"))
        return 2;
    return 1;
}

// Maps a panel word to the name searched for in the database. The panel writes "X-ray" but the
// style is looked up as "X-Ray"; the other two words are already the names. An empty string means
// the word is unknown.
QString KestrelViewerMainWindow::visualStyleOfWord(const QString& word) {
    if (word == QLatin1String("X-ray"))
        return QStringLiteral("X-Ray");
    if (word == QLatin1String("Sketchy") || word == QLatin1String("Conceptual"))
        return word;
    return QString();
}

// Gives a unit normal along the chosen axis, signed so that it points from the camera's side
// towards the target. With the position at (0,0,10), the target at the origin and axis 2, h is 10
// and the result is (0,0,-1); from (0,0,-10) it is (0,0,1).
KvGeVector3d KestrelViewerMainWindow::cuttingPlaneNormal(const KvGePoint3d& position,
                                                         const KvGePoint3d& target, int axis) {
    KvGeVector3d a;
    if (axis == 0)
        a = KvGeVector3d(1, 0, 0);
    else if (axis == 1)
        a = KvGeVector3d(0, 1, 0);
    else
        a = KvGeVector3d(0, 0, 1);
    // Signed distance from target to camera along the axis; only its sign survives the normalizing
    // below.
    double h = (position - target).dotProduct(a);
    // When the camera looks across the axis, h is about zero and would leave a zero vector with no
    // direction to normalize. Taking 1.0 gives the negative axis direction instead, as for X in a
    // straight top view.
    if (h >= -1e-10 && h <= 1e-10)
        h = 1.0;
    KvGeVector3d normal = a * -h;
    normal.normalize(KvGeContext::gTol);
    return normal;
}

void KestrelViewerMainWindow::onRegen() {
    onActiveView([](KvLmUIBaseView* view) { view->regen(0); });
}

void KestrelViewerMainWindow::onSetRegen(const QString& text) {
    onActiveView([&](KvLmUIBaseView* view) { view->regen(regenKindOfWord(text)); });
}

// An unknown word stops here with -1 and never reaches the view.
void KestrelViewerMainWindow::setRenderMode(const QString& text) {
    const int mode = renderModeOfWord(text);
    if (mode >= 0)
        onActiveView([&](KvLmUIBaseView* view) { view->setRenderMode(mode); });
}

void KestrelViewerMainWindow::onChangeView(const QString& posName) {
    const int index = standardViewOfWord(posName);
    if (index >= 0)
        onActiveView([&](KvLmUIBaseView* view) { view->setStandardView(index, true); });
}

void KestrelViewerMainWindow::onChangeAction(const QString& name) {
    for (const auto& a : kActions) {
        if (name != QLatin1String(a.word))
            continue;
        // Every action needs an active view, even kCollideDialog, which works on the panels alone.
        onActiveView([&](KvLmUIBaseView* view) {
            switch (a.kind) {
            case kNavigation:
                view->runNavigationAction(unsigned(a.value));
                break;
            case kCollide:
                // If the dragger does not start, the button is put back to its idle look so that
                // it does not show a running command.
                if (!view->startCollideDragger())
                    if (QWidget* b = findButton(QStringLiteral("Collide")))
                        b->setStyleSheet(KvLmUIButtonStyle::kIdle);
                break;
            case kCollideDialog:
                if (m_dockPanel) {
                    // The flag goes first because applyPanelVisibility takes no argument and works
                    // from the window's state.
                    m_propertiesShown = true;
                    applyPanelVisibility();
                    KvLmUIBaseObjectProperties* p = m_dockPanel->activePropertiesWidget();
                    if (!p) {
                        // The native tab is in front: the results go to the scene-object
                        // panel, brought forward.
                        objectProperties()->onEnableOrreryPropertiesTab();
                        // Asked again since the tab switch may have changed the answer; it can
                        // still be null, hence the check that follows.
                        p = m_dockPanel->activePropertiesWidget();
                    }
                    if (p)
                        p->showCollisionResults(true);
                }
                break;
            case kMarkup:
                view->startMarkupDragger(a.value);
                break;
            case kMeasure:
                view->restartMeasurementDragger(false);
                break;
            case kMeasureSettings:
                view->showSnapOptionsDialog();
                break;
            }
        });
        // The word has been found, so the search ends whether or not the action could run.
        return;
    }
}

void KestrelViewerMainWindow::onChangeAppearanceSl(const QString& text) {
    // A toggle inverts what the active view shows and changes nothing else of it: the view's
    // own record goes back with the one field changed, which the window's record takes too
    // (another tab's toggles may have left the two apart). A background colour stays the
    // view's.
    onActiveView([&](KvLmUIBaseView* view) {
        GeneralParams general = view->generalParams();
        AppearanceParams appearance = view->appearanceParams();
        // Flips the view's own value and stores the result in both records. If the view has the
        // grid off and the window's record says on, both end up on. The local copy takes effect
        // only through setGeneralParams.
        auto toggle = [&](bool GeneralParams::*field) {
            m_generalParams.*field = general.*field = !(general.*field);
            view->setGeneralParams(general);
        };
        if (text == QLatin1String("WCS")) {
            toggle(&GeneralParams::enableWcs);
        } else if (text == QLatin1String("FPS")) {
            toggle(&GeneralParams::enableFps);
        } else if (text == QLatin1String("Grid")) {
            toggle(&GeneralParams::enableGrid);
        } else if (text == QLatin1String("Background")) {
            // The colour is packed with red in the lowest byte, then green, then blue: 0x00FF8000
            // unpacks to red 0, green 128, blue 255. Packing the chosen colour uses the same order
            // and leaves the top byte zero.
            const uint32_t c = appearance.backgroundColor;
            const QColor chosen = KvLmUIPrompts::current().getColor(
                QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)), nullptr,
                QString());
            if (!chosen.isValid())
                return; // cancelled: the marks stay as they are
            // The colour is this view's: other files and new ones keep theirs.
            appearance.backgroundColor = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 |
                                         uint32_t(chosen.blue()) << 16;
            view->setAppearanceParams(appearance, false);
        } else if (text == QLatin1String("Anti-aliasing")) {
            m_appearanceParams.antialiasing = appearance.antialiasing = !appearance.antialiasing;
            view->setAppearanceParams(appearance, true);
        } else if (text == QLatin1String("Ground Shadow")) {
            // A false return means the toggle was not carried out, so the button that was clicked
            // is reset.
            if (!view->toggleGroundShadow() && m_itemPanel)
                m_itemPanel->handler()->resetButton(findButton(QStringLiteral("Ground Shadow")));
        } else {
            return; // not a word of this table
        }
        // Reached only after a known word that was not cancelled; it brings the button marks in
        // line with the new state.
        updateToggleButtons();
    });
}

void KestrelViewerMainWindow::onChangeVisualStyleSl(const QString& text) {
    const QString name = visualStyleOfWord(text);
    if (name.isEmpty())
        return;
    onActiveView([&](KvLmUIBaseView* view) {
        KvLmDatabasePtr db = view->databaseId().openObject(0);
        if (!db)
            return;
        const KvLmVisualStyleId style = db->findVisualStyle(toKvString(name));
        // Lets go of the database before the style is set, so it is not held open while the view
        // changes. The style id stays usable without it.
        db = nullptr;
        if (!style.isNull())
            view->setVisualStyle(style);
    });
}

void KestrelViewerMainWindow::onSetProjection(const QString& projectionStr) {
    onActiveView([&](KvLmUIBaseView* view) {
        KvLmGsViewPtr scene = view->openActiveView();
        if (!scene)
            return;
        // Every word other than "Perspective" selects 0.
        const int32_t wanted = projectionStr == QLatin1String("Perspective") ? 1 : 0;
        const KvLmViewCamera c = scene->getCamera();
        // The projection is already the wanted one, so the view is neither set nor redrawn.
        if (c.m_projection == wanted)
            return;
        // Position, target, up vector and field size are passed back unchanged, so only the
        // projection differs.
        scene->setView(c.m_position, c.m_target, c.m_up, c.m_fieldWidth, c.m_fieldHeight, wanted);
        view->update();
    });
}

void KestrelViewerMainWindow::onSectioningChangeSl(const QString& text) {
    onActiveView([&](KvLmUIBaseView* view) {
        KvLmGsViewPtr scene = view->openActiveView();
        if (!scene)
            return;
        const KvLmViewCamera camera = scene->getCamera();
        // The camera is a copy, so the scene view can be released before the calls below work on
        // the same view.
        scene = nullptr;
        // Stays -1 for words that add no plane; those are sorted out in the later branches.
        int axis = -1;
        if (text == QLatin1String("AddCuttingPlaneByX"))
            axis = 0;
        else if (text == QLatin1String("AddCuttingPlaneByY"))
            axis = 1;
        else if (text == QLatin1String("AddCuttingPlaneByZ"))
            axis = 2;
        if (axis >= 0) {
            const KvGeVector3d normal =
                cuttingPlaneNormal(camera.m_position, camera.m_target, axis);
            // The view decides whether another plane fits and returns false if not. The 5 below is
            // only text for the message, so it has to agree with the view's limit.
            if (!view->addCuttingPlane(normal, nullptr))
                kvPromptWarning(
                    this, QStringLiteral("Kestrel Viewer"),
                    QStringLiteral("There are can not be more than %1 cutting planes.").arg(5));
        } else if (text == QLatin1String("CuttingPlane")) {
            view->setSectioningEnabled(!view->cuttingPlaneFillParams()->sectioningEnabled());
        } else if (text == QLatin1String("CuttingPlaneProperties")) {
            // The dialog is built only when there is a scene view for it to work on.
            if (!view->activeViewId().isNull()) {
                KvLmUICuttingPlaneParamsDlg dialog(view, this);
                KvLmUIPrompts::dialog(dialog);
            }
        } else if (text == QLatin1String("RemoveCuttingPlane")) {
            view->removeCuttingPlanes();
        }
    });
}

void KestrelViewerMainWindow::showLightSettingsDialog() {
    KvLmUIBaseView* view = activeView();
    // No scene view, no lighting to show (the dialog refuses a null view).
    if (!view || view->activeViewId().isNull())
        return;
    runGuarded(this, [&] {
        KvLmUILightSettingsDlg dialog(view->activeViewId(), this);
        // A cancelled dialog ends here with no invalidation and no redraw.
        if (KvLmUIPrompts::current().execDialog(dialog) != QDialog::Accepted)
            return;
        // The device is opened for writing and invalidated before the update, so that the redraw
        // shows the new lighting instead of reusing what was drawn before.
        if (KvLmGsDevicePtr d = view->deviceId().openObject(1))
            d->invalidate();
        view->update();
    });
}

void KestrelViewerMainWindow::saveActiveView(bool askName) {
    // The menu closes first, even when there turns out to be nothing to save.
    if (m_sliderMenu && m_sliderMenu->isOpened())
        m_sliderMenu->hideMenu();
    onActiveView([&](KvLmUIBaseView* view) { askName ? view->saveAs() : view->save(); });
}

// Common gate for the command handlers: the body runs only with an active view and inside
// runGuarded. The handlers' lambdas capture their locals by reference, so the body must be
// finished before this returns and must not be stored or queued.
void KestrelViewerMainWindow::onActiveView(const std::function<void(KvLmUIBaseView*)>& body) {
    // The scene is the worker's while a revision task runs (the loading page says so).
    if (m_revisionTask)
        return;
    if (KvLmUIBaseView* view = activeView())
        runGuarded(this, [&] { body(view); });
}

void KestrelViewerMainWindow::onSave() {
    saveActiveView(false);
}

void KestrelViewerMainWindow::onSaveAs() {
    saveActiveView(true);
}
