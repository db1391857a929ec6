// KvLmRasterizer: the z-buffered, multi-threaded software renderer of the scene toolkit.
#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <LM_OrreryRaster/KvLmRasterThreadPool.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

// a · b: the transformation that applies b first.
RowMajor4x4 product(const RowMajor4x4& a, const RowMajor4x4& b) {
    RowMajor4x4 r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    }
    return r;
}

// int(std::floor(v)) and int(std::ceil(v)) with a conversion and a compare, without the
// library's rounding (the same results; values outside the int range give what the conversion
// gives).
inline int floorToInt(float v) {
    const int i = int(v);
    return i - int(i != INT_MIN && float(i) > v);
}

// floorToInt of four values.
inline __m128i floor4(__m128 v) {
    const __m128i i = _mm_cvttps_epi32(v);
    const __m128i up = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), v));
    const __m128i keep = _mm_cmpeq_epi32(i, _mm_set1_epi32(INT_MIN));
    return _mm_add_epi32(i, _mm_andnot_si128(keep, up)); // up is -1 where it rounds down
}

inline int ceilToInt(float v) {
    const int i = int(v);
    return i + int(i != INT_MIN && float(i) < v);
}

inline uint8_t toByte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

inline uint32_t scaleColor(uint32_t c, float f) {
    float r = float(c & 0xff) / 255.0f * f;
    float g = float((c >> 8) & 0xff) / 255.0f * f;
    float b = float((c >> 16) & 0xff) / 255.0f * f;
    return kvLmRasterRgba(toByte(r), toByte(g), toByte(b), uint8_t(c >> 24));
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

// The edge functions of a GridTriangle at pixel centres, positive inside; edge k is the side
// opposite corner k and its value, over twice the area, corner k's weight. A centre on a side
// belongs to the triangle to the right of it (+x) or, for a side along x, to the one above it
// (-y): `value` is one less where it does not, so that a centre is covered when all three values
// are >= 0, and `lost` gives back the exact value.
struct EdgeWalk {
    int64_t value[3], stepX[3], stepY[3];
    int lost[3];
};

inline EdgeWalk startEdges(const GridTriangle& t, int x, int y) {
    EdgeWalk w;
    const int64_t px = int64_t(x) * kSubPixels + kSubPixels / 2;
    const int64_t py = int64_t(y) * kSubPixels + kSubPixels / 2;
    const int64_t sg = t.area > 0 ? 1 : -1;
    for (int k = 0; k < 3; ++k) {
        const int i = k == 2 ? 0 : k + 1, j = k == 0 ? 2 : k - 1;
        const int64_t a = int64_t(t.y[i] - t.y[j]) * sg, b = int64_t(t.x[j] - t.x[i]) * sg;
        w.lost[k] = a > 0 || (a == 0 && b < 0) ? 0 : 1;
        w.value[k] = a * (px - t.x[i]) + b * (py - t.y[i]) - w.lost[k];
        w.stepX[k] = a * kSubPixels;
        w.stepY[k] = b * kSubPixels;
    }
    return w;
}

// The steps k >= 0 along a row at which an edge value e + k step stays >= 0: from `first` on
// when step > 0, up to `last` when step < 0 (last < 0: none). Estimated in double and corrected
// in exact integers.
inline int64_t firstStepInside(int64_t e, int64_t step) {
    if (e >= 0)
        return 0;
    int64_t k = int64_t(double(-e) / double(step));
    while (e + k * step < 0)
        ++k;
    while (k > 0 && e + (k - 1) * step >= 0)
        --k;
    return k;
}

inline int64_t lastStepInside(int64_t e, int64_t step) {
    if (e < 0)
        return -1;
    int64_t k = int64_t(double(e) / double(-step));
    while (e + k * step < 0)
        --k;
    while (e + (k + 1) * step >= 0)
        ++k;
    return k;
}

// Boxes wider than this many pixels find each row's covered run from its edge values, narrower
// ones test every pixel of the row.
constexpr int kRunsFrom = 8;

// pixel(x, y, e0, e1, e2) for the columns x0 .. x1 of row y from the edge values e at x0: those
// whose centres the triangle covers when Test, else all.
template <bool Test, class Pixel>
[[gnu::always_inline]] inline void walkRow(const EdgeWalk& w, int y, int x0, int x1, int64_t e0,
                                           int64_t e1, int64_t e2, Pixel&& pixel) {
    for (int x = x0; x <= x1; ++x) {
        if (!Test || (e0 | e1 | e2) >= 0)
            pixel(x, y, e0 + w.lost[0], e1 + w.lost[1], e2 + w.lost[2]);
        e0 += w.stepX[0];
        e1 += w.stepX[1];
        e2 += w.stepX[2];
    }
}

// pixel(x, y, e0, e1, e2) for every pixel of the triangle's box whose centre it covers, row by
// row, with the exact edge values there (0 .. twice the area).
template <class Pixel>
[[gnu::always_inline]] inline void forCoveredPixels(const GridTriangle& t, Pixel&& pixel) {
    const EdgeWalk w = startEdges(t, t.minX, t.minY);
    int64_t row[3] = {w.value[0], w.value[1], w.value[2]};
    const bool runs = t.maxX - t.minX >= kRunsFrom;
    for (int y = t.minY; y <= t.maxY; ++y) {
        if (!runs) {
            walkRow<true>(w, y, t.minX, t.maxX, row[0], row[1], row[2], pixel);
        } else {
            int64_t from = 0, to = t.maxX - t.minX;
            for (int k = 0; k < 3 && from <= to; ++k)
                if (w.stepX[k] > 0)
                    from = std::max(from, firstStepInside(row[k], w.stepX[k]));
                else if (w.stepX[k] < 0)
                    to = std::min(to, lastStepInside(row[k], w.stepX[k]));
                else if (row[k] < 0)
                    to = -1;
            if (from <= to)
                walkRow<false>(w, y, t.minX + int(from), t.minX + int(to),
                               row[0] + from * w.stepX[0], row[1] + from * w.stepX[1],
                               row[2] + from * w.stepX[2], pixel);
        }
        for (int k = 0; k < 3; ++k)
            row[k] += w.stepY[k];
    }
}

// The depth a triangle is pushed back by under style.depthSlopeBias: that many pixels of its
// larger depth step (x or y), at most kMaxSlopeBias (slivers and faces seen edge-on). From the
// snapped corners, so that the triangle's pixels and its bias agree.
constexpr float kMaxSlopeBias = 0.05f;
// `inverseArea` is 1 / |t.area|.
inline float slopeBias(float pixels, const GridTriangle& t, float z0, float z1, float z2,
                       float inverseArea) {
    const float dx1 = float(t.x[1] - t.x[0]), dy1 = float(t.y[1] - t.y[0]), dz1 = z1 - z0;
    const float dx2 = float(t.x[2] - t.x[0]), dy2 = float(t.y[2] - t.y[0]), dz2 = z2 - z0;
    const float step = std::max(std::fabs(dz1 * dy2 - dz2 * dy1), std::fabs(dx1 * dz2 - dx2 * dz1));
    return std::min(pixels * step * float(kSubPixels) * inverseArea, kMaxSlopeBias);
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

} // namespace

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

// The one-pixel points of [first, first + 4k) four at a time, with no clip planes: the scalar
// road's operations in its order (so the same values), handing keep(i, px, py, z) the points
// whose truncated pixel lies in the frame. Returns where the points left over begin.
template <class Keep>
uint32_t pixelPointsByFour(const float* positions, uint32_t first, uint32_t e, const float m[16],
                           float fw, float fh, float hs, int width, int height, Keep&& keep) {
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    const __m128 vw = _mm_set1_ps(fw), vh = _mm_set1_ps(fh), vs = _mm_set1_ps(hs);
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i limX = _mm_set1_epi32(width), limY = _mm_set1_epi32(height);
    __m128 r[16];
    for (int k = 0; k < 16; ++k)
        r[k] = _mm_set1_ps(m[k]);
    auto row = [&](int k, __m128 x, __m128 y, __m128 z) { return dot4(r + k, x, y, z, true); };
    uint32_t i = first;
    for (; i + 4 <= e; i += 4) {
        __m128 x, y, z;
        loadXyz4(positions + 3 * size_t(i), x, y, z);
        const __m128 cw = row(12, x, y, z), cz = row(8, x, y, z);
        // Behind the near plane or the eye: out (a NaN stays in, as in the scalar test).
        const __m128 out =
            _mm_or_ps(_mm_cmplt_ps(cz, _mm_sub_ps(zero, cw)), _mm_cmple_ps(cw, zero));
        const __m128 iw = _mm_div_ps(_mm_set1_ps(1.0f), cw);
        const __m128 sx =
            _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(row(0, x, y, z), iw), half), half), vw);
        const __m128 sy =
            _mm_mul_ps(_mm_sub_ps(half, _mm_mul_ps(_mm_mul_ps(row(4, x, y, z), iw), half)), vh);
        const __m128 seen = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(_mm_add_ps(sx, vs), zero),
                                                  _mm_cmplt_ps(_mm_sub_ps(sx, vs), vw)),
                                       _mm_and_ps(_mm_cmpge_ps(_mm_add_ps(sy, vs), zero),
                                                  _mm_cmplt_ps(_mm_sub_ps(sy, vs), vh)));
        const __m128i px = _mm_cvttps_epi32(sx), py = _mm_cvttps_epi32(sy);
        const __m128i inX =
            _mm_andnot_si128(_mm_cmplt_epi32(px, _mm_setzero_si128()), _mm_cmplt_epi32(px, limX));
        const __m128i inY =
            _mm_andnot_si128(_mm_cmplt_epi32(py, _mm_setzero_si128()), _mm_cmplt_epi32(py, limY));
        const __m128i take = _mm_and_si128(
            _mm_and_si128(_mm_castps_si128(_mm_andnot_ps(out, seen)), _mm_and_si128(inX, inY)),
            ones);
        int mask = _mm_movemask_ps(_mm_castsi128_ps(take));
        if (!mask)
            continue;
        alignas(16) int32_t xs[4], ys[4];
        alignas(16) float zs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), px);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), py);
        _mm_store_ps(zs, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(cz, iw), half), half));
        for (int k = 0; k < 4; ++k)
            if (mask & (1 << k))
                keep(i + uint32_t(k), xs[k], ys[k], zs[k]);
    }
    return i;
}

// The light verticesByFour shades with: the normal matrix, the direction towards the light and
// the ambient and diffuse shares (white).
struct Light4 {
    const float* normalMat;
    const float* light;
    float ambient, diffuse;
};

// The vertex stage of [first, first + 4k) four at a time, with no clip planes: the scalar
// road's operations in its order, so the same screen vertices, colours and outcodes; lit when
// `normals` is given. Returns where the vertices left over begin.
uint32_t verticesByFour(const float* pos, uint32_t first, uint32_t e, const float m[16], float fw,
                        float fh, const uint32_t* colors, uint32_t color, const float* normals,
                        const Light4& light, SVert* out, uint32_t* outcodes) {
    __m128 r[16], nm[9], l[3];
    for (int k = 0; k < 16; ++k)
        r[k] = _mm_set1_ps(m[k]);
    for (int k = 0; k < 9; ++k)
        nm[k] = _mm_set1_ps(light.normalMat[k]);
    for (int k = 0; k < 3; ++k)
        l[k] = _mm_set1_ps(light.light[k]);
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    const __m128 sign = _mm_set1_ps(-0.0f), guard = _mm_set1_ps(kGuard);
    const __m128 vw = _mm_set1_ps(fw), vh = _mm_set1_ps(fh), k255 = _mm_set1_ps(255.0f);
    const __m128 ambient = _mm_set1_ps(light.ambient), diffuse = _mm_set1_ps(light.diffuse);
    const __m128i byte = _mm_set1_epi32(0xff);
    auto bit = [](__m128 mask, int b) {
        return _mm_and_si128(_mm_castps_si128(mask), _mm_set1_epi32(b));
    };
    uint32_t i = first;
    for (; i + 4 <= e; i += 4) {
        __m128 x, y, z;
        loadXyz4(pos + 3 * size_t(i), x, y, z);
        const __m128 cx = dot4(r, x, y, z, true), cy = dot4(r + 4, x, y, z, true);
        const __m128 cz = dot4(r + 8, x, y, z, true), cw = dot4(r + 12, x, y, z, true);
        const __m128 gw = _mm_mul_ps(guard, cw), nw = _mm_xor_ps(gw, sign);
        const __m128 behind =
            _mm_or_ps(_mm_cmplt_ps(cz, _mm_xor_ps(cw, sign)), _mm_cmple_ps(cw, zero));
        const __m128i oc = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(bit(behind, 1), bit(_mm_cmplt_ps(cx, nw), 2)),
                         _mm_or_si128(bit(_mm_cmpgt_ps(cx, gw), 4), bit(_mm_cmplt_ps(cy, nw), 8))),
            bit(_mm_cmpgt_ps(cy, gw), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outcodes + i), oc);
        const __m128i base = colors ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i))
                                    : _mm_set1_epi32(int(color));
        __m128i c = base;
        if (normals) {
            __m128 nx, ny, nz;
            loadXyz4(normals + 3 * size_t(i), nx, ny, nz);
            const __m128 ex = dot4(nm, nx, ny, nz, false), ey = dot4(nm + 3, nx, ny, nz, false);
            const __m128 ez = dot4(nm + 6, nx, ny, nz, false);
            const __m128 len = _mm_sqrt_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), _mm_mul_ps(ez, ez)));
            const __m128 dot = _mm_andnot_ps(sign, dot4(l, ex, ey, ez, false));
            // ambient, plus the diffuse share where the normal has a length
            const __m128 some = _mm_cmpgt_ps(len, zero);
            const __m128 lit = _mm_add_ps(ambient, _mm_div_ps(_mm_mul_ps(diffuse, dot), len));
            const __m128 f = _mm_or_ps(_mm_and_ps(some, lit), _mm_andnot_ps(some, ambient));
            c = _mm_and_si128(base, _mm_set1_epi32(int(0xff000000u)));
            for (int k = 0; k < 3; ++k) {
                const __m128 ch = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(base, 8 * k), byte));
                const __m128 v = _mm_mul_ps(_mm_div_ps(ch, k255), f);
                // std::clamp(v, 0, 1), a NaN kept
                const __m128 above = _mm_cmplt_ps(one, v);
                const __m128 t =
                    _mm_andnot_ps(_mm_cmplt_ps(v, zero),
                                  _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, v)));
                const __m128i b8 =
                    _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(t, k255), half)), byte);
                c = _mm_or_si128(c, _mm_slli_epi32(b8, 8 * k));
            }
        }
        const __m128 iw = _mm_div_ps(one, cw);
        __m128 sx = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(cx, iw), half), half), vw);
        __m128 sy = _mm_mul_ps(_mm_sub_ps(half, _mm_mul_ps(_mm_mul_ps(cy, iw), half)), vh);
        __m128 sz = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(cz, iw), half), half);
        // Behind: (0, 0, 2).
        sx = _mm_andnot_ps(behind, sx);
        sy = _mm_andnot_ps(behind, sy);
        sz = _mm_or_ps(_mm_and_ps(behind, _mm_set1_ps(2.0f)), _mm_andnot_ps(behind, sz));
        __m128 cf = _mm_castsi128_ps(c);
        _MM_TRANSPOSE4_PS(sx, sy, sz, cf);
        float* o = reinterpret_cast<float*>(out + i);
        _mm_storeu_ps(o, sx);
        _mm_storeu_ps(o + 4, sy);
        _mm_storeu_ps(o + 8, sz);
        _mm_storeu_ps(o + 12, cf);
    }
    return i;
}
#endif

