// KvLmUIOrreryObjectProperties: the scene-object panel: the chosen object's id and kind, the
// rebuild that dispatches to the page of the kind, the pages and their edit slots, and
// collisions from the collide tool.
//
// The scratch lists of the entity and geometry pages, one per role (KvLmUIItemLists, held in
// m_lists). The names the page families use for them:
//   pointList                          -> points
//   point2dList, mappingCoords         -> points2d
//   vectorList, normalVectors          -> vectors
//   doubleList, doubleValues           -> doubles
//   nameList, pendingNames             -> names
//   colorList, colorDefs               -> colors
//   layerList, layerDefs               -> layers
//   linetypeList, linetypeDefs         -> linetypes
//   visibilityList, visibilityDefs     -> visibilities
//   mapperList, mapperDefs             -> mappers
//   materialList, materialDefs         -> materials
//   transparencyList, transparencyDefs -> transparencies
//   fillOriginList                     -> fillOrigins
//   fillDirectionList                  -> fillDirections
//   vertexColorList, vertexColors      -> vertexColors
//   faceFillPattern, hatchPattern      -> faceFillPattern
//   itemCount                          -> itemCount
//   indexList, faceList                -> m_subGeometryIndices (32-bit entries; face lists keep
//                                         their signed values in the same bits)
// The selected face, edge or vertex index is kept apart (m_selectedSubIndex), so a second
// rebuild of one selection shows the same page. Other names:
//   readOnly, readOnlyMode             -> m_readOnly
//   dimmedColor, defaultValueTextColor -> m_unsetRowColor
//   currentEntityId / GeometryId / ... -> m_entityId / m_geometryId / ...
//   shellToolkitOpen, toolkitDialogOpen        -> m_shellToolkitOpen
//   shellToolkitModified, toolkitShellChanged  -> m_shellToolkitModified
//   shellToolkitOrientationEdit, orientationEdit -> m_shellToolkitOrientationEdit
//   shellToolkitFixButton, fixOrientationButton  -> m_shellToolkitFixButton
//   XyzItemRecord                      -> KvLmUIXyzItemRecord
//   MapperItemRecord                   -> KvLmUIMapperEntry
#pragma once

#include <ViewerProperties/ViewerPropertiesExport.h>

#include <ViewerProperties/KvLmUIBaseObjectProperties.h>
#include <ViewerProperties/KvLmUIItemLists.h>

#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <BK_Gi/KvGiShellToolkit.h>

#include <BK_Ge/KvGePoint2d.h>

