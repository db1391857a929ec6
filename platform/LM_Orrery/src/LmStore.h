// The scene store: property values, nodes (one per scene object) and the id registry.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmUserData.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace LmStore {

/// Object kinds of nodes. Values are written to scene streams: never renumber.
enum class Kind : uint8_t {
    kNone = 0,
    kDatabase = 1,
    kModel = 2,
    kBlock = 3,
    kEntity = 4,   // sub kind: KvLmEntityId::Type
    kGeometry = 5, // sub kind: KvLmGeometryType
    kDevice = 6,
    kView = 7,
    kRegApp = 8,
    kLayer = 9,
    kLinetype = 10,
    kMaterial = 11,
    kTextStyle = 12,
    kHighlightStyle = 13,
    kVisualStyle = 14,
    kBackground = 15, // sub kind: 0 solid, 1 gradient, 2 image
    kRasterImage = 16,
    kMHBTreeStorage = 17,
    kCount = 18
};

struct Ref {
    uint64_t serial = 0;
    bool operator==(const Ref&) const = default;
};
struct Refs {
    std::vector<uint64_t> serials;
    bool operator==(const Refs&) const = default;
};
struct Vec3 {
    double v[3] = {0, 0, 0};
    bool operator==(const Vec3&) const = default;
};
struct Matrix {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool operator==(const Matrix&) const = default;
};
/// Points as floats relative to a double base: compact and exact for float input.
struct Float3 {
    double base[3] = {0, 0, 0};
    std::vector<float> xyz;
    size_t count() const { return xyz.size() / 3; }
    KvGePoint3d at(size_t i) const {
        return {base[0] + xyz[3 * i], base[1] + xyz[3 * i + 1], base[2] + xyz[3 * i + 2]};
    }
    void set(size_t i, const KvGePoint3d& p) {
        xyz[3 * i] = float(p.x - base[0]);
        xyz[3 * i + 1] = float(p.y - base[1]);
        xyz[3 * i + 2] = float(p.z - base[2]);
    }
    /// Replaces the content; the base becomes the first point.
    void assign(const KvGePoint3d* points, size_t n);
    bool operator==(const Float3&) const = default;
};

/// Type tags of values (written to scene streams: never renumber).
enum class ValueType : uint8_t {
    kNone = 0,
    kInt = 1,
    kDouble = 2,
    kVec3 = 3,
    kMatrix = 4,
    kString = 5,
    kRef = 6,
    kRefs = 7,
    kDoubles = 8,
    kInts = 9,
    kFloat3 = 10,
    kBytes = 11,
    kInt64s = 12
};

using Value = std::variant<std::monostate, int64_t, double, Vec3, Matrix, std::u16string, Ref, Refs,
                           std::vector<double>, std::vector<int32_t>, Float3, std::vector<uint8_t>,
                           std::vector<int64_t>>;

