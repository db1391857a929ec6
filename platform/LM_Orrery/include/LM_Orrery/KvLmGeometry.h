// Geometry data: the common interface and one data interface per geometry kind.
#pragma once

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmObject.h>
#include <LM_Orrery/KvLmValueDefs.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint2d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <cstdint>
#include <vector>

class KvLmGsDepthProbe;

/// The common interface of every geometry kind.
class LM_ORRERY_EXPORT KvLmGeometryData : public KvLmAttributed {
    KV_RX_DECLARE_MEMBERS(KvLmGeometryData)
public:
    virtual KvLmGeometryDataId getId() const = 0;
    /// KvLmGeometryType.
    virtual int32_t getType() const = 0;
    /// The entity that holds the geometry (for a geometry inside a sub-entity: that entity's
    /// outermost entity).
    virtual KvLmEntityId getParentEntity() const = 0;
    /// 0, 1 or 2: the kind of views the geometry is shown in.
    KV_LM_PROP(int32_t, getViewKind, setViewKind)
    KV_LM_PROP(bool, getFilled, setFilled)
    /// Extents in the entity's coordinates (own matrix applied); 0, or 6 when empty.
    virtual int32_t getExtents(KvGeExtents3d& extents) const = 0;
    /// Snap support: modes 0-4.
    virtual bool supportsSnapMode(int32_t mode) const = 0;
    /// Appends the snap point of a mode nearest the pick point on screen; with `seen`, the
    /// nearest one the probe sees (among the few nearest; the nearest when it sees none of
    /// them). 0, 4 for an unsupported mode, 6 when there is none.
    virtual int32_t getSnapPoints(int32_t mode, const KvGePoint3d& pickPoint,
                                  const KvGeMatrix3d& viewing, std::vector<KvGePoint3d>& points,
                                  const KvGeMatrix3d* transform = nullptr,
                                  const KvLmGsDepthProbe* seen = nullptr) const = 0;
};

/// Per-item attribute access: ranges read as lists (empty when the attribute is not stored),
/// index lists written with values. Writing stores the attribute for every item (defaults for the
/// items not named).
#define KV_LM_ITEMS(Type, Name)                                                                    \
    virtual bool has##Name() const = 0;                                                            \
    virtual std::vector<Type> get##Name(int32_t first, int32_t count) const = 0;                   \
    virtual int32_t set##Name(const std::vector<int32_t>& indices,                                 \
                              const std::vector<Type>& values) = 0;

/// Faceted geometry (shells, meshes): counts and per-item attributes.
class LM_ORRERY_EXPORT KvLmFacetedData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmFacetedData)
public:
    virtual int32_t numVertices() const = 0;
    virtual int32_t numFaces() const = 0;
    virtual int32_t numEdges() const = 0;
    /// Triangles of the faces; faces that cannot be counted (holes) in *uncounted.
    virtual int64_t numTriangles(int64_t* uncounted = nullptr) const = 0;
    virtual std::vector<KvGePoint3d> getVertices() const = 0;
    KV_LM_ITEMS(KvLmColorDef, EdgeColors)
    KV_LM_ITEMS(KvLmLayerDef, EdgeLayers)
    KV_LM_ITEMS(KvLmLinetypeDef, EdgeLinetypes)
    KV_LM_ITEMS(KvLmVisibilityDef, EdgeVisibilities)
    KV_LM_ITEMS(KvLmColorDef, FaceColors)
    KV_LM_ITEMS(KvLmLayerDef, FaceLayers)
    KV_LM_ITEMS(KvGeVector3d, FaceNormals)
    KV_LM_ITEMS(KvLmMapperDef, FaceMappers)
    KV_LM_ITEMS(KvLmMaterialDef, FaceMaterials)
    KV_LM_ITEMS(KvLmTransparencyDef, FaceTransparencies)
    KV_LM_ITEMS(KvLmVisibilityDef, FaceVisibilities)
    KV_LM_ITEMS(KvLmRGBColorDef, VertexColors)
    KV_LM_ITEMS(KvGePoint3d, VertexMappingCoords)
    KV_LM_ITEMS(KvGeVector3d, VertexNormals)
    /// One vertex colour; 0, or 75 when the index is out of range or no colours are stored.
    virtual int32_t getVertexColor(int32_t index, KvLmRGBColorDef& color) const = 0;
    KV_LM_PROP(bool, getDisableLighting, setDisableLighting)
    /// 0-2.
    KV_LM_PROP(int32_t, getBackFaceCulling, setBackFaceCulling)
    KV_LM_PROP(bool, getFacesSelectable, setFacesSelectable)
    KV_LM_PROP(bool, getEdgesSelectable, setEdgesSelectable)
    /// 0-2.
    KV_LM_PROP(int32_t, getVertexOrientation, setVertexOrientation)
    virtual void getShowVertices(bool& show, int32_t& size) const = 0;
    virtual void setShowVertices(bool show, int32_t size) = 0;
    KV_LM_PROP(bool, getShowOnlyVertices, setShowOnlyVertices)
    virtual void getVertexColorOverride(bool& on, KvLmRGBColorDef& color) const = 0;
    virtual void setVertexColorOverride(bool on, const KvLmRGBColorDef& color) = 0;
    virtual void getShowNormals(bool& show, double& length, KvLmRGBColorDef& color) const = 0;
    virtual void setShowNormals(bool show, double length, const KvLmRGBColorDef& color) = 0;
    virtual void getShowSharpEdges(bool& show, uint8_t& lineWeight,
                                   KvLmRGBColorDef& color) const = 0;
    virtual void setShowSharpEdges(bool show, uint8_t lineWeight, const KvLmRGBColorDef& color) = 0;
};

