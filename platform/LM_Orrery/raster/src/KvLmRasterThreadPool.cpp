// KvLmRasterThreadPool: a small fixed pool of worker threads that runs parallel loops.
#include <LM_OrreryRaster/KvLmRasterThreadPool.h>

#include <BK_Root/KvRxSystemServices.h>

KvLmRasterThreadPool::KvLmRasterThreadPool(unsigned threads) {
    if (threads == 0)
        threads = kvUsableCpuCount();
    m_workers.reserve(threads);
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0)
        return;
    ::pthread_attr_setstacksize(&attr, kWorkerStack);
    for (unsigned i = 1; i < threads; ++i) {
        pthread_t id;
        // A thread the system refuses leaves the pool smaller; the caller always takes part.
        if (::pthread_create(
                &id, &attr,
                [](void* pool) -> void* {
                    static_cast<KvLmRasterThreadPool*>(pool)->workerLoop();
                    return nullptr;
                },
                this) != 0)
            break;
        m_workers.push_back(id);
    }
    ::pthread_attr_destroy(&attr);
}

KvLmRasterThreadPool::~KvLmRasterThreadPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (pthread_t t : m_workers)
        ::pthread_join(t, nullptr);
}

KvLmRasterThreadPool& KvLmRasterThreadPool::shared() {
    static KvLmRasterThreadPool pool;
    return pool;
}

void KvLmRasterThreadPool::runShare() {
    for (;;) {
        uint32_t i = m_next.fetch_add(1, std::memory_order_relaxed);
        if (i >= m_count)
            return;
        try {
            (*m_job)(i);
        } catch (...) {
            // The indices not begun are given out no more.
            m_next.store(m_count, std::memory_order_relaxed);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
            return;
        }
    }
}

void KvLmRasterThreadPool::workerLoop() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            // A worker that wakes after the loop it was woken for has ended waits for the next.
            if (!m_open)
                continue;
            ++m_active;
        }
        runShare();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_active;
        }
        m_done.notify_all();
    }
}

void KvLmRasterThreadPool::parallelFor(uint32_t count, const std::function<void(uint32_t)>& fn) {
    if (count == 0)
        return;
    if (count == 1 || m_workers.empty()) {
        for (uint32_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    // One loop at a time: callers on different threads queue here.
    std::lock_guard<std::mutex> call(m_callMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &fn;
        m_count = count;
        m_next.store(0, std::memory_order_relaxed);
        m_open = true;
        ++m_generation;
    }
    m_wake.notify_all();
    runShare();
    std::unique_lock<std::mutex> lock(m_mutex);
    // Every index is handed out once the caller's share returns: the loop ends when the workers
    // that joined it are done. Workers the system has not run yet do not hold it up; the loop is
    // closed under the lock, so none of them joins it afterwards.
    m_done.wait(lock, [&] { return m_active == 0; });
    m_open = false;
    m_job = nullptr;
    if (m_error) {
        std::exception_ptr error;
        std::swap(error, m_error);
        std::rethrow_exception(error);
    }
}
