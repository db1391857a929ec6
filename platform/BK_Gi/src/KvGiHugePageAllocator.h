// KvGiHugePageAllocator: the toolkit's allocator for its copies and its large scratch arrays.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

/// Blocks of 4 MB and more come from mappings of their own marked for huge pages, so that
/// filling them takes few page faults; smaller ones from operator new. Elements are
/// default-initialised: resizing an array of numbers leaves the new ones unset.
void* kvGiAllocateBlock(size_t bytes);
void kvGiFreeBlock(void* block, size_t bytes) noexcept;

template <class T>
class KvGiHugePageAllocator {
public:
    using value_type = T;
    KvGiHugePageAllocator() = default;
    template <class U>
    KvGiHugePageAllocator(const KvGiHugePageAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(kvGiAllocateBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { kvGiFreeBlock(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const KvGiHugePageAllocator&, const KvGiHugePageAllocator&) {
        return true;
    }
};

template <class T>
using KvGiArray = std::vector<T, KvGiHugePageAllocator<T>>;
