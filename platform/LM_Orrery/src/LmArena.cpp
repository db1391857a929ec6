// The importers' arena.
#include "LmArena.h"

#include "LmImportCommon.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

namespace LmImport {

namespace {

constexpr size_t kHuge = size_t(2) << 20;

} // namespace

Arena::Arena(size_t maxBytes) {
    m_reserved = (std::max<size_t>(maxBytes, 1) + kHuge - 1) & ~(kHuge - 1);
    // One huge page more, so the start can be aligned to one.
    m_mapped = m_reserved + kHuge;
    void* p = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    m_map = p;
    m_base = static_cast<uint8_t*>(p);
    m_base += (kHuge - reinterpret_cast<uintptr_t>(m_base) % kHuge) % kHuge;
    ::madvise(m_base, m_reserved, MADV_HUGEPAGE);
}

Arena::~Arena() {
    ::munmap(m_map, m_mapped);
}

void* Arena::take(size_t bytes, size_t align) {
    const size_t at = (m_used + align - 1) & ~(align - 1);
    if (at > m_reserved || bytes > m_reserved - at)
        throw std::bad_alloc();
    m_used = at + bytes;
    if (m_used > m_resident) {
        const size_t to = std::min(m_reserved, (m_used + kHuge - 1) & ~(kHuge - 1));
        makeResident(m_base + m_resident, to - m_resident);
        m_resident = to;
    }
    return m_base + at;
}

} // namespace LmImport
