// KvWrFileBuf: gathers small writes into blocks before they reach the file.
#include <ViewerShellBase/KvWrFileBuf.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <cstring>

// Collects written bytes in one fixed block and hands them to the file in larger pieces. Short
// writes are copied into the block, and writePending passes them on when the next write would not
// fit. Reading, seeking and copying first empty the block, because the base class knows nothing of
// bytes still waiting there. Closing and destruction empty it too, unless m_failed is set.
KV_RX_DEFINE_MEMBERS(KvWrFileBuf, KvBaseFileBuf, u"KvWrFileBuf")

KvSmartPtr<KvWrFileBuf> KvWrFileBuf::createObject() {
    return KvRxObjectImpl<KvWrFileBuf>::createObject();
}

KvWrFileBuf::~KvWrFileBuf() {
    try {
        if (isOpen() && !m_failed)
            writePending();
    } catch (...) {
        // A destructor never throws; the bytes that could not be written are dropped.
    }
    m_pendingCount = 0;
}

void KvWrFileBuf::writePending() {
    if (m_pendingCount == 0)
        return;
    const uint32_t count = m_pendingCount;
    m_pendingCount = 0; // dropped also when the write fails: they are never written twice
    writeThrough(m_pending, count);
}

void KvWrFileBuf::openBuffer(const KvString& path, uint32_t shareMode, uint32_t accessMode,
                             uint32_t creationDisposition) {
    // Refuses just the exact read-only mode; read combined with write passes.
    if (accessMode == KvFile::kFileRead)
        throw KvError_FileException(eCantOpenFile, path);
    if (isOpen())
        closeBuffer();
    m_pendingCount = 0;
    KvBaseFileBuf::openBuffer(path, shareMode, accessMode, creationDisposition);
}

void KvWrFileBuf::closeBuffer() {
    if (isOpen() && !m_failed) {
        try {
            writePending();
        } catch (...) {
            m_pendingCount = 0;
            // The file is closed even when the last write fails, and then the error goes on to the
            // caller.
            KvBaseFileBuf::closeBuffer();
            throw;
        }
    }
    m_pendingCount = 0;
    KvBaseFileBuf::closeBuffer();
}

int64_t KvWrFileBuf::currentPosition() {
    return KvBaseFileBuf::currentPosition() + m_pendingCount;
}

int64_t KvWrFileBuf::totalLength() {
    // Pending bytes may overwrite old ones, so they are not simply added: length 100, base
    // position 40 and 5 pending stay 100, but base position 98 gives 103.
    return std::max(KvBaseFileBuf::totalLength(), currentPosition());
}

int64_t KvWrFileBuf::moveFilePointer(int64_t offset, KvSeekType origin) {
    writePending();
    return KvBaseFileBuf::moveFilePointer(offset, origin);
}

uint8_t KvWrFileBuf::getByte() {
    writePending();
    return KvBaseFileBuf::getByte();
}

void KvWrFileBuf::getBytes(void* buffer, uint64_t count) {
    writePending();
    KvBaseFileBuf::getBytes(buffer, count);
}

void KvWrFileBuf::copyDataTo(KvStreamBuf* pDestination, int64_t from, int64_t to) {
    writePending();
    KvBaseFileBuf::copyDataTo(pDestination, from, to);
}

void KvWrFileBuf::putByte(uint8_t value) {
    // A full block is written when the next byte comes, which keeps the index below kBlockSize.
    if (m_pendingCount >= kBlockSize)
        writePending();
    m_pending[m_pendingCount++] = value;
}

void KvWrFileBuf::putBytes(const void* buffer, uint64_t count) {
    if (count > kBlockSize) {
        // Earlier bytes must reach the file first to keep the order.
        writePending();
        writeThrough(buffer, count);
        return;
    }
    if (m_pendingCount + count > kBlockSize && m_pendingCount > 0)
        writePending();
    if (count)
        std::memcpy(m_pending + m_pendingCount, buffer, static_cast<size_t>(count));
    m_pendingCount += static_cast<uint32_t>(count);
}
