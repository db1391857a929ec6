// KvLmUIOrreryObjectProperties: the scene-object panel: the chosen object's id and kind, the
// rebuild that dispatches to the page of the kind, and collisions from the collide tool.
#pragma once

#include <ViewerProperties/ViewerPropertiesExport.h>

#include <ViewerProperties/KvLmUIBaseObjectProperties.h>

#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <QColor>
#include <QIcon>
#include <QList>

class VIEWERPROPERTIES_EXPORT KvLmUIOrreryObjectProperties : public KvLmUIBaseObjectProperties {
    Q_OBJECT
public:
    explicit KvLmUIOrreryObjectProperties(QWidget* parent = nullptr);
    ~KvLmUIOrreryObjectProperties() override;

    using KvLmUIBaseObjectProperties::setKvLmObject;
    void setKvLmObject(KvLmDatabaseId id, BrowserItemType type) override;
    void setKvLmObject(KvLmModelId id, BrowserItemType type) override;
    void setKvLmObject(KvLmLinetypeId id, BrowserItemType type) override;
    void setKvLmObject(KvLmTextStyleId id, BrowserItemType type) override;
    void setKvLmObject(KvLmRasterImageId id, BrowserItemType type) override;
    void setKvLmObject(KvLmBlockId id, BrowserItemType type) override;
    void setKvLmObject(KvLmLayerId id, BrowserItemType type) override;
    void setKvLmObject(KvLmEntityId id, BrowserItemType type) override;
    void setKvLmObject(KvLmGeometryDataId id, BrowserItemType type) override;
    void setKvLmObject(KvLmGeometryDataId id, BrowserItemType type, uint32_t index) override;
    void setKvLmObject(KvLmGsDeviceId id, BrowserItemType type) override;
    void setKvLmObject(KvLmGsViewId id, BrowserItemType type) override;
    void setKvLmObject(KvLmMaterialId id, BrowserItemType type) override;
    void setKvLmObject(KvLmGsViewBackgroundId id, BrowserItemType type) override;
    void setKvLmObject(int count, BrowserItemType type) override;
    void setKvLmObject(KvLmSelectionSetPtr set, BrowserItemType type) override;
    void setKvLmObject(KvRxModelTreeBaseNodePtr node, BrowserItemType type) override;
    void setKvLmObject(KvLmGeometryDataId id) override;
    void onDatabaseChanged(KvLmDatabaseId id, const KvString& fileName) override;

    bool beginUpdate(QSize& size) override;
    void endUpdate(const QSize& size) override;
    void restoreSize(const QSize& size) override;
    /// Nothing while collision results are shown; otherwise a new tree with the page of the
    /// current kind.
    void rebuildProperties() override;

    // The chosen object.
    bool readOnly() const { return m_readOnly; }
    BrowserItemType itemType() const { return m_itemType; }
    const KvLmDatabaseId& databaseId() const { return m_databaseId; }
    const KvLmModelId& modelId() const { return m_modelId; }
    const KvLmLinetypeId& linetypeId() const { return m_linetypeId; }
    const KvLmTextStyleId& textStyleId() const { return m_textStyleId; }
    const KvLmRasterImageId& rasterImageId() const { return m_rasterImageId; }
    const KvLmBlockId& blockId() const { return m_blockId; }
    const KvLmLayerId& layerId() const { return m_layerId; }
    const KvLmEntityId& entityId() const { return m_entityId; }
    const KvLmGeometryDataId& geometryId() const { return m_geometryId; }
    const KvLmGsDeviceId& deviceId() const { return m_deviceId; }
    const KvLmGsViewId& viewId() const { return m_viewId; }
    const KvLmMaterialId& materialId() const { return m_materialId; }
    const KvLmGsViewBackgroundId& backgroundId() const { return m_backgroundId; }
    const KvRxModelTreeBaseNodePtr& treeNode() const { return m_treeNode; }
    const KvLmSelectionSetPtr& selectionSet() const { return m_selectionSet; }
    int itemCount() const { return m_itemCount; }
    const std::vector<uint32_t>& subGeometryIndices() const { return m_subGeometryIndices; }
    const QList<QWidget*>& shownTrees() const { return m_shownTrees; }

    // Page builders; the pages come with the property-page work and leave the tree empty here.
    void fillDatabaseProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillEntityProperties(QTreeWidget* tree, QTreeWidgetItem* parent, int level);
    void fillGeometryProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillSubGeometryInfo(QTreeWidgetItem* item);
    void fillFolderProperties(QTreeWidget* tree, QTreeWidgetItem* parent);

signals:
    void updateViewer();
    void regenViewer();
    void dbChangedSg(KvLmDatabaseId databasrId, const KvString& sFileName);
    void enableObjectNativePropertiesSg(bool bEnable);
    void chngeCurHandleSg(uint64_t dbHandle);
    void chngeCurHandleSg(const KvLmMHBTreeNodePtr& pTvNode);
    void geomNativeSg(const KvLmGeometryDataId& geomId);
    void setNativePropertiesActiveSg();
    void setEmptySg();

public slots:
    void regen();
    void updateWidget();
    void updateWidagetWithInvalidate();
    void onEnableOrreryPropertiesTab();
    void onDraggerCollideSl(const KvLmCollidedResultPtr& pWho,
                            const KvLmCollidedResultPtr& pWithWhom);
    void onSetEmpty() override;
    bool emitNativeSg(uint64_t handle);
    bool emitNativeSg(const KvLmGeometryDataId& id);
    void showMatrix();

private:
    void forgetSelection();
    void buildPage(QTreeWidget* tree);
    void buildNodePage(QTreeWidget* tree);

    bool m_readOnly = true;
    KvLmDatabaseId m_databaseId;
    KvLmModelId m_modelId;
    KvLmLinetypeId m_linetypeId;
    KvLmTextStyleId m_textStyleId;
    KvLmRasterImageId m_rasterImageId;
    KvLmBlockId m_blockId;
    KvLmLayerId m_layerId;
    KvLmEntityId m_entityId;
    KvLmGeometryDataId m_geometryId;
    KvLmGsDeviceId m_deviceId;
    KvLmGsViewId m_viewId;
    KvLmMaterialId m_materialId;
    KvLmGsViewBackgroundId m_backgroundId;
    KvRxModelTreeBaseNodePtr m_treeNode;
    BrowserItemType m_itemType = 0;
    QList<QWidget*> m_shownTrees;
    std::vector<uint32_t> m_subGeometryIndices;
    KvGeMatrix3d m_currentMatrix;
    int m_itemCount = 0;
    KvLmSelectionSetPtr m_selectionSet;
    const uint32_t* m_devicePalette = nullptr;
    QIcon m_applyIcon;
    QColor m_unsetRowColor{140, 146, 192, 255};
};
