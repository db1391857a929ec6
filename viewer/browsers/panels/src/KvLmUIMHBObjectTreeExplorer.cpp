// KvLmUIMHBObjectTreeExplorer: per-device states, filling, lazy expansion and captions.
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>

#include "KvLmUIPanelsShared.h"

#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QScopeGuard>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <climits>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace {
using KvLmUIPanelsShared::kMaxDepth;

using KvLmUIPanelsShared::toQ;

// The view kind a geometry is meant for: 1 wireframe views, 2 rendered views, 0 every view.
int targetKindOf(const KvLmGeometryDataId& id) {
    // A geometry that can't be opened gives 0, the same answer as one meant for every view, so it
    // is not filtered by view kind.
    KvLmGeometryDataPtr g = id.openObject(0);
    return g ? g->getTargetDisplayMode() : 0;
}
} // namespace

// The slots named through SIGNAL and SLOT are looked up by text at run time, so renaming one or
// changing its parameters still compiles but leaves the signal unconnected. Lazy filling depends
// on the itemExpanded connection: browserItemExpanded is what builds the children of an opened
// item.
KvLmUIMHBObjectTreeExplorer::KvLmUIMHBObjectTreeExplorer(QWidget* parent)
    : KvLmUIBaseObjectExplorer(parent)
    , m_disabledBrush(Qt::gray, Qt::SolidPattern)
    , m_normalBrush(QColor(63, 69, 115), Qt::SolidPattern) {
    connect(this, SIGNAL(currentItemChanged(QTreeWidgetItem*, QTreeWidgetItem*)), this,
            SLOT(browserItemChanged(QTreeWidgetItem*, QTreeWidgetItem*)));
    connect(this, SIGNAL(itemExpanded(QTreeWidgetItem*)), this,
            SLOT(browserItemExpanded(QTreeWidgetItem*)));
    // With this policy Qt emits customContextMenuRequested instead of handling the menu event in
    // the widget; without it createContextMenu would not be called.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &KvLmUIMHBObjectTreeExplorer::createContextMenu);
}

KvLmUIMHBObjectTreeExplorer::~KvLmUIMHBObjectTreeExplorer() = default;

// The type number is the index into the table, so the order of the names must follow the numbers
// of the geometry types. The 25 entries cover 0 to 24: type 1 gives "Polyline" and 24 gives
// "ProgressiveMesh", while -1 or 25 falls back to entry 0.
QString KvLmUIMHBObjectTreeExplorer::geometryTypeName(int type) {
    static const char* const kNames[] = {
        "Undefinied",   "Polyline",     "Circle",    "CircleWedge",   "CircularArc",
        "Ellipse",      "EllipticArc",  "Polygon",   "Text",          "Shell",
        "Sphere",       "Cylinder",     "SubInsert", "SubEntity",     "Nurbs",
        "RasterImage",  "InfiniteLine", "Mesh",      "PointCloud",    "Grid",
        "ColoredShape", "Box",          "Brep",      "RcsPointCloud", "ProgressiveMesh"};
    return type >= 0 && type < int(std::size(kNames)) ? QString::fromLatin1(kNames[type])
                                                      : QString::fromLatin1(kNames[0]);
}

// Key of the per-device states. It is null while no view is set, and then currentState gives
// nullptr and leafCount gives 0.
KvLmGsDeviceId KvLmUIMHBObjectTreeExplorer::deviceKey() const {
    return m_view ? m_view->deviceId() : KvLmGsDeviceId();
}

KvLmGsViewId KvLmUIMHBObjectTreeExplorer::activeViewId() const {
    return m_view ? m_view->activeViewId() : KvLmGsViewId();
}

// Uses find rather than operator[], so asking about an unknown device does not add a state for it.
// Callers must expect nullptr. The pointer refers into m_deviceStates and is dead once
// forgetDatabase erases the entry, so don't keep it across such a call.
DeviceTreeState* KvLmUIMHBObjectTreeExplorer::currentState() {
    const KvLmGsDeviceId key = deviceKey();
    if (key.isNull())
        return nullptr;
    auto it = m_deviceStates.find(key);
    return it == m_deviceStates.end() ? nullptr : &it->second;
}

// ---- filling ----------------------------------------------------------------------------------

bool KvLmUIMHBObjectTreeExplorer::fillFromDatabase(KvLmDatabaseId id) {
    if (id.isNull() || id == m_databaseId)
        return false;
    bool filled = false;
    guarded("fill the hierarchy tree", [&] {
        // The selection and highlight still belong to the previous file, so they are dropped
        // before m_databaseId changes.
        if (m_view)
            m_view->clearSelectedTreeItems();
        unhighlightSelection(KvLmSelectionSetPtr());
        emit enableOrreryPropertiesTabSg(true);
        m_databaseId = id;
        m_empty = false;
        m_rootItem = nullptr;
        const KvLmModelId viewModel = m_view ? m_view->modelId() : KvLmModelId();
        // This must come before the items are made: it creates the device states that setLeafCount
        // writes to and the rootNodes sets that registerNodeItem looks nodes up in. It gives false
        // for a file whose storages are already recorded, and the building below is then skipped.
        if (prepareDeviceStates(id, viewModel)) {
            KvLmDatabasePtr db = id.openObject(0);
            if (!db)
                return;
            KvLmMHBTreeStorageIterator it = db->getMHBTreeStoragesIterator();
            // A file without tree storages has nothing to show here, so the other explorer is
            // asked for by signal. The return leaves just the lambda: filled stays false and
            // updateTreeStyle is not run.
            if (it.done()) {
                emit openOrreryObjectExplorerSg(m_databaseId);
                return;
            }
            emit dbChangedSg(m_databaseId, m_view ? m_view->databaseInfo().fileName() : KvString());
            std::set<KvLmMHBTreeStorageId>& loaded = m_loadedStorages[id];
            for (; !it.done(); it.step()) {
                const KvLmMHBTreeStorageId sid = it.current();
                if (sid.isNull() || loaded.count(sid))
                    continue;
                KvLmMHBTreeStoragePtr storage = sid.openObject(0);
                KvRxModelTreeBaseNodePtr root = storage ? storage->getTree() : nullptr;
                const KvString name = storage ? storage->getName() : KvString();
                storage = nullptr;
                // The name replaces the caption of the kind 0 item in createNodeItems, so it must
                // be set before that call.
                if (!name.isEmpty())
                    m_treeStorageName = toQ(name);
                loaded.insert(sid);
                if (root) {
                    // Counting comes first because createNodeItems puts the counts into the
                    // captions as it makes the items.
                    countEntityLeaves(root.get());
                    int count = 0;
                    createNodeItems(root, false, nullptr, count);
                }
            }
        }
        updateTreeStyle();
        filled = true;
    });
    return filled;
}

