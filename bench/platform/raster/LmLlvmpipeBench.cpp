// The yardstick for the software renderer: the same two scenes at 1280 x 800 drawn by Mesa's
// software OpenGL (llvmpipe through OSMesa), vertex data in buffer objects, timed to glFinish.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Times a lit sphere at two sizes and a cloud of ten million points, drawn by OpenGL into a memory
// buffer. The benchmarks share one context, created by whichever runs first, and its GL state
// carries over from one to the next. Each builds its vertices on the CPU, uploads them, sets the
// camera and only then enters the timed loop of clear, draw and glFinish.
constexpr int kWidth = 1280, kHeight = 800;

struct Context {
    OSMesaContext ctx = nullptr;
    std::vector<unsigned char> buffer;
    Context() {
        // Pairs of name and value, ended by 0. The fixed-function calls below need the
        // compatibility profile.
        const int attribs[] = {OSMESA_FORMAT,
                               OSMESA_RGBA,
                               OSMESA_DEPTH_BITS,
                               24,
                               OSMESA_PROFILE,
                               OSMESA_COMPAT_PROFILE,
                               0};
        ctx = OSMesaCreateContextAttribs(attribs, nullptr);
        buffer.resize(size_t(kWidth) * kHeight * 4);
        // Without a context nothing is made current; the benchmarks test ctx and skip themselves
        // before any GL call.
        if (ctx)
            OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight);
    }
    // Runs before buffer is freed, so the context never outlives its drawing memory.
    ~Context() {
        if (ctx)
            OSMesaDestroyContext(ctx);
    }
};

Context& context() {
    static Context c;
    return c;
}

void camera() {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The view is 3.4 x 2.125, a ratio of 1.6 like 1280 x 800, so the sphere stays round.
    glOrtho(-1.7, 1.7, -1.0625, 1.0625, 0.1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Puts the eye at z = 5; the unit sphere then lies 4 to 6 units away, inside the depth range
    // 0.1 to 10.
    glTranslatef(0, 0, -5);
    glEnable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
}

// A Gouraud-shaded sphere of 2 n^2 triangles.
void shellGouraud(benchmark::State& state, int n) {
    if (!context().ctx) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    std::vector<float> pos, nrm;
    std::vector<uint32_t> idx;
    // Both loops include n, so the seam column is stored twice and there are (n + 1)^2 vertices:
    // 502,681 for n = 708.
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            double th = std::numbers::pi * i / n, ph = 2 * std::numbers::pi * j / n;
            float x = float(std::sin(th) * std::cos(ph)), y = float(std::sin(th) * std::sin(ph)),
                  z = float(std::cos(th));
            pos.insert(pos.end(), {x, y, z});
            nrm.insert(nrm.end(), {x, y, z});
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Corners of one grid cell: a and b on row i, c and d on the next. For n = 2, i = 1, j
            // = 0 they are 3, 4, 6, 7, giving triangles 3 6 4 and 4 6 7.
            uint32_t a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    }
    GLuint buf[3];
    glGenBuffers(3, buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf[0]);
    glBufferData(GL_ARRAY_BUFFER, pos.size() * 4, pos.data(), GL_STATIC_DRAW);
    // Records the buffer bound now, with null as offset 0, so each pointer call must follow its
    // own bind.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, buf[1]);
    glBufferData(GL_ARRAY_BUFFER, nrm.size() * 4, nrm.data(), GL_STATIC_DRAW);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buf[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 4, idx.data(), GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    camera();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Lets glColor3f set the material colour, which lighting would otherwise take from the default
    // material.
    glEnable(GL_COLOR_MATERIAL);
    glShadeModel(GL_SMOOTH);
    glColor3f(0.8f, 0.25f, 0.15f);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_INT, nullptr);
        // Blocks until the picture is complete, so an iteration covers the drawing itself.
        glFinish();
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glDeleteBuffers(3, buf);
    state.counters["triangles"] = double(idx.size() / 3);
}

void BM_LlvmpipeShellGouraud1M(benchmark::State& state) {
    // 2 x 708 x 708 = 1,002,528 triangles.
    shellGouraud(state, 708);
}
// Real time, because llvmpipe draws in threads of its own, which the calling thread's CPU time
// would miss.
BENCHMARK(BM_LlvmpipeShellGouraud1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene of the viewer's fixed-frame-rate drag (5.0 M triangles).
void BM_LlvmpipeShellGouraud5M(benchmark::State& state) {
    // 2 x 1582 x 1582 = 5,005,448 triangles.
    shellGouraud(state, 1582);
}
BENCHMARK(BM_LlvmpipeShellGouraud5M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LlvmpipePointCloud10M(benchmark::State& state) {
    if (!context().ctx) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    // The fixed seed gives the same points each time the library calls this function.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // Three coordinates for each of 10,000,000 points.
    std::vector<float> p(30000000);
    for (float& v : p)
        v = u(rng);
    GLuint buf;
    glGenBuffers(1, &buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf);
    glBufferData(GL_ARRAY_BUFFER, p.size() * 4, p.data(), GL_STATIC_DRAW);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_VERTEX_ARRAY);
    camera();
    glColor3f(0.1f, 0.1f, 0.1f);
    glPointSize(1);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_POINTS, 0, GLsizei(p.size() / 3));
        glFinish();
    }
    glDeleteBuffers(1, &buf);
}
BENCHMARK(BM_LlvmpipePointCloud10M)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
