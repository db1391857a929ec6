// The world axes, the view cube and the border over a view.
#include "LmGsDecorations.h"

#include "LmGsDraw.h"

#include <LM_Orrery/KvLmGsRenderer.h>

#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <algorithm>
#include <cmath>

namespace LmGs {

namespace {

// The rasteriser's form of a matrix: its 16 entries, row-major.
const double* rowMajor(const KvGeMatrix3d& m) {
    // Points into m itself, so it is valid only as long as m lives.
    return &m.entry[0][0];
}

// Corners and faces of the view cube: faces in the order top, bottom, left, right, front, back,
// each as its outward axis and four corners (bit 0 x, bit 1 y, bit 2 z).
const int kCubeFaces[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                              {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
// In the order of kCubeFaces; viewCubeHit returns an index into this same order.
const double kCubeNormals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0},
                                   {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};

} // namespace

// `out` must not be the same array as `in`, because each row reads the whole input after earlier
// results are written.
void eyeRotate(const Camera& cam, const double in[3], double out[3]) {
    const auto& m = cam.worldToEye.entry;
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2];
}

void drawDecorations(KvLmRasterizer& r, const Camera& cam, int w, int h, int scale, bool axes,
                     bool cube) {
    const double* id = rowMajor(KvGeMatrix3d::kIdentity);
    // Identity matrices make the positions below clip coordinates. The scene's camera and cutting
    // planes are replaced and not restored, so replayView calls this after the scene is drawn.
    r.setCamera(id, id);
    r.setModelTransform(id);
    r.setClipPlanes(nullptr, 0);
    auto ndc = [&](double px, double py, double z, float* out) {
        out[0] = float(2.0 * px / w - 1.0);
        out[1] = float(1.0 - 2.0 * py / h);
        out[2] = float(z);
    };
    if (axes) {
        // The origin sits 40 screen pixels from the left and bottom edges: with h = 600 and scale
        // 2, oy is 520 and len 60.
        const double ox = 40.0 * scale, oy = h - 40.0 * scale, len = 30.0 * scale;
        // Red is the low byte: x is red, y green, z blue.
        const uint32_t colors[3] = {0xFF0000E0u, 0xFF00B000u, 0xFFE00000u};
        for (int i = 0; i < 3; ++i) {
            double a[3] = {i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0}, e[3];
            eyeRotate(cam, a, e);
            float line[6];
            ndc(ox, oy, -0.999, line);
            // Eye y points up and pixel y down, hence the minus. Eye z is dropped, so an axis
            // pointing at the viewer shrinks to a dot.
            ndc(ox + len * e[0], oy - len * e[1], -0.999, line + 3);
            KvLmRasterStyle s;
            s.color = colors[i];
            s.lineWidth = 2.0f * float(scale);
            s.depthTest = false;
            r.drawPolyline(s, line, 2, false);
        }
    }
    if (cube) {
        // The margin is measured to the cube's centre, in the top right corner. As corners lie at
        // -1 and 1, sz is half an edge.
        const double cx = w - KvLmGsRenderer::kViewCubeMargin * scale;
        const double cy = KvLmGsRenderer::kViewCubeMargin * scale;
        const double sz = KvLmGsRenderer::kViewCubeSize * scale;
        float pos[8 * 3];
        for (int c = 0; c < 8; ++c) {
            double p[3] = {(c & 1) ? 1.0 : -1.0, (c & 2) ? 1.0 : -1.0, (c & 4) ? 1.0 : -1.0};
            double e[3];
            eyeRotate(cam, p, e);
            // In front of the scene; nearer corners get smaller depths.
            ndc(cx + sz * e[0] / 1.0, cy - sz * e[1], -0.9990 - 0.0004 * e[2] / 2.0, pos + 3 * c);
        }
        for (int f = 0; f < 6; ++f) {
            double n[3];
            eyeRotate(cam, kCubeNormals[f], n);
            // Faces turned away are skipped; the remaining faces of a convex cube never cover each
            // other.
            if (n[2] <= 0)
                continue;
            // Ranges from 150 for a face nearly edge-on to 240 for one square to the viewer; the
            // blue channel gets 15 more, at most 255.
            uint8_t shade = uint8_t(150 + 90 * n[2]);
            KvLmRasterStyle s;
            s.color = kvLmRasterRgba(shade, shade, uint8_t(std::min(255, shade + 15)));
            const uint32_t idx[6] = {uint32_t(kCubeFaces[f][0]), uint32_t(kCubeFaces[f][1]),
                                     uint32_t(kCubeFaces[f][2]), uint32_t(kCubeFaces[f][0]),
                                     uint32_t(kCubeFaces[f][2]), uint32_t(kCubeFaces[f][3])};
            KvLmRasterMesh m;
            m.positions = pos;
            m.vertexCount = 8;
            m.indices = idx;
            m.triangleCount = 2;
            r.drawTriangles(s, m);
            KvLmRasterStyle e;
            e.color = kvLmRasterRgba(70, 70, 90);
            // The outline shares the face's depth, so it is pulled slightly nearer to show over
            // it.
            e.depthBias = -1e-5f;
            e.lineWidth = float(scale);
            // idx[5] is the fourth corner. The loop follows the outline and leaves out the
            // diagonal shared by the two triangles.
            const uint32_t edges[8] = {idx[0], idx[1], idx[1], idx[2],
                                       idx[2], idx[5], idx[5], idx[0]};
            r.drawLines(e, pos, 8, edges, 4);
        }
    }
}

// Takes a point relative to the cube's centre, in units of half an edge with v up: in
// drawDecorations' terms, u = (px - cx) / sz and v = (cy - py) / sz. Returns the face index, or -1
// for a miss.
int viewCubeHit(const Camera& cam, double u, double v) {
    int best = -1;
    double bestT = -1e300;
    for (int f = 0; f < 6; ++f) {
        double n[3];
        eyeRotate(cam, kCubeNormals[f], n);
        // Also keeps the division by n[2] below away from zero for edge-on faces.
        if (n[2] <= 1e-9)
            continue;
        // The face plane is n . p = 1 in eye units of the cube's half size.
        double t = (1.0 - u * n[0] - v * n[1]) / n[2];
        // Where the line of sight through (u, v) meets the face's plane. With unrotated axes,
        // (0.5, 0.2) meets the top face at t = 1, inside it, so the result is 0.
        double e[3] = {u, v, t};
        // Back to cube coordinates: the rotation's transpose.
        const auto& m = cam.worldToEye.entry;
        double c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = m[0][k] * e[0] + m[1][k] * e[1] + m[2][k] * e[2];
        bool inside = true;
        // The coordinate along the face's normal is 1 up to rounding, so without the tolerance
        // real hits could be lost.
        for (int k = 0; k < 3; ++k)
            inside = inside && std::fabs(c[k]) <= 1.0 + 1e-9;
        // Larger t is nearer the viewer. On an edge shared by two faces an exact tie keeps the
        // earlier one.
        if (inside && t > bestT) {
            bestT = t;
            best = f;
        }
    }
    return best;
}

void drawBorder(KvLmRasterizer& r, uint32_t rgba, int32_t borderWidth, int width, int height,
                int scale) {
    const double* id = rowMajor(KvGeMatrix3d::kIdentity);
    r.setCamera(id, id);
    r.setModelTransform(id);
    r.setClipPlanes(nullptr, 0);
    // Clip space is 2 wide, so scale / width is half a screen pixel, which centres the line on the
    // outermost one. For width 800 and scale 2, ex is 0.9975, one frame pixel in.
    const float ex = 1.0f - float(scale) / float(width);
    const float ey = 1.0f - float(scale) / float(height);
    const float box[12] = {-ex, -ey, -1, ex, -ey, -1, ex, ey, -1, -ex, ey, -1};
    KvLmRasterStyle bs;
    bs.color = rgba;
    // The clamp comes before scaling: width 0 draws as 1 screen pixel, and 3 at scale 2 as 6 frame
    // pixels.
    bs.lineWidth = float(std::clamp(borderWidth, 1, 16) * scale);
    bs.depthTest = false;
    r.drawPolyline(bs, box, 4, true);
}

} // namespace LmGs
