// The module's global allocation operators: every block goes through the platform allocator,
// with the standard new-handler loop. The module's export list keeps them local, so the
// module's own code binds to them and the host's operators stay the host's.
#include <BK_Alloc/KvAlloc.h>

#include <cstddef>
#include <new>

namespace {
void* allocate(std::size_t size) {
    for (;;) {
        if (void* block = kvrxAlloc(size ? size : 1))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
void* allocateNoThrow(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size);
}
void operator delete(void* block) noexcept {
    kvrxFree(block);
}
void operator delete[](void* block) noexcept {
    kvrxFree(block);
}
void operator delete(void* block, std::size_t) noexcept {
    kvrxFree(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    kvrxFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    kvrxFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    kvrxFree(block);
}
