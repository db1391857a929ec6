// Tests of the caps of cut solids in the software rasteriser: the cut shows where the inside of
// the solid shows, and hides what lies behind it.
#include <LM_OrreryRaster/KvLmRasterFrame.h>
#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// (A named namespace: the test sources are built as one unit.)
namespace CutSolidTest {

constexpr uint32_t kWhite = kvLmRasterRgba(255, 255, 255);
constexpr uint32_t kRed = kvLmRasterRgba(255, 0, 0);
constexpr uint32_t kBlue = kvLmRasterRgba(0, 0, 255);
constexpr uint32_t kGreen = kvLmRasterRgba(0, 160, 0);
constexpr int kSize = 160;

using P3 = std::array<double, 3>;
using P2 = std::array<double, 2>;

// A parallel camera (row-major, clip = M world): a turn about y by 45 degrees, then a tilt
// about x, so that the top of a cube (+y) and two of its sides face the viewer, who looks
// along +z (depth 0 at z = -1).
struct Camera {
    double m[16] = {};
    Camera() {
        const double a = M_PI / 4, t = -0.6;
        const double ry[9] = {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)};
        const double rx[9] = {1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t)};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double s = 0;
                for (int k = 0; k < 3; ++k)
                    s += rx[3 * r + k] * ry[3 * k + c];
                m[4 * r + c] = s;
            }
        m[15] = 1;
    }
    P3 clip(const P3& p) const {
        P3 c{};
        for (int r = 0; r < 3; ++r)
            c[size_t(r)] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2];
        return c;
    }
    // The window point (pixels, y down).
    P2 pixel(const P3& p) const {
        const P3 c = clip(p);
        return {(c[0] * 0.5 + 0.5) * kSize, (0.5 - c[1] * 0.5) * kSize};
    }
};

// The signed distance of q from the side a -> b of a polygon wound like `sign`, inside positive.
double sideDistance(const P2& a, const P2& b, const P2& q, double sign) {
    const double cross = (b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0]);
    return sign * cross / std::hypot(b[0] - a[0], b[1] - a[1]);
}

// The least distance of q inside a convex polygon (negative outside).
double insideBy(const std::vector<P2>& poly, const P2& q) {
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P2& a = poly[i];
        const P2& b = poly[(i + 1) % poly.size()];
        area += a[0] * b[1] - b[0] * a[1];
    }
    double least = 1e300;
    for (size_t i = 0; i < poly.size(); ++i)
        least = std::min(least,
                         sideDistance(poly[i], poly[(i + 1) % poly.size()], q, area > 0 ? 1 : -1));
    return least;
}

// The convex hull of points (monotone chain).
std::vector<P2> hull(std::vector<P2> pts) {
    std::sort(pts.begin(), pts.end());
    std::vector<P2> h;
    auto cross = [](const P2& o, const P2& a, const P2& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = h.size();
        for (const P2& p : pts) {
            while (h.size() >= start + 2 && cross(h[h.size() - 2], h.back(), p) <= 0)
                h.pop_back();
            h.push_back(p);
        }
        h.pop_back();
        std::reverse(pts.begin(), pts.end());
    }
    return h;
}

