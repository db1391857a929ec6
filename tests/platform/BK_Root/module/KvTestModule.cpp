// A loadable module for the loader tests. Its initApp registers the class "KvTestModuleMarker"
// whose custom flags count the initialisations; uninitApp removes it.
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxModule.h>

#ifndef KV_TEST_API_MAJOR
#define KV_TEST_API_MAJOR kKvApiMajor
#endif

namespace {
int s_inits = 0;
KvRxClass* s_marker = nullptr;

class KvTestModule : public KvRxModule {
public:
    void initApp() override {
        s_marker = newKvRxClass(u"KvTestModuleMarker", nullptr, nullptr, 0, 0, 0, KvString::kEmpty,
                                KvString::kEmpty, nullptr, ++s_inits);
    }
    void uninitApp() override {
        deleteKvRxClass(s_marker);
        s_marker = nullptr;
    }
};

KvRxModule* s_module = nullptr;
} // namespace

KV_MODULE_ENTRY KvRxModule* kvrxCreateModuleObject(void** phModule) {
    if (s_module)
        return s_module;
    void* block = kvrxAllocOrNewHandler(sizeof(KvRxWin32Module<KvTestModule>));
    if (!block)
        return nullptr;
    s_module = ::new (block) KvRxWin32Module<KvTestModule>(*phModule, &s_module);
    *phModule = nullptr;
    return s_module;
}

KV_MODULE_ENTRY int32_t kvrxGetAPIVersion(int32_t* major, int32_t* minor, int32_t* build,
                                          int32_t* patch) {
    *major = KV_TEST_API_MAJOR;
    *minor = kKvApiMinor;
    *build = kKvApiBuild;
    *patch = kKvApiPatch;
    return 0;
}
