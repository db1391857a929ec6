// The hierarchy tree explorer over the sample database: filling, captions and class groups,
// device switching, choosing items, selections from the view, isolate and hide, bad trees.
#include "BrowserFixture.h"

#include <LM_OrreryTools/KvLmAnimation.h>

#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmGsSelector.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <functional>
#include <iterator>

namespace {

// Adds readers for a tree whose items are made late: the explorer creates an item's children when
// it is first expanded, so the helpers expand before they look.
class HierarchyExplorerTest : public ExplorerFixture<KvLmUIMHBObjectTreeExplorer> {
protected:
    // Null while the explorer is empty, as QTreeWidget returns null for an index out of range.
    QTreeWidgetItem* top() const { return m_explorer->topLevelItem(0); }
    /// The child of an item with that text (expanding the item first).
    QTreeWidgetItem* child(QTreeWidgetItem* item, const QString& text) const {
        // Without this the loop would find no children under an item that was not opened yet.
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == text)
                return item->child(i);
        // Nested calls pass the result on as the next item, which is dereferenced at once, so the
        // outer captions, with their counts, must match exactly.
        return nullptr;
    }
    // Hidden children are listed too, because childCount and child take no notice of visibility.
    QStringList childTexts(QTreeWidgetItem* item) const {
        item->setExpanded(true);
        QStringList out;
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
};

TEST_F(HierarchyExplorerTest, FillingTwiceGivesFalseAndTheCaptionsOfTheTree) {
    QSignalSpy changed(m_explorer, &KvLmUIBaseObjectExplorer::dbChangedSg);
    ASSERT_TRUE(m_explorer->fillFromDatabase(m_db));
    // The second fill with the same database is refused and must not announce a change again, so
    // the spy stays at one signal.
    EXPECT_FALSE(m_explorer->fillFromDatabase(m_db));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(m_explorer->topLevelItemCount(), 1);
    EXPECT_EQ(top()->text(0), QStringLiteral("Project")); // the storage's name
    EXPECT_EQ(m_explorer->rootItem(), top());
    EXPECT_TRUE(top()->font(0).bold());
    // 12 + 2 + 1 class leaves and the twin node carry entities.
    QTreeWidgetItem* storey = child(top(), QStringLiteral("Storey (16)"));
    ASSERT_NE(storey, nullptr) << childTexts(top()).join(QLatin1Char('|')).toStdString();
    const QStringList texts = childTexts(storey);
    // Groups come where their first member stands.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Walls (12)"), QStringLiteral("Doors (2)"),
                                  QStringLiteral("Windows (1)"), QStringLiteral("BlockReference"),
                                  QStringLiteral("Twin")}))
        << texts.join(QLatin1Char('|')).toStdString();
    QTreeWidgetItem* reference = child(storey, QStringLiteral("BlockReference"));
    // The node without entities has its row, which is why it appears in the texts above, but the
    // row is hidden and grey.
    EXPECT_TRUE(reference->isHidden());
    EXPECT_EQ(reference->foreground(0).color(), QColor(Qt::gray));
    // A group's children are made on its own first expansion, once.
    QTreeWidgetItem* walls = child(storey, QStringLiteral("Walls (12)"));
    // The number in the caption is known before the children exist.
    EXPECT_EQ(walls->childCount(), 0);
    EXPECT_EQ(childTexts(walls).size(), 12);
    // Collapsing and expanding again must not append the twelve children a second time.
    walls->setExpanded(false);
    EXPECT_EQ(childTexts(walls).size(), 12);
    EXPECT_EQ(m_explorer->styleSheet(), QStringLiteral("QTreeWidget {color: rgb(63, 69, 115); } "));
}

TEST_F(HierarchyExplorerTest, TwoEntitiesGiveOneVisibleAndOneDependentGeometry) {
    m_explorer->fillFromDatabase(m_db);
    QTreeWidgetItem* twin =
        child(child(top(), QStringLiteral("Storey (16)")), QStringLiteral("Twin"));
    ASSERT_NE(twin, nullptr);
    twin->setExpanded(true);
    // Both geometries get a row; the second is merely hidden and marked as dependent, so a user
    // sees one line for the pair.
    ASSERT_EQ(twin->childCount(), 2);
    EXPECT_EQ(twin->child(0)->text(0), QStringLiteral("Polyline_0"));
    EXPECT_FALSE(twin->child(0)->isHidden());
    EXPECT_TRUE(twin->child(1)->isHidden());
    EXPECT_TRUE(KvLmUIBaseObjectExplorer::itemData(twin->child(1))->dependentGeometry);
}

