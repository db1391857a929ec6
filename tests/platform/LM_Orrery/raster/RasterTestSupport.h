// What the rasteriser tests share: colours, a quad, styles, frame reads, a drawing rasteriser
// and a sphere-like grid under a perspective camera.
#pragma once

#include <LM_OrreryRaster/KvLmRasterFrame.h>
#include <LM_OrreryRaster/KvLmRasterThreadPool.h>
#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace RasterTest {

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

inline KvLmRasterStyle solid(uint32_t color) {
    KvLmRasterStyle s;
    s.color = color;
    return s;
}

// The frame's colours, then the bits of its depths: one picture to compare.
inline std::vector<uint32_t> colorsAndDepths(const KvLmRasterFrame& f) {
    const size_t n = size_t(f.width()) * size_t(f.height());
    std::vector<uint32_t> out(f.color(), f.color() + n);
    out.resize(2 * n);
    std::memcpy(out.data() + n, f.depth(), 4 * n);
    return out;
}

inline int countColor(const KvLmRasterFrame& f, uint32_t color) {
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

constexpr uint32_t kBlack = kvLmRasterRgba(0, 0, 0);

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

} // namespace RasterTest
