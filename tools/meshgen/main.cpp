// meshgen: writes a seeded wavy grid surface as binary STL, ASCII STL or OBJ for the import
// benchmarks. Neighbouring triangles share their corners, so welding has work to do.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "../common/KvToolMemory.h"

namespace {

void usage() {
    std::fprintf(stderr, "usage: meshgen [--triangles N] [--seed S] [--ascii] [--normals] "
                         "OUT.stl|OUT.obj\n"
                         "  .stl: binary, or ASCII with --ascii\n"
                         "  .obj: v and f lines, with --normals also vn lines and f a//a ...\n");
}

/// The surface: (cols + 1) x (rows + 1) grid points with seeded heights.
struct Grid {
    // Both count cells, not points: 3 cols and 2 rows need 4 x 3 = 12 heights. z holds them row by
    // row, so one step in i moves cols + 1 entries.
    int cols = 0, rows = 0;
    std::vector<float> z;
    float x(int j) const { return float(j) * 0.5f; }
    float y(int i) const { return float(i) * 0.5f; }
    float h(int i, int j) const { return z[size_t(i) * size_t(cols + 1) + size_t(j)]; }
    /// Corner k of triangle t (two per cell, cells row by row).
    void corner(uint64_t t, int k, float* p) const {
        // Both triangles of a cell start at its lowest corner and share the diagonal, turning
        // counter-clockwise seen from +z, so their normals point up. With cols = 2, triangle 5 is
        // the odd one of cell 2, at i = 1, j = 0.
        const uint64_t cell = t / 2;
        const int i = int(cell / uint64_t(cols)), j = int(cell % uint64_t(cols));
        static constexpr int kDi[2][3] = {{0, 0, 1}, {0, 1, 1}};
        static constexpr int kDj[2][3] = {{0, 1, 1}, {0, 1, 0}};
        const int ii = i + kDi[t % 2][k], jj = j + kDj[t % 2][k];
        p[0] = x(jj), p[1] = y(ii), p[2] = h(ii, jj);
    }
    // Zero-based number of the point that corner() gives, in the order writeObj prints the v
    // lines; the offset tables must equal those in corner(). With cols = 2, triangle 5 and k = 1
    // give (1 + 1) * 3 + 0 + 1 = 7.
    uint32_t index(uint64_t t, int k) const {
        const uint64_t cell = t / 2;
        const int i = int(cell / uint64_t(cols)), j = int(cell % uint64_t(cols));
        static constexpr int kDi[2][3] = {{0, 0, 1}, {0, 1, 1}};
        static constexpr int kDj[2][3] = {{0, 1, 1}, {0, 1, 0}};
        return uint32_t((i + kDi[t % 2][k]) * (cols + 1) + j + kDj[t % 2][k]);
    }
};

// Rounds the triangles up to whole cells in a nearly square layout. 10 triangles need 5 cells,
// giving 3 cols and 2 rows; the sixth cell has heights but gets no triangles, as the writers stop
// at the count.
Grid makeGrid(uint64_t triangles, uint64_t seed) {
    Grid g;
    const uint64_t cells = (triangles + 1) / 2;
    g.cols = std::max(1, int(std::ceil(std::sqrt(double(cells)))));
    g.rows = int((cells + uint64_t(g.cols) - 1) / uint64_t(g.cols));
    // The standard fixes the generator's sequence but not the distribution's, so one seed can give
    // other heights with another standard library.
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> noise(-64, 64);
    g.z.resize(size_t(g.rows + 1) * size_t(g.cols + 1));
    for (int i = 0; i <= g.rows; ++i)
        for (int j = 0; j <= g.cols; ++j) {
            // Heights on a 1/1024 grid keep the text short and exact.
            const double wave = 40.0 * std::sin(i * 0.031) * std::cos(j * 0.027);
            g.z[size_t(i) * size_t(g.cols + 1) + size_t(j)] =
                float(std::round(wave * 1024.0 + noise(rng)) / 1024.0);
        }
    return g;
}

void normalOf(const float* a, const float* b, const float* c, float* n) {
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = u[1] * v[2] - u[2] * v[1], n[1] = u[2] * v[0] - u[0] * v[2],
    n[2] = u[0] * v[1] - u[1] * v[0];
    // A triangle without area has length 0 and keeps the zero vector; dividing would make it NaN.
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
        n[0] /= len, n[1] /= len, n[2] /= len;
}

/// Output through a large buffer.
class Out {
public:
    explicit Out(std::FILE* f)
        : m_f(f)
        , m_buf(size_t(1) << 20) {}
    ~Out() { flush(); }
    // Returns space for n bytes in a row; n must not exceed the 1 MiB buffer. The bytes count as
    // output only once done() is given the end of what was written.
    char* room(size_t n) {
        if (m_buf.size() - m_used < n)
            flush();
        return m_buf.data() + m_used;
    }
    void done(char* p) { m_used = size_t(p - m_buf.data()); }
    void put(const void* p, size_t n) {
        std::memcpy(room(n), p, n);
        m_used += n;
    }
    void flush() {
        std::fwrite(m_buf.data(), 1, m_used, m_f);
        m_used = 0;
    }

private:
    std::FILE* m_f;
    std::vector<char> m_buf;
    size_t m_used = 0;
};

char* putText(char* p, const char* s) {
    const size_t n = std::strlen(s);
    std::memcpy(p, s, n);
    return p + n;
}

// Negative decimals give the shortest text that reads back as the same float: 0.5 becomes "0.5",
// with 4 decimals "0.5000". No terminating zero is written.
char* putFloat(char* p, float v, int decimals = -1) {
    if (decimals >= 0)
        return std::to_chars(p, p + 32, v, std::chars_format::fixed, decimals).ptr;
    return std::to_chars(p, p + 32, v).ptr;
}

char* putXyz(char* p, const char* key, const float* v, int decimals = -1) {
    p = putText(p, key);
    for (int k = 0; k < 3; ++k) {
        *p++ = ' ';
        p = putFloat(p, v[k], decimals);
    }
    return p;
}

void writeBinaryStl(const Grid& g, uint64_t triangles, Out& out) {
    char header[80] = {};
    std::snprintf(header, sizeof header, "meshgen grid %dx%d", g.cols, g.rows);
    out.put(header, 80);
    // run() refuses counts above UINT32_MAX, so the cast loses nothing.
    const uint32_t count = uint32_t(triangles);
    out.put(&count, 4);
    for (uint64_t t = 0; t < triangles; ++t) {
        // Row 0 is the normal and rows 1 to 3 the corners, as in the file's 50-byte record, so one
        // copy takes all twelve floats.
        float v[4][3];
        for (int k = 0; k < 3; ++k)
            g.corner(t, k, v[k + 1]);
        normalOf(v[1], v[2], v[3], v[0]);
        char* p = out.room(50);
        std::memcpy(p, v, 48);
        p[48] = p[49] = 0;
        out.done(p + 50);
    }
}

void writeAsciiStl(const Grid& g, uint64_t triangles, Out& out) {
    out.put("solid meshgen\n", 14);
    for (uint64_t t = 0; t < triangles; ++t) {
        float v[3][3], n[3];
        for (int k = 0; k < 3; ++k)
            g.corner(t, k, v[k]);
        normalOf(v[0], v[1], v[2], n);
        // Holds a whole facet even at 32 characters a number: 111 + 13 + 324 + 18 = 466 bytes.
        char* p = out.room(512);
        p = putXyz(p, "facet normal", n, 4);
        p = putText(p, "\n outer loop\n");
        for (const float* c : v) {
            // Corners use the shortest exact form, unlike the normal, so a shared corner has the
            // same text in each of its triangles.
            p = putXyz(p, "  vertex", c);
            *p++ = '\n';
        }
        p = putText(p, " endloop\nendfacet\n");
        out.done(p);
    }
    out.put("endsolid meshgen\n", 17);
}

void writeObj(const Grid& g, uint64_t triangles, bool normals, Out& out) {
    out.put("# meshgen grid\no grid\n", 22);
    for (int i = 0; i <= g.rows; ++i)
        for (int j = 0; j <= g.cols; ++j) {
            const float v[3] = {g.x(j), g.y(i), g.h(i, j)};
            char* p = putXyz(out.room(128), "v", v);
            *p++ = '\n';
            out.done(p);
        }
    if (normals)
        for (int i = 0; i <= g.rows; ++i)
            for (int j = 0; j <= g.cols; ++j) {
                // Central differences of the height field.
                const int i0 = std::max(i - 1, 0), i1 = std::min(i + 1, g.rows);
                // At an edge the clamp leaves a one-sided difference: j = 0 uses columns 0 and 1,
                // a span of 0.5 instead of 1.0. makeGrid gives at least one col and row, so the
                // span is never 0.
                const int j0 = std::max(j - 1, 0), j1 = std::min(j + 1, g.cols);
                const float dx = (g.h(i, j1) - g.h(i, j0)) / (g.x(j1) - g.x(j0));
                const float dy = (g.h(i1, j) - g.h(i0, j)) / (g.y(i1) - g.y(i0));
                // A surface z = h(x, y) has the normal (-dx, -dy, 1); a flat spot gives (0, 0, 1).
                float n[3] = {-dx, -dy, 1.0f};
                const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1.0f);
                n[0] /= len, n[1] /= len, n[2] /= len;
                char* p = putXyz(out.room(128), "vn", n, 4);
                *p++ = '\n';
                out.done(p);
            }
    for (uint64_t t = 0; t < triangles; ++t) {
        char* p = putText(out.room(128), "f");
        for (int k = 0; k < 3; ++k) {
            // OBJ counts from 1: point 7 is written as 8, with normals as 8//8. One index serves
            // both because vn lines follow the order of the v lines.
            const uint32_t index = g.index(t, k) + 1;
            *p++ = ' ';
            p = std::to_chars(p, p + 12, index).ptr;
            if (normals) {
                p = putText(p, "//");
                p = std::to_chars(p, p + 12, index).ptr;
            }
        }
        *p++ = '\n';
        out.done(p);
    }
}

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The output being written (removed when memory runs out before it is whole).
std::string s_begun;

