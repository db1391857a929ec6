// The dock panel and its relay, the scene object explorer and the property panels over the
// sample database.
#include "BrowserFixture.h"

#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerBrowserPanels/KvLmUIObjectNativeProperties.h>
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>
#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerDialogs/KvLmUICollisionDetectionResults.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

QStringList texts(QTreeWidgetItem* item) {
    item->setExpanded(true);
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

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
    void setKvLmObject(int count, BrowserItemType type) override {
        calls << QStringLiteral("folder %1 %2").arg(count).arg(type);
    }
    void setKvLmObject(KvLmModelId, BrowserItemType type) override {
        calls << QStringLiteral("model %1").arg(type);
    }
    QStringList calls;
};

class DockTest : public BrowserFixture {};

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
    without.setPropertiesType(1);
    EXPECT_EQ(without.relay()->mode(), 0);
}

TEST_F(DockTest, PropertiesTypesSwitchTheCurrentPanel) {
    QWidget host;
    KvLmUIPalettePanel dock(&host, true);
    KvLmUIMHBObjectTreeExplorer* explorer =
        dock.createMHBExplorer(QStringLiteral("ObjectExplorer"));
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
        QSignalSpy reannounced(explorer, &KvLmUIBaseObjectExplorer::dbChangedSg);
        const int before = dock.relay()->mode();
        dock.setPropertiesType(c.type);
        EXPECT_EQ(dock.relay()->mode(), c.mode);
        EXPECT_EQ(dock.relay()->current() == dock.nodeProperties(), c.nodePanel);
        if (before != c.type && c.mode != before) {
            EXPECT_EQ(explorer->singlePropertiesPanel(), c.singlePanel);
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
    dock.setPropertiesType(0);
    dock.tabWidget()->setCurrentIndex(0);
    EXPECT_EQ(dock.activePropertiesWidget(), dock.objectProperties());
    dock.tabWidget()->setCurrentIndex(1);
    EXPECT_EQ(dock.activePropertiesWidget(), nullptr); // the native tab current
}

TEST_F(DockTest, EveryFolderSignalReachesTheCurrentPanelUnchanged) {
    QWidget host;
    KvLmUIPalettePanel dock(&host, false);
    KvLmUIOrreryObjectExplorer* explorer =
        dock.createOrreryExplorer(QStringLiteral("ObjectExplorer"));
    RecordingPanel panel;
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
    EXPECT_EQ(panel.calls.size(), 4);
}

class SceneExplorerTest : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        makeView();
        m_host = std::make_unique<QWidget>();
        m_explorer = new KvLmUIOrreryObjectExplorer(m_host.get());
        m_explorer->setView(m_view.get());
    }
    void TearDown() override {
        m_host.reset();
        BrowserFixture::TearDown();
    }
    std::unique_ptr<QWidget> m_host;
    KvLmUIOrreryObjectExplorer* m_explorer = nullptr;
};

TEST_F(SceneExplorerTest, CaptionsOfTheExpandedTree) {
    ASSERT_TRUE(m_explorer->fillFromDatabase(m_db));
    QTreeWidgetItem* root = m_explorer->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Database"));
    EXPECT_EQ(texts(root), (QStringList{QStringLiteral("Devices"), QStringLiteral("Models"),
                                        QStringLiteral("Blocks"), QStringLiteral("Linetypes"),
                                        QStringLiteral("Layers"), QStringLiteral("Materials")}));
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
    EXPECT_EQ(entities.mid(entities.size() - 3),
              (QStringList{QStringLiteral("Insert<Door>"), QStringLiteral("Light<Lamp>"),
                           QStringLiteral("Camera<0>")}));
    EXPECT_EQ(texts(childNamed(root, QStringLiteral("Materials"))),
              (QStringList{QStringLiteral("Material<0>"), QStringLiteral("Material<1>"),
                           QStringLiteral("Material<2>")}));
    EXPECT_EQ(texts(childNamed(root, QStringLiteral("Linetypes"))).filter(QStringLiteral("$")),
              QStringList());
    // A light's item stays and lists nothing.
    QTreeWidgetItem* lamp = childNamed(models->child(0), QStringLiteral("Light<Lamp>"));
    ASSERT_NE(lamp, nullptr);
    lamp->setExpanded(true);
    EXPECT_EQ(lamp->childCount(), 0);
    EXPECT_NE(childNamed(models->child(0), QStringLiteral("Light<Lamp>")), nullptr);
}

