// The importers' threads.
#include "LmImportThreads.h"

#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace LmImport {

namespace {

std::atomic<unsigned> s_threadLimit{0};
std::atomic<bool> s_serial{false};

/// Where the threads of a loop start: one CPU each of those the caller may run on, the caller's
/// own first.
class Placement {
public:
    Placement() {
        CPU_ZERO(&m_allowed);
        if (::sched_getaffinity(0, sizeof m_allowed, &m_allowed) != 0)
            return;
        const int own = ::sched_getcpu();
        for (int pass = 0; pass < 2; ++pass)
            for (int cpu = pass ? 0 : std::max(own, 0); cpu < (pass ? own : CPU_SETSIZE); ++cpu)
                if (CPU_ISSET(cpu, &m_allowed))
                    m_cpus.push_back(cpu);
    }
    /// Moves the calling thread to its CPU, then lets it run on all of them again: a scheduler
    /// may keep threads that start together on their parent's CPU for some milliseconds (some
    /// virtual machines pack them so on purpose), which makes a loop of that length serial.
    void place(unsigned worker) const {
        if (m_cpus.size() < 2)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(m_cpus[worker % m_cpus.size()], &one);
        ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
        ::pthread_setaffinity_np(::pthread_self(), sizeof m_allowed, &m_allowed);
    }

private:
    cpu_set_t m_allowed;
    std::vector<int> m_cpus;
};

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
    const Placement placement;
    try {
        for (unsigned w = 1; w < n; ++w)
            pool.emplace_back([&, w] {
                placement.place(w);
                work(w);
            });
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
