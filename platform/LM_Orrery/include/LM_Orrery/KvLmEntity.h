// Entities (kind 1), inserts (2), lights (3) and cameras (4), with the geometry they hold.
#pragma once

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmObject.h>
#include <LM_Orrery/KvLmPointCloudSource.h>
#include <LM_Orrery/KvLmValueDefs.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeScale3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <cstdint>
#include <vector>

/// Attributes per part. A part mask combines KvLm::SubEntityKind bits. Writing with kAll (1)
/// sets every part (polylines, edges, faces, vertices, text); reading with kAll answers the
/// common value when all parts agree and the default value when they differ. Reading with a
/// mask of several parts answers the lowest part named.
class LM_ORRERY_EXPORT KvLmAttributed : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmAttributed)
public:
    virtual KvLmColorDef getColor(int32_t parts = KvLm::kAll) const = 0;
    virtual void setColor(const KvLmColorDef& color, int32_t parts = KvLm::kAll) = 0;
    virtual KvLmLineWeightDef getLineWeight(int32_t parts = KvLm::kAll) const = 0;
    virtual void setLineWeight(const KvLmLineWeightDef& value, int32_t parts = KvLm::kAll) = 0;
    virtual KvLmLinetypeDef getLinetype(int32_t parts = KvLm::kAll) const = 0;
    virtual void setLinetype(const KvLmLinetypeDef& value, int32_t parts = KvLm::kAll) = 0;
    virtual double getLinetypeScale(int32_t parts = KvLm::kAll) const = 0;
    virtual void setLinetypeScale(double value, int32_t parts = KvLm::kAll) = 0;
    virtual KvLmTransparencyDef getTransparency(int32_t parts = KvLm::kAll) const = 0;
    virtual void setTransparency(const KvLmTransparencyDef& value, int32_t parts = KvLm::kAll) = 0;
    virtual KvLmLayerDef getLayer(int32_t parts = KvLm::kAll) const = 0;
    virtual void setLayer(const KvLmLayerDef& value, int32_t parts = KvLm::kAll) = 0;
    virtual KvLmVisibilityDef getVisibility(int32_t parts = KvLm::kAll) const = 0;
    virtual void setVisibility(const KvLmVisibilityDef& value, int32_t parts = KvLm::kAll) = 0;
    KV_LM_PROP(KvLmMaterialDef, getMaterial, setMaterial)
    KV_LM_PROP(KvLmMapperDef, getMapper, setMapper)
    /// 0 EveryWhere, 1 Wireframe, 2 Render.
    KV_LM_PROP(int32_t, getTargetDisplayMode, setTargetDisplayMode)
    virtual KvGeMatrix3d getModelingMatrix() const = 0;
    virtual void setModelingMatrix(const KvGeMatrix3d& matrix, int32_t flag = 0) = 0;
};

/// The geometry list of an entity or a sub-entity.
class LM_ORRERY_EXPORT KvLmEntity : public KvLmAttributed {
    KV_RX_DECLARE_MEMBERS(KvLmEntity)
public:
    virtual KvLmEntityId getId() const = 0;
    /// KvLmEntityId::Type.
    virtual int32_t getType() const = 0;
    virtual KvLmModelId getOwnerModel() const = 0;
    virtual KvLmBlockId getOwnerBlock() const = 0;
    /// The 64-bit handle (unique within the database, given at creation).
    virtual uint64_t getHandle() const = 0;
    /// A native handle the importer stored (0 when none).
    KV_LM_PROP(int64_t, getNativeHandle, setNativeHandle)
    KV_LM_PROP(KvLmTextStyleDef, getTextStyle, setTextStyle)
    KV_LM_PROP(KvLmSelectabilityDef, getSelectability, setSelectability)
    KV_LM_PROP(bool, getSectionable, setSectionable)
    KV_LM_PROP(bool, getAutoRegen, setAutoRegen)
    /// Brings what the entity derives from the scene up to date (the step of a grid that
    /// chooses its own).
    virtual void refresh() = 0;
    /// Visual style; null clears it.
    KV_LM_PROP(KvLmVisualStyleId, getVisualStyle, setVisualStyle)
    /// The views the entity is tied to (empty: every view).
    KV_LM_PROP(std::vector<KvLmGsViewId>, getViews, setViews)
    /// Shell normals display: show, length, colour.
    virtual bool getShowNormals() const = 0;
    virtual void setShowNormals(bool show, double length, const KvLmRGBColorDef& color) = 0;
    /// Sharp edges display: show, line weight, colour.
    virtual bool getShowSharpEdges() const = 0;
    virtual void setShowSharpEdges(bool show, uint8_t lineWeight, const KvLmRGBColorDef& color) = 0;
    /// Shadows: cast, receive.
    virtual void getShadows(bool& cast, bool& receive) const = 0;
    virtual void setShadows(bool cast, bool receive) = 0;