#include <QCheckBox>
#include <QColor>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class KvLmFacetedData;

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
    /// For a tool that prints the pages and never shows the panel: each page is built as rows
    /// read as text (KvLmUITextRows), which read as the shown rows do at a fraction of the cost.
    void setRowsReadAsText(bool asText) { m_rowsReadAsText = asText; }
    bool rowsReadAsText() const { return m_rowsReadAsText; }

    // Page builders.
    void fillDatabaseProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    /// The entity page (inserts, lights and cameras get their own); with `subEntity` the page
    /// of a sub-entity geometry under its item.
    void fillEntityProperties(QTreeWidget* tree, QTreeWidgetItem* parent, bool subEntity);
    /// The page of the geometry's kind, then "Common properties" (not for sub-entities).
    void fillGeometryProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    /// The rows of the selected face, edge or vertex under the title item.
    void fillSubGeometryInfo(QTreeWidgetItem* item);
    void fillGeometryCommonProperties(QTreeWidget* tree, KvLmGeometryDataPtr& geometry);
    void addMapperSection(QTreeWidget* tree, QTreeWidgetItem* item, const KvLmMapperDef& mapper);
    void fillInsertProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillInsertGeometryProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                      KvLmInsertDataPtr& data);
    void fillLightProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillCameraProperties(QTreeWidget* tree, QTreeWidgetItem* parent);
    void fillPolylineProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                KvLmPolylineDataPtr& data);
    void fillPolygonProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                               KvLmPolygonDataPtr& data);
    void fillCircleProperties(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmCircleDataPtr& data);
    void fillCircleArcProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                 KvLmCircleArcDataPtr& data);
    void fillCircleWedgeProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                   KvLmCircleWedgeDataPtr& data);
    void fillEllipseProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                               KvLmEllipseDataPtr& data);
    void fillEllipticArcProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                   KvLmEllipticArcDataPtr& data);
    void fillNurbsProperties(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmNurbsDataPtr& data);
    void fillSphereProperties(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmSphereDataPtr& data);
    void fillCylinderProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                KvLmCylinderDataPtr& data);
    void fillBoxProperties(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmBoxDataPtr& data);
    void fillBrepProperties(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmBrepDataPtr& data);
    void fillGridProperties(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmGridDataPtr& data);
    void fillInfiniteLineProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                    KvLmInfiniteLineDataPtr& data);
    void fillShellProperties(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmShellDataPtr& data);
    void fillMeshProperties(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmMeshDataPtr& data);
    void fillTextProperties(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmTextDataPtr& data);
    void fillRasterImageDataProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                       KvLmRasterImageDataPtr& data);
    void fillPointCloudProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                  KvLmPointCloudDataPtr& data);
    void fillRcsPointCloudProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                     KvLmRcsPointCloudDataPtr& data);
    void fillProgressiveMeshProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                       KvLmProgressiveMeshDataPtr& data);
    void fillColoredShapeProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                    KvLmColoredShapeDataPtr& data);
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

    /// Where the "..." buttons of a matrix section write: the shown object's own matrix, one
    /// map of the shown material, or the transform of the shown entity's mapper.
    enum MatrixTarget {
        kObjectMatrix = 0,
        kDiffuseMap = 1,
        kOpacityMap = 2,
        kBumpMap = 3,
        kMapperMatrix = 4
    };
    /// Rows of a matrix under the section item; each "..." button keeps its own matrix and
    /// target.
    void addModelingMatrixSection(QTreeWidget* tree, QTreeWidgetItem* item,
                                  const KvGeMatrix3d& matrix, MatrixTarget target);
    /// The matrix a "..." button shows (identity for an unknown button).
    KvGeMatrix3d sectionMatrix(const QObject* button) const;
    /// The per-item editor of a 2D point array: one point row per element whose apply button
    /// records a pending edit; modal, with a cancellable progress while it fills. The dialog's
    /// result; -1 when it was not shown.
    int showArrayItemsDialog(const std::vector<KvGePoint2d>& points, const QString& title);
    /// Writes the pending edits into `target` (indices beyond it are dropped) and empties them;
    /// false when there were none.
    bool applyPendingArrayEdits(std::vector<KvGePoint2d>& target);
    const std::vector<std::pair<KvGePoint2d, uint32_t>>& pendingArrayEdits() const {
        return m_pendingArrayEdits;
    }
    /// Writes a matrix to a section's target; true when something was written.
    bool writeMatrixToObject(const KvGeMatrix3d& matrix, MatrixTarget target);

    // The entity and geometry pages' state.
    /// The per-item scratch lists (see the file comment for the names they go by).
    KvLmUIItemLists& itemLists() { return m_lists; }
    const KvLmUIItemLists& itemLists() const { return m_lists; }
    /// The face, edge or vertex index of the selection (none for other selections).
    std::optional<uint32_t> selectedSubIndex() const { return m_selectedSubIndex; }
    /// The entity or sub-entity of the selection, opened in the mode (null for other kinds).
    KvLmEntityPtr openCurrentEntity(int32_t mode) const;
    /// Opens the shown entity for write and runs `edit` on it; a repaint when it says so.
    template <class Edit>
    void editCurrentEntity(Edit edit);
    /// The panel's shell display settings shared by every entity it shows.
    double entityNormalsLength() const { return m_entityNormalsLength; }
    const KvLmRGBColorDef& entityNormalsColor() const { return m_entityNormalsColor; }
    uint8_t entitySharpEdgesLineweight() const { return m_entitySharpEdgesLineweight; }
    const KvLmRGBColorDef& entitySharpEdgesColor() const { return m_entitySharpEdgesColor; }
    QLineEdit* pmVertexCountEdit() const { return m_pmVertexCountEdit; }
    QLineEdit* pmFaceCountEdit() const { return m_pmFaceCountEdit; }
    bool pmCountEditsValid() const { return m_pmCountEditsValid; }
    /// The five default tests of the entity page: every part's value of the attribute is of
    /// kind 0 (false when nothing is open).
    bool isColorDefault() const;
    bool isLayerDefault() const;
    bool isLinetypeDefault() const;
    bool isLineweightDefault() const;
    bool isTransparencyDefault() const;
    /// Writes a layer or linetype found by name for the parts of the current entity; see the
    /// slot of the same name. Nothing when no entity is open.
    void setEntityLayerByName(const QString& name, int32_t parts);
    void setEntityLinetypeByName(const QString& name, int32_t parts);
    /// Shows one problem through the prompts (a warning box titled "Properties").
    void reportProblem(const QString& text);
    /// Runs a slot's body: a toolkit, platform or memory error ends it and is shown once.
    void guarded(const std::function<void()>& body);
    /// Runs `body` on the object `open` opens for write from `id`, unless `id` is null (an
    /// object that does not open raises the toolkit's error); errors end up in guarded().
    template <class Id, class Open, class Body>
    void withOpened(const Id& id, Open open, Body body) {
        guarded([&] {
            if (id.isNull())
                return;
            auto data = open(id);
            body(data.checked());
        });
    }
    /// The edit slots of the insert, light and camera pages: `body` on the shown entity.
    template <class Body>
    void editInsert(Body body) {
        withOpened(
            m_entityId, [](const KvLmEntityId& id) { return id.openObjectAsInsert(1); }, body);
    }
    template <class Body>
    void editLight(Body body) {
        withOpened(
            m_entityId, [](const KvLmEntityId& id) { return id.openObjectAsLight(1); }, body);
    }
    /// A light's record property (attenuation, shadow parameters): read, changed by `change`,
    /// written back and a repaint, unless `change` refuses it (false).
    template <class Get, class Set, class Change>
    void editLightRecord(Get get, Set set, Change change) {
        editLight([&](auto* d) {
            auto r = (d->*get)();
            if (!change(r))
                return;
            (d->*set)(r);
            emit updateViewer();
        });
    }
    template <class Body>
    void editCamera(Body body) {
        withOpened(
            m_entityId, [](const KvLmEntityId& id) { return id.openObjectAsCamera(1); }, body);
    }

    /// The option and dump rows of the shell toolkit dialog (`useRay`: the shell has neither
    /// sharp nor singular edges, so its orientation is judged and repaired by rays).
    Q_INVOKABLE void generateShellToolkitDump(QTreeWidget* tree, bool useRay);
    /// The toolkit of the shell toolkit dialog that runs (null when none runs). A toolkit set
    /// before a dialog opens is the one it uses.
    const KvGiShellToolkitPtr& shellToolkit() const { return m_shellToolkit; }
    void setShellToolkit(const KvGiShellToolkitPtr& toolkit) { m_shellToolkit = toolkit; }
    bool shellToolkitOpen() const { return m_shellToolkitOpen; }
    bool shellToolkitModified() const { return m_shellToolkitModified; }
    /// The rows of the list dialog that runs (its records), for tests and tools.
    const std::vector<KvLmUIXyzItemRecord>* xyzRecords() const { return m_xyzRecords; }

