// The view's tools as a person uses them in the main window, on the three-box OBJ (red x 0..1,
// green 3..4, blue 6..7): hide and unisolate, the isolation buttons, picks and the panels.
#include "../../support/ImportOrCode.h"
#include "../support/FramePixels.h"
#include "ShellTestEnvironment.h"

#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUISelectDragger.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmGsSelector.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmModel.h>

#include <QApplication>
#include <QTest>
#include <QTreeWidgetItem>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace {

// The tests here share one fixed scene: openBoxes and lookDown bring the camera to rest over the
// boxes, pixel and at turn world points into click positions for that camera, and boxPixels reads
// back what was drawn. Answers for forms and context menus go into m_prompts before the event that
// opens them. Points are worked out from the camera of the moment, so one computed before a zoom
// no longer names the same spot after it.
class ViewToolsTest : public ShellFixture {
protected:
    /// Opens the three boxes and looks down on them, flat shaded. With `form`, the OBJ form is
    /// shown and answered OK (the hierarchy tree is built), else it is switched off.
    KvLmUIBaseView* openBoxes(bool form) {
        // With `form` false neither the setting nor the answers are touched, so that road relies
        // on the setting still being as it was. The removal is not undone here; the tests that
        // take both roads list the one without the form first.
        if (form) {
            openViewerSettings()->removePath(QStringLiteral("settings/import_params/obj/flag"));
            m_prompts->dialogAnswers = {QDialog::Accepted};
        }
        KvLmUIBaseView* view = openAndWait(data("pass-three-boxes.obj"));
        if (view)
            lookDown(view);
        return view;
    }
    /// Flat shaded, looking down on the boxes, the camera at rest.
    static void lookDown(KvLmUIBaseView* view) {
        view->openActiveView()->setRenderMode(3);
        view->setStandardView(0, false);
        // The extents leave bare ground around the boxes, which fill x 0..7 and y 0..1. The
        // selection frames start and end on that ground at y -1.5 and 2.5, so tighter extents
        // could push those clicks out of the view.
        view->zoomExtents(KvGePoint3d(-1, -2, 0), KvGePoint3d(8, 3, 1));
        // Repaints drive the camera animation to its end. The cap of 100 keeps an animation that
        // does not finish from hanging the test, and the repaint after the loop draws the frame
        // with the camera where it stopped.
        for (int i = 0; i < 100 && view->currentAnimation(); ++i)
            view->repaintNow();
        view->repaintNow();
    }
    /// The device pixel of a world point on the boxes' tops, and its widget point.
    static QPointF pixel(KvLmUIBaseView* view, double x, double y) {
        double px = 0, py = 0, depth = 0;
        KvLmGsRenderer::worldToDevice(view->activeViewId(), KvGePoint3d(x, y, 1.0), px, py, depth);
        return QPointF(px, py);
    }
    static QPoint at(KvLmUIBaseView* view, double x, double y) {
        const QPointF p = pixel(view, x, y);
        // Mouse events take widget points while the renderer gives device pixels, hence the
        // division. At a ratio of 2, device pixel 301 becomes 150.5 and rounds to 151. The lower
        // bound of 1 keeps a smaller ratio from enlarging the coordinates.
        const double r = std::max(1.0, view->devicePixelRatioF());
        return QPoint(int(std::lround(p.x() / r)), int(std::lround(p.y() / r)));
    }
    /// The coloured pixels of each box's top in a fresh frame.
    static std::array<int, 3> boxPixels(KvLmUIBaseView* view) {
        for (int i = 0; i < 100 && view->currentAnimation(); ++i)
            view->repaintNow();
        view->repaintNow();
        const KvLmGsImage frame = FramePixels::lastFrame(view->deviceId());
        std::array<int, 3> out{};
        for (int i = 0; i < 3; ++i) {
            // Box i spans x 3i to 3i+1 and y 0 to 1, so blue (i = 2) is looked for at x 6..7. The
            // corners are projected anew each time and so follow a zoom. Projection may swap top
            // and bottom, and normalized() puts them in order before the rectangle is widened to
            // whole pixels.
            const QRectF r(pixel(view, 3.0 * i, 0), pixel(view, 3.0 * i + 1, 1));
            out[size_t(i)] = FramePixels::count(frame, i, r.normalized().toAlignedRect());
        }
        return out;
    }
    static void click(KvLmUIBaseView* view, const QPoint& p) {
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, p);
    }
    /// A right click whose context menu chooses `action`.
    void menu(KvLmUIBaseView* view, const QPoint& p, const QString& action) {
        // Set before the mouse events, because the menu opens while they are handled. The list is
        // replaced rather than extended, so an answer left from an earlier menu cannot be taken by
        // this one.
        m_prompts->menuAnswers = {action};
        QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, p);
        QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, p);
    }
    bool regenButtonsEnabled() {
        return window().itemPanel()->findButton(QStringLiteral("All"))->isEnabled() &&
               window().itemPanel()->findButton(QStringLiteral("Active View"))->isEnabled();
    }
    // Not the opposite of regenButtonsEnabled: with one button enabled and the other disabled,
    // both functions return false. Each expectation therefore demands the same state of both
    // buttons. Both must exist in the panel, since the found pointers are used without a check.
    bool regenButtonsDisabled() {
        return !window().itemPanel()->findButton(QStringLiteral("All"))->isEnabled() &&
               !window().itemPanel()->findButton(QStringLiteral("Active View"))->isEnabled();
    }
    /// The shown explorer's item of the named object, or null.
    QTreeWidgetItem* treeItem(const QString& name) {
        KvLmUIBaseObjectExplorer* tree = window().shownExplorer();
        if (!tree)
            return nullptr;
        // The search is recursive and wants the exact text. If several rows carry the name, the
        // first one found is returned.
        tree->expandAll();
        const QList<QTreeWidgetItem*> found =
            tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
};

