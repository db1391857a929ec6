// The big geometry the benchmarks share: a wavy grid shell of about a million triangles and a
// flat grid cloud of about ten million points, both about 708 x 708 units from the origin, and
// flat grid shells of any size.
#pragma once

#include <LM_Orrery/KvLmEntity.h>

#include <algorithm>
#include <cmath>
#include <vector>

/// n x n cells of two triangles each (708: 1,002,528 triangles).
inline KvLmGeometryDataId appendWavyShell(KvLmEntity& e, int n = 708) {
    std::vector<KvGePoint3d> v;
    v.reserve(size_t(n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.emplace_back(i, j, std::sin(i * 0.05) * std::cos(j * 0.05));
    std::vector<int32_t> f;
    f.reserve(size_t(n) * n * 8);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int32_t k = j * (n + 1) + i;
            f.insert(f.end(), {3, k, k + 1, k + n + 2, 3, k, k + n + 2, k + n + 1});
        }
    return e.appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data());
}

/// m x m points a quarter unit apart at z = 0 (3163: 10,004,569 points).
inline KvLmGeometryDataId appendGridCloud(KvLmEntity& e, int m = 3163) {
    std::vector<KvGePoint3d> p;
    p.reserve(size_t(m) * m);
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i)
            p.emplace_back(i * 0.25, j * 0.25, 0.0);
    return e.appendPointCloud(int32_t(p.size()), p.data());
}

/// A flat grid of rows x cols vertices one unit apart (column c, row r at (c, r, 0)):
/// 2 (rows - 1) (cols - 1) triangles.
inline KvLmGeometryDataId appendGridShell(KvLmEntity& e, int rows, int cols) {
    std::vector<KvGePoint3d> pts;
    pts.reserve(size_t(rows) * size_t(cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            pts.emplace_back(c, r, 0);
    std::vector<int32_t> faces;
    faces.reserve(size_t(std::max(rows - 1, 0)) * size_t(std::max(cols - 1, 0)) * 8);
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            const int32_t k = r * cols + c;
            faces.insert(faces.end(), {3, k, k + 1, k + cols, 3, k + 1, k + cols + 1, k + cols});
        }
    return e.appendShell(int32_t(pts.size()), pts.data(), int32_t(faces.size()), faces.data());
}
