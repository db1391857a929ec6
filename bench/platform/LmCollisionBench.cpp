// Picking and collision speed of the scene toolkit on a grid of 85,184 cubes (1,022,208
// triangles), on one of 100,000 cubes and on one shell of about a million triangles, at
// 1280 x 800, beside the frame time of the same scenes; and, when FCL is found, the same
// collision queries with FCL on the same meshes.
#include "../BenchSmoke.h"

#include <LM_Orrery/KvLmCollision.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/LM_Orrery.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

#ifdef KESTREL_BENCH_FCL
#include "FclYardstick.h"

#include <fcl/broadphase/broadphase_dynamic_AABB_tree.h>
#endif

namespace {

// Times picking, collision and frame drawing on scenes that are each built once, on first use, and
// then shared by every benchmark that asks for them. Mesh lists feed two sides: addMesh turns them
// into toolkit entities, and FclScene builds FCL objects from the copies that Scene keeps. Caches
// and trees made by an earlier query stay with the shared scenes, so the order of registration
// matters: several benchmarks are registered twice, a single first iteration and then the steady
// state. Counters report what was found, so that a run that finds nothing can be told from a fast
// one.
constexpr int kGrid = 44; // 44^3 = 85,184 cubes
constexpr int kWidth = 1280, kHeight = 800;

struct Mesh {
    std::vector<KvGePoint3d> v;
    std::vector<int32_t> faces; // triangles: 3, a, b, c
};

// The point (x, y, z) is the lowest corner, not the centre. Bits 0, 1 and 2 of a vertex number add
// s to x, y and z, so vertex 6 is (x, y + s, z + s).
Mesh cube(double x, double y, double z, double s) {
    Mesh m;
    for (int i = 0; i < 8; ++i)
        m.v.emplace_back(x + ((i & 1) ? s : 0), y + ((i & 2) ? s : 0), z + ((i & 4) ? s : 0));
    // Each row goes round one face anticlockwise as seen from outside, and the split along its
    // first and third corners keeps that direction in both triangles.
    const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : q)
        m.faces.insert(m.faces.end(), {3, f[0], f[1], f[2], 3, f[0], f[2], f[3]});
    return m;
}

// A sphere of about `tris` triangles.
Mesh sphere(double cx, double cy, double cz, double r, int tris) {
    // The grid of n by n quads gives 2 * n * n triangles: 20,000 gives exactly that with n = 100,
    // while 100,000 cuts n to 223 and gives 99,458.
    const int n = int(std::sqrt(tris / 2.0));
    Mesh m;
    // There are n + 1 rows, and the first and last each put all n points at a pole. One triangle
    // of every quad touching a pole therefore has practically no area.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j) {
            const double th = M_PI * i / n, ph = 2 * M_PI * j / n;
            m.v.emplace_back(cx + r * std::sin(th) * std::cos(ph),
                             cy + r * std::sin(th) * std::sin(ph), cz + r * std::cos(th));
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Only the column wraps round, as rows end at the poles. With n = 100, i = 0 and j =
            // 99 the corners are a = 99, b = 0, c = 199 and d = 100.
            const int a = i * n + j, b = i * n + (j + 1) % n, c = a + n, d = b + n;
            m.faces.insert(m.faces.end(), {3, a, c, b, 3, b, c, d});
        }
    return m;
}

// The sizes passed are element counts, so a cube hands over 8 points and 48 face entries.
KvLmEntityId addMesh(const KvLmModelPtr& model, const Mesh& m, const char16_t* name = u"m") {
    KvLmEntityId e = model->appendEntity(name);
    e.openObject(1)->appendShell(int32_t(m.v.size()), m.v.data(), int32_t(m.faces.size()),
                                 m.faces.data());
    return e;
}