TEST_F(ViewToolsTest, HideThenUnisolateShowsEveryBoxAgainAndTheButtonsFollow) {
    struct Road {
        const char* name;
        bool form;
        bool hierarchy;
    };
    // With the form or with the stored options that stand in for it, the import builds the
    // hierarchy tree.
    const Road roads[] = {{"form switched off", false, true}, {"form answered", true, true}};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        KvLmUIBaseView* view = openBoxes(road.form);
        ASSERT_NE(view, nullptr);
        // Compares a yes/no answer with the row's expectation: a row with `hierarchy` false would
        // demand that some other explorer is shown, and would skip the check of the green row's
        // colour further down.
        ASSERT_EQ(window().shownExplorer() ==
                      static_cast<KvLmUIBaseObjectExplorer*>(window().hierarchyExplorer()),
                  road.hierarchy);
        ASSERT_TRUE(view->parentWidget() != static_cast<QWidget*>(&window()))
            << "the view sits in the device tabs, as in the product";
        ASSERT_NE(view->selectDragger(), nullptr);
        EXPECT_TRUE(view->selectDragger()->checkNestedLevelOnMenu()) << "mode 0 of the owner";
        // The baseline for every later comparison. The minimum of 400 pixels for each box gives
        // the later zeros a meaning; without it, boxes that were not drawn at all would pass as
        // correctly hidden.
        const std::array<int, 3> all = boxPixels(view);
        for (int n : all)
            ASSERT_GT(n, 400);
        EXPECT_TRUE(regenButtonsEnabled());

        struct Case {
            const char* name;
            const char* action;
        };
        // Both cases run in the same view against the same baseline, so the second depends on
        // Unisolate having fully restored the first.
        const Case cases[] = {{"hide", "Hide"}, {"isolate", "Isolate"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The point (3.5, 0.5) is the middle of green's top. The click selects the box, then
            // the menu is opened over the same spot.
            click(view, at(view, 3.5, 0.5));
            menu(view, at(view, 3.5, 0.5), QString::fromLatin1(c.action));
            const std::array<int, 3> after = boxPixels(view);
            const bool hide = std::string(c.action) == "Hide";
            // Hide expects red and blue unchanged and green at 0; Isolate expects the reverse, 0
            // for red and blue. Green's count may then exceed the baseline, because the camera can
            // have moved closer.
            EXPECT_EQ(after[0], hide ? all[0] : 0);
            if (hide)
                EXPECT_EQ(after[1], 0);
            else
                EXPECT_GE(after[1], all[1]) << "the isolated box (the tree zooms to it)";
            EXPECT_EQ(after[2], hide ? all[2] : 0);
            // Holds after Hide as well as after Isolate: a view with a hidden box counts as
            // isolated too, which is why Unisolate is the way back in both cases.
            EXPECT_TRUE(view->isIsolated());
            EXPECT_TRUE(regenButtonsDisabled()) << "the Regen page shows the isolated view";

            menu(view, QPoint(5, 5), QStringLiteral("Unisolate"));
            // Exact equality also checks the camera: had the zoom from Isolate remained, the boxes
            // would cover a different number of pixels even with all three visible.
            EXPECT_EQ(boxPixels(view), all) << "every box is back, as drawn before";
            EXPECT_FALSE(view->isIsolated());
            EXPECT_TRUE(regenButtonsEnabled());
            // The tree agrees with the picture.
            if (road.hierarchy) {
                QTreeWidgetItem* green = treeItem(QStringLiteral("green"));
                ASSERT_NE(green, nullptr);
                EXPECT_NE(green->foreground(0).color(),
                          window().hierarchyExplorer()->disabledBrush().color());
            }
        }
    }
}

