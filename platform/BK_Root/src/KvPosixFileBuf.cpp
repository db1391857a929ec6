// KvPosixFileBuf: file streams of the platform's default system services.
#include "KvPosixFileBuf.h"

#include <BK_Root/KvPosixFile.h>
#include <BK_Root/KvRxObjectImpl.h>

KvPosixFileBuf::KvPosixFileBuf(int fd, const KvString& path, uint32_t shareMode)
    : m_fd(fd)
    , m_path(path)
    , m_shareMode(shareMode) {}

KvPosixFileBuf::~KvPosixFileBuf() {
    KvPosixFile::close(m_fd, false);
}

KvStreamBufPtr KvPosixFileBuf::open(const KvString& path, uint32_t accessMode, uint32_t shareMode,
                                    uint32_t creationDisposition) {
    const int fd = KvPosixFile::open(path, accessMode, creationDisposition);
    try {
        return KvStreamBufPtr(
            KvRxObjectImpl<KvPosixFileBuf, KvStreamBuf>::createObject(fd, path, shareMode));
    } catch (...) {
        KvPosixFile::close(fd, false);
        throw;
    }
}

bool KvPosixFileBuf::atEndOfFile() {
    return currentPosition() >= totalLength();
}

int64_t KvPosixFileBuf::currentPosition() {
    return KvPosixFile::position(m_fd, m_path);
}

int64_t KvPosixFileBuf::totalLength() {
    return KvPosixFile::length(m_fd, m_path);
}

void KvPosixFileBuf::truncate() {
    KvPosixFile::truncate(m_fd, m_path);
}

int64_t KvPosixFileBuf::moveFilePointer(int64_t offset, KvSeekType origin) {
    return KvPosixFile::seek(m_fd, offset, origin, m_path);
}

void KvPosixFileBuf::getBytes(void* buffer, uint64_t count) {
    KvPosixFile::read(m_fd, buffer, count, m_path);
}

void KvPosixFileBuf::putBytes(const void* buffer, uint64_t count) {
    KvPosixFile::write(m_fd, buffer, count, m_path);
}
