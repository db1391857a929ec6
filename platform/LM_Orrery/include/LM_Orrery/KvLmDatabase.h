// The scene database and the named objects it holds: registered applications, layers,
// linetypes, materials, text styles, highlight and visual styles, backgrounds, raster images and
// hierarchy-tree storages.
#pragma once

#include <LM_Orrery/KvLmIterator.h>
#include <LM_Orrery/KvLmObject.h>
#include <LM_Orrery/KvLmValueDefs.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <RxModelHub/KvRxModelTreeBaseNode.h>

#include <BK_Ge/KvGeVector2d.h>
#include <BK_Root/KvStreamBuf.h>

class KvLmPdfExportParams;

#include <cstdint>
#include <vector>

struct KvLmGsRect;

using KvLmModelIterator = KvLmIdIterator<KvLmModelId>;
using KvLmBlockIterator = KvLmIdIterator<KvLmBlockId>;
using KvLmEntityIterator = KvLmIdIterator<KvLmEntityId>;
using KvLmGeometryIterator = KvLmIdIterator<KvLmGeometryDataId>;
using KvLmGsDeviceIterator = KvLmIdIterator<KvLmGsDeviceId>;
using KvLmGsViewIterator = KvLmIdIterator<KvLmGsViewId>;
using KvLmRegAppIterator = KvLmIdIterator<KvLmRegAppId>;
using KvLmLayerIterator = KvLmIdIterator<KvLmLayerId>;
using KvLmLinetypeIterator = KvLmIdIterator<KvLmLinetypeId>;
using KvLmMaterialIterator = KvLmIdIterator<KvLmMaterialId>;
using KvLmTextStyleIterator = KvLmIdIterator<KvLmTextStyleId>;
using KvLmHighlightStyleIterator = KvLmIdIterator<KvLmHighlightStyleId>;
using KvLmVisualStyleIterator = KvLmIdIterator<KvLmVisualStyleId>;
using KvLmGsViewBackgroundIterator = KvLmIdIterator<KvLmGsViewBackgroundId>;
using KvLmRasterImageIterator = KvLmIdIterator<KvLmRasterImageId>;
using KvLmMHBTreeStorageIterator = KvLmIdIterator<KvLmMHBTreeStorageId>;

/// Options of the scene stream writer: format and compression switches (both 2 by default).
struct KvLmStreamOptions {
    int32_t m_format = 2;
    int32_t m_level = 2;
};

/// Object statistics (sizes in bytes).
class LM_ORRERY_EXPORT KvLmStatistic {
public:
    uint64_t getObjectsSize() const { return m_objectsSize; }
    uint64_t m_objectsSize = 0;
};

/// Counts of a database: 0 models, 1 blocks, 2 linetypes, 3 layers, 4 text styles, 5 materials,
/// 6 raster images, 7 devices, 8 visual styles, 9 backgrounds.
class LM_ORRERY_EXPORT KvLmDatabaseStatistic : public KvLmStatistic {
public:
    uint64_t getCount(int32_t type) const { return type >= 0 && type < 10 ? m_counts[type] : 0; }
    uint64_t getInitialSize() const { return m_initialSize; }
    uint64_t getAttributesSize() const { return m_attributesSize; }
    uint64_t m_counts[10] = {};
    uint64_t m_initialSize = 0;
    uint64_t m_attributesSize = 0;
};

/// Counts of a model or block by kind (0 entities, 1 lights, 2 inserts, 3 polylines, 4 circles,
/// 5 circle wedges, 6 circle arcs, 7 ellipses, 8 elliptic arcs, 9 polygons, 10 text, 11 shells,
/// 12 spheres, 13 cylinders, 14 unused, 15 inserts, 16 sub entities, 17 nurbs, 18 raster images,
/// 19 infinite lines, 20 meshes, 21 point clouds, 22 rcs point clouds, 23 grids, 24 colored
/// shapes, 25 breps, 26 points, 27 faces).
class LM_ORRERY_EXPORT KvLmGeometryStatistic : public KvLmStatistic {
public:
    static constexpr int32_t kTypeCount = 28;
    uint64_t getCount(int32_t type) const {
        return type >= 0 && type < kTypeCount ? m_counts[type] : 0;
    }
    uint64_t m_counts[kTypeCount] = {};
};

