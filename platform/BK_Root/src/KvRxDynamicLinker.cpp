// The module loader over dlopen.
#include <BK_Root/KvRxDynamicLinker.h>

#include <BK_Root/KvError.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
using CreateModuleFn = KvRxModule* (*)(void**);
using ApiVersionFn = int32_t (*)(int32_t*, int32_t*, int32_t*, int32_t*);

struct LoadedModule {
    KvString key;
    KvString path;
    void* handle;
    KvRxModule* module;
    int32_t loads;
};

struct Linker {
    mutable std::recursive_mutex lock;
    std::vector<LoadedModule> modules; // in load order
    KvString lastError;
    std::atomic<int64_t> changes{0};
};

Linker& linker() {
    static Linker* s_linker = new Linker;
    return *s_linker;
}

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return s;
}

// The file name a module name stands for: "<name>.qpx" without an extension or with ".dll".
std::string fileNameOf(const KvString& name) {
    std::string file = name.toUtf8();
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasExtension)
        return file + ".qpx";
    if (lower(file.substr(dot)) == ".dll")
        return file.substr(0, dot) + ".qpx";
    return file;
}

std::string programFolder() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    std::string path(buf, size_t(n));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string resolve(const KvString& name) {
    const std::string file = fileNameOf(name);
    if (file.find('/') != std::string::npos)
        return isFile(file) ? file : std::string();
    std::vector<std::string> folders{programFolder()};
    if (const char* env = std::getenv("KESTREL_MODULE_PATH")) {
        std::string list(env);
        size_t start = 0;
        while (start <= list.size()) {
            const size_t colon = list.find(':', start);
            const std::string folder =
                list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!folder.empty())
                folders.push_back(folder);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + file;
        if (isFile(candidate))
            return candidate;
    }
    return std::string();
}

// Modules are known by the file name they resolve to, without folder, in lower case.
KvString keyOf(const KvString& name) {
    std::string file = fileNameOf(name);
    const size_t slash = file.find_last_of('/');
    if (slash != std::string::npos)
        file = file.substr(slash + 1);
    return KvString::fromUtf8(lower(file));
}

LoadedModule* find(Linker& l, const KvString& key) {
    for (auto& m : l.modules)
        if (m.key == key)
            return &m;
    return nullptr;
}

KvString dlText() {
    const char* text = ::dlerror();
    return KvString::fromUtf8(text ? text : "unknown error");
}

// Loads and initialises the module file; throws KvError with the reason.
LoadedModule loadFile(const KvString& name, const KvString& key) {
    const std::string path = resolve(name);
    if (path.empty())
        throw KvError(KvString::format(u"Module \"%ls\" was not found (looked for \"%s\" in the "
                                       u"program's folder and KESTREL_MODULE_PATH).",
                                       name, fileNameOf(name)));
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw KvError(KvString::format(u"Module \"%ls\" could not be loaded: %ls", name, dlText()));
    auto fail = [&](const KvString& why) {
        ::dlclose(handle);
        throw KvError(why);
    };
    auto version = reinterpret_cast<ApiVersionFn>(::dlsym(handle, "kvrxGetAPIVersion"));
    auto create = reinterpret_cast<CreateModuleFn>(::dlsym(handle, "kvrxCreateModuleObject"));
    if (!version || !create)
        fail(KvString::format(u"\"%s\" is not a Kestrel module: it lacks kvrxGetAPIVersion or "
                              u"kvrxCreateModuleObject.",
                              path));
    int32_t major = 0, minor = 0, build = 0, patch = 0;
    version(&major, &minor, &build, &patch);
    if (major != kKvApiMajor || minor != kKvApiMinor)
        fail(KvString::format(u"Module \"%s\" was built for API version %d.%d.%d.%d; this platform "
                              u"accepts %d.%d.",
                              path, major, minor, build, patch, kKvApiMajor, kKvApiMinor));
    void* handleVar = handle;
    KvRxModule* module = nullptr;
    try {
        module = create(&handleVar);
    } catch (...) {
        ::dlclose(handle);
        throw;
    }
    if (!module)
        fail(KvString::format(u"Module \"%s\" did not create its module object.", path));
    try {
        module->initApp();
    } catch (...) {
        module->unload();
        ::dlclose(handle);
        throw;
    }
    return LoadedModule{key, KvString::fromUtf8(path), handle, module, 1};
}
} // namespace

