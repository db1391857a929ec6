// KvLmUIMHBObjectTreeExplorer: the context menu, isolate, hide and show again, disabled nodes
// and the geometry statistic.
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <unordered_set>

namespace {
constexpr int kMaxDepth = 512;

bool serviceModel(const KvLmModelPtr& m) {
    const KvString name = m->getName();
    return !name.isEmpty() && name[0] == u'$';
}
} // namespace

void KvLmUIMHBObjectTreeExplorer::mousePressEvent(QMouseEvent* event) {
    m_rightButtonPressed = event->button() == Qt::RightButton;
    if (m_rightButtonPressed)
        return; // neither the current item nor the selection changes
    KvLmUIBaseObjectExplorer::mousePressEvent(event);
}

void KvLmUIMHBObjectTreeExplorer::resetBrowserSl() {
    m_rootSelectedByExplorer = true;
    KvLmUIBaseObjectExplorer::resetBrowserSl();
}

void KvLmUIMHBObjectTreeExplorer::repeatSelection() {
    QTreeWidgetItem* current = currentItem();
    setCurrentItem(nullptr);
    setCurrentItem(current);
}

void KvLmUIMHBObjectTreeExplorer::createContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return;
    if (m_view && !m_view->selectedTreeItems().contains(item)) {
        m_view->clearSelectedTreeItems();
        m_view->addSelectedTreeItem(item);
        setCurrentItem(item);
    }
    BrowserItemData* d = itemData(item);
    if (!d || !m_view)
        return;
    m_menuItem = item;
    QMenu menu(this);
    menu.setStyleSheet(QStringLiteral(
        " QMenu::item{ color: rgb(45, 50, 82); } QMenu::item::selected{ color: rgb(91, 99, "
        "164); } QMenu::item::disabled{ color: rgb(134, 132, 130); } "));
    auto add = [&](const QString& text, void (KvLmUIMHBObjectTreeExplorer::*slot)()) {
        QAction* a = menu.addAction(text);
        a->setStatusTip(text);
        a->setData(QVariant::fromValue(static_cast<void*>(d)));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(tr("Isolate"), &KvLmUIMHBObjectTreeExplorer::isolateSl);
    DeviceTreeState* state = currentState();
    bool canHide = false;
    for (QTreeWidgetItem* selected : m_view->selectedTreeItems())
        if (!state || !state->markedItems.count(selected) || state->isolateMode)
            canHide = true;
    if (canHide)
        add(tr("Hide"), &KvLmUIMHBObjectTreeExplorer::hideSl);
    if (item->parent() && item->parent()->parent())
        add(tr("Unhide"), &KvLmUIMHBObjectTreeExplorer::unHideSl);
    menu.addSeparator();
    QAction* disabled = menu.addAction(
        state && state->disabledNodesShown ? tr("Hide disabled nodes") : tr("Show disabled nodes"));
    connect(disabled, &QAction::triggered, this, &KvLmUIMHBObjectTreeExplorer::showDisabledNodes);
    menu.addSeparator();
    QAction* statistic = menu.addAction(tr("Geometry statistic"));
    connect(statistic, &QAction::triggered, this, &KvLmUIMHBObjectTreeExplorer::showGeomInfoAction);
    KvLmUIPrompts::current().execMenu(menu, viewport()->mapToGlobal(pos));
}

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

void KvLmUIMHBObjectTreeExplorer::collapseTopLevelItems() {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (top->isExpanded() && !top->isHidden()) {
            top->setExpanded(false);
            m_pendingExpandItems.append(top);
        }
    }
}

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
        if (!node->getViewId().isNull()) {
            if (isolate)
                node->isolate(active, m_isolateHidePerSession);
            else
                node->hide(active, m_isolateHidePerSession);
            if (state)
                state->nodesChanged = true;
            return true;
        }
        if (state && state->nodesChanged)
            continue;
        if (node->getReferenceNode())
            continue;
        QTreeWidgetItem* parent = item->parent();
        if (!parent)
            return false;
        BrowserItemData* pd = itemData(parent);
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

