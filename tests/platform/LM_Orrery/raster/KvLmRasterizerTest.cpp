// Tests of the software rasteriser: coverage, depth, clipping, styles, picking, determinism.
#include <LM_OrreryRaster/KvLmRasterFrame.h>
#include <LM_OrreryRaster/KvLmRasterThreadPool.h>
#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kWhite = kvLmRasterRgba(255, 255, 255);
constexpr uint32_t kRed = kvLmRasterRgba(255, 0, 0);
constexpr uint32_t kBlue = kvLmRasterRgba(0, 0, 255);

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A quad from (x0, y0) to (x1, y1) at depth z, in clip coordinates (identity camera).
struct Quad {
    std::vector<float> pos;
    std::vector<uint32_t> idx{0, 1, 2, 0, 2, 3};
    Quad(float x0, float y0, float x1, float y1, float z) {
        pos = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z};
    }
    KvLmRasterMesh mesh() const {
        KvLmRasterMesh m;
        m.positions = pos.data();
        m.vertexCount = 4;
        m.indices = idx.data();
        m.triangleCount = 2;
        return m;
    }
};

KvLmRasterStyle solid(uint32_t color) {
    KvLmRasterStyle s;
    s.color = color;
    return s;
}

// The frame's colours, then the bits of its depths: one picture to compare.
std::vector<uint32_t> colorsAndDepths(const KvLmRasterFrame& f) {
    const size_t n = size_t(f.width()) * size_t(f.height());
    std::vector<uint32_t> out(f.color(), f.color() + n);
    out.resize(2 * n);
    std::memcpy(out.data() + n, f.depth(), 4 * n);
    return out;
}

int countColor(const KvLmRasterFrame& f, uint32_t color) {
    int n = 0;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x)
            n += (f.pixel(x, y) & 0xffffff) == (color & 0xffffff);
    return n;
}

// A rasteriser drawing into a white frame of w x h pixels (with pick buffers when `pick`),
// begun with the camera clip, eye when given; on a pool of `threads` threads of its own, or on
// the shared pool (0).
struct Drawing {
    Drawing(int w, int h, bool pick = false, unsigned threads = 0, const double* clip = nullptr,
            const double* eye = nullptr)
        : pool(threads ? std::make_unique<KvLmRasterThreadPool>(threads) : nullptr)
        , raster(pool.get())
        , frame(w, h, pick) {
        frame.clear(kWhite);
        raster.begin(frame);
        if (clip)
            raster.setCamera(clip, eye);
    }
    std::unique_ptr<KvLmRasterThreadPool> pool;
    KvLmRasterizer raster;
    KvLmRasterFrame frame;
};

class RasterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        frame.resize(100, 80, true);
        frame.clear(kWhite);
        raster.begin(frame);
    }
    KvLmRasterFrame frame;
    KvLmRasterizer raster;
};

TEST_F(RasterFixture, QuadCoversExactlyItsPixels) {
    // x from -0.5 to 0.5 of a 100 px wide frame: columns 25..74; y 0..1 is the top half.
    Quad q(-0.5f, 0.0f, 0.5f, 1.0f, 0.0f);
    raster.drawTriangles(solid(kRed), q.mesh());
    raster.finish();
    EXPECT_EQ(countColor(frame, kRed), 50 * 40);
    EXPECT_EQ(frame.pixel(25, 0) & 0xffffff, kRed & 0xffffff);
    EXPECT_EQ(frame.pixel(74, 39) & 0xffffff, kRed & 0xffffff);
    EXPECT_EQ(frame.pixel(24, 10), kWhite);
    EXPECT_EQ(frame.pixel(75, 10), kWhite);
    EXPECT_EQ(frame.pixel(50, 40), kWhite);
}

TEST_F(RasterFixture, NearerSurfaceWinsWhateverTheOrder) {
    Quad nearQ(-0.5f, -0.5f, 0.5f, 0.5f, -0.5f);
    Quad farQ(-1.0f, -1.0f, 1.0f, 1.0f, 0.5f);
    raster.drawTriangles(solid(kRed), nearQ.mesh());
    raster.drawTriangles(solid(kBlue), farQ.mesh());
    raster.finish();
    EXPECT_EQ(frame.pixel(50, 40) & 0xffffff, kRed & 0xffffff);
    EXPECT_EQ(frame.pixel(5, 5) & 0xffffff, kBlue & 0xffffff);
}

