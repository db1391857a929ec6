// The scene-object pages: building a model, material, device and view page; the palette dialog
// of 256 entries; the database statistics of 10 million points and 2 million triangles; and the
// process's memory after rebuilding the panel 10,000 times between two pages. Offscreen.
#include "../BenchProcessMemory.h"
#include "../BenchSmoke.h"
#include "ViewerBench.h"
#include "ViewerBenchPanel.h"

#include <LM_Orrery/LM_Orrery.h>

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace {

struct Pages {
    KvLmDatabaseId db;
    KvLmModelId model;
    KvLmMaterialId material;
    KvLmGsDeviceId device;
    KvLmGsViewId view;
};

Pages& pages() {
    static Pages p = [] {
        Pages p;
        KvLmDatabasePtr db = benchNewDatabase(p.db);
        KvLmModelPtr m = benchAddNumberedModel(db, p.model, 100);
        KvGeMatrix3d t;
        t(0, 3) = 5.0;
        m->setModelingMatrix(t);
        p.material = db->createMaterial(u"Steel");
        for (int i = 0; i < 20; ++i)
            db->createLayer(KvString::format(u"L%d", i));
        p.view = benchAddDeviceView(db, p.model, p.device);
        std::vector<uint32_t> palette(256, 0x00336699);
        p.device.openObject(1)->setLogicalPalette(palette.data(), 256);
        return p;
    }();
    return p;
}

std::unique_ptr<KvLmUIOrreryObjectProperties> panel() {
    return benchPropertiesPanel(pages().db);
}

template <class Id>
void buildPage(benchmark::State& state, const Id& id, int kind) {
    auto p = panel();
    for (auto _ : state) {
        p->setKvLmObject(id, kind);
        benchmark::DoNotOptimize(p->propertyTree());
    }
}

void BM_ModelPage(benchmark::State& state) {
    buildPage(state, pages().model, KvBrowserItem::kModel);
}
BENCHMARK(BM_ModelPage)->Unit(benchmark::kMillisecond);

void BM_MaterialPage(benchmark::State& state) {
    buildPage(state, pages().material, KvBrowserItem::kMaterial);
}
BENCHMARK(BM_MaterialPage)->Unit(benchmark::kMillisecond);

void BM_DevicePage(benchmark::State& state) {
    buildPage(state, pages().device, KvBrowserItem::kDevice);
}
BENCHMARK(BM_DevicePage)->Unit(benchmark::kMillisecond);

void BM_ViewPage(benchmark::State& state) {
    buildPage(state, pages().view, KvBrowserItem::kView);
}
BENCHMARK(BM_ViewPage)->Unit(benchmark::kMillisecond);

// The pages of every device and view of a database of `devices` devices, shown (0) or built as
// rows read as text as kvpages prints a file's (1): the time a page takes should not grow with
// the devices around it (doubled here). The smoke run takes a fiftieth of the devices.
void BM_EveryDeviceAndViewPage(benchmark::State& state) {
    const int64_t count = benchSize(state.range(0), state.range(0) / 50);
    KvLmDatabaseId id;
    KvLmDatabasePtr db = benchNewDatabase(id);
    KvLmModelId model;
    benchAddNumberedModel(db, model, 10);
    std::vector<KvLmGsDeviceId> devices;
    std::vector<KvLmGsViewId> views;
    for (int i = 0; i < int(count); ++i) {
        KvLmGsDeviceId device;
        views.push_back(benchAddDeviceView(db, model, device,
                                           KvString::format(u"Device%d", i).c_str(), u"View"));
        devices.push_back(device);
    }
    auto p = benchPropertiesPanel(id);
    p->setRowsReadAsText(state.range(1) != 0);
    for (auto _ : state) {
        for (size_t i = 0; i < devices.size(); ++i) {
            p->setKvLmObject(devices[i], KvBrowserItem::kDevice);
            p->setKvLmObject(views[i], KvBrowserItem::kView);
        }
        benchmark::DoNotOptimize(p->propertyTree());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * count);
    p.reset();
    db = nullptr;
    kvLmGetFactory().removeDatabase(id);
}
BENCHMARK(BM_EveryDeviceAndViewPage)
    ->Args({150, 0})
    ->Args({300, 0})
    ->Args({600, 0})
    ->Args({150, 1})
    ->Args({300, 1})
    ->Args({600, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_PaletteDialog256(benchmark::State& state) {
    auto p = panel();
    p->setKvLmObject(pages().device, KvBrowserItem::kDevice);
    QPushButton* dots = nullptr;
    for (QPushButton* b : p->propertyTree()->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("..."))
            dots = b;
    for (auto _ : state)
        dots->click();
}
BENCHMARK(BM_PaletteDialog256)->Unit(benchmark::kMillisecond);

// 10 million points and 2 million triangles in 1,000 entities.
KvLmDatabaseId bigDatabase() {
    static KvLmDatabaseId id = [] {
        KvLmDatabaseId id;
        KvLmDatabasePtr db = benchNewDatabase(id);
        KvLmModelPtr m = db->createModel(u"Big").openObject(1);
        std::vector<KvGePoint3d> pts(10000);
        for (size_t i = 0; i < pts.size(); ++i)
            pts[i] = KvGePoint3d(double(i % 100), double(i / 100), 0.0);
        std::vector<int32_t> faces;
        for (int t = 0; t < 2000; ++t) {
            const int32_t a = t % 9800;
            faces.insert(faces.end(), {3, a, a + 1, a + 100});
        }
        for (int e = 0; e < 1000; ++e) {
            KvLmEntityPtr ent = m->appendEntity(KvString::format(u"e%d", e)).openObject(1);
            ent->appendPointCloud(int32_t(pts.size()), pts.data(), nullptr);
            ent->appendShell(int32_t(pts.size()), pts.data(), int32_t(faces.size()), faces.data());
        }
        return id;
    }();
    return id;
}

// The kept statistic (counts and sizes the toolkit keeps up to date).
void BM_DatabaseStatistic(benchmark::State& state) {
    const KvLmDatabaseId id = bigDatabase();
    for (auto _ : state) {
        KvLmDatabasePtr db = id.openObject(0);
        benchmark::DoNotOptimize(db->getStatistic());
    }
}
BENCHMARK(BM_DatabaseStatistic)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(20));

// The kept statistic after one entity was renamed and one point cloud replaced (not timed).
void BM_DatabaseStatisticAfterChanges(benchmark::State& state) {
    const KvLmDatabaseId id = bigDatabase();
    KvLmEntityId entity = id.openObject()->findModel(u"Big").openObject()->getFirstEntity();
    const KvLmGeometryDataId cloud = entity.openObject()->getGeometriesIterator().current();
    std::vector<KvGePoint3d> pts(10000);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        entity.openObject(1)->setName(KvString::format(u"renamed %d", ++round));
        pts.resize(round % 2 ? 9999 : 10000, KvGePoint3d(1, 2, 3));
        cloud.openAsPointCloud()->setPoints(int32_t(pts.size()), pts.data());
        state.ResumeTiming();
        KvLmDatabasePtr db = id.openObject(0);
        benchmark::DoNotOptimize(db->getStatistic());
    }
}
BENCHMARK(BM_DatabaseStatisticAfterChanges)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(20));

