// The Options dialog and the background grid, offscreen: opening the dialog (four pages from the
// records, the highlight style list of a database with 100 styles), "Apply" on an unchanged
// dialog, and a grid at the page's extreme counts (999 x 999 cells, minor grid 10 x 10) drawn
// at 1280 x 800 beside the same device drawing 2 x 999 plain polylines of the same extent.
#include "../BenchProcessMemory.h"
#include "ViewerBench.h"

#include <ViewerOptions/KvLmUICommonParamsDlg.h>
#include <ViewerOptions/KvLmUIOptionsView.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <benchmark/benchmark.h>

#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 800;

// A view of a database with 100 highlight styles.
class StylesView : public KvLmUIOptionsView {
public:
    // The style names run from "Style 0" to "Style 99". The active one is looked up by name while
    // the database is still held open here, so a renamed pattern in the loop has to be matched in
    // the lookup.
    StylesView() {
        KvLmDatabasePtr db = benchNewDatabase(m_db);
        for (int i = 0; i < 100; ++i)
            db->createHighlightStyle(toKvString(QStringLiteral("Style %1").arg(i)),
                                     KvLmHighlightStyleId());
        m_active = db->findHighlightStyle(u"Style 50");
    }
    // The view owns its database through the id alone. The benchmarks declare the view before the
    // dialog, so the dialog is destroyed first and never outlives the styles it lists.
    ~StylesView() override { kvLmGetFactory().removeDatabase(m_db); }
    const KvLmDatabaseId& databaseId() const override { return m_db; }
    KvLmHighlightStyleId activeHighlightStyle() const override { return m_active; }
    void setHighlightStyle(const KvLmHighlightStyleId& s) override { m_active = s; }
    // Returns at once without opening anything or writing to the out parameter, so no modal dialog
    // can stall an unattended run.
    bool showHighlightStylesDialog(const KvLmHighlightStyleId&, bool,
                                   KvLmHighlightStyleId*) override {
        return false;
    }
    void scheduleRepaint() override {}

private:
    KvLmDatabaseId m_db;
    KvLmHighlightStyleId m_active;
};

struct Records {
    PerformanceParams performance;
    GridParams grid;
    AppearanceParams appearance;
    GeneralParams general;
    Records() {
        initPerformanceParams(performance);
        initGridParams(grid);
        initAppearanceParams(appearance);
        initGeneralParams(general);
    }
};

// Counts keys, not values: writing a new value under an existing key leaves the result the same.
int storedKeys() {
    return int(openViewerSettings()->allKeys().size());
}