TEST_F(HierarchyExplorerTest, ChoosingANodeAnnouncesItAndSelectsItsEntities) {
    m_explorer->fillFromDatabase(m_db);
    // The signal is overloaded, once for a node with its type and once for a geometry id, so
    // qOverload has to pick the form to spy on.
    QSignalSpy nodes(m_explorer, qOverload<const KvRxModelTreeBaseNodePtr&, BrowserItemType>(
                                     &KvLmUIMHBObjectTreeExplorer::hierarcyTreeNodeSg));
    QSignalSpy files(m_explorer, qOverload<>(&KvLmUIMHBObjectTreeExplorer::showFileInfoSg));
    // The top item made current by the fill selected nothing in the view.
    EXPECT_FALSE(m_view->selectionSet());
    QTreeWidgetItem* walls =
        child(child(top(), QStringLiteral("Storey (16)")), QStringLiteral("Walls (12)"));
    QTreeWidgetItem* first = child(walls, QStringLiteral("Part 0"));
    ASSERT_NE(first, nullptr);
    // Changing the current item from code takes the same path as a click on the row: the node is
    // announced and its entities are selected in the view.
    m_explorer->setCurrentItem(first);
    ASSERT_EQ(nodes.count(), 1);
    // Compares the pointers, so the signal must carry the very node of the tree and not an equal
    // one.
    EXPECT_EQ(nodes[0][0].value<KvRxModelTreeBaseNodePtr>().get(), m_leaves[0].get());
    EXPECT_EQ(nodes[0][1].toInt(), 27);
    ASSERT_TRUE(m_view->selectionSet());
    EXPECT_EQ(m_view->selectionSet()->numItems(), 1u);
    EXPECT_EQ(m_view->selectionSet()->items()[0].m_entity, m_walls[0]);
    EXPECT_TRUE(m_view->selectedTreeItems().contains(first));
    // The group item selects every entity under it.
    m_explorer->setCurrentItem(walls);
    EXPECT_EQ(m_view->selectionSet()->numItems(), 12u);
    // The top item chosen by the user tells the file and selects its first child's entities.
    m_explorer->setCurrentItem(first);
    m_explorer->setCurrentItem(top());
    EXPECT_EQ(files.count(), 1);
    // Twelve walls, two doors, one window and one for the twin, which counts once although its
    // item has two geometry rows.
    EXPECT_EQ(m_view->selectionSet()->numItems(), 16u);
    // While collision results are shown the tree changes nothing.
    m_view->setTreeSelection(false);
    const int before = nodes.count();
    m_explorer->setCurrentItem(first);
    EXPECT_EQ(nodes.count(), before);
}

TEST_F(HierarchyExplorerTest, ASelectionInTheViewRevealsItsItem) {
    m_explorer->fillFromDatabase(m_db);
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    // Despite its name m_walls holds the other parts too: 0 to 11 are the walls, 12 and 13 the
    // doors and 14 the window.
    set->append(m_walls[13]); // the door group's second leaf, not made yet
    m_view->selectSg(set, false, true, m_model);
    QTreeWidgetItem* current = m_explorer->currentItem();
    ASSERT_NE(current, nullptr);
    // To get here the explorer had to expand the door group on its own, since the item did not
    // exist when the selection arrived.
    EXPECT_EQ(current->text(0), QStringLiteral("Part 13"));
    EXPECT_EQ(current->parent()->text(0), QStringLiteral("Doors (2)"));
    EXPECT_TRUE(current->isSelected());
    // Making the item current normally selects its entities in the view. During a reveal that must
    // not replace the set the view just got, so the same object is expected.
    EXPECT_EQ(m_view->selectionSet().get(), set.get());
}

TEST_F(HierarchyExplorerTest, AClickOnAPartInTheViewRevealsAndAnnouncesItsItem) {
    // A box for the door group's second leaf (its item not made yet), alone in a plan view
    // drawn in 2D wireframe, the mode of the viewer's first view.
    appendBoxShell(m_walls[13].openObject(1), KvGePoint3d(5, 5, 0), KvGePoint3d(6, 6, 1));
    m_explorer->fillFromDatabase(m_db);
    // The camera looks straight down the z axis at (5.5, 5.5), the middle of the box, with a field
    // of 4 by 3 that takes in the whole box of side 1. The pointer lives in this block, so the
    // view is closed again before it is drawn.
    if (KvLmGsViewPtr plan = m_view->activeViewId().openObject(1)) {
        plan->setRenderMode(0);
        plan->setView(KvGePoint3d(5.5, 5.5, 10), KvGePoint3d(5.5, 5.5, 0), KvGeVector3d(0, 1, 0),
                      4.0, 3.0, 0);
    }
    m_view->repaintNow();
    double x = 0, y = 0, depth = 0;
    // The middle of the box's top face, turned into the pixel to click on.
    KvLmGsRenderer::worldToDevice(m_view->activeViewId(), KvGePoint3d(5.5, 5.5, 1), x, y, depth);
    const QPoint middle(int(std::lround(x)), int(std::lround(y)));
    QSignalSpy nodes(m_explorer, qOverload<const KvRxModelTreeBaseNodePtr&, BrowserItemType>(
                                     &KvLmUIMHBObjectTreeExplorer::hierarcyTreeNodeSg));
    // The entity, then one face of it: both reveal the leaf and announce its node.
    for (int32_t level : {0, 3}) {
        SCOPED_TRACE(level);
        // Drops what the previous round selected, so that the click starts from an empty
        // selection.
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        // Moves the current item away from the leaf. Otherwise the second round would find it
        // current already and the reveal would have nothing to change.
        m_explorer->setCurrentItem(top());
        m_view->selectDragger()->setSelectLevel(level);
        // Cleared after the top item was made current, so that just the signals caused by the
        // click are counted.
        nodes.clear();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, middle);
        ASSERT_TRUE(m_view->selectionSet());
        ASSERT_EQ(m_view->selectionSet()->numItems(), 1u);
        EXPECT_EQ(m_view->selectionSet()->items()[0].m_entity, m_walls[13]);
        // The highlight is looked up with the path the pick recorded, which for the face level
        // names a part of the entity and not the whole.
        EXPECT_TRUE(KvLmGsHighlighter::isHighlighted(m_view->activeViewId(), m_walls[13],
                                                     m_view->selectionSet()->items()[0].m_path));
        QTreeWidgetItem* current = m_explorer->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0), QStringLiteral("Part 13"));
        EXPECT_TRUE(current->isSelected());
        EXPECT_TRUE(m_view->selectedTreeItems().contains(current));
        // One click gives one announcement, although it both changes the selection and makes the
        // item current.
        ASSERT_EQ(nodes.count(), 1);
        EXPECT_EQ(nodes[0][0].value<KvRxModelTreeBaseNodePtr>().get(), m_leaves[13].get());
        EXPECT_EQ(nodes[0][1].toInt(), 27);
    }
}

