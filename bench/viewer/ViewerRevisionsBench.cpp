// Revision storages: listing a long history (beside git log on a repository of the same
// shape), differences of big revisions, converting and refreshing a big drawing, and the
// revision tab over the long history (beside a plain tree widget of the same rows).
#include "../BenchProcessMemory.h"
#include "../BenchSmoke.h"
#include "ViewerBench.h"

#include <ViewerShell/Viewer.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmModel.h>

#include <LM_Vh/KvLmVhRepository.h>
#include <ViewerRevisions/KvRevisionController.h>
#include <ViewerRevisions/KvqBranchTree.h>
#include <ViewerRevisions/KvqRevTab.h>
#include <ViewerShellBase/RxSystemServicesImpl.h>

#include <BK_Root/KvRxSystemServices.h>
#include <LM_Orrery/LM_Orrery.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTreeWidget>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {
// (Fewer in the smoke run.)
const int kRevisions = int(benchSize(10000, 200));
// Lines in each drawing of the long history. The drawing also holds its layout record, so it has
// 1,001 objects, and the index arithmetic below takes its remainder over the 1,000 lines alone.
constexpr int kObjects = 1000;
// Lines moved by each revision after the first. The psf storage and the git repository both use
// this number, so a commit weighs the same in the two.
constexpr int kChanged = 10;

KvString k(const std::string& s) {
    return KvString::fromUtf8(s);
}

// A line of /proc/self/status in MB ("VmRSS:", "VmHWM:").
double statusMb(const char* key) {
    return double(benchStatusKb(key)) / 1024.0;
}

// What a piece of work adds to the process's peak resident memory: the peak is reset to the
// current size first.
class PeakScope {
public:
    // The order matters: with the peak brought down first, the base and the later high-water mark
    // start from the same size. The mark belongs to the whole process, so a newer PeakScope resets
    // it for an older one too. Read the older scope before making another.
    PeakScope() {
        benchResetPeak();
        m_base = statusMb("VmRSS:");
    }
    // May be read at any moment of the scope's life. Memory freed again still counts once it has
    // raised the peak, while work that fits into pages already resident can add nothing.
    double addedMb() const { return statusMb("VmHWM:") - m_base; }

private:
    double m_base = 0;
};

KvLmDbDrawing drawing(int objects) {
    KvLmDbDrawing d;
    KvLmDbObjectData model;
    model.handle = KvDbHandle(1);
    model.kind = KvLmDbObjectKind::kLayout;
    model.name = u"Model";
    model.model = true;
    d.objects.push_back(model);
    for (int i = 0; i < objects; ++i) {
        KvLmDbObjectData line;
        // Line handles start at 0x100, clear of the layout's handle 1, so handles stay unique
        // within a drawing. They depend on i alone, so two drawings of the same size give the same
        // line the same handle.
        line.handle = KvDbHandle(0x100 + uint64_t(i));
        line.kind = KvLmDbObjectKind::kLine;
        // Ties the line to its layout by name, so this text has to match the name of the record at
        // index 0.
        line.layout = u"Model";
        line.points = {{double(i % 100), double(i / 100), 0},
                       {double(i % 100) + 0.8, double(i / 100), 0}};
        d.objects.push_back(line);
    }
    return d;
}

// Moves the end point of `count` lines in z, picked by arithmetic and not at random, so that every
// run makes the same edits. The drawing needs at least one line, as the remainder is taken over
// the number of lines.
void change(KvLmDbDrawing& d, int step, int count) {
    for (int c = 0; c < count; ++c) {
        // The 1 + steps over the layout, which is given no points. In a drawing of 1,000 lines,
        // step 1 and c = 2 give 7919 + 209458 = 217377, remainder 377, so index 378. 104729 shares
        // no factor with 1,000 or 100,000, so the picks of one step are all different as long as
        // count does not exceed the lines.
        const size_t i = 1 + size_t((step * 7919 + c * 104729) % (int(d.objects.size()) - 1));
        // The step is the whole part and c the fraction, so with fewer than 1,000 changes a step
        // no two edits write the same height. A line picked again by a later step therefore really
        // differs from its earlier state.
        d.objects[i].points[1].z = step + c * 0.001;
    }
}

