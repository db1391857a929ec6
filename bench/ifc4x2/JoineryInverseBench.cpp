// Inverse attributes and the kind test: the model-wide pass (clear, then every instance's links)
// over the model read from KESTREL_SPF_BENCH_FILE (bench/ifc4x2/spf_generate.py makes one), and
// isKindOf of a deep and a shallow class for an id in its chain and one outside it.
#include "JoineryBenchModule.h"

#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvSmartPtr.h>
#include <Trestle/KvIfcEntity.h>
#include <sdai/InstanceFactory.h>
#include <sdai/KvExpSchemaModule.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using JoineryBench::joinery;
using JoineryBench::Joinery;

void BM_InverseModelPass(benchmark::State& state) {
    const char* path = std::getenv("KESTREL_SPF_BENCH_FILE");
    if (!path) {
        state.SkipWithError("set KESTREL_SPF_BENCH_FILE");
        return;
    }
    Joinery& j = joinery();
    KvSmartPtr<KvDAI::Model> model = KvDAI::Model::createObject(j.schema, KvDAI::kSdaiReadWrite);
    KvDAI::KvSpfReadResult result;
    if (!KvDAI::KvSpfReader(j.factory.get()).readFile(path, *model, result)) {
        state.SkipWithError("the file does not read");
        return;
    }
    for (auto _ : state)
        model->linkInverseAttributes();
    state.counters["instances/s"] = benchmark::Counter(
        double(result.instances) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_IsKindOf(benchmark::State& state, const char* key, int type) {
    KvSmartPtr<KvDAI::ApplicationInstance> made = joinery().factory->createEntityInstance(key);
    const KvSmartPtr<KvIfc::KvIfcEntity> entity(static_cast<const KvRxObject*>(made.get()));
    const KvIfc::KvIfcEntity* e = entity.get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(e->isKindOf(KvIfc::KvIfcEntityType(type)));
    }
}

} // namespace

BENCHMARK(BM_InverseModelPass)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IsKindOf, AirTerminalRoot, "ifcairterminal", 823);
BENCHMARK_CAPTURE(BM_IsKindOf, AirTerminalOutside, "ifcairterminal", 1056);
BENCHMARK_CAPTURE(BM_IsKindOf, ActorRoleOwn, "ifcactorrole", 4);

BENCHMARK_MAIN();