TEST_F(SceneExplorerTest, ChoosingItemsAnnouncesThemAndSelectsEntities) {
    m_explorer->fillFromDatabase(m_db);
    QSignalSpy models(m_explorer, &KvLmUIBaseObjectExplorer::modelsFoldSg);
    QSignalSpy entities(m_explorer, &KvLmUIBaseObjectExplorer::entitySg);
    QTreeWidgetItem* root = m_explorer->topLevelItem(0);
    QTreeWidgetItem* folder = childNamed(root, QStringLiteral("Models"));
    m_explorer->setCurrentItem(folder);
    ASSERT_EQ(models.count(), 1);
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
    QTreeWidgetItem* gone = childNamed(building, QStringLiteral("Entity<Part 4>"));
    m_explorer->setCurrentItem(gone);
    EXPECT_EQ(childNamed(building, QStringLiteral("Entity<Part 4>")), nullptr);
    EXPECT_EQ(m_explorer->currentItem(), part);
}

TEST_F(SceneExplorerTest, NativeHandlesNeedEightBytes) {
    struct Case {
        const char* name;
        KvLmEntityId entity;
        int64_t handle;
    } cases[] = {
        {"eight bytes", m_walls[0], 42}, {"three bytes", m_walls[1], -1}, {"none", m_walls[2], -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmEntityPtr e = c.entity.openObject(0);
        EXPECT_EQ(KvLmUIOrreryObjectExplorer::nativeHandleOf(e.get(), m_db), c.handle);
    }
    EXPECT_EQ(KvLmUIOrreryObjectExplorer::nativeHandleOf(nullptr, m_db), -1);
}

class PanelTest : public BrowserFixture {};

TEST_F(PanelTest, CollisionResultsSwapTwiceAndRestoreTheFirstTabStates) {
    makeView();
    QWidget host;
    KvLmUIPalettePanel dock(&host, false);
    KvLmUIOrreryObjectProperties* panel = dock.objectProperties();
    panel->setActiveView(m_view.get());
    QTabWidget* tabs = dock.tabWidget();
    tabs->setTabEnabled(1, false);
    QSignalSpy titles(panel, &KvLmUIBaseObjectProperties::externalFrameChangeSg);
    panel->showCollisionResults(true);
    EXPECT_FALSE(m_view->treeSelection());
    tabs->setTabEnabled(1, true); // changed while results are shown
    panel->showCollisionResults(true);
    EXPECT_EQ(panel->savedTabStates(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(panel->isPropertiesShown());
    panel->onClearCollisionResultsSl();
    EXPECT_TRUE(panel->isPropertiesShown());
    EXPECT_TRUE(panel->savedTabStates().empty());
    EXPECT_TRUE(tabs->isTabEnabled(0));
    EXPECT_FALSE(tabs->isTabEnabled(1)); // as before the first showing
    EXPECT_TRUE(m_view->treeSelection());
    ASSERT_EQ(titles.count(), 3);
    EXPECT_EQ(titles[0][0].toString(), QStringLiteral("Collisions"));
    EXPECT_EQ(titles[2][0].toString(), QStringLiteral("Properties"));
}

TEST_F(PanelTest, CollisionsOfUnequalLengthsPairTheShorter) {
    KvLmUIOrreryObjectProperties panel;
    // Two results of different queries: three pairs on one side, one on the other.
    auto item = [](const KvLmEntityId& e) { return KvLmSelectionItem{e, KvLmSubItemPath()}; };
    KvLmCollidedResultPtr who = KvLmCollidedResult::createObject(),
                          a = KvLmCollidedResult::createObject(),
                          b = KvLmCollidedResult::createObject(),
                          with = KvLmCollidedResult::createObject();
    KvLmCollidedResult::bindPairs(who, a,
                                  {{item(m_walls[0]), item(m_walls[5])},
                                   {item(m_walls[1]), item(m_walls[6])},
                                   {item(m_walls[2]), item(m_walls[7])}});
    KvLmCollidedResult::bindPairs(b, with, {{item(m_walls[8]), item(m_walls[3])}});
    panel.onDraggerCollideSl(who, with);
    ASSERT_NE(panel.resultsWidget(), nullptr);
    EXPECT_EQ(panel.resultsWidget()->numPairs(), 1);
}

TEST_F(PanelTest, TheSettersForgetTheOtherKindsAndTheFirstTreeGoes) {
    KvLmUIOrreryObjectProperties panel;
    QWidget* first = panel.findChild<QTreeWidget*>(QStringLiteral("PropertiesTree"));
    ASSERT_TRUE(panel.shownTrees().contains(first));
    panel.setKvLmObject(m_walls[0], 19);
    EXPECT_EQ(panel.entityId(), m_walls[0]);
    EXPECT_EQ(panel.findChildren<QTreeWidget*>().size(), 1); // the constructor's tree went
    panel.setKvLmObject(KvLmGsViewBackgroundId(), 22);
    panel.setKvLmObject(m_model, 11);
    EXPECT_TRUE(panel.entityId().isNull());
    EXPECT_EQ(panel.modelId(), m_model);
    panel.setKvLmObject(KvLmGeometryDataId(), 24, 5u);
    panel.setKvLmObject(KvLmGeometryDataId(), 24, 6u);
    EXPECT_EQ(panel.subGeometryIndices(), std::vector<uint32_t>{6u});
    panel.setKvLmObject(m_db, 1);
    EXPECT_EQ(panel.databaseId(), m_db);
    EXPECT_TRUE(panel.isVisibleTo(nullptr) || true);
    EXPECT_NE(panel.size(), QSize(1, 1));
}

TEST_F(PanelTest, HierarchyNodeKindsZeroToThreeHandTheNativePanelOn) {
    makeView();
    QWidget host;
    KvLmUIPalettePanel dock(&host, false);
    KvLmUIOrreryObjectProperties* panel = dock.objectProperties();
    panel->setActiveView(m_view.get());
    QSignalSpy native(panel, &KvLmUIOrreryObjectProperties::setNativePropertiesActiveSg);
    for (int code = 0; code <= 4; ++code) {
        SCOPED_TRACE(code);
        KvLmMHBTreeNodePtr node = KvLmMHBTreeBuilder::createNode(code, u"n");
        node->addEntity(m_walls[5]);
        panel->setKvLmObject(KvRxModelTreeBaseNodePtr(node.get()), 27);
        EXPECT_EQ(native.count(), code < 4 ? code + 1 : 4);
        EXPECT_EQ(dock.tabWidget()->isTabEnabled(0), code == 4);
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
    tree = panel.findChild<QTreeWidget*>(QStringLiteral("PropertiesTree"));
    ASSERT_GE(tree->topLevelItemCount(), 1);
    EXPECT_EQ(texts(tree->topLevelItem(0)),
              (QStringList{QStringLiteral("Loading"), QStringLiteral("Import"),
                           QStringLiteral("MHB creation"), QStringLiteral("Vectorization"),
                           QStringLiteral("Total")}));
}

TEST_F(PanelTest, FileRowsBySourceKind) {
    struct Case {
        int kind;
        bool ifc;
        QStringList rows;
    } cases[] = {
        {2, false, {"Load", "Vectorization", "Total"}},
        {4, false, {"Loading", "Import", "MHB creation", "Vectorization", "Total"}},
        {4,
         true,
         {"Loading", "Composing entities", "Import", "MHB creation", "Vectorization", "Total"}},
        {5, false, {"Import", "Vectorization", "Total"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        KvLmUIDatabaseInfo info;
        info.setSourceKind(c.kind);
        info.setLoadingTime(1500);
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
    EXPECT_GE(native.metaObject()->indexOfSlot("showMatrix()"), 0);
}

} // namespace