// A master line with a feature branch of five commits every 100 commits, merged back.
struct History {
    std::string psf;
    // Empty when the repository could not be made; the git benchmark then skips itself.
    std::string git;
};

// Built on the first call and kept for the process. The benchmarks call it before their timed
// loops, so the cost of writing 10,000 revisions stays out of their times.
const History& history() {
    static const History h = [] {
        History out;
        out.psf = benchTempDir() + "/history.psf";
        out.git = benchTempDir() + "/history-git";
        KvLmVhWriter::init(k(out.psf));
        KvLmVhWriter w(k(out.psf));
        w.setDurable(false);
        // git fast-import stream of the same shape, one file per object.
        std::string stream;
        // The text git stores for one line. It reads points[0] and points[1], so it must not be
        // given the layout record at index 0.
        auto fileLine = [](const KvLmDbObjectData& o) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%g %g %g %g %g %g\n", o.points[0].x, o.points[0].y,
                          o.points[0].z, o.points[1].x, o.points[1].y, o.points[1].z);
            return std::string(buf);
        };
        // Appends one commit to the stream. The first parent becomes "from" and the others
        // "merge"; git then starts from the first parent's tree and replaces just the listed
        // files. Without parents it starts from an empty tree, so the first commit has to list
        // every file.
        auto gitCommit = [&](int mark, const char* branch, const std::vector<int>& parents,
                             const KvLmDbDrawing& d, const std::vector<size_t>& files, int t) {
            stream += "commit refs/heads/" + std::string(branch) +
                      "\nmark :" + std::to_string(mark) + "\ncommitter A <a@example.invalid> " +
                      std::to_string(1700000000 + t) + " +0000\ndata 4\nstep\n";
            if (!parents.empty())
                stream += "from :" + std::to_string(parents[0]) + "\n";
            for (size_t p = 1; p < parents.size(); ++p)
                stream += "merge :" + std::to_string(parents[p]) + "\n";
            for (size_t i : files) {
                const std::string body = fileLine(d.objects[i]);
                // fast-import reads exactly as many bytes as "data" announces, so the size has to
                // come from the finished body, newline included: "0 0 0 0.8 0 0" and its newline
                // make "data 14".
                stream += "M 644 inline o" + std::to_string(i) + "\ndata " +
                          std::to_string(body.size()) + "\n" + body;
            }
        };
        KvLmDbDrawing master = drawing(kObjects);
        std::vector<size_t> all;
        for (size_t i = 1; i < master.objects.size(); ++i)
            all.push_back(i);
        // Repeats the index formula of change(), since that function does not report what it
        // picked. The two must be edited together: kObjects here equals objects.size() - 1 there,
        // and a mismatch would write the wrong files to git.
        auto changedFiles = [&](int step) {
            std::vector<size_t> files;
            for (int c = 0; c < kChanged; ++c)
                files.push_back(1 + size_t((step * 7919 + c * 104729) % kObjects));
            return files;
        };
        KvLmVhDigest head;
        int headMark = 0;
        // Revisions written so far. It serves as the git mark of the newest commit and as the step
        // of the next change, so both histories advance by this one counter.
        int made = 0;
        auto annotate = [&](int t) {
            return KvLmVhCommitAnnotation(u"ann", u"step",
                                          KvTimeStamp::fromMilliseconds(int64_t(t) * 1000));
        };
        head = w.commit({}, annotate(0), master);
        ++made; // before the call: its arguments read the new number
        gitCommit(made, "master", {}, master, all, 0);
        headMark = made;
        // One revision in both histories: the drawing changed and committed on its parents.
        auto commitChange = [&](KvLmDbDrawing& d, const std::vector<KvLmVhDigest>& parents,
                                const char* branch, const std::vector<int>& marks) {
            // Uses the count before it is raised as the step. It is at least 1 here, so the new
            // heights differ from the zero the lines start with.
            change(d, made, kChanged);
            const KvLmVhDigest digest = w.commit(parents, annotate(made), d);
            ++made;
            // made has been raised since the change, so made - 1 is the step that change() used.
            // `marks` must name the same parents as `parents`, in the same order, or the two
            // histories differ in shape.
            gitCommit(made, branch, marks, d, changedFiles(made - 1), made);
            return digest;
        };
        while (made < kRevisions) {
            // A branch takes six revisions, five on the feature and one merge, and is started only
            // if all six still fit. At 50 the feature becomes 51 to 55 and the merge 56; the
            // master line then goes on to 150. The total thus ends at exactly kRevisions.
            if (made % 100 == 50 && made + 6 <= kRevisions) {
                // A copy, so the five feature commits leave the master drawing as it was.
                KvLmDbDrawing feature = master;
                KvLmVhDigest f = head;
                int fMark = headMark;
                for (int s = 0; s < 5; ++s) {
                    f = commitChange(feature, {f}, "feature", {fMark});
                    fMark = made;
                }
                w.setReference(u"feature", f);
                // A merge by its two parents: its content is the master drawing with ten new
                // changes, without the feature's edits. The git commit behaves alike, as it starts
                // from the first parent's tree.
                head = commitChange(master, {head, f}, "master", {headMark, fMark});
                headMark = made;
                continue;
            }
            head = commitChange(master, {head}, "master", {headMark});
            headMark = made;
        }
        w.setReference(u"master", head);
        const std::string importFile = benchTempDir() + "/history.fi";
        // The stream object is a temporary, so the file is flushed and closed at the end of this
        // statement, before git reads it.
        std::ofstream(importFile, std::ios::binary) << stream;
        const std::string cmd = "git init -q " + out.git + " && git -C " + out.git +
                                " fast-import --quiet < " + importFile;
        // Also fails where git is missing. The psf history is complete by then, so the other
        // benchmarks can still use it.
        if (std::system(cmd.c_str()) != 0)
            out.git.clear();
        return out;
    }();
    return h;
}

