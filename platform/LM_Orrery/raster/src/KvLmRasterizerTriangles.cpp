// KvLmRasterizer's triangles: their binning, with the sides they own.
#include "KvLmRasterizerImpl.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace LmRaster;

namespace {

// The sides of the triangles that draw them (what drawTriangleSides asks for beyond the faces).
struct SideRequest {
    const KvLmRasterStyle* faces; // null: the sides alone
    KvLmRasterStyle edges;
    const uint8_t* owned;        // null: every side
    std::vector<uint32_t> loose; // sides left to drawLines, as vertex index pairs
    uint32_t ownedBy(uint32_t t) const { return owned ? owned[t] & kSides : kSides; }
};

// The normal of triangle i0, i1, i2 of `positions`, not normalised.
inline void faceNormal(const float* positions, uint32_t i0, uint32_t i1, uint32_t i2, float n[3]) {
    const float* p0 = positions + 3 * i0;
    const float* p1 = positions + 3 * i1;
    const float* p2 = positions + 3 * i2;
    const float ux = p1[0] - p0[0], uy = p1[1] - p0[1], uz = p1[2] - p0[2];
    const float vx = p2[0] - p0[0], vy = p2[1] - p0[1], vz = p2[2] - p0[2];
    n[0] = uy * vz - uz * vy;
    n[1] = uz * vx - ux * vz;
    n[2] = ux * vy - uy * vx;
}

// Gouraud without normals: the face normals summed at the vertices, in `own`.
const float* averagedNormals(const KvLmRasterMesh& mesh, std::vector<float>& own) {
    const uint32_t nv = mesh.vertexCount;
    own.assign(size_t(nv) * 3, 0.0f);
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const uint32_t i0 = mesh.indices[3 * t], i1 = mesh.indices[3 * t + 1],
                       i2 = mesh.indices[3 * t + 2];
        if (i0 >= nv || i1 >= nv || i2 >= nv)
            continue;
        float n[3];
        faceNormal(mesh.positions, i0, i1, i2, n);
        for (uint32_t i : {i0, i1, i2})
            for (int k = 0; k < 3; ++k)
                own[3 * i + k] += n[k];
    }
    return own.data();
}

// The binning of a batch of triangles whose vertex stage is done: the layout of its entries,
// the triangles of each chunk of the input sorted into the chunk's bins, and those that cross a
// plane clipped into pieces binned after them.
class TriangleBins {
public:
    using Impl = KvLmRasterizer::Impl;
    static constexpr uint32_t kChunk = 16384;

    TriangleBins(Impl& d, Batch& b, const KvLmRasterStyle& style, const KvLmRasterMesh& mesh,
                 const float* normals, SideRequest* sides);
    /// Bins the triangles of input chunk ci, keeping those that cross a plane for clipAll.
    void binChunk(uint32_t ci);
    /// Clips the triangles that cross a plane (one thread) and bins their pieces in the chunk
    /// after the others: primitives nt, nt + 1, ... (for the per-primitive colours and
    /// sub-items).
    void clipAll();
    /// The sides of the triangles that cross a plane go to the request's lines.
    void passLooseSides();

    const uint32_t chunks;

private:
    // A binned triangle's entry (binned triangles have good indices).
    void emit(uint32_t* q, const BinItem& it) const {
        const uint32_t* v = m_mesh.indices + 3 * size_t(it.prim);
        q[0] = v[0];
        q[1] = v[1];
        q[2] = v[2];
        if (m_primWord)
            q[3] = it.prim;
        if (m_sides)
            q[m_sideWord] = it.aux;
    }
    // The colour of triangle t when the batch has one per triangle.
    uint32_t primColor(uint32_t t, uint32_t i0, uint32_t i1, uint32_t i2) const {
        uint32_t base = m_mesh.triangleColors ? m_mesh.triangleColors[t] : m_style.color;
        if (m_flat) {
            float n[3];
            faceNormal(m_mesh.positions, i0, i1, i2, n);
            base = m_d.litColor(m_style, base, n);
        }
        return base;
    }

    Impl& m_d;
    Batch& m_b;
    const KvLmRasterStyle& m_style;
    const KvLmRasterMesh& m_mesh;
    SideRequest* const m_sides;
    const uint32_t m_nv, m_nt;
    const bool m_pick, m_flat, m_perPrimColor;
    // Entries: the three corners, the triangle's index when something is looked up by it, and
    // the word of sides.
    const bool m_primWord;
    size_t m_sideWord = 0;
    // Faces of depth alone, filled with one test: those facing away go last.
    bool m_backLast = false;
    std::vector<std::vector<uint32_t>> m_toClip;
    // Sides of the triangles that cross a plane, per chunk: drawn as lines after the batch.
    std::vector<std::vector<uint32_t>> m_looseSides;
    float m_sideSlack = 0;
    // The rows a wide side draws below its steps.
    float m_sideReach = 0;
};

