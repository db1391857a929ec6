// Snap points per geometry kind. Distances are taken on screen: in the x-y plane of the eye
// coordinates, with the eye looking down -z.
#include "LmGsSnap.h"

#include "LmGsTessellate.h"

#include "../LmConv.h"

#include <LM_Orrery/KvLmGsDepthProbe.h>
#include <LM_Orrery/KvLmIds.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace LmGs {

namespace K = LmStore;
using namespace KvLmGeometryType;

namespace {

// m must be below 32 for the shift to be defined; snapSupports therefore checks the range of a
// mode before it calls this.
constexpr uint32_t bit(int m) {
    return 1u << m;
}

/// The stored points of a key, as floats about a base point or as doubles.
struct Points {
    // At most one of the two is set: floats win, and the doubles are looked up only when there are
    // none. With neither, size() is 0 and at() must not be called.
    const K::Float3* f = nullptr;
    const std::vector<double>* d = nullptr;
    // The initializer of d reads f, so f has to stay declared before d.
    Points(const K::Node& n, uint16_t key)
        : f(n.get<K::Float3>(key))
        , d(f ? nullptr : n.get<std::vector<double>>(key)) {}
    // Doubles come as xyz triples; an incomplete triple at the end is not counted.
    size_t size() const { return f ? f->count() : d ? d->size() / 3 : 0; }
    V3 at(size_t i) const {
        if (f)
            return V3(f->at(i));
        return {(*d)[3 * i], (*d)[3 * i + 1], (*d)[3 * i + 2]};
    }
};

/// The running choice: the point nearest the pick point on screen, then nearest the eye. With a
/// depth probe it keeps the kNearCount nearest points, so that the nearest one the view shows
/// can be chosen at the end.
class Nearest {
public:
    // toEye takes geometry coordinates straight to eye coordinates, while pickEye must already be
    // in eye coordinates. Without a probe a single place is kept, so the list is just the best
    // point so far.
    Nearest(const KvGeMatrix3d& toWorld, const KvGeMatrix3d& toEye, const V3& pickEye,
            const KvLmGsDepthProbe* seen = nullptr)
        : m_toWorld(toWorld)
        , m_toEye(toEye)
        , m_pick(pickEye)
        , m_seen(seen)
        , m_keep(seen ? kNearCount : 1) {
        // Points that stand on one spot of the screen differ in their last digits only.
        const double scale = 1e-9 * (1 + std::fabs(pickEye.x) + std::fabs(pickEye.y));
        // The tolerance is squared because it is compared with squared distances, and it grows
        // with the pick coordinates as rounding does. A pick at (300, 699) gives a scale of 1e-6
        // and a tolerance of 1e-12.
        m_tieD2 = scale * scale;
    }

    V3 eye(const V3& local) const { return apply(m_toEye, local); }

    /// A candidate given in the geometry's coordinates and, already, in eye coordinates.
    void offer(const V3& local, const V3& e) {
        const double dx = e.x - m_pick.x, dy = e.y - m_pick.y;
        const double d2 = dx * dx + dy * dy;
        // Once the list is full, a point that does not beat the last one kept is turned away
        // before any insertion work; this is the usual way out on big geometry.
        if (m_near.size() == m_keep && !before(d2, e.z, m_near.back()))
            return;
        offerKept(local, e, d2);
    }
    void offer(const V3& local) { offer(local, eye(local)); }

    /// The point of segment a-b nearest the pick point on screen.
    void offerSegment(const V3& a, const V3& b, const V3& ea, const V3& eb) {
        // The parameter t is found on screen and then used on both the geometry and the eye
        // segment, which relies on an affine mapping between them. With the pick at (3, 1) and a
        // segment from (0, 0) to (10, 0), ll is 100 and t is 30 / 100 = 0.3.
        const double sx = eb.x - ea.x, sy = eb.y - ea.y;
        const double ll = sx * sx + sy * sy;
        double t = 0;
        if (ll > 0) {
            t = ((m_pick.x - ea.x) * sx + (m_pick.y - ea.y) * sy) / ll;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
        } else if (eb.z > ea.z) {
            t = 1; // seen end-on: the end nearer the eye
        }
        offer(a + (b - a) * t, ea + (eb - ea) * t);
    }
    void offerSegment(const V3& a, const V3& b) { offerSegment(a, b, eye(a), eye(b)); }

    /// The midpoint of segment a-b, unless the segment is seen end-on: its midpoint would stand
    /// on screen where an end point is.
    void offerMidpoint(const V3& a, const V3& b, const V3& ea, const V3& eb) {
        const double sx = eb.x - ea.x, sy = eb.y - ea.y, sz = eb.z - ea.z;
        const double onScreen = sx * sx + sy * sy;
        // The sides are squares, so a segment is dropped when its screen length is at most a
        // millionth of its length in space. A segment of no length is dropped too, as 0 <= 0.
        if (onScreen <= 1e-12 * (onScreen + sz * sz))
            return;
        offer((a + b) * 0.5, (ea + eb) * 0.5);
    }
    void offerMidpoint(const V3& a, const V3& b) { offerMidpoint(a, b, eye(a), eye(b)); }

