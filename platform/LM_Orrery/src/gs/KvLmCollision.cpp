// Collision detection: the results' shared pairs and the core that compares the triangles of
// what a view draws, with a bounding volume tree per geometry kept between queries.
#include <LM_Orrery/KvLmCollision.h>

#include "../LmSceneBounds.h"
#include "../LmStore.h"
#include "LmGsDraw.h"
#include "LmGsPrimTree.h"
#include "LmGsTessellate.h"

#include <LM_OrreryRaster/KvLmRasterThreadPool.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <BK_Root/KvRxObjectImpl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

KV_RX_DEFINE_MEMBERS(KvLmCollidedResult, KvRxObject, u"KvLmCollidedResult")

// ---- results ----------------------------------------------------------------------------------

KvLmCollidedResult::KvLmCollidedResult(int32_t level)
    : m_level(level >= 0 && level <= 2 ? level : 0)
    , m_pairs(std::make_shared<Pairs>()) {}

KvLmCollidedResultPtr KvLmCollidedResult::createObject(int32_t level) {
    return KvLmCollidedResultPtr(KvRxObjectImpl<KvLmCollidedResult>::createObject(level));
}

uint32_t KvLmCollidedResult::numItems() const {
    return uint32_t(m_pairs->list.size());
}

std::vector<KvLmSelectionItem> KvLmCollidedResult::items() const {
    std::vector<KvLmSelectionItem> out;
    out.reserve(m_pairs->list.size());
    for (const auto& p : m_pairs->list)
        out.push_back(side(p));
    return out;
}

uint32_t KvLmCollidedResult::remove(const KvLmEntityId& entity) {
    const size_t before = m_pairs->list.size();
    std::erase_if(m_pairs->list, [&](const auto& p) { return side(p).m_entity == entity; });
    return uint32_t(before - m_pairs->list.size());
}

bool KvLmCollidedResult::remove(const KvLmEntityId& entity, const KvLmSubItemPath& path) {
    const size_t before = m_pairs->list.size();
    std::erase_if(m_pairs->list, [&](const auto& p) {
        return side(p).m_entity == entity && side(p).m_path == path;
    });
    return before != m_pairs->list.size();
}

void KvLmCollidedResult::clear() {
    m_pairs->list.clear();
}

void KvLmCollidedResult::bindPairs(
    const KvLmCollidedResultPtr& who, const KvLmCollidedResultPtr& withWhom,
    std::vector<std::pair<KvLmSelectionItem, KvLmSelectionItem>> pairs) {
    auto shared = std::make_shared<Pairs>();
    shared->list = std::move(pairs);
    if (who) {
        who->m_pairs = shared;
        who->m_first = true;
    }
    if (withWhom) {
        withWhom->m_pairs = shared;
        withWhom->m_first = false;
    }
}

// ---- geometry ---------------------------------------------------------------------------------

namespace {

using namespace LmGs;

V3 apply(const KvGeMatrix3d& m, const float* p) {
    const auto& e = m.entry;
    const double x = p[0], y = p[1], z = p[2];
    return {e[0][0] * x + e[0][1] * y + e[0][2] * z + e[0][3],
            e[1][0] * x + e[1][1] * y + e[1][2] * z + e[1][3],
            e[2][0] * x + e[2][1] * y + e[2][2] * z + e[2][3]};
}

struct Box {
    double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
    double hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
    void add(const V3& p) {
        const double v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
    }
    void add(const Box& b) {
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], b.lo[k]), hi[k] = std::max(hi[k], b.hi[k]);
    }
    bool valid() const { return lo[0] <= hi[0]; }
    bool overlaps(const Box& b, double tol) const {
        for (int k = 0; k < 3; ++k)
            if (lo[k] > b.hi[k] + tol || b.lo[k] > hi[k] + tol)
                return false;
        return true;
    }
    double size() const {
        return valid() ? std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) : 0.0;
    }
};

// Squared distance from p to triangle abc (closest point by regions).
double pointTriangle2(const V3& p, const V3& a, const V3& b, const V3& c) {
    const V3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab.dot(ap), d2 = ac.dot(ap);
    auto d2of = [&](const V3& q) { return (p - q).dot(p - q); };
    if (d1 <= 0 && d2 <= 0)
        return d2of(a);
    const V3 bp = p - b;
    const double d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3)
        return d2of(b);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return d2of(a + ab * (d1 / (d1 - d3)));
    const V3 cp = p - c;
    const double d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6)
        return d2of(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return d2of(a + ac * (d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return d2of(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const double den = va + vb + vc;
    if (!(std::fabs(den) > 0))
        return std::min({d2of(a), d2of(b), d2of(c)});
    return d2of(a + ab * (vb / den) + ac * (vc / den));
}

// Squared distance between segments p1q1 and p2q2.
double segmentSegment2(const V3& p1, const V3& q1, const V3& p2, const V3& q2) {
    const V3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const double a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    double s = 0, t = 0;
    if (a <= 1e-300 && e <= 1e-300)
        return r.dot(r);
    if (a <= 1e-300) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = d1.dot(r);
        if (e <= 1e-300) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = d1.dot(d2), den = a * e - b * b;
            s = den > 0 ? std::clamp((b * f - c * e) / den, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0)
                t = 0, s = std::clamp(-c / a, 0.0, 1.0);
            else if (t > 1)
                t = 1, s = std::clamp((b - c) / a, 0.0, 1.0);
        }
    }
    const V3 c1 = p1 + d1 * s, c2 = p2 + d2 * t, d = c1 - c2;
    return d.dot(d);
}

// Whether segment pq crosses triangle abc (closed) of normal n = (b - a) x (c - a), given the
// plane sides dp = n . (p - a) and dq = n . (q - a).
bool segmentCrosses(const V3& p, const V3& q, double dp, double dq, const V3& a, const V3& b,
                    const V3& c, const V3& n) {
    if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0) || dp == dq)
        return false;
    const V3 x = p + (q - p) * (dp / (dp - dq));
    const double s0 = n.dot((b - a).cross(x - a)), s1 = n.dot((c - b).cross(x - b)),
                 s2 = n.dot((a - c).cross(x - c));
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

bool segmentCrossesTriangle(const V3& p, const V3& q, const V3& a, const V3& b, const V3& c) {
    const V3 n = (b - a).cross(c - a);
    return segmentCrosses(p, q, n.dot(p - a), n.dot(q - a), a, b, c, n);
}

// Whether an edge of t crosses triangle u: u's normal and the plane side of each vertex of t
// are computed once for the three edges (none crosses when t lies on one side).
bool edgesCross(const std::array<V3, 3>& t, const std::array<V3, 3>& u) {
    const V3 n = (u[1] - u[0]).cross(u[2] - u[0]);
    const double d[3] = {n.dot(t[0] - u[0]), n.dot(t[1] - u[0]), n.dot(t[2] - u[0])};
    if ((d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0))
        return false;
    for (int i = 0; i < 3; ++i)
        if (segmentCrosses(t[i], t[(i + 1) % 3], d[i], d[(i + 1) % 3], u[0], u[1], u[2], n))
            return true;
    return false;
}

// Whether two triangles lie within `tol` of each other.
bool trianglesMeet(const std::array<V3, 3>& t, const std::array<V3, 3>& u, double tol) {
    if (edgesCross(t, u) || edgesCross(u, t))
        return true;
    const double tol2 = tol * tol;
    for (int i = 0; i < 3; ++i) {
        if (pointTriangle2(t[i], u[0], u[1], u[2]) <= tol2 ||
            pointTriangle2(u[i], t[0], t[1], t[2]) <= tol2)
            return true;
        for (int j = 0; j < 3; ++j)
            if (segmentSegment2(t[i], t[(i + 1) % 3], u[j], u[(j + 1) % 3]) <= tol2)
                return true;
    }
    return false;
}

