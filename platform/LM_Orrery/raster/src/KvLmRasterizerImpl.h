// KvLmRasterizer's internals shared by its sources: screen vertices, the sub-pixel grid, the
// batches and their bins, and the renderer's state (KvLmRasterizer::Impl).
#pragma once

#include <LM_OrreryRaster/KvLmBigAllocator.h>
#include <LM_OrreryRaster/KvLmRasterThreadPool.h>
#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LmRaster {

// Screen-space vertex: pixel coordinates (y down), window depth and colour.
struct SVert {
    float x, y, z;
    uint32_t c;
};

// A vertex in clip space with what clipping interpolates.
struct CVert {
    float p[4];
    float d[KvLmRasterizer::kMaxClipPlanes];
    float rgba[4];
    float uv[2];
};

constexpr float kGuard = 8.0f;  // guard band, in multiples of the view's half size
constexpr int kFixedPlanes = 5; // near, and the guard band left, right, bottom, top
constexpr uint32_t kMaxBatchPrims = 1u << 30;
// Plain lines in a band from which they are tested against the band's farthest depths first.
constexpr uint32_t kBehindTestFrom = 256;

enum class Kind { kTriangles, kLines, kPoints };

// The row-major 4x4 arrays the callers hand over (column vectors), kept as they are.
using RowMajor4x4 = std::array<double, 16>;

constexpr RowMajor4x4 kIdentity4x4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// int(std::floor(v)) and int(std::ceil(v)) with a conversion and a compare, without the
// library's rounding (the same results; values outside the int range give what the conversion
// gives).
inline int floorToInt(float v) {
    const int i = int(v);
    return i - int(i != INT_MIN && float(i) > v);
}

// Triangles are filled from their corners snapped to a grid of kSubPixels steps a pixel, with
// edge functions in exact integers: two triangles that share a side compute the same side to the
// last bit, whichever band, chunk or thread draws them, so that a pixel centre on it is filled by
// exactly one of them. Snapped coordinates lie within +-kSnapLimit steps (+-2^21 pixels), which
// keeps every product of the edge functions within 64 bits; the guard band keeps every corner of
// a frame up to 466,000 pixels wide or high within it.
constexpr int kSubBits = 8;
constexpr int32_t kSubPixels = 1 << kSubBits;
constexpr int32_t kSnapLimit = 1 << 29;

// v in sub-pixel steps, rounded to the nearest (halves to even); false when it is not a number
// or lies at kSnapLimit or beyond.
inline bool snapCoord(float v, int32_t& out) {
#if defined(__SSE2__)
    // (Out of the int range, or not a number: INT_MIN, which the range refuses.)
    out = _mm_cvtss_si32(_mm_set_ss(v * float(kSubPixels)));
#else
    const float s = v * float(kSubPixels);
    out = std::fabs(s) < float(kSnapLimit) ? int32_t(std::nearbyint(s)) : INT_MIN;
#endif
    return out > -kSnapLimit && out < kSnapLimit;
}

// A triangle on the sub-pixel grid: its corners, twice its signed area in sub-pixel steps
// squared (> 0: it faces away, y being down) and the pixels whose centres its box holds.
struct GridTriangle {
    int32_t x[3], y[3];
    int64_t area;
    int minX, maxX, minY, maxY;
};

// Snaps a triangle for the columns 0 .. width - 1 and the rows rowFrom .. rowTo - 1; false when a
// corner is not a number or out of range, its area is 0 or its box holds no pixel centre there.
[[gnu::always_inline]] inline bool gridTriangle(const SVert& v0, const SVert& v1, const SVert& v2,
                                                int width, int rowFrom, int rowTo,
                                                GridTriangle& t) {
    // The centre of pixel c lies at c kSubPixels + kSubPixels / 2 (shifts floor).
    constexpr int32_t half = kSubPixels / 2;
#if defined(__SSE2__)
    // snapCoord of the six coordinates at once: x0 y0 x1 y1, then x2 y2.
    const __m128 scale = _mm_set1_ps(float(kSubPixels));
    const __m128 sa = _mm_mul_ps(_mm_movelh_ps(_mm_loadu_ps(&v0.x), _mm_loadu_ps(&v1.x)), scale);
    const __m128 sc =
        _mm_mul_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v2.x)), scale);
    const __m128i a = _mm_cvtps_epi32(sa), c = _mm_cvtps_epi32(sc);
    const __m128i low = _mm_set1_epi32(-kSnapLimit), high = _mm_set1_epi32(kSnapLimit);
    auto inRange = [&](__m128i v) {
        return _mm_movemask_ps(
            _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(v, low), _mm_cmplt_epi32(v, high))));
    };
    if (inRange(a) != 15 || (inRange(c) & 3) != 3)
        return false;
    // The box first (most small triangles hold no pixel centre): rounding keeps the order of
    // values, so the snapped corners' box is the rounded box of the coordinates.
    const __m128 c2 = _mm_movelh_ps(sc, sc);
    __m128 lo = _mm_min_ps(sa, c2), hi = _mm_max_ps(sa, c2);
    lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
    hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
    alignas(16) int32_t box[4]; // the first and last column and row
    _mm_store_si128(reinterpret_cast<__m128i*>(box),
                    _mm_srai_epi32(_mm_add_epi32(_mm_cvtps_epi32(_mm_movelh_ps(lo, hi)),
                                                 _mm_set_epi32(-half, -half, half - 1, half - 1)),
                                   kSubBits));
    t.minX = std::max(0, box[0]);
    t.minY = std::max(rowFrom, box[1]);
    t.maxX = std::min(width - 1, box[2]);
    t.maxY = std::min(rowTo - 1, box[3]);
    if (t.minX > t.maxX || t.minY > t.maxY)
        return false;
    alignas(16) int32_t xy[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(xy), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(xy + 4), c);
    t.x[0] = xy[0], t.y[0] = xy[1], t.x[1] = xy[2], t.y[1] = xy[3], t.x[2] = xy[4], t.y[2] = xy[5];