/// A registered application: a name under which user data is stored.
class LM_ORRERY_EXPORT KvLmRegApp : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmRegApp)
public:
    virtual KvLmRegAppId getId() const = 0;
};

/// A layer.
class LM_ORRERY_EXPORT KvLmLayer : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmLayer)
public:
    virtual KvLmLayerId getId() const = 0;
    KV_LM_PROP(KvString, getDescription, setDescription)
    KV_LM_PROP(KvLmColorDef, getColor, setColor)
    KV_LM_PROP(KvLmLinetypeDef, getLinetype, setLinetype)
    KV_LM_PROP(KvLmLineWeightDef, getLineWeight, setLineWeight)
    KV_LM_PROP(KvLmTransparencyDef, getTransparency, setTransparency)
    KV_LM_PROP(bool, isVisible, setVisible)
    KV_LM_PROP(KvLmMaterialDef, getMaterial, setMaterial)
    KV_LM_PROP(bool, getByBlock, setByBlock)
};

/// Linetype element kinds.
namespace KvLmLinetypeElementType {
enum Type : int32_t { kUndefined = 0, kDash = 1, kSpace = 2, kDot = 3, kShape = 4, kText = 5 };
} // namespace KvLmLinetypeElementType

/// One element of a linetype (a plain value; every kind keeps every field).
struct LM_ORRERY_EXPORT KvLmLinetypeElement {
    int32_t m_type = KvLmLinetypeElementType::kDash;
    double m_size = 0.0;
    int32_t m_shapeNumber = 0;
    KvGeVector2d m_offset;
    double m_rotation = 0.0;
    double m_scale = 1.0;
    KvString m_text;
    uint64_t m_styleSerial = 0;
    bool m_ucsOriented = false;
    bool m_upright = false;
    int32_t getType() const { return m_type; }
    double size() const { return m_size; }
    void setSize(double s) { m_size = s; }
};

/// A linetype.
class LM_ORRERY_EXPORT KvLmLinetype : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmLinetype)
public:
    virtual KvLmLinetypeId getId() const = 0;
    KV_LM_PROP(KvString, getDescription, setDescription)
    KV_LM_PROP(bool, getScaledToFit, setScaledToFit)
    KV_LM_PROP(std::vector<KvLmLinetypeElement>, getElements, setElements)
};

/// Font record of a text style.
struct KvLmTextFont {
    KvString m_typeface;
    bool m_bold = false;
    bool m_italic = false;
    int32_t m_charset = 0;
    int32_t m_pitchAndFamily = 0;
    friend bool operator==(const KvLmTextFont&, const KvLmTextFont&) = default;
};

/// A text style.
class LM_ORRERY_EXPORT KvLmTextStyle : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmTextStyle)
public:
    virtual KvLmTextStyleId getId() const = 0;
    KV_LM_PROP(KvString, getFontFileName, setFontFileName)
    KV_LM_PROP(KvString, getBigFontFileName, setBigFontFileName)
    /// Alignment modes 0-14.
    KV_LM_PROP(int32_t, getAlignmentMode, setAlignmentMode)
    KV_LM_PROP(KvLmTextFont, getFont, setFont)
    KV_LM_PROP(bool, isBackwards, setBackwards)
    KV_LM_PROP(bool, isShape, setShape)
    KV_LM_PROP(bool, isUpsideDown, setUpsideDown)
    KV_LM_PROP(bool, isVertical, setVertical)
    KV_LM_PROP(bool, isUnderlined, setUnderlined)
    KV_LM_PROP(bool, isOverlined, setOverlined)
    KV_LM_PROP(bool, isStriked, setStriked)
    KV_LM_PROP(double, getObliquingAngle, setObliquingAngle)
    KV_LM_PROP(double, getTextSize, setTextSize)
    KV_LM_PROP(double, getWidthFactor, setWidthFactor)
};

