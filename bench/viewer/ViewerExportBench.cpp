// The main window's Save As and PDF export roads beside the toolkit's own writers, the GUI
// thread's longest pause and the view's frame time while an export runs, and updateUiState
// after a tab change. The scene is a sphere shell of about a million triangles; its frame at the
// page's size (A4 at 72 dpi) is the exporter's yardstick. Also 10,000 coincident closed
// tetrahedra exported and drawn at 1280 x 800.
#include "../BenchSmoke.h"
#include "ViewerBench.h"

#include <ViewerShell/KestrelViewerMainWindow.h>
#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/ViewerTasks.h>

#include <ViewerDialogs/KvLmUIExportParameters.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/RxSystemServicesImpl.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmDatabaseSnapshot.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmPdfExporter.h>

#include <benchmark/benchmark.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// Answers every prompt at once: the PDF dialog with its proposed path, the save dialog with
// `savePath`, every other dialog and box with OK.
class Answers : public KvLmUIPrompts {
public:
    QMessageBox::StandardButton showMessage(const Message&) override { return QMessageBox::Ok; }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                            QString*) override {
        // Each benchmark that saves sets savePath first; the same path serves all its iterations,
        // so from the second on the file already exists.
        return savePath;
    }
    int execDialog(QDialog& dialog) override {
        // The cast is null for every other dialog, which is then simply accepted. The path goes in
        // before accept(), so that it is there when the dialog closes.
        if (auto* pdf = qobject_cast<KvLmUIPdfExportParameters*>(&dialog))
            pdf->pathEdit()->setText(pdfPath);
        dialog.accept();
        return QDialog::Accepted;
    }
    QString savePath;
    QString pdfPath;
};

// The window and what it works on: a temporary folder, two sphere files, and the answers to its
// prompts. The folder and the answers are declared before the window, so they outlive it.
struct Scene {
    QTemporaryDir dir;
    QString stream;
    QString second;
    Answers answers;
    std::unique_ptr<KestrelViewerMainWindow> window;
    int64_t triangles = 0;

    Scene() {
        // Has to come before the window is made: setPath does not affect QSettings objects that
        // already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        KvLmUIPrompts::install(&answers);
        stream = dir.path() + QStringLiteral("/sphere.lsf");
        second = dir.path() + QStringLiteral("/sphere2.lsf");
        // A sphere of n steps has 2 n^2 triangles: 708 gives 1,002,528 and the smaller size, 120,
        // gives 28,800. The second file below has 3,200.
        writeSphere(stream, int(benchSize(708, 120)));
        writeSphere(second, 40);
        window = std::make_unique<KestrelViewerMainWindow>(0, nullptr);
        window->resize(1280, 860);
        // The large sphere is opened last. The benchmarks take whatever view is active and count
        // on it being that one.
        open(second);
        open(stream);
    }
    // The window goes while the prompts are still installed, so a question asked on closing is
    // answered and cannot block the run. The prompts are uninstalled afterwards because `answers`
    // ends with this object.
    ~Scene() {
        window->close();
        window.reset();
        KvLmUIPrompts::install(nullptr);
    }
    void open(const QString& path) {
        window->openFilePath(path);
        waitIdle();
    }
    // Runs the event loop until no task is running or queued. Events must be processed here, since
    // tasks report back to the GUI thread; the short sleep keeps the loop from spinning. The last
    // call delivers what the final task still posted.
    void waitIdle() {
        while (window->isBusy() || window->waitingTaskCount() > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        QCoreApplication::processEvents();
    }
    // Writes a unit sphere of (n+1)^2 vertices as a stream file, through a database that exists
    // only for this call. The seam and the poles repeat positions, so at each pole one triangle of
    // every cell has practically no area; the count stays 2 n^2.
    void writeSphere(const QString& path, int n) {
        std::vector<KvGePoint3d> v;
        std::vector<int32_t> f;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const double th = std::numbers::pi * i / n, ph = 2 * std::numbers::pi * j / n;
                v.emplace_back(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph),
                               std::cos(th));
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // The corners of one grid cell, with c and d one row below a and b. For n = 40, i
                // = 1, j = 2: a = 43, b = 44, c = 84, d = 85.
                const int32_t a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
                f.insert(f.end(), {3, a, c, b, 3, b, c, d});
            }
        // Only the large sphere sets the count, at four numbers a face. Its size must therefore
        // stay above 100 and that of the second file at or below it.
        if (n > 100)
            triangles = int64_t(f.size() / 4);
        KvLmFactoryId factory = kvLmGetFactory();
        const KvLmDatabaseId id = factory.createDatabase();
        {
            // The pointers into the database are released at the end of this block, before the
            // database is removed.
            KvLmDatabasePtr db = id.openObject(1);
            const KvLmModelId modelId = db->createModel(u"Model", 0);
            KvLmEntityPtr e = modelId.openObject(1)->appendEntity(u"sphere").openObject(1);
            e->appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data());
            KvLmGsDeviceId deviceId;
            const KvLmGsViewId viewId = benchAddDeviceView(db, modelId, deviceId);
            KvLmGsDevicePtr device = deviceId.openObject(1);
            KvLmGsViewPtr view = viewId.openObject(1);
            view->setRenderMode(4);
            view->setView(KvGePoint3d(3, -4, 5), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 0, 1), 3, 3,
                          0);
            device->setActiveView(viewId);
            device->setActive();
            db->writeFile(toKvString(path));
        }
        factory.removeDatabase(id);
    }
    // Asked for anew each time, because the active view changes with the tab.
    KvLmUIBaseView* view() const { return window->activeView(); }
};

