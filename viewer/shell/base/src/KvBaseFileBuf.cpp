// KvBaseFileBuf: the file-handle operations shared by the read and write buffers.
#include <ViewerShellBase/KvBaseFileBuf.h>

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvPosixFile.h>
#include <BK_Root/KvRxClass.h>

// Runs a file stream directly on a KvPosixFile handle, with no gathering or mapping of its own, so
// that derived buffers can fall back on it. Opening fills the handle, path, share mode and access
// mode, and closeHandle resets them. Writes pass through writeThrough, whose two flags record
// whether data was written and whether a write failed. Closing uses the first of them to choose
// the flush argument.
KV_RX_DEFINE_MEMBERS(KvBaseFileBuf, KvStreamBuf, u"KvBaseFileBuf")

KvBaseFileBuf::KvBaseFileBuf() = default;

// Calls closeHandle and not the virtual closeBuffer: by now the derived part is gone, so a derived
// class must write or release what it holds in its own destructor.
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
    // The members are filled only after open returns, so an open that throws leaves no new path or
    // mode behind.
    m_handle = KvPosixFile::open(path, accessMode, creationDisposition);
    m_fileName = path;
    m_shareMode = shareMode;
    m_accessMode = accessMode;
    m_failed = 0;
    m_written = 0;
}

void KvBaseFileBuf::closeHandle() {
    // The second argument is true only when a write succeeded and the access mode lacks
    // kFileNoFlushAtClose. It must be worked out before m_written and m_accessMode are cleared
    // below.
    KvPosixFile::close(m_handle, m_written && !(m_accessMode & KvFile::kFileNoFlushAtClose));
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
    return KvPosixFile::position(m_handle, m_fileName);
}

int64_t KvBaseFileBuf::totalLength() {
    return KvPosixFile::length(m_handle, m_fileName);
}

bool KvBaseFileBuf::atEndOfFile() {
    // A position beyond the end, possible after a move, also counts as the end.
    return currentPosition() >= totalLength();
}

void KvBaseFileBuf::truncate() {
    KvPosixFile::truncate(m_handle, m_fileName);
}

int64_t KvBaseFileBuf::moveFilePointer(int64_t offset, KvSeekType origin) {
    return KvPosixFile::seek(m_handle, offset, origin, m_fileName);
}

uint8_t KvBaseFileBuf::getByte() {
    uint8_t value = 0;
    KvPosixFile::read(m_handle, &value, 1, m_fileName);
    return value;
}

void KvBaseFileBuf::getBytes(void* buffer, uint64_t count) {
    KvPosixFile::read(m_handle, buffer, count, m_fileName);
}

void KvBaseFileBuf::writeThrough(const void* buffer, uint64_t count) {
    try {
        KvPosixFile::write(m_handle, buffer, count, m_fileName);
    } catch (...) {
        // Set before the error is passed on, so the failure stays on record until the next open or
        // close, even if the caller swallows the exception.
        m_failed = 1;
        throw;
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
    // Both bounds 0, the defaults, mean the rest of the file: at position 100 of 250 bytes the
    // range becomes 100 to 250 and 150 bytes are copied.
    if (from == 0 && to == 0) {
        from = currentPosition();
        to = totalLength();
    }
    // An empty or reversed range is no error. This test comes before the one for a negative start,
    // so -5 to -10 returns quietly while -5 to 10 throws.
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
            // A failed move and a move that lands elsewhere are both reported as eUnexpectedEof
            // below.
            landed = -1;
        }
        if (landed != from)
            throw KvError_FileException(eUnexpectedEof, m_fileName);
    }
    // The count is 64-bit: a copy of more than 4 GiB is not cut short.
    const uint64_t count = static_cast<uint64_t>(to) - static_cast<uint64_t>(from);
    // The whole range is read into one block, so memory use equals the byte count. A count that
    // does not fit size_t is treated as a failed allocation.
    void* block = count <= SIZE_MAX ? kvrxAlloc(static_cast<size_t>(count)) : nullptr;
    if (!block) {
        try {
            KvPosixFile::seek(m_handle, saved, kSeekFromStart, m_fileName);
        } catch (const KvError&) {
            // The out-of-memory error is the one to report.
        }
        throw KvError_FileException(eOutOfMemory, m_fileName);
    }
    try {
        // The qualified call skips any derived override and reads from the handle itself. The
        // block is freed on both paths, whether the read or the destination throws.
        KvBaseFileBuf::getBytes(block, count);
        pDestination->putBytes(block, count);
    } catch (...) {
        kvrxFree(block);
        throw;
    }
    kvrxFree(block);
}
