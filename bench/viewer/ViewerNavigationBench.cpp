// Navigation in a view, offscreen at 1280 x 800: the draggers' own work per pointer move on
// 10,000 entities, the wheel notch and the frame after it on 1 M triangles, a standard-view
// animation's frames on 1 M triangles, and a drag under a fixed frame rate of 15 on 5 M
// triangles with the full frame after the release. Each scene's plain frame is measured in the
// same run.
#include "../BenchSmoke.h"
#include "ViewerBench.h"
#include "ViewerBenchView.h"

#include <ViewerViewport/KvLmUIFreeOrbitDragger.h>
#include <ViewerViewport/KvLmUIOrbitDragger.h>
#include <ViewerViewport/KvLmUIPanDragger.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

/// A database with one model and a painted view of it.
struct ViewScene : BenchViewScene {
    void makeView(bool fixedFrameRate) {
        BenchViewRecords records = BenchViewRecords::shaded();
        records.performance.fixedFrameRate = fixedFrameRate;
        records.performance.fps = 15.0;
        paintView(records);
        view->runNavigationAction(6);
        while (view->currentAnimation())
            view->repaintNow();
    }
    void cubes(int side) {
        KvLmModelPtr m = model.openObject(1);
        for (int i = 0; i < side * side; ++i) {
            KvLmEntityPtr e = m->appendEntity(u"cube").openObject(1);
            e->appendBox(KvGePoint3d(2.0 * (i % side), 2.0 * (i / side), 0), 1, 1, 1,
                         KvGeVector3d::kZAxis, KvGeVector3d::kXAxis);
        }
    }
    void sphere(int n) {
        std::vector<KvGePoint3d> v;
        for (int i = 0; i <= n; ++i) {
            for (int j = 0; j < n; ++j) {
                const double th = std::numbers::pi * i / n, ph = 2 * std::numbers::pi * j / n;
                v.emplace_back(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph),
                               std::cos(th));
            }
        }
        std::vector<int32_t> faces;
        faces.reserve(size_t(n) * n * 8);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const int a = i * n + j, b = i * n + (j + 1) % n, c = a + n, d = b + n;
                faces.insert(faces.end(), {3, a, c, b, 3, b, c, d});
            }
        }
        KvLmEntityPtr e = entity(u"Ball");
        e->setColor(KvLmColorDef(200, 60, 40));
        e->appendShell(int32_t(v.size()), v.data(), int32_t(faces.size()), faces.data());
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, QPoint p, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(p), QPointF(view->mapToGlobal(p)), button, held,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &e);
    }
};

/// 10,000 cubes in a view of their own (each benchmark keeps one: their moves change its camera).
ViewScene* newTenThousandCubes() {
    auto* s = new ViewScene;
    s->cubes(100);
    s->makeView(false);
    return s;
}

/// The dragger's moves alone: no paint follows them.
template <class MakeDragger>
void draggerMoves(benchmark::State& state, MakeDragger make, QPoint press, QPoint step) {
    static ViewScene* scene = newTenThousandCubes();
    KvLmUIBaseView& view = *scene->view;
    KvLmDraggerPtr dragger = make(view);
    view.startDragger(dragger, false);
    dragger->activate();
    dragger->nextpoint(press.x(), press.y());
    int i = 0;
    for (auto _ : state) {
        const QPoint p = press + step * (i++ % 40);
        benchmark::DoNotOptimize(dragger->processMouseMove(p.x(), p.y()));
    }
    dragger->processMouseRelease(press.x(), press.y());
    view.finishActiveDragger();
    state.counters["entities"] = 10000;
}

void BM_PanMove10k(benchmark::State& state) {
    draggerMoves(
        state,
        [](KvLmUIBaseView& v) {
            return KvLmDraggerPtr(new KvLmUIPanDragger(v.deviceId(), v.draggersModelId()));
        },
        QPoint(300, 300), QPoint(7, 3));
}
BENCHMARK(BM_PanMove10k)->Unit(benchmark::kMicrosecond);

