// Tests of a frame's stop flag: set before a draw call or before finish(), the frame's work ends
// there; never set, the frame is whole.
#include <LM_OrreryRaster/KvLmRasterFrame.h>
#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

constexpr uint32_t kPaper = kvLmRasterRgba(255, 255, 255);
constexpr uint32_t kInk = kvLmRasterRgba(255, 0, 0);

// A grid of n x n quads (two triangles each) over the clip square, enough for several chunks
// of binning, and its sides as segments.
struct StopGrid {
    std::vector<float> pos;
    std::vector<uint32_t> tris, segs;
    explicit StopGrid(int n) {
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                pos.insert(pos.end(), {-0.9f + 1.8f * x / n, -0.9f + 1.8f * y / n, 0.0f});
        auto at = [n](int x, int y) { return uint32_t(y * (n + 1) + x); };
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                tris.insert(tris.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y),
                                         at(x + 1, y + 1), at(x, y + 1)});
                segs.insert(segs.end(), {at(x, y), at(x + 1, y), at(x, y), at(x, y + 1)});
            }
    }
    KvLmRasterMesh mesh() const {
        KvLmRasterMesh m;
        m.positions = pos.data();
        m.vertexCount = uint32_t(pos.size() / 3);
        m.indices = tris.data();
        m.triangleCount = uint32_t(tris.size() / 3);
        return m;
    }
};

int inkedPixels(const KvLmRasterFrame& f) {
    int n = 0;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x)
            n += f.pixel(x, y) != kPaper;
    return n;
}

TEST(KvLmRasterizerCancelTest, AFrameStopsWhereItsFlagIsFoundSet) {
    const StopGrid grid(200);
    KvLmRasterStyle faces;
    faces.color = kInk;
    KvLmRasterStyle edges;
    edges.color = kvLmRasterRgba(0, 0, 0);
    edges.lineWidth = 2;
    struct Case {
        const char* name;
        bool flag;         // a flag is given
        bool setBefore;    // set before the draw calls
        bool setBeforeEnd; // set after them, before finish()
        bool drawn;
    };
    const Case cases[] = {
        {"no flag", false, false, false, true},
        {"a flag never set", true, false, false, true},
        {"set before the draw calls", true, true, false, false},
        {"set before finish", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmRasterFrame frame(320, 240);
        frame.clear(kPaper);
        KvLmRasterizer raster;
        raster.begin(frame);
        std::atomic<bool> stop{false};
        if (c.flag)
            raster.setCancelFlag(&stop);
        stop = c.setBefore;
        raster.drawTriangles(faces, grid.mesh());
        raster.drawEveryTriangleSide(&faces, grid.mesh(), edges);
        raster.drawLines(edges, grid.pos.data(), uint32_t(grid.pos.size() / 3), grid.segs.data(),
                         uint32_t(grid.segs.size() / 2));
        if (c.setBeforeEnd)
            stop = true;
        raster.finish();
        if (c.drawn)
            EXPECT_GT(inkedPixels(frame), 320 * 240 / 2);
        else
            EXPECT_EQ(inkedPixels(frame), 0);
        // The next frame (begin() forgets the flag) is whole again.
        frame.clear(kPaper);
        raster.begin(frame);
        raster.drawTriangles(faces, grid.mesh());
        raster.finish();
        EXPECT_GT(inkedPixels(frame), 320 * 240 / 2);
    }
}

} // namespace