/// A material colour component: method 0 inherit / 1 override, factor and colour.
struct LM_ORRERY_EXPORT KvLmMaterialColor {
    int32_t m_method = 0;
    double m_factor = 1.0;
    KvLmColorDef m_color;
    int32_t getMethod() const { return m_method; }
    void setMethod(int32_t m) { m_method = m; }
    double getFactor() const { return m_factor; }
    void setFactor(double f) { m_factor = f; }
    const KvLmColorDef& getColor() const { return m_color; }
    void setColor(const KvLmColorDef& c) { m_color = c; }
    friend bool operator==(const KvLmMaterialColor&, const KvLmMaterialColor&) = default;
};

/// A texture mapper: tiling 0 InheritTiling, 1 Tile, 2 Crop, 3 Clamp, 4 Mirror; a transform.
struct LM_ORRERY_EXPORT KvLmTextureMapper {
    int32_t m_uTiling = 0;
    int32_t m_vTiling = 0;
    KvGeMatrix3d m_transform;
    int32_t uTiling() const { return m_uTiling; }
    int32_t vTiling() const { return m_vTiling; }
    void setUTiling(int32_t t) { m_uTiling = t; }
    void setVTiling(int32_t t) { m_vTiling = t; }
    const KvGeMatrix3d& transform() const { return m_transform; }
    void setTransform(const KvGeMatrix3d& m) { m_transform = m; }
    friend bool operator==(const KvLmTextureMapper& a, const KvLmTextureMapper& b) {
        return a.m_uTiling == b.m_uTiling && a.m_vTiling == b.m_vTiling &&
               a.m_transform == b.m_transform;
    }
    friend bool operator!=(const KvLmTextureMapper& a, const KvLmTextureMapper& b) {
        return !(a == b);
    }
};

/// A material map: source -1 none, 0 file, 1 raster image.
struct LM_ORRERY_EXPORT KvLmMaterialMap {
    int32_t m_sourceType = -1;
    KvString m_sourceFileName;
    uint64_t m_rasterImageSerial = 0;
    double m_blendFactor = 1.0;
    KvLmTextureMapper m_mapper;
    int32_t getSourceType() const { return m_sourceType; }
    const KvString& getSourceFileName() const { return m_sourceFileName; }
    KvLmRasterImageId getSourceRasterImage() const {
        return KvLmRasterImageId::fromSerial(m_rasterImageSerial);
    }
    double getBlendFactor() const { return m_blendFactor; }
    void setBlendFactor(double f) { m_blendFactor = f; }
    const KvLmTextureMapper& getMapper() const { return m_mapper; }
    void setMapper(const KvLmTextureMapper& m) { m_mapper = m; }
    friend bool operator==(const KvLmMaterialMap&, const KvLmMaterialMap&) = default;
};

/// A material.
class LM_ORRERY_EXPORT KvLmMaterial : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmMaterial)
public:
    virtual KvLmMaterialId getId() const = 0;
    KV_LM_PROP(KvString, getDescription, setDescription)
    KV_LM_PROP(KvLmMaterialColor, getAmbient, setAmbient)
    KV_LM_PROP(KvLmMaterialColor, getDiffuse, setDiffuse)
    KV_LM_PROP(KvLmMaterialMap, getDiffuseMap, setDiffuseMap)
    KV_LM_PROP(KvLmMaterialColor, getSpecular, setSpecular)
    KV_LM_PROP(double, getSpecularGloss, setSpecularGloss)
    KV_LM_PROP(KvLmMaterialColor, getEmission, setEmission)
    /// Opacity percentage 0..1.
    KV_LM_PROP(double, getOpacity, setOpacity)
    KV_LM_PROP(KvLmMaterialMap, getOpacityMap, setOpacityMap)
    KV_LM_PROP(KvLmMaterialMap, getBumpMap, setBumpMap)
    /// Secondary components (used where a renderer mixes two materials) and the flag that the
    /// material is also drawn by devices without textures.
    KV_LM_PROP(KvLmMaterialColor, getSecondaryAmbient, setSecondaryAmbient)
    KV_LM_PROP(KvLmMaterialColor, getSecondaryDiffuse, setSecondaryDiffuse)
    KV_LM_PROP(KvLmMaterialColor, getSecondarySpecular, setSecondarySpecular)
    KV_LM_PROP(double, getSecondaryOpacity, setSecondaryOpacity)
    KV_LM_PROP(bool, getSupportNonTextureMode, setSupportNonTextureMode)
};

