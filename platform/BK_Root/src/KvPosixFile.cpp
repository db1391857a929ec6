// KvPosixFile: open modes, errors and the descriptor operations of the platform's files.
#include <BK_Root/KvPosixFile.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One system call moves at most this much; larger counts loop.
constexpr uint64_t kChunk = uint64_t(1) << 30;

int openFlags(uint32_t accessMode, uint32_t creationDisposition) {
    const bool read = (accessMode & KvFile::kFileRead) != 0;
    const bool write = (accessMode & KvFile::kFileWrite) != 0;
    int flags = O_CLOEXEC | ((read && write) ? O_RDWR : (write ? O_WRONLY : O_RDONLY));
    switch (creationDisposition) {
    case KvFile::kCreateNew:
        return flags | O_CREAT | O_EXCL;
    case KvFile::kCreateAlways:
        return flags | O_CREAT | O_TRUNC;
    case KvFile::kOpenExisting:
        return flags;
    case KvFile::kOpenAlways:
        return flags | O_CREAT;
    case KvFile::kTruncateExisting:
        return flags | O_TRUNC;
    default:
        return -1;
    }
}

[[noreturn]] void internalError(const KvString& path) {
    throw KvError_FileException(eFileInternalErr, path, KvPosixFile::errorText(errno));
}

bool statOf(const KvString& path, struct stat& st) {
    return !path.isEmpty() && ::stat(kvrxNativePath(path).c_str(), &st) == 0;
}

} // namespace

KvString KvPosixFile::errorText(int err) {
    KvString text = KvString::fromUtf8(std::strerror(err));
    if (text.getLength() > 65536)
        text = text.left(65536);
    return text;
}

int KvPosixFile::open(const KvString& path, uint32_t accessMode, uint32_t creationDisposition) {
    if (path.isEmpty())
        throw KvError(eNoFileName);
    const int flags = openFlags(accessMode, creationDisposition);
    if (flags < 0)
        throw KvError_FileException(eCantOpenFile, path, errorText(EINVAL));
    const std::string native = kvrxNativePath(path);
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            throw KvError_FileNotFound(path);
        if (err == EACCES || err == EPERM || err == EROFS || err == EISDIR)
            throw KvError_FileException(eFileAccessErr, path, errorText(err));
        if (err == ETXTBSY || err == EBUSY || err == EWOULDBLOCK)
            throw KvError_FileException(eSharingViolation, path, errorText(err));
        throw KvError_FileException(eCantOpenFile, path, errorText(err));
    }
    if (accessMode & KvFile::kFileDeleteOnClose)
        ::unlink(native.c_str());
    return fd;
}

void KvPosixFile::close(int fd, bool flush) {
    if (fd < 0)
        return;
    if (flush)
        ::fsync(fd);
    ::close(fd);
}

int64_t KvPosixFile::position(int fd, const KvString& path) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        internalError(path);
    return at;
}

int64_t KvPosixFile::length(int fd, const KvString& path) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        internalError(path);
    return st.st_size;
}

int64_t KvPosixFile::seek(int fd, int64_t offset, KvSeekType origin, const KvString& path) {
    const int whence = origin == kSeekFromCurrent ? SEEK_CUR
                       : origin == kSeekFromEnd   ? SEEK_END
                                                  : SEEK_SET;
    const off_t at = ::lseek(fd, offset, whence);
    if (at < 0)
        internalError(path);
    return at;
}

void KvPosixFile::truncate(int fd, const KvString& path) {
    if (::ftruncate(fd, position(fd, path)) != 0)
        internalError(path);
}

void KvPosixFile::read(int fd, void* buffer, uint64_t count, const KvString& path) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::read(fd, out, std::min(count, kChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            internalError(path);
        if (n == 0)
            throw KvError_FileException(eUnexpectedEof, path);
        out += n;
        count -= uint64_t(n);
    }
}

void KvPosixFile::write(int fd, const void* buffer, uint64_t count, const KvString& path) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::write(fd, in, std::min(count, kChunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw KvError(eFileWriteError, path);
        in += n;
        count -= uint64_t(n);
    }
}

bool KvPosixFile::canAccess(const KvString& path, uint32_t accessMode) {
    int mode = F_OK;
    if (accessMode & KvFile::kFileRead)
        mode |= R_OK;
    if (accessMode & KvFile::kFileWrite)
        mode |= W_OK;
    struct stat st;
    return statOf(path, st) && !S_ISDIR(st.st_mode) &&
           ::access(kvrxNativePath(path).c_str(), mode) == 0;
}

int64_t KvPosixFile::changeTime(const KvString& path) {
    struct stat st;
    return statOf(path, st) ? int64_t(st.st_ctime) : -1;
}

int64_t KvPosixFile::modificationTime(const KvString& path) {
    struct stat st;
    return statOf(path, st) ? int64_t(st.st_mtime) : -1;
}

int64_t KvPosixFile::size(const KvString& path) {
    struct stat st;
    return statOf(path, st) && !S_ISDIR(st.st_mode) ? int64_t(st.st_size) : -1;
}