signals:
    /// An edit was written into the scene: the views are repainted.
    void updateViewer();
    void regenViewer();
    /// What the views show changed without an edit of the scene (the explorer's isolate,
    /// hide and unhide): the views are repainted.
    void repaintViewer();
    void dbChangedSg(KvLmDatabaseId databasrId, const KvString& sFileName);
    void enableObjectNativePropertiesSg(bool bEnable);
    void chngeCurHandleSg(uint64_t dbHandle);
    void chngeCurHandleSg(const KvLmMHBTreeNodePtr& pTvNode);
    void geomNativeSg(const KvLmGeometryDataId& geomId);
    void setNativePropertiesActiveSg();
    void setEmptySg();
    /// An entity the panel added to a model (the shell toolkit's dump).
    void entityAddedSg(const KvLmEntityId& entity);

public slots:
    // The per-item list dialogs behind the pages' "..." buttons. Each asks before it builds
    // 500 rows or more, builds its rows under a cancellable progress, runs modally and writes
    // what was edited when it is accepted (the faces and number dialogs write each applied row
    // at once); after an accepted write the viewer is asked to repaint.
    void showDefColors();
    void showDefLayers();
    void showDefLinetypes();
    void showDefVisibilities();
    void showFaces();
    void showFacesMaterials();
    void showFacesTransparencies();
    void showPoints();
    void showPoints2d();
    void showVectors();
    void showVertexNormals();
    void showVertexColors();
    void showMappers();
    void showDoubleValues();
    void setPoints();
    void setDoubleValue();
    void showEntityColors();
    void showEntityLayers();
    void showEntityLinetypes();
    void showEntityLinetypeScale();
    void showEntityLineweights();
    void showEntityTransparency();
    void showEntityVisibilities();
    void showGeomColors();
    void onFaceDetailsClicked();
    void writeAutoTrToMapper(const QString& text);
    void writeProjToMapper(const QString& text);
    /// The shell toolkit dialog of the shown shell: on OK after a repair or a triangulation the
    /// repaired shell is written back.
    void showShellToolkit();
    /// The shell toolkit dialog over every shell of the shown entity; writes nothing back.
    void showShellToolkitEntity();
    void triangulateFaces();

    // Row editors of the list dialogs: each reads its row's "index" from the sender.
    void writeDefColor(const KvLmColorDef& color);
    void writeDefLayer(const QString& text);
    void writeDefLinetype(const QString& text);
    void writeDefVisibility(int state);
    void writeDefMaterial(const QString& text);
    void writeDefTransparency();
    void setFace();
    void xyzItemExpanded(QTreeWidgetItem* item);
    void writePointsToArr();
    void writeVectorToArr();
    void setVColor();
    void showFaceFillPatternDlg();
    void onHatchPatternDetailsSubButtonClicked();
    void onHatchPatternLineDetailsClicked();
    /// The shell toolkit dialog's repair and dump.
    void fixFaceOrientation();
    void dumpToolkitData();
    /// The property tree's context menu ("ShellToolkit..." for a shell or an entity with
    /// shells).
    void onPropertyTreeContextMenu(const QPoint& pos);

    // Raster image, point cloud and progressive mesh pages.
    void rImgOrigin();
    void rImgWidth();
    void rImgHeight();
    void rImgBrightness();
    void rImgClipInverted(int state);
    void rImgContrast();
    void rImgFade();
    void pointCloudPointSize();
    void pointCloudUseSpatialTreeForSelection(int state);
    void rcsPointCloudPointSize();
    void pmSetLOD();
    void pmIgnoreFaceNormals(int state);
    void pmAutoLOD(const QString& text);
    void pmSetMinPixels();
    void pmSetMaxPixels();

    void regen();
    void updateWidget();
    void updateWidagetWithInvalidate();
    void onEnableOrreryPropertiesTab();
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

    // Entity page.
    void entityColor(const KvLmColorDef& color);
    void entityLineweight();
    void entityLineweightAll();
    void entityLineweightPolylines();
    void entityLineweightEdges();
    void entityLinetype(const QString& text);
    void entityLinetypeAll(const QString& text);
    void entityLinetypePolylines(const QString& text);
    void entityLinetypeEdges(const QString& text);
    void entityLinetypeScale();
    void entityLinetypeScaleAll();
    void entityLinetypeScalePolylines();
    void entityLinetypeScaleEdges();
    void entityTransparency();
    void entityTransparencyAll();
    void entityTransparencyPolylines();
    void entityTransparencyFaces();
    void entityTransparencyText();
    void entityLayer(const QString& text);
    void entityLayerAll(const QString& text);
    void entityLayerPolylines(const QString& text);
    void entityLayerEdges(const QString& text);
    void entityLayerFaces(const QString& text);
    void entityLayerVertices(const QString& text);
    void entityLayerText(const QString& text);
    void entityVisibility(int state);
    void entityVisibilityAll(int state);
    void entityVisibilityPolylines(int state);
    void entityVisibilityEdges(int state);
    void entityVisibilityFaces(int state);
    void entityVisibilityVertices(int state);
    void entityVisibilityText(int state);
    void entityAutoRegen(int state);
    void entityDispMode(int index);
    void entityTxtStyle(const QString& text);
    void entityMaterial(const QString& text);
    void entitySectionable(int state);
    void entityMapperAutoTr(const QString& text);
    void entityMapperProjection(const QString& text);
    void entityShowViewDependencies();
    void entitySetViewDependent(int state);
    void entitySelectabilitySl(const QString& text);
    void entityShellShowNormals(int state);
    void entityShellNormalsColor(const KvLmRGBColorDef& color);
    void entityShellNormalsLength();
    void entityShellShowSharpEdges(int state);
    void entityShellSharpEdgesLineweight();
    void entityShellSharpEdgesColor(const KvLmRGBColorDef& color);
    void entityShadowCast(int state);
    void entityShadowReceive(int state);
    void mapperItmExpanded(QTreeWidgetItem* item);

    // Common geometry section.
    void geomColor(const KvLmColorDef& color);
    void geomLayer(const QString& text);
    void geomLinetype(const QString& text);
    void geomLineweight();
    void geomTransparency();
    void geomVisibility(int state);
    void geomLinetypeScale();
    void geomDispMode(int index);

    // Insert, light and camera pages.
    void insertNormal();
    void insertPosition();
    void insertRotation();
    void insertScaleFact();
    void insertLineweight();
    void insertColor(const KvLmColorDef& color);
    void insertLayer(const QString& text);
    void insertLinetype(const QString& text);
    void insertVisibility(int state);
    void insertContentsSelectable(int state);
    void lightType(const QString& text);
    void lightFallAng();
    void lightHotspotAng();
    void lightIntens();
    void lightStartLim();
    void lightEndLim();
    void lightPosition();
    void lightDirection();
    void lightLocation();
    void lightColor(const KvLmColorDef& color);
    void lightAtType(int index);
    void lightUseLim(int state);
    void lightShadowOn(int state);
    void lightShadowMapSize(int index);
    void lightShadowMapSoft(int index);
    void cameraPosition();
    void cameraDirection();
    void cameraUpVector();
    void cameraGlyphSize();
    void cameraFWidth();
    void cameraFHeight();
    void cameraAssignView();
    void cameraGlyphOn(int state);
    void cameraPerspective(int state);

    // Curve pages.
    void polylineThickness();
    void polylineFilled(int state);
    void polylineNormal();
    void polygonFilled(int state);
    void polygonInversedNormal(int state);
    void circCenter();
    void circRadius();
    void circNormal();
    void circleThickness();
    void circFilled(int state);
    void circArcStart();
    void circArcMiddle();
    void circArcEnd();
    void circArcThickness();
    void circArcFilled(int state);
    void circWedgeStart();
    void circWedgeMiddle();
    void circWedgeEnd();
    void circWedgeThickness();
    void circWedgeFilled(int state);
    void ellipseCenter();
    void ellipseMajor();
    void ellipseMinor();
    void ellipseThickness();
    void ellipseFilled(int state);
    void ellipArcCenter();
    void ellipArcMajor();
    void ellipArcMinor();
    void ellipArcStart();
    void ellipArcEnd();
    void ellipArcThickness();
    void ellipArcFilled(int state);
    void nurbsDegree();
    void nurbsStart();
    void nurbsEnd();
    void nurbsThickness();
    void nurbsFilled(int state);
    void nurbsWeight();
    void nurbsKnot();

    // Solid, grid and infinite line pages.
    void sphereCenter();
    void sphereRadius();
    void sphereAxis();
    void spherePrimeMeridian();
    void boxCenterPoint();
    void boxLength();
    void boxWidth();
    void boxHeight();
    void boxBaseNormal();
    void boxLengthDirection();
    void cylinderCaps(int index);
    void brepFacetRes();
    void brepCachingEnabled(int state);
    void brepShowStatistic();
    void gridOrigin();
    void gridFirstPoint();
    void gridSecondPoint();
    void gridFirstCount();
    void gridSecondCount();
    void gridType(int index);
    void gridMinorGridEnabled(int state);
    void gridMinorColor(const KvLmColorDef& color);
    void gridMinorXDiv();
    void gridMinorYDiv();
    void gridStyle(int index);
    void gridCrossSize();
    void gridMinArea();
    void infLineFirst();
    void infLineSecond();
    void infLineType(int index);

    // Shell and mesh pages.
    void shellDisableLight(int state);
    void shellBackFaceCulling(int index);
    void getShellPoints();
    void getShellFaces();
    void shellFacesSelectable(int state);
    void shellEdgesSelectable(int state);
    void shellEdgeColor();
    void shellEdgeLayer();
    void shellEdgeLinetype();
    void shellEdgeVisibility();
    void shellFaceColor();
    void shellFaceLayer();
    void shellFaceNormal();
    void shellFaceMapper();
    void shellFaceMaterial();
    void shellFacesTransparency();
    void shellFaceVisibility();
    void shellVertexOrientation(int index);
    void shellMapCoord();
    void shellVNorm();
    void shellShowVertices(int state);
    void shellShowOnlyVertices(int state);
    void shellVerticesSize();
    void shellOverrideVerticesColorFlag(int state);
    void shellOverrideVerticesColor(const KvLmRGBColorDef& color);
    void shellShowNormals(int state);
    void shellNormalsLength();
    void shellNormalsColor(const KvLmRGBColorDef& color);
    void shellShowSharpEdges(int state);
    void shellSharpEdgesLineweight();
    void shellSharpEdgesColor(const KvLmRGBColorDef& color);
    void meshEdgeColor();
    void meshEdgeLayer();
    void meshEdgeLinetype();
    void meshEdgeVisibility();
    void meshFaceColor();
    void meshFaceLayer();
    void meshFaceMapper();
    void meshFaceMaterial();
    void meshFaceNormal();
    void meshFaceVisibility();
    void meshFacesTransparency();
    void meshMapCoord();
    void meshVNorm();
    void meshFacesSelectable(int state);
    void meshEdgesSelectable(int state);
    void meshShowVertices(int state);
    void meshShowOnlyVertices(int state);
    void meshVerticesSize();
    void meshOverrideVerticesColorFlag(int state);
    void meshOverrideVerticesColor(const KvLmRGBColorDef& color);
    void meshVertexOrientation(int index);
    /// Reads the list a "..." button names (property "itemList": points, faces, vertexColors,
    /// normals) from the shown item before the button's dialog runs.
    void loadItemList();

    // Text page.
    void textText();
    void textPosition();
    void textNormal();
    void textAlignMode(int index);
    void textRotation();
    void textAlignmentPoint();
    void textSize();
    void textWidth();
    void textNonRotatable(int state);
    void textUnderlined(int index);
    void textOverlined(int index);
    void textStriked(int index);
    void textTxtStyle(const QString& text);

