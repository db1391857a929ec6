// Drawing one view with the software rasteriser.
#include "LmGsDraw.h"

#include "LmGsDecorations.h"
#include "LmGsPrimTree.h"
#include "LmGsRecord.h"
#include "LmGsSnap.h"
#include "LmGsState.h"
#include "LmGsText.h"

#include <LM_Orrery/KvLmGsRenderer.h>

#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <LM_Orrery/KvLmDatabase.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

namespace LmGs {

namespace {

constexpr float kEdgeBias = -1e-3f;
// Draws an item again over its own depth (not over what lies in front of it).
constexpr float kTopBias = -2e-4f;
// The size in pixels of the points a highlighted vertices part of a shell or mesh draws.
constexpr float kPartVertexSize = 5.0f;

// The rasteriser's form of a matrix: its 16 entries, row-major (the convention is the same).
const double* rowMajorOf(const KvGeMatrix3d& m) {
    static_assert(sizeof(m.entry) == 16 * sizeof(double), "KvGeMatrix3d holds 4x4 doubles");
    return &m.entry[0][0];
}
// The channel level of the default lighting's ambient colour that leaves the ambient part as
// it is (the default colour, 25, 25, 25).
constexpr float kDefaultAmbientLevel = 25.0f;
constexpr uint32_t kDefaultHighlight = 0xFFFF9C40u; // RGBA of (64, 156, 255)

uint32_t mix(uint32_t a, uint32_t b, float t) {
    auto ch = [&](int sh) {
        float x = float((a >> sh) & 0xFF) * (1 - t) + float((b >> sh) & 0xFF) * t;
        return uint32_t(std::clamp(x + 0.5f, 0.0f, 255.0f)) << sh;
    };
    return ch(0) | ch(8) | ch(16) | 0xFF000000u;
}

uint32_t darker(uint32_t c) {
    return mix(c, 0xFF000000u, 0.55f);
}

// How one entry of a highlight style draws highlighted geometry.
struct Look {
    uint32_t faceColor = kDefaultHighlight;
    float faceMix = 0.6f;
    bool faceStipple = false;
    bool faces = true;
    bool edges = false;
    uint32_t edgeColor = kDefaultHighlight;
    float edgeWidth = 1.0f;
    float edgeOpacity = 1.0f;
    int32_t edgeStipple = 0;
    /// 0 the geometry's own edges, 1 isolines (the surface's parameter lines where the
    /// tessellation keeps them, MeshView::isolines; else the own edges: shells and meshes carry
    /// no surface parameters), 2 the contour as seen from the camera.
    int32_t edgeDrawMode = 0;
};

Look lookOfEntry(const KvLmHighlightEntry& e) {
    Look l;
    uint8_t r, g, b;
    l.faces = e.m_facesVisible;
    if (e.m_facesColor.getColor(r, g, b)) {
        l.faceColor = 0xFF000000u | r | uint32_t(g) << 8 | uint32_t(b) << 16;
        l.faceMix = 1.0f - float(e.m_facesTransparency) / 255.0f;
    } else if (e.m_facesStipple) {
        l.faceMix = 0.0f;
    }
    l.faceStipple = e.m_facesStipple;
    l.edges = e.m_edgesVisible && !e.m_edgesColor.isDefault();
    if (e.m_edgesColor.getColor(r, g, b))
        l.edgeColor = 0xFF000000u | r | uint32_t(g) << 8 | uint32_t(b) << 16;
    l.edgeWidth = std::max(1.0f, float(e.m_edgesLineWeight <= 10 ? e.m_edgesLineWeight : 2));
    l.edgeOpacity = 1.0f - float(e.m_edgesTransparency) / 255.0f;
    l.edgeStipple = e.m_edgesStipple ? 1 : 0;
    l.edgeDrawMode = e.m_edgesDrawMode;
    return l;
}

// A highlight style as drawn: wireframe views take the 2D entries (1, 2 on top), the others the
// 3D ones (4, 8 on top). With the on-top switch, the parts hidden behind other geometry are
// drawn over it in the top entry's look.
struct Looks {
    Look base;
    Look top;
    bool onTop = false;
};

Looks lookOf(const KvLmHighlightStyleId& id, bool twoD) {
    Looks l;
    KvLmHighlightStylePtr style = id.isNull() ? KvLmHighlightStylePtr() : id.openObject();
    if (style.isNull())
        return l;
    l.base = lookOfEntry(style->getEntry(twoD ? 1 : 4));
    l.top = lookOfEntry(style->getEntry(twoD ? 2 : 8));
    l.onTop = style->getOnTopOfDepth();
    return l;
}

// The highlighted edges' transparency and stipple.
void applyEdgeLook(KvLmRasterStyle& e, const Look& look) {
    e.opacity *= look.edgeOpacity;
    if (e.opacity < 1.0f)
        e.depthWrite = false;
    e.stipple = look.edgeStipple;
}

// With `silhouette`, the contour of a mesh as seen from the camera: the edges between a
// triangle facing the viewer under `full` (its geometry to clip) and one facing away, and the
// edges of one triangle only. Without, the outline of each face: the edges of one triangle of
// that face only. Vertices at one position count as one. Pairs of vertex indices of the mesh.
std::vector<uint32_t> outlineEdges(const MeshView& v, const KvGeMatrix3d& full, bool silhouette) {
    std::vector<uint32_t> out;
    if (!v.tris || v.triangleCount == 0)
        return out;
    // Only the vertices of the triangles: a part of a big mesh is welded and projected alone.
    std::vector<uint32_t> order(v.tris, v.tris + 3 * size_t(v.triangleCount)), same(v.vertexCount);
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    const std::vector<uint32_t> used = order;
    auto at = [&](uint32_t i) { return v.pos + 3 * size_t(i); };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return std::lexicographical_compare(at(a), at(a) + 3, at(b), at(b) + 3);
    });
    for (size_t k = 0; k < order.size(); ++k)
        same[order[k]] = k > 0 && std::equal(at(order[k]), at(order[k]) + 3, at(order[k - 1]))
                             ? same[order[k - 1]]
                             : order[k];
    std::vector<double> xy(silhouette ? 2 * size_t(v.vertexCount) : 0);
    std::vector<char> behind(silhouette ? v.vertexCount : 0);
    for (size_t k = 0; silhouette && k < used.size(); ++k) {
        const uint32_t i = used[k];
        const double p[3] = {at(i)[0], at(i)[1], at(i)[2]};
        double q[4];
        applyHomogeneous(full, p, q);
        behind[i] = !(q[3] > 0);
        xy[2 * i] = behind[i] ? 0 : q[0] / q[3];
        xy[2 * i + 1] = behind[i] ? 0 : q[1] / q[3];
    }
    // Per edge: its welded ends and whether its triangle faces the viewer.
    struct Side {
        uint32_t face; // 0 for the contour: the whole mesh is one
        uint64_t key, ends;
        bool operator<(const Side& o) const {
            return face != o.face ? face < o.face : key != o.key ? key < o.key : ends < o.ends;
        }
        bool sameEdge(const Side& o) const { return face == o.face && key == o.key; }
    };
    std::vector<Side> sides;
    sides.reserve(3 * size_t(v.triangleCount));
    for (uint32_t t = 0; t < v.triangleCount; ++t) {
        const uint32_t* c = v.tris + 3 * size_t(t);
        bool front = !silhouette || behind[c[0]] || behind[c[1]] || behind[c[2]];
        if (!front) {
            const double* a = &xy[2 * c[0]];
            const double* b = &xy[2 * c[1]];
            const double* d = &xy[2 * c[2]];
            front = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]) > 0;
        }
        for (int k = 0; k < 3; ++k) {
            uint32_t p = c[k], q = c[(k + 1) % 3];
            uint64_t wp = same[p], wq = same[q];
            if (wp == wq)
                continue;
            const uint64_t key = wp < wq ? wp << 32 | wq : wq << 32 | wp;
            const uint32_t face = silhouette ? 0 : v.triFace ? v.triFace[t] : t;
            sides.push_back({face, key, uint64_t(p) << 33 | uint64_t(q) << 1 | uint64_t(front)});
        }
    }
    std::sort(sides.begin(), sides.end());
    for (size_t i = 0; i < sides.size();) {
        size_t j = i;
        bool front = false, back = false;
        for (; j < sides.size() && sides[j].sameEdge(sides[i]); ++j)
            (sides[j].ends & 1 ? front : back) = true;
        if (j - i == 1 || (silhouette && front && back)) {
            out.push_back(uint32_t(sides[i].ends >> 33));
            out.push_back(uint32_t((sides[i].ends >> 1) & 0xFFFFFFFFu));
        }
        i = j;
    }
    return out;
}

