// What frames and picks keep of a stored shell between frames.
#include "LmGsShellCache.h"

#include "../LmClosure.h"
#include "../LmImportThreads.h"
#include "LmGsFaceList.h"

#include <LM_Orrery/KvLmIds.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <unordered_map>

namespace LmGs {

namespace {

constexpr size_t kTriangleRun = size_t(1) << 16;
constexpr size_t kVertexRun = size_t(1) << 15;

bool stopped(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// fn(begin, end) over runs of [0, n) of `per` items, on up to `threads` threads.
template <class Fn>
void forRuns(size_t n, size_t per, unsigned threads, Fn&& fn) {
    const size_t runs = (n + per - 1) / per;
    if (runs <= 1 || threads <= 1) {
        for (size_t r = 0; r < runs; ++r)
            fn(r * per, std::min(n, (r + 1) * per));
        return;
    }
    LmImport::runTasks(runs, threads,
                       [&](size_t r, unsigned) { fn(r * per, std::min(n, (r + 1) * per)); });
}

// counts[i] becomes the sum of the counts before it (counts holds n + 1 entries, the last 0).
void exclusivePrefix(std::vector<uint32_t>& counts, unsigned threads) {
    const size_t n = counts.size();
    const size_t runs = (n + kVertexRun * 4 - 1) / (kVertexRun * 4);
    std::vector<uint32_t> totals(runs + 1, 0);
    forRuns(n, kVertexRun * 4, threads, [&](size_t b, size_t e) {
        uint32_t s = 0;
        for (size_t i = b; i < e; ++i)
            s += counts[i];
        totals[b / (kVertexRun * 4) + 1] = s;
    });
    for (size_t r = 0; r < runs; ++r)
        totals[r + 1] += totals[r];
    forRuns(n, kVertexRun * 4, threads, [&](size_t b, size_t e) {
        uint32_t s = totals[b / (kVertexRun * 4)];
        for (size_t i = b; i < e; ++i) {
            const uint32_t c = counts[i];
            counts[i] = s;
            s += c;
        }
    });
}

// The vertices in consecutive ranges, one per thread: each thread reads all triangles in their
// order and works on the corners at its own vertices, so that what it adds up comes in triangle
// order whatever the number of threads, and no two threads write the same vertex.
struct Ranges {
    uint32_t count = 1, vertices = 0;
    Ranges(uint32_t nv, unsigned threads)
        : count(nv < (1u << 16) ? 1u : std::clamp(threads, 1u, 8u))
        , vertices(nv) {}
    uint32_t first(size_t r) const { return uint32_t(uint64_t(vertices) * r / count); }
    // fn(range, first vertex, vertex count) for each range.
    template <class Fn>
    void run(unsigned threads, Fn&& fn) const {
        if (count == 1) {
            fn(size_t(0), 0u, vertices);
            return;
        }
        LmImport::runTasks(count, threads,
                           [&](size_t r, unsigned) { fn(r, first(r), first(r + 1) - first(r)); });
    }
};

// Whether vertex i lies in the range from `first` of `span` vertices.
inline bool inRange(uint32_t i, uint32_t first, uint32_t span) {
    return i - first < span;
}

constexpr size_t kCheckEvery = size_t(1) << 16;

} // namespace

// Per range, the triangles with a corner in it, in triangle order: one read of all triangles
// per range, after which each range's passes read only its own.
struct TrianglesByRange {
    Ranges ranges;
    std::vector<BigArray<uint32_t>> own;

    TrianglesByRange(const uint32_t* tris, size_t nt, uint32_t nv, unsigned threads,
                     const std::atomic<bool>* cancel)
        : ranges(nv, threads)
        , own(ranges.count) {
        ranges.run(
            threads,
            [&](size_t r, uint32_t first, uint32_t span) {
                BigArray<uint32_t>& list = own[r];
                list.reserve(nt / ranges.count + nt / 64 + 16);
                for (size_t t = 0; t < nt; ++t) {
                    if (t % kCheckEvery == 0 && stopped(cancel))
                        return;
                    const uint32_t* c = tris + 3 * t;
                    if (inRange(c[0], first, span) || inRange(c[1], first, span) ||
                        inRange(c[2], first, span))
                        list.push_back(uint32_t(t));
                }
            });
    }
};

namespace {

// The normal of triangle t, not normalised, as the rasteriser computes it.
inline void faceNormal(const float* p, const uint32_t* tris, size_t t, float n[3]) {
    const float* p0 = p + 3 * size_t(tris[3 * t]);
    const float* p1 = p + 3 * size_t(tris[3 * t + 1]);
    const float* p2 = p + 3 * size_t(tris[3 * t + 2]);
    const float ux = p1[0] - p0[0], uy = p1[1] - p0[1], uz = p1[2] - p0[2];
    const float vx = p2[0] - p0[0], vy = p2[1] - p0[1], vz = p2[2] - p0[2];
    n[0] = uy * vz - uz * vy;
    n[1] = uz * vx - ux * vz;
    n[2] = ux * vy - uy * vx;
}

// The direction of a face normal, false when it has none.
inline bool unitOf(const float n[3], double u[3]) {
    const double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    if (!(len > 0.0) || !std::isfinite(len))
        return false;
    u[0] = n[0] / len, u[1] = n[1] / len, u[2] = n[2] / len;
    return true;
}

// The faces at one vertex in groups that turn less than the crease angle from the group's
// first face; each group's normal is its faces' normals summed in corner order.
struct VertexGroups {
    static constexpr int kMax = 16;
    int count = 0;
    float seed[kMax][3];
    bool seeded[kMax];
    float sum[kMax][3];