/// Property keys. Values are written to scene streams: only append.
enum Key : uint16_t {
    kNoKey = 0,
    // common
    kNeedSave,
    kColor, // + part index 0..4 (5 keys)
    kColor1,
    kColor2,
    kColor3,
    kColor4,
    kLineWeight, // + part
    kLineWeight1,
    kLineWeight2,
    kLineWeight3,
    kLineWeight4,
    kLinetype, // + part
    kLinetype1,
    kLinetype2,
    kLinetype3,
    kLinetype4,
    kLinetypeScale, // + part
    kLinetypeScale1,
    kLinetypeScale2,
    kLinetypeScale3,
    kLinetypeScale4,
    kTransparency, // + part
    kTransparency1,
    kTransparency2,
    kTransparency3,
    kTransparency4,
    kLayer, // + part
    kLayer1,
    kLayer2,
    kLayer3,
    kLayer4,
    kVisibility, // + part
    kVisibility1,
    kVisibility2,
    kVisibility3,
    kVisibility4,
    kMaterial,
    kMapper,
    kTargetDisplayMode,
    kModelingMatrix,
    kDescription,
    // database
    kFilePath,
    kPartialIndexing,
    kActiveDevice,
    kNextHandle,
    // model / block
    kModelType,
    kSectionable,
    kBlocksSelection,
    kSelectability,
    kIdentityValue,
    kIsolated,
    kHidden,
    kIsolatedSession,
    kHiddenSession,
    // entity
    kHandle,
    kNativeHandle,
    kTextStyle,
    kAutoRegen,
    kVisualStyle,
    kViews,
    kShowNormals,
    kNormalsLength,
    kNormalsColor,
    kShowSharpEdges,
    kSharpEdgesWeight,
    kSharpEdgesColor,
    kCastShadows,
    kReceiveShadows,
    kBlock,
    kPosition,
    kScale,
    kRotation,
    kNormal,
    kContentsSelectable,
    kLightType,
    kLightColor,
    kIntensity,
    kDirection,
    kTarget,
    kHotspot,
    kFalloff,
    kAttenuation,
    kShadowParams,
    kUp,
    kFieldWidth,
    kFieldHeight,
    kPerspective,
    kFrontClip,
    kBackClip,
    kGlyphShown,
    kGlyphSize,
    kAssignedView,
    // geometry
    kViewKind,
    kFilled,
    kPoints, // Float3 for big, doubles otherwise
    kFaces,  // ints
    kThickness,
    kCenter,
    kRadius,
    kStart,
    kMiddle,
    kEnd,
    kMajor,
    kMinor,
    kStartParam,
    kEndParam,
    kUseInverseNormal,
    kText,
    kAlignmentMode,
    kAlignmentPoint,
    kSize,
    kWidthFactor,
    kNonRotatable,
    kUnderlined,
    kOverlined,
    kStriked,
    kAxis,
    kPrimeMeridian,
    kRadii,
    kCaps,
    kDivisions,
    kDegree,
    kWeights,
    kKnots,
    kImage,
    kOrigin,
    kUVector,
    kVVector,
    kBrightness,
    kContrast,
    kFade,
    kClipInverted,
    kClipBoundary,
    kFirstPoint,
    kSecondPoint,
    kLineType,
    kRows,
    kColumns,
    kPointSize,
    kSpatialTree,
    kPointColors,
    kPointNormals,
    kRcsFileName,
    kFirstCount,
    kSecondCount,
    kGridType,
    kMinorEnabled,
    kMinorColor,
    kMinorXDiv,
    kMinorYDiv,
    kGridStyle,
    kCrossSize,
    kMinCellArea,
    kGridFlags,
    kLength,
    kWidth,
    kHeight,
    kBaseNormal,
    kLengthDirection,
    kFacetResolution,
    kCaching,
    kLOD,
    kNumLODs,
    kIgnoreFaceNormals,
    kAutoLODMode,
    kPixelThresholdMin,
    kPixelThresholdMax,
    kDisableLighting,
    kBackFaceCulling,
    kFacesSelectable,
    kEdgesSelectable,
    kVertexOrientation,
    kShowVertices,
    kVertexSize,
    kShowOnlyVertices,
    kVertexColorOverride,
    kVertexOverrideColor,
    kFillPattern,
    kEdgeColors,
    kEdgeLayers,
    kEdgeLinetypes,
    kEdgeVisibilities,
    kFaceColors,
    kFaceLayers,
    kFaceNormals,
    kFaceMappers,
    kFaceMaterials,
    kFaceTransparencies,
    kFaceVisibilities,
    kVertexColors,
    kVertexMappingCoords,
    kVertexNormals,
    kFaceFillOrigins,
    kFaceFillDirections,
    kInsertBlock,
    // device / view
    kDeviceKind,
    kBackgroundColor,
    kActiveView,
    kOptions, // int64s: pairs (option, value)
    kLineWeightConfig,
    kPalette,
    kNativeWindow,
    kDeviceRect,
    kShowFrameRate,
    kHighlightStyle,
    kHighlightStyles,
    kAddedViews,
    kModels,
    kProjection,
    kLensLength,
    kRenderMode,
    kBackground,
    kLineWeightMode,
    kLineWeightScale,
    kViewport,
    kBorderVisible,
    kBorderColor,
    kBorderWidth,
    kCuttingPlanes,
    kSectionFill,
    kSectionFillColor,
    kSectionPattern,
    kSectionPatternStyle,
    kSectionPatternColor,
    kLighting,
    kHiddenLayers,
    kSiblingOwner,
    kAssignedCamera,
    // styles
    kLayerVisible,
    kByBlock,
    kScaledToFit,
    kElements,
    kFontFile,
    kBigFontFile,
    kFont,
    kStyleFlags,
    kObliquing,
    kTextSize,
    kMaterialColors, // doubles
    kMaterialMaps,   // refs to map data stored as strings+doubles
    kMaterialMapFiles,
    kOpacity,
    kGloss,
    kBuiltIn,
    kOnTop,
    kHighlightEntries,
    kVsOptions, // doubles: pairs
    kBgColors,
    kBgNumbers,
    kBgFlags,
    kStorageType,
    kSourcePath,
    kPixelFormat,
    kImageSize,
    kInverted,
    kPixelData,
    kPaletteData,
    kIndexData,
    kPixelViewport,
    kGroundShadow,
    kGridStep,
    kUnsupportedOptions, // int64s: option numbers a device lacks
    kAntiAliasing2d,
    kSectionFillExcluded, // bool: an entity that is cut but whose cut is not filled
    kSecondaryAmbient,
    kSecondaryDiffuse,
    kSecondarySpecular,
    kSecondaryOpacity,
    kSupportNonTexture,
    kKeyCount
};

