// The shell toolkit on a closed torus of 2,000,000 triangles: loading the shell, the sharp and
// singular edge counts, the two orientation checks, and what the "ShellToolkit" dialog runs on a
// closed shell (load, both counts, the ray check), welded and as an unwelded triangle soup (in
// the order an STL file holds it, and scattered). The yardstick, admesh, reads the same torus
// written as binary STL and runs in the same process run, pinned like it (children inherit the
// CPU set): "-c" reads the file only, "-e -d" also matches its edges exactly and checks the
// facets' directions.
#include "../BenchTempDir.h"
#include "GiShellLists.h"

#include <BK_Gi/KvGiShellToolkit.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace {

struct Shell : GiShellLists {
    size_t triangles = 0;
};

// A torus of n by m quads, each split into two triangles whose normals point out of the solid.
Shell torus(int n, int m) {
    Shell s;
    const double pi = std::acos(-1.0), big = 10.0, small = 3.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const double u = 2 * pi * i / n, v = 2 * pi * j / m;
            s.vertices.emplace_back((big + small * std::cos(v)) * std::cos(u),
                                    (big + small * std::cos(v)) * std::sin(u), small * std::sin(v));
        }
    auto at = [&](int i, int j) { return int32_t((i % n) * m + (j % m)); };
    s.faces.reserve(size_t(n) * size_t(m) * 8);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const int32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            s.faces.insert(s.faces.end(), {3, a, b, c, 3, a, c, d});
        }
    s.triangles = size_t(n) * size_t(m) * 2;
    return s;
}

// The same faces with three vertices of their own each.
Shell soupOf(const Shell& welded) {
    Shell s;
    s.triangles = welded.triangles;
    s.vertices.reserve(welded.triangles * 3);
    s.faces.reserve(welded.triangles * 4);
    for (size_t k = 0; k + 3 < welded.faces.size(); k += 4) {
        s.faces.push_back(3);
        for (size_t e = 1; e <= 3; ++e) {
            s.faces.push_back(int32_t(s.vertices.size()));
            s.vertices.push_back(welded.vertices[size_t(welded.faces[k + e])]);
        }
    }
    return s;
}

// The soup's triangles in a scattered order (a fixed stride through them), so that no corner
// comes again soon after it was first seen.
Shell scattered(const Shell& soup) {
    Shell s;
    s.triangles = soup.triangles;
    s.vertices.reserve(soup.vertices.size());
    s.faces.reserve(soup.faces.size());
    const size_t count = soup.triangles, stride = 1000003; // prime, so every triangle comes once
    for (size_t k = 0, t = 0; k < count; ++k, t = (t + stride) % count) {
        s.faces.push_back(3);
        for (size_t e = 1; e <= 3; ++e) {
            s.faces.push_back(int32_t(s.vertices.size()));
            s.vertices.push_back(soup.vertices[size_t(soup.faces[4 * t + e])]);
        }
    }
    return s;
}

const Shell& welded() {
    static const Shell s = torus(1000, 1000);
    return s;
}

const Shell& soup() {
    static const Shell s = soupOf(welded());
    return s;
}

const Shell& scatteredSoup() {
    static const Shell s = scattered(soup());
    return s;
}

// Binary STL: 80-byte header, the triangle count, then per triangle its normal, three corners
// and two attribute bytes.
const std::string& stlFile() {
    static const std::string path = [] {
        const std::string p = benchTempDir() + "/torus2m.stl";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (!f)
            std::exit(1);
        const Shell& s = welded();
        char header[80] = "Kestrel torus, 2,000,000 triangles";
        std::fwrite(header, 1, 80, f);
        const uint32_t count = uint32_t(s.triangles);
        std::fwrite(&count, 4, 1, f);
        for (size_t k = 0; k + 3 < s.faces.size(); k += 4) {
            const KvGePoint3d& a = s.vertices[size_t(s.faces[k + 1])];
            const KvGePoint3d& b = s.vertices[size_t(s.faces[k + 2])];
            const KvGePoint3d& c = s.vertices[size_t(s.faces[k + 3])];
            const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len > 0) {
                nx /= len;
                ny /= len;
                nz /= len;
            }
            const float rec[12] = {float(nx),  float(ny),  float(nz),  float(a.x),
                                   float(a.y), float(a.z), float(b.x), float(b.y),
                                   float(b.z), float(c.x), float(c.y), float(c.z)};
            std::fwrite(rec, 4, 12, f);
            const uint16_t attr = 0;
            std::fwrite(&attr, 2, 1, f);
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

// Each benchmark first checks that the toolkit finds the torus closed and oriented outward.
bool closedAndCorrect(benchmark::State& state, const KvGiShellToolkit& t) {
    if (t.numSharpEdges() != 0 || t.numSingularEdges() != 0 || !t.isOrientationCorrect()) {
        state.SkipWithError("the torus is not closed and outward");
        return false;
    }
    return true;
}

void loadBench(benchmark::State& state, const Shell& s) {
    for (auto _ : state)
        benchmark::DoNotOptimize(load(s));
    state.counters["triangles"] = double(s.triangles);
}

void BM_Load2MWelded(benchmark::State& state) {
    loadBench(state, welded());
}
BENCHMARK(BM_Load2MWelded)->Unit(benchmark::kMillisecond);

void BM_Counts2MWelded(benchmark::State& state) {
    const KvGiShellToolkitPtr t = load(welded());
    if (!closedAndCorrect(state, *t))
        return;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t->numSharpEdges());
        benchmark::DoNotOptimize(t->numSingularEdges());
    }
}
BENCHMARK(BM_Counts2MWelded)->Unit(benchmark::kMillisecond);

