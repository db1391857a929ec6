// Crease shading of triangle meshes against a plain one-thread reference: the normals, the
// copies and the triangles on them bit for bit, for meshes whose vertices follow their
// triangles, meshes whose do not, and whatever the number of threads.
#include "gs/LmGsShellCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

struct Mesh {
    std::vector<float> pos;
    std::vector<uint32_t> tris;
};

struct Shading {
    std::vector<float> normals;
    std::vector<uint32_t> sources, tris;
};

// The shading as its definition reads, one vertex at a time: the faces at a vertex in
// triangle order, each joining the first group whose first face it turns less than the crease
// angle from (up to 16 groups, then the nearest); groups after the first become copies,
// numbered in vertex order.
Shading reference(const Mesh& m) {
    const size_t nv = m.pos.size() / 3, nt = m.tris.size() / 3;
    const double cosLimit = std::cos(LmGs::kCreaseAngleDegrees * std::numbers::pi / 180.0);
    std::vector<std::vector<uint32_t>> cornersAt(nv);
    for (size_t c = 0; c < 3 * nt; ++c)
        cornersAt[m.tris[c]].push_back(uint32_t(c));
    Shading out;
    out.normals.assign(3 * nv, 0.0f);
    std::vector<uint32_t> tris = m.tris;
    for (size_t v = 0; v < nv; ++v) {
        struct Group {
            float seed[3] = {0, 0, 0};
            bool seeded = false;
            float sum[3] = {0, 0, 0};
        };
        std::vector<Group> groups;
        std::vector<int> groupOf;
        for (const uint32_t corner : cornersAt[v]) {
            const uint32_t* t = m.tris.data() + corner / 3 * 3;
            const float* p0 = m.pos.data() + 3 * size_t(t[0]);
            const float* p1 = m.pos.data() + 3 * size_t(t[1]);
            const float* p2 = m.pos.data() + 3 * size_t(t[2]);
            const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                a[0] * b[1] - a[1] * b[0]};
            const double len =
                std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
            int g = 0;
            if (!(len > 0.0) || !std::isfinite(len)) {
                if (groups.empty())
                    groups.emplace_back();
            } else {
                const double u[3] = {n[0] / len, n[1] / len, n[2] / len};
                g = -1;
                double best = -2.0;
                int bestAt = 0;
                for (int k = 0; k < int(groups.size()) && g < 0; ++k) {
                    Group& gr = groups[size_t(k)];
                    if (!gr.seeded) {
                        for (int d = 0; d < 3; ++d)
                            gr.seed[d] = float(u[d]);
                        gr.seeded = true;
                        g = k;
                        break;
                    }
                    const double d = u[0] * gr.seed[0] + u[1] * gr.seed[1] + u[2] * gr.seed[2];
                    if (d >= cosLimit)
                        g = k;
                    else if (d > best)
                        best = d, bestAt = k;
                }
                if (g < 0 && groups.size() < 16) {
                    g = int(groups.size());
                    groups.emplace_back();
                    for (int d = 0; d < 3; ++d)
                        groups.back().seed[d] = float(u[d]);
                    groups.back().seeded = true;
                } else if (g < 0) {
                    g = bestAt;
                }
            }
            for (int d = 0; d < 3; ++d)
                groups[size_t(g)].sum[d] += n[d];
            groupOf.push_back(g);
        }
        if (groups.empty())
            continue;
        std::copy(groups[0].sum, groups[0].sum + 3, out.normals.data() + 3 * v);
        std::vector<uint32_t> copyOf(groups.size(), uint32_t(v));
        for (size_t g = 1; g < groups.size(); ++g) {
            copyOf[g] = uint32_t(nv + out.sources.size());
            out.sources.push_back(uint32_t(v));
            out.normals.insert(out.normals.end(), groups[g].sum, groups[g].sum + 3);
        }
        for (size_t i = 0; i < groupOf.size(); ++i)
            tris[cornersAt[v][i]] = copyOf[size_t(groupOf[i])];
    }
    if (!out.sources.empty())
        out.tris = std::move(tris);
    return out;
}

// A height field of n by n cells in rows, with a step (a crease) across it and a gentle wave.
Mesh terrace(int n) {
    Mesh m;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = double(i) / n, y = double(j) / n;
            m.pos.insert(m.pos.end(), {float(x), float(y),
                                       float((i > n / 2 ? 0.2 : 0.0) +
                                             0.03 * std::sin(9 * y) * std::cos(7 * x))});
        }
    const uint32_t row = uint32_t(n) + 1;
    for (uint32_t j = 0; j < uint32_t(n); ++j)
        for (uint32_t i = 0; i < uint32_t(n); ++i) {
            const uint32_t a = j * row + i;
            m.tris.insert(m.tris.end(), {a, a + 1, a + row + 1, a, a + row + 1, a + row});
        }
    return m;
}

// The triangles in another order (the vertices stay).
Mesh shuffled(Mesh m) {
    const size_t nt = m.tris.size() / 3;
    std::vector<uint32_t> order(nt);
    for (size_t t = 0; t < nt; ++t)
        order[t] = uint32_t(t);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<uint32_t> tris;
    for (uint32_t t : order)
        tris.insert(tris.end(), m.tris.begin() + 3 * t, m.tris.begin() + 3 * t + 3);
    m.tris = std::move(tris);
    return m;
}