/// Keys whose int values are packed definitions (layer, linetype, material, text style) that
/// may name an object: type 1 in bits 56-63 and the object's serial in the low 56 bits.
constexpr bool isPackedIdKey(uint16_t key) {
    return key == kTextStyle || key == kMaterial || (key >= kLinetype && key <= kLinetype4) ||
           (key >= kLayer && key <= kLayer4);
}
constexpr uint64_t kPackedIdMask = (uint64_t(1) << 56) - 1;

struct Node;

/// A sorted small map of properties. Every way to change one tells the owning node's kept
/// statistics (LmTally.h) that its record changed.
class Props {
public:
    explicit Props(Node* owner = nullptr)
        : m_owner(owner) {}
    Props(const Props&) = delete;
    /// Copies the values (the owner stays).
    Props& operator=(const Props& other);
    const Value* find(uint16_t key) const;
    /// A value to change in place, or null.
    Value* edit(uint16_t key);
    void set(uint16_t key, Value v);
    void erase(uint16_t key);
    const std::vector<std::pair<uint16_t, Value>>& items() const { return m_items; }
    /// Every value, to change in place.
    std::vector<std::pair<uint16_t, Value>>& editItems();

private:
    Node* m_owner;
    std::vector<std::pair<uint16_t, Value>> m_items;
};

struct UserDataEntry {
    uint64_t regApp = 0;
    KvLmUserDataPtr data;
};

using NodePtr = std::unique_ptr<Node>;

/// Figures kept for the statistics (LmTally.h). A database's: its counts by object kind (the ten
/// of a database statistic), the serials of objects whose records changed since the figures were
/// last brought up to date, and whether they must be counted afresh. A model's or block's: its
/// counts by kind (the 28 of a geometry statistic).
struct Tally {
    std::array<uint64_t, 28> counts{};
    std::vector<uint64_t> changed;
    bool recount = false;
};

/// One scene object. Owned by its parent (the database node by the store).
struct Node {
    uint64_t serial = 0;
    Kind kind = Kind::kNone;
    int32_t subKind = 0;
    Node* parent = nullptr;
    bool registered = false;
    KvString name;
    Props props{this};
    std::vector<NodePtr> children;
    std::vector<UserDataEntry> userData;
    // Tree storages: the root node of the hierarchy tree (written in its own stream section).
    KvRxObjectPtr tree;
    // Cached extents (geometry), not written.
    mutable bool extentsValid = false;
    // Counts changes (every invalidateExtents); caches of derived data compare it. Not written.
    uint64_t revision = 0;
    mutable KvGeExtents3d extents;
    // Kept statistics (LmTally.h), not written: the bytes of the node's own record in a scene
    // stream, of the record with every written descendant, whether it is left out of streams,
    // its own points and faces (geometry), whether it waits in its database's changed list.
    uint64_t keptOwn = 0;
    uint64_t keptTree = 0;
    uint64_t keptPoints = 0;
    uint64_t keptFaces = 0;
    bool keptSkipped = false;
    bool keptChanged = false;
    std::unique_ptr<Tally> tally; // databases, models and blocks

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Node* database();
    const Node* database() const;
    /// The child with that serial, or null.
    Node* child(uint64_t serial) const;
    void invalidateExtents();

