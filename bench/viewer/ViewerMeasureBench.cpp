// The measuring tool offscreen at 1280 x 800: finding the snap point under the pointer (the pick,
// the snap queries, the choice) on a shell of 1 M triangles and on a cloud of 10 M points, each
// beside the point pick alone and the plain frame of the same scene in the same run; and the
// refresh of 100 finished measurements that every paint does.
#include "../BigSnapGeometry.h"

#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUIMeasurementDragger.h>

#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 800;

/// A painted top view of one model whose models select geometries, with a measuring tool.
struct MeasureScene {
    KvLmDatabaseId db;
    KvLmModelId model;
    std::unique_ptr<KvLmUIBaseView> view;
    KvLmDraggerPtr tool;

    MeasureScene() {
        db = kvLmGetFactory().createDatabase();
        model = db.openObject(1)->createModel(u"Model", 0);
    }
    ~MeasureScene() {
        tool = KvLmDraggerPtr();
        view.reset();
        kvLmGetFactory().removeDatabase(db);
    }
    KvLmEntityPtr entity() { return model.openObject(1)->appendEntity(u"Big").openObject(1); }
    void makeView() {
        PerformanceParams performance;
        GridParams grid;
        AppearanceParams appearance;
        GeneralParams general;
        initPerformanceParams(performance);
        initGridParams(grid);
        initAppearanceParams(appearance);
        initGeneralParams(general);
        general.renderMode = 4;
        general.enableFps = false;
        KvLmUIDatabaseInfo info;
        view = std::make_unique<KvLmUIBaseView>(info, model, KvLmGsDeviceId(), performance, grid,
                                                appearance, general, KvString(u"Bench"), nullptr);
        view->resize(kWidth, kHeight);
        view->setPaintBlocked(false);
        view->repaintNow();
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

MeasureScene& shellScene() {
    static MeasureScene* scene = [] {
        auto* s = new MeasureScene;
        appendWavyShell(*s->entity());
        s->makeView();
        return s;
    }();
    return *scene;
}

MeasureScene& cloudScene() {
    static MeasureScene* scene = [] {
        auto* s = new MeasureScene;
        appendGridCloud(*s->entity());
        s->makeView();
        return s;
    }();
    return *scene;
}

/// Pointer positions around the middle of the view, a few pixels apart.
int pointerX(int i) {
    return kWidth / 2 + (i % 7) * 3;
}
int pointerY(int i) {
    return kHeight / 2 + (i % 5) * 3;
}

void findSnap(benchmark::State& state, MeasureScene& scene) {
    KvLmUIMeasurementDragger& tool = scene.measure();
    benchmark::DoNotOptimize(tool.findSnapPoint(pointerX(0), pointerY(0))); // builds the caches
    int i = 0, found = 0;
    for (auto _ : state) {
        found += tool.findSnapPoint(pointerX(i), pointerY(i)).has_value();
        ++i;
    }
    state.counters["snapped"] = double(found) / double(i);
}

void pointPick(benchmark::State& state, MeasureScene& scene) {
    KvLmSelectionOptions options;
    options.setMode(KvLmSelectionOptions::kPoint);
    options.setLevel(KvLmSelectionOptions::kGeometry);
    options.setPickBoxSize(5);
    KvLmGsViewPtr active = scene.view->openActiveView();
    int i = 0;
    for (auto _ : state) {
        const KvGePoint2d p(pointerX(i), pointerY(i));
        benchmark::DoNotOptimize(active->select(1, &p, options));
        ++i;
    }
}

void plainFrame(benchmark::State& state, MeasureScene& scene) {
    for (auto _ : state)
        scene.view->repaintNow();
}

void BM_FindSnapPointShell1M(benchmark::State& state) {
    findSnap(state, shellScene());
}
void BM_PointPickShell1M(benchmark::State& state) {
    pointPick(state, shellScene());
}
void BM_PlainFrameShell1M(benchmark::State& state) {
    plainFrame(state, shellScene());
}
void BM_FindSnapPointCloud10M(benchmark::State& state) {
    findSnap(state, cloudScene());
}
void BM_PointPickCloud10M(benchmark::State& state) {
    pointPick(state, cloudScene());
}
void BM_PlainFrameCloud10M(benchmark::State& state) {
    plainFrame(state, cloudScene());
}
BENCHMARK(BM_FindSnapPointShell1M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointPickShell1M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFrameShell1M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindSnapPointCloud10M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointPickCloud10M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFrameCloud10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The refresh the view's paint gives the markers and labels of 100 finished measurements.
void BM_RefreshForView100Measurements(benchmark::State& state) {
    MeasureScene scene;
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
    if (tool.texts().size() != 101)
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
    if (tool.texts().size() != 101)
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvLmInitialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kvLmUninitialize();
    return 0;
}
