// KvPosixFileBuf: the platform's default file stream over a POSIX file descriptor.
#pragma once

#include <BK_Root/KvStreamBuf.h>

#include <cstdint>

/// A file stream through a descriptor: reads and writes go to the file directly.
class KvPosixFileBuf : public KvStreamBuf {
public:
    /// Opens the file (KvPosixFile::open, whose errors pass through).
    static KvStreamBufPtr open(const KvString& path, uint32_t accessMode, uint32_t shareMode,
                               uint32_t creationDisposition);

    KvString fileName() override { return m_path; }
    bool atEndOfFile() override;
    int64_t currentPosition() override;
    int64_t totalLength() override;
    void truncate() override;
    int64_t moveFilePointer(int64_t offset, KvSeekType origin = kSeekFromStart) override;
    void getBytes(void* buffer, uint64_t count) override;
    void putBytes(const void* buffer, uint64_t count) override;
    uint32_t getShareMode() override { return m_shareMode; }

protected:
    KvPosixFileBuf(int fd, const KvString& path, uint32_t shareMode);
    ~KvPosixFileBuf() override;

private:
    template <class T, class I>
    friend class KvRxObjectImpl;
    int m_fd;
    KvString m_path;
    uint32_t m_shareMode;
};