// Builds one DeviceTreeState for each device not seen before and decides which nodes stand for it,
// by matching the models in the device's views with the models of the nodes. It makes no tree
// items. The result is false when the file is already recorded or can't be opened.
bool KvLmUIMHBObjectTreeExplorer::prepareDeviceStates(const KvLmDatabaseId& id,
                                                      const KvLmModelId& viewModel) {
    if (id.isNull() || m_loadedStorages.count(id))
        return false;
    KvLmDatabasePtr db = id.openObject(0);
    if (!db)
        return false;
    std::map<KvLmGsDeviceId, std::set<KvLmModelId>> devices;
    for (KvLmGsDeviceIterator d = db->getDevicesIterator(); !d.done(); d.step()) {
        const KvLmGsDeviceId did = d.current();
        // A device that already has a state is left out of the map, so its items and marks are not
        // reset and the nodes found below are not assigned to it.
        if (did.isNull() || m_deviceStates.count(did))
            continue;
        KvLmGsDevicePtr device = did.openObject(0);
        if (!device)
            continue;
        std::set<KvLmModelId>& models = devices[did];
        for (int32_t v = 0; v < device->numViews(); ++v) {
            const KvLmGsViewId vid = device->viewAt(v);
            KvLmGsViewPtr view = vid.isNull() ? KvLmGsViewPtr() : vid.openObject(0);
            if (!view)
                continue;
            for (int32_t m = 0; m < view->numModels(); ++m)
                models.insert(view->modelAt(m));
        }
        m_deviceStates[did] = DeviceTreeState();
    }
    for (KvLmMHBTreeStorageIterator it = db->getMHBTreeStoragesIterator(); !it.done(); it.step()) {
        const KvLmMHBTreeStorageId sid = it.current();
        if (sid.isNull())
            continue;
        KvLmMHBTreeStoragePtr storage = sid.openObject(0);
        KvRxModelTreeBaseNodePtr tree = storage ? storage->getTree() : nullptr;
        storage = nullptr;
        if (!tree)
            continue;
        KvLmMHBTreeNodePtr root(tree); // another class: the platform's cast error ends the fill
        // With several children under the root, a child that has a model represents the devices
        // itself. A child without one is searched one level further down, and for a grandchild
        // with a model both the grandchild and the root are assigned.
        if (root->numChildren() != 1) {
            for (int32_t i = 0; i < root->numChildren(); ++i) {
                KvLmMHBTreeNodePtr child = KvLmMHBTreeNode::fromBase(root->childAt(i));
                if (!child)
                    continue;
                if (!child->getModelId().isNull()) {
                    assignNodeToDevices(devices, child->getModelId(), child.get());
                    continue;
                }
                for (int32_t j = 0; j < child->numChildren(); ++j) {
                    KvLmMHBTreeNodePtr grand = KvLmMHBTreeNode::fromBase(child->childAt(j));
                    if (grand && !grand->getModelId().isNull()) {
                        assignNodeToDevices(devices, grand->getModelId(), grand.get());
                        assignNodeToDevices(devices, grand->getModelId(), root.get());
                    }
                }
            }
        } else {
            KvLmMHBTreeNodePtr child(root->childAt(0));
            if (!child->getModelId().isNull()) {
                // A sole child stands for the whole tree, so it is the root, not the child, that
                // is assigned to the devices showing the child's model.
                assignNodeToDevices(devices, child->getModelId(), root.get());
            } else if (!viewModel.isNull()) {
                // A sole child without a model takes the model of the current view. As there was
                // no model to compare, the root goes to all devices collected above, not just to
                // those that show this model.
                child->setModelId(viewModel);
                for (const auto& d : devices)
                    m_deviceStates[d.first].rootNodes.insert(root.get());
            }
        }
    }
    // The entry marks the file as prepared and starts with an empty set. fillFromDatabase then
    // adds the id of each storage it handles.
    m_loadedStorages.emplace(id, std::set<KvLmMHBTreeStorageId>());
    return true;
}

// Adds the node to the rootNodes of the devices that show the model. Nodes are kept by address, so
// registerNodeItem finds them later only if it is given the same node object.
void KvLmUIMHBObjectTreeExplorer::assignNodeToDevices(
    const std::map<KvLmGsDeviceId, std::set<KvLmModelId>>& devices, const KvLmModelId& model,
    const KvRxModelTreeBaseNode* node) {
    if (devices.empty() || model.isNull())
        return;
    for (const auto& [device, models] : devices)
        if (models.count(model))
            m_deviceStates[device].rootNodes.insert(node);
}

