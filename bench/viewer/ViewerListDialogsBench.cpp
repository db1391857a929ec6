// The per-item list dialogs of a shell of 100,000 faces (50,451 vertices), opened from the shell
// page's "..." buttons: the time from the answered count question to the dialog ready to run
// (its rows built), the heap its rows and records hold while it runs, what is left when it has
// closed, and how far a second open and close raises the peak resident size that the first one
// set. Offscreen; the count question is answered OK, the events the dialog's loop would handle
// first are handled, the dialog is shown (its shown rows get their editors: the show counter),
// and it is closed.
#include "../BenchProcessMemory.h"
#include "../BenchSmoke.h"
#include "../BigSnapGeometry.h"
#include "ViewerBench.h"
#include "ViewerBenchPanel.h"

#include <LM_Orrery/LM_Orrery.h>

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Answers the count question OK (noting when) and, when a dialog is about to run, notes the
// time, its rows and the heap in use, then closes it.
class TimingPrompts : public KvLmUIPrompts {
public:
    QMessageBox::StandardButton showMessage(const Message&) override {
        asked = Clock::now();
        return QMessageBox::Ok;
    }
    int execDialog(QDialog& d) override {
        built = Clock::now();
        // What the dialog's own event loop would handle first.
        QCoreApplication::sendPostedEvents();
        d.show();
        QCoreApplication::processEvents();
        shown = Clock::now();
        heapWhileOpen = benchHeapInUse();
        d.hide();
        const QTreeWidget* t = d.findChild<QTreeWidget*>();
        rows = t ? t->topLevelItemCount() : 0;
        return QDialog::Rejected;
    }
    Clock::time_point asked, built, shown;
    size_t heapWhileOpen = 0;
    int rows = 0;
};

TimingPrompts& prompts() {
    static TimingPrompts p;
    return p;
}

struct Scene {
    KvLmDatabaseId db;
    KvLmGeometryDataId shell, small;
};

// A grid of rows by cols vertices, 2 (rows - 1) (cols - 1) triangles, with an entry of each
// per-item list stored.
KvLmGeometryDataId grid(KvLmEntity& e, const KvLmLayerId& layer, const KvLmMaterialId& material,
                        int rows, int cols) {
    const KvLmGeometryDataId id = appendGridShell(e, rows, cols);
    KvLmShellDataPtr sh = id.openAsShell();
    sh->setFaceColors({0}, {KvLmColorDef(1, 2, 3)});
    sh->setFaceLayers({0}, {KvLmLayerDef(layer)});
    sh->setFaceNormals({0}, {KvGeVector3d(0, 0, 1)});
    sh->setFaceVisibilities({0}, {KvLmVisibilityDef(false)});
    sh->setFaceMaterials({0}, {KvLmMaterialDef(material)});
    sh->setFaceMappers({0}, {KvLmMapperDef()});
    sh->setFaceTransparencies({0}, {KvLmTransparencyDef(0.5)});
    sh->setFaceFillOrigins({0}, {KvGePoint3d(1, 1, 0)});
    sh->setFaceFillDirections({0}, {KvGeVector3d(1, 0, 0)});
    sh->setEdgeColors({0}, {KvLmColorDef(1, 2, 3)});
    sh->setEdgeLayers({0}, {KvLmLayerDef(layer)});
    sh->setEdgeLinetypes({0}, {KvLmLinetypeDef::predefined(2)});
    sh->setEdgeVisibilities({0}, {KvLmVisibilityDef(false)});
    sh->setVertexColors({0}, {KvLmRGBColorDef(1, 2, 3)});
    sh->setVertexNormals({0}, {KvGeVector3d(0, 0, 1)});
    sh->setVertexMappingCoords({0}, {KvGePoint3d(0.5, 0.5, 0)});
    return id;
}

// 251 by 201 vertices: 100,000 faces (31 by 26 in the smoke run: 1,500 faces, 806 vertices,
// still past the count question); the small shell of 8 faces warms fonts and styles.
Scene& scene() {
    static Scene s = [] {
        Scene s;
        KvLmDatabasePtr db = benchNewDatabase(s.db);
        KvLmModelPtr m = db->createModel(u"Lists").openObject(1);
        KvLmEntityPtr e = m->appendEntity(u"Shell").openObject(1);
        const KvLmLayerId layer = db->createLayer(u"Layer A");
        const KvLmMaterialId material = db->createMaterial(u"Steel");
        s.shell = grid(*e, layer, material, int(benchSize(251, 31)), int(benchSize(201, 26)));
        s.small = grid(*e, layer, material, 3, 3);
        return s;
    }();
    return s;
}

