// Loading modules by name: version check, one initialisation per load count, unloading.
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxDynamicLinker.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {
// The tests load modules by name through one shared linker and watch the effect from outside,
// through a marker class whose custom flags tell how often the module was initialised. The marker
// is present only while the module is loaded, and the helper gives 0 when it is absent. Load
// counts live in the linker and outlast a test, so successful loads are paired with unloads.
int markerInits() {
    KvRxClass* marker = kvrxFindClass(u"KvTestModuleMarker");
    return marker ? marker->customFlags() : 0;
}

TEST(DynamicLinkerTest, LoadsByNameInitialisesOnceAndUnloads) {
    KvRxDynamicLinker* linker = kvrxDynamicLinker();
    ASSERT_FALSE(linker->findModuleFile(u"KvTestModule").isEmpty());

    // With false as second argument a failure throws KvError; the default returns null instead, as
    // the error test below shows.
    KvRxModulePtr first = linker->loadModule(u"KvTestModule", false);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(markerInits(), 1);
    const int inits = markerInits();

    // The name with its extension leads to the same module, so this only raises the load count to
    // 2.
    KvRxModulePtr second = linker->loadModule(u"KvTestModule.qpx", false);
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(markerInits(), inits); // not initialised again
    EXPECT_EQ(linker->loadCount(u"KvTestModule"), 2);
    EXPECT_TRUE(first->moduleFileName().toUtf8().ends_with("/KvTestModule.qpx"));
    EXPECT_NE(first->moduleHandle(), nullptr);

    // The module reports the platform's API version through its export.
    void* handle = first->moduleHandle();
    using VersionFn = int32_t (*)(int32_t*, int32_t*, int32_t*, int32_t*);
    auto version = reinterpret_cast<VersionFn>(::dlsym(handle, "kvrxGetAPIVersion"));
    ASSERT_NE(version, nullptr);
    int32_t v[4] = {};
    EXPECT_EQ(version(&v[0], &v[1], &v[2], &v[3]), 0);
    // Packs the four parts into one number for a single check: 22, 3, 0, 0 gives 22000 + 300 =
    // 22300.
    EXPECT_EQ(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], 22300);

    // The module pointers are dropped before unloading, since releasing one later could run code
    // of a library that is already gone.
    first = nullptr;
    second = nullptr;
    EXPECT_TRUE(linker->unloadModule(u"KvTestModule"));
    EXPECT_NE(kvrxFindClass(u"KvTestModuleMarker"), nullptr); // one load remains
    EXPECT_TRUE(linker->unloadModule(u"KvTestModule"));
    EXPECT_EQ(kvrxFindClass(u"KvTestModuleMarker"), nullptr); // uninitApp ran
    // Both loads are used up by now, so a further unload has nothing to do and reports false.
    EXPECT_FALSE(linker->unloadModule(u"KvTestModule"));

    // A new load starts the module afresh.
    ASSERT_FALSE(linker->loadModule(u"KvTestModule").isNull());
    // The count is 1 and not 2 because unloading removed the old marker together with its flags.
    EXPECT_EQ(markerInits(), 1);
    EXPECT_TRUE(linker->unloadModule(u"KvTestModule"));
}

TEST(DynamicLinkerTest, MissingModulesAndWrongVersionsGiveClearErrors) {
    KvRxDynamicLinker* linker = kvrxDynamicLinker();
    // Each row names the text its error must contain. A bare name is reported with .qpx added,
    // while a name that brings its own extension keeps it.
    const struct {
        const char* name;
        const char16_t* module;
        const char* mentions;
    } cases[] = {
        {"missing", u"NoSuchModule", "NoSuchModule.qpx"},
        {"missing with own extension", u"NoSuchDevice.qpv", "NoSuchDevice.qpv"},
        {"other API version", u"KvTestModuleOldApi", "API version 21.3.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(linker->loadModule(c.module).isNull());
        EXPECT_NE(linker->lastError().toUtf8().find(c.mentions), std::string::npos)
            << linker->lastError().toUtf8();
        try {
            linker->loadModule(c.module, false);
            FAIL() << "expected KvError";
        } catch (const KvError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
        // Two failed attempts, one returning null and one throwing, must leave no load behind.
        EXPECT_EQ(linker->loadCount(c.module), 0);
    }
}

TEST(DynamicLinkerTest, WindowsLibraryNamesMapToModules) {
    KvRxDynamicLinker* linker = kvrxDynamicLinker();
    const KvString module = linker->findModuleFile(u"KvTestModule");
    ASSERT_TRUE(module.toUtf8().ends_with("/KvTestModule.qpx")) << module.toUtf8();
    for (const char16_t* name : {u"KvTestModule.dll", u"KvTestModule.DLL", u"KvTestModule.Dll"}) {
        SCOPED_TRACE(KvString(name).toUtf8());
        EXPECT_EQ(linker->findModuleFile(name), module);
    }
    EXPECT_TRUE(linker->findModuleFile(u"NoSuchModule.dll").isEmpty());
    EXPECT_TRUE(linker->findModuleFile(u"KvTestModule.so").isEmpty()) << "other extensions stay";
}
} // namespace