// The vertices numbered backwards (the triangles keep their order).
Mesh reversed(Mesh m) {
    const uint32_t nv = uint32_t(m.pos.size() / 3);
    std::vector<float> pos(m.pos.size());
    for (uint32_t v = 0; v < nv; ++v)
        std::copy(m.pos.begin() + 3 * v, m.pos.begin() + 3 * v + 3, pos.begin() + 3 * (nv - 1 - v));
    for (uint32_t& i : m.tris)
        i = nv - 1 - i;
    m.pos = std::move(pos);
    return m;
}

// Every so many triangles, faces without a direction: one with a corner twice, one with
// three points on a line; a few points of no finite position; and a vertex no face names.
Mesh withDegenerateFaces(Mesh m) {
    const uint32_t nv = uint32_t(m.pos.size() / 3);
    for (uint32_t v = 1000; v < nv; v += 40009)
        m.pos[3 * size_t(v) + 1] = NAN;
    m.pos.insert(m.pos.end(), {5.0f, 5.0f, 5.0f});
    std::vector<uint32_t> tris;
    for (size_t t = 0; t < m.tris.size() / 3; ++t) {
        const uint32_t* c = m.tris.data() + 3 * t;
        tris.insert(tris.end(), c, c + 3);
        if (t % 997 == 0)
            tris.insert(tris.end(), {c[0], c[1], c[0]});
        if (t % 1499 == 3)
            tris.insert(tris.end(), {c[0], c[0] + 1, c[0] + 1});
        if (t % 1499 == 5 && c[0] % 401 + 2 < 401)
            tris.insert(tris.end(), {c[0], c[0] + 1, c[0] + 2}); // along a row: a line
    }
    m.tris = std::move(tris);
    return m;
}

// Faces spread over all the mesh that meet at a few vertices of its start, each turned its own
// way: those vertices are named by the triangles of every chunk and split into many groups.
Mesh withSharedHubs(Mesh m) {
    std::vector<uint32_t> tris;
    const size_t nt = m.tris.size() / 3;
    for (size_t t = 0; t < nt; ++t) {
        const uint32_t* c = m.tris.data() + 3 * t;
        tris.insert(tris.end(), c, c + 3);
        if (t % 3001 == 17) {
            const uint32_t hub = uint32_t(t / 3001 % 4) * 7;
            tris.insert(tris.end(), {hub, c[t % 2], c[2]});
        }
    }
    m.tris = std::move(tris);
    return m;
}

// A unit box of twelve triangles (a few vertices: one run of them), with a vertex no face names.
Mesh box() {
    Mesh m;
    for (int k = 0; k < 8; ++k)
        m.pos.insert(m.pos.end(), {float(k & 1), float((k >> 1) & 1), float((k >> 2) & 1)});
    m.pos.insert(m.pos.end(), {9.0f, 9.0f, 9.0f});
    m.tris = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
              2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    return m;
}

// Pairs of triangles folded along their shared side by the crease angle give or take a few
// thousandths of a degree, each pair turned its own way in space.
Mesh nearlyCreased() {
    Mesh m;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double degree = std::numbers::pi / 180.0;
    for (uint32_t i = 0; i < 3000; ++i) {
        const double a = (LmGs::kCreaseAngleDegrees + 0.005 * unit(random)) * degree;
        const double corner[4][3] = {
            {0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -std::cos(a), -std::sin(a)}};
        // A turn of the pair: the unit quaternion (w, x, y, z) as a matrix.
        double q[4] = {unit(random), unit(random), unit(random), unit(random)};
        const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (double& c : q)
            c /= len;
        const double w = q[0], x = q[1], y = q[2], z = q[3];
        const double r[3][3] = {
            {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
        for (const auto& c : corner)
            for (int k = 0; k < 3; ++k)
                m.pos.push_back(float(3.0 * i + r[k][0] * c[0] + r[k][1] * c[1] + r[k][2] * c[2]));
        const uint32_t b = 4 * i;
        m.tris.insert(m.tris.end(), {b, b + 1, b + 2, b, b + 3, b + 1});
    }
    return m;
}

bool sameBits(const float* a, const float* b, size_t n) {
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

TEST(CreaseShading, GivesThePlainReferenceBitForBitOnAnyThreads) {
    const Mesh grid = terrace(400); // 160801 vertices, 320000 triangles
    struct Case {
        const char* name;
        std::function<Mesh()> make;
    };
    const Case cases[] = {
        {"vertices in the order of the triangles", [&] { return grid; }},
        {"triangles shuffled", [&] { return shuffled(grid); }},
        {"vertices numbered backwards", [&] { return reversed(grid); }},
        {"faces without a direction", [&] { return withDegenerateFaces(grid); }},
        {"vertices that faces of every part meet at", [&] { return withSharedHubs(grid); }},
        {"a box", [&] { return box(); }},
        {"faces that nearly meet at the crease angle", [&] { return nearlyCreased(); }},
    };
    for (const Case& c : cases) {
        const Mesh m = c.make();
        const Shading want = reference(m);
        for (const unsigned threads : {1u, 3u, 4u, 8u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            const LmGs::CreaseShading got =
                LmGs::creaseShading(m.pos.data(), uint32_t(m.pos.size() / 3), m.tris.data(),
                                    m.tris.size() / 3, threads);
            ASSERT_EQ(got.normals.size(), want.normals.size());
            EXPECT_TRUE(sameBits(got.normals.data(), want.normals.data(), want.normals.size()));
            EXPECT_EQ(got.sources, want.sources);
            ASSERT_EQ(got.tris.size(), want.tris.size());
            EXPECT_TRUE(std::equal(got.tris.begin(), got.tris.end(), want.tris.begin()));
        }
        // The cases split vertices (the box at every corner), so copies are made.
        EXPECT_FALSE(want.sources.empty()) << c.name;
    }
}

} // namespace
