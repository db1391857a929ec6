// Classes known, by their type, to pass a test whose answer depends on the class alone: a small
// open table that every thread reads and fills without a lock.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace KvDAI {

/// `kSlots` places (a power of two), a class looked for in `kProbes` of them from its own (from
/// the first in a table of eight or fewer): a place once taken keeps its class, and a class that
/// finds no place is simply not known (its test is made again). Constant-initialized, so usable as
/// a static of any scope.
template <size_t kSlots, size_t kProbes = kSlots>
class KvKnownClasses {
    static_assert(std::has_single_bit(kSlots) && kProbes >= 1 && kProbes <= kSlots);

public:
    bool has(const std::type_info* cls) const {
        const size_t home = homeOf(cls);
        for (size_t i = 0; i < kProbes; ++i) {
            const std::type_info* there =
                m_slots[(home + i) % kSlots].load(std::memory_order_relaxed);
            if (there == cls)
                return true;
            if (!there)
                return false;
        }
        return false;
    }
    void add(const std::type_info* cls) {
        const size_t home = homeOf(cls);
        for (size_t i = 0; i < kProbes; ++i) {
            const std::type_info* there = nullptr;
            if (m_slots[(home + i) % kSlots].compare_exchange_strong(there, cls,
                                                                     std::memory_order_relaxed) ||
                there == cls)
                return;
        }
    }

private:
    static size_t homeOf(const std::type_info* cls) {
        if constexpr (kSlots <= 8)
            return 0; // a few places: walked from the first
        else
            return size_t((uint64_t(uintptr_t(cls)) * 0x9E3779B97F4A7C15ull) >>
                          (64 - std::countr_zero(kSlots)));
    }

    std::atomic<const std::type_info*> m_slots[kSlots] = {};
};

} // namespace KvDAI
