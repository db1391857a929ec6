// KvGiShellTopology: welding, faces, edges and connected parts of a shell.
#include "KvGiShellTopology.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

bool finite(const KvGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A cell of the welding grid; coordinates beyond the 64-bit range share the edge cells.
int64_t cellOf(double v, double inverseCell) {
    const double c = std::floor(v * inverseCell);
    constexpr double kLimit = 4.0e18;
    return c < -kLimit ? int64_t(-kLimit) : c > kLimit ? int64_t(kLimit) : int64_t(c);
}

uint64_t mix(uint64_t x, uint64_t y, uint64_t z) {
    uint64_t h = x * 0x9E3779B97F4A7C15ull;
    h ^= y * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= z * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
}

uint64_t cellHash(int64_t x, int64_t y, int64_t z) {
    return mix(uint64_t(x), uint64_t(y), uint64_t(z));
}

// The point's exact coordinates, hashed.
uint64_t bitsHash(const KvGePoint3d& p) {
    uint64_t x, y, z;
    std::memcpy(&x, &p.x, 8);
    std::memcpy(&y, &p.y, 8);
    std::memcpy(&z, &p.z, 8);
    return mix(x, y, z);
}

// Open addressing from a grid cell's hash to the newest welded vertex in the cell, the vertices
// of a cell chained through `next`. A slot keeps the head and the hash's upper half; growing
// chains the welded vertices again in their order. Cells whose hashes match share a chain,
// which costs only distance checks.
class CellTable {
public:
    // How many points ahead the table's slots are fetched.
    static constexpr uint32_t kAhead = 16;

    CellTable(size_t expected, KvGiArray<uint32_t>& next)
        : m_next(next) {
        size_t n = 64;
        while (n < expected * 2)
            n <<= 1;
        m_slots.assign(n, Slot{});
    }
    // The head of the chain, or kNone.
    uint32_t find(uint64_t h) const { return slotFor(m_slots, h).head; }
    // Written as an instruction: the compiler may drop a prefetch builtin whose caller has no
    // other effect.
    void prefetch(uint64_t h) const {
        const Slot* slot = m_slots.data() + (h & (m_slots.size() - 1));
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        asm volatile("prefetcht0 %0" : : "m"(*slot));
#elif defined(__GNUC__)
        __builtin_prefetch(slot);
#else
        (void)slot;
#endif
    }
    // Fetches the slots of the cells within `tol` of a point (at most two along each axis).
    void prefetchCells(const KvGePoint3d& p, double tol, double inverse) const {
        const int64_t x0 = cellOf(p.x - tol, inverse), x1 = cellOf(p.x + tol, inverse);
        const int64_t y0 = cellOf(p.y - tol, inverse), y1 = cellOf(p.y + tol, inverse);
        const int64_t z0 = cellOf(p.z - tol, inverse), z1 = cellOf(p.z + tol, inverse);
        prefetch(cellHash(x0, y0, z0));
        if (x0 == x1 && y0 == y1 && z0 == z1)
            return;
        prefetch(cellHash(x1, y0, z0));
        prefetch(cellHash(x0, y1, z0));
        prefetch(cellHash(x1, y1, z0));
        prefetch(cellHash(x0, y0, z1));
        prefetch(cellHash(x1, y0, z1));
        prefetch(cellHash(x0, y1, z1));
        prefetch(cellHash(x1, y1, z1));
    }
    // Chains welded vertex `id` (numbered from 0 in the order they are added) into its cell;
    // `hashOf(k)` gives the cell hash of welded vertex k, for growing.
    template <class HashOf>
    void push(uint64_t h, uint32_t id, HashOf hashOf) {
        if ((m_used + 1) * 2 > m_slots.size()) {
            m_slots.assign(m_slots.size() * 2, Slot{});
            m_used = 0;
            for (uint32_t k = 0; k < id; ++k) {
                if (k + kAhead < id)
                    prefetch(hashOf(k + kAhead));
                link(hashOf(k), k);
            }
        }
        link(h, id);
    }

private:
    struct Slot {
        uint32_t tag = 0;
        uint32_t head = kNone;
    };
    template <class Slots>
    static auto slotFor(Slots& slots, uint64_t h) -> decltype(slots[0]) {
        const size_t mask = slots.size() - 1;
        const uint32_t tag = uint32_t(h >> 32);
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            auto& s = slots[i];
            if (s.head == kNone || s.tag == tag)
                return s;
        }
    }
    void link(uint64_t h, uint32_t id) {
        Slot& s = slotFor(m_slots, h);
        if (s.head == kNone) {
            s.tag = uint32_t(h >> 32);
            ++m_used;
        }
        m_next[id] = s.head;
        s.head = id;
    }
    KvGiArray<Slot> m_slots;
    KvGiArray<uint32_t>& m_next;
    size_t m_used = 0;
};