// The highlighted part of a mesh under a sub-item highlight: the triangles of its faces (on
// the mesh's vertices, with their face indices and colours, no edges) and the edges drawn for
// it: for faces, their outline when the look draws edges (with the silhouette in the contour
// draw mode); for edges, those edges of the mesh.
struct PartHighlight {
    std::vector<uint32_t> tris, triFace, triColors, edges;
    std::vector<float> points; ///< the positions of a vertices part
    MeshView view;

    PartHighlight(const Attr& a, const MeshView& v, const Look& look, const KvGeMatrix3d& full) {
        view.pos = v.pos;
        view.vertexCount = v.vertexCount;
        view.normals = v.normals;
        view.vertexColors = v.vertexColors;
        if (a.highlightKind == KvLmSubGeometryId::kEdges) {
            for (int32_t i : a.highlightIndices)
                if (i >= 0 && v.edges && uint32_t(i) < v.edgeCount)
                    edges.insert(edges.end(), v.edges + 2 * size_t(i), v.edges + 2 * size_t(i) + 2);
            return;
        }
        if (a.highlightKind == KvLmSubGeometryId::kVertices) {
            for (int32_t i : a.highlightIndices)
                if (i >= 0 && v.pos && uint32_t(i) < v.vertexCount)
                    points.insert(points.end(), v.pos + 3 * size_t(i), v.pos + 3 * size_t(i) + 3);
            return;
        }
        if (a.highlightKind != KvLmSubGeometryId::kFaces || !v.tris)
            return;
        std::vector<int32_t> sorted = a.highlightIndices;
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t t = 0; t < v.triangleCount; ++t) {
            const uint32_t f = v.triFace ? v.triFace[t] : t;
            if (!std::binary_search(sorted.begin(), sorted.end(), int32_t(f)))
                continue;
            tris.insert(tris.end(), v.tris + 3 * size_t(t), v.tris + 3 * size_t(t) + 3);
            triFace.push_back(f);
            if (v.triColors)
                triColors.push_back(v.triColors[t]);
        }
        view.tris = tris.data();
        view.triangleCount = uint32_t(tris.size() / 3);
        view.triFace = triFace.data();
        view.triColors = v.triColors ? triColors.data() : nullptr;
        if (look.edges && !tris.empty())
            edges = outlineEdges(view, full, look.edgeDrawMode == 2);
    }
    PartHighlight(const PartHighlight&) = delete;
    PartHighlight& operator=(const PartHighlight&) = delete;
};

// Whether a tree node's box, under `full` (its geometry to clip), can reach the clip square
// grown by the margins (clip units); a box reaching behind the eye always can.
bool boxReachesClip(const KvGeMatrix3d& full, const PrimTree::Node& nd, double mx, double my) {
    double x0, x1, y0, y1;
    return !clipRangeOf(full, nd, x0, x1, y0, y1) ||
           (x1 >= -1.0 - mx && x0 <= 1.0 + mx && y1 >= -1.0 - my && y0 <= 1.0 + my);
}

// The same for a box given by its corners in double precision.
bool boxReachesClip(const KvGeMatrix3d& full, const double lo[3], const double hi[3], double mx,
                    double my) {
    double x0, x1, y0, y1;
    return !clipRangeOf(full, lo, hi, 0.0, x0, x1, y0, y1) ||
           (x1 >= -1.0 - mx && x0 <= 1.0 + mx && y1 >= -1.0 - my && y0 <= 1.0 + my);
}

// A mesh's triangles as the rasteriser takes them, without colours.
KvLmRasterMesh rasterMeshOf(const MeshView& v) {
    KvLmRasterMesh rm;
    rm.positions = v.pos;
    rm.vertexCount = v.vertexCount;
    rm.indices = v.tris;
    rm.triangleCount = v.triangleCount;
    rm.normals = v.normals;
    return rm;
}

// Two triangles over four corners (xyz each) in the order ImageQuad::corners gives them, with
// the uv that lays a picture, row 0 at the top, over them.
KvLmRasterMesh quadMesh(const float quad[12]) {
    static constexpr float kUv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    static constexpr uint32_t kTriangles[6] = {0, 1, 2, 0, 2, 3};
    KvLmRasterMesh rm;
    rm.positions = quad;
    rm.vertexCount = 4;
    rm.indices = kTriangles;
    rm.triangleCount = 2;
    rm.uvs = kUv;
    return rm;
}

// The part of a big mesh whose tree leaves reach the frame, on vertices of its own; triangles
// keep their face index (or their own index as the face), so picks name the same parts; edges
// are named through `keptEdges` (their index in the mesh's list), in the mesh's order.
struct MeshPart {
    std::vector<float> pos, normals;
    std::vector<uint32_t> tris, triFace, triColors, vertexColors, edges, keptEdges;
    std::vector<uint32_t> used; // original vertex indices, sorted

    // False when the part would hold most of the mesh (drawing it whole is then cheaper).
    bool make(const MeshView& v, const KvGeMatrix3d& full, double mx, double my, double lineMx,
              double lineMy, MeshView& out) {
        std::vector<uint32_t> keptTris;
        auto take = [](std::vector<uint32_t>& into) {
            return [&into](uint32_t p) {
                into.push_back(p);
                return false;
            };
        };
        if (v.triTree && v.tris)
            v.triTree->visit(
                [&](const PrimTree::Node& nd) { return boxReachesClip(full, nd, mx, my); },
                take(keptTris));
        else if (v.tris)
            return false;
        if (v.edgeTree && v.edges)
            v.edgeTree->visit(
                [&](const PrimTree::Node& nd) { return boxReachesClip(full, nd, lineMx, lineMy); },
                take(keptEdges));
        else if (v.edges && v.edgeCount)
            return false;
        if (2 * keptTris.size() > v.triangleCount || 2 * keptEdges.size() > v.edgeCount + 1)
            return false;
        // In stored order, so that what wins at one depth is what wins in a whole draw.
        std::sort(keptTris.begin(), keptTris.end());
        std::sort(keptEdges.begin(), keptEdges.end());
        for (uint32_t t : keptTris)
            used.insert(used.end(), v.tris + 3 * size_t(t), v.tris + 3 * size_t(t) + 3);
        for (uint32_t s : keptEdges)
            used.insert(used.end(), v.edges + 2 * size_t(s), v.edges + 2 * size_t(s) + 2);
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        auto local = [&](uint32_t i) {
            return uint32_t(std::lower_bound(used.begin(), used.end(), i) - used.begin());
        };
        for (uint32_t i : used) {
            pos.insert(pos.end(), v.pos + 3 * size_t(i), v.pos + 3 * size_t(i) + 3);
            if (v.normals)
                normals.insert(normals.end(), v.normals + 3 * size_t(i),
                               v.normals + 3 * size_t(i) + 3);
            if (v.vertexColors)
                vertexColors.push_back(v.vertexColors[i]);
        }
        for (uint32_t t : keptTris) {
            for (int k = 0; k < 3; ++k)
                tris.push_back(local(v.tris[3 * size_t(t) + k]));
            triFace.push_back(v.triFace ? v.triFace[t] : t);
            if (v.triColors)
                triColors.push_back(v.triColors[t]);
        }
        for (uint32_t s : keptEdges)
            for (int k = 0; k < 2; ++k)
                edges.push_back(local(v.edges[2 * size_t(s) + k]));
        // What the part holds of the mesh: no trees, isolines or triangle sides of its own.
        out = MeshView();
        out.closedSolid = v.closedSolid;
        out.pos = pos.data();
        out.vertexCount = uint32_t(used.size());
        out.normals = v.normals ? normals.data() : nullptr;
        out.vertexColors = v.vertexColors ? vertexColors.data() : nullptr;
        out.tris = v.tris ? tris.data() : nullptr;
        out.triangleCount = uint32_t(keptTris.size());
        out.triFace = v.tris ? triFace.data() : nullptr;
        out.triColors = v.triColors ? triColors.data() : nullptr;
        out.edges = v.edges ? edges.data() : nullptr;
        out.edgeCount = uint32_t(keptEdges.size());
        return true;
    }
};