    /// The point of the line a + d t (t >= 0 for a ray) nearest the pick point on screen.
    void offerLine(const V3& a, const V3& d, const V3& ea, const V3& ed, bool ray) {
        const double ll = ed.x * ed.x + ed.y * ed.y;
        // A line seen end-on has no direction on screen, so its point a stands for it. Otherwise t
        // is left unclamped and may lie far beyond the two defining points.
        double t = ll > 0 ? ((m_pick.x - ea.x) * ed.x + (m_pick.y - ea.y) * ed.y) / ll : 0;
        if (ray && t < 0)
            t = 0;
        offer(a + d * t, ea + ed * t);
    }

    /// The point of triangle a-b-c under the pick point, when the pick ray meets it.
    void offerTriangle(const V3& a, const V3& b, const V3& c, const V3& ea, const V3& eb,
                       const V3& ec) {
        // Twice the signed area of the triangle on screen, zero when it is seen edge-on. Dividing
        // by the signed value makes u and v come out the same for either winding. For corners (0,
        // 0), (4, 0), (0, 4) and a pick at (1, 1), d is 16 and u and v are both 0.25, so the pick
        // is inside.
        const double d = (eb.x - ea.x) * (ec.y - ea.y) - (ec.x - ea.x) * (eb.y - ea.y);
        if (d == 0)
            return;
        const double u =
            ((m_pick.x - ea.x) * (ec.y - ea.y) - (ec.x - ea.x) * (m_pick.y - ea.y)) / d;
        const double v =
            ((eb.x - ea.x) * (m_pick.y - ea.y) - (m_pick.x - ea.x) * (eb.y - ea.y)) / d;
        if (u < 0 || v < 0 || u + v > 1)
            return;
        // This point lies under the pick, so its screen distance is zero up to rounding. Several
        // triangles under the pick therefore tie, and the z comparison in before() picks the front
        // one.
        offer(a + (b - a) * u + (c - a) * v, ea + (eb - ea) * u + (ec - ea) * v);
    }

    /// The squared screen distance a point must beat to be kept (infinite while there is room).
    double bestD2() const {
        // With a probe this is the distance of the worst of the kept points, not of the best one,
        // so the tree and cell searches go on until enough candidates are gathered for emit() to
        // choose from.
        return m_near.size() < m_keep ? std::numeric_limits<double>::infinity() : m_near.back().d2;
    }
    const V3& pickEye() const { return m_pick; }

    /// Appends the nearest point kept, or with a probe the nearest one it sees (the nearest one
    /// when it sees none).
    bool emit(std::vector<KvGePoint3d>& out) const {
        // Nothing was offered, for example the centre of an arc whose circle could not be found.
        // The output stays untouched and snapPoint passes the false on.
        if (m_near.empty())
            return false;
        V3 w = apply(m_toWorld, m_near.front().local);
        // The list runs from nearest to farthest, so the first point the probe sees is the nearest
        // visible one. The probe is asked in world coordinates, hence the transform before each
        // question.
        if (m_seen)
            for (const Candidate& c : m_near) {
                const V3 cw = apply(m_toWorld, c.local);
                if (m_seen->isSeen(KvGePoint3d(cw.x, cw.y, cw.z))) {
                    w = cw;
                    break;
                }
            }
        out.emplace_back(w.x, w.y, w.z);
        return true;
    }

private:
    void offerKept(const V3& local, const V3& e, double d2) {
        // The place is searched from the back, behind the candidates that are as good. The check
        // for repeats that follows matters with a probe: copies of one shared corner would
        // otherwise fill the places and push out other points that the view shows.
        size_t at = m_near.size();
        while (at > 0 && before(d2, e.z, m_near[at - 1]))
            --at;
        // A point met again (a vertex of several faces) is kept once.
        for (size_t i = at; i-- > 0 && m_near[i].d2 == d2;)
            if (m_near[i].local.x == local.x && m_near[i].local.y == local.y &&
                m_near[i].local.z == local.z)
                return;
        // The list may hold one point more than m_keep for a moment; the worst one is then
        // dropped.
        m_near.insert(m_near.begin() + std::ptrdiff_t(at), Candidate{d2, e.z, local});
        if (m_near.size() > m_keep)
            m_near.pop_back();
    }

    struct Candidate {
        double d2;
        double z;
        V3 local;
    };
    /// Nearer on screen, or as near (to the last digits) and nearer the eye.
    bool before(double d2, double z, const Candidate& c) const {
        // The eye looks down -z, so the larger z is nearer to it. Closeness within a tolerance is
        // not transitive, so this comparison suits the insertion in offerKept but not std::sort.
        if (std::fabs(d2 - c.d2) <= m_tieD2 + 1e-12 * (d2 + c.d2))
            return z > c.z;
        return d2 < c.d2;
    }
    static constexpr size_t kNearCount = 16;