// The yardstick: the same statistic counted by a walk over the whole database.
void BM_DatabaseStatisticWalked(benchmark::State& state) {
    const KvLmDatabaseId id = bigDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(kvLmWalkDatabaseStatistic(id));
}
BENCHMARK(BM_DatabaseStatisticWalked)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(20));

// The model's geometry statistic, kept and walked (2,000 geometries, 10 million points, 2
// million faces).
void BM_ModelStatistic(benchmark::State& state) {
    const KvLmModelId model = bigDatabase().openObject()->findModel(u"Big");
    for (auto _ : state)
        benchmark::DoNotOptimize(model.openObject()->getGeometryStatistic());
}
BENCHMARK(BM_ModelStatistic)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(20));

void BM_ModelStatisticWalked(benchmark::State& state) {
    const KvLmModelId model = bigDatabase().openObject()->findModel(u"Big");
    for (auto _ : state)
        benchmark::DoNotOptimize(kvLmWalkGeometryStatistic(model));
}
BENCHMARK(BM_ModelStatisticWalked)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(20));

// The panel as the viewer holds it: a child of a shown window, with the event loop running
// between two rebuilds as it does between two clicks in the explorer. A top-level panel whose
// events are never processed queues window-system events (expose, move, resize) on each rebuild
// and grows by about 0.8 KB a rebuild without any page keeping a row.
void rebuildPair(KvLmUIOrreryObjectProperties& p) {
    p.setKvLmObject(pages().model, KvBrowserItem::kModel);
    QCoreApplication::processEvents();
    p.setKvLmObject(pages().material, KvBrowserItem::kMaterial);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_RebuildTenThousandTimes(benchmark::State& state) {
    QWidget window;
    window.resize(400, 800);
    auto* p = new KvLmUIOrreryObjectProperties(&window);
    p->onDatabaseChanged(pages().db, KvString());
    window.show();
    const long coldKb = benchStatusKb("VmRSS:");
    // Warm up: Qt's pixmap cache (10 MB by default) fills with the rows' styled pixmaps over
    // the first two thousand rebuilds and then evicts; fonts and styles are made once.
    for (int64_t i = 0; i < benchSize(1500, 2); ++i)
        rebuildPair(*p);
    const long before = benchStatusKb("VmRSS:");
    const long heapBefore = long(benchHeapInUse() / 1024);
    for (auto _ : state)
        for (int64_t i = 0; i < benchSize(5000, 2); ++i)
            rebuildPair(*p);
    state.counters["rss_growth_kb"] = double(benchStatusKb("VmRSS:") - before);
    state.counters["heap_growth_kb"] = double(long(benchHeapInUse() / 1024) - heapBefore);
    state.counters["warmup_rss_kb"] = double(before - coldKb);
}
BENCHMARK(BM_RebuildTenThousandTimes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    BenchClosingPrompts prompts;
    return runOffscreenBenchmarks(argc, argv, {.prompts = &prompts});
}
