// Collision pairs handed to their consumer as they are found: all with all over n coincident
// closed boxes (every two of them meet: n (n - 1) / 2 pairs) with no bound on the pairs, at n and
// 2 n. Time should grow as the pairs (four times), the heap a run holds as the input (twice at
// most), not as the pairs.
#include "../BenchProcessMemory.h"
#include "../BenchSmoke.h"

#include <LM_Orrery/KvLmCollision.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/LM_Orrery.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A database of one model holding `n` entities, each the same unit box, in a view.
struct Boxes {
    KvLmDatabaseId db;
    KvLmModelId model;
    KvLmGsViewId view;

    explicit Boxes(int n) {
        KvLmFactoryId factory = kvLmInitialize();
        db = factory.createDatabase();
        KvLmDatabasePtr d = db.openObject(1);
        model = d->createModel(u"Boxes");
        KvLmModelPtr m = model.openObject(1);
        std::vector<KvGePoint3d> points;
        for (int c = 0; c < 8; ++c)
            points.emplace_back(c & 1 ? 1 : 0, c & 2 ? 1 : 0, c & 4 ? 1 : 0);
        static const int32_t tris[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5},
                                            {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6},
                                            {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
        std::vector<int32_t> list;
        for (const auto& t : tris)
            list.insert(list.end(), {3, t[0], t[1], t[2]});
        for (int i = 0; i < n; ++i) {
            KvLmEntityId e = m->appendEntity(u"box");
            e.openObject(1)->appendShell(int32_t(points.size()), points.data(),
                                         int32_t(list.size()), list.data());
        }
        KvLmGsDevicePtr dev = d->createDevice(u"Device").openObject(1);
        view = dev->createView(u"View");
        dev->addView(view);
        view.openObject(1)->addModel(model);
    }
    ~Boxes() { kvLmGetFactory().removeDatabase(db); }
};

void BM_CollideCoincidentBoxes(benchmark::State& state) {
    const int n = int(state.range(0));
    const Boxes boxes(n);
    KvLmCollisionOptions options;
    options.setMaxPairs(0);
    const uint64_t expected = uint64_t(n) * uint64_t(n - 1) / 2;
    // The heap the run holds beyond what it began with, at its most while the pairs come (the
    // boxes' trees included, made by the first run), and the process's resident peak.
    double heapMb = 0;
    benchResetPeak();
    const long rssBase = benchStatusKb("VmRSS:");
    for (auto _ : state) {
        const double base = benchHeapInUseMb();
        uint64_t pairs = 0;
        const int32_t r = KvLmCollisionDetector::collide(
            boxes.view, boxes.model,
            [&](const std::vector<KvLmCollidedPair>& page) {
                pairs += page.size();
                heapMb = std::max(heapMb, benchHeapInUseMb() - base);
                return true;
            },
            options);
        if (r != 0 || pairs != expected) {
            state.SkipWithError("not every pair of the boxes was found");
            return;
        }
        state.counters["pairs"] = double(pairs);
    }
    state.counters["heapMB"] = heapMb;
    state.counters["addedPeakMB"] = double(benchStatusKb("VmHWM:") - rssBase) / 1024.0;
}
BENCHMARK(BM_CollideCoincidentBoxes)
    ->Arg(benchSize(1500, 150))
    ->Arg(benchSize(3000, 300))
    ->Iterations(benchIterations(3))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