// Stores the counts that the captions show in brackets and returns the total for the node. Nodes
// with children take the sum of their children and ignore entities of their own; childless nodes
// give 1 if they have entities, else 0. A node over two such children gives 2, and if both places
// hold the same shared node the sum is still 2.
int KvLmUIMHBObjectTreeExplorer::countEntityLeaves(const KvRxModelTreeBaseNode* node, int depth) {
    // A node below several parents counts below each, as the tree shows it, but is counted
    // once: shared nodes can stand for more paths than any walk of them could take.
    std::unordered_map<const KvRxModelTreeBaseNode*, int64_t> counted;
    std::function<int64_t(const KvRxModelTreeBaseNode*, int)> count =
        [&](const KvRxModelTreeBaseNode* at, int level) -> int64_t {
        KvLmMHBTreeNodePtr n = KvLmMHBTreeNode::fromBase(at);
        // The depth limit also ends the walk if the nodes form a loop, since the result of a node
        // is stored only after its children are done.
        if (!n || level > kMaxDepth)
            return 0;
        if (auto known = counted.find(at); known != counted.end())
            return known->second;
        int64_t value = n->getEntities().empty() ? 0 : 1;
        if (n->numChildren() > 0) {
            value = 0;
            // Both terms are at most INT_MAX, so their 64-bit sum can't overflow before it is cut
            // back to INT_MAX. This keeps the later conversions to int valid.
            for (int32_t i = 0; i < n->numChildren(); ++i)
                value = std::min<int64_t>(INT_MAX, value + count(n->childAt(i), level + 1));
        }
        // A childless node passes its 1 up to the parent but stores 0, so its own caption shows no
        // "(1)".
        setLeafCount(at, n->numChildren() > 0 ? int(value) : 0);
        counted.emplace(at, value);
        return value;
    };
    return int(count(node, depth));
}

// Counts go to the state of the device shown now; with no such state they are dropped and
// leafCount later reads 0.
void KvLmUIMHBObjectTreeExplorer::setLeafCount(const KvRxModelTreeBaseNode* node, int count) {
    DeviceTreeState* s = currentState();
    if (!s)
        return;
    // A missing count reads as 0: the leaves (most nodes) keep none.
    if (count == 0)
        s->leafCounts.erase(node);
    else
        s->leafCounts[node] = count;
}

int KvLmUIMHBObjectTreeExplorer::leafCount(const KvRxModelTreeBaseNode* node) const {
    const KvLmGsDeviceId key = deviceKey();
    auto it = key.isNull() ? m_deviceStates.end() : m_deviceStates.find(key);
    if (it == m_deviceStates.end())
        return 0;
    auto c = it->second.leafCounts.find(node);
    return c == it->second.leafCounts.end() ? 0 : c->second;
}

// Ties an item to the devices whose rootNodes hold its node, so that showDeviceItems can switch it
// with the device. One item may be registered for several devices; a node listed for none changes
// nothing here.
void KvLmUIMHBObjectTreeExplorer::registerNodeItem(const KvRxModelTreeBaseNode* node,
                                                   QTreeWidgetItem* item, QTreeWidgetItem* parent) {
    if (!node || !item)
        return;
    for (auto& [device, state] : m_deviceStates) {
        if (!state.rootNodes.count(node))
            continue;
        state.deviceItems.insert(item);
        // The first item registered for a device settles its root and later ones leave it alone.
        // An item of kind 0 is the root itself; for another kind the root is its top-level
        // ancestor.
        if (state.rootItem)
            continue;
        KvLmMHBTreeNodePtr n = KvLmMHBTreeNode::fromBase(node);
        if (n && n->getKindCode() == 0) {
            state.rootItem = item;
        } else {
            QTreeWidgetItem* top = parent ? parent : item; // the item may not have joined it yet
            while (top->parent())
                top = top->parent();
            state.rootItem = top;
        }
    }
}

// Shows the items of one device and hides those of the others. Hiding runs first because an item
// may belong to several devices: one shared with the wanted device is hidden and then shown again.
// In the reverse order it would end up hidden.
void KvLmUIMHBObjectTreeExplorer::showDeviceItems(const KvLmGsDeviceId& key) {
    if (key.isNull())
        return;
    for (auto& [device, state] : m_deviceStates)
        if (device != key)
            for (QTreeWidgetItem* item : state.deviceItems)
                item->setHidden(true);
    auto it = m_deviceStates.find(key);
    if (it != m_deviceStates.end())
        for (QTreeWidgetItem* item : it->second.deviceItems)
            item->setHidden(false);
}

void KvLmUIMHBObjectTreeExplorer::setTreeColor(const QBrush& brush) {
    const QColor c = brush.color();
    // The suffix goes in last, so a percent sign in it can't be taken for a place marker by a
    // later arg call.
    setStyleSheet(QStringLiteral("QTreeWidget {color: rgb(%1, %2, %3); } %4")
                      .arg(c.red())
                      .arg(c.green())
                      .arg(c.blue())
                      .arg(m_styleSheetSuffix));
}

// Brings the tree in line with the device of the current view: which items are visible, which one
// is the root, and the colours. It must run again when the device changes, since m_rootItem is a
// copy of the state's rootItem.
void KvLmUIMHBObjectTreeExplorer::updateTreeStyle() {
    const KvLmGsDeviceId key = deviceKey();
    showDeviceItems(key);
    DeviceTreeState* state = currentState();
    m_rootItem = state ? state->rootItem : nullptr;
    const bool isolated = state && state->isolateMode;
    // Isolate mode swaps the two brushes. Normally the tree has the normal colour and the marked
    // items are grey; when isolated, the tree is grey and the marked items stand out in the normal
    // colour.
    setTreeColor(isolated ? m_disabledBrush : m_normalBrush);
    if (state && !state->markedItems.empty()) {
        for (QTreeWidgetItem* item : state->markedItems)
            item->setForeground(0, isolated ? m_normalBrush : m_disabledBrush);
        if (m_rootItem) {
            m_rootItem->setSelected(true);
            setCurrentItem(m_rootItem);
        }
    }
}

