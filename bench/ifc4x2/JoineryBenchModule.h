// The schema module as the benchmarks use it: loaded by name once, its schema and instance
// factory at hand.
#pragma once

#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/InstanceFactory.h>
#include <sdai/KvExpSchemaModule.h>
#include <sdai/Schema.h>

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

} // namespace JoineryBench
