// The collision selection tree: the model filter, the entity and geometry rows, marking by
// plain and Control clicks, stale rows and hierarchy trees.
#include "CollisionFixture.h"

#include <LM_Orrery/KvLmMHBTreeNode.h>

namespace {

// The database m_db, the model m_model with its wall ids and the model m_pipes come from the base;
// the empty subclass only gives these tests a suite name of their own.
class SelectionTreeTest : public CollisionFixture {};

QStringList topTexts(const QTreeWidget& tree) {
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out << tree.topLevelItem(i)->text(0);
    return out;
}

// A null item gives an empty list, because the loop condition tests it before each use, so a row
// that is not there fails a comparison instead of crashing.
QStringList childTexts(const QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

} // namespace

// Unnamed models are numbered among themselves: the second one is Model_1 although four other
// models come before it. Neither Draggers spelling gets a row and neither uses up a number.
TEST_F(SelectionTreeTest, ModelsEntitiesAndGeometriesAsTheyAreNamed) {
    KvLmDatabasePtr db = m_db.openObject(1);
    db->createModel(u"", 0);
    db->createModel(u"$Draggers", 0);
    db->createModel(u"Draggers", 0);
    KvLmModelId unnamed = db->createModel(u"", 0);
    KvLmModelPtr u = unnamed.openObject(1);
    // Two entities without a name and one starting with "$" are added; the rows expected below are
    // Entity<0> and Entity<1>, so the "$" one is left out.
    KvLmEntityId e0 = box(u, u"", 0, 0, 0);
    box(u, u"", 5, 0, 0);
    box(u, u"$hidden", 9, 0, 0);
    KvLmEntityPtr e = e0.openObject(1);
    const KvLmGeometryDataId sub = e->appendSubEntity(u"");
    sub.openAsSubEntity(1)->appendBox(KvGePoint3d(0, 0, 0), 1, 1, 1, KvGeVector3d::kZAxis,
                                      KvGeVector3d::kXAxis);
    db = nullptr;

    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        KvLmUISelectionTree tree(m_db, level, nullptr);
        EXPECT_EQ(topTexts(tree), (QStringList{"Walls", "Pipes", "Model_0", "Model_1"}));
        QTreeWidgetItem* walls = topItem(&tree, QStringLiteral("Walls"));
        EXPECT_EQ(walls->childCount(), 0) << "filled when first expanded";
        // Expanding is what fills a row, so its children can be read only after this call.
        walls->setExpanded(true);
        EXPECT_EQ(childTexts(walls),
                  (QStringList{"Entity<Wall0>", "Entity<Wall1>", "Entity<Wall2>", "Insert<Door>"}));
        QTreeWidgetItem* model1 = topItem(&tree, QStringLiteral("Model_1"));
        model1->setExpanded(true);
        EXPECT_EQ(childTexts(model1), (QStringList{"Entity<0>", "Entity<1>"}));
        QTreeWidgetItem* first = model1->child(0);
        // At level 2 the row shows an expander while it still has no children, since otherwise
        // nobody could open it to fill it. At level 0 entities are the last level and get none.
        EXPECT_EQ(first->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator, level == 2);
        first->setExpanded(true);
        if (level == 0) {
            EXPECT_EQ(first->childCount(), 0);
        } else {
            EXPECT_EQ(childTexts(first), (QStringList{"Shell", "SubEntity<0>"}));
            first->child(1)->setExpanded(true);
            EXPECT_EQ(childTexts(first->child(1)), (QStringList{"Box"}));
        }
    }
    // The texts are compared letter for letter. 23 still has a name, while 24 has none and gives
    // an empty string.
    EXPECT_EQ(KvLmUISelectionTree::geometryTypeName(0), QStringLiteral("Undefinied"));
    EXPECT_EQ(KvLmUISelectionTree::geometryTypeName(23), QStringLiteral("RcsPointCloud"));
    EXPECT_TRUE(KvLmUISelectionTree::geometryTypeName(24).isEmpty());
}

