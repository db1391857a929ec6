// KvLmRasterizer: the z-buffered, multi-threaded software renderer of the scene toolkit.
#include <LM_OrreryRaster/KvLmRasterizer.h>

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

// a · b: the transformation that applies b first.
RowMajor4x4 product(const RowMajor4x4& a, const RowMajor4x4& b) {
    RowMajor4x4 r{};
    // Row i of the result is row i of a times b, summed in double, the type the camera and model
    // matrices arrive in.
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

inline uint8_t toByte(float v) {
    // Values outside 0 .. 1 saturate, and the added half makes the cast round to nearest: 0.5
    // becomes 127.5 + 0.5 = 128.
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

inline uint32_t scaleColor(uint32_t c, float f) {
    // Red sits in the low byte and alpha in the high one. The factor may exceed 1, as the bytes
    // saturate: 200 at f = 1.5 gives 255. Alpha passes through unscaled.
    float r = float(c & 0xff) / 255.0f * f;
    float g = float((c >> 8) & 0xff) / 255.0f * f;
    float b = float((c >> 16) & 0xff) / 255.0f * f;
    return kvLmRasterRgba(toByte(r), toByte(g), toByte(b), uint8_t(c >> 24));
}

} // namespace

#if defined(__SSE2__)
// The light verticesByFour shades with: the normal matrix, the direction towards the light and
// the ambient and diffuse shares (white).
struct Light4 {
    // Nine floats by rows, borrowed from the rasterizer like the light's three, so both have to
    // outlive the call.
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
    // Every matrix entry is spread over a whole register, so that one row is applied to four
    // vertices at once.
    __m128 r[16], nm[9], l[3];
    for (int k = 0; k < 16; ++k)
        r[k] = _mm_set1_ps(m[k]);
    for (int k = 0; k < 9; ++k)
        nm[k] = _mm_set1_ps(light.normalMat[k]);
    for (int k = 0; k < 3; ++k)
        l[k] = _mm_set1_ps(light.light[k]);
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    // Only the top bit of each lane is set: xor with it negates, and andnot with it gives the
    // absolute value.
    const __m128 sign = _mm_set1_ps(-0.0f), guard = _mm_set1_ps(kGuard);
    const __m128 vw = _mm_set1_ps(fw), vh = _mm_set1_ps(fh), k255 = _mm_set1_ps(255.0f);
    const __m128 ambient = _mm_set1_ps(light.ambient), diffuse = _mm_set1_ps(light.diffuse);
    const __m128i byte = _mm_set1_epi32(0xff);
    // Turns a comparison's all-ones lanes into the outcode bit b and its zero lanes into 0.
    auto bit = [](__m128 mask, int b) {
        return _mm_and_si128(_mm_castps_si128(mask), _mm_set1_epi32(b));
    };
    uint32_t i = first;
    // Whole groups only: from 0 to 10 this does vertices 0 .. 7 and returns 8, and the caller's
    // scalar loop does the last two.
    for (; i + 4 <= e; i += 4) {
        __m128 x, y, z;
        loadXyz4(pos + 3 * size_t(i), x, y, z);
        const __m128 cx = dot4(r, x, y, z, true), cy = dot4(r + 4, x, y, z, true);
        const __m128 cz = dot4(r + 8, x, y, z, true), cw = dot4(r + 12, x, y, z, true);
        const __m128 gw = _mm_mul_ps(guard, cw), nw = _mm_xor_ps(gw, sign);
        // The same test as bit 1 of the scalar loop. Lanes cannot branch apart, so all four are
        // computed through to the end and this mask replaces the results of those behind.
        const __m128 behind =
            _mm_or_ps(_mm_cmplt_ps(cz, _mm_xor_ps(cw, sign)), _mm_cmple_ps(cw, zero));
        // Bits 1 to 16 follow the order of the fixed planes in planeDistance. Bits for user planes
        // are missing, which is why the vertex stage comes here only when planeCount is 0.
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
            // The sign is dropped, so a surface is lit alike whichever way its normal points, as
            // with fabs in litColor.
            const __m128 dot = _mm_andnot_ps(sign, dot4(l, ex, ey, ez, false));
            // ambient, plus the diffuse share where the normal has a length
            const __m128 some = _mm_cmpgt_ps(len, zero);
            // A zero length makes this lane 0 / 0, a NaN, which the mask below replaces by the
            // ambient share alone.
            const __m128 lit = _mm_add_ps(ambient, _mm_div_ps(_mm_mul_ps(diffuse, dot), len));
            const __m128 f = _mm_or_ps(_mm_and_ps(some, lit), _mm_andnot_ps(some, ambient));
            // Alpha is taken over unlit, and the three lit channels are or-ed into the cleared
            // bytes.
            c = _mm_and_si128(base, _mm_set1_epi32(int(0xff000000u)));
            for (int k = 0; k < 3; ++k) {
                const __m128 ch = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(base, 8 * k), byte));
                const __m128 v = _mm_mul_ps(_mm_div_ps(ch, k255), f);
                // std::clamp(v, 0, 1), a NaN kept
                const __m128 above = _mm_cmplt_ps(one, v);
                const __m128 t =
                    _mm_andnot_ps(_mm_cmplt_ps(v, zero),
                                  _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, v)));
                // The half is added before a truncating conversion, which rounds just as toByte
                // does.
                const __m128i b8 =
                    _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(t, k255), half)), byte);
                c = _mm_or_si128(c, _mm_slli_epi32(b8, 8 * k));
            }
        }
        // Infinite or meaningless where w is 0 or negative; those lanes are overwritten below,
        // before anything is stored.
        const __m128 iw = _mm_div_ps(one, cw);
        __m128 sx = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(cx, iw), half), half), vw);
        __m128 sy = _mm_mul_ps(_mm_sub_ps(half, _mm_mul_ps(_mm_mul_ps(cy, iw), half)), vh);
        __m128 sz = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(cz, iw), half), half);
        // Behind: (0, 0, 2).
        sx = _mm_andnot_ps(behind, sx);
        sy = _mm_andnot_ps(behind, sy);
        sz = _mm_or_ps(_mm_and_ps(behind, _mm_set1_ps(2.0f)), _mm_andnot_ps(behind, sz));
        __m128 cf = _mm_castsi128_ps(c);
        // From one register per component to one per vertex. The stores after it rely on SVert
        // being 16 bytes in the order x, y, z, colour; the colour travels as raw bits and is never
        // converted to a number.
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

