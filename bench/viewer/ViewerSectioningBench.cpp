// Sectioning in a view, offscreen at 1280 x 800: a frame of 1 M triangles with three cutting
// planes, filling and hatch on, beside the same frame without planes; the cutting-plane
// dragger's own work per pointer move while it drags a plane; and the one-time geometry check
// of 100,000 closed cubes (1.2 M triangles) imported from binary STL, beside that import.
#include "../BenchSmoke.h"
#include "ViewerBench.h"
#include "ViewerBenchView.h"

#include <ViewerViewport/KvLmUICuttingPlaneDragger.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmImportParams.h>

#include <BK_Ge/KvGePlane.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

/// Answers every question Yes and every notice Ok.
class YesPrompts : public KvLmUIPrompts {
public:
    // Never waits for a person: a message that offers a Yes button gets Yes, and one without it
    // gets Ok.
    QMessageBox::StandardButton showMessage(const Message& m) override {
        return (m.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
};

// The inherited constructors let a scene start with no arguments, as ball() does, or from the id
// of an imported database, as the geometry check does.
struct ViewScene : BenchViewScene {
    using BenchViewScene::BenchViewScene;
    // Paints once, then sets the view direction and repaints, so that a benchmark starts from a
    // view that has already been drawn with its final direction.
    void makeView() {
        paintView();
        view->setStandardView(6, false);
        view->repaintNow();
    }
    /// A closed ball of 2 n^2 triangles.
    void sphere(int n) {
        std::vector<KvGePoint3d> v;
        // Vertex order matters to the indices below: 0 is the north pole, then come n - 1 rings of
        // n vertices, and the south pole is last. For n = 4 that is 1 + 12 + 1 = 14 vertices, with
        // south at 13.
        v.emplace_back(0, 0, 1);
        // The rings run from 1 to n - 1; at 0 and n the sine is zero and a whole ring would
        // collapse into a pole.
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double th = std::numbers::pi * i / n, ph = 2 * std::numbers::pi * j / n;
                v.emplace_back(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph),
                               std::cos(th));
            }
        v.emplace_back(0, 0, -1);
        const int south = int(v.size()) - 1;
        std::vector<int32_t> faces;
        // Rings count from 1 and j wraps, so the last face of a ring closes on its first vertex:
        // with n = 4, at(1, 4) is 1, the same as at(1, 0).
        auto at = [n](int i, int j) { return 1 + (i - 1) * n + (j % n); };
        // Each face is its corner count followed by its indices, counter-clockwise seen from
        // outside the ball.
        for (int j = 0; j < n; ++j)
            faces.insert(faces.end(), {3, 0, at(1, j), at(1, j + 1)});
        // The n - 2 bands give two triangles per cell, which with the two polar fans makes 2n(n -
        // 1): 1,001,112 triangles for n = 708.
        for (int i = 1; i + 1 < n; ++i)
            for (int j = 0; j < n; ++j)
                faces.insert(faces.end(), {3, at(i, j), at(i + 1, j), at(i + 1, j + 1), 3, at(i, j),
                                           at(i + 1, j + 1), at(i, j + 1)});
        // The ring vertices are taken in the opposite order to the north fan, since this fan is
        // seen from below and must also face outwards.
        for (int j = 0; j < n; ++j)
            faces.insert(faces.end(), {3, south, at(n - 1, j + 1), at(n - 1, j)});
        KvLmEntityPtr e = entity(u"Ball");
        e->setColor(KvLmColorDef(200, 200, 200));
        e->appendShell(int32_t(v.size()), v.data(), int32_t(faces.size()), faces.data());
    }
};

// Built on the first call and kept until the process ends. The frame and drag benchmarks share
// this one scene, so each has to take away the planes it adds.
ViewScene& ball() {
    static ViewScene* s = [] {
        auto* scene = new ViewScene;
        scene->sphere(708); // about 1 M triangles
        scene->makeView();
        return scene;
    }();
    return *s;
}

void frames(benchmark::State& state, bool planes) {
    ViewScene& scene = ball();
    KvLmGsViewPtr v = scene.view->openActiveView();
    v->removeAllCuttingPlanes();
    if (planes) {
        // The three offsets are all below the ball's radius of 1, so each plane really cuts it.
        v->addCuttingPlane(KvGePlane(KvGePoint3d(0.2, 0, 0), KvGeVector3d(1, 0, 0)));
        v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0.3, 0), KvGeVector3d(0, 1, 0)));
        v->addCuttingPlane(KvGePlane(KvGePoint3d(0, 0, 0.1), KvGeVector3d(0, 0, -1)));
        v->setSectionFill(true, 0xff0000ffu);
        v->setSectionFillPattern(true, 2, 0x00ff0000u);
    }
    for (auto _ : state) {
        // Invalidating on each pass marks the device as out of date, so that the repaint has a
        // frame to draw.
        if (KvLmGsDevicePtr d = scene.view->deviceId().openObject(1))
            d->invalidate();
        scene.view->repaintNow();
    }
    v->removeAllCuttingPlanes();
    state.counters["planes"] = planes ? 3 : 0;
}

