// CI's smoke run of the benchmarks (KESTREL_BENCH_SMOKE set, label bench of the tests): every
// benchmark once and on small inputs, so that a broken one fails the run in little time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

/// Whether this is the smoke run: KESTREL_BENCH_SMOKE set, and not to "0".
inline bool benchSmoke() {
    static const bool s_smoke = [] {
        const char* v = std::getenv("KESTREL_BENCH_SMOKE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return s_smoke;
}

/// A benchmark's own iteration count `n`; one in the smoke run.
inline benchmark::IterationCount benchIterations(benchmark::IterationCount n) {
    return benchSmoke() ? 1 : n;
}

/// A benchmark's own repetition count `n`; one in the smoke run.
inline int benchRepetitions(int n) {
    return benchSmoke() ? 1 : n;
}

/// A benchmark's own minimum time in seconds; next to none in the smoke run (one iteration).
inline double benchMinTime(double seconds) {
    return benchSmoke() ? 1e-9 : seconds;
}

/// A size (rounds of a loop, objects of a scene): `n`, or `smoke` in the smoke run.
inline int64_t benchSize(int64_t n, int64_t smoke) {
    return benchSmoke() ? smoke : n;
}
