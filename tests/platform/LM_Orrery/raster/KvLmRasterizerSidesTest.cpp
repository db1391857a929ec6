// Tests of the software rasteriser: edges over their faces and the sides of triangles drawn as
// lines, at band and frame edges and where a cutting plane meets them.
#include "RasterTestSupport.h"

namespace {

using namespace RasterTest;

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
