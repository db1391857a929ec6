// Tests of the software rasteriser: the fill roads (plain faces, depth alone, dense meshes)
// against the general fill and a reference fill written here.
#include "RasterTestSupport.h"

namespace {

using namespace RasterTest;

TEST(KvLmRasterizerTest, PlainFacesFillAsTheGeneralFill) {
    // Opaque depth-tested faces without pick take a road of their own (one colour or none four
    // columns at a time); it must give the colours and depths the general fill (taken when
    // picking) gives. Triangles of many sizes at crossing depths, over the frame's right and
    // bottom edges, and on a grid of pixel centres where edges run through centres.
    struct Case {
        const char* name;
        int width, height;
        float size; // in pixels
        bool grid;  // corners on pixel centres
        bool colorWrite;
        bool faceColors; // a colour per triangle, else one for all
        float slopeBias;
    };
    const Case cases[] = {
        {"tiny, depth only", 61, 37, 1.2f, false, false, false, 1.0f},
        {"tiny, one colour", 61, 37, 1.2f, false, true, false, 0.0f},
        {"small, face colours", 61, 37, 4.5f, false, true, true, 1.0f},
        {"large, one colour", 61, 37, 30.0f, false, true, false, 0.0f},
        {"grid, depth only", 64, 48, 3.0f, true, false, false, 0.0f},
        {"grid, face colours", 64, 48, 6.0f, true, true, true, 0.5f},
        {"narrow frame", 5, 9, 3.0f, false, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> pos;
        std::vector<uint32_t> idx, colors;
        uint32_t seed = 5;
        auto unit = [&]() {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        // Pixel coordinates to clip coordinates of the identity camera (y down on the screen).
        auto corner = [&](float px, float py) {
            if (c.grid) {
                px = std::floor(px) + 0.5f;
                py = std::floor(py) + 0.5f;
            }
            pos.insert(pos.end(), {2 * px / float(c.width) - 1, 1 - 2 * py / float(c.height),
                                   1.8f * unit() - 0.9f});
        };
        // Enough triangles to cover the frame a few times over.
        const uint32_t count =
            std::max(1500u, uint32_t(16.0f * float(c.width * c.height) / (c.size * c.size)));
        for (uint32_t t = 0; t < count; ++t) {
            const float cx = unit() * (c.width + 4) - 2, cy = unit() * (c.height + 4) - 2;
            for (int k = 0; k < 3; ++k)
                corner(cx + (unit() - 0.5f) * c.size, cy + (unit() - 0.5f) * c.size);
            idx.insert(idx.end(), {3 * t, 3 * t + 1, 3 * t + 2});
            colors.push_back(kvLmRasterRgba(uint8_t(t * 7), uint8_t(t * 13), uint8_t(t)));
        }
        KvLmRasterMesh m;
        m.positions = pos.data();
        m.vertexCount = uint32_t(pos.size() / 3);
        m.indices = idx.data();
        m.triangleCount = uint32_t(idx.size() / 3);
        if (c.faceColors)
            m.triangleColors = colors.data();
        auto render = [&](bool pick) {
            Drawing d(c.width, c.height, true);
            KvLmRasterStyle s = solid(kRed);
            s.colorWrite = c.colorWrite;
            s.depthSlopeBias = c.slopeBias;
            s.pickId = pick ? 1 : 0;
            d.raster.drawTriangles(s, m);
            d.raster.finish();
            return colorsAndDepths(d.frame);
        };
        const std::vector<uint32_t> plain = render(false), general = render(true);
        EXPECT_EQ(plain, general);
        // Most pixels are drawn, so that the comparison says something.
        const size_t n = size_t(c.width) * c.height;
        uint32_t cleared;
        const float one = 1.0f;
        std::memcpy(&cleared, &one, 4);
        const size_t drawn = n - size_t(std::count(general.begin() + n, general.end(), cleared));
        EXPECT_GT(drawn, n / 3);
    }
}

TEST(KvLmRasterizerTest, FacesOfADenseMeshFarFromTheOriginHideNoneOfItsOwnSides) {
    // A flat, slanted mesh of triangles of about a pixel, far from the frame's origin where
    // the weights round the most: drawn with its faces (of depth alone, as hidden line draws
    // them, or shaded and pushed back for their edges), every side shows as drawn alone.
    const int width = 1280, height = 800;
    std::vector<float> pos;
    std::vector<uint32_t> idx;
    const int n = 160; // grid points a side, 1.25 pixels apart
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float px = 1070.0f + 1.25f * float(i) + 0.37f * float(j % 3);
            const float py = 590.0f + 1.25f * float(j) + 0.29f * float(i % 2);
            pos.insert(pos.end(), {2 * px / width - 1, 1 - 2 * py / height,
                                   0.2f + 0.3f * float(i) / n + 0.1f * float(j) / n});
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const uint32_t a = uint32_t(j * n + i), b = a + 1, c = a + uint32_t(n), d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    KvLmRasterMesh m;
    m.positions = pos.data();
    m.vertexCount = uint32_t(pos.size() / 3);
    m.indices = idx.data();
    m.triangleCount = uint32_t(idx.size() / 3);
    const std::vector<uint8_t> owned(m.triangleCount, 7);
    KvLmRasterStyle e = solid(kBlue);
    e.depthBias = -1e-3f;
    auto render = [&](const KvLmRasterStyle* faces) {
        Drawing d(width, height);
        d.raster.drawTriangleSides(faces, m, e, owned.data());
        d.raster.finish();
        std::vector<uint8_t> blue(size_t(width) * height);
        for (size_t k = 0; k < blue.size(); ++k)
            blue[k] = d.frame.color()[k] == kBlue;
        return blue;
    };
    const std::vector<uint8_t> alone = render(nullptr);
    ASSERT_GT(std::count(alone.begin(), alone.end(), 1), 20000);
    for (bool shaded : {false, true}) {
        SCOPED_TRACE(shaded ? "shaded faces" : "faces of depth alone");
        KvLmRasterStyle f = solid(kRed);
        f.colorWrite = shaded;
        f.depthSlopeBias = 1.0f;
        const std::vector<uint8_t> over = render(&f);
        size_t lost = 0;
        for (size_t k = 0; k < over.size(); ++k)
            lost += alone[k] && !over[k];
        EXPECT_EQ(lost, 0u);
    }
}

TEST(KvLmRasterizerTest, FacesOfDepthAloneFacingAwayGiveTheDepthsOfTheGeneralFill) {
    // Faces that write depth alone draw those facing away after the others and pass over the
    // ones behind what is drawn: the depths must be those of the general fill (taken when
    // picking), which draws them in order. A dense closed grid (its far side hidden), and a
    // cap of it turned to face away and set in front of it (not hidden), over one and many
    // threads.
    SphereGrid g(120);
    const uint32_t nv = uint32_t(g.pos.size() / 3), nt = uint32_t(g.idx.size() / 3);
    // Moved away from the eye so that no plane cuts it; the cap a hair nearer than the grid.
    for (uint32_t i = 0; i < nv; ++i)
        g.pos[3 * i + 2] -= 2.0f;
    for (uint32_t i = 0; i < nv; ++i) {
        const float* p = &g.pos[3 * i];
        g.pos.insert(g.pos.end(), {1.002f * p[0], 1.002f * p[1], 1.002f * (p[2] + 3) - 3});
    }
    for (uint32_t t = 0; t < nt; t += 3) {
        const uint32_t* v = &g.idx[3 * t];
        if (g.pos[3 * v[0] + 2] > -1.4f)
            g.idx.insert(g.idx.end(), {v[0] + nv, v[2] + nv, v[1] + nv});
    }
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        auto render = [&](bool pick) {
            Drawing d(173, 149, true, threads, g.clip, g.eye);
            KvLmRasterStyle s = solid(kRed);
            s.colorWrite = false;
            s.depthSlopeBias = 1.0f;
            s.pickId = pick ? 1 : 0;
            d.raster.drawTriangles(s, g.mesh(g.pos.data()));
            d.raster.finish();
            return colorsAndDepths(d.frame);
        };
        EXPECT_EQ(render(false), render(true));
    }
}

// The reference fill of the coverage tests, sharing nothing with the rasteriser but the corners'
// positions in clip space (the identity camera). The textbook steps: a triangle with a corner
// beyond the near plane (z + w >= 0 kept) or a cutting plane is cut by Sutherland-Hodgman, each
// new corner found from the end of its side inside the plane, and the polygon left is fanned
// from its first corner; corners go to pixels (x from -1 .. 1 over the width, y from 1 .. -1
// over the height) and are snapped to 1/256 of a pixel (the nearest, halves to even); a pixel
// centre is covered when it lies inside all three sides by 64-bit edge functions, a centre on a
// side belonging to the triangle on the side's +x side, or for a side along x, to the one on
// its -y side. A triangle of no area covers nothing.
class ReferenceFill {
public:
    ReferenceFill(int width, int height, std::vector<std::array<float, 4>> planes)
        : m_width(width)
        , m_height(height)
        , m_planes(std::move(planes)) {}

    // The pixels (y width + x) each triangle covers.
    std::vector<std::vector<int>> cover(const std::vector<float>& pos,
                                        const std::vector<uint32_t>& idx) const {
        std::vector<std::vector<int>> out(idx.size() / 3);
        for (size_t t = 0; t < out.size(); ++t) {
            std::vector<Corner> polygon;
            for (int k = 0; k < 3; ++k)
                polygon.push_back(corner(&pos[3 * idx[3 * t + k]]));
            polygon = clipped(std::move(polygon));
            for (size_t i = 1; i + 1 < polygon.size(); ++i)
                fill(polygon[0], polygon[i], polygon[i + 1], out[t]);
        }
        return out;
    }

private:
    struct Corner {
        float p[4]; // clip space
        float d[2]; // distances to the cutting planes
    };

    Corner corner(const float* xyz) const {
        Corner c{{xyz[0], xyz[1], xyz[2], 1.0f}, {0, 0}};
        for (size_t k = 0; k < m_planes.size(); ++k) {
            const std::array<float, 4>& q = m_planes[k];
            c.d[k] = q[0] * xyz[0] + q[1] * xyz[1] + q[2] * xyz[2] + q[3];
        }
        return c;
    }

    float distance(const Corner& c, size_t plane) const {
        return plane == 0 ? c.p[2] + c.p[3] : c.d[plane - 1];
    }

    std::vector<Corner> clipped(std::vector<Corner> polygon) const {
        for (size_t plane = 0; plane <= m_planes.size() && !polygon.empty(); ++plane) {
            std::vector<Corner> kept;
            for (size_t i = 0; i < polygon.size(); ++i) {
                const Corner& a = polygon[i];
                const Corner& b = polygon[(i + 1) % polygon.size()];
                const bool aIn = distance(a, plane) >= 0, bIn = distance(b, plane) >= 0;
                if (aIn)
                    kept.push_back(a);
                if (aIn == bIn)
                    continue;
                const Corner& in = aIn ? a : b;
                const Corner& out = aIn ? b : a;
                const float dIn = distance(in, plane), dOut = distance(out, plane);
                const float t = dIn / (dIn - dOut);
                Corner c;
                for (int k = 0; k < 4; ++k)
                    c.p[k] = in.p[k] + (out.p[k] - in.p[k]) * t;
                for (int k = 0; k < 2; ++k)
                    c.d[k] = in.d[k] + (out.d[k] - in.d[k]) * t;
                kept.push_back(c);
            }
            polygon = std::move(kept);
        }
        return polygon;
    }

    static int64_t snapped(float v) { return int64_t(std::nearbyint(double(v) * 256.0)); }

    // (b - a) x (p - a): positive when p lies to the left of a -> b on the screen.
    static int64_t orient(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    }

    void fill(const Corner& c0, const Corner& c1, const Corner& c2, std::vector<int>& out) const {
        int64_t x[3], y[3];
        const Corner* c[3] = {&c0, &c1, &c2};
        for (int k = 0; k < 3; ++k) {
            const float iw = 1.0f / c[k]->p[3];
            x[k] = snapped((c[k]->p[0] * iw * 0.5f + 0.5f) * float(m_width));
            y[k] = snapped((0.5f - c[k]->p[1] * iw * 0.5f) * float(m_height));
        }
        const int64_t area = orient(x[0], y[0], x[1], y[1], x[2], y[2]);
        if (area == 0)
            return;
        const int64_t sign = area > 0 ? 1 : -1;
        // A loose box of pixels, then every centre in it tested.
        const int64_t x0 = std::max<int64_t>(0, *std::min_element(x, x + 3) / 256 - 2);
        const int64_t x1 = std::min<int64_t>(m_width - 1, *std::max_element(x, x + 3) / 256 + 2);
        const int64_t y0 = std::max<int64_t>(0, *std::min_element(y, y + 3) / 256 - 2);
        const int64_t y1 = std::min<int64_t>(m_height - 1, *std::max_element(y, y + 3) / 256 + 2);
        for (int64_t py = y0; py <= y1; ++py) {
            for (int64_t px = x0; px <= x1; ++px) {
                const int64_t cx = 256 * px + 128, cy = 256 * py + 128;
                bool inside = true;
                for (int i = 0; i < 3 && inside; ++i) {
                    const int j = (i + 1) % 3;
                    const int64_t e = sign * orient(x[i], y[i], x[j], y[j], cx, cy);
                    // The side's inward normal: (-(yj - yi), xj - xi) sign.
                    const int64_t nx = -sign * (y[j] - y[i]), ny = sign * (x[j] - x[i]);
                    inside = e > 0 || (e == 0 && (nx > 0 || (nx == 0 && ny < 0)));
                }
                if (inside)
                    out.push_back(int(py * m_width + px));
            }
        }
    }

    int m_width, m_height;
    std::vector<std::array<float, 4>> m_planes;
};

enum class Shape { kSoup, kGrid, kFan, kLongFan, kSlivers, kTiny };
enum class Cut { kNone, kNear, kPlane, kBoth };

// Triangles in clip space for the coverage tests: `pos` xyz, `idx` three corners each.
struct CoverageScene {
    std::vector<float> pos;
    std::vector<uint32_t> idx;
};

// A scene of the given shape over a frame of width x height pixels; depths that the near plane
// cuts through when `near`.
CoverageScene coverageScene(Shape shape, int width, int height, bool near, uint32_t seed) {
    CoverageScene s;
    auto unit = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    // A corner at pixel (px, py): on the half-pixel grid one time in three (ties on sides).
    auto corner = [&](float px, float py, bool onGrid) {
        if (onGrid) {
            px = std::round(px * 2) / 2;
            py = std::round(py * 2) / 2;
        }
        // The near plane (z -1) cuts across every few pixels.
        const float z = near ? -0.95f + 0.6f * std::sin(0.9f * px + 0.37f * py) + 0.05f * unit()
                             : 1.8f * unit() - 0.9f;
        s.pos.insert(s.pos.end(), {2 * px / float(width) - 1, 1 - 2 * py / float(height), z});
        return uint32_t(s.pos.size() / 3 - 1);
    };
    // A grid mesh over the frame (and a little beyond) with the given column and row steps.
    auto grid = [&](const std::vector<float>& xs, const std::vector<float>& ys, float jitter) {
        const uint32_t first = uint32_t(s.pos.size() / 3);
        for (float y : ys)
            for (float x : xs)
                corner(x + jitter * (unit() - 0.5f), y + jitter * (unit() - 0.5f), false);
        const uint32_t n = uint32_t(xs.size());
        for (uint32_t r = 0; r + 1 < ys.size(); ++r) {
            for (uint32_t c = 0; c + 1 < n; ++c) {
                const uint32_t a = first + r * n + c, b = a + 1, d = a + n, e = d + 1;
                if ((r + c) % 2)
                    s.idx.insert(s.idx.end(), {a, d, b, b, d, e});
                else
                    s.idx.insert(s.idx.end(), {a, d, e, a, e, b});
            }
        }
    };
    auto steps = [&](float from, float to, auto&& next) {
        std::vector<float> v;
        for (float at = from; at < to; at += next())
            v.push_back(at);
        v.push_back(to);
        return v;
    };
    switch (shape) {
    case Shape::kSoup: // a few layers deep (the counts stay within what blending tells)
        for (int t = 0; t < std::min(2500, 2 * width * height); ++t) {
            const float cx = unit() * float(width + 8) - 4, cy = unit() * float(height + 8) - 4;
            const float size = 0.3f + 20.0f * unit() * unit();
            for (int k = 0; k < 3; ++k)
                s.idx.push_back(corner(cx + (unit() - 0.5f) * size, cy + (unit() - 0.5f) * size,
                                       unit() < 0.33f));
        }
        break;
    case Shape::kGrid: // rows and columns on pixel centres and halves: sides through centres
        grid(steps(
                 -2.0f, float(width) + 2, [] { return 1.5f; }),
             steps(
                 -1.5f, float(height) + 2, [] { return 1.5f; }),
             0.0f);
        grid(steps(
                 -2.0f, float(width) + 2, [] { return 2.3f; }),
             steps(
                 -2.0f, float(height) + 2, [] { return 1.7f; }),
             1.0f);
        grid(steps(-2.0f, float(width) + 2, [] { return 12.5f; }),
             steps(0.5f, float(height) + 2, [] { return 2.0f; }), 0.0f);
        break;
    case Shape::kFan: { // long thin triangles around a corner on a pixel centre
        const uint32_t centre = corner(float(width / 2) + 0.5f, float(height / 2) + 0.5f, false);
        const int spokes = 720;
        const float r = float(std::max(width, height));
        std::vector<uint32_t> rim;
        for (int k = 0; k < spokes; ++k) {
            const float a = 2.0f * float(M_PI) * (float(k) + 0.3f * unit()) / float(spokes);
            rim.push_back(corner(float(width / 2) + 0.5f + r * std::cos(a),
                                 float(height / 2) + 0.5f + r * std::sin(a), false));
        }
        for (int k = 0; k < spokes; ++k)
            s.idx.insert(s.idx.end(), {centre, rim[size_t(k)], rim[size_t(k + 1) % spokes]});
        break;
    }
    case Shape::kLongFan: { // slivers across the frame from a corner at its left edge
        const uint32_t centre = corner(0.5f, float(height) / 2, false);
        const int spokes = 300;
        std::vector<uint32_t> rim;
        for (int k = 0; k <= spokes; ++k)
            rim.push_back(corner(float(width) + 1.5f,
                                 float(height + 2) * (float(k) + 0.5f * unit()) / spokes - 1,
                                 false));
        for (int k = 0; k < spokes; ++k)
            s.idx.insert(s.idx.end(), {centre, rim[size_t(k)], rim[size_t(k) + 1]});
        break;
    }
    case Shape::kSlivers: { // rows and columns from nothing to many pixels: slivers both ways
        const float widths[] = {0.0f, 0.003f, 0.1f, 1.0f, 7.0f, 23.0f};
        const float heights[] = {0.0f, 0.004f, 0.02f, 0.5f, 2.5f, 9.0f};
        int i = 0, j = 0;
        grid(steps(-3.0f, float(width) + 3, [&] { return widths[i++ % 6] + 0.001f; }),
             steps(-3.0f, float(height) + 3, [&] { return heights[j++ % 6] + 0.001f; }), 0.0f);
        break;
    }
    case Shape::kTiny: // triangles of under a pixel, over part of the frame
        grid(steps(1.3f, std::min(float(width), 24.0f), [&] { return 0.2f + 0.4f * unit(); }),
             steps(0.7f, std::min(float(height), 20.0f), [&] { return 0.2f + 0.4f * unit(); }),
             0.1f);
        break;
    }
    return s;
}

// The pixel of each triangle index drawn last and first, and how many cover each pixel (-1
// and 0 where none).
struct Owners {
    std::vector<int> last, first, count;
};

Owners ownersOf(const std::vector<std::vector<int>>& cover, size_t pixels) {
    Owners o{std::vector<int>(pixels, -1), std::vector<int>(pixels, -1),
             std::vector<int>(pixels, 0)};
    for (size_t t = 0; t < cover.size(); ++t) {
        for (int p : cover[t]) {
            o.last[size_t(p)] = int(t);
            if (o.first[size_t(p)] < 0)
                o.first[size_t(p)] = int(t);
            ++o.count[size_t(p)];
        }
    }
    return o;
}

// The pixels where two maps differ, with the first few named.
::testing::AssertionResult sameMap(const char* what, const std::vector<int>& expected,
                                   const std::vector<int>& actual, int width) {
    size_t wrong = 0;
    std::string first;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i])
            continue;
        if (++wrong <= 5)
            first += " (" + std::to_string(i % size_t(width)) + ", " +
                     std::to_string(i / size_t(width)) + "): " + std::to_string(expected[i]) +
                     " not " + std::to_string(actual[i]);
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << ": " << wrong << " pixels differ;" << first;
}