// A geometry's triangles in its own coordinates with their bounding volume tree.
struct CollisionMesh {
    uint64_t revision = 0;
    std::vector<float> pos;
    std::vector<uint32_t> tris;
    bool closed = false;
    PrimTree tree;

    V3 vertex(uint32_t i) const { return {pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]}; }
    void build() {
        tree.build(pos.data(), uint32_t(pos.size() / 3), tris.data(), uint32_t(tris.size() / 3), 3);
    }
    std::array<V3, 3> triangle(uint32_t t) const {
        return {vertex(tris[3 * t]), vertex(tris[3 * t + 1]), vertex(tris[3 * t + 2])};
    }
    // Whether the box of triangle t meets the box lo..hi (the test of the tree's nodes).
    bool triangleBoxMeets(uint32_t t, const double lo[3], const double hi[3]) const {
        const float* p0 = &pos[3 * size_t(tris[3 * t])];
        const float* p1 = &pos[3 * size_t(tris[3 * t + 1])];
        const float* p2 = &pos[3 * size_t(tris[3 * t + 2])];
        for (int k = 0; k < 3; ++k)
            if (std::min({p0[k], p1[k], p2[k]}) > hi[k] || std::max({p0[k], p1[k], p2[k]}) < lo[k])
                return false;
        return true;
    }
    // Calls f(triangle) for the triangles of the tree's leaves whose box meets the box lo..hi;
    // stops when f is true.
    template <class F>
    bool visit(const double lo[3], const double hi[3], F&& f) const {
        return tree.visitBox(lo, hi, f);
    }
    // Whether p lies inside (crossings of a ray, counted through the tree).
    bool contains(const V3& p) const {
        const V3 d{0.5773502, 0.5773503, 0.5773504};
        if (tree.empty())
            return false;
        const PrimTree::Node& root = tree.root();
        double far = 0;
        for (int k = 0; k < 3; ++k)
            far = std::max(far, double(root.hi[k] - root.lo[k]));
        const V3 q = p + d * (4.0 * far + 1.0);
        double lo[3] = {std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)};
        double hi[3] = {std::max(p.x, q.x), std::max(p.y, q.y), std::max(p.z, q.z)};
        // The ray's box is large: walk every node it touches, testing the segment exactly.
        int crossings = 0;
        visit(lo, hi, [&](uint32_t t) {
            const auto tr = triangle(t);
            if (segmentCrossesTriangle(p, q, tr[0], tr[1], tr[2]))
                ++crossings;
            return false;
        });
        return crossings % 2 == 1;
    }
};

class MeshCache {
public:
    static MeshCache& instance() {
        static MeshCache c;
        return c;
    }
    std::shared_ptr<const CollisionMesh> get(uint64_t serial, const MeshView& v) {
        const LmStore::Node* node = LmStore::findNode(serial, LmStore::Kind::kGeometry);
        const uint64_t revision = node ? node->revision : 0;
        auto current = [&](const CollisionMesh& m) {
            return m.revision == revision && m.pos.size() == 3 * size_t(v.vertexCount) &&
                   m.tris.size() == 3 * size_t(v.triangleCount);
        };
        // The walk's threads look up together: the meshes are kept in shards by serial, and
        // only a new or changed mesh locks its shard out.
        Shard& shard = m_shards[(serial * 0x9E3779B97F4A7C15ull) >> 60];
        {
            std::shared_lock<std::shared_mutex> lock(shard.mutex);
            auto it = shard.meshes.find(serial);
            if (it != shard.meshes.end() && current(*it->second))
                return it->second;
        }
        std::unique_lock<std::shared_mutex> lock(shard.mutex);
        auto it = shard.meshes.find(serial);
        if (it != shard.meshes.end() && current(*it->second))
            return it->second;
        auto m = std::make_shared<CollisionMesh>();
        m->revision = revision;
        m->pos.assign(v.pos, v.pos + 3 * size_t(v.vertexCount));
        m->tris.assign(v.tris, v.tris + 3 * size_t(v.triangleCount));
        m->closed = v.closedSolid;
        m->build();
        if (shard.meshes.size() > kMeshesPerShard)
            shard.meshes.clear();
        shard.meshes[serial] = m;
        return m;
    }

private:
    static constexpr size_t kShards = 16;
    static constexpr size_t kMeshesPerShard = 200000 / kShards;
    struct alignas(64) Shard {
        std::shared_mutex mutex;
        std::unordered_map<uint64_t, std::shared_ptr<const CollisionMesh>> meshes;
    };
    std::array<Shard, kShards> m_shards;
};

bool isSimilarity(const KvGeMatrix3d& m, double& s);

// One drawn geometry of an object: its mesh, placement and world box.
struct Piece {
    std::shared_ptr<const CollisionMesh> mesh;
    KvGeMatrix3d toWorld, toLocal;
    double scale = 1; // toWorld.scale()
    // World units per local unit for a tree search in local coordinates: the scale of a
    // placement that is a similarity, else the least stretch the inverse's norm bounds.
    double localUnit = 1;
    Box box;
    double slack = 0; // the float precision of the stored points, in world units
};

// A mesh's vertices under a matrix, each placed when first asked for (as apply places it) and
// kept until the next reset. Meshes of more than kKeptVertices vertices are placed at each ask.
class PlacedPoints {
public:
    static constexpr uint32_t kKeptVertices = 4096;

    void reset(const CollisionMesh& mesh, const KvGeMatrix3d& m) {
        m_mesh = &mesh;
        m_matrix = &m;
        const size_t count = mesh.pos.size() / 3;
        m_kept = count <= kKeptVertices;
        if (!m_kept)
            return;
        if (m_stamp.size() < count) {
            m_stamp.resize(count, 0);
            m_points.resize(count);
        }
        if (++m_generation == 0) {
            std::fill(m_stamp.begin(), m_stamp.end(), 0);
            m_generation = 1;
        }
    }
    V3 at(uint32_t v) {
        if (!m_kept)
            return apply(*m_matrix, m_mesh->vertex(v));
        if (m_stamp[v] != m_generation) {
            m_points[v] = apply(*m_matrix, m_mesh->vertex(v));
            m_stamp[v] = m_generation;
        }
        return m_points[v];
    }

private:
    const CollisionMesh* m_mesh = nullptr;
    const KvGeMatrix3d* m_matrix = nullptr;
    bool m_kept = false;
    uint32_t m_generation = 0;
    std::vector<uint32_t> m_stamp;
    std::vector<V3> m_points;
};

// The pieces of an object in the order the walk met them; the first is kept in place (most
// objects have one).
class Pieces {
public:
    class Iterator {
    public:
        Iterator(const Pieces& of, size_t i)
            : m_of(&of)
            , m_i(i) {}
        const Piece& operator*() const { return (*m_of)[m_i]; }
        Iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return m_i != o.m_i; }

    private:
        const Pieces* m_of;
        size_t m_i;
    };

    void push_back(Piece&& p) {
        if (m_count++ == 0)
            m_first = std::move(p);
        else
            m_more.push_back(std::move(p));
    }
    size_t size() const { return m_count; }
    const Piece& operator[](size_t i) const { return i == 0 ? m_first : m_more[i - 1]; }
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, m_count); }

private:
    Piece m_first;
    std::vector<Piece> m_more;
    size_t m_count = 0;
};

// One object of a level: the path a pair names it by, the item of the result-based operations,
// its pieces and where it stands in model order.
struct Object {
    KvLmSubItemPath path;
    KvLmSelectionItem item;
    Pieces pieces;
    Box box;
    uint64_t order = 0;
};

// The path of the object a walk record belongs to at a level: the outermost entity alone at
// level 0, the whole entity chain at level 1, with the geometries at level 2. `depth` (when
// not 0) cuts the chain after that many entities at levels 0 and 1: the object of an entity met
// inside an insert.
KvLmSubItemPath pathAt(const PickRecord& r, int32_t level, size_t depth = 0) {
    if (level >= 2)
        return KvLmSubItemPath(r.entities, r.geometries);
    size_t n = level == 1 ? r.entities.size() : 1;
    if (depth > 0)
        n = std::min(depth, r.entities.size());
    return KvLmSubItemPath(std::vector<KvLmEntityId>(r.entities.begin(), r.entities.begin() + n),
                           {});
}

