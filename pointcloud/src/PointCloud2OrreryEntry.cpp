// The two exports of PointCloud2Orrery and its one module object.
#include "KvLmOrreryPointCloudFilerModule.h"
#include "KvModuleAllocation.h"

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvRxModule.h>

#include <new>

namespace {

using ModuleObject = KvRxWin32Module<KvLmOrreryPointCloudFilerModule>;

// Null until the first kvrxCreateModuleObject; the module object's unload empties it.
KvRxModule* s_moduleObject = nullptr;

} // namespace

/// The module object, made on the first call from the handle in *phModule (which is then set to
/// null); later calls return the same object and leave *phModule alone. Null, with *phModule
/// untouched, when no memory is left.
KV_MODULE_ENTRY KvRxModule* kvrxCreateModuleObject(void** phModule) {
    if (s_moduleObject)
        return s_moduleObject;
    try {
        void* block = PointCloud2Orrery::kvModuleAlloc(sizeof(ModuleObject));
        s_moduleObject =
            ::new (block) ModuleObject(phModule ? *phModule : nullptr, &s_moduleObject);
    } catch (...) {
        return nullptr;
    }
    if (phModule)
        *phModule = nullptr;
    return s_moduleObject;
}

/// The platform API version the module was built for: 22, 3, 0, 0 (the result is always 0, as
/// the platform's loader declares it).
KV_MODULE_ENTRY int32_t kvrxGetAPIVersion(int32_t* major, int32_t* minor, int32_t* build,
                                          int32_t* patch) {
    *major = kKvApiMajor;
    *minor = kKvApiMinor;
    *build = kKvApiBuild;
    *patch = kKvApiPatch;
    return 0;
}