    // Calls onCorner(i, group) for corner i of the list.
    template <class OnCorner>
    void make(const float* p, const uint32_t* tris, const uint32_t* corners, size_t m,
              double cosLimit, OnCorner&& onCorner) {
        count = 0;
        for (size_t i = 0; i < m; ++i) {
            float n[3];
            faceNormal(p, tris, corners[i] / 3, n);
            double u[3] = {0, 0, 0};
            int g = 0;
            if (!unitOf(n, u)) {
                // No direction: it joins the first group and adds nothing to it.
                if (count == 0)
                    open(nullptr);
            } else {
                g = -1;
                double best = -2.0;
                int bestAt = 0;
                for (int k = 0; k < count && g < 0; ++k) {
                    if (!seeded[k]) {
                        for (int d = 0; d < 3; ++d)
                            seed[k][d] = float(u[d]);
                        seeded[k] = true;
                        g = k;
                        break;
                    }
                    const double d = u[0] * seed[k][0] + u[1] * seed[k][1] + u[2] * seed[k][2];
                    if (d >= cosLimit)
                        g = k;
                    else if (d > best)
                        best = d, bestAt = k;
                }
                if (g < 0)
                    g = count < kMax ? open(u) : bestAt;
            }
            for (int k = 0; k < 3; ++k)
                sum[g][k] += n[k];
            onCorner(i, g);
        }
    }

private:
    int open(const double* u) {
        seeded[count] = u != nullptr;
        for (int k = 0; k < 3; ++k) {
            seed[count][k] = u ? float(u[k]) : 0.0f;
            sum[count][k] = 0.0f;
        }
        return count++;
    }
};

} // namespace

namespace {

// What a range of vertices keeps of its vertices to split: the corners at them (vertex,
// corner) in triangle order per vertex, the group of each, and (vertex, groups) of each vertex
// that splits.
struct RangeWork {
    std::vector<std::pair<uint32_t, uint32_t>> corners;
    std::vector<uint8_t> groupOf;
    std::vector<std::pair<uint32_t, uint32_t>> split;
    uint32_t copies = 0, firstCopy = 0;
};

// A face normal's direction as unitOf gives it to within a few units of the last place (one
// division), false when it has none (as unitOf).
inline bool nearUnitOf(const float n[3], double u[3]) {
    const double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    if (!(len > 0.0) || !std::isfinite(len))
        return false;
    const double inv = 1.0 / len;
    u[0] = n[0] * inv, u[1] = n[1] * inv, u[2] = n[2] * inv;
    return true;
}

// Directions held in 16-bit steps: the seeds of RangeSums.
constexpr double kSeedSteps = 32767.0;
// What a seed's steps and nearUnitOf may move the cosine of the angle between two faces by, at
// most 6e-5, taken four times over: vertices whose faces come that near the crease angle are
// grouped (which judges them exactly).
constexpr double kSeedMargin = 2.5e-4;

// The face normals summed at the vertices of a range, corner by corner in triangle order, and
// per vertex the first face's direction (in steps) and whether a later face turns away from it
// by nearly the crease angle or more: the vertices that VertexGroups may split.
struct RangeSums {
    float* sum = nullptr; // the mesh's normals
    uint32_t first = 0, span = 0;
    BigArray<int16_t> seed;
    BigArray<uint8_t> state; // bit 0 seeded, bit 1 to be grouped
    bool any = false;

