// KvWrFileBuf: a file buffer that gathers small writes into blocks of up to 8192 bytes.
#pragma once

#include <ViewerShellBase/KvBaseFileBuf.h>

/// Writes of 8192 bytes or less are gathered and reach the file in one system call; larger
/// ones bypass the gathering. Reads and moves write what is pending first.
class VIEWERSHELLBASE_EXPORT KvWrFileBuf : public KvBaseFileBuf {
    KV_RX_DECLARE_MEMBERS(KvWrFileBuf)
public:
    static constexpr uint32_t kBlockSize = 8192;

    /// A new closed buffer with one reference.
    static KvSmartPtr<KvWrFileBuf> createObject();
    ~KvWrFileBuf() override;

    /// Refuses an access mode that is exactly the read bit with KvError_FileException 48.
    void openBuffer(const KvString& path, uint32_t shareMode, uint32_t accessMode,
                    uint32_t creationDisposition) override;
    /// Writes the pending bytes unless a write failed, then closes.
    void closeBuffer() override;

    int64_t currentPosition() override;
    int64_t totalLength() override;
    int64_t moveFilePointer(int64_t offset, KvSeekType origin = kSeekFromStart) override;
    uint8_t getByte() override;
    void getBytes(void* buffer, uint64_t count) override;
    void putByte(uint8_t value) override;
    void putBytes(const void* buffer, uint64_t count) override;
    void copyDataTo(KvStreamBuf* pDestination, int64_t from = 0, int64_t to = 0) override;

    uint32_t pendingCount() const { return m_pendingCount; }

protected:
    KvWrFileBuf() = default;

private:
    template <class T, class I>
    friend class KvRxObjectImpl;
    void writePending();

    uint8_t m_pending[8196];
    uint32_t m_pendingCount = 0;
};