// The result item of an object path (the outermost entity; a path only where it says more).
KvLmSelectionItem itemOfPath(const KvLmSubItemPath& path) {
    KvLmSelectionItem item;
    item.m_entity = path.entities().front();
    if (path.entities().size() > 1 || !path.geometries().empty())
        item.m_path = path;
    return item;
}

// Which object a walk record belongs to: its path, or an empty path to leave it out.
using PathOf = std::function<KvLmSubItemPath(const PickRecord&)>;

// Collects the triangles of the walked geometry into objects.
class CollectSink : public Sink {
public:
    CollectSink(const std::vector<PickRecord>& records, PathOf pathOf)
        : m_records(records)
        , m_pathOf(std::move(pathOf)) {}
    bool needsFaces() const override { return true; }
    bool needsClosedness() const override { return true; }
    void mesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) override {
        if (a.pickIndex == 0 || a.pickIndex > m_records.size() || v.triangleCount == 0)
            return;
        const PickRecord& r = m_records[a.pickIndex - 1];
        if (r.entities.empty() || r.geometries.empty())
            return;
        KvLmSubItemPath path = m_pathOf(r);
        if (path.entities().empty())
            return;
        Piece piece;
        piece.mesh = MeshCache::instance().get(r.geometries.back().serial(), v);
        piece.toWorld = m;
        piece.toLocal = m.inverse();
        piece.scale = m.scale();
        double similar = 0;
        if (isSimilarity(m, similar)) {
            piece.localUnit = std::max(1e-300, piece.scale);
        } else {
            double frobenius2 = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    frobenius2 += piece.toLocal.entry[r][c] * piece.toLocal.entry[r][c];
            piece.localUnit = std::max(1e-300, 1.0 / std::sqrt(frobenius2));
        }
        if (piece.mesh->tree.empty())
            return;
        const PrimTree::Node& root = piece.mesh->tree.root();
        double extent = 0;
        for (int c = 0; c < 8; ++c) {
            const float corner[3] = {(c & 1) ? root.hi[0] : root.lo[0],
                                     (c & 2) ? root.hi[1] : root.lo[1],
                                     (c & 4) ? root.hi[2] : root.lo[2]};
            piece.box.add(apply(m, corner));
            for (int k = 0; k < 3; ++k)
                extent = std::max(extent, double(std::fabs(corner[k])));
        }
        if (!piece.box.valid())
            return; // a placement that is not finite
        piece.slack = 8.0 * FLT_EPSILON * extent * std::max(1e-300, piece.scale);
        Object& o = m_objects[objectFor(std::move(path))];
        o.box.add(piece.box);
        o.pieces.push_back(std::move(piece));
    }
    void lines(const Attr&, const KvGeMatrix3d&, const float*, uint32_t, const uint32_t*,
               uint32_t) override {}
    void points(const Attr&, const KvGeMatrix3d&, const float*, uint32_t, const uint32_t*,
                float) override {}
    void text(const Attr&, const KvGeMatrix3d&, const TextRun&) override {}
    void image(const Attr&, const KvGeMatrix3d&, const ImageQuad&) override {}

    // Room for the objects of `entities` entities.
    void reserve(size_t entities) {
        m_objects.reserve(entities);
        m_indexOf.reserve(entities);
    }
    std::vector<Object> take() { return std::move(m_objects); }

private:
    // The index of the object of `path`, made when the walk first meets it; most pieces
    // belong to the object made last.
    size_t objectFor(KvLmSubItemPath&& path) {
        if (!m_objects.empty() && m_objects.back().path == path)
            return m_objects.size() - 1;
        const auto [at, fresh] = m_indexOf.try_emplace(path, m_objects.size());
        if (!fresh)
            return at->second;
        KvLmSelectionItem item = itemOfPath(path);
        m_objects.push_back(Object{std::move(path), std::move(item), {}, {}, 0});
        return m_objects.size() - 1;
    }

    const std::vector<PickRecord>& m_records;
    PathOf m_pathOf;
    std::vector<Object> m_objects;
    std::unordered_map<KvLmSubItemPath, size_t, KvLmSubItemPathHash> m_indexOf;
};

// Pieces with more triangles than this (both) are met by the walk of both trees in step.
constexpr size_t kDualWalkFrom = 256;

// Whether two pieces meet: a triangle of one within tol of one of the other, or one inside
// the other when that one is closed.
bool pieceHolds(const Piece& outer, const Piece& inner) {
    if (!outer.mesh->closed || inner.mesh->pos.empty())
        return false;
    for (int k = 0; k < 3; ++k)
        if (inner.box.lo[k] < outer.box.lo[k] || inner.box.hi[k] > outer.box.hi[k])
            return false;
    const V3 v = apply(outer.toLocal * inner.toWorld, inner.mesh->vertex(0));
    return outer.mesh->contains(v);
}

double surfaceDistance(const Piece& a, const Piece& b, double bound, double enough);

bool piecesMeet(const Piece& a, const Piece& b, double tol) {
    const double t = tol + a.slack + b.slack;
    if (!a.box.overlaps(b.box, t))
        return false;
    // Two big pieces: both trees walked in step, stopping at the first pair of triangles
    // within reach (a walk of the smaller piece's triangles would visit most of them first).
    // The walk's bound is just past the reach, so pairs of boxes farther apart are never
    // opened (overlapping shells have many box pairs near each other that meet nowhere).
    if (std::min(a.mesh->tris.size(), b.mesh->tris.size()) / 3 > kDualWalkFrom) {
        if (surfaceDistance(a, b, std::max(t * (1.0 + 1e-9), 1e-150), t) <= t)
            return true;
        return pieceHolds(a, b) || pieceHolds(b, a);
    }
    // Walk the smaller piece's triangles against the larger's tree.
    const bool aSmaller = a.mesh->tris.size() <= b.mesh->tris.size();
    const Piece& small = aSmaller ? a : b;
    const Piece& big = aSmaller ? b : a;
    const KvGeMatrix3d smallToBig = big.toLocal * small.toWorld;
    const double localTol = t / big.localUnit;
    // Each vertex is placed once per pair test (a triangle shares its vertices with others).
    struct Placed {
        PlacedPoints smallWorld, smallLocal, bigWorld;
    };
    thread_local Placed placed;
    PlacedPoints& smallWorld = placed.smallWorld;
    PlacedPoints& smallLocal = placed.smallLocal;
    PlacedPoints& bigWorld = placed.bigWorld;
    smallWorld.reset(*small.mesh, small.toWorld);
    smallLocal.reset(*small.mesh, smallToBig);
    bigWorld.reset(*big.mesh, big.toWorld);
    const uint32_t* st = small.mesh->tris.data();
    const uint32_t* bt = big.mesh->tris.data();
    const uint32_t n = uint32_t(small.mesh->tris.size() / 3);
    for (uint32_t i = 0; i < n; ++i) {
        std::array<V3, 3> world, local;
        Box wb;
        for (int k = 0; k < 3; ++k) {
            world[k] = smallWorld.at(st[3 * i + k]);
            wb.add(world[k]);
        }
        if (!wb.overlaps(big.box, t))
            continue;
        Box lb;
        for (int k = 0; k < 3; ++k) {
            local[k] = smallLocal.at(st[3 * i + k]);
            lb.add(local[k]);
        }
        double lo[3], hi[3];
        for (int k = 0; k < 3; ++k)
            lo[k] = lb.lo[k] - localTol, hi[k] = lb.hi[k] + localTol;
        const bool hit = big.mesh->visit(lo, hi, [&](uint32_t j) {
            // A leaf holds a few triangles: each is taken only when its own box meets, as a
            // leaf of one triangle would be.
            if (!big.mesh->triangleBoxMeets(j, lo, hi))
                return false;
            const std::array<V3, 3> uw = {bigWorld.at(bt[3 * j]), bigWorld.at(bt[3 * j + 1]),
                                          bigWorld.at(bt[3 * j + 2])};
            return trianglesMeet(world, uw, t);
        });
        if (hit)
            return true;
    }
    // No surfaces meet: one closed piece may hold the other.
    return pieceHolds(a, b) || pieceHolds(b, a);
}

