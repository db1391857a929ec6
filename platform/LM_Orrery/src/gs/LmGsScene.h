// The scene walk shared by drawing, picking and PDF export: resolves what a view shows and
// hands each geometry, tessellated, to a sink.
#pragma once

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace LmGs {

class PrimTree;
struct CloudCells;

/// The translation by (x, y, z).
inline KvGeMatrix3d translationBy(double x, double y, double z) {
    return KvGeMatrix3d::translation(KvGeVector3d(x, y, z));
}

/// m · translation(x, y, z), without a full product.
inline KvGeMatrix3d translatedBy(const KvGeMatrix3d& m, double x, double y, double z) {
    KvGeMatrix3d out = m;
    for (int r = 0; r < 4; ++r)
        out.entry[r][3] = m.entry[r][0] * x + m.entry[r][1] * y + m.entry[r][2] * z + m.entry[r][3];
    return out;
}

/// a · b; most stored matrices are the identity, which costs a copy only.
inline KvGeMatrix3d times(const KvGeMatrix3d& a, const KvGeMatrix3d& b) {
    const auto& e = b.entry;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (e[r][c] != (r == c ? 1.0 : 0.0))
                return a * b;
    return a;
}

/// The homogeneous image of the point: out = m · (x, y, z, 1), w included.
inline void applyHomogeneous(const KvGeMatrix3d& m, const double in[3], double out[4]) {
    for (int r = 0; r < 4; ++r) {
        out[r] =
            m.entry[r][0] * in[0] + m.entry[r][1] * in[1] + m.entry[r][2] * in[2] + m.entry[r][3];
    }
}

/// Drawing attributes of one geometry.
struct Attr {
    uint32_t color = 0xFFA0A0A0u; ///< RGBA, R in the low byte
    float opacity = 1.0f;
    float lineWidth = 1.0f;
    bool sectionable = true;
    bool sectionFilled = true;
    bool lit = true;
    bool highlighted = false;
    /// Part highlight: only these parts of the geometry (kind 1 faces, 2 edges, 3 vertices).
    int32_t highlightKind = 0;
    std::vector<int32_t> highlightIndices;
    /// The highlight style index of the record that lit the geometry (-1: none).
    int32_t highlightStyle = -1;
    uint32_t pickIndex = 0; ///< 1-based record of the walk's pick table, 0 when not pickable
    int32_t geometryKind = 0;
};

/// Triangles and edges of one geometry, in its own coordinates.
struct MeshView {
    const float* pos = nullptr;
    uint32_t vertexCount = 0;
    const uint32_t* tris = nullptr;
    uint32_t triangleCount = 0;
    const uint32_t* triFace = nullptr;   ///< face index per triangle (null: the triangle index)
    const uint32_t* triColors = nullptr; ///< RGBA per triangle
    const uint32_t* vertexColors = nullptr;
    const float* normals = nullptr;
    const uint32_t* edges = nullptr; ///< vertex index pairs
    uint32_t edgeCount = 0;
    /// Lines of constant surface parameter (vertex index pairs) where the geometry is a surface
    /// the tessellation knows (Tess::isolines); null for the rest.
    const uint32_t* isolines = nullptr;
    uint32_t isolineCount = 0;
    bool closedSolid = false;
    /// Box trees over `tris` and `edges` when the geometry keeps them (big stored shells, for
    /// sinks that ask for them); null otherwise.
    const PrimTree* triTree = nullptr;
    const PrimTree* edgeTree = nullptr;
    /// When `edges` holds each edge once and the geometry has its triangles (also where `tris`
    /// is not given): those edges as sides of the triangles sideTris (bit k of ownedSides[t]:
    /// the side of triangle t from corner k to corner k + 1 is one) and the rest (looseEdges,
    /// vertex index pairs). Null otherwise.
    const uint32_t* sideTris = nullptr;
    uint32_t sideTriCount = 0;
    const uint8_t* ownedSides = nullptr;
    const uint32_t* looseEdges = nullptr;
    uint32_t looseEdgeCount = 0;
    /// Instead of `edges` (null then) and ownedSides: the edges are every side of the
    /// triangles sideTris, a side two triangles share given twice. Only for a sink whose
    /// drawsEdgeSides takes such a view (it draws each side opaque and alike, so that twice
    /// draws what once does).
    bool everySide = false;
    /// What owns the arrays above when they outlive the call (a shell's cache): a sink may keep
    /// it to read them later. Null for arrays that live only during the call.
    std::shared_ptr<const void> keepAlive;
};

/// A text run placed in the geometry's coordinates: the baseline starts at origin, runs along
/// xDir and the glyphs stand along yDir (both unit length); height in those units.
struct TextRun {
    std::u16string text;
    double origin[3];
    double xDir[3];
    double yDir[3];
    double height = 1;
    double widthFactor = 1;
    std::u16string typeface;
    bool bold = false, italic = false;
};

/// An image placed by its lower-left corner and its two edges, pixels RGBA top row first.
struct ImageQuad {
    double origin[3], u[3], v[3];
    int width = 0, height = 0;
    std::shared_ptr<std::vector<uint32_t>> pixels;
    /// Its corners as floats, xyz each: the origin, then along u, then along u and v, then
    /// along v.
    void corners(float out[12]) const {
        for (int k = 0; k < 3; ++k) {
            out[k] = float(origin[k]);
            out[3 + k] = float(origin[k] + u[k]);
            out[6 + k] = float(origin[k] + u[k] + v[k]);
            out[9 + k] = float(origin[k] + v[k]);
        }
    }
};

/// The outline of four corners as segments (pairs of corner indices) for Sink::lines.
inline constexpr uint32_t kQuadOutline[8] = {0, 1, 1, 2, 2, 3, 3, 0};

class Sink {
public:
    virtual ~Sink() = default;
    /// Whether the walk should hand over geometry of this opacity class.
    virtual bool wants(bool transparent) const {
        (void)transparent;
        return true;
    }
    /// Whether the sink draws faces (false: only their edges are needed).
    virtual bool needsFaces() const { return true; }
    /// Whether the view is drawn in a shaded mode (entities shown only when rendering).
    virtual bool shadedMode() const { return needsFaces(); }
    /// Whether the sink draws the edges of faceted geometry.
    virtual bool needsEdges() const { return false; }
    /// Whether the sink needs to know which shells are closed (MeshView::closedSolid).
    virtual bool needsClosedness() const { return false; }
    /// Whether the sink uses the box trees of big meshes (MeshView::triTree, edgeTree).
    virtual bool wantsTrees() const { return false; }
    /// Whether the sink shades faces of these attributes smoothly, from vertex normals
    /// (MeshView::normals); without, it needs none.
    virtual bool smoothShading(const Attr&) const { return false; }
    /// Whether the sink may get each edge of a shell's faces once rather than once per face that
    /// holds it (it draws them all alike, opaque, and does not tell one from another).
    virtual bool edgesOnce(const Attr&) const { return false; }
    /// Whether edgeSides would take these (and not leave them to lines).
    virtual bool drawsEdgeSides(const Attr&, const MeshView&) const { return false; }
    /// Draws the edges of a mesh without faces from the sides of its triangles
    /// (MeshView::ownedSides); false when the sink does not (the caller then gives them as lines).
    virtual bool edgeSides(const Attr&, const KvGeMatrix3d&, const MeshView&) { return false; }
    virtual void mesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& mesh) = 0;
    virtual void lines(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t vertexCount,
                       const uint32_t* idx, uint32_t segmentCount) = 0;
    /// lines() of arrays that `owner` keeps unchanged while it lives (a shell's cache): a sink
    /// that holds on to what it gets may keep the owner rather than copy them.
    virtual void keptLines(const Attr& a, const KvGeMatrix3d& m, const float* pos,
                           uint32_t vertexCount, const uint32_t* idx, uint32_t segmentCount,
                           const std::shared_ptr<const void>& owner) {
        (void)owner;
        lines(a, m, pos, vertexCount, idx, segmentCount);
    }
    virtual void points(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t count,
                        const uint32_t* colors, float size) = 0;
    /// A big stored cloud with its cells (boxes in the coordinates `cellsToWorld` takes to the
    /// world): the sink may draw the points of some cells only; by default it draws them all.
    virtual void cloud(const Attr& a, const KvGeMatrix3d& m, const KvGeMatrix3d& cellsToWorld,
                       const float* pos, uint32_t count, const uint32_t* colors, float size,
                       const CloudCells& cells) {
        (void)cellsToWorld, (void)cells;
        points(a, m, pos, count, colors, size);
    }
    virtual void text(const Attr& a, const KvGeMatrix3d& m, const TextRun& run) = 0;
    virtual void image(const Attr& a, const KvGeMatrix3d& m, const ImageQuad& quad) = 0;
};