class RasterSink : public Sink {
public:
    /// A sink drawing into r; a null r only answers the walk's questions (a recording's).
    RasterSink(KvLmRasterizer* r, int mode, bool pick)
        : m_r(r)
        , m_mode(std::clamp(mode, 0, 6))
        , m_pick(pick) {}
    /// The same set-up drawing into r.
    RasterSink(const RasterSink& setup, KvLmRasterizer* r)
        : RasterSink(setup) {
        m_r = r;
    }

    bool transparentPass = false;
    /// The pass that draws highlighted items whose style is on top of depth, after the others.
    bool topPass = false;
    Looks look;
    bool cullBack = false;
    bool sectionFill = false;
    uint32_t fillColor = 0xFF0000FFu;
    int32_t fillHatch = -1;
    uint32_t fillHatchColor = 0xFFFF0000u;
    bool subHighlight = true;
    bool fixedRate = false;
    float pixelScale = 1.0f; ///< frame pixels per screen pixel
    /// Faces alone (DrawRequest::facesOnly): no edges, lines, points, text or pictures.
    bool facesOnly = false;

    /// The looks of the device's list of highlight styles, by index.
    std::vector<Looks> looks;
    /// The style of an item highlighted with a style index: that style of the device's list,
    /// the current style for an index outside it.
    const Looks& looksFor(const Attr& a) const {
        return a.highlightStyle >= 0 && size_t(a.highlightStyle) < looks.size()
                   ? looks[size_t(a.highlightStyle)]
                   : look;
    }
    /// The look of the entry being drawn: the top entry while the top pass draws hidden parts.
    const Look& lookFor(const Attr& a) const {
        return m_topStage == 1 ? looksFor(a).top : looksFor(a).base;
    }
    bool anyOnTop() const {
        return look.onTop ||
               std::any_of(
                   looks.begin(), looks.end(), [](const Looks& l) { return l.onTop; });
    }

    /// Pick frames: the frame's size and the world-to-clip matrix it is drawn with, so that big
    /// meshes are cut to what can reach it (0 x 0: drawn whole).
    int pickWidth = 0, pickHeight = 0;
    KvGeMatrix3d worldToClip;
    /// The walk's pick records, for clouds drawn in part.
    std::vector<PickRecord>* pickRecords = nullptr;

    bool wants(bool transparent) const override {
        if (m_pick || topPass || transparent == transparentPass)
            return true;
        if (transparent)
            transparentLeft = true;
        return false;
    }
    /// The opaque pass was asked for something translucent (the translucent pass has work).
    mutable bool transparentLeft = false;
    bool wantsTrees() const override { return m_pick && pickWidth > 0 && pickHeight > 0; }
    // Pick frames hold faces in every mode: in the wireframe modes a click on a surface picks
    // it, as the frame selections already do, while the picture draws only its edges.
    bool needsFaces() const override { return facesDrawn(); }
    bool needsEdges() const override { return !facesOnly && (m_mode <= 2 || m_mode >= 5); }
    bool shadedMode() const override { return m_mode >= 2; }
    bool needsClosedness() const override { return sectionFill; }
    bool smoothShading(const Attr& a) const override {
        return !m_pick && a.lit && (m_mode == 4 || m_mode == 6);
    }
    // One colour for all edges of a mesh, no pick ids and nothing blended: drawing an opaque
    // edge twice draws nothing more.
    // Highlighted edges of a shell are named by their place in the list of every face's edges.
    bool edgesOnce(const Attr& a) const override {
        return !m_pick && a.opacity >= 1.0f &&
               !(subHighlight && a.highlightKind == KvLmSubGeometryId::kEdges);
    }

    KvLmRasterStyle base(const Attr& a) const {
        KvLmRasterStyle s;
        s.color = a.color;
        s.opacity = a.opacity;
        s.lineWidth = a.lineWidth;
        s.clipped = a.sectionable;
        s.pickId = m_pick ? a.pickIndex : 0;
        if (a.opacity < 1.0f)
            s.depthWrite = false;
        return s;
    }

    bool highlightedWhole(const Attr& a) const {
        return !m_pick && (a.highlighted || (!subHighlight && a.highlightKind != 0));
    }
    /// A sub-item highlight of faces, edges or vertices drawn as such.
    bool highlightedPart(const Attr& a) const {
        return !m_pick && subHighlight && !a.highlighted &&
               (a.highlightKind == KvLmSubGeometryId::kFaces ||
                a.highlightKind == KvLmSubGeometryId::kEdges ||
                a.highlightKind == KvLmSubGeometryId::kVertices);
    }

