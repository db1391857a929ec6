// Tests of the software rasteriser: coverage, depth, clipping, styles, picking, determinism, the
// vertex stage and batches of lines.
#include "RasterTestSupport.h"

namespace {

using namespace RasterTest;

// No test here sets a view, so positions act as normalised coordinates with y pointing up. On the
// 100 by 80 frame, column = (x + 1) * 50 and row = (1 - y) * 40, so x = -0.5 falls at column 25
// and y = 0.5 at row 20. The pixel counts below all follow from this.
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
    // The mask leaves the top byte out of the comparison for drawn pixels, while untouched
    // background is compared with kWhite in full.
    EXPECT_EQ(frame.pixel(25, 0) & 0xffffff, kRed & 0xffffff);
    EXPECT_EQ(frame.pixel(74, 39) & 0xffffff, kRed & 0xffffff);
    EXPECT_EQ(frame.pixel(24, 10), kWhite);
    EXPECT_EQ(frame.pixel(75, 10), kWhite);
    EXPECT_EQ(frame.pixel(50, 40), kWhite);
}

TEST_F(RasterFixture, NearerSurfaceWinsWhateverTheOrder) {
    // The near quad is drawn first, so simply painting in call order would leave the centre blue.
    // Pixel (5, 5) lies outside its columns 25..74 and rows 20..59 and must show the far quad.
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
    // The cut at x = 0 falls on column 50, which leaves columns 25..49 of the quad over its 40
    // rows.
    EXPECT_EQ(countColor(frame, kRed), 25 * 40);
    EXPECT_EQ(frame.pixel(30, 40) & 0xffffff, kRed & 0xffffff);
    EXPECT_EQ(frame.pixel(60, 40), kWhite);

    frame.clear(kWhite);
    raster.begin(frame);
    // The same plane is set again after begin(), so the full 50 * 40 count below shows that the
    // style's clipped flag switched it off.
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
        // Zero means the centre pixel is not checked. The stipple case needs this, as the centre
        // may fall on a drawn or a skipped pixel of the pattern.
        uint32_t centre;
    };
    // Half opacity over white gives 0.5 * 0 + 0.5 * 255 = 127.5, rounded to 128, in green and
    // blue. That blend no longer equals kRed, so its expected red count is 0.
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
    // y = 0.01 maps to row position 39.6, so a width of 3 spans 38.1 to 41.1 and covers the
    // centres of rows 38..40. With the line exactly on a pixel centre or border, the count could
    // hang on how ties are rounded.
    s.lineWidth = 3;
    raster.drawPolyline(s, line, 2, false);
    const float pt[3] = {0.5f, -0.5f, 0.0f};
    KvLmRasterStyle p = solid(kBlue);
    // The point's centre falls on the pixel corner (75, 60), so a size of 4 covers columns 73..76
    // and rows 58..61. That is 16 pixels, clear of the red line.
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
    // One entry per triangle of the quad, in index order. The mesh keeps only a pointer, so the
    // array has to stay alive while the mesh is in use.
    const uint32_t subs[2] = {40, 41};
    m.triangleSub = subs;
    raster.drawTriangles(b, m);
    raster.finish();
    // The buffers are read row by row, so pixel (50, 40) is at 40 * 100 + 50 = 4050.
    const size_t centre = size_t(40) * 100 + 50;
    EXPECT_EQ(frame.pickId()[centre], 9u);
    // The quad's diagonal runs through the middle of the frame, so either of its two triangles may
    // own this pixel.
    EXPECT_TRUE(frame.pickSub()[centre] == 40u || frame.pickSub()[centre] == 41u);
    // Index 5 is column 5 of row 0, outside the front quad, so the id of the back one must remain.
    EXPECT_EQ(frame.pickId()[5], 7u);
}