/// Kind 9.
class LM_ORRERY_EXPORT KvLmShellData : public KvLmFacetedData {
    KV_RX_DECLARE_MEMBERS(KvLmShellData)
public:
    virtual std::vector<int32_t> getFaceList() const = 0;
    /// Replaces vertices and faces; 5 when an index is out of range or a value not finite.
    virtual int32_t setVerticesAndFaces(int32_t numVertices, const KvGePoint3d* vertices,
                                        int32_t faceListLength, const int32_t* faceList) = 0;
    /// Sets vertices by index (the count does not change); 75 for an index out of range, 5 for a
    /// coordinate that is not finite.
    virtual int32_t setVertices(const std::vector<int32_t>& indices,
                                const std::vector<KvGePoint3d>& values) = 0;
    KV_LM_ITEMS(KvGePoint3d, FaceFillOrigins)
    KV_LM_ITEMS(KvGeVector3d, FaceFillDirections)
    /// The fill pattern; 6 when none is set.
    virtual int32_t getFillPattern(KvLmHatchPatternDef& pattern) const = 0;
    virtual void setFillPattern(const KvLmHatchPatternDef& pattern) = 0;
};

/// Kind 17: vertices row-major, rows x columns; cell i has the vertices k, k+1, k+C, k+C+1 with
/// k = (i / (C-1)) * C + i % (C-1).
class LM_ORRERY_EXPORT KvLmMeshData : public KvLmFacetedData {
    KV_RX_DECLARE_MEMBERS(KvLmMeshData)
public:
    virtual int32_t numRows() const = 0;
    virtual int32_t numColumns() const = 0;
    virtual int32_t setMesh(int32_t rows, int32_t columns, const KvGePoint3d* vertices) = 0;
    /// Sets vertices by index (rows and columns do not change); 75 for an index out of range, 5
    /// for a coordinate that is not finite.
    virtual int32_t setVertices(const std::vector<int32_t>& indices,
                                const std::vector<KvGePoint3d>& values) = 0;
};

/// Kind 1.
class LM_ORRERY_EXPORT KvLmPolylineData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmPolylineData)
public:
    virtual int32_t numPoints() const = 0;
    KV_LM_PROP(std::vector<KvGePoint3d>, getPoints, setPoints)
    KV_LM_PROP(double, getThickness, setThickness)
    KV_LM_PROP(KvGeVector3d, getNormal, setNormal)
};

/// Kind 7.
class LM_ORRERY_EXPORT KvLmPolygonData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmPolygonData)
public:
    virtual int32_t numPoints() const = 0;
    KV_LM_PROP(std::vector<KvGePoint3d>, getPoints, setPoints)
    KV_LM_PROP(bool, getUseInverseNormal, setUseInverseNormal)
};