// Held by pointer so that main's release hook can end it while the application and the toolkit
// still exist. A plain global would be destroyed only after main returns.
std::unique_ptr<Scene> g_scene;

// Built by the first benchmark that asks, outside its timed part. A run filtered to the tetrahedra
// never opens the window.
Scene& scene() {
    if (!g_scene)
        g_scene = std::make_unique<Scene>();
    return *g_scene;
}

// In seconds, the unit SetIterationTime takes.
double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) * 1e-9;
}

void BM_WriteFile(benchmark::State& state) {
    Scene& s = scene();
    const KvString path = toKvString(s.dir.path() + QStringLiteral("/toolkit.lsf"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Opening the database for writing is part of the measured time.
        KvLmDatabasePtr db = s.view()->databaseId().openObject(1);
        if (db->writeFile(path) != 0)
            state.SkipWithError("write failed");
        state.SetIterationTime(seconds(t));
    }
    state.counters["triangles"] = double(s.triangles);
}

void BM_SaveAsRoad(benchmark::State& state) {
    Scene& s = scene();
    s.answers.savePath = s.dir.path() + QStringLiteral("/road.lsf");
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The clock covers the whole slot, including the prompt, which is answered at once with
        // the path set above.
        s.window->onSaveAs();
        state.SetIterationTime(seconds(t));
    }
}

/// Times one export an iteration into a file of the scene's folder: `run` exports the view's
/// database with the parameters and answers the exporter's result.
template <class Run>
void timedPdfExports(benchmark::State& state, const QString& file, Run run) {
    // `run` must return 0 for success, as the exporter does; anything else marks the benchmark as
    // failed.
    Scene& s = scene();
    KvLmPdfExportParams params;
    params.setFilePath(toKvString(s.dir.path() + QStringLiteral("/") + file));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (run(s.view()->databaseId(), params) != 0)
            state.SkipWithError("export failed");
        state.SetIterationTime(seconds(t));
    }
}

void BM_PdfExporterAlone(benchmark::State& state) {
    timedPdfExports(state, QStringLiteral("toolkit.pdf"), &KvLmPdfExporter::exportDatabase);
}

// The exporter alone on a snapshot of the database, and on a thread of its own: the two
// things the road adds to the exporter's work.
void BM_PdfExporterOnASnapshot(benchmark::State& state) {
    timedPdfExports(
        state, QStringLiteral("snapshot.pdf"),
        [](const KvLmDatabaseId& db, const KvLmPdfExportParams& params) {
            // Made inside the timed call, so taking the snapshot and dropping it both count. It
            // has to live until the export returns, because the exporter works on its id.
            KvLmDatabaseSnapshot snapshot(db);
            return KvLmPdfExporter::exportDatabase(snapshot.id(), params);
        });
}