TEST_F(ViewToolsTest, APickShowsThePickedEntityInTheTreeAndThePanel) {
    // The boxes as a scene stream (what "lmtool convert" writes): a drawing file, so with the
    // blocks cache (on by default) the select tool picks at the nested-entity level.
    const QString lsf = m_tmp.path() + QStringLiteral("/three.lsf");
    {
        KvLmObjImportParams params;
        params.setFilePath(toKvString(data("pass-three-boxes.obj")));
        // Starts at a failing value, so the assertion below passes only if the import really
        // reports 0.
        int32_t result = -1;
        const KvLmDatabaseId db = importOrCode(params, &result);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(db.openObject(0)->writeFile(toKvString(lsf)), 0);
        // The imported database is removed before the view opens the stream, so what the test sees
        // comes from the written file and not from the import still in memory.
        kvLmGetFactory().removeDatabase(db);
    }
    KvLmUIBaseView* view = openAndWait(lsf);
    ASSERT_NE(view, nullptr);
    lookDown(view);
    ASSERT_EQ(view->selectDragger()->options().getLevel(), 1);
    KvLmUIOrreryObjectExplorer* tree = window().objectExplorer();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(window().shownExplorer(), static_cast<KvLmUIBaseObjectExplorer*>(tree));
    tree->expandAll();
    // The scene explorer labels its rows "Entity<red>" and so on, so the fixture's treeItem, given
    // the bare name, would not match here.
    auto itemOf = [&](const char* name) {
        const QList<QTreeWidgetItem*> found =
            tree->findItems(QStringLiteral("Entity<%1>").arg(QLatin1String(name)),
                            Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    };
    KvLmUIOrreryObjectProperties* panel = window().objectProperties();
    ASSERT_NE(panel, nullptr);
    // The test relies on the iterator giving red, green and blue in that order: index i also picks
    // the name in `names` and the click position x = 3i + 0.5.
    const std::vector<KvLmEntityId> boxes =
        view->modelId().openObject(0)->getEntitiesIterator().ids();
    ASSERT_EQ(boxes.size(), 3u);

    struct Case {
        const char* name;
        const char* chosen; ///< chosen in the tree first
        int picked;         ///< then the box clicked in the view
    };
    const Case cases[] = {{"the first after the third", "blue", 0},
                          {"the second after the first", "red", 1},
                          {"the third after the second", "green", 2}};
    const char* const names[] = {"red", "green", "blue"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* chosen = itemOf(c.chosen);
        ASSERT_NE(chosen, nullptr);
        tree->setCurrentItem(chosen);
        // Guards against a stale pass: the panel must show another entity before the click. In the
        // first case blue is chosen, then the click at x 0.5 has to bring the panel to red.
        ASSERT_NE(panel->entityId(), boxes[size_t(c.picked)]) << "the panel shows the choice";
        click(view, at(view, 3.0 * c.picked + 0.5, 0.5));
        EXPECT_EQ(panel->entityId(), boxes[size_t(c.picked)]);
        QTreeWidgetItem* picked = itemOf(names[c.picked]);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(tree->currentItem(), picked);
        EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{picked})
            << "nothing of the earlier choice stays selected";
    }
}

