// KvGiShellTopology: welding, faces, edges and connected parts of a shell.
#include "KvGiShellTopology.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

bool finite(const KvGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A cell of the welding grid; coordinates beyond the 64-bit range share the edge cells.
int64_t cellOf(double v, double cell) {
    const double c = std::floor(v / cell);
    constexpr double kLimit = 4.0e18;
    return c < -kLimit ? int64_t(-kLimit) : c > kLimit ? int64_t(kLimit) : int64_t(c);
}

uint64_t mix(int64_t x, int64_t y, int64_t z) {
    uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
}

// Open addressing from a grid cell to the first representative vertex in it. A slot keeps the
// head vertex and half of the cell's hash; the cell itself is the head's own cell, computed
// again when the hashes match (small slots keep the table in cache).
class CellTable {
public:
    CellTable(size_t expected, const std::vector<KvGePoint3d>& vertices, double cell)
        : m_vertices(vertices)
        , m_cell(cell) {
        size_t n = 16;
        while (n < expected * 2)
            n <<= 1;
        m_slots.assign(n, Slot{});
        m_mask = n - 1;
    }
    // The head of the cell's chain, or -1.
    int32_t find(int64_t x, int64_t y, int64_t z) const {
        const uint64_t h = mix(x, y, z);
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (s.head < 0)
                return -1;
            if (s.tag == uint32_t(h >> 32) && isCell(s.head, x, y, z))
                return s.head;
        }
    }
    // Makes `v` the cell's head; returns the previous head (-1 for a new cell).
    int32_t push(int64_t x, int64_t y, int64_t z, int32_t v) {
        const uint64_t h = mix(x, y, z);
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (s.head < 0) {
                s = Slot{uint32_t(h >> 32), v};
                return -1;
            }
            if (s.tag == uint32_t(h >> 32) && isCell(s.head, x, y, z)) {
                const int32_t previous = s.head;
                s.head = v;
                return previous;
            }
        }
    }

private:
    struct Slot {
        uint32_t tag = 0;
        int32_t head = -1;
    };
    bool isCell(int32_t v, int64_t x, int64_t y, int64_t z) const {
        const KvGePoint3d& p = m_vertices[size_t(v)];
        return cellOf(p.x, m_cell) == x && cellOf(p.y, m_cell) == y && cellOf(p.z, m_cell) == z;
    }
    const std::vector<KvGePoint3d>& m_vertices;
    double m_cell;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

} // namespace

KvGiShellTopology::KvGiShellTopology(const std::vector<KvGePoint3d>& vertices,
                                     const std::vector<int32_t>& list, bool merge, double pointTol)
    : m_vertices(vertices)
    , m_list(list) {
    weld(merge, pointTol);
    parseFaces();
    buildEdges();
}

void KvGiShellTopology::weld(bool merge, double tol) {
    const size_t n = m_vertices.size();
    m_canon.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_canon[i] = uint32_t(i);
    if (!merge || n < 2)
        return;
    if (!(tol > 0.0) || !std::isfinite(tol))
        tol = 0.0;
    // Cells eight tolerances wide: a point looks into the one or two cells its tolerance reaches
    // along each axis. With no tolerance only equal points meet, in one cell of width 1.
    const double cell = tol > 0.0 ? tol * 8.0 : 1.0;
    const double tol2 = tol * tol;
    CellTable table(n, m_vertices, cell);
    std::vector<int32_t> next(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const KvGePoint3d& p = m_vertices[i];
        if (!finite(p))
            continue; // never one with another vertex
        const int64_t x0 = cellOf(p.x - tol, cell), x1 = cellOf(p.x + tol, cell);
        const int64_t y0 = cellOf(p.y - tol, cell), y1 = cellOf(p.y + tol, cell);
        const int64_t z0 = cellOf(p.z - tol, cell), z1 = cellOf(p.z + tol, cell);
        int32_t found = -1;
        for (int64_t x = x0; x <= x1 && found < 0; ++x)
            for (int64_t y = y0; y <= y1 && found < 0; ++y)
                for (int64_t z = z0; z <= z1 && found < 0; ++z)
                    for (int32_t r = table.find(x, y, z); r >= 0; r = next[size_t(r)]) {
                        const KvGePoint3d& q = m_vertices[size_t(r)];
                        const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                        if (dx * dx + dy * dy + dz * dz <= tol2) {
                            found = r;
                            break;
                        }
                    }
        if (found >= 0) {
            m_canon[i] = uint32_t(found);
            continue;
        }
        next[i] = table.push(cellOf(p.x, cell), cellOf(p.y, cell), cellOf(p.z, cell), int32_t(i));
    }
}

void KvGiShellTopology::parseFaces() {
    const size_t size = m_list.size();
    const int64_t numVertices = int64_t(m_vertices.size());
    size_t at = 0;
    while (at < size) {
        const int64_t count = m_list[at];
        const int64_t run = count < 0 ? -count : count;
        if (uint64_t(run) > size - at - 1)
            break; // the rest is no run of this list
        bool face = count >= 3;
        for (int64_t k = 0; face && k < count; ++k) {
            const int32_t v = m_list[at + 1 + size_t(k)];
            face = v >= 0 && v < numVertices && finite(m_vertices[size_t(v)]);
        }
        if (face)
            m_faces.push_back(Face{uint32_t(at), uint32_t(count)});
        at += size_t(run) + 1;
    }
}

