// KvLmUIOrreryObjectProperties: the scene-object panel: the chosen object's id and kind, the
// rebuild that dispatches to the page of the kind, and collisions from the collide tool.
#pragma once

#include <ViewerProperties/ViewerPropertiesExport.h>

#include <ViewerProperties/KvLmUIBaseObjectProperties.h>

#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <BK_Ge/KvGePoint2d.h>

#include <QColor>
#include <QIcon>
#include <QList>

#include <map>
#include <utility>
#include <vector>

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

    const QIcon& applyIcon() const { return m_applyIcon; }
    const QColor& unsetRowColor() const { return m_unsetRowColor; }
    /// The palette of the device page last built (a copy the panel owns).
    const std::vector<uint32_t>& devicePalette() const { return m_devicePalette; }
    /// Read-only mode is the panel's state for good; tests clear it to drive the edit slots.
    void setReadOnlyForTest(bool readOnly) { m_readOnly = readOnly; }

    // Page builders. The entity, geometry and sub-geometry pages belong to the entity panel
    // work and leave the tree empty here.
    void fillDatabaseProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillEntityProperties(QTreeWidget* tree, QTreeWidgetItem* parent, int level);
    void fillGeometryProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillSubGeometryInfo(QTreeWidgetItem* item);
    void fillFolderProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillSelectionSetProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillDeviceProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillModelProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillBlockProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillLayerProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillLinetypeProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillTextStyleProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillBackgroundProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillRasterImageProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillMaterialProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillViewProperties(QTreeWidget* tree, QTreeWidgetItem* parent);

    /// Where the "..." buttons of a matrix section write: the shown object's own matrix or one
    /// map of the shown material.
    enum MatrixTarget { kObjectMatrix = 0, kDiffuseMap = 1, kOpacityMap = 2, kBumpMap = 3 };
    /// Rows of a matrix under the section item; each "..." button keeps its own matrix and
    /// target.
    void addModelingMatrixSection(QTreeWidget* tree, QTreeWidgetItem* item,
                                  const KvGeMatrix3d& matrix, MatrixTarget target);
    /// The matrix a "..." button shows (identity for an unknown button).
    KvGeMatrix3d sectionMatrix(const QObject* button) const;
    /// The per-item editor of a 2D point array: one point row per element whose apply button
    /// records a pending edit; modal, with a cancellable progress while it fills.
    void showArrayItemsDialog(const std::vector<KvGePoint2d>& points, const QString& title);
    /// Writes the pending edits into `target` (indices beyond it are dropped) and empties them;
    /// false when there were none.
    bool applyPendingArrayEdits(std::vector<KvGePoint2d>& target);
    const std::vector<std::pair<KvGePoint2d, uint32_t>>& pendingArrayEdits() const {
        return m_pendingArrayEdits;
    }
    /// Writes a matrix to a section's target; true when something was written.
    bool writeMatrixToObject(const KvGeMatrix3d& matrix, MatrixTarget target);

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

