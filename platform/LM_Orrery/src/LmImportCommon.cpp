// Building blocks of the toolkit's importers.
#include "LmImportCommon.h"

#include "LmImportThreads.h"
#include "LmScene.h"

#include <BK_Ge/KvGePoint3d.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmValueDefs.h>
#include <LM_OrreryRaster/KvLmBigAllocator.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace LmImport {

namespace K = LmStore;

namespace {

void makeResident(const void* p, size_t bytes) {
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14
#endif
    static const uintptr_t s_page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(s_page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + s_page - 1) & ~(s_page - 1);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

} // namespace

void makeResidentOnThreads(const void* p, size_t bytes) {
    constexpr size_t kSlice = size_t(2) << 20;
    // Small blocks first: asking for the threads is a system call, and a file of many parts
    // reserves a small block for each.
    if (bytes < 2 * kSlice)
        return;
    const unsigned threads = std::min(4u, importThreads());
    const char* begin = static_cast<const char*>(p);
    const size_t slices = (bytes + kSlice - 1) / kSlice;
    runTasks(slices, threads, [&](size_t i, unsigned) {
        makeResident(begin + i * kSlice, std::min(kSlice, bytes - i * kSlice));
    });
}

std::vector<uint64_t> chunkStarts(uint64_t size, size_t chunkBytes, unsigned threads,
                                  const std::function<uint64_t(uint64_t, uint64_t)>& find) {
    const size_t chunks = size_t((size + chunkBytes - 1) / chunkBytes);
    std::vector<uint64_t> start(chunks + 1, size);
    start[0] = 0;
    runTasks(chunks - 1, threads, [&](size_t k, unsigned) {
        const uint64_t from = (k + 1) * uint64_t(chunkBytes);
        start[k + 1] = find(from, std::min<uint64_t>(size, from + chunkBytes));
    });
    for (size_t k = chunks - 1; k > 0; --k)
        if (start[k] == kNoChunkStart)
            start[k] = start[k + 1];
    return start;
}

void releasePages(const void* begin, const void* end) {
    static const uintptr_t s_page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + s_page - 1) & ~(s_page - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(s_page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

VertexWelder::VertexWelder(std::vector<float>& xyz, size_t expected)
    : m_xyz(xyz) {
    size_t cap = 64;
    while (cap < expected + expected / 2)
        cap <<= 1;
    xyz.reserve(expected * 3);
    // Small inputs get a small cache: most imports of tiny files should cost nothing.
    m_recent.assign(std::min(kRecent, cap), Slot{0, 0, 0, -1});
    m_recentMask = m_recent.size() - 1;
    m_slots.assign(cap, Slot{0, 0, 0, -1});
    m_mask = cap - 1;
}

int32_t VertexWelder::add(const float* p) {
    const uint32_t a = weldBits(p[0]), b = weldBits(p[1]), c = weldBits(p[2]);
    const uint64_t h = weldHash(a, b, c);
    Slot& recent = m_recent[size_t(h >> 40) & m_recentMask];
    if (recent.index >= 0 && recent.a == a && recent.b == b && recent.c == c)
        return recent.index;
    size_t i = size_t(h) & m_mask;
    while (true) {
        const Slot& s = m_slots[i];
        if (s.index < 0)
            break;
        if (s.a == a && s.b == b && s.c == c) {
            recent = s;
            return s.index;
        }
        i = (i + 1) & m_mask;
    }
    const int32_t index = int32_t(m_count++);
    m_slots[i] = Slot{a, b, c, index};
    recent = m_slots[i];
    const float v[3] = {p[0] == 0.0f ? 0.0f : p[0], p[1] == 0.0f ? 0.0f : p[1],
                        p[2] == 0.0f ? 0.0f : p[2]};
    if (m_xyz.size() + 3 > m_xyz.capacity())
        m_xyz.reserve(std::max<size_t>(m_xyz.capacity() * 2, 96));
    m_xyz.insert(m_xyz.end(), v, v + 3);
    if (m_count * 10 > m_slots.size() * 7)
        grow();
    return index;
}

void VertexWelder::grow() {
    std::vector<Slot> old(m_slots.size() * 2, Slot{0, 0, 0, -1});
    old.swap(m_slots);
    m_mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.index < 0)
            continue;
        size_t i = size_t(weldHash(s.a, s.b, s.c)) & m_mask;
        while (m_slots[i].index >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = s;
    }
}

namespace {

/// What welding compares of a vertex: its position's bits and its colour word.
struct WeldKey {
    uint32_t a, b, c, color;
    bool operator==(const WeldKey&) const = default;
};

/// A quick hash of a key: the high bits of each product depend on every bit of its word
/// (float bit patterns of whole numbers have empty low bits).
inline uint64_t weldKeyHash(const WeldKey& k) {
    return (uint64_t(k.a) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(k.b) * 0xC2B2AE3D27D4EB4Full) ^
           (uint64_t(k.c) * 0x165667B19E3779F9ull) ^ (uint64_t(k.color) * 0xD6E8FEB86659FD93ull);
}

/// Vertices whose table slots are fetched before they are looked up.
constexpr size_t kWeldAhead = 16;
/// Vertices of fewer than this many are welded on one thread.
constexpr size_t kWeldAlone = size_t(1) << 16;
/// Lists of a weld from this size on take a big block.
constexpr size_t kWeldBigLists = size_t(1) << 20;
/// A larger weld on several threads: the vertices of each slice are sorted into buckets by the
/// top bits of their hash, each bucket welded on its own in a table that stays in cache.
constexpr unsigned kWeldBucketBits = 4;
constexpr size_t kWeldBuckets = size_t(1) << kWeldBucketBits;
constexpr size_t kWeldSlice = size_t(1) << 15;

/// Looks up vertex i (hash bits `hi`: the table's slot from their top, a tag from their low
/// bits) in a table of 2^slotBits slots that hold an index plus one (0: empty) below bit
/// `indexBits` and a tag above, so that a look-up reads a vertex only when the tags agree: a
/// vertex whose key an earlier one has gives the pair (it, the first) to `merged`.
template <class Key>
[[gnu::always_inline]] inline void
weldLookUp(uint32_t* table, unsigned slotBits, unsigned indexBits, const Key& key, uint32_t i,
           uint32_t hi, std::vector<std::pair<uint32_t, uint32_t>>& merged) {
    const uint32_t indexMask = uint32_t((uint64_t(1) << indexBits) - 1);
    const uint32_t tag = indexBits < 32 ? (hi << indexBits) : 0;
    const size_t mask = (size_t(1) << slotBits) - 1;
    const WeldKey k = key(i);
    for (size_t j = size_t(hi >> (32 - slotBits));; j = (j + 1) & mask) {
        const uint32_t s = table[j];
        if (s == 0) {
            table[j] = tag | (i + 1);
            return;
        }
        const uint32_t other = (s & indexMask) - 1;
        if ((s & ~indexMask) == tag && key(other) == k) {
            merged.emplace_back(i, other);
            return;
        }
    }
}

/// The slot bits of a table for `count` vertices: about twice as many slots.
unsigned weldSlotBits(size_t count) {
    unsigned bits = 6;
    while ((size_t(1) << bits) * 2 < count * 3)
        ++bits;
    return bits;
}

} // namespace

size_t weldVertices(std::vector<float>& xyz, std::vector<int32_t>& faces,
                    std::vector<uint32_t>* colors) {
    const size_t n = xyz.size() / 3;
    if (n < 2 || n > size_t(INT32_MAX))
        return 0;
    const float* p = xyz.data();
    const uint32_t* c = colors ? colors->data() : nullptr;
    auto key = [p, c](size_t i) {
        return WeldKey{weldBits(p[3 * i]), weldBits(p[3 * i + 1]), weldBits(p[3 * i + 2]),
                       c ? c[i] : 0u};
    };
    unsigned indexBits = 1;
    while (indexBits < 32 && (uint64_t(1) << indexBits) <= n)
        ++indexBits;
    const unsigned threads = n < kWeldAlone ? 1u : importThreads();
    // The lists of a weld in one block, a big one when they are large: pages an import's lists
    // gave back (resident already) or made resident at once.
    std::vector<uint32_t, KvLmBigAllocator<uint32_t>> block;
    auto room = [&](size_t words) {
        if (words * sizeof(uint32_t) >= kWeldBigLists)
            block.reserve(std::max(words, kKvLmBigBlock / sizeof(uint32_t)));
        makeResidentOnThreads(block.data(), words * sizeof(uint32_t));
        block.resize(words);
    };
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> found(threads > 1 ? kWeldBuckets : 1);
    if (threads == 1) {
        // One table, the vertices in file order, the slots of those ahead fetched while one is
        // looked up.
        const unsigned slotBits = weldSlotBits(n);
        room(size_t(1) << slotBits);
        std::fill(block.begin(), block.end(), 0u);
        uint32_t ahead[kWeldAhead];
        for (size_t i = 0; i < std::min(n, kWeldAhead); ++i)
            ahead[i] = uint32_t(weldKeyHash(key(i)) >> 32);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t hi = ahead[i % kWeldAhead];
            if (i + kWeldAhead < n) {
                const uint32_t next = uint32_t(weldKeyHash(key(i + kWeldAhead)) >> 32);
                ahead[i % kWeldAhead] = next;
                __builtin_prefetch(&block[next >> (32 - slotBits)]);
            }
            weldLookUp(block.data(), slotBits, indexBits, key, uint32_t(i), hi, found[0]);
        }
    } else {
        // Each slice's vertices counted by bucket, then put into the buckets (index and hash
        // bits), each bucket in rising order; then the buckets welded on the threads.
        const size_t slices = (n + kWeldSlice - 1) / kWeldSlice;
        auto bucketOf = [](uint64_t h) { return size_t(h >> (64 - kWeldBucketBits)); };
        std::vector<uint32_t> at(slices * kWeldBuckets, 0);
        runTasks(slices, threads, [&](size_t s, unsigned) {
            uint32_t* count = &at[s * kWeldBuckets];
            for (size_t i = s * kWeldSlice; i < std::min(n, (s + 1) * kWeldSlice); ++i)
                ++count[bucketOf(weldKeyHash(key(i)))];
        });
        std::vector<size_t> start(kWeldBuckets + 1, 0), tableAt(kWeldBuckets + 1, 0);
        std::vector<unsigned> slotBits(kWeldBuckets);
        uint32_t running = 0;
        for (size_t q = 0; q < kWeldBuckets; ++q) {
            start[q] = running;
            for (size_t s = 0; s < slices; ++s) {
                const uint32_t count = at[s * kWeldBuckets + q];
                at[s * kWeldBuckets + q] = running;
                running += count;
            }
            slotBits[q] = weldSlotBits(running - start[q]);
            tableAt[q + 1] = tableAt[q] + (size_t(1) << slotBits[q]);
        }
        start[kWeldBuckets] = running;
        // [indices][hash bits][tables]
        const size_t tables = 2 * n;
        room(tables + tableAt[kWeldBuckets]);
        uint32_t* const index = block.data();
        uint32_t* const bits = block.data() + n;
        runTasks(slices, threads, [&](size_t s, unsigned) {
            uint32_t* next = &at[s * kWeldBuckets];
            for (size_t i = s * kWeldSlice; i < std::min(n, (s + 1) * kWeldSlice); ++i) {
                const uint64_t h = weldKeyHash(key(i));
                const size_t k = next[bucketOf(h)]++;
                index[k] = uint32_t(i);
                bits[k] = uint32_t(h >> (32 - kWeldBucketBits));
            }
        });
        runTasks(kWeldBuckets, threads, [&](size_t q, unsigned) {
            uint32_t* table = block.data() + tables + tableAt[q];
            std::fill(table, table + (tableAt[q + 1] - tableAt[q]), 0u);
            const unsigned sb = slotBits[q];
            for (size_t k = start[q]; k < start[q + 1]; ++k) {
                if (k + kWeldAhead < start[q + 1])
                    __builtin_prefetch(&table[bits[k + kWeldAhead] >> (32 - sb)]);
                weldLookUp(table, sb, indexBits, key, index[k], bits[k], found[q]);
            }
        });
    }
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& f : found)
        merged.insert(merged.end(), f.begin(), f.end());
    if (merged.empty())
        return 0;
    // The first of each kind moves to its new place, in order; the others take its number
    // (an earlier vertex's, renumbered already).
    std::vector<uint32_t> canon(n);
    for (size_t i = 0; i < n; ++i)
        canon[i] = uint32_t(i);
    for (const auto& [i, first] : merged)
        canon[i] = first;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (canon[i] == i) {
            if (kept != i) {
                std::memcpy(&xyz[3 * kept], &xyz[3 * i], 12);
                if (colors)
                    (*colors)[kept] = (*colors)[i];
            }
            canon[i] = uint32_t(kept++);
        } else {
            canon[i] = canon[canon[i]];
        }
    }
    xyz.resize(kept * 3);
    if (colors)
        colors->resize(kept);
    for (size_t i = 0; i < faces.size(); i += size_t(std::abs(faces[i])) + 1)
        for (size_t k = 1; k <= size_t(std::abs(faces[i])) && i + k < faces.size(); ++k)
            faces[i + k] = int32_t(canon[size_t(faces[i + k])]);
    return merged.size();
}

