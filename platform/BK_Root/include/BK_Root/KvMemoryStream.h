// In-memory streams: a growable read-write stream and a read-only view of a caller's block.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvStreamBuf.h>

#include <cstdint>
#include <vector>

/// What both memory streams read with: a position in the block [m_block, m_block + m_blockSize)
/// that moves, reads and copies. Reading past the end throws eUnexpectedEof, a move before the
/// start or past the range of a position eFileInternalErr.
class BK_ROOT_EXPORT KvMemBlockStream : public KvStreamBuf {
public:
    bool atEndOfFile() override;
    int64_t currentPosition() override;
    int64_t totalLength() override;
    int64_t moveFilePointer(int64_t offset, KvSeekType origin = kSeekFromStart) override;
    uint8_t getByte() override;
    void getBytes(void* buffer, uint64_t count) override;
    void copyDataTo(KvStreamBuf* pDestination, int64_t from = 0, int64_t to = 0) override;

protected:
    KvMemBlockStream(const uint8_t* block, uint64_t blockSize, uint64_t position);

    const uint8_t* m_block;
    uint64_t m_blockSize;
    uint64_t m_position;
};

/// A read-write stream in memory, grown in pages.
class BK_ROOT_EXPORT KvMemoryStream : public KvMemBlockStream {
    KV_RX_DECLARE_MEMBERS(KvMemoryStream)
public:
    /// A new empty stream with one reference.
    static KvSmartPtr<KvMemoryStream> createNew(uint32_t pageSize = 2048);

    void truncate() override;
    void putByte(uint8_t value) override;
    void putBytes(const void* buffer, uint64_t count) override;

    /// The bytes written so far.
    const std::vector<uint8_t>& bytes() const { return m_data; }

protected:
    explicit KvMemoryStream(uint32_t pageSize);

private:
    template <class T, class I>
    friend class KvRxObjectImpl;
    /// The block is the bytes again after they changed.
    void blockChanged();

    std::vector<uint8_t> m_data;
    uint32_t m_pageSize;
};

/// A read-only stream over a block the caller keeps alive for the stream's life.
class BK_ROOT_EXPORT KvFlatMemStream : public KvMemBlockStream {
    KV_RX_DECLARE_MEMBERS(KvFlatMemStream)
public:
    /// A new stream over [data, data + size) positioned at `position`, with one reference.
    static KvSmartPtr<KvFlatMemStream> createNew(const void* data, uint64_t size,
                                                 uint64_t position = 0);

protected:
    KvFlatMemStream(const void* data, uint64_t size, uint64_t position);

private:
    template <class T, class I>
    friend class KvRxObjectImpl;
};