    KvGeMatrix3d m_toWorld, m_toEye;
    V3 m_pick;
    const KvLmGsDepthProbe* m_seen;
    size_t m_keep;
    double m_tieD2 = 0;
    std::vector<Candidate> m_near; ///< nearest first
};

void chain(Nearest& best, const std::vector<V3>& pts, bool closed, int32_t mode) {
    const size_t n = pts.size();
    if (n == 0)
        return;
    // The closing segment is added from three points on, since with two it would repeat the only
    // one. Three closed points give three segments, the last from point 2 back to point 0 through
    // the modulo; a single point gives none.
    const size_t segs = closed && n > 2 ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const V3& a = pts[i];
        const V3& b = pts[(i + 1) % n];
        if (mode == 2)
            best.offerSegment(a, b);
        else
            best.offerMidpoint(a, b);
    }
    // A lone point has no segment to offer it, so it is offered by itself.
    if (mode == 2 && n == 1)
        best.offer(pts[0]);
}

/// Faces as triangles and edges (mode 2) or edge midpoints (mode 4).
void surface(Nearest& best, const Tess& t, int32_t mode) {
    // Vertices are shared by several edges and triangles, so each is transformed once here and
    // looked up by index below.
    std::vector<V3> local(t.count()), eye(t.count());
    for (uint32_t i = 0; i < t.count(); ++i) {
        local[i] = V3(t.p[3 * i], t.p[3 * i + 1], t.p[3 * i + 2]);
        eye[i] = best.eye(local[i]);
    }
    for (size_t k = 0; k + 1 < t.edges.size(); k += 2) {
        const uint32_t a = t.edges[k], b = t.edges[k + 1];
        if (mode == 2)
            best.offerSegment(local[a], local[b], eye[a], eye[b]);
        else
            best.offerMidpoint(local[a], local[b], eye[a], eye[b]);
    }
    if (mode != 2)
        return;
    for (size_t k = 0; k + 2 < t.tris.size(); k += 3) {
        const uint32_t a = t.tris[k], b = t.tris[k + 1], c = t.tris[k + 2];
        best.offerTriangle(local[a], local[b], local[c], eye[a], eye[b], eye[c]);
    }
}

/// Shells and coloured shapes: vertices (0), faces and edges (2), edge midpoints (4).
void snapFaceList(Nearest& best, const K::Node& g, int32_t mode) {
    // Vertices need no face list: mode 0 offers the stored points directly, including ones no face
    // uses, and returns before the list is read.
    const Points pts(g, K::kPoints);
    const size_t nv = pts.size();
    if (mode == 0) {
        for (size_t i = 0; i < nv; ++i)
            best.offer(pts.at(i));
        return;
    }
    const auto* fl = g.get<std::vector<int32_t>>(K::kFaces);
    if (!fl)
        return;
    std::vector<V3> local(nv), eye(nv);
    for (size_t i = 0; i < nv; ++i) {
        local[i] = pts.at(i);
        eye[i] = best.eye(local[i]);
    }
    const std::vector<int32_t>& f = *fl;
    // The list is a run of faces, each a corner count followed by that many indices, with a
    // negative count for a hole. In {4, 0, 1, 2, 3, -3, 4, 5, 6} the first face moves k to 5, and
    // the hole of three corners moves it to 9, the end.
    for (size_t k = 0; k < f.size();) {
        const int32_t count = f[k] < 0 ? -f[k] : f[k];
        const bool hole = f[k] < 0;
        // A zero count or a face running past the end leaves no way to tell where the next face
        // starts, so the walk ends and keeps what was offered before.
        if (count == 0 || k + 1 + size_t(count) > f.size())
            break;
        const int32_t* idx = f.data() + k + 1;
        k += 1 + size_t(count);
        bool valid = true;
        for (int32_t i = 0; i < count; ++i)
            valid = valid && idx[i] >= 0 && size_t(idx[i]) < nv;
        // A face with an index out of range is skipped whole. k has already moved past it, so the
        // faces after it are still read.
        if (!valid)
            continue;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t a = idx[i], b = idx[(i + 1) % count];
            // One corner has no edge, and with two corners the second step would offer the same
            // edge again in reverse.
            if (count < 2 || (count == 2 && i == 1))
                break;
            if (mode == 2)
                best.offerSegment(local[a], local[b], eye[a], eye[b]);
            else
                best.offerMidpoint(local[a], local[b], eye[a], eye[b]);
        }
        // The face is covered by a fan from its first corner: four corners give the triangles
        // 0-1-2 and 0-2-3. A hole contributes its edges but no area.
        if (mode == 2 && !hole)
            for (int32_t i = 1; i + 1 < count; ++i)
                best.offerTriangle(local[idx[0]], local[idx[i]], local[idx[i + 1]], eye[idx[0]],
                                   eye[idx[i]], eye[idx[i + 1]]);
    }
}

/// The least squared screen distance from the pick point of anything inside a box (corners
/// `lo`, `hi` in geometry coordinates).
double boxLowerBound(const Nearest& best, const double lo[3], const double hi[3]) {
    // The eight corners are projected and enclosed in an upright rectangle on screen. The
    // rectangle may be larger than the outline of the box, so the result can be too small but not
    // too large, which is what skipping a box needs.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (int c = 0; c < 8; ++c) {
        const V3 e =
            best.eye(V3((c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]));
        x0 = std::min(x0, e.x), x1 = std::max(x1, e.x), y0 = std::min(y0, e.y),
        y1 = std::max(y1, e.y);
    }
    const V3& p = best.pickEye();
    // Zero when the pick lies between the two sides, else the gap to the nearer one. A box
    // spanning x from 2 to 5 with the pick at x = 1 gives dx = 1.
    const double dx = std::max({0.0, x0 - p.x, p.x - x1});
    const double dy = std::max({0.0, y0 - p.y, p.y - y1});
    return dx * dx + dy * dy;
}