// Items are marked for the current device alone. expandItem and addGeometryItems consult the same
// set, so children built later take over the mark of their parent.
void KvLmUIMHBObjectTreeExplorer::markItem(QTreeWidgetItem* item) {
    if (DeviceTreeState* s = currentState())
        s->markedItems.insert(item);
}

// Unmarks the items of the current device and returns the owner model of the first one found to
// have an entity in the active view, or a null model if there is none.
KvLmModelId KvLmUIMHBObjectTreeExplorer::clearMarkedItems() {
    KvLmModelId model;
    DeviceTreeState* state = currentState();
    if (!state)
        return model;
    const KvLmGsViewId active = activeViewId();
    for (QTreeWidgetItem* item : state->markedItems) {
        // An invalid QVariant removes the item's own colour, so it follows the tree's style sheet
        // again; setting a brush would keep overriding it.
        item->setData(0, Qt::ForegroundRole, QVariant());
        if (!model.isNull())
            continue;
        BrowserItemData* d = itemData(item);
        KvLmMHBTreeNodePtr node = d ? KvLmMHBTreeNode::fromBase(d->treeNode.get()) : nullptr;
        if (node)
            model = node->getEntityForView(active).getOwnerModel();
    }
    state->markedItems.clear();
    if (state->isolateMode)
        setTreeColor(m_normalBrush);
    return model;
}

// Loops over a copy because setExpanded emits itemExpanded and so runs slots in the middle of the
// loop. The copy stays the same whatever happens to the member list meanwhile.
void KvLmUIMHBObjectTreeExplorer::expandPendingItems() {
    const QList<QTreeWidgetItem*> pending = m_pendingExpandItems;
    for (QTreeWidgetItem* item : pending)
        item->setExpanded(true);
    m_pendingExpandItems.clear();
}

// Removes the items of the view's file and then detaches from the view. The order matters:
// forgetDatabase needs m_view to name the file and to clear the selected items, so
// setView(nullptr) comes after it.
void KvLmUIMHBObjectTreeExplorer::clearExplorer() {
    if (m_view) {
        hide();
        // Deleting items moves the current item, which would run browserItemChanged on a
        // half-removed tree, so signals are blocked meanwhile. They must be on again before the
        // emits at the end, or no listener would get those.
        blockSignals(true);
        guarded("forget the hidden items of the file",
                [&] { forgetDatabase(m_view->databaseId()); });
        blockSignals(false);
        show();
    }
    m_empty = true;
    m_rootItem = nullptr;
    m_databaseId = KvLmDatabaseId();
    setView(nullptr);
    emit dbSg(KvLmDatabaseId(), KvBrowserItem::kDatabase);
    emit setEmptySg();
}

// Undoes a fill: the states of the file's devices go, then the items, then the record of its
// loaded storages. Erasing that record is what lets prepareDeviceStates accept the same file
// again.
void KvLmUIMHBObjectTreeExplorer::forgetDatabase(const KvLmDatabaseId& id) {
    if (id.isNull() || !m_loadedStorages.count(id))
        return;
    // Registered items may lie at different depths under one top-level item. Collecting the tops
    // in a set first means that each is deleted once, and that no parent chain is climbed after a
    // part of it has been deleted.
    std::set<QTreeWidgetItem*> tops;
    if (KvLmDatabasePtr db = id.openObject(0)) {
        for (KvLmGsDeviceIterator d = db->getDevicesIterator(); !d.done(); d.step()) {
            auto it = m_deviceStates.find(d.current());
            if (it == m_deviceStates.end())
                continue;
            for (QTreeWidgetItem* item : it->second.deviceItems) {
                while (item->parent())
                    item = item->parent();
                tops.insert(item);
            }
            m_deviceStates.erase(it);
        }
    }
    if (m_view)
        m_view->clearSelectedTreeItems(); // the items go
    for (QTreeWidgetItem* top : tops)
        deleteItemTree(top);
    m_loadedStorages.erase(id);
}

// Deletes an item together with its children, as the Qt destructor does. The records are released
// and the pointers to the item in the states, the pending list and m_rootItem are removed
// beforehand, while the item still exists.
void KvLmUIMHBObjectTreeExplorer::deleteItemTree(QTreeWidgetItem* item) {
    freeRecords(item);
    for (auto& [device, state] : m_deviceStates) {
        (void)device;
        state.deviceItems.erase(item);
        state.markedItems.erase(item);
        if (state.rootItem == item)
            state.rootItem = nullptr;
    }
    m_pendingExpandItems.removeAll(item);
    if (m_rootItem == item)
        m_rootItem = nullptr;
    delete item;
}

void KvLmUIMHBObjectTreeExplorer::clearHiddenNodesMapSl(KvLmDatabaseId) {
    guarded(
        "forget the hidden items of the file",
        [&] {
            // Open top items are closed while the marks are cleared and opened again afterwards.
            // Those that were already closed are not added to the pending list, so they stay
            // closed.
            for (int i = 0; i < topLevelItemCount(); ++i) {
                QTreeWidgetItem* top = topLevelItem(i);
                if (top->isExpanded()) {
                    top->setExpanded(false);
                    m_pendingExpandItems.append(top);
                }
            }
            // Must run while isolateMode is still set: clearMarkedItems gives the tree its normal
            // colour back only in that mode. Resetting the flag first would leave the tree grey.
            clearMarkedItems();
            expandPendingItems();
            if (DeviceTreeState* s = currentState())
                s->isolateMode = false;
        });
}