QPushButton* findButton(QTreeWidget* tree, QTreeWidgetItem* item, const QString& caption) {
    const int n = item ? item->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* c = item ? item->child(i) : tree->topLevelItem(i);
        if (c->text(0) == caption) {
            QWidget* w = tree->itemWidget(c, 1);
            if (auto* b = qobject_cast<QPushButton*>(w))
                return b;
            if (w)
                if (auto* b = w->findChild<QPushButton*>())
                    return b;
        }
        if (QPushButton* b = findButton(tree, c, caption))
            return b;
    }
    return nullptr;
}

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
}

// Opens and closes the dialog of a shell page's "..." button: the manual time is from the
// answered question to the rows built; the counters tell the close time, the heap the open
// dialog holds, what is left after it closed, and the peak growth of a first and a second open.
void listDialog(benchmark::State& state, const char* caption) {
    auto panel = benchPropertiesPanel(scene().db, true);
    auto click = [&](const KvLmGeometryDataId& id) {
        panel->setKvLmObject(id, KvBrowserItem::kGeometry);
        QPushButton* b = findButton(panel->propertyTree(), nullptr, QString::fromLatin1(caption));
        if (!b)
            return false;
        b->click();
        settle();
        return true;
    };
    if (!click(scene().small)) {
        state.SkipWithError("no such button");
        return;
    }
    panel->setKvLmObject(scene().shell, KvBrowserItem::kGeometry);
    settle();
    const size_t base = benchHeapInUse();
    benchResetPeak();
    const long before = benchStatusKb("VmHWM:");
    long first = 0, second = 0;
    size_t open = 0, left = 0;
    double closeMs = 0.0, showMs = 0.0;
    for (auto _ : state) {
        // Twice: the first and the second open and close.
        for (int k = 0; k < 2; ++k) {
            QPushButton* b =
                findButton(panel->propertyTree(), nullptr, QString::fromLatin1(caption));
            b->click();
            const Clock::time_point closed = Clock::now();
            settle();
            if (k == 0) {
                state.SetIterationTime(
                    std::chrono::duration<double>(prompts().built - prompts().asked).count());
                showMs =
                    std::chrono::duration<double, std::milli>(prompts().shown - prompts().built)
                        .count();
                closeMs =
                    std::chrono::duration<double, std::milli>(closed - prompts().shown).count();
                first = benchStatusKb("VmHWM:");
            } else {
                second = benchStatusKb("VmHWM:");
            }
            open = std::max(open, prompts().heapWhileOpen - base);
            const size_t now = benchHeapInUse();
            left = std::max(left, now > base ? now - base : 0);
        }
    }
    state.counters["rows"] = prompts().rows;
    state.counters["show_ms"] = showMs;
    state.counters["close_ms"] = closeMs;
    state.counters["open_heap_MB"] = double(open) / (1024.0 * 1024.0);
    state.counters["left_after_close_KB"] = double(left) / 1024.0;
    state.counters["first_peak_growth_MB"] = double(first - before) / 1024.0;
    state.counters["second_peak_growth_KB"] = double(second - first);
}

#define KV_LIST_DIALOG_BENCH(Name, caption)                                                        \
    void BM_##Name(benchmark::State& state) {                                                      \
        listDialog(state, caption);                                                                \
    }                                                                                              \
    BENCHMARK(BM_##Name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)

KV_LIST_DIALOG_BENCH(FacesColors100k, "Faces colors");
KV_LIST_DIALOG_BENCH(FacesLayers100k, "Faces layers");
KV_LIST_DIALOG_BENCH(FacesNormals100k, "Faces normals");
KV_LIST_DIALOG_BENCH(FacesTransparencies100k, "Faces transparencies");
KV_LIST_DIALOG_BENCH(Vertices50k, "Vertices");
KV_LIST_DIALOG_BENCH(FacesVisibilities100k, "Faces visibilities");
KV_LIST_DIALOG_BENCH(FacesMaterials100k, "Faces materials");
KV_LIST_DIALOG_BENCH(FacesMappers100k, "Faces mappers");
KV_LIST_DIALOG_BENCH(FacesFillOrigins100k, "Faces fill origins");
KV_LIST_DIALOG_BENCH(FacesFillDirections100k, "Faces fill directions");
// The face list: 400,000 entries.
KV_LIST_DIALOG_BENCH(FaceList100k, "Faces");
// 300,000 edges.
KV_LIST_DIALOG_BENCH(EdgeColors100k, "Edge colors");
KV_LIST_DIALOG_BENCH(EdgeLayers100k, "Edge layers");
KV_LIST_DIALOG_BENCH(EdgeLinetypes100k, "Edge linetypes");
KV_LIST_DIALOG_BENCH(EdgeVisibilities100k, "Edge visibilities");
// 50,451 vertices.
KV_LIST_DIALOG_BENCH(VertexColors100k, "Vertices colors");
KV_LIST_DIALOG_BENCH(VertexNormals100k, "Vertices normals");
KV_LIST_DIALOG_BENCH(MapperCoordinates100k, "Mapper coordinates");

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv, {.prompts = &prompts(), .prepare = [] { scene(); }});
}