/// Walks a box tree nearer child first, skipping the nodes `limit` says cannot hold a better
/// point; `leaf` gets the primitives of the leaves reached.
template <class Limit, class Leaf>
void nearestWalk(const PrimTree& tree, const Nearest& best, const double base[3], Limit&& limit,
                 Leaf&& leaf) {
    if (tree.empty())
        return;
    const std::vector<PrimTree::Node>& nodes = tree.nodes();
    // Node boxes are relative to the base point of the stored points, so the base is added back
    // before projecting.
    auto bound = [&](uint32_t i) {
        const PrimTree::Node& nd = nodes[i];
        double lo[3], hi[3];
        for (int k = 0; k < 3; ++k)
            lo[k] = base[k] + nd.lo[k], hi[k] = base[k] + nd.hi[k];
        return boxLowerBound(best, lo, hi);
    };
    struct Entry {
        uint32_t node;
        double bound;
    };
    std::vector<Entry> stack{{0, bound(0)}};
    while (!stack.empty()) {
        const Entry e = stack.back();
        stack.pop_back();
        // The limit is asked again when a node is taken off the stack, since points found in the
        // meantime may have lowered it. A box exactly at the limit is still opened, as it may hold
        // an equally near point closer to the eye.
        if (e.bound > limit())
            continue;
        const PrimTree::Node& nd = nodes[e.node];
        // A node with a count is a leaf whose primitives are a run of order(). Otherwise first is
        // the index of one child, and the other child follows it directly.
        if (nd.count > 0) {
            for (uint32_t i = nd.first; i < nd.first + nd.count; ++i)
                leaf(tree.order()[i]);
            continue;
        }
        Entry a{nd.first, bound(nd.first)}, b{nd.first + 1, bound(nd.first + 1)};
        if (a.bound < b.bound)
            std::swap(a, b);
        stack.push_back(a); // the farther one waits
        stack.push_back(b);
    }
}

/// Big stored shells: only the triangles and edges whose boxes can hold a nearer point than the
/// one found so far are looked at, through the shell's box trees. False (nothing looked at) for
/// shells that have no trees.
bool treeFaceList(Nearest& best, const K::Node& g, int32_t mode) {
    const auto* f = g.get<K::Float3>(K::kPoints);
    const auto* fl = g.get<std::vector<int32_t>>(K::kFaces);
    // Only points stored as floats come this way. Every return of false lies before the first
    // offer, so the caller can run the plain search without offering points twice.
    if (!f || !fl || f->count() == 0)
        return false;
    // Edges are asked for only when the mode needs them. The shared pointer has to live until the
    // end of the function, because the triangles, trees and edges used below are references into
    // the cache.
    const std::shared_ptr<ShellCache> cache = shellCache(g.serial, &g, *f, *fl, mode != 0);
    if (!cache || cache->triangleCount < ShellCache::kTreeFrom)
        return false;
    const BigArray<uint32_t>& stored = cache->storedTriangles();
    auto local = [&](uint32_t v) { return V3(f->at(v)); };
    const size_t nv = f->count();
    if (mode == 0 || mode == 2) {
        const PrimTree& tris = cache->triangleTree(*f);
        if (mode == 0) {
            nearestWalk(
                tris, best, f->base, [&] { return best.bestD2(); },
                [&](uint32_t t) {
                    for (int k = 0; k < 3; ++k)
                        best.offer(local(stored[3 * size_t(t) + k]));
                });
            return true;
        }
        // A triangle counts only when the pick ray meets it, so a box that does not lie under the
        // pick (bound above 0) cannot contribute, however far away the best point is still.
        nearestWalk(
            tris, best, f->base, [] { return 0.0; },
            [&](uint32_t t) {
                const uint32_t* i = stored.data() + 3 * size_t(t);
                if (i[0] < nv && i[1] < nv && i[2] < nv) {
                    const V3 a = local(i[0]), b = local(i[1]), c = local(i[2]);
                    best.offerTriangle(a, b, c, best.eye(a), best.eye(b), best.eye(c));
                }
            });
    }
    // Still true without edges: in mode 2 the triangles have been offered already, and false would
    // start the whole search again.
    if (!cache->hasEdges)
        return true;
    // In mode 2 the edges come after the triangles. Without a probe, a surface point found under
    // the pick has already brought the limit down to about zero, so few edge boxes need opening.
    const PrimTree& edges = cache->edgeTree(*f);
    nearestWalk(
        edges, best, f->base, [&] { return best.bestD2(); },
        [&](uint32_t s) {
            const uint32_t a = cache->edges[2 * size_t(s)], b = cache->edges[2 * size_t(s) + 1];
            if (a >= nv || b >= nv)
                return;
            if (mode == 2)
                best.offerSegment(local(a), local(b));
            else
                best.offerMidpoint(local(a), local(b));
        });
    return true;
}

