// KvLmUIMHBObjectTreeExplorer: tree to views (a chosen item selects its entities) and views to
// tree (a selection made in a view is revealed).
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>

#include "KvLmUIPanelsShared.h"

#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QApplication>
#include <QItemSelectionModel>

#include <BK_Root/KvError.h>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace {
using KvLmUIPanelsShared::kMaxDepth;
// The sets built by selectGeometryInView take both values. Level 2 matters to
// itemForSelectedMember: it is the level at which the search goes on from an entity's item down to
// the items of its geometries.
constexpr int32_t kLevel = 2, kMode = 5;
} // namespace

// Without a state for the current device no item counts as marked.
bool KvLmUIMHBObjectTreeExplorer::isMarkedItem(QTreeWidgetItem* item) {
    DeviceTreeState* s = currentState();
    return s && s->markedItems.count(item);
}

// A chosen item passes through three steps: the old selection is released unless Ctrl extends it,
// the item is listed and selected in the tree, and then what stands behind it (a node, a group of
// nodes or a geometry) is selected in the view. It all runs inside guarded, because the helpers
// below may throw.
void KvLmUIMHBObjectTreeExplorer::browserItemChanged(QTreeWidgetItem* current,
                                                     QTreeWidgetItem* previous) {
    if (!current || current == previous)
        return;
    if (m_view && !m_view->treeSelection())
        return;
    guarded("show the chosen item", [&] {
        BrowserItemData* d = itemData(current);
        if (!d)
            return;
        // Only a geometry item or a group with deferred nodes may go on without a node. Any other
        // item without one is left here, before any signal is sent or the old selection is
        // touched.
        KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(d->treeNode.get());
        if (!node && d->kind != KvBrowserItem::kGeometry && !d->hasDeferredNodes)
            return;
        BrowserItemData* prev = itemData(previous);
        // Only a node whose entity list is empty turns the tab off; an item without a node, such
        // as a geometry, keeps it on.
        if (!m_singlePropertiesPanel)
            emit enableOrreryPropertiesTabSg(!(node && node->getEntities().empty()));
        bool reset = true;
        if (d->kind == KvBrowserItem::kDatabase) {
            emit showFileInfoSg();
        } else if ((QApplication::keyboardModifiers() & Qt::ControlModifier) &&
                   (d->kind == KvBrowserItem::kEntity || d->kind == KvBrowserItem::kGeometry) &&
                   prev &&
                   (prev->kind == KvBrowserItem::kEntity ||
                    prev->kind == KvBrowserItem::kGeometry)) {
            // Ctrl extends the selection only from one entity to another or from one geometry to
            // another, and only if the new item's node has neither a view nor a linked node. Ctrl
            // from an entity to a geometry still starts a new selection.
            const bool plain =
                !node || (node->getViewId().isNull() && node->getLinkedNode().isNull());
            reset = !(plain && prev->kind == d->kind);
        }
        // The old selection has to go before the new item is listed and selected below, otherwise
        // clearing the view's item list would drop the new item too.
        if (reset) {
            emit releaseSelectionSetSg();
            clearViewItemSelection();
            unhighlightSelection(KvLmSelectionSetPtr());
        }
        bool select = false;
        if (m_view && !m_view->deviceId().isNull()) {
            DeviceTreeState* state = currentState();
            const bool isolated = state && state->isolateMode;
            const bool marked = isMarkedItem(current);
            // This comes down to marked == isolated: outside isolate mode only unmarked items are
            // selected, inside it only marked ones. Without a view or a device nothing is selected
            // in the tree, though the item is still listed if there is a view.
            select = (!marked && !isolated) || (marked && isolated);
        }
        // Listed before it is selected: the tree keeps its selection to the view's list.
        if (m_view)
            m_view->addSelectedTreeItem(current);
        if (select)
            selectTreeItem(current, true, 0, false);
        // The path starts with the nearest ancestor that has a node and ends with the outermost.
        // The chosen item itself is not in it, and groups without a node are passed over.
        KvLmMHBTreeNodeArray path;
        for (QTreeWidgetItem* a = current->parent(); a; a = a->parent()) {
            BrowserItemData* ad = itemData(a);
            if (ad && ad->treeNode)
                path.append(KvLmMHBTreeNodePtr(ad->treeNode.get()));
        }
        if (node) {
            selectNodeInView(node, path, false);
        } else if (d->hasDeferredNodes) {
            // A group selects all its nodes: from the deferred list while that holds any,
            // otherwise from the child items. Passing true for partOfGroup keeps each of them from
            // switching the active view or announcing itself as the current node.
            if (!d->links().deferredNodes.empty()) {
                for (const KvRxModelTreeBaseNodePtr& n : d->links().deferredNodes)
                    selectNodeInView(KvLmMHBTreeNode::fromBase(n.get()), path, true);
            } else {
                for (int i = 0; i < current->childCount(); ++i) {
                    BrowserItemData* cd = itemData(current->child(i));
                    if (cd && cd->treeNode)
                        selectNodeInView(KvLmMHBTreeNode::fromBase(cd->treeNode.get()), path, true);
                }
            }
        } else if (d->kind == KvBrowserItem::kGeometry && !d->geometryId.isNull()) {
            selectGeometryInView(current, d->geometryId);
        }
    });
}

