// Late-bound reads and writes against the early-bound accessor of the same attribute on the same
// instance: "globalid" by name on an IfcWallStandardCase (the longest chain) and IfcCircle's
// "radius" by name and by id, each in a read-only model; a REAL write by name in a read-write one.
// The test of "globalid" by name and by id, and the unset of "radius" by name, the same way.
#include "JoineryBenchModule.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <KvIfc4x2/KvIfc4x2Module.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using JoineryBench::inModel;

KvSmartPtr<KvIfc4x2::IfcWallStandardCase> wall() {
    return inModel<KvIfc4x2::IfcWallStandardCase>(
        KvDAI::kSdaiReadOnly, [](auto& w) { w.setGlobalId(KvIfcGUID("2O2Fr$t4X7Zf8NOew3FLOH")); });
}
KvSmartPtr<KvIfc4x2::IfcCircle> circle(KvDAI::SdaiAccessMode mode = KvDAI::kSdaiReadOnly) {
    return inModel<KvIfc4x2::IfcCircle>(
        mode, [](auto& c) { c.setRadius(2.5); });
}

void BM_EarlyGetGlobalId(benchmark::State& state) {
    auto w = wall();
    for (auto _ : state)
        benchmark::DoNotOptimize(w->getGlobalId());
}
BENCHMARK(BM_EarlyGetGlobalId);

void BM_LateGetGlobalIdByName(benchmark::State& state) {
    KvSmartPtr<KvDAI::ApplicationInstance> w(wall().get());
    for (auto _ : state)
        benchmark::DoNotOptimize(w->getAttr("globalid"));
}
BENCHMARK(BM_LateGetGlobalIdByName);

// The test walks the same chain with the read guard at every class that carries it.
void BM_LateTestGlobalIdByName(benchmark::State& state) {
    KvSmartPtr<KvDAI::ApplicationInstance> w(wall().get());
    for (auto _ : state)
        benchmark::DoNotOptimize(w->testAttr("globalid"));
}
BENCHMARK(BM_LateTestGlobalIdByName);

void BM_LateTestGlobalIdById(benchmark::State& state) {
    KvSmartPtr<KvIfc::KvIfcEntity> w(wall().get());
    for (auto _ : state)
        benchmark::DoNotOptimize(w->testAttr(KvIfc::kGlobalId));
}
BENCHMARK(BM_LateTestGlobalIdById);

void BM_EarlyGetRadius(benchmark::State& state) {
    auto c = circle();
    for (auto _ : state)
        benchmark::DoNotOptimize(c->getRadius());
}
BENCHMARK(BM_EarlyGetRadius);

void BM_LateGetRadiusByName(benchmark::State& state) {
    KvSmartPtr<KvDAI::ApplicationInstance> c(circle().get());
    for (auto _ : state)
        benchmark::DoNotOptimize(c->getAttr("radius"));
}
BENCHMARK(BM_LateGetRadiusByName);

void BM_LateGetRadiusById(benchmark::State& state) {
    KvSmartPtr<KvIfc::KvIfcEntity> c(circle().get());
    for (auto _ : state)
        benchmark::DoNotOptimize(c->getAttr(KvIfc::kRadius));
}
BENCHMARK(BM_LateGetRadiusById);

void BM_EarlySetRadius(benchmark::State& state) {
    auto c = circle(KvDAI::kSdaiReadWrite);
    JoineryBench::timeSetRadius(state, *c);
}
BENCHMARK(BM_EarlySetRadius);

void BM_LatePutRadiusByName(benchmark::State& state) {
    auto c = circle(KvDAI::kSdaiReadWrite);
    KvSmartPtr<KvDAI::ApplicationInstance> instance(c.get());
    const KvRxValue radius(3.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(instance->putAttr("radius", radius));
    benchmark::DoNotOptimize(c->getRadius());
}
BENCHMARK(BM_LatePutRadiusByName);

void BM_LateUnsetRadiusByName(benchmark::State& state) {
    KvSmartPtr<KvDAI::ApplicationInstance> c(circle(KvDAI::kSdaiReadWrite).get());
    for (auto _ : state)
        c->unsetAttr("radius");
    benchmark::DoNotOptimize(c->testAttr("radius"));
}
BENCHMARK(BM_LateUnsetRadiusByName);

} // namespace
