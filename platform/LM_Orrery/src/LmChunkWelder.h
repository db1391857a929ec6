// Vertex and face lists of a triangle list built in parallel chunks.
#pragma once

#include "LmArena.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace LmImport {

/// Builds the shell of a triangle list whose triangles come in chunks that threads fill at the
/// same time. Welding gives every distinct vertex (bitwise, -0 equal to +0) one index in the
/// order of first use, so the lists equal those of adding the triangles one by one to a
/// VertexWelder, whatever the chunks and threads; without welding every corner is a vertex.
class ChunkWelder {
public:
    /// `chunkTriangles`: the triangles of each chunk, in the list's order; `workers`: the
    /// threads that add chunks.
    ChunkWelder(std::vector<size_t> chunkTriangles, bool unify, unsigned workers);
    ~ChunkWelder();
    ChunkWelder(const ChunkWelder&) = delete;
    ChunkWelder& operator=(const ChunkWelder&) = delete;

    size_t chunks() const { return m_first.size() - 1; }
    size_t triangles() const { return m_first.back(); }
    /// The first triangle of a chunk.
    size_t firstTriangle(size_t chunk) const { return m_first[chunk]; }
    /// Adds chunk `chunk` (9 finite floats a triangle, corners in face order) on the thread
    /// `worker` (one chunk per worker at a time).
    void addChunk(size_t chunk, const float* corners, unsigned worker);
    /// Once every chunk is in: numbers the vertices on up to `threads` threads and hands out
    /// the vertices (x, y, z) and the face list (3, a, b, c per triangle).
    void finish(unsigned threads, std::vector<float>& xyz, std::vector<int32_t>& faces);

private:
    struct Key {
        uint32_t a, b, c;
        bool operator==(const Key& o) const { return a == o.a && b == o.b && c == o.c; }
    };
    /// A chunk's distinct vertices, grouped by shard; the lists live in a worker's arena.
    struct Chunk {
        Key* keys = nullptr;
        uint32_t* owner = nullptr;      // where each was first used in the whole list
        uint32_t* position = nullptr;   // by first use in the chunk: the place in `keys`
        uint32_t* shardStart = nullptr; // where each shard's part of `keys` starts
        uint32_t count = 0;
        size_t keyBase = 0;    // keys of the chunks before
        size_t vertexBase = 0; // vertices first used in the chunks before
        size_t vertices = 0;   // vertices first used here
    };
    struct Worker;
    void weldShard(size_t shard, Worker& w);

    std::vector<size_t> m_first;
    bool m_unify;
    std::vector<Chunk> m_chunks;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<float> m_xyz;
    std::vector<int32_t> m_faces;
};

} // namespace LmImport