#else
    if (!(snapCoord(v0.x, t.x[0]) & snapCoord(v0.y, t.y[0]) & snapCoord(v1.x, t.x[1]) &
          snapCoord(v1.y, t.y[1]) & snapCoord(v2.x, t.x[2]) & snapCoord(v2.y, t.y[2])))
        return false;
    t.minX = std::max(0, (std::min({t.x[0], t.x[1], t.x[2]}) + half - 1) >> kSubBits);
    t.maxX = std::min(width - 1, (std::max({t.x[0], t.x[1], t.x[2]}) - half) >> kSubBits);
    t.minY = std::max(rowFrom, (std::min({t.y[0], t.y[1], t.y[2]}) + half - 1) >> kSubBits);
    t.maxY = std::min(rowTo - 1, (std::max({t.y[0], t.y[1], t.y[2]}) - half) >> kSubBits);
    if (t.minX > t.maxX || t.minY > t.maxY)
        return false;
#endif
    t.area =
        int64_t(t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - int64_t(t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
    return t.area != 0;
}

inline bool stippleHides(int stipple, int x, int y) {
    switch (stipple) {
    case 1:
        return ((x ^ y) & 1) != 0;
    case 2:
        return (x & 1) != 0 || (y & 1) != 0;
    default:
        return false;
    }
}

// The last word of a triangle entry with sides: the sides it draws (bit k: from corner k to
// corner k + 1) and whether its face is left out.
constexpr uint32_t kSides = 7, kNoFill = 8;

/// f(k, k1) for each side in `bits` (kSides bits), from corner k to corner k1.
template <class F>
[[gnu::always_inline]] inline void forEachSide(uint32_t bits, F&& f) {
    for (; bits; bits &= bits - 1) {
        const int k = __builtin_ctz(bits);
        f(k, k == 2 ? 0 : k + 1);
    }
}

#if defined(__SSE2__)
// Four xyz triplets from p as their x, y and z.
inline void loadXyz4(const float* p, __m128& x, __m128& y, __m128& z) {
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
    x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
    y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                       _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                       _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
}

// r[0] x + r[1] y + r[2] z (+ r[3] with `offset`), summed left to right as the scalar
// expressions are.
inline __m128 dot4(const __m128* r, __m128 x, __m128 y, __m128 z, bool offset) {
    const __m128 s =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(r[0], x), _mm_mul_ps(r[1], y)), _mm_mul_ps(r[2], z));
    return offset ? _mm_add_ps(s, r[3]) : s;
}
#endif

// A growing array of trivially copyable values that keeps its memory from frame to frame and
// leaves new elements uninitialised (every user writes them before reading).
template <class T>
struct PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);
    T* p = nullptr;
    size_t capacity = 0, count = 0;
    PodBuffer() = default;
    PodBuffer(const PodBuffer&) = delete;
    PodBuffer& operator=(const PodBuffer&) = delete;
    PodBuffer(PodBuffer&& o) noexcept
        : p(std::exchange(o.p, nullptr))
        , capacity(std::exchange(o.capacity, 0))
        , count(std::exchange(o.count, 0)) {}
    PodBuffer& operator=(PodBuffer&& o) noexcept {
        std::swap(p, o.p);
        std::swap(capacity, o.capacity);
        std::swap(count, o.count);
        return *this;
    }
    ~PodBuffer() { kvLmBigFree(p, capacity * sizeof(T)); }
    void reserve(size_t n) {
        if (n <= capacity)
            return;
        const size_t grown = std::max(n, capacity + capacity / 2);
        T* q = static_cast<T*>(kvLmBigAllocate(grown * sizeof(T)));
        if (count)
            std::memcpy(q, p, count * sizeof(T));
        kvLmBigFree(p, capacity * sizeof(T));
        p = q;
        capacity = grown;
    }
    void resize(size_t n) {
        reserve(n);
        count = n;
    }
    // By value: the value may be an element of this buffer, which growing moves.
    void push_back(T v) {
        reserve(count + 1);
        p[count++] = v;
    }
    void append(const T* first, size_t n) {
        reserve(count + n);
        if (n)
            std::memcpy(p + count, first, n * sizeof(T));
        count += n;
    }
    void clear() { count = 0; }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    T* data() { return p; }
    const T* data() const { return p; }
    T& operator[](size_t i) { return p[i]; }
    const T& operator[](size_t i) const { return p[i]; }
};