// Sorts a bucket of half-edge keys; buckets are mostly a handful long.
void sortBucket(uint64_t* first, uint64_t* last) {
    if (last - first > 16) {
        std::sort(first, last);
        return;
    }
    for (uint64_t* i = first + 1; i < last; ++i) {
        const uint64_t key = *i;
        uint64_t* j = i;
        for (; j > first && *(j - 1) > key; --j)
            *j = *(j - 1);
        *j = key;
    }
}

} // namespace

KvGiShellTopology::KvGiShellTopology(const KvGiArray<KvGePoint3d>& vertices,
                                     const KvGiArray<int32_t>& list, bool merge, double pointTol)
    : m_vertices(vertices)
    , m_list(list) {
    weld(merge, pointTol);
    buildFacesAndEdges();
}

void KvGiShellTopology::weld(bool merge, double tol) {
    const size_t n = m_vertices.size();
    m_canon.resize(n);
    if (!merge) {
        for (size_t i = 0; i < n; ++i)
            m_canon[i] = finite(m_vertices[i]) ? uint32_t(i) : kDegenerate;
        m_numWelded = uint32_t(n);
        return;
    }
    if (!(tol > 0.0) || !std::isfinite(tol))
        tol = 0.0;
    // Cells eight tolerances wide: a point looks into the one or two cells its tolerance reaches
    // along each axis. With no tolerance only equal points meet. Every welded vertex within
    // reach is looked at and the lowest-numbered taken, so the cell size does not change what
    // welds.
    const double cell = tol > 0.0 ? std::max(tol * 8.0, 1e-300) : 1.0;
    const double inverse = 1.0 / cell;
    const double tol2 = tol * tol;
    auto ownCell = [&](const KvGePoint3d& p) {
        return cellHash(cellOf(p.x, inverse), cellOf(p.y, inverse), cellOf(p.z, inverse));
    };
    // Per welded vertex: the vertex it stands for, and the next older one of its cell.
    KvGiArray<uint32_t> welded, next;
    welded.reserve(n);
    next.resize(n);
    CellTable table(n / 4, next);
    auto hashOf = [&](uint32_t k) { return ownCell(m_vertices[welded[k]]); };
    // The last vertex seen per exact-coordinate hash (upper half kept as a tag): a repeated
    // point (a triangle soup repeats each corner in nearby triangles) takes the welded vertex of
    // its first occurrence, which the search would give too: welded vertices made since are
    // numbered higher.
    struct Recent {
        uint32_t tag = 0;
        uint32_t vertex = kNone;
    };
    constexpr size_t kRecent = size_t(1) << 13;
    std::vector<Recent> recent(kRecent);
    auto recentOf = [&](uint64_t bits) -> Recent& { return recent[bits & (kRecent - 1)]; };
    auto isRecent = [&](uint64_t bits, const KvGePoint3d& p) {
        const Recent& r = recentOf(bits);
        return r.vertex != kNone && r.tag == uint32_t(bits >> 32) && m_vertices[r.vertex] == p;
    };
    constexpr size_t kAhead = CellTable::kAhead;
    // The table's slots for a point a few points ahead.
    auto fetch = [&](size_t i) {
        const KvGePoint3d& p = m_vertices[i];
        return finite(p) && !isRecent(bitsHash(p), p);
    };
    for (size_t i = 0; i < n && i < kAhead; ++i)
        if (fetch(i))
            table.prefetchCells(m_vertices[i], tol, inverse);
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n && fetch(i + kAhead))
            table.prefetchCells(m_vertices[i + kAhead], tol, inverse);
        const KvGePoint3d& p = m_vertices[i];
        if (!finite(p)) {
            m_canon[i] = kDegenerate;
            continue;
        }
        const uint64_t bits = bitsHash(p);
        if (isRecent(bits, p)) {
            m_canon[i] = m_canon[recentOf(bits).vertex];
            continue;
        }
        recentOf(bits) = Recent{uint32_t(bits >> 32), uint32_t(i)};
        const int64_t x0 = cellOf(p.x - tol, inverse), x1 = cellOf(p.x + tol, inverse);
        const int64_t y0 = cellOf(p.y - tol, inverse), y1 = cellOf(p.y + tol, inverse);
        const int64_t z0 = cellOf(p.z - tol, inverse), z1 = cellOf(p.z + tol, inverse);
        uint32_t found = kNone;
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t z = z0; z <= z1; ++z)
                    for (uint32_t r = table.find(cellHash(x, y, z)); r != kNone; r = next[r]) {
                        if (r > found)
                            continue;
                        const KvGePoint3d& q = m_vertices[welded[r]];
                        const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                        if (dx * dx + dy * dy + dz * dz <= tol2)
                            found = r;
                    }
        if (found == kNone) {
            found = uint32_t(welded.size());
            welded.push_back(uint32_t(i));
            table.push(ownCell(p), found, hashOf);
        }
        m_canon[i] = found;
    }
    m_numWelded = uint32_t(welded.size());
}