TEST_F(RasterFixture, ClipPlaneRemovesHalfUnlessTheBatchIsNotClipped) {
    const double plane[4] = {-1, 0, 0, 0}; // keep x <= 0
    raster.setClipPlanes(plane, 1);
    Quad q(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    raster.drawTriangles(solid(kRed), q.mesh());
    raster.finish();
    EXPECT_EQ(countColor(frame, kRed), 25 * 40);
    EXPECT_EQ(frame.pixel(30, 40) & 0xffffff, kRed & 0xffffff);
    EXPECT_EQ(frame.pixel(60, 40), kWhite);

    frame.clear(kWhite);
    raster.begin(frame);
    raster.setClipPlanes(plane, 1);
    KvLmRasterStyle s = solid(kRed);
    s.clipped = false;
    raster.drawTriangles(s, q.mesh());
    raster.finish();
    EXPECT_EQ(countColor(frame, kRed), 50 * 40);
}

TEST_F(RasterFixture, StyleVariants) {
    struct Case {
        const char* name;
        int stipple;
        float opacity;
        int expectRed;
        uint32_t centre;
    };
    const Case cases[] = {
        {"opaque", 0, 1.0f, 50 * 40, kRed},
        {"checker stipple", 1, 1.0f, 50 * 40 / 2, 0},
        {"half transparent", 0, 0.5f, 0, kvLmRasterRgba(255, 128, 128)},
        {"invisible", 0, 0.0f, 0, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.clear(kWhite);
        raster.begin(frame);
        Quad q(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
        KvLmRasterStyle s = solid(kRed);
        s.stipple = c.stipple;
        s.opacity = c.opacity;
        raster.drawTriangles(s, q.mesh());
        raster.finish();
        EXPECT_EQ(countColor(frame, kRed), c.expectRed);
        if (c.centre)
            EXPECT_EQ(frame.pixel(50, 40) & 0xffffff, c.centre & 0xffffff);
    }
}

TEST_F(RasterFixture, LinesAndPointsHaveTheirWidthAndSize) {
    // A horizontal line across the frame at y = 0 (between rows 39 and 40).
    const float line[6] = {-1.0f, 0.01f, 0.0f, 1.0f, 0.01f, 0.0f};
    KvLmRasterStyle s = solid(kRed);
    s.lineWidth = 3;
    raster.drawPolyline(s, line, 2, false);
    const float pt[3] = {0.5f, -0.5f, 0.0f};
    KvLmRasterStyle p = solid(kBlue);
    p.pointSize = 4;
    raster.drawPoints(p, pt, 1);
    raster.finish();
    EXPECT_EQ(countColor(frame, kRed), 100 * 3);
    EXPECT_EQ(countColor(frame, kBlue), 16);
    EXPECT_EQ(frame.pixel(75, 60) & 0xffffff, kBlue & 0xffffff);
}

TEST_F(RasterFixture, PickBufferHoldsFrontIdAndSubItem) {
    Quad back(-1.0f, -1.0f, 1.0f, 1.0f, 0.5f);
    Quad front(-0.5f, -0.5f, 0.5f, 0.5f, -0.5f);
    KvLmRasterStyle a = solid(kBlue);
    a.pickId = 7;
    KvLmRasterStyle b = solid(kRed);
    b.pickId = 9;
    raster.drawTriangles(a, back.mesh());
    KvLmRasterMesh m = front.mesh();
    const uint32_t subs[2] = {40, 41};
    m.triangleSub = subs;
    raster.drawTriangles(b, m);
    raster.finish();
    const size_t centre = size_t(40) * 100 + 50;
    EXPECT_EQ(frame.pickId()[centre], 9u);
    EXPECT_TRUE(frame.pickSub()[centre] == 40u || frame.pickSub()[centre] == 41u);
    EXPECT_EQ(frame.pickId()[5], 7u);
}

TEST_F(RasterFixture, BackFacesGetTheSectionColourAndCullingDropsThem) {
    Quad q(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    KvLmRasterMesh m = q.mesh();
    std::vector<uint32_t> reversed{0, 2, 1, 0, 3, 2};
    m.indices = reversed.data();
    KvLmRasterStyle s = solid(kRed);
    s.fillBackFaces = true;
    s.backFaceColor = kBlue;
    raster.drawTriangles(s, m);
    raster.finish();
    EXPECT_EQ(countColor(frame, kBlue), 50 * 40);

    frame.clear(kWhite);
    raster.begin(frame);
    s.fillBackFaces = false;
    s.cullBack = true;
    raster.drawTriangles(s, m);
    raster.finish();
    EXPECT_EQ(countColor(frame, kWhite), 100 * 80);
}

// A clip plane through the sphere grid below.
const double kGridCut[4] = {0, 1, 0.3, 0.2};

// A sphere-like grid of many small triangles about (0, 0, -1), radius 2, and the perspective
// camera of the tests that use it: down -z from z = 1.5 (the grid reaches behind the eye),
// near 0.5, far 10, 90 degrees.
struct SphereGrid {
    std::vector<float> pos;
    std::vector<uint32_t> idx;
    double clip[16] = {};
    const double eye[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1.5, 0, 0, 0, 1};
    explicit SphereGrid(int n) {
        for (int i = 0; i <= n; ++i) {
            for (int j = 0; j <= n; ++j) {
                double th = M_PI * i / n, ph = 2 * M_PI * j / n;
                pos.push_back(float(2.0 * std::sin(th) * std::cos(ph)));
                pos.push_back(float(2.0 * std::sin(th) * std::sin(ph)));
                pos.push_back(float(2.0 * std::cos(th) - 1.0));
            }
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                uint32_t a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        }
        const double nearZ = 0.5, farZ = 10;
        const double proj[16] = {1,
                                 0,
                                 0,
                                 0,
                                 0,
                                 1,
                                 0,
                                 0,
                                 0,
                                 0,
                                 -(farZ + nearZ) / (farZ - nearZ),
                                 -2 * farZ * nearZ / (farZ - nearZ),
                                 0,
                                 0,
                                 -1,
                                 0};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 4; ++k)
                    clip[r * 4 + c] += proj[r * 4 + k] * eye[k * 4 + c];
        }
    }
    /// Its triangles on `positions` (its own or a copy), with the vertex colours when given.
    KvLmRasterMesh mesh(const float* positions, const uint32_t* vertexColors = nullptr) const {
        KvLmRasterMesh m;
        m.positions = positions;
        m.vertexColors = vertexColors;
        m.vertexCount = uint32_t(pos.size() / 3);
        m.indices = idx.data();
        m.triangleCount = uint32_t(idx.size() / 3);
        return m;
    }
};

TEST(KvLmRasterizerTest, SameFrameOnOneAndManyThreadsWithPerspectiveAndNearClipping) {
    const SphereGrid g(120);
    const std::vector<float>& pos = g.pos;
    const double* clip = g.clip;
    const double* eye = g.eye;
    auto render = [&](unsigned threads) {
        Drawing d(257, 173, true, threads, clip, eye);
        d.raster.setClipPlanes(kGridCut, 1);
        KvLmRasterMesh m = g.mesh(pos.data());
        KvLmRasterStyle s = solid(kRed);
        s.shading = KvLmRasterShading::kGouraud;
        s.pickId = 1;
        s.fillBackFaces = true;
        d.raster.drawTriangles(s, m);
        KvLmRasterStyle l = solid(kBlue);
        l.lineWidth = 2;
        d.raster.drawPolyline(l, pos.data(), m.vertexCount, false);
        d.raster.finish();
        return std::vector<uint32_t>(d.frame.color(), d.frame.color() + 257 * 173);
    };
    std::vector<uint32_t> one = render(1);
    std::vector<uint32_t> many = render(8);
    EXPECT_EQ(one, many);
    int drawn = 0;
    for (uint32_t c : one)
        drawn += c != kWhite;
    EXPECT_GT(drawn, 257 * 173 / 4);
}

TEST(KvLmRasterizerTest, EdgesDrawnOverTheirTrianglesAsOverACopyOfTheirVertices) {
    // Lines on the vertex array the triangles before them were drawn from may take the
    // triangles' screen vertices; each case must draw what it draws on a copy of the array.
    const SphereGrid g(40);
    std::vector<uint32_t> edges;
    for (size_t t = 0; t < g.idx.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            edges.insert(edges.end(), {g.idx[t + k], g.idx[t + (k + 1) % 3]});
    const uint32_t nv = uint32_t(g.pos.size() / 3);
    std::vector<uint32_t> vertexColors(nv);
    for (uint32_t i = 0; i < nv; ++i)
        vertexColors[i] = kvLmRasterRgba(uint8_t(i * 7), uint8_t(i * 13), 90);
    const double moved[16] = {1, 0, 0, 0.2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        const char* name;
        KvLmRasterShading shading;
        bool faceColors; // the faces draw their colours (else depth only)
        uint32_t edgeColor;
        bool vertexColors; // both draws take vertexColors
        bool moveEdges;    // another model transform for the edges
        bool edgesClipped; // only the edges are cut by the plane
        bool cullAll;      // the faces are culled, so their batch draws nothing
    };
    const Case cases[] = {
        {"hidden line", KvLmRasterShading::kUnlit, false, kRed, false, false, false, false},
        {"edges of another colour", KvLmRasterShading::kUnlit, true, kBlue, false, false, false,
         false},
        {"lit faces", KvLmRasterShading::kGouraud, true, kRed, false, false, false, false},
        {"vertex colours", KvLmRasterShading::kUnlit, true, kRed, true, false, false, false},
        {"edges moved", KvLmRasterShading::kUnlit, false, kRed, false, true, false, false},
        {"only the edges cut", KvLmRasterShading::kUnlit, false, kRed, false, false, true, false},
        {"faces culled", KvLmRasterShading::kUnlit, false, kRed, false, false, false, true},
    };
    const std::vector<float> copy = g.pos;
    for (const Case& c : cases) {
        auto render = [&](const float* edgePositions) {
            Drawing d(203, 151, false, 0, g.clip, g.eye);
            d.raster.setClipPlanes(kGridCut, 1);
            const KvLmRasterMesh m =
                g.mesh(g.pos.data(), c.vertexColors ? vertexColors.data() : nullptr);
            KvLmRasterStyle f = solid(kRed);
            f.shading = c.shading;
            f.colorWrite = c.faceColors;
            f.clipped = !c.edgesClipped;
            if (c.cullAll) {
                f.cullBack = true;
                std::vector<uint32_t> reversed = g.idx;
                for (size_t t = 0; t < reversed.size(); t += 3)
                    std::swap(reversed[t + 1], reversed[t + 2]);
                KvLmRasterMesh front = m;
                front.indices = g.idx.data();
                KvLmRasterMesh back = m;
                back.indices = reversed.data();
                d.raster.drawTriangles(f, front);
                d.raster.drawTriangles(f, back);
            } else {
                d.raster.drawTriangles(f, m);
            }
            if (c.moveEdges)
                d.raster.setModelTransform(moved);
            KvLmRasterStyle e = solid(c.edgeColor);
            e.depthBias = -1e-4f;
            d.raster.drawLines(e, edgePositions, nv, edges.data(), uint32_t(edges.size() / 2),
                               c.vertexColors ? vertexColors.data() : nullptr);
            d.raster.finish();
            return colorsAndDepths(d.frame);
        };
        const std::vector<uint32_t> shared = render(g.pos.data());
        EXPECT_EQ(shared, render(copy.data())) << c.name;
        // The edges show (in their colour, when they have one).
        if (!c.vertexColors)
            EXPECT_GT(
                std::count(shared.begin(), shared.begin() + 203 * 151, c.edgeColor | 0xff000000u),
                500)
                << c.name;
    }
}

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

TEST(KvLmRasterizerTest, VerticesTransformedFourAtATimeAsOneByOne) {
    // A clip plane that keeps everything sends the vertices through the one-by-one road; the
    // frame must not change. The grid reaches behind the eye and beyond the guard band; normals
    // of all lengths (none, tiny, huge) and per-vertex colours.
    const SphereGrid g(37);
    const uint32_t nv = uint32_t(g.pos.size() / 3) - 1; // not a multiple of four
    std::vector<float> normals(g.pos);
    for (uint32_t i = 0; i < nv; ++i) {
        const float scale = i % 5 == 0 ? 0.0f : i % 5 == 1 ? 1e-20f : i % 5 == 2 ? 1e20f : 1.0f;
        for (int k = 0; k < 3; ++k)
            normals[3 * i + k] *= scale;
    }
    std::vector<float> wide(g.pos);
    for (uint32_t i = 0; i < nv; i += 7)
        wide[3 * i] *= 40.0f;
    std::vector<uint32_t> colors(nv);
    for (uint32_t i = 0; i < nv; ++i)
        colors[i] = kvLmRasterRgba(uint8_t(i * 7), uint8_t(i * 13), uint8_t(255 - i), uint8_t(i));
    std::vector<uint32_t> idx;
    for (size_t t = 0; t < g.idx.size(); t += 3)
        if (g.idx[t] < nv && g.idx[t + 1] < nv && g.idx[t + 2] < nv)
            idx.insert(idx.end(), g.idx.begin() + t, g.idx.begin() + t + 3);
    struct Case {
        const char* name;
        KvLmRasterShading shading;
        bool vertexColors;
        const std::vector<float>* positions;
    };
    const Case cases[] = {
        {"lit", KvLmRasterShading::kGouraud, false, &g.pos},
        {"lit, vertex colours", KvLmRasterShading::kGouraud, true, &g.pos},
        {"unlit, vertex colours", KvLmRasterShading::kUnlit, true, &g.pos},
        {"beyond the guard band", KvLmRasterShading::kGouraud, false, &wide},
    };
    for (const Case& c : cases) {
        auto render = [&](bool plane) {
            Drawing d(211, 149, false, 0, g.clip, g.eye);
            const double keepAll[4] = {0, 0, 0, 1};
            d.raster.setClipPlanes(keepAll, plane ? 1 : 0);
            KvLmRasterMesh m;
            m.positions = c.positions->data();
            m.vertexCount = nv;
            m.indices = idx.data();
            m.triangleCount = uint32_t(idx.size() / 3);
            m.normals = normals.data();
            m.vertexColors = c.vertexColors ? colors.data() : nullptr;
            KvLmRasterStyle s = solid(kvLmRasterRgba(200, 60, 40));
            s.shading = c.shading;
            d.raster.drawTriangles(s, m);
            d.raster.finish();
            return std::vector<uint32_t>(d.frame.color(), d.frame.color() + 211 * 149);
        };
        const std::vector<uint32_t> fours = render(false);
        EXPECT_EQ(fours, render(true)) << c.name;
        EXPECT_GT(std::count_if(fours.begin(), fours.end(), [](uint32_t p) { return p != kWhite; }),
                  211 * 149 / 4)
            << c.name;
    }
}

TEST(KvLmRasterizerTest, ManyLinesInABandDrawAsInSmallBatches) {
    // Bands with many plain lines pass over those behind the faces drawn before; batches of a
    // few lines take every line. Short lines in front of, behind, on and through a flat and a
    // slanted quad over part of the frame, at depth biases that put the lines on the quad just
    // in front of it or just behind it.
    const float slants[] = {0.0f, 0.5f};
    const float biases[] = {0.0f, -1e-4f, 1e-4f};
    for (float slant : slants) {
        std::vector<float> pos;
        std::vector<uint32_t> idx;
        uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < 6000; ++i) {
            const float x = next() * 2.2f - 1.1f, y = next() * 2.2f - 1.1f;
            const bool on = next() < 0.3f;
            const float z = on ? slant * x : next() * 1.6f - 0.8f;
            const float dx = (next() - 0.5f) * 0.12f, dy = (next() - 0.5f) * 0.12f;
            const float dz = on ? slant * dx : (next() - 0.5f) * 0.3f;
            pos.insert(pos.end(), {x, y, z, x + dx, y + dy, z + dz});
            idx.insert(idx.end(), {uint32_t(2 * i), uint32_t(2 * i + 1)});
        }
        const std::vector<float> quad = {-0.7f, -0.8f, -0.7f * slant, 0.9f,  -0.8f, 0.9f * slant,
                                         0.9f,  0.7f,  0.9f * slant,  -0.7f, 0.7f,  -0.7f * slant};
        const std::vector<uint32_t> quadIdx = {0, 1, 2, 0, 2, 3};
        for (float bias : biases) {
            auto render = [&](uint32_t perBatch) {
                Drawing d(160, 64);
                KvLmRasterMesh m;
                m.positions = quad.data();
                m.vertexCount = 4;
                m.indices = quadIdx.data();
                m.triangleCount = 2;
                KvLmRasterStyle f = solid(kRed);
                f.colorWrite = false;
                d.raster.drawTriangles(f, m);
                KvLmRasterStyle l = solid(kBlue);
                l.depthBias = bias;
                const uint32_t n = uint32_t(idx.size() / 2);
                for (uint32_t s = 0; s < n; s += perBatch)
                    d.raster.drawLines(l, pos.data(), uint32_t(pos.size() / 3), idx.data() + 2 * s,
                                       std::min(perBatch, n - s));
                d.raster.finish();
                return colorsAndDepths(d.frame);
            };
            const std::vector<uint32_t> one = render(6000);
            EXPECT_EQ(one, render(40)) << slant << " " << bias;
            const auto drawn = std::count(one.begin(), one.begin() + 160 * 64, kBlue);
            EXPECT_GT(drawn, 160 * 64 / 4) << slant << " " << bias;
            EXPECT_LT(drawn, 160 * 64 * 9 / 10) << slant << " " << bias;
        }
    }
}

TEST(KvLmRasterizerTest, TriangleSidesDrawAsTheirTrianglesThenTheSidesAsLines) {
    // drawTriangleSides must draw what drawTriangles and then drawLines over the owned sides
    // draw, in colour and depth: with and without faces, for culled and degenerate triangles
    // (whose sides still show), triangles that cross the near plane or a clip plane, faces with
    // vertex colours the lines must not take, and line styles the bins do not serve.
    SphereGrid g(36);
    // Degenerate triangles at the end: a repeated corner and three corners on a line.
    const uint32_t v0 = g.idx[0], v1 = g.idx[1], v2 = g.idx[2];
    const uint32_t onLine = uint32_t(g.pos.size() / 3);
    for (int k = 0; k < 3; ++k)
        g.pos.push_back(0.5f * (g.pos[3 * v0 + k] + g.pos[3 * v1 + k]));
    g.idx.insert(g.idx.end(), {v0, v0, v2, v0, onLine, v1});
    const uint32_t nt = uint32_t(g.idx.size() / 3), nv = uint32_t(g.pos.size() / 3);
    // Sides owned at random (some twice over, some not at all), all sides of the degenerate.
    std::vector<uint8_t> owned(nt);
    uint32_t seed = 99;
    for (uint8_t& o : owned) {
        seed = seed * 1664525u + 1013904223u;
        o = uint8_t(seed >> 29);
    }
    owned[nt - 1] = owned[nt - 2] = 7;
    std::vector<uint32_t> sides;
    for (uint32_t t = 0; t < nt; ++t)
        for (int k = 0; k < 3; ++k)
            if (owned[t] & (1 << k))
                sides.insert(sides.end(), {g.idx[3 * t + k], g.idx[3 * t + (k + 1) % 3]});
    std::vector<uint32_t> vertexColors(nv);
    for (uint32_t i = 0; i < nv; ++i)
        vertexColors[i] = kvLmRasterRgba(uint8_t(i * 7), uint8_t(i * 13), 90);
    struct Case {
        const char* name;
        bool faces;
        bool faceColors; // else depth only (hidden line)
        bool cullBack;
        bool vertexColors;
        int planes;
        float lineWidth;
        int stipple;
        bool depthWrite;
        bool facesClipped;
        bool noSides; // no mask: the faces alone
    };
    const Case cases[] = {
        {"hidden line", true, false, false, false, 0, 1, 0, true, true, false},
        {"sides alone", false, false, false, false, 0, 1, 0, true, true, false},
        {"shaded faces, vertex colours", true, true, false, true, 0, 1, 0, true, true, false},
        {"back faces culled", true, false, true, false, 0, 1, 0, true, true, false},
        {"a clip plane", true, false, false, false, 1, 1, 0, true, true, false},
        {"sides alone, a clip plane", false, false, false, false, 1, 1, 0, true, true, false},
        {"only the sides clipped", true, true, false, false, 1, 1, 0, true, false, false},
        {"sides not written to depth", true, true, false, false, 0, 1, 0, false, true, false},
        {"sides of two pixels", true, false, false, false, 0, 2, 0, true, true, false},
        {"sides of two pixels alone, a clip plane", false, false, false, false, 1, 2, 0, true, true,
         false},
        {"sides of two pixels over shaded faces, not written to depth", true, true, false, false, 0,
         2, 0, false, true, false},
        {"wide sides", true, false, false, false, 0, 3, 0, true, true, false},
        {"stippled sides", true, false, false, false, 1, 1, 1, true, true, false},
        {"no mask", true, true, false, false, 0, 1, 0, true, true, true},
    };
    for (const Case& c : cases) {
        auto render = [&](bool fromBins, unsigned threads) {
            Drawing d(187, 131, false, threads, g.clip, g.eye);
            d.raster.setClipPlanes(kGridCut, c.planes);
            const KvLmRasterMesh m =
                g.mesh(g.pos.data(), c.vertexColors ? vertexColors.data() : nullptr);
            KvLmRasterStyle f = solid(kRed);
            f.colorWrite = c.faceColors;
            f.cullBack = c.cullBack;
            f.shading = c.faceColors ? KvLmRasterShading::kGouraud : KvLmRasterShading::kUnlit;
            f.depthSlopeBias = 1.0f;
            f.clipped = c.facesClipped;
            KvLmRasterStyle e = solid(kBlue);
            e.depthBias = -1e-3f;
            e.lineWidth = c.lineWidth;
            e.stipple = c.stipple;
            e.depthWrite = c.depthWrite;
            if (fromBins) {
                d.raster.drawTriangleSides(c.faces ? &f : nullptr, m, e,
                                           c.noSides ? nullptr : owned.data());
            } else {
                if (c.faces)
                    d.raster.drawTriangles(f, m);
                if (!c.noSides)
                    d.raster.drawLines(e, g.pos.data(), nv, sides.data(),
                                       uint32_t(sides.size() / 2));
            }
            d.raster.finish();
            return colorsAndDepths(d.frame);
        };
        const std::vector<uint32_t> lines = render(false, 4);
        EXPECT_EQ(lines, render(true, 4)) << c.name;
        EXPECT_EQ(lines, render(true, 1)) << c.name;
        const auto blue = std::count(lines.begin(), lines.begin() + 187 * 131, kBlue);
        if (c.noSides)
            EXPECT_EQ(blue, 0) << c.name;
        else
            EXPECT_GT(blue, 1000) << c.name;
    }
}

// Triangles of a few pixels (the sides the bins draw a few at a time) strewn over the rows where
// bands meet and over the edges of a frame of width x height pixels, with sides along the axes,
// at 45 degrees, of one point, through pixel corners and centres, and every longEvery
// triangles one of up to 40 pixels (0: none); each owns some of its sides. With inPixels, each
// lies inside one pixel or a block of two (corners on their sides among them, some of one
// point) and most own all three sides.
struct StrewnTriangles {
    std::vector<float> pos; // clip coordinates of the identity camera
    std::vector<uint32_t> idx;
    std::vector<uint8_t> owned;
    std::vector<uint32_t> sides; // the owned sides, as vertex index pairs
    KvLmRasterMesh mesh() const {
        KvLmRasterMesh m;
        m.positions = pos.data();
        m.vertexCount = uint32_t(pos.size() / 3);
        m.indices = idx.data();
        m.triangleCount = uint32_t(idx.size() / 3);
        return m;
    }
};

StrewnTriangles strewnSmallTriangles(int width, int height, int longEvery, bool inPixels = false) {
    const float w = float(width), h = float(height);
    uint32_t seed = 7;
    auto uniform = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1 << 24);
    };
    auto pick = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    StrewnTriangles out;
    std::vector<float>& pos = out.pos;
    std::vector<uint32_t>& idx = out.idx;
    std::vector<uint8_t>& owned = out.owned;
    const int count = 4000;
    for (int t = 0; t < count; ++t) {
        // The centre: where bands meet, by an edge of the frame, or anywhere.
        float cx = uniform(-4, w + 4), cy = uniform(-4, h + 4);
        switch (pick(5)) {
        case 0:
            cy = float(16 * int(pick(uint32_t(h) / 16 + 1))) + uniform(-3, 3);
            break;
        case 1:
            cx = pick(2) ? uniform(-4, 4) : w + uniform(-4, 4);
            break;
        case 2:
            cy = pick(2) ? uniform(-4, 4) : h + uniform(-4, 4);
            break;
        case 3: // on pixel corners and centres
            cx = float(int(cx)) + 0.5f * float(pick(2));
            cy = float(int(cy)) + 0.5f * float(pick(2));
            break;
        default:
            break;
        }
        if (width > 32767 && pick(2))
            cx = w - uniform(0, 300);
        const float size = longEvery && t % longEvery == 0 ? uniform(5, 40) : uniform(0, 5);
        float corner[3][2];
        for (auto& k : corner) {
            k[0] = cx + uniform(-size, size);
            k[1] = cy + uniform(-size, size);
        }
        switch (pick(6)) {
        case 0:
            corner[1][1] = corner[0][1];
            break; // along x
        case 1:
            corner[1][0] = corner[0][0];
            break; // along y
        case 2:    // at 45 degrees
            corner[1][0] = corner[0][0] + 2.5f;
            corner[1][1] = corner[0][1] - 2.5f;
            break;
        case 3: // one point
            corner[1][0] = corner[0][0];
            corner[1][1] = corner[0][1];
            break;
        case 4: // whole pixels
            for (auto& k : corner)
                k[0] = std::floor(k[0]), k[1] = std::floor(k[1]);
            break;
        default:
            break;
        }
        if (inPixels) {
            const float x0 = std::floor(cx), y0 = std::floor(cy);
            const float across = pick(3) ? 1.0f : 2.0f, down = pick(3) ? 1.0f : 2.0f;
            for (auto& k : corner) {
                k[0] = x0 + uniform(0, across);
                k[1] = y0 + uniform(0, down);
            }
            switch (pick(4)) {
            case 0:
                corner[2][0] = x0;
                break;
            case 1:
                corner[1][1] = y0;
                break;
            case 2:
                corner[1][0] = corner[0][0];
                corner[1][1] = corner[0][1];
                break;
            default:
                break;
            }
        }
        const uint32_t first = uint32_t(pos.size() / 3);
        for (int k = 0; k < 3; ++k) {
            pos.insert(pos.end(),
                       {2 * corner[k][0] / w - 1, 1 - 2 * corner[k][1] / h, uniform(-0.6f, 0.6f)});
        }
        idx.insert(idx.end(), {first, first + 1, first + 2});
        owned.push_back(uint8_t(inPixels && pick(5) ? 7 : 1 + pick(7)));
    }
    for (uint32_t t = 0; t < uint32_t(owned.size()); ++t)
        for (uint32_t k = 0; k < 3; ++k)
            if (owned[t] & (1 << k))
                out.sides.insert(out.sides.end(), {idx[3 * t + k], idx[3 * t + (k + 1) % 3]});
    return out;
}