void BM_OrbitRotateMove10k(benchmark::State& state) {
    draggerMoves(
        state,
        [](KvLmUIBaseView& v) {
            return KvLmDraggerPtr(
                new KvLmUIOrbitDragger(v.deviceId(), v.modelId(), v.draggersModelId(), &v));
        },
        QPoint(200, 200), QPoint(9, 4));
}
BENCHMARK(BM_OrbitRotateMove10k)->Unit(benchmark::kMicrosecond);

void BM_FreeOrbitMove10k(benchmark::State& state) {
    draggerMoves(
        state,
        [](KvLmUIBaseView& v) {
            return KvLmDraggerPtr(new KvLmUIFreeOrbitDragger(v.deviceId(), v.draggersModelId()));
        },
        QPoint(640, 400), QPoint(9, 4));
}
BENCHMARK(BM_FreeOrbitMove10k)->Unit(benchmark::kMicrosecond);

// Dragging the rotation centre: every move far enough from the last to search the pick box
// again (10,000 entities are over the 100 of the scan).
void BM_OrbitMovePivot10k(benchmark::State& state) {
    static ViewScene* scene = newTenThousandCubes();
    KvLmUIBaseView& view = *scene->view;
    auto* orbit =
        new KvLmUIOrbitDragger(view.deviceId(), view.modelId(), view.draggersModelId(), &view);
    KvLmDraggerPtr dragger(orbit);
    view.startDragger(dragger, false);
    KvGePoint3d c = view.rotationCenter();
    c.transformBy(view.openActiveView()->worldToDeviceMatrix());
    dragger->activate();
    dragger->nextpoint(int(c.x), int(c.y));
    if (orbit->mode() != KvLmUIOrbitDragger::MovePivot)
        state.SkipWithError("the press did not take the rotation centre");
    int i = 0;
    for (auto _ : state) {
        // 40 pixels apart: beyond half the pick box (16 pixels) every time.
        const int k = i++ % 20;
        benchmark::DoNotOptimize(dragger->processMouseMove(300 + 40 * k, 250 + 15 * k));
    }
    dragger->processMouseRelease(300, 250);
    view.finishActiveDragger();
}
BENCHMARK(BM_OrbitMovePivot10k)->Unit(benchmark::kMicrosecond);

// The toolkit's part of it: a crossing selection in a 32 x 32 pixel box at level 0.
void BM_CrossingPickBox10k(benchmark::State& state) {
    static ViewScene* scene = newTenThousandCubes();
    KvLmGsViewPtr view = scene->view->openActiveView();
    KvLmSelectionOptions options;
    options.setMode(KvLmSelectionOptions::kCrossing);
    int i = 0;
    size_t found = 0;
    for (auto _ : state) {
        const double x = 300 + 40 * (i % 20), y = 250 + 15 * (i % 20);
        ++i;
        const KvGePoint2d corners[2] = {KvGePoint2d(x - 16, y - 16), KvGePoint2d(x + 16, y + 16)};
        KvLmSelectionSetPtr set = view->select(2, corners, options, KvLmModelId());
        found += set ? set->numItems() : 0;
    }
    state.counters["found"] = double(found) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_CrossingPickBox10k)->Unit(benchmark::kMicrosecond);

ViewScene& millionTriangles() {
    static ViewScene* scene = [] {
        auto* s = new ViewScene;
        s->sphere(708); // 2 x 708 x 707 = 1.0 M triangles
        s->makeView(false);
        return s;
    }();
    return *scene;
}

