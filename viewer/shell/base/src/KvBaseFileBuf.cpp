// KvBaseFileBuf: the file-handle operations shared by the read and write buffers.
#include <ViewerShellBase/KvBaseFileBuf.h>

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxSystemServices.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KV_RX_DEFINE_MEMBERS(KvBaseFileBuf, KvStreamBuf, u"KvBaseFileBuf")

namespace {
// The system's own text for an error number, at most 65536 characters.
KvString systemReason(int err) {
    KvString text = KvString::fromUtf8(std::strerror(err));
    if (text.getLength() > 65536)
        text = text.left(65536);
    return text;
}
} // namespace

KvBaseFileBuf::KvBaseFileBuf() = default;

KvBaseFileBuf::~KvBaseFileBuf() {
    try {
        closeHandle();
    } catch (...) {
        // A destructor never throws; the file is closed either way.
    }
}

void KvBaseFileBuf::openBuffer(const KvString& path, uint32_t shareMode, uint32_t accessMode,
                               uint32_t creationDisposition) {
    if (isOpen())
        closeBuffer();
    if (path.isEmpty())
        throw KvError(eNoFileName);

    const bool read = (accessMode & KvFile::kFileRead) != 0;
    const bool write = (accessMode & KvFile::kFileWrite) != 0;
    int flags = O_CLOEXEC;
    flags |= (read && write) ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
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
        throw KvError_FileException(eCantOpenFile, path,
                                    systemReason(EINVAL)); // an unknown disposition
    }
    // POSIX has no mandatory share modes: other processes are never locked out, which is the
    // behaviour of share mode 0x40 for every value.
    const std::string native = kvrxNativePath(path);
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            throw KvError_FileNotFound(path);
        if (err == EACCES || err == EPERM || err == EROFS)
            throw KvError_FileException(eFileAccessErr, path, systemReason(err));
        if (err == ETXTBSY || err == EBUSY || err == EWOULDBLOCK)
            throw KvError_FileException(eSharingViolation, path, systemReason(err));
        throw KvError_FileException(eCantOpenFile, path, systemReason(err));
    }
    if (accessMode & KvFile::kFileDeleteOnClose)
        ::unlink(native.c_str()); // the name goes now, the data when the handle closes
    m_handle = fd;
    m_fileName = path;
    m_shareMode = shareMode;
    m_accessMode = accessMode;
    m_failed = 0;
    m_written = 0;
}

void KvBaseFileBuf::closeHandle() {
    if (m_handle >= 0) {
        if (m_written && !(m_accessMode & KvFile::kFileNoFlushAtClose))
            ::fsync(m_handle);
        ::close(m_handle);
    }
    m_handle = -1;
    m_fileName = KvString();
    m_shareMode = 0;
    m_written = 0;
    m_failed = 0;
    m_accessMode = 0;
}

void KvBaseFileBuf::closeBuffer() {
    closeHandle();
}

KvString KvBaseFileBuf::fileName() {
    return m_fileName;
}

uint32_t KvBaseFileBuf::getShareMode() {
    return m_shareMode;
}

int64_t KvBaseFileBuf::currentPosition() {
    const off_t pos = ::lseek(m_handle, 0, SEEK_CUR);
    if (pos < 0)
        throw KvError_FileException(eFileInternalErr, m_fileName, systemReason(errno));
    return pos;
}

int64_t KvBaseFileBuf::totalLength() {
    struct stat st;
    if (::fstat(m_handle, &st) != 0)
        throw KvError_FileException(eFileInternalErr, m_fileName, systemReason(errno));
    return st.st_size;
}

bool KvBaseFileBuf::atEndOfFile() {
    return currentPosition() >= totalLength();
}

void KvBaseFileBuf::truncate() {
    const int64_t pos = currentPosition();
    if (::ftruncate(m_handle, pos) != 0)
        throw KvError_FileException(eFileInternalErr, m_fileName, systemReason(errno));
}

int64_t KvBaseFileBuf::moveFilePointer(int64_t offset, KvSeekType origin) {
    const int whence =
        origin == kSeekFromCurrent ? SEEK_CUR : (origin == kSeekFromEnd ? SEEK_END : SEEK_SET);
    const off_t pos = ::lseek(m_handle, offset, whence);
    if (pos < 0)
        throw KvError_FileException(eFileInternalErr, m_fileName, systemReason(errno));
    return pos;
}

uint8_t KvBaseFileBuf::getByte() {
    uint8_t value = 0;
    ssize_t n;
    do {
        n = ::read(m_handle, &value, 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw KvError_FileException(eFileInternalErr, m_fileName, systemReason(errno));
    if (n == 0)
        throw KvError_FileException(eUnexpectedEof, m_fileName);
    return value;
}

void KvBaseFileBuf::getBytes(void* buffer, uint64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        const uint64_t chunk = std::min<uint64_t>(count - done, 1u << 30);
        const ssize_t n = ::read(m_handle, out + done, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw KvError_FileException(eFileInternalErr, m_fileName, systemReason(errno));
        }
        if (n == 0)
            throw KvError_FileException(eUnexpectedEof, m_fileName);
        done += static_cast<uint64_t>(n);
    }
}

void KvBaseFileBuf::writeThrough(const void* buffer, uint64_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        const uint64_t chunk = std::min<uint64_t>(count - done, 1u << 30);
        const ssize_t n = ::write(m_handle, in + done, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = 1;
            throw KvError(eFileWriteError, m_fileName);
        }
        done += static_cast<uint64_t>(n);
    }
    m_written = 1;
}

void KvBaseFileBuf::putByte(uint8_t value) {
    writeThrough(&value, 1);
}

void KvBaseFileBuf::putBytes(const void* buffer, uint64_t count) {
    writeThrough(buffer, count);
}

void KvBaseFileBuf::copyDataTo(KvStreamBuf* pDestination, int64_t from, int64_t to) {
    if (!pDestination)
        throw KvError_FileException(eNullObjectPointer, m_fileName);
    if (from == 0 && to == 0) {
        from = currentPosition();
        to = totalLength();
    }
    if (from >= to)
        return;
    if (from < 0)
        throw KvError_FileException(eFileInternalErr, m_fileName);
    const int64_t saved = currentPosition();
    if (saved != from) {
        int64_t landed = -1;
        try {
            landed = moveFilePointer(from, kSeekFromStart);
        } catch (const KvError&) {
            landed = -1;
        }
        if (landed != from)
            throw KvError_FileException(eUnexpectedEof, m_fileName);
    }
    // The count is 64-bit: a copy of more than 4 GiB is not cut short.
    const uint64_t count = static_cast<uint64_t>(to) - static_cast<uint64_t>(from);
    void* block = count <= SIZE_MAX ? kvrxAlloc(static_cast<size_t>(count)) : nullptr;
    if (!block) {
        ::lseek(m_handle, saved, SEEK_SET);
        throw KvError_FileException(eOutOfMemory, m_fileName);
    }
    try {
        KvBaseFileBuf::getBytes(block, count);
        pDestination->putBytes(block, count);
    } catch (...) {
        kvrxFree(block);
        throw;
    }
    kvrxFree(block);
}
