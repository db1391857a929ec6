// The main window's command words, marks, panels and menus against a loaded file.
#include "ShellTestEnvironment.h"

#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUIMenuToolbar.h>
#include <ViewerShell/KvLmUINavigationHandler.h>
#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/KvLmViewerOpenRecentMenu.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUIFreeOrbitDragger.h>
#include <ViewerViewport/KvLmUIMeasurementDragger.h>
#include <ViewerViewport/KvLmUIOrbitDragger.h>
#include <ViewerViewport/KvLmUIPanDragger.h>
#include <ViewerViewport/KvLmUIZoomWindowDragger.h>

#include <ViewerOptions/KvLmUICommonParamsDlg.h>

#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>
#include <ViewerProperties/KvLmUIBaseObjectProperties.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_OrreryTools/KvLmExtendedView.h>
#include <LM_OrreryTools/KvLmMarkupDragger.h>

#include <BK_Ge/KvGePlane.h>

#include <QCoreApplication>
#include <QLayout>
#include <ViewerViewport/KvLmUISelectDragger.h>

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

namespace {
using namespace KvLmUIButtonStyle;

// Returns the device's counters by value, so two calls give independent snapshots that a test can
// subtract. When the device cannot be opened, a default-constructed record comes back instead of a
// null dereference.
KvLmGsDeviceCounters counters(KvLmUIBaseView* view) {
    KvLmGsDevicePtr d = view->deviceId().openObject(0);
    return d ? d->getCounters() : KvLmGsDeviceCounters();
}
} // namespace