// One chunk's bin entries: a run of a batch's shared block, or a buffer of its own when the
// block had no room.
struct ChunkBin {
    uint32_t* entries = nullptr;
    size_t count = 0;
    PodBuffer<uint32_t> own;
    uint32_t* data() { return entries; }
    const uint32_t* data() const { return entries; }
    bool empty() const { return count == 0; }
    void clear() { entries = nullptr, count = 0; }
};

// A one-pixel point as the points' fast road keeps it: its pixel (x in the low half) and depth.
struct PixelPoint {
    uint32_t xy;
    float z;
};

// A primitive to bin: its index, its first and last band and what its kind keeps beside.
struct BinItem {
    uint32_t prim, b0, b1, aux;
};

// Per-thread scratch of the binning loops. Reached through scratch() once per chunk: a
// thread-local named in a loop costs a look-up per use in a shared library.
struct Scratch {
    std::vector<BinItem> items, backItems;
    std::vector<uint32_t> at;
    std::vector<PixelPoint> pixels;
    std::vector<SVert> verts;
    std::vector<uint16_t> bands;
    std::vector<uint32_t> indices, pixelIndices;
    std::vector<float> farthest;
    // The sides a band's fill passes on to its side pass (see Impl::SideList).
    std::vector<const SVert*> sideEnds;
    std::vector<const uint32_t*> sideEntries;
    // The nearest depth of a capped batch's faces towards the viewer, per pixel of the band
    // (rows from capRow on), +inf where there is none.
    std::vector<float> capFront;
    int capRow = 0;
};

/// This thread's Scratch.
[[gnu::noinline]] Scratch& scratch();

struct Batch {
    Kind kind = Kind::kTriangles;
    KvLmRasterStyle style;
    PodBuffer<SVert> ownVerts;
    // A batch drawn on the screen vertices of an earlier one of the frame uses (and appends
    // to) that batch's.
    Batch* vertsFrom = nullptr;
    std::vector<float> uv;         // two per vertex, textured triangles only
    PodBuffer<uint32_t> primColor; // per primitive, flat or given colours (else empty)
    PodBuffer<uint32_t> primSub;   // per primitive pick sub-item (when picking)
    std::shared_ptr<const KvLmRasterTexture> texture;
    // Primitive bins, per chunk of the input: the chunk's primitives sorted by band (input
    // order within a band) and the start of every band's run in them, in entries (chunks x
    // (bands + 1)). Bands draw the chunks in order. An entry is entryWords words: the
    // primitive's vertex indices (3 or 2; none for large points), then its index when the
    // batch has per-primitive colours or pick sub-items (and for large points).
    std::vector<ChunkBin> chunkEntries;
    std::vector<uint32_t> chunkEntryStart;
    // The block the chunks' entries are taken from, in turn (one big block is written at
    // fewer page faults than a buffer per chunk), and how much of it is taken.
    PodBuffer<uint32_t> entryBlock;
    std::atomic<size_t> entryBlockUsed{0};
    uint32_t entryChunks = 0;
    uint32_t entryWords = 1;
    // Points: screen vertices sorted by band within each chunk of the input, with the start
    // of every (chunk, band) run (chunks x (bands + 1)), and their input indices for picking.
    // One-pixel points keep only their pixel and depth (pix), with their colours apart when
    // they have their own.
    PodBuffer<SVert> pts;
    PodBuffer<PixelPoint> pix;
    PodBuffer<uint32_t> pixColor;
    PodBuffer<uint32_t> ptsIndex;
    std::vector<uint32_t> chunkBandStart;
    uint32_t pointChunks = 0;
    // Triangles that draw the sides they own as lines (drawTriangleSides): the lines' style and
    // whether the faces are drawn. Their entries end in a word of kSide bits and kNoFill.
    bool sides = false;
    bool fillFaces = true;
    KvLmRasterStyle sideStyle;
    // Faces that write depth alone draw in any order to the same depths: those facing away
    // are binned in chunks from backChunk on (0: none such), drawn after the others and passed
    // over where they lie behind what is drawn.
    uint32_t backChunk = 0;
    // A solid whose back faces fill (style.fillBackFaces) cut by a plane: a back face nearer
    // than all the batch's faces towards the viewer shows the cut, at the depth where the ray
    // enters what the planes keep: the largest window depth a x + b y + c (at the pixel centre)
    // of the planes it enters. Empty: no such plane.
    struct CapPlane {
        double a, b, c;
    };
    std::vector<CapPlane> capPlanes;

