// KvStreamBuf: the platform's reference-counted byte stream, and the file constants.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>

namespace KvFile {
// Access bits.
constexpr uint32_t kFileRead = 0x80000000u;
constexpr uint32_t kFileWrite = 0x40000000u;
constexpr uint32_t kFileTemporary = 0x20000000u;
constexpr uint32_t kFileDeleteOnClose = 0x10000000u;
constexpr uint32_t kFileNoFlushAtClose = 0x08000000u;
// Share modes.
constexpr uint32_t kShareDenyReadWrite = 0x10;
constexpr uint32_t kShareDenyWrite = 0x20;
constexpr uint32_t kShareDenyRead = 0x30;
constexpr uint32_t kShareDenyNo = 0x40;
// Creation dispositions.
constexpr uint32_t kCreateNew = 1;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kOpenAlways = 4;
constexpr uint32_t kTruncateExisting = 5;
} // namespace KvFile

/// Origin of moveFilePointer.
enum KvSeekType : int32_t { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

/// A byte stream. The order of the virtual operations after KvRxObject's is part of the
/// platform's interface. Errors are thrown as KvError / KvError_FileException.
class BK_ROOT_EXPORT KvStreamBuf : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvStreamBuf)
public:
    /// The file the stream reads or writes; empty for memory streams.
    virtual KvString fileName();
    virtual bool atEndOfFile();
    virtual int64_t currentPosition();
    virtual int64_t totalLength();
    /// Cuts the stream at the current position.
    virtual void truncate();
    /// Moves to position 0.
    virtual void rewind();
    /// Moves by `offset` from the origin; returns the new position.
    virtual int64_t moveFilePointer(int64_t offset, KvSeekType origin = kSeekFromStart);
    virtual uint8_t getByte();
    /// Reads exactly `count` bytes or throws eUnexpectedEof.
    virtual void getBytes(void* buffer, uint64_t count);
    virtual void putByte(uint8_t value);
    virtual void putBytes(const void* buffer, uint64_t count);
    /// Copies the bytes [from, to) to pDestination (from = to = 0: from the position to the end).
    virtual void copyDataTo(KvStreamBuf* pDestination, int64_t from = 0, int64_t to = 0);
    virtual uint32_t getShareMode();
};

using KvStreamBufPtr = KvSmartPtr<KvStreamBuf>;