// The toolkit selects a geometry through the entity that holds it, so this looks for that entity
// among those of the owner's model or block and builds a sub-item path down to the geometry. A
// null owner or a container that does not open throws, which the guarded call in
// browserItemChanged takes up.
void KvLmUIMHBObjectTreeExplorer::selectGeometryInView(QTreeWidgetItem* current,
                                                       const KvLmGeometryDataId& g) {
    if (!m_singlePropertiesPanel)
        emit enableObjectNativePropertiesSg(false);
    const KvLmEntityId owner = g.getParentEntity();
    if (owner.isNull())
        KvLmBaseIObjectPtr::kvLmThrow();
    std::vector<KvLmGeometryDataId> geometryPath;
    KvLmEntityId top;
    const KvLmModelId model = owner.getOwnerModel();
    if (!model.isNull()) {
        KvLmModelPtr m = model.openObject(0);
        if (!m)
            KvLmBaseIObjectPtr::kvLmThrow();
        top = findSubEntityOwner(m->getEntitiesIterator(), g, geometryPath);
    } else if (!owner.getOwnerBlock().isNull()) {
        KvLmBlockPtr b = owner.getOwnerBlock().openObject(0);
        if (!b)
            KvLmBaseIObjectPtr::kvLmThrow();
        top = findSubEntityOwner(b->getEntitiesIterator(), g, geometryPath);
        // An entity inside a block does not tell which reference to the block was chosen. The
        // nodes from the item upwards do, so their selection set supplies the entity and path, and
        // the geometry is added at the end.
        if (!top.isNull()) {
            KvLmMHBTreeNodeArray nodes;
            for (QTreeWidgetItem* a = current; a; a = a->parent()) {
                BrowserItemData* ad = itemData(a);
                if (ad && ad->treeNode)
                    nodes.append(KvLmMHBTreeNodePtr(ad->treeNode.get()));
            }
            if (!nodes.isEmpty()) {
                // The first node is the nearest one, the item's own if it has one. If its set is
                // empty, the plain path from the top entity is used further down.
                KvLmSelectionSetPtr own = nodes[0]->getSelectionSet(activeViewId(), nodes);
                if (!own->isEmpty()) {
                    // A new set is filled from copies of the paths, so the node's own set stays
                    // unchanged. The level and mode also become those of a geometry pick.
                    KvLmSelectionSetPtr set = createSelectionSet(kLevel, kMode);
                    for (const KvLmSelectionItem& item : own->items()) {
                        KvLmSubItemPath p = item.m_path;
                        p.geometries().push_back(g);
                        set->append(item.m_entity, p);
                    }
                    addToViewSelection(set, true);
                    emit hierarcyTreeNodeSg(g);
                    return;
                }
            }
        }
    }
    // If no entity of the container leads to the geometry, nothing is selected and no signal is
    // sent.
    if (top.isNull())
        return;
    // The path lists the geometry first and its enclosing sub-entities after it; the toolkit's
    // sub-item path runs from the outermost geometry to the innermost.
    std::vector<KvLmGeometryDataId> outerFirst(geometryPath.rbegin(), geometryPath.rend());
    // For a geometry g in sub-entity s2, itself in s1, geometryPath holds {g, s2, s1} and
    // outerFirst {s1, s2, g}, placed under the top entity.
    KvLmSelectionSetPtr set = createSelectionSet(kLevel, kMode);
    set->append(top, KvLmSubItemPath({top}, outerFirst));
    addToViewSelection(set, true);
    emit hierarcyTreeNodeSg(g);
}

