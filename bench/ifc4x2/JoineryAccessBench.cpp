// Speed of the early-bound accessors through their guards on an instance in a read-write model:
// a REAL getter and setter, and a LIST getter whose cost does not depend on the member count.
#include "JoineryBenchModule.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <KvIfc4x2/KvIfc4x2Module.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A new instance of T in a new read-write model.
template <class T>
KvSmartPtr<T> inReadWriteModel() {
    return JoineryBench::inModel<T>(
        KvDAI::kSdaiReadWrite, [](T&) {});
}

void BM_RealGetter(benchmark::State& state) {
    auto circle = inReadWriteModel<KvIfc4x2::IfcCircleProfileDef>();
    circle->setRadius(2.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(circle->getRadius());
}
BENCHMARK(BM_RealGetter);

void BM_RealSetter(benchmark::State& state) {
    auto circle = inReadWriteModel<KvIfc4x2::IfcCircleProfileDef>();
    JoineryBench::timeSetRadius(state, *circle);
}
BENCHMARK(BM_RealSetter);

// The one-level aggregate getter shares the member buffer: the same cost for 3 and 1,000,000.
void BM_ListGetter(benchmark::State& state) {
    auto site = inReadWriteModel<KvIfc4x2::IfcSite>();
    KvArray<int> members(int32_t(state.range(0)));
    for (int64_t i = 0; i < state.range(0); ++i)
        members.append(int(i));
    site->setRefLatitude(members);
    members = KvArray<int>();
    KvArray<int> out;
    for (auto _ : state) {
        site->getRefLatitude(out);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_ListGetter)->Arg(3)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