namespace LmRaster {

[[gnu::noinline]] Scratch& scratch() {
    // One per thread, so bands drawn in parallel do not share buffers. What one step of a band
    // leaves here, such as the cap fronts or the sides handed on, is read by later steps of the
    // same band on the same thread.
    thread_local Scratch s;
    return s;
}

} // namespace LmRaster

KvLmRasterizer::KvLmRasterizer(KvLmRasterThreadPool* pool)
    : m_impl(std::make_unique<Impl>()) {
    // The pool is kept by address and used again in finish, so one passed in has to live until
    // then.
    m_impl->pool = pool ? pool : &KvLmRasterThreadPool::shared();
    m_impl->resetState();
}

KvLmRasterizer::~KvLmRasterizer() = default;

void KvLmRasterizer::begin(KvLmRasterFrame& frame) {
    Impl& d = *m_impl;
    // Only the address is kept: the frame has to stay alive, and at the size read here, until
    // finish has drawn into it.
    d.frame = &frame;
    d.width = frame.width();
    d.height = frame.height();
    // Rounded up, so that a last, shorter band takes the remaining rows. A height of 0 gives no
    // bands, and finish then draws nothing.
    d.bands = (d.height + kBandHeight - 1) / kBandHeight;
    // A flag set before begin is forgotten here, so setCancelFlag belongs after it.
    d.cancel = nullptr;
    d.recycle();
    d.resetState();
}

void KvLmRasterizer::setCamera(const double worldToClip[16], const double worldToEye[16]) {
    // Both matrices are copied, row-major with the translation in the fourth column, and take
    // effect at the next prepareDraw.
    std::copy(worldToClip, worldToClip + 16, m_impl->worldToClip.begin());
    std::copy(worldToEye, worldToEye + 16, m_impl->worldToEye.begin());
}

