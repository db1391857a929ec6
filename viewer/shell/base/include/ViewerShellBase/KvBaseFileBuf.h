// KvBaseFileBuf: a stream buffer over a system file handle, the base of the read and write
// buffers that the viewer's system services hand to the platform.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <BK_Root/KvStreamBuf.h>
#include <BK_Root/KvString.h>

#include <cstdint>

/// Reads, writes and moves straight through the file handle. Every error is a platform
/// exception that names the file: KvError_FileNotFound, KvError_FileException (code, file,
/// reason) or KvError.
class VIEWERSHELLBASE_EXPORT KvBaseFileBuf : public KvStreamBuf {
    KV_RX_DECLARE_MEMBERS(KvBaseFileBuf)
public:
    ~KvBaseFileBuf() override;

    /// Opens `path` (closing a file still open first). Empty path: KvError 51. A missing file:
    /// KvError_FileNotFound; no permission: 53; the file is locked: 336; anything else
    /// (including an unknown disposition): 48; each with the system's reason text.
    virtual void openBuffer(const KvString& path, uint32_t shareMode, uint32_t accessMode,
                            uint32_t creationDisposition);
    /// Writes what is pending, flushes (when written and not asked otherwise) and closes.
    /// Clears the name, modes and flags. Harmless when nothing is open.
    virtual void closeBuffer();

    KvString fileName() override;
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
    uint32_t getShareMode() override;

    bool isOpen() const { return m_handle >= 0; }
    bool hasFailed() const { return m_failed != 0; }
    uint32_t accessMode() const { return m_accessMode; }

protected:
    KvBaseFileBuf();
    /// Writes `count` bytes through the handle; a failure or short write sets `failed` and
    /// throws KvError 50 with the file name.
    void writeThrough(const void* buffer, uint64_t count);
    /// Closes the handle (flushing first when written and bit 27 is clear).
    void closeHandle();

    uint8_t m_failed = 0;
    int m_handle = -1;
    KvString m_fileName;
    uint32_t m_shareMode = 0;
    uint8_t m_written = 0;
    uint32_t m_accessMode = 0;
};