// A window device of kWidth x kHeight with one shaded view of the models, seen from `eye`.
void makeWindow(const KvLmDatabasePtr& d, std::initializer_list<KvLmModelId> models,
                const KvGePoint3d& eye, const KvGePoint3d& target, double w, double h,
                KvLmGsDeviceId& device, KvLmGsViewId& view) {
    // The device and view ids are results for the caller. The view is created from the device and
    // added to it before it is made the active one and given its models and camera.
    device = d->createDevice(u"Window");
    KvLmGsDevicePtr dev = device.openObject(1);
    dev->setupWindow(0, KvLmGsRect{0, kWidth, kHeight, 0}, 0);
    view = dev->createView(u"View");
    dev->addView(view);
    dev->setActiveView(view);
    KvLmGsViewPtr v = view.openObject(1);
    for (const KvLmModelId& m : models)
        v->addModel(m);
    v->setRenderMode(4);
    // The callers' w and h all stand in the ratio 1.6, as 1280 to 800 does; 120 by 75, for
    // example, gives about 10.7 pixels per unit both ways. A change of window size should keep the
    // two in step.
    v->setView(eye, target, KvGeVector3d(0, 0, 1), w, h, 0);
}

// The cube grid, a moving sphere model and the two dense spheres, made once.
struct Scene {
    KvLmDatabaseId db;
    KvLmModelId grid, moving, spheres;
    KvLmGsDeviceId device;
    KvLmGsViewId view;
    KvLmEntityId mover, sphereA, sphereB;
    // The meshes stay in memory after the models are filled because FclScene reads them later.
    std::vector<Mesh> cubes;
    Mesh moverMesh, meshA, meshB;

    // Construction happens on the first call, so benchmarks fetch the scene before their loop to
    // keep it out of the time.
    static Scene& get() {
        static Scene s;
        return s;
    }
    Scene() {
        KvLmFactoryId factory = kvLmInitialize();
        db = factory.createDatabase();
        KvLmDatabasePtr d = db.openObject(1);
        grid = d->createModel(u"Grid");
        moving = d->createModel(u"Moving");
        spheres = d->createModel(u"Spheres");
        KvLmModelPtr g = grid.openObject(1);
        for (int i = 0; i < kGrid; ++i)
            for (int j = 0; j < kGrid; ++j)
                for (int k = 0; k < kGrid; ++k) {
                    // Unit cubes at a spacing of 2 leave gaps of 1, so no two cubes of the grid
                    // touch. The grid runs from 0 to 87 along each axis.
                    cubes.push_back(cube(2.0 * i, 2.0 * j, 2.0 * k, 1.0));
                    addMesh(g, cubes.back());
                }
        // Its centre is the middle of the cube that spans 40 to 41 on each axis, so the sphere
        // lies deep in the grid and meets several cubes around it.
        moverMesh = sphere(40.5, 40.5, 40.5, 3.0, 20000);
        mover = addMesh(moving.openObject(1), moverMesh);
        meshA = sphere(0, 0, 0, 1.0, 100000);
        // Centres 0.5 apart with radii of 1 make the two surfaces cross, so the pair really
        // collides rather than being rejected by its bounds.
        meshB = sphere(0.5, 0, 0, 1.0, 100000);
        sphereA = addMesh(spheres.openObject(1), meshA, u"A");
        sphereB = addMesh(spheres.openObject(1), meshB, u"B");
        makeWindow(d, {grid, moving, spheres}, KvGePoint3d(200, -150, 180), KvGePoint3d(43, 43, 43),
                   120, 75, device, view);
    }
};

// One model alone in a window of its own, filled by `fill`.
struct OneModel {
    KvLmDatabaseId db;
    KvLmGsDeviceId device;
    KvLmGsViewId view;
    // The model is filled before the window is made, so the view receives it complete. The fill
    // function is used only during construction and is not kept.
    OneModel(const std::function<void(const KvLmModelPtr&)>& fill, const KvGePoint3d& eye,
             const KvGePoint3d& target, double w, double h) {
        KvLmFactoryId factory = kvLmInitialize();
        db = factory.createDatabase();
        KvLmDatabasePtr d = db.openObject(1);
        KvLmModelId model = d->createModel(u"Model");
        fill(model.openObject(1));
        makeWindow(d, {model}, eye, target, w, h, device, view);
    }
};

