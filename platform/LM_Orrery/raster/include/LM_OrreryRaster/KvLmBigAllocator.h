// KvLmBigAllocator: memory for the big arrays of frames and shell caches.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

/// Blocks of at least this many bytes come from kvLmBigAllocate's own mappings.
inline constexpr size_t kKvLmBigBlock = size_t(8) << 20;

/// Memory for an array that is filled right after it is made (what it holds before is not
/// known): a block of kKvLmBigBlock bytes or more is made of a mapping kvLmBigGive gave, when
/// one is kept, whose written pages then cost no faults; else it is mapped from the system on
/// its own, aligned to 2 MB and offered to the kernel for huge pages (a few faults instead of
/// one per 4 kB page when it is first written, and a quick release). A smaller one comes from
/// operator new. Throws std::bad_alloc when there is no memory. (Builds with a sanitizer take
/// every block from operator new, which they watch.)
void* kvLmBigAllocate(size_t bytes);
/// Releases a block of kvLmBigAllocate of that size.
void kvLmBigFree(void* p, size_t bytes) noexcept;
/// Hands a mapping of the system that its owner is done with (`bytes` from `p`, page aligned)
/// to the next big blocks: work that frees big lists just before others are made (an import
/// and the first frame after it) saves the faults of writing them again. Its whole 2 MB runs
/// are kept, up to 1 GB in all and for at most a second; the rest is unmapped, as is all of it
/// in builds with a sanitizer.
void kvLmBigGive(void* p, size_t bytes) noexcept;
/// Whether given mappings are kept (not in builds with a sanitizer). For tests.
bool kvLmBigKeepsGiven();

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
