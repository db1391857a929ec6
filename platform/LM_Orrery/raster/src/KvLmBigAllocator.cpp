// KvLmBigAllocator: big blocks in mappings of their own, offered for huge pages.
#include <LM_OrreryRaster/KvLmBigAllocator.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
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

#if defined(__linux__) && !defined(KV_LM_BIG_FROM_NEW)
// Given mappings, kept for the next big blocks: at most kKeepBytes, for at most kKeepFor.
constexpr size_t kKeepBytes = size_t(1) << 30;
constexpr auto kKeepFor = std::chrono::seconds(1);

struct Given {
    uintptr_t at;
    size_t size;
    std::chrono::steady_clock::time_point since;
};

struct Kept {
    std::mutex lock;
    std::vector<Given> blocks;
    size_t bytes = 0;

    static Kept& instance() {
        static Kept* s = new Kept; // lives to the end: blocks may be given back at exit
        return *s;
    }
    // Removes block i from the list (the lock held).
    Given remove(size_t i) {
        const Given b = blocks[i];
        bytes -= b.size;
        blocks[i] = blocks.back();
        blocks.pop_back();
        return b;
    }
    // Takes out the blocks kept too long (the lock held), for the caller to unmap.
    void expire(std::vector<Given>& out) {
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < blocks.size();)
            if (now - blocks[i].since > kKeepFor)
                out.push_back(remove(i));
            else
                ++i;
    }
};

void unmapAll(const std::vector<Given>& blocks) {
    for (const Given& b : blocks)
        munmap(reinterpret_cast<void*>(b.at), b.size);
}

// A block of `size` bytes (a multiple of 2 MB) made of a kept one: the smallest that holds it,
// its rest kept when big enough; else the biggest, its pages moved to the start of a new
// mapping of the size. It asks for no huge pages: the kernel would turn the runs of small pages
// it holds into huge pages, memory that nothing writes. Null when none is kept.
void* takeKept(size_t size) {
    Kept& k = Kept::instance();
    std::vector<Given> gone;
    void* got = nullptr;
    {
        const std::lock_guard<std::mutex> guard(k.lock);
        k.expire(gone);
        size_t fit = k.blocks.size(), biggest = k.blocks.size();
        for (size_t i = 0; i < k.blocks.size(); ++i) {
            const size_t s = k.blocks[i].size;
            if (s >= size && (fit == k.blocks.size() || s < k.blocks[fit].size))
                fit = i;
            if (biggest == k.blocks.size() || s > k.blocks[biggest].size)
                biggest = i;
        }
        if (fit < k.blocks.size()) {
            Given& b = k.blocks[fit];
            got = reinterpret_cast<void*>(b.at);
            if (b.size - size >= kKvLmBigBlock) {
                b.at += size;
                b.size -= size;
                k.bytes -= size;
            } else {
                const Given taken = k.remove(fit);
                if (taken.size > size)
                    gone.push_back({taken.at + size, taken.size - size, taken.since});
            }
        } else if (biggest < k.blocks.size()) {
            // The whole block is mapped first, as a block of the system's would be (so that one
            // the system cannot give fails here, not when it is written); the kept pages then
            // move to its start.
            const Given b = k.blocks[biggest];
            void* whole =
                mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (whole != MAP_FAILED) {
                void* q = mremap(reinterpret_cast<void*>(b.at), b.size, b.size,
                                 MREMAP_MAYMOVE | MREMAP_FIXED, whole);
                if (q != MAP_FAILED) {
                    k.remove(biggest);
                    got = q;
                } else {
                    munmap(whole, size);
                }
            }
        }
    }
    unmapAll(gone);
    return got;
}
#endif

} // namespace

void* kvLmBigAllocate(size_t bytes) {
    if (!ownMapping(bytes))
        return ::operator new(bytes);
#if defined(__linux__)
    if (bytes > size_t(-1) - 2 * kHuge)
        throw std::bad_alloc();
    const size_t size = mappedSize(bytes);
#if !defined(KV_LM_BIG_FROM_NEW)
    if (void* kept = takeKept(size))
        return kept;
#endif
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

void kvLmBigGive(void* p, size_t bytes) noexcept {
    if (!p || bytes == 0)
        return;
#if defined(__linux__)
#if !defined(KV_LM_BIG_FROM_NEW)
    static const uintptr_t s_page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t end = (start + bytes + s_page - 1) & ~(s_page - 1);
    const size_t size = (end - start) & ~(kHuge - 1);
    if (size >= kKvLmBigBlock) {
        Kept& k = Kept::instance();
        std::vector<Given> gone;
        {
            const std::lock_guard<std::mutex> guard(k.lock);
            k.expire(gone);
            if (k.bytes + size <= kKeepBytes) {
                k.blocks.push_back({start, size, std::chrono::steady_clock::now()});
                k.bytes += size;
                if (end > start + size)
                    gone.push_back({start + size, end - start - size, {}});
            } else {
                gone.push_back({start, end - start, {}});
            }
        }
        unmapAll(gone);
        return;
    }
#endif
    munmap(p, bytes);
#endif
}

bool kvLmBigKeepsGiven() {
#if defined(__linux__) && !defined(KV_LM_BIG_FROM_NEW)
    return true;
#else
    return false;
#endif
}
