// KvGiHugePageAllocator: the toolkit's allocator for its copies and its large scratch arrays.
#pragma once

#include <BK_Alloc/KvAlloc.h>

#include <new>
#include <utility>
#include <vector>

/// The platform allocator (large blocks are aligned mappings of their own, which the kernel may
/// back with huge pages), with elements default-initialised: resizing an array of numbers leaves
/// the new ones unset instead of zero-filling them.
template <class T>
class KvGiHugePageAllocator : public KvPlatformAllocator<T> {
public:
    using value_type = T;
    KvGiHugePageAllocator() = default;
    template <class U>
    KvGiHugePageAllocator(const KvGiHugePageAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using KvGiArray = std::vector<T, KvGiHugePageAllocator<T>>;