bool objectsMeet(const Object& a, const Object& b, double tol) {
    if (!a.box.overlaps(b.box, tol + 1e-6 * std::max(a.box.size(), b.box.size())))
        return false;
    for (const Piece& pa : a.pieces)
        for (const Piece& pb : b.pieces)
            if (piecesMeet(pa, pb, tol))
                return true;
    return false;
}

// ---- distances --------------------------------------------------------------------------------

// Squared distance between two triangles: 0 when they cross, else the least of the vertex to
// triangle and edge to edge distances.
double triangleTriangle2(const std::array<V3, 3>& t, const std::array<V3, 3>& u) {
    if (edgesCross(t, u) || edgesCross(u, t))
        return 0.0;
    double best = DBL_MAX;
    for (int i = 0; i < 3; ++i) {
        best = std::min(
            {best, pointTriangle2(t[i], u[0], u[1], u[2]), pointTriangle2(u[i], t[0], t[1], t[2])});
        for (int j = 0; j < 3; ++j)
            best = std::min(best, segmentSegment2(t[i], t[(i + 1) % 3], u[j], u[(j + 1) % 3]));
    }
    return best;
}

// Whether the matrix is a rotation with one scale factor and a move; the factor in `s`.
bool isSimilarity(const KvGeMatrix3d& m, double& s) {
    const auto& e = m.entry;
    if (e[3][0] != 0 || e[3][1] != 0 || e[3][2] != 0 || e[3][3] != 1)
        return false;
    double len2[3], dots[3];
    for (int c = 0; c < 3; ++c)
        len2[c] = e[0][c] * e[0][c] + e[1][c] * e[1][c] + e[2][c] * e[2][c];
    auto dot = [&](int a, int b) {
        return e[0][a] * e[0][b] + e[1][a] * e[1][b] + e[2][a] * e[2][b];
    };
    dots[0] = dot(0, 1), dots[1] = dot(0, 2), dots[2] = dot(1, 2);
    const double l = len2[0];
    if (!(l > 0) || !std::isfinite(l))
        return false;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(len2[c] - l) > 1e-12 * l || std::fabs(dots[c]) > 1e-12 * l)
            return false;
    s = std::sqrt(l);
    return true;
}

// A piece seen in a common frame: its tree boxes and triangles there.
struct InFrame {
    const CollisionMesh* mesh = nullptr;
    KvGeMatrix3d toFrame;
    int kind = 2; // 0 identity, 1 a move only, 2 any other matrix
    double move[3] = {0, 0, 0};

    InFrame(const CollisionMesh* m, const KvGeMatrix3d& to)
        : mesh(m)
        , toFrame(to) {
        const auto& e = to.entry;
        bool linearIdentity = e[3][0] == 0 && e[3][1] == 0 && e[3][2] == 0 && e[3][3] == 1;
        for (int r = 0; r < 3 && linearIdentity; ++r)
            for (int c = 0; c < 3; ++c)
                linearIdentity =
                    linearIdentity && std::fabs(e[r][c] - (r == c ? 1.0 : 0.0)) < 1e-15;
        if (linearIdentity) {
            for (int k = 0; k < 3; ++k)
                move[k] = e[k][3];
            kind = move[0] == 0 && move[1] == 0 && move[2] == 0 ? 0 : 1;
        }
    }
    void box(const PrimTree::Node& nd, double lo[3], double hi[3]) const {
        if (kind < 2) {
            for (int k = 0; k < 3; ++k)
                lo[k] = double(nd.lo[k]) + move[k], hi[k] = double(nd.hi[k]) + move[k];
            return;
        }
        Box b;
        for (int c = 0; c < 8; ++c) {
            const float p[3] = {(c & 1) ? nd.hi[0] : nd.lo[0], (c & 2) ? nd.hi[1] : nd.lo[1],
                                (c & 4) ? nd.hi[2] : nd.lo[2]};
            b.add(apply(toFrame, p));
        }
        for (int k = 0; k < 3; ++k)
            lo[k] = b.lo[k], hi[k] = b.hi[k];
    }
    std::array<V3, 3> triangle(uint32_t t) const {
        std::array<V3, 3> tr = mesh->triangle(t);
        if (kind == 1)
            for (V3& p : tr)
                p = V3{p.x + move[0], p.y + move[1], p.z + move[2]};
        else if (kind == 2)
            for (V3& p : tr)
                p = apply(toFrame, p);
        return tr;
    }
};

double boxDistance2(const double alo[3], const double ahi[3], const double blo[3],
                    const double bhi[3]) {
    double d2 = 0;
    for (int k = 0; k < 3; ++k) {
        const double gap = std::max({0.0, alo[k] - bhi[k], blo[k] - ahi[k]});
        d2 += gap * gap;
    }
    return d2;
}

// The least distance between the triangles of two pieces, in world units, when it is below
// `bound` (else `bound`): a walk over both trees in step that skips every pair of nodes whose
// boxes lie no nearer than the best distance found so far. With `enough` >= 0 the walk stops as
// soon as a distance of at most `enough` is found (the answer is then that distance, which may
// not be the least).
double surfaceDistance(const Piece& a, const Piece& b, double bound, double enough = -1.0) {
    // A common frame in which distances are a fixed multiple of world distances: the local
    // coordinates of a piece placed by a similarity, else the world.
    double s = 1.0;
    KvGeMatrix3d aTo, bTo;
    if (isSimilarity(b.toWorld, s)) {
        aTo = b.toLocal * a.toWorld;
    } else if (isSimilarity(a.toWorld, s)) {
        bTo = a.toLocal * b.toWorld;
    } else {
        s = 1.0;
        aTo = a.toWorld, bTo = b.toWorld;
    }
    const InFrame fa(a.mesh.get(), aTo), fb(b.mesh.get(), bTo);
    const std::vector<PrimTree::Node>& na = a.mesh->tree.nodes();
    const std::vector<PrimTree::Node>& nb = b.mesh->tree.nodes();
    const std::vector<uint32_t>& oa = a.mesh->tree.order();
    const std::vector<uint32_t>& ob = b.mesh->tree.order();
    if (na.empty() || nb.empty())
        return bound;
    const double frameBound = bound / s;
    double best2 = frameBound * frameBound;
    const double enough2 = enough >= 0 ? (enough / s) * (enough / s) : -1.0;
    struct Task {
        uint32_t a, b;
        double d2;
    };
    std::vector<Task> stack;
    double alo[3], ahi[3], blo[3], bhi[3];
    fa.box(na[0], alo, ahi);
    fb.box(nb[0], blo, bhi);
    stack.push_back({0, 0, boxDistance2(alo, ahi, blo, bhi)});
    std::array<std::array<V3, 3>, PrimTree::kLeafSize> leafA;
    while (!stack.empty()) {
        const Task t = stack.back();
        stack.pop_back();
        if (t.d2 >= best2)
            continue;
        const PrimTree::Node& x = na[t.a];
        const PrimTree::Node& y = nb[t.b];
        if (x.count > 0 && y.count > 0) {
            const uint32_t n = std::min<uint32_t>(x.count, PrimTree::kLeafSize);
            for (uint32_t i = 0; i < n; ++i)
                leafA[i] = fa.triangle(oa[x.first + i]);
            for (uint32_t j = y.first; j < y.first + y.count; ++j) {
                const std::array<V3, 3> tb = fb.triangle(ob[j]);
                for (uint32_t i = 0; i < n; ++i)
                    best2 = std::min(best2, triangleTriangle2(leafA[i], tb));
            }
            if (x.count > PrimTree::kLeafSize)
                for (uint32_t i = x.first + PrimTree::kLeafSize; i < x.first + x.count; ++i)
                    for (uint32_t j = y.first; j < y.first + y.count; ++j)
                        best2 = std::min(best2,
                                         triangleTriangle2(fa.triangle(oa[i]), fb.triangle(ob[j])));
            if (best2 == 0 || best2 <= enough2)
                break;
            continue;
        }
        // Split the node that is not a leaf, the larger one when neither is.
        auto extent = [](const PrimTree::Node& nd) {
            return double(nd.hi[0] - nd.lo[0]) + double(nd.hi[1] - nd.lo[1]) +
                   double(nd.hi[2] - nd.lo[2]);
        };
        const bool splitA = y.count > 0 || (x.count == 0 && extent(x) * (fa.kind == 2 ? 2 : 1) >=
                                                                extent(y) * (fb.kind == 2 ? 2 : 1));
        Task c0, c1;
        if (splitA) {
            fb.box(y, blo, bhi);
            fa.box(na[x.first], alo, ahi);
            c0 = {x.first, t.b, boxDistance2(alo, ahi, blo, bhi)};
            fa.box(na[x.first + 1], alo, ahi);
            c1 = {x.first + 1, t.b, boxDistance2(alo, ahi, blo, bhi)};
        } else {
            fa.box(x, alo, ahi);
            fb.box(nb[y.first], blo, bhi);
            c0 = {t.a, y.first, boxDistance2(alo, ahi, blo, bhi)};
            fb.box(nb[y.first + 1], blo, bhi);
            c1 = {t.a, y.first + 1, boxDistance2(alo, ahi, blo, bhi)};
        }
        // The nearer pair is taken next.
        if (c0.d2 < c1.d2)
            std::swap(c0, c1);
        if (c0.d2 < best2)
            stack.push_back(c0);
        if (c1.d2 < best2)
            stack.push_back(c1);
    }
    return std::min(bound, std::sqrt(best2) * s);
}