// A growing array of trivially copyable values that keeps its memory from frame to frame and
// leaves new elements uninitialised (every user writes them before reading).
template <class T>
struct PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);
    std::unique_ptr<T[]> p;
    size_t capacity = 0, count = 0;
    void reserve(size_t n) {
        if (n <= capacity)
            return;
        const size_t grown = std::max(n, capacity + capacity / 2);
        std::unique_ptr<T[]> q(new T[grown]);
        if (count)
            std::memcpy(q.get(), p.get(), count * sizeof(T));
        p = std::move(q);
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
            std::memcpy(p.get() + count, first, n * sizeof(T));
        count += n;
    }
    void clear() { count = 0; }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    T* data() { return p.get(); }
    const T* data() const { return p.get(); }
    T& operator[](size_t i) { return p[i]; }
    const T& operator[](size_t i) const { return p[i]; }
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
};

[[gnu::noinline]] Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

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
    std::vector<PodBuffer<uint32_t>> chunkEntries;
    std::vector<uint32_t> chunkEntryStart;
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

    bool hasEntries() const;
    PodBuffer<SVert>& verts() { return vertsFrom ? vertsFrom->ownVerts : ownVerts; }
    const PodBuffer<SVert>& verts() const { return vertsFrom ? vertsFrom->ownVerts : ownVerts; }
};

struct KvLmRasterizer::Impl {
    KvLmRasterThreadPool* pool = nullptr;
    KvLmRasterFrame* frame = nullptr;
    int width = 0;
    int height = 0;
    int bands = 0;
    RowMajor4x4 worldToClip = kIdentity4x4;
    RowMajor4x4 worldToEye = kIdentity4x4;
    RowMajor4x4 objectToWorld = kIdentity4x4;
    std::vector<std::array<double, 4>> worldPlanes;
    float light[3] = {0, 0, 1};
    float ambient = 0.3f;
    float diffuse = 0.7f;
    // The light's colours per channel; white unless tinted.
    float ambientTint[3] = {1, 1, 1};
    float diffuseTint[3] = {1, 1, 1};
    bool tinted = false;
    std::vector<std::unique_ptr<Batch>> batches;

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
        const Batch* batch = nullptr;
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
    PodBuffer<uint32_t> outcodes;
    std::vector<std::unique_ptr<Batch>> spare;

    std::unique_ptr<Batch> newBatch() {
        std::unique_ptr<Batch> b;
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
        } else {
            b = std::make_unique<Batch>();
        }
        return b;
    }
    /// A new batch of `kind` drawn in `style` (lines and points unlit), the draw prepared for it.
    std::unique_ptr<Batch> startBatch(Kind kind, const KvLmRasterStyle& style) {
        std::unique_ptr<Batch> b = newBatch();
        b->kind = kind;
        b->style = style;
        if (kind != Kind::kTriangles)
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
    CVert makeCVert(uint32_t i) const;
    /// Queues a batch with something to draw; an empty one goes back to the spares.
    void keep(std::unique_ptr<Batch> b) {
        if (!b->hasEntries() && b->pts.empty() && b->pix.empty())
            spare.push_back(std::move(b));
        else
            batches.push_back(std::move(b));
    }
    void recycle() {
        // Last first: the next frame's batches take the buffers of this frame's batches in the
        // same places, which have the sizes they need.
        for (auto b = batches.rbegin(); b != batches.rend(); ++b)
            spare.push_back(std::move(*b));
        batches.clear();
        lastStage.batch = nullptr;
        // Keep a bounded number of spares.
        if (spare.size() > 64)
            spare.erase(spare.begin(), spare.end() - 64);
    }

    void resetState() {
        worldToClip = kIdentity4x4;
        worldToEye = kIdentity4x4;
        objectToWorld = kIdentity4x4;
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
    void setSource(const KvLmRasterStyle& style, const float* pos, const float* normals,
                   const uint32_t* colors, const float* uvs);
    /// The last batch queued, when the last vertex stage made its screen vertices from the
    /// same unlit points and colours under the transform and planes prepareDraw made now.
    Batch* batchWithVertices(const float* pos, uint32_t n, const uint32_t* colors, uint32_t color);
    void vertexStage(const KvLmRasterStyle& style, const float* pos, uint32_t n,
                     const float* normals, const uint32_t* colors, const float* uvs, Batch& batch);
    uint32_t litColor(const KvLmRasterStyle& style, uint32_t base, const float* n) const;
    SVert project(const CVert& v) const;
    int clipPolygon(CVert* in, int n, CVert* out) const;
    /// Makes room for the bins of `chunks` chunks.
    void startBins(Batch& batch, uint32_t chunks) const;
    /// Sorts one chunk's binned primitives (in input order) into its bins, each entry written
    /// by emit(entry, item).
    template <class Emit>
    void placeChunk(Batch& batch, uint32_t chunk, const BinItem* items, size_t count,
                    Emit&& emit) const;
    /// The band range of the rows from ymin to ymax (pixel rows floor(ymin) .. floor(ymax));
    /// false when it misses the frame.
    [[gnu::always_inline]] bool bandRange(float ymin, float ymax, uint32_t& b0, uint32_t& b1) const;

    // The raster functions take a primitive's bin entry.
    /// Snaps the triangle of entry q for the rows y0 .. y1 - 1 (gridTriangle).
    [[gnu::always_inline]] bool snapInRows(const Batch& b, const uint32_t* q, int y0, int y1,
                                           GridTriangle& t) const {
        return gridTriangle(b.verts()[q[0]], b.verts()[q[1]], b.verts()[q[2]], width, y0, y1, t);
    }
    /// The triangle's pixels in the rows y0 .. y1 - 1 (snapped here, or given snapped to them).
    void rasterTriangle(const Batch& b, const uint32_t* q, int y0, int y1);
    void rasterTriangle(const Batch& b, const uint32_t* q, const GridTriangle& t);
    /// rasterTriangle for batches that are opaque, depth-tested and written, without pattern,
    /// texture or pick: the same pixels, written without plot's questions.
    void rasterPlainTriangle(const Batch& b, const uint32_t* q, int y0, int y1);
    void rasterPlainTriangle(const Batch& b, const uint32_t* q, const GridTriangle& t);
    /// Whether a face of Batch::backChunk drawn by rasterPlainTriangle with depth bias `bias` lies
    /// behind the depths `farthest` holds for its columns, so that it draws nothing.
    bool faceBehind(const SVert* const* v, float bias, const float* farthest) const;
    void rasterLine(const Batch& b, const uint32_t* ends, int y0, int y1);
    void rasterPlainLine(const Batch& b, const uint32_t* ends, int y0, int y1);
    /// rasterPlainLine's pixels from p to q in style s, the colour given by colorAt(t) along
    /// the line from p (t 0) to q (t 1).
    template <class ColorAt>
    void plainLine(const KvLmRasterStyle& s, const SVert& p, const SVert& q, int y0, int y1,
                   ColorAt&& colorAt);
    /// plainLine in one colour, four columns (or rows) at a time: the same pixels and depths.
    void sideLine(const KvLmRasterStyle& s, const SVert& p, const SVert& q, int y0, int y1,
                  uint32_t solid);
    /// sideLine for the n (1 .. 16) sides from ends[2 j] to ends[2 j + 1] (as many as a
    /// multiple of four), four at a time; sides more along x than y (as sideLine tells them)
    /// when XMajor, else the others.
    template <bool XMajor>
    void sixteenSides(const KvLmRasterStyle& s, const SVert* const* ends, int n, int y0, int y1,
                      uint32_t solid);
    /// The steps sideLine takes along the four sides from ends[2 j] to ends[2 j + 1], one side
    /// a lane: step k of side j at index[4 k + j] (its pixel) and depths[4 k + j], bit 4 k + j
    /// of the mask returned when it is drawn. Bit j of `four`: side j is done so, else it is
    /// left to sideLine (more than four steps, one point or ends that are not numbers).
    template <bool XMajor>
    uint32_t fourSides(const SVert* const* ends, int y0, int y1, float depthBias, int32_t* index,
                       float* depths, int& four) const;
    /// What the fill of a band with a backChunk hands on to its side pass: the ends of the
    /// sides to draw, and the entries whose sides are still to be asked whether they lie
    /// behind (those that fill nothing, and all when the farthest depths were not taken).
    struct SideList {
        std::vector<const SVert*>& ends;
        std::vector<const uint32_t*>& entries;
    };
    /// The triangles' own sides of a band (after its faces); `farthest` the band's farthest
    /// depths when taken after some of its faces, else null; `given` the sides the fill
    /// handed on, else null (all the band's entries are walked).
    void rasterSides(const Batch& b, uint32_t band, int y0, int y1, const float* farthest,
                     const SideList* given);
    /// The farthest depth of the rows y0 .. y1 - 1 in every kDepthTile columns.
    void farthestDepths(int y0, int y1, std::vector<float>& out) const;
    /// farthestDepths of the band (in this thread's scratch) when the batch has kBehindTestFrom
    /// entries or more in it, else null: fewer are drawn sooner than tested.
    const float* farthestIfMany(const Batch& b, uint32_t band, int y0, int y1,
                                uint32_t fromChunk = 0);
    /// Whether a line of rasterPlainLine lies behind the depths `farthest` holds for its
    /// columns, so that it draws nothing.
    bool lineBehind(const Batch& b, const uint32_t* ends, const float* farthest) const;
    /// lineBehind for the n points of v (a line's ends, or a triangle's corners for all its
    /// sides) drawn with depth bias `bias`.
    [[gnu::always_inline]] inline bool pointsBehind(const SVert* const* v, int n, float bias,
                                                    const float* farthest) const;
    static constexpr int kDepthTile = 8;
    /// Draws every batch's primitives of a band, in the order they were given.
    void rasterBand(uint32_t band);
    /// A points batch's runs of a band (its points sorted by band within each chunk).
    void rasterPointRuns(const Batch& b, uint32_t band, int y0, int y1);
    /// A batch's bin entries of a band, chunk by chunk, then its triangles' own sides.
    void rasterEntries(const Batch& b, uint32_t band, int y0, int y1);
    /// The entries from .. to - 1 of one chunk's bin of a band, whose rows are y0 .. y1 - 1.
    struct EntryRun {
        const uint32_t* e;
        uint32_t from, to;
        int y0, y1;
    };
    /// Triangles of a run, plain ones without plot; `handOn`: sides to the side pass.
    void rasterFaces(const Batch& b, EntryRun r, bool plain, bool handOn, Scratch& sc);
    /// Back faces of a run of Batch::backChunk on, passed over where they lie behind
    /// `farthest` (when taken).
    void rasterBackFaces(const Batch& b, EntryRun r, const float* farthest, bool handOn,
                         Scratch& sc);
    /// Lines of a run, plain ones without plot and passed over behind `farthest` (when taken).
    void rasterLines(const Batch& b, EntryRun r, bool plain, const float* farthest);
    void rasterPoint(const Batch& b, uint32_t prim, int y0, int y1);
    void rasterPointAt(const Batch& b, const SVert& v, uint32_t prim, int y0, int y1);
    void rasterPixelRun(const Batch& b, uint32_t from, uint32_t to);
    inline void plot(const KvLmRasterStyle& s, int x, int y, float z, uint32_t c, float alpha,
                     uint32_t sub);
};

KvLmRasterizer::KvLmRasterizer(KvLmRasterThreadPool* pool)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->pool = pool ? pool : &KvLmRasterThreadPool::shared();
    m_impl->resetState();
}

KvLmRasterizer::~KvLmRasterizer() = default;

void KvLmRasterizer::begin(KvLmRasterFrame& frame) {
    Impl& d = *m_impl;
    d.frame = &frame;
    d.width = frame.width();
    d.height = frame.height();
    d.bands = (d.height + kBandHeight - 1) / kBandHeight;
    d.recycle();
    d.resetState();
}

void KvLmRasterizer::setCamera(const double worldToClip[16], const double worldToEye[16]) {
    std::copy(worldToClip, worldToClip + 16, m_impl->worldToClip.begin());
    std::copy(worldToEye, worldToEye + 16, m_impl->worldToEye.begin());
}

void KvLmRasterizer::setModelTransform(const double objectToWorld[16]) {
    std::copy(objectToWorld, objectToWorld + 16, m_impl->objectToWorld.begin());
}

void KvLmRasterizer::setClipPlanes(const double* planes, int count) {
    m_impl->worldPlanes.clear();
    for (int i = 0; i < count && i < kMaxClipPlanes; ++i) {
        m_impl->worldPlanes.push_back(
            {planes[4 * i], planes[4 * i + 1], planes[4 * i + 2], planes[4 * i + 3]});
    }
}

void KvLmRasterizer::setLight(const double direction[3], float ambient, float diffuse) {
    for (int i = 0; i < 3; ++i)
        m_impl->light[i] = float(direction[i]);
    m_impl->normalizeLight();
    m_impl->ambient = ambient;
    m_impl->diffuse = diffuse;
}

void KvLmRasterizer::setLightColors(const float ambient[3], const float diffuse[3]) {
    Impl& d = *m_impl;
    d.tinted = false;
    for (int k = 0; k < 3; ++k) {
        d.ambientTint[k] = std::isfinite(ambient[k]) ? std::max(ambient[k], 0.0f) : 1.0f;
        d.diffuseTint[k] = std::isfinite(diffuse[k]) ? std::max(diffuse[k], 0.0f) : 1.0f;
        d.tinted = d.tinted || d.ambientTint[k] != 1.0f || d.diffuseTint[k] != 1.0f;
    }
}

