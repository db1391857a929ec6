// What frames and picks keep of a stored shell between frames: its triangles, shading normals,
// edges, simplified form and box trees, made on the threads and kept per shell.
#pragma once

#include "../LmStore.h"
#include "LmGsPrimTree.h"

#include <LM_Orrery/LM_OrreryExport.h>
#include <LM_OrreryRaster/KvLmBigAllocator.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace LmGs {

/// A big array of a cache: memory of KvLmBigAllocator, filled right away on the threads.
template <class T>
using BigArray = std::vector<T, KvLmBigAllocator<T>>;

/// Faces whose normals turn by more than this many degrees meet at a crease: shading keeps the
/// corners on its two sides apart (a box stays a box), while flatter edges are smoothed over (a
/// sphere stays round).
inline constexpr double kCreaseAngleDegrees = 40.0;

/// Smooth shading that keeps creases: a normal per vertex, the face normals summed (area
/// weighted) over the faces at the vertex that turn less than kCreaseAngleDegrees from one
/// another. A vertex whose faces fall into several such groups is split: the first group keeps
/// it, each further group gets a copy appended after the mesh's vertices (`sources` names the
/// vertex it copies) and its corners move to the copy in `tris`.
struct CreaseShading {
    BigArray<float> normals;       ///< per vertex, then per copy
    std::vector<uint32_t> sources; ///< per copy, the vertex it copies
    BigArray<uint32_t> tris;       ///< the triangles on the copies; empty when nothing split
};

/// The shading of the triangles over the vertices (indices must lie below vertexCount), on up
/// to `threads` threads; the same whatever their number. Stops early (an empty result) when
/// `cancel` is set.
LM_ORRERY_EXPORT CreaseShading creaseShading(const float* pos, uint32_t vertexCount,
                                             const uint32_t* tris, size_t triangleCount,
                                             unsigned threads,
                                             const std::atomic<bool>* cancel = nullptr);

/// A simplified shell for frames that must be quick: its vertices merged per cell of a grid
/// over the shell's box (positions and normals averaged), the triangles that still join three
/// cells (each once, winding kept) and, when asked for, their edges.
struct ShellLod {
    std::vector<float> pos; ///< xyz, relative to the shell's base point like the shell's own
    std::vector<float> normals;
    std::vector<uint32_t> tris;
    std::vector<uint32_t> triFace; ///< the face of the shell each triangle stands for
    std::vector<uint32_t> edges;
    bool hasEdges = false;
};

struct ShellCache;
struct TrianglesByRange;
std::shared_ptr<ShellCache> shellCache(uint64_t serial, const LmStore::Node* n,
                                       const LmStore::Float3& pts, const std::vector<int32_t>& fl,
                                       bool wantEdges, bool wantEdgesOnce = false,
                                       bool wantShading = false,
                                       const std::atomic<bool>* cancel = nullptr);

/// Triangles, vertex normals and edges of a stored shell, kept between frames while the shell
/// is unchanged (its node's serial, address and revision). Each member is made once, the later
/// ones under the cache's lock, and never changed afterwards: a frame may read what it took on
/// another thread while the cache lives.
struct ShellCache {
    const void* node = nullptr;
    uint64_t revision = 0;
    /// The stored points (relative to the stored base point), copied; when the shading was made
    /// with the cache and split vertices, their copies follow (shadedPoints()).
    BigArray<float> pos;
    uint32_t storedVertices = 0;
    /// Triangles on the stored vertices, and the face of each; triFace is empty when the face
    /// list is triangles only and triangle t is face t. tris is read through storedTriangles()
    /// or under the cache's lock after makeStoredTriangles(): the shading made with the cache
    /// may hold it until it is asked for.
    BigArray<uint32_t> tris, triFace;
    size_t triangleCount = 0;
    /// Smooth shading, made on first use (shade): per vertex of shadedPoints() the file's
    /// normals when the shell has them, else CreaseShading's, and the triangles on those
    /// points. shadePos and shadeTris are empty when nothing split (then pos and tris);
    /// shadePos is also empty when the copies follow the stored points in pos.
    BigArray<float> normals, shadePos;
    BigArray<uint32_t> shadeTris;
    BigArray<uint32_t> edges;
    /// Each edge of `edges` once, where it first comes, as it comes there.
    BigArray<uint32_t> edgesOnce;
    /// With edgesOnce: those edges as sides of `tris` (bit k of a triangle's byte: its side
    /// from corner k to corner k + 1 stands for one), and the edges that are no side.
    BigArray<uint8_t> ownedSides;
    std::vector<uint32_t> looseEdges;
    bool hasEdges = false, hasEdgesOnce = false;
    /// The face list is triangles only, every index in range.
    bool triangleList = false;

