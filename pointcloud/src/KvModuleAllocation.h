// Allocation of the module's objects through the platform allocator.
#pragma once

#include <BK_Alloc/KvAlloc.h>

#include <cstddef>
#include <new>

namespace PointCloud2Orrery {

/// A block from kvrxAlloc with the standard new-handler loop: without memory the handler is
/// called and the allocation tried again; without a handler std::bad_alloc is thrown.
inline void* kvModuleAlloc(std::size_t size) {
    for (;;) {
        if (void* block = kvrxAlloc(size ? size : 1))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace PointCloud2Orrery

/// Class allocation operators of the module's objects: kvrxAlloc and kvrxFree. (The module
/// leaves the process's global operators alone, so standard containers that cross into the
/// platform libraries keep one allocator.)
#define KV_PC_MODULE_ALLOCATION                                                                    \
    static void* operator new(std::size_t size) {                                                  \
        return PointCloud2Orrery::kvModuleAlloc(size);                                             \
    }                                                                                              \
    static void operator delete(void* block) {                                                     \
        kvrxFree(block);                                                                           \
    }