// One sphere shell of about a million triangles filling most of its own view.
struct OneMesh : OneModel {
    // OneMesh and BigGrid each have their own static, so a run filtered to one of them never
    // builds the other.
    static OneMesh& get() {
        static OneMesh s;
        return s;
    }
    OneMesh()
        : OneModel([](const KvLmModelPtr& m) { addMesh(m, sphere(0, 0, 0, 1.0, 1000000)); },
                   KvGePoint3d(4, -3, 2), KvGePoint3d(0, 0, 0), 3.2, 2.0) {}
};

// A grid of 50 x 50 x 40 cubes (100,000 entities, 1,200,000 triangles), all but a few hundred
// of them inside the frames of BM_FramePick.
struct BigGrid : OneModel {
    static BigGrid& get() {
        static BigGrid s;
        return s;
    }
    BigGrid()
        : OneModel(
              [](const KvLmModelPtr& m) {
                  for (int i = 0; i < 50; ++i)
                      for (int j = 0; j < 50; ++j)
                          for (int k = 0; k < 40; ++k)
                              addMesh(m, cube(2.0 * i, 2.0 * j, 2.0 * k, 1.0));
              },
              KvGePoint3d(220, -170, 160), KvGePoint3d(49, 49, 39), 240, 150) {}
};

// A Gouraud frame of a scene's window.
template <class S>
void BM_Frame(benchmark::State& state) {
    S& s = S::get();
    // One image serves all frames of the loop, so it is not constructed anew each time.
    KvLmGsImage img;
    // The first frame makes the shells' caches: not timed.
    KvLmGsRenderer::renderDevice(s.device, kWidth, kHeight, img);
    for (auto _ : state)
        KvLmGsRenderer::renderDevice(s.device, kWidth, kHeight, img);
}

void BM_PointPickOneMesh(benchmark::State& state) {
    OneMesh& s = OneMesh::get();
    KvLmGsViewPtr v = s.view.openObject(0);
    KvLmSelectionOptions o;
    o.setLevel(3);
    int i = 0;
    size_t hits = 0;
    for (auto _ : state) {
        // The steps 37 and 53 share no factor with 400, so the picks spread over x 440 to 839 and
        // y 200 to 599 and repeat only after 400 of them. The sequence is fixed, which makes runs
        // comparable.
        const KvGePoint2d p(440 + (i * 37) % 400, 200 + (i * 53) % 400);
        KvLmSelectionSetPtr set = v->select(1, &p, o);
        // A null set and an empty one both count as a miss. The sum runs over all iterations, so
        // it can be at most their number.
        hits += set && !set->isEmpty();
        ++i;
    }
    state.counters["hits"] = double(hits);
}

// Point picks over the whole view, or (argument 1) in the cube grid's model alone.
void BM_PointPick(benchmark::State& state) {
    Scene& s = Scene::get();
    KvLmGsViewPtr v = s.view.openObject(0);
    KvLmSelectionOptions o;
    // A default-constructed id sets no limit to one model, which gives the pick over the whole
    // view.
    const KvLmModelId only = state.range(0) ? s.grid : KvLmModelId();
    int i = 0;
    for (auto _ : state) {
        const KvGePoint2d p(400 + (i * 37) % 480, 200 + (i * 53) % 400);
        benchmark::DoNotOptimize(v->select(1, &p, o, only));
        ++i;
    }
}

// A frame over most of the view (argument: 0 window, 1 crossing) at the entity level; the
// first pick, which makes the models' bounds, is not timed.
template <class S>
void BM_FramePick(benchmark::State& state) {
    S& s = S::get();
    KvLmGsViewPtr v = s.view.openObject(0);
    KvLmSelectionOptions o;
    o.setMode(int32_t(state.range(0)));
    const KvGePoint2d corners[2] = {KvGePoint2d(80, 100), KvGePoint2d(1200, 700)};
    // Also serves as the untimed warm-up; its count is overwritten by the loop.
    size_t items = v->select(2, corners, o)->numItems();
    for (auto _ : state)
        items = v->select(2, corners, o)->numItems();
    state.counters["items"] = double(items);
}