    bool hasEntries() const;
    PodBuffer<SVert>& verts() { return vertsFrom ? vertsFrom->ownVerts : ownVerts; }
    const PodBuffer<SVert>& verts() const { return vertsFrom ? vertsFrom->ownVerts : ownVerts; }
};

// The primitives of a band lie all over the mesh: their vertices are fetched a few entries
// ahead of the one drawn.
inline void fetchAhead(const SVert* verts, const uint32_t* e, uint32_t i, uint32_t to, size_t words,
                       size_t arity) {
    if (i + 8 < to) {
        const uint32_t* q = e + words * (i + 8);
        for (size_t k = 0; k < arity; ++k)
            __builtin_prefetch(&verts[q[k]]);
    }
}

} // namespace LmRaster

struct KvLmRasterizer::Impl {
    KvLmRasterThreadPool* pool = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    KvLmRasterFrame* frame = nullptr;
    int width = 0;
    int height = 0;
    int bands = 0;
    LmRaster::RowMajor4x4 worldToClip = LmRaster::kIdentity4x4;
    LmRaster::RowMajor4x4 worldToEye = LmRaster::kIdentity4x4;
    LmRaster::RowMajor4x4 objectToWorld = LmRaster::kIdentity4x4;
    std::vector<std::array<double, 4>> worldPlanes;
    float light[3] = {0, 0, 1};
    float ambient = 0.3f;
    float diffuse = 0.7f;
    // The light's colours per channel; white unless tinted.
    float ambientTint[3] = {1, 1, 1};
    float diffuseTint[3] = {1, 1, 1};
    bool tinted = false;
    std::vector<std::unique_ptr<LmRaster::Batch>> batches;
    bool linesAfterFaces = false;

    // Owners (KvLmRasterStyle::owner), once faces of two are drawn: per pixel the owner of the
    // face whose depth the pixel holds (0: none) and that face's depth without its biases.
    uint32_t firstOwner = 0;
    bool owners = false;
    std::vector<uint32_t> ownerIds;
    std::vector<float> ownerDepth;
    /// Depths of a line and a face this close are one depth, rounded apart.
    static constexpr float kOwnerTolerance = 2e-6f;
    void noteOwner(uint32_t owner) {
        if (owner == 0 || owners)
            return;
        if (firstOwner == 0) {
            firstOwner = owner;
        } else if (owner != firstOwner) {
            // (Each band clears its rows as it starts.)
            owners = true;
            ownerIds.resize(size_t(width) * size_t(height));
            ownerDepth.resize(size_t(width) * size_t(height));
        }
    }
    /// Whether a face of another owner hides a line of `owner` at pixel i, at depth z without
    /// the line's bias.
    bool hiddenByOther(size_t i, uint32_t owner, float z) const {
        const uint32_t o = ownerIds[i];
        return o != 0 && o != owner && !(z < ownerDepth[i] - kOwnerTolerance);
    }
    /// Whether a line batch's lines of style s are tested for other owners' faces.
    bool ownedLine(const KvLmRasterStyle& s) const { return owners && s.owner != 0; }

    // Per draw call, derived from the state above.
    float objToClip[16];
    float normalMat[9];
    int planeCount = 0;
    float objPlanes[kMaxClipPlanes][4];

    // The vertex source of the draw call in progress (clipping rebuilds vertices from it).
    const float* srcPos = nullptr;
    const float* srcNormals = nullptr;
    const uint32_t* srcColors = nullptr;
    const float* srcUvs = nullptr;
    uint32_t srcColor = 0;
    bool srcGouraud = false;
    KvLmRasterStyle srcStyle;

    // What the last vertex stage made the screen vertices and outcodes of, and from what.
    struct VertexSource {
        const LmRaster::Batch* batch = nullptr;
        const float* pos = nullptr;
        uint32_t count = 0;
        const uint32_t* colors = nullptr;
        uint32_t color = 0;
        bool plain = false; // unlit, without uvs
        float objToClip[16];
        int planeCount = 0;
        float planes[kMaxClipPlanes][4];
    } lastStage;

