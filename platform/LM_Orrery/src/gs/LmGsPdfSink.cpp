// PdfSink: the cut, the caps and their hatch, faces back to front through a BSP tree of their
// pieces, hidden parts of lines removed against the depth of the view's faces.
#include "LmGsPdfSink.h"

#include "LmGsPageBsp.h"

#include <algorithm>
#include <cmath>

namespace LmGs {

namespace {

uint32_t scaled(uint32_t c, double f) {
    auto ch = [&](int sh) {
        return uint32_t(std::clamp(double((c >> sh) & 0xFF) * f + 0.5, 0.0, 255.0)) << sh;
    };
    return ch(0) | ch(8) | ch(16) | 0xFF000000u;
}

// Twice the signed area of a page polygon; positive for a back face (as the rasteriser has it:
// y runs down the page).
template <class P>
double signedArea(const std::vector<P>& poly) {
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const PagePoint& p = poly[i].p;
        const PagePoint& q = poly[(i + 1) % poly.size()].p;
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

// A point of the hatch pattern's plane (hatch pixels).
struct Flat {
    double x = 0, y = 0;
};

// The part of a convex polygon where a x + b y >= c.
std::vector<Flat> clipHalf(const std::vector<Flat>& in, double a, double b, double c) {
    std::vector<Flat> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const Flat& p = in[i];
        const Flat& q = in[(i + 1) % in.size()];
        const double dp = a * p.x + b * p.y - c, dq = a * q.x + b * q.y - c;
        if (dp >= 0)
            out.push_back(p);
        if ((dp >= 0) != (dq >= 0)) {
            const double t = dp / (dp - dq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

// The pieces of the polygon where (a x + b y) mod 8 lies in [lo, lo + 1): the pattern's bars
// one pixel wide.
template <class Emit>
void bars(const std::vector<Flat>& poly, double a, double b, double lo, Emit&& emit) {
    double min = 1e300, max = -1e300;
    for (const Flat& p : poly)
        min = std::min(min, a * p.x + b * p.y), max = std::max(max, a * p.x + b * p.y);
    for (double k = std::floor((min - lo - 1) / 8); 8 * k + lo <= max; ++k) {
        const double from = 8 * k + lo;
        std::vector<Flat> piece = clipHalf(poly, a, b, from);
        piece = clipHalf(piece, -a, -b, -(from + 1));
        if (!emit(piece))
            return;
    }
}

// The pieces of the polygon in the squares [x0 + p i, x0 + p i + side) x [y0 + p j, ...) of
// period p, for the cells where keep(i, j).
template <class Keep, class Emit>
void squares(const std::vector<Flat>& poly, double period, double side, Keep&& keep, Emit&& emit) {
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const Flat& p : poly) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    for (double j = std::floor(y0 / period); j * period < y1; ++j) {
        for (double i = std::floor(x0 / period); i * period < x1; ++i) {
            if (!keep(int64_t(i), int64_t(j)))
                continue;
            std::vector<Flat> piece = clipHalf(poly, 1, 0, i * period);
            piece = clipHalf(piece, -1, 0, -(i * period + side));
            piece = clipHalf(piece, 0, 1, j * period);
            piece = clipHalf(piece, 0, -1, -(j * period + side));
            if (!emit(piece))
                return;
        }
    }
}

} // namespace

std::atomic<size_t>& pagePrimitiveLimit() {
    static std::atomic<size_t> limit{16000000};
    return limit;
}

PdfSink::PdfSink(const Camera& cam, double ox, double oy, double scale, int mode)
    : m_cam(cam)
    , m_ox(ox)
    , m_oy(oy)
    , m_scale(scale)
    , m_mode(mode) {}

bool PdfSink::sort() {
    flushSharedEdges();
    // The faces first, in the order of their BSP tree; a page that cannot take their pieces
    // shows them as the depth frame's picture.
    const size_t n = prims.size();
    std::vector<uint32_t> faces;
    if (!facesAsImage && !m_faces.empty() && !orderFaces(faces)) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        facesAsImage = true;
        faces.clear();
        prims.resize(n);
        overflow = false;
    }
    m_faces = {};
    // The keys of the rest are sorted, the primitives (large) left in place, in blocks merged
    // pairwise so that a stopped export ends between steps; the order is that of one stable sort.
    struct Key {
        int layer;
        double depth;
        uint32_t index;
    };
    const auto before = [](const Key& a, const Key& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.depth > b.depth;
    };
    const auto stopped = [this] { return cancel && cancel->load(std::memory_order_relaxed); };
    std::vector<Key> keys(n);
    for (size_t i = 0; i < n; ++i)
        keys[i] = Key{prims[i].layer, prims[i].depth, uint32_t(i)};
    constexpr size_t kBlock = size_t(1) << 16;
    for (size_t b = 0; b < n; b += kBlock) {
        if (stopped())
            return false;
        std::stable_sort(keys.begin() + b, keys.begin() + std::min(n, b + kBlock), before);
    }
    for (size_t run = kBlock; run < n; run *= 2)
        for (size_t b = 0; b + run < n; b += 2 * run) {
            if (stopped())
                return false;
            std::inplace_merge(keys.begin() + b, keys.begin() + b + run,
                               keys.begin() + std::min(n, b + 2 * run), before);
        }
    order = std::move(faces);
    order.reserve(order.size() + n);
    for (size_t i = 0; i < n; ++i)
        order.push_back(keys[i].index);
    return true;
}

void PdfSink::addPiece(uint64_t face, std::vector<Corner>&& poly, uint32_t color, float opacity,
                       bool cap) {
    if (facesAsImage)
        return;
    m_faceTriangles += poly.size() - 2;
    if (m_faceTriangles > maxVectorFaces) {
        facesAsImage = true;
        m_faces = {};
        return;
    }
    m_faces.push_back(FacePiece{std::move(poly), face, color, opacity, cap});
}

bool PdfSink::orderFaces(std::vector<uint32_t>& out) {
    std::vector<BspPolygon> polys(m_faces.size());
    double lo = 1e300, hi = -1e300;
    for (size_t i = 0; i < m_faces.size(); ++i) {
        polys[i].tag = uint32_t(i);
        for (const Corner& c : m_faces[i].poly) {
            BspCorner& b = polys[i].corners.emplace_back();
            double e[4];
            applyHomogeneous(m_cam.worldToEye, c.w, e);
            for (int j = 0; j < 3; ++j) {
                b.world[j] = c.w[j];
                b.eye[j] = e[j];
                lo = std::min(lo, e[j]), hi = std::max(hi, e[j]);
            }
        }
    }
    // Within this of a plane a corner is on it: the faces' coordinates are floats.
    const double tolerance = std::max(hi - lo, 1e-30) * 1e-6;
    std::vector<BspPolygon> pieces;
    if (!bspBackToFront(std::move(polys), m_cam.perspective, tolerance, kMaxFacePieces, pieces,
                        cancel))
        return false;
    // Pieces of one face in a row are one shape (viewers leave no hairline between them), the
    // hatch of a cap over each of its pieces after it.
    std::vector<std::vector<Corner>> group;
    const FacePiece* groupFace = nullptr;
    const auto flush = [&] {
        if (group.empty())
            return true;
        if (!room())
            return false;
        PagePrim p;
        p.kind = PagePrim::kTriangles;
        p.color = groupFace->color;
        p.opacity = groupFace->opacity;
        for (const std::vector<Corner>& poly : group)
            for (size_t k = 1; k + 1 < poly.size(); ++k)
                p.corners.insert(p.corners.end(), {poly[0].p, poly[k].p, poly[k + 1].p});
        if (p.corners.size() == 3) {
            std::copy(p.corners.begin(), p.corners.end(), p.p);
            p.corners = {};
        }
        out.push_back(uint32_t(prims.size()));
        prims.push_back(std::move(p));
        if (groupFace->cap) {
            const size_t from = prims.size();
            for (const std::vector<Corner>& poly : group)
                hatch(poly, 0, groupFace->opacity, 0);
            for (size_t i = from; i < prims.size(); ++i)
                out.push_back(uint32_t(i));
        }
        group.clear();
        return !overflow;
    };
    for (const BspPolygon& piece : pieces) {
        const FacePiece& f = m_faces[piece.tag];
        std::vector<Corner> poly;
        for (const BspCorner& b : piece.corners)
            if (!projectWorld(b.world, poly.emplace_back()))
                poly.pop_back();
        if (poly.size() < 3)
            continue;
        if (groupFace && !(groupFace->face == f.face && groupFace->color == f.color &&
                           groupFace->opacity == f.opacity && groupFace->cap == f.cap))
            if (!flush())
                return false;
        groupFace = &f;
        group.push_back(std::move(poly));
    }
    return flush();
}

bool PdfSink::room() {
    if (cancel && cancel->load(std::memory_order_relaxed))
        return false;
    if (prims.size() >= pagePrimitiveLimit().load(std::memory_order_relaxed)) {
        overflow = true;
        return false;
    }
    return true;
}

bool PdfSink::projectWorld(const double w[3], Corner& out) const {
    out.w[0] = w[0], out.w[1] = w[1], out.w[2] = w[2];
    double c[4];
    applyHomogeneous(m_cam.worldToClip, w, c);
    if (!(c[3] > 0) || std::fabs(c[2]) > c[3] * 1.0001)
        return false;
    const double x = (c[0] / c[3] * 0.5 + 0.5) * m_cam.width;
    const double y = (0.5 - c[1] / c[3] * 0.5) * m_cam.height;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
        return false;
    out.p = PagePoint{m_ox + x * m_scale, m_oy + y * m_scale};
    out.z = c[2] / c[3];
    return true;
}

bool PdfSink::project(const KvGeMatrix3d& m, const float* pos, uint32_t n) {
    // A stopped export ends here too: a big shell's corners take a while to project, and their
    // memory is touched as they are made, not all at once ahead of the first.
    const auto stopped = [this] { return cancel && cancel->load(std::memory_order_relaxed); };
    if (stopped())
        return false;
    m_corner.clear();
    m_corner.reserve(n);
    m_eye.clear();
    m_eye.reserve(size_t(n) * 3);
    m_ok.assign(n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        if (i % 16384 == 16383 && stopped())
            return false;
        const double p[3] = {pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]};
        double w[4], e[4];
        applyHomogeneous(m, p, w);
        if (w[3] != 0 && w[3] != 1)
            w[0] /= w[3], w[1] /= w[3], w[2] /= w[3];
        applyHomogeneous(m_cam.worldToEye, w, e);
        m_eye.insert(m_eye.end(), {e[0], e[1], e[2]});
        m_ok[i] = projectWorld(w, m_corner.emplace_back()) ? 1 : 0;
    }
    return true;
}

bool PdfSink::cutAway(const Attr& a, const double w[3]) const {
    if (!a.sectionable)
        return false;
    const std::vector<double>& pl = section.planes;
    for (size_t k = 0; k + 3 < pl.size(); k += 4)
        if (pl[k] * w[0] + pl[k + 1] * w[1] + pl[k + 2] * w[2] + pl[k + 3] < 0)
            return true;
    return false;
}

void PdfSink::clipToPlanes(std::vector<Corner>& poly) const {
    const std::vector<double>& pl = section.planes;
    std::vector<Corner> out;
    for (size_t k = 0; k + 3 < pl.size() && !poly.empty(); k += 4) {
        auto dist = [&](const Corner& c) {
            return pl[k] * c.w[0] + pl[k + 1] * c.w[1] + pl[k + 2] * c.w[2] + pl[k + 3];
        };
        out.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const Corner& p = poly[i];
            const Corner& q = poly[(i + 1) % poly.size()];
            const double dp = dist(p), dq = dist(q);
            if (dp >= 0)
                out.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                Corner c;
                for (int j = 0; j < 3; ++j)
                    c.w[j] = p.w[j] + (q.w[j] - p.w[j]) * t;
                out.push_back(c);
            }
        }
        poly.swap(out);
    }
    for (Corner& c : poly) {
        const double w[3] = {c.w[0], c.w[1], c.w[2]};
        if (!projectWorld(w, c)) {
            poly.clear();
            return;
        }
    }
}