    void open(float* normals, uint32_t from, uint32_t count) {
        sum = normals, first = from, span = count;
        std::fill(sum + 3 * size_t(first), sum + 3 * (size_t(first) + span), 0.0f);
        seed.resize(3 * size_t(span));
        state.assign(span, 0);
    }
    // u from nearUnitOf; limit the crease angle's cosine plus kSeedMargin, in steps.
    void add(uint32_t v, const float n[3], bool dir, const double u[3], double limit) {
        float* s = sum + 3 * size_t(v);
        s[0] += n[0], s[1] += n[1], s[2] += n[2];
        if (!dir)
            return;
        const uint32_t i = v - first;
        int16_t* sd = seed.data() + 3 * size_t(i);
        if (!(state[i] & 1)) {
            for (int k = 0; k < 3; ++k)
                sd[k] = int16_t(u[k] * kSeedSteps);
            state[i] |= 1;
        } else if (u[0] * sd[0] + u[1] * sd[1] + u[2] * sd[2] < limit) {
            state[i] |= 2;
            any = true;
        }
    }
    bool toGroup(uint32_t v) const { return inRange(v, first, span) && (state[v - first] & 2); }
};

// Groups the faces at each vertex of w.corners (in triangle order per vertex) and notes the
// vertices that split.
void groupCorners(RangeWork& w, const float* pos, const uint32_t* tris, double cosLimit) {
    std::stable_sort(w.corners.begin(), w.corners.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    w.groupOf.resize(w.corners.size());
    std::vector<uint32_t> list;
    VertexGroups g;
    for (size_t i = 0; i < w.corners.size();) {
        size_t j = i;
        list.clear();
        while (j < w.corners.size() && w.corners[j].first == w.corners[i].first)
            list.push_back(w.corners[j++].second);
        g.make(pos, tris, list.data(), list.size(), cosLimit,
               [&](size_t at, int group) { w.groupOf[i + at] = uint8_t(group); });
        if (g.count > 1) {
            w.split.emplace_back(w.corners[i].first, uint32_t(g.count));
            w.copies += uint32_t(g.count - 1);
        }
        i = j;
    }
}

// Per run of kTriangleRun triangles, one more than its highest vertex index (0 when empty).
std::vector<uint32_t> runEndsOf(const uint32_t* tris, size_t nt, unsigned threads) {
    std::vector<uint32_t> ends((nt + kTriangleRun - 1) / kTriangleRun, 0);
    forRuns(nt, kTriangleRun, threads, [&](size_t b, size_t e) {
        uint32_t hi = 0;
        for (size_t i = 3 * b; i < 3 * e; ++i)
            hi = std::max(hi, tris[i] + 1);
        ends[b / kTriangleRun] = hi;
    });
    return ends;
}

// The sums by chunks of triangles in order: a chunk's vertices run from the end of the
// vertices of the chunks before it to one past its own highest index, so no earlier chunk
// names them. Each chunk's thread adds its corners at its own vertices and keeps those at
// earlier vertices; then each adds the kept corners of the later chunks at its vertices, chunk
// after chunk: every vertex's sum comes in triangle order. False, with nothing to use, when
// too many corners lie at earlier chunks' vertices (vertices not in the order of the
// triangles).
bool sumsByChunks(const float* pos, uint32_t nv, const uint32_t* tris, size_t nt, unsigned threads,
                  const std::atomic<bool>* cancel, const uint32_t* runEnds, double cosLimit,
                  float* sum, std::vector<RangeWork>& work) {
    const double limit = (cosLimit + kSeedMargin) * kSeedSteps;
    std::vector<uint32_t> ownEnds;
    if (!runEnds) {
        ownEnds = runEndsOf(tris, nt, threads);
        runEnds = ownEnds.data();
    }
    const size_t runs = (nt + kTriangleRun - 1) / kTriangleRun;
    // A few chunks a thread, so that a thread held up holds up little.
    const size_t chunks = nv < (1u << 16) ? 1 : std::clamp(4 * threads, 1u, 32u);
    std::vector<size_t> from(chunks + 1);
    std::vector<uint32_t> end(chunks + 1, 0); // end[k + 1]: past chunk k's vertices
    for (size_t k = 0; k <= chunks; ++k)
        from[k] = std::min(nt, runs * k / chunks * kTriangleRun);
    for (size_t k = 0; k < chunks; ++k) {
        end[k + 1] = end[k];
        for (size_t r = runs * k / chunks; r < runs * (k + 1) / chunks; ++r)
            end[k + 1] = std::max(end[k + 1], runEnds[r]);
    }
    std::vector<RangeSums> sums(chunks);
    std::vector<std::vector<uint32_t>> kept(chunks); // corners at earlier chunks' vertices
    std::atomic<bool> tooMany{false};
    auto each = [&](auto&& fn) {
        LmImport::runTasks(
            chunks, threads, [&](size_t k, unsigned) { fn(k); });
    };
    each([&](size_t k) {
        RangeSums& s = sums[k];
        s.open(sum, end[k], end[k + 1] - end[k]);
        const size_t mostKept = (from[k + 1] - from[k]) * 3 / 32 + 64;
        std::vector<uint32_t>& keep = kept[k];
        for (size_t t = from[k]; t < from[k + 1]; ++t) {
            if (t % kCheckEvery == 0 &&
                (stopped(cancel) || tooMany.load(std::memory_order_relaxed)))
                return;
            const uint32_t* c = tris + 3 * t;
            float n[3];
            faceNormal(pos, tris, t, n);
            double u[3] = {0, 0, 0};
            const bool dir = nearUnitOf(n, u);
            for (int j = 0; j < 3; ++j) {
                if (c[j] >= s.first) {
                    s.add(c[j], n, dir, u, limit);
                } else {
                    keep.push_back(uint32_t(3 * t) + uint32_t(j));
                    if (keep.size() > mostKept) {
                        tooMany.store(true, std::memory_order_relaxed);
                        return;
                    }
                }
            }
        }
    });
    if (stopped(cancel) || tooMany.load())
        return false;
    work.assign(chunks, RangeWork());
    each([&](size_t k) {
        RangeSums& s = sums[k];
        auto laterKept = [&](auto&& fn) {
            for (size_t later = k + 1; later < chunks; ++later)
                for (const uint32_t corner : kept[later])
                    if (inRange(tris[corner], s.first, s.span))
                        fn(corner);
        };
        laterKept([&](uint32_t corner) {
            float n[3];
            faceNormal(pos, tris, corner / 3, n);
            double u[3] = {0, 0, 0};
            const bool dir = nearUnitOf(n, u);
            s.add(tris[corner], n, dir, u, limit);
        });
        if (!s.any)
            return;
        RangeWork& w = work[k];
        for (size_t t = from[k]; t < from[k + 1]; ++t)
            for (uint32_t j = 0; j < 3; ++j)
                if (s.toGroup(tris[3 * t + j]))
                    w.corners.emplace_back(tris[3 * t + j], uint32_t(3 * t) + j);
        laterKept([&](uint32_t corner) {
            if (s.toGroup(tris[corner]))
                w.corners.emplace_back(tris[corner], corner);
        });
        groupCorners(w, pos, tris, cosLimit);
    });
    // Vertices that no triangle names.
    std::fill(sum + 3 * size_t(end[chunks]), sum + 3 * size_t(nv), 0.0f);
    return true;
}

// The sums over the triangles of each range (byRange's ranges).
void sumsByRanges(const float* pos, const uint32_t* tris, const std::atomic<bool>* cancel,
                  const TrianglesByRange& byRange, double cosLimit, float* sum,
                  std::vector<RangeWork>& work, unsigned threads) {
    const Ranges& ranges = byRange.ranges;
    const double limit = (cosLimit + kSeedMargin) * kSeedSteps;
    work.assign(ranges.count, RangeWork());
    ranges.run(threads, [&](size_t r, uint32_t first, uint32_t span) {
        RangeSums s;
        s.open(sum, first, span);
        for (const uint32_t t : byRange.own[r]) {
            if (stopped(cancel))
                return;
            const uint32_t* c = tris + 3 * size_t(t);
            float n[3];
            faceNormal(pos, tris, t, n);
            double u[3] = {0, 0, 0};
            const bool dir = nearUnitOf(n, u);
            for (int k = 0; k < 3; ++k)
                if (inRange(c[k], first, span))
                    s.add(c[k], n, dir, u, limit);
        }
        if (!s.any)
            return;
        // The corners of the vertices to group, in triangle order per vertex.
        RangeWork& w = work[r];
        for (const uint32_t t : byRange.own[r]) {
            const uint32_t* c = tris + 3 * size_t(t);
            for (uint32_t k = 0; k < 3; ++k)
                if (s.toGroup(c[k]))
                    w.corners.emplace_back(c[k], 3 * t + k);
        }
        groupCorners(w, pos, tris, cosLimit);
    });
}

// The shading, from the triangles of each range when byRange is given, else by chunks of
// triangles when the mesh's vertices come in the order of its triangles (runEnds: those of
// runEndsOf when known), else from ranges made here. With `inPlace` (the array `tris` points
// into), the corners that move to copies move there, and the result's tris stays empty.
CreaseShading creaseShadingOver(const float* pos, uint32_t nv, const uint32_t* tris, size_t nt,
                                unsigned threads, const std::atomic<bool>* cancel,
                                const TrianglesByRange* byRange, const uint32_t* runEnds,
                                BigArray<uint32_t>* inPlace = nullptr) {
    CreaseShading out;
    // A big block gets room for as many copies as vertices: their normals are appended in
    // place (the pages of a mapping of its own that are not written cost nothing), where
    // growing would copy the normals on one thread into another block written afresh. (A
    // small one, or one without that much address space, grows.)
    if (size_t(nv) * 6 * sizeof(float) >= kKvLmBigBlock) {
        try {
            out.normals.reserve(size_t(nv) * 6);
        } catch (const std::bad_alloc&) {
            // No room reserved: the array grows as the copies come, nothing is lost.
        }
    }
    out.normals.resize(size_t(nv) * 3);
    // The face normals summed at each vertex, in triangle order. The faces of a vertex form one
    // group when each turns less than the crease angle from the first (as VertexGroups groups
    // them); the others are grouped face by face afterwards.
    const double cosLimit = std::cos(kCreaseAngleDegrees * std::numbers::pi / 180.0);
    std::vector<RangeWork> work;
    if (byRange) {
        sumsByRanges(pos, tris, cancel, *byRange, cosLimit, out.normals.data(), work, threads);
    } else if (!sumsByChunks(pos, nv, tris, nt, threads, cancel, runEnds, cosLimit,
                             out.normals.data(), work)) {
        if (stopped(cancel))
            return {};
        const TrianglesByRange ranges(tris, nt, nv, threads, cancel);
        if (stopped(cancel))
            return {};
        sumsByRanges(pos, tris, cancel, ranges, cosLimit, out.normals.data(), work, threads);
    }
    if (stopped(cancel))
        return {};
    uint32_t extra = 0;
    for (RangeWork& w : work) {
        w.firstCopy = nv + extra;
        extra += w.copies;
    }
    if (extra == 0)
        return out;
    out.normals.resize(3 * (size_t(nv) + extra));
    out.sources.resize(extra);
    if (!inPlace) {
        out.tris.resize(3 * nt);
        forRuns(nt, kTriangleRun, threads, [&](size_t b, size_t e) {
            std::copy(tris + 3 * b, tris + 3 * e, out.tris.data() + 3 * b);
        });
    }
    // The corners that move (corner, copy), per range: moved once every range has read the
    // triangles.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> moves(work.size());
    // Each range numbers its copies in vertex order after those of the ranges before it.
    const auto copiesOf = [&](size_t r) {
        RangeWork& w = work[r];
        size_t s = 0;
        uint32_t next = w.firstCopy;
        std::vector<uint32_t> copyOf;
        for (size_t i = 0; i < w.corners.size();) {
            const uint32_t v = w.corners[i].first;
            size_t j = i;
            while (j < w.corners.size() && w.corners[j].first == v)
                ++j;
            if (s < w.split.size() && w.split[s].first == v) {
                const uint32_t groups = w.split[s++].second;
                copyOf.assign(groups, 0);
                float* own = out.normals.data() + 3 * size_t(v);
                std::fill(own, own + 3, 0.0f);
                for (uint32_t k = 1; k < groups; ++k) {
                    copyOf[k] = next++;
                    out.sources[copyOf[k] - nv] = v;
                    float* n = out.normals.data() + 3 * size_t(copyOf[k]);
                    std::fill(n, n + 3, 0.0f);
                }
                // The groups' sums again, in triangle order.
                for (size_t e = i; e < j; ++e) {
                    const uint32_t group = w.groupOf[e], corner = w.corners[e].second;
                    float n[3];
                    faceNormal(pos, tris, corner / 3, n);
                    float* into = group == 0 ? own : out.normals.data() + 3 * size_t(copyOf[group]);
                    into[0] += n[0], into[1] += n[1], into[2] += n[2];
                    if (group > 0)
                        moves[r].emplace_back(corner, copyOf[group]);
                }
            }
            i = j;
        }
    };
    LmImport::runTasks(work.size(), threads, [&](size_t r, unsigned) { copiesOf(r); });
    uint32_t* into = inPlace ? inPlace->data() : out.tris.data();
    for (const auto& list : moves)
        for (const auto& [corner, copy] : list)
            into[corner] = copy;
    return out;
}

} // namespace

CreaseShading creaseShading(const float* pos, uint32_t nv, const uint32_t* tris, size_t nt,
                            unsigned threads, const std::atomic<bool>* cancel) {
    return creaseShadingOver(pos, nv, tris, nt, threads, cancel, nullptr, nullptr);
}

namespace {

// The triangles of a face list of triangles only (in one pass with the check of its counts);
// false when a face is no triangle or an index lies outside the vertices. runEnds gets
// runEndsOf's answer.
bool takeTriangles(ShellCache& c, uint32_t nv, const std::vector<int32_t>& fl, unsigned threads,
                   std::vector<uint32_t>& runEnds) {
    if (fl.empty() || fl.size() % 4)
        return false;
    const size_t nt = fl.size() / 4;
    c.tris.resize(3 * nt);
    runEnds.assign((nt + kTriangleRun - 1) / kTriangleRun, 0);
    std::atomic<bool> bad{false};
    forRuns(nt, kTriangleRun, threads, [&](size_t b, size_t e) {
        if (bad.load(std::memory_order_relaxed))
            return;
        bool outside = false;
        uint32_t hi = 0;
        for (size_t t = b; t < e; ++t) {
            outside |= fl[4 * t] != 3;
            for (size_t k = 0; k < 3; ++k) {
                const int32_t i = fl[4 * t + 1 + k];
                outside |= i < 0 || uint32_t(i) >= nv;
                c.tris[3 * t + k] = uint32_t(i);
                hi = std::max(hi, uint32_t(i) + 1);
            }
        }
        runEnds[b / kTriangleRun] = hi;
        if (outside)
            bad.store(true, std::memory_order_relaxed);
    });
    if (bad.load())
        c.tris.clear();
    return !bad.load();
}

// Fan triangles of the faces (holes are not cut out) and their face numbers.
void fanTriangles(ShellCache& c, uint32_t nv, const std::vector<int32_t>& fl) {
    c.tris.reserve(fl.size() * 3 / 4 + 3);
    c.triFace.reserve(fl.size() / 4 + 1);
    forEachFaceRecord(fl, [&](const int32_t* idx, uint32_t cnt, bool hole, uint32_t face) {
        if (hole || !indicesBelow(idx, cnt, nv))
            return;
        for (uint32_t j = 1; j + 1 < cnt; ++j) {
            c.tris.insert(c.tris.end(), {uint32_t(idx[0]), uint32_t(idx[j]), uint32_t(idx[j + 1])});
            c.triFace.push_back(face);
        }
    });
}

// The stored points, copied; with room for as many copies of them when `room` and the block is
// big (its pages that are not written cost nothing).
void copyPoints(ShellCache& c, const LmStore::Float3& pts, unsigned threads, bool room) {
    const size_t nv = pts.count();
    if (room && nv * 6 * sizeof(float) >= kKvLmBigBlock) {
        try {
            c.pos.reserve(nv * 6);
        } catch (const std::bad_alloc&) {
            // No room reserved: the array grows as the copies come, nothing is lost.
        }
    }
    c.pos.resize(3 * nv);
    forRuns(nv, kVertexRun * 8, threads, [&](size_t b, size_t e) {
        std::copy(pts.xyz.data() + 3 * b, pts.xyz.data() + 3 * e, c.pos.data() + 3 * b);
    });
}

// The file's normals, as floats; a vertex without one (a zero normal) takes the sum of its
// faces' normals.
bool givenNormalsInto(ShellCache& c, const std::vector<double>& given, unsigned threads) {
    const size_t nv = c.storedVertices;
    if (given.size() != 3 * nv)
        return false;
    c.normals.resize(3 * nv);
    std::atomic<bool> missing{false};
    forRuns(nv, kVertexRun, threads, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            const double* n = given.data() + 3 * i;
            if (!(n[0] != 0.0 || n[1] != 0.0 || n[2] != 0.0) || !std::isfinite(n[0] + n[1] + n[2]))
                missing.store(true, std::memory_order_relaxed);
            for (int k = 0; k < 3; ++k)
                c.normals[3 * i + k] = float(n[k]);
        }
    });
    if (missing.load()) {
        std::vector<float> sum(3 * nv, 0.0f);
        for (size_t t = 0; t < c.tris.size() / 3; ++t) {
            float n[3];
            faceNormal(c.pos.data(), c.tris.data(), t, n);
            for (size_t k = 0; k < 3; ++k)
                for (int d = 0; d < 3; ++d)
                    sum[3 * size_t(c.tris[3 * t + k]) + d] += n[d];
        }
        for (size_t i = 0; i < nv; ++i) {
            const float* n = c.normals.data() + 3 * i;
            if (!(n[0] != 0.0f || n[1] != 0.0f || n[2] != 0.0f) ||
                !std::isfinite(n[0] + n[1] + n[2]))
                std::copy(sum.data() + 3 * i, sum.data() + 3 * i + 3, c.normals.data() + 3 * i);
        }
    }
    return true;
}

// The outline edges of every face and hole whose two ends are valid.
void shellOutlineEdges(ShellCache& c, uint32_t nv, const std::vector<int32_t>& fl,
                       unsigned threads) {
    if (c.triangleList) {
        const size_t nt = c.tris.size() / 3;
        c.edges.resize(6 * nt);
        forRuns(nt, kTriangleRun, threads, [&](size_t b, size_t e) {
            for (size_t t = b; t < e; ++t)
                for (size_t k = 0; k < 3; ++k) {
                    c.edges[6 * t + 2 * k] = c.tris[3 * t + k];
                    c.edges[6 * t + 2 * k + 1] = c.tris[3 * t + (k + 1) % 3];
                }
        });
        c.hasEdges = true;
        return;
    }
    forEachFaceRecord(fl, [&](const int32_t* idx, uint32_t cnt, bool, uint32_t) {
        for (uint32_t j = 0; j < cnt; ++j) {
            uint32_t a = uint32_t(idx[j]), b = uint32_t(idx[(j + 1) % cnt]);
            if (a < nv && b < nv) {
                c.edges.push_back(a);
                c.edges.push_back(b);
            }
        }
    });
    c.hasEdges = true;
}

// The sides of a triangle list by their lower end: each range's thread reads the sides in
// triangle order and keeps, per lower end of its own, the higher ends met so far and how often.
// The first side between two ends marks its bit in `owned` (ownedSides' form); `closed` tells
// whether every side is shared by exactly two triangles.
void sidesOfTriangles(const BigArray<uint32_t>& tris, const TrianglesByRange& byRange,
                      unsigned threads, BigArray<uint8_t>* owned, bool& closed,
                      const std::atomic<bool>* cancel) {
    const size_t nt = tris.size() / 3;
    if (owned)
        owned->assign(nt, 0);
    std::atomic<bool> open{nt == 0};
    byRange.ranges.run(threads, [&](size_t r, uint32_t first, uint32_t span) {
        const BigArray<uint32_t>& own = byRange.own[r];
        // (Stopped, the sides are left unfinished: the caller drops them.)
        auto eachSide = [&](auto&& fn) {
            for (size_t i = 0; i < own.size(); ++i) {
                if (i % kCheckEvery == 0 && stopped(cancel))
                    return;
                const uint32_t t = own[i];
                for (uint32_t k = 0; k < 3; ++k) {
                    const uint32_t a = tris[3 * size_t(t) + k],
                                   b = tris[3 * size_t(t) + (k + 1) % 3];
                    const uint32_t lo = std::min(a, b);
                    if (inRange(lo, first, span))
                        fn(t, k, lo, std::max(a, b));
                }
            }
        };
        BigArray<uint32_t> start(size_t(span) + 1, 0);
        eachSide([&](uint32_t, uint32_t, uint32_t lo, uint32_t) { ++start[lo - first + 1]; });
        for (uint32_t v = 0; v < span; ++v)
            start[v + 1] += start[v];
        BigArray<uint32_t> fill(start.begin(), start.end() - 1);
        BigArray<uint32_t> higher(start[span]);
        BigArray<uint8_t> times(start[span]);
        bool degenerate = false;
        eachSide([&](uint32_t t, uint32_t k, uint32_t lo, uint32_t hi) {
            degenerate |= lo == hi;
            const uint32_t from = start[lo - first], to = fill[lo - first];
            uint32_t at = from;
            while (at < to && higher[at] != hi)
                ++at;
            if (at < to) {
                times[at] = uint8_t(std::min(times[at] + 1, 255));
                return;
            }
            higher[at] = hi;
            times[at] = 1;
            ++fill[lo - first];
            if (owned)
                std::atomic_ref<uint8_t>((*owned)[t])
                    .fetch_or(uint8_t(1u << k), std::memory_order_relaxed);
        });
        bool twice = !degenerate;
        for (uint32_t v = 0; v < span && twice; ++v)
            for (uint32_t at = start[v]; at < fill[v] && twice; ++at)
                twice = times[at] == 2;
        if (!twice)
            open.store(true, std::memory_order_relaxed);
    });
    closed = !open.load();
}

// edgesOnce and ownedSides of a triangle list: each side that is the first between its ends,
// in triangle order.
void triangleEdgesOnce(ShellCache& c, const TrianglesByRange& byRange, unsigned threads,
                       int& closed, const std::atomic<bool>* cancel = nullptr) {
    const size_t nt = c.tris.size() / 3;
    bool twice = false;
    sidesOfTriangles(c.tris, byRange, threads, &c.ownedSides, twice, cancel);
    if (stopped(cancel))
        return;
    // Not closed by indices, a shell may still be closed by positions (isClosed judges that).
    if (twice)
        closed = 1;
    const size_t runs = (nt + kTriangleRun - 1) / kTriangleRun;
    std::vector<uint32_t> counts(runs + 1, 0);
    forRuns(nt, kTriangleRun, threads, [&](size_t b, size_t e) {
        uint32_t n = 0;
        for (size_t t = b; t < e; ++t)
            n += uint32_t(std::popcount(c.ownedSides[t]));
        counts[b / kTriangleRun] = n;
    });
    exclusivePrefix(counts, threads);
    c.edgesOnce.resize(2 * size_t(counts[runs]));
    forRuns(nt, kTriangleRun, threads, [&](size_t b, size_t e) {
        size_t out = 2 * size_t(counts[b / kTriangleRun]);
        for (size_t t = b; t < e; ++t)
            for (int k = 0; k < 3; ++k)
                if (c.ownedSides[t] & (1u << k)) {
                    c.edgesOnce[out++] = c.tris[3 * t + size_t(k)];
                    c.edgesOnce[out++] = c.tris[3 * t + size_t(k + 1) % 3];
                }
    });
    c.looseEdges.clear();
    c.hasEdgesOnce = true;
}

// The face outlines' edges once each, in the order and direction of their first place: per
// lower vertex, the higher ends met so far.
void outlineEdgesOnce(ShellCache& c, uint32_t nv, const std::vector<int32_t>& fl) {
    std::vector<uint32_t> start(size_t(nv) + 1, 0);
    auto each = [&](auto&& fn) {
        forEachFaceRecord(
            fl,
            [&](const int32_t* idx, uint32_t cnt, bool, uint32_t) {
                for (uint32_t j = 0; j < cnt; ++j) {
                    const uint32_t a = uint32_t(idx[j]), b = uint32_t(idx[(j + 1) % cnt]);
                    if (a < nv && b < nv)
                        fn(a, b);
                }
            });
    };
    each([&](uint32_t a, uint32_t b) { ++start[std::min(a, b) + 1]; });
    for (uint32_t v = 0; v < nv; ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> higher(start[nv]);
    c.edgesOnce.clear();
    each([&](uint32_t a, uint32_t b) {
        const uint32_t lo = std::min(a, b), hi = std::max(a, b);
        const uint32_t* first = higher.data() + start[lo];
        const uint32_t* last = higher.data() + fill[lo];
        if (std::find(first, last, hi) != last)
            return;
        higher[fill[lo]++] = hi;
        c.edgesOnce.push_back(a);
        c.edgesOnce.push_back(b);
    });
    c.edgesOnce.shrink_to_fit();
    c.hasEdgesOnce = true;
}

// Each edge of edgesOnce as the first side of the triangles that joins its two ends, if one
// does; the others are loose.
void sidesOfEdges(ShellCache& c, uint32_t nv) {
    const size_t edges = c.edgesOnce.size() / 2, tris = c.tris.size() / 3;
    // The edges by their lower end: their higher ends and their places in edgesOnce.
    std::vector<uint32_t> start(size_t(nv) + 1, 0);
    for (size_t e = 0; e < edges; ++e)
        ++start[std::min(c.edgesOnce[2 * e], c.edgesOnce[2 * e + 1]) + 1];
    for (uint32_t v = 0; v < nv; ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> higher(edges), which(edges);
    for (size_t e = 0; e < edges; ++e) {
        const uint32_t a = c.edgesOnce[2 * e], b = c.edgesOnce[2 * e + 1];
        const uint32_t at = fill[std::min(a, b)]++;
        higher[at] = std::max(a, b);
        which[at] = uint32_t(e);
    }
    std::vector<uint8_t> taken(edges, 0);
    c.ownedSides.assign(tris, 0);
    for (size_t t = 0; t < tris; ++t) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = c.tris[3 * t + k], b = c.tris[3 * t + (k + 1) % 3];
            const uint32_t lo = std::min(a, b), hi = std::max(a, b);
            for (uint32_t i = start[lo]; i < start[lo + 1]; ++i) {
                if (higher[i] != hi)
                    continue;
                if (!taken[which[i]]) {
                    taken[which[i]] = 1;
                    c.ownedSides[t] |= uint8_t(1u << k);
                }
                break;
            }
        }
    }
    c.looseEdges.clear();
    for (size_t e = 0; e < edges; ++e)
        if (!taken[e])
            c.looseEdges.insert(c.looseEdges.end(), {c.edgesOnce[2 * e], c.edgesOnce[2 * e + 1]});
    c.looseEdges.shrink_to_fit();
}

// Vertex clustering: one vertex per occupied grid cell, triangles between three cells.
std::unique_ptr<ShellLod> clusterShell(const float* p, size_t nv, const BigArray<uint32_t>& tris,
                                       const uint32_t* triFace, const BigArray<float>& normals,
                                       uint32_t grid) {
    float lo[3] = {p[0], p[1], p[2]}, hi[3] = {p[0], p[1], p[2]};
    for (size_t i = 0; i < nv; ++i) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[3 * i + k]);
            hi[k] = std::max(hi[k], p[3 * i + k]);
        }
    }
    const double span =
        std::max({double(hi[0]) - lo[0], double(hi[1]) - lo[1], double(hi[2]) - lo[2]});
    if (!(span > 0.0) || !std::isfinite(span))
        return nullptr;
    const double inv = grid / span;
    const uint32_t side = grid + 1;
    auto cellOf = [&](size_t i) {
        uint32_t c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = std::min(uint32_t((p[3 * i + k] - lo[k]) * inv), grid);
        return c[0] + side * (c[1] + side * c[2]);
    };
    constexpr uint32_t kNone = ~0u;
    std::vector<uint32_t> cluster(size_t(side) * side * side, kNone);
    std::vector<uint32_t> of(nv);
    std::vector<double> sum;
    std::vector<float> nsum;
    std::vector<uint32_t> count;
    for (size_t i = 0; i < nv; ++i) {
        uint32_t& id = cluster[cellOf(i)];
        if (id == kNone) {
            id = uint32_t(count.size());
            count.push_back(0);
            sum.insert(sum.end(), {0.0, 0.0, 0.0});
            nsum.insert(nsum.end(), {0.0f, 0.0f, 0.0f});
        }
        of[i] = id;
        ++count[id];
        for (int k = 0; k < 3; ++k) {
            sum[3 * size_t(id) + k] += p[3 * i + k];
            nsum[3 * size_t(id) + k] += normals[3 * i + k];
        }
    }
    auto lod = std::make_unique<ShellLod>();
    const size_t nc = count.size();
    lod->pos.resize(nc * 3);
    for (size_t c = 0; c < nc; ++c)
        for (int k = 0; k < 3; ++k)
            lod->pos[3 * c + k] = float(sum[3 * c + k] / count[c]);
    lod->normals = std::move(nsum);
    // Each surviving triangle once: its cells rotated so the smallest comes first (the winding
    // stays), sorted, repeats dropped.
    const bool packable = nc < (uint64_t(1) << 21);
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        uint32_t a = of[tris[t]], b = of[tris[t + 1]], c = of[tris[t + 2]];
        if (a == b || b == c || a == c)
            continue;
        while (a > b || a > c) {
            const uint32_t x = a;
            a = b, b = c, c = x;
        }
        const uint32_t face = triFace ? triFace[t / 3] : uint32_t(t / 3);
        if (!packable) {
            lod->tris.insert(lod->tris.end(), {a, b, c});
            lod->triFace.push_back(face);
            continue;
        }
        keys.emplace_back(uint64_t(a) << 42 | uint64_t(b) << 21 | c, face);
    }
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i].first == keys[i - 1].first)
            continue;
        const uint64_t k = keys[i].first;
        const uint32_t mask = (1u << 21) - 1;
        lod->tris.insert(lod->tris.end(),
                         {uint32_t(k >> 42), uint32_t(k >> 21) & mask, uint32_t(k) & mask});
        lod->triFace.push_back(keys[i].second);
    }
    return lod;
}

