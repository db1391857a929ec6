// The main window with a big mesh, offscreen: an event-loop latency probe (a 5 ms timer whose
// longest gap is the GUI thread's longest stall) through the load and the first frame, through
// a redraw after a view change, and the time from Exit during a second load to the window's
// end. The mesh is KESTREL_BENCH_STL when set (e.g. a 20M-triangle file of meshgen), else a
// 2M-triangle strip written here (100k in the smoke run). Also an OBJ of 33,000 and of 66,000
// groups of one triangle each, opened to its first frame under the same probe; and the
// automatic rotation of a big model (KESTREL_BENCH_ROTATE when set, e.g. a scene stream of a
// 30M-point cloud, else the mesh): its redraw, the rotation's steps and frames a second and the
// GUI thread's longest stall while it turns.
#include "../BenchSmoke.h"
#include "ViewerBench.h"

#include <ViewerShell/KestrelViewerMainWindow.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmGsRenderer.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string g_stl;

std::string meshFile() {
    if (const char* given = std::getenv("KESTREL_BENCH_STL"); given && *given)
        return given;
    const std::string path = benchTempDir() + "/strip.stl";
    if (QFile::exists(QString::fromStdString(path)))
        return path;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return path;
    file.write(QByteArray(80, ' '));
    // The smoke run's strip is small: its second load may end before the Exit, which is fine
    // for a run that only checks the road works.
    const auto count = uint32_t(benchSize(2000000, 100000));
    file.write(reinterpret_cast<const char*>(&count), 4);
    QByteArray record(50, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const float v[12] = {0,
                             0,
                             1,
                             float(i % 1000),
                             float(i / 1000),
                             0,
                             float(i % 1000) + 1,
                             float(i / 1000),
                             0,
                             float(i % 1000),
                             float(i / 1000) + 1,
                             0};
        std::memcpy(record.data(), v, sizeof v);
        file.write(record);
    }
    return path;
}

