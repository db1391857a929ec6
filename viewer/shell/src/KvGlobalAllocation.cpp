// The program's global allocation operators: every heap block goes through the platform
// allocator.
#include <BK_Alloc/KvAlloc.h>

#include <cstddef>
#include <new>

namespace {
void* allocate(std::size_t size) {
    for (;;) {
        if (void* block = kvrxAlloc(size))
            return block;
        if (size == 0)
            return kvrxAlloc(1);
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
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
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    if (block)
        kvrxFree(block);
}
void operator delete[](void* block) noexcept {
    if (block)
        kvrxFree(block);
}
void operator delete(void* block, std::size_t) noexcept {
    if (block)
        kvrxFree(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    if (block)
        kvrxFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    if (block)
        kvrxFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    if (block)
        kvrxFree(block);
}