    /// The face index array for MeshView::triFace (null: triangle t is face t).
    const uint32_t* faceOfTriangles() const { return triFace.empty() ? nullptr : triFace.data(); }
    /// The points and triangles a smooth-shaded frame draws (after shade()).
    const BigArray<float>& shadedPoints() const { return shadePos.empty() ? pos : shadePos; }
    const BigArray<uint32_t>& shadedTriangles() const {
        return shadeTris.empty() ? tris : shadeTris;
    }
    /// tris, made when the shading holds them.
    const BigArray<uint32_t>& storedTriangles();
    /// Makes the smooth shading when it is not there yet (n is the cache's shell).
    void shade(const LmStore::Node& n);
    bool hasShading() const { return m_shaded.load(std::memory_order_acquire); }

    /// Closed: every edge of the triangles is shared by exactly two of them, or matched by
    /// one running the other way with the points at equal positions taken as one (pts is the
    /// shell's stored points, which the cache holds a copy of).
    bool isClosed(const LmStore::Float3& pts);

    /// The simplified shell, made on first use (with its edges when `wantEdges`); null when
    /// the shell is too small to gain from it or its points span nothing.
    const ShellLod* simplified(const LmStore::Node& n, bool wantEdges);
    /// Whether the simplified shell (with its edges when asked) is made already.
    bool hasSimplified(bool withEdges);
    /// Shells with fewer triangles are drawn as they are.
    static constexpr size_t kSimplifyFrom = 262144;

    /// The box trees of the triangles and of the edges (empty while there are none), made on
    /// first use.
    const PrimTree& triangleTree(const LmStore::Float3& pts);
    const PrimTree& edgeTree(const LmStore::Float3& pts);
    /// Shells with fewer triangles are picked without a tree.
    static constexpr size_t kTreeFrom = 1024;
    /// Cells along the longest side of the shell's box.
    static constexpr uint32_t kSimplifyGrid = 160;

    /// Whether edgesOnce (and ownedSides) are made.
    bool edgesOnceMade();
    /// Makes what `wantEdges` and `wantEdgesOnce` ask for when it is not there yet.
    void addEdges(const std::vector<int32_t>& fl, bool wantEdges, bool wantEdgesOnce);

private:
    friend std::shared_ptr<ShellCache> shellCache(uint64_t, const LmStore::Node*,
                                                  const LmStore::Float3&,
                                                  const std::vector<int32_t>&, bool, bool, bool,
                                                  const std::atomic<bool>*);
    /// Triangles and points, and the shading and the edges once when asked for; left unfinished
    /// when `cancel` is set (the cache is then dropped).
    void make(const LmStore::Node& n, const LmStore::Float3& pts, const std::vector<int32_t>& fl,
              bool wantShading, bool wantEdgesOnce, const std::atomic<bool>* cancel);
    /// With the triangles of each range when given, or runEndsOf's answer for tris; `unshared`
    /// while the cache is being made (pos may still grow).
    void shadeWith(const LmStore::Node& n, const TrianglesByRange* byRange, const uint32_t* runEnds,
                   bool unshared, const std::atomic<bool>* cancel = nullptr);
    std::atomic<bool> m_shaded{false};
    /// Makes tris from shadeTris while they wait there (the cache's lock held).
    void makeStoredTriangles();
    std::atomic<bool> m_trisPending{false};
    std::vector<uint32_t> m_copySources; // while tris waits: the vertex each copy copies

    std::mutex m_mutex; // for what is made after the cache (edges, closedness, trees, lod)
    int m_closed = -1;  // -1 not yet known
    PrimTree m_triTree, m_edgeTree;
    bool m_triTreeMade = false, m_edgeTreeMade = false;
    std::unique_ptr<ShellLod> m_lod;
    bool m_lodTried = false;
};

/// The cached triangulation of a stored shell (its points and face list), with its edges when
/// `wantEdges`, each of them once when `wantEdgesOnce` and its smooth shading when
/// `wantShading`. Shells are made on the import
/// threads; different shells are made at the same time on different threads, and a thread that
/// asks for a shell being made waits for it. A cache whose making `cancel` stops is not kept:
/// the answer is then null.
std::shared_ptr<ShellCache> shellCache(uint64_t serial, const LmStore::Node* n,
                                       const LmStore::Float3& pts, const std::vector<int32_t>& fl,
                                       bool wantEdges, bool wantEdgesOnce, bool wantShading,
                                       const std::atomic<bool>* cancel);

/// Makes the caches of the database's stored shells that hold at least `minTriangles`
/// triangles, with their shading, their edges once and, for big ones, their simplified form,
/// on the import threads, so that the first frames find them. Stops between steps when `cancel` is
/// set.
void prepareShells(const LmStore::Node* database, size_t minTriangles,
                   const std::atomic<bool>* cancel);

} // namespace LmGs
