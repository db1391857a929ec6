// The three collide operations of the scene toolkit beside FCL on the same data (when FCL is
// found): all with all over a 100 x 100 grid of slightly overlapping boxes; the minimum
// distance of two shells of a million triangles each, 0.1 apart, once their hierarchies exist
// (with the memory those hierarchies take); clearance with tolerance 0.5 over the same grid
// spread apart.
#include "../BenchSmoke.h"

#include <LM_Orrery/KvLmCollision.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmSelectionSet.h>
#include <LM_Orrery/LM_Orrery.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#ifdef KESTREL_BENCH_FCL
#include "FclYardstick.h"

#include <fcl/broadphase/broadphase_dynamic_AABB_tree.h>
#include <fcl/narrowphase/distance.h>
#endif

namespace {

// Builds one set of meshes on first use and times the same queries on it through the toolkit and,
// when FCL is compiled in, through FCL. The Data singleton keeps plain point and index lists for
// the FCL side and appends the same lists as shell entities for the toolkit side, so both work on
// equal geometry. The toolkit's grid and ball benchmarks run one query before their loop, so the
// loop times repeats; results leave as counters to be compared by eye. The same-triangle benchmark
// stands apart and makes and removes a database of its own.
constexpr int kSide = 100;          // 100 x 100 boxes
constexpr double kOverlapped = 1.0; // box spacing of the overlapping grid (boxes 1.02 wide)
constexpr double kSpread = 1.3;     // box spacing of the spread grid (gaps of 0.28)
constexpr int kShellTriangles = 1000000;

// Indices are zero-based into points and each triangle takes four list entries, so a box of 12
// triangles has a list of 48.
struct Shell {
    std::vector<KvGePoint3d> points;
    std::vector<int32_t> list; // 3, a, b, c per triangle
};

// An axis-aligned box of side `size` centred at (x, y, 0), twelve triangles.
Shell boxAt(double x, double y, double size) {
    Shell s;
    const double h = size / 2;
    // The bits of the corner number choose the sides: bit 0 is +x, bit 1 +y, bit 2 +z, so corner 5
    // is (x + h, y - h, h). Corners 0 and 7 are thus the lowest and highest, which BM_FclClearance
    // relies on.
    for (int corner = 0; corner < 8; ++corner)
        s.points.emplace_back(x + (corner & 1 ? h : -h), y + (corner & 2 ? h : -h),
                              corner & 4 ? h : -h);
    // Two rows make one face, in the order -z, +z, -y, +y, -x, +x, and share that face's diagonal.
    static const int32_t tris[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5},
                                        {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6},
                                        {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& t : tris)
        s.list.insert(s.list.end(), {3, t[0], t[1], t[2]});
    return s;
}

// A closed ball of about `triangles` triangles: rings of points between two poles.
Shell ball(const KvGePoint3d& centre, double radius, int triangles) {
    // The caps and bands together give 2 * segments * rings triangles: for 1,000,000 the root is
    // cut to 707, which makes 999,698. At least 18 triangles must be asked for to get the three
    // segments a solid needs.
    const int segments = int(std::sqrt(triangles / 2.0));
    const int rings = segments; // inner rings
    Shell s;
    s.points.emplace_back(centre.x, centre.y, centre.z + radius);
    for (int r = 1; r <= rings; ++r) {
        // Dividing by rings + 1 keeps every ring off the poles, which are single points of their
        // own, so no triangle collapses there.
        const double polar = M_PI * r / (rings + 1);
        for (int k = 0; k < segments; ++k) {
            const double around = 2 * M_PI * k / segments;
            s.points.emplace_back(centre.x + radius * std::sin(polar) * std::cos(around),
                                  centre.y + radius * std::sin(polar) * std::sin(around),
                                  centre.z + radius * std::cos(polar));
        }
    }
    s.points.emplace_back(centre.x, centre.y, centre.z - radius);
    const int32_t south = int32_t(s.points.size()) - 1;
    // Point 0 is the north pole, hence the 1 +, and r starts at 1. The remainder closes the seam:
    // with 707 segments at(1, 707) is at(1, 0), point 1.
    auto at = [&](int r, int k) { return int32_t(1 + (r - 1) * segments + k % segments); };
    for (int k = 0; k < segments; ++k)
        s.list.insert(s.list.end(), {3, 0, at(1, k), at(1, k + 1)});
    for (int r = 1; r < rings; ++r)
        for (int k = 0; k < segments; ++k) {
            s.list.insert(s.list.end(), {3, at(r, k), at(r + 1, k), at(r + 1, k + 1)});
            s.list.insert(s.list.end(), {3, at(r, k), at(r + 1, k + 1), at(r, k + 1)});
        }
    // The ring points are taken in falling order here, so that the south cap winds the same way as
    // the north cap and the bands.
    for (int k = 0; k < segments; ++k)
        s.list.insert(s.list.end(), {3, south, at(rings, k + 1), at(rings, k)});
    return s;
}

// Both sizes count array elements, not triangles: a box passes 8 points and 48 list entries. The
// returned id is what lets the distance benchmark select one ball.
KvLmEntityId appendShell(const KvLmModelPtr& model, const Shell& s) {
    KvLmEntityId e = model->appendEntity(u"shell");
    e.openObject(1)->appendShell(int32_t(s.points.size()), s.points.data(), int32_t(s.list.size()),
                                 s.list.data());
    return e;
}

// The second field of statm is the resident size in pages: 2560 pages of 4096 bytes give 10 MB. A
// file that cannot be opened or parsed gives 0, so callers should only use differences between two
// readings.
double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The grids, the two balls and a view of their models, made once.
struct Data {
    KvLmDatabaseId db;
    KvLmModelId overlapped, spread, balls;
    KvLmGsViewId view;
    // Kept after the models are filled because the FCL benchmarks build their own trees from these
    // lists.
    std::vector<Shell> overlappedBoxes, spreadBoxes;
    Shell ballA, ballB;
    KvLmEntityId entityA, entityB;
    double shellsMegabytes = 0;

