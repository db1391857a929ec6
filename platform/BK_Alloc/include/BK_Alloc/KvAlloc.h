// The platform allocator: kvrxAlloc / kvrxFree and the test hooks around them.
#pragma once

#include <BK_Alloc/BK_AllocExport.h>

#include <cstddef>
#include <cstdint>

/// Allocates a block of at least `size` bytes (16-byte aligned). Returns null when no memory is
/// left (or when a test asked the next allocations to fail); never throws.
BK_ALLOC_EXPORT void* kvrxAlloc(size_t size);

/// Resizes a block from kvrxAlloc. Returns null on failure and leaves the old block untouched.
BK_ALLOC_EXPORT void* kvrxRealloc(void* block, size_t newSize);

/// Gives back a block from kvrxAlloc or kvrxRealloc. Null is ignored.
BK_ALLOC_EXPORT void kvrxFree(void* block);

/// The allocation rule of the platform's object factories: asks kvrxAlloc once; on null, with no
/// new-handler installed throws std::bad_alloc, otherwise calls the handler once and returns null.
BK_ALLOC_EXPORT void* kvrxAllocOrNewHandler(size_t size);

/// The standard allocation loop: asks kvrxAlloc and, while it answers null, calls the installed
/// new-handler and asks again; with no handler installed throws std::bad_alloc. Never null.
BK_ALLOC_EXPORT void* kvrxAllocOrThrow(size_t size);

/// Test hooks. Counters are process-wide and atomic.
namespace KvAllocTest {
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