void BM_OpenOptionsDialog(benchmark::State& state) {
    StylesView view;
    Records r;
    for (auto _ : state) {
        // Built and destroyed inside the loop, so the time covers the teardown as well as the
        // opening.
        KvLmUICommonParamsDlg dialog(r.performance, r.grid, r.appearance, r.general, nullptr, &view,
                                     nullptr);
        benchmark::DoNotOptimize(dialog.appearancePage());
    }
}
BENCHMARK(BM_OpenOptionsDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyUnchanged(benchmark::State& state) {
    StylesView view;
    Records r;
    KvLmUICommonParamsDlg dialog(r.performance, r.grid, r.appearance, r.general, nullptr, &view,
                                 nullptr);
    // Visits all four rows before the timing and ends on row 0, so the clicks are timed with the
    // first page current.
    for (int row : {1, 2, 3, 0})
        dialog.pageList()->setCurrentRow(row);
    // One total for the four pages over all iterations, not a figure per click.
    int emitted = 0;
    QObject::connect(
        dialog.generalPage(), &KvLmUIGeneralParamsPage::okBtnSg, [&] { ++emitted; });
    QObject::connect(
        dialog.appearancePage(), &KvLmUIAppearanceParamsPage::okSg, [&] { ++emitted; });
    QObject::connect(
        dialog.performancePage(), &KvLmUIPerformanceParamsPage::okBtnDownSg, [&] { ++emitted; });
    QObject::connect(dialog.gridPage(), &KvLmUIGridParamsPage::okBtnSg, [&] { ++emitted; });
    // Read after the dialog is built and its pages visited, so keys stored by those steps stay out
    // of the difference.
    const int keys = storedKeys();
    for (auto _ : state)
        dialog.applyButton()->click();
    state.counters["signals"] = emitted;
    state.counters["keys_written"] = storedKeys() - keys;
}
BENCHMARK(BM_ApplyUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A device at 1280 x 800 showing a 20 x 20 field around the origin.
struct GridScene {
    KvLmDatabaseId db;
    KvLmGsDeviceId device;
    KvLmModelId model;
    GridScene() {
        KvLmDatabasePtr d = benchNewDatabase(db);
        model = d->createModel(u"$Grid");
        const KvLmGsViewId view = benchAddDeviceView(d, model, device, u"Window_1", u"View_1");
        KvLmGsDevicePtr dev = device.openObject(1);
        dev->setupWindow(0, KvLmGsRect{0, kWidth, kHeight, 0}, 0);
        dev->setBackgroundColor(0x00FFFFFF);
        dev->setActiveView(view);
        KvLmGsViewPtr v = view.openObject(1);
        // The camera looks down z at the origin with y up. The 32 x 20 field has the 1.6 ratio of
        // 1280 x 800, which gives 40 pixels per unit: a 20 x 20 extent fills the full height and
        // the middle 800 columns.
        v->setView(KvGePoint3d(0, 0, 10), KvGePoint3d(0, 0, 0), KvGeVector3d(0, 1, 0), 32.0, 20.0,
                   0);
        v->setRenderMode(0);
    }
    ~GridScene() { kvLmGetFactory().removeDatabase(db); }
    KvLmEntityPtr entity() {
        KvLmModelPtr m = model.openObject(1);
        // Empties the model first, so a scene shows just the entity returned last.
        m->removeAllEntities();
        KvLmEntityPtr e = m->appendEntity(u"GRID").openObject(1);
        e->setColor(KvLmColorDef(194, 194, 255));
        return e;
    }
    void frame() {
        // A fresh image for each frame, so its setup and release are part of the frame time.
        KvLmGsImage img;
        device.openObject(0)->renderToImage(kWidth, kHeight, img);
        benchmark::DoNotOptimize(img.bits());
    }
};

void BM_GridExtremeCounts(benchmark::State& state) {
    GridScene scene;
    const int32_t count = int32_t(state.range(0));
    // Count 10 gives a step of 1 unit, or 40 pixels; count 999 gives about 0.01 units, or 0.4
    // pixels, so neighbouring lines then share pixels.
    const double step = 10.0 / count; // the same 20 x 20 extent for every count
    KvLmEntityPtr e = scene.entity();
    const KvLmGeometryDataId id = e->appendGrid(KvGePoint3d(), KvGePoint3d(step, 0, 0),
                                                KvGePoint3d(0, step, 0), count, count, 0);
    id.openAsGrid()->setMinor(true, KvLmColorDef(230, 230, 255), 10, 10);
    // An untimed first frame, drawn before the memory is read, keeps one-time allocations out of
    // both the time and the growth.
    scene.frame();
    const long before = benchStatusKb("VmRSS:");
    for (auto _ : state)
        scene.frame();
    // Growth over the whole run, not per frame; it can be negative when the process gives memory
    // back.
    state.counters["rss_growth_kb"] = double(benchStatusKb("VmRSS:") - before);
}
BENCHMARK(BM_GridExtremeCounts)->Arg(10)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainPolylines2x999(benchmark::State& state) {
    GridScene scene;
    KvLmEntityPtr e = scene.entity();
    for (int i = 0; i < 999; ++i) {
        // 999 lines leave 998 gaps, hence the divisor: i = 0 gives -10, i = 499 gives 0 and i =
        // 998 gives exactly 10.
        const double t = -10.0 + 20.0 * i / 998;
        const KvGePoint3d a[2] = {KvGePoint3d(t, -10, 0), KvGePoint3d(t, 10, 0)};
        const KvGePoint3d b[2] = {KvGePoint3d(-10, t, 0), KvGePoint3d(10, t, 0)};
        // Each pass adds one line parallel to y and one parallel to x, 1998 separate polylines in
        // a single entity.
        e->appendPolyline(2, a);
        e->appendPolyline(2, b);
    }
    scene.frame();
    for (auto _ : state)
        scene.frame();
}
BENCHMARK(BM_PlainPolylines2x999)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The key count above reads the viewer's settings store, so this program asks for scratch
    // settings.
    return runOffscreenBenchmarks(argc, argv, {.scratchSettings = true});
}
