// KvLmUIMHBObjectTreeExplorer: the context menu, isolate, hide and show again, disabled nodes
// and the geometry statistic.
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>

#include "KvLmUIPanelsShared.h"

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <BK_Root/KvError.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace {
using KvLmUIPanelsShared::kMaxDepth;

// True for a model whose name starts with a dollar sign; isolateSl and unIsolateSl leave such
// models alone. The emptiness test must come first, because an empty name has no character at
// index 0.
bool serviceModel(const KvLmModelPtr& m) {
    const KvString name = m->getName();
    return !name.isEmpty() && name[0] == u'$';
}
} // namespace

// The flag is rewritten on each press, so a left press after a right one clears it. Since a right
// press never reaches the base class, createContextMenu has to adjust the selection itself.
void KvLmUIMHBObjectTreeExplorer::mousePressEvent(QMouseEvent* event) {
    m_rightButtonPressed = event->button() == Qt::RightButton;
    if (m_rightButtonPressed)
        return; // neither the current item nor the selection changes
    KvLmUIBaseObjectExplorer::mousePressEvent(event);
}

void KvLmUIMHBObjectTreeExplorer::resetBrowserSl() {
    // Set before the base class runs, so that whatever its reset triggers already sees the flag.
    m_rootSelectedByExplorer = true;
    KvLmUIBaseObjectExplorer::resetBrowserSl();
}

// Qt reports a current item only when it changes, so setting the same item again would do nothing.
// Going through nullptr makes the second call a real change and runs the selection handling again.
void KvLmUIMHBObjectTreeExplorer::repeatSelection() {
    QTreeWidgetItem* current = currentItem();
    setCurrentItem(nullptr);
    setCurrentItem(current);
}

// Builds the menu for the item under pos, which is in viewport coordinates. Empty space gets no
// menu, nor does an item without browser data or an explorer without a view.
void KvLmUIMHBObjectTreeExplorer::createContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return;
    // A click on an item outside the selection makes that item the whole selection. A click inside
    // a multiple selection keeps it, so Isolate, Hide and Unhide then work on all of its items.
    if (m_view && !m_view->selectedTreeItems().contains(item)) {
        m_view->clearSelectedTreeItems();
        m_view->addSelectedTreeItem(item);
        setCurrentItem(item);
    }
    BrowserItemData* d = itemData(item);
    if (!d || !m_view)
        return;
    // The right press did not move the current item, so showGeomInfoAction needs this to know
    // which item was clicked.
    m_menuItem = item;
    QMenu menu(this);
    menu.setStyleSheet(QStringLiteral(
        " QMenu::item{ color: rgb(45, 50, 82); } QMenu::item::selected{ color: rgb(91, 99, "
        "164); } QMenu::item::disabled{ color: rgb(134, 132, 130); } "));
    // Adds an action that carries the clicked item's data as a plain pointer. The pointer owns
    // nothing and is usable only as long as the item's data lives.
    auto add = [&](const QString& text, void (KvLmUIMHBObjectTreeExplorer::*slot)()) {
        QAction* a = menu.addAction(text);
        a->setStatusTip(text);
        a->setData(QVariant::fromValue(static_cast<void*>(d)));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(tr("Isolate"), &KvLmUIMHBObjectTreeExplorer::isolateSl);
    DeviceTreeState* state = currentState();
    // The meaning of markedItems depends on the mode: outside isolation it holds the hidden items,
    // during isolation the ones still shown. So Hide is offered if at least one selected item is
    // unmarked, or whenever isolation is on. With two selected items outside isolation, one of
    // them marked, the entry still appears.
    bool canHide = false;
    for (QTreeWidgetItem* selected : m_view->selectedTreeItems())
        if (!state || !state->markedItems.count(selected) || state->isolateMode)
            canHide = true;
    if (canHide)
        add(tr("Hide"), &KvLmUIMHBObjectTreeExplorer::hideSl);
    // Needs two ancestors, so top-level items and their direct children get no Unhide entry.
    if (item->parent() && item->parent()->parent())
        add(tr("Unhide"), &KvLmUIMHBObjectTreeExplorer::unHideSl);
    menu.addSeparator();
    // The caption names what the click will do, the opposite of the present state. Without a
    // device state it reads as the offer to show.
    QAction* disabled = menu.addAction(
        state && state->disabledNodesShown ? tr("Hide disabled nodes") : tr("Show disabled nodes"));
    connect(disabled, &QAction::triggered, this, &KvLmUIMHBObjectTreeExplorer::showDisabledNodes);
    menu.addSeparator();
    QAction* statistic = menu.addAction(tr("Geometry statistic"));
    connect(statistic, &QAction::triggered, this, &KvLmUIMHBObjectTreeExplorer::showGeomInfoAction);
    KvLmUIPrompts::current().execMenu(menu, viewport()->mapToGlobal(pos));
}