    // Scratch kept from draw to draw and batches kept from frame to frame.
    LmRaster::PodBuffer<uint32_t> outcodes;
    std::vector<std::unique_ptr<LmRaster::Batch>> spare;

    std::unique_ptr<LmRaster::Batch> newBatch() {
        std::unique_ptr<LmRaster::Batch> b;
        if (!spare.empty()) {
            b = std::move(spare.back());
            spare.pop_back();
            b->ownVerts.clear();
            b->vertsFrom = nullptr;
            b->uv.clear();
            b->primColor.clear();
            b->primSub.clear();
            b->texture.reset();
            b->entryChunks = 0;
            b->chunkEntryStart.clear();
            b->pts.clear();
            b->pix.clear();
            b->pixColor.clear();
            b->ptsIndex.clear();
            b->chunkBandStart.clear();
            b->pointChunks = 0;
            b->sides = false;
            b->fillFaces = true;
            b->backChunk = 0;
            b->capPlanes.clear();
        } else {
            b = std::make_unique<LmRaster::Batch>();
        }
        return b;
    }
    /// A new batch of `kind` drawn in `style` (lines and points unlit), the draw prepared for it.
    std::unique_ptr<LmRaster::Batch> startBatch(LmRaster::Kind kind, const KvLmRasterStyle& style) {
        std::unique_ptr<LmRaster::Batch> b = newBatch();
        b->kind = kind;
        b->style = style;
        if (kind != LmRaster::Kind::kTriangles)
            b->style.shading = KvLmRasterShading::kUnlit;
        prepareDraw(b->style);
        return b;
    }
    /// work(c) for the chunks c of 0 .. chunks - 1, on the pool when there are several.
    template <class Work>
    void forChunks(uint32_t chunks, Work&& work) {
        if (chunks > 1)
            pool->parallelFor(chunks, work);
        else if (chunks == 1)
            work(0);
    }
    LmRaster::CVert makeCVert(uint32_t i) const;
    /// Queues a batch with something to draw; an empty one goes back to the spares.
    void keep(std::unique_ptr<LmRaster::Batch> b) {
        if (!b->hasEntries() && b->pts.empty() && b->pix.empty()) {
            spare.push_back(std::move(b));
            return;
        }
        if (b->kind == LmRaster::Kind::kTriangles && b->fillFaces && b->style.depthWrite)
            noteOwner(b->style.owner);
        batches.push_back(std::move(b));
    }
    void recycle() {
        // Last first: the next frame's batches take the buffers of this frame's batches in the
        // same places, which have the sizes they need.
        for (auto b = batches.rbegin(); b != batches.rend(); ++b)
            spare.push_back(std::move(*b));
        batches.clear();
        lastStage.batch = nullptr;
        linesAfterFaces = false;
        firstOwner = 0;
        owners = false;
        // Keep a bounded number of spares.
        if (spare.size() > 64)
            spare.erase(spare.begin(), spare.end() - 64);
    }

    void resetState() {
        worldToClip = LmRaster::kIdentity4x4;
        worldToEye = LmRaster::kIdentity4x4;
        objectToWorld = LmRaster::kIdentity4x4;
        worldPlanes.clear();
        light[0] = -0.3f;
        light[1] = 0.45f;
        light[2] = 0.84f;
        normalizeLight();
        ambient = 0.35f;
        diffuse = 0.65f;
        std::fill(ambientTint, ambientTint + 3, 1.0f);
        std::fill(diffuseTint, diffuseTint + 3, 1.0f);
        tinted = false;
    }
    void normalizeLight() {
        float l = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
        if (l > 0) {
            for (float& v : light)
                v /= l;
        } else {
            light[0] = 0;
            light[1] = 0;
            light[2] = 1;
        }
    }

    void prepareDraw(const KvLmRasterStyle& style);
    /// The planes of Batch::capPlanes under the camera, for a batch cut by them.
    void capPlanesOf(LmRaster::Batch& batch) const;
    /// Scratch::capFront of the band for a capped batch.
    void capFronts(const LmRaster::Batch& b, uint32_t band, int y0, int y1);
    void setSource(const KvLmRasterStyle& style, const float* pos, const float* normals,
                   const uint32_t* colors, const float* uvs);
    /// The last batch queued, when the last vertex stage made its screen vertices from the
    /// same unlit points and colours under the transform and planes prepareDraw made now.
    LmRaster::Batch* batchWithVertices(const float* pos, uint32_t n, const uint32_t* colors,
                                       uint32_t color);
    void vertexStage(const KvLmRasterStyle& style, const float* pos, uint32_t n,
                     const float* normals, const uint32_t* colors, const float* uvs,
                     LmRaster::Batch& batch);
    uint32_t litColor(const KvLmRasterStyle& style, uint32_t base, const float* n) const;
    LmRaster::SVert project(const LmRaster::CVert& v) const;
    int clipPolygon(LmRaster::CVert* in, int n, LmRaster::CVert* out) const;
    /// Makes room for the bins of `chunks` chunks of `prims` primitives in all.
    void startBins(LmRaster::Batch& batch, uint32_t chunks, size_t prims) const;
    /// Sorts one chunk's binned primitives (in input order) into its bins, each entry written
    /// by emit(entry, item).
    template <class Emit>
    void placeChunk(LmRaster::Batch& batch, uint32_t chunk, const LmRaster::BinItem* items,
                    size_t count, Emit&& emit) const;
    /// The band range of the rows from ymin to ymax (pixel rows floor(ymin) .. floor(ymax));
    /// false when it misses the frame.
    [[gnu::always_inline]] bool bandRange(float ymin, float ymax, uint32_t& b0, uint32_t& b1) const;

