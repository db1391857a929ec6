// The scene stream's save to a file: a temporary file beside the target, renamed over it once it
// holds the whole stream.
#include "LmStream.h"

#include "LmStreamInternal.h"

#include <LM_Orrery/KvLmError.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

namespace LmStream {

namespace {

/// A name beside `path` that no other save uses: "<path>.<pid>.<16 hex digits>.tmp", the
/// process id and a per-process counter mixed with random bits.
KvString temporaryName(const KvString& path) {
    static std::atomic<uint64_t> s_counter{0};
    static const uint64_t s_seed =
        std::random_device{}() ^ (uint64_t(std::random_device{}()) << 32);
    const uint64_t n = s_counter.fetch_add(1);
    const uint64_t mixed = s_seed + n * 0x9E3779B97F4A7C15ull;
    return path +
           KvString::format(u".%u.%016llx.tmp", unsigned(::getpid()), (unsigned long long)mixed);
}

/// The process id of a temporary of `target`'s saves named `name`, or 0 for another name.
pid_t temporaryOwner(const std::string& target, const std::string& name) {
    if (name.size() <= target.size() + 1 || name.compare(0, target.size(), target) != 0 ||
        name[target.size()] != '.')
        return 0;
    const std::string rest = name.substr(target.size() + 1); // "<pid>.<16 hex>.tmp"
    const size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 10 || rest.size() != dot + 1 + 16 + 4 ||
        rest.compare(dot + 17, 4, ".tmp") != 0)
        return 0;
    uint64_t pid = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return 0;
        pid = pid * 10 + uint64_t(rest[i] - '0');
    }
    for (size_t i = dot + 1; i < dot + 17; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(rest[i])))
            return 0;
    return pid > 0 && pid <= uint64_t(INT32_MAX) ? pid_t(pid) : 0;
}

/// Removes the temporaries that earlier saves to `nativePath` left behind when they were killed:
/// those whose process no longer runs. A live save's temporary stays.
void removeStrayTemporaries(const std::string& nativePath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(nativePath);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = temporaryOwner(name, it->path().filename().string());
        if (owner == 0 || owner == ::getpid() || !it->is_regular_file(ec))
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code removed;
        fs::remove(it->path(), removed);
    }
}

} // namespace

int32_t writeFile(const Node& db, const KvString& path) {
    if (path.isEmpty())
        return KvLmResult::kInvalidInput;
    // The temporary file is created exclusively, so two saves never share one; it replaces the
    // target only once it holds the whole stream.
    KvString temp;
    KvStreamBufPtr file;
    removeStrayTemporaries(kvrxNativePath(path));
    for (int attempt = 0; attempt < 8 && !file; ++attempt) {
        temp = temporaryName(path);
        try {
            file = kvrxSystemServices()->createFile(temp, KvFile::kFileWrite, KvFile::kShareDenyNo,
                                                    KvFile::kCreateNew);
        } catch (const KvError&) {
            file = nullptr;
        }
    }
    if (!file)
        return KvLmResult::kCantOpenFile;
    int32_t r = KvLmResult::kOk;
    try {
        r = writeStream(db, file.get());
    } catch (...) {
        // (memory run out, say): no part of the stream is left behind.
        file = nullptr;
        std::error_code removed;
        std::filesystem::remove(kvrxNativePath(temp), removed);
        throw;
    }
    int64_t written = -1;
    try {
        written = file->currentPosition();
    } catch (const KvError&) {
        r = KvLmResult::kWriteError;
    }
    file = nullptr; // closes the file
    std::error_code ec;
    const std::string nativeTemp = kvrxNativePath(temp);
    // A buffered stream may lose its last bytes on close without a word: the size tells.
    if (r == KvLmResult::kOk &&
        (written < 0 || std::filesystem::file_size(nativeTemp, ec) != uint64_t(written) || ec))
        r = KvLmResult::kWriteError;
    if (r == KvLmResult::kOk) {
        std::filesystem::rename(nativeTemp, kvrxNativePath(path), ec);
        if (ec)
            r = KvLmResult::kWriteError;
    }
    if (r != KvLmResult::kOk)
        std::filesystem::remove(nativeTemp, ec);
    return r;
}

} // namespace LmStream