void KvLmRasterizer::setModelTransform(const double objectToWorld[16]) {
    std::copy(objectToWorld, objectToWorld + 16, m_impl->objectToWorld.begin());
}

void KvLmRasterizer::setClipPlanes(const double* planes, int count) {
    // Each call replaces the whole set, a count of 0 removes it, and planes past kMaxClipPlanes
    // are dropped. A plane keeps the points where its value is 0 or more.
    m_impl->worldPlanes.clear();
    for (int i = 0; i < count && i < kMaxClipPlanes; ++i) {
        m_impl->worldPlanes.push_back(
            {planes[4 * i], planes[4 * i + 1], planes[4 * i + 2], planes[4 * i + 3]});
    }
}

void KvLmRasterizer::setLight(const double direction[3], float ambient, float diffuse) {
    for (int i = 0; i < 3; ++i)
        m_impl->light[i] = float(direction[i]);
    // The shading divides by the normal's length only, so the light itself has to have length 1.
    // It is compared with normals in eye space and therefore stays fixed to the viewer when the
    // model turns.
    m_impl->normalizeLight();
    m_impl->ambient = ambient;
    m_impl->diffuse = diffuse;
}

void KvLmRasterizer::setLightColors(const float ambient[3], const float diffuse[3]) {
    Impl& d = *m_impl;
    // Stays false when all six factors end up exactly 1. litColor then needs one factor for all
    // channels, and lit vertices may take the four-at-a-time stage.
    d.tinted = false;
    for (int k = 0; k < 3; ++k) {
        // A NaN or infinite factor counts as 1, which is no tint, and a negative one as 0.
        d.ambientTint[k] = std::isfinite(ambient[k]) ? std::max(ambient[k], 0.0f) : 1.0f;
        d.diffuseTint[k] = std::isfinite(diffuse[k]) ? std::max(diffuse[k], 0.0f) : 1.0f;
        d.tinted = d.tinted || d.ambientTint[k] != 1.0f || d.diffuseTint[k] != 1.0f;
    }
}

namespace {
// The inverse of a row-major 4x4 matrix (Gauss-Jordan with partial pivoting); false when it is
// singular.
bool inverse4x4(const RowMajor4x4& m, RowMajor4x4& out) {
    double a[4][8];
    // The left half is the matrix and the right half the identity; the row steps that turn the
    // left into the identity turn the right into the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? m[size_t(4 * r + c)] : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // Written as a negation so that a NaN pivot is refused along with a zero one. The output
        // is untouched when this returns false.
        if (!(std::fabs(a[pivot][c]) > 0))
            return false;
        std::swap(a[c], a[pivot]);
        const double f = 1.0 / a[c][c];
        for (double& v : a[c])
            v *= f;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0)
                continue;
            // Saved first, because the loop below overwrites a[r][c] itself when k reaches c and
            // the later columns still need the old factor.
            const double g = a[r][c];
            for (int k = 0; k < 8; ++k)
                a[r][k] -= g * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[size_t(4 * r + c)] = a[r][c + 4];
    return true;
}
} // namespace

void KvLmRasterizer::Impl::capPlanesOf(Batch& batch) const {
    batch.capPlanes.clear();
    RowMajor4x4 inv;
    // The inverse is computed only for clipped styles with planes. In each case that returns here
    // the list stays empty, and the batch is drawn without caps.
    if (!batch.style.clipped || worldPlanes.empty() || !inverse4x4(worldToClip, inv))
        return;
    for (const auto& p : worldPlanes) {
        // The plane over normalised device points: q . (x, y, z, 1) has the sign of the world
        // plane's value for every point in front of the eye.
        double q[4];
        for (int j = 0; j < 4; ++j)
            q[j] = p[0] * inv[size_t(j)] + p[1] * inv[size_t(4 + j)] + p[2] * inv[size_t(8 + j)] +
                   p[3] * inv[size_t(12 + j)];
        // In window coordinates (x right, y down, depth 0 .. 1): a x + b y + c z + d.
        const double a = 2 * q[0] / width, b = -2 * q[1] / height, c = 2 * q[2];
        // From x = 2X / width - 1, y = 1 - 2Y / height and z = 2Z - 1 put into q. Solved for Z
        // this gives the plane's depth at a pixel: q = (0, 0, 1, 0) has c = 2 and d = -1, so the
        // entry kept is (0, 0, 0.5), a cut at depth 0.5 everywhere.
        const double d = q[3] - q[0] + q[1] - q[2];
        // Kept behind the plane's depth along the ray: the ray enters there.
        if (c > 0 && std::isfinite(a / c) && std::isfinite(b / c) && std::isfinite(d / c))
            batch.capPlanes.push_back({-a / c, -b / c, -d / c});
    }
}

