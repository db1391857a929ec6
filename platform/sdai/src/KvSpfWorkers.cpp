// KvSpfWorkers: a loop over parts shared by a few threads.
#include "KvSpfWorkers.h"

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace KvDAI {

unsigned kvSpfThreads() {
    return std::max(1u, kvUsableCpuCount());
}

void kvSpfRunParts(size_t count, unsigned threads, bool bulk,
                   const std::function<void(size_t)>& task) {
    // Shared by all threads: next++ hands out each index exactly once, so no two threads run the
    // same part.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::exception_ptr first;
    auto share = [&] {
        std::optional<KvAllocBulkScope> scope;
        if (bulk)
            scope.emplace();
        // The flag is tested before an index is taken, so after a failure a thread finishes its
        // current part and takes no other.
        for (size_t i; !failed.load(std::memory_order_relaxed) && (i = next++) < count;) {
            try {
                task(i);
            } catch (...) {
                // Several tasks may throw at once; the lock lets one exception in and later ones
                // are dropped.
                const std::lock_guard guard(lock);
                if (!first)
                    first = std::current_exception();
                failed = true;
            }
        }
    };
    // The caller counts as one thread: 3 parts on 8 threads give min(8, 3) - 1 = 2 helpers. A
    // count of 0 is handled apart, since 0 - 1 would wrap.
    const size_t helpers = count ? std::min<size_t>(std::max(threads, 1u), count) - 1 : 0;
    std::vector<std::thread> workers;
    workers.reserve(helpers);
    try {
        for (size_t i = 0; i < helpers; ++i)
            workers.emplace_back(share);
    } catch (const std::system_error&) {
        // No further thread to be had: those that started (and the caller) do the parts.
    }
    share();
    // The helpers use this function's locals by reference, so they are joined before it returns or
    // rethrows.
    for (std::thread& w : workers)
        w.join();
    if (first)
        std::rethrow_exception(first);
}

} // namespace KvDAI
