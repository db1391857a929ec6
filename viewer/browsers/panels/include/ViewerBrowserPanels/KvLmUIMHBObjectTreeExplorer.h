// KvLmUIMHBObjectTreeExplorer: the hierarchy trees an import left in a scene database, per
// graphics device, created lazily, in step with the views' selections and visibility.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <ViewerBrowserPanels/KvLmUIBaseObjectExplorer.h>

#include <LM_OrreryTools/KvLmSaveViewParams.h>

#include <QBrush>

class QDialog;
class QLineEdit;

#include <map>
#include <set>
#include <vector>

/// Per graphics device: its root nodes and items, marks, isolation and caches.
struct VIEWERBROWSERPANELS_EXPORT DeviceTreeState {
    std::set<const KvRxModelTreeBaseNode*> rootNodes;
    std::set<QTreeWidgetItem*> markedItems;
    std::set<QTreeWidgetItem*> deviceItems;
    QTreeWidgetItem* rootItem = nullptr;
    bool isolateMode = false;
    KvLmSaveViewParams savedViewParams;
    double isolateCenter[3] = {0, 0, 0};
    bool nodesChanged = false;
    bool disabledNodesShown = false;
    std::vector<QTreeWidgetItem*> multiEntityItems;
    std::map<const KvRxModelTreeBaseNode*, int> leafCounts;
    std::set<QTreeWidgetItem*> disabledItems;
    std::map<KvLmModelId, bool> modelShownCache;
    std::map<KvLmModelId, std::vector<QTreeWidgetItem*>> modelGeometryItems;
};

class VIEWERBROWSERPANELS_EXPORT KvLmUIMHBObjectTreeExplorer : public KvLmUIBaseObjectExplorer {
    Q_OBJECT
public:
    explicit KvLmUIMHBObjectTreeExplorer(QWidget* parent = nullptr);
    ~KvLmUIMHBObjectTreeExplorer() override;

    /// Turns the database's new tree storages into top items and shows the current device's
    /// items; false for a null id, the database shown already, or one without tree storages
    /// (then openOrreryObjectExplorerSg asks for the scene explorer).
    bool fillFromDatabase(KvLmDatabaseId id) override;
    /// Forgets the view's database (other databases' items stay) and becomes empty.
    void clearExplorer() override;

    // Views on the per-device state for the panels and tests.
    const std::map<KvLmGsDeviceId, DeviceTreeState>& deviceStates() const { return m_deviceStates; }
    DeviceTreeState* currentState();
    const QBrush& disabledBrush() const { return m_disabledBrush; }
    const QBrush& normalBrush() const { return m_normalBrush; }
    const QString& treeStorageName() const { return m_treeStorageName; }
    /// The item of a node below an item (class groups are expanded on the way), or null.
    QTreeWidgetItem* findNodeItem(const KvRxModelTreeBaseNode* node, QTreeWidgetItem* item);
    /// Expands the way from the start item down to the node's parent; the deepest item found.
    QTreeWidgetItem* revealNodeItem(const KvRxModelTreeBaseNode* node, QTreeWidgetItem* start);
    /// The geometry type names, "Undefinied" for 0.
    static QString geometryTypeName(int type);
    /// The "Geometry statistic" groups of a node item: (group, rows of (caption, count)).
    struct StatisticRow {
        QString caption;
        uint64_t count;
    };
    struct StatisticGroup {
        QString title;
        std::vector<StatisticRow> rows;
    };
    /// Counts the node's entities in the active view and their shells, polylines and
    /// sub-entities (faces and triangles of shells); each group keeps only its rows whose
    /// counter is not 0. Empty when nothing is counted; a node of another class raises
    /// KvError_NotThatKindOfClass.
    std::vector<StatisticGroup> geometryStatistic(QTreeWidgetItem* item) const;
    /// The "Geometry statistic" dialog of the groups (three group boxes of captions and
    /// read-only values), parented to the explorer.
    QDialog* createGeometryStatisticDialog(const std::vector<StatisticGroup>& groups);

signals:
    // dbSg, modelSg, blockSg and entitySg are the base's.
    void hierarcyTreeNodeSg(const KvRxModelTreeBaseNodePtr& treeNode, BrowserItemType type);
    void hierarcyTreeNodeSg(KvLmGeometryDataId geomId);
    void openOrreryObjectExplorerSg(KvLmDatabaseId id);
    void showFileInfoSg();
    void showFileInfoSg(KvLmUIDatabaseInfo* pDbInfo);

public slots:
    void browserItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) override;
    void browserItemExpanded(QTreeWidgetItem* current);
    void selectSl(const KvLmSelectionSetPtr& pSSet, bool isMultiselect, bool bNeedUnhighlight,
                  const KvLmModelId& modelId) override;
    void isolateSl();
    void hideSl();
    void unHideSl();
    void unIsolateSl();
    void showDisabledNodes();
    void clearHiddenNodesMapSl(KvLmDatabaseId id);
    void filterGeometrySl();
    void filterDependentGeometry() override;
    void resetBrowserSl() override;
    void updateTreeStyle() override;

private slots:
    void createContextMenu(const QPoint& pos);
    void showGeomInfoAction();
    void repeatSelection();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void revealSelectedItems(const KvLmSelectionSetPtr& set) override;