    // Geometry.
    virtual KvLmGeometryIterator getGeometriesIterator() const = 0;
    /// Number of geometries; `nested` counts inside sub-entities too.
    virtual uint32_t numGeometries(bool nested = false, bool visibleOnly = false) const = 0;
    /// 0, or 6 when the geometry is not here.
    virtual int32_t removeGeometry(const KvLmGeometryDataId& id) = 0;
    virtual void removeAllGeometries() = 0;
    /// Extents of the geometry with the entity's modelling matrix (kind 0 exact, others the
    /// same here). 0, or 6 when the entity has no geometry with extents.
    virtual int32_t getExtents(KvGeExtents3d& extents, int32_t kind = 0) const = 0;

    virtual KvLmGeometryDataId appendPolyline(int32_t numPoints, const KvGePoint3d* points) = 0;
    virtual KvLmGeometryDataId appendPolygon(int32_t numPoints, const KvGePoint3d* points) = 0;
    /// A shell: vertices and a face list (n, i0 .. in-1, n, ...; a negative n starts a hole).
    /// Null when an index is out of range or a coordinate is not finite.
    virtual KvLmGeometryDataId appendShell(int32_t numVertices, const KvGePoint3d* vertices,
                                           int32_t faceListLength, const int32_t* faceList) = 0;
    virtual KvLmGeometryDataId appendMesh(int32_t rows, int32_t columns,
                                          const KvGePoint3d* vertices) = 0;
    virtual KvLmGeometryDataId appendColoredShape(int32_t numVertices, const KvGePoint3d* vertices,
                                                  int32_t faceListLength, const int32_t* faceList,
                                                  const KvLmRGBColorDef* vertexColors) = 0;
    virtual KvLmGeometryDataId appendCircle(const KvGePoint3d& center, double radius,
                                            const KvGeVector3d& normal) = 0;
    virtual KvLmGeometryDataId appendCircleWedge(const KvGePoint3d& start,
                                                 const KvGePoint3d& middle,
                                                 const KvGePoint3d& end) = 0;
    virtual KvLmGeometryDataId appendCircularArc(const KvGePoint3d& start,
                                                 const KvGePoint3d& middle,
                                                 const KvGePoint3d& end) = 0;
    virtual KvLmGeometryDataId appendEllipse(const KvGePoint3d& center,
                                             const KvGePoint3d& majorPoint,
                                             const KvGePoint3d& minorPoint) = 0;
    virtual KvLmGeometryDataId appendEllipticArc(const KvGePoint3d& center,
                                                 const KvGePoint3d& majorPoint,
                                                 const KvGePoint3d& minorPoint, double start,
                                                 double end) = 0;
    virtual KvLmGeometryDataId appendText(const KvGePoint3d& position, const KvString& text,
                                          double size, const KvLmTextStyleId& style,
                                          bool nonRotatable = false) = 0;
    virtual KvLmGeometryDataId appendSphere(const KvGePoint3d& center, double radius,
                                            const KvGeVector3d& axis,
                                            const KvGeVector3d& primeMeridian,
                                            int32_t divisions = 0) = 0;
    /// A cylinder through the points with one radius per point; caps 0 none, 1 first, 2 last,
    /// 3 both.
    virtual KvLmGeometryDataId appendCylinder(int32_t numPoints, const KvGePoint3d* points,
                                              int32_t numRadii, const double* radii, int32_t caps,
                                              int32_t divisions = 0) = 0;
    /// A shell of revolution about the polyline through the points, one radius per point (the
    /// last one for the points after it; a point given twice steps the radius), caps as for
    /// cylinders, `divisions` points a ring (32 when 0): stored as a shell of the side quads and
    /// the caps. Null for fewer than two distinct points, no radius or a value not finite.
    virtual KvLmGeometryDataId appendShellOfRevolution(int32_t numPoints, const KvGePoint3d* points,
                                                       int32_t numRadii, const double* radii,
                                                       int32_t caps, int32_t divisions = 0) = 0;
    virtual KvLmGeometryDataId appendBox(const KvGePoint3d& center, double length, double width,
                                         double height, const KvGeVector3d& baseNormal,
                                         const KvGeVector3d& lengthDirection, int32_t flag = 0) = 0;
    /// type 0 ray, 1 line.
    virtual KvLmGeometryDataId appendInfiniteLine(const KvGePoint3d& first,
                                                  const KvGePoint3d& second, int32_t type) = 0;
    virtual KvLmGeometryDataId appendGrid(const KvGePoint3d& origin, const KvGePoint3d& first,
                                          const KvGePoint3d& second, int32_t firstCount,
                                          int32_t secondCount, int32_t type) = 0;
    virtual KvLmGeometryDataId appendNurbs(int32_t degree, int32_t numControlPoints,
                                           const KvGePoint3d* controlPoints, const double* weights,
                                           int32_t numKnots, const double* knots) = 0;
    virtual KvLmGeometryDataId appendRasterImage(const KvLmRasterImageId& image,
                                                 const KvGePoint3d& origin, const KvGeVector3d& u,
                                                 const KvGeVector3d& v) = 0;
    /// A geometry that shows a block.
    virtual KvLmGeometryDataId appendInsertGeometry(const KvLmBlockId& block) = 0;
    /// A nested entity (kind 13), opened with KvLmGeometryDataId::openAsSubEntity.
    virtual KvLmGeometryDataId appendSubEntity(const KvString& name) = 0;
    virtual KvLmGeometryDataId appendBrep(double facetResolution = 0.0) = 0;
    /// A progressive mesh of the shell given by vertices and face list, with `numLODs` levels
    /// of detail (the full mesh shown). Null as for appendShell.
    virtual KvLmGeometryDataId appendProgressiveMesh(int32_t numVertices,
                                                     const KvGePoint3d* vertices,
                                                     int32_t faceListLength,
                                                     const int32_t* faceList, uint32_t numLODs) = 0;
    /// A point cloud of the given points; colours (RGB bits 0-23) and normals may be null.
    virtual KvLmGeometryDataId appendPointCloud(int32_t numPoints, const KvGePoint3d* points,
                                                const uint32_t* colors = nullptr,
                                                const KvGeVector3d* normals = nullptr) = 0;
    /// A point cloud read through a source; *result 0 on success, else the geometry is not made
    /// and the id is null. The source's errors pass through and leave nothing behind.
    virtual KvLmGeometryDataId appendPointCloud(const KvPointCloudDataSourcePtr& source,
                                                int32_t* result = nullptr) = 0;
    /// An RCS point cloud: points read through the source, the RCS file name kept.
    virtual KvLmGeometryDataId appendRcsPointCloud(const KvPointCloudDataSourcePtr& source,
                                                   const KvString& rcsFileName,
                                                   int32_t* result = nullptr) = 0;
    /// Appends a copy of a geometry (of any database).
    virtual KvLmGeometryDataId copyGeometry(const KvLmGeometryDataId& source) = 0;
    /// Appends copies of every geometry of another entity. 0, or 12 when it is gone.
    virtual int32_t copyContentFrom(const KvLmEntityId& source) = 0;
    /// Pre-multiplies the modelling matrix.
    virtual void transformBy(const KvGeMatrix3d& matrix) = 0;
    /// Section-filling risk test: true when the entity (or a sub-entity) holds a shell or a
    /// mesh, whose cut faces the section fill closes.
    virtual bool hasSectionFillingRisk() const { return false; }
    /// Topology test: true when every edge of the entity's shells and meshes (sub-entities
    /// included) is shared by exactly two faces, so each of them closes. An entity without
    /// shells or meshes passes.
    virtual bool passesTopologyTest() const { return true; }
    /// Whether cutting planes fill the cut of this entity (true by default). An entity taken
    /// out of section filling is still cut; its cut shows open. Stored with the entity.
    virtual bool getSectionFilled() const { return true; }
    virtual void setSectionFilled(bool) {}
};