void KvLmRasterizer::Impl::prepareDraw(const KvLmRasterStyle& style) {
    const RowMajor4x4 oc = product(worldToClip, objectToWorld);
    for (int i = 0; i < 16; ++i)
        objToClip[i] = float(oc[i]);
    // Normals go to eye space by the inverse transpose of the linear part.
    const RowMajor4x4 oe = product(worldToEye, objectToWorld);
    double a[9] = {oe[0], oe[1], oe[2], oe[4], oe[5], oe[6], oe[8], oe[9], oe[10]};
    double c[9] = {a[4] * a[8] - a[5] * a[7], a[5] * a[6] - a[3] * a[8], a[3] * a[7] - a[4] * a[6],
                   a[2] * a[7] - a[1] * a[8], a[0] * a[8] - a[2] * a[6], a[1] * a[6] - a[0] * a[7],
                   a[1] * a[5] - a[2] * a[4], a[2] * a[3] - a[0] * a[5], a[0] * a[4] - a[1] * a[3]};
    // The cofactor matrix is the inverse transpose up to the determinant's factor; only its
    // sign matters because normals are normalised afterwards.
    double det = a[0] * c[0] + a[1] * c[1] + a[2] * c[2];
    double sgn = det < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 9; ++i)
        normalMat[i] = float(c[i] * sgn);
    // World planes to object space: plane · (M p) = (plane · M) p.
    planeCount = style.clipped ? int(worldPlanes.size()) : 0;
    for (int k = 0; k < planeCount; ++k) {
        const auto& w = worldPlanes[k];
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int i = 0; i < 4; ++i)
                s += w[i] * objectToWorld[i * 4 + j];
            objPlanes[k][j] = float(s);
        }
    }
}

uint32_t KvLmRasterizer::Impl::litColor(const KvLmRasterStyle& style, uint32_t base,
                                        const float* n) const {
    if (style.shading == KvLmRasterShading::kUnlit)
        return base;
    float ex = normalMat[0] * n[0] + normalMat[1] * n[1] + normalMat[2] * n[2];
    float ey = normalMat[3] * n[0] + normalMat[4] * n[1] + normalMat[5] * n[2];
    float ez = normalMat[6] * n[0] + normalMat[7] * n[1] + normalMat[8] * n[2];
    float len = std::sqrt(ex * ex + ey * ey + ez * ez);
    const float dot = std::fabs(ex * light[0] + ey * light[1] + ez * light[2]);
    if (!tinted) {
        float f = ambient;
        if (len > 0)
            f += diffuse * dot / len;
        return scaleColor(base, f);
    }
    const float facing = len > 0 ? dot / len : 0.0f;
    uint32_t out = base & 0xff000000u;
    for (int k = 0; k < 3; ++k) {
        const float f = ambient * ambientTint[k] + diffuse * diffuseTint[k] * facing;
        out |= uint32_t(toByte(float((base >> (8 * k)) & 0xff) / 255.0f * f)) << (8 * k);
    }
    return out;
}

SVert KvLmRasterizer::Impl::project(const CVert& v) const {
    float iw = 1.0f / v.p[3];
    SVert s;
    s.x = (v.p[0] * iw * 0.5f + 0.5f) * float(width);
    s.y = (0.5f - v.p[1] * iw * 0.5f) * float(height);
    s.z = v.p[2] * iw * 0.5f + 0.5f;
    s.c =
        kvLmRasterRgba(toByte(v.rgba[0]), toByte(v.rgba[1]), toByte(v.rgba[2]), toByte(v.rgba[3]));
    return s;
}

namespace {
inline float planeDistance(const CVert& v, int plane, int planeCount) {
    (void)planeCount;
    const float w = v.p[3];
    switch (plane) {
    case 0:
        return v.p[2] + w;
    case 1:
        return v.p[0] + kGuard * w;
    case 2:
        return kGuard * w - v.p[0];
    case 3:
        return v.p[1] + kGuard * w;
    case 4:
        return kGuard * w - v.p[1];
    default:
        return v.d[plane - kFixedPlanes];
    }
}

inline CVert lerp(const CVert& a, const CVert& b, float t) {
    CVert r;
    for (int i = 0; i < 4; ++i) {
        r.p[i] = a.p[i] + (b.p[i] - a.p[i]) * t;
        r.rgba[i] = a.rgba[i] + (b.rgba[i] - a.rgba[i]) * t;
    }
    for (int i = 0; i < KvLmRasterizer::kMaxClipPlanes; ++i)
        r.d[i] = a.d[i] + (b.d[i] - a.d[i]) * t;
    r.uv[0] = a.uv[0] + (b.uv[0] - a.uv[0]) * t;
    r.uv[1] = a.uv[1] + (b.uv[1] - a.uv[1]) * t;
    return r;
}
} // namespace

// Sutherland-Hodgman in clip space against the near plane, the guard band and the user
// planes. in and out hold up to 3 + planes vertices; returns the vertex count left in out.
int KvLmRasterizer::Impl::clipPolygon(CVert* in, int n, CVert* out) const {
    CVert bufA[16], bufB[16];
    CVert* src = bufA;
    CVert* dst = bufB;
    std::copy(in, in + n, src);
    const int planes = kFixedPlanes + planeCount;
    for (int p = 0; p < planes && n > 0; ++p) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const CVert& a = src[i];
            const CVert& b = src[(i + 1) % n];
            float da = planeDistance(a, p, planeCount);
            float db = planeDistance(b, p, planeCount);
            if (da >= 0)
                dst[m++] = a;
            // The new corner from the end inside the plane: the neighbour that shares the side
            // (and walks it the other way) finds the same point to the last bit.
            if ((da >= 0) != (db >= 0))
                dst[m++] = da >= 0 ? lerp(a, b, da / (da - db)) : lerp(b, a, db / (db - da));
        }
        n = m;
        std::swap(src, dst);
    }
    // A vertex exactly on the near plane has w possibly 0 in degenerate projections.
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (src[i].p[3] > 0)
            out[m++] = src[i];
    return m;
}

CVert KvLmRasterizer::Impl::makeCVert(uint32_t i) const {
    const float x = srcPos[3 * i], y = srcPos[3 * i + 1], z = srcPos[3 * i + 2];
    CVert v;
    const float* M = objToClip;
    for (int r = 0; r < 4; ++r)
        v.p[r] = M[4 * r] * x + M[4 * r + 1] * y + M[4 * r + 2] * z + M[4 * r + 3];
    for (int k = 0; k < kMaxClipPlanes; ++k) {
        v.d[k] = k < planeCount ? objPlanes[k][0] * x + objPlanes[k][1] * y + objPlanes[k][2] * z +
                                      objPlanes[k][3]
                                : 0.0f;
    }
    uint32_t base = srcColors ? srcColors[i] : srcColor;
    if (srcGouraud)
        base = litColor(srcStyle, base, srcNormals + 3 * i);
    v.rgba[0] = float(base & 0xff) / 255.0f;
    v.rgba[1] = float((base >> 8) & 0xff) / 255.0f;
    v.rgba[2] = float((base >> 16) & 0xff) / 255.0f;
    v.rgba[3] = float(base >> 24) / 255.0f;
    v.uv[0] = srcUvs ? srcUvs[2 * i] : 0.0f;
    v.uv[1] = srcUvs ? srcUvs[2 * i + 1] : 0.0f;
    return v;
}

void KvLmRasterizer::Impl::setSource(const KvLmRasterStyle& style, const float* pos,
                                     const float* normals, const uint32_t* colors,
                                     const float* uvs) {
    srcPos = pos;
    srcNormals = normals;
    srcColors = colors;
    srcUvs = uvs;
    srcColor = style.color;
    srcStyle = style;
    srcGouraud = style.shading == KvLmRasterShading::kGouraud && normals;
}

Batch* KvLmRasterizer::Impl::batchWithVertices(const float* pos, uint32_t n, const uint32_t* colors,
                                               uint32_t color) {
    const VertexSource& v = lastStage;
    if (!v.batch || batches.empty() || batches.back().get() != v.batch || !v.plain ||
        v.pos != pos || v.count != n || v.colors != colors || (!colors && v.color != color) ||
        v.planeCount != planeCount || std::memcmp(v.objToClip, objToClip, sizeof objToClip) != 0 ||
        std::memcmp(v.planes, objPlanes, sizeof(float) * 4 * size_t(planeCount)) != 0)
        return nullptr;
    return batches.back().get();
}

void KvLmRasterizer::Impl::vertexStage(const KvLmRasterStyle& style, const float* pos, uint32_t n,
                                       const float* normals, const uint32_t* colors,
                                       const float* uvs, Batch& batch) {
    setSource(style, pos, normals, colors, uvs);
    lastStage.batch = &batch;
    lastStage.pos = pos;
    lastStage.count = n;
    lastStage.colors = colors;
    lastStage.color = style.color;
    lastStage.plain = !srcGouraud && !uvs;
    std::copy(objToClip, objToClip + 16, lastStage.objToClip);
    lastStage.planeCount = planeCount;
    for (int k = 0; k < planeCount; ++k)
        std::copy(objPlanes[k], objPlanes[k] + 4, lastStage.planes[k]);
    outcodes.resize(n);
    batch.ownVerts.resize(n);
    if (uvs)
        batch.uv.assign(uvs, uvs + 2 * size_t(n));
    const uint32_t chunk = 32768;
    const uint32_t chunks = (n + chunk - 1) / chunk;
    auto work = [&](uint32_t ci) {
        uint32_t e = std::min(n, (ci + 1) * chunk);
        const float* M = objToClip;
        const float w_ = float(width), h_ = float(height);
        SVert* out = batch.ownVerts.data();
        uint32_t i = ci * chunk;
#if defined(__SSE2__)
        if (planeCount == 0 && !(srcGouraud && tinted)) {
            const Light4 l{normalMat, light, ambient, diffuse};
            i = verticesByFour(pos, i, e, M, w_, h_, colors, style.color,
                               srcGouraud ? normals : nullptr, l, out, outcodes.data());
        }
#endif
        for (; i < e; ++i) {
            const float x = pos[3 * i], y = pos[3 * i + 1], z = pos[3 * i + 2];
            const float cx = M[0] * x + M[1] * y + M[2] * z + M[3];
            const float cy = M[4] * x + M[5] * y + M[6] * z + M[7];
            const float cz = M[8] * x + M[9] * y + M[10] * z + M[11];
            const float cw = M[12] * x + M[13] * y + M[14] * z + M[15];
            uint32_t oc = 0;
            if (cz < -cw || cw <= 0)
                oc |= 1;
            if (cx < -kGuard * cw)
                oc |= 2;
            if (cx > kGuard * cw)
                oc |= 4;
            if (cy < -kGuard * cw)
                oc |= 8;
            if (cy > kGuard * cw)
                oc |= 16;
            for (int k = 0; k < planeCount; ++k)
                if (objPlanes[k][0] * x + objPlanes[k][1] * y + objPlanes[k][2] * z +
                        objPlanes[k][3] <
                    0)
                    oc |= 32u << k;
            outcodes[i] = oc;
            uint32_t c = colors ? colors[i] : style.color;
            if (srcGouraud)
                c = litColor(style, c, normals + 3 * i);
            if ((oc & 1) == 0) {
                const float iw = 1.0f / cw;
                out[i] = SVert{(cx * iw * 0.5f + 0.5f) * w_, (0.5f - cy * iw * 0.5f) * h_,
                               cz * iw * 0.5f + 0.5f, c};
            } else {
                out[i] = SVert{0, 0, 2, c};
            }
        }
    };
    forChunks(chunks, work);
}

bool Batch::hasEntries() const {
    for (uint32_t c = 0; c < entryChunks; ++c)
        if (!chunkEntries[c].empty())
            return true;
    return false;
}

void KvLmRasterizer::Impl::startBins(Batch& batch, uint32_t chunks) const {
    batch.entryChunks = chunks;
    if (batch.chunkEntries.size() < chunks)
        batch.chunkEntries.resize(chunks);
    for (uint32_t c = 0; c < chunks; ++c)
        batch.chunkEntries[c].clear();
    batch.chunkEntryStart.assign(size_t(chunks) * (bands + 1), 0);
}

template <class Emit>
void KvLmRasterizer::Impl::placeChunk(Batch& batch, uint32_t chunk, const BinItem* items,
                                      size_t count, Emit&& emit) const {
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
    PodBuffer<uint32_t>& out = batch.chunkEntries[chunk];
    out.resize(size_t(total) * words);
    std::vector<uint32_t>& at = scratch().at;
    at.assign(start, start + bands);
    uint32_t* entries = out.data();
    for (size_t k = 0; k < count; ++k) {
        const BinItem it = items[k];
        for (uint32_t band = it.b0; band <= it.b1; ++band)
            emit(entries + words * at[band]++, it);
    }
}

inline bool KvLmRasterizer::Impl::bandRange(float ymin, float ymax, uint32_t& b0,
                                            uint32_t& b1) const {
    int r0 = std::max(0, floorToInt(ymin));
    int r1 = std::min(height - 1, floorToInt(ymax));
    if (r1 < r0)
        return false;
    b0 = uint32_t(r0 / kBandHeight);
    b1 = uint32_t(std::min(bands - 1, r1 / kBandHeight));
    return true;
}

namespace {

// Narrows the columns xs .. xe of a line from a to c, more along x than y (a.x < c.x), to
// those whose row can lie within the rows y0 .. y1 - 1 (a column to spare each way).
inline void bandColumns(const SVert& a, const SVert& c, int y0, int y1, int& xs, int& xe) {
    const float slope = (c.y - a.y) / (c.x - a.x);
    if (slope == 0)
        return;
    const float xa = a.x + ((float(y0) - 1.0f) - a.y) / slope;
    const float xb = a.x + ((float(y1) + 1.0f) - a.y) / slope;
    xs = std::max(xs, floorToInt(std::min(xa, xb)) - 1);
    xe = std::min(xe, ceilToInt(std::max(xa, xb)) + 1);
}

} // namespace

namespace {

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

// The sides of the triangles that draw them (what drawTriangleSides asks for beyond the faces).
struct SideRequest {
    const KvLmRasterStyle* faces; // null: the sides alone
    KvLmRasterStyle edges;
    const uint8_t* owned;
    std::vector<uint32_t> loose; // sides left to drawLines, as vertex index pairs
};

} // namespace

namespace {

// The normal of triangle i0, i1, i2 of `positions`, not normalised.
inline void faceNormal(const float* positions, uint32_t i0, uint32_t i1, uint32_t i2, float n[3]) {
    const float* p0 = positions + 3 * i0;
    const float* p1 = positions + 3 * i1;
    const float* p2 = positions + 3 * i2;
    const float ux = p1[0] - p0[0], uy = p1[1] - p0[1], uz = p1[2] - p0[2];
    const float vx = p2[0] - p0[0], vy = p2[1] - p0[1], vz = p2[2] - p0[2];
    n[0] = uy * vz - uz * vy;
    n[1] = uz * vx - ux * vz;
    n[2] = ux * vy - uy * vx;
}

// Gouraud without normals: the face normals summed at the vertices, in `own`.
const float* averagedNormals(const KvLmRasterMesh& mesh, std::vector<float>& own) {
    const uint32_t nv = mesh.vertexCount;
    own.assign(size_t(nv) * 3, 0.0f);
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const uint32_t i0 = mesh.indices[3 * t], i1 = mesh.indices[3 * t + 1],
                       i2 = mesh.indices[3 * t + 2];
        if (i0 >= nv || i1 >= nv || i2 >= nv)
            continue;
        float n[3];
        faceNormal(mesh.positions, i0, i1, i2, n);
        for (uint32_t i : {i0, i1, i2})
            for (int k = 0; k < 3; ++k)
                own[3 * i + k] += n[k];
    }
    return own.data();
}