bool PdfSink::visibleAt(const PagePoint& p, double z) const {
    if (!depth)
        return true;
    const double k = depthScale / m_scale;
    const int x = int(std::floor((p.x - m_ox) * k)), y = int(std::floor((p.y - m_oy) * k));
    // Another solid's face seen here hides an edge of this one that is not in front of it, as
    // the view's frames have it.
    if (!m_edgeOwners.empty()) {
        float faceDepth = 1.0f;
        const uint32_t seen = depth->ownerAt(x, y, faceDepth);
        if (seen != 0 &&
            std::find(m_edgeOwners.begin(), m_edgeOwners.end(), seen) == m_edgeOwners.end() &&
            !(z * 0.5 + 0.5 < double(faceDepth) - 2e-6))
            return false;
    }
    // The faces the point lies on come within the depth their slope spans over a pixel or two.
    float lo = 1.0f, hi = 0.0f;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const float d = depth->depthAt(x + dx, y + dy);
            lo = std::min(lo, d), hi = std::max(hi, d);
        }
    }
    const double at = z * 0.5 + 0.5;
    return at <= double(hi) + double(hi - lo) + 1e-6;
}

void PdfSink::normalOf(const uint32_t* i, double n[3]) const {
    const double* a = &m_eye[3 * i[0]];
    const double* b = &m_eye[3 * i[1]];
    const double* c = &m_eye[3 * i[2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l > 0)
        n[0] /= l, n[1] /= l, n[2] /= l;
}

// The hatch over a cap piece, as kvLmRasterHatchCovers draws it over the view's pixels: each
// pattern pixel (x, y) covers [x, x + 1) x [y, y + 1) of the pattern's plane, and a pixel is
// hatched by where its centre falls.
void PdfSink::hatch(const std::vector<Corner>& poly, double z, float opacity, int layer) {
    const int32_t style = section.hatch;
    if (style < 0 || style > 8)
        return;
    const double unit = m_scale * hatchPixel;
    std::vector<Flat> flat;
    for (const Corner& c : poly)
        flat.push_back({(c.p.x - m_ox) / unit, (c.p.y - m_oy) / unit});
    auto emit = [&](const std::vector<Flat>& piece) {
        if (piece.size() < 3)
            return true;
        if (!room())
            return false;
        PagePrim p;
        p.layer = layer;
        p.kind = PagePrim::kPolygon;
        p.depth = z; // after its cap, which has the same depth
        for (const Flat& f : piece)
            p.corners.push_back(PagePoint{m_ox + f.x * unit, m_oy + f.y * unit});
        p.color = section.hatchColor;
        p.opacity = opacity;
        prims.push_back(std::move(p));
        return true;
    };
    switch (style) {
    case 0:
        emit(flat);
        break;
    case 1:
        squares(
            flat, 4, 4, [](int64_t i, int64_t j) { return ((i ^ j) & 1) != 0; }, emit);
        break;
    case 2:
        bars(flat, 0, 1, 0, emit);
        bars(flat, 1, 0, 0, emit);
        break;
    case 3:
        bars(flat, 1, 1, 0.5, emit);
        bars(flat, 1, -1, -0.5, emit);
        break;
    case 4:
        bars(flat, 0, 1, 0, emit);
        break;
    case 5:
        bars(flat, 1, -1, -0.5, emit);
        break;
    case 6:
        bars(flat, 1, 1, 0.5, emit);
        break;
    case 7:
        squares(
            flat, 8, 2, [](int64_t, int64_t) { return true; }, emit);
        break;
    case 8:
        bars(flat, 1, 0, 0, emit);
        break;
    }
}

void PdfSink::triangle(const Attr& a, const MeshView& v, uint32_t t, bool solidCut) {
    const uint32_t* i = v.tris + 3 * size_t(t);
    if (i[0] >= v.vertexCount || i[1] >= v.vertexCount || i[2] >= v.vertexCount)
        return;
    std::vector<Corner> poly = {m_corner[i[0]], m_corner[i[1]], m_corner[i[2]]};
    const bool cut = a.sectionable && !section.planes.empty() &&
                     (cutAway(a, poly[0].w) || cutAway(a, poly[1].w) || cutAway(a, poly[2].w));
    if (cut)
        clipToPlanes(poly);
    else if (!m_ok[i[0]] || !m_ok[i[1]] || !m_ok[i[2]])
        return;
    if (poly.size() < 3)
        return;
    const uint64_t face = m_meshes << 32 | (v.triFace ? v.triFace[t] : t);
    if (v.closedSolid && signedArea(poly) > 0) {
        // A back face: the inside of a cut solid shows through the cut as its cap.
        if (section.fill && a.sectionable && a.sectionFilled && solidCut) {
            addPiece(face, std::move(poly), section.fillColor, a.opacity, true);
            return;
        }
        // Culled, or hidden behind the front of an opaque solid that is whole.
        if (cullBack || (!solidCut && a.opacity >= 1.0f))
            return;
    }
    uint32_t c = v.triColors ? v.triColors[t] : a.color;
    if (m_mode == 2) {
        c = background;
    } else if (a.lit) {
        const double light[3] = {-0.3, 0.45, 0.84};
        double n[3];
        normalOf(i, n);
        c = scaled(c, 0.3 + 0.7 * std::fabs(n[0] * light[0] + n[1] * light[1] + n[2] * light[2]));
    }
    addPiece(face, std::move(poly), c, a.opacity, false);
}

void PdfSink::mesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) {
    // A mesh of more triangles than twice what vectors hold has more than they hold in front
    // too: its faces go to the picture unseen.
    if (m_mode >= 2 && v.tris && size_t(v.triangleCount) > 2 * maxVectorFaces && !facesAsImage) {
        facesAsImage = true;
        m_faces = {};
    }
    // The solids are counted as the depth frame's walk counts their opaque faces.
    m_owner = m_mode >= 2 && v.tris && v.triangleCount > 0 && a.opacity >= 1.0f ? ++m_owners : 0;
    const bool edges = v.edges && (m_mode <= 2 || m_mode >= 5);
    if ((facesAsImage || !v.tris || m_mode < 2) && !edges)
        return;
    if (!project(m, v.pos, v.vertexCount))
        return;
    if (m_mode >= 2 && v.tris && !facesAsImage) {
        ++m_meshes;
        bool solidCut = false;
        if (v.closedSolid && a.sectionable)
            for (uint32_t k = 0; k < v.vertexCount && !solidCut; ++k)
                solidCut = cutAway(a, m_corner[k].w);
        for (uint32_t t = 0; t < v.triangleCount && !facesAsImage; ++t) {
            if (t % 16384 == 16383 && cancel && cancel->load(std::memory_order_relaxed))
                return;
            triangle(a, v, t, solidCut);
        }
    }
    if (edges)
        segments(v.edges, v.edgeCount, v.vertexCount, m_mode >= 5 ? scaled(a.color, 0.45) : a.color,
                 a);
}

