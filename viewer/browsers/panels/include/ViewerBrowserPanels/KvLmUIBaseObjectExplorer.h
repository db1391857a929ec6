// KvLmUIBaseObjectExplorer: the tree widget both model browsers derive from: the typed selection
// signals, the record behind every item, the link to one view and its selection helpers.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <ViewerProperties/BrowserItemType.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUISelectDragger.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmIterator.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include <exception>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

class KvLmUIBaseView;

/// The maps and lists of a record that only folders, models, blocks, entities with geometries,
/// top items and class groups fill: kept apart so that a leaf's record stays small.
struct VIEWERBROWSERPANELS_EXPORT BrowserItemLinks {
    std::map<KvLmModelId, QTreeWidgetItem*> modelItems;
    std::map<KvLmBlockId, QTreeWidgetItem*> blockItems;
    std::map<KvLmEntityId, QTreeWidgetItem*> entityItems;
    std::map<KvLmGeometryDataId, QTreeWidgetItem*> geometryItems;
    std::set<const KvRxModelTreeBaseNode*> viewChildNodes;
    std::vector<KvRxModelTreeBaseNodePtr> deferredNodes;
};

/// The record behind a tree item, owned by the explorer (role 32 of column 0).
struct VIEWERBROWSERPANELS_EXPORT BrowserItemData {
    BrowserItemType kind = 0;
    KvLmDatabaseId databaseId;
    KvLmGsDeviceId deviceId;
    KvRxModelTreeBaseNodePtr treeNode;
    KvLmGsViewId viewId;
    KvLmModelId modelId;
    KvLmLinetypeId linetypeId;
    KvLmTextStyleId textStyleId;
    KvLmRasterImageId rasterImageId;
    KvLmBlockId blockId;
    KvLmLayerId layerId;
    KvLmMaterialId materialId;
    KvLmGsViewBackgroundId backgroundId;
    KvLmEntityId entityId;
    KvLmGeometryDataId geometryId;
    KvLmGeometryDataId subEntityId;
    bool childrenCreated = false;
    int childCount = 0;
    int geometryCount = 0;
    bool forFirstViewKind = false;
    bool dependentGeometry = false;
    bool hasDeferredNodes = false;

    /// The record's maps, made at their first use.
    BrowserItemLinks& links() {
        if (!m_links)
            m_links = std::make_unique<BrowserItemLinks>();
        return *m_links;
    }
    /// The maps for reading: empty ones when none were made.
    const BrowserItemLinks& linksRead() const {
        static const BrowserItemLinks kNone;
        return m_links ? *m_links : kNone;
    }

private:
    std::unique_ptr<BrowserItemLinks> m_links;
};

class VIEWERBROWSERPANELS_EXPORT KvLmUIBaseObjectExplorer : public QTreeWidget {
    Q_OBJECT
public:
    explicit KvLmUIBaseObjectExplorer(QWidget* parent = nullptr);
    ~KvLmUIBaseObjectExplorer() override;

    /// The record of an item (null for none or another payload).
    static BrowserItemData* itemData(const QTreeWidgetItem* item);

    virtual bool fillFromDatabase(KvLmDatabaseId id) = 0;
    virtual void clearExplorer();
    virtual bool isEmpty() const { return m_empty; }
    virtual void setIsolateHidePerSession(bool on) { m_isolateHidePerSession = on; }
    virtual bool isolateHidePerSession() const { return m_isolateHidePerSession; }
    /// Attaches a view (null detaches); the former view is disconnected.
    virtual void setView(KvLmUIBaseView* view);
    virtual KvLmUIBaseView* view() const { return m_view; }
    /// Unhighlights the view's selection (members of `keep` excepted) and drops it.
    virtual void unhighlightSelection(const KvLmSelectionSetPtr& keep);
    virtual void clearViewItemSelection();
    virtual void emitDatabaseChanged();
    virtual void setSinglePropertiesPanel(bool on) { m_singlePropertiesPanel = on; }
    bool singlePropertiesPanel() const { return m_singlePropertiesPanel; }
    virtual void deleteItemRecords();
    const KvLmDatabaseId& databaseId() const { return m_databaseId; }
    QTreeWidgetItem* rootItem() const { return m_rootItem; }
    const QIcon& icon(int index) const { return m_icons[size_t(index)]; }

