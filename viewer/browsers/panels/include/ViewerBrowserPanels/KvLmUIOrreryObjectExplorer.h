// KvLmUIOrreryObjectExplorer: the scene database of the active view by category: a "Database"
// root with one folder per category, created lazily; choosing an item announces it and selects
// it in the view.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <ViewerBrowserPanels/KvLmUIBaseObjectExplorer.h>

#include <LM_Orrery/KvLmCollision.h>

class VIEWERBROWSERPANELS_EXPORT KvLmUIOrreryObjectExplorer : public KvLmUIBaseObjectExplorer {
    Q_OBJECT
public:
    explicit KvLmUIOrreryObjectExplorer(QWidget* parent = nullptr);
    ~KvLmUIOrreryObjectExplorer() override;

    /// Rebuilds the tree for the database; false without a view or for a null id.
    bool fillFromDatabase(KvLmDatabaseId id) override;
    void clearExplorer() override;
    /// Attaches a view as setView does (the collide tool's main-window road still reaches the
    /// explorer through setActiveView).
    void setActiveView(KvLmUIBaseView* view) { setView(view); }
    KvLmUIBaseView* activeView() const { return m_view; }
    QTreeWidgetItem* modelsFolderItem() const { return m_modelsFolderItem; }
    QTreeWidgetItem* blocksFolderItem() const { return m_blocksFolderItem; }
    /// The source-file handle stored on an object under "ExGsOrreryDevice": its first 8 bytes
    /// as a signed 64-bit number; -1 without one (or with fewer than 8 bytes).
    static int64_t nativeHandleOf(const KvLmObject* object, const KvLmDatabaseId& db);
    /// Whether the object behind the item can no longer be opened.
    static bool isStaleItem(const QTreeWidgetItem* item);
    /// The geometry kind names, "Undefinied" for 0.
    static QString geometryTypeName(int type);

signals:
    void onDraggerCollideSg(const KvLmCollidedResultPtr& pWho,
                            const KvLmCollidedResultPtr& pWithWhom);
    void clearCollisionResultsSg();

public slots:
    void browserItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) override;
    void browserItemExpanded(QTreeWidgetItem* current);
    void selectSl(const KvLmSelectionSetPtr& pSSet, bool isMultiselect, bool bNeedUnhighlight,
                  const KvLmModelId& modelId) override;
    void deleteSelectedSl(const KvLmModelId& modelId);
    void onDraggerCollideSl(const KvLmCollidedResultPtr& pWho,
                            const KvLmCollidedResultPtr& pWithWhom);
    void onClearCollisionResultsSl();
    /// Lists an entity added to a model after the model's entities were listed (nothing when
    /// they are not listed yet: they are read when the model opens).
    void addEntityItemSl(const KvLmEntityId& entity);
    /// Makes the root current again, then greys the entities that are hidden now.
    void resetBrowserSl() override;
    /// The view ended an isolation: the hidden marks follow.
    void unIsolateSl();

protected:
    void revealSelectedItems(const KvLmSelectionSetPtr& set) override;

private slots:
    void createContextMenu(const QPoint& pos);
    void isolateAction();
    void hideAction();
    void unisolateAction();
    /// Shows again the view's selection and the entity of the item the menu was opened on.
    void unhideAction();

private:
    /// The record the sending menu action carries.
    BrowserItemData* actionRecord() const;
    void isolateOrHide(bool hide);
    /// The folder expanded and the item of the model (block) below it expanded; null without.
    QTreeWidgetItem* expandedChild(QTreeWidgetItem* folder, const KvLmModelId& model);
    QTreeWidgetItem* expandedBlock(const KvLmBlockId& block);
    /// Deletes the geometry a level-2 member names, from the tree and from its entity.
    void deleteGeometryItem(BrowserItemData* modelRecord, const KvLmSelectionItem& member);
    /// What the panel is told about one revealed member of a selection from the view.
    void announceSelected(const KvLmSelectionSetIterator& it, int32_t level, bool fresh);
    /// Drops the cached extents and asks the device to update.
    void refreshAfterVisibility();
    /// Greys the listed entities that the model's isolate and hide state does not show (and
    /// what is listed below them); the others get the tree's colour back.
    void markHiddenEntities();
    void markHiddenEntities(BrowserItemData* record);
    void expandItem(QTreeWidgetItem* item);
    void expandDevicesFolder(QTreeWidgetItem* item, const KvLmDatabasePtr& db);
    void expandDevice(QTreeWidgetItem* item, BrowserItemData* d);
    void expandModelsFolder(QTreeWidgetItem* item, BrowserItemData* d, const KvLmDatabasePtr& db);
    void expandModel(QTreeWidgetItem* item, BrowserItemData* d);
    void expandBlocksFolder(QTreeWidgetItem* item, BrowserItemData* d, const KvLmDatabasePtr& db);
    void expandBlock(QTreeWidgetItem* item, BrowserItemData* d);
    void expandEntity(QTreeWidgetItem* item, BrowserItemData* d);
    void expandGeometry(QTreeWidgetItem* item, BrowserItemData* d);

    void addFolders(QTreeWidgetItem* root);
    void addEntityItems(QTreeWidgetItem* parent, BrowserItemData* record, KvLmEntityIterator it);
    void addGeometryItems(QTreeWidgetItem* parent, BrowserItemData* record,
                          KvLmGeometryIterator it);
    void removeStaleItem(QTreeWidgetItem* item);
    void selectEntityInView(const KvLmEntityId& entity);
    void selectGeometryInView(const KvLmGeometryDataId& geometry);
    QTreeWidgetItem* revealEntity(const KvLmEntityId& entity);
    /// The block item's entity of a level-1 member (an entity inside an insert).
    QTreeWidgetItem* revealNestedEntity(const KvLmSelectionSetIterator& it, bool isMultiselect);
    /// The item of a member at the set's level (its geometry's item at the geometry levels,
    /// else its entity's), revealed; null when the tree has none. `skip` is set for a light.
    QTreeWidgetItem* revealMember(const KvLmSelectionSetIterator& it, int32_t level,
                                  bool isMultiselect, bool& skip);

    QTreeWidgetItem* m_modelsFolderItem = nullptr;
    QTreeWidgetItem* m_blocksFolderItem = nullptr;
};
