// KvLmUISelectionTree: the models, entities and geometries of one side of a collision test.
#include <ViewerCollisionPanel/KvLmUISelectionTree.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmModel.h>

#include <QApplication>
#include <QHeaderView>
#include <QSignalBlocker>

namespace {

// Builds a lazily filled tree from a database and keeps its own list of marked rows. Each row
// carries a heap-allocated SelectionTreeItemData behind a raw pointer, and its kind decides which
// id or node in it is used. The first fill makes only the top-level rows; expanding a row fills
// one level below it. Clicks go through mark and unmark, which keep font, list and Qt selection in
// step. Qt does not delete the row data, so it has to be freed before the items are destroyed.
constexpr int kDataRole = 32;
constexpr int kModel = 11, kEntity = 19, kGeometry = 20, kNode = 27;

// The kind code of a hierarchy node: an MHB node's own, 1 for other nodes.
int32_t nodeType(const KvRxModelTreeBaseNode* node) {
    const KvLmMHBTreeNodePtr mhb = KvLmMHBTreeNode::fromBase(node);
    // The fallback has to differ from 0, because addMhbNodeItems gives a node of kind 0 no row of
    // its own.
    return mhb ? mhb->getKindCode() : 1;
}

// Collects the ids first, so that the caller opens entities without a running iterator over the
// container.
std::vector<KvLmEntityId> entitiesOf(const KvLmEntityContainer& container) {
    std::vector<KvLmEntityId> out;
    for (KvLmEntityIterator it = container.getEntitiesIterator(); !it.done(); it.step())
        out.push_back(it.current());
    return out;
}

} // namespace

// The type code is the index into the table, so the order of the names matters: 2 gives "Circle",
// while -1 or 24 falls outside and gives an empty string.
QString KvLmUISelectionTree::geometryTypeName(int32_t type) {
    static const char* const kNames[24] = {
        "Undefinied",  "Polyline",  "Circle",       "CircleWedge", "CircularArc",  "Ellipse",
        "EllipticArc", "Polygon",   "Text",         "Shell",       "Sphere",       "Cylinder",
        "SubInsert",   "SubEntity", "Nurbs",        "RasterImage", "InfiniteLine", "Mesh",
        "PointCloud",  "Grid",      "ColoredShape", "Box",         "Brep",         "RcsPointCloud"};
    return type >= 0 && type < 24 ? QLatin1String(kNames[type]) : QString();
}

// Returns null for a null item and for a row whose data has been freed. The tree keeps ownership
// of the result.
SelectionTreeItemData* KvLmUISelectionTree::itemData(const QTreeWidgetItem* item) {
    return item ? static_cast<SelectionTreeItemData*>(item->data(0, kDataRole).value<void*>())
                : nullptr;
}

KvLmUISelectionTree::KvLmUISelectionTree(const KvLmDatabaseId& database, int level, QWidget* parent)
    : QTreeWidget(parent)
    , m_entityIcon(QStringLiteral(":/browserModel/entity.png"))
    , m_geometryIcon(QStringLiteral(":/browserModel/geom.png"))
    , m_level(level)
    , m_database(database) {
    setObjectName(QStringLiteral("ObjectExplorer"));
    setColumnCount(2);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
    setStyleSheet(QStringLiteral("QHeaderView::section { background-color: transparent; } "
                                 "QTreeView::item{ padding: 2px 5px; }"));
    // The view does not select on its own here; rows become selected only through setSelected in
    // mark and unmark.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::itemClicked, this, &KvLmUISelectionTree::browserItemChanged);
    // Expansion is what loads child rows, so without this connection the tree would stay at its
    // top level.
    connect(this, &QTreeWidget::itemExpanded, this, &KvLmUISelectionTree::browserItemExpanded);
    fillFromDatabase();
}

// The data goes first, while the items that hold the pointers still exist; the base class destroys
// those items afterwards.
KvLmUISelectionTree::~KvLmUISelectionTree() {
    freeItemData();
}