void BM_PdfExporterOnAThread(benchmark::State& state) {
    timedPdfExports(
        state, QStringLiteral("thread.pdf"),
        [](const KvLmDatabaseId& db, const KvLmPdfExportParams& params) {
            // Starts as a failure, so only a result the worker really stored can read as success.
            // The captures by reference hold because join() comes before the return, and join()
            // also makes the result visible to this thread.
            int32_t result = -1;
            std::thread worker([&] { result = KvLmPdfExporter::exportDatabase(db, params); });
            worker.join();
            return result;
        });
}

// The whole road: dialog, snapshot, the export on the worker, the completion slot. The GUI
// thread sleeps in its event loop meanwhile, as it does when nobody touches the window.
void BM_PdfExportRoad(benchmark::State& state) {
    Scene& s = scene();
    s.answers.pdfPath = s.dir.path() + QStringLiteral("/road.pdf");
    double startMs = 0;
    for (auto _ : state) {
        // WaitForMoreEvents sleeps until something arrives. Without this timer the loop could
        // sleep on if the window stopped being busy with no further event; with it, the end is
        // noticed at most about 50 ms late.
        QTimer wake; // the loop looks at the window at least every 50 ms
        wake.start(50);
        QElapsedTimer t;
        t.start();
        s.window->exportToPdf();
        // The longest time exportToPdf() held the GUI thread before it returned, taken over all
        // iterations.
        startMs = std::max(startMs, double(t.nsecsElapsed()) * 1e-6);
        // The loop must process events: the completion slot runs on this thread, and until it has
        // run the window stays busy.
        while (s.window->isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(seconds(t));
    }
    state.counters["start_ms"] = startMs; // the snapshot, taken on the GUI thread
}

// The GUI thread during an export: a 10 ms timer measures its longest pause, and the view is
// painted every 100 ms to compare its frame time with the frame time without an export.
void BM_PdfExportWhilePainting(benchmark::State& state) {
    Scene& s = scene();
    s.answers.pdfPath = s.dir.path() + QStringLiteral("/painted.pdf");
    KvLmUIBaseView* view = s.view();
    // Paints at once and returns the renderer's time for that frame, so the wait between two
    // paints is not counted.
    auto frame = [&] {
        view->repaintNow();
        return KvLmGsRenderer::getLastFrameTime(view->deviceId());
    };
    double idleFrames = 0;
    // The idle mean is taken before any export starts; it is what the frames during the export are
    // compared with.
    for (int i = 0; i < 5; ++i)
        idleFrames += frame();
    const double idleFrame = idleFrames / 5;
    double longestGap = 0, busyFrames = 0;
    int busyCount = 0;
    for (auto _ : state) {
        QElapsedTimer gap;
        QTimer ticks;
        ticks.setInterval(10);
        // Each tick records the time since the one before. An undisturbed thread reads about 10
        // ms, so that is the floor, not zero; a thread held for 80 ms shows as 80 or more.
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, double(gap.nsecsElapsed()) * 1e-6);
            gap.restart();
        });
        QTimer painter;
        painter.setInterval(100);
        QObject::connect(&painter, &QTimer::timeout, [&] {
            // Frames count only while an export task exists, so a paint after its end does not
            // lower the mean.
            if (!s.window->exportTask())
                return;
            busyFrames += frame();
            ++busyCount;
            gap.restart(); // the paint is measured on its own
        });
        QElapsedTimer t;
        t.start();
        s.window->exportToPdf();
        // Started after exportToPdf() has returned, so the pause of the start itself is left out;
        // BM_PdfExportRoad reports that one as start_ms. It must also run before the first tick
        // reads it.
        gap.start();
        ticks.start();
        painter.start();
        // The two timers wake this loop, so it needs no separate wake timer.
        while (s.window->isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticks.stop();
        painter.stop();
        state.SetIterationTime(seconds(t));
    }
    state.counters["longest_gui_gap_ms"] = longestGap;
    state.counters["frame_ms_idle"] = idleFrame;
    // An export that ends before the first paint, 100 ms in, leaves no sample. The counter is then
    // 0, which means no measurement rather than a fast frame.
    state.counters["frame_ms_during"] = busyCount ? busyFrames / busyCount : 0;
}

