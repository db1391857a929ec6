// Loadable modules: KvRxModule, the module-object template and the module entry points.
#pragma once

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <atomic>
#include <cstdint>
#include <new>

/// The API version every module reports and the loader accepts.
constexpr int32_t kKvApiMajor = 22;
constexpr int32_t kKvApiMinor = 3;
constexpr int32_t kKvApiBuild = 0;
constexpr int32_t kKvApiPatch = 0;

/// A loadable module's object. Slots after KvRxObject's: module handle, unload, initApp,
/// uninitApp, module file name.
class BK_ROOT_EXPORT KvRxModule : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxModule)
public:
    /// The operating-system handle of the module's library file.
    virtual void* moduleHandle() const = 0;
    /// Empties the module's object slot, then destroys this object.
    virtual void unload() = 0;
    /// Called by the loader once after loading.
    virtual void initApp() = 0;
    /// Called by the loader once before unloading.
    virtual void uninitApp() = 0;
    /// Full path of the module's library file (empty when it cannot be found).
    virtual KvString moduleFileName() const = 0;
};

using KvRxModulePtr = KvSmartPtr<KvRxModule>;

/// Full path of the library a handle from dlopen names; empty when unknown.
BK_ROOT_EXPORT KvString kvrxModulePathOfHandle(void* hModule);

/// The concrete module object: T plus a count that starts at 0 and never deletes, and the
/// module handle. unload empties the slot given at construction, then destroys the object.
template <class T>
class KvRxWin32Module : public T {
public:
    KvRxWin32Module(void* hModule, KvRxModule** ppSlot)
        : m_hModule(hModule)
        , m_ppSlot(ppSlot) {}
    void addRef() override { m_nRefCounter.fetch_add(1); }
    void release() override { m_nRefCounter.fetch_sub(1); }
    int32_t numRefs() const override { return m_nRefCounter.load(); }
    void* moduleHandle() const override { return m_hModule; }
    void unload() override {
        if (m_ppSlot)
            *m_ppSlot = nullptr;
        this->~KvRxWin32Module();
        kvrxFree(this);
    }
    KvString moduleFileName() const override { return kvrxModulePathOfHandle(m_hModule); }

private:
    std::atomic<int32_t> m_nRefCounter{0};
    void* m_hModule;
    KvRxModule** m_ppSlot;
};

#define KV_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

/// Defines the two entry points of a module whose module class is ModuleClass:
/// kvrxCreateModuleObject (one object per load, made from the handle on the first call, the
/// caller's handle variable then nulled) and kvrxGetAPIVersion (22, 3, 0, 0).
#define KV_RX_DEFINE_MODULE(ModuleClass)                                                           \
    namespace {                                                                                    \
    KvRxModule* s_kvModuleObject = nullptr;                                                        \
    }                                                                                              \
    KV_MODULE_ENTRY KvRxModule* kvrxCreateModuleObject(void** phModule) {                          \
        if (s_kvModuleObject)                                                                      \
            return s_kvModuleObject;                                                               \
        void* handle = phModule ? *phModule : nullptr;                                             \
        void* block = kvrxAllocOrNewHandler(sizeof(KvRxWin32Module<ModuleClass>));                 \
        if (!block)                                                                                \
            return nullptr;                                                                        \
        s_kvModuleObject = ::new (block) KvRxWin32Module<ModuleClass>(handle, &s_kvModuleObject);  \
        if (phModule)                                                                              \
            *phModule = nullptr;                                                                   \
        return s_kvModuleObject;                                                                   \
    }                                                                                              \
    KV_MODULE_ENTRY int32_t kvrxGetAPIVersion(int32_t* major, int32_t* minor, int32_t* build,      \
                                              int32_t* patch) {                                    \
        *major = kKvApiMajor;                                                                      \
        *minor = kKvApiMinor;                                                                      \
        *build = kKvApiBuild;                                                                      \
        *patch = kKvApiPatch;                                                                      \
        return 0;                                                                                  \
    }