void wheel(KvLmUIBaseView& view, int delta) {
    const QPoint p(900, 300);
    QWheelEvent e(QPointF(p), QPointF(view.mapToGlobal(p)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &e);
}

// The view's own work for one notch: two pans, the zoom, the grid refresh (no frame).
void BM_WheelNotch1M(benchmark::State& state) {
    KvLmUIBaseView& view = *millionTriangles().view;
    int i = 0;
    for (auto _ : state)
        wheel(view, i++ % 2 ? -120 : 120);
}
BENCHMARK(BM_WheelNotch1M)->Unit(benchmark::kMicrosecond);

void BM_PlainFrame1M(benchmark::State& state) {
    KvLmUIBaseView& view = *millionTriangles().view;
    for (auto _ : state)
        view.repaintNow();
}
BENCHMARK(BM_PlainFrame1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameAfterWheel1M(benchmark::State& state) {
    KvLmUIBaseView& view = *millionTriangles().view;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        wheel(view, i++ % 2 ? -120 : 120);
        state.ResumeTiming();
        view.repaintNow();
    }
}
BENCHMARK(BM_FrameAfterWheel1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// A standard view animates in 12 frames; the time is per frame, the slowest also shown.
void BM_StandardViewFrame1M(benchmark::State& state) {
    KvLmUIBaseView& view = *millionTriangles().view;
    int index = 0;
    double slowest = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.setStandardView(index++ % 10, true);
        state.ResumeTiming();
        while (view.currentAnimation()) {
            const auto t0 = std::chrono::steady_clock::now();
            view.repaintNow();
            slowest = std::max(slowest, msSince(t0));
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
    state.counters["frames_per_animation"] = double(frames) / double(state.iterations());
    state.counters["slowest_ms"] = slowest;
    state.counters["ms_per_frame"] = benchmark::Counter(
        double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StandardViewFrame1M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(10));

ViewScene& fiveMillionTriangles() {
    static ViewScene* scene = [] {
        auto* s = new ViewScene;
        s->sphere(1582); // 2 x 1582 x 1581 = 5.0 M triangles
        s->makeView(true);
        return s;
    }();
    return *scene;
}

void BM_PlainFrame5M(benchmark::State& state) {
    KvLmUIBaseView& view = *fiveMillionTriangles().view;
    for (auto _ : state)
        view.repaintNow();
}
BENCHMARK(BM_PlainFrame5M)->Unit(benchmark::kMillisecond)->UseRealTime();

// A middle-button pan under the fixed frame rate of 15: the frame after each move; the slowest
// frame is shown too. Each iteration is one drag of 20 moves.
void BM_DragFrameFixedRate15_5M(benchmark::State& state) {
    ViewScene& scene = fiveMillionTriangles();
    KvLmUIBaseView& view = *scene.view;
    double slowest = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, QPoint(600, 400), Qt::MiddleButton);
        state.ResumeTiming();
        for (int k = 1; k <= 20; ++k) {
            const QPoint p(600 + 5 * (k % 10), 400 + 3 * (k % 7));
            const auto t0 = std::chrono::steady_clock::now();
            scene.mouse(QEvent::MouseMove, Qt::NoButton, p, Qt::MiddleButton);
            view.repaintNow();
            slowest = std::max(slowest, msSince(t0));
            ++frames;
        }
        state.PauseTiming();
        scene.mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, QPoint(600, 400), Qt::NoButton);
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["ms_per_frame"] = benchmark::Counter(
        double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["quality"] = KvLmGsRenderer::getLastFrameQuality(view.deviceId());
}
BENCHMARK(BM_DragFrameFixedRate15_5M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(5));

// The release ends the mode and draws the full-quality frame at once.
void BM_ReleaseFullFrame5M(benchmark::State& state) {
    ViewScene& scene = fiveMillionTriangles();
    for (auto _ : state) {
        state.PauseTiming();
        scene.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, QPoint(600, 400), Qt::MiddleButton);
        scene.mouse(QEvent::MouseMove, Qt::NoButton, QPoint(610, 404), Qt::MiddleButton);
        scene.view->repaintNow();
        state.ResumeTiming();
        scene.mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, QPoint(610, 404), Qt::NoButton);
    }
    state.counters["quality"] = KvLmGsRenderer::getLastFrameQuality(scene.view->deviceId());
}
BENCHMARK(BM_ReleaseFullFrame5M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(5));

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