// Works in two ways. With a null model it climbs from the item to the nearest ancestor, or the
// item itself, whose node has kind 0. With a model it searches the visible top-level items. Both
// store what they find in m_rootItem, so a call can change the current root, and both return the
// old m_rootItem when nothing is found.
QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::findTopNodeItem(const KvLmModelId& model,
                                                              QTreeWidgetItem* item) {
    if (model.isNull()) {
        for (QTreeWidgetItem* i = item; i; i = i->parent()) {
            BrowserItemData* d = itemData(i);
            KvLmMHBTreeNodePtr n = d ? KvLmMHBTreeNode::fromBase(d->treeNode.get()) : nullptr;
            if (n && n->getKindCode() == 0) {
                m_rootItem = i;
                break;
            }
        }
        return m_rootItem;
    }
    if (!m_view)
        return m_rootItem;
    const KvLmGsViewId active = activeViewId();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (top->isHidden())
            continue;
        BrowserItemData* d = itemData(top);
        KvLmMHBTreeNodePtr n = d ? KvLmMHBTreeNode::fromBase(d->treeNode.get()) : nullptr;
        // The top item whose first node child belongs to the model.
        for (int32_t c = 0; n && c < n->numChildren(); ++c) {
            KvLmMHBTreeNodePtr child = KvLmMHBTreeNode::fromBase(n->childAt(c));
            if (!child)
                continue;
            if (child->getModelId() == model) {
                m_rootItem = top;
                return m_rootItem;
            }
            break;
        }
        (void)active;
    }
    return m_rootItem;
}

// ---- expansion --------------------------------------------------------------------------------

QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::addNodeChild(QTreeWidgetItem* parent,
                                                           BrowserItemData* data,
                                                           const QString& text) {
    if (!parent || !m_childBatch || m_childBatch->parent != parent)
        return createTreeItem(parent, data, text);
    QTreeWidgetItem* item = detachedItem(data, text);
    m_childBatch->items.append(item);
    return item;
}

void KvLmUIMHBObjectTreeExplorer::hideNodeItem(QTreeWidgetItem* item, bool hide) {
    if (!item->treeWidget() && m_childBatch)
        m_childBatch->hidden.emplace_back(item, hide); // hiding takes once the item joins
    else
        item->setHidden(hide);
}

// Adds the collected items in one call, then applies the postponed hiding, which needs items that
// are already in the tree. Both lists are emptied, so the same batch can go on collecting after a
// flush halfway through an expansion.
void KvLmUIMHBObjectTreeExplorer::flushChildBatch(ChildBatch& batch) {
    if (batch.items.isEmpty())
        return;
    batch.parent->addChildren(batch.items);
    batch.items.clear();
    for (const auto& [item, hide] : batch.hidden)
        item->setHidden(hide);
    batch.hidden.clear();
}

void KvLmUIMHBObjectTreeExplorer::browserItemExpanded(QTreeWidgetItem* current) {
    BrowserItemData* d = itemData(current);
    if (!d)
        return;
    // Repainting is off while children are added, so a large expansion is drawn once at the end.
    setUpdatesEnabled(false);
    guarded("expand the item", [&] { expandItem(d->treeNode, current); });
    setUpdatesEnabled(true);
}