    void mesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) override {
        if (facesOnly) {
            MeshView faces = v;
            faces.edges = nullptr;
            faces.edgeCount = 0;
            faces.ownedSides = nullptr;
            faces.everySide = false;
            faces.isolines = nullptr;
            faces.isolineCount = 0;
            faces.triTree = faces.edgeTree = nullptr;
            if (faces.tris && faces.triangleCount > 0)
                drawMesh(a, m, faces);
            return;
        }
        if (v.triTree || v.edgeTree) {
            // A pixel of slack for triangles, half the line width more for edges.
            const double px = 2.0 / pickWidth, py = 2.0 / pickHeight;
            const double line = 1.0 + 0.5 * a.lineWidth * pixelScale;
            MeshPart part;
            MeshView cut;
            if (part.make(v, worldToClip * m, px, py, line * px, line * py, cut)) {
                if (pickRecords && a.pickIndex > 0 && a.pickIndex <= pickRecords->size())
                    (*pickRecords)[a.pickIndex - 1].edgeIndex = part.keptEdges;
                mesh(a, m, cut);
                return;
            }
            MeshView whole = v;
            whole.triTree = whole.edgeTree = nullptr;
            mesh(a, m, whole);
            return;
        }
        if (topPass) {
            const bool whole = highlightedWhole(a);
            if (!(whole || highlightedPart(a)) || !looksFor(a).onTop)
                return;
            // The whole item (or its highlighted part) in the top look over everything, then
            // its own look again over what is in front.
            m_topStage = 1;
            if (whole) {
                drawTopMesh(a, m, v);
            } else {
                const PartHighlight part(a, v, lookFor(a), worldToClip * m);
                m_r->setModelTransform(rowMajorOf(m));
                drawTopFaces(a, part.view, lookFor(a));
                drawPartEdges(a, v, part, lookFor(a));
                drawPartPoints(a, part, lookFor(a));
            }
            m_topStage = 2;
            drawMesh(a, m, v);
            m_topStage = 0;
            return;
        }
        drawMesh(a, m, v);
    }

    // The item's style drawn over everything, without depth or picks.
    KvLmRasterStyle overEverything(const Attr& a) const {
        KvLmRasterStyle s = base(a);
        s.pickId = 0;
        s.depthTest = false;
        s.depthWrite = false;
        return s;
    }

    // The faces of the top stage: over everything, back faces of closed solids culled so that
    // one layer shows.
    void drawTopFaces(const Attr& a, const MeshView& v, const Look& look) {
        if (m_mode < 3 || !look.faces || !v.tris || v.triangleCount == 0)
            return;
        KvLmRasterStyle f = overEverything(a);
        f.color = look.faceColor;
        f.stipple = look.faceStipple ? 1 : 0;
        f.opacity = a.opacity * (look.faceStipple ? 1.0f : look.faceMix);
        f.cullBack = v.closedSolid;
        f.shading = a.lit ? KvLmRasterShading::kFlat : KvLmRasterShading::kUnlit;
        if (f.opacity > 0.0f)
            m_r->drawTriangles(f, rasterMeshOf(v));
    }

    void drawTopMesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) {
        const Look& look = lookFor(a);
        m_r->setModelTransform(rowMajorOf(m));
        drawTopFaces(a, v, look);
        if (!look.edges || !v.edges || v.edgeCount == 0)
            return;
        KvLmRasterStyle e = overEverything(a);
        e.color = look.edgeColor;
        e.lineWidth = std::max(e.lineWidth, look.edgeWidth) * pixelScale;
        applyEdgeLook(e, look);
        drawEdges(a, m, v, look, e);
    }

    // The edges of a mesh as the look's draw mode says.
    void drawEdges(const Attr& a, const KvGeMatrix3d& m, const MeshView& v, const Look& look,
                   const KvLmRasterStyle& e) {
        if (highlightedWhole(a) && look.edges && look.edgeDrawMode == 2 && v.tris) {
            const std::vector<uint32_t> contour = outlineEdges(v, worldToClip * m, true);
            m_r->drawLines(e, v.pos, v.vertexCount, contour.data(), uint32_t(contour.size() / 2));
            return;
        }
        if (highlightedWhole(a) && look.edges && look.edgeDrawMode == 1 && v.isolines) {
            m_r->drawLines(e, v.pos, v.vertexCount, v.isolines, v.isolineCount);
            return;
        }
        if (v.everySide && !v.edges) {
            KvLmRasterMesh sides;
            sides.positions = v.pos;
            sides.vertexCount = v.vertexCount;
            sides.indices = v.sideTris;
            sides.triangleCount = v.sideTriCount;
            m_r->drawEveryTriangleSide(nullptr, sides, e);
            return;
        }
        m_r->drawLines(e, v.pos, v.vertexCount, v.edges, v.edgeCount);
    }

    // The edges of a highlighted part: in the look's edges (else tinted by its faces colour),
    // over the faces; over everything in the first stage of the top pass.
    void drawPartEdges(const Attr& a, const MeshView& v, const PartHighlight& part,
                       const Look& look) {
        if (part.edges.empty())
            return;
        KvLmRasterStyle e = base(a);
        e.pickId = 0;
        e.color = look.edges ? look.edgeColor : mix(a.color, look.faceColor, look.faceMix);
        e.lineWidth = std::max(e.lineWidth, look.edges ? look.edgeWidth : 1.0f) * pixelScale;
        if (look.edges)
            applyEdgeLook(e, look);
        if (facesDrawn())
            e.depthBias = kEdgeBias;
        if (m_topStage == 1) {
            e.depthTest = false;
            e.depthWrite = false;
        }
        overTop(e);
        m_r->drawLines(e, v.pos, v.vertexCount, part.edges.data(), uint32_t(part.edges.size() / 2));
    }

    // The vertices of a highlighted part: points in the look's faces colour (at its share), over
    // the faces and edges; over everything in the first stage of the top pass.
    void drawPartPoints(const Attr& a, const PartHighlight& part, const Look& look) {
        if (part.points.empty())
            return;
        KvLmRasterStyle s = base(a);
        s.pickId = 0;
        s.shading = KvLmRasterShading::kUnlit;
        s.color = mix(a.color, look.faceColor, look.faceMix);
        s.pointSize = kPartVertexSize * pixelScale;
        s.depthBias = 2.0f * kEdgeBias;
        if (m_topStage == 1) {
            s.depthTest = false;
            s.depthWrite = false;
        }
        overTop(s);
        m_r->drawPoints(s, part.points.data(), uint32_t(part.points.size() / 3));
    }

    // Second stage of the top pass: only where the item is in front.
    void overTop(KvLmRasterStyle& s) const {
        if (m_topStage != 2)
            return;
        s.depthBias += kTopBias;
        s.depthWrite = false;
        s.pickId = 0;
    }

    void drawMesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) {
        m_owner = edgesOverFaces() ? ++m_owners : 0;
        drawOwnedMesh(a, m, v);
        m_owner = 0;
    }

    void drawOwnedMesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) {
        const Look& look = lookFor(a);
        m_r->setModelTransform(rowMajorOf(m));
        const bool whole = highlightedWhole(a);
        const bool wantEdges = ((v.edges && v.edgeCount > 0) || v.everySide) &&
                               (m_mode <= 2 || m_mode >= 5 || (whole && look.edges));
        std::unique_ptr<PartHighlight> part;
        if (highlightedPart(a))
            part = std::make_unique<PartHighlight>(a, v, look, worldToClip * m);
        const bool partEdges = part && !part->edges.empty();
        const float edgeWidth =
            ((whole || partEdges) && look.edges ? std::max(a.lineWidth, look.edgeWidth)
                                                : a.lineWidth) *
            pixelScale;
        KvLmRasterStyle s = base(a);
        if (facesDrawn()) {
            KvLmRasterMesh rm = rasterMeshOf(v);
            rm.vertexColors = v.vertexColors;
            rm.triangleColors = v.triColors;
            rm.triangleSub = v.triFace;
            std::vector<uint32_t> faceColors;
            if (m_mode <= 2) {
                s.colorWrite = m_pick;
                s.shading = KvLmRasterShading::kUnlit;
            } else {
                s.shading = !a.lit                         ? KvLmRasterShading::kUnlit
                            : (m_mode == 3 || m_mode == 5) ? KvLmRasterShading::kFlat
                                                           : KvLmRasterShading::kGouraud;
            }
            if (whole && look.faces) {
                s.color = mix(s.color, look.faceColor, look.faceMix);
                rm.vertexColors = nullptr;
                if (v.triColors) {
                    faceColors.assign(v.triColors, v.triColors + v.triangleCount);
                    for (uint32_t& c : faceColors)
                        c = mix(c, look.faceColor, look.faceMix);
                    rm.triangleColors = faceColors.data();
                }
            } else if (!m_pick && subHighlight && a.highlightKind == 1 && look.faces) {
                faceColors.assign(v.triangleCount, s.color);
                if (v.triColors)
                    faceColors.assign(v.triColors, v.triColors + v.triangleCount);
                std::vector<int32_t> sorted = a.highlightIndices;
                std::sort(sorted.begin(), sorted.end());
                for (uint32_t t = 0; t < v.triangleCount; ++t) {
                    int32_t f = int32_t(v.triFace ? v.triFace[t] : t);
                    if (std::binary_search(sorted.begin(), sorted.end(), f))
                        faceColors[t] = mix(faceColors[t], look.faceColor, look.faceMix);
                }
                rm.triangleColors = faceColors.data();
                rm.vertexColors = nullptr;
            }
            s.cullBack = cullBack && v.closedSolid;
            s.owner = m_owner;
            if (sectionFill && a.sectionable && a.sectionFilled && v.closedSolid) {
                s.fillBackFaces = true;
                s.backFaceColor = fillColor;
                s.backFaceHatch = fillHatch;
                s.backFaceHatchColor = fillHatchColor;
                s.cullBack = false;
            }
            // The edges' pixels beside the line keep in front of the faces they run along.
            if (wantEdges || partEdges)
                s.depthSlopeBias = 0.5f * edgeWidth + 0.5f;
            overTop(s);
            // The own edges of a plain item from its triangles' sides, with its faces.
            if (wantEdges && !whole && !part && m_topStage == 0 && !m_pick &&
                (v.ownedSides || v.everySide) && v.sideTris == v.tris &&
                v.sideTriCount == v.triangleCount) {
                const KvLmRasterStyle e = ownEdgeStyle(a, look);
                if (v.everySide)
                    m_r->drawEveryTriangleSide(&s, rm, e);
                else
                    m_r->drawTriangleSides(&s, rm, e, v.ownedSides);
                if (v.looseEdgeCount)
                    m_r->drawLines(e, v.pos, v.vertexCount, v.looseEdges, v.looseEdgeCount);
                return;
            }
            if (m_topStage != 2 || s.colorWrite)
                m_r->drawTriangles(s, rm);
            if ((whole || part) && look.faceStipple && !m_pick) {
                KvLmRasterStyle st = base(a);
                st.pickId = 0;
                st.color = look.faceColor;
                st.stipple = 1;
                st.depthBias = kEdgeBias * 0.5f;
                st.depthWrite = false;
                overTop(st);
                KvLmRasterMesh sm = part ? rasterMeshOf(part->view) : rm;
                sm.triangleColors = nullptr;
                sm.vertexColors = nullptr;
                if (sm.triangleCount > 0)
                    m_r->drawTriangles(st, sm);
            }
        }
        if (wantEdges)
            drawOwnEdges(a, m, v, look);
        if (part) {
            drawPartEdges(a, v, *part, look);
            drawPartPoints(a, *part, look);
        }
    }

    // The mesh's own edges (or its contour), in the highlight's look when highlighted whole.
    void drawOwnEdges(const Attr& a, const KvGeMatrix3d& m, const MeshView& v, const Look& look) {
        drawEdges(a, m, v, look, ownEdgeStyle(a, look));
    }

    KvLmRasterStyle ownEdgeStyle(const Attr& a, const Look& look) const {
        const bool whole = highlightedWhole(a);
        KvLmRasterStyle e = base(a);
        e.shading = KvLmRasterShading::kUnlit;
        if (m_mode >= 5)
            e.color = darker(a.color);
        if (facesDrawn())
            e.depthBias = kEdgeBias;
        if (whole) {
            e.color = look.edges ? look.edgeColor : mix(e.color, look.faceColor, look.faceMix);
            if (look.edges) {
                e.lineWidth = std::max(e.lineWidth, look.edgeWidth);
                applyEdgeLook(e, look);
            }
        }
        e.pickSubFlags = kEdgeFlag;
        e.lineWidth *= pixelScale;
        e.owner = m_owner;
        overTop(e);
        return e;
    }

    // The edges of a plain item without faces from its triangles' sides, as drawLineSet draws
    // them.
    bool drawsEdgeSides(const Attr& a, const MeshView& v) const override {
        return facesOnly || !(topPass || m_pick || highlightedWhole(a) || highlightedPart(a) ||
                              !(v.ownedSides || v.everySide));
    }
    bool edgeSides(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) override {
        if (!drawsEdgeSides(a, v))
            return false;
        if (facesOnly)
            return true;
        m_r->setModelTransform(rowMajorOf(m));
        const KvLmRasterStyle s = lineSetStyle(a);
        KvLmRasterMesh rm;
        rm.positions = v.pos;
        rm.vertexCount = v.vertexCount;
        rm.indices = v.sideTris;
        rm.triangleCount = v.sideTriCount;
        if (v.everySide)
            m_r->drawEveryTriangleSide(nullptr, rm, s);
        else
            m_r->drawTriangleSides(nullptr, rm, s, v.ownedSides);
        if (v.looseEdgeCount)
            m_r->drawLines(s, v.pos, v.vertexCount, v.looseEdges, v.looseEdgeCount);
        return true;
    }

    void lines(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
               const uint32_t* idx, uint32_t segs) override {
        if (facesOnly)
            return;
        if (topPass) {
            if (!(highlightedWhole(a) || highlightedPart(a)) || !looksFor(a).onTop)
                return;
            m_topStage = 1;
            drawLineSet(a, m, pos, n, idx, segs);
            m_topStage = 2;
            drawLineSet(a, m, pos, n, idx, segs);
            m_topStage = 0;
            return;
        }
        drawLineSet(a, m, pos, n, idx, segs);
    }

    void drawLineSet(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
                     const uint32_t* idx, uint32_t segs) {
        m_r->setModelTransform(rowMajorOf(m));
        m_r->drawLines(lineSetStyle(a), pos, n, idx, segs);
    }

    KvLmRasterStyle lineSetStyle(const Attr& a) const {
        const Look& look = lookFor(a);
        KvLmRasterStyle s = base(a);
        if (highlightedWhole(a) || highlightedPart(a)) {
            s.color = look.edges ? look.edgeColor : mix(s.color, look.faceColor, look.faceMix);
            s.lineWidth = std::max(s.lineWidth, look.edges ? look.edgeWidth : 1.0f);
            if (look.edges)
                applyEdgeLook(s, look);
        }
        if (facesDrawn())
            s.depthBias = kEdgeBias;
        s.pickSubFlags = kEdgeFlag;
        s.lineWidth *= pixelScale;
        if (m_topStage == 1) {
            s.depthTest = false;
            s.depthWrite = false;
            s.pickId = 0;
        }
        overTop(s);
        return s;
    }

    // The top pass for points, text and images: only their hidden parts, in the top look.
    // False when the item is not drawn on top (nothing to do in this pass).
    bool hiddenStage(const Attr& a) {
        if (!highlightedWhole(a) || !looksFor(a).onTop)
            return false;
        m_topStage = 1;
        return true;
    }
    // A style drawing only where something at least a little nearer is drawn already.
    void hiddenOnly(KvLmRasterStyle& s) const {
        if (m_topStage != 1)
            return;
        s.depthHidden = true;
        s.depthBias += kTopBias;
        s.depthWrite = false;
        s.pickId = 0;
    }

    // Draws a point set, text or image; in the top pass only the hidden parts of one on top.
    template <typename Draw>
    void drawOrHidden(const Attr& a, Draw draw) {
        if (facesOnly || (topPass && !hiddenStage(a)))
            return;
        draw();
        m_topStage = 0;
    }

    void points(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
                const uint32_t* colors, float size) override {
        drawOrHidden(
            a, [&] { drawPoints(a, m, pos, n, colors, size); });
    }

    void drawPoints(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
                    const uint32_t* colors, float size) {
        const Look& look = lookFor(a);
        m_r->setModelTransform(rowMajorOf(m));
        KvLmRasterStyle s = base(a);
        s.pointSize = std::max(size, 1.0f) * pixelScale;
        s.pickSubFlags = kVertexFlag;
        if (highlightedWhole(a)) {
            s.color = mix(s.color, look.faceColor, look.faceMix);
            colors = nullptr;
        }
        hiddenOnly(s);
        if (fixedRate && n > 1000000) {
            // Keep the frame rate: every fourth point.
            std::vector<float> thin;
            std::vector<uint32_t> thinColors;
            thin.reserve(size_t(n / 4 + 1) * 3);
            for (uint32_t i = 0; i < n; i += 4) {
                thin.insert(thin.end(), pos + 3 * i, pos + 3 * i + 3);
                if (colors)
                    thinColors.push_back(colors[i]);
            }
            m_r->drawPoints(s, thin.data(), uint32_t(thin.size() / 3),
                            colors ? thinColors.data() : nullptr);
            return;
        }
        m_r->drawPoints(s, pos, n, colors);
    }

    void cloud(const Attr& a, const KvGeMatrix3d& m, const KvGeMatrix3d& cellsToWorld,
               const float* pos, uint32_t n, const uint32_t* colors, float size,
               const CloudCells& cells) override {
        if (!wantsTrees()) {
            points(a, m, pos, n, colors, size);
            return;
        }
        // A pick frame: only the points of the cells whose boxes reach it, with a pixel of
        // slack and half the point size.
        const KvGeMatrix3d full = worldToClip * cellsToWorld;
        const double reach = 1.0 + 0.5 * std::max(size, 1.0f) * pixelScale;
        const double mx = 2.0 * reach / pickWidth, my = 2.0 * reach / pickHeight;
        std::vector<uint32_t> kept;
        for (size_t c = 0; c + 1 < cells.start.size(); ++c)
            if (boxReachesClip(full, &cells.box[6 * c], &cells.box[6 * c + 3], mx, my))
                kept.insert(kept.end(), cells.order.begin() + cells.start[c],
                            cells.order.begin() + cells.start[c + 1]);
        if (2 * kept.size() > n || !pickRecords || a.pickIndex == 0 ||
            a.pickIndex > pickRecords->size()) {
            points(a, m, pos, n, colors, size);
            return;
        }
        // In stored order, so that points at one depth win as in a whole draw.
        std::sort(kept.begin(), kept.end());
        std::vector<float> part(3 * kept.size());
        std::vector<uint32_t> partColors(colors ? kept.size() : 0);
        for (size_t i = 0; i < kept.size(); ++i) {
            std::copy_n(pos + 3 * size_t(kept[i]), 3, part.data() + 3 * i);
            if (colors)
                partColors[i] = colors[kept[i]];
        }
        if (kept.empty())
            return;
        (*pickRecords)[a.pickIndex - 1].pointIndex = kept;
        points(a, m, part.data(), uint32_t(kept.size()), colors ? partColors.data() : nullptr,
               size);
    }

    void text(const Attr& a, const KvGeMatrix3d& m, const TextRun& run) override {
        textWithMask(a, m, run, textMask(run.text, run.typeface, run.bold, run.italic));
    }
    /// The text drawn from its mask, made beforehand.
    void textWithMask(const Attr& a, const KvGeMatrix3d& m, const TextRun& run,
                      const TextMask& mask) {
        drawOrHidden(
            a, [&] { drawText(a, m, run, mask); });
    }

    void drawText(const Attr& a, const KvGeMatrix3d& m, const TextRun& run, const TextMask& mask) {
        const Look& look = lookFor(a);
        if (fixedRate && !m_pick)
            return;
        double h = run.height;
        double w = mask.width * h * run.widthFactor;
        auto at = [&](double dx, double dy, float* out) {
            for (int k = 0; k < 3; ++k)
                out[k] = float(run.xDir[k] * dx + run.yDir[k] * dy);
        };
        m_r->setModelTransform(
            rowMajorOf(m * translationBy(run.origin[0], run.origin[1], run.origin[2])));
        if (!mask.texture) {
            // No fonts: a thin box where the text stands, so that it still shows and picks.
            float box[12];
            double bw = h * 0.6 * std::max<size_t>(run.text.size(), 1) * run.widthFactor;
            at(0, 0, box);
            at(bw, 0, box + 3);
            at(bw, h, box + 6);
            at(0, h, box + 9);
            KvLmRasterStyle s = base(a);
            if (highlightedWhole(a))
                s.color = mix(s.color, look.faceColor, look.faceMix);
            hiddenOnly(s);
            m_r->drawPolyline(s, box, 4, true);
            return;
        }
        float quad[12];
        double d = mask.descent * h;
        double top = mask.height * h - d;
        at(0, -d, quad);
        at(w, -d, quad + 3);
        at(w, top, quad + 6);
        at(0, top, quad + 9);
        KvLmRasterMesh rm = quadMesh(quad);
        KvLmRasterStyle s = base(a);
        s.textureIsMask = true;
        s.depthWrite = false;
        if (facesDrawn())
            s.depthBias = kEdgeBias;
        if (highlightedWhole(a))
            s.color = mix(s.color, look.faceColor, look.faceMix);
        hiddenOnly(s);
        m_r->drawTexturedTriangles(s, rm, mask.texture);
    }

    void image(const Attr& a, const KvGeMatrix3d& m, const ImageQuad& q) override {
        drawOrHidden(
            a, [&] { drawImage(a, m, q); });
    }

    void drawImage(const Attr& a, const KvGeMatrix3d& m, const ImageQuad& q) {
        const Look& look = lookFor(a);
        m_r->setModelTransform(rowMajorOf(m));
        float quad[12];
        q.corners(quad);
        KvLmRasterStyle s = base(a);
        const bool whole = highlightedWhole(a);
        hiddenOnly(s);
        if (!q.pixels || m_mode < 2) {
            KvLmRasterStyle border = s;
            if (whole)
                border.color = mix(s.color, look.faceColor, look.faceMix);
            m_r->drawPolyline(border, quad, 4, true);
            if (!q.pixels)
                return;
        }
        auto tex = std::make_shared<KvLmRasterTexture>();
        tex->width = q.width;
        tex->height = q.height;
        tex->rgba = *q.pixels;
        KvLmRasterMesh rm = quadMesh(quad);
        m_r->drawTexturedTriangles(s, rm, tex);
        if (!whole || !look.faces || m_pick)
            return;
        // Highlighted: the faces colour over the picture, at the look's share (or stippled).
        KvLmRasterStyle tint = s;
        tint.color = look.faceColor;
        tint.opacity = a.opacity * (look.faceStipple ? 1.0f : look.faceMix);
        tint.stipple = look.faceStipple ? 1 : 0;
        tint.depthBias += kEdgeBias * 0.5f;
        tint.depthWrite = false;
        tint.pickId = 0;
        rm.uvs = nullptr;
        if (tint.opacity > 0.0f)
            m_r->drawTriangles(tint, rm);
    }

    /// Edges are drawn over faces (hidden-line and shaded-with-edges modes): each solid's
    /// faces and edges have an owner of their own, and the edges wait for all faces.
    bool edgesOverFaces() const { return !m_pick && (m_mode == 2 || m_mode >= 5); }

