// Frame times of the software renderer: a 1-million-triangle shell in Gouraud mode and a
// 10-million-point cloud at 1280 x 800, through the rasteriser alone and through a device.
#include <LM_OrreryRaster/KvLmRasterFrame.h>
#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 800;

// A sphere of about 2 x n x n triangles (n = 708: 1.0 million) of radius 1.
struct Sphere {
    std::vector<float> pos;
    std::vector<uint32_t> idx;
    explicit Sphere(int n) {
        for (int i = 0; i <= n; ++i) {
            for (int j = 0; j <= n; ++j) {
                double th = std::numbers::pi * i / n, ph = 2 * std::numbers::pi * j / n;
                pos.push_back(float(std::sin(th) * std::cos(ph)));
                pos.push_back(float(std::sin(th) * std::sin(ph)));
                pos.push_back(float(std::cos(th)));
            }
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                uint32_t a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        }
    }
};

std::vector<float> cloud(size_t n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> p(n * 3);
    for (float& v : p)
        v = u(rng);
    return p;
}

// Parallel view of the unit cube region, 1.6 : 1.
void camera(double clip[16], double eye[16]) {
    KvGeMatrix3d e = KvGeMatrix3d::translation(KvGeVector3d(0, 0, -5));
    KvGeMatrix3d p;
    p(0, 0) = 1.0 / 1.7;
    p(1, 1) = 1.6 / 1.7;
    p(2, 2) = -0.2;
    p(2, 3) = -1;
    const KvGeMatrix3d c = p * e;
    std::copy(&c.entry[0][0], &c.entry[0][0] + 16, clip);
    std::copy(&e.entry[0][0], &e.entry[0][0] + 16, eye);
}

void BM_RasterShellGouraud1M(benchmark::State& state) {
    static Sphere s(708);
    KvLmRasterFrame frame(kWidth, kHeight);
    KvLmRasterizer r;
    double clip[16], eye[16];
    camera(clip, eye);
    KvLmRasterMesh m;
    m.positions = s.pos.data();
    m.vertexCount = uint32_t(s.pos.size() / 3);
    m.indices = s.idx.data();
    m.triangleCount = uint32_t(s.idx.size() / 3);
    KvLmRasterStyle st;
    st.color = kvLmRasterRgba(200, 60, 40);
    st.shading = KvLmRasterShading::kGouraud;
    for (auto _ : state) {
        frame.clear(kvLmRasterRgba(255, 255, 255));
        r.begin(frame);
        r.setCamera(clip, eye);
        r.drawTriangles(st, m);
        r.finish();
        benchmark::DoNotOptimize(frame.color());
    }
    state.counters["triangles"] = double(m.triangleCount);
}
BENCHMARK(BM_RasterShellGouraud1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RasterPointCloud10M(benchmark::State& state) {
    static std::vector<float> p = cloud(10000000);
    KvLmRasterFrame frame(kWidth, kHeight);
    KvLmRasterizer r;
    double clip[16], eye[16];
    camera(clip, eye);
    KvLmRasterStyle st;
    st.color = kvLmRasterRgba(20, 20, 20);
    for (auto _ : state) {
        frame.clear(kvLmRasterRgba(255, 255, 255));
        r.begin(frame);
        r.setCamera(clip, eye);
        r.drawPoints(st, p.data(), uint32_t(p.size() / 3));
        r.finish();
        benchmark::DoNotOptimize(frame.color());
    }
}
BENCHMARK(BM_RasterPointCloud10M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scenes stored in a scene database and drawn by a device (scene walk included).
struct Scene {
    KvLmFactoryId factory;
    KvLmDatabaseId db;
    KvLmGsDeviceId device;
    explicit Scene(bool points) {
        factory = kvLmInitialize();
        db = factory.createDatabase();
        KvLmDatabasePtr d = db.openObject(1);
        KvLmModelId model = d->createModel(u"Model");
        KvLmEntityPtr e = model.openObject(1)->appendEntity(u"Thing").openObject(1);
        e->setColor(KvLmColorDef(200, 60, 40));
        if (points) {
            std::vector<float> p = cloud(10000000);
            std::vector<KvGePoint3d> q(p.size() / 3);
            for (size_t i = 0; i < q.size(); ++i)
                q[i] = KvGePoint3d(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
            e->appendPointCloud(int32_t(q.size()), q.data());
        } else {
            Sphere s(708);
            std::vector<KvGePoint3d> v(s.pos.size() / 3);
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = KvGePoint3d(s.pos[3 * i], s.pos[3 * i + 1], s.pos[3 * i + 2]);
            std::vector<int32_t> faces;
            faces.reserve(s.idx.size() / 3 * 4);
            for (size_t t = 0; t < s.idx.size(); t += 3) {
                faces.insert(faces.end(),
                             {3, int32_t(s.idx[t]), int32_t(s.idx[t + 1]), int32_t(s.idx[t + 2])});
            }
            e->appendShell(int32_t(v.size()), v.data(), int32_t(faces.size()), faces.data());
        }
        device = d->createDevice(u"Bench");
        KvLmGsDevicePtr dev = device.openObject(1);
        dev->setupWindow(0, KvLmGsRect{0, kWidth, kHeight, 0}, 0);
        KvLmGsViewId view = dev->createView(u"View");
        dev->addView(view);
        KvLmGsViewPtr v = view.openObject(1);
        v->addModel(model);
        v->setView(KvGePoint3d(0, 0, 5), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 3.4, 2.125,
                   0);
        v->setRenderMode(4);
    }
    ~Scene() {
        factory.removeDatabase(db);
        kvLmUninitialize();
    }
};

void BM_DeviceShellGouraud1M(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        KvLmGsDevicePtr dev = scene.device.openObject(1);
        dev->update(true);
    }
}
BENCHMARK(BM_DeviceShellGouraud1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DevicePointCloud10M(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) {
        KvLmGsDevicePtr dev = scene.device.openObject(1);
        dev->update(true);
    }
}
BENCHMARK(BM_DevicePointCloud10M)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
