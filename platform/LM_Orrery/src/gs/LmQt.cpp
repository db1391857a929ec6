// Loads the toolkit's Qt module on first use.
#include "LmQt.h"

#include "LmDetail.h"

#include <BK_Root/KvRxDynamicLinker.h>

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace LmQt {

namespace {
std::atomic<const Functions*> s_functions{nullptr};
std::mutex s_loadMutex;
} // namespace

// Only the pointer is kept, so the table must outlive its use. Takes no lock, because the module
// calls this from within loadModule, while functions() still holds the non-recursive s_loadMutex.
void registerFunctions(const Functions* functions) {
    s_functions.store(functions);
}

const Functions* functions(KvString* error) {
    if (const Functions* f = s_functions.load())
        return f;
    std::lock_guard<std::mutex> lock(s_loadMutex);
    // A thread that waited for the lock finds the table set by the one before it and skips the
    // load.
    if (const Functions* f = s_functions.load())
        return f;
    KvRxDynamicLinker* linker = kvrxDynamicLinker();
    KvString why;
    if (!linker->loadModule(KvString(kModuleName), true))
        why = linker->lastError();
    else if (!s_functions.load())
        why = KvString::format(u"Module \"%ls\" did not register its functions.",
                               KvString(kModuleName));
    // The table decides, not loadModule's result. A failure is not remembered, so the next call
    // tries again.
    const Functions* f = s_functions.load();
    if (!f) {
        LmDetail::set(why);
        if (error)
            *error = why;
    }
    return f;
}

std::atomic<int>& abandonedWritings() {
    static std::atomic<int> s_count{0};
    return s_count;
}

bool guiLibraryLoaded() {
    // Once there, Qt stays: only the answer yes is kept.
    static std::atomic<bool> s_loaded{false};
    if (s_loaded.load(std::memory_order_relaxed))
        return true;
    // RTLD_NOLOAD yields a handle only if the library is already loaded; that handle adds a
    // reference, which dlclose gives back.
    void* h = ::dlopen("libQt5Gui.so.5", RTLD_LAZY | RTLD_NOLOAD);
    if (!h)
        return false;
    ::dlclose(h);
    s_loaded.store(true, std::memory_order_relaxed);
    return true;
}

} // namespace LmQt