// Makes the item for one node and returns it, or nullptr when the caller has nothing more to do
// with it: the node is excluded, flattened, of a kind outside 0 to 4, or greyed out without
// anything to expand. count receives the leaf count, and stays 0 for excluded and flattened nodes.
QTreeWidgetItem* KvLmUIMHBObjectTreeExplorer::createNodeItems(const KvRxModelTreeBaseNodePtr& base,
                                                              bool flatten, QTreeWidgetItem* parent,
                                                              int& count) {
    count = 0;
    KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(base.get());
    if (!node || node->isExcluded())
        return nullptr;
    BrowserItemData* parentRecord = itemData(parent);
    if (flatten) {
        // The parent's flag is reset because expandItem returns at once when it is set. The call
        // then passes the child's node with the parent's item, so the grandchildren appear
        // directly below the parent and the flattened node gets no item.
        if (parentRecord)
            parentRecord->childrenCreated = false;
        expandItem(base, parent);
        return nullptr;
    }
    if (!node->getViewId().isNull() && parentRecord)
        parentRecord->links().viewChildNodes.insert(base.get());
    QString caption = toQ(node->getName());
    count = leafCount(base.get());
    if (count != 0)
        caption += QStringLiteral(" (%1)").arg(count);
    DeviceTreeState* state = currentState();
    QTreeWidgetItem* item = nullptr;
    const int code = node->getKindCode();
    if (code == 0) {
        if (!m_treeStorageName.isEmpty())
            caption = m_treeStorageName;
        if (m_childBatch && m_childBatch->parent == parent)
            flushChildBatch(*m_childBatch); // this item is expanded and selected at once
        item = createNodeItem(parent, base, KvBrowserItem::kDatabase, caption, 0);
        item->setIcon(0, m_icons[1]);
        item->setToolTip(0, caption);
        registerNodeItem(base.get(), item, parent);
        if (!m_rootItem)
            m_rootItem = item;
        state = currentState();
        if (state && !state->rootItem)
            state->rootItem = item;
        // Expanding emits itemExpanded, which leads through browserItemExpanded to expandItem, so
        // the first level below the top item is built right here.
        item->setExpanded(true);
        clearSelection();
        selectTreeItem(m_rootItem, true, 0, true);
        m_rootSelectedByExplorer = true;
        setCurrentItem(m_rootItem);
        return item;
    }
    if (code < 1 || code > 4)
        return nullptr;
    auto* record = new BrowserItemData;
    record->kind = KvBrowserItem::kEntity;
    record->treeNode = base;
    item = addNodeChild(parent, record, caption);
    item->setIcon(0, m_icons[0]);
    registerNodeItem(base.get(), item, parent);
    state = currentState();
    // From the parent: the item may wait in the batch, and its own node is no top node.
    QTreeWidgetItem* top = findTopNodeItem(KvLmModelId(), parent);
    if (top) {
        const std::vector<KvLmEntityId>& entities = node->getEntities();
        bool disabled = false;
        if (entities.empty()) {
            const bool named = node->getName() == KvString(u"BlockReference");
            // A node without entities is greyed when it is named "BlockReference" or has no entity
            // anywhere below it. Its item is still made and listed in disabledItems, so that it
            // can be shown later; it starts hidden unless disabledNodesShown is set.
            if (named || !hasEntityDescendant(base.get())) {
                disabled = true;
                item->setForeground(0, m_disabledBrush);
                if (named)
                    item->setText(0, QStringLiteral("BlockReference"));
                hideNodeItem(item, !(state && state->disabledNodesShown));
                if (state)
                    state->disabledItems.insert(item);
                // Returning nullptr keeps the caller from passing the parent's colour and mark to
                // this item. A greyed node that has children and another name goes on, to get its
                // expand arrow.
                if (node->numChildren() == 0 || named)
                    return nullptr;
            }
        }
        if (!disabled) {
            BrowserItemData* topRecord = itemData(top);
            for (const KvLmEntityId& e : entities) {
                if (topRecord)
                    topRecord->links().entityItems[e] = item;
                const int type = e.getType();
                if (type == KvLmEntityId::kEntity) {
                    KvLmEntityPtr entity = e.openObject(0);
                    // Children don't exist until the item is opened, and Qt by default shows no
                    // arrow on a childless item, so the arrow is forced.
                    if (entity && !entity->getGeometriesIterator().done())
                        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
                } else if (type == KvLmEntityId::kInsert) {
                    KvLmInsertPtr insert = e.openObjectAsInsert(0);
                    const KvLmBlockId block = insert ? insert->getBlock() : KvLmBlockId();
                    if (!block.isNull()) {
                        KvLmBlockPtr b = block.openObject(1);
                        if (!b)
                            KvLmBaseIObjectPtr::kvLmThrow();
                        QString text = toQ(b->getName());
                        // An insert shows the name of its block instead of its own, with the count
                        // of its sole child: a block "Door" whose child counts 12 leaves reads
                        // "Door (12)". With several children no count is added.
                        if (node->numChildren() == 1) {
                            const int n = leafCount(node->childAt(0));
                            if (n != 0)
                                text += QStringLiteral(" (%1)").arg(n);
                        }
                        item->setText(0, text);
                    }
                }
            }
        }
    }
    if (node->numChildren() > 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Builds the children of an item once, from one of four sources: the node's children, the entities
// of a childless node of kind 4, the contents of a sub-entity geometry, or the nodes kept back by
// a class group. When createNodeItems flattens a node, base is that node while item is its
// parent's item.
void KvLmUIMHBObjectTreeExplorer::expandItem(const KvRxModelTreeBaseNodePtr& base,
                                             QTreeWidgetItem* item) {
    BrowserItemData* record = itemData(item);
    if (!record || record->childrenCreated)
        return;
    const KvLmGsViewId active = activeViewId();
    KvLmMHBTreeNodePtr node = KvLmMHBTreeNode::fromBase(base.get());
    DeviceTreeState* state = currentState();
    // The mark and colour are read once here and handed to the new children, so items opened later
    // look like the parent they came from.
    const bool inherit = state && state->markedItems.count(item);
    const QBrush brush = item->foreground(0);
    QTreeWidgetItem* top = findTopNodeItem(KvLmModelId(), item);
    // The node items made here join the item at once when the expansion ends (a flattened
    // child's children go into the same batch, in order).
    ChildBatch batch{item, {}, {}};
    ChildBatch* const outer = m_childBatch;
    // In the call for a flattened child the batch of this same item is already open. Reusing it
    // keeps the grandchildren in their place among the siblings; a second batch would join first
    // and put them ahead.
    const bool ownBatch = !(outer && outer->parent == item);
    if (ownBatch)
        m_childBatch = &batch;
    // The guard also runs when an exception leaves the function. The batch is a local object, so
    // m_childBatch must not go on pointing to it, and the items already made must join the tree or
    // they would have no owner.
    const auto joinBatch = qScopeGuard([&] {
        if (!ownBatch)
            return;
        m_childBatch = outer;
        flushChildBatch(batch);
    });
    auto place = [&](const KvRxModelTreeBaseNodePtr& child, bool flatten) {
        int count = 0;
        QTreeWidgetItem* made = createNodeItems(child, flatten, item, count);
        if (made && inherit) {
            made->setForeground(0, brush);
            markItem(made);
        }
    };
    if (node && node->numChildren() > 0) {
        std::map<QString, QTreeWidgetItem*> groups;
        // Children are not grouped directly below the top item, even when the node asks for it.
        const bool groupsHere = item != top && node->groupsChildren();
        for (int32_t i = 0; i < node->numChildren(); ++i) {
            KvRxModelTreeBaseNodePtr childBase(node->childAt(i));
            KvLmMHBTreeNodePtr child = KvLmMHBTreeNode::fromBase(childBase.get());
            if (!child || child->isExcluded())
                continue;
            // The child of an insert gets no item of its own: its contents go straight below the
            // insert's item, which already carries the block's name.
            const bool flatten = isInsertChildInView(child.get(), active) || child->isFlatten();
            QTreeWidgetItem* group = nullptr;
            if (!flatten && groupsHere) {
                const KvLmModelTreePropertyRecord* cls = child->findProperty(u"ClassName");
                const QString name = cls ? toQ(cls->value.getString()) : QString();
                if (!name.isEmpty())
                    group = classGroupItem(groups, item, name, inherit, brush);
            }
            if (group) {
                BrowserItemData* g = itemData(group);
                // Grouped nodes get no items now. They wait in the group's record until the group
                // itself is opened.
                g->links().deferredNodes.push_back(childBase);
                // A child without children counts as 1, since its stored leaf count is 0. With
                // class "Wall", two childless nodes and one with 3 leaves, the group counts 1 + 1
                // + 3 and reads "Walls (5)". The class name is joined after the arg calls, so a
                // percent sign in it is left alone.
                g->geometryCount += child->numChildren() > 0 ? leafCount(child.get()) : 1;
                continue;
            }
            place(childBase, flatten);
        }
        for (auto& [name, group] : groups) {
            BrowserItemData* g = itemData(group);
            if (g->geometryCount > 0) {
                group->setText(0, name + QStringLiteral("%1 %2%3%4")
                                             .arg(QStringLiteral("s"), QStringLiteral("("))
                                             .arg(g->geometryCount)
                                             .arg(QStringLiteral(")")));
                group->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            } else {
                group->setForeground(0, m_disabledBrush);
            }
        }
    } else if (node && node->numChildren() == 0 && node->getKindCode() == 4) {
        const std::vector<KvLmEntityId>& entities = node->getEntities();
        // The entity for the active view is the primary one and its geometry comes first. The
        // other entities get items too, but addGeometryItems hides them; multiEntityItems
        // remembers the items where this happened.
        const KvLmEntityId primary = node->getEntityForView(active);
        if (!primary.isNull())
            addGeometryItems(primary.openObject(0), record, item, true, primary);
        if (entities.size() > 1) {
            if (state)
                state->multiEntityItems.push_back(item);
            for (const KvLmEntityId& e : entities)
                if (!e.isNull() && e != primary)
                    addGeometryItems(e.openObject(0), record, item, false, e);
        }
    } else if (record->kind == KvBrowserItem::kGeometry &&
               record->geometryId.getType() == KvLmGeometryType::kSubEntity) {
        addGeometryItems(record->geometryId.openAsSubEntity(0), record, item, true, KvLmEntityId());
    } else if (record->hasDeferredNodes && !record->links().deferredNodes.empty()) {
        const std::vector<KvRxModelTreeBaseNodePtr> deferred =
            std::move(record->links().deferredNodes);
        record->links().deferredNodes.clear();
        // Flattened children were placed directly and not put in a group, so the nodes kept here
        // are made as ordinary items.
        for (const KvRxModelTreeBaseNodePtr& d : deferred)
            place(d, false);
    }
    record->childrenCreated = true;
}

QTreeWidgetItem*
KvLmUIMHBObjectTreeExplorer::classGroupItem(std::map<QString, QTreeWidgetItem*>& groups,
                                            QTreeWidgetItem* parent, const QString& className,
                                            bool inherit, const QBrush& brush) {
    // One group is made for each class name in an expansion. The map owns no items; it gives the
    // group to later children of the same class and serves the final captions.
    auto it = groups.find(className);
    if (it != groups.end())
        return it->second;
    auto* d = new BrowserItemData;
    d->kind = KvBrowserItem::kEntity;
    d->hasDeferredNodes = true;
    QTreeWidgetItem* item = addNodeChild(parent, d, className + QStringLiteral("s"));
    if (inherit) {
        item->setForeground(0, brush);
        markItem(item);
    }
    groups.emplace(className, item);
    return item;
}

// Adds an item for each geometry of one entity. primary is false for entities other than the
// active view's own; their items are made but hidden. The numbering starts at 0 in each call, so
// items from two entities may have the same caption.
void KvLmUIMHBObjectTreeExplorer::addGeometryItems(const KvLmEntityPtr& entity,
                                                   BrowserItemData* parentRecord,
                                                   QTreeWidgetItem* parentItem, bool primary,
                                                   const KvLmEntityId& owner) {
    if (!entity)
        return;
    DeviceTreeState* state = currentState();
    const bool inherit = state && state->markedItems.count(parentItem);
    const QBrush brush = parentItem->foreground(0);
    const KvLmModelId model = ownerModelOfItem(parentItem);
    bool shown2 = false;
    const bool shown1 = m_view ? m_view->isModelShown(model, shown2) : false;
    // When both flags agree there is nothing to tell the two view kinds apart, so no geometry is
    // hidden by kind and nothing is cached.
    const bool same = shown1 == shown2;
    if (!same && state && !model.isNull())
        state->modelShownCache[model] = shown1;
    int counter = 0;
    std::vector<QTreeWidgetItem*> collected;
    for (KvLmGeometryIterator it = entity->getGeometriesIterator(); !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        if (g.isNull())
            continue;
        const int type = g.getType();
        QString caption = geometryTypeName(type) + QStringLiteral("_%1").arg(counter);
        ++counter;
        if (type == KvLmGeometryType::kShell) {
            KvLmGeometryDataPtr data = g.openObject(0);
            const KvLmMaterialDef def = data ? data->getMaterial() : KvLmMaterialDef();
            if (def.getType() == 1 && !def.getMaterial().isNull()) {
                KvLmMaterialPtr material = def.getMaterial().openObject(0);
                if (material && !material->getName().isEmpty()) {
                    caption = toQ(material->getName());
                    // A shell named after its material gives its number back. Polyline, shell with
                    // material "Steel", circle become "Polyline_0", "Steel", "Circle_1".
                    --counter;
                }
            }
        } else if (type == KvLmGeometryType::kSubEntity) {
            // The counter has already moved on here, so groups are numbered one higher than other
            // geometry: a sub-entity in first place is "Group_1", where a polyline would be
            // "Polyline_0".
            caption = QStringLiteral("Group_%1").arg(counter);
        }
        QTreeWidgetItem* item =
            createGeometryItem(parentItem, g, KvBrowserItem::kGeometry, caption, false);
        if (inherit) {
            item->setForeground(0, brush);
            markItem(item);
        }
        if (parentRecord)
            parentRecord->links().geometryItems[g] = item;
        if (type == KvLmGeometryType::kSubEntity) {
            KvLmEntityPtr sub = g.openAsSubEntity(0);
            if (sub && !sub->getGeometriesIterator().done())
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        BrowserItemData* d = itemData(item);
        d->entityId = owner;
        if (m_view && !model.isNull()) {
            const int code =
                type == KvLmGeometryType::kSubEntity ? subEntityTargetKind(g) : targetKindOf(g);
            if (code == 2 || code == 1) {
                d->forFirstViewKind = code == 1;
                collected.push_back(item);
                // Kind 2 is hidden when the first flag is set and kind 1 when it is not, so one of
                // the two sets shows. Geometry of kind 0 is not filtered.
                if (primary && !same)
                    item->setHidden(code == 2 ? shown1 : !shown1);
            }
        }
        // Runs after the filter by kind, so a geometry of a secondary entity ends up hidden
        // whatever its kind.
        if (!primary) {
            d->dependentGeometry = true;
            item->setHidden(true);
        }
    }
    if (state && !model.isNull() && !collected.empty()) {
        // Adds to the list instead of replacing it, because several entities and several items can
        // contribute geometry to one model.
        std::vector<QTreeWidgetItem*>& list = state->modelGeometryItems[model];
        list.insert(list.end(), collected.begin(), collected.end());
    }
}

// Looks strictly below the node: its own entities are not tested. It stops at the first entity
// found.
bool KvLmUIMHBObjectTreeExplorer::hasEntityDescendant(const KvRxModelTreeBaseNode* node,
                                                      int depth) const {
    // Each node is looked below once, however many parents share it.
    std::unordered_set<const KvRxModelTreeBaseNode*> seen;
    std::function<bool(const KvRxModelTreeBaseNode*, int)> below =
        [&](const KvRxModelTreeBaseNode* at, int level) {
            if (!at || level > kMaxDepth || !seen.insert(at).second)
                return false;
            for (int32_t i = 0; i < at->numChildren(); ++i) {
                KvLmMHBTreeNodePtr child = KvLmMHBTreeNode::fromBase(at->childAt(i));
                if (child && (!child->getEntities().empty() || below(child.get(), level + 1)))
                    return true;
            }
            return false;
        };
    return below(node, depth);
}

// True if at least one parent of the node has an insert as its entity for the active view. A
// shared node can have several parents, so the answer need not concern the parent being expanded.
// Without an active view it is false.
bool KvLmUIMHBObjectTreeExplorer::isInsertChildInView(const KvLmMHBTreeNode* node,
                                                      const KvLmGsViewId& active) const {
    if (active.isNull())
        return false;
    for (int32_t i = 0; i < node->numParents(); ++i) {
        KvLmMHBTreeNodePtr p = KvLmMHBTreeNode::fromBase(node->parentAt(i));
        if (p && p->getEntityForView(active).getType() == KvLmEntityId::kInsert)
            return true;
    }
    return false;
}

// Climbs from the item until a node has an entity for the active view and returns that entity's
// owner model. Items without a node, such as class groups, are passed over; the model is null if
// the climb reaches the top without a match.
KvLmModelId KvLmUIMHBObjectTreeExplorer::ownerModelOfItem(QTreeWidgetItem* item) const {
    const KvLmGsViewId active = activeViewId();
    for (QTreeWidgetItem* i = item; i; i = i->parent()) {
        BrowserItemData* d = itemData(i);
        KvLmMHBTreeNodePtr n = d ? KvLmMHBTreeNode::fromBase(d->treeNode.get()) : nullptr;
        if (!n)
            continue;
        const KvLmEntityId e = n->getEntityForView(active);
        if (!e.isNull())
            return e.getOwnerModel();
    }
    return KvLmModelId();
}

// Gives a group the view kind its geometries agree on. Contents of kinds 2 and 2 give 2; 2 and 1,
// or 2 and 0, give 0, so a mixed group stays visible in both kinds of view. Nested groups are
// resolved first and count as one value.
int KvLmUIMHBObjectTreeExplorer::subEntityTargetKind(const KvLmGeometryDataId& id,
                                                     int depth) const {
    if (depth > kMaxDepth)
        return 0;
    KvLmEntityPtr sub = id.openAsSubEntity(0);
    if (!sub)
        return 0;
    int common = -1;
    for (KvLmGeometryIterator it = sub->getGeometriesIterator(); !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        const int code = g.getType() == KvLmGeometryType::kSubEntity
                             ? subEntityTargetKind(g, depth + 1)
                             : targetKindOf(g);
        if (common == -1)
            common = code;
        else if (common != code)
            return 0;
    }
    // An empty group leaves common at -1, which becomes 0 here, the value for every view.
    return common > 0 ? common : 0;
}
