// KvLmRasterizer's lines: their binning and pixels, and the sides that triangles own.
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

namespace {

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

} // namespace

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
    d.startBins(b, chunks, segmentCount);
    std::vector<std::vector<SVert>> clippedEnds(chunks);
    std::vector<std::vector<size_t>> clippedEntries(chunks);
    constexpr uint32_t kOwnEnds = ~0u;
    auto work = [&](uint32_t ci) {
        if (d.cancelled())
            return;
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

template <class Pixel>
void KvLmRasterizer::Impl::widePixels(const SVert& p, const SVert& q, int wpx, float bias, int y0,
                                      int y1, Pixel&& pixel) const {
    const int lo = -(wpx - 1) / 2;
    const int hi = lo + wpx - 1;
    const float dx = q.x - p.x, dy = q.y - p.y;
    if (std::fabs(dx) >= std::fabs(dy)) {
        // x-major: one column per step, a vertical span of the line width.
        if (dx == 0) {
            const int x = floorToInt(p.x), y = floorToInt(p.y);
            for (int yy = y + lo; yy <= y + hi; ++yy) {
                for (int xx = x + lo; xx <= x + hi; ++xx)
                    if (yy >= y0 && yy < y1 && xx >= 0 && xx < width)
                        pixel(xx, yy, p.z + bias, 0.0f);
            }
            return;
        }
        const SVert& a = dx > 0 ? p : q;
        const SVert& c = dx > 0 ? q : p;
        const float slope = (c.y - a.y) / (c.x - a.x);
        int xs = std::max(0, floorToInt(a.x));
        int xe = std::min(width - 1, floorToInt(c.x));
        // Skip the columns whose span cannot reach this band.
        if (slope != 0) {
            const float xa = a.x + ((float(y0) - float(hi) - 1.0f) - a.y) / slope;
            const float xb = a.x + ((float(y1) - float(lo) + 1.0f) - a.y) / slope;
            const int cmin = floorToInt(std::min(xa, xb)) - 1;
            const int cmax = ceilToInt(std::max(xa, xb)) + 1;
            xs = std::max(xs, cmin);
            xe = std::min(xe, cmax);
        }
        lineSteps(a.x, c.x, a.y, c.y, a.z, c.z, bias, xs, xe, [&](int x, int y, float t, float z) {
            const float along = dx > 0 ? t : 1 - t;
            for (int yy = std::max(y0, y + lo); yy <= std::min(y1 - 1, y + hi); ++yy)
                pixel(x, yy, z, along);
        });
    } else {
        const SVert& a = dy > 0 ? p : q;
        const SVert& c = dy > 0 ? q : p;
        const int ys = std::max(y0, floorToInt(a.y));
        const int ye = std::min(y1 - 1, floorToInt(c.y));
        lineSteps(a.y, c.y, a.x, c.x, a.z, c.z, bias, ys, ye, [&](int y, int x, float t, float z) {
            const float along = dy > 0 ? t : 1 - t;
            for (int xx = std::max(0, x + lo); xx <= std::min(width - 1, x + hi); ++xx)
                pixel(xx, y, z, along);
        });
    }
}

void KvLmRasterizer::Impl::rasterLine(const Batch& b, const uint32_t* ends, int y0, int y1) {
    const KvLmRasterStyle& s = b.style;
    const SVert& p = b.verts()[ends[0]];
    const SVert& q = b.verts()[ends[1]];
    const uint32_t sub = b.primSub.empty() ? 0 : b.primSub[ends[2]];
    const int wpx = std::max(1, int(std::lround(s.lineWidth)));
    const bool interpolate = p.c != q.c;
    const bool owned = ownedLine(s);
    widePixels(p, q, wpx, s.depthBias, y0, y1, [&](int x, int y, float z, float t) {
        if (owned && hiddenByOther(size_t(y) * width + x, s.owner, z - s.depthBias))
            return;
        if (!(s.stipple && stippleHides(s.stipple, x, y)))
            plot(s, x, y, z, lineColorAt(p, q, interpolate, t), s.opacity, sub);
    });
}

void KvLmRasterizer::Impl::wideSideLine(const KvLmRasterStyle& s, const SVert& p, const SVert& q,
                                        int y0, int y1, uint32_t solid) {
    const bool depthWrite = s.depthWrite;
    float* depth = frame->depth();
    uint32_t* color = frame->color();
    const uint32_t c = solid | 0xff000000u;
    const bool owned = ownedLine(s);
    widePixels(p, q, 2, s.depthBias, y0, y1, [&](int x, int y, float z, float) {
        const size_t i = size_t(y) * width + x;
        if (!(z < depth[i]) || (owned && hiddenByOther(i, s.owner, z - s.depthBias)))
            return;
        color[i] = c;
        if (depthWrite)
            depth[i] = z;
    });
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
    const bool owned = ownedLine(s);
    auto put = [&](int x, int y, float z, uint32_t c) {
        const size_t i = size_t(y) * width + x;
        if (!(z < depth[i]) || (owned && hiddenByOther(i, s.owner, z - bias)))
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
    // Lines of one point, ends that are not numbers, and lines tested for other owners' faces
    // go the scalar way.
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    if (!(xMajor ? dx != 0 : std::fabs(dy) > std::fabs(dx)) || ownedLine(s)) {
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
template <bool XMajor, bool Wide>
uint32_t KvLmRasterizer::Impl::fourSides(const SVert* const* ends, int y0, int y1, float depthBias,
                                         int32_t* index, float* depths, int& four, int32_t* next,
                                         uint32_t& nextMask) const {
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
    // Steps beyond the longest of the sides done here draw nothing: most sides of a dense
    // mesh take one.
    alignas(16) int32_t moreOf[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(moreOf), more);
    int steps = 0;
    for (int j = 0; j < 4; ++j)
        if (four & (1 << j))
            steps = std::max(steps, moreOf[j] + 1);
    const __m128i none = _mm_setzero_si128();
    __m128i in[4] = {none, none, none, none}, across[4] = {none, none, none, none};
    for (int k = 0; k < steps; ++k) {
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
        if constexpr (Wide) {
            // The neighbour: minor coordinate + 1, drawn when that lies in the rows (columns).
            const __m128i relNext = _mm_add_epi32(rel, _mm_set1_epi32(1));
            across[k] = _mm_and_si128(_mm_cmpgt_epi32(more, _mm_set1_epi32(k - 1)),
                                      _mm_cmplt_epi32(relNext, minorCount));
            const __m128i j =
                XMajor ? _mm_add_epi32(rowsOf(relNext), _mm_add_epi32(firstRow, _mm_set1_epi32(k)))
                       : _mm_add_epi32(i, _mm_set1_epi32(1));
            _mm_store_si128(reinterpret_cast<__m128i*>(next + 4 * k), j);
        }
    }
    auto maskOf = [four](const __m128i* m) {
        return uint32_t(_mm_movemask_epi8(
                   _mm_packs_epi16(_mm_packs_epi32(m[0], m[1]), _mm_packs_epi32(m[2], m[3])))) &
               (0x1111u * uint32_t(four));
    };
    nextMask = Wide ? maskOf(across) : 0u;
    return maskOf(in);
}
#endif

template <bool XMajor, bool Wide>
void KvLmRasterizer::Impl::sixteenSides(const KvLmRasterStyle& s, const SVert* const* ends, int n,
                                        int y0, int y1, uint32_t solid) {
    auto alone = [&](int j) {
        if (Wide)
            wideSideLine(s, *ends[2 * j], *ends[2 * j + 1], y0, y1, solid);
        else
            sideLine(s, *ends[2 * j], *ends[2 * j + 1], y0, y1, solid);
    };
#if defined(__SSE2__)
    // The steps of up to four times four sides, then their pixels in one loop (a loop's last
    // turn mispredicted once for the sixteen). Pixel indices are taken in 32 bits.
    if (uint64_t(width) * uint64_t(height) > 0xffffffffu || ownedLine(s)) {
        for (int j = 0; j < n; ++j)
            alone(j);
        return;
    }
    alignas(16) int32_t index[64];
    alignas(16) int32_t next[Wide ? 64 : 4];
    alignas(16) float zs[64];
    uint64_t draw = 0, drawNext = 0;
    uint32_t slow = 0;
    for (int j = 0; j < n; j += 4) {
        int four;
        uint32_t nextMask = 0;
        const uint32_t lanes = 0x1111u * ((1u << std::min(4, n - j)) - 1);
        draw |= uint64_t(fourSides<XMajor, Wide>(ends + 2 * j, y0, y1, s.depthBias, index + 4 * j,
                                                 zs + 4 * j, four, next + (Wide ? 4 * j : 0),
                                                 nextMask) &
                         lanes)
                << (4 * j);
        drawNext |= uint64_t(nextMask & lanes) << (4 * j);
        slow |= uint32_t(~four & 15) << j;
    }
    const bool depthWrite = s.depthWrite;
    float* depth = frame->depth();
    uint32_t* color = frame->color();
    const uint32_t c = solid | 0xff000000u;
    // Written whether nearer or not (the same colour and depth when not): no branch to miss.
    auto put = [&](size_t i, int k) {
        const __m128 z = _mm_load_ss(zs + k), d = _mm_load_ss(depth + i);
        const uint32_t nearer = uint32_t(_mm_comilt_ss(z, d));
        color[i] = color[i] + ((c - color[i]) & (0u - nearer));
        if (depthWrite)
            _mm_store_ss(depth + i, _mm_min_ss(z, d));
    };
    for (; draw; draw &= draw - 1) {
        const int k = __builtin_ctzll(draw);
        put(size_t(uint32_t(index[k])), k);
    }
    if constexpr (Wide) {
        for (; drawNext; drawNext &= drawNext - 1) {
            const int k = __builtin_ctzll(drawNext);
            put(size_t(uint32_t(next[k])), k);
        }
    }
    for (slow &= (1u << n) - 1; slow; slow &= slow - 1)
        alone(__builtin_ctz(slow));
#else
    for (int j = 0; j < n; ++j)
        alone(j);
#endif
}

bool KvLmRasterizer::Impl::tinySides(const KvLmRasterStyle& s, const SVert* const* v, int y0,
                                     int y1, uint32_t solid) {
#if defined(__SSE2__)
    // In pixel (cx, cy) with cx, cy >= 1 the ends of a side are within a factor of two of each
    // other along each axis: their difference is exact, so a step's minor coordinate lies
    // between them and floors to the pixel's, as sixteenSides finds it. A side of one point
    // goes sideLine's way.
    const float ax = v[0]->x, ay = v[0]->y;
    if (!(ax >= 1.0f && ay >= 1.0f && ax < float(width) && ay < float(height)))
        return false;
    // The integer part of a coordinate: for the first corner's, at or above 1, its pixel's; for
    // one out of int's range, -2^31.
    auto whole = [](float c) { return _mm_cvttss_si32(_mm_set_ss(c)); };
    const int32_t ix = whole(ax), iy = whole(ay);
    if (whole(v[1]->x) != ix || whole(v[1]->y) != iy || whole(v[2]->x) != ix ||
        whole(v[2]->y) != iy)
        return false;
    const float fx = float(ix), fy = float(iy);
    // Side k (a lane) from corner k to corner k + 1; lane 3 repeats side 0. The corners are
    // taken as fourSides takes its ends.
    __m128 px = _mm_loadu_ps(&v[0]->x), py = _mm_loadu_ps(&v[1]->x);
    __m128 pz = _mm_loadu_ps(&v[2]->x), pw = px;
    _MM_TRANSPOSE4_PS(px, py, pz, pw);
    const __m128 qx = _mm_shuffle_ps(px, px, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 qy = _mm_shuffle_ps(py, py, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 qz = _mm_shuffle_ps(pz, pz, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 dx = _mm_sub_ps(qx, px);
    const __m128 xMajor =
        _mm_cmpge_ps(_mm_and_ps(dx, absMask), _mm_and_ps(_mm_sub_ps(qy, py), absMask));
    if (_mm_movemask_ps(_mm_and_ps(xMajor, _mm_cmpeq_ps(dx, _mm_setzero_ps()))))
        return false;
    const int cy = iy;
    if (cy < y0 || cy >= y1)
        return true; // none of the three steps lies in the band's rows
    auto pick = [](__m128 mask, __m128 a, __m128 b) {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    };
    const __m128 pm = pick(xMajor, px, py), qm = pick(xMajor, qx, qy);
    // From the end of the lower major coordinate, as fourSides takes a side.
    const __m128 back = _mm_cmple_ps(_mm_sub_ps(qm, pm), _mm_setzero_ps());
    const __m128 m0 = pick(back, qm, pm), m1 = pick(back, pm, qm);
    const __m128 z0 = pick(back, qz, pz), z1 = pick(back, pz, qz);
    const __m128 at = pick(xMajor, _mm_set1_ps(fx), _mm_set1_ps(fy));
    __m128 t = _mm_div_ps(_mm_sub_ps(_mm_add_ps(at, _mm_set1_ps(0.5f)), m0), _mm_sub_ps(m1, m0));
    t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 zs =
        _mm_add_ps(_mm_add_ps(z0, _mm_mul_ps(_mm_sub_ps(z1, z0), t)), _mm_set1_ps(s.depthBias));
    // The three steps' writes in one: the nearest depth that is a number (a step whose depth is
    // none writes nothing), as the three in turn leave the pixel.
    __m128 z = _mm_min_ss(zs, _mm_set_ss(std::numeric_limits<float>::infinity()));
    z = _mm_min_ss(_mm_shuffle_ps(zs, zs, _MM_SHUFFLE(1, 1, 1, 1)), z);
    z = _mm_min_ss(_mm_shuffle_ps(zs, zs, _MM_SHUFFLE(2, 2, 2, 2)), z);
    const size_t i = size_t(cy) * size_t(width) + size_t(ix);
    float* depth = frame->depth() + i;
    uint32_t* color = frame->color() + i;
    const __m128 d = _mm_load_ss(depth);
    const uint32_t nearer = uint32_t(_mm_comilt_ss(z, d));
    const uint32_t c = solid | 0xff000000u;
    *color = *color + ((c - *color) & (0u - nearer));
    if (s.depthWrite)
        _mm_store_ss(depth, _mm_min_ss(z, d));
    return true;
#else
    (void)s;
    (void)v;
    (void)y0;
    (void)y1;
    (void)solid;
    return false;
#endif
}

bool KvLmRasterizer::Impl::lineBehind(const Batch& b, const uint32_t* ends,
                                      const float* farthest) const {
    const SVert* v[2] = {&b.verts()[ends[0]], &b.verts()[ends[1]]};
    return pointsBehind(v, 2, b.style.depthBias, farthest);
}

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
    // Sides of two pixels (a supersampled frame's) reach a column beyond their steps.
    const bool wide = std::lround(s.lineWidth) == 2;
    const float reach = wide ? 1.0f : 0.0f;
    // Triangles inside one pixel write their three sides at once: a dense mesh has many that
    // write the same pixel in turn. (Not for sides two pixels wide, nor where sixteenSides
    // takes the sides one by one.)
    const bool tiny = !wide && uint64_t(width) * uint64_t(height) <= 0xffffffffu && !ownedLine(s);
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
            if (wide)
                if (y)
                    sixteenSides<false, true>(s, ends + 2 * j, n, y0, y1, solid);
                else
                    sixteenSides<true, true>(s, ends + 2 * j, n, y0, y1, solid);
            else if (y)
                sixteenSides<false, false>(s, ends + 2 * j, n, y0, y1, solid);
            else
                sixteenSides<true, false>(s, ends + 2 * j, n, y0, y1, solid);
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
            if (farthest && facesAway(v) && pointsBehind(v, 3, s.depthBias, farthest, reach))
                continue;
            const uint32_t own = q[words - 1] & kSides;
            if (own == kSides && tiny && tinySides(s, v, y0, y1, solid))
                continue;
            forEachSide(own, [&](int k, int k1) { queue(v[k], v[k1]); });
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
            if (farthest && facesAway(v) && pointsBehind(v, 3, s.depthBias, farthest, reach))
                continue;
            if (own == kSides && tiny && tinySides(s, v, y0, y1, solid))
                continue;
            forEachSide(own, [&](int k, int k1) { queue(v[k], v[k1]); });
        }
    }
    drawQueued(0);
    drawQueued(1);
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