/// One entry of a highlight style (kinds 1 2D, 2 2D top, 4 3D, 8 3D top).
struct LM_ORRERY_EXPORT KvLmHighlightEntry {
    bool m_facesVisible = true;
    KvLmRGBColorDef m_facesColor;
    uint8_t m_facesTransparency = 0;
    bool m_facesStipple = false;
    bool m_edgesVisible = true;
    KvLmRGBColorDef m_edgesColor;
    uint8_t m_edgesTransparency = 0;
    bool m_edgesStipple = false;
    uint8_t m_edgesLineWeight = 0;
    /// 0 Exist, 1 Isolines, 2 Contour.
    int32_t m_edgesDrawMode = 0;
    friend bool operator==(const KvLmHighlightEntry&, const KvLmHighlightEntry&) = default;
};

/// A highlight style.
class LM_ORRERY_EXPORT KvLmHighlightStyle : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmHighlightStyle)
public:
    virtual KvLmHighlightStyleId getId() const = 0;
    virtual bool isBuiltIn() const = 0;
    KV_LM_PROP(bool, getOnTopOfDepth, setOnTopOfDepth)
    /// The entry of kind 1, 2, 4 or 8 (other kinds read the 3D entry, 4).
    virtual KvLmHighlightEntry getEntry(int32_t kind) const = 0;
    /// Sets every entry whose bit is in `kinds` (5 = 1 | 4).
    virtual void setEntry(int32_t kinds, const KvLmHighlightEntry& entry) = 0;
    /// Copies every setting of another style (also of another database); the name stays.
    virtual int32_t copyFrom(const KvLmHighlightStyleId& other) = 0;
    /// A built-in style gets its built-in settings back; 0, or 4 when not built in.
    virtual int32_t restoreBuiltIn(bool all = true) = 0;
};

/// A visual style: numbered options of int, bool or double values.
/// The visual style options the renderer reads. A view with a style that sets kFaces or
/// kWireframe draws as the style says (when its device's option 12, visual styles, is on; a style
/// without them leaves the drawing to the render mode): without faces (kFaces 0) or with
/// kWireframe set it draws edges only; with faces it shades them flat, or smooth with
/// kSmoothLighting, at kFaceOpacity (1 opaque), with edges over them when kEdges is set. Every
/// database has "X-Ray" (translucent smooth faces), "Sketchy" (edges only) and "Conceptual"
/// (flat faces with edges) with these options; one read from a stream that lacks them, or their
/// options, gets them when it is first looked up by name.
///
/// Face options, honoured for faces whatever the device's option 12: each is read from the
/// entity's own visual style when that style sets it, else from the view's style. kFaceColorMode
/// 3 (kFaceColorModeSingle) draws every face in the colour kFaceColor (0x00BBGGRR; without
/// kFaceColor the faces keep their own colours); kFaceModifiers bit 0 (kOpacityModifier) puts
/// kFaceOpacity in use (a style that never sets kFaceModifiers uses it too; one that sets it
/// without bit 0 draws opaque faces); kEdgeModel 0 draws no edges over faces (lines, and the
/// edges of a wireframe drawing, stay).
namespace KvLmVisualStyleOption {
constexpr int32_t kFaces = 0;
constexpr int32_t kSmoothLighting = 1;
constexpr int32_t kFaceColorMode = 2;
constexpr int32_t kFaceModifiers = 3;
constexpr int32_t kFaceOpacity = 4;
constexpr int32_t kFaceColor = 6;
constexpr int32_t kEdgeModel = 7;
constexpr int32_t kFaceColorModeSingle = 3;
constexpr int32_t kOpacityModifier = 1;
constexpr int32_t kEdges = 10;
constexpr int32_t kWireframe = 23;
constexpr int32_t kGroundShadow = 24;
} // namespace KvLmVisualStyleOption

class LM_ORRERY_EXPORT KvLmVisualStyle : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmVisualStyle)
public:
    virtual KvLmVisualStyleId getId() const = 0;
    /// Sets an option (op 1 = set); returns 0.
    virtual int32_t setOption(int32_t code, double value, int32_t op = 1) = 0;
    /// The option's value, 0 when never set.
    virtual double getOption(int32_t code) const = 0;
    /// True when the option was ever set.
    virtual bool hasOption(int32_t code) const = 0;
};