// Selects the node's own entities, then those of its linked node, and for a single choice also
// makes the node's view active and announces the node. With partOfGroup set the last two are left
// out, since several nodes are then handled in a row and would override one another.
void KvLmUIMHBObjectTreeExplorer::selectNodeInView(const KvLmMHBTreeNodePtr& node,
                                                   const KvLmMHBTreeNodeArray& path,
                                                   bool partOfGroup) {
    if (!node)
        return;
    const KvLmGsViewId active = activeViewId();
    KvLmGsViewId nodeView = node->getViewId();
    KvLmSelectionSetPtr set;
    // A node of kind code 0 is not asked for a set of its own; its first child stands in for it.
    // The flag m_rootSelectedByExplorer suppresses that once and is cleared here, so the next
    // choice of such a node selects again.
    if (node->getKindCode() != 0) {
        set = node->getSelectionSet(active, path);
    } else {
        if (!m_rootSelectedByExplorer && node->numChildren() > 0)
            if (KvLmMHBTreeNodePtr first = KvLmMHBTreeNode::fromBase(node->childAt(0)))
                set = first->getSelectionSet(active);
        m_rootSelectedByExplorer = false;
    }
    if (set && !set->isEmpty() && m_view) {
        addToViewSelection(set, true);
        m_view->update();
    }
    const KvLmMHBTreeNodePtr& linked = node->getLinkedNode();
    if (linked && !linked->getEntityForView(active).isNull()) {
        // The node's own view has priority; the linked node's view is taken only when the node has
        // none.
        if (!partOfGroup && nodeView.isNull())
            nodeView = linked->getViewId();
        const KvLmEntityId e = linked->getEntityForView(active);
        // The linked entity is also shown as chosen in the tree. Its item is looked up in the
        // entity map kept by the top item of its model, and is missing there as long as that item
        // has not been made.
        if (QTreeWidgetItem* top = findTopNodeItem(e.getOwnerModel(), nullptr)) {
            BrowserItemData* td = itemData(top);
            // Without item data the iterator is only a placeholder. The test of td has to stay
            // first in the condition below, so that the placeholder is not compared or
            // dereferenced.
            auto it = td ? td->links().entityItems.find(e)
                         : decltype(td->links().entityItems)::iterator();
            if (td && it != td->links().entityItems.end()) {
                if (m_view)
                    m_view->addSelectedTreeItem(it->second);
                selectTreeItem(it->second, true, 0, false);
            }
        }
        KvLmSelectionSetPtr linkedSet = linked->getSelectionSet(active);
        if (!linkedSet->isEmpty() && m_view)
            addToViewSelection(linkedSet, true);
    }
    if (!partOfGroup && !nodeView.isNull() && m_view) {
        if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
            d->setActiveView(nodeView);
        m_view->retargetSelectDragger(node->getViewId(), false);
    }
    if (!partOfGroup)
        emit hierarcyTreeNodeSg(KvRxModelTreeBaseNodePtr(node.get()),
                                KvBrowserItem::kHierarchyNode);
}