// A null parent makes a top-level row. The row's data pointer is stored in column 0, where
// itemData looks for it, and from then on the tree is responsible for deleting it.
QTreeWidgetItem* KvLmUISelectionTree::createItem(QTreeWidgetItem* parent,
                                                 SelectionTreeItemData* data, const QString& text) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    item->setData(0, kDataRole, QVariant::fromValue<void*>(data));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Fills the top level from one of two sources: the models when the database has no MHB tree
// storage, otherwise the storages' trees alone. A database that cannot be opened leaves the tree
// empty.
void KvLmUISelectionTree::fillFromDatabase() {
    KvLmDatabasePtr db = m_database.openObject(0);
    if (!db)
        return;
    KvLmMHBTreeStorageIterator storages = db->getMHBTreeStoragesIterator();
    if (storages.done()) {
        // Counts unnamed models only: with the names "", "A", "" the rows read Model_0, A and
        // Model_1.
        int unnamed = 0;
        for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step()) {
            KvLmModelPtr model = it.current().openObject(0);
            if (!model)
                continue;
            QString name = toQString(model->getName());
            if (name.isEmpty())
                name = QStringLiteral("Model_%1").arg(unnamed++);
            // A '$' anywhere in the name hides a model, whereas addEntityItems hides an entity
            // only when its name starts with one.
            if (name.contains(QLatin1Char('$')) || name == QLatin1String("Draggers"))
                continue;
            auto* data = new SelectionTreeItemData;
            data->kind = kModel;
            data->modelId = it.current();
            QTreeWidgetItem* item = createItem(nullptr, data, name);
            // The children are not created yet, so the expand arrow has to be forced; otherwise
            // the user could not trigger the fill.
            if (!model->getEntitiesIterator().done())
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        return;
    }
    for (; !storages.done(); storages.step()) {
        KvLmMHBTreeStoragePtr storage = storages.current().openObject(0);
        if (!storage)
            continue;
        const KvRxModelTreeBaseNodePtr root = storage->getTree();
        if (root)
            addMhbNodeItems(root, toQString(storage->getName()), nullptr);
    }
}

// Nodes reached through a node of kind 0 have no parent row, so they show the storage name if
// there is one and their own name otherwise. Deeper nodes are not visited here; they wait for
// expansion.
void KvLmUISelectionTree::addMhbNodeItems(const KvRxModelTreeBaseNodePtr& node,
                                          const QString& storageName, QTreeWidgetItem* parent) {
    if (nodeType(node.get()) != 0) {
        const QString name = toQString(node->getName());
        createNodeItem(parent, node, !parent && !storageName.isEmpty() ? storageName : name);
        return;
    }
    // The database node: its children become top-level items.
    for (int32_t i = 0; i < node->numChildren(); ++i)
        addMhbNodeItems(KvRxModelTreeBaseNodePtr(node->childAt(i)), storageName, nullptr);
}