/// An insert: a placed block.
class LM_ORRERY_EXPORT KvLmInsert : public KvLmEntity {
    KV_RX_DECLARE_MEMBERS(KvLmInsert)
public:
    KV_LM_PROP(KvLmBlockId, getBlock, setBlock)
    KV_LM_PROP(KvGePoint3d, getPosition, setPosition)
    KV_LM_PROP(KvGeScale3d, getScaleFactors, setScaleFactors)
    KV_LM_PROP(double, getRotation, setRotation)
    KV_LM_PROP(KvGeVector3d, getNormal, setNormal)
    /// The placement matrix from position, scale, rotation and normal.
    virtual KvGeMatrix3d getBlockTransform() const = 0;
    /// Sets the placement from a matrix (position, rotation about the normal, scale).
    virtual void setBlockTransform(const KvGeMatrix3d& matrix) = 0;
    /// The block's entities.
    virtual KvLmEntityIterator getSubEntitiesIterator() const = 0;
    KV_LM_PROP(bool, getContentsSelectable, setContentsSelectable)
};

/// Attenuation of a light: type 0 none, 1 inverse linear, 2 inverse square.
struct KvLmLightAttenuation {
    int32_t m_type = 0;
    bool m_useLimits = false;
    double m_startLimit = 1.0;
    double m_endLimit = 10.0;
    friend bool operator==(const KvLmLightAttenuation&, const KvLmLightAttenuation&) = default;
};

