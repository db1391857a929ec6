// The scenes of the frame benchmarks, shared by the software renderer's runs and by the
// llvmpipe yardstick so that both draw the same triangles and points at the same size.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace FrameScenes {

constexpr int kWidth = 1280, kHeight = 800;
/// The sphere of the shell benchmarks: 2 x n x n triangles, 1,002,528 for n = 708.
constexpr int kShellDivisions = 708;
/// The points of the cloud benchmarks.
constexpr uint32_t kCloudPoints = 10000000;
/// Both are seen along -z from (0, 0, 5) in a parallel view of half size 1.7 x 1.0625, depth
/// range 0.1 .. 10 from the eye.
constexpr double kHalfWidth = 1.7, kHalfHeight = 1.0625, kEyeZ = 5, kNear = 0.1, kFar = 10;

/// A unit sphere as a latitude-longitude grid: xyz per vertex (which is also its normal) and
/// three indices per triangle.
struct Sphere {
    std::vector<float> pos;
    std::vector<uint32_t> idx;
    explicit Sphere(int n) {
        pos.reserve(size_t(n + 1) * (n + 1) * 3);
        for (int i = 0; i <= n; ++i) {
            for (int j = 0; j <= n; ++j) {
                double th = std::numbers::pi * i / n, ph = 2 * std::numbers::pi * j / n;
                pos.push_back(float(std::sin(th) * std::cos(ph)));
                pos.push_back(float(std::sin(th) * std::sin(ph)));
                pos.push_back(float(std::cos(th)));
            }
        }
        idx.reserve(size_t(n) * n * 6);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                uint32_t a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        }
    }
    uint32_t vertexCount() const { return uint32_t(pos.size() / 3); }
    uint32_t triangleCount() const { return uint32_t(idx.size() / 3); }
};

/// n points spread evenly over the cube [-1, 1]^3 (a fixed seed), xyz each.
inline std::vector<float> cloud(size_t n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> p(n * 3);
    for (float& v : p)
        v = u(rng);
    return p;
}

} // namespace FrameScenes
