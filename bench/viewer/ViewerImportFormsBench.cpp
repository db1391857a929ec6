// The import options forms, offscreen: the XYZ preview's scan of a 1 GB file from the page cache
// (with line ends and without any) and the form's three separator scans, beside `head -n 200`
// of the same file; the memory the scan adds; building each form and the import options dialog
// over an empty and over a full settings store.
#include "../BenchProcessMemory.h"
#include "ViewerBench.h"

#include <ViewerOptions/ImportParamsSet.h>
#include <ViewerOptions/KvLmUIImportForms.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmFactory.h>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr qint64 kGigabyte = qint64(1) << 30;

// A 1 GB file: seven-column lines, or one line of digits without any line end.
const std::string& bigFile(bool lineEnds) {
    // Indexed by the flag: 0 is the file without line ends, 1 the one with them. The path is kept
    // for the life of the process, so the library's repeated calls of a benchmark function find
    // the file already written, and the returned reference stays valid.
    static std::string paths[2];
    std::string& path = paths[lineEnds];
    if (!path.empty())
        return path;
    path = benchTempDir() + (lineEnds ? "/lines.xyz" : "/noends.xyz");
    std::ofstream out(path, std::ios::binary);
    // The text line is 40 bytes, so the block below takes 104,858 of them, 4,194,320 bytes; the
    // digits fill it exactly with four strings of 1 MiB.
    const std::string line =
        lineEnds ? "17 1.250000 2.500000 3.750000 10 20 255\n" : std::string(1 << 20, '7');
    std::string block;
    // Whole lines are appended until 4 MiB is reached, so no line is cut where two blocks meet.
    while (block.size() < (1u << 22))
        block += line;
    for (qint64 written = 0; written < kGigabyte; written += qint64(block.size()))
        out.write(block.data(), std::streamsize(block.size()));
    // Flushes the stream's buffer, so that the read below sees the whole file.
    out.close();
    // Into the page cache.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 22);
    // A short last read fails the stream and ends the loop, but its bytes have been read by then.
    while (in.read(buffer.data(), std::streamsize(buffer.size())))
        ;
    return path;
}

