// The schema module: entry points, start and stop, and the two cached services.
#include <KvIfc4x2/KvIfc4x2Module.h>

#include "KvIfc4x2ModuleServices.h"
#include "KvIfc4x2Registration.h"
#include "KvIfc4x2SchemaFiller.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvRxModule.h>
#include <KvIfc4x2/KvIfc4x2InstanceFactory.h>
#include <Trestle/KvIfcHostModule.h>
#include <sdai/Schema.h>

#include <exception>

KV_RX_DEFINE_MODULE(KvIfc4x2::KvIfc4x2Module)

namespace KvIfc4x2 {

namespace {
// The cached schema dictionary and factory, each holding one reference, or null.
KvRxObject* s_schema = nullptr;
KvRxObject* s_factory = nullptr;

void dropCached(KvRxObject*& slot) {
    if (KvRxObject* object = slot) {
        slot = nullptr;
        object->release();
    }
}

/// The host module object, queried as the host's module class; empty when nothing loads.
KvSmartPtr<KvIfc::KvIfcHostModule> loadHost(const KvString& name) {
    KvRxModulePtr loaded = kvrxDynamicLinker()->loadModule(name);
    if (!loaded)
        return KvSmartPtr<KvIfc::KvIfcHostModule>();
    KvRxObject* module = loaded->queryX(KvRxModule::desc());
    if (!module)
        throw KvError_NotThatKindOfClass(loaded->isA(), KvRxModule::desc());
    KvRxObjectPtr hostModule(module, kKvRxObjAttach);
    KvRxObject* host = hostModule->queryX(KvIfc::KvIfcHostModule::desc());
    if (!host)
        throw KvError_NotThatKindOfClass(hostModule->isA(), KvIfc::KvIfcHostModule::desc());
    return KvSmartPtr<KvIfc::KvIfcHostModule>(static_cast<KvIfc::KvIfcHostModule*>(host),
                                              kKvRxObjAttach);
}
} // namespace

KvIfc4x2Module::~KvIfc4x2Module() = default;

void KvIfc4x2Module::initApp() {
    KvSmartPtr<KvIfc::KvIfcHostModule> host = loadHost(KvString(hostModuleName()));
    if (!host)
        throw KvError(KvString(u"Host module for schema is not initialized."));
    // A started module refuses here with 313 and keeps its registrations.
    KvIfc4x2InstanceFactory::rxInit();
    bool membersRegistered = false;
    try {
        registerEntityClasses();
        if (host->runtimePropertiesRequested()) {
            const bool quillonLoaded = bool(kvrxDynamicLinker()->loadModule(KvString(u"Quillon")));
            if (quillonLoaded) {
                membersRegistered = true;
                registerMemberConstructors();
            }
        }
        host->setSchemaModule(this);
    } catch (...) {
        // Undo this start, so that the module can be started again.
        if (membersRegistered)
            deleteRegisteredMembers();
        unregisterRegisteredEntityClasses();
        KvIfc4x2InstanceFactory::rxUninit();
        throw;
    }
}

void KvIfc4x2Module::uninitApp() {
    // The module may be unmapped right after this: every step runs, also after one has failed,
    // so that no class, value type or cached object of the module is left behind; the first
    // failure is reported once all steps have run.
    std::exception_ptr first;
    const auto step = [&first](auto&& action) {
        try {
            action();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    step(deleteRegisteredMembers);
    step(uninitEnumValueTypes);
    step(uninitSelectValueTypes);
    step([] { dropCached(s_schema); });
    step([] { dropCached(s_factory); });
    step(clearSchemaStatics);
    // The host must not keep a module that is going away.
    step([this] {
        if (KvIfc::hostSchemaModule() == this) {
            KvRxModulePtr loaded = kvrxDynamicLinker()->getModule(KvString(hostModuleName()));
            if (auto host = KvIfc::KvIfcHostModule::cast(loaded.get()))
                host->setSchemaModule(nullptr);
        }
    });
    step(unregisterEntityClasses);
    step([] { KvIfc4x2InstanceFactory::rxUninit(); });
    if (first)
        std::rethrow_exception(first);
}

const KvAnsiString& KvIfc4x2Module::hostModuleName() const {
    static const KvAnsiString s_name("Trestle.dll");
    return s_name;
}

const KvAnsiString& KvIfc4x2Module::schemaName() const {
    static const KvAnsiString s_name("IFC4X2");
    return s_name;
}

KvRxObjectPtr KvIfc4x2Module::getSchemaDef() {
    if (!s_schema) {
        KvRxClass* schemaClass = KvDAI::Schema::desc();
        if (!schemaClass)
            throw KvError(eNotInitializedYet);
        KvRxObjectPtr created = schemaClass->create();
        if (!created)
            return KvRxObjectPtr();
        KvRxObject* queried = created->queryX(schemaClass);
        if (!queried)
            throw KvError_NotThatKindOfClass(created->isA(), schemaClass);
        KvSmartPtr<KvDAI::Schema> schema(static_cast<KvDAI::Schema*>(queried), kKvRxObjAttach);
        created = nullptr;
        bool filled = false;
        try {
            KvIfc4x2SchemaFiller filler(schema.get());
            filled = filler.run(KvString());
        } catch (...) {
            clearSchemaStatics();
            throw;
        }
        // Only a complete dictionary is kept; a failed fill leaves nothing behind, and the next
        // request builds a new one.
        if (!filled) {
            clearSchemaStatics();
            return KvRxObjectPtr();
        }
        s_schema = schema.detach();
    }
    return KvRxObjectPtr(s_schema);
}

KvRxObjectPtr KvIfc4x2Module::getInstanceFactory() {
    if (!s_factory)
        s_factory = KvIfc4x2InstanceFactory::createObject().detach();
    return KvRxObjectPtr(s_factory);
}

} // namespace KvIfc4x2