TEST(KvLmRasterizerTest, ShortSidesAtBandAndFrameEdgesDrawAsLines) {
    // Triangles of a few pixels (the sides the bins draw a few at a time) strewn over the rows
    // where bands meet and over the frame's edges, with sides along the axes, at 45 degrees,
    // of one point, through pixel corners and centres, and sides too long to be short among
    // them: drawTriangleSides must draw what drawLines over the same sides draws, colour and
    // depth, on one thread and many, in frames narrow and wide.
    struct Case {
        const char* name;
        int width, height;
        bool faces;
        bool depthWrite;
        int longEvery; // every so many triangles one of up to 40 pixels (0: none)
        float lineWidth = 1;
        bool inPixels = false; // triangles inside one pixel or a block of two by two
    };
    const Case cases[] = {
        {"short sides", 187, 131, false, true, 0},
        {"short sides among long ones", 187, 131, false, true, 7},
        {"short sides over faces", 187, 131, true, true, 5},
        {"sides not written to depth", 187, 131, false, false, 9},
        {"a frame wider than 32767 columns", 32771, 37, false, true, 6},
        {"short sides of two pixels", 187, 131, false, true, 0, 2},
        {"short sides of two pixels among long ones", 187, 131, false, true, 7, 2},
        {"short sides of two pixels over faces", 187, 131, true, true, 5, 2},
        {"sides of two pixels not written to depth", 187, 131, true, false, 9, 2},
        {"sides of two pixels in a frame wider than 32767 columns", 32771, 37, false, true, 6, 2},
        {"triangles inside a pixel or two", 187, 131, false, true, 0, 1, true},
        {"triangles inside a pixel or two over faces", 187, 131, true, true, 0, 1, true},
        {"triangles inside a pixel or two, not written to depth", 187, 131, true, false, 0, 1,
         true},
        {"triangles inside a pixel or two, sides of two pixels", 187, 131, true, true, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StrewnTriangles st = strewnSmallTriangles(c.width, c.height, c.longEvery, c.inPixels);
        const KvLmRasterMesh m = st.mesh();
        std::vector<uint32_t> every;
        for (size_t t = 0; t < st.idx.size(); t += 3)
            for (size_t k = 0; k < 3; ++k)
                every.insert(every.end(), {st.idx[t + k], st.idx[t + (k + 1) % 3]});
        // fromBins: drawTriangleSides, or drawEveryTriangleSide when allSides; else drawLines.
        auto render = [&](bool fromBins, unsigned threads, bool allSides = false) {
            Drawing d(c.width, c.height, false, threads);
            KvLmRasterStyle f = solid(kRed);
            f.colorWrite = false;
            f.depthSlopeBias = 1.0f;
            KvLmRasterStyle e = solid(kBlue);
            e.depthBias = -1e-3f;
            e.depthWrite = c.depthWrite;
            e.lineWidth = c.lineWidth;
            const std::vector<uint32_t>& sides = allSides ? every : st.sides;
            if (fromBins && allSides) {
                d.raster.drawEveryTriangleSide(c.faces ? &f : nullptr, m, e);
            } else if (fromBins) {
                d.raster.drawTriangleSides(c.faces ? &f : nullptr, m, e, st.owned.data());
            } else {
                if (c.faces)
                    d.raster.drawTriangles(f, m);
                d.raster.drawLines(e, st.pos.data(), m.vertexCount, sides.data(),
                                   uint32_t(sides.size() / 2));
            }
            d.raster.finish();
            return colorsAndDepths(d.frame);
        };
        const std::vector<uint32_t> lines = render(false, 4);
        EXPECT_EQ(lines, render(true, 1));
        EXPECT_EQ(lines, render(true, 4));
        const size_t pixels = size_t(c.width) * size_t(c.height);
        EXPECT_GT(std::count(lines.begin(), lines.begin() + pixels, kBlue),
                  c.inPixels ? 2000 : 3000);
        if (c.inPixels) {
            const std::vector<uint32_t> all = render(false, 4, true);
            EXPECT_EQ(all, render(true, 1, true));
            EXPECT_EQ(all, render(true, 4, true));
        }
    }
}

// The pixels of a line two pixels wide from (ax, ay) to (cx, cy) (screen pixels, y down) in a
// frame of w x h: per pixel centre along the axis the line runs more along, the pixel its
// centre line crosses there (the share of the way kept within the ends) and the next one
// across, down or to the right; a line of one point covers the two by two pixels from its own.
void referenceTwoPixelLine(float ax, float ay, float cx, float cy, int w, int h,
                           std::vector<uint8_t>& covered) {
    auto mark = [&](int x, int y) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            covered[size_t(y) * w + x] = 1;
    };
    const float dx = cx - ax, dy = cy - ay;
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    if (alongX && dx == 0) {
        const int x = int(std::floor(ax)), y = int(std::floor(ay));
        for (int k = 0; k < 4; ++k)
            mark(x + k % 2, y + k / 2);
        return;
    }
    // From the lower end along the major axis.
    float m0 = alongX ? ax : ay, m1 = alongX ? cx : cy;
    float n0 = alongX ? ay : ax, n1 = alongX ? cy : cx;
    if (m1 < m0)
        std::swap(m0, m1), std::swap(n0, n1);
    for (int m = int(std::floor(m0)); m <= int(std::floor(m1)); ++m) {
        const float t = std::min(std::max((float(m) + 0.5f - m0) / (m1 - m0), 0.0f), 1.0f);
        const int n = int(std::floor(n0 + (n1 - n0) * t));
        if (alongX)
            mark(m, n), mark(m, n + 1);
        else
            mark(n, m), mark(n + 1, m);
    }
}

