// In-memory streams: a growable read-write stream and a read-only view of a caller's block.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvStreamBuf.h>

#include <cstdint>
#include <vector>

/// A read-write stream in memory, grown in pages.
class BK_ROOT_EXPORT KvMemoryStream : public KvStreamBuf {
    KV_RX_DECLARE_MEMBERS(KvMemoryStream)
public:
    /// A new empty stream with one reference.
    static KvSmartPtr<KvMemoryStream> createNew(uint32_t pageSize = 2048);

    bool atEndOfFile() override;
    int64_t currentPosition() override;
    int64_t totalLength() override;
    void truncate() override;
    int64_t moveFilePointer(int64_t offset, KvSeekType origin = kSeekFromStart) override;
    uint8_t getByte() override;
    void getBytes(void* buffer, uint64_t count) override;
    void putByte(uint8_t value) override;
    void putBytes(const void* buffer, uint64_t count) override;
    void copyDataTo(KvStreamBuf* pDestination, int64_t from = 0, int64_t to = 0) override;

    /// The bytes written so far.
    const std::vector<uint8_t>& bytes() const { return m_data; }

protected:
    explicit KvMemoryStream(uint32_t pageSize);

private:
    template <class T, class I>
    friend class KvRxObjectImpl;
    std::vector<uint8_t> m_data;
    uint64_t m_position = 0;
    uint32_t m_pageSize;
};

/// A read-only stream over a block the caller keeps alive for the stream's life.
class BK_ROOT_EXPORT KvFlatMemStream : public KvStreamBuf {
    KV_RX_DECLARE_MEMBERS(KvFlatMemStream)
public:
    /// A new stream over [data, data + size) positioned at `position`, with one reference.
    static KvSmartPtr<KvFlatMemStream> createNew(const void* data, uint64_t size,
                                                 uint64_t position = 0);

    bool atEndOfFile() override;
    int64_t currentPosition() override;
    int64_t totalLength() override;
    int64_t moveFilePointer(int64_t offset, KvSeekType origin = kSeekFromStart) override;
    uint8_t getByte() override;
    void getBytes(void* buffer, uint64_t count) override;
    void copyDataTo(KvStreamBuf* pDestination, int64_t from = 0, int64_t to = 0) override;

protected:
    KvFlatMemStream(const void* data, uint64_t size, uint64_t position);

private:
    template <class T, class I>
    friend class KvRxObjectImpl;
    const uint8_t* m_data;
    uint64_t m_size;
    uint64_t m_position;
};