/// Meshes: rows x columns of vertices, cells split in two triangles.
void mesh(Nearest& best, const K::Node& g, int32_t mode) {
    const Points pts(g, K::kPoints);
    const int64_t rows = g.getInt(K::kRows), cols = g.getInt(K::kColumns);
    // The grid is only walked when the point count matches rows times columns exactly, so the
    // neighbour indices computed below stay in range.
    if (rows < 1 || cols < 1 || size_t(rows * cols) != pts.size())
        return;
    if (mode == 0) {
        for (size_t i = 0; i < pts.size(); ++i)
            best.offer(pts.at(i));
        return;
    }
    std::vector<V3> local(pts.size()), eye(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        local[i] = pts.at(i);
        eye[i] = best.eye(local[i]);
    }
    auto edge = [&](size_t a, size_t b) {
        if (mode == 2)
            best.offerSegment(local[a], local[b], eye[a], eye[b]);
        else
            best.offerMidpoint(local[a], local[b], eye[a], eye[b]);
    };
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) {
            const size_t k = size_t(r * cols + c);
            // Each vertex offers the edge to the next column and the one to the next row, so every
            // grid edge comes once. The last row and column are not joined back to the first.
            if (c + 1 < cols)
                edge(k, k + 1);
            if (r + 1 < rows)
                edge(k, k + size_t(cols));
            // The cell is split along the diagonal from k to kc1, which is not offered as an edge.
            // With 3 columns, k = 1 has k1 = 2, kc = 4 and kc1 = 5.
            if (mode == 2 && c + 1 < cols && r + 1 < rows) {
                const size_t k1 = k + 1, kc = k + size_t(cols), kc1 = kc + 1;
                best.offerTriangle(local[k], local[k1], local[kc1], eye[k], eye[k1], eye[kc1]);
                best.offerTriangle(local[k], local[kc1], local[kc], eye[k], eye[kc1], eye[kc]);
            }
        }
}