QTreeWidgetItem* KvLmUISelectionTree::createNodeItem(QTreeWidgetItem* parent,
                                                     const KvRxModelTreeBaseNodePtr& node,
                                                     const QString& text) {
    // The data holds the node itself, which browserItemExpanded later asks for its children.
    auto* data = new SelectionTreeItemData;
    data->kind = kNode;
    data->node = node;
    QTreeWidgetItem* item = createItem(parent, data, text);
    if (node->numChildren() > 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Adds the children of a row on its first expansion. The childrenFilled flag stops a second
// expansion from adding them again; the early returns leave it unset. A row whose object turns out
// to be gone is removed instead.
void KvLmUISelectionTree::browserItemExpanded(QTreeWidgetItem* current) {
    SelectionTreeItemData* data = itemData(current);
    if (!data || data->childrenFilled)
        return;
    switch (data->kind) {
    case kModel: {
        KvLmModelPtr model = data->modelId.openObject(0);
        if (!model) {
            removeStaleItem(current);
            // The row and its data have been deleted at this point, so the function must leave
            // without touching data again.
            return;
        }
        addEntityItems(entitiesOf(*model), current);
        break;
    }
    case kEntity:
        if (data->entityId.isNull()) {
            removeStaleItem(current);
            return;
        }
        // Geometry rows exist only at level 2; at other levels the entity is marked as filled with
        // no rows added.
        if (m_level == 2)
            addGeometryItems(data->entityId.openObject(0), current);
        break;
    case kGeometry: {
        // Only sub-entity rows set subEntityId. Other geometries are leaves and stop here.
        if (data->subEntityId.isNull())
            return;
        KvLmEntityPtr sub = data->subEntityId.openAsSubEntity(0);
        if (!sub) {
            removeStaleItem(current);
            return;
        }
        addGeometryItems(sub, current);
        break;
    }
    case kNode:
        if (data->node)
            for (int32_t i = 0; i < data->node->numChildren(); ++i) {
                const KvRxModelTreeBaseNodePtr child(data->node->childAt(i));
                if (child)
                    createNodeItem(current, child, toQString(child->getName()));
            }
        break;
    default:
        return;
    }
    data->childrenFilled = true;
}

// Adds a row for each entity or insert that opens and whose name does not start with '$'. Unnamed
// ones share one counter: an unnamed entity, "Wall" and an unnamed insert become Entity<0>,
// Entity<Wall> and Insert<1>.
void KvLmUISelectionTree::addEntityItems(const std::vector<KvLmEntityId>& entities,
                                         QTreeWidgetItem* parent) {
    int counter = 0;
    for (const KvLmEntityId& id : entities) {
        const int32_t kind = id.getType();
        if (kind != KvLmEntityId::kEntity && kind != KvLmEntityId::kInsert)
            continue;
        KvLmEntityPtr entity = id.openObject(0);
        if (!entity)
            continue;
        QString name = toQString(entity->getName());
        if (name.startsWith(QLatin1Char('$')))
            continue;
        if (name.isEmpty())
            name = QString::number(counter++);
        auto* data = new SelectionTreeItemData;
        data->kind = kEntity;
        data->entityId = id;
        const QString text = (kind == KvLmEntityId::kEntity ? QStringLiteral("Entity<")
                                                            : QStringLiteral("Insert<")) +
                             name + QLatin1Char('>');
        QTreeWidgetItem* item = createItem(parent, data, text);
        item->setIcon(0, m_entityIcon);
        // Inserts get no arrow at any level, so they remain leaves.
        if (m_level == 2 && kind == KvLmEntityId::kEntity &&
            !entity->getGeometriesIterator().done())
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

// Serves both entities and sub-entities, which is how nested sub-entities unfold one level per
// expansion. A null owner adds nothing.
void KvLmUISelectionTree::addGeometryItems(const KvLmEntityPtr& owner, QTreeWidgetItem* parent) {
    if (!owner)
        return;
    int counter = 0;
    for (KvLmGeometryIterator it = owner->getGeometriesIterator(); !it.done(); it.step()) {
        const KvLmGeometryDataId g = it.current();
        auto* data = new SelectionTreeItemData;
        data->kind = kGeometry;
        if (g.getType() == KvLmGeometryType::kSubEntity) {
            // A sub-entity that does not open still gets a row, labelled with a number and without
            // an arrow.
            KvLmEntityPtr sub = g.openAsSubEntity(0);
            QString name = sub ? toQString(sub->getName()) : QString();
            if (name.isEmpty())
                name = QString::number(counter++);
            // Exactly one of subEntityId and geometryId is set per row; expansion and
            // isItemObjectGone rely on that to tell the two apart.
            data->subEntityId = g;
            QTreeWidgetItem* item =
                createItem(parent, data, QStringLiteral("SubEntity<") + name + QLatin1Char('>'));
            item->setIcon(0, m_entityIcon);
            if (sub && !sub->getGeometriesIterator().done())
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        } else {
            data->geometryId = g;
            createItem(parent, data, geometryTypeName(g.getType()))->setIcon(0, m_geometryIcon);
        }
    }
}

// Marking twice is harmless, since the list takes an item only once.
void KvLmUISelectionTree::mark(QTreeWidgetItem* item) {
    QFont font = item->font(0);
    font.setWeight(75);
    item->setFont(0, font);
    // The list first: the selection change it causes reads the list (the panel's button).
    if (!m_selectedList.contains(item))
        m_selectedList.append(item);
    item->setSelected(true);
}

void KvLmUISelectionTree::unmark(QTreeWidgetItem* item) {
    QFont font = item->font(0);
    font.setWeight(50);
    item->setFont(0, font);
    // Same order as in mark: the list is already shortened when the selection change is signalled.
    m_selectedList.removeOne(item);
    item->setSelected(false);
}

void KvLmUISelectionTree::browserItemChanged(QTreeWidgetItem* current, int) {
    SelectionTreeItemData* data = itemData(current);
    if (!data)
        return;
    // Ctrl toggles a row without touching the others. Model rows are excluded, so a Ctrl-click on
    // one replaces the whole selection just like a plain click.
    const bool toggles = (QApplication::keyboardModifiers() & Qt::ControlModifier) &&
                         (data->kind == kEntity || data->kind == kGeometry || data->kind == kNode);
    if (!toggles) {
        clearSelection();
        mark(current);
    } else if (m_selectedList.contains(current)) {
        unmark(current);
    } else {
        mark(current);
    }
}

void KvLmUISelectionTree::clearSelection() {
    // Iterates over a copy because unmark removes entries from m_selectedList.
    const QList<QTreeWidgetItem*> marked = m_selectedList;
    for (QTreeWidgetItem* item : marked)
        unmark(item);
    m_selectedList.clear();
}

// Rebuilds the tree from the top. The order matters: unmarking and freeing both need live items,
// and clear() then destroys them.
void KvLmUISelectionTree::onLevelChangeSl() {
    clearSelection();
    freeItemData();
    clear();
    if (!m_database.isNull())
        fillFromDatabase();
}

// Tells whether the object behind a row can no longer be reached. Rows without data and hierarchy
// nodes count as present, which also ends the climb in removeStaleItem.
bool KvLmUISelectionTree::isItemObjectGone(const QTreeWidgetItem* item) {
    const SelectionTreeItemData* data = itemData(item);
    if (!data)
        return false;
    switch (data->kind) {
    case kModel:
        return data->modelId.isNull() || !data->modelId.openObject(0);
    case kEntity:
        if (data->entityId.isNull())
            return true;
        // An insert id is opened through its own call, so the id's type has to be checked first.
        if (data->entityId.getType() == KvLmEntityId::kInsert)
            return !data->entityId.openObjectAsInsert(0);
        return !data->entityId.openObject(0);
    case kGeometry:
        if (data->geometryId.isNull() && data->subEntityId.isNull())
            return true;
        // One valid id is enough, as a geometry row fills only one of the two.
        return !(data->geometryId.isValid() || data->subEntityId.isValid());
    default:
        return false;
    }
}

// Deletes a row and then climbs, deleting each ancestor whose object is gone too. If a sub-entity
// and its entity are gone but the model still opens, two rows disappear and the model row stays.
// The tree's own signals are blocked throughout.
void KvLmUISelectionTree::removeStaleItem(QTreeWidgetItem* item) {
    const QSignalBlocker blocker(this);
    while (item) {
        QTreeWidgetItem* parent = item->parent();
        m_selectedList.removeOne(item);
        // Has to precede the delete below, which destroys the child items as well and would lose
        // their data pointers.
        freeItemDataOf(item);
        if (parent)
            parent->removeChild(item);
        else
            takeTopLevelItem(indexOfTopLevelItem(item));
        delete item;
        // Uses the parent saved before the deletion; a null ends the loop.
        item = parent && isItemObjectGone(parent) ? parent : nullptr;
    }
}

// Frees the data of a whole subtree, children first, and leaves the items in place.
void KvLmUISelectionTree::freeItemDataOf(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        freeItemDataOf(item->child(i));
    delete itemData(item);
    // Clearing the pointer makes itemData return null afterwards, so a repeated call deletes
    // nothing twice.
    item->setData(0, kDataRole, QVariant::fromValue<void*>(nullptr));
}

// Covers every row by starting from each top-level item; the items themselves remain for the
// caller or Qt to destroy.
void KvLmUISelectionTree::freeItemData() {
    for (int i = 0; i < topLevelItemCount(); ++i)
        freeItemDataOf(topLevelItem(i));
}
