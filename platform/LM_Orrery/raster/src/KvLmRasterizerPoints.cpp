// KvLmRasterizer's points: their binning and pixels.
#include "KvLmRasterizerImpl.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace LmRaster;

#if defined(__SSE2__)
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
#endif

namespace {

// Points larger than a band: binned as primitives of their own (their index the entry).
void binLargePoints(KvLmRasterizer::Impl& d, Batch& b, const float* positions, uint32_t count,
                    const uint32_t* colors, float half) {
    d.vertexStage(b.style, positions, count, nullptr, colors, nullptr, b);
    b.entryWords = 1;
    d.startBins(b, 1, 0);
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