    // Item creation: a new record of the kind with the one id, then createTreeItem.
    QTreeWidgetItem* createTreeItem(QTreeWidgetItem* parent, BrowserItemData* data,
                                    const QString& text);
    /// An item of the record and caption in no tree yet (the caller adds it, or deletes it and
    /// the record).
    static QTreeWidgetItem* detachedItem(BrowserItemData* data, const QString& text);
    QTreeWidgetItem* createDatabaseItem(QTreeWidgetItem* parent, const KvLmDatabaseId& id,
                                        BrowserItemType kind, const QString& text);
    QTreeWidgetItem* createDeviceItem(QTreeWidgetItem* parent, const KvLmGsDeviceId& id,
                                      BrowserItemType kind, const QString& text);
    QTreeWidgetItem* createNodeItem(QTreeWidgetItem* parent, const KvRxModelTreeBaseNodePtr& node,
                                    BrowserItemType kind, const QString& text, int count);
    QTreeWidgetItem* createViewItem(QTreeWidgetItem* parent, const KvLmGsViewId& id,
                                    BrowserItemType kind, const QString& text);
    QTreeWidgetItem* createModelItem(QTreeWidgetItem* parent, const KvLmModelId& id,
                                     BrowserItemType kind, const QString& text, int count);
    QTreeWidgetItem* createLinetypeItem(QTreeWidgetItem* parent, const KvLmLinetypeId& id,
                                        BrowserItemType kind, const QString& text, int count);
    QTreeWidgetItem* createTextStyleItem(QTreeWidgetItem* parent, const KvLmTextStyleId& id,
                                         BrowserItemType kind, const QString& text, int count);
    QTreeWidgetItem* createRasterImageItem(QTreeWidgetItem* parent, const KvLmRasterImageId& id,
                                           BrowserItemType kind, const QString& text, int count);
    QTreeWidgetItem* createBlockItem(QTreeWidgetItem* parent, const KvLmBlockId& id,
                                     BrowserItemType kind, const QString& text, int count);
    QTreeWidgetItem* createLayerItem(QTreeWidgetItem* parent, const KvLmLayerId& id,
                                     BrowserItemType kind, const QString& text, int count);
    QTreeWidgetItem* createMaterialItem(QTreeWidgetItem* parent, const KvLmMaterialId& id,
                                        BrowserItemType kind, const QString& text, int count);
    QTreeWidgetItem* createBackgroundItem(QTreeWidgetItem* parent, const KvLmGsViewBackgroundId& id,
                                          BrowserItemType kind, const QString& text, int count);
    QTreeWidgetItem* createEntityItem(QTreeWidgetItem* parent, const KvLmEntityId& id,
                                      BrowserItemType kind, const QString& text);
    QTreeWidgetItem* createGeometryItem(QTreeWidgetItem* parent, const KvLmGeometryDataId& id,
                                        BrowserItemType kind, const QString& text, bool subEntity);

