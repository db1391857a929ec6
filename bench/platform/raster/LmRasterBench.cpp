// Frame times of the software renderer at 1280 x 800: a Gouraud-lit shell of a million
// triangles and a cloud of ten million points, through the rasteriser alone and through a
// device (scene walk included); the shell in render modes 0, 2 and 4 with the memory each frame
// takes; and, when OSMesa is installed, the same scenes through llvmpipe in the same run, with
// the ratios printed at the end. Pin the run (taskset -c) and take medians (repetitions).
// --frame-digests prints a digest of every scene's picture instead, to tell that a change to
// the renderer keeps the pictures as they were; --frame-pictures DIR prints them and writes the
// pictures into DIR.
#include "FrameScenes.h"
#ifdef KESTREL_BENCH_OSMESA
#include "LlvmpipeFrames.h"
#endif

#include <LM_OrreryRaster/KvLmRasterFrame.h>
#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsImage.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

using namespace FrameScenes;

// Heap use of the program's C++ allocations, so that a frame's memory can be told: the bytes
// held now and the most held since the last reset.
namespace {
std::atomic<int64_t> g_heldBytes{0}, g_peakBytes{0};

void* allocate(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    const int64_t held =
        g_heldBytes.fetch_add(int64_t(malloc_usable_size(p))) + int64_t(malloc_usable_size(p));
    int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
    while (held > peak && !g_peakBytes.compare_exchange_weak(peak, held))
        ;
    return p;
}

void release(void* p) {
    if (!p)
        return;
    g_heldBytes.fetch_sub(int64_t(malloc_usable_size(p)));
    std::free(p);
}

int64_t heldBytes() {
    return g_heldBytes.load();
}

// Starts a new peak from what is held now.
void resetPeak() {
    g_peakBytes.store(g_heldBytes.load());
}

int64_t peakBytes() {
    return g_peakBytes.load();
}

constexpr double kMiB = 1024.0 * 1024.0;
} // namespace

void* operator new(size_t n) {
    return allocate(n);
}
void* operator new[](size_t n) {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, size_t) noexcept {
    release(p);
}
void operator delete[](void* p, size_t) noexcept {
    release(p);
}