// The frame of one draw over black in a rasteriser on `pool`, with the cutting planes.
template <class Draw>
KvLmRasterFrame drawnFrame(KvLmRasterThreadPool& pool, int width, int height,
                           const std::vector<double>& planes, Draw&& draw) {
    KvLmRasterizer raster(&pool);
    KvLmRasterFrame frame(width, height, true);
    frame.clear(kBlack);
    raster.begin(frame);
    raster.setClipPlanes(planes.data(), int(planes.size() / 4));
    draw(raster);
    raster.finish();
    return frame;
}

// Triangle t of the scene alone, with its own three corners.
KvLmRasterMesh oneTriangle(const CoverageScene& s, size_t t, std::array<float, 9>& corners,
                           const uint32_t* idx) {
    for (int k = 0; k < 3; ++k)
        std::copy_n(&s.pos[3 * s.idx[3 * t + k]], 3, &corners[3 * k]);
    KvLmRasterMesh m;
    m.positions = corners.data();
    m.vertexCount = 3;
    m.indices = idx;
    m.triangleCount = 1;
    return m;
}

KvLmRasterMesh wholeScene(const CoverageScene& s) {
    KvLmRasterMesh m;
    m.positions = s.pos.data();
    m.vertexCount = uint32_t(s.pos.size() / 3);
    m.indices = s.idx.data();
    m.triangleCount = uint32_t(s.idx.size() / 3);
    return m;
}

