// Speed of the schema module: initApp with its 816 class registrations, the first schema request
// (the whole dictionary: create, fill, resolve) with the memory the dictionary keeps, creating
// 100,000 instances by lower-case name through the instance factory, and the lookups by name
// alone: factory names that miss (every entry of their length compared) and the alternatives of
// IfcValue, the select with the most.
#include <BK_Root/KvRxDynamicLinker.h>
#include <KvIfc4x2/KvIfc4x2InstanceFactory.h>
#include <KvIfc4x2/KvIfc4x2Module.h>
#include <KvIfc4x2/KvIfc4x2Selects.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Entity.h>
#include <sdai/Schema.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

KvIfc4x2::KvIfc4x2Module* loadedModule() {
    static KvRxModulePtr module = kvrxDynamicLinker()->loadModule(KvString(u"Joinery"));
    return dynamic_cast<KvIfc4x2::KvIfc4x2Module*>(module.get());
}

// Lower-case names of every instantiable entity, from the schema dictionary.
std::vector<std::string> factoryNames() {
    KvRxObjectPtr object = loadedModule()->getSchemaDef();
    KvSmartPtr<KvDAI::Schema> schema = KvDAI::Schema::cast(object.get());
    std::vector<std::string> names;
    for (int32_t i = 0; i < schema->numEntities(); ++i) {
        const KvDAI::Entity* entity = schema->entityAt(i);
        if (!entity->isInstantiable())
            continue;
        KvAnsiString key = entity->name();
        key.makeLower();
        names.push_back(key.c_str());
    }
    return names;
}

void BM_InitApp(benchmark::State& state) {
    KvIfc4x2::KvIfc4x2Module* module = loadedModule();
    module->uninitApp();
    for (auto _ : state) {
        module->initApp();
        state.PauseTiming();
        module->uninitApp();
        state.ResumeTiming();
    }
    module->initApp();
}
BENCHMARK(BM_InitApp)->Unit(benchmark::kMillisecond);

// The first schema request after a restart of the module (the restart is not timed). The counter
// dictionary_bytes is the heap that the filled dictionary keeps once the filler is gone.
void BM_FirstSchemaRequest(benchmark::State& state) {
    KvIfc4x2::KvIfc4x2Module* module = loadedModule();
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        module->uninitApp();
        module->initApp();
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        KvRxObjectPtr schema = module->getSchemaDef();
        state.PauseTiming();
        kept = mallinfo2().uordblks - before;
        schema = nullptr;
        state.ResumeTiming();
    }
    state.counters["dictionary_bytes"] = double(kept);
}
BENCHMARK(BM_FirstSchemaRequest)->Unit(benchmark::kMillisecond);

// The module's instance factory.
KvSmartPtr<KvIfc4x2InstanceFactory> instanceFactory() {
    KvRxObjectPtr object = loadedModule()->getInstanceFactory();
    return KvIfc4x2InstanceFactory::cast(object.get());
}

// 100,000 creations by the names in turn, each instance released at once.
void createAndRelease100000(benchmark::State& state, const std::vector<std::string>& names) {
    KvSmartPtr<KvIfc4x2InstanceFactory> factory = instanceFactory();
    for (auto _ : state) {
        for (size_t i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(
                factory->createEntityInstance(names[i % names.size()].c_str()));
    }
}

void BM_Create100000ByName(benchmark::State& state) {
    KvSmartPtr<KvIfc4x2InstanceFactory> factory = instanceFactory();
    const std::vector<std::string> names = factoryNames();
    std::vector<KvSmartPtr<KvDAI::ApplicationInstance>> created(100000);
    for (auto _ : state) {
        for (size_t i = 0; i < created.size(); ++i)
            created[i] = factory->createEntityInstance(names[i % names.size()].c_str());
        state.PauseTiming();
        for (auto& instance : created)
            instance = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Create100000ByName)->Unit(benchmark::kMillisecond);

// The same creations, each instance released at once: the cost of creation by name alone, with
// the allocator reusing the blocks.
void BM_CreateAndRelease100000ByName(benchmark::State& state) {
    createAndRelease100000(state, factoryNames());
}
BENCHMARK(BM_CreateAndRelease100000ByName)->Unit(benchmark::kMillisecond);

// 100,000 factory lookups of names that miss: each name of the table with its last letter in
// capitals, so that every entry of its length is compared and nothing is created.
void BM_FactoryMiss100000(benchmark::State& state) {
    std::vector<std::string> names = factoryNames();
    for (std::string& name : names)
        name.back() = char(name.back() - 'a' + 'A');
    createAndRelease100000(state, names);
}
BENCHMARK(BM_FactoryMiss100000)->Unit(benchmark::kMillisecond);

// 100,000 lookups of alternatives of IfcValue by name, hits of every place and misses.
void BM_SelectLookup100000(benchmark::State& state) {
    loadedModule();
    KvIfc4x2::IfcValue value;
    const std::vector<KvAnsiString> names = {KvAnsiString("ifclabel"),
                                             KvAnsiString("ifcreal"),
                                             KvAnsiString("ifcboolean"),
                                             KvAnsiString("ifcpositivelengthmeasure"),
                                             KvAnsiString("ifcvolumemeasure"),
                                             KvAnsiString("ifcthermodynamictemperaturemeasure"),
                                             KvAnsiString("ifcmassdensitymeasure"),
                                             KvAnsiString("ifcnosuchmeasure"),
                                             KvAnsiString("IfcLabel"),
                                             KvAnsiString("ifcinteger")};
    for (auto _ : state)
        for (size_t i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(value.underlyingTypeByName(names[i % names.size()]));
}
BENCHMARK(BM_SelectLookup100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