namespace {

const Sphere& benchSphere() {
    static const Sphere s(kShellDivisions);
    return s;
}

const std::vector<float>& benchCloud() {
    static const std::vector<float> p = cloud(kCloudPoints);
    return p;
}

// The parallel view of FrameScenes as the rasteriser's matrices.
void camera(double clip[16], double eye[16]) {
    KvGeMatrix3d e = KvGeMatrix3d::translation(KvGeVector3d(0, 0, -kEyeZ));
    KvGeMatrix3d p;
    p(0, 0) = 1.0 / kHalfWidth;
    p(1, 1) = 1.0 / kHalfHeight;
    p(2, 2) = -2.0 / (kFar - kNear);
    p(2, 3) = -(kFar + kNear) / (kFar - kNear);
    const KvGeMatrix3d c = p * e;
    std::copy(&c.entry[0][0], &c.entry[0][0] + 16, clip);
    std::copy(&e.entry[0][0], &e.entry[0][0] + 16, eye);
}

// The shell through the rasteriser alone, normals given (as the yardstick gets them).
struct RasterShell {
    KvLmRasterFrame frame{kWidth, kHeight};
    KvLmRasterizer r;
    double clip[16], eye[16];
    KvLmRasterMesh m;
    KvLmRasterStyle st;
    RasterShell() {
        const Sphere& s = benchSphere();
        camera(clip, eye);
        m.positions = s.pos.data();
        m.normals = s.pos.data();
        m.vertexCount = s.vertexCount();
        m.indices = s.idx.data();
        m.triangleCount = s.triangleCount();
        st.color = kvLmRasterRgba(200, 60, 40);
        st.shading = KvLmRasterShading::kGouraud;
    }
    void draw() {
        frame.clear(kvLmRasterRgba(255, 255, 255));
        r.begin(frame);
        r.setCamera(clip, eye);
        r.drawTriangles(st, m);
        r.finish();
        benchmark::DoNotOptimize(frame.color());
    }
};

void rasterShell(benchmark::State& state) {
    RasterShell shell;
    // The first frame sizes the rasteriser's buffers: not timed.
    shell.draw();
    for (auto _ : state)
        shell.draw();
    state.counters["triangles"] = double(shell.m.triangleCount);
}

void rasterCloud(benchmark::State& state) {
    const std::vector<float>& p = benchCloud();
    KvLmRasterFrame frame(kWidth, kHeight);
    KvLmRasterizer r;
    double clip[16], eye[16];
    camera(clip, eye);
    KvLmRasterStyle st;
    st.color = kvLmRasterRgba(20, 20, 20);
    auto draw = [&] {
        frame.clear(kvLmRasterRgba(255, 255, 255));
        r.begin(frame);
        r.setCamera(clip, eye);
        r.drawPoints(st, p.data(), uint32_t(p.size() / 3));
        r.finish();
        benchmark::DoNotOptimize(frame.color());
    };
    draw();
    for (auto _ : state)
        draw();
    state.counters["points"] = double(p.size() / 3);
}

// A scene database with one entity holding the shell or the cloud, drawn by a device of
// 1280 x 800 in the given render mode.
struct Scene {
    KvLmFactoryId factory;
    KvLmDatabaseId db;
    KvLmGsDeviceId device;
    Scene(bool points, int mode) {
        factory = kvLmInitialize();
        db = factory.createDatabase();
        KvLmDatabasePtr d = db.openObject(1);
        KvLmModelId model = d->createModel(u"Model");
        KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Thing").openObject(1);
        e->setColor(KvLmColorDef(200, 60, 40));
        if (points) {
            const std::vector<float>& p = benchCloud();
            std::vector<KvGePoint3d> q(p.size() / 3);
            for (size_t i = 0; i < q.size(); ++i)
                q[i] = KvGePoint3d(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
            e->appendPointCloud(int32_t(q.size()), q.data());
        } else {
            const Sphere& s = benchSphere();
            std::vector<KvGePoint3d> v(s.vertexCount());
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = KvGePoint3d(s.pos[3 * i], s.pos[3 * i + 1], s.pos[3 * i + 2]);
            std::vector<int32_t> faces;
            faces.reserve(size_t(s.triangleCount()) * 4);
            for (size_t t = 0; t < s.idx.size(); t += 3) {
                faces.insert(faces.end(),
                             {3, int32_t(s.idx[t]), int32_t(s.idx[t + 1]), int32_t(s.idx[t + 2])});
            }
            e->appendShell(int32_t(v.size()), v.data(), int32_t(faces.size()), faces.data());
        }
        device = d->createDevice(u"Bench");
        KvLmGsDevicePtr dev = device.openObject(1);
        dev->setupWindow(0, KvLmGsRect{0, kWidth, kHeight, 0}, 0);
        KvLmGsViewId view = dev->createView(u"View");
        dev->addView(view);
        KvLmGsViewPtr v = view.openObject(1);
        v->addModel(model);
        v->setView(KvGePoint3d(0, 0, kEyeZ), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0),
                   2 * kHalfWidth, 2 * kHalfHeight, 0);
        v->setRenderMode(mode);
    }
    ~Scene() {
        factory.removeDatabase(db);
        kvLmUninitialize();
    }
    void frame() const { device.openObject(1)->update(true); }
};

// FNV-1a over the pixels' words.
uint64_t digestOf(const uint32_t* px, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= px[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The digests of the device frames (shell in modes 0, 2 and 4, cloud) and of the rasteriser's
// own shell frame; the second frame of each, as the benchmarks time it. With a folder, each
// picture is also written there as NAME.png, to be looked at.
void printFrameDigests(const char* folder) {
    auto show = [folder](const char* name, const KvLmGsImage& image) {
        std::printf("%-14s %016llx\n", name,
                    (unsigned long long)digestOf(image.bits(),
                                                 size_t(image.width()) * size_t(image.height())));
        if (folder && image.savePng(KvString::fromUtf8(std::string(folder) + "/" + name + ".png")))
            std::printf("cannot write %s/%s.png\n", folder, name);
    };
    auto device = [&](const char* name, bool points, int mode) {
        Scene scene(points, mode);
        scene.frame();
        scene.frame();
        KvLmGsImage image;
        if (KvLmGsRenderer::getLastFrame(scene.device, image))
            show(name, image);
    };
    device("shell-mode-0", false, 0);
    device("shell-mode-2", false, 2);
    device("shell-mode-4", false, 4);
    device("cloud", true, 4);
    RasterShell shell;
    shell.draw();
    shell.draw();
    KvLmGsImage image(kWidth, kHeight);
    std::copy_n(shell.frame.color(), size_t(kWidth) * kHeight, image.bits());
    show("raster-shell", image);
}

// Device frames after a first one (which makes the shell's caches); the scenes stay for the run.
void deviceFrames(benchmark::State& state, bool points, int mode) {
    static std::map<std::pair<bool, int>, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& scene = scenes[{points, mode}];
    if (!scene) {
        scene = std::make_unique<Scene>(points, mode);
        scene->frame();
    }
    for (auto _ : state)
        scene->frame();
}

// What a shell frame in one render mode costs in memory, measured in a process of its own so
// that nothing an earlier scene left (the rasteriser's buffers among it) is counted or reused:
// the heap the first frame takes above what the scene held before it, what it leaves held
// (the shell's caches and the rasteriser's buffers), the most a later frame takes, and the
// process's peak resident size.
struct FrameMemory {
    double firstMiB = 0, keptMiB = 0, laterMiB = 0, processMiB = 0;
};

FrameMemory measureFrameMemory(int mode) {
    Scene scene(false, mode);
    FrameMemory m;
    const int64_t before = heldBytes();
    resetPeak();
    scene.frame();
    m.firstMiB = double(peakBytes() - before) / kMiB;
    const int64_t after = heldBytes();
    m.keptMiB = double(after - before) / kMiB;
    resetPeak();
    for (int i = 0; i < 3; ++i)
        scene.frame();
    m.laterMiB = double(peakBytes() - after) / kMiB;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    m.processMiB = double(ru.ru_maxrss) / 1024.0;
    return m;
}

constexpr const char* kMemoryFlag = "--frame-memory=";

// Runs this program again for the mode's figures (the affinity mask is inherited).
bool frameMemoryOf(int mode, FrameMemory& m) {
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return false;
    self[len] = 0;
    // The program's own path, quoted for the shell that popen starts.
    std::string cmd = "'";
    for (const char* c = self; *c; ++c)
        cmd += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    cmd += "' " + std::string(kMemoryFlag) + std::to_string(mode);
    FILE* f = popen(cmd.c_str(), "r");
    if (!f)
        return false;
    const int n =
        std::fscanf(f, "%lf %lf %lf %lf", &m.firstMiB, &m.keptMiB, &m.laterMiB, &m.processMiB);
    return pclose(f) == 0 && n == 4;
}

// The median (or only) real time of every benchmark, by its name, for the summary after the run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter()
        : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && !median))
                continue;
            const std::string name = r.run_name.function_name;
            // Repetitions: the median wins over the single runs.
            if (!median && medians.count(name))
                continue;
            if (median)
                medians.insert(name);
            ms[name] = r.GetAdjustedRealTime() *
                       benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                       benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }
    std::map<std::string, double> ms;
    std::set<std::string> medians;
};