// The least distance between two objects: 0 when they meet or a closed piece holds the other.
double objectDistance(const Object& a, const Object& b) {
    double best = DBL_MAX;
    for (const Piece& pa : a.pieces)
        for (const Piece& pb : b.pieces) {
            double lo[3], hi[3], lo2[3], hi2[3];
            for (int k = 0; k < 3; ++k)
                lo[k] = pa.box.lo[k], hi[k] = pa.box.hi[k], lo2[k] = pb.box.lo[k],
                hi2[k] = pb.box.hi[k];
            if (std::sqrt(boxDistance2(lo, hi, lo2, hi2)) >= best)
                continue;
            double d = surfaceDistance(pa, pb, best);
            if (d <= pa.slack + pb.slack)
                d = 0.0;
            if (d > 0 && (pieceHolds(pa, pb) || pieceHolds(pb, pa)))
                d = 0.0;
            best = std::min(best, d);
            if (best == 0)
                return 0.0;
        }
    return best;
}

// ---- objects ----------------------------------------------------------------------------------

// The walk of one model of the view: the entities a filter keeps (all when it is null); each
// object's order is the model's place in the view and the object's in the walk.
std::vector<Object> objectsOf(const KvLmGsViewPtr& view, const KvLmGsViewId& viewId,
                              const KvLmModelId& model, const std::vector<uint64_t>* entities,
                              const PathOf& pathOf) {
    std::vector<PickRecord> records;
    Walk walk;
    walk.view = view;
    walk.viewId = viewId;
    walk.onlyModel = model;
    walk.sceneSize = sceneSizeOf(view);
    walk.picks = &records;
    std::unordered_map<uint64_t, std::vector<uint64_t>> filter;
    if (entities) {
        filter[model.serial()] = *entities;
    } else {
        KvLmModelPtr m = model.openObject();
        std::vector<uint64_t>& all = filter[model.serial()];
        if (!m.isNull())
            for (KvLmEntityIterator it = m->getEntitiesIterator(); !it.done(); it.step())
                all.push_back(it.current().serial());
    }
    walk.entityFilter = &filter;
    std::vector<Object> out;
    const EntityList list = entitiesOf(walk);
    const size_t runs = walkRunCount(list.size());
    if (runs <= 1) {
        CollectSink sink(records, pathOf);
        sink.reserve(list.size());
        walkView(walk, sink);
        out = sink.take();
    } else {
        // Many entities: runs of them on the raster threads, joined in walk order (an object
        // never spans two runs: its entity is in one).
        std::vector<std::vector<PickRecord>> parts(runs);
        std::vector<std::unique_ptr<CollectSink>> sinks;
        for (size_t r = 0; r < runs; ++r) {
            sinks.push_back(std::make_unique<CollectSink>(parts[r], pathOf));
            sinks.back()->reserve(list.size() * (r + 1) / runs - list.size() * r / runs);
        }
        walkRuns(
            walk, list, runs, [&](size_t r) -> Sink& { return *sinks[r]; }, parts);
        std::vector<std::vector<Object>> taken(runs);
        // The runs' walk records and sinks are let go on the raster threads too.
        KvLmRasterThreadPool::shared().parallelFor(uint32_t(runs), [&](uint32_t r) {
            taken[r] = sinks[r]->take();
            sinks[r].reset();
            std::vector<PickRecord>().swap(parts[r]);
        });
        size_t total = 0;
        for (const std::vector<Object>& run : taken)
            total += run.size();
        out.reserve(total);
        for (std::vector<Object>& run : taken)
            std::move(run.begin(), run.end(), std::back_inserter(out));
    }
    uint64_t place = 0;
    for (int32_t i = 0; i < view->numModels(); ++i)
        if (view->modelAt(i) == model) {
            place = uint64_t(i);
            break;
        }
    for (size_t i = 0; i < out.size(); ++i)
        out[i].order = place << 40 | uint64_t(i);
    return out;
}

PathOf levelPaths(int32_t level) {
    return [level](const PickRecord& r) { return pathAt(r, level); };
}

// The top-level entities of a model whose bounds reach the box (expanded by tol).
std::vector<uint64_t> entitiesNearBox(const KvLmModelId& model, const Box& box, double tol) {
    std::vector<uint64_t> out;
    const LmStore::Node* node = LmStore::findNode(model.serial(), LmStore::Kind::kModel);
    if (!node)
        return out;
    const std::shared_ptr<const LmScene::ModelBounds> bounds = LmScene::modelBounds(node);
    KvGeMatrix3d m;
    double scale = 1.0;
    if (node->props.find(LmStore::kModelingMatrix)) {
        m = node->getMatrix(LmStore::kModelingMatrix);
        scale = m.scale();
    }
    // The box in model coordinates (the box about its corners taken back), for the tree.
    Box local;
    const KvGeMatrix3d back = m.inverse();
    for (int c = 0; c < 8; ++c)
        local.add(apply(back, V3{(c & 1) ? box.hi[0] + tol : box.lo[0] - tol,
                                 (c & 2) ? box.hi[1] + tol : box.lo[1] - tol,
                                 (c & 4) ? box.hi[2] + tol : box.lo[2] - tol}));
    const double slack = 1e-9 * std::max(1.0, local.size());
    const bool singular = m.isSingular();
    auto boxReaches = [&](const PrimTree::Node& nd) {
        if (singular)
            return true;
        for (int k = 0; k < 3; ++k)
            if (nd.lo[k] > local.hi[k] + slack || nd.hi[k] < local.lo[k] - slack)
                return false;
        return true;
    };
    for (uint32_t index : bounds->candidates(boxReaches)) {
        const LmScene::EntityBound& b = bounds->entities[index];
        if (b.always) {
            out.push_back(b.serial);
            continue;
        }
        const V3 c = apply(m, V3{b.centre[0], b.centre[1], b.centre[2]});
        const double r = b.radius * scale + tol;
        const double v[3] = {c.x, c.y, c.z};
        bool in = true;
        for (int k = 0; k < 3 && in; ++k)
            in = v[k] + r >= box.lo[k] && v[k] - r <= box.hi[k];
        if (in)
            out.push_back(b.serial);
    }
    return out;
}