private:
    KvLmRasterizer* m_r;
    bool facesDrawn() const { return m_mode >= 2 || m_pick; }

    int m_mode;
    bool m_pick;
    /// The owner of the mesh being drawn (edgesOverFaces), 0 outside drawMesh; and the last.
    uint32_t m_owner = 0, m_owners = 0;
    /// 0 outside the top pass; 1 drawing an item's hidden parts, 2 its front parts again.
    int m_topStage = 0;
};

} // namespace

double sceneSizeOf(const KvLmGsViewPtr& view) {
    KvGeExtents3d ext;
    if (view->getModelsExtents(ext) == 0 && ext.isValidExtents()) {
        double d = ext.diagonal().length();
        if (d > 0 && std::isfinite(d))
            return d;
    }
    return 1.0;
}

// The views a device draws: its views in index order, each followed by its sibling views that
// the device does not list itself.
std::vector<KvLmGsViewId> viewsToDraw(const KvLmGsDevicePtr& dev) {
    std::vector<KvLmGsViewId> own, out;
    for (int32_t i = 0; i < dev->numViews(); ++i)
        own.push_back(dev->viewAt(i));
    std::set<KvLmGsViewId> seen;
    for (const KvLmGsViewId& v : own) {
        if (v.isNull() || !seen.insert(v).second)
            continue;
        out.push_back(v);
        KvLmGsViewPtr view = v.openObject();
        if (view.isNull())
            continue;
        KvLmGsViewIterator it = view->getSiblingViews();
        for (; !it.done(); it.step()) {
            KvLmGsViewId s = it.current();
            if (!s.isNull() && std::find(own.begin(), own.end(), s) == own.end() &&
                seen.insert(s).second)
                out.push_back(s);
        }
    }
    return out;
}