TriangleBins::TriangleBins(Impl& d, Batch& b, const KvLmRasterStyle& style,
                           const KvLmRasterMesh& mesh, const float* normals, SideRequest* sides)
    : chunks((mesh.triangleCount + kChunk - 1) / kChunk)
    , m_d(d)
    , m_b(b)
    , m_style(style)
    , m_mesh(mesh)
    , m_sides(sides)
    , m_nv(mesh.vertexCount)
    , m_nt(mesh.triangleCount)
    , m_pick(d.frame->hasPick() && style.pickId != 0)
    , m_flat(style.shading == KvLmRasterShading::kFlat ||
             (style.shading == KvLmRasterShading::kGouraud && !normals))
    , m_perPrimColor(m_flat || mesh.triangleColors)
    , m_primWord(m_perPrimColor || m_pick) {
    b.entryWords = (m_primWord ? 4 : 3) + (sides ? 1 : 0);
    m_sideWord = b.entryWords - 1;
    if (m_perPrimColor)
        b.primColor.resize(m_nt);
    if (m_pick)
        b.primSub.resize(m_nt);
    m_backLast = b.fillFaces && !style.colorWrite && style.depthTest && style.depthWrite &&
                 !style.depthHidden && style.opacity >= 1.0f && !style.stipple &&
                 !style.fillBackFaces && !m_pick;
    // One more chunk for the pieces of the triangles that cross a plane, then the faces that
    // go last.
    d.startBins(b, chunks + 1 + (m_backLast ? chunks : 0), m_nt);
    if (m_backLast)
        b.backChunk = chunks + 1;
    m_toClip.resize(chunks);
    m_looseSides.resize(sides ? chunks : 0);
    m_sideSlack = 0x1p-20f * (0.5f * kGuard + 0.5f) * float(d.height);
    if (sides && std::lround(sides->edges.lineWidth) == 2)
        m_sideReach = 1.0f;
}

void TriangleBins::binChunk(uint32_t ci) {
    Impl& d = m_d;
    Batch& b = m_b;
    const KvLmRasterStyle& style = m_style;
    const KvLmRasterMesh& mesh = m_mesh;
    const uint32_t nv = m_nv;
    const uint32_t e = std::min(m_nt, (ci + 1) * kChunk);
    Scratch& sc = scratch();
    std::vector<BinItem>& items = sc.items;
    std::vector<BinItem>& backItems = sc.backItems;
    items.clear();
    backItems.clear();
    for (uint32_t t = ci * kChunk; t < e; ++t) {
        uint32_t i0 = mesh.indices[3 * t], i1 = mesh.indices[3 * t + 1],
                 i2 = mesh.indices[3 * t + 2];
        uint32_t own = m_sides ? m_sides->ownedBy(t) : 0;
        if (i0 >= nv || i1 >= nv || i2 >= nv) {
            i0 = i1 = i2 = 0; // a bad index draws nothing
            own = 0;
        }
        if (m_pick)
            b.primSub[t] = mesh.triangleSub ? mesh.triangleSub[t] : t;
        if (m_perPrimColor)
            b.primColor[t] = primColor(t, i0, i1, i2);
        uint32_t o0 = d.outcodes[i0], o1 = d.outcodes[i1], o2 = d.outcodes[i2];
        // (A plane that all corners lie beyond has both ends of every side beyond it.)
        if (o0 & o1 & o2)
            continue;
        if (o0 | o1 | o2) {
            if (b.fillFaces)
                m_toClip[ci].push_back(t);
            const uint32_t v[3] = {i0, i1, i2};
            for (int k = 0; k < 3; ++k)
                if (own & (1u << k))
                    m_looseSides[ci].insert(m_looseSides[ci].end(), {v[k], v[(k + 1) % 3]});
            continue;
        }
        const SVert& a = b.verts()[i0];
        const SVert& bb = b.verts()[i1];
        const SVert& c = b.verts()[i2];
        uint32_t b0 = 0, b1 = 0;
        GridTriangle g;
        const bool fill = b.fillFaces && gridTriangle(a, bb, c, d.width, 0, d.height, g) &&
                          !(style.cullBack && g.area > 0);
        if (fill) {
            b0 = uint32_t(g.minY / KvLmRasterizer::kBandHeight);
            b1 = uint32_t(g.maxY / KvLmRasterizer::kBandHeight);
        }
        // The rows the sides draw in: those of their ends, give or take the rounding of the
        // steps along them (a few units in the last place of the coordinate, which the guard
        // band bounds). They hold the rows whose centres the face covers.
        if (own && !d.bandRange(std::min({a.y, bb.y, c.y}) - m_sideSlack,
                                std::max({a.y, bb.y, c.y}) + m_sideSlack + m_sideReach, b0, b1))
            own = 0;
        if (fill || own)
            (m_backLast && fill && g.area > 0 ? backItems : items)
                .push_back(BinItem{t, b0, b1, own | (fill ? 0 : kNoFill)});
    }
    auto emitEntry = [this](uint32_t* q, const BinItem& it) { emit(q, it); };
    d.placeChunk(b, ci, items.data(), items.size(), emitEntry);
    if (m_backLast)
        d.placeChunk(b, b.backChunk + ci, backItems.data(), backItems.size(), emitEntry);
}