TEST_F(HierarchyExplorerTest, PicksInsideReferencesAndGeometriesFindTheirItemsAtEachLevel) {
    // A node for the door reference, its block's node (shown flattened, in place of it) and
    // the block's leaf entity, made only when the storey and the door are expanded.
    using B = KvLmMHBTreeBuilder;
    // A further node with an entity below the storey raises its caption from "Storey (16)" to
    // "Storey (17)", as the table expects.
    KvLmMHBTreeNodePtr door = B::createNode(3, u"Door", {m_storey.get()});
    door->addEntity(m_insert);
    // This node gets no entity of its own. The 1 in its caption "Door block (1)" comes from the
    // leaf below it.
    KvLmMHBTreeNodePtr block = B::createNode(2, u"Door block", {door.get()});
    KvLmMHBTreeNodePtr leaf = B::createNode(4, u"Leaf", {block.get()});
    leaf->addEntity(m_blockEntity);
    leaf->setEntityForView(m_viewId, m_blockEntity);
    KvLmGeometryIterator geometries = m_blockEntity.openObject(0)->getGeometriesIterator();
    // Skips the first geometry of the block's entity to reach the second, which is the sub-entity.
    geometries.step();
    const KvLmGeometryDataId hinge = geometries.current(); // the leaf's sub-entity
    // The first geometry inside the sub-entity, two steps below the block's entity: entity, hinge,
    // pin.
    const KvLmGeometryDataId pin = hinge.openAsSubEntity(0)->getGeometriesIterator().current();
    const KvLmGeometryDataId doorLine =
        m_walls[12].openObject(0)->getGeometriesIterator().current();
    // The tree is complete before the fill, because the captions and counts are made from it.
    m_explorer->fillFromDatabase(m_db);
    QSignalSpy nodes(m_explorer, qOverload<const KvRxModelTreeBaseNodePtr&, BrowserItemType>(
                                     &KvLmUIMHBObjectTreeExplorer::hierarcyTreeNodeSg));
    QSignalSpy geometryNodes(m_explorer, qOverload<KvLmGeometryDataId>(
                                             &KvLmUIMHBObjectTreeExplorer::hierarcyTreeNodeSg));
    QSignalSpy native(m_explorer, &KvLmUIBaseObjectExplorer::enableObjectNativePropertiesSg);
    const struct {
        const char* name;
        // In these rows 0 picks the whole reference, 1 the entity nested in it and 2 a single
        // geometry.
        int32_t level;
        KvLmEntityId entity;
        // The first list runs from the picked reference down to the nested entity, the second from
        // the outer sub-entity down to the geometry. An empty path means the entity itself.
        KvLmSubItemPath path;
        QString item;                // the current item's caption
        QString parent;              // its parent's
        KvLmGeometryDataId geometry; // announced by its geometry, or (null) by its node
    } rows[] = {
        {"nested entity",
         1,
         m_insert,
         KvLmSubItemPath({m_insert, m_blockEntity}, {}),
         QStringLiteral("Leaf"),
         QStringLiteral("Door block (1)"),
         {}},
        {"the reference itself",
         0,
         m_insert,
         KvLmSubItemPath(),
         QStringLiteral("Door block (1)"),
         QStringLiteral("Storey (17)"),
         {}},
        {"geometry in a sub-entity of the reference's block", 2, m_insert,
         KvLmSubItemPath({m_insert, m_blockEntity}, {hinge, pin}), QStringLiteral("Polyline_0"),
         QStringLiteral("Group_2"), pin},
        {"geometry of a leaf in a class group not made yet", 2, m_walls[12],
         KvLmSubItemPath({m_walls[12]}, {doorLine}), QStringLiteral("Polyline_0"),
         QStringLiteral("Part 12"), doorLine},
    };
    // The rows share one explorer, so a later row may find items that an earlier one made. The
    // last row reaches into the door group, which no row before it opens.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        nodes.clear();
        geometryNodes.clear();
        native.clear();
        KvLmSelectionSetPtr set = KvLmUIBaseObjectExplorer::createSelectionSet(row.level, 5);
        set->append(row.entity, row.path);
        // The same signal that the view's own picks use, here with a set built by hand.
        m_view->selectSg(set, false, true, m_model);
        QTreeWidgetItem* current = m_explorer->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0), row.item);
        ASSERT_NE(current->parent(), nullptr);
        EXPECT_EQ(current->parent()->text(0), row.parent);
        EXPECT_TRUE(current->isSelected());
        // Exactly one item: what the previous row selected must be gone from the list.
        EXPECT_EQ(m_view->selectedTreeItems(), QList<QTreeWidgetItem*>{current});
        // A pick is announced in one of two ways, by node or by geometry, and the other signal
        // must stay silent.
        if (row.geometry.isNull()) {
            ASSERT_EQ(nodes.count(), 1);
            EXPECT_EQ(geometryNodes.count(), 0);
        } else {
            EXPECT_EQ(nodes.count(), 0);
            ASSERT_EQ(geometryNodes.count(), 1);
            EXPECT_EQ(geometryNodes[0][0].value<KvLmGeometryDataId>(), row.geometry);
            ASSERT_EQ(native.count(), 1);
            // For a geometry the signal carries false.
            EXPECT_FALSE(native[0][0].toBool());
        }
    }
}