// Depth-first search over tree items, starting with the item itself. A branch whose item has
// neither a node nor deferred nodes is not entered, so geometry items end the search on their
// side.
QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::findNodeItem(const KvRxModelTreeBaseNode* node,
                                                           QTreeWidgetItem* item) {
    BrowserItemData* d = itemData(item);
    if (!d || (!d->treeNode && !d->hasDeferredNodes))
        return nullptr;
    if (d->treeNode.get() == node)
        return item;
    // A group that still holds deferred nodes is expanded before the loop, which sees only the
    // child items that exist by then.
    if (d->hasDeferredNodes && !d->links().deferredNodes.empty())
        expandItem(d->treeNode, item);
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = findNodeItem(node, item->child(i)))
            return found;
    return nullptr;
}

// Opens the tree along the node's ancestors and returns the item of the innermost ancestor found,
// not that of the node itself. If none is found the result is start, which itemForSelectedMember
// takes as no progress. A null node or one without parents gives null.
QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::revealNodeItem(const KvRxModelTreeBaseNode* node,
                                                             QTreeWidgetItem* start) {
    if (!node || node->numParents() == 0)
        return nullptr;
    std::vector<const KvRxModelTreeBaseNode*> ancestors;
    std::unordered_set<const KvRxModelTreeBaseNode*> seen;
    // The climb follows first parents only. The size limit and the seen set end it on very deep or
    // circular hierarchies, and a node of kind code 0 ends it without being added.
    for (const KvRxModelTreeBaseNode* a = node->parentAt(0);
         a && ancestors.size() < size_t(kMaxDepth) && seen.insert(a).second; a = a->parentAt(0)) {
        KvLmMHBTreeNodePtr n = KvLmMHBTreeNode::fromBase(a);
        if (!n || n->getKindCode() == 0)
            break;
        ancestors.push_back(a);
        if (a->numParents() == 0)
            break;
    }
    QTreeWidgetItem* item = start;
    // Walked from the outermost ancestor inwards, so that each search starts at the item found
    // before it. An ancestor without an item is skipped and the search for the next one starts
    // from the same place.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        QTreeWidgetItem* found = findNodeItem(*it, item);
        if (!found)
            continue;
        if (!found->isExpanded())
            found->setExpanded(true);
        item = found;
    }
    return item;
}

const KvRxModelTreeBaseNode* KvLmUIMHBObjectTreeExplorer::findNodeForEntity(
    const KvRxModelTreeBaseNode* node, const KvLmEntityId& entity, const KvLmGsViewId& view) const {
    // Pre-order, each node once.
    std::unordered_set<const KvRxModelTreeBaseNode*> seen;
    // An explicit stack replaces recursion, so a deep model does not use up the call stack.
    std::vector<std::pair<const KvRxModelTreeBaseNode*, int>> todo{{node, 0}};
    while (!todo.empty()) {
        auto [n, depth] = todo.back();
        todo.pop_back();
        if (!n || depth > kMaxDepth || !seen.insert(n).second)
            continue;
        KvLmMHBTreeNodePtr t = KvLmMHBTreeNode::fromBase(n);
        if (t && t->getEntityForView(view) == entity)
            return n;
        // Children are pushed last to first because the stack gives back the newest entry: for
        // children 0, 1, 2 the order of pushing is 2, 1, 0 and child 0 is visited first.
        for (int32_t i = n->numChildren() - 1; i >= 0; --i)
            todo.push_back({n->childAt(i), depth + 1});
    }
    return nullptr;
}