SectionLook sectionLookOf(const KvLmGsViewPtr& view) {
    SectionLook look;
    for (int32_t i = 0; i < view->numCuttingPlanes(); ++i) {
        KvGePlane p;
        if (view->getCuttingPlane(i, p) == 0 && p.isValid()) {
            double a, b, c, d;
            p.getCoefficients(a, b, c, d);
            look.planes.insert(look.planes.end(), {a, b, c, d});
        }
    }
    bool fillOn = false;
    uint32_t fill = 0;
    view->getSectionFill(fillOn, fill);
    look.fill = fillOn && !look.planes.empty();
    look.fillColor = fill | 0xFF000000u;
    bool hatchOn = false;
    int32_t hatch = -1;
    uint32_t hatchColor = 0;
    view->getSectionFillPattern(hatchOn, hatch, hatchColor);
    look.hatch = hatchOn ? hatch : -1;
    look.hatchColor = hatchColor | 0xFF000000u;
    return look;
}

Camera cameraOf(const KvLmGsViewPtr& view, int width, int height) {
    Camera cam;
    KvGeExtents3d ext;
    bool has = view->getModelsExtents(ext) == 0 && ext.isValidExtents();
    cam.setup(view->getCamera(), width, height, has ? &ext : nullptr);
    return cam;
}