int run(int argc, char** argv) {
    uint64_t triangles = 768000;
    uint64_t seed = 1;
    bool ascii = false, normals = false;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--triangles" && i + 1 < argc)
            triangles = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--ascii")
            ascii = true;
        else if (a == "--normals")
            normals = true;
        else if (!a.empty() && a[0] != '-' && out.empty())
            out = a;
        else {
            // An option without its value, such as a closing "--seed", ends here too, as does a
            // second output name.
            usage();
            return 2;
        }
    }
    const bool stl = endsWith(out, ".stl"), obj = endsWith(out, ".obj");
    if ((!stl && !obj) || triangles == 0 || triangles > UINT32_MAX || (ascii && !stl) ||
        (normals && !obj)) {
        usage();
        return 2;
    }
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
        std::perror(out.c_str());
        return 1;
    }
    // Set only once the file is open, and before the grid and the output buffer are allocated, so
    // running out of memory there finds the name.
    s_begun = out;
    const Grid g = makeGrid(triangles, seed);
    {
        // The block ends before fclose because the destructor of Out writes the last buffered
        // bytes to f.
        Out o(f);
        if (obj)
            writeObj(g, triangles, normals, o);
        else if (ascii)
            writeAsciiStl(g, triangles, o);
        else
            writeBinaryStl(g, triangles, o);
    }
    s_begun.clear();
    if (std::fclose(f) != 0) {
        std::perror(out.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return kvToolRunRemovingOnOutOfMemory("meshgen", argc, argv, s_begun, run);
}
