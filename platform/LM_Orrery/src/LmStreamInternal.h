// The scene stream's internals shared by its writer, its reader and its hierarchy reader: the
// format's constants, the section source and what reading collects.
#pragma once

#include "LmCrc.h"
#include "LmImportCommon.h"
#include "LmImportThreads.h"
#include "LmStore.h"
#include "LmStreamCheck.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <BK_Root/KvStreamBuf.h>
#include <BK_Root/KvString.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace LmStream {

namespace K = LmStore;
using K::Node;

constexpr uint8_t kMagic[8] = {'K', 'L', 'S', 'F', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kTagTree = 0x45455254;      // "TREE"
constexpr uint32_t kTagEnd = 0x20444E45;       // "END "
constexpr uint32_t kTagHierarchy = 0x45525448; // "HTRE"
constexpr int kMaxDepth = 64;
// Sub-property records and array values nest at most this deep.
constexpr int kMaxRecordDepth = 16;

/// Reads a section payload from a stream: bounded by the section length, checksummed. The
/// first fault is kept with the offset where it was met.
class Source {
public:
    /// `fd`, when not -1, is the file the stream reads, open for reading: large reads take it
    /// in slices on several threads.
    Source(KvStreamBuf* s, uint64_t length, uint64_t offset, int fd = -1)
        : m_stream(s)
        , m_length(length)
        , m_left(length)
        , m_offset(offset)
        , m_fd(fd) {}
    bool ok() const { return m_ok; }
    int32_t error() const { return m_error; }
    const KvString& what() const { return m_what; }
    /// Stream offset of the next byte.
    uint64_t offset() const { return m_offset + (m_length - left()); }
    void fail(int32_t code, const KvString& what) { failAt(offset(), code, what); }
    void failAt(uint64_t offset, int32_t code, const KvString& what) {
        if (m_ok) {
            m_error = code;
            m_what = KvString::format(u"at byte %llu: ", (unsigned long long)offset) + what;
        }
        m_ok = false;
    }
    bool get(void* out, size_t n) {
        if (!m_ok)
            return false;
        if (n > left()) {
            fail(KvLmResult::kStreamBadCount, u"the data ends before the end of its section");
            return false;
        }
        uint8_t* o = static_cast<uint8_t*>(out);
        const size_t buffered = std::min(n, size_t(m_end - m_pos));
        if (buffered) {
            std::memcpy(o, m_buf.data() + m_pos, buffered);
            m_pos += buffered;
            o += buffered;
            n -= buffered;
        }
        if (!n)
            return true;
        if (n >= kBuffer / 2) {
            if (!checkCancel())
                return false;
            if (!readOnThreads(o, n)) {
                m_stream->getBytes(o, n);
                m_crc = LmCrc::update(m_crc, o, n);
            }
            m_left -= n;
            return true;
        }
        if (!refill())
            return false;
        std::memcpy(o, m_buf.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    /// Whether a read of n bytes goes to several threads.
    bool readsOnThreads(size_t n) const {
        return m_fd >= 0 && n >= 2 * kThreadSlice && std::min(4u, LmImport::importThreads()) >= 2;
    }
    template <class T>
    T get() {
        T v{};
        get(&v, sizeof(T));
        return v;
    }
    /// Bytes left in the section (for bounding counts).
    uint64_t left() const { return m_left + (m_end - m_pos); }
    bool finished() const { return left() == 0; }
    uint32_t crc() const { return m_crc; }
    /// Reads what is left of the section for its checksum only (after a fault: a damaged byte
    /// is reported as such before what it made of the content).
    void drain() {
        m_pos = m_end = 0;
        while (m_left) {
            const size_t n = size_t(std::min<uint64_t>(m_left, kBuffer));
            if (m_buf.size() < n)
                m_buf.resize(n);
            m_stream->getBytes(m_buf.data(), n);
            m_crc = LmCrc::update(m_crc, m_buf.data(), n);
            m_left -= n;
        }
    }

private:
    // A large read from the file in slices, each read and checksummed on a thread of its own;
    // false (nothing consumed) when it cannot be done so, and for a short read, which the
    // stream then meets itself.
    bool readOnThreads(uint8_t* out, size_t n) {
        constexpr size_t kSlice = kThreadSlice;
        const unsigned threads = std::min(4u, LmImport::importThreads());
        if (!readsOnThreads(n))
            return false;
        const int64_t at = m_stream->currentPosition();
        if (at < 0)
            return false;
        const size_t slices = (n + kSlice - 1) / kSlice;
        std::vector<uint32_t> crcs(slices);
        std::atomic<bool> short_{false};
        LmImport::runTasks(slices, threads, [&](size_t i, unsigned) {
            uint8_t* p = out + i * kSlice;
            const size_t len = std::min(kSlice, n - i * kSlice);
            const off_t from = off_t(at) + off_t(i * kSlice);
            for (size_t got = 0; got < len && !short_.load(std::memory_order_relaxed);) {
                const ssize_t r = ::pread(m_fd, p + got, len - got, from + off_t(got));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r <= 0)
                    short_ = true;
                else
                    got += size_t(r);
            }
            crcs[i] = LmCrc::update(0, p, len);
        });
        if (short_)
            return false;
        for (size_t i = 0; i < slices; ++i)
            m_crc = LmCrc::combine(m_crc, crcs[i], std::min(kSlice, n - i * kSlice));
        m_stream->moveFilePointer(at + int64_t(n), kSeekFromStart);
        return true;
    }
    bool checkCancel() {
        if (kvLmImportCancelled())
            fail(KvLmResult::kAborted, u"the read was cancelled");
        return m_ok;
    }
    bool refill() {
        if (!checkCancel())
            return false;
        if (m_pos < m_end) {
            std::memmove(m_buf.data(), m_buf.data() + m_pos, m_end - m_pos);
            m_end -= m_pos;
        } else {
            m_end = 0;
        }
        m_pos = 0;
        // Small sections get a small buffer: most reads of tiny streams need no megabyte.
        const size_t want = size_t(std::min<uint64_t>(kBuffer, m_end + m_left));
        if (m_buf.size() < want)
            m_buf.resize(want);
        const size_t n = size_t(std::min<uint64_t>(m_left, m_buf.size() - m_end));
        if (n) {
            m_stream->getBytes(m_buf.data() + m_end, n);
            m_crc = LmCrc::update(m_crc, m_buf.data() + m_end, n);
            m_left -= n;
            m_end += n;
        }
        return true;
    }
    static constexpr size_t kBuffer = 1 << 20;
    static constexpr size_t kThreadSlice = size_t(4) << 20;
    KvStreamBuf* m_stream;
    uint64_t m_length;
    uint64_t m_left;
    uint64_t m_offset;
    int m_fd;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0, m_end = 0;
    uint32_t m_crc = 0;
    bool m_ok = true;
    int32_t m_error = 0;
    KvString m_what;
};

/// A count read from the stream that must fit in what is left of the section, each item taking
/// at least `itemSize` bytes.
bool fits(Source& s, uint64_t count, uint64_t itemSize, const char16_t* what);

template <class T>
bool getVector(Source& s, std::vector<T>& v) {
    const uint64_t n = s.get<uint64_t>();
    if (!fits(s, n, sizeof(T), u"list values"))
        return false;
    const size_t bytes = size_t(n) * sizeof(T);
    if (bytes < (size_t(1) << 20)) {
        v.resize(size_t(n));
        return s.get(v.data(), bytes);
    }
    // Large lists made resident on several threads: fresh pages, one fault each, cost more than
    // reading into them.
    if (s.readsOnThreads(bytes)) {
        LmImport::resizeLarge(v, size_t(n));
        return s.get(v.data(), bytes);
    }
    // On one thread, in slices that stay in cache: a slice's zeroing by resize and the read over
    // it meet in cache instead of writing the whole list to memory twice.
    v.reserve(size_t(n));
    LmImport::makeResidentOnThreads(v.data(), bytes);
    constexpr size_t kSlice = (size_t(256) << 10) / sizeof(T);
    for (size_t at = 0; at < n; at += kSlice) {
        const size_t k = std::min<size_t>(kSlice, size_t(n) - at);
        v.resize(at + k);
        if (!s.get(v.data() + at, k * sizeof(T)))
            return false;
    }
    return true;
}

/// Reads a string: its length in characters, then the characters.
bool getString(Source& s, std::u16string& str);

/// What reading the tree collects besides the nodes: the writer's serials mapped to the new
/// ones, and where each node began (in pre-order, for the faults found after reading).
struct ReadState {
    std::unordered_map<uint64_t, uint64_t> serials;
    std::vector<uint64_t> offsets;
    /// The kind of each object read, by its writer's serial.
    std::unordered_map<uint64_t, K::Kind> kinds;
    /// What the reader corrected, each line naming the first case and the count of the others.
    std::vector<KvString> warnings;
};

/// A hierarchy tree read from its section: the storage it belongs to (the writer's serial).
struct HierarchyIn {
    uint64_t storage;
    KvRxModelTreeBaseNodePtr root;
};

/// Reads the hierarchy section's trees into `out`.
bool getHierarchies(Source& s, const ReadState& state, std::vector<HierarchyIn>& out);
/// Gives each storage its tree; a tree of an object that is no tree storage, or a second tree
/// for one storage, is a fault.
LmStreamCheck::Fault placeHierarchies(K::Node& db, const ReadState& state,
                                      std::vector<HierarchyIn>& list);

} // namespace LmStream
