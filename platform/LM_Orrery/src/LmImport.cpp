// Shared parts of the toolkit's own importers: opening and reading the files they are given.
#include "LmImport.h"

#include "LmImportCommon.h"
#include "LmImportThreads.h"

#include <LM_Orrery/KvLmError.h>

#include <BK_Root/KvRxSystemServices.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LmImport {

namespace {

// Runs once S_ISREG has failed, so the last return is the fallback for a mode that matches none of
// the tests.
const char16_t* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return u"it is a folder";
    if (S_ISFIFO(mode))
        return u"it is a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return u"it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"it is a device, not a regular file";
    return u"it is not a regular file";
}

} // namespace

int openRegularFile(const KvString& path, KvString* why) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int fd =
        ::open(kvrxNativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why =
                errno == ENOENT ? KvString(kNoSuchFile) : KvString::fromUtf8(std::strerror(errno));
        return -1;
    }
    struct stat st {};
    // The check uses the open descriptor, not the path, so what is checked is what gets read
    // later, even if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why)
            *why = kindOf(st.st_mode);
        ::close(fd);
        return -1;
    }
    // Non-blocking mode was only wanted for the open itself. Masking out that one bit keeps the
    // descriptor's other status flags.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool readWholeFile(const KvString& path, std::vector<uint8_t>& out, KvString* why) {
    const int fd = openRegularFile(path, why);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t got = 0;
        // One read may return less than asked: for 10 bytes, a first read of 6 makes the next ask
        // for 4 at data + 6. Bytes added after the fstat are not read.
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        // A file that shrank while being read is read as far as it goes.
        out.resize(got);
    }
    if (!ok && why)
        *why = KvString::fromUtf8(std::strerror(errno));
    ::close(fd);
    return ok;
}

InputFile::~InputFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InputFile::open(const KvString& path, KvString* why) {
    m_fd = openRegularFile(path, why);
    if (m_fd < 0)
        return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || st.st_size < 0) {
        if (why)
            *why = KvString::fromUtf8(std::strerror(errno));
        ::close(m_fd);
        // Back to -1 so that the destructor does not close the same number again, which may by
        // then belong to another file.
        m_fd = -1;
        return false;
    }
    m_size = uint64_t(st.st_size);
    return true;
}

bool InputFile::read(uint64_t offset, void* out, size_t n) const {
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n) {
        // pread takes its own offset and leaves the descriptor's shared position alone, so
        // concurrent calls do not disturb each other.
        const ssize_t got = ::pread(m_fd, p, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the file ended before n bytes were read; `out` may then be partly filled.
        if (got <= 0)
            return false;
        p += got, offset += uint64_t(got), n -= size_t(got);
    }
    return true;
}

bool InputFile::readRange(uint64_t from, uint64_t to, std::vector<char>& out) const {
    // Needs from <= to, as the difference is unsigned. 100 and 250 give 150 bytes.
    out.resize(size_t(to - from));
    return read(from, out.data(), out.size());
}

bool InputFile::readAll(std::vector<uint8_t>& out) const {
    out.clear();
    resizeLarge(out, size_t(m_size));
    // Asks for the length noted by open(), so a file that has shrunk since gives false, where
    // readWholeFile keeps the shorter content.
    return read(0, out.data(), out.size());
}

ChunkRun
parseChunks(const InputFile& file, const std::vector<uint64_t>& start, unsigned threads,
            const KvLmBaseImportParams& params,
            const std::function<int32_t(size_t, unsigned, const std::vector<char>&)>& parse) {
    // One buffer per worker, reused from chunk to chunk. This needs no lock as long as no two
    // running tasks share a worker number.
    std::vector<std::vector<char>> bytes(threads);
    std::atomic<int32_t> stop{KvLmResult::kOk};
    std::atomic<bool> alone{true};
    // `start` holds one entry more than there are chunks: {0, 100, 250} gives [0, 100) and [100,
    // 250).
    runTasks(start.size() - 1, threads, [&](size_t k, unsigned worker) {
        // Tasks cannot be withdrawn once handed out, so the remaining ones return here at once;
        // chunks already being parsed run to their end.
        if (stop.load() != KvLmResult::kOk || !alone.load())
            return;
        if (params.isCancelled()) {
            stop = KvLmResult::kAborted;
            return;
        }
        if (!file.readRange(start[k], start[k + 1], bytes[worker])) {
            stop = KvLmResult::kTruncated;
            return;
        }
        const int32_t r = parse(k, worker, bytes[worker]);
        if (r == KvLmResult::kAborted)
            stop = r;
        else if (r != KvLmResult::kOk)
            alone = false;
    });
    return ChunkRun{stop.load(), alone.load()};
}

} // namespace LmImport
