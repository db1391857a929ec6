// The importers' threads.
#include "LmImportThreads.h"

#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace LmImport {

namespace {

std::atomic<unsigned> s_threadLimit{0};
std::atomic<bool> s_serial{false};

} // namespace

unsigned importThreads() {
    if (s_serial.load(std::memory_order_relaxed))
        return 1;
    const unsigned limit = s_threadLimit.load(std::memory_order_relaxed);
    return limit ? limit : std::max(1u, kvUsableCpuCount());
}

bool serialImportReaders() {
    return s_serial.load(std::memory_order_relaxed);
}

void setSerialImportReaders(bool serial) {
    s_serial.store(serial, std::memory_order_relaxed);
}

void setImportThreadLimit(unsigned threads) {
    s_threadLimit.store(threads, std::memory_order_relaxed);
}

void runTasks(size_t tasks, unsigned threads, const std::function<void(size_t, unsigned)>& fn) {
    const unsigned n = unsigned(std::clamp<size_t>(tasks, 1, std::max(1u, threads)));
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto work = [&](unsigned worker) {
        try {
            for (size_t t; !stop.load(std::memory_order_relaxed) && (t = next++) < tasks;)
                fn(t, worker);
        } catch (...) {
            std::lock_guard guard(errorLock);
            if (!error)
                error = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(n - 1);
    try {
        for (unsigned w = 1; w < n; ++w)
            pool.emplace_back(work, w);
    } catch (...) {
        // No thread to be had: the ones started and the caller do the work.
    }
    work(0);
    for (std::thread& t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace LmImport