// Groups the selected entities by owner model, because hide, isolate and unhide are called on one
// model at a time. Entities without an owner model are dropped, and a missing view or selection
// set gives an empty map.
std::map<KvLmModelId, std::vector<KvLmEntityId>>
KvLmUIMHBObjectTreeExplorer::selectionByModel() const {
    std::map<KvLmModelId, std::vector<KvLmEntityId>> out;
    KvLmSelectionSetPtr set = m_view ? m_view->selectionSet() : KvLmSelectionSetPtr();
    if (!set)
        return out;
    for (const KvLmSelectionItem& item : set->items()) {
        const KvLmModelId model = item.m_entity.getOwnerModel();
        if (!model.isNull())
            out[model].push_back(item.m_entity);
    }
    return out;
}

// Closes the visible, open top-level items and remembers them, so that expandPendingItems can open
// them again. Each caller must reach expandPendingItems on every path after this call, or the
// user's tree stays folded.
void KvLmUIMHBObjectTreeExplorer::collapseTopLevelItems() {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (top->isExpanded() && !top->isHidden()) {
            top->setExpanded(false);
            m_pendingExpandItems.append(top);
        }
    }
}

// Colours an item and its descendants, and with record also marks each of them. It uses its own
// stack instead of recursion, and anything deeper than kMaxDepth below the item keeps its old
// colour and mark.
void KvLmUIMHBObjectTreeExplorer::paintItemTree(QTreeWidgetItem* item, const QBrush& brush,
                                                bool record) {
    std::vector<std::pair<QTreeWidgetItem*, int>> todo{{item, 0}};
    while (!todo.empty()) {
        auto [i, depth] = todo.back();
        todo.pop_back();
        if (!i || depth > kMaxDepth)
            continue;
        i->setForeground(0, brush);
        if (record)
            markItem(i);
        for (int c = 0; c < i->childCount(); ++c)
            todo.push_back({i->child(c), depth + 1});
    }
}

// Tries to hide or isolate through the tree nodes instead of the entities. True means that one
// selected item was handled this way, and isolateSl then skips its own zoom and browser reset.
// False means that no node was changed here.
bool KvLmUIMHBObjectTreeExplorer::applyNodeVisibility(bool isolate) {
    DeviceTreeState* state = currentState();
    if (!m_view)
        return false;
    const KvLmGsViewId active = activeViewId();
    for (QTreeWidgetItem* item : m_view->selectedTreeItems()) {
        BrowserItemData* d = itemData(item);
        if (!d || !d->treeNode)
            continue;
        KvLmMHBTreeNodePtr node(d->treeNode.get());
        // A node with a view id is switched directly, for the active view.
        if (!node->getViewId().isNull()) {
            if (isolate)
                node->isolate(active, m_isolateHidePerSession);
            else
                node->hide(active, m_isolateHidePerSession);
            // unIsolateSl reads this flag to choose a browser reset over restoring the camera.
            if (state)
                state->nodesChanged = true;
            return true;
        }
        // Once nodes have been changed, a further item without a view of its own must not hide its
        // parent's views again.
        if (state && state->nodesChanged)
            continue;
        if (node->getReferenceNode())
            continue;
        QTreeWidgetItem* parent = item->parent();
        if (!parent)
            return false;
        BrowserItemData* pd = itemData(parent);
        // Isolating an item that is no view itself, but whose parent lists view nodes, means
        // hiding those views. Entries that are not nodes of the expected class come back null from
        // fromBase and are passed over.
        if (isolate && pd && !pd->linksRead().viewChildNodes.empty()) {
            for (const KvRxModelTreeBaseNode* n : pd->linksRead().viewChildNodes)
                if (KvLmMHBTreeNodePtr v = KvLmMHBTreeNode::fromBase(n))
                    v->hide(active, m_isolateHidePerSession);
            if (state)
                state->nodesChanged = true;
            return true;
        }
    }
    return false;
}