void KvGiShellTopology::buildFacesAndEdges() {
    const size_t size = m_list.size();
    const int64_t numVertices = int64_t(m_vertices.size());
    m_faces.reserve(size / 4 + 1);
    m_faceHalfEdges.reserve(size / 4 + 2);
    // Half-edges are bucketed by their smaller welded end: bucket v is counted in start[v + 2],
    // so that after the sums filling through start[v + 1] leaves start[v] at bucket v's start.
    KvGiArray<uint32_t> start(size_t(m_numWelded) + 2, 0);
    uint32_t total = 0;
    bool triangles = true;
    size_t at = 0;
    while (at < size) {
        const int64_t count = m_list[at];
        const int64_t run = count < 0 ? -count : count;
        if (uint64_t(run) > size - at - 1)
            break; // the rest is no run of this list
        const int32_t* ids = m_list.data() + at + 1;
        bool face = count >= 3;
        for (int64_t k = 0; face && k < count; ++k)
            face = ids[k] >= 0 && ids[k] < numVertices && m_canon[size_t(ids[k])] != kDegenerate;
        if (face) {
            m_faces.push_back(Face{uint32_t(at), uint32_t(count)});
            m_faceHalfEdges.push_back(total);
            triangles = triangles && count == 3;
            uint32_t b = m_canon[size_t(ids[0])];
            for (int64_t e = count - 1; e >= 0; --e) {
                const uint32_t a = m_canon[size_t(ids[e])];
                if (a != b)
                    ++start[size_t(std::min(a, b)) + 2];
                b = a;
            }
            total += uint32_t(count);
        }
        at += size_t(run) + 1;
    }
    m_faceHalfEdges.push_back(total);
    for (size_t v = 2; v < start.size(); ++v)
        start[v] += start[v - 1];

    // Each key: the larger end, the half-edge and whether it runs from the larger end. The fill
    // writes every key and the link of every degenerate half-edge; the pairing all others.
    KvGiArray<uint64_t> keys(start.back());
    KvGiArray<uint32_t> heFace(triangles ? 0 : total); // face h / 3 when all are triangles
    m_link.resize(total);
    for (uint32_t f = 0; f < m_faces.size(); ++f) {
        const Face& face = m_faces[f];
        const int32_t* ids = m_list.data() + face.offset + 1;
        const uint32_t h0 = m_faceHalfEdges[f];
        uint32_t a = m_canon[size_t(ids[0])];
        for (uint32_t e = 0; e < face.count; ++e) {
            const uint32_t b = m_canon[size_t(ids[e + 1 == face.count ? 0 : e + 1])];
            const uint32_t h = h0 + e;
            if (!triangles)
                heFace[h] = f;
            if (a == b) {
                m_link[h] = kDegenerate;
            } else {
                const uint32_t lo = std::min(a, b), hi = std::max(a, b);
                keys[start[size_t(lo) + 1]++] =
                    (uint64_t(hi) << 32) | (uint64_t(h) << 1) | (a > b ? 1u : 0u);
            }
            a = b;
        }
    }
    auto pairUp = [&](auto faceOf) {
        for (size_t v = 0; v < m_numWelded; ++v) {
            uint64_t* const first = keys.data() + start[v];
            uint64_t* const last = keys.data() + start[v + 1];
            sortBucket(first, last);
            for (uint64_t* it = first; it != last;) {
                uint64_t* end = it + 1;
                while (end != last && (*end >> 32) == (*it >> 32))
                    ++end;
                const auto uses = end - it;
                if (uses == 2) {
                    const uint32_t h1 = uint32_t(it[0]) >> 1, h2 = uint32_t(it[1]) >> 1;
                    const uint32_t same = (it[0] & 1) == (it[1] & 1) ? 1u : 0u;
                    m_link[h1] = (faceOf(h2) << 1) | same;
                    m_link[h2] = (faceOf(h1) << 1) | same;
                } else {
                    const uint32_t mark = uses == 1 ? kSharp : kSingular;
                    for (uint64_t* k = it; k != end; ++k)
                        m_link[uint32_t(*k) >> 1] = mark;
                    ++(uses == 1 ? m_numSharp : m_numSingular);
                }
                it = end;
            }
        }
    };
    if (triangles)
        pairUp([](uint32_t h) { return h / 3; });
    else
        pairUp([&](uint32_t h) { return heFace[h]; });
}

