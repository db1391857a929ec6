// The importers' arena.
#include "LmArena.h"

#include <LM_OrreryRaster/KvLmBigAllocator.h>

#include <algorithm>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace LmImport {

Arena::Arena(size_t maxBytes) {
    static const size_t s_page = size_t(::sysconf(_SC_PAGESIZE));
    m_reserved = (std::max<size_t>(maxBytes, 1) + s_page - 1) & ~(s_page - 1);
    // MAP_NORESERVE: the range is address space only until it is written.
    void* p = ::mmap(nullptr, m_reserved, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    m_base = static_cast<uint8_t*>(p);
}

Arena::~Arena() {
    // What was written goes to the next big blocks (its pages are resident), the rest back.
    static const size_t s_page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t used = std::min(m_reserved, (m_used + s_page - 1) & ~(s_page - 1));
    if (used < m_reserved)
        ::munmap(m_base + used, m_reserved - used);
    if (used > 0)
        kvLmBigGive(m_base, used);
}

void* Arena::take(size_t bytes, size_t align) {
    const size_t at = (m_used + align - 1) & ~(align - 1);
    if (at > m_reserved || bytes > m_reserved - at)
        throw std::bad_alloc();
    m_used = at + bytes;
    return m_base + at;
}

} // namespace LmImport