TEST_F(HierarchyExplorerTest, ReferencesToTheirOwnBlockAndItemsThatCannotBeMadeEndTheReveal) {
    KvLmDatabasePtr db = m_db.openObject(1);
    // A block that holds a reference to itself and no entity with the picked geometry.
    const KvLmBlockId loop = db->createBlock(u"Loop");
    // The block contains a reference to itself, so a search that follows references without
    // remembering where it has been would go round for ever.
    const KvLmEntityId inLoop = loop.openObject(1)->appendInsert(u"Again", loop);
    const KvLmEntityId loopRef = m_model.openObject(1)->appendInsert(u"Loop ref", loop);
    using B = KvLmMHBTreeBuilder;
    B::createNode(3, u"Loop ref", {m_storey.get()})->addEntity(loopRef);
    // An excluded node: its entity has a node but never an item.
    const KvLmEntityId hiddenEntity = m_model.openObject(1)->appendEntity(u"Excluded");
    KvLmMHBTreeNodePtr excluded = B::createNode(4, u"Excluded", {m_storey.get()});
    // The entity leads to a node, but the flag set below keeps that node out of the tree, so the
    // reveal finds the node and then no item for it.
    excluded->addEntity(hiddenEntity);
    excluded->setFlags(KvLmMHBTreeNode::kExcluded);
    m_explorer->fillFromDatabase(m_db);
    // A geometry of the first wall. It can't be found anywhere inside the loop, so the search has
    // to run through and give up.
    const KvLmGeometryDataId elsewhere =
        m_walls[0].openObject(0)->getGeometriesIterator().current();
    KvLmSelectionSetPtr set = KvLmUIBaseObjectExplorer::createSelectionSet(2, 5);
    // The two entries that have no item come first. The reveal must pass over them and still reach
    // the wall.
    set->append(loopRef, KvLmSubItemPath({loopRef, inLoop}, {elsewhere}));
    set->append(hiddenEntity);
    set->append(m_walls[3]);
    m_view->selectSg(set, false, true, m_model);
    // The reference inside the loop and the excluded entity have no item; the wall has.
    QTreeWidgetItem* current = m_explorer->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("Part 3"));
    EXPECT_EQ(m_view->selectedTreeItems(), QList<QTreeWidgetItem*>{current});
    // The entries without an item don't make the view give up or swap its set.
    EXPECT_EQ(m_view->selectionSet().get(), set.get());
}

TEST_F(HierarchyExplorerTest, IsolatingTwiceKeepsTheFirstCameraAndTheEndRestoresIt) {
    m_explorer->fillFromDatabase(m_db);
    QSignalSpy regen(m_explorer, &KvLmUIBaseObjectExplorer::regenSg);
    QTreeWidgetItem* walls =
        child(child(top(), QStringLiteral("Storey (16)")), QStringLiteral("Walls (12)"));
    // A copy of the camera as it was before anything was isolated, compared again at the end.
    const KvLmViewCamera before = m_view->openActiveView()->getCamera();
    m_explorer->setCurrentItem(walls);
    m_explorer->isolateSl();
    EXPECT_EQ(regen.count(), 1);
    {
        KvLmModelPtr m = m_model.openObject(0);
        EXPECT_TRUE(m->isIsolated());
        // The current item is the wall group, so a wall stays shown and the second door does not.
        EXPECT_TRUE(m->isEntityShown(m_walls[3]));
        EXPECT_FALSE(m->isEntityShown(m_walls[13]));
    }
    EXPECT_TRUE(m_view->isIsolated());
    EXPECT_EQ(m_explorer->styleSheet(),
              QStringLiteral("QTreeWidget {color: rgb(160, 160, 164); } "));
    // The style sheet turns the whole tree grey, so the isolated item needs the normal colour set
    // on itself to stand out.
    EXPECT_EQ(walls->foreground(0).color(), QColor(63, 69, 115));
    // A second isolation keeps the first camera.
    m_view->openActiveView()->setView(KvGePoint3d(50, 50, 50), KvGePoint3d(0, 0, 0),
                                      KvGeVector3d(0, 1, 0), 3, 3, 0);
    // The camera now stands at (50, 50, 50). If this second call stored the camera again, the end
    // of the isolation would return there and not to the first position.
    m_explorer->isolateSl();
    m_explorer->unIsolateSl();
    EXPECT_FALSE(m_model.openObject(0)->isIsolated());
    EXPECT_FALSE(m_view->isIsolated());
    const KvLmViewCamera after = m_view->openActiveView()->getCamera();
    EXPECT_TRUE(after.m_position.isEqualTo(before.m_position));
    EXPECT_EQ(m_explorer->styleSheet(), QStringLiteral("QTreeWidget {color: rgb(63, 69, 115); } "));
}