/// A view background: 0 solid, 1 gradient, 2 image.
class LM_ORRERY_EXPORT KvLmGsViewBackground : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmGsViewBackground)
public:
    virtual KvLmGsViewBackgroundId getId() const = 0;
    virtual int32_t getType() const = 0;
    /// Solid: colour; gradient: top / middle / bottom colours, height, horizon, rotation.
    KV_LM_PROP(KvLmColorDef, getColor, setColor)
    KV_LM_PROP(KvLmColorDef, getColorTop, setColorTop)
    KV_LM_PROP(KvLmColorDef, getColorMiddle, setColorMiddle)
    KV_LM_PROP(KvLmColorDef, getColorBottom, setColorBottom)
    KV_LM_PROP(double, getHeight, setHeight)
    KV_LM_PROP(double, getHorizon, setHorizon)
    KV_LM_PROP(double, getRotation, setRotation)
    /// Image: file name, fit to screen, maintain aspect ratio, tiling, offsets and scales.
    KV_LM_PROP(KvString, getImageFileName, setImageFileName)
    KV_LM_PROP(bool, getFitToScreen, setFitToScreen)
    KV_LM_PROP(bool, getMaintainAspectRatio, setMaintainAspectRatio)
    KV_LM_PROP(bool, getUseTiling, setUseTiling)
    KV_LM_PROP(KvGeVector2d, getOffset, setOffset)
    KV_LM_PROP(KvGeVector2d, getScale, setScale)
};

/// Raster storage types: where the pixels of a raster image are.
namespace KvLmRasterStorage {
enum : int32_t { kFile = 0, kBinary = 1, kPaletteBased = 2, kMonochrome = 3, kCount = 4 };
} // namespace KvLmRasterStorage

/// Pixel formats of binary images and entry formats of palettes. One pixel (or entry) in memory
/// order: kRGB red, green, blue; kRGBA red, green, blue, a; kBGR blue, green, red; kBGRA blue,
/// green, red, a; kBGR_16 one 16-bit little-endian word, red in bits 0-4, green in bits 5-10 and
/// blue in the high bits 11-15 (5-6-5). The a byte of a pixel is its alpha; the a byte of a
/// palette entry its transparency (alpha 255 - a). Pixel rows are padded to 4 bytes; palette
/// entries follow each other unpadded. A palette image holds one index byte per pixel, rows
/// padded to 4 bytes; a monochrome image one bit per pixel (high bit first), rows padded to 4.
namespace KvLmRasterPixelFormat {
enum : int32_t { kRGB = 0, kRGBA = 1, kBGR = 2, kBGRA = 3, kBGR_16 = 4, kCount = 5 };
/// Bytes of one pixel or palette entry; 0 for an unknown format.
constexpr int32_t bytesPerPixel(int32_t format) {
    return format == kRGB || format == kBGR     ? 3
           : format == kRGBA || format == kBGRA ? 4
           : format == kBGR_16                  ? 2
                                                : 0;
}
/// Bytes of one stored row of `width` units of `bits` bits each (rows padded to 4 bytes).
constexpr uint64_t rowStride(uint64_t width, uint64_t bits) {
    return (width * bits + 31) / 32 * 4;
}
} // namespace KvLmRasterPixelFormat

/// A raster image: storage 0 File, 1 Binary, 2 PaletteBased, 3 Monochrome; pixel format 0 RGB,
/// 1 RGBA, 2 BGR, 3 BGRA, 4 BGR_16 (KvLmRasterPixelFormat gives the layouts).
class LM_ORRERY_EXPORT KvLmRasterImage : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmRasterImage)
public:
    virtual KvLmRasterImageId getId() const = 0;
    KV_LM_PROP(int32_t, getStorageType, setStorageType)
    KV_LM_PROP(KvString, getSourcePath, setSourcePath)
    virtual bool isLoaded() const = 0;
    KV_LM_PROP(int32_t, getPixelFormat, setPixelFormat)
    KV_LM_PROP(KvGeVector2d, getSize, setSize)
    KV_LM_PROP(bool, isInverted, setInverted)
    /// Pixel rows, each padded to 4 bytes.
    KV_LM_PROP(std::vector<uint8_t>, getPixelData, setPixelData)
    KV_LM_PROP(std::vector<uint8_t>, getPaletteData, setPaletteData)
    KV_LM_PROP(std::vector<uint8_t>, getIndexData, setIndexData)
};

