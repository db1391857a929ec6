// The host module object: loading by name, the schema hand-over and Quillon.
#include <Trestle/KvIfcHostModule.h>

#include <BK_Root/KvRxDynamicLinker.h>
#include <sdai/KvExpSchemaModule.h>

#include <gtest/gtest.h>

namespace {

// A schema module as Joinery has it, minus the schema.
class TestSchemaModule : public KvExpSchemaModule {
public:
    void addRef() override {}
    void release() override {}
    void* moduleHandle() const override { return nullptr; }
    void unload() override {}
    void initApp() override {}
    void uninitApp() override {}
    KvString moduleFileName() const override { return KvString(); }
    const KvAnsiString& hostModuleName() const override {
        static const KvAnsiString s_name("Trestle.dll");
        return s_name;
    }
    const KvAnsiString& schemaName() const override {
        static const KvAnsiString s_name("IFC4X2");
        return s_name;
    }
    KvRxObjectPtr getSchemaDef() override { return KvRxObjectPtr(); }
    KvRxObjectPtr getInstanceFactory() override { return KvRxObjectPtr(); }
};

// Loads the module by name, checks that it came and unloads it again.
void expectLoadsByName(const char16_t* name) {
    KvRxDynamicLinker* linker = kvrxDynamicLinker();
    KvRxModulePtr module = linker->loadModule(KvString(name));
    EXPECT_TRUE(module) << linker->lastError().toUtf8();
    module.release();
    linker->unloadModule(KvString(name));
}

TEST(TrestleModuleTest, LoadsByBothNamesAsOneHostModule) {
    KvRxDynamicLinker* linker = kvrxDynamicLinker();
    KvRxModulePtr byDll = linker->loadModule(KvString(u"Trestle.dll"));
    ASSERT_TRUE(byDll) << linker->lastError().toUtf8();
    KvRxModulePtr byName = linker->loadModule(KvString(u"Trestle"));
    EXPECT_EQ(byDll.get(), byName.get()) << "one module object for both names";
    KvSmartPtr<KvIfc::KvIfcHostModule> host(byDll);
    ASSERT_TRUE(host);

    TestSchemaModule schemaModule;
    const int32_t before = KvIfc::schemaHandOverCount();
    EXPECT_TRUE(host->runtimePropertiesRequested());
    KvIfc::setRuntimePropertiesRequested(false);
    EXPECT_FALSE(host->runtimePropertiesRequested());
    KvIfc::setRuntimePropertiesRequested(true);
    host->setSchemaModule(&schemaModule);
    EXPECT_EQ(KvIfc::hostSchemaModule(), &schemaModule);
    EXPECT_EQ(KvIfc::schemaHandOverCount(), before + 1);
    host.release();
    byName.release();
    byDll.release();
    linker->unloadModule(KvString(u"Trestle"));
    linker->unloadModule(KvString(u"Trestle.dll"));
    EXPECT_EQ(linker->loadCount(KvString(u"Trestle")), 0);
    EXPECT_EQ(KvIfc::hostSchemaModule(), nullptr) << "the host forgets the module at uninitApp";
}

TEST(TrestleModuleTest, QuillonLoadsAndAMissingModuleGivesNothing) {
    expectLoadsByName(u"Quillon");
    KvRxDynamicLinker* linker = kvrxDynamicLinker();
    EXPECT_FALSE(linker->loadModule(KvString(u"QuillonMissing")));
    EXPECT_FALSE(linker->lastError().isEmpty());
}

TEST(TrestleModuleTest, SdaiLoadsByName) {
    expectLoadsByName(u"sdai");
}

} // namespace