// A set of 20,000 entities with three geometries each, appended as a frame pick at the
// geometry level appends them.
void BM_SelectionSetOfEntitiesWithThreeGeometries(benchmark::State& state) {
    size_t items = 0;
    for (auto _ : state) {
        // A new set for each iteration, so every run starts from empty and the time includes
        // creating and freeing it.
        KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
        for (uint64_t e = 1; e <= 20000; ++e) {
            const KvLmEntityId id = KvLmEntityId::fromSerial(e);
            // The serials never repeat: entity 1 takes 100003 to 100005, entity 2 starts at
            // 100006. The 60,000 appends thus bring no duplicate, and the three of one entity come
            // one after another.
            for (uint64_t g = 0; g < 3; ++g)
                set->append(id, KvLmSubItemPath(
                                    {id}, {KvLmGeometryDataId::fromSerial(100000 + 3 * e + g)}));
        }
        items = set->numItems();
    }
    state.counters["items"] = double(items);
}

void BM_CollideMovingSphereWithGrid(benchmark::State& state) {
    Scene& s = Scene::get();
    KvLmGsViewPtr v = s.view.openObject(0);
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    set->append(s.mover);
    KvLmModelPtr moving = s.moving.openObject(1);
    int i = 0;
    size_t found = 0;
    for (auto _ : state) {
        // The matrix is set outright, not added to the last one, so the offset cycles through 0 to
        // 0.49 and the sphere stays in its place in the grid. Moving it each time keeps a query
        // from repeating the one before.
        moving->setModelingMatrix(KvGeMatrix3d::translation(KvGeVector3d(0.01 * (i++ % 50), 0, 0)));
        KvLmCollidedResultPtr who = KvLmCollidedResult::createObject(0);
        KvLmCollidedResultPtr with = v->collisionDetection(set, s.grid, who, 0, true, 1e-10);
        found = with ? with->numItems() : 0;
    }
    state.counters["met"] = double(found);
}

void BM_CollideTwoSpheres(benchmark::State& state) {
    Scene& s = Scene::get();
    KvLmSelectionSetPtr a = KvLmSelectionSet::createObject(), b = KvLmSelectionSet::createObject();
    a->append(s.sphereA);
    b->append(s.sphereB);
    KvLmCollisionOptions options;
    size_t found = 0;
    for (auto _ : state) {
        KvLmCollidedResultPtr first, second;
        KvLmCollisionDetector::collideSets(s.view, a, b, options, first, second);
        // A null result is taken as nothing found.
        found = first ? first->numItems() : 0;
    }
    state.counters["met"] = double(found);
}

// The cubes stand 1 apart, so this times how quickly the whole grid is cleared of candidates
// rather than how fast pairs are listed.
void BM_CollideGridWithItself(benchmark::State& state) {
    Scene& s = Scene::get();
    KvLmCollisionOptions options;
    size_t found = 0;
    for (auto _ : state) {
        KvLmCollidedResultPtr first, second;
        KvLmCollisionDetector::collideAll(s.view, s.grid, options, first, second);
        found = first ? first->numItems() : 0;
    }
    state.counters["pairs"] = double(found);
}

#ifdef KESTREL_BENCH_FCL
std::shared_ptr<FclModel> fclModel(const Mesh& m) {
    return fclModelOf(m.v, m.faces);
}

// The manager refers to the cubes by plain pointer and is destroyed before them, being declared
// after them. The mover and the two spheres are not registered, so the grid's own query leaves
// them out.
struct FclScene {
    std::vector<std::unique_ptr<fcl::CollisionObjectd>> cubes;
    fcl::DynamicAABBTreeCollisionManagerd manager;
    std::unique_ptr<fcl::CollisionObjectd> mover, a, b;
    static FclScene& get() {
        static FclScene f;
        return f;
    }
    FclScene() {
        // Fetching the toolkit scene first makes sure its meshes exist, and gives both sides the
        // same triangles.
        Scene& s = Scene::get();
        std::vector<fcl::CollisionObjectd*> list;
        for (const Mesh& m : s.cubes) {
            cubes.push_back(std::make_unique<fcl::CollisionObjectd>(fclModel(m)));
            list.push_back(cubes.back().get());
        }
        manager.registerObjects(list);
        manager.setup();
        mover = std::make_unique<fcl::CollisionObjectd>(fclModel(s.moverMesh));
        a = std::make_unique<fcl::CollisionObjectd>(fclModel(s.meshA));
        b = std::make_unique<fcl::CollisionObjectd>(fclModel(s.meshB));
    }
};

