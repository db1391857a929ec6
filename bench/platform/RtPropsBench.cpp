// Speed of the runtime property system: a value type asked for after its first build, copies of
// values kept inline and on the heap, and the member list of a class whose members were built.
// The counters "allocations" report kvrxAlloc calls per iteration.
#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvRxValue.h>

#include <benchmark/benchmark.h>

namespace {

void allocationsPerIteration(benchmark::State& state, int64_t before) {
    state.counters["allocations"] = benchmark::Counter(double(KvAllocTest::allocCalls() - before),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_DescriptorAfterFirstBuild(benchmark::State& state) {
    benchmark::DoNotOptimize(&KvRxValueType::Desc<double>::value());
    for (auto _ : state)
        benchmark::DoNotOptimize(&KvRxValueType::Desc<double>::value());
}
BENCHMARK(BM_DescriptorAfterFirstBuild);

// Copies of a value whose payload is kept inline (an array handle) or in a block (a text).
void BM_CopyValue(benchmark::State& state, const KvRxValue& source) {
    const int64_t before = KvAllocTest::allocCalls();
    for (auto _ : state) {
        KvRxValue copy(source);
        benchmark::DoNotOptimize(copy);
    }
    allocationsPerIteration(state, before);
}
BENCHMARK_CAPTURE(BM_CopyValue, inline_array, KvRxValue(KvArray<double>{1.0, 2.0, 3.0}));
BENCHMARK_CAPTURE(BM_CopyValue, inline_double, KvRxValue(2.5));
BENCHMARK_CAPTURE(BM_CopyValue, heap_text,
                  KvRxValue(KvString(u"a text kept in a block of its own")));

class BenchProperty : public KvRxProperty {};

void makeTwenty(KvRxMemberCollectionBuilder& builder, void*) {
    for (int i = 0; i < 20; ++i) {
        KvSmartPtr<KvRxMember> p = KvRxObjectImpl<BenchProperty, KvRxMember>::newObject();
        p->init(KvString(u"P") + KvString::fromUtf8(std::to_string(i)),
                &KvRxValueType::Desc<double>::value(), builder.owner());
        builder.add(p.get());
    }
}

void BM_CachedMemberList(benchmark::State& state) {
    static KvRxClass* base = newKvRxClass(u"Bench::Base", nullptr);
    static KvRxClass* leaf = newKvRxClass(u"Bench::Leaf", base);
    kvrxSetMemberConstructor(base, &makeTwenty, nullptr);
    kvrxSetMemberConstructor(leaf, &makeTwenty, nullptr);
    benchmark::DoNotOptimize(kvrxMembers(leaf));
    const int64_t before = KvAllocTest::allocCalls();
    for (auto _ : state) {
        KvRxMemberArray members = kvrxMembers(leaf);
        benchmark::DoNotOptimize(members);
    }
    allocationsPerIteration(state, before);
}
BENCHMARK(BM_CachedMemberList);

} // namespace

BENCHMARK_MAIN();
