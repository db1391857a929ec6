// The runtime-property editors: the rows of an object with 1,000 members (a quarter of them
// points with three children), the values dialog of a 100,000-value collection with its memory
// while open and after it closed, and the process's memory after 1,000 rebuilds of the tree.
// Yardstick: a plain QTreeWidget given the same rows as text. Offscreen.
#include "../BenchProcessMemory.h"
#include "../BenchSmoke.h"
#include "KvPropsDemo.h"
#include "ViewerBench.h"

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyFactory.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>

#include <BK_Ge/KvGeValueTypes.h>

#include <QDialog>
#include <QMap>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

using namespace KvPropsDemo;

namespace {

BenchClosingPrompts& prompts() {
    static BenchClosingPrompts p;
    return p;
}

/// 1,000 members in four categories: 250 points (children X, Y, Z), 250 doubles, 250 strings,
/// 250 booleans; 1,750 rows in all.
DemoObject& thousandMembers() {
    static DemoObject d = [] {
        DemoObject o;
        o.accessor.reset(new RecordingAccessor());
        static const char16_t* categories[4] = {u"Geometry", u"General", u"Text", u"Flags"};
        for (int i = 0; i < 1000; ++i) {
            const KvString name = KvString::format(u"Member%04d", i);
            const MemberOptions opts{categories[i % 4], float(i)};
            KvSmartPtr<KvRxMember> m;
            KvRxValue v;
            switch (i % 4) {
            case 0:
                m = property(name.c_str(), &KvRxValueType::Desc<KvGePoint3d>::value(), opts,
                             coordinateChildren(name.c_str()));
                v = KvRxValue(KvGePoint3d(i, i + 1, i + 2));
                break;
            case 1:
                m = property(name.c_str(), &KvRxValueType::Desc<double>::value(), opts);
                v = KvRxValue(i * 0.5);
                break;
            case 2:
                m = property(name.c_str(), &KvRxValueType::Desc<KvString>::value(), opts);
                v = KvRxValue(KvString::format(u"text %d", i));
                break;
            default:
                m = property(name.c_str(), &KvRxValueType::Desc<bool>::value(), opts);
                v = KvRxValue(i % 8 == 3);
                break;
            }
            o.accessor->values[m->name()] = v;
            o.members.push_back(m);
        }
        return o;
    }();
    return d;
}

/// The read-only control of one member with its category and weight, as the native properties
/// panel makes it (control null for a member without one).
KvLmUIPropertyRowEntry memberControl(const NativePropertyAccessorPtr& accessor,
                                     const KvSmartPtr<KvRxMember>& m) {
    KvLmUINonCOMPropertyInfo info;
    info.instance = 1;
    info.member = m;
    info.value = accessor->getValue(1, m, nullptr, nullptr);
    KvLmUIPropertyRowEntry row;
    row.control = createPropertyControl(info, true, accessor, row.category, row.weight, nullptr);
    return row;
}

/// The rows as the native properties panel builds them (read-only top level, the tree hidden
/// while it fills, as the panel hides itself).
void buildRows(QTreeWidget& tree, const DemoObject& o) {
    // The recording accessor's log would grow with every build.
    o.accessor->calls.clear();
    o.accessor->instances.clear();
    std::vector<KvLmUIPropertyRowEntry> rows;
    const NativePropertyAccessorPtr accessor(o.accessor);
    for (const KvSmartPtr<KvRxMember>& m : o.members)
        if (KvLmUIPropertyRowEntry row = memberControl(accessor, m); row.control)
            rows.push_back(row);
    sortPropertyRows(rows.begin(), rows.end());
    QMap<QString, QTreeWidgetItem*> items;
    for (const KvLmUIPropertyRowEntry& r : rows)
        if (!items.contains(r.category)) {
            auto* item = new QTreeWidgetItem();
            item->setText(0, r.category);
            items.insert(r.category, item);
            tree.addTopLevelItem(item);
        }
    const bool shown = tree.isVisible();
    tree.hide();
    for (const KvLmUIPropertyRowEntry& r : rows)
        KvLmUIPropertyControlRows::addControlRow(&tree, items.value(r.category), r.control, true,
                                                 nullptr);
    for (QTreeWidgetItem* item : items)
        item->setExpanded(true);
    if (shown)
        tree.show();
}

void clearTree(QTreeWidget& tree) {
    tree.clear();
    // Row-less controls (the points) are kept hidden as children of the tree.
    for (KvLmUINonCOMPropertyControl* c :
         tree.findChildren<KvLmUINonCOMPropertyControl*>(QString(), Qt::FindDirectChildrenOnly))
        delete c;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_ThousandMemberRows(benchmark::State& state) {
    DemoObject& o = thousandMembers();
    QTreeWidget tree;
    tree.setColumnCount(2);
    tree.resize(500, 700);
    tree.show();
    for (auto _ : state) {
        // Built and laid out, as the event loop shows them.
        buildRows(tree, o);
        QCoreApplication::processEvents();
        state.PauseTiming();
        clearTree(tree);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThousandMemberRows)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

// The controls alone, without a tree: the fields of line edits and check boxes are made when a
// control is first shown, so this is the cost of the rows that never come into view.
void BM_ThousandMemberControlsOnly(benchmark::State& state) {
    DemoObject& o = thousandMembers();
    const NativePropertyAccessorPtr accessor(o.accessor);
    std::vector<KvLmUINonCOMPropertyControl*> made;
    for (auto _ : state) {
        o.accessor->calls.clear();
        o.accessor->instances.clear();
        for (const KvSmartPtr<KvRxMember>& m : o.members)
            made.push_back(memberControl(accessor, m).control);
        state.PauseTiming();
        for (KvLmUINonCOMPropertyControl* c : made)
            KvLmUINonCOMPropertyControl::deleteWithSubControls(c);
        made.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThousandMemberControlsOnly)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

// The yardstick: the same 1,750 rows as text in a plain tree.
void BM_PlainTreeSameRowsAsText(benchmark::State& state) {
    QTreeWidget tree;
    tree.setColumnCount(2);
    tree.resize(500, 700);
    tree.show();
    for (auto _ : state) {
        QTreeWidgetItem* categories[4];
        static const char* names[4] = {"Geometry", "General", "Text", "Flags"};
        for (int c = 0; c < 4; ++c) {
            categories[c] = new QTreeWidgetItem();
            categories[c]->setText(0, QString::fromLatin1(names[c]));
            tree.addTopLevelItem(categories[c]);
        }
        for (int i = 0; i < 1000; ++i) {
            QTreeWidgetItem* parent = categories[i % 4];
            if (i % 4 == 0) {
                for (int k = 0; k < 3; ++k) {
                    auto* item = new QTreeWidgetItem(parent);
                    item->setText(0, QStringLiteral("Member%1/%2").arg(i).arg(QChar(u'X' + k)));
                    item->setText(1, QString::number(i + k));
                }
            } else {
                auto* item = new QTreeWidgetItem(parent);
                item->setText(0, QStringLiteral("Member%1").arg(i));
                item->setText(1, QString::number(i * 0.5));
            }
        }
        for (QTreeWidgetItem* c : categories)
            c->setExpanded(true);
        state.PauseTiming();
        tree.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainTreeSameRowsAsText)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

void BM_ValuesDialogHundredThousand(benchmark::State& state) {
    KvSharedPtr<RecordingAccessor> accessor(new RecordingAccessor());
    KvSmartPtr<KvRxMember> c =
        collection(u"Values", &KvRxValueType::Desc<double>::value(), {u"General", 1});
    std::vector<KvRxValue>& values = accessor->collections[c->name()];
    for (int i = 0; i < 100000; ++i)
        values.push_back(KvRxValue(i * 0.25));
    KvLmUINonCOMPropertyInfo info;
    info.instance = 1;
    info.collectionProperty = KvRxCollectionProperty::cast(c.get());
    QString category;
    float weight = 0;
    std::unique_ptr<KvLmUINonCOMPropertyControl> control(createPropertyControl(
        info, true, NativePropertyAccessorPtr(accessor), category, weight, nullptr));
    auto* collectionControl = dynamic_cast<KvLmUINonCOMCollectionPropertyControl*>(control.get());
    if (!collectionControl || !collectionControl->button()) {
        state.SkipWithError("no values button");
        return;
    }
    double before = 0, open = 0, after = 0;
    long rssBefore = 0, rssOpen = 0;
    prompts().onDialog = [&](QDialog&) {
        open = benchHeapInUseMb();
        rssOpen = benchStatusKb("VmRSS:");
    };
    for (auto _ : state) {
        state.PauseTiming();
        before = benchHeapInUseMb();
        rssBefore = benchStatusKb("VmRSS:");
        state.ResumeTiming();
        collectionControl->button()->click();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        after = benchHeapInUseMb();
        state.ResumeTiming();
    }
    prompts().onDialog = nullptr;
    state.counters["open_heap_mb"] = open - before;
    state.counters["open_rss_mb"] = double(rssOpen - rssBefore) / 1024.0;
    state.counters["heap_left_after_close_mb"] = after - before;
}
BENCHMARK(BM_ValuesDialogHundredThousand)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));

void BM_RebuildThousandTimes(benchmark::State& state) {
    DemoObject& o = thousandMembers();
    QTreeWidget tree;
    tree.setColumnCount(2);
    // Warm up: the first trees make what Qt keeps for good (fonts, styles, caches).
    for (int i = 0; i < 20; ++i) {
        buildRows(tree, o);
        clearTree(tree);
    }
    const long before = benchStatusKb("VmRSS:");
    for (auto _ : state)
        for (int64_t i = 0; i < benchSize(1000, 2); ++i) {
            buildRows(tree, o);
            clearTree(tree);
        }
    state.counters["rss_growth_kb"] = double(benchStatusKb("VmRSS:") - before);
}
BENCHMARK(BM_RebuildThousandTimes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv, {.toolkit = false, .prompts = &prompts()});
}