// Looks for the entity among the direct children. Groups with deferred nodes count as transparent:
// they are filled and searched in turn, whereas a child with a node of its own is compared but not
// entered. The depth limit bounds nested groups.
QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::findChildForEntity(QTreeWidgetItem* item,
                                                                 const KvLmEntityId& entity,
                                                                 const KvLmGsViewId& view,
                                                                 bool expand, int depth) {
    if (!item || depth > kMaxDepth)
        return nullptr;
    // The item is filled before the loop, because childCount covers only children already made.
    if (expand) {
        browserItemExpanded(item);
        item->setExpanded(true);
    }
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        BrowserItemData* d = itemData(child);
        if (!d)
            continue;
        if (d->treeNode) {
            KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(d->treeNode.get());
            if (node && node->getEntityForView(view) == entity)
                return child;
        } else if (d->hasDeferredNodes) {
            if (QTreeWidgetItem* found = findChildForEntity(child, entity, view, true, depth + 1))
                return found;
        }
    }
    return nullptr;
}

namespace {
// Whether the entity's geometries, or those of its sub-entities, hold the link.
bool carriesLink(const KvLmEntityPtr& entity, const KvLmLinkId& link, int depth = 0) {
    // The depth limit ends the recursion through nested sub-entities; beyond it the link counts as
    // not found.
    if (!entity || depth > kMaxDepth)
        return false;
    // The entity's own id is tried first, so a link to the entity itself matches without looking
    // at its geometries.
    if (entity->getId().linkId() == link)
        return true;
    for (KvLmGeometryIterator it = entity->getGeometriesIterator(); !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        if (g.linkId() == link)
            return true;
        // A sub-entity is opened and searched like an entity, which finds links at further levels
        // of nesting.
        if (g.getType() == KvLmGeometryType::kSubEntity &&
            carriesLink(g.openAsSubEntity(0), link, depth + 1))
            return true;
    }
    return false;
}
} // namespace

KvLmEntityId KvLmUIMHBObjectTreeExplorer::findEntityInInsert(const KvLmEntityId& insert,
                                                             const KvLmLinkId& link) {
    // A block that holds a reference to itself (or to a block on the way) ends the walk.
    std::set<KvLmBlockId> blocks;
    // Walks from the insert into its block, and from there into a nested insert, until an entity
    // carrying the link turns up. If none does, the result is the last insert reached, so the
    // caller still has something to show. A null link or an id that is not an insert comes back
    // unchanged.
    KvLmEntityId reference = insert;
    while (!link.isNull() && !reference.isNull() && reference.getType() == KvLmEntityId::kInsert &&
           blocks.size() < size_t(kMaxDepth)) {
        KvLmInsertPtr ref = reference.openObjectAsInsert(0);
        const KvLmBlockId blockId = ref ? ref->getBlock() : KvLmBlockId();
        // The failed insertion into the set is what detects a block already visited on this walk.
        if (blockId.isNull() || !blocks.insert(blockId).second)
            return reference;
        KvLmBlockPtr block = blockId.openObject(0);
        if (!block)
            return reference;
        KvLmEntityId nested;
        for (KvLmEntityIterator it = block->getEntitiesIterator(); !it.done(); it.step()) {
            const KvLmEntityId e = it.current();
            // The first nested insert ends the scan of this block, and the walk goes on inside its
            // block.
            if (e.getType() == KvLmEntityId::kInsert) {
                nested = e;
                break;
            }
            if (e.getType() == KvLmEntityId::kEntity && carriesLink(e.openObject(0), link))
                return e;
        }
        // Neither a match nor a deeper level: this insert is the closest answer.
        if (nested.isNull())
            return reference;
        reference = nested;
    }
    return reference;
}

KvLmModelId KvLmUIMHBObjectTreeExplorer::ownerModelOfNode(const KvRxModelTreeBaseNode* node,
                                                          const KvLmGsViewId& view) const {
    // Down the first-child chain, each node once.
    std::unordered_set<const KvRxModelTreeBaseNode*> seen;
    // A group node may have no entity for the view, so the first node down the chain that has one
    // decides which model it belongs to. The chain ending without an entity gives a null id.
    for (int depth = 0; node && depth <= kMaxDepth && seen.insert(node).second; ++depth) {
        KvLmMHBTreeNodePtr n = KvLmMHBTreeNode::fromBase(node);
        // A node of another class is an error here, not a miss: the exception goes up to the
        // caller.
        if (!n)
            throw KvError_NotThatKindOfClass(node->isA(), KvLmMHBTreeNode::desc());
        const KvLmEntityId e = n->getEntityForView(view);
        if (!e.isNull())
            return e.getOwnerModel();
        if (n->numChildren() == 0)
            return KvLmModelId();
        node = n->childAt(0);
    }
    return KvLmModelId();
}

