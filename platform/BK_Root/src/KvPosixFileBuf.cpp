// KvPosixFileBuf: file streams of the platform's default system services.
#include "KvPosixFileBuf.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvRxSystemServices.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KvPosixFileBuf::KvPosixFileBuf(int fd, const KvString& path, uint32_t accessMode,
                               uint32_t shareMode)
    : m_fd(fd)
    , m_path(path)
    , m_accessMode(accessMode)
    , m_shareMode(shareMode) {}

KvPosixFileBuf::~KvPosixFileBuf() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_accessMode & KvFile::kFileDeleteOnClose)
        ::unlink(kvrxNativePath(m_path).c_str());
}

KvStreamBufPtr KvPosixFileBuf::open(const KvString& path, uint32_t accessMode, uint32_t shareMode,
                                    uint32_t creationDisposition) {
    if (path.isEmpty())
        throw KvError(eNoFileName);
    const bool read = accessMode & KvFile::kFileRead;
    const bool write = accessMode & KvFile::kFileWrite;
    int flags = O_CLOEXEC;
    flags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (creationDisposition) {
    case KvFile::kCreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case KvFile::kCreateAlways:
        flags |= O_CREAT | O_TRUNC;
        break;
    case KvFile::kOpenExisting:
        break;
    case KvFile::kOpenAlways:
        flags |= O_CREAT;
        break;
    case KvFile::kTruncateExisting:
        flags |= O_TRUNC;
        break;
    default:
        throw KvError_FileException(eCantOpenFile, path);
    }
    const std::string native = kvrxNativePath(path);
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) {
        const int err = errno;
        const KvString reason = KvString::fromUtf8(std::strerror(err));
        if (err == ENOENT)
            throw KvError_FileNotFound(path);
        if (err == EACCES || err == EPERM || err == EISDIR)
            throw KvError_FileException(eFileAccessErr, path, reason);
        throw KvError_FileException(eCantOpenFile, path, reason);
    }
    try {
        return KvStreamBufPtr(KvRxObjectImpl<KvPosixFileBuf, KvStreamBuf>::createObject(
            fd, path, accessMode, shareMode));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

bool KvPosixFileBuf::atEndOfFile() {
    return currentPosition() >= totalLength();
}

int64_t KvPosixFileBuf::currentPosition() {
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0)
        throw KvError_FileException(eFileInternalErr, m_path);
    return at;
}

int64_t KvPosixFileBuf::totalLength() {
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        throw KvError_FileException(eFileInternalErr, m_path);
    return st.st_size;
}

void KvPosixFileBuf::truncate() {
    if (::ftruncate(m_fd, currentPosition()) != 0)
        throw KvError_FileException(eFileInternalErr, m_path);
}

int64_t KvPosixFileBuf::moveFilePointer(int64_t offset, KvSeekType origin) {
    const int whence = origin == kSeekFromCurrent ? SEEK_CUR
                       : origin == kSeekFromEnd   ? SEEK_END
                                                  : SEEK_SET;
    const off_t at = ::lseek(m_fd, offset, whence);
    if (at < 0)
        throw KvError_FileException(eFileInternalErr, m_path);
    return at;
}

void KvPosixFileBuf::getBytes(void* buffer, uint64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::read(m_fd, out, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw KvError_FileException(eFileInternalErr, m_path);
        if (n == 0)
            throw KvError_FileException(eUnexpectedEof, m_path);
        out += n;
        count -= uint64_t(n);
    }
}

void KvPosixFileBuf::putBytes(const void* buffer, uint64_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, in, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw KvError(eFileWriteError, m_path);
        in += n;
        count -= uint64_t(n);
    }
}