namespace {

// The view's camera at the request's size; with a region, the region mapped onto the whole clip
// square (a pick matrix).
Camera requestCamera(const DrawRequest& req) {
    Camera cam = req.camera ? *req.camera : cameraOf(req.view, req.width, req.height);
    if (req.regionWidth > 0 && req.regionHeight > 0) {
        const double W = req.width, H = req.height;
        const double ax = W / req.regionWidth, ay = H / req.regionHeight;
        KvGeMatrix3d pm;
        pm.entry[0][0] = ax;
        pm.entry[0][3] = -1.0 - ax * (2.0 * req.regionX / W - 1.0);
        pm.entry[1][1] = ay;
        pm.entry[1][3] = 1.0 - ay * (1.0 - 2.0 * req.regionY / H);
        cam.worldToClip = pm * cam.worldToClip;
    }
    return cam;
}

// The view's default light by its type, in eye space. 0 OneLight: a head light from the upper
// left; 1 TwoLights: that light with a fill light, which lifts the faces turned away (more
// ambient, less direct); 2 BackLight: a light at the viewer's back, along the view; 3
// UserDefined: the view's direction. The intensity scales the direct part; off leaves the
// ambient part alone. The light colour tints the direct part, the ambient colour the ambient
// part relative to its default (25, 25, 25).
struct ViewLight {
    double dir[3];
    float ambient, direct;
    float ambientTint[3] = {1, 1, 1}, directTint[3] = {1, 1, 1};
};
ViewLight lightOf(const KvLmGsViewPtr& view, const Camera& cam) {
    ViewLight out;
    KvLmDefaultLighting light = view->getDefaultLighting();
    double dir[3] = {-0.3, 0.45, 0.84};
    float ambient = 0.3f, direct = 0.7f;
    if (light.m_type == 1) {
        ambient = 0.5f;
        direct = 0.5f;
    } else if (light.m_type == 2) {
        dir[0] = 0.0, dir[1] = 0.0, dir[2] = 1.0;
    } else if (light.m_type == 3) {
        double w[3] = {-light.m_direction.x, -light.m_direction.y, -light.m_direction.z};
        double e[3];
        eyeRotate(cam, w, e);
        dir[0] = e[0], dir[1] = e[1], dir[2] = e[2];
    }
    float intensity = float(std::clamp(light.m_intensity, 0.0, 2.0));
    std::copy(dir, dir + 3, out.dir);
    out.ambient = ambient;
    out.direct = light.m_on ? direct * intensity : 0.0f;
    uint8_t c[3];
    if (light.m_color.getColor(c[0], c[1], c[2]))
        for (int k = 0; k < 3; ++k)
            out.directTint[k] = float(c[k]) / 255.0f;
    if (light.m_ambient.getColor(c[0], c[1], c[2]))
        for (int k = 0; k < 3; ++k)
            out.ambientTint[k] = float(c[k]) / kDefaultAmbientLevel;
    return out;
}

void applyLight(KvLmRasterizer& r, const ViewLight& light) {
    r.setLight(light.dir, light.ambient, light.direct);
    r.setLightColors(light.ambientTint, light.directTint);
}

// The walk of a request: its models and entities, records and highlights.
Walk walkOf(const DrawRequest& req) {
    Walk walk;
    walk.view = req.view;
    walk.viewId = req.view->getId();
    walk.sceneSize = sceneSizeOf(req.view);
    walk.onlyModel = req.onlyModel;
    walk.picks = req.picks;
    walk.simplify = req.simplify && !req.pick;
    walk.entityFilter = req.entityFilter;
    if (!req.pick)
        walk.highlights = highlightsOf(walk.viewId);
    walk.defaultColor =
        defaultColorOver(req.device.isNull() ? 0 : req.device->getBackgroundColor());
    return walk;
}

// The sink's looks and options from the device and the view: the highlight styles, back faces
// culled, sub-item highlights, the section fill (with `planes`) and the fixed frame rate.
void setUpSink(RasterSink& sink, const DrawRequest& req, const Walk& walk, int mode,
               const SectionLook& section) {
    if (!req.device.isNull() && !walk.highlights.empty()) {
        const bool twoD = mode <= 1;
        sink.look = lookOf(req.device->getHighlightStyle(), twoD);
        for (const KvLmHighlightStyleId& id : req.device->getHighlightStyles())
            sink.looks.push_back(lookOf(id, twoD));
    }
    if (!req.device.isNull()) {
        sink.cullBack = req.device->getOptionBool(5);
        sink.subHighlight = req.device->getOptionBool(7);
    }
    sink.sectionFill = section.fill && !req.pick;
    sink.fillColor = section.fillColor;
    sink.fillHatch = section.hatch;
    sink.fillHatchColor = section.hatchColor;
    const bool fixedRate = withViewState(
        walk.viewId.serial(), [](const ViewState* vs) { return vs && vs->fixedFrameRate; });
    sink.fixedRate = !req.pick && fixedRate;
}

// The passes of a frame: the opaque one, then for the screen the transparent one and the one
// of highlights on top of depth.
} // namespace