private:
    /// Fits the active view to the isolated members (to everything for an empty selection).
    void zoomToIsolated(const KvLmSelectionSetPtr& set);
    bool prepareDeviceStates(const KvLmDatabaseId& id, const KvLmModelId& viewModel);
    void assignNodeToDevices(const std::map<KvLmGsDeviceId, std::set<KvLmModelId>>& devices,
                             const KvLmModelId& model, const KvRxModelTreeBaseNode* node);
    int countEntityLeaves(const KvRxModelTreeBaseNode* node, int depth = 0);
    void setLeafCount(const KvRxModelTreeBaseNode* node, int count);
    int leafCount(const KvRxModelTreeBaseNode* node) const;
    /// `parent` is the item's parent, which it may not have joined yet.
    void registerNodeItem(const KvRxModelTreeBaseNode* node, QTreeWidgetItem* item,
                          QTreeWidgetItem* parent);
    void showDeviceItems(const KvLmGsDeviceId& key);
    void markItem(QTreeWidgetItem* item);
    KvLmModelId clearMarkedItems();
    void expandPendingItems();
    void forgetDatabase(const KvLmDatabaseId& id);
    void deleteItemTree(QTreeWidgetItem* item);
    QTreeWidgetItem* findTopNodeItem(const KvLmModelId& model, QTreeWidgetItem* item);
    KvLmGsDeviceId deviceKey() const;
    KvLmGsViewId activeViewId() const;
    void setTreeColor(const QBrush& brush);
    /// The value of one "Geometry statistic" row: a read-only "TreeQLineEdit".
    static QLineEdit* createStatisticValueEdit(uint64_t count, QWidget* parent);

    // Expansion and captions.
    /// The node items an expansion makes under `parent`, added to it in one step.
    struct ChildBatch {
        QTreeWidgetItem* parent = nullptr;
        QList<QTreeWidgetItem*> items;
        std::vector<std::pair<QTreeWidgetItem*, bool>> hidden;
    };
    /// A new child of the record and caption: into the open batch of `parent`, else at once.
    QTreeWidgetItem* addNodeChild(QTreeWidgetItem* parent, BrowserItemData* data,
                                  const QString& text);
    /// Hides or shows an item, once it has joined its parent when it waits in the batch.
    void hideNodeItem(QTreeWidgetItem* item, bool hide);
    void flushChildBatch(ChildBatch& batch);
    void expandItem(const KvRxModelTreeBaseNodePtr& node, QTreeWidgetItem* item);
    QTreeWidgetItem* createNodeItems(const KvRxModelTreeBaseNodePtr& node, bool flatten,
                                     QTreeWidgetItem* parent, int& count);
    QTreeWidgetItem* classGroupItem(std::map<QString, QTreeWidgetItem*>& groups,
                                    QTreeWidgetItem* parent, const QString& className, bool inherit,
                                    const QBrush& brush);
    void addGeometryItems(const KvLmEntityPtr& entity, BrowserItemData* parentRecord,
                          QTreeWidgetItem* parentItem, bool primary, const KvLmEntityId& owner);
    bool hasEntityDescendant(const KvRxModelTreeBaseNode* node, int depth = 0) const;
    bool isInsertChildInView(const KvLmMHBTreeNode* node, const KvLmGsViewId& active) const;
    KvLmModelId ownerModelOfItem(QTreeWidgetItem* item) const;
    int subEntityTargetKind(const KvLmGeometryDataId& id, int depth = 0) const;

    // Selection.
    void selectNodeInView(const KvLmMHBTreeNodePtr& node, const KvLmMHBTreeNodeArray& path,
                          bool partOfGroup);
    void selectGeometryInView(QTreeWidgetItem* current, const KvLmGeometryDataId& g);
    bool isMarkedItem(QTreeWidgetItem* item);
    /// The item of the iterator's current member, or null; `retried` is set on the one retry
    /// that a reveal through the hierarchy allows.
    QTreeWidgetItem* itemForSelectedMember(const KvLmSelectionSetIterator& member,
                                           const KvLmSelectionSetPtr& set, int32_t level,
                                           bool isMultiselect, QTreeWidgetItem* start,
                                           bool retried = false);
    void selectEntityItemOfNode(const KvLmMHBTreeNodePtr& node);
    bool itemHasModel(QTreeWidgetItem* item, const KvLmModelId& model, int depth = 0) const;
    KvLmModelId ownerModelOfNode(const KvRxModelTreeBaseNode* node, const KvLmGsViewId& view) const;
    const KvRxModelTreeBaseNode* findNodeForEntity(const KvRxModelTreeBaseNode* node,
                                                   const KvLmEntityId& entity,
                                                   const KvLmGsViewId& view) const;
    QTreeWidgetItem* findChildForEntity(QTreeWidgetItem* item, const KvLmEntityId& entity,
                                        const KvLmGsViewId& view, bool expand, int depth = 0);
    /// The entity of the block reference's block that carries the link (nested references
    /// followed, each block once), or the reference itself.
    static KvLmEntityId findEntityInInsert(const KvLmEntityId& insert, const KvLmLinkId& link);
    /// The first top-level item whose tree belongs to the model (itemHasModel), or null.
    QTreeWidgetItem* topItemOfModel(const KvLmModelId& model) const;

    // Visibility.
    void paintItemTree(QTreeWidgetItem* item, const QBrush& brush, bool record);
    void collapseTopLevelItems();
    bool applyNodeVisibility(bool isolate);
    std::map<KvLmModelId, std::vector<KvLmEntityId>> selectionByModel() const;

    QBrush m_disabledBrush;
    QBrush m_normalBrush;
    QString m_treeStorageName;
    QList<QTreeWidgetItem*> m_pendingExpandItems;
    QString m_styleSheetSuffix;
    std::map<KvLmGsDeviceId, DeviceTreeState> m_deviceStates;
    std::map<KvLmDatabaseId, std::set<KvLmMHBTreeStorageId>> m_loadedStorages;
    bool m_rightButtonPressed = false;
    bool m_rootSelectedByExplorer = false;
    QTreeWidgetItem* m_menuItem = nullptr;
    ChildBatch* m_childBatch = nullptr;
};
