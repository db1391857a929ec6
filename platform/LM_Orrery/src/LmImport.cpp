// Shared parts of the toolkit's own importers.
#include "LmImport.h"

#include <BK_Root/KvRxSystemServices.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LmImport {

bool readWholeFile(const KvString& path, std::vector<uint8_t>& out) {
    const std::string native = kvrxNativePath(path);
    FILE* f = std::fopen(native.c_str(), "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size));
        ok = size == 0 || std::fread(out.data(), 1, size_t(size), f) == size_t(size);
    }
    std::fclose(f);
    return ok;
}

MappedFile::~MappedFile() {
    if (m_data && m_size)
        ::munmap(const_cast<uint8_t*>(m_data), m_size);
}

bool MappedFile::open(const KvString& path) {
    const int fd = ::open(kvrxNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_size = size_t(st.st_size);
    if (m_size) {
        void* p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            m_size = 0;
            return false;
        }
        ::madvise(p, m_size, MADV_SEQUENTIAL);
        m_data = static_cast<const uint8_t*>(p);
    }
    ::close(fd);
    return true;
}

} // namespace LmImport