/// A view's frame as the caller's thread saw it: camera, light, cutting planes, the sink's
/// set-up, the walk's calls and what is drawn over the scene.
struct RecordedView {
    bool empty = true;
    int width = 0, height = 0, scale = 1;
    bool pick = false, facesOnly = false, overlays = false;
    Camera cam;
    ViewLight light{};
    SectionLook section;
    std::unique_ptr<Sink> setup; // a RasterSink answering the walk's questions; draws nothing
    std::vector<PickRecord>* picks = nullptr;
    Recording recording;
    bool axes = false, cube = false, border = false;
    uint32_t borderColor = 0;
    int32_t borderWidth = 1;
};

// The walks of a recording, pass after pass, each walk a part at a time. `answers` (the view's
// set-up) gets the pass switches as the sink that draws the recording will: pass 0 opaque, 1
// transparent, 2 on top of depth.
struct ViewRecorder::Passes {
    Walk walk;
    std::unique_ptr<RecordingSink> rec;
    std::unique_ptr<ViewWalk> walking;
    int pass = -1;
    bool pick = false, facesOnly = false, translucentFaces = false;
};

ViewRecorder::ViewRecorder(const DrawRequest& req)
    : m_view(std::make_shared<RecordedView>()) {
    RecordedView* rv = m_view.get();
    const KvLmGsViewPtr& view = req.view;
    if (view.isNull() || req.width <= 0 || req.height <= 0)
        return;
    rv->empty = false;
    rv->width = req.width;
    rv->height = req.height;
    rv->scale = std::max(req.pixelScale, 1);
    rv->pick = req.pick;
    rv->facesOnly = req.facesOnly;
    rv->picks = req.picks;
    rv->cam = requestCamera(req);
    rv->light = lightOf(view, rv->cam);
    rv->section = sectionLookOf(view);
    m_passes = std::make_unique<Passes>();
    Passes& p = *m_passes;
    p.walk = walkOf(req);
    if (req.facesOnly)
        p.walk.highlights.clear();
    const int mode = drawingMode(view);
    auto answers = std::make_unique<RasterSink>(nullptr, mode, req.pick);
    RasterSink& setup = *answers;
    rv->setup = std::move(answers);
    setup.facesOnly = req.facesOnly;
    setup.pixelScale = float(rv->scale);
    setup.worldToClip = rv->cam.worldToClip;
    setUpSink(setup, req, p.walk, mode, rv->section);
    p.rec = std::make_unique<RecordingSink>(setup, rv->recording);
    p.pick = req.pick;
    p.facesOnly = req.facesOnly;
    p.translucentFaces = req.facesOnly && req.translucentFaces;
    // What a screen frame draws over the scene: the axes and the view cube, and the border;
    // none of them in a frame of a region.
    rv->overlays = !req.pick && !req.facesOnly && req.regionWidth == 0;
    if (rv->overlays) {
        std::tie(rv->axes, rv->cube) =
            withViewState(p.walk.viewId.serial(), [](const ViewState* vs) {
                return vs ? std::pair(vs->axes, vs->viewCube) : std::pair(false, false);
            });
        rv->border = view->getBorderVisible();
        uint8_t cr = 0, cg = 0, cb = 0;
        view->getBorderColor().getColor(cr, cg, cb);
        rv->borderColor = kvLmRasterRgba(cr, cg, cb);
        rv->borderWidth = view->getBorderWidth();
    }
}

ViewRecorder::~ViewRecorder() = default;

bool ViewRecorder::step(const std::function<bool()>& goOn) {
    if (!m_passes)
        return true;
    Passes& p = *m_passes;
    RasterSink& answers = static_cast<RasterSink&>(*m_view->setup);
    for (;;) {
        if (p.walking) {
            if (!p.walking->step(goOn))
                return false;
            p.walking.reset();
        }
        // The next pass; false when there is none.
        const auto start = [&](int pass) {
            p.pass = pass;
            answers.transparentPass = pass >= 1;
            answers.topPass = pass == 2;
            p.rec->pass(pass);
        };
        if (p.pass < 0) {
            answers.transparentLeft = false;
            start(0);
            p.walking = std::make_unique<ViewWalk>(p.walk, *p.rec);
        } else if (p.pass == 0 && !p.pick && (!p.facesOnly || p.translucentFaces)) {
            start(1);
            // Everything the walk draws is asked for by its transparency first: a scene of
            // which the opaque pass left nothing out has nothing for this one (a walk of many
            // parts saved).
            if (answers.transparentLeft)
                p.walking = std::make_unique<ViewWalk>(p.walk, *p.rec);
        } else if (p.pass == 1 && !p.walk.highlights.empty() && answers.anyOnTop()) {
            start(2);
            p.walking = std::make_unique<ViewWalk>(p.walk, *p.rec);
        } else {
            answers.transparentPass = answers.topPass = false;
            m_passes.reset();
            return true;
        }
    }
}

std::shared_ptr<RecordedView> ViewRecorder::take() {
    step(nullptr);
    return std::move(m_view);
}

std::shared_ptr<RecordedView> recordView(const DrawRequest& req) {
    return ViewRecorder(req).take();
}

bool recordBorrows(const RecordedView& rv) {
    return rv.recording.borrows;
}

size_t recordPrimitives(const RecordedView& rv) {
    // A call costs about as much as 32 primitives (a model of many small parts: its calls).
    constexpr size_t kCallCost = 32;
    return rv.recording.primitives + kCallCost * rv.recording.calls.size();
}

bool replayView(const RecordedView& rv, KvLmRasterFrame& frame, const std::atomic<bool>* cancel) {
    if (rv.empty)
        return true;
    // One rasteriser per thread keeps its buffers from frame to frame.
    static thread_local KvLmRasterizer r;
    r.begin(frame);
    // A frame that a newer one replaces stops within its draw calls, not only between them.
    r.setCancelFlag(cancel);
    applyLight(r, rv.light);
    r.setCamera(rowMajorOf(rv.cam.worldToClip), rowMajorOf(rv.cam.worldToEye));
    r.setClipPlanes(rv.section.planes.data(), int(rv.section.planes.size() / 4));
    RasterSink sink(static_cast<const RasterSink&>(*rv.setup), &r);
    r.setLinesAfterFaces(sink.edgesOverFaces());
    if (rv.pick) {
        sink.pickWidth = frame.width();
        sink.pickHeight = frame.height();
        sink.pickRecords = rv.picks;
    }
    ReplayTarget target{sink,
                        [&](int kind) {
                            sink.transparentPass = kind >= 1;
                            sink.topPass = kind == 2;
                        },
                        [&](const Attr& a, const KvGeMatrix3d& m, const TextRun& run,
                            const TextMask& mask) { sink.textWithMask(a, m, run, mask); }};
    if (!replay(rv.recording, target, cancel))
        return false;
    if (rv.overlays) {
        if (rv.axes || rv.cube)
            drawDecorations(r, rv.cam, rv.width, rv.height, rv.scale, rv.axes, rv.cube);
        if (rv.border)
            drawBorder(r, rv.borderColor, rv.borderWidth, rv.width, rv.height, rv.scale);
    }
    if (cancel && cancel->load(std::memory_order_relaxed))
        return false;
    r.finish();
    return !(cancel && cancel->load(std::memory_order_relaxed));
}

bool drawView(const DrawRequest& req, KvLmRasterFrame& frame, const std::atomic<bool>* cancel) {
    return replayView(*recordView(req), frame, cancel);
}

} // namespace LmGs
