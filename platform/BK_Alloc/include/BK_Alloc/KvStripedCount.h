// KvStripedCount: a call counter that threads counting side by side do not contend for.
#pragma once

#include <atomic>
#include <cstdint>

/// A count that each thread adds to in a slot on a cache line of its own (threads past the
/// slot count share them), so counting on every call of a hot path stays cheap when several
/// threads run it. value() sums the slots; a count made while value() or reset() runs may be
/// left out of that call's figure.
class KvStripedCount {
public:
    void add() { m_slots[slot()].n.fetch_add(1, std::memory_order_relaxed); }
    int64_t value() const {
        int64_t sum = 0;
        for (const Slot& s : m_slots)
            sum += s.n.load(std::memory_order_relaxed);
        return sum;
    }
    void reset() {
        for (Slot& s : m_slots)
            s.n.store(0, std::memory_order_relaxed);
    }

private:
    static constexpr uint32_t kSlots = 8;
    struct alignas(64) Slot {
        std::atomic<int64_t> n{0};
    };
    // The slot of the calling thread, handed out in turn on its first count (no guard on the
    // thread-local: it starts constant).
    static uint32_t slot() {
        static std::atomic<uint32_t> s_next{0};
        __attribute__((tls_model("initial-exec"))) static thread_local uint32_t t_slot = kSlots;
        if (t_slot == kSlots)
            t_slot = s_next.fetch_add(1, std::memory_order_relaxed) % kSlots;
        return t_slot;
    }
    Slot m_slots[kSlots];
};
