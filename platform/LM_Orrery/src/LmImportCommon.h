// Building blocks of the toolkit's importers: vertex welding, normals and scene assembly.
#pragma once

#include "LmStore.h"

#include <BK_Ge/KvGeMatrix3d.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace LmImport {

/// A coordinate's bits as welding compares them (-0 as +0).
inline uint32_t weldBits(float f) {
    if (f == 0.0f)
        f = 0.0f;
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

/// The hash of a vertex's bits. Float bit patterns of whole numbers have empty low bits: every
/// bit is mixed down.
inline uint64_t weldHash(uint32_t a, uint32_t b, uint32_t c) {
    uint64_t h = (uint64_t(a) << 32 | b) ^ (uint64_t(c) * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

/// Merges vertices with identical coordinates (bitwise, -0 equal to +0) into one index.
class VertexWelder {
public:
    explicit VertexWelder(std::vector<float>& xyz, size_t expected);
    /// The index of the vertex (added when new).
    int32_t add(const float* p);
    /// Starts loading the table slot of a vertex that add() will see soon.
    void prefetch(const float* p) const {
        __builtin_prefetch(
            &m_slots[size_t(weldHash(weldBits(p[0]), weldBits(p[1]), weldBits(p[2]))) & m_mask]);
    }

private:
    /// The key is kept in the slot, so a lookup touches one cache line.
    struct Slot {
        uint32_t a, b, c;
        int32_t index;
    };
    void grow();
    static constexpr size_t kRecent = 1 << 14;
    std::vector<float>& m_xyz;
    /// A small direct-mapped cache of recent vertices in front of the table: neighbouring
    /// triangles share vertices, and the cache stays in L2 while the table does not.
    std::vector<Slot> m_recent;
    size_t m_recentMask = 0;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

/// The length of a UTF-8 byte-order mark at the start of `n` bytes: 3, or 0 when there is none.
inline size_t utf8BomLength(const void* p, size_t n) {
    return n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

/// Merges the vertices of a face list that lie at the same position (bitwise, -0 as +0) and,
/// when `colors` is given (one word a vertex), have the same colour: the first of each such
/// group keeps its place in their order, the others go and the faces name the first instead.
/// Returns how many vertices went (0: the lists are as they were). On the importers' threads;
/// the same lists whatever their number.
size_t weldVertices(std::vector<float>& xyz, std::vector<int32_t>& faces,
                    std::vector<uint32_t>* colors);

/// Makes the pages of a large block resident in one call per slice on the importers' threads,
/// instead of one page fault each on the thread that fills it (on virtual machines a fault
/// costs more than filling its page). Small pages only: nothing asks for huge ones, whose
/// faults may stall on memory compaction. Nothing for small blocks.
void makeResidentOnThreads(const void* p, size_t bytes);

/// What chunkStarts' search gives for a chunk without a place to begin.
inline constexpr uint64_t kNoChunkStart = UINT64_MAX;

/// Where each of the chunks of about `chunkBytes` of a file of `size` bytes begins, and the
/// size after the last: chunk 0 at 0, chunk k at what find(from, to) gives for [k * chunkBytes,
/// (k + 1) * chunkBytes) (a place in that range), or, when it gives kNoChunkStart, where chunk
/// k + 1 begins (chunk k is then empty). Searches run on up to `threads` threads; bounded to its
/// own chunk, each reads it at most once, so the whole costs one read of the file.
std::vector<uint64_t> chunkStarts(uint64_t size, size_t chunkBytes, unsigned threads,
                                  const std::function<uint64_t(uint64_t, uint64_t)>& find);

/// Gives back the memory of the whole pages past the end of a large list without moving it
/// (shrink_to_fit would copy it); small lists are shrunk.
void releasePages(const void* begin, const void* end);
template <class T>
void trimLarge(std::vector<T>& v) {
    if (v.capacity() * sizeof(T) < (size_t(1) << 20))
        v.shrink_to_fit();
    else
        releasePages(v.data() + v.size(), v.data() + v.capacity());
}

/// Room for n items in an empty list, for a large list about to be filled: its pages are made
/// resident on the importers' threads.
template <class T>
void reserveLarge(std::vector<T>& v, size_t n) {
    v.reserve(n);
    makeResidentOnThreads(v.data(), n * sizeof(T));
}
/// Resizes an empty list to n items, its pages made resident first (reserveLarge).
template <class T>
void resizeLarge(std::vector<T>& v, size_t n) {
    reserveLarge(v, n);
    v.resize(n);
}

/// Area-weighted vertex normals of a triangle list (face list of 3-loops).
std::vector<double> vertexNormals(const std::vector<float>& xyz, const std::vector<int32_t>& faces);

/// A new database holding one model with the given name.
LmStore::NodePtr newSceneWithModel(const KvString& modelName, LmStore::Node*& model);
/// Adds a shell geometry to an entity node.
LmStore::Node* addShell(LmStore::Node* entity, std::vector<float>&& xyz,
                        std::vector<int32_t>&& faces);
/// Makes a geometry node a point cloud of the points, with their colours (0x00BBGGRR, one a
/// point) unless `colors` is empty: the point clouds of the importers and of point sources.
void setPointCloud(LmStore::Node& g, LmStore::Float3&& pts, std::vector<int32_t>&& colors);
/// Places vertices (x, y, z triples) and, when given, their normals by a transform; nothing for
/// the identity.
void placeByTransform(std::vector<float>& xyz, std::vector<double>* normals, const KvGeMatrix3d& m);
/// A colour word 0x00BBGGRR as a colour definition.
uint32_t colorFromWord(uint32_t bgr);

} // namespace LmImport