TEST(KvLmRasterizerTest, SidesOfTwoPixelsCoverTheReferenceLinePixels) {
    // A supersampled frame draws a mesh's edges two pixels wide: the bins' sides and the
    // lines must cover what a reference line of two pixels covers, for short and long sides
    // at every slope, sides of one point, sides along the axes and across the rows where
    // bands meet and the frame's edges. Corners lie on a grid of 1/16 pixel so that the
    // screen coordinates are exact.
    struct Case {
        const char* name;
        int width, height;
        float maxSize; // corners within this many pixels of the triangle's centre
        bool alongAxes;
    };
    const Case cases[] = {
        {"short sides", 256, 128, 3, false},
        {"sides of up to 40 pixels", 256, 128, 40, false},
        {"sides along the axes and of one point", 256, 128, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float w = float(c.width), h = float(c.height);
        uint32_t seed = 11;
        auto next = [&seed](uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        auto sixteenths = [&](float lo, float hi) {
            return lo + float(next(uint32_t((hi - lo) * 16) + 1)) / 16.0f;
        };
        std::vector<float> pos;
        std::vector<uint32_t> idx;
        std::vector<uint8_t> owned;
        std::vector<uint8_t> expected(size_t(c.width) * c.height, 0);
        for (int t = 0; t < 1500; ++t) {
            float px = sixteenths(-3, w + 3), py = sixteenths(-3, h + 3);
            if (next(3) == 0) // where bands meet
                py = float(16 * int(next(uint32_t(c.height) / 16 + 1))) + sixteenths(-2, 2);
            float corner[3][2];
            for (auto& k : corner) {
                k[0] = px + sixteenths(-c.maxSize, c.maxSize);
                k[1] = py + sixteenths(-c.maxSize, c.maxSize);
            }
            if (c.alongAxes) {
                switch (next(3)) {
                case 0:
                    corner[1][1] = corner[0][1];
                    break;
                case 1:
                    corner[1][0] = corner[0][0];
                    break;
                default:
                    corner[1][0] = corner[0][0], corner[1][1] = corner[0][1];
                    break;
                }
            }
            const uint32_t first = uint32_t(pos.size() / 3);
            for (auto& k : corner)
                pos.insert(pos.end(), {2 * k[0] / w - 1, 1 - 2 * k[1] / h, 0.0f});
            idx.insert(idx.end(), {first, first + 1, first + 2});
            const uint8_t own = uint8_t(1 + next(7));
            owned.push_back(own);
            for (int k = 0; k < 3; ++k)
                if (own & (1 << k))
                    referenceTwoPixelLine(corner[k][0], corner[k][1], corner[(k + 1) % 3][0],
                                          corner[(k + 1) % 3][1], c.width, c.height, expected);
        }
        std::vector<uint32_t> sides;
        for (uint32_t t = 0; t < uint32_t(owned.size()); ++t)
            for (uint32_t k = 0; k < 3; ++k)
                if (owned[t] & (1 << k))
                    sides.insert(sides.end(), {idx[3 * t + k], idx[3 * t + (k + 1) % 3]});
        KvLmRasterMesh m;
        m.positions = pos.data();
        m.vertexCount = uint32_t(pos.size() / 3);
        m.indices = idx.data();
        m.triangleCount = uint32_t(idx.size() / 3);
        auto covered = [&](bool fromBins, unsigned threads) {
            Drawing d(c.width, c.height, false, threads);
            KvLmRasterStyle e = solid(kBlue);
            e.lineWidth = 2;
            if (fromBins)
                d.raster.drawTriangleSides(nullptr, m, e, owned.data());
            else
                d.raster.drawLines(e, pos.data(), m.vertexCount, sides.data(),
                                   uint32_t(sides.size() / 2));
            d.raster.finish();
            std::vector<uint8_t> out(expected.size());
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = (d.frame.color()[i] & 0xffffff) == (kBlue & 0xffffff);
            return out;
        };
        EXPECT_GT(std::count(expected.begin(), expected.end(), 1), 2000);
        EXPECT_EQ(covered(true, 1), expected);
        EXPECT_EQ(covered(true, 4), expected);
        EXPECT_EQ(covered(false, 4), expected);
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

constexpr uint32_t kBlack = kvLmRasterRgba(0, 0, 0);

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

TEST(KvLmRasterizerTest, SidesCutByAPlaneMeetInLargeFrames) {
    // A fan of long triangles about a corner beyond a cut, seen whole in a large frame: the sides
    // the near plane or a cutting plane cuts are shared by two triangles, which must find the same
    // new corners, so that every pixel on the kept side of the cut is covered once (none twice,
    // none left out), whatever order the two walk the side in.
    const int width = 1601, height = 1203;
    // The cut: the line n . (x, y) = 0 in pixels, kept where positive, 25 pixels past the centre.
    const double nx = 0.6, ny = -0.8, cx = 800.3, cy = 600.7;
    const double offset = nx * cx + ny * cy + 25.0;
    auto past = [&](double px, double py) { return nx * px + ny * py - offset; };
    struct Case {
        const char* name;
        bool near; // else a cutting plane
    };
    const Case cases[] = {{"near plane", true}, {"cutting plane", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> pos;
        auto corner = [&](double px, double py) {
            // The near plane (z -1) along the cut, or the depths of no cut.
            const double z = c.near ? -1.0 + 0.0004 * past(px, py) : 0.5;
            pos.insert(pos.end(),
                       {float(2 * px / width - 1), float(1 - 2 * py / height), float(z)});
        };
        corner(cx, cy);
        const int spokes = 2880;
        for (int k = 0; k < spokes; ++k) {
            const double a = 2 * M_PI * (k + 0.37 * std::sin(k * 7.1)) / spokes;
            corner(cx + 2400 * std::cos(a), cy + 2400 * std::sin(a));
        }
        std::vector<uint32_t> idx;
        for (uint32_t k = 0; k < uint32_t(spokes); ++k)
            idx.insert(idx.end(), {0, 1 + k, 1 + (k + 1) % spokes});
        // The cutting plane in clip space: x = 2 px / width - 1, y = 1 - 2 py / height.
        const double plane[4] = {nx * width / 2, -ny * height / 2, 0,
                                 nx * width / 2 + ny * height / 2 - offset};
        KvLmRasterMesh m;
        m.positions = pos.data();
        m.vertexCount = uint32_t(pos.size() / 3);
        m.indices = idx.data();
        m.triangleCount = uint32_t(idx.size() / 3);
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            KvLmRasterThreadPool pool(threads);
            KvLmRasterizer raster(&pool);
            KvLmRasterFrame frame(width, height);
            frame.clear(kBlack);
            raster.begin(frame);
            if (!c.near)
                raster.setClipPlanes(plane, 1);
            KvLmRasterStyle s = solid(kWhite);
            s.opacity = 0.5f;
            s.depthTest = false;
            raster.drawTriangles(s, m);
            raster.finish();
            const uint32_t once = frame.pixel(width - 1, 0) & 0xff; // well within the kept side
            ASSERT_GT(past(width - 0.5, 0.5), 100.0);
            size_t holes = 0, twice = 0, beyond = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const uint32_t v = frame.pixel(x, y) & 0xff;
                    const double d = past(x + 0.5, y + 0.5);
                    holes += d > 1.0 && v == 0;
                    twice += v != 0 && v != once;
                    beyond += d < -1.0 && v != 0;
                }
            }
            EXPECT_EQ(holes, 0u);
            EXPECT_EQ(twice, 0u);
            EXPECT_EQ(beyond, 0u);
        }
    }
}

} // namespace