// Isolates the selection in the models and repeats the result in the tree's colours and marks. The
// old marks and the old isolation are cleared first, the camera is saved before isolateMode is
// set, and the view's selection set is dropped last, since the steps before still read it.
void KvLmUIMHBObjectTreeExplorer::isolateSl() {
    if (!m_view)
        return;
    guarded("isolate the chosen items", [&] {
        emit setNeedActionsWithModelSg(false);
        const bool nodes = applyNodeVisibility(true);
        collapseTopLevelItems();
        // Returns the model that belonged to the old marks, or a null id. That model is released
        // below, before the new isolation is applied.
        const KvLmModelId marked = clearMarkedItems();
        if (!m_view->deviceId().isNull())
            if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1); d && d->getOptionBool(16))
                d->setOptionBool(21, true);
        if (!marked.isNull())
            if (KvLmModelPtr m = marked.openObject(1))
                m->unisolate(true);
        DeviceTreeState* state = currentState();
        const KvLmGsViewId active = activeViewId();
        if (state && !state->isolateMode && !active.isNull()) {
            // The first isolation keeps the camera; isolating again keeps the first one.
            state->savedViewParams.fillParams(active);
            const KvGePoint3d c = m_view->extentsCenter();
            state->isolateCenter[0] = c.x;
            state->isolateCenter[1] = c.y;
            state->isolateCenter[2] = c.z;
        }
        KvLmSelectionSetPtr set = m_view->selectionSet();
        // Only models that own selected entities are isolated. The highlight is switched off
        // before the entities change visibility.
        if (set && !set->isEmpty() && !m_databaseId.isNull()) {
            const auto byModel = selectionByModel();
            KvLmDatabasePtr db = m_databaseId.openObject(0);
            for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step()) {
                KvLmModelPtr m = it.current().openObject(1);
                if (!m || serviceModel(m))
                    continue;
                highlightSelectionSet(set, false);
                auto own = byModel.find(it.current());
                if (own != byModel.end())
                    m->isolate(own->second, m_isolateHidePerSession);
            }
        } else if (!nodes) {
            // Neither nodes nor entities to isolate: the top-level items folded above must still
            // be opened before leaving.
            expandPendingItems();
            return;
        }
        const QList<QTreeWidgetItem*> selected = m_view->selectedTreeItems();
        if (!selected.isEmpty()) {
            // The whole tree is greyed first, then the selected subtrees and their ancestors are
            // painted back. In the opposite order the grey would cover them.
            setTreeColor(m_disabledBrush);
            const std::set<QTreeWidgetItem*> keep(selected.begin(), selected.end());
            for (QTreeWidgetItem* item : selected) {
                paintItemTree(item, m_normalBrush, true);
                // The climb ends at the first marked ancestor, as everything above it was done by
                // an earlier climb. With C and D both under B under A, C marks B and A, and D
                // stops at once at B.
                for (QTreeWidgetItem* a = item->parent(); a; a = a->parent()) {
                    if (state && state->markedItems.count(a))
                        break;
                    a->setForeground(0, m_normalBrush);
                    markItem(a);
                }
            }
        }
        expandPendingItems();
        if (!nodes)
            zoomToIsolated(set);
        if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
            d->invalidate();
        // From here on the marks stand for shown items, and a further isolation leaves the saved
        // camera as it is.
        if (state)
            state->isolateMode = true;
        m_view->setSelectionSet(KvLmSelectionSetPtr());
        m_view->markIsolated();
        m_view->update();
        if (!nodes)
            resetBrowserSl();
        emit regenSg();
    });
}