// The last (or, drawn in reverse, the first) triangle drawn at each pixel, one draw a triangle
// in the general fill (picking), -1 where none.
std::vector<int> pickedOwners(KvLmRasterThreadPool& pool, const CoverageScene& s, int width,
                              int height, const std::vector<double>& planes, bool reverse) {
    const KvLmRasterFrame f = drawnFrame(pool, width, height, planes, [&](KvLmRasterizer& r) {
        const size_t n = s.idx.size() / 3;
        const uint32_t idx[3] = {0, 1, 2};
        for (size_t k = 0; k < n; ++k) {
            const size_t t = reverse ? n - 1 - k : k;
            std::array<float, 9> corners;
            KvLmRasterStyle st = solid(kWhite);
            st.depthTest = false;
            st.depthWrite = false;
            st.pickId = uint32_t(t + 1);
            r.drawTriangles(st, oneTriangle(s, t, corners, idx));
        }
    });
    std::vector<int> out(size_t(width) * height);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int(f.pickId()[i]) - 1;
    return out;
}

// How many triangles cover each pixel, from one batch blended over black at an eighth (-1 for
// a shade no count gives).
std::vector<int> blendedCounts(KvLmRasterThreadPool& pool, const CoverageScene& s, int width,
                               int height, const std::vector<double>& planes) {
    KvLmRasterStyle st = solid(kWhite);
    st.opacity = 0.125f;
    st.depthTest = false;
    st.depthWrite = false;
    // The shade of n layers, from a quad drawn n times over one pixel.
    std::vector<uint32_t> shades;
    for (int n = 0; n <= 40; ++n) {
        const Quad q(-1, -1, 1, 1, 0);
        const KvLmRasterFrame f = drawnFrame(pool, 1, 1, {}, [&](KvLmRasterizer& r) {
            for (int k = 0; k < n; ++k)
                r.drawTriangles(st, q.mesh());
        });
        shades.push_back(f.pixel(0, 0) & 0xff);
    }
    const KvLmRasterFrame f = drawnFrame(pool, width, height, planes, [&](KvLmRasterizer& r) {
        r.drawTriangles(st, wholeScene(s));
    });
    std::vector<int> out(size_t(width) * height);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto at = std::find(shades.begin(), shades.end(), f.color()[i] & 0xff);
        out[i] = at == shades.end() ? -1 : int(at - shades.begin());
    }
    return out;
}

