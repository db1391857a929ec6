// KvSpfFileView: the bytes of a regular file for one read of the physical-file reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace KvDAI {

/// Opens only a regular file (a FIFO or a device would block or never end) and judges its first
/// block before anything else is read, so a large file that is no physical file is refused at
/// once. The bytes are mapped: a page that the file loses while it is read (it shrank) reads as
/// zeros instead of raising SIGBUS, and changed() then tells. Where the file cannot be mapped it
/// is read into memory.
class KvSpfFileView {
public:
    KvSpfFileView() = default;
    ~KvSpfFileView();
    KvSpfFileView(const KvSpfFileView&) = delete;
    KvSpfFileView& operator=(const KvSpfFileView&) = delete;

    /// False with the reason in `why` ("it is a FIFO, not a regular file", ...).
    bool open(const std::string& path, std::string& why);
    std::string_view bytes() const { return {m_data, m_size}; }
    /// True when the bytes are a read-only mapping of the file (not a copy in memory).
    bool mapped() const { return m_mapped; }
    /// True when the file changed since open: a mapped page was lost, or its size or time of
    /// change differ.
    bool changed() const;

private:
    bool readWhole();

    int m_fd = -1;
    char* m_data = nullptr;
    size_t m_size = 0;
    int m_slot = -1;          // the lost-page watch of a mapping, or -1 (read into memory)
    bool m_mapped = false;    // m_data is a mapping (of the file or of anonymous pages)
    int64_t m_changeTime = 0; // of the file at open, in nanoseconds
};

} // namespace KvDAI