std::vector<double> vertexNormals(const std::vector<float>& xyz,
                                  const std::vector<int32_t>& faces) {
    std::vector<double> n(xyz.size(), 0.0);
    for (size_t i = 0; i < faces.size(); i += size_t(std::abs(faces[i])) + 1) {
        const int32_t count = faces[i];
        if (count < 3)
            continue;
        const float* a = &xyz[size_t(faces[i + 1]) * 3];
        // Fan normal of the loop (Newell would also do; fans are what importers make).
        for (int32_t k = 2; k < count; ++k) {
            const float* b = &xyz[size_t(faces[i + k]) * 3];
            const float* c = &xyz[size_t(faces[i + k + 1]) * 3];
            const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
            const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
            const double cr[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                  u[0] * v[1] - u[1] * v[0]};
            for (int32_t corner : {faces[i + 1], faces[i + k], faces[i + k + 1]})
                for (int d = 0; d < 3; ++d)
                    n[size_t(corner) * 3 + d] += cr[d];
        }
    }
    for (size_t i = 0; i < n.size(); i += 3) {
        const double len = std::sqrt(n[i] * n[i] + n[i + 1] * n[i + 1] + n[i + 2] * n[i + 2]);
        if (len > 0.0)
            n[i] /= len, n[i + 1] /= len, n[i + 2] /= len;
    }
    return n;
}