void TriangleBins::clipAll() {
    Impl& d = m_d;
    Batch& b = m_b;
    std::vector<BinItem> extra;
    std::vector<uint32_t> pieces;
    for (uint32_t ci = 0; ci < chunks; ++ci) {
        for (uint32_t t : m_toClip[ci]) {
            const uint32_t* v = m_mesh.indices + 3 * size_t(t);
            CVert in[3] = {d.makeCVert(v[0]), d.makeCVert(v[1]), d.makeCVert(v[2])};
            CVert out[16];
            int n = d.clipPolygon(in, 3, out);
            if (n < 3)
                continue;
            uint32_t first = uint32_t(b.verts().size());
            for (int i = 0; i < n; ++i) {
                b.verts().push_back(d.project(out[i]));
                if (!b.uv.empty()) {
                    b.uv.push_back(out[i].uv[0]);
                    b.uv.push_back(out[i].uv[1]);
                }
            }
            for (int i = 1; i + 1 < n; ++i) {
                const uint32_t prim = m_nt + uint32_t(pieces.size() / 3);
                pieces.insert(pieces.end(), {first, first + i, first + i + 1});
                if (m_perPrimColor)
                    b.primColor.push_back(b.primColor[t]);
                if (m_pick)
                    b.primSub.push_back(b.primSub[t]);
                const SVert& a = b.verts()[first];
                const SVert& bb = b.verts()[first + i];
                const SVert& c = b.verts()[first + i + 1];
                GridTriangle g;
                if (gridTriangle(a, bb, c, d.width, 0, d.height, g) &&
                    !(m_style.cullBack && g.area > 0))
                    extra.push_back(BinItem{prim, uint32_t(g.minY / KvLmRasterizer::kBandHeight),
                                            uint32_t(g.maxY / KvLmRasterizer::kBandHeight), 0});
            }
        }
    }
    d.placeChunk(b, chunks, extra.data(), extra.size(), [&](uint32_t* q, const BinItem& it) {
        std::copy_n(&pieces[3 * size_t(it.prim - m_nt)], 3, q);
        if (m_primWord)
            q[3] = it.prim;
        if (m_sides)
            q[m_sideWord] = 0;
    });
}

void TriangleBins::passLooseSides() {
    for (const std::vector<uint32_t>& l : m_looseSides)
        m_sides->loose.insert(m_sides->loose.end(), l.begin(), l.end());
}

} // namespace

// drawTriangles, and the sides `sides` asks for when given (style then is the faces' style, or
// the sides' own when there are no faces).
static void trianglesInto(KvLmRasterizer::Impl& d, const KvLmRasterStyle& style,
                          const KvLmRasterMesh& mesh, SideRequest* sides) {
    if (!d.frame || d.bands == 0 || !mesh.positions || !mesh.indices || mesh.triangleCount == 0 ||
        mesh.vertexCount == 0 || style.opacity <= 0.0f || mesh.triangleCount > kMaxBatchPrims / 3)
        return;
    auto batch = d.startBatch(Kind::kTriangles, style);
    Batch& b = *batch;
    if (sides) {
        b.sides = true;
        b.fillFaces = sides->faces != nullptr;
        b.sideStyle = sides->edges;
    }
    std::vector<float> ownNormals;
    const float* normals = style.shading == KvLmRasterShading::kGouraud && !mesh.normals
                               ? averagedNormals(mesh, ownNormals)
                               : mesh.normals;
    d.vertexStage(style, mesh.positions, mesh.vertexCount, normals, mesh.vertexColors, mesh.uvs, b);
    if (d.cancelled()) {
        d.keep(std::move(batch));
        return;
    }
    TriangleBins bins(d, b, style, mesh, normals, sides);
    // (A chunk left out keeps the empty bins startBins gave it.)
    d.forChunks(bins.chunks, [&](uint32_t ci) {
        if (!d.cancelled())
            bins.binChunk(ci);
    });
    if (d.cancelled()) {
        d.keep(std::move(batch));
        return;
    }
    bins.clipAll();
    // A solid cut by a plane shows the cut where its inside shows.
    if (style.fillBackFaces && b.fillFaces && d.planeCount > 0 &&
        std::any_of(d.outcodes.data(), d.outcodes.data() + mesh.vertexCount,
                    [](uint32_t o) { return (o >> kFixedPlanes) != 0; }))
        d.capPlanesOf(b);
    d.keep(std::move(batch));
    bins.passLooseSides();
}