// Needs no window or fixture, because the lookups are static members of the main window class. The
// position of a word in its array is the number expected for it, so the order of both arrays is
// part of the check: "Shaded" stands at index 3, so renderModeOfWord must give 3.
TEST(CommandWords, TablesKeepEveryWordExactly) {
    using W = KestrelViewerMainWindow;
    const char* const modes[] = {"2dWireframe", "Wireframe",         "Hidden",          "Shaded",
                                 "Gouraud",     "Shaded with edges", "GouraudWithEdges"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(W::renderModeOfWord(QString::fromLatin1(modes[i])), i) << modes[i];
    const char* const views[] = {"Top",  "Bottom", "Left", "Right", "Front",
                                 "Back", "SW",     "SE",   "NE",    "NW"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(W::standardViewOfWord(QString::fromLatin1(views[i])), i) << views[i];
    // Near misses: a change of case, dropped spaces or an empty text must give -1 in both tables.
    // "Shadedwithedges" is not accepted for "Shaded with edges", so the match is exact and nothing
    // is normalised first.
    for (const char* unknown : {"Isometric", "top", "shaded", "Shadedwithedges", ""}) {
        EXPECT_EQ(W::renderModeOfWord(QString::fromLatin1(unknown)), -1) << unknown;
        EXPECT_EQ(W::standardViewOfWord(QString::fromLatin1(unknown)), -1) << unknown;
    }
    // Unlike the two tables above, this lookup has no "unknown" result. Two words are matched
    // exactly, giving 0 and 2, and every other text tried here gives 1, so a word in the wrong
    // case still regenerates something.
    EXPECT_EQ(W::regenKindOfWord(QStringLiteral("Regen All")), 0);
    EXPECT_EQ(W::regenKindOfWord(QStringLiteral("Regen Active View")), 2);
    EXPECT_EQ(W::regenKindOfWord(QStringLiteral("Regen Visible")), 1);
    EXPECT_EQ(W::regenKindOfWord(QStringLiteral("regen all")), 1) << "any other text";
    // Only this word is respelled on its way to a style name. The style's own spelling, "X-Ray",
    // is not a command word and gives an empty string, so the mapping cannot be applied twice.
    EXPECT_EQ(W::visualStyleOfWord(QStringLiteral("X-ray")), QStringLiteral("X-Ray"));
    EXPECT_EQ(W::visualStyleOfWord(QStringLiteral("Sketchy")), QStringLiteral("Sketchy"));
    EXPECT_EQ(W::visualStyleOfWord(QStringLiteral("Conceptual")), QStringLiteral("Conceptual"));
    EXPECT_TRUE(W::visualStyleOfWord(QStringLiteral("X-Ray")).isEmpty());
}

// The result is the unit vector of the chosen axis, with its sign taken from camera position minus
// target along that axis. A positive or nearly zero difference gives -1, a negative one +1. With
// the camera at z = 10 and the target at 0 the difference is 10 and the normal is (0, 0, -1); at z
// = -3 it is (0, 0, 1).
TEST(CommandWords, CuttingPlaneNormalsPointAwayFromTheCamera) {
    struct Case {
        const char* name;
        KvGePoint3d position, target;
        // Index of the coordinate: 0 for x, 1 for y, 2 for z.
        int axis;
        KvGeVector3d normal;
    };
    // The last two rows bracket the tolerance. A difference of 1e-11 lies inside the band of 1e-10
    // and takes the default -1. A difference of -1e-9 lies outside it, so its sign decides and the
    // normal turns to +1.
    const Case cases[] = {
        {"camera above", {0, 0, 10}, {0, 0, 0}, 2, {0, 0, -1}},
        {"camera below", {0, 0, -3}, {0, 0, 0}, 2, {0, 0, 1}},
        {"camera on +x", {5, 1, 1}, {1, 1, 1}, 0, {-1, 0, 0}},
        {"camera on -y", {0, -2, 0}, {0, 0, 0}, 1, {0, 1, 0}},
        {"looking straight across", {0, 0, 10}, {0, 0, 0}, 0, {-1, 0, 0}},
        {"within 1e-10 counts as across", {1e-11, 5, 0}, {0, 0, 0}, 0, {-1, 0, 0}},
        {"just beyond", {-1e-9, 5, 0}, {0, 0, 0}, 0, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvGeVector3d n =
            KestrelViewerMainWindow::cuttingPlaneNormal(c.position, c.target, c.axis);
        EXPECT_NEAR(n.x, c.normal.x, 1e-12);
        EXPECT_NEAR(n.y, c.normal.y, 1e-12);
        EXPECT_NEAR(n.z, c.normal.z, 1e-12);
    }
}

// No file is opened, so each command below meets a window whose active view is null. The commands
// must return quietly, with no message, dialog or colour chooser and with the stored records
// unchanged.
TEST_F(ShellFixture, WithoutAnActiveViewCommandsChangeNothing) {
    KestrelViewerMainWindow& w = window();
    const GeneralParams general = w.generalParams();
    // Dereferenced into a copy. Keeping the pointer would compare the record with itself at the
    // end and hide any change.
    const AppearanceParams appearance = *w.appearanceParams();
    // The slots are called directly, because the strip that carries their buttons is hidden while
    // there is no view.
    w.onChangeAction(QStringLiteral("pan"));
    w.onChangeView(QStringLiteral("Top"));
    w.setRenderMode(QStringLiteral("Shaded"));
    w.onSetProjection(QStringLiteral("Perspective"));
    w.onSetRegen(QStringLiteral("Regen All"));
    w.onSectioningChangeSl(QStringLiteral("AddCuttingPlaneByZ"));
    w.onChangeAppearanceSl(QStringLiteral("WCS"));
    w.onChangeAppearanceSl(QStringLiteral("Background"));
    w.onChangeVisualStyleSl(QStringLiteral("X-ray"));
    w.onRegen();
    w.onSave();
    w.onSaveAs();
    w.showLightSettingsDialog();
    EXPECT_TRUE(noMessages());
    EXPECT_EQ(m_prompts->dialogCount, 0);
    EXPECT_TRUE(m_prompts->colorInitials.empty());
    EXPECT_EQ(w.generalParams().enableWcs, general.enableWcs);
    EXPECT_TRUE(*w.appearanceParams() == appearance);

    // No view: the tool strip, the file rows and the file tabs are away.
    EXPECT_FALSE(w.itemPanel()->widget()->isVisibleTo(&w));
    // isVisibleTo asks whether the widget would show if the window did, so these checks do not
    // depend on the window being on screen.
    EXPECT_FALSE(w.fileTabs()->isVisibleTo(&w));
    for (const char* row : {"ExportPDF", "Save", "SaveAs"})
        EXPECT_FALSE(w.sliderMenu()->rowButton(QString::fromLatin1(row))->isEnabled()) << row;
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(w.menuToolbar()->navigationBar()->items()[i]->isEnabled());
}

// A mark is nothing but a button's style sheet, so the test reads the sheets and compares them
// with kActive and kIdle. It walks through three states: a freshly loaded file, a view changed by
// other means, and no view at all.
TEST_F(ShellFixture, MarksFollowTheActiveView) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    KestrelViewerMainWindow& w = window();
    KvLmUIItemPanel* panel = w.itemPanel();
    auto style = [&](const char* name) {
        // A missing button yields a text of its own, so a renamed button shows up as a readable
        // mismatch instead of a null dereference.
        QWidget* b = panel->findButton(QString::fromLatin1(name));
        return b ? b->styleSheet() : QStringLiteral("(missing)");
    };
    EXPECT_TRUE(panel->widget()->isVisibleTo(&w));
    EXPECT_TRUE(w.fileTabs()->isVisibleTo(&w));
    for (const char* row : {"ExportPDF", "Save", "SaveAs"})
        EXPECT_TRUE(w.sliderMenu()->rowButton(QString::fromLatin1(row))->isEnabled()) << row;
    EXPECT_EQ(style("2D Wireframe"), kActive) << "render mode 0";
    EXPECT_EQ(style("Shaded"), kIdle);
    EXPECT_EQ(style("Isometric"), kActive) << "a parallel view";
    EXPECT_EQ(style("Perspective"), kIdle);
    EXPECT_EQ(style("WCS"), kActive);
    EXPECT_EQ(style("FPS"), kActive);
    EXPECT_EQ(style("Grid"), kIdle) << "the grid is off by default";
    EXPECT_EQ(style("Object"), kActive);
    EXPECT_EQ(style("Properties"), kActive);
    EXPECT_EQ(style("Revisions"), kIdle);
    // The colour is packed with red in the low byte, then green, then blue. A value of 0x1E140A
    // unpacks to 10, 20 and 30 and gives the border colour rgb(10, 20, 30).
    const uint32_t bg = w.appearanceParams()->backgroundColor;
    EXPECT_EQ(style("Background"),
              QStringLiteral("border-bottom: 2px solid rgb(%1, %2, %3); border-top: 0px; "
                             "border-right: 0px; border-left: 0px; ")
                  .arg(bg & 0xff)
                  .arg((bg >> 8) & 0xff)
                  .arg((bg >> 16) & 0xff));
    // With no cutting plane yet there is room to add one and nothing to remove, so the two buttons
    // start in opposite states.
    EXPECT_TRUE(panel->findButton(QStringLiteral("Add cutting plane by Z axis"))->isEnabled());
    EXPECT_FALSE(panel->findButton(QStringLiteral("Remove cutting planes"))->isEnabled());
    // The dragger group was reset once the view had its select dragger: Collide and Rotation
    // start idle, so their first press acts.
    EXPECT_EQ(style("Collide"), kIdle);
    EXPECT_EQ(style("Rotation"), kIdle);
    qobject_cast<QToolButton*>(panel->findButton(QStringLiteral("Rotation")))->click();
    EXPECT_EQ(style("Rotation"), kActive);

    // A change the view makes is marked at the next refresh.
    KvLmGsViewPtr(view->activeViewId().openObject(1))->setRenderMode(5);
    w.onSetProjection(QStringLiteral("Perspective"));
    // The render mode was set on the scene view itself, so no command told the window about it.
    // This refresh reads the mode back from the view: mode 5 marks "Shaded with edges" and clears
    // the button of mode 0.
    w.updateUiState();
    EXPECT_EQ(style("Shaded with edges"), kActive);
    EXPECT_EQ(style("2D Wireframe"), kIdle);
    EXPECT_EQ(style("Perspective"), kActive);
    EXPECT_EQ(style("Isometric"), kIdle);

    // The last tab closed: the strip and the rows go, the panel is back on page 9.
    ASSERT_TRUE(waitUntil([&] { return !panel->stack()->isSliding(); }, 5000));
    // Closing is started only after the running page slide has ended, so the slide caused by the
    // close is the only one left to wait for. The events are then run once before the window's
    // state is read.
    w.fileTabs()->tabClose(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.activeView(), nullptr);
    EXPECT_FALSE(panel->widget()->isVisibleTo(&w));
    EXPECT_FALSE(w.sliderMenu()->rowButton(QStringLiteral("Save"))->isEnabled());
    EXPECT_FALSE(w.menuToolbar()->navigationBar()->isActive());
    // The page change is animated, so the index is read after the slide has finished. The wait is
    // bounded, and a slide that never ends fails the test instead of hanging it.
    ASSERT_TRUE(waitUntil([&] { return !panel->stack()->isSliding(); }, 5000));
    EXPECT_EQ(panel->stack()->currentIndex(), 9);
}

namespace {
// Runs what the event loop has queued (timers and posted events of the panels and the view).
void pumpEvents() {
    // One turn is not enough, because a handler may post events that only a later turn delivers.
    // Each turn returns early when the queue is empty and otherwise works for about 5 ms, so the
    // helper stays short even when events keep arriving.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
} // namespace

// The collide tool hands its collisions to the main window's receiver, and they show in the
// properties panel the dock shows: beside an STL's tree that is the node panel, not the hidden
// scene object panel.
TEST_F(ShellFixture, CollisionsOfTheCollideToolShowInTheShownPropertiesPanel) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    KestrelViewerMainWindow& w = window();
    w.dockPanel()->setPropertiesType(1); // the node panel, as the viewer starts
    // This pointer is kept through the first half of the test, so the later checks speak of the
    // same panel that was in front when the collisions arrived.
    KvLmUIBaseObjectProperties* shown = w.dockPanel()->activePropertiesWidget();
    ASSERT_EQ(shown, w.dockPanel()->nodeProperties());
    ASSERT_TRUE(shown->isVisibleTo(&w));
    QObject* receiver = w.collisionResultsReceiver();
    ASSERT_NE(receiver, nullptr);

    // Any entity will do, so the model's first one is taken. The assertion guards current(), which
    // has nothing to give when the iterator is already done.
    KvLmEntityIterator it = view->modelId().openObject(0)->getEntitiesIterator();
    ASSERT_FALSE(it.done());
    const KvLmSelectionItem item{it.current(), KvLmSubItemPath()};
    KvLmCollidedResultPtr who = KvLmCollidedResult::createObject(),
                          with = KvLmCollidedResult::createObject();
    // One pair, the entity with itself, is split over the two results. That is why the table must
    // show exactly one row later on.
    KvLmCollidedResult::bindPairs(who, with, {{item, item}});
    // The collide tool's two calls on its receiver: the collisions, then their end.
    auto collide = [&](QObject* r) {
        // The slot is called by name. DirectConnection runs it before invokeMethod returns, and
        // the result is false when the receiver has no slot of that name and argument types.
        // Asserting the result therefore checks the signature too, and renaming the slot or its
        // parameter type breaks this call only at run time.
        return QMetaObject::invokeMethod(r, "onDraggerCollideSl", Qt::DirectConnection,
                                         Q_ARG(KvLmCollidedResultPtr, who),
                                         Q_ARG(KvLmCollidedResultPtr, with));
    };
    auto clear = [](QObject* r) {
        return QMetaObject::invokeMethod(r, "onClearCollisionResultsSl", Qt::DirectConnection);
    };
    ASSERT_TRUE(collide(receiver));
    pumpEvents();
    ASSERT_NE(shown->resultsWidget(), nullptr);
    EXPECT_TRUE(shown->resultsWidget()->isVisibleTo(&w));
    // Laid out at once, not at the window's next resize.
    EXPECT_GT(shown->width(), 50);
    // The results must fill the whole inner area of the panel, not merely exist in it.
    EXPECT_EQ(shown->resultsWidget()->geometry(), shown->contentsRect());
    ASSERT_NE(shown->resultsWidget()->resultsTable(), nullptr);
    EXPECT_EQ(shown->resultsWidget()->resultsTable()->rowCount(), 1);
    // The selection the tool leaves behind fills the panel next: the results stay in front.
    KvLmSelectionSetPtr picked = KvLmSelectionSet::createObject();
    // The same entity is selected as in the pair, which imitates the selection that follows a
    // collision. Filling the panel with it must neither replace the results nor push them from the
    // first place in the layout.
    picked->append(item.m_entity);
    shown->setKvLmObject(picked, BrowserItemType{});
    pumpEvents();
    ASSERT_NE(shown->resultsWidget(), nullptr);
    EXPECT_TRUE(shown->resultsWidget()->isVisibleTo(&w));
    EXPECT_EQ(shown->resultsWidget()->geometry(), shown->contentsRect());
    EXPECT_EQ(shown->layout()->indexOf(shown->resultsWidget()), 0);
    ASSERT_TRUE(clear(receiver));
    // Checked without running the event loop: the panel has to forget the results widget during
    // the call itself.
    EXPECT_EQ(shown->resultsWidget(), nullptr);

    // On the tabs with the native panel in front (a file's information, nothing chosen), the
    // scene object panel takes the results and comes to the front; clearing puts the native
    // panel back.
    w.dockPanel()->setPropertiesType(0);
    QTabWidget* tabs = w.dockPanel()->tabWidget();
    KvLmUIOrreryObjectProperties* scene = w.dockPanel()->objectProperties();
    // The arithmetic relies on the tab widget holding exactly two tabs: if the scene panel is at 0
    // the native one is at 1, and the other way round. A third tab would make this index wrong.
    const int native = 1 - tabs->indexOf(scene);
    tabs->setCurrentIndex(native);
    // Asked for again instead of reused, because the receiver depends on which properties panel
    // the dock shows, and that has just changed.
    receiver = w.collisionResultsReceiver();
    ASSERT_NE(receiver, nullptr);
    ASSERT_TRUE(collide(receiver));
    pumpEvents();
    ASSERT_NE(scene->resultsWidget(), nullptr);
    EXPECT_TRUE(scene->resultsWidget()->isVisibleTo(&w));
    EXPECT_EQ(tabs->currentWidget(), scene);
    ASSERT_TRUE(clear(receiver));
    EXPECT_EQ(tabs->currentIndex(), native);
}

TEST_F(ShellFixture, RegenerationWordsReachTheDevice) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* word;
        // A pointer to member names the counter that the word has to raise, so one loop body
        // serves all the rows.
        int64_t KvLmGsDeviceCounters::*counter;
    };
    const Case cases[] = {
        {"Regen All", &KvLmGsDeviceCounters::m_regenAll},
        {"Regen Active View", &KvLmGsDeviceCounters::m_regenView},
        {"Regen Visible", &KvLmGsDeviceCounters::m_regenVisible},
        {"anything else", &KvLmGsDeviceCounters::m_regenVisible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const KvLmGsDeviceCounters before = counters(view);
        window().onSetRegen(QString::fromLatin1(c.word));
        const KvLmGsDeviceCounters after = counters(view);
        EXPECT_EQ(after.*c.counter, before.*c.counter + 1);
        // The sum over the three kinds may grow by one only, which rules out a second kind of
        // regeneration running alongside. If the counters were 2, 0 and 1, "Regen All" must leave
        // 3, 0 and 1, a sum of 4 after 3.
        EXPECT_EQ(after.m_regenAll + after.m_regenView + after.m_regenVisible,
                  before.m_regenAll + before.m_regenView + before.m_regenVisible + 1);
        // A regeneration invalidates the device once but must not set it up again, which would
        // count in m_setups.
        EXPECT_EQ(after.m_invalidations, before.m_invalidations + 1);
        EXPECT_EQ(after.m_setups, before.m_setups);
    }
    const KvLmGsDeviceCounters before = counters(view);
    window().onRegen(); // F5
    EXPECT_EQ(counters(view).m_regenAll, before.m_regenAll + 1);
}

TEST_F(ShellFixture, AppearanceTogglesActOnTheirOwnObject) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    KestrelViewerMainWindow& w = window();
    auto style = [&](const char* name) {
        return w.itemPanel()->findButton(QString::fromLatin1(name))->styleSheet();
    };
    KvLmGsDevicePtr device = view->deviceId().openObject(0);
    ASSERT_TRUE(device);
    // Taken before the first toggle and compared at the very end, so one pair of snapshots covers
    // all the toggles between them.
    const KvLmGsDeviceCounters start = counters(view);

    // FPS: the device's frame-rate label, the record and the mark.
    ASSERT_TRUE(device->getShowFrameRate());
    w.onChangeAppearanceSl(QStringLiteral("FPS"));
    EXPECT_FALSE(device->getShowFrameRate());
    EXPECT_FALSE(w.generalParams().enableFps);
    EXPECT_EQ(style("FPS"), kIdle);

    // Grid: on makes a "GRID" entity with a step of its own, off removes it.
    auto gridEntities = [&] {
        // 99 stands for a grid model that could not be opened. It matches neither of the expected
        // counts, 0 and 1, so a missing model cannot pass for an empty one.
        KvLmModelPtr grid = view->gridModelId().openObject(0);
        return grid ? grid->numEntities() : 99u;
    };
    EXPECT_EQ(gridEntities(), 0u);
    w.onChangeAppearanceSl(QStringLiteral("Grid"));
    EXPECT_TRUE(w.generalParams().enableGrid);
    EXPECT_EQ(style("Grid"), kActive) << "the grid's mark tells the truth";
    ASSERT_EQ(gridEntities(), 1u);
    {
        // The inner block ends the life of these two pointers before the next toggle removes the
        // entity, so the test holds no opened grid object at that moment.
        KvLmModelPtr grid = view->gridModelId().openObject(0);
        KvLmEntityPtr e = grid->getFirstEntity().openObject(0);
        EXPECT_EQ(e->getName(), KvString(u"GRID"));
    }
    EXPECT_GT(view->gridParams().gridStep, 0.0) << "the step of the grid that was built";
    w.onChangeAppearanceSl(QStringLiteral("Grid"));
    EXPECT_EQ(gridEntities(), 0u);
    EXPECT_EQ(style("Grid"), kIdle);
    w.onChangeAppearanceSl(QStringLiteral("Grid"));
    EXPECT_EQ(gridEntities(), 1u) << "on again makes a new one";

    // Anti-aliasing: device option 28.
    const bool aa = device->getOptionBool(28);
    // The option's start value is read, not assumed. If it was on, the toggle must switch it off
    // and leave the mark idle; if it was off, the mark must become active.
    w.onChangeAppearanceSl(QStringLiteral("Anti-aliasing"));
    EXPECT_NE(device->getOptionBool(28), aa);
    EXPECT_EQ(style("Anti-aliasing"), aa ? kIdle : kActive);

    // Background: the chooser starts at the view's colour; cancel changes nothing.
    const uint32_t before = device->getBackgroundColor();
    // No answer has been queued, so the chooser behaves as cancelled. The prompts still record the
    // colour it was opened with, which is the view's own.
    w.onChangeAppearanceSl(QStringLiteral("Background"));
    ASSERT_EQ(m_prompts->colorInitials.size(), 1u);
    EXPECT_EQ(m_prompts->colorInitials[0].red(), int(before & 0xff));
    EXPECT_EQ(device->getBackgroundColor(), before);
    m_prompts->colorAnswers = {QColor(10, 20, 30)};
    w.onChangeAppearanceSl(QStringLiteral("Background"));
    // The three parts are packed with red lowest: 10 | 20 << 8 | 30 << 16 is 0x1E140A. The mask
    // leaves the top byte out of the comparison.
    EXPECT_EQ(device->getBackgroundColor() & 0xffffffu, 10u | 20u << 8 | 30u << 16);
    EXPECT_EQ(w.appearanceParams()->backgroundColor, 0xffffffu)
        << "the colour is the view's: a file opened next starts from the stored one";
    EXPECT_TRUE(style("Background").contains(QStringLiteral("rgb(10, 20, 30)")));

    // None of it rebuilt or regenerated the device; unknown words do nothing.
    w.onChangeAppearanceSl(QStringLiteral("wcs"));
    const KvLmGsDeviceCounters end = counters(view);
    EXPECT_EQ(end.m_setups, start.m_setups);
    EXPECT_EQ(end.m_regenAll, start.m_regenAll);
    EXPECT_TRUE(noMessages());
}