void KvLmUIMHBObjectTreeExplorer::isolateSl() {
    if (!m_view)
        return;
    guarded([&] {
        emit setNeedActionsWithModelSg(false);
        const bool nodes = applyNodeVisibility(true);
        collapseTopLevelItems();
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
            expandPendingItems();
            return;
        }
        const QList<QTreeWidgetItem*> selected = m_view->selectedTreeItems();
        if (!selected.isEmpty()) {
            setTreeColor(m_disabledBrush);
            const std::set<QTreeWidgetItem*> keep(selected.begin(), selected.end());
            for (QTreeWidgetItem* item : selected) {
                paintItemTree(item, m_normalBrush, true);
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

void KvLmUIMHBObjectTreeExplorer::hideSl() {
    if (!m_view)
        return;
    guarded([&] {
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
            if (state && state->isolateMode) {
                paintItemTree(item, m_disabledBrush, false);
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

void KvLmUIMHBObjectTreeExplorer::unHideSl() {
    if (!m_view)
        return;
    guarded([&] {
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
                    if (below)
                        (*it)->setData(0, Qt::ForegroundRole, QVariant());
                    it = below ? state->markedItems.erase(it) : std::next(it);
                }
        }
        expandPendingItems();
        if (KvLmGsDevicePtr d = m_view->deviceId().openObject(1))
            d->invalidate();
        unhighlightSelection(KvLmSelectionSetPtr());
        m_view->update();
    });
}

void KvLmUIMHBObjectTreeExplorer::unIsolateSl() {
    if (!m_view)
        return;
    guarded([&] {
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

void KvLmUIMHBObjectTreeExplorer::filterDependentGeometry() {
    DeviceTreeState* state = currentState();
    if (!state || !m_view)
        return;
    guarded([&] {
        for (auto& [model, items] : state->modelGeometryItems) {
            bool other = false;
            const bool shown = m_view->isModelShown(model, other);
            if (shown == other)
                continue;
            for (QTreeWidgetItem* item : items) {
                BrowserItemData* d = itemData(item);
                if (d && !d->dependentGeometry)
                    item->setHidden(d->forFirstViewKind != shown);
            }
        }
    });
}

// ---- geometry statistic -----------------------------------------------------------------------

std::vector<KvLmUIMHBObjectTreeExplorer::StatisticGroup>
KvLmUIMHBObjectTreeExplorer::geometryStatistic(QTreeWidgetItem* item) const {
    uint64_t entities = 0, shells = 0, polylines = 0, subEntities = 0, faces = 0, triangles = 0,
             uncounted = 0;
    std::unordered_set<uint64_t> seenEntities;
    std::unordered_set<const KvRxModelTreeBaseNode*> seenNodes;
    std::function<void(const KvLmGeometryDataId&, int)> geometry = [&](const KvLmGeometryDataId& g,
                                                                       int depth) {
        const int type = g.getType();
        if (type == KvLmGeometryType::kShell || type == KvLmGeometryType::kMesh) {
            KvLmGeometryDataPtr data = g.openObject(0);
            KvSmartPtr<KvLmFacetedData> f = KvLmFacetedData::cast(data.get());
            if (type == KvLmGeometryType::kShell)
                ++shells;
            if (f) {
                faces += uint64_t(f->numFaces());
                int64_t notCounted = 0;
                triangles += uint64_t(f->numTriangles(&notCounted));
                uncounted += uint64_t(notCounted);
            }
        } else if (type == KvLmGeometryType::kPolyline) {
            ++polylines;
        } else if (type == KvLmGeometryType::kSubEntity && depth < kMaxDepth) {
            ++subEntities;
            if (KvLmEntityPtr sub = g.openAsSubEntity(0))
                for (KvLmGeometryIterator it = sub->getGeometriesIterator(); !it.done(); it.step())
                    geometry(it.current(), depth + 1);
        }
    };
    auto entity = [&](const KvLmEntityId& e) {
        if (e.isNull() || !seenEntities.insert(e.serial()).second)
            return;
        KvLmEntityPtr ent = e.openObject(0);
        if (!ent)
            return;
        ++entities;
        for (KvLmGeometryIterator it = ent->getGeometriesIterator(); !it.done(); it.step())
            geometry(it.current(), 0);
    };
    std::function<void(const KvRxModelTreeBaseNode*, int)> node =
        [&](const KvRxModelTreeBaseNode* n, int depth) {
            if (!n || depth > kMaxDepth || !seenNodes.insert(n).second)
                return;
            if (KvLmMHBTreeNodePtr t = KvLmMHBTreeNode::fromBase(n))
                for (const KvLmEntityId& e : t->getEntities())
                    entity(e);
            for (int32_t i = 0; i < n->numChildren(); ++i)
                node(n->childAt(i), depth + 1);
        };
    BrowserItemData* d = itemData(item);
    if (d && d->treeNode)
        node(d->treeNode.get(), 0);
    else if (d && d->hasDeferredNodes)
        for (const KvRxModelTreeBaseNodePtr& n : d->links().deferredNodes)
            node(n.get(), 0);
    else if (d && !d->geometryId.isNull())
        geometry(d->geometryId, 0);
    if (d && d->hasDeferredNodes && d->links().deferredNodes.empty())
        for (int i = 0; i < item->childCount(); ++i)
            if (BrowserItemData* c = itemData(item->child(i)); c && c->treeNode)
                node(c->treeNode.get(), 0);
    if (!entities && !shells && !polylines && !subEntities)
        return {};
    return {{tr("Entity objects"), {{tr("Number of entities"), entities}}},
            {tr("Geometry objects"),
             {{tr("Number of shells"), shells},
              {tr("Number of polylines"), polylines},
              {tr("Number of sub entities"), subEntities}}},
            {tr("Geometry info"),
             {{tr("Number of faces"), faces},
              {tr("Number of triangles"), triangles},
              {tr("Number of uncounted faces"), uncounted}}}};
}

void KvLmUIMHBObjectTreeExplorer::showGeomInfoAction() {
    QTreeWidgetItem* item = m_menuItem ? m_menuItem : currentItem();
    std::vector<StatisticGroup> groups;
    guarded([&] { groups = geometryStatistic(item); });
    if (groups.empty()) {
        KvLmUIPrompts::Message m;
        m.icon = QMessageBox::Information;
        m.parent = this;
        m.title = tr("Geometry statistic");
        m.text = tr("Geometry is empty!");
        KvLmUIPrompts::message(m);
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(tr("Geometry statistic"));
    auto* layout = new QVBoxLayout(dialog);
    auto* tree = new QTreeWidget(dialog);
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    for (const StatisticGroup& g : groups) {
        auto* group = new QTreeWidgetItem(tree, QStringList{g.title});
        for (const StatisticRow& r : g.rows)
            new QTreeWidgetItem(group, QStringList{r.caption, QString::number(r.count)});
        group->setExpanded(true);
    }
    layout->addWidget(tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    KvLmUIPrompts::current().execDialog(*dialog);
    delete dialog; // one dialog per run, never piled up under the explorer
}