    // The raster functions take a primitive's bin entry.
    /// Snaps the triangle of entry q for the rows y0 .. y1 - 1 (gridTriangle).
    [[gnu::always_inline]] bool snapInRows(const LmRaster::Batch& b, const uint32_t* q, int y0,
                                           int y1, LmRaster::GridTriangle& t) const {
        return LmRaster::gridTriangle(b.verts()[q[0]], b.verts()[q[1]], b.verts()[q[2]], width, y0,
                                      y1, t);
    }
    /// The triangle's pixels in the rows y0 .. y1 - 1 (snapped here, or given snapped to them).
    void rasterTriangle(const LmRaster::Batch& b, const uint32_t* q, int y0, int y1);
    void rasterTriangle(const LmRaster::Batch& b, const uint32_t* q,
                        const LmRaster::GridTriangle& t);
    /// rasterTriangle for batches that are opaque, depth-tested and written, without pattern,
    /// texture or pick: the same pixels, written without plot's questions.
    void rasterPlainTriangle(const LmRaster::Batch& b, const uint32_t* q, int y0, int y1);
    void rasterPlainTriangle(const LmRaster::Batch& b, const uint32_t* q,
                             const LmRaster::GridTriangle& t);
    /// Whether a face of Batch::backChunk drawn by rasterPlainTriangle with depth bias `bias` lies
    /// behind the depths `farthest` holds for its columns, so that it draws nothing.
    bool faceBehind(const LmRaster::SVert* const* v, float bias, const float* farthest) const;
    void rasterLine(const LmRaster::Batch& b, const uint32_t* ends, int y0, int y1);
    /// The pixels rasterLine draws of a line of `wpx` pixels from p to q in the rows
    /// y0 .. y1 - 1, in its order: pixel(x, y, z, t) with the depth z (plus `bias`) and the
    /// share t of the way from p.
    template <class Pixel>
    void widePixels(const LmRaster::SVert& p, const LmRaster::SVert& q, int wpx, float bias, int y0,
                    int y1, Pixel&& pixel) const;
    void rasterPlainLine(const LmRaster::Batch& b, const uint32_t* ends, int y0, int y1);
    /// rasterPlainLine's pixels from p to q in style s, the colour given by colorAt(t) along
    /// the line from p (t 0) to q (t 1).
    template <class ColorAt>
    void plainLine(const KvLmRasterStyle& s, const LmRaster::SVert& p, const LmRaster::SVert& q,
                   int y0, int y1, ColorAt&& colorAt);
    /// plainLine in one colour, four columns (or rows) at a time: the same pixels and depths.
    void sideLine(const KvLmRasterStyle& s, const LmRaster::SVert& p, const LmRaster::SVert& q,
                  int y0, int y1, uint32_t solid);
    /// rasterLine's pixels of a side two pixels wide (opaque, depth-tested, one colour), as
    /// plainLine writes them.
    void wideSideLine(const KvLmRasterStyle& s, const LmRaster::SVert& p, const LmRaster::SVert& q,
                      int y0, int y1, uint32_t solid);
    /// sideLine (wideSideLine when Wide) for the n (1 .. 16) sides from ends[2 j] to
    /// ends[2 j + 1] (as many as a multiple of four), four at a time; sides more along x than y
    /// (as sideLine tells them) when XMajor, else the others.
    template <bool XMajor, bool Wide>
    void sixteenSides(const KvLmRasterStyle& s, const LmRaster::SVert* const* ends, int n, int y0,
                      int y1, uint32_t solid);
    /// The steps sideLine takes along the four sides from ends[2 j] to ends[2 j + 1], one side
    /// a lane: step k of side j at index[4 k + j] (its pixel) and depths[4 k + j], bit 4 k + j
    /// of the mask returned when it is drawn. Bit j of `four`: side j is done so, else it is
    /// left to sideLine (more than four steps, one point or ends that are not numbers). When
    /// Wide, each step also draws its neighbour across the side (the row below a side more
    /// along x, the column to the right of one more along y), as rasterLine draws a line two
    /// pixels wide: at next[4 k + j], bit 4 k + j of nextMask.
    template <bool XMajor, bool Wide>
    uint32_t fourSides(const LmRaster::SVert* const* ends, int y0, int y1, float depthBias,
                       int32_t* index, float* depths, int& four, int32_t* next,
                       uint32_t& nextMask) const;
    /// The three sides of triangle v when its corners lie in one pixel (not in the frame's
    /// first row or column) and no side is a point: each side is then one step of sixteenSides
    /// on that pixel, and the three are written at once with the depths those steps take. False,
    /// with nothing drawn, for any other triangle.
    bool tinySides(const KvLmRasterStyle& s, const LmRaster::SVert* const* v, int y0, int y1,
                   uint32_t solid);
    /// What the fill of a band with a backChunk hands on to its side pass: the ends of the
    /// sides to draw, and the entries whose sides are still to be asked whether they lie
    /// behind (those that fill nothing, and all when the farthest depths were not taken).
    struct SideList {
        std::vector<const LmRaster::SVert*>& ends;
        std::vector<const uint32_t*>& entries;
    };
    /// The triangles' own sides of a band (after its faces); `farthest` the band's farthest
    /// depths when taken after some of its faces, else null; `given` the sides the fill
    /// handed on, else null (all the band's entries are walked).
    void rasterSides(const LmRaster::Batch& b, uint32_t band, int y0, int y1, const float* farthest,
                     const SideList* given);
    /// The farthest depth of the rows y0 .. y1 - 1 in every kDepthTile columns.
    void farthestDepths(int y0, int y1, std::vector<float>& out) const;
    /// farthestDepths of the band (in this thread's scratch) when the batch has kBehindTestFrom
    /// entries or more in it, else null: fewer are drawn sooner than tested.
    const float* farthestIfMany(const LmRaster::Batch& b, uint32_t band, int y0, int y1,
                                uint32_t fromChunk = 0);
    /// Whether a line of rasterPlainLine lies behind the depths `farthest` holds for its
    /// columns, so that it draws nothing.
    bool lineBehind(const LmRaster::Batch& b, const uint32_t* ends, const float* farthest) const;
    /// lineBehind for the n points of v (a line's ends, or a triangle's corners for all its
    /// sides) drawn with depth bias `bias`.
    [[gnu::always_inline]] inline bool pointsBehind(const LmRaster::SVert* const* v, int n,
                                                    float bias, const float* farthest,
                                                    float reach = 0.0f) const;
    static constexpr int kDepthTile = 8;
    /// Draws every batch's primitives of a band, in the order they were given.
    void rasterBand(uint32_t band);
    /// A points batch's runs of a band (its points sorted by band within each chunk).
    void rasterPointRuns(const LmRaster::Batch& b, uint32_t band, int y0, int y1);
    /// A batch's bin entries of a band, chunk by chunk, then its triangles' own sides.
    /// What rasterEntries draws of a batch: all of it, only its faces, or all but its faces.
    enum class Stage { kAll, kFaces, kRest };
    void rasterEntries(const LmRaster::Batch& b, uint32_t band, int y0, int y1,
                       Stage stage = Stage::kAll);
    /// Whether a batch's lines may wait for the faces of the batches after it
    /// (setLinesAfterFaces).
    static bool waitsForFaces(const LmRaster::Batch& b);
    /// The entries from .. to - 1 of one chunk's bin of a band, whose rows are y0 .. y1 - 1.
    struct EntryRun {
        const uint32_t* e;
        uint32_t from, to;
        int y0, y1;
    };
    /// Triangles of a run, plain ones without plot; `handOn`: sides to the side pass.
    void rasterFaces(const LmRaster::Batch& b, EntryRun r, bool plain, bool handOn,
                     LmRaster::Scratch& sc);
    /// Back faces of a run of Batch::backChunk on, passed over where they lie behind
    /// `farthest` (when taken).
    void rasterBackFaces(const LmRaster::Batch& b, EntryRun r, const float* farthest, bool handOn,
                         LmRaster::Scratch& sc);
    /// Lines of a run, plain ones without plot and passed over behind `farthest` (when taken).
    void rasterLines(const LmRaster::Batch& b, EntryRun r, bool plain, const float* farthest);
    void rasterPoint(const LmRaster::Batch& b, uint32_t prim, int y0, int y1);
    void rasterPointAt(const LmRaster::Batch& b, const LmRaster::SVert& v, uint32_t prim, int y0,
                       int y1);
    void rasterPixelRun(const LmRaster::Batch& b, uint32_t from, uint32_t to);
    inline void plot(const KvLmRasterStyle& s, int x, int y, float z, uint32_t c, float alpha,
                     uint32_t sub);
};