void printRatio(const SummaryReporter& rep, const char* what, const std::string& ours,
                const std::string& theirs) {
    auto a = rep.ms.find(ours), b = rep.ms.find(theirs);
    if (a == rep.ms.end() || b == rep.ms.end() || a->second <= 0)
        return;
    std::printf("%-34s %9.1f ms %9.1f ms %7.2f\n", what, a->second, b->second,
                b->second / a->second);
}

void printModes(const SummaryReporter& rep) {
    // Mode 4 is the shell benchmark's own.
    auto base = rep.ms.find("Frame/Kestrel/Shell1M");
    if (base == rep.ms.end() || base->second <= 0)
        return;
    FrameMemory baseMemory;
    const bool withMemory = frameMemoryOf(4, baseMemory);
    std::printf("\n%-12s %9s %7s %10s %10s %10s %11s %7s\n", "render mode", "frame ms", "x mode4",
                "first MiB", "kept MiB", "later MiB", "process MiB", "x mode4");
    for (int mode : {0, 2, 4}) {
        auto f = mode == 4 ? base : rep.ms.find("Frame/Kestrel/ShellMode/" + std::to_string(mode));
        if (f == rep.ms.end())
            continue;
        const double ms = f->second, ratio = f->second / base->second;
        FrameMemory m;
        if (withMemory && (mode == 4 ? (m = baseMemory, true) : frameMemoryOf(mode, m))) {
            std::printf("%-12d %9.1f %7.2f %10.1f %10.1f %10.1f %11.1f %7.2f\n", mode, ms, ratio,
                        m.firstMiB, m.keptMiB, m.laterMiB, m.processMiB,
                        m.processMiB / baseMemory.processMiB);
        } else {
            std::printf("%-12d %9.1f %7.2f\n", mode, ms, ratio);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kMemoryFlag, std::strlen(kMemoryFlag)) == 0) {
        const FrameMemory m = measureFrameMemory(std::atoi(argv[1] + std::strlen(kMemoryFlag)));
        std::printf("%.3f %.3f %.3f %.3f\n", m.firstMiB, m.keptMiB, m.laterMiB, m.processMiB);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--frame-digests") == 0) {
        printFrameDigests(nullptr);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--frame-pictures") == 0) {
        printFrameDigests(argv[2]);
        return 0;
    }
    auto add = [](const char* name, auto fn) {
        // Wall time, and the CPU time of all the process's threads beside it.
        return benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    };
    // Each of ours beside its yardstick, so that both see the same load.
    add("Frame/Kestrel/Shell1M", [](benchmark::State& s) { deviceFrames(s, false, 4); });
    add("Frame/Raster/Shell1M", rasterShell);
#ifdef KESTREL_BENCH_OSMESA
    add("Frame/Llvmpipe/Shell1M",
        [](benchmark::State& s) { LlvmpipeFrames::shellGouraud(s, kShellDivisions); });
#endif
    add("Frame/Kestrel/Cloud10M", [](benchmark::State& s) { deviceFrames(s, true, 4); });
    add("Frame/Raster/Cloud10M", rasterCloud);
#ifdef KESTREL_BENCH_OSMESA
    add("Frame/Llvmpipe/Cloud10M", LlvmpipeFrames::pointCloud);
#endif
    for (int mode : {0, 2}) {
        const std::string name = "Frame/Kestrel/ShellMode/" + std::to_string(mode);
        add(name.c_str(), [mode](benchmark::State& s) { deviceFrames(s, false, mode); });
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-34s %12s %12s %7s\n", "frame at 1280 x 800", "Kestrel", "llvmpipe", "ratio");
    printRatio(reporter, "shell, 1M triangles, Gouraud", "Frame/Kestrel/Shell1M",
               "Frame/Llvmpipe/Shell1M");
    printRatio(reporter, "  rasteriser alone", "Frame/Raster/Shell1M", "Frame/Llvmpipe/Shell1M");
    printRatio(reporter, "cloud, 10M points", "Frame/Kestrel/Cloud10M", "Frame/Llvmpipe/Cloud10M");
    printRatio(reporter, "  rasteriser alone", "Frame/Raster/Cloud10M", "Frame/Llvmpipe/Cloud10M");
    printModes(reporter);
    benchmark::Shutdown();
    return 0;
}