// Moves the camera to the isolated entities. An empty set zooms to everything and drops the
// extents kept for caching; if no entity yields a valid box, the camera stays where it is.
void KvLmUIMHBObjectTreeExplorer::zoomToIsolated(const KvLmSelectionSetPtr& set) {
    KvLmExtendedView* ev = m_view->activeExtendedView();
    if (!ev)
        return;
    if (!set || set->isEmpty()) {
        ev->setViewExtentsForCaching(nullptr);
        m_view->zoomExtents();
        return;
    }
    // Levels 0 and 1 measure entities exactly, level 2 by their geometries' boxes.
    const int32_t level = set->getLevel();
    // Level 1 gives kind 0 and level 2 gives kind 3. Any other level gives -1, which skips the
    // measuring, so the box stays invalid and the function returns without zooming.
    const int32_t kind = level <= 1 ? 0 : level == 2 ? 3 : -1;
    KvGeExtents3d box;
    if (kind >= 0)
        for (const KvLmSelectionItem& item : set->items()) {
            const KvLmEntityId& id = item.m_entity;
            KvLmEntityPtr entity;
            if (id.getType() == KvLmEntityId::kEntity)
                entity = id.openObject(0);
            else if (id.getType() == KvLmEntityId::kInsert)
                entity = id.openObjectAsInsert(0);
            // Ids of other types leave entity null and add nothing. getExtents reports success
            // with 0, and even then an invalid box must not be merged into the total.
            KvGeExtents3d e;
            if (entity && entity->getExtents(e, kind) == 0 && e.isValidExtents())
                box.addExt(e);
        }
    if (!box.isValidExtents())
        return;
    ev->setViewExtentsForCaching(box);
    m_view->zoomExtents(box.minPoint(), box.maxPoint());
    m_view->setExtentsCenter(box.center());
}

// Hides the selection through its nodes and through its models, then greys it in the tree. Without
// selected entities it ends after the node step, before any top-level item has been folded.
void KvLmUIMHBObjectTreeExplorer::hideSl() {
    if (!m_view)
        return;
    guarded("hide the chosen items", [&] {
        emit setNeedActionsWithModelSg(false);
        applyNodeVisibility(false);
        KvLmSelectionSetPtr set = m_view->selectionSet();
        if (!set || set->isEmpty())
            return;
        for (const auto& [model, entities] : selectionByModel())
            if (KvLmModelPtr m = model.openObject(0))
                m->hide(entities, m_isolateHidePerSession);
        collapseTopLevelItems();
        DeviceTreeState* state = currentState();
        for (QTreeWidgetItem* item : m_view->selectedTreeItems()) {
            if (!item)
                continue;
            // During isolation the marks mean shown, so a hidden item is greyed without a new
            // mark, and it and its descendants lose theirs.
            if (state && state->isolateMode) {
                paintItemTree(item, m_disabledBrush, false);
                // Climbs from each marked item towards the root, starting with the item itself. If
                // B is hidden and A above it and C below it are marked, B and C are erased and A
                // stays. The iterator must come from erase, since the erased one is no longer
                // valid.
                for (std::set<QTreeWidgetItem*>::iterator it = state->markedItems.begin();
                     it != state->markedItems.end();) {
                    QTreeWidgetItem* i = *it;
                    bool below = false;
                    for (QTreeWidgetItem* a = i; a && !below; a = a->parent())
                        below = a == item;
                    it = below ? state->markedItems.erase(it) : std::next(it);
                }
            } else if (!state || !state->markedItems.count(item)) {
                paintItemTree(item, m_disabledBrush, true);
            }
        }
        expandPendingItems();
        if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
            d->invalidate();
        resetBrowserSl();
        m_view->markIsolated();
        emit regenSg();
    });
}

// Reverses hideSl for the selected entities. During isolation the items gain marks because they
// are shown again; outside it they lose them because they are no longer hidden.
void KvLmUIMHBObjectTreeExplorer::unHideSl() {
    if (!m_view)
        return;
    guarded("show the hidden items again", [&] {
        emit setNeedActionsWithModelSg(false);
        KvLmSelectionSetPtr set = m_view->selectionSet();
        if (!set || set->isEmpty())
            return;
        for (const auto& [model, entities] : selectionByModel())
            if (KvLmModelPtr m = model.openObject(1))
                m->unhide(entities, false, m_isolateHidePerSession);
        collapseTopLevelItems();
        DeviceTreeState* state = currentState();
        const bool isolated = state && state->isolateMode;
        for (QTreeWidgetItem* item : m_view->selectedTreeItems()) {
            if (!item)
                continue;
            paintItemTree(item, m_normalBrush, isolated);
            // The ancestors get the normal colour too, so that the path down to a shown item is
            // not grey. Unlike in isolateSl, this climb always runs to the root.
            for (QTreeWidgetItem* a = item->parent(); a; a = a->parent()) {
                a->setForeground(0, m_normalBrush);
                if (isolated)
                    markItem(a);
            }
            if (!isolated && state)
                for (auto it = state->markedItems.begin(); it != state->markedItems.end();) {
                    bool below = false;
                    for (QTreeWidgetItem* a = *it; a && !below; a = a->parent())
                        below = a == item;
                    // An empty variant removes the item's own colour, so it follows the widget's
                    // default again. This has to happen before the erase below, while the iterator
                    // still points to the item.
                    if (below)
                        (*it)->setData(0, Qt::ForegroundRole, QVariant());
                    it = below ? state->markedItems.erase(it) : std::next(it);
                }
        }
        expandPendingItems();
        if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
            d->invalidate();
        // The selection ends on both sides: the tree's items as the view's highlight.
        clearViewItemSelection();
        unhighlightSelection(KvLmSelectionSetPtr());
        m_view->update();
    });
}