/// Which of the boxes the view shows highlighted (any record of the entity or of one of its
/// geometries).
std::set<int> litBoxes(KvLmUIBaseView* view, const std::vector<KvLmEntityId>& boxes) {
    std::set<int> out;
    const KvLmGsViewId active = view->activeViewId();
    for (size_t i = 0; i < boxes.size(); ++i) {
        // A highlight can be recorded on the whole entity or on a single geometry below it, so the
        // entity is asked first and then its geometries until one is lit. Records in views other
        // than the active one are not looked at.
        bool lit = KvLmGsHighlighter::isHighlighted(active, boxes[i]);
        KvLmEntityPtr e = boxes[i].openObject(0);
        for (KvLmGeometryIterator it = e->getGeometriesIterator(); !lit && !it.done(); it.step())
            lit = KvLmGsHighlighter::isHighlighted(active, boxes[i],
                                                   KvLmSubItemPath({boxes[i]}, {it.current()}));
        if (lit)
            out.insert(int(i));
    }
    return out;
}

// Turns the indices into text so that a failed comparison reads as colours: {0, 2} becomes "{red
// blue}" and an empty set "{}". The indices must lie in 0..2.
std::string names(const std::set<int>& s) {
    const char* const colours[] = {"red", "green", "blue"};
    std::string out = "{";
    for (int i : s)
        out += std::string(out.size() > 1 ? " " : "") + colours[i];
    return out + "}";
}

