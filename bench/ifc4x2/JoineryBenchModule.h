// The schema module as the benchmarks use it: loaded by name once, its schema and instance
// factory at hand; single instances in models of their own.
#pragma once

#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/InstanceFactory.h>
#include <sdai/KvExpSchemaModule.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace JoineryBench {

struct Joinery {
    KvRxModulePtr module;
    KvSmartPtr<KvDAI::Schema> schema;
    KvSmartPtr<KvDAI::InstanceFactory> factory;
    Joinery() {
        module = kvrxDynamicLinker()->loadModule(KvString(u"Joinery"));
        auto* m = dynamic_cast<KvExpSchemaModule*>(module.get());
        KvRxObjectPtr s = m->getSchemaDef();
        schema = KvDAI::Schema::cast(s.get());
        KvRxObjectPtr f = m->getInstanceFactory();
        factory.attach(
            static_cast<KvDAI::InstanceFactory*>(f->queryX(KvDAI::InstanceFactory::desc())));
    }
};

/// The module, loaded on first use.
inline Joinery& joinery() {
    static Joinery j;
    return j;
}

/// The models of inModel's instances, kept for the whole run.
inline std::vector<KvSmartPtr<KvDAI::Model>>& keptModels() {
    static std::vector<KvSmartPtr<KvDAI::Model>> s_models;
    return s_models;
}

/// A new instance of T in a new model of the schema, set up by `prepare` while the model is
/// writable and then left in `mode`. Ends the run with a message when the instance cannot be
/// made.
template <class T, class F>
KvSmartPtr<T> inModel(KvDAI::SdaiAccessMode mode, F prepare) {
    // (A model without the schema makes no instance.)
    KvSmartPtr<KvDAI::Model> model =
        KvDAI::Model::createObject(joinery().schema, KvDAI::kSdaiReadWrite);
    KvSmartPtr<T> instance = T::createObject(model.get());
    if (!instance) {
        std::fprintf(stderr, "JoineryBench: no instance made in a model of the schema\n");
        std::exit(1);
    }
    prepare(*instance);
    model->setMode(mode);
    keptModels().push_back(model);
    return instance;
}

/// Times the early-bound REAL setter `setRadius` of `c`, a new radius each time.
template <class C>
void timeSetRadius(benchmark::State& state, C& c) {
    double radius = 1.0;
    for (auto _ : state) {
        c.setRadius(radius);
        radius += 1.0;
    }
    benchmark::DoNotOptimize(c.getRadius());
}

} // namespace JoineryBench