/// Shadow settings of a light.
struct KvLmShadowParameters {
    bool m_shadowsOn = true;
    uint16_t m_mapSize = 256;
    uint8_t m_softness = 1;
    friend bool operator==(const KvLmShadowParameters&, const KvLmShadowParameters&) = default;
};

/// A light: kind 1 distant, 2 point, 3 spot.
class LM_ORRERY_EXPORT KvLmLight : public KvLmEntity {
    KV_RX_DECLARE_MEMBERS(KvLmLight)
public:
    KV_LM_PROP(int32_t, getLightType, setLightType)
    KV_LM_PROP(KvLmColorDef, getLightColor, setLightColor)
    KV_LM_PROP(double, getIntensity, setIntensity)
    KV_LM_PROP(KvGeVector3d, getDirection, setDirection)
    KV_LM_PROP(KvGePoint3d, getPosition, setPosition)
    KV_LM_PROP(KvGePoint3d, getTargetLocation, setTargetLocation)
    virtual double getHotspot() const = 0;
    virtual double getFalloff() const = 0;
    virtual void setHotspotAndFalloff(double hotspot, double falloff) = 0;
    KV_LM_PROP(KvLmLightAttenuation, getAttenuation, setAttenuation)
    KV_LM_PROP(KvLmShadowParameters, getShadowParameters, setShadowParameters)
};

/// A camera.
class LM_ORRERY_EXPORT KvLmCamera : public KvLmEntity {
    KV_RX_DECLARE_MEMBERS(KvLmCamera)
public:
    virtual KvGePoint3d getPosition() const = 0;
    virtual KvGeVector3d getDirection() const = 0;
    virtual KvGePoint3d getTarget() const = 0;
    virtual KvGeVector3d getUpVector() const = 0;
    /// Sets position, target and up in one call.
    virtual int32_t setView(const KvGePoint3d& position, const KvGePoint3d& target,
                            const KvGeVector3d& up) = 0;
    virtual double getFieldWidth() const = 0;
    virtual double getFieldHeight() const = 0;
    virtual bool isPerspective() const = 0;
    virtual int32_t setField(double width, double height, bool perspective) = 0;
    virtual void getFrontClip(bool& on, double& distance) const = 0;
    virtual int32_t setFrontClip(bool on, double distance) = 0;
    virtual void getBackClip(bool& on, double& distance) const = 0;
    virtual int32_t setBackClip(bool on, double distance) = 0;
    KV_LM_PROP(bool, getGlyphShown, setGlyphShown)
    KV_LM_PROP(uint32_t, getGlyphSize, setGlyphSize)
    /// The view assigned to the camera (null for none).
    KV_LM_PROP(KvLmGsViewId, getAssignedView, setAssignedView)
};