KvRxModulePtr KvRxDynamicLinker::loadModule(const KvString& name, bool silent) {
    Linker& l = linker();
    std::lock_guard guard(l.lock);
    const KvString key = keyOf(name);
    if (LoadedModule* m = find(l, key)) {
        ++m->loads;
        l.lastError = KvString();
        return KvRxModulePtr(m->module);
    }
    try {
        LoadedModule loaded = loadFile(name, key);
        // initApp may have loaded this very module again through a dependency cycle.
        if (LoadedModule* m = find(l, key)) {
            ++m->loads;
            return KvRxModulePtr(m->module);
        }
        l.modules.push_back(loaded);
        l.lastError = KvString();
        return KvRxModulePtr(loaded.module);
    } catch (const KvError& e) {
        l.lastError = e.description();
        if (!silent)
            throw;
    } catch (const std::exception& e) {
        l.lastError = KvString::format(u"Module \"%ls\" failed to start: %s", name, e.what());
        if (!silent)
            throw KvError(l.lastError);
    }
    return KvRxModulePtr();
}

bool KvRxDynamicLinker::unloadModule(const KvString& name) {
    Linker& l = linker();
    std::lock_guard guard(l.lock);
    const KvString key = keyOf(name);
    for (size_t i = 0; i < l.modules.size(); ++i) {
        if (l.modules[i].key != key)
            continue;
        if (--l.modules[i].loads > 0)
            return true;
        const LoadedModule m = l.modules[i];
        l.modules.erase(l.modules.begin() + long(i));
        try {
            m.module->uninitApp();
        } catch (...) {
            // The module goes away all the same; its clean-up failure is not the caller's.
        }
        m.module->unload();
        ::dlclose(m.handle);
        return true;
    }
    return false;
}

KvRxModulePtr KvRxDynamicLinker::getModule(const KvString& name) const {
    Linker& l = linker();
    std::lock_guard guard(l.lock);
    LoadedModule* m = find(l, keyOf(name));
    return m ? KvRxModulePtr(m->module) : KvRxModulePtr();
}

int32_t KvRxDynamicLinker::loadCount(const KvString& name) const {
    Linker& l = linker();
    std::lock_guard guard(l.lock);
    LoadedModule* m = find(l, keyOf(name));
    return m ? m->loads : 0;
}

std::vector<KvString> KvRxDynamicLinker::loadedModules() const {
    Linker& l = linker();
    std::lock_guard guard(l.lock);
    std::vector<KvString> names;
    for (const auto& m : l.modules)
        names.push_back(m.key);
    return names;
}

void KvRxDynamicLinker::unloadAll() {
    Linker& l = linker();
    std::lock_guard guard(l.lock);
    while (!l.modules.empty()) {
        l.modules.back().loads = 1;
        const KvString key = l.modules.back().key;
        kvrxDynamicLinker()->unloadModule(key);
    }
}

KvString KvRxDynamicLinker::lastError() const {
    Linker& l = linker();
    std::lock_guard guard(l.lock);
    return l.lastError;
}

void KvRxDynamicLinker::modulesChanged() {
    linker().changes.fetch_add(1);
}
int64_t KvRxDynamicLinker::modulesChangedCount() const {
    return linker().changes.load();
}

KvString KvRxDynamicLinker::findModuleFile(const KvString& name) const {
    return KvString::fromUtf8(resolve(name));
}

KvRxDynamicLinker* kvrxDynamicLinker() {
    static KvRxDynamicLinker s_linker;
    return &s_linker;
}

void kvCleanUpStaticData() {
    kvrxDynamicLinker()->unloadAll();
}