// The roads beside their yardsticks, taken in turns within one benchmark so that both see the
// same machine: the counters give each one's mean and the ratio.
void BM_RoadsInTurnsWithTheirYardsticks(benchmark::State& state) {
    Scene& s = scene();
    s.answers.savePath = s.dir.path() + QStringLiteral("/turns.lsf");
    s.answers.pdfPath = s.dir.path() + QStringLiteral("/turns.pdf");
    const KvString stream = toKvString(s.dir.path() + QStringLiteral("/turns-toolkit.lsf"));
    KvLmPdfExportParams params;
    params.setFilePath(toKvString(s.dir.path() + QStringLiteral("/turns-toolkit.pdf")));
    double write = 0, saveAs = 0, exporter = 0, road = 0;
    int n = 0;
    auto timed = [](auto&& f) {
        QElapsedTimer t;
        t.start();
        f();
        return seconds(t);
    };
    for (auto _ : state) {
        // Each pass runs all four in the same order, each yardstick directly before its road, so a
        // slow spell of the machine tends to hit both sides of a ratio.
        write += timed(
            [&] { KvLmDatabasePtr(s.view()->databaseId().openObject(1))->writeFile(stream); });
        saveAs += timed([&] { s.window->onSaveAs(); });
        exporter += timed([&] { KvLmPdfExporter::exportDatabase(s.view()->databaseId(), params); });
        road += timed([&] {
            QTimer wake;
            wake.start(50);
            s.window->exportToPdf();
            while (s.window->isBusy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        ++n;
        state.SetIterationTime(write + saveAs + exporter + road);
    }
    state.counters["write_ms"] = write / n * 1e3;
    state.counters["save_as_ms"] = saveAs / n * 1e3;
    // The sums serve as well as the means, since both sides ran equally often. A write of 200 ms
    // beside a Save As of 250 ms gives 1.25.
    state.counters["save_ratio"] = saveAs / write;
    state.counters["exporter_ms"] = exporter / n * 1e3;
    state.counters["road_ms"] = road / n * 1e3;
    state.counters["pdf_ratio"] = road / exporter;
}

// The view's frame at the size of the exporter's page (A4 portrait, a point a pixel).
void BM_RenderAtThePagesSize(benchmark::State& state) {
    Scene& s = scene();
    KvLmGsImage image;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // A4 is 210 x 297 mm; at 72 dots an inch that is 595 x 842 pixels.
        if (KvLmGsRenderer::renderDevice(s.view()->deviceId(), 595, 842, image) != 0)
            state.SkipWithError("render failed");
        state.SetIterationTime(seconds(t));
    }
}

// 10,000 closed tetrahedra in one place, each an entity, shaded: the page's depth frame is
// filled by area, so it must cost what a frame does.
struct Tetrahedra {
    QTemporaryDir dir;
    KvLmDatabaseId db;
    KvLmGsDeviceId device;
    Tetrahedra() {
        db = kvLmGetFactory().createDatabase();
        KvLmDatabasePtr d = db.openObject(1);
        const KvLmModelId model = d->createModel(u"Model", 0);
        KvLmModelPtr m = model.openObject(1);
        const KvGePoint3d v[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Four faces, each a corner count and three indices. All are wound outwards, so every edge
        // is used once in each direction and the shell is closed.
        const int32_t f[16] = {3, 0, 2, 1, 3, 0, 1, 3, 3, 0, 3, 2, 3, 1, 2, 3};
        // Every entity gets the same coordinates. The full size makes 40,000 triangles, the
        // smaller one 2,000.
        for (int i = 0; i < int(benchSize(10000, 500)); ++i)
            m->appendEntity(u"t").openObject(1)->appendShell(4, v, 16, f);
        const KvLmGsViewId view = benchAddDeviceView(d, model, device);
        KvLmGsDevicePtr dev = device.openObject(1);
        // The window has the 1280 x 800 size that BM_CoincidentTetrahedraRender asks for.
        dev->setupWindow(0, KvLmGsRect{0, 800, 1280, 0}, 0);
        KvLmGsViewPtr vp = view.openObject(1);
        vp->setRenderMode(4);
        vp->setView(KvGePoint3d(2, -3, 2.5), KvGePoint3d(0.3, 0.3, 0.3), KvGeVector3d(0, 0, 1), 1.6,
                    1.0, 0);
        dev->setActiveView(view);
        dev->setActive();
    }
    // Needs the toolkit still running, which is why main resets g_tetrahedra in the release hook.
    ~Tetrahedra() { kvLmGetFactory().removeDatabase(db); }
};
std::unique_ptr<Tetrahedra> g_tetrahedra;

Tetrahedra& tetrahedra() {
    if (!g_tetrahedra)
        g_tetrahedra = std::make_unique<Tetrahedra>();
    return *g_tetrahedra;
}

void BM_CoincidentTetrahedraRender(benchmark::State& state) {
    Tetrahedra& s = tetrahedra();
    KvLmGsImage image;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (KvLmGsRenderer::renderDevice(s.device, 1280, 800, image) != 0)
            state.SkipWithError("render failed");
        state.SetIterationTime(seconds(t));
    }
}

void BM_CoincidentTetrahedraPdf(benchmark::State& state) {
    Tetrahedra& s = tetrahedra();
    KvLmPdfExportParams params;
    params.setFilePath(toKvString(s.dir.path() + QStringLiteral("/tetrahedra.pdf")));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (KvLmPdfExporter::exportDatabase(s.db, params) != 0)
            state.SkipWithError("export failed");
        state.SetIterationTime(seconds(t));
    }
}

void BM_UpdateUiStateAfterATabChange(benchmark::State& state) {
    Scene& s = scene();
    KvLmUIFileTabBar* tabs = s.window->fileTabs();
    int next = 0;
    for (auto _ : state) {
        // The tab change and the events it causes stay off the clock; only updateUiState() is
        // timed.
        state.PauseTiming();
        tabs->setCurrentIndex(next);
        // Alternates between 0 and 1, the two files the scene opened, so each pass really changes
        // the tab.
        next = 1 - next;
        QCoreApplication::processEvents();
        state.ResumeTiming();
        s.window->updateUiState();
    }
}

// With manual time the library reports what SetIterationTime was given. The fixed iteration count
// also spares the trial runs it would otherwise make to find one, which matters for work this
// slow.
BENCHMARK(BM_WriteFile)
    ->UseManualTime()
    ->Iterations(benchIterations(5))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAsRoad)
    ->UseManualTime()
    ->Iterations(benchIterations(5))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExporterAlone)
    ->UseManualTime()
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExporterOnASnapshot)
    ->UseManualTime()
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExporterOnAThread)
    ->UseManualTime()
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExportRoad)
    ->UseManualTime()
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfExportWhilePainting)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAtThePagesSize)
    ->UseManualTime()
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoincidentTetrahedraRender)
    ->UseManualTime()
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoincidentTetrahedraPdf)
    ->UseManualTime()
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoadsInTurnsWithTheirYardsticks)
    ->UseManualTime()
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);
// Benchmarks run in the order they are registered. This one may leave the small file's tab
// current, while the others need the large sphere active, so it belongs last.
BENCHMARK(BM_UpdateUiStateAfterATabChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Keeps a platform chosen by the caller and falls back to offscreen. Qt reads the variable
    // when the application object is built, so it must be set before that.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    KvLmUIApplication app(argc, argv);
    KvSmartPtr<RxSystemServicesImpl> services = RxSystemServicesImpl::createObject();
    // Only the raw pointer is handed over; `services` holds the object for the whole run, and the
    // registration is cleared before it goes out of scope.
    kvrxSetSystemServices(services.get());
    // The hook runs after the benchmarks but before the toolkit shuts down, with the application
    // still alive: the window needs the one, the databases the other. Resetting a scene that was
    // never built does nothing.
    const int result = runBenchmarks(argc, argv, {.release = [] {
                                         g_scene.reset();
                                         g_tetrahedra.reset();
                                     }});
    kvrxSetSystemServices(nullptr);
    return result;
}
