// Vertex and face lists of a triangle list built in parallel chunks.
#pragma once

#include "LmArena.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
    /// Calls corners(chunk, worker) for every chunk on up to `threads` threads (at most the
    /// workers), the chunks taken in rising order, and adds what it gives: 9 finite floats a
    /// triangle, corners in face order, valid until it is called again on the same worker; or
    /// null, which ends the build (a fault, a cancel: the lists are then incomplete and are
    /// dropped). An exception of `corners` ends the build too and is thrown again.
    void build(unsigned threads, const std::function<const float*(size_t, unsigned)>& corners);
    /// After a build that was not ended: hands out the vertices (x, y, z) and the face list
    /// (3, a, b, c per triangle).
    void finish(std::vector<float>& xyz, std::vector<int32_t>& faces);

private:
    struct Worker;
    struct Welded;
    void addChunk(size_t chunk, const float* corners, Worker* w);
    void weldLocally(size_t chunk, const float* corners, Worker& w, Welded& out);
    void numberReady();
    void number(size_t chunk, Welded& welded);
    void remapNumbered();
    void remap(size_t chunk);
    void makeTable(size_t slots);
    void grow();
    Welded* takeBuffer();

    std::vector<size_t> m_first;
    bool m_unify;
    bool m_inOrder = false; // one thread adds the chunks, in order
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::atomic<bool> m_ended{false};
    /// A chunk's welded vertices from when they are welded until its faces have the numbers
    /// (null: not welded yet, or done), and the buffers that hold them.
    std::unique_ptr<std::atomic<Welded*>[]> m_ready;
    std::mutex m_buffersLock;
    std::vector<std::unique_ptr<Welded>> m_buffers;
    std::vector<Welded*> m_free;
    /// Held by the thread that numbers; the chunk it numbers next.
    std::mutex m_numbering;
    std::atomic<size_t> m_next{0};
    /// The chunks before it have their faces numbered, or are being numbered.
    std::atomic<size_t> m_remapped{0};
    /// Every distinct vertex so far: its hash's high half and its index plus one (0: empty).
    struct Slot {
        uint32_t tag;
        uint32_t index;
    };
    std::unique_ptr<Arena> m_tableArena;
    Slot* m_table = nullptr;
    size_t m_mask = 0;
    std::vector<float> m_xyz;
    std::vector<int32_t> m_faces;
};

} // namespace LmImport