void BM_FclMovingSphereWithGrid(benchmark::State& state) {
    FclScene& f = FclScene::get();
    int i = 0;
    size_t met = 0;
    for (auto _ : state) {
        f.mover->setTranslation(fcl::Vector3d(0.01 * (i++ % 50), 0, 0));
        // Setting the translation does not refresh the object's stored bounds, which the broad
        // phase reads; without this call it would search at the old place.
        f.mover->computeAABB();
        met = 0;
        f.manager.collide(f.mover.get(), &met, fclCountCollision);
    }
    state.counters["met"] = double(met);
}

void BM_FclTwoSpheres(benchmark::State& state) {
    FclScene& f = FclScene::get();
    size_t found = 0;
    for (auto _ : state) {
        // The default request asks for a single contact, so FCL may stop at the first one it finds
        // and the counter is 0 or 1.
        fcl::CollisionRequestd request;
        fcl::CollisionResultd result;
        fcl::collide(f.a.get(), f.b.get(), request, result);
        found = result.isCollision();
    }
    state.counters["met"] = double(found);
}

void BM_FclGridWithItself(benchmark::State& state) {
    FclScene& f = FclScene::get();
    size_t pairs = 0;
    for (auto _ : state) {
        // The callback adds to whatever is there, so without this reset the counter would grow
        // with the iterations.
        pairs = 0;
        f.manager.collide(&pairs, fclCountCollision);
    }
    state.counters["pairs"] = double(pairs);
}
#endif

} // namespace

BENCHMARK(BM_Frame<OneMesh>)
    ->Name("FrameOneMesh")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));
// The first pick builds the shell's tree: one iteration alone, then the steady state.
BENCHMARK(BM_PointPickOneMesh)
    ->Name("PointPickOneMesh/first")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Depends on the single iteration above having built the tree in the shared scene; when filtered
// to run alone, its own first pick pays for that.
BENCHMARK(BM_PointPickOneMesh)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(benchIterations(9))
    ->Repetitions(benchRepetitions(3));
BENCHMARK(BM_Frame<Scene>)
    ->Name("FrameGouraud")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));
BENCHMARK(BM_PointPick)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(9))
    ->Repetitions(benchRepetitions(3));
// This template is registered once per scene and mode, with the argument choosing the mode, so the
// given names are what tell the results apart.
BENCHMARK(BM_FramePick<Scene>)
    ->Name("WindowPick")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(5))
    ->Repetitions(benchRepetitions(3));
BENCHMARK(BM_FramePick<Scene>)
    ->Name("CrossingPick")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(5))
    ->Repetitions(benchRepetitions(3));
BENCHMARK(BM_FramePick<BigGrid>)
    ->Name("WindowPick100k")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(5))
    ->Repetitions(benchRepetitions(3));
BENCHMARK(BM_FramePick<BigGrid>)
    ->Name("CrossingPick100k")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(5))
    ->Repetitions(benchRepetitions(3));
BENCHMARK(BM_SelectionSetOfEntitiesWithThreeGeometries)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));
// The first query builds the trees: one iteration alone, then the steady state.
BENCHMARK(BM_CollideMovingSphereWithGrid)
    ->Name("CollideMovingSphereWithGrid/first")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CollideMovingSphereWithGrid)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(20));
BENCHMARK(BM_CollideTwoSpheres)
    ->Name("CollideTwoSpheres/first")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The iteration count is fixed, so the library does not go on repeating a slow query until it
// reaches a minimum time.
BENCHMARK(BM_CollideTwoSpheres)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(20));
BENCHMARK(BM_CollideGridWithItself)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(2));
#ifdef KESTREL_BENCH_FCL
BENCHMARK(BM_FclMovingSphereWithGrid)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(20));
BENCHMARK(BM_FclTwoSpheres)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(20));
BENCHMARK(BM_FclGridWithItself)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(2));
#endif

// By default benchmarks run in the order they were registered, which the pairs of first and steady
// runs need.
BENCHMARK_MAIN();
