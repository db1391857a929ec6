// Snap queries on big geometry: a shell of about a million triangles and a cloud of ten million
// points, seen from above with the pick point in the middle.
#include <LM_Orrery/LM_Orrery.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Scene {
    KvLmDatabaseId db;
    KvLmGeometryDataId shell, cloud;
};

/// A wavy grid of n x n cells (two triangles each) and a cloud of m x m points over it.
const Scene& scene() {
    static Scene s;
    if (!s.db.isNull())
        return s;
    kvLmInitialize();
    s.db = kvLmGetFactory().createDatabase();
    KvLmModelId model = s.db.openObject(1)->createModel(u"Model");
    KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Big").openObject(1);
    const int n = 708; // 1,002,528 triangles
    std::vector<KvGePoint3d> v;
    v.reserve(size_t(n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.emplace_back(i, j, std::sin(i * 0.05) * std::cos(j * 0.05));
    std::vector<int32_t> f;
    f.reserve(size_t(n) * n * 8);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int32_t k = j * (n + 1) + i;
            f.insert(f.end(), {3, k, k + 1, k + n + 2, 3, k, k + n + 2, k + n + 1});
        }
    s.shell = e->appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data());
    const int m = 3163; // 10,004,569 points
    std::vector<KvGePoint3d> p;
    p.reserve(size_t(m) * m);
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i)
            p.emplace_back(i * 0.25, j * 0.25, 0.0);
    s.cloud = e->appendPointCloud(int32_t(p.size()), p.data());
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