template <class Emit>
void KvLmRasterizer::Impl::placeChunk(LmRaster::Batch& batch, uint32_t chunk,
                                      const LmRaster::BinItem* items, size_t count,
                                      Emit&& emit) const {
    // Items are read into locals: the counts could alias them.
    uint32_t* start = &batch.chunkEntryStart[size_t(chunk) * (bands + 1)];
    for (size_t k = 0; k < count; ++k) {
        const uint32_t b0 = items[k].b0, b1 = items[k].b1;
        for (uint32_t band = b0; band <= b1; ++band)
            ++start[band];
    }
    uint32_t total = 0;
    for (int band = 0; band < bands; ++band) {
        const uint32_t n = start[band];
        start[band] = total;
        total += n;
    }
    start[bands] = total;
    const size_t words = batch.entryWords;
    LmRaster::ChunkBin& out = batch.chunkEntries[chunk];
    out.count = size_t(total) * words;
    const size_t from = out.count ? batch.entryBlockUsed.fetch_add(out.count) : 0;
    if (out.count && from + out.count <= batch.entryBlock.size()) {
        out.entries = batch.entryBlock.data() + from;
    } else {
        out.own.resize(out.count);
        out.entries = out.own.data();
    }
    std::vector<uint32_t>& at = LmRaster::scratch().at;
    at.assign(start, start + bands);
    uint32_t* entries = out.data();
    for (size_t k = 0; k < count; ++k) {
        const LmRaster::BinItem it = items[k];
        for (uint32_t band = it.b0; band <= it.b1; ++band)
            emit(entries + words * at[band]++, it);
    }
}

