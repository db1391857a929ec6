// Reader path (lines to points into a counting sink, one core) and whole imports through the
// filer, over seeded point lines.
#include "KvLmOrreryPointCloudFiler.h"
#include "KvLmPointCloudDataSource.h"
#include "KvPointLineParser.h"

#include "../BenchTempDir.h"

#include <LM_Orrery/LM_Orrery.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

using namespace PointCloud2Orrery;

namespace {

constexpr int kLines = 200000;

// Lines as a scanner writes them: fixed-point coordinates, intensity and colour.
std::string makeLines(bool xyz, int lines) {
    // The fixed seed makes repeated runs build the same lines, so their timings compare the same
    // work.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string text;
    // The longest line takes 51 characters (11 + 11 + 8 for the coordinates, 5 for the intensity,
    // 9 for the colour, 6 blanks, the line feed), so snprintf never cuts one and n is the length
    // written.
    char buf[160];
    for (int i = 0; i < lines; ++i) {
        const double x = 1000.0 + 20.0 * u(rng), y = 2000.0 + 15.0 * u(rng), z = 3.0 * u(rng);
        const int r = int(u(rng) * 256), g = int(u(rng) * 256), b = int(u(rng) * 256);
        // The intensity runs from -1024 to 1023: a draw of 0.5 gives 1024 - 1024 = 0. Only the
        // 7-field form makes this extra draw, so the two forms have different coordinates from the
        // second line on.
        const int n =
            xyz ? std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f %d %d %d\n", x, y, z, r, g, b)
                : std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f %d %d %d %d\n", x, y, z,
                                int(u(rng) * 2048) - 1024, r, g, b);
        text.append(buf, size_t(n));
    }
    return text;
}

void readerPath(benchmark::State& state, bool xyz) {
    const std::string text = makeLines(xyz, kLines);
    const KvPointLineRules rules =
        xyz ? KvPointLineRules::forXyz(u"", {}, {}, 0xBFBFBF) : KvPointLineRules::forPts(0xBFBFBF);
    // Parser and line are built once and reused for every line, which keeps their construction out
    // of the timing.
    KvPointLineParser parser(rules);
    KvParsedLine line;
    uint64_t points = 0;
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            // makeLines ends each line with a line feed, so memchr always finds one. Text without
            // a final line feed would give null here and break both the parse and the step to the
            // next line.
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            parser.parse(p, lf, line);
            points += line.kind == KvLineKind::kPoint;
            p = lf + 1;
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ReaderPts7Fields(benchmark::State& state) {
    readerPath(state, false);
}
void BM_ReaderXyz6Fields(benchmark::State& state) {
    readerPath(state, true);
}
BENCHMARK(BM_ReaderPts7Fields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderXyz6Fields)->Unit(benchmark::kMillisecond);

// The iterator over a file with the given number of parser threads (1: one core).
void iteratorPath(benchmark::State& state, bool xyz) {
    const std::string path = benchTempDir() + "/pc-bench." + (xyz ? "xyz" : "pts");
    const std::string body = makeLines(xyz, kLines * 5);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        // The pts form starts with a line holding the point count, 1,000,000 here; the xyz form
        // has no such line.
        if (!xyz)
            std::fprintf(f, "%d\n", kLines * 5);
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
    }
    // This setting is static and outlives the benchmark, so it is put back to 0 after the loop for
    // whatever runs next.
    KvPointTextStream::setMaxThreads(unsigned(state.range(0)));
    uint64_t points = 0;
    for (auto _ : state) {
        // Source and iterator are made anew in each iteration: an iterator is used up after one
        // pass, and their setup belongs to the measured time.
        KvLmPointCloudDataSource source(KvString::fromUtf8(path), KvString(), 0, {}, {}, 0xBFBFBF,
                                        2);
        KvSourcePointIteratorPtr it = source.createPointIterator();
        KvSourcePoint pt;
        while (!it->isExhausted())
            points += it->readNextPoint(pt);
        benchmark::DoNotOptimize(points);
    }
    KvPointTextStream::setMaxThreads(0);
    std::remove(path.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * 5);
}

void BM_IteratorPts7Fields(benchmark::State& state) {
    iteratorPath(state, false);
}
void BM_IteratorXyz6Fields(benchmark::State& state) {
    iteratorPath(state, true);
}
BENCHMARK(BM_IteratorPts7Fields)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IteratorXyz6Fields)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Whole import through the filer into the scene database (file from KESTREL_PC_BENCH_FILE, or
// a generated one).
void BM_ImportFile(benchmark::State& state) {
    const char* env = std::getenv("KESTREL_PC_BENCH_FILE");
    std::string path = env ? std::string(env) : benchTempDir() + "/pc-import.pts";
    if (!env) {
        const std::string body = makeLines(false, kLines * 5);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fprintf(f, "%d\n", kLines * 5);
            std::fwrite(body.data(), 1, body.size(), f);
            std::fclose(f);
        }
    }
    // BENCHMARK_MAIN does not start the toolkit, so this benchmark starts it and shuts it down
    // itself, on each call the library makes.
    kvLmInitialize();
    int64_t points = 0;
    for (auto _ : state) {
        KvLmOrreryPointCloudFiler filer;
        int32_t result = 0;
        const KvLmDatabaseId id = filer.importDatabase(KvString::fromUtf8(path), nullptr, &result);
        // Counting the points and removing the database are no part of the import, so the clock
        // stands still for them.
        state.PauseTiming();
        KvLmDatabasePtr db = id.openObject();
        KvLmEntityPtr e = db->getModelsIterator()
                              .current()
                              .openObject()
                              ->getEntitiesIterator()
                              .current()
                              .openObject();
        points =
            KvSmartPtr<KvLmPointCloudData>(e->getGeometriesIterator().current().openObject().get())
                ->numPoints();
        db = nullptr;
        kvLmGetFactory().removeDatabase(id);
        state.ResumeTiming();
    }
    kvLmUninitialize();
    // Only the generated file is removed; one named by the environment stays.
    if (!env)
        std::remove(path.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * points);
}
// Wall time, since the library's default CPU time covers the benchmark's own thread and would miss
// work done on others.
BENCHMARK(BM_ImportFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