void lodEdges(ShellLod& lod) {
    std::vector<uint64_t> keys;
    keys.reserve(lod.tris.size());
    for (size_t t = 0; t + 2 < lod.tris.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const uint64_t a = lod.tris[t + k], b = lod.tris[t + (k + 1) % 3];
            keys.push_back(a < b ? (a << 32 | b) : (b << 32 | a));
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    lod.edges.reserve(keys.size() * 2);
    for (uint64_t k : keys)
        lod.edges.insert(lod.edges.end(), {uint32_t(k >> 32), uint32_t(k)});
    lod.hasEdges = true;
}

} // namespace

void ShellCache::make(const LmStore::Node& n, const LmStore::Float3& pts,
                      const std::vector<int32_t>& fl, bool wantShading, bool wantEdgesOnce,
                      const std::atomic<bool>* cancel) {
    const unsigned threads = LmImport::importThreads();
    const uint32_t nv = uint32_t(pts.count());
    storedVertices = nv;
    std::vector<uint32_t> runEnds;
    triangleList = takeTriangles(*this, nv, fl, threads, runEnds);
    if (!triangleList)
        fanTriangles(*this, nv, fl);
    triangleCount = tris.size() / 3;
    copyPoints(*this, pts, threads, wantShading);
    const bool edgesNow = wantEdgesOnce && triangleList;
    if (!edgesNow) {
        if (wantShading && !stopped(cancel))
            shadeWith(n, nullptr, triangleList ? runEnds.data() : nullptr, true, cancel);
        return;
    }
    // The triangles of each range serve the shading and the edges alike.
    const TrianglesByRange byRange(tris.data(), tris.size() / 3, nv, threads, cancel);
    if (wantShading && !stopped(cancel))
        shadeWith(n, &byRange, nullptr, true, cancel);
    if (!stopped(cancel))
        triangleEdgesOnce(*this, byRange, threads, m_closed, cancel);
}