// The binning of a batch of triangles whose vertex stage is done: the layout of its entries,
// the triangles of each chunk of the input sorted into the chunk's bins, and those that cross a
// plane clipped into pieces binned after them.
class TriangleBins {
public:
    using Impl = KvLmRasterizer::Impl;
    static constexpr uint32_t kChunk = 16384;

    TriangleBins(Impl& d, Batch& b, const KvLmRasterStyle& style, const KvLmRasterMesh& mesh,
                 const float* normals, SideRequest* sides);
    /// Bins the triangles of input chunk ci, keeping those that cross a plane for clipAll.
    void binChunk(uint32_t ci);
    /// Clips the triangles that cross a plane (one thread) and bins their pieces in the chunk
    /// after the others: primitives nt, nt + 1, ... (for the per-primitive colours and
    /// sub-items).
    void clipAll();
    /// The sides of the triangles that cross a plane go to the request's lines.
    void passLooseSides();

    const uint32_t chunks;

private:
    // A binned triangle's entry (binned triangles have good indices).
    void emit(uint32_t* q, const BinItem& it) const {
        const uint32_t* v = m_mesh.indices + 3 * size_t(it.prim);
        q[0] = v[0];
        q[1] = v[1];
        q[2] = v[2];
        if (m_primWord)
            q[3] = it.prim;
        if (m_sides)
            q[m_sideWord] = it.aux;
    }
    // The colour of triangle t when the batch has one per triangle.
    uint32_t primColor(uint32_t t, uint32_t i0, uint32_t i1, uint32_t i2) const {
        uint32_t base = m_mesh.triangleColors ? m_mesh.triangleColors[t] : m_style.color;
        if (m_flat) {
            float n[3];
            faceNormal(m_mesh.positions, i0, i1, i2, n);
            base = m_d.litColor(m_style, base, n);
        }
        return base;
    }

    Impl& m_d;
    Batch& m_b;
    const KvLmRasterStyle& m_style;
    const KvLmRasterMesh& m_mesh;
    SideRequest* const m_sides;
    const uint32_t m_nv, m_nt;
    const bool m_pick, m_flat, m_perPrimColor;
    // Entries: the three corners, the triangle's index when something is looked up by it, and
    // the word of sides.
    const bool m_primWord;
    size_t m_sideWord = 0;
    // Faces of depth alone, filled with one test: those facing away go last.
    bool m_backLast = false;
    std::vector<std::vector<uint32_t>> m_toClip;
    // Sides of the triangles that cross a plane, per chunk: drawn as lines after the batch.
    std::vector<std::vector<uint32_t>> m_looseSides;
    float m_sideSlack = 0;
};

TriangleBins::TriangleBins(Impl& d, Batch& b, const KvLmRasterStyle& style,
                           const KvLmRasterMesh& mesh, const float* normals, SideRequest* sides)
    : chunks((mesh.triangleCount + kChunk - 1) / kChunk)
    , m_d(d)
    , m_b(b)
    , m_style(style)
    , m_mesh(mesh)
    , m_sides(sides)
    , m_nv(mesh.vertexCount)
    , m_nt(mesh.triangleCount)
    , m_pick(d.frame->hasPick() && style.pickId != 0)
    , m_flat(style.shading == KvLmRasterShading::kFlat ||
             (style.shading == KvLmRasterShading::kGouraud && !normals))
    , m_perPrimColor(m_flat || mesh.triangleColors)
    , m_primWord(m_perPrimColor || m_pick) {
    b.entryWords = (m_primWord ? 4 : 3) + (sides ? 1 : 0);
    m_sideWord = b.entryWords - 1;
    if (m_perPrimColor)
        b.primColor.resize(m_nt);
    if (m_pick)
        b.primSub.resize(m_nt);
    m_backLast = b.fillFaces && !style.colorWrite && style.depthTest && style.depthWrite &&
                 !style.depthHidden && style.opacity >= 1.0f && !style.stipple &&
                 !style.fillBackFaces && !m_pick;
    // One more chunk for the pieces of the triangles that cross a plane, then the faces that
    // go last.
    d.startBins(b, chunks + 1 + (m_backLast ? chunks : 0));
    if (m_backLast)
        b.backChunk = chunks + 1;
    m_toClip.resize(chunks);
    m_looseSides.resize(sides ? chunks : 0);
    m_sideSlack = 0x1p-20f * (0.5f * kGuard + 0.5f) * float(d.height);
}

void TriangleBins::binChunk(uint32_t ci) {
    Impl& d = m_d;
    Batch& b = m_b;
    const KvLmRasterStyle& style = m_style;
    const KvLmRasterMesh& mesh = m_mesh;
    const uint32_t nv = m_nv;
    const uint32_t e = std::min(m_nt, (ci + 1) * kChunk);
    Scratch& sc = scratch();
    std::vector<BinItem>& items = sc.items;
    std::vector<BinItem>& backItems = sc.backItems;
    items.clear();
    backItems.clear();
    for (uint32_t t = ci * kChunk; t < e; ++t) {
        uint32_t i0 = mesh.indices[3 * t], i1 = mesh.indices[3 * t + 1],
                 i2 = mesh.indices[3 * t + 2];
        uint32_t own = m_sides ? m_sides->owned[t] & kSides : 0;
        if (i0 >= nv || i1 >= nv || i2 >= nv) {
            i0 = i1 = i2 = 0; // a bad index draws nothing
            own = 0;
        }
        if (m_pick)
            b.primSub[t] = mesh.triangleSub ? mesh.triangleSub[t] : t;
        if (m_perPrimColor)
            b.primColor[t] = primColor(t, i0, i1, i2);
        uint32_t o0 = d.outcodes[i0], o1 = d.outcodes[i1], o2 = d.outcodes[i2];
        // (A plane that all corners lie beyond has both ends of every side beyond it.)
        if (o0 & o1 & o2)
            continue;
        if (o0 | o1 | o2) {
            if (b.fillFaces)
                m_toClip[ci].push_back(t);
            const uint32_t v[3] = {i0, i1, i2};
            for (int k = 0; k < 3; ++k)
                if (own & (1u << k))
                    m_looseSides[ci].insert(m_looseSides[ci].end(), {v[k], v[(k + 1) % 3]});
            continue;
        }
        const SVert& a = b.verts()[i0];
        const SVert& bb = b.verts()[i1];
        const SVert& c = b.verts()[i2];
        uint32_t b0 = 0, b1 = 0;
        GridTriangle g;
        const bool fill = b.fillFaces && gridTriangle(a, bb, c, d.width, 0, d.height, g) &&
                          !(style.cullBack && g.area > 0);
        if (fill) {
            b0 = uint32_t(g.minY / KvLmRasterizer::kBandHeight);
            b1 = uint32_t(g.maxY / KvLmRasterizer::kBandHeight);
        }
        // The rows the sides draw in: those of their ends, give or take the rounding of the
        // steps along them (a few units in the last place of the coordinate, which the guard
        // band bounds). They hold the rows whose centres the face covers.
        if (own && !d.bandRange(std::min({a.y, bb.y, c.y}) - m_sideSlack,
                                std::max({a.y, bb.y, c.y}) + m_sideSlack, b0, b1))
            own = 0;
        if (fill || own)
            (m_backLast && fill && g.area > 0 ? backItems : items)
                .push_back(BinItem{t, b0, b1, own | (fill ? 0 : kNoFill)});
    }
    auto emitEntry = [this](uint32_t* q, const BinItem& it) { emit(q, it); };
    d.placeChunk(b, ci, items.data(), items.size(), emitEntry);
    if (m_backLast)
        d.placeChunk(b, b.backChunk + ci, backItems.data(), backItems.size(), emitEntry);
}

void TriangleBins::clipAll() {
    Impl& d = m_d;
    Batch& b = m_b;
    std::vector<BinItem> extra;
    std::vector<uint32_t> pieces;
    for (uint32_t ci = 0; ci < chunks; ++ci) {
        for (uint32_t t : m_toClip[ci]) {
            const uint32_t* v = m_mesh.indices + 3 * size_t(t);
            CVert in[3] = {d.makeCVert(v[0]), d.makeCVert(v[1]), d.makeCVert(v[2])};
            CVert out[16];
            int n = d.clipPolygon(in, 3, out);
            if (n < 3)
                continue;
            uint32_t first = uint32_t(b.verts().size());
            for (int i = 0; i < n; ++i) {
                b.verts().push_back(d.project(out[i]));
                if (!b.uv.empty()) {
                    b.uv.push_back(out[i].uv[0]);
                    b.uv.push_back(out[i].uv[1]);
                }
            }
            for (int i = 1; i + 1 < n; ++i) {
                const uint32_t prim = m_nt + uint32_t(pieces.size() / 3);
                pieces.insert(pieces.end(), {first, first + i, first + i + 1});
                if (m_perPrimColor)
                    b.primColor.push_back(b.primColor[t]);
                if (m_pick)
                    b.primSub.push_back(b.primSub[t]);
                const SVert& a = b.verts()[first];
                const SVert& bb = b.verts()[first + i];
                const SVert& c = b.verts()[first + i + 1];
                GridTriangle g;
                if (gridTriangle(a, bb, c, d.width, 0, d.height, g) &&
                    !(m_style.cullBack && g.area > 0))
                    extra.push_back(BinItem{prim, uint32_t(g.minY / KvLmRasterizer::kBandHeight),
                                            uint32_t(g.maxY / KvLmRasterizer::kBandHeight), 0});
            }
        }
    }
    d.placeChunk(b, chunks, extra.data(), extra.size(), [&](uint32_t* q, const BinItem& it) {
        std::copy_n(&pieces[3 * size_t(it.prim - m_nt)], 3, q);
        if (m_primWord)
            q[3] = it.prim;
        if (m_sides)
            q[m_sideWord] = 0;
    });
}

void TriangleBins::passLooseSides() {
    for (const std::vector<uint32_t>& l : m_looseSides)
        m_sides->loose.insert(m_sides->loose.end(), l.begin(), l.end());
}

} // namespace

// drawTriangles, and the sides `sides` asks for when given (style then is the faces' style, or
// the sides' own when there are no faces).
static void trianglesInto(KvLmRasterizer::Impl& d, const KvLmRasterStyle& style,
                          const KvLmRasterMesh& mesh, SideRequest* sides) {
    if (!d.frame || d.bands == 0 || !mesh.positions || !mesh.indices || mesh.triangleCount == 0 ||
        mesh.vertexCount == 0 || style.opacity <= 0.0f || mesh.triangleCount > kMaxBatchPrims / 3)
        return;
    auto batch = d.startBatch(Kind::kTriangles, style);
    Batch& b = *batch;
    if (sides) {
        b.sides = true;
        b.fillFaces = sides->faces != nullptr;
        b.sideStyle = sides->edges;
    }
    std::vector<float> ownNormals;
    const float* normals = style.shading == KvLmRasterShading::kGouraud && !mesh.normals
                               ? averagedNormals(mesh, ownNormals)
                               : mesh.normals;
    d.vertexStage(style, mesh.positions, mesh.vertexCount, normals, mesh.vertexColors, mesh.uvs, b);
    TriangleBins bins(d, b, style, mesh, normals, sides);
    d.forChunks(bins.chunks, [&](uint32_t ci) { bins.binChunk(ci); });
    bins.clipAll();
    d.keep(std::move(batch));
    bins.passLooseSides();
}

void KvLmRasterizer::drawTriangles(const KvLmRasterStyle& style, const KvLmRasterMesh& mesh) {
    trianglesInto(*m_impl, style, mesh, nullptr);
}

void KvLmRasterizer::drawTriangleSides(const KvLmRasterStyle* faces, const KvLmRasterMesh& mesh,
                                       const KvLmRasterStyle& edges, const uint8_t* ownedSides) {
    Impl& d = *m_impl;
    if (!ownedSides) {
        if (faces)
            drawTriangles(*faces, mesh);
        return;
    }
    if (!d.frame || d.bands == 0 || !mesh.positions || !mesh.indices || mesh.triangleCount == 0 ||
        mesh.vertexCount == 0)
        return;
    if (faces && faces->opacity <= 0.0f)
        faces = nullptr;
    // The bins serve lines that plot nothing but colour and depth, of one colour, cut by the
    // same planes as the faces.
    const bool plain = !edges.stipple && std::lround(edges.lineWidth) <= 1 &&
                       edges.opacity >= 1.0f && edges.depthTest && !edges.depthHidden &&
                       edges.colorWrite && !(edges.pickId && d.frame->hasPick()) &&
                       (!faces || faces->clipped == edges.clipped) &&
                       mesh.triangleCount <= kMaxBatchPrims / 3;
    SideRequest request{faces, edges, ownedSides, {}};
    if (plain) {
        KvLmRasterStyle alone = edges;
        alone.shading = KvLmRasterShading::kUnlit;
        alone.cullBack = false;
        alone.fillBackFaces = false;
        alone.pickId = 0;
        trianglesInto(d, faces ? *faces : alone, mesh, &request);
    } else {
        if (faces)
            trianglesInto(d, *faces, mesh, nullptr);
        const uint32_t nv = mesh.vertexCount;
        for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
            const uint32_t* v = mesh.indices + 3 * size_t(t);
            if (v[0] >= nv || v[1] >= nv || v[2] >= nv)
                continue;
            for (int k = 0; k < 3; ++k)
                if (ownedSides[t] & (1u << k))
                    request.loose.insert(request.loose.end(), {v[k], v[(k + 1) % 3]});
        }
    }
    if (!request.loose.empty())
        drawLines(edges, mesh.positions, mesh.vertexCount, request.loose.data(),
                  uint32_t(request.loose.size() / 2));
}

void KvLmRasterizer::drawTexturedTriangles(const KvLmRasterStyle& style, const KvLmRasterMesh& mesh,
                                           std::shared_ptr<const KvLmRasterTexture> texture) {
    if (!texture || !mesh.uvs || texture->width <= 0 || texture->height <= 0 ||
        texture->rgba.size() < size_t(texture->width) * size_t(texture->height))
        return;
    KvLmRasterStyle s = style;
    s.shading = KvLmRasterShading::kUnlit;
    size_t before = m_impl->batches.size();
    drawTriangles(s, mesh);
    if (m_impl->batches.size() > before)
        m_impl->batches.back()->texture = std::move(texture);
}