/// Kind 2.
class LM_ORRERY_EXPORT KvLmCircleData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmCircleData)
public:
    KV_LM_PROP(KvGePoint3d, getCenter, setCenter)
    KV_LM_PROP(double, getRadius, setRadius)
    KV_LM_PROP(KvGeVector3d, getNormal, setNormal)
    KV_LM_PROP(double, getThickness, setThickness)
};

/// Kinds 3 and 4: three points on the circle.
class LM_ORRERY_EXPORT KvLmCircleArcData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmCircleArcData)
public:
    KV_LM_PROP(KvGePoint3d, getStart, setStart)
    KV_LM_PROP(KvGePoint3d, getMiddle, setMiddle)
    KV_LM_PROP(KvGePoint3d, getEnd, setEnd)
    KV_LM_PROP(double, getThickness, setThickness)
};
class LM_ORRERY_EXPORT KvLmCircleWedgeData : public KvLmCircleArcData {
    KV_RX_DECLARE_MEMBERS(KvLmCircleWedgeData)
};

/// Kinds 5 and 6.
class LM_ORRERY_EXPORT KvLmEllipseData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmEllipseData)
public:
    KV_LM_PROP(KvGePoint3d, getCenter, setCenter)
    KV_LM_PROP(KvGePoint3d, getMajorPoint, setMajorPoint)
    KV_LM_PROP(KvGePoint3d, getMinorPoint, setMinorPoint)
    KV_LM_PROP(double, getThickness, setThickness)
};
class LM_ORRERY_EXPORT KvLmEllipticArcData : public KvLmEllipseData {
    KV_RX_DECLARE_MEMBERS(KvLmEllipticArcData)
public:
    KV_LM_PROP(double, getStartParam, setStartParam)
    KV_LM_PROP(double, getEndParam, setEndParam)
};

/// Kind 8.
class LM_ORRERY_EXPORT KvLmTextData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmTextData)
public:
    KV_LM_PROP(KvString, getString, setString)
    KV_LM_PROP(KvGePoint3d, getPosition, setPosition)
    KV_LM_PROP(KvGeVector3d, getNormal, setNormal)
    /// 0-14.
    KV_LM_PROP(int32_t, getAlignmentMode, setAlignmentMode)
    KV_LM_PROP(double, getRotation, setRotation)
    KV_LM_PROP(KvGePoint3d, getAlignmentPoint, setAlignmentPoint)
    KV_LM_PROP(double, getSize, setSize)
    KV_LM_PROP(double, getWidthFactor, setWidthFactor)
    KV_LM_PROP(bool, getNonRotatable, setNonRotatable)
    /// 0-2 each.
    KV_LM_PROP(int32_t, getUnderlined, setUnderlined)
    KV_LM_PROP(int32_t, getOverlined, setOverlined)
    KV_LM_PROP(int32_t, getStriked, setStriked)
    KV_LM_PROP(KvLmTextStyleDef, getTextStyleDef, setTextStyleDef)
};

/// Kind 10.
class LM_ORRERY_EXPORT KvLmSphereData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmSphereData)
public:
    KV_LM_PROP(KvGePoint3d, getCenter, setCenter)
    KV_LM_PROP(double, getRadius, setRadius)
    virtual void getBasis(KvGeVector3d& axis, KvGeVector3d& primeMeridian) const = 0;
    virtual void setBasis(const KvGeVector3d& axis, const KvGeVector3d& primeMeridian) = 0;
};

/// Kind 11.
class LM_ORRERY_EXPORT KvLmCylinderData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmCylinderData)
public:
    KV_LM_PROP(std::vector<KvGePoint3d>, getPoints, setPoints)
    KV_LM_PROP(std::vector<double>, getRadii, setRadii)
    /// 0-3.
    KV_LM_PROP(int32_t, getCaps, setCaps)
};

/// Kind 12.
class LM_ORRERY_EXPORT KvLmInsertData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmInsertData)
public:
    KV_LM_PROP(KvLmBlockId, getBlock, setBlock)
};