// The first child with a node decides for the whole item: its model is compared, or, if it has
// none, the question is passed down to its own children. Later siblings are not asked.
bool KvLmUIMHBObjectTreeExplorer::itemHasModel(QTreeWidgetItem* item, const KvLmModelId& model,
                                               int depth) const {
    if (!item || depth > kMaxDepth)
        return false;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        BrowserItemData* d = itemData(child);
        if (!d || !d->treeNode)
            continue;
        const KvLmModelId owner = ownerModelOfNode(d->treeNode.get(), activeViewId());
        if (!owner.isNull())
            return owner == model;
        return itemHasModel(child, model, depth + 1);
    }
    return false;
}

// Returns null if no top-level item matches. The callers store the result in m_rootItem and test
// its item data before using it.
QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::topItemOfModel(const KvLmModelId& model) const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (itemHasModel(topLevelItem(i), model))
            return topLevelItem(i);
    return nullptr;
}

// Selects the tree item of the node's entity as well; selectSl uses it for the reference node of a
// picked item. Only an item already made is found, since nothing is expanded here.
void KvLmUIMHBObjectTreeExplorer::selectEntityItemOfNode(const KvLmMHBTreeNodePtr& node) {
    if (!node)
        return;
    const KvLmEntityId e = node->getEntityForView(activeViewId());
    if (e.isNull())
        return;
    const KvLmModelId m = e.getOwnerModel();
    // An entity without an owner model leaves m_rootItem as it was, and the lookup goes on in that
    // item's map.
    if (!m.isNull() && m_view)
        m_rootItem = topItemOfModel(m);
    BrowserItemData* root = itemData(m_rootItem);
    if (!root)
        return;
    auto it = root->links().entityItems.find(e);
    if (it == root->links().entityItems.end())
        return;
    if (m_view)
        m_view->addSelectedTreeItem(it->second);
    selectTreeItem(it->second, true, 0, false);
}

