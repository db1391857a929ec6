// Memory for the lists an import builds and drops again: one reserved range, filled in order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LmImport {

/// A bump allocator over one reserved range of address space: many lists for the price of one
/// mapping. Pages become resident as they are first written (nothing is touched ahead and no
/// page size is asked for: the kernel's own choice never stalls an import), so only the part
/// used takes memory. When the arena is destroyed, the part used goes to the next big blocks
/// (kvLmBigGive: a first frame after an import writes into pages that are resident already) and
/// the rest back to the system. One thread at a time.
class Arena {
public:
    /// Reserves `maxBytes` of address space (nothing is resident yet).
    explicit Arena(size_t maxBytes);
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    /// `n` uninitialised items of T; throws std::bad_alloc when the arena is full.
    template <class T>
    T* make(size_t n) {
        return static_cast<T*>(take(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T)));
    }
    /// Bytes taken so far.
    size_t used() const { return m_used; }

private:
    void* take(size_t bytes, size_t align);

    uint8_t* m_base = nullptr;
    size_t m_reserved = 0;
    size_t m_used = 0;
};

} // namespace LmImport
