// The measuring tool offscreen at 1280 x 800: finding the snap point under the pointer (the pick,
// the snap queries, the choice) on a shell of 1 M triangles and on a cloud of 10 M points, each
// beside the point pick alone and the plain frame of the same scene in the same run; and the
// refresh of 100 finished measurements that every paint does.
#include "../BigSnapGeometry.h"
#include "ViewerBench.h"
#include "ViewerBenchView.h"

#include <ViewerViewport/KvLmUIMeasurementDragger.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = BenchViewScene::kWidth, kHeight = BenchViewScene::kHeight;

/// A painted top view of one model whose models select geometries, with a measuring tool.
struct MeasureScene : BenchViewScene {
    KvLmDraggerPtr tool;

    ~MeasureScene() { tool = KvLmDraggerPtr(); }
    KvLmEntityPtr entity() { return BenchViewScene::entity(u"Big"); }
    void makeView() {
        paintView();
        view->setStandardView(0, false);
        view->zoomExtents();
        view->repaintNow();
        // The view gave the model the selectability of the settings: geometries, so that the
        // tool asks nothing.
        KvLmSelectabilityDef geometries;
        geometries.setGeometries(true);
        model.openObject(1)->setSelectability(geometries);
        tool = KvLmDraggerPtr(new KvLmUIMeasurementDragger(
            view->deviceId(), view->draggersModelId(), view->modelId(), view.get()));
    }
    KvLmUIMeasurementDragger& measure() {
        return *static_cast<KvLmUIMeasurementDragger*>(tool.get());
    }
    /// The device pixel of a world point.
    void pixelOf(const KvGePoint3d& p, int& x, int& y) const {
        double px = 0, py = 0, depth = 0;
        KvLmGsRenderer::worldToDevice(view->activeViewId(), p, px, py, depth);
        x = int(std::lround(px)), y = int(std::lround(py));
    }
};

/// A scene of the geometry `fill` adds, its view made.
template <class Fill>
MeasureScene* newMeasureScene(Fill fill) {
    auto* s = new MeasureScene;
    fill(*s->entity());
    s->makeView();
    return s;
}

MeasureScene& shellScene() {
    static MeasureScene* scene = newMeasureScene([](KvLmEntity& e) { appendWavyShell(e); });
    return *scene;
}

MeasureScene& cloudScene() {
    static MeasureScene* scene = newMeasureScene([](KvLmEntity& e) { appendGridCloud(e); });
    return *scene;
}

/// Pointer positions around the middle of the view, a few pixels apart.
int pointerX(int i) {
    return kWidth / 2 + (i % 7) * 3;
}
int pointerY(int i) {
    return kHeight / 2 + (i % 5) * 3;
}

void BM_FindSnapPoint(benchmark::State& state, MeasureScene& (*scene)()) {
    KvLmUIMeasurementDragger& tool = scene().measure();
    benchmark::DoNotOptimize(tool.findSnapPoint(pointerX(0), pointerY(0))); // builds the caches
    int i = 0, found = 0;
    for (auto _ : state) {
        found += tool.findSnapPoint(pointerX(i), pointerY(i)).has_value();
        ++i;
    }
    state.counters["snapped"] = double(found) / double(i);
}

void BM_PointPick(benchmark::State& state, MeasureScene& (*scene)()) {
    KvLmSelectionOptions options;
    options.setMode(KvLmSelectionOptions::kPoint);
    options.setLevel(KvLmSelectionOptions::kGeometry);
    options.setPickBoxSize(5);
    KvLmGsViewPtr active = scene().view->openActiveView();
    int i = 0;
    for (auto _ : state) {
        const KvGePoint2d p(pointerX(i), pointerY(i));
        benchmark::DoNotOptimize(active->select(1, &p, options));
        ++i;
    }
}

void BM_PlainFrame(benchmark::State& state, MeasureScene& (*scene)()) {
    KvLmUIBaseView& view = *scene().view;
    for (auto _ : state)
        view.repaintNow();
}

/// Each of the three on each scene, BM_FindSnapPoint/Shell1M first.
const bool kRegistered = [] {
    using Bench = void (*)(benchmark::State&, MeasureScene & (*)());
    const std::pair<const char*, Bench> benches[] = {{"BM_FindSnapPoint", BM_FindSnapPoint},
                                                     {"BM_PointPick", BM_PointPick},
                                                     {"BM_PlainFrame", BM_PlainFrame}};
    const std::pair<const char*, MeasureScene& (*)()> scenes[] = {{"Shell1M", shellScene},
                                                                  {"Cloud10M", cloudScene}};
    for (const auto& [scene, make] : scenes)
        for (const auto& [bench, run] : benches)
            benchmark::RegisterBenchmark((std::string(bench) + "/" + scene).c_str(), run, make)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    return true;
}();

/// A painted unit cube with 100 finished measurements along one edge of its top and one more
/// begun; false when the tool did not make them.
bool measureOneEdge100Times(MeasureScene& scene) {
    KvLmEntityPtr cube = scene.entity();
    cube->appendBox(KvGePoint3d(0.5, 0.5, 0.5), 1, 1, 1, KvGeVector3d::kZAxis,
                    KvGeVector3d::kXAxis);
    scene.makeView();
    KvLmUIMeasurementDragger& tool = scene.measure();
    int ax = 0, ay = 0, bx = 0, by = 0;
    scene.pixelOf(KvGePoint3d(0, 0, 1), ax, ay);
    scene.pixelOf(KvGePoint3d(1, 0, 1), bx, by);
    for (int i = 0; i < 100; ++i) {
        tool.processMouseMove(ax + 2, ay - 2);
        tool.nextpoint(ax + 2, ay - 2);
        tool.processMouseMove(bx - 2, by - 2);
        tool.nextpoint(bx - 2, by - 2);
    }
    return tool.texts().size() == 101;
}

// The refresh the view's paint gives the markers and labels of 100 finished measurements.
void BM_RefreshForView100Measurements(benchmark::State& state) {
    MeasureScene scene;
    if (!measureOneEdge100Times(scene))
        state.SkipWithError("the measurements were not made");
    const KvLmGsViewId active = scene.view->activeViewId();
    for (auto _ : state)
        for (KvLmUIBaseMeasureObject* object : scene.view->measureObjects())
            object->refreshForView(active);
    state.counters["objects"] = double(scene.view->measureObjects().size());
}
BENCHMARK(BM_RefreshForView100Measurements)->Unit(benchmark::kMillisecond);

// The same refresh while the camera changes before every paint, as in an orbit or a zoom: the
// objects redo their markers and labels each time.
void BM_RefreshForView100MeasurementsWhileZooming(benchmark::State& state) {
    MeasureScene scene;
    if (!measureOneEdge100Times(scene))
        state.SkipWithError("the measurements were not made");
    const KvLmGsViewId active = scene.view->activeViewId();
    KvLmGsViewPtr view = active.openObject(1);
    bool in = true;
    for (auto _ : state) {
        view->zoom(in ? 1.25 : 0.8);
        in = !in;
        for (KvLmUIBaseMeasureObject* object : scene.view->measureObjects())
            object->refreshForView(active);
    }
    state.counters["objects"] = double(scene.view->measureObjects().size());
}
BENCHMARK(BM_RefreshForView100MeasurementsWhileZooming)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