// Finds the tree item for one member of a view's selection. The maps of items already made are
// tried first; if that fails, the hierarchy is opened towards the entity and the function calls
// itself once more with retried set. Null means the member has no item to show.
QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::itemForSelectedMember(
    const KvLmSelectionSetIterator& member, const KvLmSelectionSetPtr& set, int32_t level,
    bool isMultiselect, QTreeWidgetItem* start, bool retried) {
    if (member.done() || !set)
        return nullptr;
    KvLmGsViewPtr view = m_view ? m_view->openActiveView() : KvLmGsViewPtr();
    QTreeWidgetItem* top = findTopNodeItem(KvLmModelId(), start);
    BrowserItemData* t = itemData(top);
    if (!view || !t)
        return nullptr;
    KvLmEntityId e = member.getEntity();
    if (e.isNull())
        return nullptr;
    const KvLmGsViewId active = activeViewId();
    const KvLmSubItemPath& path = member.getSubItemPath();
    // Taken into the view's selection when the view keeps it (several picks).
    auto merge = [&](const KvLmEntityId& id) {
        // Only a multiple pick adds to the set the view holds, and isMember keeps an entity from
        // entering it twice.
        KvLmSelectionSetPtr held = m_view->selectionSet();
        if (isMultiselect && held && !held->isMember(id))
            held->append(id);
    };
    // Masking out bit 2 sends levels 0 and 2 to the lower branch and every other level to this
    // one: 2 & ~2 is 0, while 3 & ~2 is 1.
    if ((level & ~2) != 0) {
        merge(e);
        auto found = t->links().entityItems.find(e);
        if (found != t->links().entityItems.end()) {
            QTreeWidgetItem* r = found->second;
            if (e.getType() == KvLmEntityId::kInsert) {
                // The path runs from the reference outwards in: each entity inside the one
                // before it is a child of its item.
                const std::vector<KvLmEntityId>& inner = path.entities();
                // Starts at 1 because entry 0 is the reference whose item is already in r. Each
                // level is filled before it is searched; if one is not found, r becomes null, the
                // loop ends and the reveal below gets its turn.
                for (size_t i = 1; i < inner.size() && r; ++i) {
                    browserItemExpanded(r);
                    r->setExpanded(true);
                    r = findChildForEntity(r, inner[i], active, false);
                }
            }
            if (r)
                return r;
        } else if (e.getType() == KvLmEntityId::kInsert) {
            // The reference has no item, so the first plain entity on the path is sought instead.
            // If the path has none, e becomes null and the search ends below.
            KvLmEntityId plain;
            for (const KvLmEntityId& p : path.entities())
                if (p.getType() == KvLmEntityId::kEntity) {
                    plain = p;
                    break;
                }
            e = plain;
        }
    } else {
        // At level 2 the pick means something inside the insert, so the entity that carries the
        // picked link takes its place. This comes before merge, which therefore adds the inner
        // entity to the view's set.
        if (e.getType() == KvLmEntityId::kInsert && level == 2)
            e = findEntityInInsert(e, member.getLinkId());
        merge(e);
        auto found = t->links().entityItems.find(e);
        if (found != t->links().entityItems.end()) {
            QTreeWidgetItem* r = found->second;
            if (level == 2) {
                browserItemExpanded(r);
                r->setExpanded(true);
                // Outermost geometry first: each one inside the one before it.
                for (const KvLmGeometryDataId& g : path.geometries()) {
                    // A geometry without an item is skipped and r stays on the innermost item
                    // found so far, so the result may be the enclosing sub-entity or the entity
                    // itself.
                    BrowserItemData* rd = itemData(r);
                    auto gi = rd ? rd->links().geometryItems.find(g)
                                 : decltype(rd->links().geometryItems)::iterator();
                    if (!rd || gi == rd->links().geometryItems.end())
                        continue;
                    r = gi->second;
                    // A sub-entity is filled at once, because the next geometry of the path is
                    // looked up in its item's own map.
                    if (g.getType() == KvLmGeometryType::kSubEntity) {
                        browserItemExpanded(r);
                        r->setExpanded(true);
                    }
                }
            }
            if (r)
                return r;
        }
    }
    // Not made yet: reveal the way through the hierarchy and look again, once.
    if (retried || e.isNull())
        return nullptr;
    const KvLmModelId m = e.getOwnerModel();
    if (!m.isNull() && topLevelItemCount() > 0)
        m_rootItem = topItemOfModel(m);
    BrowserItemData* root = itemData(m_rootItem);
    if (!root || !root->treeNode)
        return nullptr;
    const KvRxModelTreeBaseNode* node = findNodeForEntity(root->treeNode.get(), e, active);
    if (!node)
        return nullptr;
    QTreeWidgetItem* s = revealNodeItem(node, start);
    if (!s)
        return nullptr;
    // The node may wait in a class group below the way: that group is filled, the others
    // stay as they are.
    bool filled = false;
    for (int i = 0; i < s->childCount(); ++i) {
        QTreeWidgetItem* child = s->child(i);
        BrowserItemData* cd = itemData(child);
        if (!cd || !cd->hasDeferredNodes || cd->childrenCreated)
            continue;
        // Only the group whose deferred list holds the wanted node is filled. Filling every group
        // would create items that nobody asked for.
        const auto& waiting = cd->linksRead().deferredNodes;
        if (std::none_of(waiting.begin(), waiting.end(),
                         [node](const KvRxModelTreeBaseNodePtr& n) { return n.get() == node; }))
            continue;
        browserItemExpanded(child);
        child->setExpanded(true);
        filled = true;
    }
    // Nothing new was opened, so a second look would see the same tree.
    if (s == start && !filled)
        return nullptr;
    return itemForSelectedMember(member, set, level, isMultiselect, s, true);
}