void BM_ListTenThousandRevisions(benchmark::State& state) {
    const History& h = history();
    size_t records = 0, changes = 0;
    double openMb = 0, listMb = 0;
    for (auto _ : state) {
        KvRevisionController c;
        {
            // The inner block limits this scope to the opening; the listing gets a fresh scope
            // with its own base. Both steps lie inside the timed loop, so the reported time covers
            // opening and listing together.
            PeakScope peak;
            c.openRevisionStorage(k(h.psf), nullptr);
            openMb = peak.addedMb();
        }
        PeakScope peak;
        KvArray<KvString> branches;
        KvArray<RevisionRecord> list;
        c.listRevisions(branches, list);
        listMb = peak.addedMb();
        records = size_t(list.size());
        // Set back in each iteration, so the counter shows the changes of one listing and not
        // their sum over the iterations.
        changes = 0;
        for (const auto& r : list)
            changes += r.changes.size();
    }
    state.counters["records"] = double(records);
    state.counters["changes"] = double(changes);
    // Added to the peak by opening (which lists once itself) and by the listing after it.
    state.counters["openMB"] = openMb;
    state.counters["listMB"] = listMb;
}
BENCHMARK(BM_ListTenThousandRevisions)
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);

// `commits` revisions in a chain, each the head of a branch of its own: revision i carries the
// names of the branches i to commits - 1, commits (commits + 1) / 2 names in all.
const std::string& branchChain(int commits) {
    static std::map<int, std::string> s_paths;
    // An empty entry means that this length has not been built yet. References into a std::map
    // survive later insertions, so a path returned for 500 stays valid when 1,000 and 2,000 are
    // added.
    std::string& path = s_paths[commits];
    if (!path.empty())
        return path;
    path = benchTempDir() + "/chain" + std::to_string(commits) + ".psf";
    KvLmVhWriter::init(k(path));
    KvLmVhWriter w(k(path));
    w.setDurable(false);
    KvLmDbDrawing d = drawing(1);
    std::vector<KvLmVhDigest> parents;
    for (int i = 0; i < commits; ++i) {
        // Makes each revision's drawing differ from its parent's: the line's end rises by one unit
        // a commit.
        d.objects[1].points[1].z = i;
        const KvLmVhDigest digest = w.commit(
            parents, KvLmVhCommitAnnotation(u"ann", u"step", KvTimeStamp::fromMilliseconds(i)), d);
        char name[16];
        // Zero padding keeps the names in commit order when sorted as text, up to 99,999 branches.
        std::snprintf(name, sizeof name, "b%05d", i);
        w.setReference(k(name), digest);
        // The next revision gets this one as its single parent; the list is empty only for the
        // first.
        parents = {digest};
    }
    return path;
}