TEST_F(ShellFixture, ProjectionChangesOnlyWhenItDiffers) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    KvLmGsViewPtr scene = view->activeViewId().openObject(0);
    // A copy of the camera before the switch, so that position and field width can be shown to
    // survive it. The assertion after it matters as well: without a parallel start, the first
    // switch would not be a change.
    const KvLmViewCamera parallel = scene->getCamera();
    ASSERT_EQ(parallel.m_projection, 0);
    window().onSetProjection(QStringLiteral("Perspective"));
    KvLmViewCamera c = scene->getCamera();
    EXPECT_EQ(c.m_projection, 1);
    EXPECT_EQ(c.m_position, parallel.m_position);
    EXPECT_EQ(c.m_fieldWidth, parallel.m_fieldWidth);
    // The paints it asked for are drawn from the event loop's next turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The baseline is read only after the paints of the real switch have been drawn. Read earlier,
    // a late paint would be counted against the second, redundant call.
    const int64_t updates = counters(view).m_updates;
    window().onSetProjection(QStringLiteral("Perspective"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(counters(view).m_updates, updates) << "not even a repaint";
    window().onSetProjection(QStringLiteral("Parallel"));
    EXPECT_EQ(scene->getCamera().m_projection, 0);
    window().onSetProjection(QStringLiteral("anything"));
    EXPECT_EQ(scene->getCamera().m_projection, 0) << "every other word means parallel";
}

TEST_F(ShellFixture, ClosingViewsCountsThemAndRemovesTheDatabaseWithTheLast) {
    // Counted relative to what already exists, so databases that were there before the file was
    // opened do not matter.
    const size_t before = databaseCount();
    KvLmUIBaseView* first = openAndWait(writeScene(QStringLiteral("two.lsf"), 2));
    ASSERT_NE(first, nullptr);
    const KvLmDatabaseId db = first->databaseId();
    EXPECT_EQ(window().viewCount(db), 2);
    KvLmUIDeviceTabBar* devices = KestrelViewerMainWindow::deviceTabBarAt(window().fileTabs(), 0);
    ASSERT_EQ(devices->count(), 2);
    // The higher index is closed first, so the remaining view can still be found at index 0. The
    // database has to outlive this close, because one view still refers to it.
    qobject_cast<KvLmUIBaseView*>(devices->widget(1))->close();
    EXPECT_EQ(window().viewCount(db), 1);
    EXPECT_EQ(databaseCount(), before + 1);
    qobject_cast<KvLmUIBaseView*>(devices->widget(0))->close();
    EXPECT_EQ(window().viewCount(db), 0);
    EXPECT_EQ(databaseCount(), before) << "the last view's database is removed";
    QCoreApplication::processEvents();
    // Outside a running event loop, processEvents does not deliver deletions queued by
    // deleteLater. Sending them here lets the closed widgets go before the fixture is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ShellFixture, MenuOpensAndAReleaseAwayFromItClosesIt) {
    openAndWait(data("pass-tetra.stl"));
    KestrelViewerMainWindow& w = window();
    KvLmUISliderMenu* menu = w.sliderMenu();
    w.menuToolbar()->menuButton()->click();
    ASSERT_TRUE(menu->isOpened());
    // The menu has to start exactly at the lower edge of the toolbar and not cover it.
    EXPECT_EQ(menu->widget()->geometry().top(), w.menuToolbar()->widget()->height());
    struct Case {
        QPoint at;
        bool closes;
    };
    // Points are in window coordinates. The lower edge is pinned to the pixel: a release at y =
    // 160 keeps the menu open and one at y = 161 closes it. To the right, x = 255 is still inside
    // and x = 300 is outside.
    for (const Case c : {Case{{100, 100}, false}, Case{{255, 160}, false}, Case{{300, 10}, true},
                         Case{{10, 161}, true}}) {
        // Folds the point into one number for the failure text: (255, 160) is reported as 255160.
        SCOPED_TRACE(c.at.x() * 1000 + c.at.y());
        // A closing case leaves the menu shut, so it is reopened when needed and the rows do not
        // depend on their order.
        if (!menu->isOpened())
            menu->showMenu();
        // The buttons argument is empty, because on a release Qt reports the state after the
        // button went up. sendEvent delivers straight to the window and does not take ownership,
        // so the event can live on the stack.
        QMouseEvent release(QEvent::MouseButtonRelease, c.at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &release);
        EXPECT_EQ(menu->isOpened(), !c.closes);
    }
    // The last case above closed the menu, so the first click has to open it and the second to
    // close it.
    w.menuToolbar()->menuButton()->click();
    EXPECT_TRUE(menu->isOpened());
    w.menuToolbar()->menuButton()->click();
    EXPECT_FALSE(menu->isOpened()) << "the button closes an open menu";
}

TEST_F(ShellFixture, RecentFilesAreOfferedAndReopenedByFullPath) {
    // Two files of one name in two folders.
    QDir(m_tmp.path()).mkpath(QStringLiteral("a"));
    QDir(m_tmp.path()).mkpath(QStringLiteral("b"));
    const QString a = m_tmp.path() + QStringLiteral("/a/part.stl");
    const QString b = m_tmp.path() + QStringLiteral("/b/part.stl");
    QFile::copy(data("pass-tetra.stl"), a);
    QFile::copy(data("pass-tetra.stl"), b);
    const QString c = m_tmp.path() + QStringLiteral("/c.stl");
    QFile::copy(data("pass-tetra.stl"), c);
    ASSERT_NE(openAndWait(a), nullptr);
    ASSERT_NE(openAndWait(data("pass-quad.obj")), nullptr);
    ASSERT_NE(openAndWait(c), nullptr);
    KestrelViewerMainWindow& w = window();
    const QStringList recent = w.sliderMenu()->recentFiles();
    // The newest file comes first: a, the quad and c were opened in that order, so the list reads
    // c, quad, a. The rows checked below follow from it: the first two stand in the menu itself,
    // the third in the submenu.
    ASSERT_EQ(recent, QStringList({c, data("pass-quad.obj"), a}));
    EXPECT_EQ(
        openViewerSettings()->valueAtPath(QStringLiteral("settings/files/recent")).toStringList(),
        recent)
        << "kept for the next start";
    EXPECT_NE(w.sliderMenu()->rowButton(c), nullptr);
    EXPECT_NE(w.sliderMenu()->rowButton(data("pass-quad.obj")), nullptr);
    EXPECT_NE(w.sliderMenu()->rowButton(QStringLiteral("OpenRecent")), nullptr) << "\"...\"";
    EXPECT_NE(w.recentMenu()->rowButton(a), nullptr) << "the third is behind \"...\"";

    // "b/part.stl" is not the open "a/part.stl": it opens.
    const int tabs = w.fileTabs()->count();
    // Both files are called part.stl, so this click opens a new tab only if recent files are
    // matched by full path. Matching by name alone would bring up the tab of the other file.
    w.recentFileClick(b);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(w.fileTabs()->count(), tabs + 1);
    EXPECT_EQ(toQString(w.activeView()->databaseInfo().fileName()), b);

    // "a/part.stl" is open: its tab becomes current, nothing is loaded.
    w.recentFileClick(a);
    // Read without waiting first: a load that had been started would still be running here and
    // show as busy.
    EXPECT_FALSE(w.isBusy());
    EXPECT_EQ(w.fileTabs()->count(), tabs + 1);
    EXPECT_EQ(toQString(w.activeView()->databaseInfo().fileName()), a);
    // Tabs carry the bare file name, so two of them now read "part.stl". That is why the checks
    // above identify the file by its database path and not by its tab text.
    EXPECT_EQ(w.fileTabs()->tabText(w.fileTabs()->currentIndex()), QStringLiteral("part.stl"));

    // A recent file that is gone goes to the open road and gets its error text.
    const QString gone = m_tmp.path() + QStringLiteral("/gone.stl");
    w.sliderMenuClicked(gone); // not a recent row: nothing
    EXPECT_FALSE(w.isBusy());
    w.recentFileClick(gone);
    ASSERT_TRUE(waitIdle());
    // Has to stop the test when it fails, since back() on an empty list is undefined.
    ASSERT_FALSE(m_prompts->messages.empty());
    EXPECT_TRUE(m_prompts->messages.back().text.contains(gone));
    EXPECT_NE(w.activeView(), nullptr) << "the viewer stays usable";

    // A file opened by a path relative to the working folder is kept by its whole path.
    const QString folder = QDir::currentPath();
    QFile::copy(c, m_tmp.path() + QStringLiteral("/near.stl"));
    // The working folder belongs to the whole process. It is put back before the result is
    // asserted, so a failed open does not leave later tests running in the temporary folder.
    QDir::setCurrent(m_tmp.path());
    KvLmUIBaseView* near = openAndWait(QStringLiteral("near.stl"));
    QDir::setCurrent(folder);
    ASSERT_NE(near, nullptr);
    const QFileInfo kept(w.sliderMenu()->recentFiles().first());
    EXPECT_TRUE(kept.isAbsolute()) << kept.filePath().toStdString();
    // Both sides are made canonical, because the temporary folder may be reached through a
    // symbolic link and the plain texts could then differ for one and the same file.
    EXPECT_EQ(kept.canonicalFilePath(),
              QFileInfo(m_tmp.path() + QStringLiteral("/near.stl")).canonicalFilePath());
}

TEST_F(ShellFixture, OpeningAFileThatIsOpenShowsItsTab) {
    const QString a = m_tmp.path() + QStringLiteral("/a.stl");
    QFile::copy(data("pass-tetra.stl"), a);
    ASSERT_NE(openAndWait(a), nullptr);
    ASSERT_NE(openAndWait(data("pass-quad.obj")), nullptr);
    KestrelViewerMainWindow& w = window();
    ASSERT_EQ(w.fileTabs()->count(), 2);
    // The second file is current at the start, so the first case proves a real switch of tabs and
    // not just that nothing happened.
    ASSERT_EQ(toQString(w.activeView()->databaseInfo().fileName()), data("pass-quad.obj"));
    const size_t before = databaseCount();
    struct Case {
        const char* name;
        QString chosen; // in the Open dialog
        QString shown;  // the file of the current tab afterwards
    };
    // The cases run in order on one window. The first moves to a, the second must stay there, the
    // third moves back. In the second, a path like /x/t/../t/a.stl names the file that is open as
    // /x/t/a.stl, so comparing the raw texts would load it twice.
    const Case cases[] = {
        {"the first file again", a, a},
        {"by a path through its folder's parent",
         m_tmp.path() + QStringLiteral("/../") + QFileInfo(m_tmp.path()).fileName() +
             QStringLiteral("/a.stl"),
         a},
        {"the second file again", data("pass-quad.obj"), data("pass-quad.obj")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts->openFileAnswers = {c.chosen};
        w.onOpenMenuClick();
        // Must come before waitIdle: after the wait, a load that did take place would be over and
        // no longer show as busy.
        EXPECT_FALSE(w.isBusy()) << "nothing is loaded";
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(w.fileTabs()->count(), 2);
        EXPECT_EQ(databaseCount(), before);
        EXPECT_EQ(toQString(w.activeView()->databaseInfo().fileName()), c.shown);
    }
}

TEST_F(ShellFixture, StoredPanelSizesOfTheWrongShapeGiveTheDefaults) {
    struct Case {
        const char* name;
        QVariant stored;
    };
    const Case cases[] = {
        {"wrong length", QVariant::fromValue(QList<int>{10, 20})},
        {"negative size", QVariant::fromValue(QList<int>{10, -5, 300, 40})},
        {"not a list", QVariant(QStringLiteral("wide"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old window is destroyed before the bad value is stored, and the call to window()
        // then builds a new one that meets that value while it sets itself up. Storing the value
        // under a living window would test nothing.
        m_window.reset();
        openViewerSettings()->setValueAtPath(QStringLiteral("settings/splitter_values"), c.stored);
        KestrelViewerMainWindow& w = window();
        EXPECT_TRUE(w.isVisible()) << "built without a crash";
        auto* splitter = w.findChild<QSplitter*>();
        ASSERT_NE(splitter, nullptr);
        for (int size : splitter->sizes())
            EXPECT_GE(size, 0);
    }
}

TEST_F(ShellFixture, OptionsPagesApplyTheirRecords) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    const KvLmGsDeviceCounters start = counters(view);
    // Plays the user while the dialog is up: it edits each page's record in place and then emits
    // that page's OK signal, which makes the window take the record over. An assertion that fails
    // in here leaves only this lambda, so the test itself goes on.
    m_prompts->onDialog = [&](QDialog& d) {
        auto* options = qobject_cast<KvLmUICommonParamsDlg*>(&d);
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->activeView(), view);
        options->generalPage()->params().enableFps = false;
        emit options->generalPage()->okBtnSg();
        options->performancePage()->params().maxRegenThreads = 9;
        emit options->performancePage()->okBtnDownSg();
        options->gridPage()->params().firstCount = 4;
        emit options->gridPage()->okBtnSg();
        options->appearancePage()->params().markupColor = 0x00ff00;
        emit options->appearancePage()->okSg();
    };
    window().menuToolbar()->menuButton()->click();
    window().sliderMenu()->rowButton(QStringLiteral("Options"))->click();
    EXPECT_EQ(m_prompts->dialogCount, 1);
    EXPECT_FALSE(window().sliderMenu()->isOpened());
    EXPECT_FALSE(window().generalParams().enableFps);
    EXPECT_FALSE(view->generalParams().enableFps);
    EXPECT_EQ(view->performanceParams().maxRegenThreads, 9);
    EXPECT_EQ(window().gridParams().firstCount, 4);
    EXPECT_EQ(view->appearanceParams().markupColor, 0x00ff00u);
    KvLmGsDevicePtr device = view->deviceId().openObject(0);
    EXPECT_EQ(device->getOptionInt(3), 9) << "the thread count reaches the device";
    // Compared with the snapshot taken before the dialog, so all four pages together must cause
    // neither a setup nor a full regeneration.
    const KvLmGsDeviceCounters end = counters(view);
    EXPECT_EQ(end.m_setups, start.m_setups) << "no rebuild";
    EXPECT_EQ(end.m_regenAll, start.m_regenAll) << "no regeneration";

    // Stored, and read back by the next window.
    m_window.reset();
    // With the old window gone, window() creates a fresh one, so these values can only have come
    // from the stored settings.
    EXPECT_FALSE(window().generalParams().enableFps);
    EXPECT_EQ(window().performanceParams().maxRegenThreads, 9);
    EXPECT_EQ(window().gridParams().firstCount, 4);

    // A sender of the wrong class does nothing.
    window().setGeneral();
    // Called directly and not through a signal, these slots have no sender to take a page from and
    // must return without harm.
    window().setPerformance();
    window().setGrid();
    window().setAppearance();
}

namespace {
// The navigation bar's buttons over one open view, section by section.
struct ButtonRun {
    // The declaration order matters: the initialiser of panel reads w, so w has to come first. The
    // references are bound once, so the window must not be replaced while a run exists.
    KestrelViewerMainWindow& w;
    KvLmUIBaseView* view;
    RecordingPrompts& prompts;
    KvLmUIItemPanel* panel = w.itemPanel();
    /// The dialogs run before the rotation settings.
    int dialogs = 0;

    // A missing button fails fatally, but that leaves only this function and the calling section
    // carries on. The test looks for fatal failures after each section for that reason.
    void click(const char* name) {
        auto* b = qobject_cast<QAbstractButton*>(panel->findButton(QString::fromLatin1(name)));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Standard views and zooms move the camera in an animation, and a camera read halfway would
    // show an intermediate value. The result is false on a timeout, so callers have to assert it.
    bool settle() {
        return waitUntil([&] { return !view->currentAnimation(); }, 10000);
    }
    KvLmGsViewPtr scene() { return KvLmGsViewPtr(view->activeViewId().openObject(0)); }
    QStringList messages() const {
        QStringList out;
        for (const auto& m : prompts.messages)
            out << m.text;
        return out;
    }

    // Render modes 0-6, each marked alone.
    void renderModes() {
        // These are button captions, not the command words of the table test; the index is again
        // the render mode.
        const char* const modes[] = {"2D Wireframe",
                                     "3D Wireframe",
                                     "Hidden line",
                                     "Shaded",
                                     "Gouraud shaded",
                                     "Shaded with edges",
                                     "Gouraud shaded with edges"};
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(modes[i]);
            click(modes[i]);
            EXPECT_EQ(scene()->getRenderMode(), i);
            w.updateUiState();
            // All seven marks are read after each click, so a mark left over from the previous
            // mode fails as surely as a missing one.
            for (int j = 0; j < 7; ++j)
                EXPECT_EQ(panel->findButton(QString::fromLatin1(modes[j]))->styleSheet(),
                          j == i ? kActive : kIdle)
                    << modes[j];
        }
    }

    // Standard views 0-9.
    void standardViews() {
        const char* const views[] = {"Top",  "Bottom", "Left", "Right", "Front",
                                     "Back", "SW",     "SE",   "NE",    "NW"};
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(views[i]);
            click(views[i]);
            ASSERT_TRUE(settle());
            EXPECT_EQ(view->activeExtendedView()->getStandardView(), i);
        }
        // The loop ended on NW, number 9, so an ignored word has to leave 9 in place.
        w.onChangeView(QStringLiteral("Isometric"));
        EXPECT_EQ(view->activeExtendedView()->getStandardView(), 9) << "not a word of the table";
    }

    // Navigation actions 0-8.
    void navigation() {
        struct Dragger {
            const char* button;
            // A plain function pointer is enough, because the lambdas below capture nothing.
            // Without an active dragger, dynamic_cast gives null and the check is false.
            bool (*is)(KvLmDragger*);
        };
        const Dragger draggers[] = {
            {"Pan", [](KvLmDragger* d) { return dynamic_cast<KvLmUIPanDragger*>(d) != nullptr; }},
            {"Orbit",
             [](KvLmDragger* d) { return dynamic_cast<KvLmUIOrbitDragger*>(d) != nullptr; }},
            {"Free Orbit",
             [](KvLmDragger* d) { return dynamic_cast<KvLmUIFreeOrbitDragger*>(d) != nullptr; }},
            {"Zoom window",
             [](KvLmDragger* d) { return dynamic_cast<KvLmUIZoomWindowDragger*>(d) != nullptr; }},
        };
        for (const Dragger& d : draggers) {
            SCOPED_TRACE(d.button);
            click(d.button);
            EXPECT_TRUE(d.is(view->activeDragger().get()));
        }
        click("Pan"); // back to a plain dragger for the zoom steps
        click("Zoom extents");
        ASSERT_TRUE(settle());
        // The fitted width is the reference for the zoom steps; a smaller width means the view is
        // closer.
        const double fitted = scene()->getCamera().m_fieldWidth;
        click("Zoom In");
        ASSERT_TRUE(settle());
        EXPECT_LT(scene()->getCamera().m_fieldWidth, fitted);
        click("Zoom Out");
        ASSERT_TRUE(settle());
        // The first step out may do no more than undo the step in. The second is what takes the
        // width beyond the fitted one.
        click("Zoom Out");
        ASSERT_TRUE(settle());
        EXPECT_GT(scene()->getCamera().m_fieldWidth, fitted);
        click("Zoom extents");
        ASSERT_TRUE(settle());
        // The tolerance is relative to the size of the scene: for a fitted width of 200 it is
        // 0.0002.
        EXPECT_NEAR(scene()->getCamera().m_fieldWidth, fitted, fitted * 1e-6);
        click("Rotation");
        EXPECT_TRUE(view->rotating());
        click("Rotation");
        EXPECT_FALSE(view->rotating());
        // Stored here and read again by toolsAndMarkups, which counts its own dialogs from this
        // value. The navigation section therefore has to run before it.
        dialogs = prompts.dialogCount;
        click("Rotation settings");
        EXPECT_EQ(prompts.dialogCount, dialogs + 1) << "the rotation settings dialog";
    }

    // The markup tools start their draggers; with nothing drawn, saving and loading warn.
    void toolsAndMarkups() {
        // "Measure" starts the measuring tool and "Measure settings" runs the snap options dialog.
        for (const char* tool : {"Rect", "Circle", "Handle", "Cloud", "Text"})
            click(tool);
        // The five tools are started one after another, so only the last, "Text", can still be the
        // active dragger.
        EXPECT_NE(dynamic_cast<KvLmTextMarkupDragger*>(view->activeDragger().get()), nullptr);
        click("Save markup");
        click("Load markup");
        // Saving warns first and loading second. The count is asserted before the two entries are
        // indexed.
        ASSERT_EQ(prompts.messages.size(), 2u);
        EXPECT_EQ(prompts.messages[0].text,
                  QStringLiteral("No one markups in active view! \nPlease create markup."));
        EXPECT_EQ(prompts.messages[1].text,
                  QStringLiteral("Markup model is empty! \n(Need to create markup)"));
        prompts.messages.clear();
        click("Measure");
        EXPECT_NE(dynamic_cast<KvLmUIMeasurementDragger*>(view->activeDragger().get()), nullptr);
        click("Measure settings");
        // Two dialogs since the stored count: the rotation settings of the navigation section and
        // this one.
        EXPECT_EQ(prompts.dialogCount, dialogs + 2) << "the snap options dialog";
        view->finishActiveDragger();
        // A wireframe view refuses the collide tool (its button stays idle), a shaded one starts
        // it and a view switch ends it.
        if (view->isWireframeView(view->activeViewId())) {
            click("Collide");
            EXPECT_EQ(panel->findButton(QStringLiteral("Collide"))->styleSheet(), kIdle);
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_EQ(prompts.messages[0].text, "Collide tool can not work in wireframe mode");
            prompts.messages.clear();
        } else {
            click("Collide");
            // The first call finds the running tool and reports 1; the second has nothing left to
            // end and reports 0.
            EXPECT_EQ(view->endToolDraggerForViewSwitch(), 1);
            EXPECT_EQ(view->endToolDraggerForViewSwitch(), 0) << "the tool ended";
        }
        EXPECT_EQ(prompts.dialogCount, dialogs + 2);
        EXPECT_TRUE(prompts.messages.empty()) << messages().join('\n').toStdString();
    }

    // Visual styles by name ("X-ray" selects "X-Ray").
    void visualStyles() {
        KvLmDatabasePtr db = view->databaseId().openObject(0);
        for (const char* word : {"X-ray", "Sketchy", "Conceptual"}) {
            SCOPED_TRACE(word);
            w.onChangeVisualStyleSl(QString::fromLatin1(word));
            const QString name =
                KestrelViewerMainWindow::visualStyleOfWord(QString::fromLatin1(word));
            // The expected id is looked up in the file's own database under the translated name,
            // so "X-ray" is searched as "X-Ray".
            EXPECT_EQ(scene()->getVisualStyle(), db->findVisualStyle(toKvString(name)));
        }
    }

    // Sectioning: the camera above gives (0, 0, -1); five planes disable the adds, a sixth shows
    void sectioning() {
        // the limit; remove takes them all.
        click("Top");
        // The plane's normal is worked out from the camera's position, so the turn to the top view
        // has to be finished before the plane is added.
        ASSERT_TRUE(settle());
        click("Add cutting plane by Z axis");
        ASSERT_EQ(scene()->numCuttingPlanes(), 1);
        KvGePlane plane;
        scene()->getCuttingPlane(0, plane);
        EXPECT_NEAR(plane.normal().z, -1.0, 1e-12);
        EXPECT_TRUE(panel->findButton(QStringLiteral("Remove cutting planes"))->isEnabled());
        // One plane exists already and four more make five. Z is used three times in all, so
        // several planes on one axis are allowed and the limit counts planes, not axes.
        for (const char* axis : {"Add cutting plane by X axis", "Add cutting plane by Y axis",
                                 "Add cutting plane by Z axis", "Add cutting plane by Z axis"})
            click(axis);
        EXPECT_EQ(scene()->numCuttingPlanes(), 5);
        w.updateUiState();
        EXPECT_FALSE(panel->findButton(QStringLiteral("Add cutting plane by X axis"))->isEnabled());
        // A disabled button ignores click(), so the sixth attempt goes to the slot directly. The
        // limit must hold there too.
        w.onSectioningChangeSl(QStringLiteral("AddCuttingPlaneByY"));
        EXPECT_EQ(scene()->numCuttingPlanes(), 5);
        // The first plane may ask about the geometry check (answered No); then the limit.
        ASSERT_FALSE(prompts.messages.empty());
        int questions = 0;
        for (const auto& m : prompts.messages)
            questions += m.title == QStringLiteral("Cutting plane: Geometry check");
        EXPECT_LE(questions, 1);
        // One message is the limit itself, any other is the question. If the question was asked
        // there are two messages, otherwise one, and the limit is the last in both cases.
        ASSERT_EQ(prompts.messages.size(), size_t(questions) + 1);
        EXPECT_EQ(prompts.messages.back().text,
                  QStringLiteral("There are can not be more than 5 cutting planes."));
        EXPECT_EQ(prompts.messages.back().title, QStringLiteral("Kestrel Viewer"));
        click("Remove cutting planes");
        EXPECT_EQ(scene()->numCuttingPlanes(), 0);
        EXPECT_FALSE(panel->findButton(QStringLiteral("Remove cutting planes"))->isEnabled());
        w.updateUiState();
        EXPECT_TRUE(panel->findButton(QStringLiteral("Add cutting plane by X axis"))->isEnabled());
        // The start state is remembered, not assumed. The first click flips it, the unknown word
        // leaves it flipped, and the second click brings it back.
        const bool sectioning = view->cuttingPlaneFillParams()->sectioningEnabled();
        click("Show cutting planes");
        EXPECT_NE(view->cuttingPlaneFillParams()->sectioningEnabled(), sectioning);
        w.onSectioningChangeSl(QStringLiteral("cuttingplane"));
        EXPECT_NE(view->cuttingPlaneFillParams()->sectioningEnabled(), sectioning)
            << "unknown word";
        click("Show cutting planes");
        EXPECT_EQ(view->cuttingPlaneFillParams()->sectioningEnabled(), sectioning);
    }
};
} // namespace

TEST_F(ShellFixture, ButtonsReachTheViewOperationsTheirWordsName) {
    KvLmUIBaseView* view = openAndWait(writeScene(QStringLiteral("words.lsf")));
    ASSERT_NE(view, nullptr);
    ButtonRun run{window(), view, *m_prompts};
    // The sections run in this order on one view and build on what earlier ones left, such as the
    // dialog count that navigation passes on to toolsAndMarkups. Reordering the list can break
    // them.
    for (void (ButtonRun::*section)() :
         {&ButtonRun::renderModes, &ButtonRun::standardViews, &ButtonRun::navigation,
          &ButtonRun::toolsAndMarkups, &ButtonRun::visualStyles, &ButtonRun::sectioning}) {
        (run.*section)();
        // A fatal assertion leaves only the section it stands in. Without this check the following
        // sections would run on a view in an unknown state.
        if (HasFatalFailure())
            return;
    }
}

TEST_F(ShellFixture, TogglesAndTheirMarksFollowTheActiveView) {
    KvLmUIBaseView* first = openAndWait(data("pass-tetra.stl"));
    KvLmUIBaseView* second = openAndWait(data("pass-quad.obj"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    KestrelViewerMainWindow& w = window();
    ASSERT_EQ(w.activeView(), second);
    auto style = [&](const char* name) {
        return w.itemPanel()->findButton(QString::fromLatin1(name))->styleSheet();
    };
    // Takes the view as an argument, because the test has to ask the file in the background as
    // well as the active one.
    auto gridEntities = [](KvLmUIBaseView* view) {
        KvLmModelPtr grid = view->gridModelId().openObject(0);
        return grid ? grid->numEntities() : 99u;
    };
    const QString navy = QStringLiteral("rgb(10, 20, 30)");

    // The second file: WCS off, the grid on, a background of its own.
    w.onChangeAppearanceSl(QStringLiteral("WCS"));
    w.onChangeAppearanceSl(QStringLiteral("Grid"));
    // One answer for one chooser. It is used up by the next "Background", so the chooser opened
    // later for the first file finds none and counts as cancelled.
    m_prompts->colorAnswers = {QColor(10, 20, 30)};
    w.onChangeAppearanceSl(QStringLiteral("Background"));
    EXPECT_FALSE(second->generalParams().enableWcs);
    EXPECT_EQ(gridEntities(second), 1u);

    // The first still shows its WCS, no grid and its background, and its marks say so.
    w.fileTabs()->setCurrentIndex(0);
    ASSERT_EQ(w.activeView(), first);
    EXPECT_EQ(style("WCS"), kActive);
    EXPECT_EQ(style("Grid"), kIdle);
    EXPECT_FALSE(style("Background").contains(navy));
    // Still one: switching tabs refreshes the mark but must not open the chooser.
    EXPECT_EQ(m_prompts->colorInitials.size(), 1u);
    w.onChangeAppearanceSl(QStringLiteral("Background")); // cancelled: starts at its colour
    ASSERT_EQ(m_prompts->colorInitials.size(), 2u);
    EXPECT_NE(m_prompts->colorInitials[1], QColor(10, 20, 30));

    // Its WCS toggle switches its WCS off and nothing else of it.
    w.onChangeAppearanceSl(QStringLiteral("WCS"));
    EXPECT_FALSE(first->generalParams().enableWcs);
    EXPECT_EQ(style("WCS"), kIdle);
    EXPECT_FALSE(first->generalParams().enableGrid) << "the other file's grid stays there";
    EXPECT_EQ(gridEntities(first), 0u);

    // Going back shows that the commands given to the first file left the second alone: its grid
    // mark and its own background are still there.
    w.fileTabs()->setCurrentIndex(1);
    ASSERT_EQ(w.activeView(), second);
    EXPECT_EQ(style("Grid"), kActive);
    EXPECT_TRUE(style("Background").contains(navy));
}
