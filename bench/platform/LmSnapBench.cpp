// Snap queries on big geometry: a shell of about a million triangles and a cloud of ten million
// points, seen from above with the pick point in the middle; and the first query on a new
// shell of five million triangles, which builds the shell's box trees.
#include "../BenchSmoke.h"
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

// The first query of a mode on a shell made for it (5 M triangles; its making is not timed):
// what the first snap of a measurement waits for.
void BM_FirstSnapShell(benchmark::State& state) {
    kvLmInitialize();
    const int side = int(benchSize(1582, 100)); // 2 x 1582 x 1582 = 5.0 M triangles
    for (auto _ : state) {
        state.PauseTiming();
        const KvLmDatabaseId db = kvLmGetFactory().createDatabase();
        {
            KvLmModelId model = db.openObject(1)->createModel(u"Model");
            KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Big").openObject(1);
            KvLmGeometryDataPtr g = appendWavyShell(*e, side).openObject(nullptr);
            std::vector<KvGePoint3d> points;
            state.ResumeTiming();
            benchmark::DoNotOptimize(g->getSnapPoints(
                int32_t(state.range(0)), KvGePoint3d(354.3, 354.6, 0.0), KvGeMatrix3d(), points));
            state.PauseTiming();
        }
        kvLmGetFactory().removeDatabase(db);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_FirstSnapShell)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));
BENCHMARK(BM_SnapShell)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapCloud)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