uint32_t KvGiShellTopology::startVertex(uint32_t h) const {
    const uint32_t f = m_heFace[h];
    const uint32_t e = h - m_faceHalfEdges[f];
    return m_canon[size_t(m_list[m_faces[f].offset + 1 + e])];
}

void KvGiShellTopology::buildEdges() {
    const size_t numFaces = m_faces.size();
    m_faceHalfEdges.resize(numFaces + 1);
    size_t total = 0;
    for (size_t f = 0; f < numFaces; ++f) {
        m_faceHalfEdges[f] = uint32_t(total);
        total += m_faces[f].count;
    }
    m_faceHalfEdges[numFaces] = uint32_t(total);
    m_heFace.resize(total);
    m_edgeOf.assign(total, -1);
    // The two welded ends of each half-edge, smaller first; half-edges bucketed by the smaller.
    // Left uninitialised: every entry is written before it is read.
    const std::unique_ptr<uint32_t[]> lo(new uint32_t[total]), hi(new uint32_t[total]);
    std::vector<uint32_t> bucket(m_vertices.size() + 1, 0);
    for (size_t f = 0; f < numFaces; ++f) {
        const Face& face = m_faces[f];
        const int32_t* ids = m_list.data() + face.offset + 1;
        for (uint32_t e = 0; e < face.count; ++e) {
            const size_t h = m_faceHalfEdges[f] + e;
            m_heFace[h] = uint32_t(f);
            const uint32_t a = m_canon[size_t(ids[e])];
            const uint32_t b = m_canon[size_t(ids[e + 1 == face.count ? 0 : e + 1])];
            lo[h] = std::min(a, b);
            hi[h] = std::max(a, b);
            if (a != b)
                ++bucket[lo[h] + 1];
        }
    }
    for (size_t v = 1; v < bucket.size(); ++v)
        bucket[v] += bucket[v - 1];
    const std::unique_ptr<uint32_t[]> order(new uint32_t[bucket.back()]);
    {
        std::vector<uint32_t> fill(bucket.begin(), bucket.end() - 1);
        for (size_t h = 0; h < total; ++h)
            if (lo[h] != hi[h])
                order[fill[lo[h]]++] = uint32_t(h);
    }
    m_edgeHalfEdges.reserve(bucket.back());
    m_edgeStart.reserve(bucket.back() / 2 + 2);
    for (size_t v = 0; v + 1 < bucket.size(); ++v) {
        uint32_t* const first = order.get() + bucket[v];
        uint32_t* const last = order.get() + bucket[v + 1];
        if (first == last)
            continue;
        // Within a bucket the half-edges of one edge come together, in face order.
        std::sort(first, last,
                  [&](uint32_t a, uint32_t b) { return hi[a] != hi[b] ? hi[a] < hi[b] : a < b; });
        for (auto it = first; it != last;) {
            auto end = it;
            while (end != last && hi[*end] == hi[*it])
                ++end;
            const int32_t edge = int32_t(m_edgeStart.size());
            m_edgeStart.push_back(uint32_t(m_edgeHalfEdges.size()));
            for (auto k = it; k != end; ++k) {
                m_edgeOf[*k] = edge;
                m_edgeHalfEdges.push_back(*k);
            }
            it = end;
        }
    }
    m_edgeStart.push_back(uint32_t(m_edgeHalfEdges.size()));
}

void KvGiShellTopology::computeParts() const {
    if (m_partsDone)
        return;
    m_partsDone = true;
    const size_t numFaces = m_faces.size();
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    m_part.assign(numFaces, kNone);
    m_flip.assign(numFaces, 0);
    std::vector<uint32_t> queue;
    queue.reserve(numFaces);
    for (size_t s = 0; s < numFaces; ++s) {
        if (m_part[s] != kNone)
            continue;
        const uint32_t part = uint32_t(m_seeds.size());
        m_seeds.push_back(uint32_t(s));
        m_part[s] = part;
        queue.clear();
        queue.push_back(uint32_t(s));
        for (size_t q = 0; q < queue.size(); ++q) {
            const uint32_t f = queue[q];
            for (uint32_t h = m_faceHalfEdges[f]; h < m_faceHalfEdges[f + 1]; ++h) {
                const int32_t edge = m_edgeOf[h];
                if (edge < 0 || edgeUses(edge) != 2)
                    continue;
                const uint32_t* pair = edgeHalfEdges(edge);
                const uint32_t other = pair[0] == h ? pair[1] : pair[0];
                const uint32_t g = m_heFace[other];
                if (g == f || m_part[g] != kNone)
                    continue;
                // Neighbours agree when they run the shared edge opposite ways.
                const bool same = startVertex(h) == startVertex(other);
                m_part[g] = part;
                m_flip[g] = uint8_t(m_flip[f] ^ (same ? 1 : 0));
                queue.push_back(g);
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
