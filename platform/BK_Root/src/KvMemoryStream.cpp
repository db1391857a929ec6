// In-memory streams.
#include <BK_Root/KvMemoryStream.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <cstring>

namespace {
// The new position of a move, or -1 when it would be negative or overflow.
int64_t movedPosition(int64_t current, int64_t length, int64_t offset, KvSeekType origin) {
    int64_t base = 0;
    if (origin == kSeekFromCurrent)
        base = current;
    else if (origin == kSeekFromEnd)
        base = length;
    int64_t result;
    if (__builtin_add_overflow(base, offset, &result) || result < 0)
        return -1;
    return result;
}
} // namespace

KvMemBlockStream::KvMemBlockStream(const uint8_t* block, uint64_t blockSize, uint64_t position)
    : m_block(block)
    , m_blockSize(blockSize)
    , m_position(position) {}

bool KvMemBlockStream::atEndOfFile() {
    return m_position >= m_blockSize;
}
int64_t KvMemBlockStream::currentPosition() {
    return int64_t(m_position);
}
int64_t KvMemBlockStream::totalLength() {
    return int64_t(m_blockSize);
}
int64_t KvMemBlockStream::moveFilePointer(int64_t offset, KvSeekType origin) {
    const int64_t next = movedPosition(int64_t(m_position), totalLength(), offset, origin);
    if (next < 0)
        throw KvError(eFileInternalErr);
    m_position = uint64_t(next);
    return next;
}
uint8_t KvMemBlockStream::getByte() {
    if (m_position >= m_blockSize)
        throw KvError(eUnexpectedEof);
    return m_block[m_position++];
}
void KvMemBlockStream::getBytes(void* buffer, uint64_t count) {
    if (m_position > m_blockSize || count > m_blockSize - m_position)
        throw KvError(eUnexpectedEof);
    if (count)
        std::memcpy(buffer, m_block + m_position, count);
    m_position += count;
}
void KvMemBlockStream::copyDataTo(KvStreamBuf* pDestination, int64_t from, int64_t to) {
    if (!pDestination)
        throw KvError(eNullObjectPointer);
    if (from == 0 && to == 0) {
        from = int64_t(m_position);
        to = int64_t(m_blockSize);
    }
    if (from >= to)
        return;
    if (from < 0 || to > int64_t(m_blockSize))
        throw KvError(eUnexpectedEof);
    pDestination->putBytes(m_block + from, uint64_t(to - from));
}

KV_RX_DEFINE_MEMBERS(KvMemoryStream, KvStreamBuf, u"KvMemoryStream")

KvMemoryStream::KvMemoryStream(uint32_t pageSize)
    : KvMemBlockStream(nullptr, 0, 0)
    , m_pageSize(pageSize ? pageSize : 2048) {}

KvSmartPtr<KvMemoryStream> KvMemoryStream::createNew(uint32_t pageSize) {
    return KvRxObjectImpl<KvMemoryStream>::createObject(pageSize);
}

void KvMemoryStream::truncate() {
    if (m_position < m_data.size())
        m_data.resize(m_position);
    blockChanged();
}
void KvMemoryStream::putByte(uint8_t value) {
    putBytes(&value, 1);
}
void KvMemoryStream::putBytes(const void* buffer, uint64_t count) {
    if (!count)
        return;
    const uint64_t end = m_position + count;
    if (end > m_data.size()) {
        if (end > m_data.capacity()) {
            const uint64_t pages = (end + m_pageSize - 1) / m_pageSize;
            m_data.reserve(std::max<uint64_t>(pages * m_pageSize, m_data.capacity() * 2));
        }
        m_data.resize(end);
    }
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position = end;
    blockChanged();
}
void KvMemoryStream::blockChanged() {
    m_block = m_data.data();
    m_blockSize = m_data.size();
}

KV_RX_DEFINE_MEMBERS(KvFlatMemStream, KvStreamBuf, u"KvFlatMemStream")

KvFlatMemStream::KvFlatMemStream(const void* data, uint64_t size, uint64_t position)
    : KvMemBlockStream(static_cast<const uint8_t*>(data), data ? size : 0, position) {}

KvSmartPtr<KvFlatMemStream> KvFlatMemStream::createNew(const void* data, uint64_t size,
                                                       uint64_t position) {
    return KvRxObjectImpl<KvFlatMemStream>::createObject(data, size, position);
}
