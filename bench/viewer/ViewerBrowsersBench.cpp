// The model browsers on 100,000 entities: filling the scene explorer and expanding the model,
// filling the hierarchy explorer and expanding its largest node, revealing one picked entity,
// beside a plain QTreeWidget given as many captioned items. Offscreen, without a view. Each fill
// also reports the heap it keeps (items, records and the explorer's maps; glibc's counters).
#include "../BenchProcessMemory.h"
#include "../BenchSmoke.h"
#include "ViewerBench.h"
#include "ViewerBenchView.h"

#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QTreeWidget>

#include <memory>

namespace {

constexpr int kEntities = 100000;

/// The tree's items, every level.
int countItems(QTreeWidget& tree) {
    int n = 0;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        stack.push_back(tree.topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        ++n;
        for (int i = 0; i < item->childCount(); ++i)
            stack.push_back(item->child(i));
    }
    return n;
}

/// Reports the heap a fill kept (per iteration, averaged) and the items it made.
void reportHeap(benchmark::State& state, double kept, int items) {
    state.counters["heap_mb"] = benchmark::Counter(kept, benchmark::Counter::kAvgIterations);
    state.counters["items"] = double(items);
}

struct Scene {
    KvLmDatabaseId db;
    KvLmModelId model;
    KvLmGsDeviceId device;
    std::vector<KvLmEntityId> entities;
    KvLmMHBTreeNodePtr group;
};

Scene& scene() {
    static Scene s = [] {
        Scene s;
        KvLmDatabasePtr db = benchNewDatabase(s.db);
        benchAddNumberedModel(db, s.model, kEntities, &s.entities);
        benchAddDeviceView(db, s.model, s.device);
        using B = KvLmMHBTreeBuilder;
        KvLmMHBTreeNodePtr top = B::createNode(0, u"file");
        s.group = B::createNode(1, u"Model", {top.get()});
        s.group->setModelId(s.model);
        for (int i = 0; i < kEntities; ++i)
            B::createNode(4, KvString::format(u"e%d", i), {s.group.get()})
                ->addEntity(s.entities[size_t(i)]);
        B::setTree(B::createStorage(s.db, u"Tree"), top);
        return s;
    }();
    return s;
}

std::unique_ptr<KvLmUIBaseView> makeView() {
    return benchMakeView(scene().model, scene().device, BenchViewRecords(), KvString(u"bench"));
}

void BM_PlainTreeWidget(benchmark::State& state) {
    double kept = 0;
    int items = 0;
    for (auto _ : state) {
        const double before = benchHeapInUseMb();
        QTreeWidget tree;
        auto* top = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Model")});
        for (int i = 0; i < kEntities; ++i)
            new QTreeWidgetItem(top, QStringList{QStringLiteral("Entity<e%1>").arg(i)});
        top->setExpanded(true);
        benchmark::DoNotOptimize(top);
        kept += benchHeapInUseMb() - before;
        state.PauseTiming(); // the count is no part of the fill
        items = countItems(tree);
        state.ResumeTiming();
    }
    reportHeap(state, kept, items);
}
BENCHMARK(BM_PlainTreeWidget)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

/// Fills an explorer of the scene in a host widget and expands the node `expand` opens (and
/// returns), timed with the heap the fill keeps; a hierarchy explorer is cleared again in the
/// timing, as a refill does.
template <class Explorer, class Expand>
void fillAndExpand(benchmark::State& state, Expand expand, bool clear) {
    scene();
    auto view = makeView();
    double kept = 0;
    int items = 0;
    for (auto _ : state) {
        const double before = benchHeapInUseMb();
        QWidget host;
        auto* explorer = new Explorer(&host);
        explorer->setView(view.get());
        explorer->fillFromDatabase(scene().db);
        benchmark::DoNotOptimize(expand(*explorer)->childCount());
        kept += benchHeapInUseMb() - before;
        state.PauseTiming(); // the count is no part of the fill
        items = countItems(*explorer);
        state.ResumeTiming();
        if (clear)
            explorer->clearExplorer();
    }
    reportHeap(state, kept, items);
}

void BM_SceneExplorerFillAndExpandModel(benchmark::State& state) {
    fillAndExpand<KvLmUIOrreryObjectExplorer>(
        state,
        [](KvLmUIOrreryObjectExplorer& e) {
            e.modelsFolderItem()->setExpanded(true);
            e.modelsFolderItem()->child(0)->setExpanded(true);
            return e.modelsFolderItem()->child(0);
        },
        false);
}
BENCHMARK(BM_SceneExplorerFillAndExpandModel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));

void BM_HierarchyExplorerFillAndExpandLargest(benchmark::State& state) {
    fillAndExpand<KvLmUIMHBObjectTreeExplorer>(
        state,
        [](KvLmUIMHBObjectTreeExplorer& e) {
            QTreeWidgetItem* model = e.topLevelItem(0)->child(0);
            model->setExpanded(true);
            return model;
        },
        true);
}
BENCHMARK(BM_HierarchyExplorerFillAndExpandLargest)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));

void BM_HierarchyRevealOnePick(benchmark::State& state) {
    scene();
    auto view = makeView();
    QWidget host;
    auto* explorer = new KvLmUIMHBObjectTreeExplorer(&host);
    explorer->setView(view.get());
    explorer->fillFromDatabase(scene().db);
    explorer->topLevelItem(0)->child(0)->setExpanded(true);
    int i = 0;
    for (auto _ : state) {
        KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
        set->append(scene().entities[size_t((i++ * 7919) % kEntities)]);
        explorer->selectSl(set, false, true, scene().model);
    }
    explorer->clearExplorer();
}
BENCHMARK(BM_HierarchyRevealOnePick)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(20));

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
