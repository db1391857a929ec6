// KvLmUIMHBObjectTreeExplorer: tree to views (a chosen item selects its entities) and views to
// tree (a selection made in a view is revealed).
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>

#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QApplication>
#include <QItemSelectionModel>

#include <unordered_set>

namespace {
constexpr int kMaxDepth = 512;
constexpr int32_t kLevel = 2, kMode = 5;
} // namespace

bool KvLmUIMHBObjectTreeExplorer::isMarkedItem(QTreeWidgetItem* item) {
    DeviceTreeState* s = currentState();
    return s && s->markedItems.count(item);
}

void KvLmUIMHBObjectTreeExplorer::browserItemChanged(QTreeWidgetItem* current,
                                                     QTreeWidgetItem* previous) {
    if (!current || current == previous)
        return;
    if (m_view && !m_view->treeSelection())
        return;
    guarded([&] {
        BrowserItemData* d = itemData(current);
        if (!d)
            return;
        KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(d->treeNode.get());
        if (!node && d->kind != KvBrowserItem::kGeometry && !d->hasDeferredNodes)
            return;
        BrowserItemData* prev = itemData(previous);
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
            const bool plain =
                !node || (node->getViewId().isNull() && node->getLinkedNode().isNull());
            reset = !(plain && prev->kind == d->kind);
        }
        if (reset) {
            emit releaseSelectionSetSg();
            clearViewItemSelection();
            unhighlightSelection(KvLmSelectionSetPtr());
        }
        if (m_view && !m_view->deviceId().isNull()) {
            DeviceTreeState* state = currentState();
            const bool isolated = state && state->isolateMode;
            const bool marked = isMarkedItem(current);
            if ((!marked && !isolated) || (marked && isolated))
                selectTreeItem(current, true, 0, false);
        }
        if (m_view)
            m_view->addSelectedTreeItem(current);
        KvLmMHBTreeNodeArray path;
        for (QTreeWidgetItem* a = current->parent(); a; a = a->parent()) {
            BrowserItemData* ad = itemData(a);
            if (ad && ad->treeNode)
                path.append(KvLmMHBTreeNodePtr(ad->treeNode.get()));
        }
        if (node) {
            selectNodeInView(node, path, false);
        } else if (d->hasDeferredNodes) {
            if (!d->deferredNodes.empty()) {
                for (const KvRxModelTreeBaseNodePtr& n : d->deferredNodes)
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
        if (!top.isNull()) {
            KvLmMHBTreeNodeArray nodes;
            for (QTreeWidgetItem* a = current; a; a = a->parent()) {
                BrowserItemData* ad = itemData(a);
                if (ad && ad->treeNode)
                    nodes.append(KvLmMHBTreeNodePtr(ad->treeNode.get()));
            }
            if (!nodes.isEmpty()) {
                KvLmSelectionSetPtr own = nodes[0]->getSelectionSet(activeViewId(), nodes);
                if (!own->isEmpty()) {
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
    if (top.isNull())
        return;
    // The path lists the geometry first and its enclosing sub-entities after it; the toolkit's
    // sub-item path runs from the outermost geometry to the innermost.
    std::vector<KvLmGeometryDataId> outerFirst(geometryPath.rbegin(), geometryPath.rend());
    KvLmSelectionSetPtr set = createSelectionSet(kLevel, kMode);
    set->append(top, KvLmSubItemPath({top}, outerFirst));
    addToViewSelection(set, true);
    emit hierarcyTreeNodeSg(g);
}

void KvLmUIMHBObjectTreeExplorer::selectNodeInView(const KvLmMHBTreeNodePtr& node,
                                                   const KvLmMHBTreeNodeArray& path,
                                                   bool partOfGroup) {
    if (!node)
        return;
    const KvLmGsViewId active = activeViewId();
    KvLmGsViewId nodeView = node->getViewId();
    KvLmSelectionSetPtr set;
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
        if (!partOfGroup && nodeView.isNull())
            nodeView = linked->getViewId();
        const KvLmEntityId e = linked->getEntityForView(active);
        if (QTreeWidgetItem* top = findTopNodeItem(e.getOwnerModel(), nullptr)) {
            BrowserItemData* td = itemData(top);
            auto it = td ? td->entityItems.find(e) : decltype(td->entityItems)::iterator();
            if (td && it != td->entityItems.end()) {
                selectTreeItem(it->second, true, 0, false);
                if (m_view)
                    m_view->addSelectedTreeItem(it->second);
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

QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::findNodeItem(const KvRxModelTreeBaseNode* node,
                                                           QTreeWidgetItem* item) {
    BrowserItemData* d = itemData(item);
    if (!d || (!d->treeNode && !d->hasDeferredNodes))
        return nullptr;
    if (d->treeNode.get() == node)
        return item;
    if (d->hasDeferredNodes && !d->deferredNodes.empty())
        expandItem(d->treeNode, item);
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = findNodeItem(node, item->child(i)))
            return found;
    return nullptr;
}

QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::revealNodeItem(const KvRxModelTreeBaseNode* node,
                                                             QTreeWidgetItem* start) {
    if (!node || node->numParents() == 0)
        return nullptr;
    std::vector<const KvRxModelTreeBaseNode*> ancestors;
    std::unordered_set<const KvRxModelTreeBaseNode*> seen;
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
    std::vector<std::pair<const KvRxModelTreeBaseNode*, int>> todo{{node, 0}};
    while (!todo.empty()) {
        auto [n, depth] = todo.back();
        todo.pop_back();
        if (!n || depth > kMaxDepth || !seen.insert(n).second)
            continue;
        KvLmMHBTreeNodePtr t = KvLmMHBTreeNode::fromBase(n);
        if (t && t->getEntityForView(view) == entity)
            return n;
        for (int32_t i = n->numChildren() - 1; i >= 0; --i)
            todo.push_back({n->childAt(i), depth + 1});
    }
    return nullptr;
}

QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::itemForEntity(const KvLmEntityId& entity,
                                                            QTreeWidgetItem* top) {
    BrowserItemData* td = itemData(top);
    if (!td)
        return nullptr;
    auto it = td->entityItems.find(entity);
    if (it != td->entityItems.end())
        return it->second;
    // Not made yet: find its node, expand the way to it, look once more (one retry at most).
    const KvRxModelTreeBaseNode* node =
        findNodeForEntity(td->treeNode.get(), entity, activeViewId());
    if (!node)
        return nullptr;
    QTreeWidgetItem* parent = revealNodeItem(node, top);
    if (parent && !parent->isExpanded())
        parent->setExpanded(true);
    it = td->entityItems.find(entity);
    if (it != td->entityItems.end())
        return it->second;
    return parent ? findNodeItem(node, parent) : nullptr;
}

void KvLmUIMHBObjectTreeExplorer::selectSl(const KvLmSelectionSetPtr& pSSet, bool isMultiselect,
                                           bool bNeedUnhighlight, const KvLmModelId& modelId) {
    guarded([&] {
        selectionModel()->clearSelection();
        if (!parentWidget() || !m_view || !m_view->openActiveView() || !pSSet)
            return;
        QTreeWidgetItem* start = findTopNodeItem(modelId, nullptr);
        if (!m_view->selectionSet() || !isMultiselect) {
            if (bNeedUnhighlight)
                unhighlightSelection(pSSet);
            m_view->setSelectionSet(pSSet);
            if (!isMultiselect)
                clearViewItemSelection();
        }
        QTreeWidgetItem* top = findTopNodeItem(KvLmModelId(), start);
        if (!top)
            return;
        for (KvLmSelectionSetIterator it = pSSet->getIterator(); !it.done(); it.step()) {
            KvLmEntityId e = it.getEntity();
            if (e.isNull())
                continue;
            if (isMultiselect && m_view->selectionSet() && !m_view->selectionSet()->isMember(e))
                m_view->selectionSet()->append(e, it.getSubItemPath());
            QTreeWidgetItem* item = itemForEntity(e, top);
            // A member inside a block reference: the innermost entity of its path.
            const std::vector<KvLmEntityId>& entities = it.getSubItemPath().entities();
            for (auto p = entities.rbegin(); p != entities.rend() && item; ++p) {
                QTreeWidgetItem* inner = itemForEntity(*p, top);
                if (inner && inner != item) {
                    item = inner;
                    break;
                }
            }
            if (!item)
                continue;
            blockSignals(true);
            setCurrentItem(item);
            item->setSelected(true);
            blockSignals(false);
            selectTreeItem(item, true, 0, false);
            m_view->addSelectedTreeItem(item);
            scrollToItem(item);
            BrowserItemData* d = itemData(item);
            if (d && d->kind == KvBrowserItem::kGeometry) {
                if (!m_singlePropertiesPanel)
                    emit enableObjectNativePropertiesSg(false);
                emit hierarcyTreeNodeSg(d->geometryId);
            } else if (d) {
                emit hierarcyTreeNodeSg(d->treeNode, KvBrowserItem::kHierarchyNode);
            }
        }
    });
}