void BM_RayOrientation2MWelded(benchmark::State& state) {
    const KvGiShellToolkitPtr t = load(welded());
    if (!closedAndCorrect(state, *t))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(t->isOrientationCorrect());
}
BENCHMARK(BM_RayOrientation2MWelded)->Unit(benchmark::kMillisecond);

void BM_ConsistentOrientation2MWelded(benchmark::State& state) {
    const KvGiShellToolkitPtr t = load(welded());
    if (!closedAndCorrect(state, *t))
        return;
    const KvGiShellToolkit::KvGiShellFaceOrientationCallback callback;
    for (auto _ : state)
        benchmark::DoNotOptimize(t->isOrientationConsistent(callback));
}
BENCHMARK(BM_ConsistentOrientation2MWelded)->Unit(benchmark::kMillisecond);

// What the dialog runs on a closed shell, from the shell's lists to the orientation verdict.
void dialogSequence(benchmark::State& state, const Shell& s) {
    if (!closedAndCorrect(state, *load(s)))
        return;
    for (auto _ : state) {
        const KvGiShellToolkitPtr t = load(s);
        const bool closed = t->numSharpEdges() == 0 && t->numSingularEdges() == 0;
        benchmark::DoNotOptimize(closed && t->isOrientationCorrect());
    }
    state.counters["triangles"] = double(s.triangles);
}

void BM_DialogSequence2MWelded(benchmark::State& state) {
    dialogSequence(state, welded());
}
BENCHMARK(BM_DialogSequence2MWelded)->Unit(benchmark::kMillisecond);

void BM_DialogSequence2MSoup(benchmark::State& state) {
    dialogSequence(state, soup());
}
BENCHMARK(BM_DialogSequence2MSoup)->Unit(benchmark::kMillisecond);

void BM_DialogSequence2MScatteredSoup(benchmark::State& state) {
    dialogSequence(state, scatteredSoup());
}
BENCHMARK(BM_DialogSequence2MScatteredSoup)->Unit(benchmark::kMillisecond);

// CPU seconds (user and system) of the finished children so far.
double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// admesh on the torus's STL, timed from start to exit (reading the 100 MB file included; the
// file is in the page cache after the first run). "child_cpu_ms" is its CPU time, to set beside
// the toolkit's CPU column on a busy machine.
void admesh(benchmark::State& state, const char* options) {
    const std::string command =
        std::string("admesh ") + options + " '" + stlFile() + "' > /dev/null 2>&1";
    if (std::system("command -v admesh > /dev/null 2>&1") != 0) {
        state.SkipWithError("admesh is not installed (apt-get install admesh)");
        return;
    }
    std::system(command.c_str()); // warm the page cache
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuBefore = childCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const int rc = std::system(command.c_str());
        const auto end = std::chrono::steady_clock::now();
        cpu += childCpuSeconds() - cpuBefore;
        if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0) {
            state.SkipWithError("admesh failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["child_cpu_ms"] =
        benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
}

void BM_AdmeshReadOnly2M(benchmark::State& state) {
    admesh(state, "-c");
}
BENCHMARK(BM_AdmeshReadOnly2M)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AdmeshExactEdgesAndDirections2M(benchmark::State& state) {
    admesh(state, "-e -d");
}
BENCHMARK(BM_AdmeshExactEdgesAndDirections2M)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