void ShellCache::shadeWith(const LmStore::Node& n, const TrianglesByRange* byRange,
                           const uint32_t* runEnds, bool unshared,
                           const std::atomic<bool>* cancel) {
    const unsigned threads = LmImport::importThreads();
    const size_t nv = storedVertices, nt = tris.size() / 3;
    const std::vector<double>* given = n.get<std::vector<double>>(LmStore::kVertexNormals);
    if (!(given && given->size() == 3 * nv && givenNormalsInto(*this, *given, threads))) {
        // Made with the cache and nothing else asking for them yet, the stored triangles
        // become the shaded ones, and are made again when asked for (storedTriangles).
        const bool defer = unshared && !byRange;
        CreaseShading shading =
            creaseShadingOver(pos.data(), uint32_t(nv), tris.data(), nt, threads, cancel, byRange,
                              runEnds, defer ? &tris : nullptr);
        normals = std::move(shading.normals);
        const size_t copies = shading.sources.size();
        if (copies && defer) {
            shading.tris = std::move(tris);
            tris = BigArray<uint32_t>();
            m_copySources = shading.sources;
            m_trisPending.store(true, std::memory_order_release);
        }
        if (copies && unshared && pos.capacity() >= pos.size() + 3 * copies) {
            // The copies go after the stored points, in the room made for them.
            pos.resize(pos.size() + 3 * copies);
            for (size_t i = 0; i < copies; ++i)
                std::copy(pos.data() + 3 * size_t(shading.sources[i]),
                          pos.data() + 3 * size_t(shading.sources[i]) + 3,
                          pos.data() + 3 * (nv + i));
            shadeTris = std::move(shading.tris);
        } else if (copies) {
            shadePos.resize(pos.size() + 3 * shading.sources.size());
            forRuns(nv, kVertexRun * 8, threads, [&](size_t b, size_t e) {
                std::copy(pos.data() + 3 * b, pos.data() + 3 * e, shadePos.data() + 3 * b);
            });
            for (size_t i = 0; i < shading.sources.size(); ++i)
                std::copy(pos.data() + 3 * size_t(shading.sources[i]),
                          pos.data() + 3 * size_t(shading.sources[i]) + 3,
                          shadePos.data() + 3 * (nv + i));
            shadeTris = std::move(shading.tris);
        }
    }
    m_shaded.store(true, std::memory_order_release);
}