/// Marks of the pick sub-item word: edges and vertices; faces carry none.
constexpr uint32_t kEdgeFlag = 0x80000000u;
constexpr uint32_t kVertexFlag = 0x40000000u;

/// What a pick index stands for.
struct PickRecord {
    KvLmModelId model;
    std::vector<KvLmEntityId> entities;
    std::vector<KvLmGeometryDataId> geometries;
    int32_t geometryKind = 0;
    KvLmSelectabilityDef selectability;
    bool facesSelectable = true, edgesSelectable = true;
    /// A cloud drawn in part: the stored index of each drawn point (empty: all were drawn).
    std::vector<uint32_t> pointIndex;
    /// A big shell's edges drawn in part: the index of each drawn edge in its list (empty: all).
    std::vector<uint32_t> edgeIndex;
};

/// A highlighted item of a view.
struct HighlightRecord {
    KvLmEntityId entity;
    KvLmSubItemPath path;
    int32_t styleIndex = 0;
};

/// How a walk runs.
struct Walk {
    KvLmGsViewPtr view;
    KvLmGsViewId viewId;
    uint32_t background = 0xFF000000u;
    /// Default colour of geometry without one.
    uint32_t defaultColor = 0xFFA0A0A0u;
    /// The scene size, for rays and infinite lines.
    double sceneSize = 1.0;
    KvLmModelId onlyModel; ///< null: every model of the view
    std::vector<PickRecord>* picks = nullptr;
    std::vector<HighlightRecord> highlights;
    bool pickableOnly = false; ///< skip models and entities that cannot be picked
    /// A quick frame: big shells are drawn simplified.
    bool simplify = false;
    /// When set, only these top-level entities (serials in model order) of the models it names
    /// are walked; models it does not name are skipped.
    const std::unordered_map<uint64_t, std::vector<uint64_t>>* entityFilter = nullptr;
};