    // The first caller pays for the whole construction, so every benchmark calls this before its
    // timed loop.
    static Data& get() {
        static Data d;
        return d;
    }
    Data() {
        KvLmFactoryId factory = kvLmInitialize();
        db = factory.createDatabase();
        KvLmDatabasePtr d = db.openObject(1);
        overlapped = d->createModel(u"Overlapped");
        spread = d->createModel(u"Spread");
        balls = d->createModel(u"Balls");
        KvLmModelPtr o = overlapped.openObject(1), s = spread.openObject(1);
        for (int i = 0; i < kSide; ++i)
            for (int j = 0; j < kSide; ++j) {
                // Boxes 1.02 wide at a spacing of 1.0 overlap by 0.02 along each axis, so diagonal
                // neighbours meet too, while boxes two steps apart do not.
                overlappedBoxes.push_back(boxAt(i * kOverlapped, j * kOverlapped, 1.02));
                appendShell(o, overlappedBoxes.back());
                spreadBoxes.push_back(boxAt(i * kSpread, j * kSpread, 1.02));
                appendShell(s, spreadBoxes.back());
            }
        // Read before the balls are made, so the difference covers their lists as well as what the
        // model takes for them.
        const double before = residentMegabytes();
        ballA = ball(KvGePoint3d(0, 0, 0), 1.0, kShellTriangles);
        // Two radii of 1.0 and centres 2.1 apart leave 0.1. The flat facets lie slightly inside
        // the true sphere, so the measured distance can come out a little larger.
        ballB = ball(KvGePoint3d(2.1, 0, 0), 1.0, kShellTriangles);
        KvLmModelPtr b = balls.openObject(1);
        entityA = appendShell(b, ballA);
        entityB = appendShell(b, ballB);
        shellsMegabytes = residentMegabytes() - before;
        const KvLmGsDeviceId device = d->createDevice(u"Device");
        KvLmGsDevicePtr dev = device.openObject(1);
        view = dev->createView(u"View");
        dev->addView(view);
        KvLmGsViewPtr v = view.openObject(1);
        for (const KvLmModelId& m : {overlapped, spread, balls})
            v->addModel(m);
    }
};

// Every pair of the overlapping grid: the 4-neighbours and the diagonal ones.
constexpr double kExpectedPairs = 2.0 * kSide * (kSide - 1) + 2.0 * (kSide - 1) * (kSide - 1);

void BM_KestrelAllWithAll(benchmark::State& state) {
    Data& d = Data::get();
    KvLmGsViewPtr v = d.view.openObject(0);
    KvLmCollisionOptions options;
    KvLmCollidedPairsArray pairs;
    v->collide(d.overlapped, pairs, options); // the hierarchies, not timed
    for (auto _ : state) {
        pairs.clear();
        v->collide(d.overlapped, pairs, options);
    }
    state.counters["pairs"] = double(pairs.size());
    // For a side of 100 this is 19,800 edge neighbours plus 19,602 diagonal ones, 39,402 in all.
    // Nothing compares it with the pairs found; it is only printed beside them.
    state.counters["expected"] = kExpectedPairs;
}

void BM_KestrelClearance(benchmark::State& state) {
    Data& d = Data::get();
    KvLmGsViewPtr v = d.view.openObject(0);
    KvLmCollisionOptions options;
    options.setType(1);
    // The tolerance reaches the diagonal neighbours as well: their gap is 0.28 * sqrt(2), about
    // 0.40, while boxes two steps apart are 1.58 away.
    options.setTolerance(0.5);
    KvLmCollidedPairsArray pairs;
    v->collide(d.spread, pairs, options);
    for (auto _ : state) {
        pairs.clear();
        v->collide(d.spread, pairs, options);
    }
    state.counters["pairs"] = double(pairs.size());
}

void BM_KestrelShellDistance(benchmark::State& state) {
    Data& d = Data::get();
    KvLmGsViewPtr v = d.view.openObject(0);
    KvLmSelectionSetPtr a = KvLmSelectionSet::createObject(), b = KvLmSelectionSet::createObject();
    a->append(d.entityA);
    b->append(d.entityB);
    KvLmCollisionOptions options;
    options.setType(1);
    options.setTolerance(0.5);
    options.setCalculateDistance(true);
    KvLmCollidedPairsArray pairs;
    // Must be read before the first query on the balls, as the growth across that call is what is
    // reported as the hierarchies' memory.
    const double before = residentMegabytes();
    v->collide(a, b, pairs, options); // builds the hierarchies
    state.counters["hierarchy_MB"] = residentMegabytes() - before;
    state.counters["shells_MB"] = d.shellsMegabytes;
    for (auto _ : state) {
        pairs.clear();
        v->collide(a, b, pairs, options);
    }
    // A distance of -1 marks that no pair was reported; the balls' gap of about 0.1 is well inside
    // the tolerance.
    state.counters["distance"] = pairs.isEmpty() ? -1.0 : pairs[0].m_distance;
}

#ifdef KESTREL_BENCH_FCL
std::shared_ptr<FclModel> bvhOf(const Shell& s) {
    return fclModelOf(s.points, s.list);
}

// The manager holds plain pointers into objects, so the objects must outlive it; members are
// destroyed in reverse order, which takes the manager down first. Holding them by unique_ptr keeps
// their addresses fixed while the vector grows.
struct FclGrid {
    std::vector<std::unique_ptr<fcl::CollisionObjectd>> objects;
    fcl::DynamicAABBTreeCollisionManagerd manager;
    explicit FclGrid(const std::vector<Shell>& boxes) {
        std::vector<fcl::CollisionObjectd*> list;
        for (const Shell& s : boxes) {
            objects.push_back(std::make_unique<fcl::CollisionObjectd>(bvhOf(s)));
            list.push_back(objects.back().get());
        }
        manager.registerObjects(list);
        manager.setup();
    }
};

// clearanceCallback receives the whole struct, whereas fclCountCollision is handed only the
// address of pairs.
struct PairCount {
    size_t pairs = 0;
    double tolerance = 0;
};

void BM_FclAllWithAll(benchmark::State& state) {
    Data& d = Data::get();
    static FclGrid grid(d.overlappedBoxes);
    PairCount count;
    for (auto _ : state) {
        count.pairs = 0;
        grid.manager.collide(&count.pairs, fclCountCollision);
    }
    state.counters["pairs"] = double(count.pairs);
    state.counters["expected"] = kExpectedPairs;
}

// Clearance with FCL: a broad phase over boxes grown by half the tolerance, then the exact
// distance of each candidate pair.
bool clearanceCallback(fcl::CollisionObjectd* o1, fcl::CollisionObjectd* o2, void* data) {
    auto* count = static_cast<PairCount*>(data);
    // The broad phase passes the grown boxes; their user data leads back to the real meshes, whose
    // distance decides.
    const auto* exact1 = static_cast<fcl::CollisionObjectd*>(o1->getUserData());
    const auto* exact2 = static_cast<fcl::CollisionObjectd*>(o2->getUserData());
    fcl::DistanceRequestd request;
    fcl::DistanceResultd result;
    const double dist = fcl::distance(exact1, exact2, request, result);
    count->pairs += dist <= count->tolerance;
    // Returning true would end the traversal at this pair, so false is needed to count them all.
    return false;
}

void BM_FclClearance(benchmark::State& state) {
    Data& d = Data::get();
    static FclGrid exact(d.spreadBoxes);
    static std::vector<std::unique_ptr<fcl::CollisionObjectd>> grown;
    static fcl::DynamicAABBTreeCollisionManagerd manager;
    if (grown.empty()) {
        std::vector<fcl::CollisionObjectd*> list;
        for (size_t i = 0; i < d.spreadBoxes.size(); ++i) {
            const Shell& s = d.spreadBoxes[i];
            const KvGePoint3d& c0 = s.points[0];
            const KvGePoint3d& c7 = s.points[7];
            // Adding 0.5 to the width moves each side out by 0.25, so two boxes up to 0.5 apart
            // still touch once grown and no wanted pair is lost. Diagonal pairs a little further
            // apart may also pass and are then dropped by the exact distance.
            auto box = std::make_shared<fcl::Boxd>(c7.x - c0.x + 0.5, c7.y - c0.y + 0.5,
                                                   c7.z - c0.z + 0.5);
            fcl::Transform3d at = fcl::Transform3d::Identity();
            // An FCL box is centred on its own origin, so it is moved to the midpoint of corners 0
            // and 7.
            at.translation() =
                fcl::Vector3d((c0.x + c7.x) / 2, (c0.y + c7.y) / 2, (c0.z + c7.z) / 2);
            grown.push_back(std::make_unique<fcl::CollisionObjectd>(box, at));
            grown.back()->setUserData(exact.objects[i].get());
            list.push_back(grown.back().get());
        }
        manager.registerObjects(list);
        manager.setup();
    }
    PairCount count;
    count.tolerance = 0.5;
    for (auto _ : state) {
        count.pairs = 0;
        manager.collide(&count, clearanceCallback);
    }
    state.counters["pairs"] = double(count.pairs);
}

void BM_FclShellDistance(benchmark::State& state) {
    Data& d = Data::get();
    // The statics below are built on the first call only, so this reading has to come before them,
    // and a repeated run would show almost no growth.
    const double before = residentMegabytes();
    static fcl::CollisionObjectd a(bvhOf(d.ballA)), b(bvhOf(d.ballB));
    state.counters["hierarchy_MB"] = residentMegabytes() - before;
    double dist = -1;
    for (auto _ : state) {
        fcl::DistanceRequestd request;
        // Made anew each time, because FCL keeps the smallest distance so far in the result and
        // would start from the old one.
        fcl::DistanceResultd result;
        dist = fcl::distance(&a, &b, request, result);
    }
    state.counters["distance"] = dist;
}
#endif

// N entities holding the same triangle: N (N - 1) / 2 pairs, past the default bound from
// N = 448 on. Under the bound a run's time and memory follow N (the objects and the bound's
// pairs), not the pairs there are.
void BM_KestrelSameTriangleUnderTheBound(benchmark::State& state) {
    kvLmInitialize();
    const int n = int(state.range(0));
    KvLmDatabaseId db = kvLmGetFactory().createDatabase();
    KvLmGsViewId view;
    KvLmModelId model;
    {
        // The pointers opened for building are released at the end of this block, before the view
        // is opened for the queries.
        KvLmDatabasePtr d = db.openObject(1);
        model = d->createModel(u"Same");
        KvLmModelPtr m = model.openObject(1);
        Shell t;
        t.points = {KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(0, 1, 0)};
        t.list = {3, 0, 1, 2};
        for (int i = 0; i < n; ++i)
            appendShell(m, t);
        KvLmGsDevicePtr dev = d->createDevice(u"Device").openObject(1);
        view = dev->createView(u"View");
        dev->addView(view);
        view.openObject(1)->addModel(model);
    }
    KvLmCollisionOptions options;
    KvLmCollidedPairsArray pairs;
    KvLmCollisionCut cut;
    const double before = residentMegabytes();
    double peak = before;
    for (auto _ : state) {
        pairs.clear();
        view.openObject(0)->collide(model, pairs, options, &cut);
        // Sampled after each run, so memory taken and given back within a run does not show.
        peak = std::max(peak, residentMegabytes());
    }
    state.counters["pairs"] = double(pairs.size());
    state.counters["cut"] = cut.cut;
    state.counters["addedMB"] = peak - before;
    // The database goes first, while the library is still initialised.
    kvLmGetFactory().removeDatabase(db);
    kvLmUninitialize();
}

} // namespace

// Entities doubled: the time should double at most (the pairs listed stay at the bound).
BENCHMARK(BM_KestrelSameTriangleUnderTheBound)
    ->Arg(3000)
    ->Arg(6000)
    ->Arg(12000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// CPU time of the all-with-all runs is the process's (every thread), the work beside the wall.
BENCHMARK(BM_KestrelAllWithAll)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(5))
    ->MeasureProcessCPUTime();
BENCHMARK(BM_KestrelClearance)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
BENCHMARK(BM_KestrelShellDistance)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
#ifdef KESTREL_BENCH_FCL
BENCHMARK(BM_FclAllWithAll)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(5))
    ->MeasureProcessCPUTime();
BENCHMARK(BM_FclClearance)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
BENCHMARK(BM_FclShellDistance)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
#endif

BENCHMARK_MAIN();
