// psftool replay of scripts of N commits each adding one circle, N doubling (1,500 and 3,000;
// 50 and 100 in the smoke run): the time, user+system time, peak resident memory and storage
// size of the replay, and the time of `kvrev list` on the result, each beside its value per
// commit. Linear growth keeps the per-commit values level from N to 2N.
#include "../BenchSmoke.h"
#include "../BenchTempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A status of -1 means the child could not be forked or did not exit normally; 127 is what the
// child returns when the program could not be executed.
struct ChildRun {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0; // user + system
    double peakMegabytes = 0;
};

// Runs the program with its output thrown away; waits for it.
ChildRun runChild(const std::vector<std::string>& args) {
    ChildRun r;
    // Points into the strings of args, which therefore must stay unchanged until the exec. The
    // list ends with a null pointer as execv requires, and since execv does not search PATH, the
    // first argument has to be a path.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only standard output is redirected, so error messages of the tools still appear.
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        return r;
    int status = 0;
    rusage usage{};
    // Waits again when a signal interrupts the call. wait4 reports the usage of this one child,
    // which keeps the replay's peak memory apart from that of init and list.
    while (::wait4(pid, &status, 0, &usage) < 0) {
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux gives ru_maxrss in kilobytes, so 51200 becomes 50 MB.
    r.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    return r;
}

std::string oneCircleScript(int commits) {
    const std::string path = benchTempDir() + "/circles-" + std::to_string(commits) + ".jsonl";
    std::ofstream out(path, std::ios::trunc);
    // The opening of each line, with its outer brace left open; both endings below close it.
    const char* head = R"({"branch": "master", "author": "ann", "message": "m", )"
                       R"("date": "2024-01-01T00:00:00Z", )";
    out << head << R"("drawing": {"layouts": [{"name": "Model", "model": true, "tab": 0}], )"
        << R"("objects": []}})" << '\n';
    char buf[256];
    // Starts at 1 because the first line, the empty drawing, is already a commit: N lines add N -
    // 1 circles. For i = 250 the handle is 1FA and the centre (50, 2).
    for (int i = 1; i < commits; ++i) {
        std::snprintf(buf, sizeof buf,
                      R"("changes": {"set": [{"handle": "%X", "kind": "circle", "layer": )"
                      R"("Columns", "color": [230, 126, 34], "center": [%d, %d, 0], )"
                      R"("radius": 2.5}]}})",
                      0x100 + i, i % 100, i / 100);
        out << head << buf << '\n';
    }
    return path;
}

void BM_PsftoolReplayOneCircleCommits(benchmark::State& state) {
    const int commits = int(state.range(0));
    const std::string script = oneCircleScript(commits);
    const std::string storage = benchTempDir() + "/replay.psf";
    ChildRun replay, list;
    double bytes = 0;
    for (auto _ : state) {
        // init and replay have to start without the previous iteration's storage, or the commits
        // would add up.
        std::filesystem::remove(storage);
        if (runChild({KESTREL_BENCH_PSFTOOL, "init", storage}).status != 0) {
            state.SkipWithError("psftool init failed");
            return;
        }
        replay = runChild({KESTREL_BENCH_PSFTOOL, "replay", storage, script});
        if (replay.status != 0) {
            state.SkipWithError("psftool replay failed");
            return;
        }
        list = runChild({KESTREL_BENCH_KVREV, "list", storage});
        if (list.status != 0) {
            state.SkipWithError("kvrev list failed");
            return;
        }
        bytes = double(std::filesystem::file_size(storage));
        // Only the replay counts as the iteration's time; init and list are left out. This needs
        // UseManualTime in the registration.
        state.SetIterationTime(replay.seconds);
    }
    // The counters describe the last iteration, not an average.
    state.counters["commits"] = commits;
    state.counters["cpu_s"] = replay.cpuSeconds;
    state.counters["peak_MB"] = replay.peakMegabytes;
    state.counters["storage_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["list_s"] = list.seconds;
    state.counters["ms_per_commit"] = 1000.0 * replay.seconds / commits;
    state.counters["kB_per_commit"] = bytes / 1024.0 / commits;
}
BENCHMARK(BM_PsftoolReplayOneCircleCommits)
    ->Arg(benchSize(1500, 50))
    ->Arg(benchSize(3000, 100))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(3));

} // namespace

BENCHMARK_MAIN();