// A cube of side 1 about the origin cut by the plane y = h (what lies above it is cut away):
// the cut, seen through the top, is the square y = h of the cube, in the back faces' colour;
// the sides below it keep their own colour, whichever faces are drawn first; a line along the
// far vertical edge behind the cut is hidden, one along the near vertical edge is drawn.
TEST(KvLmRasterizerCapTest, TheCutOfASolidShowsItsSquareAndHidesWhatLiesBehind) {
    const Camera cam;
    const double h = 0.1;
    std::vector<P3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5});
    std::vector<float> pos;
    for (const P3& c : corners)
        pos.insert(pos.end(), {float(c[0]), float(c[1]), float(c[2])});
    // The faces as corner quads; each triangle wound so that it faces the viewer exactly when
    // its outward normal does (the rasteriser's back faces are those wound clockwise on screen).
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    std::vector<uint32_t> tris;
    for (const auto& q : quads) {
        for (const auto& t : {std::array<int, 3>{q[0], q[1], q[2]}, {q[0], q[2], q[3]}}) {
            const P3 &a = corners[size_t(t[0])], &b = corners[size_t(t[1])],
                     &c = corners[size_t(t[2])];
            const P3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const P3 v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            P3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double out = n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) +
                               n[2] * (a[2] + b[2] + c[2]);
            if (out < 0)
                n = {-n[0], -n[1], -n[2]};
            const bool towards = cam.clip(n)[2] < 0; // (the camera is a turn)
            const P2 pa = cam.pixel(a), pb = cam.pixel(b), pc = cam.pixel(c);
            const double area =
                (pb[0] - pa[0]) * (pc[1] - pa[1]) - (pc[0] - pa[0]) * (pb[1] - pa[1]);
            if (towards == (area < 0))
                tris.insert(tris.end(), {uint32_t(t[0]), uint32_t(t[1]), uint32_t(t[2])});
            else
                tris.insert(tris.end(), {uint32_t(t[0]), uint32_t(t[2]), uint32_t(t[1])});
        }
    }
    // The vertical edges nearest to and farthest from the viewer, up to the cut.
    int nearEdge = 0, farEdge = 0;
    for (int k = 0; k < 4; ++k) {
        const int c = (k & 1) | ((k & 2) << 1); // y = -0.5
        if (cam.clip(corners[size_t(c)])[2] < cam.clip(corners[size_t(nearEdge)])[2])
            nearEdge = c;
        if (cam.clip(corners[size_t(c)])[2] > cam.clip(corners[size_t(farEdge)])[2])
            farEdge = c;
    }
    auto edge = [&](int c) {
        const P3& p = corners[size_t(c)];
        return std::vector<float>{float(p[0]), -0.5f, float(p[2]), float(p[0]), 0.5f, float(p[2])};
    };
    // Truth: the cut's square and the outline of what is kept, on screen.
    std::vector<P2> cut, kept;
    for (const P3& c : corners) {
        kept.push_back(cam.pixel({c[0], std::min(c[1], h), c[2]}));
        if (c[1] > 0)
            cut.push_back(cam.pixel({c[0], h, c[2]}));
    }
    cut = hull(cut);
    kept = hull(kept);
    const double plane[4] = {0, -1, 0, h};

    struct Case {
        const char* name;
        bool reversed;
    };
    for (const Case& c : {Case{"faces as given", false}, Case{"faces in reverse order", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> order = tris;
        if (c.reversed)
            for (size_t t = 0; t < order.size() / 6; ++t)
                for (int k = 0; k < 3; ++k)
                    std::swap(order[3 * t + size_t(k)],
                              order[order.size() - 3 * (t + 1) + size_t(k)]);
        KvLmRasterFrame frame(kSize, kSize);
        frame.clear(kWhite);
        KvLmRasterizer raster;
        raster.begin(frame);
        raster.setCamera(cam.m, cam.m);
        raster.setClipPlanes(plane, 1);
        KvLmRasterStyle faces;
        faces.color = kRed;
        faces.fillBackFaces = true;
        faces.backFaceColor = kBlue;
        faces.depthSlopeBias = 1.0f; // as for faces drawn with their edges
        KvLmRasterMesh mesh;
        mesh.positions = pos.data();
        mesh.vertexCount = 8;
        mesh.indices = order.data();
        mesh.triangleCount = uint32_t(order.size() / 3);
        raster.drawTriangles(faces, mesh);
        KvLmRasterStyle lines;
        lines.color = kGreen;
        lines.depthBias = -1e-3f;
        const uint32_t ends[2] = {0, 1};
        for (int e : {nearEdge, farEdge}) {
            const std::vector<float> p = edge(e);
            raster.drawLines(lines, p.data(), 2, ends, 1);
        }
        raster.finish();

        int inCut = 0, wrong = 0, greenInCut = 0, greenNear = 0;
        const P2 nearMiddle =
            cam.pixel({corners[size_t(nearEdge)][0], (h - 0.5) / 2, corners[size_t(nearEdge)][2]});
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const P2 q{x + 0.5, y + 0.5};
                const uint32_t px = frame.pixel(x, y) & 0xffffff;
                const double inside = insideBy(cut, q), within = insideBy(kept, q);
                if (px == (kGreen & 0xffffff)) {
                    greenInCut += inside > 1.5;
                    greenNear += std::hypot(q[0] - nearMiddle[0], q[1] - nearMiddle[1]) < 3;
                    continue;
                }
                if (inside > 1.5) {
                    ++inCut;
                    wrong += px != (kBlue & 0xffffff);
                } else if (inside < -1.5 && within > 1.5) {
                    wrong += px != (kRed & 0xffffff);
                } else if (within < -1.5) {
                    wrong += px != (kWhite & 0xffffff);
                }
            }
        }
        EXPECT_GT(inCut, 1500);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(greenInCut, 0) << "the far edge shows through the cut";
        EXPECT_GT(greenNear, 2) << "the near edge is hidden";
    }
}

} // namespace CutSolidTest
