// KvLmBigAllocator: memory for the big arrays of frames and shell caches.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

/// Blocks of at least this many bytes come from kvLmBigAllocate's own mappings.
inline constexpr size_t kKvLmBigBlock = size_t(8) << 20;

/// Memory for an array that is filled right after it is made: a block of kKvLmBigBlock bytes or
/// more is mapped from the system on its own, aligned to 2 MB and offered to the kernel for huge
/// pages (a few faults instead of one per 4 kB page when it is first written, and a quick
/// release); a smaller one comes from operator new. Throws std::bad_alloc when there is no
/// memory. (Builds with a sanitizer take every block from operator new, which they watch.)
void* kvLmBigAllocate(size_t bytes);
/// Releases a block of kvLmBigAllocate of that size.
void kvLmBigFree(void* p, size_t bytes) noexcept;

/// An allocator for std::vector on kvLmBigAllocate whose resize leaves new elements of
/// trivial types as they are: arrays that are filled right away are written once, not zeroed
/// first.
template <class T>
struct KvLmBigAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = KvLmBigAllocator<U>;
    };
    KvLmBigAllocator() = default;
    template <class U>
    KvLmBigAllocator(const KvLmBigAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(kvLmBigAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { kvLmBigFree(p, n * sizeof(T)); }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const KvLmBigAllocator<U>&) const {
        return true;
    }
};