TEST_F(RasterFixture, BackFacesGetTheSectionColourAndCullingDropsThem) {
    Quad q(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
    KvLmRasterMesh m = q.mesh();
    // Swapping the last two corners of each triangle turns its winding round, so the quad shows
    // its back while covering the same pixels.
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
    // Filling is turned off along with the switch to culling, so a wholly white frame shows that
    // the back faces were dropped.
    s.fillBackFaces = false;
    s.cullBack = true;
    raster.drawTriangles(s, m);
    raster.finish();
    EXPECT_EQ(countColor(frame, kWhite), 100 * 80);
}

TEST(KvLmRasterizerTest, SameFrameOnOneAndManyThreadsWithPerspectiveAndNearClipping) {
    const SphereGrid g(120);
    const std::vector<float>& pos = g.pos;
    const double* clip = g.clip;
    const double* eye = g.eye;
    // Each call builds its own frame and rasteriser, so the thread count is the only thing that
    // differs between the two results.
    auto render = [&](unsigned threads) {
        Drawing d(257, 173, true, threads, clip, eye);
        d.raster.setClipPlanes(kGridCut, 1);
        KvLmRasterMesh m = g.mesh(pos.data());
        KvLmRasterStyle s = solid(kRed);
        s.shading = KvLmRasterShading::kGouraud;
        s.pickId = 1;
        s.fillBackFaces = true;
        d.raster.drawTriangles(s, m);
        // The polyline runs through the same vertices as the faces, so many of its pixels lie at
        // nearly the same depth as a face. A result that depended on which thread came first would
        // tend to show up there.
        KvLmRasterStyle l = solid(kBlue);
        l.lineWidth = 2;
        d.raster.drawPolyline(l, pos.data(), m.vertexCount, false);
        d.raster.finish();
        // The pixels are copied out because the frame is destroyed with d when the lambda returns.
        return std::vector<uint32_t>(d.frame.color(), d.frame.color() + 257 * 173);
    };
    std::vector<uint32_t> one = render(1);
    std::vector<uint32_t> many = render(8);
    EXPECT_EQ(one, many);
    // Two empty frames would also be equal, so at least a quarter of the pixels must have been
    // drawn.
    int drawn = 0;
    for (uint32_t c : one)
        drawn += c != kWhite;
    EXPECT_GT(drawn, 257 * 173 / 4);
}

TEST(KvLmRasterizerTest, VerticesTransformedFourAtATimeAsOneByOne) {
    // A clip plane that keeps everything sends the vertices through the one-by-one road; the
    // frame must not change. The grid reaches behind the eye and beyond the guard band; normals
    // of all lengths (none, tiny, huge) and per-vertex colours.
    const SphereGrid g(37);
    const uint32_t nv = uint32_t(g.pos.size() / 3) - 1; // not a multiple of four
    std::vector<float> normals(g.pos);
    for (uint32_t i = 0; i < nv; ++i) {
        // The lengths are chosen to strain normalising in float: 1e-20 squared is 1e-40, below the
        // normal float range, and 1e20 squared is 1e40, which overflows. A cycle of five against
        // groups of four also moves each kind through every place in a group.
        const float scale = i % 5 == 0 ? 0.0f : i % 5 == 1 ? 1e-20f : i % 5 == 2 ? 1e20f : 1.0f;
        for (int k = 0; k < 3; ++k)
            normals[3 * i + k] *= scale;
    }
    std::vector<float> wide(g.pos);
    // Every seventh vertex is pushed out 40 times in x, so far-off vertices share triangles with
    // ordinary ones and take changing places within groups of four.
    for (uint32_t i = 0; i < nv; i += 7)
        wide[3 * i] *= 40.0f;
    std::vector<uint32_t> colors(nv);
    // The casts wrap modulo 256, for example i = 40 gives red 280 - 256 = 24, so neighbouring
    // vertices differ in all four channels, alpha included.
    for (uint32_t i = 0; i < nv; ++i)
        colors[i] = kvLmRasterRgba(uint8_t(i * 7), uint8_t(i * 13), uint8_t(255 - i), uint8_t(i));
    std::vector<uint32_t> idx;
    // nv leaves out the grid's last vertex, so triangles that use it must go too, or their indices
    // would reach past vertexCount.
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
            // The plane evaluates to 0 * x + 0 * y + 0 * z + 1 = 1 for every point, so it removes
            // nothing. Passing a count of 0 instead leaves it unused and lets the vertices go four
            // at a time.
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
        // A small generator with a fixed seed, so every run draws the same lines. The unsigned
        // product wraps by definition, and the upper 24 bits divided by 2^24 give an exact float
        // from 0 up to but not including 1.
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < 6000; ++i) {
            // Each value is drawn in its own declarator, which fixes the order of the next()
            // calls; as arguments of one call their order would be unspecified. The range of -1.1
            // to 1.1 lets some lines cross the frame's border.
            const float x = next() * 2.2f - 1.1f, y = next() * 2.2f - 1.1f;
            const bool on = next() < 0.3f;
            // About three lines in ten lie in the quad's plane z = slant * x at both ends. With
            // slant 0.5, x = 0.4 and dx = 0.06, the ends are z = 0.2 at x = 0.4 and z = 0.23 at x
            // = 0.46.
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
                // The faces write depth but no colour, so they hide lines without adding red to
                // the frame.
                f.colorWrite = false;
                d.raster.drawTriangles(f, m);
                KvLmRasterStyle l = solid(kBlue);
                l.depthBias = bias;
                const uint32_t n = uint32_t(idx.size() / 2);
                // A perBatch of 6000 makes a single call and 40 makes 150 calls. Each line takes
                // two indices, hence the step of 2 * s, and min() keeps a last, shorter batch
                // within the list.
                for (uint32_t s = 0; s < n; s += perBatch)
                    d.raster.drawLines(l, pos.data(), uint32_t(pos.size() / 3), idx.data() + 2 * s,
                                       std::min(perBatch, n - s));
                d.raster.finish();
                return colorsAndDepths(d.frame);
            };
            const std::vector<uint32_t> one = render(6000);
            EXPECT_EQ(one, render(40)) << slant << " " << bias;
            // Only the first 160 * 64 entries are colours, so the count stops there, while the
            // comparison above takes in the depths as well.
            const auto drawn = std::count(one.begin(), one.begin() + 160 * 64, kBlue);
            EXPECT_GT(drawn, 160 * 64 / 4) << slant << " " << bias;
            // With the check before it, blue must cover between 2560 and 9216 of the 10240 pixels,
            // so the frame is neither nearly empty nor nearly filled, and a wrongly skipped line
            // has room to show.
            EXPECT_LT(drawn, 160 * 64 * 9 / 10) << slant << " " << bias;
        }
    }
}

} // namespace