TEST_F(HierarchyExplorerTest, IsolatingZoomsToTheIsolatedObjectsAndTheEndRestoresTheCentre) {
    // Moves the window far from the other parts, so that a zoom to it can't be mistaken for a zoom
    // to the whole scene.
    m_walls[14].openObject(1)->setModelingMatrix(
        KvGeMatrix3d::translation(KvGeVector3d(20, 20, 0)));
    m_view->zoomExtents();
    m_explorer->fillFromDatabase(m_db);
    // The centre over everything, the moved window included. It is taken before the isolation, to
    // be compared after its end.
    const KvGePoint3d centre = m_view->extentsCenter();
    QTreeWidgetItem* window =
        child(child(top(), QStringLiteral("Storey (16)")), QStringLiteral("Windows (1)"));
    ASSERT_NE(window, nullptr);
    m_explorer->setCurrentItem(window);
    ASSERT_TRUE(m_view->selectionSet());
    m_explorer->isolateSl();
    // The window lay around (0.5, 0.5) and was moved by (20, 20). The centre changes at once,
    // before the animation has run.
    EXPECT_TRUE(m_view->extentsCenter().isEqualTo(KvGePoint3d(20.5, 20.5, 0)));
    KvLmAnimation* animation = m_view->currentAnimation();
    ASSERT_NE(animation, nullptr) << "the zoom is animated";
    // Runs the animation by hand to its last frame, where step returns false. The limit of 1000
    // makes an animation that doesn't end fail the checks below instead of hanging the test.
    for (int frame = 0; frame < 1000 && animation->step(); ++frame) {
    }
    const KvLmViewCamera zoomed = m_view->openActiveView()->getCamera();
    // Read after the last frame, when the camera has arrived; the tolerance allows for rounding on
    // the way.
    EXPECT_NEAR(zoomed.m_target.x, 20.5, 1e-6);
    EXPECT_NEAR(zoomed.m_target.y, 20.5, 1e-6);
    EXPECT_LT(zoomed.m_fieldWidth, 5.0) << "fitted to the one window, not the scene";
    EXPECT_FALSE(m_view->selectionSet()) << "the isolation drops the view's selection";
    m_explorer->unIsolateSl();
    EXPECT_TRUE(m_view->extentsCenter().isEqualTo(centre));
}

TEST_F(HierarchyExplorerTest, TheMenuOffersItsEntriesAndHidesThroughThePrompts) {
    m_explorer->fillFromDatabase(m_db);
    QTreeWidgetItem* walls =
        child(child(top(), QStringLiteral("Storey (16)")), QStringLiteral("Walls (12)"));
    QTreeWidgetItem* leaf = child(walls, QStringLiteral("Part 2"));
    m_explorer->setCurrentItem(leaf);
    // The answer is queued before the menu opens, as the prompt takes it at that moment and no
    // user is there to click.
    m_prompts.menuAnswers.push_back(QStringLiteral("Hide"));
    // The item must be laid out and in sight, because visualItemRect gives an empty rectangle
    // otherwise and its centre would miss the leaf.
    m_explorer->show();
    m_explorer->scrollToItem(leaf);
    // Called by its name through the meta-object system, which works whatever the access level of
    // the slot.
    QMetaObject::invokeMethod(m_explorer, "createContextMenu",
                              Q_ARG(QPoint, m_explorer->visualItemRect(leaf).center()));
    ASSERT_EQ(m_prompts.menus.size(), 1u);
    EXPECT_EQ(
        m_prompts.menus[0],
        (QStringList{QStringLiteral("Isolate"), QStringLiteral("Hide"), QStringLiteral("Unhide"),
                     QStringLiteral("Show disabled nodes"), QStringLiteral("Geometry statistic")}));
    // Only the chosen leaf is hidden; its neighbour in the same group stays shown.
    EXPECT_FALSE(m_model.openObject(0)->isEntityShown(m_walls[2]));
    EXPECT_TRUE(m_model.openObject(0)->isEntityShown(m_walls[3]));
    EXPECT_EQ(leaf->foreground(0).color(), QColor(Qt::gray));
    EXPECT_FALSE(m_view->selectionSet()); // hiding drops the view's selection
}

TEST_F(HierarchyExplorerTest, DisabledNodesAreShownAndHiddenAgain) {
    m_explorer->fillFromDatabase(m_db);
    QTreeWidgetItem* reference =
        child(child(top(), QStringLiteral("Storey (16)")), QStringLiteral("BlockReference"));
    EXPECT_TRUE(reference->isHidden());
    // The same call switches both ways: the first shows the disabled rows and the second hides
    // them again.
    m_explorer->showDisabledNodes();
    EXPECT_FALSE(reference->isHidden());
    m_explorer->showDisabledNodes();
    EXPECT_TRUE(reference->isHidden());
}

// What a face list holds, read with its own small reader: faces (a positive count), the
// triangles of faces without holes and the faces with holes (a negative count follows them).
struct FaceListCounts {
    // The third count is the number of faces with holes. They are included in faces but add
    // nothing to triangles.
    uint64_t faces = 0, triangles = 0, holed = 0;
};
// An entry is a count n followed by |n| vertex indices. For {4, 0, 1, 2, 3, -3, 4, 5, 6} the 4 at
// index 0 gives next = 5, where -3 stands, so the face is holed; the -3 then leads to 9, the end.
// The result is one face, no triangles and one holed face.
FaceListCounts countFaceList(const std::vector<int32_t>& list) {
    FaceListCounts c;
    for (size_t i = 0; i < list.size();) {
        const int32_t n = list[i];
        // The absolute value makes a hole's negative count step forward as well; the 1 is for the
        // count itself.
        const size_t next = i + size_t(std::abs(n)) + 1;
        // A negative count is a hole of the face before it and no face of its own.
        if (n > 0) {
            ++c.faces;
            // Looks one entry ahead. The size check comes first, since the last face has nothing
            // behind it. A face without holes adds n - 2 triangles, so a quad gives 2.
            if (next < list.size() && list[next] < 0)
                ++c.holed;
            else
                c.triangles += uint64_t(n - 2);
        }
        i = next;
    }
    return c;
}