void KvLmRasterizer::drawLines(const KvLmRasterStyle& style, const float* positions,
                               uint32_t vertexCount, const uint32_t* indices, uint32_t segmentCount,
                               const uint32_t* colors) {
    Impl& d = *m_impl;
    if (!d.frame || d.bands == 0 || !positions || !indices || segmentCount == 0 ||
        vertexCount == 0 || style.opacity <= 0.0f || segmentCount > kMaxBatchPrims / 2)
        return;
    auto batch = d.startBatch(Kind::kLines, style);
    Batch& b = *batch;
    // The edges of the triangles just drawn (hidden-line frames): their screen vertices.
    if (Batch* from = d.batchWithVertices(positions, vertexCount, colors, style.color)) {
        b.vertsFrom = from;
        d.setSource(b.style, positions, nullptr, colors, nullptr);
    } else {
        d.vertexStage(b.style, positions, vertexCount, nullptr, colors, nullptr, b);
    }
    const bool pick = d.frame->hasPick() && style.pickId != 0;
    // Lines of one pixel draw only the rows their ends span (half a pixel covers rounding);
    // wider ones reach half their width and a pixel more.
    const float half =
        std::lround(style.lineWidth) <= 1 ? 0.5f : std::max(style.lineWidth, 1.0f) * 0.5f + 1.0f;
    // Segment s is primitive s; a segment that crosses a plane gets the two ends of its kept
    // part as vertices of its own, made per chunk and appended after the loop (its entries
    // name them by their place in the chunk's ends until then).
    b.entryWords = pick ? 3 : 2;
    if (pick)
        b.primSub.resize(segmentCount);
    const uint32_t chunk = 16384;
    const uint32_t chunks = (segmentCount + chunk - 1) / chunk;
    d.startBins(b, chunks);
    std::vector<std::vector<SVert>> clippedEnds(chunks);
    std::vector<std::vector<size_t>> clippedEntries(chunks);
    constexpr uint32_t kOwnEnds = ~0u;
    auto work = [&](uint32_t ci) {
        const uint32_t e = std::min(segmentCount, (ci + 1) * chunk);
        std::vector<BinItem>& items = scratch().items;
        items.clear();
        for (uint32_t s = ci * chunk; s < e; ++s) {
            if (pick)
                b.primSub[s] = s;
            uint32_t i0 = indices[2 * s], i1 = indices[2 * s + 1];
            if (i0 >= vertexCount || i1 >= vertexCount)
                continue;
            uint32_t o0 = d.outcodes[i0], o1 = d.outcodes[i1];
            if (o0 & o1)
                continue;
            SVert p, q;
            uint32_t ends = kOwnEnds;
            if (o0 | o1) {
                // Clip the segment as a degenerate polygon: the kept part is its first and last
                // vertex after clipping.
                CVert in[3] = {d.makeCVert(i0), d.makeCVert(i1), d.makeCVert(i1)};
                CVert out[16];
                int n = d.clipPolygon(in, 2, out);
                if (n < 2)
                    continue;
                p = d.project(out[0]);
                q = d.project(out[1]);
                ends = uint32_t(clippedEnds[ci].size());
                clippedEnds[ci].push_back(p);
                clippedEnds[ci].push_back(q);
            } else {
                p = b.verts()[i0];
                q = b.verts()[i1];
            }
            // The band range in locals: an item written field by field and then copied whole
            // stalls the copy.
            uint32_t b0, b1;
            if (d.bandRange(std::min(p.y, q.y) - half, std::max(p.y, q.y) + half, b0, b1))
                items.push_back(BinItem{s, b0, b1, ends});
        }
        const uint32_t* base = nullptr;
        d.placeChunk(b, ci, items.data(), items.size(), [&](uint32_t* q, const BinItem& it) {
            if (it.aux == kOwnEnds) {
                q[0] = indices[2 * size_t(it.prim)];
                q[1] = indices[2 * size_t(it.prim) + 1];
            } else {
                if (!base)
                    base = b.chunkEntries[ci].data();
                q[0] = it.aux;
                q[1] = it.aux + 1;
                clippedEntries[ci].push_back(size_t(q - base));
            }
            if (pick)
                q[2] = it.prim;
        });
    };
    d.forChunks(chunks, work);
    for (uint32_t ci = 0; ci < chunks; ++ci) {
        const uint32_t first = uint32_t(b.verts().size());
        b.verts().append(clippedEnds[ci].data(), clippedEnds[ci].size());
        uint32_t* entries = b.chunkEntries[ci].data();
        for (size_t at : clippedEntries[ci]) {
            entries[at] += first;
            entries[at + 1] += first;
        }
    }
    d.keep(std::move(batch));
}

void KvLmRasterizer::drawPolyline(const KvLmRasterStyle& style, const float* positions,
                                  uint32_t count, bool closed) {
    if (count < 2) {
        if (count == 1) {
            KvLmRasterStyle s = style;
            s.pointSize = std::max(style.lineWidth, 1.0f);
            drawPoints(s, positions, 1);
        }
        return;
    }
    std::vector<uint32_t> idx;
    uint32_t segs = closed ? count : count - 1;
    idx.reserve(size_t(segs) * 2);
    for (uint32_t i = 0; i < segs; ++i) {
        idx.push_back(i);
        idx.push_back((i + 1) % count);
    }
    drawLines(style, positions, count, idx.data(), segs);
}

namespace {

// Points larger than a band: binned as primitives of their own (their index the entry).
void binLargePoints(KvLmRasterizer::Impl& d, Batch& b, const float* positions, uint32_t count,
                    const uint32_t* colors, float half) {
    d.vertexStage(b.style, positions, count, nullptr, colors, nullptr, b);
    b.entryWords = 1;
    d.startBins(b, 1);
    std::vector<BinItem> items;
    for (uint32_t i = 0; i < count; ++i) {
        if (d.outcodes[i])
            continue;
        const SVert& v = b.verts()[i];
        uint32_t b0, b1;
        if (d.bandRange(v.y - half, v.y + half, b0, b1))
            items.push_back(BinItem{i, b0, b1, 0});
    }
    d.placeChunk(b, 0, items.data(), items.size(),
                 [](uint32_t* q, const BinItem& it) { q[0] = it.prim; });
}

// Counts per band (bands of them) to starts within a chunk's slice, and the slice's end after
// them; returns how many the slice holds.
uint32_t countsToStarts(uint32_t* counts, int bands) {
    uint32_t run = 0;
    for (int bb = 0; bb <= bands; ++bb) {
        uint32_t n = bb < bands ? counts[bb] : 0;
        counts[bb] = run;
        run += n;
    }
    return run;
}

// The binning of a batch of points no larger than a band. Each chunk transforms its points,
// counts them per band and places them band by band into its own slice: the bands then read
// their runs in order, without a global sort. A point whose square reaches into the next band is
// kept once per band it touches, so a slice holds at most twice its points. Points of one pixel
// touch one band and keep only their pixel and depth (and their colour when they have their own).
class PointBins {
public:
    using Impl = KvLmRasterizer::Impl;
    static constexpr uint32_t kChunk = 65536;

    PointBins(Impl& d, Batch& b, const float* positions, uint32_t count, const uint32_t* colors,
              float half);
    /// Transforms and places the points of input chunk ci.
    void binChunk(uint32_t ci) { m_onePixel ? onePixelChunk(ci) : squareChunk(ci); }
    /// After all chunks: the run starts made absolute, and the points dropped when no chunk
    /// kept any.
    void finish();

    const uint32_t chunks;

private:
    /// Transforms the points first .. e - 1 and hands each visible one to keep(i, sx, sy, z).
    template <class Keep>
    [[gnu::always_inline]] inline void transform(uint32_t first, uint32_t e, Keep&& keep) const;
    void onePixelChunk(uint32_t ci);
    void squareChunk(uint32_t ci);

    Impl& m_d;
    Batch& m_b;
    const float* const m_positions;
    const uint32_t m_count;
    const uint32_t* const m_colors;
    const uint32_t m_color;
    const float m_half;
    const bool m_pick;
    const int m_bands;
    const bool m_onePixel;
    std::vector<uint32_t> m_sliceStart;
    std::vector<uint32_t> m_used;
};

PointBins::PointBins(Impl& d, Batch& b, const float* positions, uint32_t count,
                     const uint32_t* colors, float half)
    : chunks((count + kChunk - 1) / kChunk)
    , m_d(d)
    , m_b(b)
    , m_positions(positions)
    , m_count(count)
    , m_colors(colors)
    , m_color(b.style.color)
    , m_half(half)
    , m_pick(d.frame->hasPick() && b.style.pickId != 0)
    , m_bands(d.bands)
    , m_onePixel(half <= 0.5f && d.width <= 65536 && d.height <= 65536)
    , m_sliceStart(chunks + 1, 0)
    , m_used(chunks, 0) {
    const uint32_t perPoint = m_onePixel ? 1 : 2;
    for (uint32_t c = 0; c < chunks; ++c) {
        uint32_t n = std::min(count, (c + 1) * kChunk) - c * kChunk;
        m_sliceStart[c + 1] = m_sliceStart[c] + n * perPoint;
    }
    if (m_onePixel) {
        b.pix.resize(m_sliceStart[chunks]);
        if (colors)
            b.pixColor.resize(b.pix.size());
    } else {
        b.pts.resize(m_sliceStart[chunks]);
    }
    if (m_pick)
        b.ptsIndex.resize(m_sliceStart[chunks]);
    b.chunkBandStart.assign(size_t(chunks) * (m_bands + 1), 0);
    b.pointChunks = chunks;
}

template <class Keep>
inline void PointBins::transform(uint32_t first, uint32_t e, Keep&& keep) const {
    // Locals: the loop's stores could otherwise alias the matrix and the frame size.
    float m[16], planes[KvLmRasterizer::kMaxClipPlanes][4];
    std::copy(m_d.objToClip, m_d.objToClip + 16, m);
    const int planeCount = m_d.planeCount;
    for (int k = 0; k < planeCount; ++k)
        std::copy(m_d.objPlanes[k], m_d.objPlanes[k] + 4, planes[k]);
    const float fw = float(m_d.width), fh = float(m_d.height), hs = m_half;
    const float* positions = m_positions;
    for (uint32_t i = first; i < e; ++i) {
        const float x = positions[3 * i], y = positions[3 * i + 1], z = positions[3 * i + 2];
        const float cw = m[12] * x + m[13] * y + m[14] * z + m[15];
        const float cz = m[8] * x + m[9] * y + m[10] * z + m[11];
        if (cz < -cw || cw <= 0)
            continue;
        bool clipped = false;
        for (int k = 0; k < planeCount; ++k)
            if (planes[k][0] * x + planes[k][1] * y + planes[k][2] * z + planes[k][3] < 0)
                clipped = true;
        if (clipped)
            continue;
        const float iw = 1.0f / cw;
        const float sx = ((m[0] * x + m[1] * y + m[2] * z + m[3]) * iw * 0.5f + 0.5f) * fw;
        const float sy = (0.5f - (m[4] * x + m[5] * y + m[6] * z + m[7]) * iw * 0.5f) * fh;
        if (!(sx + hs >= 0 && sx - hs < fw && sy + hs >= 0 && sy - hs < fh))
            continue;
        keep(i, sx, sy, cz * iw * 0.5f + 0.5f);
    }
}

void PointBins::onePixelChunk(uint32_t ci) {
    const uint32_t first = ci * kChunk, e = std::min(m_count, first + kChunk);
    const int bands = m_bands;
    Batch& b = m_b;
    // At most a chunk's points, written by index.
    Scratch& sc = scratch();
    if (sc.pixels.size() < kChunk) {
        sc.pixels.resize(kChunk);
        sc.pixelIndices.resize(kChunk);
    }
    PixelPoint* tmp = sc.pixels.data();
    uint32_t* idx = sc.pixelIndices.data();
    uint32_t kept = 0;
    uint32_t* counts = &b.chunkBandStart[size_t(ci) * (bands + 1)];
    // The pixel a one-pixel point covers (rasterPointAt's): the one its position truncates
    // to, when that lies in the frame.
    const int width = m_d.width, height = m_d.height;
    auto keepPixel = [&](uint32_t i, int px, int py, float z) {
        tmp[kept] = PixelPoint{uint32_t(px) | uint32_t(py) << 16, z};
        idx[kept] = i;
        ++kept;
        ++counts[py / KvLmRasterizer::kBandHeight];
    };
    uint32_t rest = first;
#if defined(__SSE2__)
    if (m_d.planeCount == 0)
        rest = pixelPointsByFour(m_positions, first, e, m_d.objToClip, float(width), float(height),
                                 m_half, width, height, keepPixel);
#endif
    transform(rest, e, [&](uint32_t i, float sx, float sy, float z) {
        const int px = int(sx), py = int(sy);
        if (px < 0 || px >= width || py < 0 || py >= height)
            return;
        keepPixel(i, px, py, z);
    });
    m_used[ci] = countsToStarts(counts, bands);
    std::vector<uint32_t>& at = sc.at;
    at.assign(counts, counts + bands);
    const uint32_t base = m_sliceStart[ci];
    const uint32_t* colors = m_colors;
    const bool pick = m_pick;
    for (uint32_t k = 0; k < kept; ++k) {
        const uint32_t pos = base + at[(tmp[k].xy >> 16) / KvLmRasterizer::kBandHeight]++;
        b.pix[pos] = tmp[k];
        if (colors)
            b.pixColor[pos] = colors[idx[k]];
        if (pick)
            b.ptsIndex[pos] = idx[k];
    }
}

void PointBins::squareChunk(uint32_t ci) {
    const uint32_t first = ci * kChunk, e = std::min(m_count, first + kChunk);
    const int bands = m_bands;
    Batch& b = m_b;
    Scratch& sc = scratch();
    std::vector<SVert>& tmp = sc.verts;
    std::vector<uint16_t>& band0 = sc.bands;
    std::vector<uint32_t>& idx = sc.indices;
    tmp.clear();
    band0.clear();
    idx.clear();
    uint32_t* counts = &b.chunkBandStart[size_t(ci) * (bands + 1)];
    const float half = m_half;
    transform(first, e, [&](uint32_t i, float sx, float sy, float z) {
        const uint32_t c = m_colors ? m_colors[i] : m_color;
        int r0, r1;
        if (half <= 0.5f) {
            r0 = r1 = std::clamp(int(sy), 0, m_d.height - 1);
        } else {
            r0 = std::max(0, floorToInt(sy - half + 0.5f));
            r1 = std::min(m_d.height - 1, floorToInt(sy + half - 0.5f));
        }
        if (r1 < r0)
            return;
        const int b0 = r0 / KvLmRasterizer::kBandHeight,
                  b1 = std::min(bands - 1, r1 / KvLmRasterizer::kBandHeight);
        for (int bb = b0; bb <= b1; ++bb) {
            tmp.push_back(SVert{sx, sy, z, c});
            band0.push_back(uint16_t(bb));
            if (m_pick)
                idx.push_back(i);
            ++counts[bb];
        }
    });
    m_used[ci] = countsToStarts(counts, bands);
    std::vector<uint32_t> at(counts, counts + bands);
    SVert* out = b.pts.data() + m_sliceStart[ci];
    for (size_t k = 0; k < tmp.size(); ++k) {
        uint32_t pos = at[band0[k]]++;
        out[pos] = tmp[k];
        if (m_pick)
            b.ptsIndex[m_sliceStart[ci] + pos] = idx[k];
    }
}

void PointBins::finish() {
    // Slices are offsets into the points; make the run starts absolute.
    for (uint32_t c = 0; c < chunks; ++c) {
        uint32_t* cb = &m_b.chunkBandStart[size_t(c) * (m_bands + 1)];
        for (int bb = 0; bb <= m_bands; ++bb)
            cb[bb] += m_sliceStart[c];
    }
    bool any = false;
    for (uint32_t u : m_used)
        any = any || u;
    if (!any) {
        m_b.pts.clear();
        m_b.pix.clear();
    }
}

} // namespace

