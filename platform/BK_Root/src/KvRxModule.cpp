// KvRxModule: the runtime class of modules and the path of a loaded library.
#include <BK_Root/KvRxModule.h>

#include <BK_Root/KvRxClass.h>

#include <dlfcn.h>
#include <link.h>

KV_RX_DEFINE_MEMBERS(KvRxModule, KvRxObject, u"KvRxModule")

KvString kvrxModulePathOfHandle(void* hModule) {
    if (!hModule)
        return KvString();
    struct link_map* map = nullptr;
    if (::dlinfo(hModule, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return KvString();
    return KvString::fromUtf8(map->l_name);
}
