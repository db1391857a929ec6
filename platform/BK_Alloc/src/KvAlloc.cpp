// The platform allocator over the C heap, with failure injection for tests.
#include <BK_Alloc/KvAlloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// The out-of-memory exception of the object factories; its text is the platform's.
class KvBadAlloc : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

std::atomic<int32_t> s_failNext{0};
std::atomic<int32_t> s_failAfter{-1};
std::atomic<int64_t> s_allocCalls{0};
std::atomic<int64_t> s_freeCalls{0};

// True when this allocation must fail for a test.
bool injectedFailure() {
    s_allocCalls.fetch_add(1, std::memory_order_relaxed);
    int32_t pending = s_failNext.load(std::memory_order_relaxed);
    while (pending > 0)
        if (s_failNext.compare_exchange_weak(pending, pending - 1))
            return true;
    int32_t after = s_failAfter.load(std::memory_order_relaxed);
    while (after >= 0) {
        if (after == 0)
            return true;
        if (s_failAfter.compare_exchange_weak(after, after - 1))
            return false;
    }
    return false;
}
} // namespace

void* kvrxAlloc(size_t size) {
    if (injectedFailure())
        return nullptr;
    return std::malloc(size ? size : 1);
}

void* kvrxRealloc(void* block, size_t newSize) {
    if (injectedFailure())
        return nullptr;
    return std::realloc(block, newSize ? newSize : 1);
}

void kvrxFree(void* block) {
    if (!block)
        return;
    s_freeCalls.fetch_add(1, std::memory_order_relaxed);
    std::free(block);
}

void* kvrxAllocOrNewHandler(size_t size) {
    void* block = kvrxAlloc(size);
    if (block)
        return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler)
        throw KvBadAlloc();
    handler();
    return nullptr;
}

void* kvrxAllocOrThrow(size_t size) {
    for (;;) {
        if (void* block = kvrxAlloc(size))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw KvBadAlloc();
        handler();
    }
}

namespace KvAllocTest {
void failNextAllocations(int32_t count) {
    s_failNext.store(count);
}
void failAfter(int32_t afterCount) {
    s_failAfter.store(afterCount);
}
int64_t allocCalls() {
    return s_allocCalls.load();
}
int64_t freeCalls() {
    return s_freeCalls.load();
}
void reset() {
    s_failNext.store(0);
    s_failAfter.store(-1);
    s_allocCalls.store(0);
    s_freeCalls.store(0);
}
} // namespace KvAllocTest
