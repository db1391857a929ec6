// KvRdFileBuf: a read-only file buffer that maps the whole file into memory when it can.
#pragma once

#include <ViewerShellBase/KvBaseFileBuf.h>

/// Reading an ordinary file goes through one read-only map of the whole file; a file that
/// cannot be mapped (empty, special) is read through the handle. A read buffer never writes.
class VIEWERSHELLBASE_EXPORT KvRdFileBuf : public KvBaseFileBuf {
    KV_RX_DECLARE_MEMBERS(KvRdFileBuf)
public:
    /// A new closed buffer with one reference.
    static KvSmartPtr<KvRdFileBuf> createObject();
    ~KvRdFileBuf() override;

    /// Refuses the write bit with KvError_FileException 48 before anything is opened.
    void openBuffer(const KvString& path, uint32_t shareMode, uint32_t accessMode,
                    uint32_t creationDisposition) override;
    void closeBuffer() override;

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

    /// True while the file is read through a memory map.
    bool isMapped() const { return m_view != nullptr; }

protected:
    KvRdFileBuf() = default;

private:
    template <class T, class I>
    friend class KvRxObjectImpl;
    void unmap();

    const uint8_t* m_view = nullptr;
    uint64_t m_mappedLength = 0;
    uint64_t m_position = 0;
};
