// KvLmRasterThreadPool: a small fixed pool of worker threads that runs parallel loops.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include <pthread.h>

/// A fixed set of worker threads. parallelFor hands out the indices 0..count-1 one at a time
/// from a shared counter; the calling thread takes part, so a pool of one thread runs loops
/// inline. Loops must not be nested inside a loop of the same pool. A worker's stack is
/// kWorkerStack (the loops keep their data on the heap), so that the address space the pool
/// reserves stays small on a machine of many CPUs; a pool has the threads it could start.
class KvLmRasterThreadPool {
public:
    /// A pool of `threads` threads in total, the caller included (0: one per hardware thread).
    explicit KvLmRasterThreadPool(unsigned threads = 0);
    ~KvLmRasterThreadPool();
    KvLmRasterThreadPool(const KvLmRasterThreadPool&) = delete;
    KvLmRasterThreadPool& operator=(const KvLmRasterThreadPool&) = delete;

    /// The number of threads that run a loop, the caller included.
    unsigned threadCount() const { return unsigned(m_workers.size()) + 1; }

    /// Calls fn(i) for every i in [0, count), spread over the threads, and returns when all
    /// calls are done. The order in which indices run is not defined. When a call throws, the
    /// indices not yet begun are not run and the first exception is thrown on to the caller.
    void parallelFor(uint32_t count, const std::function<void(uint32_t)>& fn);

    /// The process-wide pool with one thread per hardware thread.
    static KvLmRasterThreadPool& shared();

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr size_t kWorkerStack = size_t(8) << 20; // instrumented frames are larger
#else
    static constexpr size_t kWorkerStack = size_t(2) << 20;
#endif

private:
    void workerLoop();
    void runShare();

    std::vector<pthread_t> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(uint32_t)>* m_job = nullptr;
    uint32_t m_count = 0;
    std::atomic<uint32_t> m_next{0};
    size_t m_active = 0; ///< workers running a share of the open loop
    bool m_open = false; ///< a loop takes workers
    uint64_t m_generation = 0;
    bool m_stop = false;
    std::exception_ptr m_error; ///< the first exception of the open loop, under m_mutex
    std::mutex m_callMutex;
};