private slots:
    void onArrayValueChanged();
    void databaseShowStatistic();
    void deviceBgColor(KvLmColorDef color);
    void devicePointLineWeightConfiguration(int val);
    void deviceLineCapStyleLineWeightConfiguration(const QString& text);
    void deviceLineJoinStyleLineWeightConfiguration(const QString& text);
    void deviceChangePalette();
    void showPaletteIndexes();
    void modelShowStatistic();
    void modelSelectabilitySl(const QString& txt);
    void sectionableSl(int state);
    void blockSelectabilitySl(const QString& txt);
    void blockShowStatistic();
    void layerColor(KvLmColorDef color);
    void layerLineWeight();
    void layerTransparency();
    void layerVisibility(int state);
    void layerMaterial(const QString& text);
    void layerIsByBlock(int state);
    void linetypeScaledToFit(int state);
    void linetypeElText();
    void linetypeElSize();
    void linetypeElOffset();
    void linetypeElRotation();
    void linetypeElScale();
    void linetypeElTxtStyle(const QString& text);
    void linetypeElUCSOrient(int state);
    void linetypeElUpRight(int state);
    void txtStyleAlign(int index);
    void txtStyleBackwards(int state);
    void txtStyleFontBold(int state);
    void txtStyleFontItalic(int state);
    void txtStyleObAngle();
    void txtStyleShapeStatus(int state);
    void txtStyleUpsideDown(int state);
    void txtStyleVertical(int state);
    void txtStyleSize();
    void txtStyleWidthFact();
    void txtStyleUnderlined(int state);
    void txtStyleOverlined(int state);
    void txtStyleStriked(int state);
    void bgSolidColor(KvLmColorDef color);
    void bgTopColor(KvLmColorDef color);
    void bgMiddleColor(KvLmColorDef color);
    void bgBottomColor(KvLmColorDef color);
    void bgHorizon();
    void bgHeight();
    void bgRotation();
    void bgFitToScreen(int state);
    void bgMaintainAspectRatio(int state);
    void bgUseTiling(int state);
    void bgXOffset();
    void bgYOffset();
    void bgXScale();
    void bgYScale();
    void showImagePalette();
    void materialOpacity();
    void materialColorAmbient(KvLmColorDef color);
    void materialAmbientMethod(const QString& text);
    void materialAmbientFactor();
    void materialDiffuseMethod(const QString& text);
    void materialColorDiffuse(KvLmColorDef color);
    void materialDiffuseFactor();
    void materialEmissionMethod(const QString& text);
    void materialColorEmission(KvLmColorDef color);
    void materialEmissionFactor();
    void materialSecondaryAmbientMethod(const QString& text);
    void materialColorSecondaryAmbient(KvLmColorDef color);
    void materialSecondaryAmbientFactor();
    void materialSecondaryDiffuseMethod(const QString& text);
    void materialColorSecondaryDiffuse(KvLmColorDef color);
    void materialSecondaryDiffuseFactor();
    void materialSecondarySpecularMethod(const QString& text);
    void materialColorSecondarySpecular(KvLmColorDef color);
    void materialSecondarySpecularFactor();
    void materialSecondaryOpacity();
    void materialSupportNonTextureMode(int ind);
    void materialMapBlendFact();
    void materialMapUTil(const QString& text);
    void materialMapVTil(const QString& text);
    void materialOpacityMapBlendFact();
    void materialOpacityMapUTil(const QString& text);
    void materialOpacityMapVTil(const QString& text);
    void materialBumpMapBlendFact();
    void materialBumpMapUTil(const QString& text);
    void materialBumpMapVTil(const QString& text);
    void materialSpecMethod(const QString& text);
    void materialColorSpec(KvLmColorDef color);
    void materialSpecFactor();
    void materialSpecGlossFactor();
    void viewMode(const QString& text);
    void visualStyle(const QString& text);
    void viewIsPersp(int state);
    void viewLensLenght();
    void viewDefaultLight(int state);
    void viewDefLightType(const QString& text);
    void viewAmbLightColor(KvLmColorDef color);
    void viewLineweightMode(const QString& text);
    void viewLineweightScale();
    void viewSetViewport();
    void viewSetViewportRelative();
    void showViewLayers();
    void viewHideShowLayer(int state);
    void viewBackground(const QString& text);
    void saveCameraView();
    void userDefLightDirection();
    void defLightInt();
    void defLightColor(KvLmColorDef color);

private:
    struct MatrixSection {
        KvGeMatrix3d matrix;
        MatrixTarget target = kObjectMatrix;
    };
    void forgetSelection();
    void emitNativeHandle(const KvLmObject* object);
    void runStatisticDialog(QList<QWidget*> groups, const QString& title);
    void showGeometryStatistic(const KvLmGeometryStatistic& st, const QString& emptyTitle,
                               const QString& emptyText, const QString& sizeCaption,
                               const QString& sizeRowCaption, const QString& title);
    void addMaterialMapSection(QTreeWidget* tree, QTreeWidgetItem* item, const KvLmMaterialMap& map,
                               const QString& name);
    void fillLinetypeElementProperties(QTreeWidget* tree, QTreeWidgetItem* item,
                                       const KvLmLinetypeElement& element, int index);
    /// Runs a dialog through the prompts and deletes it.
    int runDialog(QDialog* dialog);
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
    std::vector<uint32_t> m_devicePalette;
    std::map<const QObject*, MatrixSection> m_matrixSections;
    std::vector<std::pair<KvGePoint2d, uint32_t>> m_pendingArrayEdits;
    QIcon m_applyIcon;
    QColor m_unsetRowColor{140, 146, 192, 255};
};
