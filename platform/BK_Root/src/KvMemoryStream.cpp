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

// Moves *position as moveFilePointer asks; the new position, or throws eFileInternalErr.
int64_t seek(uint64_t& position, int64_t length, int64_t offset, KvSeekType origin) {
    const int64_t next = movedPosition(int64_t(position), length, offset, origin);
    if (next < 0)
        throw KvError(eFileInternalErr);
    position = uint64_t(next);
    return next;
}

// The byte at *position of [data, data + size), which moves past it; or throws eUnexpectedEof.
uint8_t readByte(const uint8_t* data, uint64_t size, uint64_t& position) {
    if (position >= size)
        throw KvError(eUnexpectedEof);
    return data[position++];
}

// Reads `count` bytes at *position of [data, data + size), or throws eUnexpectedEof.
void readBytes(const uint8_t* data, uint64_t size, uint64_t& position, void* buffer,
               uint64_t count) {
    if (position > size || count > size - position)
        throw KvError(eUnexpectedEof);
    if (count)
        std::memcpy(buffer, data + position, count);
    position += count;
}

// Hands [from, to) of the block to pDestination (from = to = 0: from the position to the end).
void copyRange(const uint8_t* data, uint64_t size, uint64_t position, KvStreamBuf* pDestination,
               int64_t from, int64_t to) {
    if (!pDestination)
        throw KvError(eNullObjectPointer);
    if (from == 0 && to == 0) {
        from = int64_t(position);
        to = int64_t(size);
    }
    if (from >= to)
        return;
    if (from < 0 || to > int64_t(size))
        throw KvError(eUnexpectedEof);
    pDestination->putBytes(data + from, uint64_t(to - from));
}
} // namespace

KV_RX_DEFINE_MEMBERS(KvMemoryStream, KvStreamBuf, u"KvMemoryStream")

KvMemoryStream::KvMemoryStream(uint32_t pageSize)
    : m_pageSize(pageSize ? pageSize : 2048) {}

KvSmartPtr<KvMemoryStream> KvMemoryStream::createNew(uint32_t pageSize) {
    return KvRxObjectImpl<KvMemoryStream>::createObject(pageSize);
}

bool KvMemoryStream::atEndOfFile() {
    return m_position >= m_data.size();
}
int64_t KvMemoryStream::currentPosition() {
    return int64_t(m_position);
}
int64_t KvMemoryStream::totalLength() {
    return int64_t(m_data.size());
}
void KvMemoryStream::truncate() {
    if (m_position < m_data.size())
        m_data.resize(m_position);
}
int64_t KvMemoryStream::moveFilePointer(int64_t offset, KvSeekType origin) {
    return seek(m_position, totalLength(), offset, origin);
}
uint8_t KvMemoryStream::getByte() {
    return readByte(m_data.data(), m_data.size(), m_position);
}
void KvMemoryStream::getBytes(void* buffer, uint64_t count) {
    readBytes(m_data.data(), m_data.size(), m_position, buffer, count);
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
}
void KvMemoryStream::copyDataTo(KvStreamBuf* pDestination, int64_t from, int64_t to) {
    copyRange(m_data.data(), m_data.size(), m_position, pDestination, from, to);
}

KV_RX_DEFINE_MEMBERS(KvFlatMemStream, KvStreamBuf, u"KvFlatMemStream")

KvFlatMemStream::KvFlatMemStream(const void* data, uint64_t size, uint64_t position)
    : m_data(static_cast<const uint8_t*>(data))
    , m_size(data ? size : 0)
    , m_position(position) {}

KvSmartPtr<KvFlatMemStream> KvFlatMemStream::createNew(const void* data, uint64_t size,
                                                       uint64_t position) {
    return KvRxObjectImpl<KvFlatMemStream>::createObject(data, size, position);
}

bool KvFlatMemStream::atEndOfFile() {
    return m_position >= m_size;
}
int64_t KvFlatMemStream::currentPosition() {
    return int64_t(m_position);
}
int64_t KvFlatMemStream::totalLength() {
    return int64_t(m_size);
}
int64_t KvFlatMemStream::moveFilePointer(int64_t offset, KvSeekType origin) {
    return seek(m_position, totalLength(), offset, origin);
}
uint8_t KvFlatMemStream::getByte() {
    return readByte(m_data, m_size, m_position);
}
void KvFlatMemStream::getBytes(void* buffer, uint64_t count) {
    readBytes(m_data, m_size, m_position, buffer, count);
}
void KvFlatMemStream::copyDataTo(KvStreamBuf* pDestination, int64_t from, int64_t to) {
    copyRange(m_data, m_size, m_position, pDestination, from, to);
}