void KvLmRasterizer::Impl::prepareDraw(const KvLmRasterStyle& style) {
    // Multiplied in double and narrowed to float only afterwards, so that large translations in
    // the two matrices cancel before precision is lost. Vertex stage and clipper both read the
    // results, so this has to run before them for every draw.
    const RowMajor4x4 oc = product(worldToClip, objectToWorld);
    for (int i = 0; i < 16; ++i)
        objToClip[i] = float(oc[i]);
    // Normals go to eye space by the inverse transpose of the linear part.
    const RowMajor4x4 oe = product(worldToEye, objectToWorld);
    double a[9] = {oe[0], oe[1], oe[2], oe[4], oe[5], oe[6], oe[8], oe[9], oe[10]};
    // No division takes place, so a flattening transform with determinant 0 still gives finite
    // values. A scale of (2, 1, 1) gives the diagonal (1, 2, 2), which is the inverse transpose
    // (0.5, 1, 1) times the determinant 2.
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
        // With a model moved by 5 along x, the world plane (1, 0, 0, 0) becomes (1, 0, 0, 5),
        // which is zero at object x = -5. Each vertex then needs one product per plane and no
        // world position.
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
    // The given normal need not have length 1; its length in eye space is divided out below.
    float ex = normalMat[0] * n[0] + normalMat[1] * n[1] + normalMat[2] * n[2];
    float ey = normalMat[3] * n[0] + normalMat[4] * n[1] + normalMat[5] * n[2];
    float ez = normalMat[6] * n[0] + normalMat[7] * n[1] + normalMat[8] * n[2];
    float len = std::sqrt(ex * ex + ey * ey + ez * ez);
    const float dot = std::fabs(ex * light[0] + ey * light[1] + ez * light[2]);
    if (!tinted) {
        // A normal of length 0 leaves the ambient share alone instead of dividing by zero.
        float f = ambient;
        if (len > 0)
            f += diffuse * dot / len;
        return scaleColor(base, f);
    }
    const float facing = len > 0 ? dot / len : 0.0f;
    uint32_t out = base & 0xff000000u;
    // Each channel has its own factor: ambient 0.2 untinted and diffuse 0.8 tinted by 0.5, facing
    // the light, give 0.2 + 0.4 = 0.6, so a byte of 255 becomes 153.
    for (int k = 0; k < 3; ++k) {
        const float f = ambient * ambientTint[k] + diffuse * diffuseTint[k] * facing;
        out |= uint32_t(toByte(float((base >> (8 * k)) & 0xff) / 255.0f * f)) << (8 * k);
    }
    return out;
}

SVert KvLmRasterizer::Impl::project(const CVert& v) const {
    // Needs w > 0, which clipPolygon ensures for the vertices it returns. The steps are those of
    // the vertex stage, so clipped corners follow the same mapping as unclipped ones; y is flipped
    // because rows count downwards.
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
    // Plane p matches outcode bit 1 << p, with user planes from 32 on. Cases and bits have to stay
    // in the same order, and kFixedPlanes has to equal the number of cases so that d is indexed
    // from 0.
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
    // Done before the division by w, where position, colour, texture coordinates and plane
    // distances all vary linearly along a side.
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
    // Each plane adds at most one corner to a convex polygon, so 3 plus the number of planes has
    // to fit in these 16 places.
    CVert bufA[16], bufB[16];
    CVert* src = bufA;
    CVert* dst = bufB;
    std::copy(in, in + n, src);
    const int planes = kFixedPlanes + planeCount;
    for (int p = 0; p < planes && n > 0; ++p) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const CVert& a = src[i];
            // The last corner is paired with the first, which closes the polygon.
            const CVert& b = src[(i + 1) % n];
            // A distance of 0 counts as inside. With da = 3 and db = -1 the new corner lies at 3 /
            // 4 of the way from a to b.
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
        // The result becomes the input of the next plane, so src holds the final polygon after the
        // loop.
        std::swap(src, dst);
    }
    // A vertex exactly on the near plane has w possibly 0 in degenerate projections.
    int m = 0;
    // project divides by w, so corners without a positive one are dropped. Fewer than three may be
    // left, or none.
    for (int i = 0; i < n; ++i)
        if (src[i].p[3] > 0)
            out[m++] = src[i];
    return m;
}

