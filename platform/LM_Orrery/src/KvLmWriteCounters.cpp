// Write counters of the scene objects' setters.
#include <LM_Orrery/KvLmWriteCounters.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {
// Counts setter calls in a map keyed by object serial and setter name. The atomic switch lets
// note() leave before it touches the mutex while counting is off; the map itself is accessed under
// the mutex.
std::atomic<bool> g_on{false};
std::mutex g_mutex;
// Built on first use, so it does not depend on static initialisation order. Callers must hold
// g_mutex.
std::map<std::pair<uint64_t, std::string>, int64_t>& counts() {
    static std::map<std::pair<uint64_t, std::string>, int64_t> m;
    return m;
}
} // namespace

namespace KvLmWriteCounters {

void enable(bool on) {
    // Switching on or off both start from an empty map.
    clear();
    g_on = on;
}

bool enabled() {
    return g_on;
}

void clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    counts().clear();
}

int64_t count(const KvLmLinkId& object, const char* setter) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Uses find, so that asking about a setter never noted adds no entry.
    auto it = counts().find({object.serial(), std::string(setter ? setter : "")});
    return it == counts().end() ? 0 : it->second;
}

int64_t count(const KvLmLinkId& object) {
    std::lock_guard<std::mutex> lock(g_mutex);
    int64_t n = 0;
    for (const auto& [key, value] : counts())
        if (key.first == object.serial())
            n += value;
    return n;
}

int64_t total() {
    std::lock_guard<std::mutex> lock(g_mutex);
    int64_t n = 0;
    for (const auto& entry : counts())
        n += entry.second;
    return n;
}

void note(uint64_t serial, const char* setter) {
    if (!g_on.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    ++counts()[{serial, std::string(setter ? setter : "")}];
}

} // namespace KvLmWriteCounters