TEST_F(HierarchyExplorerTest, TheGeometryStatisticCountsTheNodesEntitiesInTheView) {
    // Part 0: a box shell; Part 1: a sub-entity with a triangle, a polyline and a nested
    // sub-entity holding a quad with a hole; Part 2: a mesh, whose faces are no shell's.
    const KvGePoint3d corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Six quads of a count and four indices each, 30 numbers in all. They give 6 faces and 12
    // triangles.
    const std::vector<int32_t> box = {4, 0, 3, 2, 1, 4, 0, 1, 5, 4, 4, 1, 2, 6, 5,
                                      4, 2, 3, 7, 6, 4, 3, 0, 4, 7, 4, 4, 5, 6, 7};
    const std::vector<int32_t> triangle = {3, 0, 1, 2};
    const std::vector<int32_t> holed = {4, 0, 1, 2, 3, -3, 4, 5, 6};
    const KvGePoint3d pts[2] = {{0, 0, 0}, {2, 2, 0}};
    m_walls[0].openObject(1)->appendShell(8, corners, int32_t(box.size()), box.data());
    // Kept outside the block, as the item of this sub-entity is looked for by its id further down.
    KvLmGeometryDataId inner;
    {
        KvLmEntityPtr e = m_walls[1].openObject(1);
        inner = e->appendSubEntity(u"Inner");
        // The sub-entity is opened on its own for writing, and the further geometry goes into it
        // and not into the wall.
        KvLmEntityPtr sub = inner.openAsSubEntity(1);
        sub->appendShell(8, corners, int32_t(triangle.size()), triangle.data());
        sub->appendPolyline(2, pts);
        // One level deeper, which checks that the count goes down through sub-entities and doesn't
        // stop at the first.
        sub->appendSubEntity(u"Deep").openAsSubEntity(1)->appendShell(
            8, corners, int32_t(holed.size()), holed.data());
    }
    m_walls[2].openObject(1)->appendMesh(2, 2, corners);
    // The expected numbers come from the lists through the reader above: 6, 12 and 0 for the box,
    // 1, 1 and 0 for the triangle, 1, 0 and 1 for the quad with a hole, as faces, triangles and
    // holed.
    const FaceListCounts b = countFaceList(box), t = countFaceList(triangle),
                         h = countFaceList(holed);
    m_explorer->fillFromDatabase(m_db);
    QTreeWidgetItem* storey = child(top(), QStringLiteral("Storey (16)"));
    QTreeWidgetItem* walls = child(storey, QStringLiteral("Walls (12)"));
    QTreeWidgetItem* part1 = child(walls, QStringLiteral("Part 1"));
    QTreeWidgetItem* innerItem = nullptr;
    part1->setExpanded(true);
    // Found by the geometry id it carries, so the search does not depend on how a sub-entity is
    // captioned.
    for (int i = 0; i < part1->childCount(); ++i)
        if (KvLmUIBaseObjectExplorer::itemData(part1->child(i))->geometryId == inner)
            innerItem = part1->child(i);
    ASSERT_NE(innerItem, nullptr);

    using Rows = std::vector<std::pair<QString, uint64_t>>;
    struct Case {
        const char* name;
        QTreeWidgetItem* item;
        // One list for each of the three groups, in the order in which the statistic returns them.
        Rows entityRows, geometryRows, infoRows;
    };
    // Adds up to 8 faces, 13 triangles and 1 uncounted face.
    const Rows allInfo = {{"Number of faces", b.faces + t.faces + h.faces},
                          {"Number of triangles", b.triangles + t.triangles + h.triangles},
                          {"Number of uncounted faces", b.holed + t.holed + h.holed}};
    const Case cases[] = {
        // Twelve walls, each with its polyline; the nested polyline and sub-entities counted
        // inside; the mesh of Part 2 counts nowhere.
        {"the walls group",
         walls,
         {{"Number of entities", 12}},
         {{"Number of shells", 3}, {"Number of polylines", 13}, {"Number of sub entities", 2}},
         allInfo},
        {"a leaf with a polyline only: rows whose counter is 0 are left out",
         child(walls, QStringLiteral("Part 5")),
         {{"Number of entities", 1}},
         {{"Number of polylines", 1}},
         {}},
        // The top node stands for its first child, the storey: 15 parts and the twin.
        {"the top node",
         top(),
         {{"Number of entities", 16}},
         {{"Number of shells", 3}, {"Number of polylines", 17}, {"Number of sub entities", 2}},
         allInfo},
        {"a sub-entity's geometry item: its content, no entity",
         innerItem,
         {},
         {{"Number of shells", 2}, {"Number of polylines", 1}, {"Number of sub entities", 1}},
         {{"Number of faces", t.faces + h.faces},
          {"Number of triangles", t.triangles + h.triangles},
          {"Number of uncounted faces", t.holed + h.holed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.item, nullptr);
        const auto groups = m_explorer->geometryStatistic(c.item);
        // Three groups come back even if one has no rows, as for the leaf with a polyline only.
        // This differs from a node without entities, for which the result itself is empty.
        ASSERT_EQ(groups.size(), 3u);
        const QStringList titles = {"Entity objects", "Geometry objects", "Geometry info"};
        const Rows* expected[3] = {&c.entityRows, &c.geometryRows, &c.infoRows};
        for (int g = 0; g < 3; ++g) {
            EXPECT_EQ(groups[size_t(g)].title, titles[g]);
            Rows got;
            for (const auto& r : groups[size_t(g)].rows)
                got.emplace_back(r.caption, r.count);
            // Compares the order of the rows as well as their captions and counts.
            EXPECT_EQ(got, *expected[g]) << titles[g].toStdString();
        }
    }
    // A node without entities counts nothing.
    EXPECT_TRUE(
        m_explorer->geometryStatistic(child(storey, QStringLiteral("BlockReference"))).empty());
}

TEST_F(HierarchyExplorerTest, TheGeometryStatisticDialogShowsItsGroupsWhole) {
    m_explorer->fillFromDatabase(m_db);
    QTreeWidgetItem* storey = child(top(), QStringLiteral("Storey (16)"));
    // Nothing counted: a warning, no dialog.
    m_explorer->setCurrentItem(child(storey, QStringLiteral("BlockReference")));
    QMetaObject::invokeMethod(m_explorer, "showGeomInfoAction");
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_prompts.messages[0].title, QStringLiteral("Geometry statistic"));
    EXPECT_EQ(m_prompts.messages[0].text, QStringLiteral("Geometry is empty!"));
    EXPECT_EQ(m_prompts.dialogCount, 0);

    // Declared outside the hook, because the hook fills them while the dialog is open and the
    // checks follow after it has gone.
    QStringList boxes, captions, values;
    bool allFit = true, readOnly = true;
    QSize minimum;
    // Set after the first part, where no dialog was expected. It receives the dialog that would
    // otherwise wait for a user.
    m_prompts.onDialog = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Geometry statistic"));
        EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
        minimum = d.minimumSize();
        // Widgets get their final sizes when the dialog is shown and its events are handled.
        // Before that the widths compared below would mean nothing.
        d.show();
        QApplication::processEvents();
        for (QGroupBox* g : d.findChildren<QGroupBox*>())
            boxes << g->title();
        for (QLabel* l : d.findChildren<QLabel*>()) {
            captions << l->text();
            // A label narrower than its size hint would cut its caption. The result is gathered
            // over all labels and checked once at the end.
            allFit = allFit && l->width() >= l->sizeHint().width();
        }
        for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
            values << e->text();
            readOnly = readOnly && e->isReadOnly() && e->objectName() == "TreeQLineEdit";
            // Strictly wider than the text, since a line edit also needs room for its frame and
            // margins.
            allFit = allFit && e->width() > e->fontMetrics().horizontalAdvance(e->text());
        }
        d.hide();
    };
    m_explorer->setCurrentItem(child(storey, QStringLiteral("Walls (12)")));
    QMetaObject::invokeMethod(m_explorer, "showGeomInfoAction");
    EXPECT_EQ(m_prompts.dialogCount, 1);
    EXPECT_EQ(boxes, (QStringList{"Entity objects", "Geometry objects", "Geometry info"}));
    // Two captions for three boxes: the walls hold polylines without faces, so "Geometry info" is
    // shown without rows.
    EXPECT_EQ(captions, (QStringList{"Number of entities", "Number of polylines"}));
    // Twelve walls with one polyline each.
    EXPECT_EQ(values, (QStringList{"12", "12"}));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(allFit) << "no caption or value is cut";
    EXPECT_EQ(minimum, scaledSize(250, 250));
}