// Shows a view's selection in the tree without changing the view's own set: isMultiselect is
// passed as false, so no member is merged into it. The top item is chosen by the model of the
// first member and serves for them all.
void KvLmUIMHBObjectTreeExplorer::revealSelectedItems(const KvLmSelectionSetPtr& set) {
    if (!set || set->isEmpty() || !m_view || !m_view->openActiveView())
        return;
    QTreeWidgetItem* start =
        findTopNodeItem(set->items().front().m_entity.getOwnerModel(), nullptr);
    const int32_t level = set->getLevel();
    std::vector<QTreeWidgetItem*> items;
    // All items are resolved before any is listed or selected, and members without an item are
    // left out.
    for (KvLmSelectionSetIterator it = set->getIterator(); !it.done(); it.step())
        if (QTreeWidgetItem* item = itemForSelectedMember(it, set, level, false, start))
            items.push_back(item);
    // Listed first: the tree keeps its selection to the view's list as each item is selected.
    for (QTreeWidgetItem* item : items)
        m_view->addSelectedTreeItem(item);
    for (QTreeWidgetItem* item : items)
        selectTreeItem(item, true, 0, false);
    if (!items.empty())
        scrollToItem(items.back());
}

void KvLmUIMHBObjectTreeExplorer::selectSl(const KvLmSelectionSetPtr& pSSet, bool isMultiselect,
                                           bool bNeedUnhighlight, const KvLmModelId& modelId) {
    guarded(
        "show the view's selection",
        [&] {
            // Cleared before the checks, so a null set or a missing view leaves the tree with no
            // selection.
            selectionModel()->clearSelection();
            if (!parentWidget() || !m_view || !m_view->openActiveView() || !pSSet)
                return;
            QTreeWidgetItem* start = findTopNodeItem(modelId, nullptr);
            // The view takes over the new set unless it already holds one and the pick is
            // multiple. In that case the held set stays and itemForSelectedMember merges the
            // members into it one by one.
            if (!m_view->selectionSet() || !isMultiselect) {
                if (bNeedUnhighlight)
                    unhighlightSelection(pSSet);
                m_view->setSelectionSet(pSSet);
                if (!isMultiselect)
                    clearViewItemSelection();
            }
            const int32_t level = pSSet->getLevel();
            for (KvLmSelectionSetIterator it = pSSet->getIterator(); !it.done(); it.step()) {
                QTreeWidgetItem* item =
                    itemForSelectedMember(it, pSSet, level, isMultiselect, start);
                if (!item)
                    continue;
                // With signals blocked, making the item current is not reported as a choice made
                // in the tree, which would start the way from tree to view again.
                blockSignals(true);
                setCurrentItem(item);
                item->setSelected(true);
                // Signals have to be on again before the emits below: those come from this same
                // object and would be swallowed too.
                blockSignals(false);
                m_view->addSelectedTreeItem(item);
                selectTreeItem(item, true, 0, false);
                scrollToItem(item);
                BrowserItemData* d = itemData(item);
                if (!d)
                    continue;
                // When the picked node refers to another node, the item of that node's entity is
                // selected along with it.
                if (KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(d->treeNode.get()))
                    selectEntityItemOfNode(node->getReferenceNode());
                // Properties follow the kind of item: a geometry is announced by its id, anything
                // else by its node.
                if (d->kind == KvBrowserItem::kGeometry) {
                    if (!m_singlePropertiesPanel)
                        emit enableObjectNativePropertiesSg(false);
                    emit hierarcyTreeNodeSg(d->geometryId);
                } else {
                    emit hierarcyTreeNodeSg(d->treeNode, KvBrowserItem::kHierarchyNode);
                }
            }
        });
}
