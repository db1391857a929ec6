// The entity and geometry pages: the shell page of 2 million triangles, the point cloud page of
// 10 million points and, as the yardstick, the shell page of 12 triangles; the peak memory a
// page build adds; and the resident memory after 1,000 rebuilds of one selection. Offscreen.
#include "../BenchProcessMemory.h"
#include "../BenchSmoke.h"
#include "../BigSnapGeometry.h"
#include "ViewerBench.h"
#include "ViewerBenchPanel.h"

#include <LM_Orrery/LM_Orrery.h>

#include <QDialog>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Ids only: no object stays open between benchmarks, and each page opens what it needs.
struct Scene {
    KvLmDatabaseId db;
    KvLmEntityId bigEntity;
    KvLmGeometryDataId bigShell, cloud, smallShell;
};

// A grid shell of n by n vertices: 2 (n-1)^2 triangles, every per-item list stored.
KvLmGeometryDataId gridShell(KvLmEntity& e, int n) {
    const KvLmGeometryDataId id = appendGridShell(e, n, n);
    KvLmShellDataPtr s = id.openAsShell();
    s->setFaceColors({0}, {KvLmColorDef(1, 2, 3)});
    s->setVertexColors({0}, {KvLmRGBColorDef(1, 2, 3)});
    s->setVertexNormals({0}, {KvGeVector3d(0, 0, 1)});
    return id;
}

// Built on the first call and kept for the rest of the program. It needs an initialised toolkit,
// which runBenchmarks sees to before it calls the prepare hook.
Scene& scene() {
    static Scene s = [] {
        Scene s;
        KvLmDatabasePtr db = benchNewDatabase(s.db);
        KvLmModelPtr m = db->createModel(u"Big").openObject(1);
        s.bigEntity = m->appendEntity(u"Shell");
        {
            // The braces let go of the entity before the next one is made.
            KvLmEntityPtr e = s.bigEntity.openObject(1);
            s.bigShell = gridShell(*e, 1001); // 2,000,000 triangles
        }
        {
            KvLmEntityPtr e = m->appendEntity(u"Cloud").openObject(1);
            // Both buffers are freed at the end of this block, so they are not held while the
            // pages are measured.
            std::vector<KvGePoint3d> pts(10000000);
            std::vector<uint32_t> colors(pts.size(), 0x336699);
            // The points form a grid of 1000 x 1000 x 10 without duplicates: i = 1234567 gives x =
            // 567, y = 234, z = 1.
            for (size_t i = 0; i < pts.size(); ++i)
                pts[i] =
                    KvGePoint3d(double(i % 1000), double(i / 1000 % 1000), double(i / 1000000));
            s.cloud = e->appendPointCloud(int32_t(pts.size()), pts.data(), colors.data());
        }
        {
            // The yardstick: a shell of 12 triangles (a tetrahedron's four, three times).
            KvLmEntityPtr e = m->appendEntity(u"Small").openObject(1);
            const std::vector<KvGePoint3d> pts = {KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0),
                                                  KvGePoint3d(0, 1, 0), KvGePoint3d(0, 0, 1)};
            // Each face is its corner count followed by that many vertex indices, so four
            // triangles take 16 numbers and the tripled list 48.
            const std::vector<int32_t> four = {3, 0, 2, 1, 3, 0, 1, 3, 3, 1, 2, 3, 3, 0, 3, 2};
            std::vector<int32_t> twelve;
            for (int i = 0; i < 3; ++i)
                twelve.insert(twelve.end(), four.begin(), four.end());
            s.smallShell = e->appendShell(4, pts.data(), int32_t(twelve.size()), twelve.data());
        }
        return s;
    }();
    return s;
}

std::unique_ptr<KvLmUIOrreryObjectProperties> panel() {
    return benchPropertiesPanel(scene().db);
}

// Times rebuilding the page of one geometry in a panel that has shown it before, and reports how
// far the process's peak memory rose over all iterations together.
void geometryPage(benchmark::State& state, const KvLmGeometryDataId& id) {
    auto p = panel();
    p->setKvLmObject(id, KvBrowserItem::kGeometry); // warm: fonts and styles
    // No event loop runs here, so widgets waiting for deleteLater would stay alive. Flushing them
    // keeps the warm-up page's leftovers out of the measurement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The peak is reset before it is read. Otherwise the high-water mark left by building the
    // scene would hide the growth of a page.
    benchResetPeak();
    const long before = benchStatusKb("VmHWM:");
    for (auto _ : state) {
        p->setKvLmObject(id, KvBrowserItem::kGeometry);
        benchmark::DoNotOptimize(p->propertyTree());
    }
    state.counters["peak_growth_kb"] = double(benchStatusKb("VmHWM:") - before);
}

void BM_ShellPage2MTriangles(benchmark::State& state) {
    geometryPage(state, scene().bigShell);
}
BENCHMARK(BM_ShellPage2MTriangles)->Unit(benchmark::kMillisecond);

void BM_PointCloudPage10MPoints(benchmark::State& state) {
    geometryPage(state, scene().cloud);
}
BENCHMARK(BM_PointCloudPage10MPoints)->Unit(benchmark::kMillisecond);

void BM_ShellPage12Triangles(benchmark::State& state) {
    geometryPage(state, scene().smallShell);
}
BENCHMARK(BM_ShellPage12Triangles)->Unit(benchmark::kMillisecond);

void BM_EntityPageOfTheBigShell(benchmark::State& state) {
    auto p = panel();
    for (auto _ : state) {
        p->setKvLmObject(scene().bigEntity, KvBrowserItem::kEntity);
        benchmark::DoNotOptimize(p->propertyTree());
    }
}
BENCHMARK(BM_EntityPageOfTheBigShell)->Unit(benchmark::kMillisecond);

void BM_FaceInfoOfTheBigShell(benchmark::State& state) {
    auto p = panel();
    for (auto _ : state) {
        // The last triangle of the big shell: 2 x 1000 x 1000 faces, counted from 0. The number
        // has to follow the grid size given in scene().
        p->setKvLmObject(scene().bigShell, KvBrowserItem::kFace, 1999999u);
        benchmark::DoNotOptimize(p->propertyTree());
    }
}
BENCHMARK(BM_FaceInfoOfTheBigShell)->Unit(benchmark::kMillisecond);

void BM_ThousandRebuildsOfTheBigShell(benchmark::State& state) {
    auto p = panel();
    // Twenty builds first, so that caches and heap have settled before the resident size is read.
    for (int i = 0; i < 20; ++i)
        p->setKvLmObject(scene().bigShell, KvBrowserItem::kGeometry);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const long before = benchStatusKb("VmRSS:");
    for (auto _ : state)
        for (int64_t i = 0; i < benchSize(1000, 2); ++i) {
            // Each rebuild is followed by its deferred deletes, so growth that remains is not just
            // old widgets waiting for an event loop.
            p->rebuildProperties();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    // Resident memory can also shrink, so this counter may be negative.
    state.counters["rss_growth_kb"] = double(benchStatusKb("VmRSS:") - before);
}
// One iteration already holds the whole series, so the time shown is that of all rebuilds, not of
// one.
BENCHMARK(BM_ThousandRebuildsOfTheBigShell)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    BenchClosingPrompts prompts;
    // The scene is built in the prepare hook, outside every timing. The initialisers must keep the
    // order in which BenchRun declares its members.
    return runOffscreenBenchmarks(argc, argv, {.prompts = &prompts, .prepare = [] { scene(); }});
}