/// Walks every model of the view (and what they hold) into the sink.
void walkView(Walk& walk, Sink& sink);

class Walker;
struct WalkCursor;
/// A walk of a view made a part at a time: each step walks on until `goOn` answers false (asked
/// between top-level entities). The sink gets the calls of one walkView; the walk and the sink
/// must outlive it.
class ViewWalk {
public:
    ViewWalk(Walk& walk, Sink& sink);
    ~ViewWalk();
    ViewWalk(const ViewWalk&) = delete;
    ViewWalk& operator=(const ViewWalk&) = delete;
    /// True when the walk is complete.
    bool step(const std::function<bool()>& goOn);

private:
    std::unique_ptr<Walker> m_walker;
    std::unique_ptr<WalkCursor> m_cursor;
};

/// Top-level entities to walk, in walk order: (model serial, entity serial).
using EntityList = std::vector<std::pair<uint64_t, uint64_t>>;
/// The entities a walk's filter names, in the order the walk takes them (none when the view
/// holds a model twice).
EntityList entitiesOf(const Walk& walk);
/// How many runs a walk of `count` entities is split into (1: one walk on the calling thread).
size_t walkRunCount(size_t count);
/// Splits the entities into `runs` consecutive runs and walks each on the raster threads with
/// a copy of `base` whose filter names that run and whose records are records[run], into the
/// sink sinkOf(run). Joined run after run, the records come in the order of one whole walk.
void walkRuns(const Walk& base, const EntityList& entities, size_t runs,
              const std::function<Sink&(size_t)>& sinkOf,
              std::vector<std::vector<PickRecord>>& records);
/// The render mode a view draws with: its own, or the one its visual style amounts to (when the
/// device has visual styles on).
int drawingMode(const KvLmGsViewPtr& view);

/// The view's highlighted items (a snapshot) and the highlight state store.
std::vector<HighlightRecord> highlightsOf(const KvLmGsViewId& view);

/// Whether a background colour (R in the low byte) is light: what is drawn over it in a colour
/// of its own is dark.
inline bool isLightBackground(uint32_t background) {
    return (background & 0xFF) * 3 + ((background >> 8) & 0xFF) * 6 + ((background >> 16) & 0xFF) >
           1280;
}

/// The colour of geometry without one over a background: it contrasts with it.
inline uint32_t defaultColorOver(uint32_t background) {
    return isLightBackground(background) ? 0xFF404040u : 0xFFC8C8C8u;
}

/// RGBA (R low byte) of a 0x00BBGGRR colour.
inline uint32_t rgbaOf(uint32_t bgr) {
    return (bgr & 0x00FFFFFFu) | 0xFF000000u;
}

} // namespace LmGs
