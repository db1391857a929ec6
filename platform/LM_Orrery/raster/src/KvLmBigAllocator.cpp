// KvLmBigAllocator: big blocks in mappings of their own, offered for huge pages.
#include <LM_OrreryRaster/KvLmBigAllocator.h>

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_LM_BIG_FROM_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_LM_BIG_FROM_NEW 1
#endif
#endif

namespace {

constexpr size_t kHuge = size_t(2) << 20;

bool ownMapping(size_t bytes) {
#if defined(__linux__) && !defined(KV_LM_BIG_FROM_NEW)
    return bytes >= kKvLmBigBlock;
#else
    (void)bytes;
    return false;
#endif
}

size_t mappedSize(size_t bytes) {
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}

} // namespace

void* kvLmBigAllocate(size_t bytes) {
    if (!ownMapping(bytes))
        return ::operator new(bytes);
#if defined(__linux__)
    if (bytes > size_t(-1) - 2 * kHuge)
        throw std::bad_alloc();
    const size_t size = mappedSize(bytes);
    // Mapped with a huge page to spare, then trimmed to a run that starts on one.
    void* raw =
        mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHuge - 1) & ~uintptr_t(kHuge - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const size_t tail = start + size + kHuge - (aligned + size))
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* p = reinterpret_cast<void*>(aligned);
    // Only advice: without huge pages the block works as any mapping.
    madvise(p, size, MADV_HUGEPAGE);
    return p;
#else
    return ::operator new(bytes);
#endif
}

void kvLmBigFree(void* p, size_t bytes) noexcept {
    if (!p)
        return;
    if (!ownMapping(bytes)) {
        ::operator delete(p);
        return;
    }
#if defined(__linux__)
    munmap(p, mappedSize(bytes));
#endif
}
