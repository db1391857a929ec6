// Snap queries on big geometry: a shell of about a million triangles and a cloud of ten million
// points, seen from above with the pick point in the middle.
#include "../BigSnapGeometry.h"

#include <LM_Orrery/LM_Orrery.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Scene {
    KvLmDatabaseId db;
    KvLmGeometryDataId shell, cloud;
};

/// The big shell and the big cloud.
const Scene& scene() {
    static Scene s;
    if (!s.db.isNull())
        return s;
    kvLmInitialize();
    s.db = kvLmGetFactory().createDatabase();
    KvLmModelId model = s.db.openObject(1)->createModel(u"Model");
    KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Big").openObject(1);
    s.shell = appendWavyShell(*e);
    s.cloud = appendGridCloud(*e);
    return s;
}

void query(benchmark::State& state, bool cloud) {
    const Scene& s = scene();
    KvLmGeometryDataPtr g = (cloud ? s.cloud : s.shell).openObject(nullptr);
    const int32_t mode = int32_t(state.range(0));
    const KvGePoint3d pick(354.3, 354.6, 0.0);
    std::vector<KvGePoint3d> points;
    // The first query builds what the geometry keeps for later ones.
    g->getSnapPoints(mode, pick, KvGeMatrix3d(), points);
    for (auto _ : state) {
        points.clear();
        benchmark::DoNotOptimize(g->getSnapPoints(mode, pick, KvGeMatrix3d(), points));
    }
}

void BM_SnapShell(benchmark::State& state) {
    query(state, false);
}
void BM_SnapCloud(benchmark::State& state) {
    query(state, true);
}

} // namespace

BENCHMARK(BM_SnapShell)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapCloud)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