// The longest gap between the probe's ticks while `until` is false, in milliseconds.
struct Probe {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    Probe() {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    template <class Until>
    qint64 run(Until&& until, int timeoutMs = 600000) {
        clock.start();
        last = 0;
        longest = 0;
        timer.start(5);
        while (!until() && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        timer.stop();
        return std::max(longest, clock.elapsed() - last);
    }
};

bool idle(KestrelViewerMainWindow& w) {
    return !w.isBusy() && w.waitingTaskCount() == 0;
}

// Whether the active view has drawn its frame (none being drawn off the GUI thread).
bool framed(KestrelViewerMainWindow& w) {
    KvLmUIBaseView* v = w.activeView();
    return v && !v->deviceId().isNull() && KvLmGsRenderer::framesInFlight(v->deviceId()) == 0 &&
           KvLmGsRenderer::getLastFrameTime(v->deviceId()) > 0;
}

// A shown 1280x800 window opening `file`, until it is idle with its frame drawn: the probe's
// longest stall meanwhile; `clock` runs from the open on.
std::unique_ptr<KestrelViewerMainWindow> openUntilFramed(const std::string& file, Probe& probe,
                                                         QElapsedTimer& clock, qint64& stall) {
    auto window = std::make_unique<KestrelViewerMainWindow>(0, nullptr);
    window->resize(1280, 800);
    window->show();
    clock.start();
    window->openFilePath(QString::fromStdString(file));
    stall = probe.run([&] { return idle(*window) && framed(*window); });
    return window;
}

void BM_LoadRedrawAndExitOfABigMesh(benchmark::State& state) {
    for (auto _ : state) {
        Probe probe;
        QElapsedTimer clock;
        qint64 loadStall = 0;
        auto window = openUntilFramed(g_stl, probe, clock, loadStall);
        const double loaded = clock.elapsed();
        KvLmUIBaseView* view = window->activeView();
        if (!view) {
            state.SkipWithError("the mesh did not open");
            return;
        }
        // A view change (the orbit of a drag's end) and its redraw.
        view->runNavigationAction(6);
        clock.restart();
        view->repaintNow();
        const qint64 redrawStall =
            probe.run([&] { return KvLmGsRenderer::framesInFlight(view->deviceId()) == 0; });
        const double redraw = clock.elapsed();
        // Exit during a second load (the file under another name).
        const std::string again = benchTempDir() + "/again.stl";
        QFile::remove(QString::fromStdString(again));
        QFile::link(QString::fromStdString(g_stl), QString::fromStdString(again));
        window->openFilePath(QString::fromStdString(again));
        probe.run([&] { return clock.elapsed() > redraw + 300; });
        clock.restart();
        window->close();
        window.reset();
        const double exitMs = clock.elapsed();
        state.SetIterationTime(loaded / 1000.0);
        state.counters["loadStallMs"] = double(loadStall);
        state.counters["redrawMs"] = redraw;
        state.counters["redrawStallMs"] = double(redrawStall);
        state.counters["exitMs"] = exitMs;
    }
}
BENCHMARK(BM_LoadRedrawAndExitOfABigMesh)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The automatic rotation of a big model for a few seconds: a redraw's time, the steps (camera
// changes) and frames a second while it turns, and the probe's longest stall meanwhile.
void BM_RotationOfABigModel(benchmark::State& state) {
    const char* given = std::getenv("KESTREL_BENCH_ROTATE");
    const std::string file = given && *given ? std::string(given) : g_stl;
    for (auto _ : state) {
        Probe probe;
        QElapsedTimer clock;
        qint64 loadStall = 0;
        auto window = openUntilFramed(file, probe, clock, loadStall);
        KvLmUIBaseView* view = window->activeView();
        if (!view) {
            state.SkipWithError("the model did not open");
            return;
        }
        const KvLmGsDeviceId device = view->deviceId();
        clock.restart();
        view->repaintNow();
        probe.run([&] { return KvLmGsRenderer::framesInFlight(device) == 0; });
        const double redraw = clock.elapsed();
        KvLmGsDevicePtr dev = device.openObject(0);
        const int64_t updates = dev ? dev->getCounters().m_updates : 0;
        const int64_t dropped = KvLmGsRenderer::droppedFrames(device);
        KvLmViewCamera last = view->openActiveView()->getCamera();
        int steps = 0;
        const qint64 turning = benchSmoke() ? 500 : 6000;
        view->runNavigationAction(7);
        clock.restart();
        const qint64 stall = probe.run([&] {
            const KvLmViewCamera now = view->openActiveView()->getCamera();
            if (!(now == last)) {
                ++steps;
                last = now;
            }
            return clock.elapsed() > turning;
        });
        const double seconds = clock.elapsed() / 1000.0;
        view->runNavigationAction(7);
        const int64_t frames = (dev ? dev->getCounters().m_updates : 0) - updates;
        const int64_t replaced = KvLmGsRenderer::droppedFrames(device) - dropped;
        window->close();
        window.reset();
        state.SetIterationTime(seconds);
        state.counters["redrawMs"] = redraw;
        state.counters["redrawsPerS"] = redraw > 0 ? 1000.0 / redraw : 0.0;
        state.counters["stepsPerS"] = steps / seconds;
        state.counters["framesPerS"] = double(frames - replaced) / seconds;
        state.counters["stallMs"] = double(stall);
    }
}
BENCHMARK(BM_RotationOfABigModel)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// An OBJ of `groups` groups, each a "g" line and one triangle of its own, on a square grid.
std::string groupsFile(int groups) {
    const std::string path = benchTempDir() + "/grid" + std::to_string(groups) + ".obj";
    if (QFile::exists(QString::fromStdString(path)))
        return path;
    const int side = int(std::ceil(std::sqrt(double(groups))));
    std::string text;
    for (int i = 0; i < groups; ++i) {
        const double x = i % side, y = i / side;
        text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\nv " +
                std::to_string(x + 0.8) + " " + std::to_string(y) + " 0\nv " + std::to_string(x) +
                " " + std::to_string(y + 0.8) + " 0\n";
    }
    for (int i = 0; i < groups; ++i)
        text += "g p" + std::to_string(i) + "\nf " + std::to_string(3 * i + 1) + " " +
                std::to_string(3 * i + 2) + " " + std::to_string(3 * i + 3) + "\n";
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::WriteOnly))
        file.write(text.data(), qint64(text.size()));
    return path;
}

// Opening an OBJ of many groups until its first frame: the time, and the GUI thread's longest
// stall (its hierarchy tree and panels must not grow with the groups). Run for N and 2N.
void BM_LoadOfAnObjOfManyGroups(benchmark::State& state) {
    const std::string file = groupsFile(int(state.range(0)));
    for (auto _ : state) {
        Probe probe;
        QElapsedTimer clock;
        qint64 stall = 0;
        auto window = openUntilFramed(file, probe, clock, stall);
        const double loaded = clock.elapsed();
        if (!window->activeView()) {
            state.SkipWithError("the OBJ did not open");
            return;
        }
        // The paints that the panels' and the window's last layout changes ask for.
        const qint64 settled = clock.elapsed() + (benchSmoke() ? 200 : 3000);
        stall = std::max(stall, probe.run([&] { return clock.elapsed() > settled; }));
        clock.restart();
        window->close();
        window.reset();
        state.SetIterationTime(loaded / 1000.0);
        state.counters["loadStallMs"] = double(stall);
        state.counters["closeMs"] = double(clock.elapsed());
    }
}
BENCHMARK(BM_LoadOfAnObjOfManyGroups)
    ->Arg(benchSize(33000, 300))
    ->Arg(benchSize(66000, 600))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    BenchClosingPrompts prompts;
    BenchRun run;
    run.prompts = &prompts;
    run.scratchSettings = true;
    run.prepare = [] {
        g_stl = meshFile();
        // The import options form is not shown.
        QSettings s(QStringLiteral("Kestrel Group"), QStringLiteral("Kestrel Viewer"));
        s.setValue(QStringLiteral("settings/import_params/stl/flag"), 8 | 3);
        s.setValue(QStringLiteral("settings/import_params/obj/flag"), 1);
    };
    return runOffscreenBenchmarks(argc, argv, run);
}