TEST_F(ViewToolsTest, TheViewAndTheExplorerShowOneSelectionOnEveryRoad) {
    const QString lsf = m_tmp.path() + QStringLiteral("/three.lsf");
    {
        KvLmObjImportParams params;
        params.setFilePath(toKvString(data("pass-three-boxes.obj")));
        int32_t result = -1;
        const KvLmDatabaseId db = importOrCode(params, &result);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(db.openObject(0)->writeFile(toKvString(lsf)), 0);
        kvLmGetFactory().removeDatabase(db);
    }
    struct Explorer {
        const char* name;
        int file; // 0 the OBJ with its form answered, 1 without it, 2 the scene stream
        const char* itemFormat;
    };
    // The OBJ gets its hierarchy tree on both roads; the scene stream its scene explorer.
    const Explorer explorers[] = {{"hierarchy tree of the OBJ, its form switched off", 1, "%1"},
                                  {"hierarchy tree of the OBJ, its form answered", 0, "%1"},
                                  {"scene explorer of the scene stream", 2, "Entity<%1>"}};
    const char* const colours[] = {"red", "green", "blue"};
    for (const Explorer& x : explorers) {
        SCOPED_TRACE(x.name);
        KvLmUIBaseView* view = x.file == 2 ? openAndWait(lsf) : openBoxes(x.file == 0);
        ASSERT_NE(view, nullptr);
        if (x.file == 2)
            lookDown(view);
        KvLmUIBaseObjectExplorer* tree = window().shownExplorer();
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
        const std::vector<KvLmEntityId> boxes =
            view->modelId().openObject(0)->getEntitiesIterator().ids();
        ASSERT_EQ(boxes.size(), 3u);
        // The shown file's item: the hierarchy tree keeps the rows of the OBJ opened before,
        // under a top item it hides.
        auto item = [&](int i) -> QTreeWidgetItem* {
            for (QTreeWidgetItem* found :
                 tree->findItems(QString::fromLatin1(x.itemFormat).arg(colours[i]),
                                 Qt::MatchExactly | Qt::MatchRecursive)) {
                QTreeWidgetItem* top = found;
                while (top->parent())
                    top = top->parent();
                if (!top->isHidden())
                    return found;
            }
            return nullptr;
        };
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(item(i), nullptr) << colours[i];
        // What the tree paints as selected: its selection model's items.
        auto chosenInTree = [&] {
            std::set<int> out;
            const QList<QTreeWidgetItem*> selected = tree->selectedItems();
            for (int i = 0; i < 3; ++i)
                if (selected.contains(item(i)))
                    out.insert(i);
            return out;
        };
        // A click on an item as the tree takes it (the dock's items sit under the sliding
        // panels offscreen): the modifiers become the application's, then the item current.
        auto treeClick = [&](int i, Qt::KeyboardModifiers m) {
            if (m & Qt::ControlModifier)
                QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
            tree->setCurrentItem(item(i), 0,
                                 (m & Qt::ControlModifier) ? QItemSelectionModel::Select
                                                           : QItemSelectionModel::ClearAndSelect);
            if (m & Qt::ControlModifier)
                QTest::keyRelease(view, Qt::Key_Control, Qt::NoModifier);
        };
        // Sends the tree's menu signal directly, without a mouse event. The row is scrolled into
        // view first, so that the centre of its rectangle is a point inside the visible tree. The
        // selection is not changed here: for "Unhide" it is already empty.
        auto treeMenu = [&](int i, const QString& action) {
            m_prompts->menuAnswers = {action};
            tree->scrollToItem(item(i));
            emit tree->customContextMenuRequested(tree->visualItemRect(item(i)).center());
        };
        auto viewClick = [&](int i, Qt::KeyboardModifiers m) {
            const QPoint p = at(view, 3.0 * i + 0.5, 0.5);
            QTest::mousePress(view, Qt::LeftButton, m, p);
            QTest::mouseRelease(view, Qt::LeftButton, m, p);
        };
        // The direction decides what is taken. From x -0.5 to 4.5 the frame encloses red and green
        // whole and stops short of blue. From 6.5 back to 3.5 it cuts through blue and green,
        // enclosing neither, yet both are expected.
        auto frame = [&](double x0, double x1) {
            // Two clicks on empty ground with a move between them.
            const QPoint a = at(view, x0, -1.5), b = at(view, x1, 2.5);
            click(view, a);
            QMouseEvent m(QEvent::MouseMove, QPointF(b), QPointF(view->mapToGlobal(b)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &m);
            click(view, b);
        };
        // Ground between red and green, beyond their tops in y. Unlike the points in viewClick and
        // frame, this one is computed once, before the steps, and stays the same widget point when
        // an isolation moves the camera.
        const QPoint ground = at(view, 2.0, 2.5);
        // Blue, chosen before the tool, shows its points only (nothing the tool can move): the
        // tool's own pick of green lights beside it, and Escape leaves blue as both show it.
        auto pointsOnly = [&](int i, bool on) {
            KvLmEntityPtr e = boxes[size_t(i)].openObject(0);
            for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step())
                if (KvLmShellDataPtr shell = it.current().openAsShell())
                    shell->setShowVertices(on, 3);
        };
        // Here alone the view and the tree are expected to differ: while the tool runs, its pick
        // lights green without entering the selection. A failed ASSERT leaves just this lambda,
        // and the loop over the steps goes on.
        auto collideOnGreenBesidePointsOnlyBlue = [&] {
            pointsOnly(2, true);
            ASSERT_TRUE(view->startCollideDragger());
            viewClick(1, Qt::NoModifier);
            EXPECT_EQ(names(litBoxes(view, boxes)), names({1, 2})) << "the tool's pick beside";
            EXPECT_EQ(names(chosenInTree()), names({2}));
            QTest::keyClick(view, Qt::Key_Escape);
            pointsOnly(2, false);
        };
        struct Step {
            const char* name;
            std::function<void()> act;
            std::set<int> shown; // what both show afterwards
        };
        // One continuous session: each step starts from what the one before left, so moving or
        // removing a step changes what later ones expect. Escape shows this: after the frame it
        // clears the selection, but with the collide tool running it ends the tool and leaves red
        // selected.
        const Step steps[] = {
            {"click red", [&] { viewClick(0, Qt::NoModifier); }, {0}},
            {"Ctrl-click green", [&] { viewClick(1, Qt::ControlModifier); }, {0, 1}},
            {"click blue", [&] { viewClick(2, Qt::NoModifier); }, {2}},
            {"frame left to right around red and green", [&] { frame(-0.5, 4.5); }, {0, 1}},
            {"Escape", [&] { QTest::keyClick(view, Qt::Key_Escape); }, {}},
            {"frame right to left touching green and blue", [&] { frame(6.5, 3.5); }, {1, 2}},
            {"a frame around nothing changes nothing",
             [&] {
                 click(view, ground);
                 click(view, ground);
             },
             {1, 2}},
            {"choose green in the tree", [&] { treeClick(1, Qt::NoModifier); }, {1}},
            {"Ctrl-choose blue in the tree", [&] { treeClick(2, Qt::ControlModifier); }, {1, 2}},
            {"click red after the tree", [&] { viewClick(0, Qt::NoModifier); }, {0}},
            {"the collide tool on red, then Escape",
             [&] {
                 ASSERT_TRUE(view->startCollideDragger());
                 QTest::keyClick(view, Qt::Key_Escape);
             },
             {0}},
            {"isolate from the view", [&] { menu(view, at(view, 0.5, 0.5), "Isolate"); }, {}},
            {"unisolate from the view", [&] { menu(view, ground, "Unisolate"); }, {}},
            {"hide green from the view",
             [&] {
                 // Green stays hidden until the Unisolate that follows the isolation from the
                 // tree. The collide steps at the end click green in the view, so it has to be
                 // visible again by then.
                 viewClick(1, Qt::NoModifier);
                 menu(view, at(view, 3.5, 0.5), "Hide");
             },
             {}},
            {"choose blue in the tree", [&] { treeClick(2, Qt::NoModifier); }, {2}},
            {"isolate from the tree", [&] { treeMenu(2, "Isolate"); }, {}},
            {"unisolate from the view after the tree",
             [&] { menu(view, ground, "Unisolate"); },
             {}},
            {"click red once more", [&] { viewClick(0, Qt::NoModifier); }, {0}},
            {"hide from the tree", [&] { treeMenu(0, "Hide"); }, {}},
            {"unhide from the tree", [&] { treeMenu(0, "Unhide"); }, {}},
            // Last: choosing blue again moves where a later isolation from the tree zooms to.
            {"blue without shells chosen in the tree, the collide tool on green, Escape",
             [&] {
                 treeClick(2, Qt::NoModifier);
                 collideOnGreenBesidePointsOnlyBlue();
             },
             {2}},
            {"blue without shells clicked in the view, the collide tool on green, Escape",
             [&] {
                 viewClick(2, Qt::NoModifier);
                 collideOnGreenBesidePointsOnlyBlue();
             },
             {2}},
        };
        for (const Step& st : steps) {
            SCOPED_TRACE(st.name);
            st.act();
            view->repaintNow();
            EXPECT_EQ(names(litBoxes(view, boxes)), names(st.shown)) << "the view";
            EXPECT_EQ(names(chosenInTree()), names(st.shown)) << "the explorer";
        }
    }
}

