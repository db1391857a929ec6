// KvRdFileBuf: reads through a read-only map of the whole file, or through the handle.
#include <ViewerShellBase/KvRdFileBuf.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>

// Serves reads from a memory map of the file when one could be made, and otherwise passes each
// call to KvBaseFileBuf and its handle. m_view decides: non-null means that m_position and
// m_mappedLength describe the stream and the handle's own position is ignored. openBuffer tries
// the map after the base has opened the file, and closing drops the map before the handle. Writing
// and truncating are refused while mapped.
KV_RX_DEFINE_MEMBERS(KvRdFileBuf, KvBaseFileBuf, u"KvRdFileBuf")

KvSmartPtr<KvRdFileBuf> KvRdFileBuf::createObject() {
    return KvRxObjectImpl<KvRdFileBuf>::createObject();
}

// Only the map is released here; the base destructor, which runs next, closes the handle.
KvRdFileBuf::~KvRdFileBuf() {
    unmap();
}

// Works without a map too, and may be called repeatedly. Clearing m_view sends later calls back to
// the handle.
void KvRdFileBuf::unmap() {
    if (m_view)
        ::munmap(const_cast<uint8_t*>(m_view), m_mappedLength);
    m_view = nullptr;
    m_mappedLength = 0;
    m_position = 0;
}

void KvRdFileBuf::openBuffer(const KvString& path, uint32_t shareMode, uint32_t accessMode,
                             uint32_t creationDisposition) {
    // Tested before anything is closed, so a refused write mode leaves a file that is already open
    // untouched.
    if (accessMode & KvFile::kFileWrite)
        throw KvError_FileException(eCantOpenFile, path);
    if (isOpen())
        closeBuffer();
    KvBaseFileBuf::openBuffer(path, shareMode, accessMode, creationDisposition);
    // With any other disposition the file stays open and unmapped, and reads go through the
    // handle.
    if (creationDisposition != KvFile::kOpenExisting && creationDisposition != KvFile::kOpenAlways)
        return;
    // Only ordinary files are mapped; folders, devices and pipes are read through the handle.
    struct stat st;
    // Empty files stay with the handle as well, since mmap rejects a length of 0. A failing fstat
    // is no error here, it only means no map.
    if (::fstat(m_handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return;
    void* view =
        ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, m_handle, 0);
    if (view == MAP_FAILED)
        return; // silently keep reading through the handle
    m_view = static_cast<const uint8_t*>(view);
    m_mappedLength = static_cast<uint64_t>(st.st_size);
    m_position = 0;
}

void KvRdFileBuf::closeBuffer() {
    unmap();
    KvBaseFileBuf::closeBuffer();
}

bool KvRdFileBuf::atEndOfFile() {
    if (!m_view)
        return KvBaseFileBuf::atEndOfFile();
    return m_position >= m_mappedLength;
}

int64_t KvRdFileBuf::currentPosition() {
    if (!m_view)
        return KvBaseFileBuf::currentPosition();
    return static_cast<int64_t>(m_position);
}

int64_t KvRdFileBuf::totalLength() {
    if (!m_view)
        return KvBaseFileBuf::totalLength();
    return static_cast<int64_t>(m_mappedLength);
}

void KvRdFileBuf::truncate() {
    if (m_view)
        throw KvError_FileException(eFileWriteError, m_fileName);
    KvBaseFileBuf::truncate();
}

// While mapped, only m_position changes and no system call is made. For 100 bytes, -10 from the
// end gives 90; +20 gives 120, which is accepted, and the next getByte throws eUnexpectedEof.
int64_t KvRdFileBuf::moveFilePointer(int64_t offset, KvSeekType origin) {
    if (!m_view)
        return KvBaseFileBuf::moveFilePointer(offset, origin);
    int64_t base;
    switch (origin) {
    case kSeekFromStart:
        base = 0;
        break;
    case kSeekFromCurrent:
        base = static_cast<int64_t>(m_position);
        break;
    case kSeekFromEnd:
        base = static_cast<int64_t>(m_mappedLength);
        break;
    default:
        // An unknown origin moves nothing and returns the present position.
        return static_cast<int64_t>(m_position);
    }
    int64_t target;
    // Rejects a sum that overflows 64 bits or falls before the start. m_position is assigned only
    // afterwards, so a refused move leaves it unchanged.
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        throw KvError_FileException(eFileInternalErr, m_fileName);
    m_position = static_cast<uint64_t>(target);
    return target;
}

uint8_t KvRdFileBuf::getByte() {
    if (!m_view)
        return KvBaseFileBuf::getByte();
    if (m_position >= m_mappedLength)
        throw KvError_FileException(eUnexpectedEof, m_fileName);
    return m_view[m_position++];
}

void KvRdFileBuf::getBytes(void* buffer, uint64_t count) {
    if (!m_view) {
        KvBaseFileBuf::getBytes(buffer, count);
        return;
    }
    // position + count is never formed: the position may lie past the end after a move.
    if (m_position > m_mappedLength || count > m_mappedLength - m_position)
        throw KvError_FileException(eUnexpectedEof, m_fileName);
    // A count of 0 skips memcpy, so the buffer may then be null. A read is all or nothing: the
    // test above throws before any byte is copied or the position moves.
    if (count)
        std::memcpy(buffer, m_view + m_position, static_cast<size_t>(count));
    m_position += count;
}

void KvRdFileBuf::putByte(uint8_t value) {
    if (m_view)
        throw KvError_FileException(eFileWriteError, m_fileName);
    KvBaseFileBuf::putByte(value);
}

void KvRdFileBuf::putBytes(const void* buffer, uint64_t count) {
    if (m_view)
        throw KvError_FileException(eFileWriteError, m_fileName);
    KvBaseFileBuf::putBytes(buffer, count);
}

// While mapped, the bytes go to the destination straight from the map, without the temporary block
// of the base version, and m_position does not move.
void KvRdFileBuf::copyDataTo(KvStreamBuf* pDestination, int64_t from, int64_t to) {
    if (!m_view) {
        KvBaseFileBuf::copyDataTo(pDestination, from, to);
        return;
    }
    if (!pDestination)
        throw KvError_FileException(eNullObjectPointer, m_fileName);
    // As in the base, two zeros mean from the present position to the end; at or past the end this
    // makes an empty range and returns.
    if (from == 0 && to == 0) {
        from = static_cast<int64_t>(m_position);
        to = static_cast<int64_t>(m_mappedLength);
    }
    if (from >= to)
        return;
    if (from < 0)
        throw KvError_FileException(eFileInternalErr, m_fileName);
    // With from below to and not negative, checking to alone keeps the whole range inside the map.
    // For 100 bytes, 40 to 100 passes and 40 to 101 throws.
    if (static_cast<uint64_t>(to) > m_mappedLength)
        throw KvError_FileException(eUnexpectedEof, m_fileName);
    pDestination->putBytes(m_view + from, static_cast<uint64_t>(to - from));
}