void KvLmRasterizer::drawTriangles(const KvLmRasterStyle& style, const KvLmRasterMesh& mesh) {
    trianglesInto(*m_impl, style, mesh, nullptr);
}

// drawTriangleSides with the sides `ownedSides` marks, or every side when it is null.
static void sidesInto(KvLmRasterizer& r, KvLmRasterizer::Impl& d, const KvLmRasterStyle* faces,
                      const KvLmRasterMesh& mesh, const KvLmRasterStyle& edges,
                      const uint8_t* ownedSides) {
    if (!d.frame || d.bands == 0 || !mesh.positions || !mesh.indices || mesh.triangleCount == 0 ||
        mesh.vertexCount == 0)
        return;
    if (faces && faces->opacity <= 0.0f)
        faces = nullptr;
    // The bins serve lines of one or two pixels (a supersampled frame's) that plot nothing but
    // colour and depth, of one colour, cut by the same planes as the faces.
    const bool plain = !edges.stipple && std::lround(edges.lineWidth) <= 2 &&
                       edges.opacity >= 1.0f && edges.depthTest && !edges.depthHidden &&
                       edges.colorWrite && !(edges.pickId && d.frame->hasPick()) &&
                       (!faces || faces->clipped == edges.clipped) &&
                       mesh.triangleCount <= kMaxBatchPrims / 3;
    SideRequest request{faces, edges, ownedSides, {}};
    if (plain) {
        KvLmRasterStyle alone = edges;
        alone.shading = KvLmRasterShading::kUnlit;
        alone.cullBack = false;
        alone.fillBackFaces = false;
        alone.pickId = 0;
        trianglesInto(d, faces ? *faces : alone, mesh, &request);
    } else {
        if (faces)
            trianglesInto(d, *faces, mesh, nullptr);
        const uint32_t nv = mesh.vertexCount;
        for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
            const uint32_t* v = mesh.indices + 3 * size_t(t);
            if (v[0] >= nv || v[1] >= nv || v[2] >= nv)
                continue;
            for (int k = 0; k < 3; ++k)
                if (request.ownedBy(t) & (1u << k))
                    request.loose.insert(request.loose.end(), {v[k], v[(k + 1) % 3]});
        }
    }
    if (!request.loose.empty())
        r.drawLines(edges, mesh.positions, mesh.vertexCount, request.loose.data(),
                    uint32_t(request.loose.size() / 2));
}

void KvLmRasterizer::drawTriangleSides(const KvLmRasterStyle* faces, const KvLmRasterMesh& mesh,
                                       const KvLmRasterStyle& edges, const uint8_t* ownedSides) {
    if (!ownedSides) {
        if (faces)
            drawTriangles(*faces, mesh);
        return;
    }
    sidesInto(*this, *m_impl, faces, mesh, edges, ownedSides);
}

void KvLmRasterizer::drawEveryTriangleSide(const KvLmRasterStyle* faces, const KvLmRasterMesh& mesh,
                                           const KvLmRasterStyle& edges) {
    sidesInto(*this, *m_impl, faces, mesh, edges, nullptr);
}

void KvLmRasterizer::drawTexturedTriangles(const KvLmRasterStyle& style, const KvLmRasterMesh& mesh,
                                           std::shared_ptr<const KvLmRasterTexture> texture) {
    if (!texture || !mesh.uvs || texture->width <= 0 || texture->height <= 0 ||
        texture->rgba.size() < size_t(texture->width) * size_t(texture->height))
        return;
    KvLmRasterStyle s = style;
    s.shading = KvLmRasterShading::kUnlit;
    size_t before = m_impl->batches.size();
    drawTriangles(s, mesh);
    if (m_impl->batches.size() > before)
        m_impl->batches.back()->texture = std::move(texture);
}