void BM_PreviewScan(benchmark::State& state) {
    // Fetched before the timed loop, so writing the file is not part of the result.
    const std::string& path = bigFile(state.range(0) != 0);
    long grown = 0;
    for (auto _ : state) {
        const long before = benchStatusKb("VmRSS:");
        QFile file(QString::fromStdString(path));
        file.open(QIODevice::ReadOnly);
        KvXyzPreviewScan scan = KvXyzPreviewScan::scan(file, QLatin1Char(' '), false, 1);
        benchmark::DoNotOptimize(scan.estimate());
        // Taken while the file and the scan are still alive, so memory they hold counts. The
        // largest growth of the iterations is kept, and a shrinking process leaves it unchanged.
        grown = std::max(grown, benchStatusKb("VmRSS:") - before);
    }
    state.counters["grown_kB"] = double(grown);
}
BENCHMARK(BM_PreviewScan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindBestSeparator(benchmark::State& state) {
    const std::string& path = bigFile(state.range(0) != 0);
    ImportParamsSet params;
    params.pointCloud.setFilePath(toKvString(QString::fromStdString(path)));
    // Built once outside the loop, after the path is set: the time is that of the scans, repeated
    // on one form.
    KvLmUIPointCloudImportParameters form(params.pointCloud, true, false, nullptr);
    long grown = 0;
    for (auto _ : state) {
        const long before = benchStatusKb("VmRSS:");
        form.findBestSeparator();
        grown = std::max(grown, benchStatusKb("VmRSS:") - before);
    }
    state.counters["grown_kB"] = double(grown);
}
BENCHMARK(BM_FindBestSeparator)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: head -n 200 of the same file.
void BM_Head200(benchmark::State& state) {
    const std::string& path = bigFile(state.range(0) != 0);
    for (auto _ : state) {
        QProcess head;
        head.setStandardOutputFile(QProcess::nullDevice());
        head.start(QStringLiteral("head"),
                   {QStringLiteral("-n"), QStringLiteral("200"), QString::fromStdString(path)});
        // No time limit, where the default would give up after 30 seconds. An iteration thus
        // covers starting the process as well as its reading.
        head.waitForFinished(-1);
    }
}
// Wall time is needed here: the work is done in a child process, whose processor time is not this
// thread's.
BENCHMARK(BM_Head200)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stores the same eight values under twelve format groups, 96 in all, with keys such as
// settings/import_params/stl/flag.
void fillStore() {
    const auto s = openViewerSettings();
    for (const char* g :
         {"bim", "dtk", "dgn", "dwf", "dwg", "ifc", "nw", "obj", "upc", "prc", "rcs", "stl"}) {
        const QString root = QStringLiteral("settings/import_params/%1/").arg(g);
        s->setValueAtPath(root + "flag", 0x5A);
        s->setValueAtPath(root + "threads", 8);
        s->setValueAtPath(root + "facetres", 0.5);
        s->setValueAtPath(root + "brepfacetres", 0.25);
        s->setValueAtPath(root + "bg_color", qulonglong(0x203040));
        s->setValueAtPath(root + "default_color", qulonglong(0x405060));
        s->setValueAtPath(root + "dcrect", QVariant::fromValue(DcRect(0, 800, 600, 0)));
        s->setValueAtPath(root + "pointsize", 2);
    }
}

using Maker = std::function<void(ImportParamsSet&)>;
// A maker's form is a local, so one call builds and destroys it without showing it. BM_BuildForm
// picks entries by index.
const std::pair<const char*, Maker> kForms[] = {
    {"STL", [](ImportParamsSet& p) { KvLmUIStlImportParameters f(p.stl, true, false, nullptr); }},
    {"OBJ", [](ImportParamsSet& p) { KvLmUIObjImportParameters f(p.obj, true, false, nullptr); }},
    {"DWG", [](ImportParamsSet& p) { KvLmUIDwgImportParameters f(p.dwg, true, nullptr); }},
    {"DWF", [](ImportParamsSet& p) { KvLmUIDwfImportParameters f(p.dwf, true, nullptr); }},
    {"DGN", [](ImportParamsSet& p) { KvLmUIDgnImportParameters f(p.dgn, true, nullptr); }},
    {"BIM", [](ImportParamsSet& p) { KvLmUIBimImportParameters f(p.bim, true, nullptr); }},
    {"NW", [](ImportParamsSet& p) { KvLmUINwImportParameters f(p.nw, true, nullptr); }},
    {"IFC", [](ImportParamsSet& p) { KvLmUIIfcImportParameters f(p.ifc, true, false, nullptr); }},
    {"PRC", [](ImportParamsSet& p) { KvLmUIPrcImportParameters f(p.prc, false, nullptr); }},
    {"DTK",
     [](ImportParamsSet& p) { KvLmUIDatakitImportParameters f(p.datakit, true, false, nullptr); }},
    {"RCS", [](ImportParamsSet& p) { KvLmUIRcsImportParameters f(p.rcs, false, nullptr); }},
    {"PTS",
     [](ImportParamsSet& p) {
         KvLmUIPointCloudImportParameters f(p.pointCloud, false, false, nullptr);
     }},
};

void BM_BuildForm(benchmark::State& state) {
    // The store outlives a call, so values left by an earlier full run must go before an empty one
    // is measured.
    openViewerSettings()->clear();
    if (state.range(1))
        fillStore();
    const auto& form = kForms[state.range(0)];
    state.SetLabel(std::string(form.first) + (state.range(1) ? " full store" : " empty store"));
    ImportParamsSet params;
    for (auto _ : state)
        form.second(params);
}
// The indexes 0 to 11 must match the twelve entries of kForms; a form added there needs a larger
// upper bound here.
BENCHMARK(BM_BuildForm)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BuildImportOptionsDialog(benchmark::State& state) {
    openViewerSettings()->clear();
    if (state.range(0))
        fillStore();
    state.SetLabel(state.range(0) ? "full store" : "empty store");
    ImportParamsSet params;
    // Destroyed at the end of the iteration, so the time includes tearing the dialog down.
    for (auto _ : state)
        KvLmUIImportOptionsDialog dialog(params, true, nullptr);
}
BENCHMARK(BM_BuildImportOptionsDialog)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The form benchmarks clear and overwrite the settings store, hence the request for scratch
    // settings.
    return runOffscreenBenchmarks(argc, argv, {.scratchSettings = true});
}
