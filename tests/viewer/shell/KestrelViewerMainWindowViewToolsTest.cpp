// The view's tools as a person uses them in the main window, on the three-box OBJ (red x 0..1,
// green 3..4, blue 6..7): hide and unisolate, the isolation buttons, picks and the panels.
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
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmModel.h>

#include <QTest>
#include <QTreeWidgetItem>

#include <array>
#include <cmath>

namespace {

class ViewToolsTest : public ShellFixture {
protected:
    /// Opens the three boxes and looks down on them, flat shaded. With `form`, the OBJ form is
    /// shown and answered OK (the hierarchy tree is built), else it is switched off.
    KvLmUIBaseView* openBoxes(bool form) {
        if (form) {
            openViewerSettings()->remove(QStringLiteral("settings/import_params/obj/flag"));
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
        view->zoomExtents(KvGePoint3d(-1, -2, 0), KvGePoint3d(8, 3, 1));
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
        m_prompts->menuAnswers = {action};
        QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, p);
        QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, p);
    }
    bool regenButtonsEnabled() {
        return window().itemPanel()->findButton(QStringLiteral("All"))->isEnabled() &&
               window().itemPanel()->findButton(QStringLiteral("Active View"))->isEnabled();
    }
    bool regenButtonsDisabled() {
        return !window().itemPanel()->findButton(QStringLiteral("All"))->isEnabled() &&
               !window().itemPanel()->findButton(QStringLiteral("Active View"))->isEnabled();
    }
    /// The shown explorer's item of the named object, or null.
    QTreeWidgetItem* treeItem(const QString& name) {
        KvLmUIBaseObjectExplorer* tree = window().shownExplorer();
        if (!tree)
            return nullptr;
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
    // With the form the import builds the hierarchy tree; without, the scene explorer shows.
    const Road roads[] = {{"form switched off", false, false}, {"form answered", true, true}};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        KvLmUIBaseView* view = openBoxes(road.form);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(window().shownExplorer() ==
                      static_cast<KvLmUIBaseObjectExplorer*>(window().hierarchyExplorer()),
                  road.hierarchy);
        ASSERT_TRUE(view->parentWidget() != static_cast<QWidget*>(&window()))
            << "the view sits in the device tabs, as in the product";
        ASSERT_NE(view->selectDragger(), nullptr);
        EXPECT_TRUE(view->selectDragger()->checkNestedLevelOnMenu()) << "mode 0 of the owner";
        const std::array<int, 3> all = boxPixels(view);
        for (int n : all)
            ASSERT_GT(n, 400);
        EXPECT_TRUE(regenButtonsEnabled());

        struct Case {
            const char* name;
            const char* action;
        };
        const Case cases[] = {{"hide", "Hide"}, {"isolate", "Isolate"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            click(view, at(view, 3.5, 0.5));
            menu(view, at(view, 3.5, 0.5), QString::fromLatin1(c.action));
            const std::array<int, 3> after = boxPixels(view);
            const bool hide = std::string(c.action) == "Hide";
            EXPECT_EQ(after[0], hide ? all[0] : 0);
            if (hide)
                EXPECT_EQ(after[1], 0);
            else
                EXPECT_GE(after[1], all[1]) << "the isolated box (the tree zooms to it)";
            EXPECT_EQ(after[2], hide ? all[2] : 0);
            EXPECT_TRUE(view->isIsolated());
            EXPECT_TRUE(regenButtonsDisabled()) << "the Regen page shows the isolated view";

            menu(view, QPoint(5, 5), QStringLiteral("Unisolate"));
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
        int32_t result = -1;
        const KvLmDatabaseId db = kvLmGetFactory().importFile(params, &result);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(db.openObject(0)->writeFile(toKvString(lsf)), 0);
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
    auto itemOf = [&](const char* name) {
        const QList<QTreeWidgetItem*> found =
            tree->findItems(QStringLiteral("Entity<%1>").arg(QLatin1String(name)),
                            Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    };
    KvLmUIOrreryObjectProperties* panel = window().objectProperties();
    ASSERT_NE(panel, nullptr);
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

} // namespace