uint32_t KvGiShellTopology::pairedEdge(uint32_t face, uint32_t e) const {
    const uint32_t g = m_link[m_faceHalfEdges[face] + e] >> 1;
    const uint32_t n = m_faces[face].count, m = m_faces[g].count;
    const uint32_t a = welded(face, e), b = welded(face, e + 1 == n ? 0 : e + 1);
    for (uint32_t k = 0; k < m; ++k) {
        const uint32_t c = welded(g, k), d = welded(g, k + 1 == m ? 0 : k + 1);
        if ((c == a && d == b) || (c == b && d == a))
            return k;
    }
    return 0; // not reached: the other face runs the edge once
}

void KvGiShellTopology::computeParts() const {
    if (m_partsDone)
        return;
    m_partsDone = true;
    const size_t numFaces = m_faces.size();
    m_part.assign(numFaces, kNone);
    KvGiArray<uint32_t> queue(numFaces);
    for (size_t s = 0; s < numFaces; ++s) {
        if (m_part[s] != kNone)
            continue;
        const uint32_t part = uint32_t(m_seeds.size()) << 1;
        m_seeds.push_back(uint32_t(s));
        m_part[s] = part;
        size_t tail = 0;
        queue[tail++] = uint32_t(s);
        for (size_t q = 0; q < tail; ++q) {
            const uint32_t f = queue[q];
            for (uint32_t h = m_faceHalfEdges[f]; h < m_faceHalfEdges[f + 1]; ++h) {
                const uint32_t link = m_link[h];
                if (!paired(link))
                    continue;
                const uint32_t g = link >> 1;
                if (m_part[g] != kNone)
                    continue; // f itself too
                // Neighbours agree when they run the shared edge opposite ways.
                m_part[g] = m_part[f] ^ (link & 1);
                queue[tail++] = g;
            }
        }
    }
}

KvGiShellTopology::Normal KvGiShellTopology::normalOf(uint32_t face, double vectorTol) const {
    const Face& f = m_faces[face];
    Normal n;
    for (uint32_t k = 0; k < f.count; ++k) {
        const KvGePoint3d& a = point(face, k);
        const KvGePoint3d& b = point(face, k + 1 == f.count ? 0 : k + 1);
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n.valid = std::isfinite(length) && length > vectorTol;
    return n;
}
