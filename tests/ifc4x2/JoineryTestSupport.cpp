/*
 * Reaches the module under test by its name through the dynamic linker: the suite fixture loads it
 * before its tests and unloads it after them. The module accessors look it up afresh on each call,
 * so they need it loaded.
 */
#include "JoineryTestSupport.h"

#include "KvIfc4x2SchemaIndex.h"

#include <BK_Root/KvRxDynamicLinker.h>

#include <cstring>

namespace JoineryTest {

KvRxModulePtr loadJoinery() {
    return kvrxDynamicLinker()->loadModule(KvString(u"Joinery"));
}

void unloadJoinery() {
    kvrxDynamicLinker()->unloadModule(KvString(u"Joinery"));
}

KvIfc4x2::KvIfc4x2Module* joineryModule() {
    KvRxModulePtr module = kvrxDynamicLinker()->getModule(KvString(u"Joinery"));
    // A module object of another class gives null.
    return dynamic_cast<KvIfc4x2::KvIfc4x2Module*>(module.get());
}

KvSmartPtr<KvIfc4x2InstanceFactory> factory() {
    KvRxObjectPtr object = joineryModule()->getInstanceFactory();
    return KvIfc4x2InstanceFactory::cast(object.get());
}

int entityIndex(const char* name) {
    // Exact match, case included; the first matching row wins.
    for (int i = 0; i < KvIfc4x2::SchemaIndex::kEntityCount; ++i)
        if (std::strcmp(KvIfc4x2::SchemaIndex::kEntityRows[i].name, name) == 0)
            return i;
    return -1;
}

void Loaded::SetUpTestSuite() {
    ASSERT_TRUE(loadJoinery()) << kvrxDynamicLinker()->lastError().toUtf8();
}

void Loaded::TearDownTestSuite() {
    unloadJoinery();
}

} // namespace JoineryTest