LmStore::NodePtr newSceneWithModel(const KvString& modelName, LmStore::Node*& model) {
    LmStore::NodePtr db = LmScene::newDatabase();
    model = LmScene::append(db.get(), LmStore::Kind::kModel, 0, modelName);
    return db;
}

void placeByTransform(std::vector<float>& xyz, std::vector<double>* normals,
                      const KvGeMatrix3d& m) {
    bool identity = true;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            identity = identity && m(r, c) == (r == c ? 1.0 : 0.0);
    if (identity)
        return;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) {
        KvGePoint3d p(xyz[i], xyz[i + 1], xyz[i + 2]);
        p.transformBy(m);
        xyz[i] = float(p.x), xyz[i + 1] = float(p.y), xyz[i + 2] = float(p.z);
    }
    if (!normals)
        return;
    for (size_t i = 0; i + 2 < normals->size(); i += 3) {
        double* n = normals->data() + i;
        double t[3];
        for (unsigned r = 0; r < 3; ++r)
            t[r] = m(r, 0) * n[0] + m(r, 1) * n[1] + m(r, 2) * n[2];
        const double len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (len > 0)
            n[0] = t[0] / len, n[1] = t[1] / len, n[2] = t[2] / len;
    }
}

LmStore::Node* addShell(LmStore::Node* entity, std::vector<float>&& xyz,
                        std::vector<int32_t>&& faces) {
    LmStore::Node* g =
        LmScene::append(entity, LmStore::Kind::kGeometry, KvLmGeometryType::kShell, KvString());
    K::Float3 pts;
    pts.xyz = std::move(xyz);
    // Room left over is given back without moving the lists.
    trimLarge(pts.xyz);
    trimLarge(faces);
    g->props.set(K::kPoints, std::move(pts));
    g->props.set(K::kFaces, std::move(faces));
    return g;
}

void setPointCloud(LmStore::Node& g, LmStore::Float3&& pts, std::vector<int32_t>&& colors) {
    trimLarge(pts.xyz);
    g.props.set(K::kPoints, std::move(pts));
    if (!colors.empty()) {
        trimLarge(colors);
        g.props.set(K::kPointColors, std::move(colors));
    }
    g.setInt(K::kPointSize, 1);
}

uint32_t colorFromWord(uint32_t bgr) {
    return KvLmColorDef(uint8_t(bgr), uint8_t(bgr >> 8), uint8_t(bgr >> 16)).packed();
}

} // namespace LmImport