// Whether a walk record belongs to an item of a set (an entity of a model).
bool recordIn(const PickRecord& r, const KvLmSelectionItem& item) {
    if (r.entities.empty() || r.entities.front() != item.m_entity)
        return false;
    const KvLmSubItemPath& p = item.m_path;
    if (!p.geometries().empty()) {
        if (p.entities() != r.entities || p.geometries().size() > r.geometries.size())
            return false;
        return std::equal(p.geometries().begin(), p.geometries().end(), r.geometries.begin());
    }
    if (p.entities().size() > r.entities.size())
        return false;
    return std::equal(p.entities().begin(), p.entities().end(), r.entities.begin());
}

// The objects of a set's items, model by model in view order. An item of an entity inside a
// block stands for each place an insert shows it: its object is the chain of entities down to
// it (at level 2 the geometries below it).
std::vector<Object> objectsOfSet(const KvLmGsViewPtr& view, const KvLmGsViewId& viewId,
                                 const KvLmSelectionSet& set, int32_t level) {
    std::unordered_map<uint64_t, std::vector<uint64_t>> byModel;
    std::unordered_map<uint64_t, std::vector<const KvLmSelectionItem*>> byEntity, inBlocks;
    for (const KvLmSelectionItem& item : set.items()) {
        const KvLmModelId model = item.m_entity.getOwnerModel();
        if (model.isNull()) {
            if (!item.m_entity.getOwnerBlock().isNull())
                inBlocks[item.m_entity.serial()].push_back(&item);
            continue; // removed entities are pruned
        }
        std::vector<const KvLmSelectionItem*>& items = byEntity[item.m_entity.serial()];
        if (items.empty())
            byModel[model.serial()].push_back(item.m_entity.serial());
        items.push_back(&item);
    }
    const PathOf pathOf = [&](const PickRecord& r) {
        auto it = byEntity.find(r.entities.front().serial());
        if (it != byEntity.end())
            for (const KvLmSelectionItem* item : it->second)
                if (recordIn(r, *item))
                    return pathAt(r, level);
        if (!inBlocks.empty())
            for (size_t d = 1; d < r.entities.size(); ++d) {
                auto b = inBlocks.find(r.entities[d].serial());
                if (b == inBlocks.end())
                    continue;
                for (const KvLmSelectionItem* item : b->second) {
                    const KvLmSubItemPath& p = item->m_path;
                    if (p.geometries().size() > r.geometries.size() ||
                        !std::equal(p.geometries().begin(), p.geometries().end(),
                                    r.geometries.begin()))
                        continue;
                    return pathAt(r, level, d + 1);
                }
            }
        return KvLmSubItemPath();
    };
    std::vector<Object> out;
    std::vector<uint64_t> done;
    for (int32_t i = 0; i < view->numModels(); ++i) {
        const KvLmModelId model = view->modelAt(i);
        if (std::find(done.begin(), done.end(), model.serial()) != done.end())
            continue;
        done.push_back(model.serial());
        auto listed = byModel.find(model.serial());
        if (listed == byModel.end() && inBlocks.empty())
            continue;
        std::vector<Object> got =
            objectsOf(view, viewId, model, inBlocks.empty() ? &listed->second : nullptr, pathOf);
        for (Object& o : got)
            out.push_back(std::move(o));
    }
    return out;
}

// ---- pairs ------------------------------------------------------------------------------------

struct Found {
    uint32_t a, b; // indices into the two object lists
    double distance;
};

// Where a search bounded in pairs stopped (see KvLmCollisionCut): `at` indexes A.
struct Stop {
    bool cut = false;
    uint64_t objects = 0, compared = 0;
    uint32_t at = 0;
};

// No bound on the pairs of a search.
constexpr size_t kNoBound = SIZE_MAX;

// Takes the pairs of one object of A (by the order of its partners) as a search finds them;
// false stops the search.
using TakeFound = std::function<bool(const std::vector<Object>& a, const std::vector<Object>& b,
                                     const Found* found, size_t count)>;

// The pairs a round of a search gathers before it hands them on; a round also holds the pairs
// of the objects its threads were comparing when it filled (each fewer than B's objects).
constexpr size_t kRoundPairs = size_t(1) << 16;

// Every pair (a of A, b of B) of objects of different entities that meet, with its distance
// when asked for, handed to `take` in the order of a and then of b. With `same` A and B are one
// list and each pair comes once, the earlier object first; `skip(i, j)` leaves more pairs out.
// At most `room` pairs: the objects of A are compared in model order, and the search stops at
// the object that fills the room (`stop` says where). The objects are compared in rounds on the
// raster threads, each round's pairs handed on before the next starts, so that what the search
// holds is bounded by its input whatever the number of pairs. False when `take` stopped it.
bool meetings(const std::vector<Object>& a, const std::vector<Object>& b,
              const KvLmCollisionOptions& options, bool same,
              const std::function<bool(uint32_t, uint32_t)>& skip, size_t room, Stop* stop,
              const TakeFound& take) {
    const double tol = options.getTolerance();
    // A box tree over B's boxes, each grown by its own slack; each object of A takes the ones
    // its grown box meets.
    std::vector<uint32_t> index;
    std::vector<double> boxes;
    for (uint32_t j = 0; j < b.size(); ++j) {
        const Box& box = b[j].box;
        if (!box.valid())
            continue;
        const double grow = 1e-6 * box.size();
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 3; ++k)
                boxes.push_back(side ? box.hi[k] + grow : box.lo[k] - grow);
        index.push_back(j);
    }
    PrimTree tree;
    tree.buildOverBoxes(boxes);
    std::vector<double>().swap(boxes);
    // What the pair loop reads of every object, side by side: the model order and the serial
    // of the outermost entity (objects of different ones never share their entity chain).
    auto ordersOf = [](const std::vector<Object>& list) {
        std::vector<uint64_t> out;
        out.reserve(list.size());
        for (const Object& o : list)
            out.push_back(o.order);
        return out;
    };
    const std::vector<uint64_t> aOrder = ordersOf(a), bOrder = same ? aOrder : ordersOf(b);
    std::vector<uint64_t> bOuter;
    bOuter.reserve(b.size());
    for (const Object& o : b)
        bOuter.push_back(o.path.entities().front().serial());
    // A in model order (orders are unique), so that the pairs come out sorted as they are
    // found, each object's by the order of its partners.
    std::vector<uint32_t> seq(a.size());
    for (uint32_t i = 0; i < seq.size(); ++i)
        seq[i] = i;
    std::sort(seq.begin(), seq.end(),
              [&](uint32_t x, uint32_t y) { return aOrder[x] < aOrder[y]; });
    // A round offers its threads a span of objects one at a time; an object not begun once the
    // round holds its share of pairs is left to the next round (the first is always compared).
    KvLmRasterThreadPool& pool = KvLmRasterThreadPool::shared();
    const uint32_t span = std::max(64u, 16u * pool.threadCount());
    std::vector<std::vector<Found>> slots(std::min<size_t>(span, std::max<size_t>(a.size(), 1)));
    std::vector<char> done(slots.size(), 0);
    std::atomic<size_t> gathered{0};
    size_t delivered = 0;
    for (uint32_t first = 0; first < a.size();) {
        const uint32_t count = uint32_t(std::min<size_t>(slots.size(), a.size() - first));
        // One pair past the room tells that something was left out.
        const size_t share =
            room == kNoBound ? kRoundPairs : std::min(kRoundPairs, room - delivered + 1);
        gathered.store(0, std::memory_order_relaxed);
        auto run = [&](uint32_t w) {
            std::vector<Found>& found = slots[w];
            found.clear();
            done[w] = 0;
            if (w > 0 && gathered.load(std::memory_order_relaxed) >= share)
                return;
            const uint32_t i = seq[first + w];
            const Object& oa = a[i];
            if (oa.box.valid()) {
                const uint64_t outer = oa.path.entities().front().serial();
                const double t = tol + 1e-6 * oa.box.size();
                double lo[3], hi[3];
                for (int k = 0; k < 3; ++k)
                    lo[k] = oa.box.lo[k] - t, hi[k] = oa.box.hi[k] + t;
                thread_local std::vector<uint32_t> near;
                near.clear();
                tree.visitBox(lo, hi, [&](uint32_t p) {
                    const uint32_t j = index[p];
                    if ((!same || bOrder[j] > aOrder[i]) &&
                        (bOuter[j] != outer || b[j].path.entities() != oa.path.entities()) &&
                        !(skip && skip(i, j)))
                        near.push_back(j);
                    return false;
                });
                std::sort(near.begin(), near.end(),
                          [&](uint32_t x, uint32_t y) { return bOrder[x] < bOrder[y]; });
                for (uint32_t j : near)
                    if (objectsMeet(oa, b[j], tol))
                        found.push_back(
                            {i, j,
                             options.getCalculateDistance() ? objectDistance(oa, b[j]) : -1.0});
                // The candidates of an object as many as B's: not kept past it when many.
                if (near.capacity() > 4096)
                    std::vector<uint32_t>().swap(near);
            }
            gathered.fetch_add(found.size(), std::memory_order_relaxed);
            done[w] = 1;
        };
        if (count > 1)
            pool.parallelFor(count, run);
        else
            run(0);
        // The objects compared from the first on go out in order; one left by the round (and
        // any compared after it) begins the next.
        uint32_t taken = 0;
        while (taken < count && done[taken])
            ++taken;
        for (uint32_t w = 0; w < taken; ++w) {
            const std::vector<Found>& found = slots[w];
            if (found.empty())
                continue;
            if (room != kNoBound && found.size() > room - delivered) {
                const size_t fits = room - delivered;
                if (fits > 0 && !take(a, b, found.data(), fits))
                    return false;
                if (stop)
                    *stop = Stop{true, a.size(), first + w, found[fits].a};
                return true;
            }
            if (!take(a, b, found.data(), found.size()))
                return false;
            delivered += found.size();
        }
        // A slot keeps room for a few pairs only: what the slots hold stays small however
        // many threads there are.
        for (std::vector<Found>& found : slots)
            if (found.capacity() > 256)
                std::vector<Found>().swap(found);
        first += taken;
    }
    return true;
}