// Ends the isolation in all models but the service ones, not just in those with a selection, then
// restores the view and the tree's colours.
void KvLmUIMHBObjectTreeExplorer::unIsolateSl() {
    if (!m_view)
        return;
    guarded("end the isolation", [&] {
        collapseTopLevelItems();
        clearMarkedItems();
        if (!m_databaseId.isNull())
            if (KvLmDatabasePtr db = m_databaseId.openObject(0))
                for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step()) {
                    KvLmModelPtr m = it.current().openObject(0);
                    if (m && !serviceModel(m))
                        m->unisolate(true);
                }
        expandPendingItems();
        DeviceTreeState* state = currentState();
        // The two ways back exclude each other: changed nodes lead to a browser reset, otherwise
        // the camera and the extents centre saved by isolateSl are put back. The nodes flag is
        // cleared before the reset runs.
        if (state && state->nodesChanged) {
            state->nodesChanged = false;
            resetBrowserSl();
        } else if (state && state->isolateMode) {
            state->savedViewParams.applyTo(activeViewId());
            m_view->setExtentsCenter(KvGePoint3d(state->isolateCenter[0], state->isolateCenter[1],
                                                 state->isolateCenter[2]));
            state->isolateMode = false;
        }
        setTreeColor(m_normalBrush);
        if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
            d->invalidate();
        m_view->markUnIsolated();
        unhighlightSelection(KvLmSelectionSetPtr());
        m_view->update();
    });
}

// Flips the flag kept in the current device's state and applies it to the items listed there.
// createContextMenu reads the same flag for its caption.
void KvLmUIMHBObjectTreeExplorer::showDisabledNodes() {
    DeviceTreeState* state = currentState();
    if (!state)
        return;
    state->disabledNodesShown = !state->disabledNodesShown;
    for (QTreeWidgetItem* item : state->disabledItems)
        item->setHidden(!state->disabledNodesShown);
}

void KvLmUIMHBObjectTreeExplorer::filterGeometrySl() {
    filterDependentGeometry();
}

// Shows or hides geometry items according to how their model appears in the view. Items flagged as
// dependentGeometry are left as they are.
void KvLmUIMHBObjectTreeExplorer::filterDependentGeometry() {
    DeviceTreeState* state = currentState();
    if (!state || !m_view)
        return;
    guarded("mark the geometries of other entities", [&] {
        for (auto& [model, items] : state->modelGeometryItems) {
            bool other = false;
            const bool shown = m_view->isModelShown(model, other);
            // Equal answers give no reason to prefer one kind of item, so the items keep their
            // visibility.
            if (shown == other)
                continue;
            for (QTreeWidgetItem* item : items) {
                BrowserItemData* d = itemData(item);
                // Exactly one of the two flags is true here. With shown true, items with
                // forFirstViewKind stay visible and the others are hidden; with shown false it is
                // the other way round.
                if (d && !d->dependentGeometry)
                    item->setHidden(d->forFirstViewKind != shown);
            }
        }
    });
}

// ---- geometry statistic -----------------------------------------------------------------------