TEST_F(HierarchyExplorerTest, ClearingForgetsTheDatabaseAndLetsTheViewGo) {
    m_explorer->fillFromDatabase(m_db);
    QSignalSpy empty(m_explorer, &KvLmUIBaseObjectExplorer::setEmptySg);
    m_explorer->clearExplorer();
    EXPECT_EQ(empty.count(), 1);
    EXPECT_TRUE(m_explorer->isEmpty());
    EXPECT_EQ(m_explorer->topLevelItemCount(), 0);
    // Clearing also gives up the view, which is why it has to be set again before the next fill.
    EXPECT_EQ(m_explorer->view(), nullptr);
    // A former view's selection no longer reaches the explorer.
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    set->append(m_walls[0]);
    // The view still sends its selections. With the connection gone the cleared explorer must not
    // try to reveal an item.
    m_view->selectSg(set, false, true, m_model);
    EXPECT_EQ(m_explorer->currentItem(), nullptr);
    // Filled again, the database gives its items anew.
    m_explorer->setView(m_view.get());
    // The same database is accepted again, although a second fill without clearing is refused, so
    // clearing must have forgotten it.
    EXPECT_TRUE(m_explorer->fillFromDatabase(m_db));
    EXPECT_EQ(m_explorer->topLevelItemCount(), 1);
}

TEST_F(HierarchyExplorerTest, ADatabaseWithoutTreesAsksForTheSceneExplorer) {
    KvLmDatabaseId other = kvLmGetFactory().createDatabase();
    QSignalSpy ask(m_explorer, &KvLmUIMHBObjectTreeExplorer::openOrreryObjectExplorerSg);
    // A database made without a hierarchy tree can't be shown here. The fill reports false and
    // asks once for the other explorer.
    EXPECT_FALSE(m_explorer->fillFromDatabase(other));
    EXPECT_EQ(ask.count(), 1);
    kvLmGetFactory().removeDatabase(other);
}