/// Kind 14.
class LM_ORRERY_EXPORT KvLmNurbsData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmNurbsData)
public:
    virtual int32_t getDegree() const = 0;
    virtual std::vector<KvGePoint3d> getControlPoints() const = 0;
    virtual std::vector<double> getWeights() const = 0;
    virtual std::vector<double> getKnots() const = 0;
    virtual double getStartParam() const = 0;
    virtual double getEndParam() const = 0;
    /// Sets everything; 5 when the counts do not fit (knots = points + degree + 1, weights empty
    /// or one per point).
    virtual int32_t setNurbs(int32_t degree, const std::vector<KvGePoint3d>& controlPoints,
                             const std::vector<double>& weights, const std::vector<double>& knots,
                             double start, double end) = 0;
    virtual void setInterval(double start, double end) = 0;
    /// 75 when the index is out of range.
    virtual int32_t setWeightAt(int32_t index, double value) = 0;
    virtual int32_t setKnotAt(int32_t index, double value) = 0;
    /// Replaces control points from index 0.
    virtual int32_t setControlPoints(const std::vector<KvGePoint3d>& points) = 0;
    KV_LM_PROP(double, getThickness, setThickness)
};

/// Kind 15.
class LM_ORRERY_EXPORT KvLmRasterImageData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmRasterImageData)
public:
    virtual void getOrientation(KvGePoint3d& origin, KvGeVector3d& u, KvGeVector3d& v) const = 0;
    virtual void setOrientation(const KvGePoint3d& origin, const KvGeVector3d& u,
                                const KvGeVector3d& v) = 0;
    KV_LM_PROP(KvLmRasterImageId, getImage, setImage)
    virtual KvGeVector2d getImageSize() const = 0;
    KV_LM_PROP(uint8_t, getBrightness, setBrightness)
    KV_LM_PROP(uint8_t, getContrast, setContrast)
    KV_LM_PROP(uint8_t, getFade, setFade)
    KV_LM_PROP(bool, getClipInverted, setClipInverted)
    virtual bool isClipped() const = 0;
    KV_LM_PROP(std::vector<KvGePoint2d>, getClipBoundary, setClipBoundary)
};

/// Kind 16: type 0 ray, 1 line.
class LM_ORRERY_EXPORT KvLmInfiniteLineData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmInfiniteLineData)
public:
    KV_LM_PROP(KvGePoint3d, getFirstPoint, setFirstPoint)
    KV_LM_PROP(KvGePoint3d, getSecondPoint, setSecondPoint)
    KV_LM_PROP(int32_t, getLineType, setLineType)
};

/// Kind 18. Points are stored as 32-bit floats relative to a double-precision base point.
class LM_ORRERY_EXPORT KvLmPointCloudData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmPointCloudData)
public:
    virtual int32_t numPoints() const = 0;
    KV_LM_PROP(int32_t, getPointSize, setPointSize)
    KV_LM_PROP(bool, getSpatialTreeFlag, setSpatialTreeFlag)
    virtual std::vector<KvGePoint3d> getPoints(int32_t first = 0, int32_t count = -1) const = 0;
    virtual int32_t setPoints(int32_t numPoints, const KvGePoint3d* points) = 0;
    /// Colours (RGB in bits 0-23); empty when none are stored.
    virtual bool hasColors() const = 0;
    virtual std::vector<uint32_t> getColors(int32_t first, int32_t count) const = 0;
    /// One colour; 0, or 75 for an index out of range or when no colours are stored.
    virtual int32_t getPointColor(int32_t index, uint32_t& color) const = 0;
    virtual int32_t setColors(const std::vector<int32_t>& indices,
                              const std::vector<uint32_t>& colors) = 0;
    virtual bool hasNormals() const = 0;
    virtual std::vector<KvGeVector3d> getNormals(int32_t first, int32_t count) const = 0;
    virtual int32_t setNormals(const std::vector<int32_t>& indices,
                               const std::vector<KvGeVector3d>& normals) = 0;
};

/// Kind 23: a point cloud kept with the name of its RCS file.
class LM_ORRERY_EXPORT KvLmRcsPointCloudData : public KvLmPointCloudData {
    KV_RX_DECLARE_MEMBERS(KvLmRcsPointCloudData)
public:
    virtual KvString getRcsFileName() const = 0;
    virtual void extents(KvGePoint3d& minPoint, KvGePoint3d& maxPoint) const = 0;
    virtual int64_t getDrawnPoints() const = 0;
    virtual int64_t getVisibleVoxels() const = 0;
};