const BigArray<uint32_t>& ShellCache::storedTriangles() {
    if (m_trisPending.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        makeStoredTriangles();
    }
    return tris;
}

void ShellCache::makeStoredTriangles() {
    if (!m_trisPending.load(std::memory_order_relaxed))
        return;
    const uint32_t nv = storedVertices;
    tris.resize(shadeTris.size());
    forRuns(triangleCount, kTriangleRun, LmImport::importThreads(), [&](size_t b, size_t e) {
        for (size_t i = 3 * b; i < 3 * e; ++i) {
            const uint32_t v = shadeTris[i];
            tris[i] = v < nv ? v : m_copySources[v - nv];
        }
    });
    m_trisPending.store(false, std::memory_order_release);
}

void ShellCache::shade(const LmStore::Node& n) {
    if (hasShading())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (hasShading())
        return;
    shadeWith(n, nullptr, nullptr, false);
}

bool ShellCache::edgesOnceMade() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return hasEdgesOnce;
}

void ShellCache::addEdges(const std::vector<int32_t>& fl, bool wantEdges, bool wantEdgesOnce) {
    if ((!wantEdges || hasEdges) && (!wantEdgesOnce || hasEdgesOnce))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    makeStoredTriangles();
    const unsigned threads = LmImport::importThreads();
    if (wantEdges && !hasEdges)
        shellOutlineEdges(*this, storedVertices, fl, threads);
    if (wantEdgesOnce && !hasEdgesOnce) {
        if (triangleList) {
            const TrianglesByRange byRange(tris.data(), tris.size() / 3, storedVertices, threads,
                                           nullptr);
            triangleEdgesOnce(*this, byRange, threads, m_closed);
        } else {
            outlineEdgesOnce(*this, storedVertices, fl);
            sidesOfEdges(*this, storedVertices);
        }
    }
}