/// A stored hierarchy tree: a name and the tree's root node (KvLmMHBTreeNode), or none.
class LM_ORRERY_EXPORT KvLmMHBTreeStorage : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmMHBTreeStorage)
public:
    virtual KvLmMHBTreeStorageId getId() const = 0;
    /// The root node; null when the storage holds no tree.
    virtual KvRxModelTreeBaseNodePtr getTree() const = 0;
    /// Replaces the tree (null: none). False when the storage is gone.
    virtual bool setTree(const KvRxModelTreeBaseNodePtr& root) = 0;
};

/// A scene database.
class LM_ORRERY_EXPORT KvLmDatabase : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmDatabase)
public:
    virtual KvLmDatabaseId getId() const = 0;
    /// The file the database was read from or imported (empty for a new one).
    virtual KvString getFilePath() const = 0;
    /// True while the database holds a usable scene (it has at least one device).
    virtual bool isValidScene() const = 0;

    // Models and blocks.
    virtual KvLmModelIterator getModelsIterator() const = 0;
    virtual KvLmModelId findModel(const KvString& name) const = 0;
    /// A new model (kind -1, 0 or 1) appended after the others.
    virtual KvLmModelId createModel(const KvString& name, int32_t kind = 0,
                                    bool selectable = true) = 0;
    virtual int32_t removeModel(const KvLmModelId& id) = 0;
    virtual KvLmBlockIterator getBlocksIterator() const = 0;
    virtual KvLmBlockId findBlock(const KvString& name) const = 0;
    virtual KvLmBlockId createBlock(const KvString& name) = 0;
    virtual int32_t removeBlock(const KvLmBlockId& id) = 0;

    // Devices.
    virtual KvLmGsDeviceIterator getDevicesIterator() const = 0;
    /// A new device without a window (kind 0); it becomes active when it is the first.
    virtual KvLmGsDeviceId createDevice(const KvString& name) = 0;
    virtual int32_t removeDevice(const KvLmGsDeviceId& id) = 0;
    /// Puts the devices in `order` first, in that order, the others after them as they were:
    /// the order getDevicesIterator() lists and a scene stream keeps. kNotFound (nothing
    /// changed) when an id is no device of this database or is named twice.
    virtual int32_t reorderDevices(const std::vector<KvLmGsDeviceId>& order) = 0;

    // Registered applications: the same name gives the same id.
    virtual KvLmRegAppId registerApp(const KvString& name) = 0;
    virtual KvLmRegAppId findRegApp(const KvString& name) const = 0;
    virtual KvLmRegAppIterator getRegAppsIterator() const = 0;

    // Named tables. Finds match names exactly (case-sensitive; the first match wins); creates
    // refuse an empty or used name with a null id.
    virtual KvLmLayerIterator getLayersIterator() const = 0;
    virtual KvLmLayerId findLayer(const KvString& name) const = 0;
    virtual KvLmLayerId createLayer(const KvString& name) = 0;
    virtual KvLmLinetypeIterator getLinetypesIterator() const = 0;
    virtual KvLmLinetypeId findLinetype(const KvString& name) const = 0;
    virtual KvLmLinetypeId createLinetype(const KvString& name) = 0;
    virtual KvLmMaterialIterator getMaterialsIterator() const = 0;
    virtual KvLmMaterialId findMaterial(const KvString& name) const = 0;
    virtual KvLmMaterialId createMaterial(const KvString& name) = 0;
    virtual KvLmTextStyleIterator getTextStylesIterator() const = 0;
    virtual KvLmTextStyleId findTextStyle(const KvString& name) const = 0;
    virtual KvLmTextStyleId createTextStyle(const KvString& name) = 0;
    virtual int32_t removeTextStyle(const KvLmTextStyleId& id) = 0;
    /// Highlight styles: "Default" and "Stipple" are built in.
    virtual KvLmHighlightStyleIterator getHighlightStylesIterator() const = 0;
    virtual KvLmHighlightStyleId findHighlightStyle(const KvString& name) const = 0;
    /// A new style copied from `source` (or defaults); *result non-zero when the name was refused.
    virtual KvLmHighlightStyleId createHighlightStyle(const KvString& name,
                                                      const KvLmHighlightStyleId& source,
                                                      int32_t* result = nullptr) = 0;
    virtual int32_t removeHighlightStyle(const KvLmHighlightStyleId& id) = 0;
    /// Visual styles: "2dWireframe", "Wireframe", "Hidden", "Shaded", "Conceptual", "Realistic",
    /// "X-Ray", "Sketchy" are built in.
    virtual KvLmVisualStyleIterator getVisualStylesIterator() const = 0;
    virtual KvLmVisualStyleId findVisualStyle(const KvString& name) const = 0;
    /// A new style with the options of the named base style (or none).
    virtual KvLmVisualStyleId createVisualStyle(const KvString& name,
                                                const KvString& baseName = KvString()) = 0;
    virtual int32_t removeVisualStyle(const KvLmVisualStyleId& id) = 0;
    virtual KvLmGsViewBackgroundIterator getBackgroundsIterator() const = 0;
    /// type 0 solid, 1 gradient, 2 image.
    virtual KvLmGsViewBackgroundId createBackground(const KvString& name, int32_t type) = 0;
    virtual KvLmRasterImageIterator getRasterImagesIterator() const = 0;
    virtual KvLmRasterImageId createRasterImage(const KvString& name) = 0;
    virtual KvLmMHBTreeStorageIterator getMHBTreeStoragesIterator() const = 0;

    /// Object counts and sizes, kept as objects are added, changed and removed: the objects
    /// size (and the initial size) is the bytes `writeStream` writes for the database's objects
    /// (header, object section and end; the hierarchy trees' section aside), the attributes
    /// size 0.
    virtual KvLmDatabaseStatistic getStatistic() const = 0;

    /// Writes the database as a scene stream to a temporary file next to `path` and renames it
    /// over `path`; a failure leaves an existing file untouched. 0 or an error code.
    virtual int32_t writeFile(const KvString& path,
                              const KvLmStreamOptions& options = KvLmStreamOptions()) = 0;
    /// Writes the scene stream into a stream. 0 or an error code.
    virtual int32_t writeStream(KvStreamBuf* stream) = 0;

    KV_LM_PROP(bool, getPartialIndexing, setPartialIndexing)
    /// Progress reporting: this toolkit reports none; null is accepted.
    virtual void setProgress(void* progress) = 0;
    /// Writes the database's devices to a PDF file (KvLmPdfExporter::exportDatabase): 0 or an
    /// error code.
    int32_t exportPdf(const KvLmPdfExportParams& params) const;
    /// A new device set up on a native window (KvLmGsDevice::setupWindow); *result 0, or 78
    /// for a device kind this system has no device for (the device is then not kept).
    virtual KvLmGsDeviceId createDevice(const KvString& name, int64_t nativeWindow,
                                        const KvLmGsRect& rect, int32_t kind,
                                        int32_t* result = nullptr) = 0;
    /// A new, empty hierarchy-tree storage (this toolkit keeps only its name and user data).
    virtual KvLmMHBTreeStorageId createMHBTreeStorage(const KvString& name) = 0;
};

/// The statistic of a database counted by a walk over every object it holds: the yardstick that
/// tests and benchmarks measure the kept `getStatistic` against (equal figures, at the cost of
/// the whole database).
LM_ORRERY_EXPORT KvLmDatabaseStatistic kvLmWalkDatabaseStatistic(const KvLmDatabaseId& database);
/// The statistic of a model or block by a walk over its entities and geometries (the yardstick
/// of `getGeometryStatistic`); an empty statistic for any other id.
LM_ORRERY_EXPORT KvLmGeometryStatistic kvLmWalkGeometryStatistic(const KvLmLinkId& container);
