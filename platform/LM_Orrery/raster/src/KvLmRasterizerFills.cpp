// KvLmRasterizer's fills: the pixels of a band's triangles.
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

// The sides `own` of triangle entry q, handed on to the band's side pass.
inline void handOnSides(Scratch& sc, const SVert* verts, const uint32_t* q, uint32_t own) {
    forEachSide(
        own,
        [&](int k, int k1) {
            sc.sideEnds.push_back(&verts[q[k]]);
            sc.sideEnds.push_back(&verts[q[k1]]);
        });
}

// The depth of the cut at pixel (x, y): where the ray through its centre enters what the
// planes of a capped batch keep, pushed back as the faces are (the style's bias, and the slope
// bias of the plane that gives it); false where the ray starts in what they keep.
inline bool capDepth(const Batch& b, int x, int y, float& z) {
    const double px = x + 0.5, py = y + 0.5;
    double best = 0;
    const Batch::CapPlane* at = nullptr;
    for (const Batch::CapPlane& p : b.capPlanes) {
        const double d = p.a * px + p.b * py + p.c;
        if (d > best)
            best = d, at = &p;
    }
    if (!at)
        return false;
    const KvLmRasterStyle& s = b.style;
    double bias = s.depthBias;
    if (s.depthSlopeBias > 0.0f)
        bias += std::min(double(s.depthSlopeBias) * std::max(std::fabs(at->a), std::fabs(at->b)),
                         double(kMaxSlopeBias));
    z = float(best + bias);
    return true;
}

} // namespace

void KvLmRasterizer::Impl::capFronts(const Batch& b, uint32_t band, int y0, int y1) {
    Scratch& sc = scratch();
    sc.capRow = y0;
    sc.capFront.assign(size_t(y1 - y0) * size_t(width), std::numeric_limits<float>::infinity());
    float* front = sc.capFront.data();
    const size_t words = b.entryWords;
    const int stride = bands + 1;
    for (uint32_t c = 0; c < b.entryChunks; ++c) {
        const uint32_t* start = &b.chunkEntryStart[size_t(c) * stride];
        const uint32_t* e = b.chunkEntries[c].data();
        for (uint32_t i = start[band]; i < start[band + 1]; ++i) {
            const uint32_t* q = e + words * i;
            if (b.sides && (q[words - 1] & kNoFill))
                continue;
            GridTriangle t;
            if (!snapInRows(b, q, y0, y1, t) || t.area > 0)
                continue;
            const SVert& v0 = b.verts()[q[0]];
            const SVert& v1 = b.verts()[q[1]];
            const SVert& v2 = b.verts()[q[2]];
            const float inv = 1.0f / float(std::llabs(t.area));
            forCoveredPixels(t, [&](int x, int y, int64_t e0, int64_t e1, int64_t e2) {
                const float z =
                    float(e0) * inv * v0.z + float(e1) * inv * v1.z + float(e2) * inv * v2.z;
                float& f = front[size_t(y - y0) * width + x];
                f = std::min(f, z);
            });
        }
    }
}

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
    // A back face of a cut solid nearer than its faces towards the viewer looks into it
    // through the cut: the pixel shows the cut, which hides what lies behind it.
    const Scratch* capped = fill && !b.capPlanes.empty() ? &scratch() : nullptr;
    const bool owning = owners && s.depthWrite;
    forCoveredPixels(t, [&](int x, int y, int64_t e0, int64_t e1, int64_t e2) {
        if (s.stipple && stippleHides(s.stipple, x, y))
            return;
        const float w[3] = {float(e0) * inv, float(e1) * inv, float(e2) * inv};
        const float wz = w[0] * v0.z + w[1] * v1.z + w[2] * v2.z;
        float z = (nearClamp ? std::max(wz, nearest) : wz) + bias;
        float seen = wz; // the depth of what the pixel shows, without the biases
        if (capped && wz < capped->capFront[size_t(y - capped->capRow) * width + x]) {
            float cut;
            if (capDepth(b, x, y, cut)) {
                z = std::min(z, cut);
                seen = std::min(seen, cut);
            }
        }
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
        if (owning) {
            const size_t i = size_t(y) * width + x;
            ownerIds[i] = s.owner;
            ownerDepth[i] = s.owner ? seen : z;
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
    const bool owning = owners;
    const uint32_t owner = s.owner;
    forCoveredPixels(t, [&](int x, int y, int64_t e0, int64_t e1, int64_t e2) {
        const size_t i = size_t(y) * stride + size_t(x);
        const float w0 = float(e0) * inv, w1 = float(e1) * inv, w2 = float(e2) * inv;
        const float wz = w0 * v0.z + w1 * v1.z + w2 * v2.z;
        const float z = (nearClamp ? std::max(wz, nearest) : wz) + bias;
        if (!(z < depth[i]))
            return;
        depth[i] = z;
        if (owning) {
            ownerIds[i] = owner;
            ownerDepth[i] = owner ? wz : z;
        }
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
            else if (!pointsBehind(v, 3, b.sideStyle.depthBias, farthest,
                                   std::lround(b.sideStyle.lineWidth) == 2 ? 1.0f : 0.0f))
                handOnSides(sc, verts, q, own);
        }
        if (!farthest || !faceBehind(v, b.style.depthBias, farthest))
            rasterPlainTriangle(b, q, r.y0, r.y1);
    }
}
