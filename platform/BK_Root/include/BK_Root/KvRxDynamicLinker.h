// The platform's module loader: loads modules by name, once, and unloads them in order.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <vector>

/// Loads modules by name. A name without an extension means "<name>.qpx"; a Windows library
/// name "<name>.dll" means the same module; any other name is taken as given. The file is looked
/// for in the program's folder, then in each folder of KESTREL_MODULE_PATH (':'-separated).
/// A module loaded twice is initialised once and unloaded when its last load is undone. Safe to
/// call from any thread; a module's initApp may load further modules.
class BK_ROOT_EXPORT KvRxDynamicLinker {
public:
    /// Loads the module (or counts one more load of a loaded one). With `silent` a failure gives
    /// an empty result and lastError() tells why; otherwise it throws KvError with that text.
    KvRxModulePtr loadModule(const KvString& name, bool silent = true);
    /// Undoes one load; the last one calls uninitApp, destroys the module object and closes the
    /// library. Returns false when no module of that name is loaded.
    bool unloadModule(const KvString& name);
    /// The loaded module of that name, or empty.
    KvRxModulePtr getModule(const KvString& name) const;
    /// Number of loads of the module (0 when not loaded).
    int32_t loadCount(const KvString& name) const;
    /// Names of the loaded modules, in load order.
    std::vector<KvString> loadedModules() const;
    /// Unloads every module, newest first.
    void unloadAll();
    /// Why the last failed load failed (empty after a success).
    KvString lastError() const;
    /// Notes that the set of loaded import results changed (the toolkit calls it after each
    /// import or append); it only counts the calls.
    void modulesChanged();
    int64_t modulesChangedCount() const;
    /// The file a name resolves to, or empty when none is found.
    KvString findModuleFile(const KvString& name) const;
};

/// The process-wide loader.
BK_ROOT_EXPORT KvRxDynamicLinker* kvrxDynamicLinker();

/// Releases the platform's static data at shutdown: unloads every module.
BK_ROOT_EXPORT void kvCleanUpStaticData();