CVert KvLmRasterizer::Impl::makeCVert(uint32_t i) const {
    // Clipping needs the position before the division by w, which the screen vertices no longer
    // hold, so it is made again from the source arrays. setSource and prepareDraw have to have run
    // for this draw.
    const float x = srcPos[3 * i], y = srcPos[3 * i + 1], z = srcPos[3 * i + 2];
    CVert v;
    const float* M = objToClip;
    for (int r = 0; r < 4; ++r)
        v.p[r] = M[4 * r] * x + M[4 * r + 1] * y + M[4 * r + 2] * z + M[4 * r + 3];
    // Unused distances are set to 0 because lerp blends all of them, whatever planeCount is.
    for (int k = 0; k < kMaxClipPlanes; ++k) {
        v.d[k] = k < planeCount ? objPlanes[k][0] * x + objPlanes[k][1] * y + objPlanes[k][2] * z +
                                      objPlanes[k][3]
                                : 0.0f;
    }
    uint32_t base = srcColors ? srcColors[i] : srcColor;
    // Lit before clipping, so that new corners blend lit colours just as the fill blends them
    // between whole vertices.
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
    // The arrays are borrowed, not copied, and have to stay valid as long as makeCVert may read
    // them.
    srcPos = pos;
    srcNormals = normals;
    srcColors = colors;
    srcUvs = uvs;
    srcColor = style.color;
    srcStyle = style;
    // Without normals a Gouraud style keeps its plain colours.
    srcGouraud = style.shading == KvLmRasterShading::kGouraud && normals;
}

Batch* KvLmRasterizer::Impl::batchWithVertices(const float* pos, uint32_t n, const uint32_t* colors,
                                               uint32_t color) {
    const VertexSource& v = lastStage;
    // Reuse is allowed only for the newest batch, and only when everything its screen vertices
    // depend on is the same. Arrays are compared by address, so their contents must not change
    // between such draws. The style's colour matters only without vertex colours, and lit or
    // textured vertices are never reused.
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
    // Comes first because srcGouraud, read just below and by the workers, is set in it.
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
    // Sized before the chunks run: each then writes only its own index range of both arrays, so no
    // locking is needed.
    outcodes.resize(n);
    batch.ownVerts.resize(n);
    if (uvs)
        batch.uv.assign(uvs, uvs + 2 * size_t(n));
    const uint32_t chunk = 32768;
    // Rounded up: 70000 vertices make 3 chunks, the last from 65536 to 69999, and no vertices make
    // none.
    const uint32_t chunks = (n + chunk - 1) / chunk;
    auto work = [&](uint32_t ci) {
        uint32_t e = std::min(n, (ci + 1) * chunk);
        const float* M = objToClip;
        const float w_ = float(width), h_ = float(height);
        SVert* out = batch.ownVerts.data();
        uint32_t i = ci * chunk;
#if defined(__SSE2__)
        // User planes and tinted Gouraud lighting have no four-at-a-time form and go through the
        // scalar loop from the chunk's start.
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
            // Covers points in front of the near plane and those with no positive w, for which the
            // divisions further down would be meaningless.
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
                // A placeholder at depth 2, outside the 0 .. 1 range; the outcode tells that the
                // position is not real. The colour is still valid.
                out[i] = SVert{0, 0, 2, c};
            }
        }
    };
    forChunks(chunks, work);
}

bool Batch::hasEntries() const {
    // Only the chunks in use count, since the vector may keep more from an earlier, larger draw.
    for (uint32_t c = 0; c < entryChunks; ++c)
        if (!chunkEntries[c].empty())
            return true;
    return false;
}