void BM_PlainFrame1M(benchmark::State& state) {
    frames(state, false);
}
// Wall time is measured, so work done outside the calling thread counts too.
BENCHMARK(BM_PlainFrame1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThreePlanesFilledHatchedFrame1M(benchmark::State& state) {
    frames(state, true);
}
BENCHMARK(BM_ThreePlanesFilledHatchedFrame1M)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The dragger's work per move while it drags a plane's ball (no paint follows).
void BM_CuttingPlaneDragMove(benchmark::State& state) {
    ViewScene& scene = ball();
    KvLmUIBaseView& view = *scene.view;
    for (const KvGeVector3d& n : {KvGeVector3d(1, 0, 0), KvGeVector3d(0, 1, 0)})
        view.addCuttingPlane(n, nullptr);
    view.setCuttingPlaneDraggerActive(true);
    auto* d = dynamic_cast<KvLmUICuttingPlaneDragger*>(view.activeDragger().get());
    view.repaintNow();
    KvGePlane plane;
    // Index 1 is the second plane added above, the one with normal (0, 1, 0); its origin is where
    // the clicks are aimed.
    view.openActiveView()->getCuttingPlane(1, plane);
    double x = 0, y = 0, depth = 0;
    KvLmGsRenderer::worldToDevice(view.activeViewId(), plane.origin(), x, y, depth);
    const int px = int(std::lround(x)), py = int(std::lround(y));
    d->nextpoint(px, py); // chooses the rectangle
    view.repaintNow();
    d->processMouseMove(px, py); // over the ball
    d->nextpoint(px, py);        // begins the drag
    int i = 0;
    for (auto _ : state) {
        // The offset climbs from 0 to 20 pixels and falls back to 1 before k wraps to 0, so
        // consecutive moves always differ by one pixel and the drag never jumps or drifts away.
        const int k = i++ % 40;
        benchmark::DoNotOptimize(d->processMouseMove(px, py + (k < 20 ? k : 40 - k)));
    }
    // The drag is ended before the planes and the dragger it works on are removed.
    d->processMouseRelease(px, py);
    state.counters["dragging"] = d->cuttingState() == 2 || d->cuttingState() == 1;
    view.removeCuttingPlanes();
    view.setCuttingPlaneDraggerActive(false);
}
BENCHMARK(BM_CuttingPlaneDragMove)->Unit(benchmark::kMicrosecond);

/// 100,000 unit cubes on a grid as binary STL.
const std::string& cubesFile() {
    // The path doubles as the flag that the file has been written, so both STL benchmarks use one
    // file per process.
    static std::string path;
    if (!path.empty())
        return path;
    path = benchTempDir() + "/sectioning-cubes.stl";
    FILE* f = std::fopen(path.c_str(), "wb");
    char header[80] = "cubes";
    std::fwrite(header, 1, 80, f);
    // Rows hold 316 cubes: 316 full rows take 99,856 and the last 144 start a 317th.
    const int side = 316, count = 100000;
    const uint32_t triangles = uint32_t(count) * 12;
    std::fwrite(&triangles, 4, 1, f);
    // Bit 0 of a corner number is x, bit 1 is y and bit 2 is z, so corner 5 is (1, 0, 1). Each
    // quad is listed so that its normal points out of the cube.
    static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<uint8_t> rec(50 * 12);
    for (int c = 0; c < count; ++c) {
        // A pitch of 2 leaves a gap of one unit between unit cubes, so neighbours share no corner
        // and each stays a closed body. Cube 317 starts at (2, 2).
        const float ox = float(2 * (c % side)), oy = float(2 * (c / side));
        float v[8][3];
        for (int k = 0; k < 8; ++k)
            v[k][0] = ox + float(k & 1), v[k][1] = oy + float((k >> 1) & 1),
            v[k][2] = float((k >> 2) & 1);
        uint8_t* p = rec.data();
        for (const auto& q : quads) {
            const int tri[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
            for (const auto& t : tri) {
                // A record is 50 bytes: a normal, left zero here, three corners of 12 bytes from
                // offset 12, and a two-byte attribute field at 48.
                std::memset(p, 0, 12);
                for (int k = 0; k < 3; ++k)
                    std::memcpy(p + 12 + 12 * k, v[t[k]], 12);
                p[48] = p[49] = 0;
                p += 50;
            }
        }
        std::fwrite(rec.data(), 1, rec.size(), f);
    }
    std::fclose(f);
    return path;
}

void BM_ImportCubes100k(benchmark::State& state) {
    const std::string& path = cubesFile();
    for (auto _ : state) {
        KvLmStlImportParams params;
        params.setFilePath(KvString::fromUtf8(path));
        KvLmDatabaseId db = kvLmGetFactory().importFile(params).id;
        // Removing the database is kept out of the measured time, and it stops the imports from
        // piling up in memory.
        state.PauseTiming();
        kvLmGetFactory().removeDatabase(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportCubes100k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(3));

/// The view's check with its progress dialog: the risk and topology tests of every entity.
void BM_GeometryCheckCubes100k(benchmark::State& state) {
    KvLmStlImportParams params;
    params.setFilePath(KvString::fromUtf8(cubesFile()));
    // The import happens before the loop, so only the check itself is timed.
    ViewScene scene(kvLmGetFactory().importFile(params).id);
    scene.makeView();
    const KvLmRegAppId app = scene.view->appRegAppId();
    for (auto _ : state) {
        scene.view->checkSectionFillGeometry();
        state.PauseTiming();
        scene.model.openObject(1)->removeUserData(app); // the marker, so the next run checks
        state.ResumeTiming();
    }
    state.counters["triangles"] = 1.2e6;
}
BENCHMARK(BM_GeometryCheckCubes100k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchIterations(3));

} // namespace

int main(int argc, char** argv) {
    // The geometry check's question is answered Yes, its notices Ok.
    YesPrompts yes;
    return runOffscreenBenchmarks(argc, argv, {.prompts = &yes});
}
