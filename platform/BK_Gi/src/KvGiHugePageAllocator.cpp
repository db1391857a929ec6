// KvGiHugePageAllocator: large blocks mapped on their own and marked for huge pages.
#include "KvGiHugePageAllocator.h"

#include <cstdint>

// Under AddressSanitizer every block comes from operator new, so that it is checked.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#define KV_GI_MAP_BLOCKS 1
#include <sys/mman.h>
#endif

#ifdef KV_GI_MAP_BLOCKS
namespace {

constexpr size_t kBig = size_t(4) << 20;
constexpr size_t kHuge = size_t(2) << 20;

size_t mappedSize(size_t bytes) {
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}

} // namespace
#endif

void* kvGiAllocateBlock(size_t bytes) {
#ifdef KV_GI_MAP_BLOCKS
    if (bytes >= kBig) {
        // Mapped a huge page longer, then cut to a huge-page boundary at both ends.
        const size_t size = mappedSize(bytes);
        void* raw =
            mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const uintptr_t first = uintptr_t(raw);
        const uintptr_t start = (first + kHuge - 1) & ~uintptr_t(kHuge - 1);
        if (start > first)
            munmap(raw, start - first);
        munmap(reinterpret_cast<void*>(start + size), first + kHuge - start);
        madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(start);
    }
#endif
    return ::operator new(bytes);
}

void kvGiFreeBlock(void* block, size_t bytes) noexcept {
#ifdef KV_GI_MAP_BLOCKS
    if (bytes >= kBig) {
        munmap(block, mappedSize(bytes));
        return;
    }
#endif
    ::operator delete(block, bytes);
}