TEST_F(ViewToolsTest, AHideUndoneLeavesNothingUnsavedAndTheTitleShowsWhatIs) {
    struct Case {
        const char* name;
        bool perSession; // the hide is not written to a scene stream
    };
    const Case cases[] = {{"a hide for the session", true}, {"a hide the scene keeps", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended by closing its window. Dropping it, along with the recorded
        // messages, keeps that window's tree and modified state out of this case, and the check
        // for messages at the end covers this case alone.
        m_window.reset();
        m_prompts->messages.clear();
        KvLmUIBaseView* view = openBoxes(false);
        ASSERT_NE(view, nullptr);
        KvLmUIBaseObjectExplorer* tree = window().shownExplorer();
        ASSERT_NE(tree, nullptr);
        // Must be set before the hide, since it decides whether the hide counts as a change to the
        // scene. For the session, the hide leaves nothing unsaved; otherwise the view has unsaved
        // work and the title is marked.
        tree->setIsolateHidePerSession(c.perSession);
        QTreeWidgetItem* green = treeItem(QStringLiteral("green"));
        ASSERT_NE(green, nullptr);
        auto treeMenu = [&](const char* action) {
            tree->setCurrentItem(green);
            m_prompts->menuAnswers = {QString::fromLatin1(action)};
            tree->scrollToItem(green);
            emit tree->customContextMenuRequested(tree->visualItemRect(green).center());
            view->repaintNow();
            // Lets queued events run, so that a title update posted by the action has arrived
            // before the checks.
            QCoreApplication::processEvents();
        };
        // Qt returns the title with its "[*]" placeholder still in it, whether or not the mark is
        // shown. The mark itself is therefore checked through isWindowModified().
        EXPECT_EQ(window().windowTitle(),
                  QStringLiteral("pass-three-boxes.obj[*] - Kestrel Viewer"));
        EXPECT_FALSE(window().isWindowModified());
        treeMenu("Hide");
        ASSERT_EQ(boxPixels(view)[1], 0) << "green is hidden";
        EXPECT_EQ(view->hasUnsavedWork(), !c.perSession);
        EXPECT_EQ(window().isWindowModified(), !c.perSession) << "the title's mark";
        treeMenu("Unhide");
        ASSERT_GT(boxPixels(view)[1], 0) << "green is shown again";
        // Unsaved work has to be gone after the unhide in both cases, so a flag that is merely set
        // by the first change and kept would fail the case where the scene keeps the hide.
        EXPECT_FALSE(view->hasUnsavedWork());
        EXPECT_FALSE(window().isWindowModified());
        // Exit asks nothing: the scene is as it was loaded.
        EXPECT_TRUE(window().close());
        EXPECT_TRUE(noMessages());
    }
}

} // namespace