    // Typed property access.
    int64_t getInt(uint16_t key, int64_t def = 0) const;
    void setInt(uint16_t key, int64_t v) { props.set(key, v); }
    double getDouble(uint16_t key, double def = 0.0) const;
    void setDouble(uint16_t key, double v) { props.set(key, v); }
    bool getBool(uint16_t key, bool def = false) const { return getInt(key, def) != 0; }
    void setBool(uint16_t key, bool v) { props.set(key, int64_t(v)); }
    KvGePoint3d getPoint(uint16_t key, const KvGePoint3d& def = KvGePoint3d()) const;
    void setPoint(uint16_t key, const KvGePoint3d& p);
    KvGeVector3d getVector(uint16_t key, const KvGeVector3d& def = KvGeVector3d()) const;
    void setVector(uint16_t key, const KvGeVector3d& v);
    KvGeMatrix3d getMatrix(uint16_t key) const;
    void setMatrix(uint16_t key, const KvGeMatrix3d& m);
    KvString getString(uint16_t key) const;
    void setString(uint16_t key, const KvString& s);
    uint64_t getRef(uint16_t key) const;
    void setRef(uint16_t key, uint64_t serial);
    std::vector<uint64_t> getRefs(uint16_t key) const;
    void setRefs(uint16_t key, std::vector<uint64_t> serials);
    template <class T>
    const T* get(uint16_t key) const {
        const Value* v = props.find(key);
        return v ? std::get_if<T>(v) : nullptr;
    }
    /// A value to change in place (null when absent or of another type).
    template <class T>
    T* edit(uint16_t key) {
        Value* v = props.edit(key);
        return v ? std::get_if<T>(v) : nullptr;
    }
};

/// Creates a node with a fresh serial (not yet registered).
NodePtr makeNode(Kind kind, int32_t subKind, const KvString& name);
/// Appends a child and registers it (and its subtree) when the parent is registered.
Node* adopt(Node* parent, NodePtr child);
/// Detaches a child from its parent and unregisters its subtree; the node is destroyed.
bool removeChild(Node* parent, uint64_t serial);
/// Removes every child of the given kind.
void removeChildren(Node* parent, Kind kind);
/// True when every coordinate of the n points is finite.
bool finitePoints(const KvGePoint3d* points, int32_t n);
/// Checks a face list against a vertex count: every loop's count and indices in range.
bool validFaceList(int32_t numVertices, const int32_t* faces, int32_t length);
/// Whether every loop of a face list has 3 corners (and no loop is a hole). Long lists are
/// read on several threads: one reader alone waits on memory.
bool onlyTriangles(const std::vector<int32_t>& faces);
/// Deep copy with fresh serials (references inside are kept as they are).
NodePtr cloneNode(const Node& source);
/// Deep copy with fresh serials whose references within the subtree point into the copy
/// (references outside it become 0).
NodePtr cloneTree(const Node& source);
/// Rewrites the references of a subtree through the map (old serial to new; unknown ones
/// become 0), packed ids and user-data registrations included.
void remapReferences(Node& n, const std::unordered_map<uint64_t, uint64_t>& serials);

/// The registry of live objects by serial. Every access takes its lock.
class Registry {
public:
    static Registry& instance();
    /// A node by serial, or null. The caller holds the database lock of that node.
    Node* find(uint64_t serial) const;
    void add(Node* node);
    void remove(uint64_t serial);
    /// Registers / unregisters a subtree.
    void addTree(Node* root);
    void removeTree(Node* root);
    uint64_t nextSerial();

    /// Databases owned by the store; an unlisted one is not among databases().
    Node* addDatabase(NodePtr db, bool listed = true);
    /// Removes a database; false when unknown.
    bool removeDatabase(uint64_t serial);
    std::vector<uint64_t> databases() const;
    void removeAllDatabases();

private:
    Registry() = default;
    struct Impl;
    Impl& impl() const;
};

/// A node of the wanted kind (and sub kind when >= 0), or null.
Node* findNode(uint64_t serial, Kind kind, int32_t subKind = -1);

/// Whether the database that holds an object was written (a value set, an object added or
/// removed) since the watch began or was rearmed: a frame recorded in parts, between which
/// the caller's thread does other work, starts again when its scene changed meanwhile.
/// A watch that finds no database, or no free place among the few the store keeps, always
/// answers yes.
class WriteWatch {
public:
    explicit WriteWatch(uint64_t objectSerial);
    ~WriteWatch();
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;
    bool written() const;
    void rearm();

private:
    int m_slot = -1;
    uint64_t m_seen = 0;
};
/// Counts a write into the node's database for its watches (cheap while none watches), and
/// first ends the reads of the database's geometry that ReadGuards stand for.
void noteWrite(const Node* n);

/// A read of a database's geometry (its nodes and their values) on another thread, a frame
/// drawn from a cloud's own points: while the guard lives, a write into the database's models,
/// blocks, entities or geometries (or the database's removal) first calls `letGo`, which ends
/// the read and returns once it reads no more. letGo is not called on a thread that the
/// guard's owner names as its own reader (which must not wait for itself).
class ReadGuard {
public:
    ReadGuard(uint64_t databaseSerial, std::function<void()> letGo);
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    uint64_t m_id = 0;
};
/// Ends the reads that guards of the database stand for (noteWrite calls it).
void letGoOfDatabase(uint64_t databaseSerial);

} // namespace LmStore