TEST_F(SelectionTreeTest, PlainAndControlClicksMarkRowsInOrder) {
    KvLmUISelectionTree tree(m_db, 0, nullptr);
    tree.resize(300, 400);
    tree.show();
    QTreeWidgetItem* walls = topItem(&tree, QStringLiteral("Walls"));
    QTreeWidgetItem* pipes = topItem(&tree, QStringLiteral("Pipes"));
    walls->setExpanded(true);
    // The wall rows exist only once their model row is expanded, so these pointers must be taken
    // after it.
    QTreeWidgetItem* wall0 = walls->child(0);
    QTreeWidgetItem* wall1 = walls->child(1);
    click(&tree, wall0);
    click(&tree, wall1);
    EXPECT_EQ(tree.selectedList(), (QList<QTreeWidgetItem*>{wall1})) << "a plain click unmarks";
    // On the QFont scale used here 50 is normal and 75 is bold: marking a row makes it bold and
    // unmarking sets it back.
    EXPECT_EQ(wall0->font(0).weight(), 50);
    EXPECT_EQ(wall1->font(0).weight(), 75);
    click(&tree, wall0, Qt::ControlModifier);
    // The list keeps the order of marking, not the order in the tree: wall1 was marked first and
    // so stays in front of wall0.
    EXPECT_EQ(tree.selectedList(), (QList<QTreeWidgetItem*>{wall1, wall0}));
    click(&tree, wall1, Qt::ControlModifier);
    EXPECT_EQ(tree.selectedList(), (QList<QTreeWidgetItem*>{wall0}));
    click(&tree, pipes, Qt::ControlModifier);
    EXPECT_EQ(tree.selectedList(), (QList<QTreeWidgetItem*>{pipes})) << "a model row never adds";
    // A level change drops all marks and still lists both models. The test uses none of its row
    // pointers after this call.
    tree.onLevelChangeSl();
    EXPECT_TRUE(tree.selectedList().isEmpty());
    EXPECT_EQ(tree.topLevelItemCount(), 2);
}

TEST_F(SelectionTreeTest, RowsOfGoneObjectsGoWhenExpanded) {
    KvLmUISelectionTree tree(m_db, 2, nullptr);
    QTreeWidgetItem* walls = topItem(&tree, QStringLiteral("Walls"));
    walls->setExpanded(true);
    // The row is looked up while its entity still exists. It then outlives the entity, which is
    // how the tree comes to hold a stale row.
    QTreeWidgetItem* wall2 = child(walls, QStringLiteral("Entity<Wall2>"));
    m_model.openObject(1)->removeEntity(m_wall2);
    m_db.openObject(1)->removeModel(m_pipes);
    wall2->setExpanded(true);
    EXPECT_EQ(wall2->childCount(), 0) << "an entity that does not open lists nothing";
    // A stale model row removes itself when expanded, whereas the stale entity row above stays and
    // is merely empty.
    topItem(&tree, QStringLiteral("Pipes"))->setExpanded(true);
    EXPECT_EQ(topTexts(tree), QStringList{"Walls"});
}

TEST_F(SelectionTreeTest, HierarchyTreesStandAtTopLevel) {
    const KvLmMHBTreeStorageId storage = KvLmMHBTreeBuilder::createStorage(m_db, u"Project");
    KvLmMHBTreeNodePtr root = KvLmMHBTreeBuilder::createNode(0, u"Database");
    KvLmMHBTreeNodePtr site = KvLmMHBTreeBuilder::createNode(1, u"Site", {root.get()});
    KvLmMHBTreeNodePtr floor = KvLmMHBTreeBuilder::createNode(1, u"Floor", {root.get()});
    KvLmMHBTreeNodePtr wall = KvLmMHBTreeBuilder::createNode(4, u"Wall", {site.get()});
    wall->addEntity(m_wall0);
    // The tree control reads the hierarchy while it is built, so the nodes must be linked and set
    // in the storage before that.
    KvLmMHBTreeBuilder::setTree(storage, root);
    KvLmUISelectionTree tree(m_db, 0, nullptr);
    // The root has two children, Site and Floor, and each gives one top row; the root itself gives
    // none, and the models Walls and Pipes are not listed beside them.
    EXPECT_EQ(topTexts(tree), (QStringList{"Project", "Project"}))
        << "the storage's name on every top row";
    tree.topLevelItem(0)->setExpanded(true);
    // Wall hangs under Site, which shows that the first "Project" row stands for Site.
    EXPECT_EQ(childTexts(tree.topLevelItem(0)), QStringList{"Wall"});
}