void KvLmRasterizer::drawPoints(const KvLmRasterStyle& style, const float* positions,
                                uint32_t count, const uint32_t* colors) {
    Impl& d = *m_impl;
    if (!d.frame || d.bands == 0 || !positions || count == 0 || style.opacity <= 0.0f ||
        count > kMaxBatchPrims)
        return;
    auto batch = d.startBatch(Kind::kPoints, style);
    const float half = std::max(style.pointSize, 1.0f) * 0.5f;
    if (half * 2 > float(kBandHeight)) {
        binLargePoints(d, *batch, positions, count, colors, half);
    } else {
        PointBins bins(d, *batch, positions, count, colors, half);
        d.forChunks(bins.chunks, [&](uint32_t ci) { bins.binChunk(ci); });
        bins.finish();
    }
    d.keep(std::move(batch));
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

namespace {

// The texel of a textured triangle at the weights w (nearest), with its alpha: false where it
// is transparent.
inline bool texelAt(const KvLmRasterTexture& t, const float* uv, const uint32_t* corner,
                    const float* w, uint32_t& texel, float& alpha) {
    const float u = w[0] * uv[2 * corner[0]] + w[1] * uv[2 * corner[1]] + w[2] * uv[2 * corner[2]];
    const float v =
        w[0] * uv[2 * corner[0] + 1] + w[1] * uv[2 * corner[1] + 1] + w[2] * uv[2 * corner[2] + 1];
    const int tx = std::clamp(int(u * float(t.width)), 0, t.width - 1);
    const int ty = std::clamp(int(v * float(t.height)), 0, t.height - 1);
    texel = t.rgba[size_t(ty) * t.width + tx];
    alpha = float(texel >> 24) / 255.0f;
    return alpha > 0.0f;
}

// The colour at t along a line from p (t 0) to q (t 1): p's unless `interpolate` (alpha 0).
inline uint32_t lineColorAt(const SVert& p, const SVert& q, bool interpolate, float t) {
    if (!interpolate)
        return p.c & 0x00ffffffu;
    auto ch = [&](int sh) {
        float f = float((p.c >> sh) & 0xff) * (1 - t) + float((q.c >> sh) & 0xff) * t;
        return uint32_t(f + 0.5f) << sh;
    };
    return ch(0) | ch(8) | ch(16);
}

// The steps of a line from a to c along its major axis over the pixel centres ms .. me of that
// axis (am, cm the ends' coordinates along it, an, cn across it, az, cz their depths):
// step(m, n, t, z) with t the share of the way (clamped to 0 .. 1), n the coordinate across it
// floored and z the depth plus `bias`.
template <class Step>
[[gnu::always_inline]] inline void lineSteps(float am, float cm, float an, float cn, float az,
                                             float cz, float bias, int ms, int me, Step&& step) {
    for (int m = ms; m <= me; ++m) {
        const float t = std::clamp((float(m) + 0.5f - am) / (cm - am), 0.0f, 1.0f);
        const float n = an + (cn - an) * t;
        const float z = az + (cz - az) * t + bias;
        step(m, floorToInt(n), t, z);
    }
}

// The colour of corner colours a, b and c at the weights w0, w1, w2 (alpha 0).
inline uint32_t mixedColor(uint32_t a, uint32_t b, uint32_t c, float w0, float w1, float w2) {
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const int sh = 8 * k;
        const float f = w0 * float((a >> sh) & 0xff) + w1 * float((b >> sh) & 0xff) +
                        w2 * float((c >> sh) & 0xff);
        out |= uint32_t(std::clamp(f + 0.5f, 0.0f, 255.0f)) << sh;
    }
    return out;
}

} // namespace

void KvLmRasterizer::Impl::rasterTriangle(const Batch& b, const uint32_t* q,
                                          const GridTriangle& t) {
    const KvLmRasterStyle& s = b.style;
    const SVert& v0 = b.verts()[q[0]];
    const SVert& v1 = b.verts()[q[1]];
    const SVert& v2 = b.verts()[q[2]];
    const uint32_t prim = b.entryWords > 3 ? q[3] : 0;
    const bool flatColor = !b.primColor.empty();
    const bool fill = t.area > 0 && s.fillBackFaces;
    uint32_t solid = fill ? s.backFaceColor : (flatColor ? b.primColor[prim] : 0);
    const bool interpolate = !fill && !flatColor && !b.texture && !(v0.c == v1.c && v1.c == v2.c);
    if (!fill && !flatColor && !interpolate)
        solid = v0.c;
    const bool textured = b.texture && !b.uv.empty() && !fill;
    const uint32_t sub = b.primSub.empty() ? 0 : b.primSub[prim];
    const float inv = 1.0f / float(std::llabs(t.area));
    const float bias =
        s.depthBias +
        (s.depthSlopeBias > 0.0f ? slopeBias(s.depthSlopeBias, t, v0.z, v1.z, v2.z, inv) : 0.0f);
    const float* depth = frame->depth();
    // Faces that lines are drawn over (faces of depth alone, and those pushed back for their
    // edges) come no nearer than their nearest corner: a depth rounded nearer would hide a line
    // along their side.
    const bool nearClamp = !s.colorWrite || s.depthSlopeBias > 0.0f;
    const float nearest = std::min({v0.z, v1.z, v2.z});
    forCoveredPixels(t, [&](int x, int y, int64_t e0, int64_t e1, int64_t e2) {
        if (s.stipple && stippleHides(s.stipple, x, y))
            return;
        const float w[3] = {float(e0) * inv, float(e1) * inv, float(e2) * inv};
        const float wz = w[0] * v0.z + w[1] * v1.z + w[2] * v2.z;
        const float z = (nearClamp ? std::max(wz, nearest) : wz) + bias;
        // The depth test first: hidden pixels need no colour.
        if (s.depthTest && (z < depth[size_t(y) * width + x]) == s.depthHidden)
            return;
        uint32_t c = solid;
        if (fill && kvLmRasterHatchCovers(s.backFaceHatch, x, y))
            c = s.backFaceHatchColor;
        float alpha = s.opacity;
        if (interpolate) {
            c = mixedColor(v0.c, v1.c, v2.c, w[0], w[1], w[2]);
        } else if (textured) {
            uint32_t texel;
            float ta;
            if (!texelAt(*b.texture, b.uv.data(), q, w, texel, ta))
                return;
            alpha *= ta;
            c = s.textureIsMask ? s.color : texel;
        }
        plot(s, x, y, z, c & 0x00ffffffu, alpha, sub);
    });
}

void KvLmRasterizer::Impl::rasterPlainTriangle(const Batch& b, const uint32_t* q,
                                               const GridTriangle& t) {
    const KvLmRasterStyle& s = b.style;
    if (t.area > 0 && s.fillBackFaces) {
        rasterTriangle(b, q, t);
        return;
    }
    const SVert v0 = b.verts()[q[0]], v1 = b.verts()[q[1]], v2 = b.verts()[q[2]];
    // The weights, depths and colours exactly as rasterTriangle makes them.
    const float inv = 1.0f / float(std::llabs(t.area));
    const float nearest = std::min({v0.z, v1.z, v2.z});
    const bool flatColor = !b.primColor.empty();
    const uint32_t solid = (flatColor ? b.primColor[q[3]] : v0.c) | 0xff000000u;
    const bool interpolate = !flatColor && !(v0.c == v1.c && v1.c == v2.c);
    const float bias =
        s.depthBias +
        (s.depthSlopeBias > 0.0f ? slopeBias(s.depthSlopeBias, t, v0.z, v1.z, v2.z, inv) : 0.0f);
    const bool colorWrite = s.colorWrite;
    const bool nearClamp = !colorWrite || s.depthSlopeBias > 0.0f;
    float* depth = frame->depth();
    uint32_t* color = frame->color();
    const size_t stride = size_t(width);
    forCoveredPixels(t, [&](int x, int y, int64_t e0, int64_t e1, int64_t e2) {
        const size_t i = size_t(y) * stride + size_t(x);
        const float w0 = float(e0) * inv, w1 = float(e1) * inv, w2 = float(e2) * inv;
        const float wz = w0 * v0.z + w1 * v1.z + w2 * v2.z;
        const float z = (nearClamp ? std::max(wz, nearest) : wz) + bias;
        if (!(z < depth[i]))
            return;
        depth[i] = z;
        if (!colorWrite)
            return;
        color[i] = interpolate ? mixedColor(v0.c, v1.c, v2.c, w0, w1, w2) | 0xff000000u : solid;
    });
}

void KvLmRasterizer::Impl::rasterTriangle(const Batch& b, const uint32_t* q, int y0, int y1) {
    if (GridTriangle t; snapInRows(b, q, y0, y1, t))
        rasterTriangle(b, q, t);
}

void KvLmRasterizer::Impl::rasterPlainTriangle(const Batch& b, const uint32_t* q, int y0, int y1) {
    if (GridTriangle t; snapInRows(b, q, y0, y1, t))
        rasterPlainTriangle(b, q, t);
}

void KvLmRasterizer::Impl::rasterLine(const Batch& b, const uint32_t* ends, int y0, int y1) {
    const KvLmRasterStyle& s = b.style;
    const SVert& p = b.verts()[ends[0]];
    const SVert& q = b.verts()[ends[1]];
    const uint32_t sub = b.primSub.empty() ? 0 : b.primSub[ends[2]];
    const int wpx = std::max(1, int(std::lround(s.lineWidth)));
    const int lo = -(wpx - 1) / 2;
    const int hi = lo + wpx - 1;
    float dx = q.x - p.x, dy = q.y - p.y;
    const bool interpolate = p.c != q.c;
    auto colorAt = [&](float t) { return lineColorAt(p, q, interpolate, t); };
    if (std::fabs(dx) >= std::fabs(dy)) {
        // x-major: one column per step, a vertical span of the line width.
        if (dx == 0) {
            int x = floorToInt(p.x), y = floorToInt(p.y);
            for (int yy = y + lo; yy <= y + hi; ++yy) {
                for (int xx = x + lo; xx <= x + hi; ++xx)
                    if (yy >= y0 && yy < y1 && xx >= 0 && xx < width &&
                        !(s.stipple && stippleHides(s.stipple, xx, yy)))
                        plot(s, xx, yy, p.z + s.depthBias, colorAt(0), s.opacity, sub);
            }
            return;
        }
        const SVert& a = dx > 0 ? p : q;
        const SVert& c = dx > 0 ? q : p;
        float slope = (c.y - a.y) / (c.x - a.x);
        int xs = std::max(0, floorToInt(a.x));
        int xe = std::min(width - 1, floorToInt(c.x));
        // Skip the columns whose span cannot reach this band.
        if (slope != 0) {
            float xa = a.x + ((float(y0) - float(hi) - 1.0f) - a.y) / slope;
            float xb = a.x + ((float(y1) - float(lo) + 1.0f) - a.y) / slope;
            int cmin = floorToInt(std::min(xa, xb)) - 1;
            int cmax = ceilToInt(std::max(xa, xb)) + 1;
            xs = std::max(xs, cmin);
            xe = std::min(xe, cmax);
        }
        lineSteps(a.x, c.x, a.y, c.y, a.z, c.z, s.depthBias, xs, xe,
                  [&](int x, int y, float t, float z) {
                      const uint32_t col = colorAt(dx > 0 ? t : 1 - t);
                      for (int yy = std::max(y0, y + lo); yy <= std::min(y1 - 1, y + hi); ++yy)
                          if (!(s.stipple && stippleHides(s.stipple, x, yy)))
                              plot(s, x, yy, z, col, s.opacity, sub);
                  });
    } else {
        const SVert& a = dy > 0 ? p : q;
        const SVert& c = dy > 0 ? q : p;
        int ys = std::max(y0, floorToInt(a.y));
        int ye = std::min(y1 - 1, floorToInt(c.y));
        lineSteps(a.y, c.y, a.x, c.x, a.z, c.z, s.depthBias, ys, ye,
                  [&](int y, int x, float t, float z) {
                      const uint32_t col = colorAt(dy > 0 ? t : 1 - t);
                      for (int xx = std::max(0, x + lo); xx <= std::min(width - 1, x + hi); ++xx)
                          if (!(s.stipple && stippleHides(s.stipple, xx, y)))
                              plot(s, xx, y, z, col, s.opacity, sub);
                  });
    }
}

void KvLmRasterizer::Impl::rasterPoint(const Batch& b, uint32_t prim, int y0, int y1) {
    rasterPointAt(b, b.verts()[prim], prim, y0, y1);
}

void KvLmRasterizer::Impl::rasterPointAt(const Batch& b, const SVert& v, uint32_t prim, int y0,
                                         int y1) {
    const KvLmRasterStyle& s = b.style;
    const int size = s.pointSize <= 1.5f ? 1 : int(s.pointSize + 0.5f);
    int x0, yA;
    if (size == 1) {
        x0 = int(v.x);
        yA = int(v.y);
    } else {
        x0 = floorToInt(v.x - float(size) * 0.5f + 0.5f);
        yA = floorToInt(v.y - float(size) * 0.5f + 0.5f);
    }
    const float z = v.z + s.depthBias;
    const uint32_t c = v.c & 0x00ffffffu;
    for (int y = std::max(yA, y0); y < std::min(yA + size, y1); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x0 + size, width); ++x)
            if (!(s.stipple && stippleHides(s.stipple, x, y)))
                plot(s, x, y, z, c, s.opacity, prim);
    }
}

// rasterLine for lines of one pixel, opaque, depth-tested, without stipple or pick ids: the
// same pixels, depths and colours, written without plot.
void KvLmRasterizer::Impl::rasterPlainLine(const Batch& b, const uint32_t* ends, int y0, int y1) {
    const SVert& p = b.verts()[ends[0]];
    const SVert& q = b.verts()[ends[1]];
    const bool interpolate = p.c != q.c;
    plainLine(b.style, p, q, y0, y1, [&](float t) { return lineColorAt(p, q, interpolate, t); });
}