// The pairs of the three operations, with the object lists they name.
struct CollisionRun {
    int32_t status = KvLmResult::kOk;
    std::vector<Object> a, b;
    bool same = false;
    Stop stop;
};

CollisionRun failedRun(int32_t status) {
    CollisionRun r;
    r.status = status;
    return r;
}

// The room a bound leaves beside what a consumer holds.
size_t roomOf(const KvLmCollisionOptions& options, size_t held) {
    const size_t max = options.getMaxPairs();
    return max == 0 ? kNoBound : max > held ? max - held : 0;
}

// The objects of the model's entities near the box (by the tolerance, and a little more for
// rounding), as `level` names them; none when the box is empty.
std::vector<Object> objectsNear(const KvLmGsViewPtr& view, const KvLmGsViewId& viewId,
                                const KvLmModelId& model, const Box& all, double tol,
                                int32_t level) {
    if (!all.valid())
        return {};
    const std::vector<uint64_t> near = entitiesNearBox(model, all, tol + 1e-6 * all.size());
    if (near.empty())
        return {};
    return objectsOf(view, viewId, model, &near, levelPaths(level));
}

// A run in the view: `body` fills it; kNullInterface when the view is gone, kInvalidInput when
// the operands are not usable.
template <class Body>
CollisionRun runIn(const KvLmGsViewId& viewId, bool usable, Body body) {
    KvLmGsViewPtr view = viewId.openObject();
    if (view.isNull())
        return failedRun(KvLmResult::kNullInterface);
    if (!usable)
        return failedRun(KvLmResult::kInvalidInput);
    CollisionRun r;
    body(view, r);
    return r;
}

// Where each path of `list` stands in it.
std::unordered_map<KvLmSubItemPath, uint32_t, KvLmSubItemPathHash>
placesOf(const std::vector<Object>& list) {
    std::unordered_map<KvLmSubItemPath, uint32_t, KvLmSubItemPathHash> out;
    out.reserve(list.size());
    for (uint32_t i = 0; i < list.size(); ++i)
        out.try_emplace(list[i].path, i);
    return out;
}

CollisionRun runWithin(const KvLmGsViewId& viewId, const KvLmModelId& model,
                       const KvLmCollisionOptions& options, size_t room, const TakeFound& take) {
    return runIn(
        viewId, !model.isNull(),
        [&](const KvLmGsViewPtr& view, CollisionRun& r) {
            r.a = objectsOf(view, viewId, model, nullptr, levelPaths(options.getLevel()));
            r.same = true;
            meetings(r.a, r.a, options, true, nullptr, room, &r.stop, take);
        });
}

CollisionRun runSetWithModel(const KvLmGsViewId& viewId, const KvLmSelectionSetPtr& set,
                             const KvLmModelId& model, const KvLmCollisionOptions& options,
                             size_t room, const TakeFound& take) {
    return runIn(
        viewId, set && !model.isNull(),
        [&](const KvLmGsViewPtr& view, CollisionRun& r) {
            const int32_t level = options.getLevel();
            r.a = objectsOfSet(view, viewId, *set, level);
            Box all;
            for (const Object& o : r.a)
                all.add(o.box);
            r.b = objectsNear(view, viewId, model, all, options.getTolerance(), level);
            // An object of the set that the model holds too pairs with another such object once,
            // as the set's earlier object.
            std::vector<int64_t> inSet(r.b.size(), -1);
            const auto places = placesOf(r.a);
            for (uint32_t j = 0; j < r.b.size(); ++j)
                if (auto it = places.find(r.b[j].path); it != places.end())
                    inSet[j] = it->second;
            meetings(
                r.a, r.b, options, false,
                [&](uint32_t i, uint32_t j) { return inSet[j] >= 0 && inSet[j] < i; }, room,
                &r.stop, take);
        });
}

CollisionRun runSets(const KvLmGsViewId& viewId, const KvLmSelectionSetPtr& first,
                     const KvLmSelectionSetPtr& second, const KvLmCollisionOptions& options,
                     size_t room, const TakeFound& take) {
    return runIn(
        viewId, first && second,
        [&](const KvLmGsViewPtr& view, CollisionRun& r) {
            r.a = objectsOfSet(view, viewId, *first, options.getLevel());
            r.b = objectsOfSet(view, viewId, *second, options.getLevel());
            meetings(r.a, r.b, options, false, nullptr, room, &r.stop, take);
        });
}

// The pairs a consumer receives at a time.
constexpr size_t kPagePairs = 4096;

// Hands the pairs of a run to a consumer in pages; `cut` (when given) says what the bound left
// out. The run's status.
template <class Runner>
int32_t streamRun(const KvLmCollisionOptions& options, uint32_t held,
                  const KvLmCollidedPairsConsumer& consume, KvLmCollisionCut* cut, Runner runner) {
    std::vector<KvLmCollidedPair> page;
    bool open = true;
    const TakeFound take = [&](const std::vector<Object>& a, const std::vector<Object>& b,
                               const Found* found, size_t count) {
        for (size_t k = 0; k < count && open; ++k) {
            page.push_back(
                KvLmCollidedPair{a[found[k].a].path, b[found[k].b].path, found[k].distance});
            if (page.size() >= kPagePairs) {
                open = consume(page);
                page.clear();
            }
        }
        return open;
    };
    const CollisionRun r = runner(roomOf(options, held), take);
    if (open && !page.empty())
        consume(page);
    if (cut) {
        *cut = KvLmCollisionCut();
        if (r.stop.cut) {
            cut->cut = true;
            cut->objects = r.stop.objects;
            cut->compared = r.stop.compared;
            cut->at = r.a[r.stop.at].path;
        }
    }
    return r.status;
}

