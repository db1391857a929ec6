// Physical files: the plain read of the file (the ceiling every reader shares), the lexer alone,
// the full read into a model and the write, on the file named by KESTREL_SPF_BENCH_FILE
// (bench/ifc4x2/spf_bench.py generates it and runs this program pinned to one, two and four
// CPUs; the read and the write use a thread for each CPU the process may use).
#include "JoineryBenchModule.h"

#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/InstanceFactory.h>
#include <sdai/KvExpSchemaModule.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using JoineryBench::joinery;
using JoineryBench::Joinery;

std::string benchFile() {
    const char* path = std::getenv("KESTREL_SPF_BENCH_FILE");
    return path ? path : "";
}

// Returns an empty string when the file cannot be opened. A read error ends the loop just as the
// end of the file does, so the result is then what had been read up to there.
std::string readWhole(const std::string& path) {
    std::string data;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return data;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        data.append(buffer, size_t(n));
    ::close(fd);
    return data;
}

// Takes the bytes and instances of one iteration and scales both by the iteration count. For
// example, 10 iterations of 50,000 instances in 2 seconds give 250,000 instances/s. Callers that
// make no instances pass 0.
void report(benchmark::State& state, int64_t bytes, int64_t instances) {
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["instances/s"] =
        benchmark::Counter(double(instances) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_SpfPlainRead(benchmark::State& state) {
    const std::string path = benchFile();
    int64_t bytes = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            state.SkipWithError("set KESTREL_SPF_BENCH_FILE");
            return;
        }
        // Static, which keeps a megabyte off the stack. Each chunk overwrites the one before, so
        // the loop measures reading without the cost of storing the file.
        static char buffer[1 << 20];
        // Starts again in each iteration, since report multiplies the size of a single pass by the
        // iterations.
        bytes = 0;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes += n;
        ::close(fd);
        benchmark::DoNotOptimize(buffer[0]);
    }
    report(state, bytes, 0);
}

void BM_SpfLexer(benchmark::State& state) {
    // The file is in memory before the loop starts, so the timing covers the lexer and no file
    // access.
    const std::string data = readWhole(benchFile());
    int64_t tokens = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tokens = KvDAI::KvSpfReader::countTokens(data));
    state.counters["tokens"] = double(tokens);
    report(state, int64_t(data.size()), 0);
}

void BM_SpfRead(benchmark::State& state) {
    // Loads the module and its schema before the loop, which leaves that cost out of the first
    // iteration.
    Joinery& j = joinery();
    const std::string path = benchFile();
    int64_t bytes = 0, instances = 0;
    for (auto _ : state) {
        // Each iteration reads into a new model, so instances do not pile up from one pass to the
        // next. Creating the model is timed, releasing it is not.
        KvSmartPtr<KvDAI::Model> model =
            KvDAI::Model::createObject(j.schema, KvDAI::kSdaiReadWrite);
        KvDAI::KvSpfReadResult result;
        KvDAI::KvSpfReader(j.factory.get()).readFile(path, *model, result);
        if (result.errors) {
            state.SkipWithError("the file does not read");
            return;
        }
        instances = result.instances;
        state.PauseTiming();
        model = nullptr; // freeing the model is not part of the read
        state.ResumeTiming();
    }
    // Reads the file once more, after the timed loop, just to learn its size.
    bytes = int64_t(readWhole(path).size());
    report(state, bytes, instances);
}

void BM_SpfWrite(benchmark::State& state) {
    Joinery& j = joinery();
    const std::string path = benchFile();
    KvSmartPtr<KvDAI::Model> model = KvDAI::Model::createObject(j.schema, KvDAI::kSdaiReadWrite);
    KvDAI::KvSpfReadResult result;
    KvDAI::KvSpfReader(j.factory.get()).readFile(path, *model, result);
    // The output goes next to the input, whose folder must therefore be writable. Every iteration
    // writes to this same path.
    const std::string out = path + ".bench-out";
    for (auto _ : state) {
        std::vector<KvDAI::KvSpfProblem> problems;
        KvDAI::KvSpfWriter().writeFile(*model, out, problems);
    }
    // The throughput counts the bytes written, which may differ from the input's size, so the
    // output has to be measured before it is removed.
    const int64_t bytes = int64_t(readWhole(out).size());
    ::unlink(out.c_str());
    report(state, bytes, result.instances);
}

BENCHMARK(BM_SpfPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpfLexer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpfRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpfWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