template <class ColorAt>
inline void KvLmRasterizer::Impl::plainLine(const KvLmRasterStyle& s, const SVert& p,
                                            const SVert& q, int y0, int y1, ColorAt&& colorAt) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    const bool depthWrite = s.depthWrite;
    const float bias = s.depthBias;
    float* depth = frame->depth();
    uint32_t* color = frame->color();
    auto put = [&](int x, int y, float z, uint32_t c) {
        const size_t i = size_t(y) * width + x;
        if (!(z < depth[i]))
            return;
        color[i] = c | 0xff000000u;
        if (depthWrite)
            depth[i] = z;
    };
    if (std::fabs(dx) >= std::fabs(dy)) {
        if (dx == 0) {
            const int x = floorToInt(p.x), y = floorToInt(p.y);
            if (y >= y0 && y < y1 && x >= 0 && x < width)
                put(x, y, p.z + bias, colorAt(0));
            return;
        }
        const SVert& a = dx > 0 ? p : q;
        const SVert& c = dx > 0 ? q : p;
        int xs = std::max(0, floorToInt(a.x));
        int xe = std::min(width - 1, floorToInt(c.x));
        // Skip the columns whose row cannot be in the band; a segment within the band's rows
        // has none (the rows a row beyond it reach lie a column or more beyond its ends).
        const bool inBand = std::min(a.y, c.y) >= float(y0) && std::max(a.y, c.y) <= float(y1);
        if (!inBand)
            bandColumns(a, c, y0, y1, xs, xe);
        for (int x = xs; x <= xe; ++x) {
            const float t = std::clamp((float(x) + 0.5f - a.x) / (c.x - a.x), 0.0f, 1.0f);
            const int y = floorToInt(a.y + (c.y - a.y) * t);
            if (y < y0 || y >= y1)
                continue;
            put(x, y, a.z + (c.z - a.z) * t + bias, colorAt(dx > 0 ? t : 1 - t));
        }
    } else {
        const SVert& a = dy > 0 ? p : q;
        const SVert& c = dy > 0 ? q : p;
        const int ys = std::max(y0, floorToInt(a.y));
        const int ye = std::min(y1 - 1, floorToInt(c.y));
        for (int y = ys; y <= ye; ++y) {
            const float t = std::clamp((float(y) + 0.5f - a.y) / (c.y - a.y), 0.0f, 1.0f);
            const int x = floorToInt(a.x + (c.x - a.x) * t);
            if (x < 0 || x >= width)
                continue;
            put(x, y, a.z + (c.z - a.z) * t + bias, colorAt(dy > 0 ? t : 1 - t));
        }
    }
}

void KvLmRasterizer::Impl::sideLine(const KvLmRasterStyle& s, const SVert& p, const SVert& q,
                                    int y0, int y1, uint32_t solid) {
#if defined(__SSE2__)
    const float dx = q.x - p.x, dy = q.y - p.y;
    // Lines of one point, and ends that are not numbers, go the scalar way.
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    if (!(xMajor ? dx != 0 : std::fabs(dy) > std::fabs(dx))) {
        plainLine(s, p, q, y0, y1, [solid](float) { return solid; });
        return;
    }
    const bool depthWrite = s.depthWrite;
    const float bias = s.depthBias;
    float* depth = frame->depth();
    uint32_t* color = frame->color();
    const uint32_t c = solid | 0xff000000u;
    // t of the steps from `first` along the major axis: the pixel centres' share of the way
    // from a to c, clamped to 0 .. 1 (t is a number here: the ends are).
    const __m128i steps = _mm_set_epi32(3, 2, 1, 0);
    auto along = [&](int first, float from, float span) {
        const __m128 at = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first), steps));
        const __m128 t = _mm_div_ps(
            _mm_sub_ps(_mm_add_ps(at, _mm_set1_ps(0.5f)), _mm_set1_ps(from)), _mm_set1_ps(span));
        return _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    };
    alignas(16) int32_t minor[4];
    alignas(16) float zs[4];
    // The minor coordinates (floored) and biased depths of the four steps from `first` along
    // the major axis, from a (major m0, minor n0, depth z0) to e (m1, n1, z1).
    auto stepsAt = [&](int first, float m0, float m1, float n0, float n1, float z0, float z1) {
        const __m128 t = along(first, m0, m1 - m0);
        _mm_store_si128(reinterpret_cast<__m128i*>(minor),
                        floor4(_mm_add_ps(_mm_set1_ps(n0), _mm_mul_ps(_mm_set1_ps(n1 - n0), t))));
        _mm_store_ps(zs,
                     _mm_add_ps(_mm_add_ps(_mm_set1_ps(z0), _mm_mul_ps(_mm_set1_ps(z1 - z0), t)),
                                _mm_set1_ps(bias)));
    };
    auto put = [&](size_t i, float z) {
        if (!(z < depth[i]))
            return;
        color[i] = c;
        if (depthWrite)
            depth[i] = z;
    };
    if (xMajor) {
        const SVert& a = dx > 0 ? p : q;
        const SVert& e = dx > 0 ? q : p;
        int xs = std::max(0, floorToInt(a.x));
        int xe = std::min(width - 1, floorToInt(e.x));
        // Skip the columns whose row cannot be in the band (as plainLine); not worth it for
        // the few columns of a short side.
        const bool inBand =
            xe < xs + 8 || (std::min(a.y, e.y) >= float(y0) && std::max(a.y, e.y) <= float(y1));
        if (!inBand)
            bandColumns(a, e, y0, y1, xs, xe);
        for (int x = xs; x <= xe; x += 4) {
            stepsAt(x, a.x, e.x, a.y, e.y, a.z, e.z);
            const int n = std::min(4, xe - x + 1);
            for (int k = 0; k < n; ++k) {
                const int y = minor[k];
                if (unsigned(y) - unsigned(y0) < unsigned(y1 - y0))
                    put(size_t(y) * width + x + k, zs[k]);
            }
        }
    } else {
        const SVert& a = dy > 0 ? p : q;
        const SVert& e = dy > 0 ? q : p;
        const int ys = std::max(y0, floorToInt(a.y));
        const int ye = std::min(y1 - 1, floorToInt(e.y));
        for (int y = ys; y <= ye; y += 4) {
            stepsAt(y, a.y, e.y, a.x, e.x, a.z, e.z);
            const int n = std::min(4, ye - y + 1);
            for (int k = 0; k < n; ++k) {
                const int x = minor[k];
                if (unsigned(x) < unsigned(width))
                    put(size_t(y + k) * width + x, zs[k]);
            }
        }
    }
#else
    plainLine(s, p, q, y0, y1, [solid](float) { return solid; });
#endif
}

#if defined(__SSE2__)
template <bool XMajor>
uint32_t KvLmRasterizer::Impl::fourSides(const SVert* const* ends, int y0, int y1, float depthBias,
                                         int32_t* index, float* depths, int& four) const {
    // sideLine's arithmetic, one side a lane and step k of every side in one vector.
    const SVert* const* at = ends;
    __m128 px = _mm_loadu_ps(&at[0]->x), py = _mm_loadu_ps(&at[2]->x);
    __m128 pz = _mm_loadu_ps(&at[4]->x), pw = _mm_loadu_ps(&at[6]->x);
    _MM_TRANSPOSE4_PS(px, py, pz, pw);
    __m128 qx = _mm_loadu_ps(&at[1]->x), qy = _mm_loadu_ps(&at[3]->x);
    __m128 qz = _mm_loadu_ps(&at[5]->x), qw = _mm_loadu_ps(&at[7]->x);
    _MM_TRANSPOSE4_PS(qx, qy, qz, qw);
    auto pickInt = [](__m128i m, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(m, yes), _mm_andnot_si128(m, no));
    };
    // Along the major axis (m) and across it (n).
    const __m128 pm = XMajor ? px : py, pn = XMajor ? py : px;
    const __m128 qm = XMajor ? qx : qy, qn = XMajor ? qy : qx;
    const __m128 dm = _mm_sub_ps(qm, pm);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 adm = _mm_and_ps(dm, absMask), adn = _mm_and_ps(_mm_sub_ps(qn, pn), absMask);
    const __m128 road =
        XMajor ? _mm_and_ps(_mm_cmpge_ps(adm, adn), _mm_cmpneq_ps(dm, _mm_setzero_ps()))
               : _mm_cmpgt_ps(adm, adn);
    // From the end a of the lower major coordinate to the other, e.
    const __m128 back = _mm_cmple_ps(dm, _mm_setzero_ps());
    auto fromTo = [back](__m128 p, __m128 q, __m128& a, __m128& e) {
        const __m128 swap = _mm_and_ps(back, _mm_xor_ps(p, q));
        a = _mm_xor_ps(p, swap);
        e = _mm_xor_ps(q, swap);
    };
    __m128 m0, m1, n0, n1, z0, z1;
    fromTo(pm, qm, m0, m1);
    fromTo(pn, qn, n0, n1);
    fromTo(pz, qz, z0, z1);
    // First and last step: the frame's columns, or the band's rows.
    const __m128i lo = _mm_set1_epi32(XMajor ? 0 : y0);
    const __m128i hi = _mm_set1_epi32(XMajor ? width - 1 : y1 - 1);
    const __m128i f0 = floor4(m0), f1 = floor4(m1);
    const __m128i first = pickInt(_mm_cmpgt_epi32(lo, f0), lo, f0);
    const __m128i last = pickInt(_mm_cmplt_epi32(hi, f1), hi, f1);
    // Steps less one; the steps k of 0 .. more are drawn when their row (column) is.
    const __m128i more = _mm_sub_epi32(last, first);
    four = _mm_movemask_ps(
        _mm_and_ps(road, _mm_castsi128_ps(_mm_cmplt_epi32(more, _mm_set1_epi32(4)))));
    const __m128 span = _mm_sub_ps(m1, m0), dn = _mm_sub_ps(n1, n0), dz = _mm_sub_ps(z1, z0);
    const __m128 bias = _mm_set1_ps(depthBias);
    // The pixel centres' major coordinates, exact as first + k is where a step is drawn.
    const __m128 firstAt = _mm_cvtepi32_ps(first);
    // A step is drawn in the band's rows, or the frame's columns: its minor coordinate less
    // the first of those, unsigned, under their count (compared with the sign bits flipped).
    const int minorFrom = XMajor ? y0 : 0;
    const __m128i flipFrom = _mm_set1_epi32(int32_t(0x80000000u - uint32_t(minorFrom)));
    const __m128i minorCount =
        _mm_set1_epi32(int32_t(uint32_t(XMajor ? y1 - y0 : width) ^ 0x80000000u));
    // Pixel index: rows from the band's first (0 .. 15 where a step is drawn) times the width,
    // in one multiply of 16-bit halves while the width fits one.
    const __m128i w = _mm_set1_epi32(width);
    const bool narrow = width < 32768;
    auto rowsOf = [&](__m128i r) {
        if (narrow)
            return _mm_madd_epi16(r, w); // the high halves times the width's, 0
        r = _mm_and_si128(r, _mm_set1_epi32(0x7fffffff));
        const __m128i even = _mm_mul_epu32(r, w);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(r, 32), w);
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                  _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    };
    const __m128i bandStart = _mm_set1_epi32(y0 * width);
    const __m128i firstRow = XMajor ? _mm_add_epi32(bandStart, first)
                                    : _mm_add_epi32(rowsOf(_mm_sub_epi32(first, lo)), bandStart);
    __m128i in[4];
    for (int k = 0; k < 4; ++k) {
        __m128 t =
            _mm_div_ps(_mm_sub_ps(_mm_add_ps(firstAt, _mm_set1_ps(float(k) + 0.5f)), m0), span);
        t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        // The minor coordinate floored; one out of int's range is not drawn either way.
        const __m128 v = _mm_add_ps(n0, _mm_mul_ps(dn, t));
        const __m128i vi = _mm_cvttps_epi32(v);
        const __m128i minor =
            _mm_add_epi32(vi, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(vi), v)));
        _mm_store_ps(depths + 4 * k, _mm_add_ps(_mm_add_ps(z0, _mm_mul_ps(dz, t)), bias));
        const __m128i rel = _mm_add_epi32(minor, flipFrom);
        in[k] = _mm_and_si128(_mm_cmpgt_epi32(more, _mm_set1_epi32(k - 1)),
                              _mm_cmplt_epi32(rel, minorCount));
        const __m128i i =
            XMajor ? _mm_add_epi32(rowsOf(rel), _mm_add_epi32(firstRow, _mm_set1_epi32(k)))
                   : _mm_add_epi32(_mm_add_epi32(firstRow, _mm_set1_epi32(k * width)), minor);
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 4 * k), i);
    }
    return uint32_t(_mm_movemask_epi8(
               _mm_packs_epi16(_mm_packs_epi32(in[0], in[1]), _mm_packs_epi32(in[2], in[3])))) &
           (0x1111u * uint32_t(four));
}
#endif

template <bool XMajor>
void KvLmRasterizer::Impl::sixteenSides(const KvLmRasterStyle& s, const SVert* const* ends, int n,
                                        int y0, int y1, uint32_t solid) {
#if defined(__SSE2__)
    // The steps of up to four times four sides, then their pixels in one loop (a loop's last
    // turn mispredicted once for the sixteen). Pixel indices are taken in 32 bits.
    if (uint64_t(width) * uint64_t(height) > 0xffffffffu) {
        for (int j = 0; j < n; ++j)
            sideLine(s, *ends[2 * j], *ends[2 * j + 1], y0, y1, solid);
        return;
    }
    alignas(16) int32_t index[64];
    alignas(16) float zs[64];
    uint64_t draw = 0;
    uint32_t slow = 0;
    for (int j = 0; j < n; j += 4) {
        int four;
        const uint32_t lanes = 0x1111u * ((1u << std::min(4, n - j)) - 1);
        draw |= uint64_t(fourSides<XMajor>(ends + 2 * j, y0, y1, s.depthBias, index + 4 * j,
                                           zs + 4 * j, four) &
                         lanes)
                << (4 * j);
        slow |= uint32_t(~four & 15) << j;
    }
    const bool depthWrite = s.depthWrite;
    float* depth = frame->depth();
    uint32_t* color = frame->color();
    const uint32_t c = solid | 0xff000000u;
    // Written whether nearer or not (the same colour and depth when not): no branch to miss.
    for (; draw; draw &= draw - 1) {
        const int k = __builtin_ctzll(draw);
        const size_t i = size_t(uint32_t(index[k]));
        const __m128 z = _mm_load_ss(zs + k), d = _mm_load_ss(depth + i);
        const uint32_t nearer = uint32_t(_mm_comilt_ss(z, d));
        color[i] = color[i] + ((c - color[i]) & (0u - nearer));
        if (depthWrite)
            _mm_store_ss(depth + i, _mm_min_ss(z, d));
    }
    for (slow &= (1u << n) - 1; slow; slow &= slow - 1) {
        const int j = __builtin_ctz(slow);
        sideLine(s, *ends[2 * j], *ends[2 * j + 1], y0, y1, solid);
    }
#else
    for (int j = 0; j < n; ++j)
        sideLine(s, *ends[2 * j], *ends[2 * j + 1], y0, y1, solid);
#endif
}

