// The main window with a big mesh, offscreen: an event-loop latency probe (a 5 ms timer whose
// longest gap is the GUI thread's longest stall) through the load and the first frame, through
// a redraw after a view change, and the time from Exit during a second load to the window's
// end. The mesh is KESTREL_BENCH_STL when set (e.g. a 20M-triangle file of meshgen), else a
// 2M-triangle strip written here (100k in the smoke run).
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

void BM_LoadRedrawAndExitOfABigMesh(benchmark::State& state) {
    for (auto _ : state) {
        auto window = std::make_unique<KestrelViewerMainWindow>(0, nullptr);
        window->resize(1280, 800);
        window->show();
        Probe probe;
        QElapsedTimer clock;
        clock.start();
        window->openFilePath(QString::fromStdString(g_stl));
        const qint64 loadStall = probe.run([&] { return idle(*window) && framed(*window); });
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
    };
    return runOffscreenBenchmarks(argc, argv, run);
}