    /// A new empty selection set (mode set first, then level).
    static KvLmSelectionSetPtr createSelectionSet(int32_t level, int32_t mode);
    /// The top-level entity holding the geometry; `path` gets the geometry, then the enclosing
    /// sub-entity geometries, innermost first. Null when none holds it.
    static KvLmEntityId findSubEntityOwner(KvLmEntityIterator it, const KvLmGeometryDataId& target,
                                           std::vector<KvLmGeometryDataId>& path);
    static bool collectSubEntityPath(KvLmGeometryIterator it, const KvLmGeometryDataId& target,
                                     std::vector<KvLmGeometryDataId>& path, int depth = 0);
    void highlightSelectionSet(const KvLmSelectionSetPtr& set, bool on);
    void selectTreeItem(QTreeWidgetItem* item, bool selected, int column, bool bold);
    /// Merges the set into the view's selection (highlighting the new members when asked).
    void addToViewSelection(const KvLmSelectionSetPtr& set, bool highlight);

signals:
    void dbSg(KvLmDatabaseId id, BrowserItemType type);
    void modelSg(KvLmModelId id, BrowserItemType type);
    void linetypeSg(KvLmLinetypeId id, BrowserItemType type);
    void textStyleSg(KvLmTextStyleId id, BrowserItemType type);
    void rasterImgSg(KvLmRasterImageId id, BrowserItemType type);
    void blockSg(KvLmBlockId id, BrowserItemType type);
    void layerSg(KvLmLayerId id, BrowserItemType type);
    void entitySg(KvLmEntityId id, BrowserItemType type);
    void geomSg(KvLmGeometryDataId id, BrowserItemType type);
    void subGeomSg(KvLmGeometryDataId id, BrowserItemType type, uint32_t index);
    void deviceSg(KvLmGsDeviceId id, BrowserItemType type);
    void viewSg(KvLmGsViewId id, BrowserItemType type);
    void materialSg(KvLmMaterialId id, BrowserItemType type);
    void backgroundSg(KvLmGsViewBackgroundId id, BrowserItemType type);
    void modelsFoldSg(int countOfChild, BrowserItemType type);
    void materialsFoldSg(int countOfChild, BrowserItemType type);
    void linetypesFoldSg(int countOfChild, BrowserItemType type);
    void txtStylesFoldSg(int countOfChild, BrowserItemType type);
    void imagesFoldSg(int countOfChild, BrowserItemType type);
    void blocksFoldSg(int countOfChild, BrowserItemType type);
    void layersFoldSg(int countOfChild, BrowserItemType type);
    void devicesFoldSg(int countOfChild, BrowserItemType type);
    void backgroundsFoldSg(int countOfChild, BrowserItemType type);
    void regenSg();
    void showSelectedInfo(KvLmSelectionSetPtr pSSet, BrowserItemType type);
    void showEntityInfo(KvLmEntityId entityId, BrowserItemType type);
    void dbChangedSg(KvLmDatabaseId databasrId, const KvString& sFileName);
    void enableObjectNativePropertiesSg(bool bEnable);
    void chngeCurHandleSg(uint64_t dbHandle);
    void enableOrreryPropertiesTabSg(bool bEnabled);
    void setEmptySg();
    void releaseSelectionSetSg();
    void setNeedActionsWithModelSg(bool bNeed);

public slots:
    virtual void resetBrowserSl();
    virtual void browserItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) = 0;
    virtual void selectSl(const KvLmSelectionSetPtr& pSSet, bool isMultiselect,
                          bool bNeedUnhighlight, const KvLmModelId& modelId) = 0;
    /// A selection made in the view: merged into the view's set with Ctrl, else replacing it;
    /// the tree then selects the items of what the view's set holds, as for a click.
    void selectMultipleSl(const KvLmSelectionSetPtr& pSSet, bool isMultiselect,
                          bool bForceClearSelected);
    virtual void filterDependentGeometry() {}
    virtual void updateTreeStyle() {}

protected slots:
    void keepViewItemSelection();

protected:
    /// Connects the view's signals to the slots this explorer has (by name; a slot the class
    /// does not declare gives no connection).
    virtual void connectView(KvLmUIBaseView* view);
    /// Makes the root item selected and current (through browserItemChanged).
    void makeRootCurrent();
    /// Selects (and lists in the view's selected tree items) the items of the set's members
    /// that the tree has, expanding it on the way; announces nothing.
    virtual void revealSelectedItems(const KvLmSelectionSetPtr& set) { (void)set; }
    /// Frees the records of the item and of every item below it, each once.
    static void freeRecords(QTreeWidgetItem* item);
    /// Runs the step `f`, catching every error (a toolkit error such as a null object, a wrong
    /// class or a bad index; memory; anything else): the step ends and the viewer goes on, and
    /// the user is told, through the prompts, that the explorer could not `what` (a verb phrase,
    /// "fill the tree") and why.
    template <class F>
    void guarded(const char* what, F&& f);
    /// The warning of a step that failed with `error`: "The object explorer could not WHAT.",
    /// then the error's own text.
    void reportFailure(const char* what, const std::exception_ptr& error);

    QWidget* m_mainWindow = nullptr;
    QTreeWidgetItem* m_rootItem = nullptr;
    KvLmDatabaseId m_databaseId;
    bool m_empty = true;
    bool m_isolateHidePerSession = true;
    std::vector<QIcon> m_icons;
    QPointer<KvLmUIBaseView> m_view;
    bool m_singlePropertiesPanel = false;
};

template <class F>
void KvLmUIBaseObjectExplorer::guarded(const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        reportFailure(what, std::current_exception());
    }
}

Q_DECLARE_METATYPE(KvRxModelTreeBaseNodePtr)
Q_DECLARE_METATYPE(KvLmDatabaseId)
Q_DECLARE_METATYPE(KvLmEntityId)
Q_DECLARE_METATYPE(KvLmGeometryDataId)
Q_DECLARE_METATYPE(KvString)