// The consumer that appends to an array.
KvLmCollidedPairsConsumer appendTo(KvLmCollidedPairsArray& pairs) {
    return [&pairs](const std::vector<KvLmCollidedPair>& page) {
        pairs.reserve(pairs.size() + int32_t(page.size()));
        for (const KvLmCollidedPair& p : page)
            pairs.append(p);
        return true;
    };
}

// The run's pairs as two aligned results.
template <class Runner>
int32_t toResults(Runner runner, const KvLmCollisionOptions& options, KvLmCollidedResultPtr& first,
                  KvLmCollidedResultPtr& second) {
    const int32_t level = options.getLevel();
    first = KvLmCollidedResult::createObject(level);
    second = KvLmCollidedResult::createObject(level);
    std::vector<std::pair<KvLmSelectionItem, KvLmSelectionItem>> items;
    const CollisionRun r =
        runner(roomOf(options, 0), [&](const std::vector<Object>& a, const std::vector<Object>& b,
                                       const Found* found, size_t count) {
            for (size_t k = 0; k < count; ++k)
                items.emplace_back(a[found[k].a].item, b[found[k].b].item);
            return true;
        });
    KvLmCollidedResult::bindPairs(first, second, std::move(items));
    return r.status;
}

} // namespace

// ---- queries ----------------------------------------------------------------------------------

KvLmCollidedResultPtr KvLmCollisionDetector::detect(const KvLmGsViewId& viewId,
                                                    const KvLmSelectionSetPtr& moving,
                                                    const KvLmModelId& model,
                                                    const KvLmCollidedResultPtr& who, int32_t level,
                                                    bool, double tolerance, int32_t* status) {
    auto fail = [&](int32_t code) {
        if (status)
            *status = code;
        return KvLmCollidedResultPtr();
    };
    KvLmGsViewPtr view = viewId.openObject();
    if (view.isNull())
        return fail(KvLmResult::kNullInterface);
    if (!moving || !who || model.isNull())
        return fail(KvLmResult::kInvalidInput);
    KvLmCollisionOptions options;
    options.setLevel(who->getLevel());
    options.setTolerance(tolerance);
    level = options.getLevel();
    const std::vector<Object> movers = objectsOfSet(view, viewId, *moving, level);
    Box all;
    for (const Object& o : movers)
        if (o.box.valid())
            all.add(o.box);
    const std::vector<Object> scene =
        objectsNear(view, viewId, model, all, options.getTolerance(), level);
    // The moving objects are not tested against themselves.
    std::vector<char> moved(scene.size(), 0);
    const auto places = placesOf(movers);
    for (size_t j = 0; j < scene.size(); ++j)
        moved[j] = places.count(scene[j].path) > 0;
    std::vector<std::pair<KvLmSelectionItem, KvLmSelectionItem>> items;
    meetings(
        movers, scene, options, false, [&](uint32_t, uint32_t j) { return moved[j]; }, kNoBound,
        nullptr,
        [&](const std::vector<Object>& a, const std::vector<Object>& b, const Found* found,
            size_t count) {
            for (size_t k = 0; k < count; ++k)
                items.emplace_back(a[found[k].a].item, b[found[k].b].item);
            return true;
        });
    KvLmCollidedResultPtr withWhom = KvLmCollidedResult::createObject(level);
    KvLmCollidedResult::bindPairs(who, withWhom, std::move(items));
    if (status)
        *status = KvLmResult::kOk;
    return withWhom;
}

int32_t KvLmCollisionDetector::collide(const KvLmGsViewId& view, const KvLmModelId& model,
                                       const KvLmCollidedPairsConsumer& consume,
                                       const KvLmCollisionOptions& options, KvLmCollisionCut* cut,
                                       uint32_t held) {
    return streamRun(
        options, held, consume, cut,
        [&](size_t room, const TakeFound& take) {
            return runWithin(view, model, options, room, take);
        });
}

int32_t KvLmCollisionDetector::collide(const KvLmGsViewId& view, const KvLmSelectionSetPtr& set,
                                       const KvLmModelId& model,
                                       const KvLmCollidedPairsConsumer& consume,
                                       const KvLmCollisionOptions& options, KvLmCollisionCut* cut,
                                       uint32_t held) {
    return streamRun(
        options, held, consume, cut,
        [&](size_t room, const TakeFound& take) {
            return runSetWithModel(view, set, model, options, room, take);
        });
}

int32_t KvLmCollisionDetector::collide(const KvLmGsViewId& view, const KvLmSelectionSetPtr& first,
                                       const KvLmSelectionSetPtr& second,
                                       const KvLmCollidedPairsConsumer& consume,
                                       const KvLmCollisionOptions& options, KvLmCollisionCut* cut,
                                       uint32_t held) {
    return streamRun(
        options, held, consume, cut,
        [&](size_t room, const TakeFound& take) {
            return runSets(view, first, second, options, room, take);
        });
}

int32_t KvLmCollisionDetector::collide(const KvLmGsViewId& view, const KvLmModelId& model,
                                       KvLmCollidedPairsArray& pairs,
                                       const KvLmCollisionOptions& options, KvLmCollisionCut* cut) {
    return collide(view, model, appendTo(pairs), options, cut, uint32_t(pairs.size()));
}

int32_t KvLmCollisionDetector::collide(const KvLmGsViewId& view, const KvLmSelectionSetPtr& set,
                                       const KvLmModelId& model, KvLmCollidedPairsArray& pairs,
                                       const KvLmCollisionOptions& options, KvLmCollisionCut* cut) {
    return collide(view, set, model, appendTo(pairs), options, cut, uint32_t(pairs.size()));
}

int32_t KvLmCollisionDetector::collide(const KvLmGsViewId& view, const KvLmSelectionSetPtr& first,
                                       const KvLmSelectionSetPtr& second,
                                       KvLmCollidedPairsArray& pairs,
                                       const KvLmCollisionOptions& options, KvLmCollisionCut* cut) {
    return collide(view, first, second, appendTo(pairs), options, cut, uint32_t(pairs.size()));
}

int32_t KvLmCollisionDetector::collideAll(const KvLmGsViewId& view, const KvLmModelId& model,
                                          const KvLmCollisionOptions& options,
                                          KvLmCollidedResultPtr& first,
                                          KvLmCollidedResultPtr& second) {
    return toResults(
        [&](size_t room, const TakeFound& take) {
            return runWithin(view, model, options, room, take);
        },
        options, first, second);
}

int32_t KvLmCollisionDetector::collideSetWithModel(const KvLmGsViewId& view,
                                                   const KvLmSelectionSetPtr& set,
                                                   const KvLmModelId& model,
                                                   const KvLmCollisionOptions& options,
                                                   KvLmCollidedResultPtr& first,
                                                   KvLmCollidedResultPtr& second) {
    return toResults(
        [&](size_t room, const TakeFound& take) {
            return runSetWithModel(view, set, model, options, room, take);
        },
        options, first, second);
}

int32_t KvLmCollisionDetector::collideSets(const KvLmGsViewId& view, const KvLmSelectionSetPtr& a,
                                           const KvLmSelectionSetPtr& b,
                                           const KvLmCollisionOptions& options,
                                           KvLmCollidedResultPtr& first,
                                           KvLmCollidedResultPtr& second) {
    return toResults(
        [&](size_t room, const TakeFound& take) {
            return runSets(view, a, b, options, room, take);
        },
        options, first, second);
}