bool ShellCache::isClosed(const LmStore::Float3&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    makeStoredTriangles();
    if (m_closed < 0) {
        bool twice = false;
        const unsigned threads = LmImport::importThreads();
        const TrianglesByRange byRange(tris.data(), tris.size() / 3, storedVertices, threads,
                                       nullptr);
        sidesOfTriangles(tris, byRange, threads, nullptr, twice, nullptr);
        // Vertices split for normals, colours or texture coordinates leave a closed solid
        // closed by positions.
        m_closed = twice || LmClosure::closedByPositions(
                                pos.data(), storedVertices,
                                LmClosure::trianglesSides(tris.data(), tris.size() / 3))
                       ? 1
                       : 0;
    }
    return m_closed == 1;
}

bool ShellCache::hasSimplified(bool withEdges) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lodTried && (!withEdges || !m_lod || m_lod->hasEdges);
}

const ShellLod* ShellCache::simplified(const LmStore::Node& n, bool wantEdges) {
    shade(n);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_lodTried) {
        m_lodTried = true;
        makeStoredTriangles();
        if (tris.size() / 3 >= kSimplifyFrom && normals.size() >= size_t(storedVertices) * 3)
            m_lod = clusterShell(pos.data(), storedVertices, tris, faceOfTriangles(), normals,
                                 kSimplifyGrid);
    }
    if (m_lod && wantEdges && !m_lod->hasEdges)
        lodEdges(*m_lod);
    return m_lod.get();
}