// A tree spoiled one way on a fresh fixture: the fill ends, gives the rows it can make and
// leaves an explorer that expands, selects and isolates without a crash; a step that fails
// says so in a warning naming it, never in silence.
class BadTreeTest : public HierarchyExplorerTest, public ::testing::WithParamInterface<int> {};

// The names of the cases, in the order of the table in the test. They become parts of test names,
// so they may hold only letters, digits and underscores.
const char* const kBadTrees[] = {"ARootOfAnotherClass", "ANodeOfAnotherClassInside",
                                 "ANodeThatNamesAnErasedEntity",
                                 "AStorageWithoutATreeAndWithoutAName"};

TEST_P(BadTreeTest, EndsTheFillWithTheRowsItCanMake) {
    const QStringList storeyRows = {QStringLiteral("Walls (12)"), QStringLiteral("Doors (2)"),
                                    QStringLiteral("Windows (1)"), QStringLiteral("BlockReference"),
                                    QStringLiteral("Twin")};
    // The rows below the storey and the entity rows of the first two parts, as the fixture's
    // tree gives them.
    auto wholeTree = [&](const QStringList& firstPart) {
        // An assertion that fails in here leaves just this lambda, and the steps after c.rows()
        // still run.
        ASSERT_EQ(m_explorer->topLevelItemCount(), 1);
        EXPECT_EQ(top()->text(0), QStringLiteral("Project"));
        QTreeWidgetItem* storey = child(top(), QStringLiteral("Storey (16)"));
        ASSERT_NE(storey, nullptr) << childTexts(top()).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(childTexts(storey), storeyRows);
        QTreeWidgetItem* walls = child(storey, QStringLiteral("Walls (12)"));
        // The argument is what the first part is expected to contain: its polyline, or nothing
        // once its entity is erased. The second part must be untouched in either case.
        EXPECT_EQ(childTexts(child(walls, QStringLiteral("Part 0"))), firstPart);
        EXPECT_EQ(childTexts(child(walls, QStringLiteral("Part 1"))),
                  QStringList{QStringLiteral("Polyline_0")});
    };
    const QStringList polyline = {QStringLiteral("Polyline_0")};
    // The warning of a failed fill: what failed, then the platform's own reason.
    const QStringList rootOfAnotherClass = {
        QStringLiteral("The object explorer could not fill the hierarchy tree.\nObject of class "
                       "KvRxModelTreeBaseNode can't be cast to KvLmMHBTreeNode.")};
    struct Case {
        // The functions of a case capture the fixture and the locals by reference and are stored
        // for all cases, but only those of the chosen case are run.
        std::function<void()> spoil;
        bool filled;
        std::function<void()> rows;
        QStringList warnings;
    } cases[] = {
        {[&] { KvLmMHBTreeBuilder::setTree(m_storage, KvRxModelTreeBaseNode::createObject()); },
         false, [&] { EXPECT_EQ(m_explorer->topLevelItemCount(), 0); }, rootOfAnotherClass},
        {[&] {
             // A node of the base class, linked below the storey next to proper ones. The expected
             // rows are those of the tree without it: it is left out and the rest is filled.
             KvRxModelTreeBaseNodePtr foreign = KvRxModelTreeBaseNode::createObject();
             KvRxModelTreeBaseNode::link(m_storey.get(), foreign.get());
         },
         true,
         [&] { wholeTree(polyline); },
         {}},
        {[&] { m_model.openObject(1)->removeEntity(m_walls[0]); },
         true,
         [&] { wholeTree(QStringList()); },
         {}},
        {[&] { KvLmMHBTreeBuilder::createStorage(m_db, u""); },
         true,
         [&] { wholeTree(polyline); },
         {}},
    };
    // The parameter indexes both arrays, so a case added to one of them alone must not compile.
    static_assert(std::size(cases) == std::size(kBadTrees));
    const Case& c = cases[GetParam()];
    // The damage is done before the fill, on a fixture built anew for this case.
    c.spoil();
    EXPECT_EQ(m_explorer->fillFromDatabase(m_db), c.filled);
    c.rows();
    // Expanding makes the children while the iterator stands on their parent, so it walks into
    // them next and opens the whole tree in one pass.
    for (QTreeWidgetItemIterator it(m_explorer); *it; ++it)
        (*it)->setExpanded(true);
    // A second pass, now that the items exist, makes them current one after the other, which
    // announces and selects them.
    for (QTreeWidgetItemIterator it(m_explorer); *it; ++it)
        m_explorer->setCurrentItem(*it);
    // Isolates whatever item the pass above left current. With the explorer empty there is none,
    // and the calls must still return.
    m_explorer->isolateSl();
    m_explorer->unIsolateSl();
    QStringList warnings;
    for (const RecordingPrompts::Message& m : m_prompts.messages) {
        EXPECT_EQ(m.icon, QMessageBox::Warning);
        EXPECT_EQ(m.title, QStringLiteral("Kestrel Viewer"));
        // The message belongs to the explorer, so it appears over the right window.
        EXPECT_EQ(m.parent, m_explorer);
        warnings << m.text;
    }
    // Compares the full list, so a case that expects none also fails on an unexpected warning from
    // the expanding, selecting or isolating above.
    EXPECT_EQ(warnings, c.warnings);
}

// Range excludes its end, so the parameters are 0 to 3, one for each name.
INSTANTIATE_TEST_SUITE_P(, BadTreeTest, ::testing::Range(0, int(std::size(kBadTrees))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Names the test after its case instead of its number, so a failure
                             // tells which damage caused it.
                             return std::string(kBadTrees[info.param]);
                         });

} // namespace