// The list opened and read as kvrev list does; the names listed a second should stay the same
// as the chain doubles (the names grow with its square).
void BM_ListAChainOfBranches(benchmark::State& state) {
    const std::string& path = branchChain(int(state.range(0)));
    size_t names = 0;
    for (auto _ : state) {
        KvRevisionController c;
        c.openRevisionStorage(k(path), nullptr);
        KvArray<KvString> branches;
        KvArray<RevisionRecord> list;
        c.listRevisions(branches, list);
        // Counted anew in each iteration, which the rate below relies on. A chain of 500 gives
        // 125,250 names, 1,000 gives 500,500 and 2,000 gives 2,001,000.
        names = 0;
        for (const auto& r : list)
            names += size_t(r.branches.size());
    }
    state.counters["names"] = double(names);
    // The library divides a rate counter by the measured time, so the names of one listing are
    // multiplied by the iterations first. Opening the storage is part of that time.
    state.counters["namesPerSecond"] =
        benchmark::Counter(double(names) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListAChainOfBranches)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_GitLogYardstick(benchmark::State& state) {
    const History& h = history();
    if (h.git.empty()) {
        state.SkipWithError("git is not installed");
        return;
    }
    // --name-status makes git work out the changed files as well, since the listing it is compared
    // with also carries the changes of each revision.
    const std::string cmd = "git -C " + h.git + " log --all --name-status > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("git log failed");
}
BENCHMARK(BM_GitLogYardstick)->Iterations(benchIterations(2))->Unit(benchmark::kMillisecond);

// Two revisions of 100,000 objects with 1,000 of them changed.
struct Big {
    std::string psf;
    // A chain in the order older, refreshed, newer: 100 lines change in the first step and 1,000
    // in the second.
    KvLmVhDigest older, newer, refreshed;
};

const Big& big() {
    static const Big b = [] {
        Big out;
        out.psf = benchTempDir() + "/big.psf";
        KvLmVhWriter::init(k(out.psf));
        KvLmVhWriter w(k(out.psf));
        w.setDurable(false);
        KvLmDbDrawing d = drawing(100000);
        const KvLmVhCommitAnnotation a(u"ann", u"big", KvTimeStamp::fromMilliseconds(1000));
        out.older = w.commit({}, a, d);
        change(d, 1, 100);
        out.refreshed = w.commit({out.older}, a, d);
        // Step 2 picks none of the lines of step 1, so older and newer differ in 1,100 lines.
        change(d, 2, 1000);
        out.newer = w.commit({out.refreshed}, a, d);
        w.setReference(u"master", out.newer);
        w.setReference(u"old", out.older);
        return out;
    }();
    return b;
}

void BM_DifferenceOfTwoBigRevisions(benchmark::State& state) {
    const Big& b = big();
    KvRevisionController c;
    // Opened outside the loop, so only the comparison is timed.
    c.openRevisionStorage(k(b.psf), nullptr);
    size_t n = 0;
    for (auto _ : state) {
        std::map<KvDbHandle, KvLmVhRevisionControl::ChangeType> changes;
        KvLmVhRevisionControl::getRevisionDifference(c.database().get(), b.newer, b.older, changes);
        n = changes.size();
    }
    state.counters["changed"] = double(n);
}
BENCHMARK(BM_DifferenceOfTwoBigRevisions)->Unit(benchmark::kMillisecond);

void BM_ConvertABigDrawing(benchmark::State& state) {
    const Big& b = big();
    double openMb = 0, sceneMb = 0, entities = 0;
    for (auto _ : state) {
        // Creating the viewer and opening the storage are left out of the time; the conversion
        // alone is to be measured.
        state.PauseTiming();
        Viewer viewer;
        viewer.setFactory(kvLmGetFactory());
        {
            PeakScope peak;
            viewer.openRevisionStorage(k(b.psf), nullptr);
            openMb = peak.addedMb();
        }
        state.ResumeTiming();
        PeakScope peak;
        KvString message;
        // Zero means success. Otherwise the message filled in by the call becomes the benchmark's
        // error.
        if (viewer.convertRevision(viewer, nullptr, &message) != 0)
            state.SkipWithError(message.toUtf8().c_str());
        state.PauseTiming();
        sceneMb = peak.addedMb();
        entities = 0;
        if (KvLmDatabasePtr scene = viewer.currentDatabaseId().openObject(0))
            for (auto it = scene->getModelsIterator(); !it.done(); it.step())
                if (KvLmModelPtr m = it.current().openObject(0))
                    entities += double(m->numEntities());
        // The pointer `scene` ended with the if statement above, so this function no longer holds
        // the database open when it is removed. Removing it in each iteration keeps one scene from
        // adding to the memory of the next.
        viewer.factory().removeDatabase(viewer.currentDatabaseId());
        state.ResumeTiming();
    }
    state.counters["openMB"] = openMb;
    state.counters["sceneMB"] = sceneMb;
    state.counters["entities"] = entities;
}
BENCHMARK(BM_ConvertABigDrawing)->Iterations(benchIterations(2))->Unit(benchmark::kMillisecond);

// Opening the 10,000-revision storage and showing its newest revision (1,000 objects): what
// the revision side adds, beside what the scene adds.
void BM_OpenAndShowTheNewestOfALongHistory(benchmark::State& state) {
    const History& h = history();
    double openMb = 0, sceneMb = 0;
    for (auto _ : state) {
        Viewer viewer;
        viewer.setFactory(kvLmGetFactory());
        {
            // Unlike in the conversion benchmark, the timer runs through the opening too: the time
            // is that from a new viewer to a converted scene.
            PeakScope peak;
            viewer.openRevisionStorage(k(h.psf), nullptr);
            openMb = peak.addedMb();
        }
        PeakScope peak;
        KvString message;
        if (viewer.convertRevision(viewer, nullptr, &message) != 0)
            state.SkipWithError(message.toUtf8().c_str());
        sceneMb = peak.addedMb();
        viewer.factory().removeDatabase(viewer.currentDatabaseId());
    }
    state.counters["openMB"] = openMb;
    state.counters["sceneMB"] = sceneMb;
}
BENCHMARK(BM_OpenAndShowTheNewestOfALongHistory)
    ->Iterations(benchIterations(2))
    ->Unit(benchmark::kMillisecond);

void BM_RefreshAfterASwitchOfAHundredObjects(benchmark::State& state) {
    const Big& b = big();
    Viewer viewer;
    viewer.setFactory(kvLmGetFactory());
    viewer.openRevisionStorage(k(b.psf), nullptr);
    KvArray<KvString> branches;
    KvArray<RevisionRecord> records;
    viewer.listRevisions(branches, records);
    RevisionRecord first, second;
    // Switching takes a whole record, while big() keeps digests, so the records are looked up in
    // the list.
    for (const auto& r : records) {
        if (r.digest == b.older)
            first = r;
        if (r.digest == b.refreshed)
            second = r;
    }
    // Converted at the first of the two revisions that differ in 100 objects.
    viewer.switchToRevision(first);
    KvString message;
    viewer.convertRevision(viewer, nullptr, &message);
    // The scene starts at `first`, so the first timed switch must go to `second`. From then on the
    // direction alternates and each iteration has 100 changed objects to refresh.
    bool flip = false;
    double switchMs = 0, refreshMs = 0;
    for (auto _ : state) {
        // Between the two revisions that differ in 100 objects, both ways.
        const auto t0 = std::chrono::steady_clock::now();
        viewer.switchToRevision(flip ? first : second);
        const auto t1 = std::chrono::steady_clock::now();
        viewer.updateDevices();
        const auto t2 = std::chrono::steady_clock::now();
        switchMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        refreshMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        flip = !flip;
    }
    // The times were summed over all iterations, so these are means for one switch and one
    // refresh.
    state.counters["switchMs"] = switchMs / double(state.iterations());
    state.counters["refreshMs"] = refreshMs / double(state.iterations());
    viewer.factory().removeDatabase(viewer.currentDatabaseId());
}
BENCHMARK(BM_RefreshAfterASwitchOfAHundredObjects)
    ->Iterations(benchIterations(4))
    ->Unit(benchmark::kMillisecond);

// The listed records of the long history, handed to the tab without reading the storage.
class ListedController : public KvRevisionController {
public:
    // Reads the storage once through an ordinary controller, which ends with the constructor.
    // Everything the tab is to be shown has to be copied out here.
    ListedController() {
        const History& h = history();
        KvRevisionController c;
        c.openRevisionStorage(k(h.psf), nullptr);
        c.listRevisions(m_branches, m_records);
        m_database = c.database();
        m_shown = c.shownDigest();
    }
    // The branch name history() gives to its newest revision.
    KvString localBranch() const override { return KvString(u"master"); }
    KvLmVhDigest shownDigest() const override { return m_shown; }
    // Replaces the caller's lists with copies of the kept ones, so filling the tab is measured
    // without the cost of reading the history.
    void listRevisions(KvArray<KvString>& branches, KvArray<RevisionRecord>& records) override {
        branches = m_branches;
        records = m_records;
    }
    const KvArray<RevisionRecord>& records() const { return m_records; }

private:
    KvArray<KvString> m_branches;
    KvArray<RevisionRecord> m_records;
    KvLmVhDigest m_shown;
};

// One instance for the tab and the plain tree, so both show the same records. It is first made
// before a timed loop.
ListedController& listed() {
    static ListedController s_controller;
    return s_controller;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Repaints every screen of rows from the first to the last; the slowest and the mean.
// Repaints the tree screen by screen from the first row to the last; the first screen's time
// apart, the slowest and the mean of the others. `after` runs after each screen.
void scrollThrough(QTreeWidget& tree, double& slowestMs, double& meanMs,
                   const std::function<void()>& after = {}, double* firstMs = nullptr) {
    QScrollBar* bar = tree.verticalScrollBar();
    slowestMs = 0;
    double total = 0;
    int screens = 0;
    // The clamp makes the last step land exactly on the maximum, where the loop ends: a range of 0
    // to 25 with a page of 10 visits 0, 10, 20 and 25. With nothing to scroll it paints one
    // screen. A longer range needs a page step above zero.
    for (int v = bar->minimum();; v = std::min(v + bar->pageStep(), bar->maximum())) {
        bar->setValue(v);
        const auto t0 = std::chrono::steady_clock::now();
        // repaint() paints before it returns, where update() would just queue the work and leave
        // nothing to time. The scroll bar is moved before the clock starts.
        tree.viewport()->repaint();
        const double ms = msSince(t0);
        if (after)
            after();
        if (v == bar->minimum() && firstMs)
            *firstMs = ms;
        // The first screen counts here and in the total as well; firstMs, if given, receives it
        // separately.
        slowestMs = std::max(slowestMs, ms);
        total += ms;
        ++screens;
        if (v == bar->maximum())
            break;
    }
    meanMs = screens ? total / screens : 0;
}

void BM_RevisionTabOfTenThousandRevisions(benchmark::State& state) {
    ListedController& controller = listed();
    double fillMs = 0, graphMb = 0, addedMb = 0, slowestMs = 0, meanMs = 0, firstMs = 0;
    for (auto _ : state) {
        KvqRevTab tab;
        tab.resize(700, 900);
        tab.show();
        // Lets the empty tab appear before the measurement, so the fill is not charged with
        // showing the window.
        QCoreApplication::processEvents();
        PeakScope peak;
        const auto t0 = std::chrono::steady_clock::now();
        tab.setRevisionController(&controller);
        fillMs = msSince(t0);
        // Has to be read before the scrolling scope is made, as that one resets the peak.
        addedMb = peak.addedMb();
        // What painting the graph's slices takes beyond the filled tab: the tree keeps no
        // image of the graph, so this is the memory its images take at the most.
        QCoreApplication::processEvents();
        PeakScope scrolling;
        scrollThrough(*tab.tree(), slowestMs, meanMs, {}, &firstMs);
        graphMb = scrolling.addedMb();
        // The controller outlives the tab, so it is detached before the tab is destroyed.
        tab.setRevisionController(nullptr);
    }
    state.counters["rows"] = double(controller.records().size());
    state.counters["fillMs"] = fillMs;
    state.counters["graphMB"] = graphMb;
    state.counters["addedMB"] = addedMb;
    state.counters["screenMaxMs"] = slowestMs;
    state.counters["screenMeanMs"] = meanMs;
    state.counters["firstScreenMs"] = firstMs;
}
BENCHMARK(BM_RevisionTabOfTenThousandRevisions)->Iterations(1)->Unit(benchmark::kMillisecond);

// Yardstick: a plain tree widget with the same rows of text.
void BM_PlainTreeWidgetYardstick(benchmark::State& state) {
    ListedController& controller = listed();
    double fillMs = 0, slowestMs = 0, meanMs = 0;
    for (auto _ : state) {
        QTreeWidget tree;
        tree.resize(700, 900);
        tree.show();
        QCoreApplication::processEvents();
        // The clock covers making the items as well as adding them, as the tab's fill includes
        // building its rows.
        const auto t0 = std::chrono::steady_clock::now();
        tree.setColumnCount(4);
        QList<QTreeWidgetItem*> rows;
        for (const RevisionRecord& r : controller.records())
            rows.append(new QTreeWidgetItem(
                QStringList{QString(), QString::fromStdU16String(r.description.str()),
                            QString::fromStdU16String(r.author.str()),
                            QString::fromStdU16String(r.date.str())}));
        // Added in one call; the tree then owns the items and deletes them with itself.
        tree.addTopLevelItems(rows);
        fillMs = msSince(t0);
        // Pending layout work is done here, outside fillMs and before the first timed repaint,
        // just as for the tab.
        QCoreApplication::processEvents();
        scrollThrough(tree, slowestMs, meanMs);
    }
    state.counters["fillMs"] = fillMs;
    state.counters["screenMaxMs"] = slowestMs;
    state.counters["screenMeanMs"] = meanMs;
}
BENCHMARK(BM_PlainTreeWidgetYardstick)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform when constructed. A platform
    // already set in the environment is kept, so the benchmarks can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KvSmartPtr<RxSystemServicesImpl> services = RxSystemServicesImpl::createObject();
    // Installed before any benchmark runs. The call gets a bare pointer, and `services` keeps the
    // object alive until main returns.
    kvrxSetSystemServices(services.get());
    const int result = runBenchmarks(argc, argv);
    // Withdrawn while the object still exists; `services` lets go of it on return. The result is
    // kept in a variable so that this can happen after the run.
    kvrxSetSystemServices(nullptr);
    return result;
}