namespace {
struct GeometryCounters {
    uint64_t entities = 0, shells = 0, polylines = 0, subEntities = 0, faces = 0, triangles = 0,
             uncounted = 0;
    // Triangles and uncounted faces need no test, because they grow only after a shell has been
    // counted.
    bool empty() const { return !entities && !shells && !polylines && !subEntities && !faces; }
};

// Shells (with their faces, triangles and uncounted faces), polylines, and sub-entities with
// everything inside them; other geometry is not counted.
void collectGeometryStatistics(KvLmGeometryIterator it, GeometryCounters& c, int depth) {
    for (; !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        const int type = g.getType();
        if (type == KvLmGeometryType::kPolyline) {
            ++c.polylines;
        } else if (type == KvLmGeometryType::kShell) {
            ++c.shells;
            if (KvLmShellDataPtr shell = g.openAsShell()) {
                int64_t notCounted = 0;
                // Negative counts are raised to 0 before the cast; as an unsigned 64-bit number,
                // -1 would become 18446744073709551615 and ruin the sum.
                c.faces += uint64_t(std::max(shell->numFaces(), 0));
                c.triangles += uint64_t(std::max<int64_t>(shell->numTriangles(&notCounted), 0));
                c.uncounted += uint64_t(std::max<int64_t>(notCounted, 0));
            }
        } else if (type == KvLmGeometryType::kSubEntity) {
            ++c.subEntities;
            // At the depth limit the sub-entity itself is still counted, but its contents are not.
            // Below the limit, a sub-entity holding two shells of 6 faces adds 1 sub-entity, 2
            // shells and 12 faces.
            if (depth < kMaxDepth)
                if (KvLmEntityPtr sub = g.openAsSubEntity(0))
                    collectGeometryStatistics(sub->getGeometriesIterator(), c, depth + 1);
        }
    }
}
} // namespace

// Counts what the item stands for: its own node, the nodes of its group, or the contents of a
// sub-entity. An empty result means nothing countable was found; a node of the wrong class throws,
// which showGeomInfoAction handles separately.
std::vector<KvLmUIMHBObjectTreeExplorer::StatisticGroup>
KvLmUIMHBObjectTreeExplorer::geometryStatistic(QTreeWidgetItem* item) const {
    GeometryCounters c;
    // Shared by all nodes of one run, so an entity that belongs to several nodes of a group is
    // counted once.
    std::unordered_set<uint64_t> seenEntities;
    const KvLmGsViewId view = activeViewId();
    // The members of the node's selection set in the active view, each entity once.
    auto node = [&](const KvRxModelTreeBaseNode* base) {
        KvLmMHBTreeNodePtr n = KvLmMHBTreeNode::fromBase(base);
        if (!n)
            throw KvError_NotThatKindOfClass(base ? base->isA() : nullptr, KvLmMHBTreeNode::desc());
        if (n->getKindCode() == 0) {
            // The top node stands for its first child.
            n = n->numChildren() > 0 ? KvLmMHBTreeNode::fromBase(n->childAt(0)) : nullptr;
            if (!n)
                return false;
        }
        const KvLmSelectionSetPtr members = n->getSelectionSet(view);
        for (const KvLmSelectionItem& member : members->items()) {
            if (member.m_entity.isNull() || !seenEntities.insert(member.m_entity.serial()).second)
                continue;
            ++c.entities;
            if (KvLmEntityPtr e = member.m_entity.openObject(0))
                collectGeometryStatistics(e->getGeometriesIterator(), c, 0);
        }
        return true;
    };
    BrowserItemData* d = itemData(item);
    if (!d)
        return {};
    if (d->treeNode) {
        if (!node(d->treeNode.get()))
            return {};
    } else if (d->hasDeferredNodes) {
        // A class group stands for its nodes.
        for (const KvRxModelTreeBaseNodePtr& n : d->links().deferredNodes)
            node(n.get());
        // With no deferred nodes listed, the group's child items supply the nodes instead.
        if (d->links().deferredNodes.empty())
            for (int i = 0; i < item->childCount(); ++i)
                if (BrowserItemData* child = itemData(item->child(i)); child && child->treeNode)
                    node(child->treeNode.get());
    }
    // Counts what lies inside the sub-entity, not the sub-entity itself, so an item whose
    // sub-entity holds only uncounted kinds of geometry ends up empty.
    if (!d->geometryId.isNull() && d->geometryId.getType() == KvLmGeometryType::kSubEntity)
        if (KvLmEntityPtr sub = d->geometryId.openAsSubEntity(0))
            collectGeometryStatistics(sub->getGeometriesIterator(), c, 0);
    if (c.empty())
        return {};
    // Rows only for the counters that are not 0; a group may stay empty.
    auto rows = [](std::initializer_list<StatisticRow> all) {
        std::vector<StatisticRow> out;
        for (const StatisticRow& r : all)
            if (r.count != 0)
                out.push_back(r);
        return out;
    };
    // One entity with a single shell of 6 faces and 12 triangles gives one row in each of the
    // first two groups and two in the last. The groups themselves are always three.
    return {{tr("Entity objects"), rows({{tr("Number of entities"), c.entities}})},
            {tr("Geometry objects"), rows({{tr("Number of shells"), c.shells},
                                           {tr("Number of polylines"), c.polylines},
                                           {tr("Number of sub entities"), c.subEntities}})},
            {tr("Geometry info"), rows({{tr("Number of faces"), c.faces},
                                        {tr("Number of triangles"), c.triangles},
                                        {tr("Number of uncounted faces"), c.uncounted}})}};
}