inline bool KvLmRasterizer::Impl::bandRange(float ymin, float ymax, uint32_t& b0,
                                            uint32_t& b1) const {
    int r0 = std::max(0, LmRaster::floorToInt(ymin));
    int r1 = std::min(height - 1, LmRaster::floorToInt(ymax));
    if (r1 < r0)
        return false;
    b0 = uint32_t(r0 / kBandHeight);
    b1 = uint32_t(std::min(bands - 1, r1 / kBandHeight));
    return true;
}

inline void KvLmRasterizer::Impl::plot(const KvLmRasterStyle& s, int x, int y, float z, uint32_t c,
                                       float alpha, uint32_t sub) {
    size_t i = size_t(y) * width + x;
    float* depth = frame->depth();
    if (s.depthTest && (z < depth[i]) == s.depthHidden)
        return;
    if (s.colorWrite) {
        uint32_t* color = frame->color();
        if (alpha >= 1.0f) {
            color[i] = c | 0xff000000u;
        } else {
            uint32_t dst = color[i];
            float ia = 1.0f - alpha;
            auto mix = [&](int sh) {
                float sv = float((c >> sh) & 0xff), dv = float((dst >> sh) & 0xff);
                return uint32_t(sv * alpha + dv * ia + 0.5f) << sh;
            };
            color[i] = mix(0) | mix(8) | mix(16) | (dst & 0xff000000u);
        }
    }
    if (s.depthWrite)
        depth[i] = z;
    if (s.pickId && frame->hasPick()) {
        frame->pickId()[i] = s.pickId;
        frame->pickSub()[i] = sub | s.pickSubFlags;
    }
}

inline bool KvLmRasterizer::Impl::pointsBehind(const LmRaster::SVert* const* v, int n, float bias,
                                               const float* farthest, float reach) const {
    float zMin = v[0]->z, zMax = std::fabs(v[0]->z), xMin = v[0]->x, xMax = v[0]->x;
    for (int k = 1; k < n; ++k) {
        zMin = std::min(zMin, v[k]->z);
        zMax = std::max(zMax, std::fabs(v[k]->z));
        xMin = std::min(xMin, v[k]->x);
        xMax = std::max(xMax, v[k]->x);
    }
    // Every depth a line between them draws at is its nearer end's and the bias, give or take
    // a few roundings of values up to m.
    const float m = zMax + std::fabs(bias);
    const float nearest = zMin + bias - 1e-6f * m;
    // Its columns, with two to spare for the rounding of the steps along y (and the columns
    // a wide line reaches beyond its steps).
    const float lo = std::max(xMin - 2.0f - reach, 0.0f);
    const float hi = std::min(xMax + 2.0f + reach, float(width - 1));
    if (!(lo <= hi))
        return false;
    for (int t = int(lo) / kDepthTile; t <= int(hi) / kDepthTile; ++t)
        if (!(nearest >= farthest[t]))
            return false;
    return true;
}