private:
    struct MatrixSection {
        KvGeMatrix3d matrix;
        MatrixTarget target = kObjectMatrix;
    };
    void forgetSelection();
    void emitNativeHandle(const KvLmObject* object);
    /// A page's object opened for read with its native handle announced; null (and nothing
    /// announced) when it does not open.
    template <class Id>
    auto openAnnounced(const Id& id) {
        auto object = id.openObject(0);
        if (object)
            emitNativeHandle(object.get());
        return object;
    }
    void runStatisticDialog(QList<QWidget*> groups, const QString& title);
    /// A palette's swatches (`content`) in a scrolled dialog with `buttons`.
    void runPaletteDialog(QLayout* content, QDialogButtonBox::StandardButtons buttons,
                          const QString& title);
    /// The statistic dialog and the selectability edit of a model or block.
    template <class Id>
    void showStatisticOf(const Id& id, const QString& kind);
    template <class Id>
    void setSelectabilityOf(const Id& id, const QString& txt);
    void showGeometryStatistic(const KvLmGeometryStatistic& st, const QString& emptyTitle,
                               const QString& emptyText, const QString& sizeCaption,
                               const QString& sizeRowCaption, const QString& title);
    void addMaterialMapSection(QTreeWidget* tree, QTreeWidgetItem* item, const KvLmMaterialMap& map,
                               const QString& name);
    void fillLinetypeElementProperties(QTreeWidget* tree, QTreeWidgetItem* item,
                                       const KvLmLinetypeElement& element, int index);
    /// The view page's parts: the render mode or visual style row (as the device draws), the
    /// pixel and relative viewports, the models the view shows.
    void addViewStyleRow(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmGsView& view);
    void addViewViewportRows(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmGsView& view);
    void addViewModelRows(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmGsView& view);
    /// Runs a dialog through the prompts and deletes it.
    int runDialog(QDialog* dialog);
    void buildPage(QTreeWidget* tree);
    void buildNodePage(QTreeWidget* tree);
    /// The entity page's own rows (kind 1 entities and sub-entities).
    struct EntityRows;
    struct SubGeometryInfo;
    void fillPlainEntityRows(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmEntityPtr& entity,
                             bool subEntity);
    /// The entity page's text style and material rows.
    void addEntityStyleRows(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmEntity& entity);
    /// The entity-or-sub-entity object of the selectability, shell display and shadow slots,
    /// opened for write (null when nothing is selected).
    KvLmEntityPtr openEntityOrSubEntity() const;
    /// The cast (`cast`) or receive shadow flag of that object set as the check box is.
    void writeEntityShadow(bool cast, int state);
    /// The mapper rows under the item: the two combos go to the slots and carry `record` as
    /// their "mapper" property when it is valid.
    void addMapperRows(QTreeWidget* tree, QTreeWidgetItem* item, const KvLmMapperDef& mapper,
                       const char* autoTransformSlot, const char* projectionSlot,
                       const QVariant& record);
    /// The face, edge and vertex rows of a shell or mesh (the mesh leaves out the fill rows).
    void addFacetedListRows(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmFacetedData& data,
                            bool shell);
    /// The assignment button's text for the camera of the page.
    QString cameraAssignmentText() const;
    void storeRecorded(std::vector<double>& list, size_t position, QObject* button);
    /// The frame of a list dialog: the count question, the dialog with its tree, the rows built
    /// by `row` under a cancellable progress. Null when the user declined or cancelled. `ask`
    /// clear: the caller asked the count question itself.
    QDialog* buildListDialog(const QString& title, size_t count, int minWidth, QTreeWidget*& tree,
                             const std::function<void(QTreeWidget*, uint32_t)>& row,
                             bool ask = true);
    /// A list dialog collecting pending pairs: built by buildListDialog, the shown list
    /// (`emptyList`) and the index list emptied before it runs and however it ends, `accepted`
    /// run when it is accepted; `beforeRun` gets the tree before the dialog runs.
    void runPendingListDialog(const QString& title, size_t count, int minWidth,
                              const std::function<void(QTreeWidget*, uint32_t)>& row,
                              const std::function<void()>& emptyList,
                              const std::function<void()>& accepted,
                              const std::function<void(QTreeWidget*)>& beforeRun = {});
    /// The point and normal dialogs: one lazy row per entry.
    int runXyzDialog(const QString& title, const QString& prefix,
                     const std::vector<KvGePoint3d>& entries, bool readOnly, bool twoD,
                     bool isPoint, bool pending);
    /// The normal dialogs: the vectors shown as pending rows `prefix`_i, `accepted` run on OK;
    /// the list and its pending pairs are emptied however the dialog ends.
    void runVectorDialog(const QString& title, const QString& prefix,
                         const std::function<void()>& accepted);
    void applyDefColors(const QString& kind);
    void applyDefLayers(const QString& kind);
    void applyDefVisibilities(const QString& kind);
    void applyNormals(const QString& kind);
    void applyVertexNormals();
    void applyMappingCoords();
    void applyVertexColors();
    /// An entity attribute dialog over the entity shown (or the sub-entity the geometry shown
    /// is), opened for write and held while it runs: `rows` builds the rows, `accepted` writes
    /// back and says whether the scene changed; `empty` empties the pending list before the
    /// dialog and however it ends. Nothing without an entity or geometry shown.
    void runEntityDialog(const QString& title,
                         const std::function<void(QTreeWidget*, KvLmEntity&)>& rows,
                         const std::function<bool(KvLmEntity&)>& accepted,
                         const std::function<void()>& empty);
    /// runEntityDialog with one value per part: `cell` builds the row of each of `rows` and
    /// gives the value it shows, which the row's editor replaces in `pending`; an accepted dialog
    /// writes with `write` the rows whose value is not `same` as shown. `pending` is emptied
    /// before the dialog and however it ends.
    template <class T, class Rows, class Cell, class Same, class Write>
    void runPartsDialog(const QString& title, const Rows& rows, std::vector<T>& pending, Cell cell,
                        Same same, Write write);
    /// Sets the layer or linetype a name gives for the parts, unless the parts already have
    /// it; true when something was written.
    bool writeLayerByName(KvLmEntity& entity, const QString& name, int32_t parts);
    bool writeLinetypeByName(KvLmEntity& entity, const QString& name, int32_t parts);
    /// The one-shell and entity forms of the shell toolkit dialog.
    void runShellToolkitDialog(bool entityForm);

    bool m_readOnly = true;
    bool m_rowsReadAsText = false;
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

    KvLmUIItemLists m_lists;
    std::optional<uint32_t> m_selectedSubIndex;
    double m_entityNormalsLength = 0.0;
    KvLmRGBColorDef m_entityNormalsColor{0, 255, 0};
    uint8_t m_entitySharpEdgesLineweight = 5;
    KvLmRGBColorDef m_entitySharpEdgesColor{0, 0, 255};
    QPointer<QLineEdit> m_pmVertexCountEdit;
    QPointer<QLineEdit> m_pmFaceCountEdit;
    bool m_pmCountEditsValid = false;
    QPointer<QPushButton> m_cameraAssignButton;
    QPointer<QPushButton> m_brepStatisticButton;
    // The list dialog that runs: its rows' records (owned by the dialog's slot).
    std::vector<KvLmUIXyzItemRecord>* m_xyzRecords = nullptr;
    std::vector<KvLmUIMapperEntry>* m_mapperRecords = nullptr;
    // The shell toolkit dialog's state.
    KvGiShellToolkitPtr m_shellToolkit;
    bool m_shellToolkitOpen = false;
    bool m_shellToolkitModified = false;
    bool m_shellToolkitUseRay = false;
    QPointer<QLineEdit> m_shellToolkitOrientationEdit;
    QPointer<QPushButton> m_shellToolkitFixButton;
    QPointer<QPushButton> m_shellToolkitTriangulateButton;
    QPointer<QCheckBox> m_shellToolkitBadOnlyBox;
    QPointer<QCheckBox> m_shellToolkitSharpFacesBox;
    QPointer<QCheckBox> m_shellToolkitSharpEdgesBox;
    QPointer<QCheckBox> m_shellToolkitIncorrectFacesBox;
    QPointer<QCheckBox> m_shellToolkitCreaseBox;
    QPointer<QLineEdit> m_shellToolkitCreaseAngleEdit;
};
