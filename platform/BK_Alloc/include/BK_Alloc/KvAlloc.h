// The platform allocator: kvrxAlloc / kvrxFree and the test hooks around them.
#pragma once

#include <BK_Alloc/BK_AllocExport.h>

#include <cstddef>
#include <cstdint>

/// Allocates a block of at least `size` bytes (16-byte aligned). Returns null when no memory is
/// left (or when a test asked the next allocations to fail); never throws. Blocks of 1 MB and
/// more are mappings of their own, aligned to 2 MB (on huge pages while the system has free ones,
/// see kvrxAdviseHugePages).
BK_ALLOC_EXPORT void* kvrxAlloc(size_t size);

/// Resizes a block from kvrxAlloc. Returns null on failure and leaves the old block untouched.
BK_ALLOC_EXPORT void* kvrxRealloc(void* block, size_t newSize);

/// Gives back a block from kvrxAlloc or kvrxRealloc. Null is ignored.
BK_ALLOC_EXPORT void kvrxFree(void* block);

/// Asks for huge pages to back the memory at `block` (aligned to 2 MB, `size` a multiple of 2 MB,
/// else nothing is done), but only in a process that may run on several CPUs and while the system
/// holds free 2 MB blocks enough that no fault there waits on memory compaction, with some left
/// to other processes.
BK_ALLOC_EXPORT void kvrxAdviseHugePages(void* block, size_t size);

/// The allocation rule of the platform's object factories: asks kvrxAlloc once; on null, with no
/// new-handler installed throws std::bad_alloc, otherwise calls the handler once and returns null.
BK_ALLOC_EXPORT void* kvrxAllocOrNewHandler(size_t size);

/// The standard allocation loop: asks kvrxAlloc and, while it answers null, calls the installed
/// new-handler and asks again; with no handler installed throws std::bad_alloc. Never null.
BK_ALLOC_EXPORT void* kvrxAllocOrThrow(size_t size);

/// While one lives on a thread, the small blocks (up to 2 KB) that thread asks of kvrxAlloc come
/// from bulk areas of 2 MB instead of the C heap: no header or search per block. Blocks go back
/// through kvrxFree as ever, from any thread at any time; an area whose scope has left it and
/// whose last block is freed is kept for the next scope (up to 128, so a file read again finds its
/// pages made) or returned to the system. A freed block is not reused inside its area: a scope
/// suits building long-lived data (a file read into a model), not churning temporaries. Scopes
/// nest (the outermost counts). Without effect under AddressSanitizer, which must see every block.
class BK_ALLOC_EXPORT KvAllocBulkScope {
public:
    KvAllocBulkScope();
    ~KvAllocBulkScope();
    KvAllocBulkScope(const KvAllocBulkScope&) = delete;
    KvAllocBulkScope& operator=(const KvAllocBulkScope&) = delete;
};

/// A standard allocator over kvrxAllocOrThrow and kvrxFree, so a container's blocks come in bulk
/// inside a bulk scope and, when large, in mappings of their own.
template <class T>
struct KvPlatformAllocator {
    using value_type = T;
    KvPlatformAllocator() = default;
    template <class U>
    KvPlatformAllocator(const KvPlatformAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(kvrxAllocOrThrow(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { kvrxFree(p); }
    template <class U>
    bool operator==(const KvPlatformAllocator<U>&) const noexcept {
        return true;
    }
};

/// Inside a bulk scope (see below): one block of `size` bytes (up to 64 KB, 16-byte aligned)
/// that counts as `parts` blocks, for objects laid out side by side that are each given back on
/// their own: each part by exactly one kvrxFree of an address inside the block (as a class's
/// operator delete does), in any order and from any thread. Null outside a scope, under
/// AddressSanitizer, for a larger size or when no memory is left: the caller then allocates
/// each part by itself.
BK_ALLOC_EXPORT void* kvrxAllocParts(size_t size, int64_t parts);

/// Test hooks. Counters are process-wide and atomic.
namespace KvAllocTest {
/// Number of bulk areas in use now (kept ones not counted).
BK_ALLOC_EXPORT int64_t bulkAreas();
/// True when the block lies in a bulk area.
BK_ALLOC_EXPORT bool isBulkBlock(const void* block);
/// True for a large block (a mapping of its own).
BK_ALLOC_EXPORT bool isLargeBlock(const void* block);
/// The free blocks of 2 MB and more (in 2 MB units) that a text of /proc/buddyinfo counts.
BK_ALLOC_EXPORT int64_t hugeBlocksIn(const char* buddyInfo);
/// False in builds where KvAllocBulkScope has no effect.
BK_ALLOC_EXPORT bool bulkEnabled();
/// Makes the next `count` calls of kvrxAlloc/kvrxRealloc fail (return null).
BK_ALLOC_EXPORT void failNextAllocations(int32_t count);
/// Makes calls fail once `afterCount` further allocations have succeeded (-1 switches it off).
BK_ALLOC_EXPORT void failAfter(int32_t afterCount);
/// Number of kvrxAlloc/kvrxRealloc calls since the last reset.
BK_ALLOC_EXPORT int64_t allocCalls();
/// Number of non-null kvrxFree calls since the last reset.
BK_ALLOC_EXPORT int64_t freeCalls();
/// Resets both counters and every pending failure.
BK_ALLOC_EXPORT void reset();
} // namespace KvAllocTest
