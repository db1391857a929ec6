// The importers' threads.
#include "LmImportThreads.h"

#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace LmImport {

namespace {

std::atomic<unsigned> s_threadLimit{0};
std::atomic<bool> s_serial{false};

/// The CPUs the process may run on, the caller's own first.
class Placement {
public:
    Placement() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        const int own = ::sched_getcpu();
        for (int pass = 0; pass < 2; ++pass)
            for (int cpu = pass ? 0 : std::max(own, 0); cpu < (pass ? own : CPU_SETSIZE); ++cpu)
                if (CPU_ISSET(cpu, &allowed))
                    m_cpus.push_back(cpu);
    }
    /// Start attributes that keep a new thread on the k-th CPU from its first instruction on;
    /// false when all CPUs are the same to it.
    bool placeAt(unsigned k, pthread_attr_t& attr) const {
        if (m_cpus.size() < 2)
            return false;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(m_cpus[k % m_cpus.size()], &one);
        return ::pthread_attr_setaffinity_np(&attr, sizeof one, &one) == 0;
    }

    /// Keeps the calling thread on the first CPU, the one no thread of the pool keeps to, while
    /// it lives (nothing when all CPUs are the same to it); the thread's CPUs are restored after.
    class Hold {
    public:
        explicit Hold(const Placement& p) {
            if (p.m_cpus.size() < 2 ||
                ::pthread_getaffinity_np(::pthread_self(), sizeof m_was, &m_was) != 0)
                return;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(p.m_cpus[0], &one);
            m_held = ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) == 0;
        }
        ~Hold() {
            if (m_held)
                ::pthread_setaffinity_np(::pthread_self(), sizeof m_was, &m_was);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        cpu_set_t m_was;
        bool m_held = false;
    };

private:
    std::vector<int> m_cpus;
};

/// Whether the calling thread is one of the pool's.
thread_local bool t_inPool = false;

/// Threads that stay for the process's life and take the loops' work: a loop costs a wake-up
/// of threads that wait, not the start of new ones (each a stack to map and, on a virtual
/// machine, a wait of up to milliseconds before a new thread runs where it should). Each
/// thread keeps to a CPU of its own among those the process could run on when it started,
/// the first one's after the starting thread's: a scheduler may otherwise keep threads that
/// wake together on one CPU for some milliseconds (some virtual machines pack them so on
/// purpose), which makes a loop of that length serial.
class Pool {
public:
    /// One loop's share: its body and how many of its jobs run.
    struct Call {
        const std::function<void(unsigned)>* body = nullptr;
        unsigned active = 0; // under the pool's lock
    };

    static Pool& instance() {
        // Never destroyed: its threads wait until the process ends.
        static Pool* s_pool = new Pool;
        return *s_pool;
    }

    /// Hands jobs 1 .. n - 1 of the call to waiting threads, started as needed (none when no
    /// thread can be had).
    void post(Call& call, unsigned n) {
        std::lock_guard guard(m_lock);
        try {
            for (unsigned w = 1; w < n; ++w)
                m_queue.push_back(Job{&call, w});
        } catch (...) {
            // No room for them: the caller does the work.
            std::erase_if(m_queue, [&](const Job& j) { return j.call == &call; });
            return;
        }
        while (m_idle < m_queue.size() && m_threads < kMaxThreads && start())
            ++m_idle, ++m_threads;
        m_work.notify_all();
    }
    /// Takes back the jobs of the call no thread has taken and waits for the taken ones.
    void finish(Call& call) {
        std::unique_lock lock(m_lock);
        std::erase_if(
            m_queue, [&](const Job& j) { return j.call == &call; });
        m_done.wait(lock, [&] { return call.active == 0; });
    }

private:
    struct Job {
        Call* call;
        unsigned worker;
    };
    static constexpr unsigned kMaxThreads = 256;

public:
    const Placement& placement() const { return m_placement; }

private:
    /// A new thread; under the lock.
    bool start() {
        pthread_attr_t attr;
        if (::pthread_attr_init(&attr) != 0)
            return false;
        m_placement.placeAt(m_threads + 1, attr);
        pthread_t id;
        const int made = ::pthread_create(
            &id, &attr,
            [](void* pool) -> void* {
                static_cast<Pool*>(pool)->serve();
                return nullptr;
            },
            this);
        ::pthread_attr_destroy(&attr);
        if (made != 0)
            return false;
        ::pthread_detach(id);
        return true;
    }

    void serve() {
        t_inPool = true;
        std::unique_lock lock(m_lock);
        while (true) {
            m_work.wait(lock, [&] { return !m_queue.empty(); });
            const Job job = m_queue.front();
            m_queue.pop_front();
            --m_idle;
            ++job.call->active;
            lock.unlock();
            (*job.call->body)(job.worker);
            lock.lock();
            ++m_idle;
            // (The caller may return once it sees none active: nothing of the call is touched
            // after this, under the lock.)
            if (--job.call->active == 0)
                m_done.notify_all();
        }
    }

    const Placement m_placement;
    std::mutex m_lock;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<Job> m_queue;
    size_t m_idle = 0;
    unsigned m_threads = 0;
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
    // The caller is worker 0; a job no thread takes in time is taken back, its share done by
    // the others.
    const std::function<void(unsigned)> body = work;
    Pool::Call call;
    call.body = &body;
    Pool& pool = Pool::instance();
    // A caller that is not a thread of the pool keeps to the CPU none of them keeps to (where
    // it ran when the pool started): had it moved onto another's, the two would share it.
    std::optional<Placement::Hold> hold;
    if (n > 1 && !t_inPool)
        hold.emplace(pool.placement());
    if (n > 1)
        pool.post(call, n);
    work(0);
    if (n > 1)
        pool.finish(call);
    if (error)
        std::rethrow_exception(error);
}

} // namespace LmImport
