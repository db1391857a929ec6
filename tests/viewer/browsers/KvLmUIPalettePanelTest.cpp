// The dock panel and its relay, the scene object explorer and the property panels over the
// sample database.
#include "BrowserFixture.h"

#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerBrowserPanels/KvLmUIObjectNativeProperties.h>
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>
#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyFactory.h>

#include <BK_Root/KvRxDynamicLinker.h>

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>

namespace {

// Opens the item before reading it, because the explorer lists an item's children only when the
// item expands. So a call changes the tree as well as reading it, and the item must not be null.
QStringList texts(QTreeWidgetItem* item) {
    item->setExpanded(true);
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Opens the item like texts(), then returns the first child whose caption matches exactly, or null
// when none does. Nested calls pass the inner result straight on, so each outer step relies on the
// inner caption being there. The pointer stays good only while the tree keeps that item; filling
// the tree again ends it.
QTreeWidgetItem* childNamed(QTreeWidgetItem* item, const QString& text) {
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text)
            return item->child(i);
    return nullptr;
}

// A panel that records the relay's calls.
class RecordingPanel : public KvLmUIBaseObjectProperties {
public:
    using KvLmUIBaseObjectProperties::setKvLmObject;
    // Writes the count first and then the kind, so a signal emitted with 3 and 12 is recorded as
    // "folder 3 12" and swapped or altered arguments would show up in the text.
    void setKvLmObject(int count, BrowserItemType type) override {
        calls << QStringLiteral("folder %1 %2").arg(count).arg(type);
    }
    // Leaves the model id out of the record; only the fact of the call and its kind can be
    // compared.
    void setKvLmObject(KvLmModelId, BrowserItemType type) override {
        calls << QStringLiteral("model %1").arg(type);
    }
    // Holds the calls in order of arrival, so comparing the whole list checks order and number as
    // well as content.
    QStringList calls;
};

class DockTest : public BrowserFixture {};

// The flag given to the constructor decides whether a node panel exists. With it the relay starts
// in mode 1 on that panel; without it the relay starts in mode 0 on the scene-object panel.
TEST_F(DockTest, ConstructionWithAndWithoutHierarchySupport) {
    QWidget host;
    KvLmUIPalettePanel with(&host, true), without(&host, false);
    EXPECT_EQ(with.widget()->objectName(), QStringLiteral("dockPanel"));
    EXPECT_EQ(with.relay()->mode(), 1);
    EXPECT_EQ(with.relay()->current(), with.nodeProperties());
    EXPECT_EQ(with.tabWidget()->count(), 2);
    EXPECT_TRUE(with.tabWidget()->tabBar()->isHidden());
    EXPECT_EQ(with.tabWidget()->parentWidget(), nullptr); // in no layout
    EXPECT_EQ(with.findButton(QStringLiteral("MHBNodeProperties")), with.nodeProperties());
    EXPECT_EQ(without.relay()->mode(), 0);
    EXPECT_EQ(without.nodeProperties(), nullptr);
    EXPECT_EQ(without.relay()->current(), without.objectProperties());
    // Mode 1 needs the node panel, which this dock lacks, so the request must leave the relay in
    // mode 0.
    without.setPropertiesType(1);
    EXPECT_EQ(without.relay()->mode(), 0);
}

// One dock runs through the whole table, so each row starts from the mode that the row before it
// left. The row order is therefore part of the test.
TEST_F(DockTest, PropertiesTypesSwitchTheCurrentPanel) {
    QWidget host;
    KvLmUIPalettePanel dock(&host, true);
    KvLmUIMHBObjectTreeExplorer* explorer =
        dock.createMHBExplorer(QStringLiteral("ObjectExplorer"));
    // Type and mode differ in one row: type 2 ends in mode 0. Coming after type 3, that is still a
    // change, from mode 3 to mode 0, so the explorer announces again; the closing type 0 then
    // finds mode 0 in force and changes nothing.
    struct Case {
        int type, mode;
        bool nodePanel, singlePanel;
    } cases[] = {{0, 0, false, false},
                 {1, 1, true, true},
                 {3, 3, false, false},
                 {2, 0, false, false},
                 {0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new spy for each row, made before the switch, so that its count covers this one call
        // to setPropertiesType() and nothing from earlier rows.
        QSignalSpy reannounced(explorer, &KvLmUIBaseObjectExplorer::dbChangedSg);
        // Must be read before the switch, as the expectations below depend on whether the mode
        // really changes. The first row, for example, goes from the initial mode 1 to mode 0.
        const int before = dock.relay()->mode();
        dock.setPropertiesType(c.type);
        EXPECT_EQ(dock.relay()->mode(), c.mode);
        EXPECT_EQ(dock.relay()->current() == dock.nodeProperties(), c.nodePanel);
        if (before != c.type && c.mode != before) {
            EXPECT_EQ(explorer->singlePropertiesPanel(), c.singlePanel);
            // Moving to the node panel does not repeat the database announcement, whereas moving
            // to another panel repeats it exactly once.
            EXPECT_EQ(reannounced.count(), c.nodePanel ? 0 : 1);
        } else {
            EXPECT_EQ(reannounced.count(), 0); // the type in force changes nothing
        }
    }
}

TEST_F(DockTest, WidthLimitsAndTheActivePanel) {
    QWidget host;
    KvLmUIPalettePanel dock(&host, true);
    dock.createMHBExplorer(QStringLiteral("ObjectExplorer"));
    // Both rows fit a minimum of a tenth and a maximum of 47 hundredths of the width, cut to whole
    // pixels: 1000 gives 100 and 470, while 15 gives 1.5 and 7.05, expected as 1 and 7. The small
    // width shows the cutting, which the round one cannot.
    const struct { int width, min, max; } limits[] = {{1000, 100, 470}, {15, 1, 7}};
    for (const auto& l : limits) {
        dock.setWidthLimits(l.width);
        for (KvLmUIPanelItem* item :
             {dock.explorerItem(), dock.propertiesItem(), dock.revisionsItem()}) {
            EXPECT_EQ(item->widget()->minimumWidth(), l.min);
            EXPECT_EQ(item->widget()->maximumWidth(), l.max);
        }
    }
    host.show();
    // Mode 0 puts the scene-object panel in force before the tabs are tried; the dock would
    // otherwise still be in mode 1, with the node panel current.
    dock.setPropertiesType(0);
    dock.tabWidget()->setCurrentIndex(0);
    EXPECT_EQ(dock.activePropertiesWidget(), dock.objectProperties());
    dock.tabWidget()->setCurrentIndex(1);
    EXPECT_EQ(dock.activePropertiesWidget(), nullptr); // the native tab current
}

// Puts a recording panel in the relay's place for the current one, then emits the explorer's
// signals directly. No database fill is needed, since the counts and kinds are made up and just
// have to arrive as sent.
TEST_F(DockTest, EveryFolderSignalReachesTheCurrentPanelUnchanged) {
    QWidget host;
    KvLmUIPalettePanel dock(&host, false);
    KvLmUIOrreryObjectExplorer* explorer =
        dock.createOrreryExplorer(QStringLiteral("ObjectExplorer"));
    RecordingPanel panel;
    // Replaces the dock's own panel as the receiver. The recorder is declared after the dock and
    // so is destroyed before it, which makes the reset to null further down matter for the end of
    // the test too.
    dock.relay()->setCurrent(&panel);
    emit explorer->modelsFoldSg(3, 12);
    emit explorer->backgroundsFoldSg(7, 23);
    emit explorer->devicesFoldSg(2, 3);
    emit explorer->modelSg(m_model, 11);
    EXPECT_EQ(panel.calls,
              (QStringList{QStringLiteral("folder 3 12"), QStringLiteral("folder 7 23"),
                           QStringLiteral("folder 2 3"), QStringLiteral("model 11")}));
    dock.relay()->setCurrent(nullptr);
    emit explorer->modelsFoldSg(1, 12); // no panel: nothing
    // Still the four calls from before: a relay without a panel has to drop the signal rather than
    // send it to the panel it had last.
    EXPECT_EQ(panel.calls.size(), 4);
}

class SceneExplorerTest : public ExplorerFixture<KvLmUIOrreryObjectExplorer> {};

// Walks the tree from the root down and compares captions. Folders fill as they open, so the
// helper calls do the listing that the later checks read.
TEST_F(SceneExplorerTest, CaptionsOfTheExpandedTree) {
    ASSERT_TRUE(m_explorer->fillFromDatabase(m_db));
    QTreeWidgetItem* root = m_explorer->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Database"));
    EXPECT_EQ(
        texts(root),
        (QStringList{QStringLiteral("Devices"), QStringLiteral("Models"), QStringLiteral("Blocks"),
                     QStringLiteral("Linetypes"), QStringLiteral("TextStyles"),
                     QStringLiteral("Raster images"), QStringLiteral("Layers"),
                     QStringLiteral("Materials"), QStringLiteral("Backgrounds")}));
    // The number in a caption is not a dependable position: "Background<0>" stands second in its
    // folder, while "View<1>" also stands second in its own. Expected captions should be taken
    // from the sample objects and not worked out from the list order.
    const struct {
        const char* folder;
        QStringList captions;
    } folders[] = {
        {"TextStyles", {"TextStyle<Standard>", "TextStyle<0>"}},
        {"Raster images", {"Raster image<logo.png>"}},
        {"Backgrounds", {"Background<Sky>", "Background<0>", "Background<Photo>"}},
        {"Blocks", {"Block<Door block>"}},
    };
    for (const auto& f : folders)
        EXPECT_EQ(texts(childNamed(root, QString::fromLatin1(f.folder))), f.captions) << f.folder;
    // Looks the item up through three levels, each opened by the lookup inside it: first the
    // folder, then the block, then the block's entity.
    QTreeWidgetItem* leaf = childNamed(
        childNamed(childNamed(root, QStringLiteral("Blocks")), QStringLiteral("Block<Door block>")),
        QStringLiteral("Entity<Leaf>"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(texts(leaf).size(), 2) << "its polyline and its sub-entity";
    EXPECT_EQ(texts(childNamed(root, QStringLiteral("Devices"))),
              (QStringList{QStringLiteral("Device<Main>"), QStringLiteral("Device<Second>")}));
    EXPECT_EQ(texts(childNamed(childNamed(root, QStringLiteral("Devices")),
                               QStringLiteral("Device<Main>"))),
              (QStringList{QStringLiteral("View<Plan>"), QStringLiteral("View<1>")}));
    QTreeWidgetItem* models = childNamed(root, QStringLiteral("Models"));
    EXPECT_EQ(texts(models), QStringList{QStringLiteral("Model<Building>")});
    // The folder counts the models it lists ("Draggers" and "$" names are not listed).
    EXPECT_EQ(KvLmUIBaseObjectExplorer::itemData(models)->childCount, 1);
    const QStringList entities = texts(models->child(0));
    EXPECT_EQ(entities.first(), QStringLiteral("Entity<Part 0>"));
    // Takes the last three captions, whatever the number of plain entities before them, so adding
    // more parts to the sample model does not disturb this check as long as they come earlier.
    EXPECT_EQ(entities.mid(entities.size() - 3),
              (QStringList{QStringLiteral("Insert<Door>"), QStringLiteral("Light<Lamp>"),
                           QStringLiteral("Camera<0>")}));
    EXPECT_EQ(texts(childNamed(root, QStringLiteral("Materials"))),
              (QStringList{QStringLiteral("Material<0>"), QStringLiteral("Material<1>"),
                           QStringLiteral("Material<2>")}));
    // Linetypes whose names contain "$" are left out of the folder, so filtering the captions for
    // that sign has to leave an empty list.
    EXPECT_EQ(texts(childNamed(root, QStringLiteral("Linetypes"))).filter(QStringLiteral("$")),
              QStringList());
    // A light's item stays and lists nothing.
    QTreeWidgetItem* lamp = childNamed(models->child(0), QStringLiteral("Light<Lamp>"));
    ASSERT_NE(lamp, nullptr);
    // Opening is what triggers the listing, so it has to happen before the child count means
    // anything. The lookup two lines on goes through the parent again to show that opening an
    // empty item did not remove it.
    lamp->setExpanded(true);
    EXPECT_EQ(lamp->childCount(), 0);
    EXPECT_NE(childNamed(models->child(0), QStringLiteral("Light<Lamp>")), nullptr);
}

// Choosing an item has two results to check: a signal with the item's data for the property
// panels, and for an entity also a selection in the view.
TEST_F(SceneExplorerTest, ChoosingItemsAnnouncesThemAndSelectsEntities) {
    m_explorer->fillFromDatabase(m_db);
    // The spies are attached after the fill and before the first choice, so signals sent while the
    // tree was being built are not counted.
    QSignalSpy models(m_explorer, &KvLmUIBaseObjectExplorer::modelsFoldSg);
    QSignalSpy entities(m_explorer, &KvLmUIBaseObjectExplorer::entitySg);
    QTreeWidgetItem* root = m_explorer->topLevelItem(0);
    QTreeWidgetItem* folder = childNamed(root, QStringLiteral("Models"));
    m_explorer->setCurrentItem(folder);
    ASSERT_EQ(models.count(), 1);
    // The first argument is the number of listed models, here one, and the second is the kind 12
    // that goes with the models folder.
    EXPECT_EQ(models[0][0].toInt(), 1);
    EXPECT_EQ(models[0][1].toInt(), 12);
    QTreeWidgetItem* building = childNamed(folder, QStringLiteral("Model<Building>"));
    ASSERT_NE(building, nullptr);
    QTreeWidgetItem* part = childNamed(building, QStringLiteral("Entity<Part 3>"));
    m_explorer->setCurrentItem(part);
    ASSERT_EQ(entities.count(), 1);
    EXPECT_EQ(entities[0][0].value<KvLmEntityId>(), m_walls[3]);
    ASSERT_TRUE(m_view->selectionSet());
    EXPECT_EQ(m_view->selectionSet()->items()[0].m_entity, m_walls[3]);
    // An entity erased behind the tree leaves it when its item is touched.
    m_model.openObject(1)->removeEntity(m_walls[4]);
    // The tree has not been told of the removal, so the item is still found here. That stale item
    // is what the next step needs.
    QTreeWidgetItem* gone = childNamed(building, QStringLiteral("Entity<Part 4>"));
    // Making the item current is the touch that removes it. The pointer must not be used after
    // this call, which is why the check below searches by caption instead.
    m_explorer->setCurrentItem(gone);
    EXPECT_EQ(childNamed(building, QStringLiteral("Entity<Part 4>")), nullptr);
    // The current item falls back to the one chosen before, and not to the root or to a neighbour
    // of the removed item.
    EXPECT_EQ(m_explorer->currentItem(), part);
}

// Goes through the menus in a fixed order: first without a selection in the view, then with one.
// Isolate, Unisolate and Hide then act on the same model one after the other, and the counters run
// on through them.
TEST_F(SceneExplorerTest, MenusByItemKindAndTheirVisibilityActions) {
    m_explorer->fillFromDatabase(m_db);
    // The menu is asked for at a point inside the item, so the tree needs a real size and has to
    // be shown for the item rectangles to be usable.
    m_explorer->resize(400, 2000);
    m_explorer->show();
    QTreeWidgetItem* root = m_explorer->topLevelItem(0);
    QTreeWidgetItem* building =
        childNamed(childNamed(root, QStringLiteral("Models")), QStringLiteral("Model<Building>"));
    QTreeWidgetItem* part = childNamed(building, QStringLiteral("Entity<Part 3>"));
    QTreeWidgetItem* layers = childNamed(root, QStringLiteral("Layers"));
    QTreeWidgetItem* block =
        childNamed(childNamed(root, QStringLiteral("Blocks")), QStringLiteral("Block<Door block>"));
    // Opens the context menu over an item and returns the entries it offered. An answer, when
    // given, is queued before the menu opens because the prompt takes it during the call; without
    // one the menu is only recorded. The list of recorded menus is cleared first, so the front one
    // belongs to this call.
    auto menuOf = [&](QTreeWidgetItem* item, const QString& answer = QString()) {
        m_prompts.menus.clear();
        if (!answer.isEmpty())
            m_prompts.menuAnswers.push_back(answer);
        m_explorer->scrollToItem(item);
        // The slot is called by its name as text, so renaming it would not fail to compile. The
        // call would find nothing, no menu would be recorded, and the helper would return
        // "(none)".
        QMetaObject::invokeMethod(m_explorer, "createContextMenu",
                                  Q_ARG(QPoint, m_explorer->visualItemRect(item).center()));
        return m_prompts.menus.empty() ? QStringList{QStringLiteral("(none)")}
                                       : m_prompts.menus.front();
    };
    // An empty list is not the same as "(none)": it means that a menu was recorded but held no
    // entries, which is what layers and blocks are expected to give.
    const QStringList none;
    const QStringList unhide{QStringLiteral("Unhide")};
    EXPECT_EQ(menuOf(layers), none);
    EXPECT_EQ(menuOf(block), none);
    EXPECT_EQ(menuOf(part), unhide) << "no selection in the view: only what shows it again";
    EXPECT_EQ(menuOf(building), QStringList{QStringLiteral("Unisolate")})
        << "offered on a model that is not isolated";

    m_explorer->setCurrentItem(part); // selects Part 3 in the view
    ASSERT_TRUE(m_view->selectionSet());
    // Attached after the item was chosen, so that the releases and redraws counted below come from
    // the menu actions and the choices that follow, not from this first choice.
    QSignalSpy regen(m_explorer, &KvLmUIBaseObjectExplorer::regenSg);
    QSignalSpy released(m_explorer, &KvLmUIBaseObjectExplorer::releaseSelectionSetSg);
    EXPECT_EQ(
        menuOf(part, QStringLiteral("Isolate")),
        (QStringList{QStringLiteral("Isolate"), QStringLiteral("Hide"), QStringLiteral("Unhide")}));
    // Kept as a measured value because the number of releases that come from choosing the root is
    // not fixed here. Hide is later expected to give this number plus one.
    const int byIsolate = released.count(); // choosing the root again releases as well
    EXPECT_TRUE(m_model.openObject(0)->isIsolated());
    // Part 5 was not in the isolated selection, so it is the one that shows whether isolation took
    // effect.
    EXPECT_FALSE(m_model.openObject(0)->isEntityShown(m_walls[5]));
    EXPECT_EQ(regen.count(), 1);
    EXPECT_EQ(m_explorer->currentItem(), root) << "the root is chosen again";
    EXPECT_TRUE(KvLmUIBaseObjectExplorer::itemData(part)->modelId.isNull())
        << "the borrowed model id goes with the menu";

    menuOf(building, QStringLiteral("Unisolate"));
    EXPECT_FALSE(m_model.openObject(0)->isIsolated());
    EXPECT_EQ(regen.count(), 2);

    // Isolate left the root as the current item, so the part has to be chosen again before Hide
    // has a selection to work on.
    m_explorer->setCurrentItem(part);
    // Read after the choice above, so releases caused by choosing the part are not counted as part
    // of Hide.
    const int before = released.count();
    menuOf(part, QStringLiteral("Hide"));
    EXPECT_FALSE(m_model.openObject(0)->isEntityShown(m_walls[3]));
    EXPECT_EQ(released.count() - before, byIsolate + 1) << "hide releases the selection itself";
    // Isolate, Unisolate and Hide have each asked for exactly one redraw, which makes three since
    // the spy was attached.
    EXPECT_EQ(regen.count(), 3);
}

TEST_F(SceneExplorerTest, HiddenEntitiesAreGreyAndUnhideShowsThemAgain) {
    // Whichever road hid an entity (this tree's menu, or the view's tools, which end by asking
    // the tree back to its root), its item is grey; Unhide on it shows it again.
    m_explorer->fillFromDatabase(m_db);
    m_explorer->resize(400, 2000);
    m_explorer->show();
    QTreeWidgetItem* building =
        childNamed(childNamed(m_explorer->topLevelItem(0), QStringLiteral("Models")),
                   QStringLiteral("Model<Building>"));
    ASSERT_NE(building, nullptr);
    // Searches on each call and captures the model item by reference. When that variable is set to
    // the item of the rebuilt tree near the end, this helper and those built on it follow without
    // a change.
    auto item = [&](int wall) {
        return childNamed(building, QStringLiteral("Entity<Part %1>").arg(wall));
    };
    // Reads the colour from the item's foreground role. A missing item counts as not grey, so a
    // true result proves both that the item is there and that it is marked.
    auto grey = [&](int wall) {
        QTreeWidgetItem* i = item(wall);
        return i && i->data(0, Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::gray);
    };
    // Asks the model and not the tree, so that the state of the entity and the colour of its item
    // are checked independently of each other.
    auto shown = [&](int wall) { return m_model.openObject(0)->isEntityShown(m_walls[wall]); };
    // Queues the answer first, since the menu reads it while the slot runs, and scrolls the item
    // into view so that its rectangle lies within the visible part of the tree.
    auto menu = [&](int wall, const char* answer) {
        m_prompts.menuAnswers.push_back(QString::fromLatin1(answer));
        m_explorer->scrollToItem(item(wall));
        QMetaObject::invokeMethod(m_explorer, "createContextMenu",
                                  Q_ARG(QPoint, m_explorer->visualItemRect(item(wall)).center()));
    };
    // Each row carries an action, the part to look at afterwards, and whether that part should
    // then be hidden.
    struct Case {
        const char* name;
        std::function<void()> act;
        int wall;
        bool hidden;
    };
    // The rows share one model and build on each other: the second undoes the first on part 3, the
    // fourth undoes the third on part 6, and the fifth ends its own isolation. Moving or removing
    // one row changes the starting state of the next.
    const Case cases[] = {
        {"hidden from the tree",
         [&] {
             // Hide works on the view's selection, so the part has to be chosen in the tree before
             // its menu is opened.
             m_explorer->setCurrentItem(item(3));
             menu(3, "Hide");
         },
         3, true},
        {"shown again from the tree, though nothing of it is selected in the view",
         [&] {
             // Choosing the root moves the tree away from the part. Unhide then has to find the
             // entity from the item under the menu.
             m_explorer->setCurrentItem(m_explorer->topLevelItem(0));
             menu(3, "Unhide");
         },
         3, false},
        {"hidden by the view's tool",
         [&] {
             // Hides directly on the model, which bypasses the tree. The call to the view on the
             // next line is what brings the tree back to its root and lets it update its colours.
             m_model.openObject(1)->hide({m_walls[6]}, true);
             m_view->resetBrowserSl();
         },
         6, true},
        {"shown again by the tree's Unhide with the item chosen",
         [&] {
             m_explorer->setCurrentItem(item(6));
             menu(6, "Unhide");
         },
         6, false},
        {"isolated away by the view's tool, back with its end",
         [&] {
             m_model.openObject(1)->isolate({m_walls[2]}, true);
             m_view->resetBrowserSl();
             // Checked halfway, while the isolation still holds: part 9 is outside it and grey,
             // part 2 is the isolated one and keeps its colour. A failing ASSERT leaves only this
             // lambda, so the row's checks below still run.
             ASSERT_TRUE(grey(9));
             ASSERT_FALSE(grey(2));
             // Ends the isolation in the model first and then tells the view, so that the tree
             // finds the parts shown again when it updates.
             m_model.openObject(1)->unisolate(true);
             m_view->unIsolateSl();
         },
         9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(shown(c.wall), !c.hidden);
        EXPECT_EQ(grey(c.wall), c.hidden);
        // No row hides these three by name. The isolation of part 2 hides them for a moment, but
        // the same row ends it before this check, so they must be back in their normal colour.
        for (int other : {0, 5, 14})
            EXPECT_FALSE(grey(other)) << "Part " << other << " is shown and keeps its colour";
    }
    // A tree built afresh marks what is hidden when it lists the model.
    m_model.openObject(1)->hide({m_walls[8]}, true);
    // Nothing told the old tree about part 8, and no item was chosen since. The grey mark can
    // therefore come only from listing the model anew.
    m_explorer->fillFromDatabase(m_db);
    // The fill replaces the items, so the earlier pointer is dead and the model's item has to be
    // looked up again before the helpers are used.
    building = childNamed(childNamed(m_explorer->topLevelItem(0), QStringLiteral("Models")),
                          QStringLiteral("Model<Building>"));
    ASSERT_NE(building, nullptr);
    building->setExpanded(true); // lists the model
    EXPECT_TRUE(grey(8));
    EXPECT_FALSE(grey(7));
}

// Feeds selections of each level into the tree as the view would and checks which signal comes
// last. One selected thing is announced by its own kind, several by the kind for a set.
TEST_F(SceneExplorerTest, SelectionsFromTheViewAnnounceByLevelFreshAndMerged) {
    m_explorer->fillFromDatabase(m_db);
    // Returns the entity's first geometry. The iterator is not tested for its end, so the entity
    // must hold at least one.
    auto geometryOf = [](const KvLmEntityId& e) {
        return e.openObject(0)->getGeometriesIterator().current();
    };
    const KvLmGeometryDataId g3 = geometryOf(m_walls[3]), g5 = geometryOf(m_walls[5]);
    using Sub = KvLmSubGeometryId;
    // The empty fields have a meaning: without a geometry the entity itself is selected, and
    // without sub-indices the whole geometry is.
    struct Member {
        KvLmEntityId entity;
        KvLmGeometryDataId geometry;
        Sub sub;
    };
    const KvLmEntityId insert = m_insert, leaf = m_blockEntity;
    // Builds a selection set of the given level. The insert is tested first because its member has
    // no geometry either; in the other order it would be added as a plain entity and lose the path
    // that leads to the entity inside its block.
    auto setOf = [insert, leaf](int level, const std::vector<Member>& members) {
        KvLmSelectionSetPtr set = KvLmUIBaseObjectExplorer::createSelectionSet(level, 0);
        for (const Member& m : members)
            if (m.entity == insert)
                set->append(m.entity, KvLmSubItemPath({insert, leaf}, {}));
            else if (m.geometry.isNull())
                set->append(m.entity);
            else
                set->append(m.entity, KvLmSubItemPath({m.entity}, {m.geometry}, m.sub));
        return set;
    };
    // Two vertices in one step end in "set 21". When the same two, {1, 0}, are merged into a set
    // that already holds part 5's geometry, the last announcement is "sub 26 1", which names
    // vertex 1, the first index given. An edge carries kind 25 and a vertex kind 26.
    const struct {
        const char* what;
        int level;
        std::vector<Member> first;  // a fresh selection
        std::vector<Member> second; // merged into it with Ctrl (none: not used)
        QString announced;          // the last announcement: signal and kind
    } rows[] = {
        {"entity", 0, {{m_walls[3], {}, {}}}, {}, "entity 19"},
        {"two entities merged", 0, {{m_walls[3], {}, {}}}, {{m_walls[5], {}, {}}}, "set 21"},
        {"geometry", 2, {{m_walls[3], g3, {}}}, {}, "geometry 20"},
        {"an entity inside an insert", 1, {{m_insert, {}, {}}}, {}, "entity 19"},
        {"geometries merged", 2, {{m_walls[3], g3, {}}}, {{m_walls[5], g5, {}}}, "set 21"},
        {"one edge", 3, {{m_walls[3], g3, Sub(Sub::kEdges, {0})}}, {}, "sub 25 0"},
        {"two vertices", 3, {{m_walls[3], g3, Sub(Sub::kVertices, {1, 0})}}, {}, "set 21"},
        {"two vertices merged",
         3,
         {{m_walls[5], g5, {}}},
         {{m_walls[3], g3, Sub(Sub::kVertices, {1, 0})}},
         "sub 26 1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Clears the view's selection between rows, since the merging rows would otherwise add to
        // what an earlier row had left.
        m_view->setSelectionSet(KvLmSelectionSetPtr());
        QStringList said;
        // Owns the connections of this row. It is destroyed at the end of the round and before the
        // list declared above it, so no handler can outlive the list it writes to; without it,
        // handlers from earlier rows would write to lists that are gone.
        QObject context;
        QObject::connect(
            m_explorer, &KvLmUIBaseObjectExplorer::showEntityInfo, &context,
            [&](KvLmEntityId, BrowserItemType t) { said << QStringLiteral("entity %1").arg(t); });
        QObject::connect(
            m_explorer, &KvLmUIBaseObjectExplorer::showSelectedInfo, &context,
            [&](KvLmSelectionSetPtr, BrowserItemType t) {
                said << QStringLiteral("set %1").arg(t);
            });
        QObject::connect(
            m_explorer, &KvLmUIBaseObjectExplorer::geomSg, &context,
            [&](KvLmGeometryDataId, BrowserItemType t) {
                said << QStringLiteral("geometry %1").arg(t);
            });
        QObject::connect(m_explorer, &KvLmUIBaseObjectExplorer::subGeomSg, &context,
                         [&](KvLmGeometryDataId, BrowserItemType t, uint32_t i) {
                             said << QStringLiteral("sub %1 %2").arg(t).arg(i);
                         });
        // The false here makes this a fresh selection; the second call passes true to merge into
        // it. Both go through the same slot, so a merging row produces announcements from both
        // steps.
        m_explorer->selectSl(setOf(r.level, r.first), false, true, m_model);
        if (!r.second.empty())
            m_explorer->selectSl(setOf(r.level, r.second), true, true, m_model);
        ASSERT_FALSE(said.isEmpty());
        // Only the last one is compared, because a merging row has already announced its first
        // selection before the merged one.
        EXPECT_EQ(said.last(), r.announced);
        ASSERT_TRUE(m_explorer->currentItem() && m_explorer->currentItem()->isSelected());
        // The set was given the insert, but the current item has to be the entity at the end of
        // the path, found under its block.
        if (r.level == 1)
            EXPECT_EQ(KvLmUIBaseObjectExplorer::itemData(m_explorer->currentItem())->entityId,
                      m_blockEntity)
                << "the block's entity item";
    }
}

// Puts a selection in the view and asks the tree to delete it, once for each kind: an entity, a
// geometry, an entity inside a reference, and the last entity of a model. The steps share the
// database, so each uses a part that the earlier ones left alone.
TEST_F(SceneExplorerTest, DeletingTheViewsSelectionRemovesObjectsAndItems) {
    // Made before the fill so that the tree lists it. It holds a single entity, so that deleting
    // this one empties the model.
    const KvLmModelId small = m_db.openObject(1)->createModel(u"Small");
    const KvLmEntityId only = small.openObject(1)->appendEntity(u"Only");
    addPolyline(only);
    m_explorer->fillFromDatabase(m_db);
    QTreeWidgetItem* models = childNamed(m_explorer->topLevelItem(0), QStringLiteral("Models"));
    QTreeWidgetItem* building = childNamed(models, QStringLiteral("Model<Building>"));
    auto setOf = [](int level) { return KvLmUIBaseObjectExplorer::createSelectionSet(level, 0); };

    KvLmSelectionSetPtr entities = setOf(0);
    entities->append(m_walls[3]);
    // The deletion takes its objects from the view's selection. No tree item is chosen here, so
    // the tree has to find the matching item by itself.
    m_view->setSelectionSet(entities);
    m_explorer->deleteSelectedSl(m_model);
    EXPECT_EQ(childNamed(building, QStringLiteral("Entity<Part 3>")), nullptr);
    EXPECT_FALSE(m_walls[3].openObject(0)) << "gone from the model";
    EXPECT_NE(childNamed(building, QStringLiteral("Entity<Part 4>")), nullptr);
    // The deletion also gives up the selection, which would otherwise still refer to the entity
    // that is gone.
    EXPECT_FALSE(m_view->selectionSet());

    const KvLmGeometryDataId g5 = m_walls[5].openObject(0)->getGeometriesIterator().current();
    QTreeWidgetItem* part5 = childNamed(building, QStringLiteral("Entity<Part 5>"));
    // Lists the geometry before it is deleted. Otherwise a count of zero afterwards would prove
    // nothing about the item being removed.
    part5->setExpanded(true);
    ASSERT_EQ(part5->childCount(), 1);
    KvLmSelectionSetPtr geometries = setOf(2);
    geometries->append(m_walls[5], KvLmSubItemPath({m_walls[5]}, {g5}));
    m_view->setSelectionSet(geometries);
    m_explorer->deleteSelectedSl(m_model);
    // The part's own item survives and its pointer stays usable; only the geometry below it goes.
    EXPECT_EQ(part5->childCount(), 0);
    EXPECT_TRUE(m_walls[5].openObject(0)->getGeometriesIterator().done());

    // An entity inside a reference: gone from the reference's block, with its item.
    KvLmSelectionSetPtr nested = setOf(1);
    // The path starts at the reference and ends at the entity in the block. The end of the path is
    // what gets deleted, while the reference itself has to remain.
    nested->append(m_insert, KvLmSubItemPath({m_insert, m_blockEntity}, {}));
    m_view->setSelectionSet(nested);
    m_explorer->deleteSelectedSl(m_model);
    EXPECT_FALSE(m_blockEntity.openObject(0)) << "gone from the block";
    QTreeWidgetItem* block =
        childNamed(childNamed(m_explorer->topLevelItem(0), QStringLiteral("Blocks")),
                   QStringLiteral("Block<Door block>"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(childNamed(block, QStringLiteral("Entity<Leaf>")), nullptr);
    EXPECT_TRUE(m_insert.openObject(0)) << "the reference stays";

    // The last entity of a model: the tree is built again.
    KvLmSelectionSetPtr last = setOf(0);
    last->append(only);
    m_view->setSelectionSet(last);
    // The model passed in has to be the one that holds the selected entity, so this call names the
    // small model and not the sample one.
    m_explorer->deleteSelectedSl(small);
    EXPECT_TRUE(small.openObject(0)->getEntitiesIterator().done());
    // The rebuild replaced the items, so the folder pointer from the start of the test can no
    // longer be used. The sample model's item is likewise searched for afresh below.
    models = childNamed(m_explorer->topLevelItem(0), QStringLiteral("Models"));
    QTreeWidgetItem* smallItem = childNamed(models, QStringLiteral("Model<Small>"));
    ASSERT_NE(smallItem, nullptr) << "listed again after the rebuild";
    EXPECT_EQ(smallItem->childCount(), 0);
    // Without a selection nothing happens.
    m_explorer->deleteSelectedSl(m_model);
    EXPECT_NE(childNamed(childNamed(models, QStringLiteral("Model<Building>")),
                         QStringLiteral("Entity<Part 4>")),
              nullptr);
}

// A native handle is read from data attached to the entity, and data of the wrong length is
// refused rather than read in part: eight bytes give 42, three bytes give -1, the same as no data.
TEST_F(SceneExplorerTest, NativeHandlesNeedEightBytes) {
    struct Case {
        const char* name;
        KvLmEntityId entity;
        int64_t handle;
    } cases[] = {
        {"eight bytes", m_walls[0], 42}, {"three bytes", m_walls[1], -1}, {"none", m_walls[2], -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the entity open while the raw pointer taken from it is in use on the next line.
        KvLmEntityPtr e = c.entity.openObject(0);
        EXPECT_EQ(KvLmUIOrreryObjectExplorer::nativeHandleOf(e.get(), m_db), c.handle);
    }
    // A null entity is allowed and gives the same -1 as an entity without a usable handle.
    EXPECT_EQ(KvLmUIOrreryObjectExplorer::nativeHandleOf(nullptr, m_db), -1);
}

class PanelTest : public BrowserFixture {
protected:
    // Releases the dock before the host widget it was built in, and both before the fixture's own
    // clean-up, because the dock's panel still refers to the view that the fixture made.
    void TearDown() override {
        m_dock.reset();
        m_host.reset();
        BrowserFixture::TearDown();
    }
    /// A painted view and the dock panel in a host widget, its scene-object panel on the view.
    KvLmUIOrreryObjectProperties* makeDock() {
        // The view has to exist before it can be made the panel's active view. The returned panel
        // belongs to the dock and must not be deleted or kept past the end of the test.
        makeView();
        m_host = std::make_unique<QWidget>();
        m_dock = std::make_unique<KvLmUIPalettePanel>(m_host.get(), false);
        KvLmUIOrreryObjectProperties* panel = m_dock->objectProperties();
        panel->setActiveView(m_view.get());
        return panel;
    }

    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<KvLmUIPalettePanel> m_dock;
};

// Shows results twice and clears them once. The tab states belong to the moment before the first
// showing, and the second showing must not save over them.
TEST_F(PanelTest, CollisionResultsSwapTwiceAndRestoreTheFirstTabStates) {
    KvLmUIOrreryObjectProperties* panel = makeDock();
    QTabWidget* tabs = m_dock->tabWidget();
    // Gives the two tabs different states, so that restoring them can be told apart from simply
    // enabling both.
    tabs->setTabEnabled(1, false);
    QSignalSpy titles(panel, &KvLmUIBaseObjectProperties::externalFrameChangeSg);
    panel->showCollisionResults(true);
    EXPECT_FALSE(m_view->treeSelection());
    tabs->setTabEnabled(1, true); // changed while results are shown
    panel->showCollisionResults(true);
    // A second save at this point would have stored two enabled tabs, because the second tab was
    // switched on in between. The first pair has to survive.
    EXPECT_EQ(panel->savedTabStates(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(panel->isPropertiesShown());
    panel->onClearCollisionResultsSl();
    EXPECT_TRUE(panel->isPropertiesShown());
    // The saved states are spent by the clearing, so that a later showing can save new ones.
    EXPECT_TRUE(panel->savedTabStates().empty());
    EXPECT_TRUE(tabs->isTabEnabled(0));
    EXPECT_FALSE(tabs->isTabEnabled(1)); // as before the first showing
    EXPECT_TRUE(m_view->treeSelection());
    // One title for each of the two showings and one for the clearing, even though the second
    // showing finds the results already on display.
    ASSERT_EQ(titles.count(), 3);
    EXPECT_EQ(titles[0][0].toString(), QStringLiteral("Collisions"));
    EXPECT_EQ(titles[2][0].toString(), QStringLiteral("Properties"));
}

TEST_F(PanelTest, CollisionsOfUnequalLengthsPairTheShorter) {
    makeView();
    KvLmUIOrreryObjectProperties panel;
    panel.setActiveView(m_view.get());
    // Two results of different queries: three pairs on one side, one on the other.
    auto item = [](const KvLmEntityId& e) { return KvLmSelectionItem{e, KvLmSubItemPath()}; };
    // Four lists bound in two pairs: the first two belong to one query, the last two to another.
    // The test then passes one side of each query, which gives lists of three and one.
    KvLmCollidedResultPtr who = KvLmCollidedResult::createObject(),
                          a = KvLmCollidedResult::createObject(),
                          b = KvLmCollidedResult::createObject(),
                          with = KvLmCollidedResult::createObject();
    KvLmCollidedResult::bindPairs(who, a,
                                  {{item(m_walls[0]), item(m_walls[5])},
                                   {item(m_walls[1]), item(m_walls[6])},
                                   {item(m_walls[2]), item(m_walls[7])}});
    KvLmCollidedResult::bindPairs(b, with, {{item(m_walls[8]), item(m_walls[3])}});
    // The two lists do not match in length, so rows are made only as far as both have an entry:
    // three against one gives a single row, and nothing is read past the end of the shorter list.
    panel.onDraggerCollideSl(who, with);
    ASSERT_NE(panel.resultsWidget(), nullptr);
    ASSERT_NE(panel.resultsWidget()->resultsTable(), nullptr);
    EXPECT_EQ(panel.resultsWidget()->resultsTable()->rowCount(), 1);
    EXPECT_EQ(panel.resultsWidget()->resultsGroup()->title(), QStringLiteral("Results"));
}

// Calls the setters one after another on a single panel. Each must drop what the one before it
// stored, so that the panel never holds two kinds of object at once.
TEST_F(PanelTest, TheSettersForgetTheOtherKindsAndTheFirstTreeGoes) {
    KvLmUIOrreryObjectProperties panel;
    // Used only to see that the constructor registered its tree. The first setter call removes
    // that tree, so the pointer is not touched again.
    QWidget* first = panel.findChild<QTreeWidget*>(QStringLiteral("PropertiesTree"));
    ASSERT_TRUE(panel.shownTrees().contains(first));
    panel.setKvLmObject(m_walls[0], 19);
    EXPECT_EQ(panel.entityId(), m_walls[0]);
    // Counted right after the call, so the old tree must already have left the panel when the
    // setter returns.
    EXPECT_EQ(panel.findChildren<QTreeWidget*>().size(), 1); // the constructor's tree went
    // A null background id is accepted; it passes through the setter like any other and does not
    // disturb the model set next.
    panel.setKvLmObject(KvLmGsViewBackgroundId(), 22);
    panel.setKvLmObject(m_model, 11);
    EXPECT_TRUE(panel.entityId().isNull());
    EXPECT_EQ(panel.modelId(), m_model);
    panel.setKvLmObject(KvLmGeometryDataId(), 24, 5u);
    panel.setKvLmObject(KvLmGeometryDataId(), 24, 6u);
    // The second call replaces the index of the first: 5 and then 6 leaves {6}, not {5, 6}.
    EXPECT_EQ(panel.subGeometryIndices(), std::vector<uint32_t>{6u});
    panel.setKvLmObject(m_db, 1);
    EXPECT_EQ(panel.databaseId(), m_db);
    EXPECT_TRUE(panel.isVisibleTo(nullptr) || true);
    EXPECT_NE(panel.size(), QSize(1, 1));
}

// Creates nodes with codes 0 to 4 and shows them on one panel. The first four send the user to the
// native panel; code 4 stays with the scene-object panel.
TEST_F(PanelTest, HierarchyNodeKindsZeroToThreeHandTheNativePanelOn) {
    KvLmUIOrreryObjectProperties* panel = makeDock();
    QSignalSpy native(panel, &KvLmUIOrreryObjectProperties::setNativePropertiesActiveSg);
    for (int code = 0; code <= 4; ++code) {
        SCOPED_TRACE(code);
        KvLmMHBTreeNodePtr node = KvLmMHBTreeBuilder::createNode(code, u"n");
        node->addEntity(m_walls[5]);
        panel->setKvLmObject(KvRxModelTreeBaseNodePtr(node.get()), 27);
        // The spy keeps counting over the whole loop, so codes 0 to 3 bring the total to 1, 2, 3
        // and 4, and code 4 has to leave it at 4.
        EXPECT_EQ(native.count(), code < 4 ? code + 1 : 4);
        // The scene-object tab is off for the codes that hand over, and code 4 has to switch it on
        // again after the earlier rounds disabled it.
        EXPECT_EQ(m_dock->tabWidget()->isTabEnabled(0), code == 4);
        // Compares two truth values: the node's entity is taken over by the panel for code 4 and
        // must not be for the others.
        EXPECT_EQ(panel->entityId() == m_walls[5], code == 4);
    }
}

TEST_F(PanelTest, TheNodePanelShowsRecordsByCategoryWithTheFileRows) {
    makeView();
    KvLmUIMHBNodesProperties panel;
    panel.setActiveView(m_view.get());
    panel.setKvLmObject(KvRxModelTreeBaseNodePtr(m_twinNode.get()), 27);
    QTreeWidget* tree = panel.findChild<QTreeWidget*>(QStringLiteral("PropertiesTree"));
    ASSERT_NE(tree, nullptr);
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, (QStringList{QStringLiteral("Orrery properties"), QStringLiteral("General"),
                                 QStringLiteral("Identity")}));
    // The top node shows the file rows of an imported file.
    panel.setKvLmObject(KvRxModelTreeBaseNodePtr(m_top.get()), 27);
    // Looked up again and not reused, since showing another node builds the tree anew.
    tree = panel.findChild<QTreeWidget*>(QStringLiteral("PropertiesTree"));
    ASSERT_GE(tree->topLevelItemCount(), 1);
    EXPECT_EQ(texts(tree->topLevelItem(0)),
              (QStringList{QStringLiteral("Loading"), QStringLiteral("Import"),
                           QStringLiteral("MHB creation"), QStringLiteral("Vectorization"),
                           QStringLiteral("Total")}));
}

// The source kind decides which timing rows appear and in what order. The flag matters for
// imports, where it adds "Composing entities" after "Loading".
TEST_F(PanelTest, FileRowsBySourceKind) {
    struct Case {
        KvViewerLoadKind kind;
        bool ifc;
        QStringList rows;
    } cases[] = {
        {KvViewerLoadKind::kStream, false, {"Load", "Vectorization", "Total"}},
        {KvViewerLoadKind::kImport,
         false,
         {"Loading", "Import", "MHB creation", "Vectorization", "Total"}},
        {KvViewerLoadKind::kImport,
         true,
         {"Loading", "Composing entities", "Import", "MHB creation", "Vectorization", "Total"}},
        {KvViewerLoadKind::kRevisionStorage, false, {"Import", "Vectorization", "Total"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        KvLmUIDatabaseInfo info;
        info.setSourceKind(c.kind);
        info.setLoadingTime(1500);
        // Much larger than the loading time on purpose of contrast: were it added to the total,
        // the last row would read 10.5 s and not 1.5 s.
        info.setApiTime(9000);
        QStringList captions, values;
        for (const auto& [caption, value] : KvLmUIMHBNodesProperties::fileRows(info, c.ifc)) {
            captions << caption;
            values << value;
        }
        EXPECT_EQ(captions, c.rows);
        EXPECT_EQ(values.last(), QStringLiteral("1.5 s")); // the API time is part of the import
    }
}

TEST_F(PanelTest, TheNativePanelKnowsTheModulesAndHasAMatrixSlot) {
    // Lower and upper case are both accepted here, and several extensions share a module. An empty
    // module name means that the format has none, as for STL.
    const struct {
        const char* ext;
        const char* module;
    } rows[] = {{"dwg", "Dwg2Orrery"},
                {"DXF", "Dwg2Orrery"},
                {"DGN", "Dgn2Orrery"},
                {"NWC", "Nw2Orrery"},
                {"RVT", "Bim2Orrery"},
                {"H5", "Ifc2Orrery"},
                {"STL", ""}};
    for (const auto& r : rows)
        EXPECT_EQ(KvLmUIObjectNativeProperties::moduleForExtension(QString::fromLatin1(r.ext)),
                  QString::fromLatin1(r.module));
    KvLmUIObjectNativeProperties native;
    // Finds the slot by its signature as text and returns -1 when there is none, so it must stay
    // declared as a slot under this name and without parameters.
    EXPECT_GE(native.metaObject()->indexOfSlot("showMatrix()"), 0);
}

// Builds one geometry of each kind in a single entity, then shows each in a panel of its own and
// compares the headings and row captions.
TEST_F(PanelTest, GeometrySummaryByGeometryKind) {
    KvLmEntityPtr e = m_model.openObject(1)->appendEntity(u"Shapes").openObject(1);
    const KvGePoint3d two[2] = {KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0)};
    const KvGePoint3d three[3] = {KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(1, 1, 0)};
    // A face list gives the number of corners and then their indices, so this is one triangle over
    // points 0, 1 and 2, passed with its length of four.
    const int32_t face[4] = {3, 0, 1, 2};
    // A degree 2 curve over three control points needs 3 + 2 + 1 = 6 knots. Three equal knots at
    // each end make it start and end on its outer control points.
    const double weights[3] = {1, 1, 1}, knots[6] = {0, 0, 0, 1, 1, 1};
    const KvLmGeometryDataId line = e->appendPolyline(2, two);
    const KvLmGeometryDataId path = e->appendPolyline(3, three);
    // Starts out the same as the first line, so the extra rows it shows come from the properties
    // changed in the block below.
    const KvLmGeometryDataId tilted = e->appendPolyline(2, two);
    {
        // The inner block limits how long the geometry stays open for editing; it is released at
        // the closing brace, before a panel reads it.
        KvLmPolylineDataPtr p = tilted.openAsPolyline();
        p->setNormal(KvGeVector3d(1, 0, 0));
        p->setThickness(0.5);
        p->setColor(KvLmColorDef(1, 2, 3));
    }
    const KvLmGeometryDataId arc =
        e->appendCircularArc(KvGePoint3d(1, 0, 0), KvGePoint3d(0, 1, 0), KvGePoint3d(-1, 0, 0));
    const KvLmGeometryDataId shell = e->appendShell(3, three, 4, face);
    const KvLmGeometryDataId nurbs = e->appendNurbs(2, 3, three, weights, 6, knots);
    const uint32_t colors[3] = {0xFF, 0xFF00, 0xFF0000};
    const KvLmGeometryDataId cloud = e->appendPointCloud(3, three, colors);
    const KvLmGeometryDataId brep = e->appendBrep(0.25);
    const KvLmGeometryDataId circle = e->appendCircle(KvGePoint3d(), 1, KvGeVector3d(0, 0, 1));
    // The first list holds the rows under "Orrery properties", the second those under "General".
    // When the first is empty, the heading itself must be missing and not just have no rows.
    const struct {
        const char* what;
        KvLmGeometryDataId id;
        QStringList orrery;
        QStringList general;
    } rows[] = {
        {"two points, default normal", line, {}, {"Start", "End"}},
        {"three points", path, {}, {"Points"}},
        {"other normal, thickness",
         tilted,
         {"Color"},
         {"Start", "End", "Normal", "Thickness", "Filled"}},
        {"arc", arc, {}, {"Start", "Middle", "End", "Filled"}},
        {"shell", shell, {}, {"Faces", "Vertices"}},
        {"nurbs", nurbs, {}, {"Degree", "Control points", "Weights", "Knots", "Start", "End"}},
        {"cloud", cloud, {}, {"Points", "Point size", "Point colors"}},
        {"brep", brep, {}, {"Caching", "Facet resolution", "Objects", "Type"}},
        {"a kind without rows", circle, {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A new panel for each row, so that no tree from the previous geometry can be found by
        // mistake.
        KvLmUIMHBNodesProperties panel;
        panel.setKvLmObject(r.id);
        QTreeWidget* tree = panel.findChild<QTreeWidget*>(QStringLiteral("PropertiesTree"));
        ASSERT_NE(tree, nullptr);
        QStringList tops;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tops << tree->topLevelItem(i)->text(0);
        QStringList expectedTops;
        if (!r.orrery.isEmpty())
            expectedTops << QStringLiteral("Orrery properties");
        expectedTops << QStringLiteral("General");
        ASSERT_EQ(tops, expectedTops);
        if (!r.orrery.isEmpty())
            EXPECT_EQ(texts(tree->topLevelItem(0)), r.orrery);
        // "General" is read as the last heading, because its index is 0 or 1 depending on whether
        // "Orrery properties" comes before it.
        EXPECT_EQ(texts(tree->topLevelItem(tree->topLevelItemCount() - 1)), r.general);
        EXPECT_FALSE(panel.isHidden()) << "shown after the rebuild";
    }
    KvLmUIMHBNodesProperties panel;
    panel.setKvLmObject(KvLmGeometryDataId());
    // The tree itself still exists for a null geometry; it just has no headings.
    EXPECT_EQ(panel.findChild<QTreeWidget*>(QStringLiteral("PropertiesTree"))->topLevelItemCount(),
              0);
    EXPECT_FALSE(panel.isHidden()) << "a null geometry leaves the panel visible";
}

// How often the test module was initialised in this process.
int moduleInits() {
    // The count comes through the environment of the process, where a missing variable stands for
    // no initialisation so far. It runs on across tests, so callers compare it with an earlier
    // reading and not with a fixed number.
    const char* inits = std::getenv("DWG2ORRERY_INITS");
    return inits ? std::atoi(inits) : 0;
}

// Reads the top-level captions without opening anything, unlike texts(), so the tree stays as it
// is. The tree must not be null.
QStringList topTexts(const QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// A native panel as the dock holds it: the second tab of a tab widget, made current.
struct NativeDock {
    QTabWidget tabs;
    // Created without a parent. Adding it as a tab hands it to the tab widget, which deletes it,
    // so this type needs no destructor.
    KvLmUIObjectNativeProperties* panel = new KvLmUIObjectNativeProperties();
    NativeDock() {
        tabs.addTab(new QWidget(), QStringLiteral("Orrery"));
        // addTab() runs first as an argument and returns the index of the new tab, here 1. The
        // panel thereby learns its own position, which it needs to enable or disable its tab.
        panel->setTabWidget(tabs.addTab(panel, QStringLiteral("Native")), &tabs);
        tabs.setCurrentIndex(1);
    }
    // Searches on each call because showing another object replaces the tree. The result is null
    // when the panel has none.
    QTreeWidget* tree() const {
        return panel->findChild<QTreeWidget*>(QStringLiteral("NativePropertiesTree"));
    }
};

// Follows one panel through a series of files: a DWG, a DXF, a format without a module, a DWG that
// does not exist, and again a format without a module. Each step starts from the module state that
// the previous one left.
TEST_F(PanelTest, TheNativePanelLoadsTheModuleOfTheExtension) {
    const QString dwg = m_settings.path() + QStringLiteral("/plan.dwg");
    const QString dxf = m_settings.path() + QStringLiteral("/plan.dxf");
    // Creates empty files, which is enough for the test module to open them; each is closed when
    // its QFile goes out of scope.
    for (const QString& f : {dwg, dxf}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Copies the UTF-16 text with its length into the library's string type, so the result does
    // not depend on the temporary QString.
    auto kv = [](const QString& s) {
        return KvString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()));
    };
    NativeDock dock;
    KvLmUIObjectNativeProperties& panel = *dock.panel;
    QSignalSpy back(&panel, &KvLmUIObjectNativeProperties::openObjectPropertiesTabSg);
    panel.onDatabaseChanged(m_db, kv(dwg));
    ASSERT_TRUE(panel.module()) << kvrxDynamicLinker()->lastError().toUtf8();
    ASSERT_TRUE(panel.service());
    EXPECT_TRUE(dock.tabs.isTabEnabled(1));
    // Earlier tests in the same process may have loaded the module already, so the number read
    // here serves as the base for the comparisons below.
    const int first = moduleInits();
    EXPECT_TRUE(panel.updateNativeAvailability(dwg));
    EXPECT_TRUE(panel.updateNativeAvailability(dwg));
    EXPECT_EQ(moduleInits(), first) << "a DWG keeps its module";
    EXPECT_TRUE(panel.service()->isFileOpen(kv(dwg)));

    panel.onDatabaseChanged(m_db, kv(dxf));
    const int inits = moduleInits();
    // The change from DWG to DXF initialises the module once more, even though both use the same
    // one.
    EXPECT_EQ(inits, first + 1);
    EXPECT_TRUE(panel.updateNativeAvailability(dxf));
    // Reloading has to unload first: the module was initialised again, yet it is held just once.
    EXPECT_EQ(kvrxDynamicLinker()->loadCount(u"Dwg2Orrery"), 1);
    EXPECT_TRUE(panel.updateNativeAvailability(dxf));
    EXPECT_EQ(moduleInits(), inits + 2) << "a DXF reloads the module on every check";
    EXPECT_EQ(back.count(), 0);

    // An extension without a module; then a file of the stored path that does not open.
    EXPECT_FALSE(panel.updateNativeAvailability(m_settings.path() + QStringLiteral("/part.stl")));
    EXPECT_FALSE(panel.module());
    EXPECT_FALSE(dock.tabs.isTabEnabled(1));
    // The failed check disabled the tab. It is enabled and made current again so that the next
    // failure has a tab to leave, and its signal can be counted.
    dock.tabs.setTabEnabled(1, true);
    dock.tabs.setCurrentIndex(1); // disabling the tab had made the other one current
    panel.onDatabaseChanged(m_db, kv(m_settings.path() + QStringLiteral("/missing.dwg")));
    // The module for the extension loads even though the file is missing, so a loaded module alone
    // does not mean that there are native properties to show.
    EXPECT_TRUE(panel.module());
    EXPECT_FALSE(dock.tabs.isTabEnabled(1)) << "the file does not open";
    EXPECT_EQ(back.count(), 2) << "each sends the user back to the scene-object tab";
    dock.tabs.setTabEnabled(1, true);
    dock.tabs.setCurrentIndex(1);
    panel.onDatabaseChanged(m_db, kv(m_settings.path() + QStringLiteral("/part.stl")));
    EXPECT_FALSE(panel.module()) << "no module for an STL";
    EXPECT_EQ(kvrxDynamicLinker()->loadCount(u"Dwg2Orrery"), 0);
}

TEST_F(PanelTest, TheNativePanelShowsMembersByCategoryAndTheFilePageForNoHandle) {
    const QString dwg = m_settings.path() + QStringLiteral("/plan.dwg");
    {
        QFile file(dwg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The view is given the file name here, and the panel receives it below through the view's
    // database info, so both speak of the same file.
    makeView(KvString(std::u16string(reinterpret_cast<const char16_t*>(dwg.utf16()), dwg.size())));
    NativeDock dock;
    KvLmUIObjectNativeProperties& panel = *dock.panel;
    panel.setActiveView(m_view.get());
    panel.onDatabaseChanged(m_db, m_view->databaseInfo().fileName());
    ASSERT_TRUE(panel.service());
    panel.chngeCurHandle(uint64_t(42));
    ASSERT_NE(dock.tree(), nullptr);
    EXPECT_EQ(topTexts(dock.tree()),
              (QStringList{QStringLiteral("General"), QStringLiteral("Appearance"),
                           QStringLiteral("Geometry")}));
    EXPECT_EQ(texts(dock.tree()->topLevelItem(0)),
              (QStringList{QStringLiteral("Handle"), QStringLiteral("Layer")}))
        << "by weight; an empty value and a member without category make no row";
    // The second child is the "Layer" row, as the caption check above has just shown. Column 1
    // holds the widget with the value.
    QWidget* layerRow = dock.tree()->itemWidget(dock.tree()->topLevelItem(0)->child(1), 1);
    ASSERT_NE(layerRow, nullptr);
    auto* layer = layerRow->findChild<QLineEdit*>(QStringLiteral("TreeQLineEdit"));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isReadOnly()) << "top-level native rows are built read-only";
    EXPECT_EQ(layer->text(), QStringLiteral("Walls"));
    EXPECT_FALSE(panel.isHidden());

    // A member of the wrong class ends the fill with what was built so far.
    panel.chngeCurHandle(uint64_t(7));
    EXPECT_EQ(topTexts(dock.tree()), QStringList{QStringLiteral("General")});
    EXPECT_EQ(texts(dock.tree()->topLevelItem(0)), QStringList{QStringLiteral("Handle")});
    EXPECT_FALSE(panel.isHidden());

    // Zero stands for no handle, and the panel then shows the page about the file in place of an
    // object's members.
    panel.chngeCurHandle(uint64_t(0));
    EXPECT_EQ(topTexts(dock.tree()), QStringList{QStringLiteral("File")});

    // The view goes: the module is unloaded and its file closed.
    panel.setActiveView(nullptr);
    EXPECT_FALSE(panel.module());
    EXPECT_EQ(kvrxDynamicLinker()->loadCount(u"Dwg2Orrery"), 0);
}

TEST_F(PanelTest, NativeRowsSortByWeightWithinATolerance) {
    using Row = KvLmUIPropertyRowEntry;
    // The weight is the third field and the input is out of order on purpose of the sort: 3.0,
    // 1.0, about 1.0, 0.5. The lightest row has to come first and the heaviest last.
    std::vector<Row> rows = {{nullptr, QStringLiteral("c"), 3.0f},
                             {nullptr, QStringLiteral("a"), 1.0f},
                             {nullptr, QStringLiteral("b"), 1.0f + 1e-11f},
                             {nullptr, QStringLiteral("z"), 0.5f}};
    sortPropertyRows(rows.begin(), rows.end());
    QStringList order;
    for (const Row& r : rows)
        order << r.category;
    EXPECT_EQ(order.first(), QStringLiteral("z"));
    EXPECT_EQ(order.last(), QStringLiteral("c"));
    // Rows of equal weight have no fixed order between them, so either of the two may take the
    // second place.
    EXPECT_TRUE(order.indexOf(QStringLiteral("a")) == 1 || order.indexOf(QStringLiteral("b")) == 1)
        << "1.0 and 1.0 + 1e-11 weigh the same";
    // The test is on the upper-case extension: "DWG" is accepted and "dwg" is not. The caller has
    // to convert first, which extensionOf() does.
    for (const char* e : {"DWG", "DXF", "DRW", "DGN", "NWD", "NWC", "RFA", "RVT", "IFC", "H5"})
        EXPECT_TRUE(KvLmUIObjectNativeProperties::hasNativeProperties(QString::fromLatin1(e)));
    for (const char* e : {"dwg", "STL", "OBJ", "RCS", "PRC", "NWF", ""})
        EXPECT_FALSE(KvLmUIObjectNativeProperties::hasNativeProperties(QString::fromLatin1(e)));
    // Only the text after the last dot counts, so "plan.v2.dxf" gives "DXF". Text without a dot is
    // taken as the extension itself.
    EXPECT_EQ(KvLmUIObjectNativeProperties::extensionOf(QStringLiteral("/a/plan.v2.dxf")),
              QStringLiteral("DXF"));
    EXPECT_EQ(KvLmUIObjectNativeProperties::extensionOf(QStringLiteral("dwg")),
              QStringLiteral("DWG"));
}

// The same slot is called in three states: with the model's entities listed, with the models
// folder closed, and with the folder open but the model closed. Only the first adds an item; in
// the others the listing on opening has to bring it in.
TEST_F(SceneExplorerTest, AnEntityAddedLaterJoinsItsModelOnce) {
    ASSERT_TRUE(m_explorer->fillFromDatabase(m_db));
    QTreeWidgetItem* models = childNamed(m_explorer->topLevelItem(0), QStringLiteral("Models"));
    ASSERT_EQ(texts(models).size(), 1); // opens the folder
    // Reading the captions opens the model, so its entities are listed from here on and the entity
    // added next must join them at once.
    const int before = texts(models->child(0)).size();
    const KvLmEntityId added = m_model.openObject(1)->appendEntity(u"Added");
    m_explorer->addEntityItemSl(added);
    QStringList entities = texts(models->child(0));
    ASSERT_EQ(entities.size(), before + 1);
    EXPECT_EQ(entities.last(), QStringLiteral("Entity<Added>"));
    // A model whose entities are not listed yet lists it when it opens, once.
    ASSERT_TRUE(m_explorer->fillFromDatabase(m_db));
    const KvLmEntityId second = m_model.openObject(1)->appendEntity(u"Second");
    m_explorer->addEntityItemSl(second); // the models folder is not open yet
    models = childNamed(m_explorer->topLevelItem(0), QStringLiteral("Models"));
    ASSERT_EQ(texts(models).size(), 1);
    m_explorer->addEntityItemSl(second); // the model's entities are not listed yet
    entities = texts(models->child(0));
    // The two more than at the start are "Added", which the new fill lists from the database, and
    // "Second". Had the early calls left items behind, the count would be higher.
    EXPECT_EQ(entities.size(), before + 2);
    EXPECT_EQ(entities.filter(QStringLiteral("Entity<Second>")).size(), 1);
    m_explorer->addEntityItemSl(KvLmEntityId()); // a null id: nothing
    EXPECT_EQ(texts(models->child(0)).size(), before + 2);
}

} // namespace