void KvLmRasterizer::Impl::farthestDepths(int y0, int y1, std::vector<float>& out) const {
    const int tiles = (width + kDepthTile - 1) / kDepthTile;
    out.assign(size_t(tiles), -std::numeric_limits<float>::infinity());
    const float* depth = frame->depth();
    for (int t = 0; t < tiles; ++t) {
        const int x0 = t * kDepthTile, x1 = std::min(width, x0 + kDepthTile);
        float far = out[size_t(t)];
        // A NaN depth is passed over: no depth is nearer than it.
        for (int y = y0; y < y1; ++y) {
            const float* row = depth + size_t(y) * width;
            for (int x = x0; x < x1; ++x)
                far = std::max(far, row[x]);
        }
        out[size_t(t)] = far;
    }
}

const float* KvLmRasterizer::Impl::farthestIfMany(const Batch& b, uint32_t band, int y0, int y1,
                                                  uint32_t fromChunk) {
    const int stride = bands + 1;
    uint32_t count = 0;
    for (uint32_t c = fromChunk; c < b.entryChunks; ++c)
        count += b.chunkEntryStart[size_t(c) * stride + band + 1] -
                 b.chunkEntryStart[size_t(c) * stride + band];
    if (count < kBehindTestFrom)
        return nullptr;
    std::vector<float>& far = scratch().farthest;
    farthestDepths(y0, y1, far);
    return far.data();
}

bool KvLmRasterizer::Impl::faceBehind(const SVert* const* v, float bias,
                                      const float* farthest) const {
    // Its depths are at least its nearest corner's and the bias (which the slope only adds
    // to); its pixel columns those whose centres its snapped corners' box holds (as in
    // gridTriangle).
    int32_t x[3];
    if (!(snapCoord(v[0]->x, x[0]) & snapCoord(v[1]->x, x[1]) & snapCoord(v[2]->x, x[2])))
        return false; // (left to the fill)
    constexpr int32_t half = kSubPixels / 2;
    const int x0 = std::max(0, (std::min({x[0], x[1], x[2]}) + half - 1) >> kSubBits);
    const int x1 = std::min(width - 1, (std::max({x[0], x[1], x[2]}) - half) >> kSubBits);
    const float nearest = std::min({v[0]->z, v[1]->z, v[2]->z}) + bias;
    for (int t = x0 / kDepthTile; t <= x1 / kDepthTile; ++t)
        if (!(nearest >= farthest[t]))
            return false;
    return true;
}

bool KvLmRasterizer::Impl::lineBehind(const Batch& b, const uint32_t* ends,
                                      const float* farthest) const {
    const SVert* v[2] = {&b.verts()[ends[0]], &b.verts()[ends[1]]};
    return pointsBehind(v, 2, b.style.depthBias, farthest);
}

inline bool KvLmRasterizer::Impl::pointsBehind(const SVert* const* v, int n, float bias,
                                               const float* farthest) const {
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
    // Its columns, with two to spare for the rounding of the steps along y.
    const float lo = std::max(xMin - 2.0f, 0.0f);
    const float hi = std::min(xMax + 2.0f, float(width - 1));
    if (!(lo <= hi))
        return false;
    for (int t = int(lo) / kDepthTile; t <= int(hi) / kDepthTile; ++t)
        if (!(nearest >= farthest[t]))
            return false;
    return true;
}

void KvLmRasterizer::Impl::rasterPixelRun(const Batch& b, uint32_t from, uint32_t to) {
    const KvLmRasterStyle& s = b.style;
    const uint32_t* colors = b.pixColor.empty() ? nullptr : b.pixColor.data();
    const bool pick = s.pickId && frame->hasPick();
    if (s.opacity >= 1.0f && s.depthTest && !s.depthHidden && s.depthWrite && s.colorWrite &&
        !s.stipple && !pick) {
        // Opaque and depth-tested: what plot does, without its questions.
        float* depth = frame->depth();
        uint32_t* color = frame->color();
        const uint32_t solid = (s.color & 0x00ffffffu) | 0xff000000u;
        for (uint32_t i = from; i < to; ++i) {
            const PixelPoint p = b.pix[i];
            const size_t at = size_t(p.xy >> 16) * width + (p.xy & 0xffffu);
            const float z = p.z + s.depthBias;
            if (z < depth[at]) {
                depth[at] = z;
                color[at] = colors ? (colors[i] & 0x00ffffffu) | 0xff000000u : solid;
            }
        }
        return;
    }
    for (uint32_t i = from; i < to; ++i) {
        const PixelPoint p = b.pix[i];
        const int x = int(p.xy & 0xffffu), y = int(p.xy >> 16);
        if (s.stipple && stippleHides(s.stipple, x, y))
            continue;
        const uint32_t c = (colors ? colors[i] : s.color) & 0x00ffffffu;
        plot(s, x, y, p.z + s.depthBias, c, s.opacity, b.ptsIndex.empty() ? 0 : b.ptsIndex[i]);
    }
}

namespace {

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

} // namespace

void KvLmRasterizer::Impl::rasterSides(const Batch& b, uint32_t band, int y0, int y1,
                                       const float* farthest, const SideList* given) {
    const int stride = bands + 1;
    const size_t words = b.entryWords;
    const KvLmRasterStyle& s = b.sideStyle;
    // As for plain lines: with many sides in the band, those of triangles behind the faces
    // drawn are passed over. (Depths taken after the faces that face the viewer are no nearer
    // than the band's last: what lies behind them lies behind these.)
    if (!farthest && b.fillFaces)
        farthest = farthestIfMany(b, band, y0, y1);
    const uint32_t solid = s.color & 0x00ffffffu;
    const SVert* verts = b.verts().data();
    // Sides are drawn four at a time, a batch of those more along x than y and one of the
    // others (one colour, nearer only: the same pixels in any order).
    constexpr int kBatch = 256;
    const SVert* queued[2][2 * kBatch];
    int nQueued[2] = {0, 0};
    auto drawQueued = [&](int y) {
        const SVert** ends = queued[y];
        // The lanes past the last side repeat the first of its four.
        for (int j = nQueued[y]; j & 3; ++j) {
            ends[2 * j] = ends[2 * (nQueued[y] & ~3)];
            ends[2 * j + 1] = ends[2 * (nQueued[y] & ~3) + 1];
        }
        for (int j = 0; j < nQueued[y]; j += 16) {
            const int n = std::min(16, nQueued[y] - j);
            if (y)
                sixteenSides<false>(s, ends + 2 * j, n, y0, y1, solid);
            else
                sixteenSides<true>(s, ends + 2 * j, n, y0, y1, solid);
        }
        nQueued[y] = 0;
    };
    auto queue = [&](const SVert* p, const SVert* r) {
        const int y = !(std::fabs(r->x - p->x) >= std::fabs(r->y - p->y));
        queued[y][2 * nQueued[y]] = p;
        queued[y][2 * nQueued[y] + 1] = r;
        if (++nQueued[y] == kBatch)
            drawQueued(y);
    };
    auto facesAway = [](const SVert* const* v) {
        return (v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) >
               (v[2]->x - v[0]->x) * (v[1]->y - v[0]->y);
    };
    if (given) {
        for (size_t k = 0; k < given->ends.size(); k += 2)
            queue(given->ends[k], given->ends[k + 1]);
        for (const uint32_t* q : given->entries) {
            const SVert* v[3] = {&verts[q[0]], &verts[q[1]], &verts[q[2]]};
            if (farthest && facesAway(v) && pointsBehind(v, 3, s.depthBias, farthest))
                continue;
            forEachSide(q[words - 1] & kSides, [&](int k, int k1) { queue(v[k], v[k1]); });
        }
        drawQueued(0);
        drawQueued(1);
        return;
    }
    for (uint32_t c = 0; c < b.entryChunks; ++c) {
        const uint32_t* start = &b.chunkEntryStart[size_t(c) * stride];
        const uint32_t* e = b.chunkEntries[c].data();
        const uint32_t to = start[band + 1];
        for (uint32_t i = start[band]; i < to; ++i) {
            const uint32_t* q = e + words * i;
            const uint32_t own = q[words - 1] & kSides;
            if (!own)
                continue;
            const SVert* v[3] = {&verts[q[0]], &verts[q[1]], &verts[q[2]]};
            // Only triangles that face away are asked (those facing the viewer are seldom
            // behind what is drawn; drawing a hidden side draws nothing).
            if (farthest && facesAway(v) && pointsBehind(v, 3, s.depthBias, farthest))
                continue;
            forEachSide(own, [&](int k, int k1) { queue(v[k], v[k1]); });
        }
    }
    drawQueued(0);
    drawQueued(1);
}

void KvLmRasterizer::Impl::rasterBand(uint32_t band) {
    const int y0 = int(band) * kBandHeight;
    const int y1 = std::min(height, y0 + kBandHeight);
    for (const auto& bp : batches) {
        const Batch& b = *bp;
        if (b.kind == Kind::kPoints && b.pointChunks)
            rasterPointRuns(b, band, y0, y1);
        else
            rasterEntries(b, band, y0, y1);
    }
}

void KvLmRasterizer::Impl::rasterPointRuns(const Batch& b, uint32_t band, int y0, int y1) {
    const int stride = bands + 1;
    for (uint32_t c = 0; c < b.pointChunks; ++c) {
        const uint32_t* cb = &b.chunkBandStart[size_t(c) * stride];
        if (!b.pix.empty()) {
            rasterPixelRun(b, cb[band], cb[band + 1]);
            continue;
        }
        for (uint32_t i = cb[band]; i < cb[band + 1]; ++i)
            rasterPointAt(b, b.pts[i], b.ptsIndex.empty() ? 0 : b.ptsIndex[i], y0, y1);
    }
}

void KvLmRasterizer::Impl::rasterEntries(const Batch& b, uint32_t band, int y0, int y1) {
    const KvLmRasterStyle& s = b.style;
    const bool plain = b.kind == Kind::kTriangles && !s.stipple && !b.texture &&
                       s.opacity >= 1.0f && s.depthTest && !s.depthHidden && s.depthWrite &&
                       !(s.pickId && frame->hasPick());
    const bool plainLines = b.kind == Kind::kLines && !s.stipple && std::lround(s.lineWidth) <= 1 &&
                            s.opacity >= 1.0f && s.depthTest && !s.depthHidden && s.colorWrite &&
                            !(s.pickId && frame->hasPick());
    // A band with many plain lines first takes the farthest depth of its columns: lines behind
    // it (hidden lines) are passed over.
    const float* farthest = plainLines ? farthestIfMany(b, band, y0, y1) : nullptr;
    // Faces of depth alone hand their sides on to the side pass as they fill.
    Scratch& sc = scratch();
    const bool handOn = b.sides && b.backChunk;
    if (handOn) {
        sc.sideEnds.clear();
        sc.sideEntries.clear();
    }
    const int stride = bands + 1;
    for (uint32_t c = 0; c < b.entryChunks; ++c) {
        const uint32_t* start = &b.chunkEntryStart[size_t(c) * stride];
        const EntryRun run{b.chunkEntries[c].data(), start[band], start[band + 1], y0, y1};
        switch (b.kind) {
        case Kind::kTriangles:
            if (!b.fillFaces)
                break;
            if (b.backChunk && c >= b.backChunk) {
                if (c == b.backChunk)
                    farthest = farthestIfMany(b, band, y0, y1, b.backChunk);
                rasterBackFaces(b, run, farthest, handOn, sc);
            } else {
                rasterFaces(b, run, plain, handOn, sc);
            }
            break;
        case Kind::kLines:
            rasterLines(b, run, plainLines, farthest);
            break;
        case Kind::kPoints:
            for (uint32_t i = run.from; i < run.to; ++i)
                rasterPoint(b, run.e[size_t(b.entryWords) * i], y0, y1);
            break;
        }
    }
    // The sides after all faces of the band, so that they are tested against them all.
    if (b.sides) {
        const SideList given{sc.sideEnds, sc.sideEntries};
        rasterSides(b, band, y0, y1, b.backChunk ? farthest : nullptr, handOn ? &given : nullptr);
    }
}

namespace {

// The sides `own` of triangle entry q, handed on to the band's side pass.
inline void handOnSides(Scratch& sc, const SVert* verts, const uint32_t* q, uint32_t own) {
    forEachSide(
        own,
        [&](int k, int k1) {
            sc.sideEnds.push_back(&verts[q[k]]);
            sc.sideEnds.push_back(&verts[q[k1]]);
        });
}

} // namespace

void KvLmRasterizer::Impl::rasterFaces(const Batch& b, EntryRun r, bool plain, bool handOn,
                                       Scratch& sc) {
    const size_t words = b.entryWords;
    const SVert* verts = b.verts().data();
    const uint32_t* e = r.e;
    for (uint32_t i = r.from; i < r.to; ++i) {
        fetchAhead(verts, e, i, r.to, words, 3);
        const uint32_t w = e[words * i + words - 1];
        if (handOn && (w & kSides)) {
            // Those that fill nothing may face away: asked in the side pass.
            if (w & kNoFill)
                sc.sideEntries.push_back(e + words * i);
            else
                handOnSides(sc, verts, e + words * i, w & kSides);
        }
        if (b.sides && (w & kNoFill))
            continue;
        if (plain)
            rasterPlainTriangle(b, e + words * i, r.y0, r.y1);
        else
            rasterTriangle(b, e + words * i, r.y0, r.y1);
    }
}

void KvLmRasterizer::Impl::rasterBackFaces(const Batch& b, EntryRun r, const float* farthest,
                                           bool handOn, Scratch& sc) {
    // (Every back-facing entry fills.)
    const size_t words = b.entryWords;
    const SVert* verts = b.verts().data();
    const uint32_t* e = r.e;
    for (uint32_t i = r.from; i < r.to; ++i) {
        fetchAhead(verts, e, i, r.to, words, 3);
        const uint32_t* q = e + words * i;
        const SVert* v[3] = {&verts[q[0]], &verts[q[1]], &verts[q[2]]};
        if (const uint32_t own = handOn ? q[words - 1] & kSides : 0) {
            // (Asked as the side pass asks sides of faces facing away.)
            if (!farthest)
                sc.sideEntries.push_back(q);
            else if (!pointsBehind(v, 3, b.sideStyle.depthBias, farthest))
                handOnSides(sc, verts, q, own);
        }
        if (!farthest || !faceBehind(v, b.style.depthBias, farthest))
            rasterPlainTriangle(b, q, r.y0, r.y1);
    }
}

void KvLmRasterizer::Impl::rasterLines(const Batch& b, EntryRun r, bool plain,
                                       const float* farthest) {
    const size_t words = b.entryWords;
    const SVert* verts = b.verts().data();
    const uint32_t* e = r.e;
    for (uint32_t i = r.from; i < r.to; ++i) {
        fetchAhead(verts, e, i, r.to, words, 2);
        if (!plain)
            rasterLine(b, e + words * i, r.y0, r.y1);
        else if (!farthest || !lineBehind(b, e + words * i, farthest))
            rasterPlainLine(b, e + words * i, r.y0, r.y1);
    }
}

void KvLmRasterizer::finish() {
    Impl& d = *m_impl;
    if (d.frame && d.bands != 0)
        d.pool->parallelFor(uint32_t(d.bands), [&](uint32_t band) { d.rasterBand(band); });
    d.recycle();
}