TEST(KvLmRasterizerTest, EveryFillRoadCoversThePixelsOfAReferenceFill) {
    // Random soups, shared-side meshes with sides through pixel centres, a fan of long thin
    // triangles about a centre, slivers both ways (and triangles of no area), triangles under a
    // pixel, over odd frames and their edges, cut by the near plane and cutting planes: each road
    // of the fill must cover the pixels the reference covers, on one thread and on four. The
    // general fill one triangle a draw, drawn first to last and last to first, gives each
    // pixel's last and first triangle; one batch blended gives how many cover each pixel (so
    // that none is filled twice where one should be); the plain fill of one batch in colours
    // that name the triangles, and faces that write depth alone, cover the pixels the reference
    // covers and nothing else.
    struct Case {
        const char* name;
        Shape shape;
        int width, height;
        Cut cut;
        bool oneByOne = true; // the general fill one triangle a draw too
    };
    const Case cases[] = {
        {"soup", Shape::kSoup, 61, 37, Cut::kNone},
        {"soup, near plane", Shape::kSoup, 61, 37, Cut::kNear},
        {"soup, cutting planes", Shape::kSoup, 97, 53, Cut::kPlane},
        {"grids", Shape::kGrid, 97, 53, Cut::kNone},
        {"grids, near and cutting planes", Shape::kGrid, 61, 37, Cut::kBoth},
        {"fan", Shape::kFan, 61, 37, Cut::kNone},
        {"fan, near plane", Shape::kFan, 97, 53, Cut::kNear},
        {"long slivers, near plane, frame of 8191 x 7", Shape::kLongFan, 8191, 7, Cut::kNear},
        {"slivers", Shape::kSlivers, 203, 151, Cut::kNone},
        {"slivers, cutting planes", Shape::kSlivers, 203, 151, Cut::kPlane},
        {"under a pixel", Shape::kTiny, 29, 23, Cut::kNone},
        {"under a pixel, near plane", Shape::kTiny, 29, 23, Cut::kNear},
        {"frame of 7 x 5", Shape::kGrid, 7, 5, Cut::kNear},
        {"soup over a frame of 9 x 4", Shape::kSoup, 9, 4, Cut::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool near = c.cut == Cut::kNear || c.cut == Cut::kBoth;
        const bool cut = c.cut == Cut::kPlane || c.cut == Cut::kBoth;
        const CoverageScene s = coverageScene(c.shape, c.width, c.height, near, 7);
        const std::vector<double> planes =
            cut ? std::vector<double>{0.8, -0.6, 0.1, 0.05, -0.3, -0.9, 0.2, 0.6}
                : std::vector<double>{};
        std::vector<std::array<float, 4>> refPlanes;
        for (size_t k = 0; k < planes.size(); k += 4)
            refPlanes.push_back({float(planes[k]), float(planes[k + 1]), float(planes[k + 2]),
                                 float(planes[k + 3])});
        const std::vector<std::vector<int>> cover =
            ReferenceFill(c.width, c.height, refPlanes).cover(s.pos, s.idx);
        const size_t pixels = size_t(c.width) * c.height;
        const Owners expected = ownersOf(cover, pixels);
        ASSERT_GT(std::count_if(expected.count.begin(), expected.count.end(),
                                [](int n) { return n > 0; }),
                  int(pixels / 5));
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            KvLmRasterThreadPool pool(threads);
            if (c.oneByOne) {
                EXPECT_TRUE(sameMap("last", expected.last,
                                    pickedOwners(pool, s, c.width, c.height, planes, false),
                                    c.width));
                EXPECT_TRUE(sameMap("first", expected.first,
                                    pickedOwners(pool, s, c.width, c.height, planes, true),
                                    c.width));
            }
            EXPECT_TRUE(sameMap("count", expected.count,
                                blendedCounts(pool, s, c.width, c.height, planes), c.width));
            // The plain fill: a pixel is drawn in the colour of one of the triangles that cover
            // it, where one does. Faces of depth alone: a pixel is written where one covers it.
            std::vector<uint32_t> names(s.idx.size() / 3);
            for (size_t t = 0; t < names.size(); ++t)
                names[t] =
                    kvLmRasterRgba(uint8_t(t + 1), uint8_t((t + 1) >> 8), uint8_t((t + 1) >> 16));
            KvLmRasterMesh named = wholeScene(s);
            named.triangleColors = names.data();
            const KvLmRasterFrame plain =
                drawnFrame(pool, c.width, c.height, planes,
                           [&](KvLmRasterizer& r) { r.drawTriangles(solid(kWhite), named); });
            KvLmRasterStyle depthAlone = solid(kWhite);
            depthAlone.colorWrite = false;
            const KvLmRasterFrame depth =
                drawnFrame(pool, c.width, c.height, planes,
                           [&](KvLmRasterizer& r) { r.drawTriangles(depthAlone, wholeScene(s)); });
            std::vector<int> plainOk(pixels), depthOk(pixels), all(pixels, 1);
            for (size_t i = 0; i < pixels; ++i) {
                const int t = int(plain.color()[i] & 0xffffff) - 1;
                plainOk[i] = t < 0 ? expected.count[i] == 0
                                   : std::count(cover[size_t(t)].begin(), cover[size_t(t)].end(),
                                                int(i)) == 1;
                depthOk[i] = (depth.depth()[i] < 1.0f) == (expected.count[i] > 0);
            }
            EXPECT_TRUE(sameMap("plain fill", all, plainOk, c.width));
            EXPECT_TRUE(sameMap("depth alone", all, depthOk, c.width));
        }
    }
}

} // namespace