/// Kind 19: lines along two axes from the origin (to the first and the second point), counts
/// lines each side. With an axis point at the origin the grid chooses its own step: a round
/// number (1, 2 or 5 times a power of ten) for which the lines cover the database's models
/// (those whose names do not begin with "$"), kept from the last refresh of its entity.
class LM_ORRERY_EXPORT KvLmGridData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmGridData)
public:
    /// The distance between lines along the first axis (0 while nothing gives one).
    virtual double getStep() const = 0;
    /// The axes the grid is drawn with: the points' offsets, or the chosen step along x and y.
    virtual void getAxes(KvGeVector3d& first, KvGeVector3d& second) const = 0;
    KV_LM_PROP(KvGePoint3d, getOrigin, setOrigin)
    KV_LM_PROP(KvGePoint3d, getFirstPoint, setFirstPoint)
    KV_LM_PROP(KvGePoint3d, getSecondPoint, setSecondPoint)
    KV_LM_PROP(int32_t, getFirstCount, setFirstCount)
    KV_LM_PROP(int32_t, getSecondCount, setSecondCount)
    KV_LM_PROP(int32_t, getGridType, setGridType)
    /// Origin, axis points, counts and type at once.
    virtual void setParameters(const KvGePoint3d& origin, const KvGePoint3d& first,
                               const KvGePoint3d& second, int32_t firstCount, int32_t secondCount,
                               int32_t type) = 0;
    virtual void getMinor(bool& enabled, KvLmColorDef& color, int32_t& xDiv,
                          int32_t& yDiv) const = 0;
    virtual void setMinor(bool enabled, const KvLmColorDef& color, int32_t xDiv, int32_t yDiv) = 0;
    KV_LM_PROP(int32_t, getGridStyle, setGridStyle)
    KV_LM_PROP(uint8_t, getCrossSize, setCrossSize)
    KV_LM_PROP(double, getMinCellArea, setMinCellArea)
    KV_LM_PROP(int32_t, getFlags, setFlags)
};

/// Kind 20.
class LM_ORRERY_EXPORT KvLmColoredShapeData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmColoredShapeData)
public:
    virtual int32_t numVertices() const = 0;
    virtual std::vector<KvGePoint3d> getVertices() const = 0;
    virtual std::vector<int32_t> getFaceList() const = 0;
    virtual int32_t setVerticesAndFaces(int32_t numVertices, const KvGePoint3d* vertices,
                                        int32_t faceListLength, const int32_t* faceList) = 0;
    KV_LM_PROP(std::vector<KvLmRGBColorDef>, getVertexColors, setVertexColors)
};

/// Kind 21.
class LM_ORRERY_EXPORT KvLmBoxData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmBoxData)
public:
    KV_LM_PROP(KvGePoint3d, getCenter, setCenter)
    KV_LM_PROP(double, getLength, setLength)
    KV_LM_PROP(double, getWidth, setWidth)
    KV_LM_PROP(double, getHeight, setHeight)
    KV_LM_PROP(KvGeVector3d, getBaseNormal, setBaseNormal)
    KV_LM_PROP(KvGeVector3d, getLengthDirection, setLengthDirection)
};

/// Kind 22.
class LM_ORRERY_EXPORT KvLmBrepData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmBrepData)
public:
    KV_LM_PROP(double, getFacetResolution, setFacetResolution)
    KV_LM_PROP(bool, getCaching, setCaching)
    /// The cache statistic (first kind "Entity"); 79 when nothing is cached.
    virtual int32_t getCacheStatistic(int32_t kind, uint64_t& count) const = 0;
};

/// Kind 24.
class LM_ORRERY_EXPORT KvLmProgressiveMeshData : public KvLmGeometryData {
    KV_RX_DECLARE_MEMBERS(KvLmProgressiveMeshData)
public:
    /// Counts of the current level of detail.
    virtual int32_t numVertices() const = 0;
    virtual int32_t numFaces() const = 0;
    virtual uint32_t numLODs() const = 0;
    /// 0..numLODs() (numLODs() is the full mesh).
    virtual uint32_t getLOD() const = 0;
    virtual int32_t setLOD(uint32_t lod) = 0;
    KV_LM_PROP(bool, getIgnoreFaceNormals, setIgnoreFaceNormals)
    virtual bool isGenerated() const = 0;
    /// 0-3.
    KV_LM_PROP(int32_t, getAutoLODMode, setAutoLODMode)
    virtual void getPixelThreshold(double& minimum, double& maximum) const = 0;
    virtual void setPixelThreshold(double minimum, double maximum) = 0;
};
