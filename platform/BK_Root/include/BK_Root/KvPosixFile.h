// KvPosixFile: the platform's file operations over POSIX descriptors, shared by every file
// stream of the platform and of its hosts, so open modes and error texts live in one place.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvStreamBuf.h>
#include <BK_Root/KvString.h>

#include <cstdint>

/// File descriptors opened and used with the platform's access bits, creation dispositions and
/// errors. Every error is a platform exception naming the file, with the system's reason text
/// where the system gave one.
class BK_ROOT_EXPORT KvPosixFile {
public:
    /// Opens `path` and returns its descriptor (close-on-exec). The read and write bits choose
    /// the open mode, the disposition creates or truncates. Share modes are accepted and not
    /// enforced: POSIX has no mandatory locks, so other processes are never locked out (share
    /// mode 0x40 for every value). With kFileDeleteOnClose the name goes at once and the data
    /// when the descriptor closes. Errors: empty path KvError 51; a missing file
    /// KvError_FileNotFound; no permission, a read-only file system or a folder
    /// KvError_FileException 53; a busy or locked file 336; anything else, an unknown
    /// disposition included, 48.
    static int open(const KvString& path, uint32_t accessMode, uint32_t creationDisposition);
    /// Closes the descriptor, flushing it to the disk first when `flush`.
    static void close(int fd, bool flush);

    /// The position of the descriptor. Failure: 52 with the reason.
    static int64_t position(int fd, const KvString& path);
    /// The size of the file. Failure: 52 with the reason.
    static int64_t length(int fd, const KvString& path);
    /// Moves the position; returns the new one. Failure: 52 with the reason.
    static int64_t seek(int fd, int64_t offset, KvSeekType origin, const KvString& path);
    /// Cuts the file at the current position. Failure: 52 with the reason.
    static void truncate(int fd, const KvString& path);
    /// Reads exactly `count` bytes. Failure: 52 with the reason; the end of the file first: 46.
    static void read(int fd, void* buffer, uint64_t count, const KvString& path);
    /// Writes all `count` bytes. Failure or no progress: KvError 50 with the file name.
    static void write(int fd, const void* buffer, uint64_t count, const KvString& path);

    /// True when `path` names an existing file that is not a folder and the process may read
    /// it (read bit) and write it (write bit).
    static bool canAccess(const KvString& path, uint32_t accessMode);
    /// The status change time, the modification time (seconds since 1970 UTC) and the size of
    /// the file `path` names exactly; -1 when it cannot be read, and a size of -1 for a folder.
    static int64_t changeTime(const KvString& path);
    static int64_t modificationTime(const KvString& path);
    static int64_t size(const KvString& path);

    /// The system's text for an error number, at most 65536 characters.
    static KvString errorText(int err);
};