// Uses the item of the last context menu, or the current item if there was none.
void KvLmUIMHBObjectTreeExplorer::showGeomInfoAction() {
    QTreeWidgetItem* item = m_menuItem ? m_menuItem : currentItem();
    if (!itemData(item) || !m_view)
        return;
    std::vector<StatisticGroup> groups;
    // Cleared only after the count has finished, so a count that broke off is not mistaken for
    // empty geometry and brings up no message about it.
    bool failed = true;
    guarded("count the geometries of the item", [&] {
        groups = geometryStatistic(item);
        failed = false;
    });
    if (failed)
        return;
    if (groups.empty()) {
        kvPromptWarning(this, tr("Geometry statistic"), tr("Geometry is empty!"));
        return;
    }
    QDialog* dialog = createGeometryStatisticDialog(groups);
    KvLmUIPrompts::current().execDialog(*dialog);
    delete dialog; // one dialog per run, never piled up under the explorer
}

// A read-only line edit lets the user select and copy the number, which a plain label does not by
// default. The cursor at 0 keeps the leading digits in sight when the field is too narrow.
QLineEdit* KvLmUIMHBObjectTreeExplorer::createStatisticValueEdit(uint64_t count, QWidget* parent) {
    auto* edit = new QLineEdit(QString::number(count), parent);
    edit->setObjectName(QStringLiteral("TreeQLineEdit"));
    edit->setReadOnly(true);
    edit->setCursorPosition(0);
    return edit;
}

// Builds the dialog without showing it. The explorer is its parent, but the caller is expected to
// delete it after use. A group without rows still gets its titled box.
QDialog* KvLmUIMHBObjectTreeExplorer::createGeometryStatisticDialog(
    const std::vector<StatisticGroup>& groups) {
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Geometry statistic"));
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setMinimumSize(scaledSize(250, 250));
    auto* area = new QScrollArea(dialog);
    area->setWidgetResizable(true);
    area->setGeometry(10, 10, dialog->minimumWidth(), dialog->minimumHeight());
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    for (const StatisticGroup& g : groups) {
        auto* box = new QGroupBox(g.title, content);
        box->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; } "));
        auto* grid = new QGridLayout(box);
        grid->setColumnStretch(0, 1);
        int row = 0;
        for (const StatisticRow& r : g.rows) {
            grid->addWidget(new QLabel(r.caption, box), row, 0);
            grid->addWidget(createStatisticValueEdit(r.count, box), row, 1);
            ++row;
        }
        column->addWidget(box);
    }
    // The content is handed over once its layout is filled, and from then on the scroll area owns
    // it.
    area->setWidget(content);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->setContentsMargins(5, 0, 5, 5);
    // The Close button has the reject role, so pressing it arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(area);
    layout->addWidget(buttons);
    // Wide and high enough for every caption and value without a scroll bar.
    const QSize needed =
        content->sizeHint() + QSize(2 * area->frameWidth(), 2 * area->frameWidth());
    // Takes the larger value per direction: a minimum of 250 by 250 and a need of 300 by 180 give
    // 300 by 250.
    dialog->resize(dialog->minimumSize().expandedTo(
        QSize(needed.width() + layout->contentsMargins().left() + layout->contentsMargins().right(),
              needed.height() + buttons->sizeHint().height() + layout->spacing() +
                  layout->contentsMargins().top() + layout->contentsMargins().bottom())));
    return dialog;
}
