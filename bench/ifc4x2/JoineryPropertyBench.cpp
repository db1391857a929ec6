// Speed of the runtime attribute properties: the module's load with its member constructors
// registered, listing IfcWall's members once built, one REAL read through its property, and
// every readable property of one instance of each instantiable class.
#include "../BenchSmoke.h"
#include "JoineryBenchModule.h"

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxValue.h>
#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/Entity.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using JoineryBench::joinery;

// Prefixes the name with the schema's namespace, so u"IfcWall" is looked up as KvIfc4x2::IfcWall.
// Callers run joinery() first, so that the module is loaded before the lookup.
KvRxClass* entityClass(const char16_t* name) {
    return kvrxFindClass(KvString(u"KvIfc4x2::") + name);
}

// Goes to the linker directly, because joinery() would keep a static reference to the module
// across the iterations. Both the load and the unload are timed.
void BM_LoadWithRuntimeProperties(benchmark::State& state) {
    KvRxDynamicLinker* linker = kvrxDynamicLinker();
    for (auto _ : state) {
        KvRxModulePtr module = linker->loadModule(KvString(u"Joinery"));
        benchmark::DoNotOptimize(module.get());
        // Drops the loop's own reference before the linker is asked to unload the module.
        module = nullptr;
        linker->unloadModule(KvString(u"Joinery"));
    }
}
BENCHMARK(BM_LoadWithRuntimeProperties)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(20));

void BM_ListWallMembers(benchmark::State& state) {
    joinery();
    KvRxClass* wall = entityClass(u"IfcWall");
    // One untimed call first, so that work done only for the first listing stays out of the loop.
    benchmark::DoNotOptimize(kvrxMembers(wall));
    for (auto _ : state) {
        KvRxMemberArray members = kvrxMembers(wall);
        benchmark::DoNotOptimize(members);
    }
}
BENCHMARK(BM_ListWallMembers);

void BM_ReadRealThroughItsProperty(benchmark::State& state) {
    joinery();
    const KvRxProperty* radius = nullptr;
    for (const KvSmartPtr<KvRxMember>& m : kvrxOwnMembers(entityClass(u"IfcCircle")))
        if (m->name() == KvString(u"Radius"))
            radius = dynamic_cast<const KvRxProperty*>(m.get());
    // This instance belongs to no model, unlike those of inModel.
    KvSmartPtr<KvIfc4x2::IfcCircle> circle = KvIfc4x2::IfcCircle::createObject();
    circle->setRadius(2.5);
    KvRxValue value;
    for (auto _ : state) {
        radius->getValue(circle.get(), value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadRealThroughItsProperty);

void BM_ReadEveryPropertyOfEveryClass(benchmark::State& state) {
    JoineryBench::Joinery& j = joinery();
    std::vector<KvRxObjectPtr> instances;
    for (int32_t i = 0; i < j.schema->numEntities(); ++i) {
        const KvDAI::Entity* entity = j.schema->entityAt(i);
        if (!entity->isInstantiable())
            continue;
        KvSmartPtr<KvDAI::ApplicationInstance> made = j.factory->createEntityInstance(entity);
        if (made)
            instances.emplace_back(made.get());
    }
    // The object pointers are borrowed: instances holds the references and has to outlive this
    // list. Gathering the members here keeps their listing out of the timing.
    std::vector<std::pair<const KvRxObject*, KvRxMemberArray>> work;
    for (const KvRxObjectPtr& o : instances)
        work.emplace_back(o.get(), kvrxMembers(o->isA()));
    // Sums the reads that return eOk over all iterations; other reads cost time but are not
    // counted. As a rate, 3 iterations of 1,000 such reads in 2 seconds give 1,500.
    int64_t reads = 0;
    for (auto _ : state) {
        KvRxValue value;
        for (const auto& [object, members] : work)
            for (const KvSmartPtr<KvRxMember>& m : members)
                if (const auto* p = dynamic_cast<const KvRxProperty*>(m.get()))
                    reads += p->getValue(object, value) == eOk;
    }
    state.counters["classes"] = double(instances.size());
    state.counters["reads"] = benchmark::Counter(double(reads), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadEveryPropertyOfEveryClass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
