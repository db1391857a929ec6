// KvLmUISelectionTree: one side of a collision test, marked in a tree of the database's models,
// entities and geometries (or the nodes of its hierarchy trees).
#pragma once

#include <ViewerCollisionPanel/ViewerCollisionPanelExport.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <QIcon>
#include <QList>
#include <QTreeWidget>

class KvLmEntity;

/// What a tree item stands for (stored as a plain pointer under role 32 of column 0; the tree
/// owns it). Kinds: 11 model, 19 entity or block reference, 20 geometry, 27 hierarchy node.
struct SelectionTreeItemData {
    int32_t kind = 0;
    KvLmModelId modelId;
    KvLmEntityId entityId;
    /// A geometry other than a sub-entity.
    KvLmGeometryDataId geometryId;
    /// A sub-entity geometry.
    KvLmGeometryDataId subEntityId;
    KvRxModelTreeBaseNodePtr node;
    bool childrenFilled = false;
};

/// Lists the models of a database (without "Draggers" and names holding "$"; an unnamed one
/// as "Model_N"), or the nodes of its hierarchy trees, and fills deeper rows when they are
/// first expanded: "Entity<name>" and "Insert<name>" rows, at the geometry level the geometries
/// ("Shell", "SubEntity<name>", ...). A click marks a row in bold (Control adds or removes an
/// entity, geometry or node row); `selectedList` keeps the marks in order. Rows whose objects
/// are gone are removed when expanded.
class VIEWERCOLLISIONPANEL_EXPORT KvLmUISelectionTree : public QTreeWidget {
    Q_OBJECT
public:
    /// `level` 0 entity, 2 geometry (1 is kept but lists as 0).
    KvLmUISelectionTree(const KvLmDatabaseId& database, int level, QWidget* parent);
    ~KvLmUISelectionTree() override;

    /// The geometry type name of a toolkit code ("Undefinied" ... "RcsPointCloud"); empty
    /// outside 0-23.
    static QString geometryTypeName(int32_t type);
    /// The record of an item (null for none).
    static SelectionTreeItemData* itemData(const QTreeWidgetItem* item);

    const QList<QTreeWidgetItem*>& selectedList() const { return m_selectedList; }
    int level() const { return m_level; }
    void setLevel(int level) { m_level = level; }
    const KvLmDatabaseId& database() const { return m_database; }
    /// Unmarks every marked item.
    void clearSelection();
    /// Marks a row as a Control click does (kvpages marks its named sides with it).
    void markItem(QTreeWidgetItem* item) { mark(item); }

public slots:
    void browserItemChanged(QTreeWidgetItem* current, int column);
    void browserItemExpanded(QTreeWidgetItem* current);
    void onLevelChangeSl();

private:
    void fillFromDatabase();
    void addMhbNodeItems(const KvRxModelTreeBaseNodePtr& node, const QString& storageName,
                         QTreeWidgetItem* parent);
    QTreeWidgetItem* createNodeItem(QTreeWidgetItem* parent, const KvRxModelTreeBaseNodePtr& node,
                                    const QString& text);
    QTreeWidgetItem* createItem(QTreeWidgetItem* parent, SelectionTreeItemData* data,
                                const QString& text);
    void addEntityItems(const std::vector<KvLmEntityId>& entities, QTreeWidgetItem* parent);
    void addGeometryItems(const KvLmSmartPtr<KvLmEntity>& owner, QTreeWidgetItem* parent);
    void mark(QTreeWidgetItem* item);
    void unmark(QTreeWidgetItem* item);
    void removeStaleItem(QTreeWidgetItem* item);
    static bool isItemObjectGone(const QTreeWidgetItem* item);
    void freeItemData();
    void freeItemDataOf(QTreeWidgetItem* item);

    QIcon m_entityIcon;
    QIcon m_geometryIcon;
    int m_level;
    QList<QTreeWidgetItem*> m_selectedList;
    KvLmDatabaseId m_database;
};