void KvLmRasterizer::Impl::startBins(Batch& batch, uint32_t chunks, size_t prims) const {
    batch.entryChunks = chunks;
    // Grows but does not shrink, and the clearing below keeps the capacity of the buffers for the
    // next draw.
    if (batch.chunkEntries.size() < chunks)
        batch.chunkEntries.resize(chunks);
    for (uint32_t c = 0; c < chunks; ++c)
        batch.chunkEntries[c].clear();
    // One start more than there are bands, so that the entries of a band run from its start to the
    // next one, for the last band too.
    batch.chunkEntryStart.assign(size_t(chunks) * (bands + 1), 0);
    // Room for every primitive in a band and a quarter of them in two (chunks that find none
    // left take buffers of their own); kept from frame to frame.
    const size_t words = prims * batch.entryWords;
    // For example, 1000 primitives of 4 words ask for 4000 + 1000 = 5000 words.
    batch.entryBlock.resize(std::max(batch.entryBlock.size(), words + words / 4));
    batch.entryBlockUsed.store(0, std::memory_order_relaxed);
}

void KvLmRasterizer::Impl::farthestDepths(int y0, int y1, std::vector<float>& out) const {
    // Rounded up; the last tile may be narrower, which the minimum with the width below takes care
    // of.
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
    // For a few entries, scanning the band's depths would not pay off. The callers take null to
    // mean that nothing is passed over.
    if (count < kBehindTestFrom)
        return nullptr;
    // The result points into this thread's scratch and is valid until the next call on the same
    // thread. Plain drawing only brings depths nearer, so the values remain upper bounds while the
    // batch is drawn.
    std::vector<float>& far = scratch().farthest;
    farthestDepths(y0, y1, far);
    return far.data();
}

bool KvLmRasterizer::Impl::waitsForFaces(const Batch& b) {
    const KvLmRasterStyle& s = b.style;
    // Blended, untested or hidden-only drawing depends on what was drawn before it, so such a
    // batch keeps its place in the order. Faces that leave no depth could not hide the lines that
    // follow.
    if (!s.depthTest || s.depthHidden || s.opacity < 1.0f ||
        (b.kind == Kind::kTriangles && !s.depthWrite))
        return false;
    return !b.sides ||
           (b.sideStyle.depthTest && !b.sideStyle.depthHidden && b.sideStyle.opacity >= 1.0f);
}

void KvLmRasterizer::Impl::rasterBand(uint32_t band) {
    const int y0 = int(band) * kBandHeight;
    const int y1 = std::min(height, y0 + kBandHeight);
    if (owners) {
        // Each band resets just its own rows to owner 0 at depth 1, so parallel bands do not touch
        // each other's entries.
        const size_t from = size_t(y0) * size_t(width), to = size_t(y1) * size_t(width);
        std::fill(ownerIds.begin() + from, ownerIds.begin() + to, 0u);
        std::fill(ownerDepth.begin() + from, ownerDepth.begin() + to, 1.0f);
    }
    auto draw = [&](const Batch& b, Stage stage) {
        if (b.kind == Kind::kPoints && b.pointChunks) {
            // Points have no faces, so they are left for the second pass and drawn once.
            if (stage != Stage::kFaces)
                rasterPointRuns(b, band, y0, y1);
        } else {
            rasterEntries(b, band, y0, y1, stage);
        }
    };
    for (size_t i = 0; i < batches.size();) {
        // A run of batches whose lines wait for the run's faces: its faces, then the rest.
        size_t end = i;
        while (linesAfterFaces && end < batches.size() && waitsForFaces(*batches[end]))
            ++end;
        // An empty run: the option is off or this batch cannot wait. It is drawn whole in its
        // place, which also guarantees that the loop advances.
        if (end == i) {
            draw(*batches[i++], Stage::kAll);
            continue;
        }
        for (size_t k = i; k < end; ++k)
            draw(*batches[k], Stage::kFaces);
        for (size_t k = i; k < end; ++k)
            draw(*batches[k], Stage::kRest);
        i = end;
    }
}