const PrimTree& ShellCache::triangleTree(const LmStore::Float3&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_triTreeMade) {
        m_triTreeMade = true;
        makeStoredTriangles();
        m_triTree.build(pos.data(), storedVertices, tris.data(), uint32_t(tris.size() / 3), 3);
    }
    return m_triTree;
}

const PrimTree& ShellCache::edgeTree(const LmStore::Float3&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_edgeTreeMade && hasEdges) {
        m_edgeTreeMade = true;
        m_edgeTree.build(pos.data(), storedVertices, edges.data(), uint32_t(edges.size() / 2), 2);
    }
    return m_edgeTree;
}

namespace {

// One shell's place in the cache: its lock is held while the shell is made, so that threads
// that ask for different shells make them at once and those that ask for the same one wait.
struct Slot {
    std::mutex making;
    std::shared_ptr<ShellCache> cache;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<uint64_t, std::shared_ptr<Slot>> slots;
    // The sweep runs when the cache has doubled since the last one, so that a first frame of
    // many shells stays linear.
    size_t sweepAt = 256;
};

Registry& registry() {
    static Registry s_registry;
    return s_registry;
}

bool current(const ShellCache* c, const LmStore::Node* n) {
    return c && c->node == n && c->revision == n->revision;
}

std::shared_ptr<Slot> slotOf(uint64_t serial) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto [it, added] = r.slots.try_emplace(serial);
    if (added)
        it->second = std::make_shared<Slot>();
    std::shared_ptr<Slot> slot = it->second;
    if (added && r.slots.size() > r.sweepAt) {
        // Drop what belongs to removed or changed shells; a shell being made stays.
        for (auto s = r.slots.begin(); s != r.slots.end();) {
            std::unique_lock<std::mutex> making(s->second->making, std::try_to_lock);
            const ShellCache* c = making.owns_lock() ? s->second->cache.get() : nullptr;
            const LmStore::Node* live =
                c ? LmStore::findNode(s->first, LmStore::Kind::kGeometry) : nullptr;
            if (c && s->second != slot && (!live || !current(c, live))) {
                making.unlock();
                s = r.slots.erase(s);
            } else {
                ++s;
            }
        }
        r.sweepAt = std::max<size_t>(256, 2 * r.slots.size());
    }
    return slot;
}

} // namespace

std::shared_ptr<ShellCache> shellCache(uint64_t serial, const LmStore::Node* n,
                                       const LmStore::Float3& pts, const std::vector<int32_t>& fl,
                                       bool wantEdges, bool wantEdgesOnce, bool wantShading,
                                       const std::atomic<bool>* cancel) {
    const std::shared_ptr<Slot> slot = slotOf(serial);
    std::shared_ptr<ShellCache> c;
    {
        std::lock_guard<std::mutex> making(slot->making);
        if (!current(slot->cache.get(), n)) {
            auto made = std::make_shared<ShellCache>();
            made->node = n;
            made->revision = n->revision;
            made->make(*n, pts, fl, wantShading, wantEdgesOnce, cancel);
            if (stopped(cancel))
                return nullptr;
            slot->cache = std::move(made);
        }
        c = slot->cache;
    }
    if (stopped(cancel))
        return nullptr;
    c->addEdges(fl, wantEdges, wantEdgesOnce);
    if (wantShading)
        c->shade(*n);
    return c;
}

namespace {

void collectShells(const LmStore::Node& node, size_t minTriangles,
                   std::vector<const LmStore::Node*>& out) {
    if (node.kind == LmStore::Kind::kGeometry && node.subKind == KvLmGeometryType::kShell) {
        const auto* f = node.get<LmStore::Float3>(LmStore::kPoints);
        const auto* fl = node.get<std::vector<int32_t>>(LmStore::kFaces);
        if (f && fl && f->count() > 0 && f->count() <= 0x3FFFFFFFu &&
            fl->size() / 4 >= minTriangles)
            out.push_back(&node);
    }
    for (const LmStore::NodePtr& child : node.children)
        if (child)
            collectShells(*child, minTriangles, out);
}

} // namespace

void prepareShells(const LmStore::Node* database, size_t minTriangles,
                   const std::atomic<bool>* cancel) {
    if (!database)
        return;
    std::vector<const LmStore::Node*> shells;
    collectShells(*database, minTriangles, shells);
    // Biggest first: the others fill in the threads beside them.
    std::stable_sort(shells.begin(), shells.end(),
                     [](const LmStore::Node* a, const LmStore::Node* b) {
                         return a->get<std::vector<int32_t>>(LmStore::kFaces)->size() >
                                b->get<std::vector<int32_t>>(LmStore::kFaces)->size();
                     });
    LmImport::runTasks(shells.size(), LmImport::importThreads(), [&](size_t i, unsigned) {
        if (stopped(cancel))
            return;
        const LmStore::Node* n = shells[i];
        const auto& f = *n->get<LmStore::Float3>(LmStore::kPoints);
        const auto& fl = *n->get<std::vector<int32_t>>(LmStore::kFaces);
        std::shared_ptr<ShellCache> c = shellCache(n->serial, n, f, fl, false, true, true, cancel);
        if (c && !stopped(cancel) && c->triangleCount >= ShellCache::kSimplifyFrom)
            c->simplified(*n, false);
    });
}

} // namespace LmGs
