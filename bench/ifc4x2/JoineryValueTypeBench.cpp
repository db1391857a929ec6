// Speed of the schema module's value types once built: Desc<T>::value() of an enumeration and of
// a select pointer, and a value made from an enumeration item.
#include <BK_Root/KvRxDynamicLinker.h>
#include <KvIfc4x2/KvIfc4x2Enums.h>
#include <KvIfc4x2/KvIfc4x2ValueTypes.h>

#include <benchmark/benchmark.h>

namespace {

void loadModule() {
    static KvRxModulePtr module = kvrxDynamicLinker()->loadModule(KvString(u"Joinery"));
}

void BM_EnumerationDescriptor(benchmark::State& state) {
    loadModule();
    benchmark::DoNotOptimize(&KvRxValueType::Desc<KvIfc4x2::IfcWallTypeEnum>::value());
    for (auto _ : state)
        benchmark::DoNotOptimize(&KvRxValueType::Desc<KvIfc4x2::IfcWallTypeEnum>::value());
}
BENCHMARK(BM_EnumerationDescriptor);

void BM_SelectPointerDescriptor(benchmark::State& state) {
    loadModule();
    benchmark::DoNotOptimize(&KvRxValueType::Desc<KvIfc4x2::IfcValue*>::value());
    for (auto _ : state)
        benchmark::DoNotOptimize(&KvRxValueType::Desc<KvIfc4x2::IfcValue*>::value());
}
BENCHMARK(BM_SelectPointerDescriptor);

void BM_ValueFromAnEnumerationItem(benchmark::State& state) {
    loadModule();
    const KvIfc4x2::IfcWallTypeEnum item(KvIfc4x2::kIfcWallTypeEnum_SHEAR);
    for (auto _ : state) {
        KvRxValue value(item);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ValueFromAnEnumerationItem);

} // namespace

BENCHMARK_MAIN();