std::vector<V3> pointList(const K::Node& g) {
    const Points pts(g, K::kPoints);
    std::vector<V3> out(pts.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = pts.at(i);
    return out;
}

void polyline(Nearest& best, const K::Node& g, int32_t mode) {
    const std::vector<V3> pts = pointList(g);
    if (pts.empty())
        return;
    if (mode == 0) {
        best.offer(pts.front());
        best.offer(pts.back());
    } else if (mode == 1) {
        // Only the inner vertices; a polyline of two points has none, and the snap then finds
        // nothing.
        for (size_t i = 1; i + 1 < pts.size(); ++i)
            best.offer(pts[i]);
    } else {
        chain(best, pts, false, mode);
    }
}

void polygon(Nearest& best, const K::Node& g, int32_t mode) {
    const std::vector<V3> pts = pointList(g);
    if (pts.empty())
        return;
    if (mode == 0) {
        for (const V3& p : pts)
            best.offer(p);
    } else if (mode == 3) {
        V3 sum;
        for (const V3& p : pts)
            sum = sum + p;
        // This is the mean of the corners, not the centre of area, so an extra corner on a side
        // pulls it over. The square (0, 0), (4, 0), (4, 4), (0, 4) gives (2, 2); with (2, 0) added
        // it gives (2, 1.6).
        best.offer(sum * (1.0 / double(pts.size())));
    } else {
        chain(best, pts, true, mode);
        if (mode == 2)
            for (size_t i = 1; i + 1 < pts.size(); ++i)
                best.offerTriangle(pts[0], pts[i], pts[i + 1], best.eye(pts[0]), best.eye(pts[i]),
                                   best.eye(pts[i + 1]));
    }
}

/// Circles and ellipses: centre and two half axes; `a0`..`a1` the part drawn.
void conic(Nearest& best, const V3& c, const V3& u, const V3& v, double a0, double a1, bool whole,
           int32_t mode) {
    if (mode == 3) {
        best.offer(c);
    } else if (mode == 1) {
        // The four ends of the half axes. They are offered without a look at a0 and a1, which
        // holds because kSnapKinds gives mode 1 to whole circles and ellipses but to no arc.
        best.offer(c + u), best.offer(c + v), best.offer(c - u), best.offer(c - v);
    } else if (mode == 0) {
        best.offer(c + u * std::cos(a0) + v * std::sin(a0));
        best.offer(c + u * std::cos(a1) + v * std::sin(a1));
    } else if (mode == 2) {
        // The curve is searched as a chain of straight segments, so the point found lies on a
        // chord between two curve points.
        std::vector<V3> pts = arcPoints(c, u, v, a0, a1, whole ? 256 : 0);
        chain(best, pts, false, 2);
    }
}

void arc(Nearest& best, const K::Node& g, int32_t mode) {
    const V3 s(g.getPoint(K::kStart)), m(g.getPoint(K::kMiddle)), e(g.getPoint(K::kEnd));
    V3 c, u, v;
    double r = 0, sweep = 0;
    // Without a circle through the three points, the ends still snap and the nearest point is
    // taken on the path s-m-e. The centre mode offers nothing, so snapPoint returns false.
    if (!circleThrough(s, m, e, c, u, v, r, sweep)) {
        if (mode == 0)
            best.offer(s), best.offer(e);
        else if (mode == 2)
            chain(best, {s, m, e}, false, 2);
        return;
    }
    if (mode == 0) {
        best.offer(s), best.offer(e);
        return;
    }
    conic(best, c, u * r, v * r, 0, sweep, false, mode);
    // A wedge also has its two straight sides, drawn here from the end through the centre to the
    // start.
    if (mode == 2 && g.subKind == kCircleWedge)
        chain(best, {e, c, s}, false, 2);
}

void sortIntoCells(CloudCells& c, const K::Float3& f) {
    const size_t n = f.count();
    float lo[3], hi[3];
    // The box starts from the first point, so the cloud must hold at least one.
    for (int k = 0; k < 3; ++k)
        lo[k] = hi[k] = f.xyz[size_t(k)];
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            const float v = f.xyz[3 * i + size_t(k)];
            lo[k] = std::min(lo[k], v), hi[k] = std::max(hi[k], v);
        }
    // Cells of one size along the axes the cloud spreads over, about kPerCell points each.
    double extent[3], longest = 0;
    for (int k = 0; k < 3; ++k)
        extent[k] = double(hi[k]) - double(lo[k]), longest = std::max(longest, extent[k]);
    double volume = 1;
    int axes = 0;
    // An axis with hardly any spread would bring the volume close to zero and make the cells far
    // too small, so it is left out and gets a single layer of cells.
    for (double e : extent)
        if (e > longest * 1e-6)
            volume *= e, ++axes;
    const double cells = std::max(1.0, double(n) / double(CloudCells::kPerCell));
    // The root is taken over the axes in use, so flat clouds get square cells. A cloud of 20 x 5 x
    // 0 split into 100 cells has volume 100 over two axes, so the side is 1 and the grid 20 x 5 x
    // 1. Points all on one spot have no axis and share one cell.
    const double side = axes == 0 ? 1.0 : std::pow(volume / cells, 1.0 / axes);
    uint32_t dims[3];
    // The limit of 1024 per axis keeps the grid at 2^30 cells or fewer, so cell numbers fit in 32
    // bits.
    for (int k = 0; k < 3; ++k)
        dims[k] = extent[k] > longest * 1e-6
                      ? uint32_t(std::clamp(std::ceil(extent[k] / side), 1.0, 1024.0))
                      : 1u;
    auto cellOf = [&](size_t i) {
        uint32_t id = 0;
        for (int k = 2; k >= 0; --k) {
            const double t = extent[k] > 0 ? (f.xyz[3 * i + size_t(k)] - lo[k]) / extent[k] : 0;
            // A point on the upper face has t = 1 and would land one cell beyond the grid; the
            // minimum puts it in the last cell. x runs fastest: in a 20 x 5 x 1 grid, column 3 of
            // row 2 is cell 2 * 20 + 3 = 43.
            id = id * dims[k] + std::min(dims[k] - 1, uint32_t(t * dims[k]));
        }
        return id;
    };
    const size_t total = size_t(dims[0]) * dims[1] * dims[2];
    // A counting sort. Counts are stored one place up, so the running sum turns them into start
    // positions: points in cells 1, 0, 1, 1 give {0, 1, 3}, then {0, 1, 4}, and the order becomes
    // 1, 0, 2, 3.
    std::vector<uint32_t> cell(n), count(total + 1, 0);
    for (size_t i = 0; i < n; ++i)
        ++count[(cell[i] = cellOf(i)) + 1];
    for (size_t i = 1; i <= total; ++i)
        count[i] += count[i - 1];
    // The fill moves its own copy of the starts forward, since count is needed unchanged to find
    // the cell ranges afterwards.
    std::vector<uint32_t> next(count.begin(), count.end() - 1);
    c.order.resize(n);
    for (size_t i = 0; i < n; ++i)
        c.order[next[cell[i]]++] = uint32_t(i);
    // Empty cells get neither a start nor a box. They take no room in order, so the cells that are
    // left still follow one another without gaps.
    for (size_t id = 0; id < total; ++id) {
        if (count[id] == count[id + 1])
            continue;
        c.start.push_back(count[id]);
        double b[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (uint32_t j = count[id]; j < count[id + 1]; ++j)
            for (int k = 0; k < 3; ++k) {
                // The boxes include the base point, so they can go to boxLowerBound as they are.
                const double v = f.base[k] + f.xyz[3 * size_t(c.order[j]) + size_t(k)];
                b[k] = std::min(b[k], v), b[3 + k] = std::max(b[3 + k], v);
            }
        c.box.insert(c.box.end(), b, b + 6);
    }
    // A closing entry, so that cell c always ends at start[c + 1]. Readers take the number of
    // cells as start.size() - 1.
    c.start.push_back(uint32_t(n));
}

void pointCloud(Nearest& best, const K::Node& g, int32_t) {
    const Points pts(g, K::kPoints);
    // Clouds stored as doubles and small clouds are tried point by point. The mode is ignored, as
    // kSnapKinds allows only mode 0 here.
    if (!pts.f || pts.size() < CloudCells::kFrom) {
        for (size_t i = 0; i < pts.size(); ++i)
            best.offer(pts.at(i));
        return;
    }
    // Holding the shared pointer keeps these cells alive even when another call drops them from
    // the cache meanwhile.
    const std::shared_ptr<const CloudCells> cells = cloudCells(g, *pts.f);
    const size_t n = cells->start.size() - 1;
    std::vector<std::pair<double, uint32_t>> near(n);
    for (size_t c = 0; c < n; ++c)
        near[c] = {boxLowerBound(best, &cells->box[6 * c], &cells->box[6 * c + 3]), uint32_t(c)};
    std::sort(near.begin(), near.end());
    for (const auto& [bound, c] : near) {
        // The cells are sorted by their bound, so once one is too far, the rest are too and the
        // search can stop.
        if (bound > best.bestD2())
            break;
        for (uint32_t j = cells->start[c]; j < cells->start[c + 1]; ++j)
            best.offer(pts.at(cells->order[j]));
    }
}

void solid(Nearest& best, const K::Node& g, int32_t mode) {
    Tess t;
    if (g.subKind == kBox) {
        const V3 c(g.getPoint(K::kCenter));
        if (mode == 3) {
            best.offer(c);
            return;
        }
        boxInto(t, c, g.getDouble(K::kLength, 1.0), g.getDouble(K::kWidth, 1.0),
                g.getDouble(K::kHeight, 1.0), V3(g.getVector(K::kBaseNormal, {0, 0, 1})),
                V3(g.getVector(K::kLengthDirection, {1, 0, 0})));
        if (mode == 0) {
            for (uint32_t i = 0; i < t.count(); ++i)
                best.offer(V3(t.p[3 * i], t.p[3 * i + 1], t.p[3 * i + 2]));
            return;
        }
    } else if (g.subKind == kSphere) {
        const V3 c(g.getPoint(K::kCenter));
        if (mode == 3) {
            best.offer(c);
            return;
        }
        sphereInto(t, c, g.getDouble(K::kRadius), V3(g.getVector(K::kAxis, {0, 0, 1})),
                   V3(g.getVector(K::kPrimeMeridian, {1, 0, 0})), 0);
    } else {
        const std::vector<V3> pts = pointList(g);
        if (pts.empty())
            return;
        if (mode == 3) {
            // This kind has no single centre: the first and the last of its axis points are
            // offered, and the one nearer the pick wins.
            best.offer(pts.front()), best.offer(pts.back());
            return;
        }
        const auto* radii = g.get<std::vector<double>>(K::kRadii);
        revolutionInto(t, pts, radii ? *radii : std::vector<double>(), int32_t(g.getInt(K::kCaps)),
                       0);
    }
    // What is left here is mode 2, or mode 4 for a box. On round solids the point found lies on
    // the flat triangles of the tessellation.
    surface(best, t, mode);
}

void nurbs(Nearest& best, const K::Node& g, int32_t mode) {
    const auto* w = g.get<std::vector<double>>(K::kWeights);
    const auto* k = g.get<std::vector<double>>(K::kKnots);
    std::vector<V3> pts =
        nurbsPoints(int(g.getInt(K::kDegree)), LmConv::getPoints(g, K::kPoints),
                    w ? *w : std::vector<double>(), k ? *k : std::vector<double>(),
                    g.getDouble(K::kStartParam, 0.0), g.getDouble(K::kEndParam, 1.0));
    if (pts.empty())
        return;
    // The curve has been turned into points; the ends are the first and last of them, and every
    // other mode is treated as mode 2.
    if (mode == 0)
        best.offer(pts.front()), best.offer(pts.back());
    else
        chain(best, pts, false, 2);
}

void infiniteLine(Nearest& best, const K::Node& g, int32_t mode) {
    const V3 a(g.getPoint(K::kFirstPoint)), b(g.getPoint(K::kSecondPoint, {1, 0, 0}));
    const bool ray = g.getInt(K::kLineType, 1) == 0;
    if (mode == 0) {
        // A line without an end offers nothing in mode 0, so snapPoint returns false although
        // snapSupports says yes for the kind.
        if (ray)
            best.offer(a);
        return;
    }
    // The nearest point of the whole line (or ray) on screen.
    const V3 ea = best.eye(a), eb = best.eye(b);
    // The eye direction is the difference of two transformed points, so the translation of the
    // matrix cancels out.
    best.offerLine(a, b - a, ea, eb - ea, ray);
}

void circle(Nearest& best, const K::Node& g, int32_t mode) {
    V3 u, v;
    basis(V3(g.getVector(K::kNormal, {0, 0, 1})), u, v);
    const double r = g.getDouble(K::kRadius);
    conic(best, V3(g.getPoint(K::kCenter)), u * r, v * r, 0, 2 * kPi, true, mode);
}

void ellipse(Nearest& best, const K::Node& g, int32_t mode) {
    const V3 c(g.getPoint(K::kCenter));
    double a0 = 0, a1 = 2 * kPi;
    if (g.subKind == kEllipticArc) {
        a0 = g.getDouble(K::kStartParam, 0.0);
        a1 = g.getDouble(K::kEndParam, 2 * kPi);
        // The end angle must not lie before the start, so a part running through angle 0 is
        // carried on into the next turn: from 3/2 pi to 1/2 pi becomes 3/2 pi to 5/2 pi, a sweep
        // of pi.
        if (a1 < a0)
            a1 += 2 * kPi;
    }
    // The major and minor values are stored as points on the curve, so the centre is subtracted to
    // get the half axes.
    conic(best, c, V3(g.getPoint(K::kMajor)) - c, V3(g.getPoint(K::kMinor)) - c, a0, a1,
          g.subKind == kEllipse, mode);
}

void shell(Nearest& best, const K::Node& g, int32_t mode) {
    if (!treeFaceList(best, g, mode))
        snapFaceList(best, g, mode);
}

// The kinds snapPoint snaps to: the modes each supports (bit m for mode m) and the search of
// its points.
struct SnapKind {
    int32_t kind;
    // By what the searches offer, mode 0 is ends or vertices, 1 inner vertices or quadrant points,
    // 2 the nearest point, 3 the centre and 4 segment midpoints.
    uint32_t modes;
    void (*snap)(Nearest& best, const K::Node& g, int32_t mode);
};

// The search functions rely on these masks: nurbs takes any mode but 0 as mode 2, and the solid
// search has a vertex branch for boxes only. Before a bit is added to a row, its function has to
// handle that mode.
constexpr SnapKind kSnapKinds[] = {
    {kPolyline, bit(0) | bit(1) | bit(2) | bit(4), polyline},
    {kCircle, bit(1) | bit(2) | bit(3), circle},
    {kEllipse, bit(1) | bit(2) | bit(3), ellipse},
    {kCircleWedge, bit(0) | bit(2) | bit(3), arc},
    {kCircularArc, bit(0) | bit(2) | bit(3), arc},
    {kEllipticArc, bit(0) | bit(2) | bit(3), ellipse},
    {kPolygon, bit(0) | bit(2) | bit(3) | bit(4), polygon},
    {kBox, bit(0) | bit(2) | bit(3) | bit(4), solid},
    {kShell, bit(0) | bit(2) | bit(4), shell},
    {kMesh, bit(0) | bit(2) | bit(4), mesh},
    {kColoredShape, bit(0) | bit(2) | bit(4), snapFaceList},
    {kSphere, bit(2) | bit(3), solid},
    {kCylinder, bit(2) | bit(3), solid},
    {kNurbs, bit(0) | bit(2), nurbs},
    {kInfiniteLine, bit(0) | bit(2), infiniteLine},
    {kPointCloud, bit(0), pointCloud},
    {kRcsPointCloud, bit(0), pointCloud},
};

// The row of a kind, null for a kind snapPoint does not snap to.
const SnapKind* snapKindOf(int32_t kind) {
    for (const SnapKind& k : kSnapKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

} // namespace

std::shared_ptr<const CloudCells> cloudCells(const K::Node& g, const K::Float3& f) {
    static std::mutex s_mutex;
    static std::map<uint64_t, std::shared_ptr<const CloudCells>> s_cache;
    // The lock is held while the cells are built, so a second thread asking for the same cloud
    // waits and then finds them made.
    std::lock_guard<std::mutex> lock(s_mutex);
    // This creates an empty entry for a new serial. The clean-up loop leaves the entry of g.serial
    // alone, so the reference is not erased there.
    std::shared_ptr<const CloudCells>& slot = s_cache[g.serial];
    if (slot && slot->node == &g && slot->revision == g.revision)
        return slot;
    // Drop what belongs to removed or changed clouds.
    for (auto it = s_cache.begin(); it != s_cache.end();) {
        // The address is compared before the revision, so cells whose node was replaced or removed
        // are dropped without reading the stored node pointer. An empty entry counts as removed.
        const K::Node* live = it->second ? K::findNode(it->first, K::Kind::kGeometry) : nullptr;
        if (it->first != g.serial &&
            (!live || live != it->second->node || live->revision != it->second->revision))
            it = s_cache.erase(it);
        else
            ++it;
    }
    auto c = std::make_shared<CloudCells>();
    c->node = &g;
    c->revision = g.revision;
    sortIntoCells(*c, f);
    s_cache[g.serial] = c;
    return c;
}

bool snapSupports(int32_t kind, int32_t mode) {
    const SnapKind* k = snapKindOf(kind);
    // The range of the mode is checked first, so that bit() is not called with a negative or large
    // shift.
    return mode >= 0 && mode <= 4 && k && (k->modes & bit(mode)) != 0;
}

bool snapPoint(const LmStore::Node& g, int32_t mode, const KvGePoint3d& pick,
               const KvGeMatrix3d& viewing, const KvGeMatrix3d* transform,
               std::vector<KvGePoint3d>& out, const KvLmGsDepthProbe* seen) {
    if (!snapSupports(g.subKind, mode))
        return false;
    KvGeMatrix3d toWorld =
        g.props.find(K::kModelingMatrix) ? g.getMatrix(K::kModelingMatrix) : KvGeMatrix3d();
    // The outer transform goes on the left, so it is applied after the geometry's own modeling
    // matrix.
    if (transform)
        toWorld = *transform * toWorld;
    // The pick point is given in world coordinates and takes only the viewing matrix, whereas the
    // geometry goes through toWorld first.
    Nearest best(toWorld, viewing * toWorld, apply(viewing, V3(pick)), seen);
    // The row cannot be null here, because snapSupports has just found it for the same kind.
    snapKindOf(g.subKind)->snap(best, g, mode);
    return best.emit(out);
}

} // namespace LmGs