void KvLmRasterizer::Impl::rasterEntries(const Batch& b, uint32_t band, int y0, int y1,
                                         Stage stage) {
    const KvLmRasterStyle& s = b.style;
    const bool faces = stage != Stage::kRest, rest = stage != Stage::kFaces;
    // In the pass after the faces a triangle batch has work only if it has sides, while lines and
    // points are drawn in that pass alone.
    if (!(b.kind == Kind::kTriangles ? faces || b.sides : rest))
        return;
    // These conditions allow the fill that overwrites depth and colour directly, with no blending,
    // texture, pattern or picking. colorWrite is not among them because that fill handles it
    // itself.
    const bool plain = b.kind == Kind::kTriangles && !s.stipple && !b.texture &&
                       s.opacity >= 1.0f && s.depthTest && !s.depthHidden && s.depthWrite &&
                       !(s.pickId && frame->hasPick());
    const bool plainLines = b.kind == Kind::kLines && !s.stipple && std::lround(s.lineWidth) <= 1 &&
                            s.opacity >= 1.0f && s.depthTest && !s.depthHidden && s.colorWrite &&
                            !(s.pickId && frame->hasPick()) && !ownedLine(s);
    // A band with many plain lines first takes the farthest depth of its columns: lines behind
    // it (hidden lines) are passed over.
    const float* farthest = plainLines ? farthestIfMany(b, band, y0, y1) : nullptr;
    // Faces of depth alone hand their sides on to the side pass as they fill.
    Scratch& sc = scratch();
    // (Sides drawn apart from their faces go through every entry.)
    const bool handOn = b.sides && b.backChunk && stage == Stage::kAll;
    // Emptied for each batch, because the thread's lists may still hold the sides of an earlier
    // one.
    if (handOn) {
        sc.sideEnds.clear();
        sc.sideEntries.clear();
    }
    // Has to come before the faces, whose back-face fill compares its depth with these fronts at
    // each pixel.
    if (!b.capPlanes.empty() && faces)
        capFronts(b, band, y0, y1);
    const int stride = bands + 1;
    for (uint32_t c = 0; c < b.entryChunks && (b.kind != Kind::kTriangles || faces); ++c) {
        const uint32_t* start = &b.chunkEntryStart[size_t(c) * stride];
        const EntryRun run{b.chunkEntries[c].data(), start[band], start[band + 1], y0, y1};
        switch (b.kind) {
        case Kind::kTriangles:
            if (!b.fillFaces)
                break;
            // Chunks from backChunk on hold the back-facing entries. They come after the front
            // faces, so the farthest depths taken at the first of them already include those and
            // let more be passed over.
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
    if (b.sides && rest) {
        // Without handed-on sides a null list is given, and the side pass goes through the entries
        // itself.
        const SideList given{sc.sideEnds, sc.sideEntries};
        rasterSides(b, band, y0, y1, b.backChunk ? farthest : nullptr, handOn ? &given : nullptr);
    }
}

void KvLmRasterizer::finish() {
    Impl& d = *m_impl;
    // The drawing of all batches happens here, band by band in parallel; every band goes through
    // them in order within its own rows. Without a begun frame nothing is drawn.
    if (d.frame && d.bands != 0)
        d.pool->parallelFor(uint32_t(d.bands), [&](uint32_t band) {
            // Asked once per band: a band already started is completed, and those skipped leave
            // the frame only partly drawn.
            if (!d.cancelled())
                d.rasterBand(band);
        });
    if (d.frame && d.frame->keepsOwners()) {
        if (d.owners)
            d.frame->setOwners(d.ownerIds, d.ownerDepth);
        else
            d.frame->setOwners({}, {});
    }
    // Only after all bands are done, since they read the batches until then.
    d.recycle();
}

void KvLmRasterizer::setCancelFlag(const std::atomic<bool>* cancel) {
    // The flag is read while finish runs, so it has to stay alive until that returns. Null turns
    // cancelling off.
    m_impl->cancel = cancel;
}

void KvLmRasterizer::setLinesAfterFaces(bool on) {
    // Read when the bands are drawn, so the last value set before finish applies to every batch of
    // the frame.
    m_impl->linesAfterFaces = on;
}