void PdfSink::lines(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
                    const uint32_t* idx, uint32_t segs) {
    m_owner = 0;
    if (!project(m, pos, n))
        return;
    segments(idx, segs, n, a.color, a);
}

void PdfSink::segments(const uint32_t* idx, uint32_t segs, uint32_t n, uint32_t color,
                       const Attr& a) {
    // A side that two triangles share is in a mesh's list twice: drawn once.
    std::vector<uint64_t> ends;
    ends.reserve(segs);
    for (uint32_t s = 0; s < segs; ++s) {
        const uint32_t p0 = idx[2 * s], p1 = idx[2 * s + 1];
        if (p0 < n && p1 < n)
            ends.push_back(uint64_t(std::min(p0, p1)) << 32 | std::max(p0, p1));
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    m_edgeOwners.clear();
    if (m_owner != 0)
        m_edgeOwners.push_back(m_owner);
    for (size_t s = 0; s < ends.size() && room(); ++s) {
        const uint32_t p0 = uint32_t(ends[s] >> 32), p1 = uint32_t(ends[s]);
        if (!share(a, m_corner[p0], m_corner[p1], color))
            segment(a, m_corner[p0], m_corner[p1], color);
    }
    m_edgeOwners.clear();
}

bool PdfSink::EdgeKey::operator==(const EdgeKey& o) const {
    return std::equal(w, w + 6, o.w) && color == o.color && width == o.width &&
           opacity == o.opacity;
}

size_t PdfSink::EdgeKeyHash::operator()(const EdgeKey& k) const {
    size_t h = std::hash<uint32_t>()(k.color);
    for (const double v : k.w)
        h = h * 1000003u ^ std::hash<double>()(v);
    return h ^ std::hash<float>()(k.width) * 31u ^ std::hash<float>()(k.opacity);
}

bool PdfSink::share(const Attr& a, const Corner& c0, const Corner& c1, uint32_t color) {
    if (m_owner == 0 || !depth || m_shared.size() >= kMaxSharedEdges)
        return false;
    EdgeKey key;
    const bool swap = std::lexicographical_compare(c1.w, c1.w + 3, c0.w, c0.w + 3);
    const Corner& first = swap ? c1 : c0;
    const Corner& second = swap ? c0 : c1;
    std::copy(first.w, first.w + 3, key.w);
    std::copy(second.w, second.w + 3, key.w + 3);
    key.color = color, key.width = a.lineWidth, key.opacity = a.opacity;
    const auto [at, fresh] = m_sharedIndex.try_emplace(key, uint32_t(m_shared.size()));
    if (fresh)
        m_shared.push_back(SharedEdge{first, second, color, a, {}});
    std::vector<uint32_t>& owners = m_shared[at->second].owners;
    if (owners.empty() || owners.back() != m_owner)
        owners.push_back(m_owner);
    return true;
}

void PdfSink::flushSharedEdges() {
    for (SharedEdge& e : m_shared) {
        if (!room())
            break;
        m_edgeOwners = std::move(e.owners);
        segment(e.attr, e.c0, e.c1, e.color);
    }
    m_edgeOwners.clear();
    m_shared = {};
    m_sharedIndex = {};
}

void PdfSink::segment(const Attr& a, Corner c0, Corner c1, uint32_t color) {
    // The part the planes keep.
    double t0 = 0, t1 = 1;
    const std::vector<double>& pl = section.planes;
    const bool cut = a.sectionable && (cutAway(a, c0.w) || cutAway(a, c1.w));
    for (size_t k = 0; cut && k + 3 < pl.size(); k += 4) {
        const double d0 = pl[k] * c0.w[0] + pl[k + 1] * c0.w[1] + pl[k + 2] * c0.w[2] + pl[k + 3];
        const double d1 = pl[k] * c1.w[0] + pl[k + 1] * c1.w[1] + pl[k + 2] * c1.w[2] + pl[k + 3];
        if (d0 < 0 && d1 < 0)
            return;
        if (d0 < 0)
            t0 = std::max(t0, d0 / (d0 - d1));
        else if (d1 < 0)
            t1 = std::min(t1, d0 / (d0 - d1));
    }
    if (!(t0 < t1))
        return;
    if (cut) {
        double w0[3], w1[3];
        for (int j = 0; j < 3; ++j) {
            w0[j] = c0.w[j] + (c1.w[j] - c0.w[j]) * t0;
            w1[j] = c0.w[j] + (c1.w[j] - c0.w[j]) * t1;
        }
        if (!projectWorld(w0, c0) || !projectWorld(w1, c1))
            return;
    } else {
        const double w0[3] = {c0.w[0], c0.w[1], c0.w[2]}, w1[3] = {c1.w[0], c1.w[1], c1.w[2]};
        if (!projectWorld(w0, c0) || !projectWorld(w1, c1))
            return;
    }
    auto add = [&](const PagePoint& a0, double z0, const PagePoint& a1, double z1) {
        if (!room())
            return;
        PagePrim p;
        p.layer = a.opacity < 1.0f ? 2 : 1;
        p.kind = PagePrim::kSegment;
        // Slightly in front, so that edges win over the faces they bound.
        p.depth = std::min(z0, z1) - 1e-4;
        p.p[0] = a0, p.p[1] = a1;
        p.color = color;
        p.opacity = a.opacity;
        p.width = a.lineWidth;
        prims.push_back(p);
    };
    if (!depth) {
        add(c0.p, c0.z, c1.p, c1.z);
        return;
    }
    // The visible runs of samples half a depth pixel apart (depth is linear along the line).
    const double k = depthScale / m_scale;
    const double len = std::hypot(c1.p.x - c0.p.x, c1.p.y - c0.p.y) * k;
    const int steps = int(std::clamp(std::ceil(len * 2), 1.0, 1e6));
    auto at = [&](int i, PagePoint& p, double& z) {
        const double t = double(i) / steps;
        p = PagePoint{c0.p.x + (c1.p.x - c0.p.x) * t, c0.p.y + (c1.p.y - c0.p.y) * t};
        z = c0.z + (c1.z - c0.z) * t;
    };
    int from = -1;
    for (int i = 0; i <= steps + 1; ++i) {
        bool seen = false;
        if (i <= steps) {
            PagePoint p;
            double z;
            at(i, p, z);
            seen = visibleAt(p, z);
        }
        if (seen && from < 0)
            from = i;
        if (!seen && from >= 0) {
            if (i - 1 > from) {
                PagePoint p0, p1;
                double z0, z1;
                at(from, p0, z0);
                at(i - 1, p1, z1);
                add(p0, z0, p1, z1);
            }
            from = -1;
        }
    }
}

void PdfSink::points(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
                     const uint32_t* colors, float size) {
    m_owner = 0;
    if (!project(m, pos, n))
        return;
    // Clouds are thinned to keep the file reasonable.
    const uint32_t step = n > 200000 ? n / 200000 + 1 : 1;
    for (uint32_t i = 0; i < n && room(); i += step) {
        const Corner& c = m_corner[i];
        if (!m_ok[i] || cutAway(a, c.w) || !visibleAt(c.p, c.z))
            continue;
        PagePrim p;
        p.layer = a.opacity < 1.0f ? 2 : 1;
        p.kind = PagePrim::kPoint;
        p.depth = c.z;
        p.p[0] = c.p;
        p.color = colors ? colors[i] : a.color;
        p.opacity = a.opacity;
        p.width = std::max(size, 1.0f);
        prims.push_back(p);
    }
}

void PdfSink::text(const Attr& a, const KvGeMatrix3d& m, const TextRun& run) {
    m_owner = 0;
    float pts[9];
    for (int k = 0; k < 3; ++k) {
        pts[k] = float(run.origin[k]);
        pts[3 + k] = float(run.origin[k] + run.xDir[k] * run.height);
        pts[6 + k] = float(run.origin[k] + run.yDir[k] * run.height);
    }
    if (!project(m, pts, 3) || !m_ok[0] || !m_ok[1] || !m_ok[2] || !room())
        return;
    const Corner& o = m_corner[0];
    if (cutAway(a, o.w) || !visibleAt(o.p, o.z))
        return;
    PagePrim p;
    p.layer = a.opacity < 1.0f ? 2 : 1;
    p.kind = PagePrim::kText;
    p.depth = o.z;
    p.p[0] = o.p;
    const PagePoint dx{m_corner[1].p.x - o.p.x, m_corner[1].p.y - o.p.y};
    const PagePoint dy{m_corner[2].p.x - o.p.x, m_corner[2].p.y - o.p.y};
    p.textHeight = std::hypot(dy.x, dy.y);
    p.angle = std::atan2(dx.y, dx.x) * 180.0 / M_PI;
    p.text = run.text;
    p.color = a.color;
    p.opacity = a.opacity;
    p.width = float(run.widthFactor);
    prims.push_back(p);
}

void PdfSink::image(const Attr& a, const KvGeMatrix3d& m, const ImageQuad& q) {
    float quad[12];
    q.corners(quad);
    lines(a, m, quad, 4, kQuadOutline, 4);
}

} // namespace LmGs
