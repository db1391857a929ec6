// The scene stream (.lsf): a versioned little-endian file of checksummed sections.
//
// Layout: header (magic "KLSF\r\n\x1a\n", u32 version, u32 flags, u32 section count, u32 CRC-32C
// of the 20 bytes before it), then sections (u32 tag, u32 flags, u64 payload length, payload,
// u32 CRC-32C of the payload). Section "TREE" holds the database node and everything below it;
// "HTRE", when present, follows it with the hierarchy trees of the tree storages; "END " closes the
// file. A node: u8 kind, i32 sub kind, u64 serial, name, properties, user data, children.
// References hold the writer's serials; the reader maps them to new ones.
#include "LmStream.h"

#include "LmCrc.h"
#include "LmImport.h"
#include "LmImportCommon.h"
#include "LmImportThreads.h"
#include "LmScene.h"
#include "LmStreamCheck.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include <unistd.h>

namespace LmStream {

namespace K = LmStore;
using K::Node;

namespace {

constexpr uint8_t kMagic[8] = {'K', 'L', 'S', 'F', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kTagTree = 0x45455254;      // "TREE"
constexpr uint32_t kTagEnd = 0x20444E45;       // "END "
constexpr uint32_t kTagHierarchy = 0x45525448; // "HTRE"
constexpr int kMaxDepth = 64;
// Sub-property records and array values nest at most this deep.
constexpr int kMaxRecordDepth = 16;

bool transient(uint16_t key) {
    return key == K::kIsolatedSession || key == K::kHiddenSession;
}

bool skipped(const Node& n) {
    return skippedInStreams(n);
}

/// Counts bytes.
struct SizeSink {
    uint64_t size = 0;
    void put(const void*, size_t n) { size += n; }
};

/// Buffers writes into a stream and checksums them.
class StreamSink {
public:
    explicit StreamSink(KvStreamBuf* s)
        : m_stream(s) {}
    void put(const void* p, size_t n) {
        if (n >= kBuffer / 2) {
            flush();
            m_crc = LmCrc::update(m_crc, p, n);
            m_stream->putBytes(p, n);
            return;
        }
        if (m_buf.size() + n > kBuffer)
            flush();
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_buf.insert(m_buf.end(), b, b + n);
    }
    void flush() {
        if (m_buf.empty())
            return;
        m_crc = LmCrc::update(m_crc, m_buf.data(), m_buf.size());
        m_stream->putBytes(m_buf.data(), m_buf.size());
        m_buf.clear();
    }
    uint32_t takeCrc() {
        flush();
        const uint32_t c = m_crc;
        m_crc = 0;
        return c;
    }

private:
    static constexpr size_t kBuffer = 1 << 20;
    KvStreamBuf* m_stream;
    std::vector<uint8_t> m_buf;
    uint32_t m_crc = 0;
};

template <class S, class T>
void put(S& s, const T& v) {
    s.put(&v, sizeof(T));
}

template <class S>
void putString(S& s, const std::u16string& str) {
    put(s, uint32_t(str.size()));
    s.put(str.data(), str.size() * 2);
}

template <class S, class T>
void putVector(S& s, const std::vector<T>& v) {
    put(s, uint64_t(v.size()));
    s.put(v.data(), v.size() * sizeof(T));
}

/// The objects a write puts into the stream. References to any other object (removed, or
/// not saved) are written as 0, so that every reference in a stream names an object in it.
class Written {
public:
    explicit Written(const Node& db) { add(db); }
    uint64_t map(uint64_t serial) const { return m_serials.count(serial) ? serial : 0; }
    bool writes(uint64_t serial) const { return m_serials.count(serial) != 0; }

private:
    void add(const Node& n) {
        m_serials.insert(n.serial);
        for (const K::NodePtr& c : n.children)
            if (!skipped(*c))
                add(*c);
    }
    std::unordered_set<uint64_t> m_serials;
};

/// What sizing one record needs of a write: every reference keeps its 8 bytes whatever it maps
/// to; user data goes with its application only when that application is written.
class RecordWritten {
public:
    explicit RecordWritten(const Node& db)
        : m_db(db) {}
    uint64_t map(uint64_t serial) const { return serial; }
    bool writes(uint64_t serial) const {
        const Node* n = K::Registry::instance().find(serial);
        if (!n || n->database() != &m_db)
            return false;
        for (; n; n = n->parent)
            if (skipped(*n))
                return false;
        return true;
    }

private:
    const Node& m_db;
};

// One stored value's bytes after its type code, an overload per alternative of K::Value.
// References are written as the serials `written` maps them to.
template <class S, class W>
void putItem(S&, uint16_t, const std::monostate&, const W&) {}
template <class S, class W>
void putItem(S& s, uint16_t key, const int64_t& value, const W& written) {
    int64_t i = value;
    if (K::isPackedIdKey(key) && uint64_t(i) >> 56 == 1)
        i = int64_t((uint64_t(1) << 56) | written.map(uint64_t(i) & K::kPackedIdMask));
    put(s, i);
}
template <class S, class W>
void putItem(S& s, uint16_t, const double& d, const W&) {
    put(s, d);
}
template <class S, class W>
void putItem(S& s, uint16_t, const K::Vec3& x, const W&) {
    s.put(x.v, 24);
}
template <class S, class W>
void putItem(S& s, uint16_t, const K::Matrix& m, const W&) {
    s.put(m.m, 128);
}
template <class S, class W>
void putItem(S& s, uint16_t, const std::u16string& str, const W&) {
    putString(s, str);
}
template <class S, class W>
void putItem(S& s, uint16_t, const K::Ref& r, const W& written) {
    put(s, written.map(r.serial));
}
template <class S, class W>
void putItem(S& s, uint16_t, const K::Refs& r, const W& written) {
    put(s, uint64_t(r.serials.size()));
    for (uint64_t serial : r.serials)
        put(s, written.map(serial));
}
template <class S, class W, class T>
void putItem(S& s, uint16_t, const std::vector<T>& v, const W&) {
    putVector(s, v);
}
template <class S, class W>
void putItem(S& s, uint16_t, const K::Float3& f, const W&) {
    s.put(f.base, 24);
    putVector(s, f.xyz);
}

// The type code is the alternative's index (K::ValueType).
template <class S, class W>
void putValue(S& s, uint16_t key, const K::Value& v, const W& written) {
    put(s, uint8_t(v.index()));
    std::visit([&](const auto& item) { putItem(s, key, item, written); }, v);
}

/// A node's own record: everything but its children's records.
template <class S, class W>
void putRecord(S& s, const Node& n, const W& written) {
    put(s, uint8_t(n.kind));
    put(s, n.subKind);
    put(s, n.serial);
    putString(s, n.name.str());
    uint32_t props = 0;
    for (const auto& [key, value] : n.props.items())
        props += !transient(key);
    put(s, props);
    for (const auto& [key, value] : n.props.items()) {
        if (transient(key))
            continue;
        put(s, key);
        putValue(s, key, value, written);
    }
    // User data of an application that is not written goes with it.
    uint32_t users = 0;
    for (const K::UserDataEntry& u : n.userData)
        users += written.writes(u.regApp);
    put(s, users);
    for (const K::UserDataEntry& u : n.userData) {
        if (!written.writes(u.regApp))
            continue;
        put(s, u.regApp);
        const KvLmByteUserData* b = KvLmByteUserData::cast(u.data.get());
        put(s, uint8_t(b ? 1 : 0));
        put(s, uint8_t(b && b->isLast()));
        put(s, uint32_t(b ? b->length() : 0));
        if (b)
            s.put(b->data(), b->length());
    }
    uint32_t children = 0;
    if constexpr (!std::is_same_v<S, SizeSink>) // a size needs no count of children
        for (const K::NodePtr& c : n.children)
            children += !skipped(*c);
    put(s, children);
}

template <class S>
void putNode(S& s, const Node& n, const Written& written) {
    putRecord(s, n, written);
    for (const K::NodePtr& c : n.children)
        if (!skipped(*c))
            putNode(s, *c, written);
}

/// A tree storage that has a hierarchy tree: its serial and the tree's root.
struct Hierarchy {
    uint64_t storage;
    KvRxModelTreeBaseNodePtr root;
};

std::vector<Hierarchy> hierarchiesOf(const Node& db) {
    std::vector<Hierarchy> out;
    for (const K::NodePtr& c : db.children)
        if (c->kind == K::Kind::kMHBTreeStorage && c->tree && !skipped(*c))
            if (KvRxModelTreeBaseNodePtr root = KvRxModelTreeBaseNodePtr(c->tree))
                out.push_back({c->serial, root});
    return out;
}

/// Every node reached from the root through children, linked and reference nodes, each once,
/// in the order first met.
std::vector<const KvRxModelTreeBaseNode*> hierarchyNodes(const KvRxModelTreeBaseNode* root) {
    std::vector<const KvRxModelTreeBaseNode*> order{root};
    std::unordered_set<const KvRxModelTreeBaseNode*> seen{root};
    auto visit = [&](const KvRxModelTreeBaseNode* n) {
        if (n && seen.insert(n).second)
            order.push_back(n);
    };
    for (size_t i = 0; i < order.size(); ++i) {
        const KvRxModelTreeBaseNode* n = order[i];
        for (int32_t c = 0; c < n->numChildren(); ++c)
            visit(n->childAt(c));
        if (KvLmMHBTreeNodePtr m = KvLmMHBTreeNode::fromBase(n)) {
            visit(m->getLinkedNode().get());
            visit(m->getReferenceNode().get());
        }
    }
    return order;
}

template <class S>
void putVariant(S& s, const KvRxPropertyVariant& v) {
    put(s, v.type());
    if (v.isArray()) {
        put(s, uint32_t(v.getArray().size()));
        for (const KvRxPropertyVariant& e : v.getArray())
            putVariant(s, e);
        return;
    }
    switch (v.type()) {
    case KvRxPropertyVariant::kString:
        putString(s, v.getString().str());
        break;
    case KvRxPropertyVariant::kBool:
        put(s, uint8_t(v.getBool()));
        break;
    case KvRxPropertyVariant::kInt8:
    case KvRxPropertyVariant::kInt16:
    case KvRxPropertyVariant::kInt32:
    case KvRxPropertyVariant::kInt64:
        put(s, v.getInt64());
        break;
    case KvRxPropertyVariant::kDouble:
        put(s, v.getDouble());
        break;
    case KvRxPropertyVariant::kAnsiString: {
        const KvAnsiString a = v.getAnsiString();
        put(s, uint32_t(a.getLength()));
        s.put(a.c_str(), size_t(a.getLength()));
        break;
    }
    default:
        if (v.type() >= KvRxPropertyVariant::kPoint2d &&
            v.type() <= KvRxPropertyVariant::kTransparency)
            putVector(s, v.getCoordinates());
        break;
    }
}

template <class S>
void putRecord(S& s, const KvLmModelTreePropertyRecord& r) {
    putString(s, r.name.str());
    putString(s, r.localName.str());
    putString(s, r.uiPlacement.str());
    put(s, r.weight);
    putVariant(s, r.value);
    put(s, uint32_t(r.subProperties.size()));
    for (const KvLmModelTreePropertyRecord& sub : r.subProperties)
        putRecord(s, sub);
}

/// The hierarchy section: per storage its serial and its node table. A node: u8 class (0 plain,
/// 1 scene node), name, for a scene node kind, flags, native handle, model, view, linked and
/// reference node (table index + 1, 0 none), entities and per-view entities; then its records
/// and its children as table indices. Ids of objects that are not written become 0.
template <class S>
void putHierarchies(S& s, const std::vector<Hierarchy>& list, const Written& written) {
    put(s, uint32_t(list.size()));
    for (const Hierarchy& h : list) {
        put(s, h.storage);
        const std::vector<const KvRxModelTreeBaseNode*> nodes = hierarchyNodes(h.root.get());
        std::unordered_map<const KvRxModelTreeBaseNode*, uint32_t> index;
        for (size_t i = 0; i < nodes.size(); ++i)
            index.emplace(nodes[i], uint32_t(i));
        auto ref = [&](const KvLmMHBTreeNodePtr& n) {
            return n ? index.at(n.get()) + 1 : uint32_t(0);
        };
        put(s, uint32_t(nodes.size()));
        for (const KvRxModelTreeBaseNode* n : nodes) {
            KvLmMHBTreeNodePtr m = KvLmMHBTreeNode::fromBase(n);
            put(s, uint8_t(m ? 1 : 0));
            putString(s, n->getName().str());
            if (m) {
                put(s, m->getKindCode());
                put(s, m->getFlags());
                put(s, m->getNativeHandle());
                put(s, written.map(m->getModelId().serial()));
                put(s, written.map(m->getViewId().serial()));
                put(s, ref(m->getLinkedNode()));
                put(s, ref(m->getReferenceNode()));
                put(s, uint32_t(m->getEntities().size()));
                for (const KvLmEntityId& e : m->getEntities())
                    put(s, written.map(e.serial()));
                put(s, uint32_t(m->getViewEntities().size()));
                for (const auto& [view, entity] : m->getViewEntities()) {
                    put(s, written.map(view.serial()));
                    put(s, written.map(entity.serial()));
                }
            }
            put(s, uint32_t(n->getProperties().size()));
            for (const KvLmModelTreePropertyRecord& r : n->getProperties())
                putRecord(s, r);
            put(s, uint32_t(n->numChildren()));
            for (int32_t c = 0; c < n->numChildren(); ++c)
                put(s, index.at(n->childAt(c)));
        }
    }
}

/// Writes one section: its tag and flags, the payload's length (a first pass of `payload`
/// counts it), the payload and its CRC.
template <class Payload>
void putSection(KvStreamBuf* stream, StreamSink& sink, uint32_t tag, Payload payload) {
    SizeSink size;
    payload(size);
    const uint32_t head[2] = {tag, 0};
    stream->putBytes(head, 8);
    stream->putBytes(&size.size, 8);
    payload(sink);
    const uint32_t crc = sink.takeCrc();
    stream->putBytes(&crc, 4);
}

void writeAll(const Node& db, KvStreamBuf* stream) {
    const Written written(db);
    const std::vector<Hierarchy> hierarchies = hierarchiesOf(db);
    uint8_t header[24];
    std::memcpy(header, kMagic, 8);
    const uint32_t fields[3] = {kVersion, 0, hierarchies.empty() ? 2u : 3u};
    std::memcpy(header + 8, fields, 12);
    const uint32_t hcrc = LmCrc::update(0, header, 20);
    std::memcpy(header + 20, &hcrc, 4);
    stream->putBytes(header, 24);

    StreamSink sink(stream);
    putSection(stream, sink, kTagTree, [&](auto& s) { putNode(s, db, written); });
    if (!hierarchies.empty())
        putSection(stream, sink, kTagHierarchy,
                   [&](auto& s) { putHierarchies(s, hierarchies, written); });
    putSection(stream, sink, kTagEnd, [](auto&) {});
}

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
bool fits(Source& s, uint64_t count, uint64_t itemSize, const char16_t* what) {
    if (!s.ok())
        return false;
    if (count > s.left() / itemSize) {
        s.fail(KvLmResult::kStreamBadCount,
               KvString::format(u"%llu %s announced, the section holds at most %llu",
                                (unsigned long long)count, what,
                                (unsigned long long)(s.left() / itemSize)));
        return false;
    }
    return true;
}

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

bool getString(Source& s, std::u16string& str) {
    const uint32_t n = s.get<uint32_t>();
    if (!fits(s, n, 2, u"characters"))
        return false;
    str.resize(n);
    return s.get(str.data(), size_t(n) * 2);
}

// One stored value after its type code, an overload per alternative of K::Value.
void getItem(Source&, std::monostate&) {}
void getItem(Source& s, int64_t& i) {
    i = s.get<int64_t>();
}
void getItem(Source& s, double& d) {
    d = s.get<double>();
}
void getItem(Source& s, K::Vec3& x) {
    s.get(x.v, 24);
}
void getItem(Source& s, K::Matrix& m) {
    s.get(m.m, 128);
}
void getItem(Source& s, std::u16string& str) {
    getString(s, str);
}
void getItem(Source& s, K::Ref& r) {
    r.serial = s.get<uint64_t>();
}
void getItem(Source& s, K::Refs& r) {
    getVector(s, r.serials);
}
template <class T>
void getItem(Source& s, std::vector<T>& v) {
    getVector(s, v);
}
void getItem(Source& s, K::Float3& f) {
    s.get(f.base, 24);
    getVector(s, f.xyz);
    if (s.ok() && f.xyz.size() % 3)
        s.fail(KvLmResult::kStreamBadCount, u"a point list of partial points");
}

/// Reads a value of the alternative `I` into `v`.
template <size_t I>
void getAlternative(Source& s, K::Value& v) {
    getItem(s, v.emplace<I>());
}

template <size_t... I>
constexpr auto alternativeReaders(std::index_sequence<I...>) {
    return std::array<void (*)(Source&, K::Value&), sizeof...(I)>{&getAlternative<I>...};
}

// The type code is the alternative's index (K::ValueType).
static_assert(std::variant_size_v<K::Value> == size_t(K::ValueType::kInt64s) + 1);
bool getValue(Source& s, K::Value& v) {
    static constexpr auto kReaders =
        alternativeReaders(std::make_index_sequence<std::variant_size_v<K::Value>>());
    const uint8_t type = s.get<uint8_t>();
    if (!s.ok())
        return false;
    if (type >= kReaders.size()) {
        s.fail(KvLmResult::kBadStream, KvString::format(u"unknown value type %u", type));
        return false;
    }
    kReaders[type](s, v);
    return s.ok();
}

bool validPlace(K::Kind parent, K::Kind child) {
    using K::Kind;
    switch (child) {
    case Kind::kDatabase:
        return false;
    case Kind::kEntity:
        return parent == Kind::kModel || parent == Kind::kBlock;
    case Kind::kGeometry:
        return parent == Kind::kEntity || parent == Kind::kGeometry;
    case Kind::kView:
        return parent == Kind::kDevice;
    default:
        return parent == Kind::kDatabase;
    }
}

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

K::NodePtr getNode(Source& s, K::Kind parentKind, int depth, ReadState& state) {
    const uint64_t at = s.offset();
    if (depth > kMaxDepth) {
        s.fail(KvLmResult::kBadStream,
               KvString::format(u"objects nested deeper than %d levels", kMaxDepth));
        return nullptr;
    }
    const uint8_t kind = s.get<uint8_t>();
    const int32_t subKind = s.get<int32_t>();
    const uint64_t serial = s.get<uint64_t>();
    if (!s.ok())
        return nullptr;
    if (kind == 0 || kind >= uint8_t(K::Kind::kCount) ||
        (depth == 0 ? K::Kind(kind) != K::Kind::kDatabase
                    : !validPlace(parentKind, K::Kind(kind)))) {
        s.failAt(at, KvLmResult::kBadStream,
                 KvString::format(u"an object of kind %u cannot stand here", kind));
        return nullptr;
    }
    std::u16string name;
    if (!getString(s, name))
        return nullptr;
    K::NodePtr n = K::makeNode(K::Kind(kind), subKind, KvString(std::move(name)));
    state.kinds.emplace(serial, K::Kind(kind));
    if (!state.serials.emplace(serial, n->serial).second) {
        s.failAt(at, KvLmResult::kBadStream,
                 KvString::format(u"object %llu is written twice", (unsigned long long)serial));
        return nullptr;
    }
    state.offsets.push_back(at);
    const uint32_t props = s.get<uint32_t>();
    if (!fits(s, props, 3, u"properties"))
        return nullptr;
    auto& items = n->props.editItems();
    items.reserve(props);
    for (uint32_t i = 0; i < props && s.ok(); ++i) {
        const uint16_t key = s.get<uint16_t>();
        K::Value v;
        if (!getValue(s, v))
            return nullptr;
        if (!items.empty() && items.back().first >= key) {
            s.fail(KvLmResult::kBadStream, u"properties out of order");
            return nullptr;
        }
        items.emplace_back(key, std::move(v));
    }
    if (LmStreamCheck::Fault f = LmStreamCheck::checkNode(*n)) {
        s.failAt(at, f.code, f.what);
        return nullptr;
    }
    const uint32_t users = s.get<uint32_t>();
    if (!fits(s, users, 14, u"user data entries"))
        return nullptr;
    for (uint32_t i = 0; i < users && s.ok(); ++i) {
        K::UserDataEntry e;
        e.regApp = s.get<uint64_t>();
        const uint8_t type = s.get<uint8_t>();
        const uint8_t last = s.get<uint8_t>();
        const uint32_t length = s.get<uint32_t>();
        if (!s.ok())
            return nullptr;
        if (type > 1) {
            s.fail(KvLmResult::kBadStream, KvString::format(u"unknown user data type %u", type));
            return nullptr;
        }
        if (!fits(s, length, 1, u"user data bytes"))
            return nullptr;
        std::vector<uint8_t> bytes(length);
        if (!s.get(bytes.data(), length))
            return nullptr;
        if (type == 1)
            e.data = KvLmUserDataPtr(
                new KvLmByteUserData(bytes.data(), length, KvLmByteUserData::kCopyOwnership, last));
        n->userData.push_back(std::move(e));
    }
    const uint32_t children = s.get<uint32_t>();
    if (!fits(s, children, 21, u"objects"))
        return nullptr;
    n->children.reserve(children);
    for (uint32_t i = 0; i < children; ++i) {
        K::NodePtr c = getNode(s, n->kind, depth + 1, state);
        if (!c)
            return nullptr;
        c->parent = n.get();
        n->children.push_back(std::move(c));
    }
    return s.ok() ? std::move(n) : nullptr;
}

/// Maps the writer's serials to the new ones. A reference to an object the file does not hold
/// is a fault (the writer writes 0 for those it leaves out).
LmStreamCheck::Fault remap(K::Node& n, const ReadState& state, size_t& preorder) {
    const uint64_t at = state.offsets[preorder++];
    uint64_t missing = 0;
    auto map = [&](uint64_t s) {
        if (s == 0)
            return uint64_t(0);
        auto it = state.serials.find(s);
        if (it == state.serials.end()) {
            missing = s;
            return uint64_t(0);
        }
        return it->second;
    };
    for (auto& [key, value] : n.props.editItems()) {
        if (auto r = std::get_if<K::Ref>(&value))
            r->serial = map(r->serial);
        else if (auto rs = std::get_if<K::Refs>(&value))
            for (uint64_t& s : rs->serials)
                s = map(s);
        else if (auto i = std::get_if<int64_t>(&value)) {
            if (K::isPackedIdKey(key) && uint64_t(*i) >> 56 == 1) {
                const uint64_t s = map(uint64_t(*i) & K::kPackedIdMask);
                *i = int64_t((uint64_t(1) << 56) | (s & K::kPackedIdMask));
            }
        }
        if (missing)
            return {KvLmResult::kStreamBadReference,
                    KvString::format(u"at byte %llu: property %u names object %llu, which the "
                                     u"file does not hold",
                                     (unsigned long long)at, key, (unsigned long long)missing)};
    }
    for (K::UserDataEntry& u : n.userData) {
        u.regApp = map(u.regApp);
        if (missing || !u.regApp)
            return {KvLmResult::kStreamBadReference,
                    KvString::format(u"at byte %llu: user data of an application the file does "
                                     u"not register",
                                     (unsigned long long)at)};
    }
    std::erase_if(n.userData, [](const K::UserDataEntry& u) { return !u.data; });
    for (K::NodePtr& c : n.children)
        if (LmStreamCheck::Fault f = remap(*c, state, preorder))
            return f;
    return {};
}

/// Views that list a model more than once keep its first entry only (the toolkit adds a model
/// to a view once): each entry would be drawn again. One warning names the first such view and
/// model and counts the entries dropped in all.
void dropRepeatedModels(K::Node& db, ReadState& state) {
    std::unordered_map<uint64_t, const K::Node*> models;
    for (const K::NodePtr& c : db.children)
        if (c->kind == K::Kind::kModel)
            models.emplace(c->serial, c.get());
    uint64_t dropped = 0, views = 0;
    KvString first;
    size_t preorder = 0;
    std::function<void(K::Node&)> walk = [&](K::Node& n) {
        const size_t at = preorder++;
        if (n.kind == K::Kind::kView) {
            std::vector<uint64_t> refs = n.getRefs(K::kModels);
            std::unordered_map<uint64_t, uint64_t> seen;
            std::vector<uint64_t> kept;
            for (uint64_t r : refs)
                if (++seen[r] == 1)
                    kept.push_back(r);
            if (kept.size() != refs.size()) {
                // The first entry listed again; 0 stands for a model the writer left out.
                auto again =
                    std::find_if(refs.begin(), refs.end(), [&](uint64_t r) { return seen[r] > 1; });
                auto m = models.find(*again);
                if (first.isEmpty())
                    first = KvString::format(u"at byte %llu: view \"%s\" lists %s %llu times",
                                             (unsigned long long)state.offsets[at], n.name,
                                             m != models.end()
                                                 ? u"model \"" + m->second->name + u"\""
                                                 : KvString(u"a model the file does not hold"),
                                             (unsigned long long)seen[*again]);
                dropped += refs.size() - kept.size();
                ++views;
                n.setRefs(K::kModels, std::move(kept));
            }
        }
        for (K::NodePtr& c : n.children)
            walk(*c);
    };
    walk(db);
    if (dropped)
        state.warnings.push_back(
            first + KvString::format(u"; each model is kept once: %llu repeated entries dropped "
                                     u"(in %llu view%s)",
                                     (unsigned long long)dropped, (unsigned long long)views,
                                     views == 1 ? u"" : u"s"));
}

/// A hierarchy tree read from its section: the storage it belongs to (the writer's serial).
struct HierarchyIn {
    uint64_t storage;
    KvRxModelTreeBaseNodePtr root;
};

bool getVariant(Source& s, KvRxPropertyVariant& out, int depth) {
    const int32_t type = s.get<int32_t>();
    if (!s.ok())
        return false;
    const int32_t code = type & ~KvRxPropertyVariant::kArray;
    const bool known = code >= KvRxPropertyVariant::kEmpty &&
                       code <= KvRxPropertyVariant::kTransparency &&
                       code != KvRxPropertyVariant::kNotDisplayed;
    if (!known || (type & ~0xFF) != 0 || (type != code && code == KvRxPropertyVariant::kEmpty)) {
        s.fail(KvLmResult::kBadStream, KvString::format(u"unknown property value type %d", type));
        return false;
    }
    if (type != code) {
        if (depth >= kMaxRecordDepth) {
            s.fail(KvLmResult::kBadStream, u"property values nested too deep");
            return false;
        }
        const uint32_t n = s.get<uint32_t>();
        if (!fits(s, n, 4, u"array elements"))
            return false;
        std::vector<KvRxPropertyVariant> elements(n);
        for (KvRxPropertyVariant& e : elements) {
            if (!getVariant(s, e, depth + 1))
                return false;
            if (e.type() != code) {
                s.fail(KvLmResult::kBadStream, u"an array element of another type");
                return false;
            }
        }
        out = KvRxPropertyVariant::arrayOf(code, elements);
        return true;
    }
    switch (code) {
    case KvRxPropertyVariant::kEmpty:
        out = KvRxPropertyVariant();
        return true;
    case KvRxPropertyVariant::kString: {
        std::u16string str;
        if (!getString(s, str))
            return false;
        out = KvRxPropertyVariant(KvString(std::move(str)));
        return true;
    }
    case KvRxPropertyVariant::kBool:
        out = KvRxPropertyVariant(s.get<uint8_t>() != 0);
        return s.ok();
    case KvRxPropertyVariant::kInt8:
    case KvRxPropertyVariant::kInt16:
    case KvRxPropertyVariant::kInt32:
    case KvRxPropertyVariant::kInt64: {
        const int64_t i = s.get<int64_t>();
        out = code == KvRxPropertyVariant::kInt8    ? KvRxPropertyVariant(int8_t(i))
              : code == KvRxPropertyVariant::kInt16 ? KvRxPropertyVariant(int16_t(i))
              : code == KvRxPropertyVariant::kInt32 ? KvRxPropertyVariant(int32_t(i))
                                                    : KvRxPropertyVariant(i);
        return s.ok();
    }
    case KvRxPropertyVariant::kDouble:
        out = KvRxPropertyVariant(s.get<double>());
        return s.ok();
    case KvRxPropertyVariant::kAnsiString: {
        const uint32_t n = s.get<uint32_t>();
        if (!fits(s, n, 1, u"characters"))
            return false;
        std::string bytes(n, '\0');
        if (!s.get(bytes.data(), n))
            return false;
        out = KvRxPropertyVariant(KvAnsiString(std::move(bytes)));
        return true;
    }
    default: {
        std::vector<double> coordinates;
        if (!getVector(s, coordinates))
            return false;
        out = KvRxPropertyVariant::ofCode(code, coordinates);
        return true;
    }
    }
}

bool getRecord(Source& s, KvLmModelTreePropertyRecord& r, int depth) {
    if (depth > kMaxRecordDepth) {
        s.fail(KvLmResult::kBadStream, u"property records nested too deep");
        return false;
    }
    std::u16string name, localName, placement;
    if (!getString(s, name) || !getString(s, localName) || !getString(s, placement))
        return false;
    r.name = KvString(std::move(name));
    r.localName = KvString(std::move(localName));
    r.uiPlacement = KvString(std::move(placement));
    r.weight = s.get<float>();
    if (!getVariant(s, r.value, 0))
        return false;
    const uint32_t subs = s.get<uint32_t>();
    if (!fits(s, subs, 22, u"property records"))
        return false;
    r.subProperties.resize(subs);
    for (KvLmModelTreePropertyRecord& sub : r.subProperties)
        if (!getRecord(s, sub, depth + 1))
            return false;
    return true;
}

/// A hierarchy node's links as read: its children and its linked and reference nodes (table
/// index + 1, 0 none), kept as indices until the whole table is checked.
struct HierarchyLinks {
    std::vector<uint32_t> children;
    uint32_t linked = 0;
    uint32_t reference = 0;
};

/// The object a hierarchy node names, mapped to its serial in the new database; a fault when
/// the file does not hold it or it is of another kind than `kind` (named `role`).
bool hierarchyId(Source& s, const ReadState& state, uint32_t node, uint64_t serial, K::Kind kind,
                 const char16_t* role, uint64_t& mapped) {
    mapped = 0;
    if (serial == 0)
        return true;
    auto it = state.serials.find(serial);
    if (it == state.serials.end()) {
        s.fail(KvLmResult::kStreamBadReference,
               KvString::format(u"hierarchy node %u names object %llu, which the file does not "
                                u"hold",
                                node, (unsigned long long)serial));
        return false;
    }
    const K::Kind found = state.kinds.at(serial);
    if (found != kind) {
        s.fail(KvLmResult::kStreamBadReference,
               KvString::format(u"hierarchy node %u names object %llu as its %s, but it is a%s %s",
                                node, (unsigned long long)serial, role,
                                found == K::Kind::kEntity ? u"n" : u"",
                                LmStreamCheck::kindName(found)));
        return false;
    }
    mapped = it->second;
    return true;
}

/// What a scene node of the hierarchy holds besides its name, records and children.
bool getSceneNode(Source& s, const ReadState& state, uint32_t i, KvLmMHBTreeNode& m,
                  HierarchyLinks& links) {
    auto id = [&](K::Kind kind, const char16_t* role, uint64_t& mapped) {
        return hierarchyId(s, state, i, s.get<uint64_t>(), kind, role, mapped);
    };
    m.setKindCode(s.get<int32_t>());
    m.setFlags(s.get<uint32_t>());
    m.setNativeHandle(s.get<uint64_t>());
    uint64_t model = 0, view = 0;
    if (!id(K::Kind::kModel, u"model", model) || !id(K::Kind::kView, u"view", view))
        return false;
    m.setModelId(KvLmModelId::fromSerial(model));
    m.setViewId(KvLmGsViewId::fromSerial(view));
    links.linked = s.get<uint32_t>();
    links.reference = s.get<uint32_t>();
    const uint32_t entities = s.get<uint32_t>();
    if (!fits(s, entities, 8, u"hierarchy entities"))
        return false;
    std::vector<KvLmEntityId> list(entities);
    for (KvLmEntityId& e : list) {
        uint64_t mapped = 0;
        if (!id(K::Kind::kEntity, u"entity", mapped))
            return false;
        e = KvLmEntityId::fromSerial(mapped);
    }
    m.setEntities(std::move(list));
    const uint32_t perView = s.get<uint32_t>();
    if (!fits(s, perView, 16, u"per-view entities"))
        return false;
    for (uint32_t v = 0; v < perView; ++v) {
        uint64_t viewSerial = 0, entity = 0;
        if (!id(K::Kind::kView, u"view", viewSerial) ||
            !id(K::Kind::kEntity, u"per-view entity", entity))
            return false;
        m.setEntityForView(KvLmGsViewId::fromSerial(viewSerial), KvLmEntityId::fromSerial(entity));
    }
    return s.ok();
}

/// One node of the table: class, name, scene node data, records and children.
KvRxModelTreeBaseNodePtr getHierarchyNode(Source& s, const ReadState& state, uint32_t i,
                                          HierarchyLinks& links) {
    const uint8_t cls = s.get<uint8_t>();
    std::u16string name;
    if (!s.ok() || !getString(s, name))
        return KvRxModelTreeBaseNodePtr();
    if (cls > 1) {
        s.fail(KvLmResult::kBadStream, KvString::format(u"unknown hierarchy node class %u", cls));
        return KvRxModelTreeBaseNodePtr();
    }
    KvRxModelTreeBaseNodePtr node;
    if (cls == 1) {
        KvLmMHBTreeNodePtr m = KvLmMHBTreeNode::createObject();
        if (!getSceneNode(s, state, i, *m, links))
            return KvRxModelTreeBaseNodePtr();
        node = KvRxModelTreeBaseNodePtr(m.get());
    } else {
        node = KvRxModelTreeBaseNode::createObject();
    }
    node->setName(KvString(std::move(name)));
    const uint32_t records = s.get<uint32_t>();
    if (!fits(s, records, 22, u"property records"))
        return KvRxModelTreeBaseNodePtr();
    std::vector<KvLmModelTreePropertyRecord> list(records);
    for (KvLmModelTreePropertyRecord& r : list)
        if (!getRecord(s, r, 0))
            return KvRxModelTreeBaseNodePtr();
    node->setProperties(std::move(list));
    const uint32_t kids = s.get<uint32_t>();
    if (!fits(s, kids, 4, u"hierarchy children"))
        return KvRxModelTreeBaseNodePtr();
    links.children.resize(kids);
    for (uint32_t& c : links.children)
        c = s.get<uint32_t>();
    return s.ok() ? node : KvRxModelTreeBaseNodePtr();
}

/// Checks the links of the whole table at once: every child and linked node exists, no child is
/// listed twice under one parent, and no node is below itself through children, linked and
/// reference nodes (an owning cycle, never freed). One colouring walk: linear in the table.
bool checkHierarchyLinks(Source& s, const std::vector<KvRxModelTreeBaseNodePtr>& nodes,
                         const std::vector<HierarchyLinks>& links) {
    const size_t count = nodes.size();
    auto scene = [&](size_t i) { return bool(KvLmMHBTreeNode::fromBase(nodes[i].get())); };
    std::vector<std::vector<uint32_t>> edges(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint32_t> sorted = links[i].children;
        std::sort(sorted.begin(), sorted.end());
        for (size_t k = 0; k < sorted.size(); ++k)
            if (sorted[k] >= count || (k > 0 && sorted[k] == sorted[k - 1])) {
                s.fail(KvLmResult::kBadStream,
                       KvString::format(u"hierarchy node %u cannot stand below node %u (%s)",
                                        sorted[k], i,
                                        sorted[k] >= count ? u"there is no such node"
                                                           : u"it is listed there twice"));
                return false;
            }
        if (links[i].linked > count || links[i].reference > count) {
            s.fail(KvLmResult::kBadStream,
                   KvString::format(u"hierarchy node %u links to a missing node", i));
            return false;
        }
        edges[i] = std::move(sorted);
        for (uint32_t to : {links[i].linked, links[i].reference})
            if (to && scene(i) && scene(to - 1))
                edges[i].push_back(to - 1);
    }
    const std::vector<uint32_t> cycle = LmStreamCheck::findCycle(edges);
    if (!cycle.empty()) {
        s.fail(KvLmResult::kBadStream,
               KvString::format(u"hierarchy node %u refers to itself through its children, linked "
                                u"or reference nodes",
                                cycle.front()));
        return false;
    }
    return true;
}

bool getHierarchy(Source& s, const ReadState& state, HierarchyIn& out) {
    out.storage = s.get<uint64_t>();
    const uint32_t count = s.get<uint32_t>();
    if (!s.ok() || !fits(s, count, 13, u"hierarchy nodes"))
        return false;
    if (count == 0) {
        s.fail(KvLmResult::kBadStream, u"a hierarchy tree without nodes");
        return false;
    }
    std::vector<KvRxModelTreeBaseNodePtr> nodes(count);
    std::vector<HierarchyLinks> links(count);
    for (uint32_t i = 0; i < count; ++i) {
        nodes[i] = getHierarchyNode(s, state, i, links[i]);
        if (!nodes[i])
            return false;
    }
    if (!checkHierarchyLinks(s, nodes, links))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t c : links[i].children)
            KvRxModelTreeBaseNode::linkChecked(nodes[i].get(), nodes[c].get());
        if (KvLmMHBTreeNodePtr m = KvLmMHBTreeNode::fromBase(nodes[i].get())) {
            if (links[i].linked)
                m->setLinkedNode(KvLmMHBTreeNode::fromBase(nodes[links[i].linked - 1].get()));
            if (links[i].reference)
                m->setReferenceNode(KvLmMHBTreeNode::fromBase(nodes[links[i].reference - 1].get()));
        }
    }
    out.root = nodes[0];
    return true;
}

bool getHierarchies(Source& s, const ReadState& state, std::vector<HierarchyIn>& out) {
    const uint32_t n = s.get<uint32_t>();
    if (!fits(s, n, 12, u"hierarchy trees"))
        return false;
    out.resize(n);
    for (HierarchyIn& h : out)
        if (!getHierarchy(s, state, h))
            return false;
    return true;
}

/// Gives each storage its tree; a tree of an object that is no tree storage, or a second tree
/// for one storage, is a fault.
LmStreamCheck::Fault placeHierarchies(K::Node& db, const ReadState& state,
                                      std::vector<HierarchyIn>& list) {
    std::unordered_map<uint64_t, K::Node*> storages;
    for (K::NodePtr& c : db.children)
        if (c->kind == K::Kind::kMHBTreeStorage)
            storages.emplace(c->serial, c.get());
    for (HierarchyIn& h : list) {
        auto serial = state.serials.find(h.storage);
        auto it = serial == state.serials.end() ? storages.end() : storages.find(serial->second);
        if (it == storages.end())
            return {KvLmResult::kStreamBadReference,
                    KvString::format(u"a hierarchy tree of object %llu, which is no tree storage "
                                     u"of the file",
                                     (unsigned long long)h.storage)};
        if (it->second->tree)
            return {KvLmResult::kStreamBadSections,
                    KvString::format(u"two hierarchy trees for tree storage %llu",
                                     (unsigned long long)h.storage)};
        it->second->tree = h.root.get();
    }
    return {};
}

} // namespace

int32_t writeStream(const Node& db, KvStreamBuf* stream) {
    if (!stream)
        return KvLmResult::kInvalidInput;
    try {
        writeAll(db, stream);
    } catch (const KvError&) {
        return KvLmResult::kWriteError;
    } catch (const std::bad_alloc&) {
        return KvLmResult::kWriteError;
    }
    return KvLmResult::kOk;
}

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
    int32_t r = writeStream(db, file.get());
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

namespace {

KvString at(uint64_t offset, const char16_t* what) {
    return KvString::format(u"at byte %llu: %s", (unsigned long long)offset, what);
}

/// A stream being read: its sections so far and what they hold.
struct StreamIn {
    StreamIn(KvStreamBuf* s, int f, uint64_t bytes)
        : stream(s)
        , fd(f)
        , available(bytes) {}
    KvStreamBuf* stream;
    int fd;
    /// Bytes from the stream's start on, UINT64_MAX when its length is unknown.
    uint64_t available;
    uint64_t offset = 24;
    uint32_t sections = 0;
    bool sawEnd = false;
    bool sawHierarchy = false;
    LmStore::NodePtr db;
    ReadState state;
    std::vector<HierarchyIn> hierarchies;
};

/// The header: its magic, checksum and version; sets `sectionCount` to the sections it announces.
LmStreamCheck::Fault readHeader(const StreamIn& in, uint32_t& sectionCount) {
    if (in.available < 24)
        return {in.available == 0 ? KvLmResult::kTruncated : KvLmResult::kBadStream,
                u"not a scene stream (too short)"};
    uint8_t header[24];
    in.stream->getBytes(header, 24);
    if (std::memcmp(header, kMagic, 8) != 0)
        return {KvLmResult::kBadStream, u"not a scene stream"};
    uint32_t version, crc;
    std::memcpy(&version, header + 8, 4);
    std::memcpy(&sectionCount, header + 16, 4);
    std::memcpy(&crc, header + 20, 4);
    if (crc != LmCrc::update(0, header, 20))
        return {KvLmResult::kChecksumMismatch, at(20, u"header checksum mismatch")};
    if (version != kVersion)
        return {KvLmResult::kUnsupportedVersion, at(8, u"unsupported scene stream version")};
    return {};
}

/// The end of a section whose payload `src` read (`read` when all of it, exactly): what is left
/// drained, the checksum after it compared, and the first fault of the payload reported. `name`
/// names the section in the messages.
LmStreamCheck::Fault finishSection(KvStreamBuf* stream, Source& src, bool read, uint64_t crcAt,
                                   const char16_t* name) {
    const uint64_t stop = src.offset(), leftOver = src.left();
    if (!read && src.error() != KvLmResult::kAborted)
        src.drain();
    uint32_t sectionCrc = 0;
    if (src.error() != KvLmResult::kAborted)
        stream->getBytes(&sectionCrc, 4);
    if (src.error() != KvLmResult::kAborted && sectionCrc != src.crc())
        return {KvLmResult::kChecksumMismatch,
                KvString::format(u"at byte %llu: %s section checksum mismatch",
                                 (unsigned long long)crcAt, name)};
    if (!src.ok())
        return {src.error(), src.what()};
    if (!read)
        return {KvLmResult::kStreamBadCount,
                KvString::format(u"at byte %llu: %llu bytes of the %s section are left over",
                                 (unsigned long long)stop, (unsigned long long)leftOver, name)};
    return {};
}

LmStreamCheck::Fault readSceneSection(StreamIn& in, uint64_t length, uint64_t payload) {
    if (in.db)
        return {KvLmResult::kStreamBadSections, at(in.offset, u"a second scene section")};
    Source src(in.stream, length, payload, in.fd);
    in.db = getNode(src, K::Kind::kDatabase, 0, in.state);
    const bool read = src.ok() && src.finished();
    return finishSection(in.stream, src, read, payload + length, u"scene");
}

LmStreamCheck::Fault readHierarchySection(StreamIn& in, uint64_t length, uint64_t payload) {
    if (!in.db || !in.hierarchies.empty() || in.sawHierarchy)
        return {KvLmResult::kStreamBadSections,
                at(in.offset, in.db ? u"a second hierarchy section"
                                    : u"the hierarchy section before the scene")};
    in.sawHierarchy = true;
    Source src(in.stream, length, payload);
    const bool read = getHierarchies(src, in.state, in.hierarchies) && src.finished();
    return finishSection(in.stream, src, read, payload + length, u"hierarchy");
}

LmStreamCheck::Fault readEndSection(StreamIn& in, uint64_t length, uint64_t payload) {
    uint32_t endCrc;
    in.stream->getBytes(&endCrc, 4);
    if (length != 0)
        return {KvLmResult::kStreamBadSections, at(in.offset, u"the END section is not empty")};
    if (endCrc != LmCrc::update(0, nullptr, 0))
        return {KvLmResult::kChecksumMismatch, at(payload, u"END section checksum mismatch")};
    in.sawEnd = true;
    return {};
}

/// The sections up to END: one TREE, at most one HTRE after it, then END with nothing in it.
LmStreamCheck::Fault readSections(StreamIn& in) {
    while (!in.sawEnd && in.available - in.offset > 0) {
        if (in.available - in.offset < 16)
            return {KvLmResult::kTruncated, at(in.offset, u"the file is truncated")};
        uint32_t tag[2];
        uint64_t length;
        in.stream->getBytes(tag, 8);
        in.stream->getBytes(&length, 8);
        const uint64_t payload = in.offset + 16;
        if (length > in.available - payload || in.available - payload - length < 4)
            return {KvLmResult::kTruncated, at(in.offset, u"the section is longer than the file")};
        ++in.sections;
        LmStreamCheck::Fault f;
        if (tag[0] == kTagTree)
            f = readSceneSection(in, length, payload);
        else if (tag[0] == kTagHierarchy)
            f = readHierarchySection(in, length, payload);
        else if (tag[0] == kTagEnd)
            f = readEndSection(in, length, payload);
        else
            f = {KvLmResult::kBadStream, at(in.offset, u"unknown section")};
        if (f)
            return f;
        in.offset = payload + length + 4;
    }
    return {};
}

/// What the sections read must come to: a scene, an END, as many sections as the header
/// announced and, where the stream's length is known, nothing after the END.
LmStreamCheck::Fault checkSections(const StreamIn& in, uint32_t sectionCount, bool known) {
    if (!in.db)
        return {KvLmResult::kBadStream, at(in.offset, u"scene section missing")};
    if (!in.sawEnd)
        return {KvLmResult::kStreamBadSections, at(in.offset, u"the END section is missing")};
    if (in.sections != sectionCount)
        return {KvLmResult::kStreamBadSections,
                KvString::format(u"at byte 16: the header announces %u sections, the file holds %u",
                                 sectionCount, in.sections)};
    if (known && in.available > in.offset)
        return {KvLmResult::kStreamBadSections,
                KvString::format(u"at byte %llu: %llu bytes after the END section",
                                 (unsigned long long)in.offset,
                                 (unsigned long long)(in.available - in.offset))};
    return {};
}

/// The scene's references made pointers, its repeated models dropped, its links checked and its
/// hierarchy trees given to their storages.
LmStreamCheck::Fault linkScene(StreamIn& in) {
    size_t preorder = 0;
    if (LmStreamCheck::Fault f = remap(*in.db, in.state, preorder))
        return f;
    dropRepeatedModels(*in.db, in.state);
    if (LmStreamCheck::Fault f = LmStreamCheck::checkLinks(*in.db, in.state.offsets, in.offset))
        return f;
    return placeHierarchies(*in.db, in.state, in.hierarchies);
}

LmStore::NodePtr readFrom(KvStreamBuf* stream, int fd, int32_t* result, KvString* message,
                          std::vector<KvString>* warnings) {
    auto failWith = [&](int32_t code, const KvString& text) -> LmStore::NodePtr {
        if (result)
            *result = code;
        if (message)
            *message = text;
        return nullptr;
    };
    try {
        const int64_t total = stream->totalLength();
        const int64_t start = stream->currentPosition();
        const bool known = total >= 0 && start >= 0;
        StreamIn in{stream, fd, known ? uint64_t(std::max<int64_t>(total - start, 0)) : UINT64_MAX};
        uint32_t sectionCount = 0;
        LmStreamCheck::Fault f = readHeader(in, sectionCount);
        if (!f)
            f = readSections(in);
        if (!f)
            f = checkSections(in, sectionCount, known);
        if (!f)
            f = linkScene(in);
        if (f)
            return failWith(f.code, f.what);
        if (warnings)
            warnings->insert(warnings->end(), in.state.warnings.begin(), in.state.warnings.end());
        if (result)
            *result =
                in.state.warnings.empty() ? KvLmResult::kOk : KvLmResult::kSuccessWithWarnings;
        return std::move(in.db);
    } catch (const KvError& e) {
        return failWith(e.code() == eUnexpectedEof ? KvLmResult::kTruncated
                                                   : KvLmResult::kBadStream,
                        u"read error");
    } catch (const std::bad_alloc&) {
        return failWith(KvLmResult::kBadStream, u"out of memory");
    }
}

} // namespace

LmStore::NodePtr readStream(KvStreamBuf* stream, int32_t* result, KvString* message,
                            std::vector<KvString>* warnings) {
    return readFrom(stream, -1, result, message, warnings);
}

LmStore::NodePtr readFile(const KvString& path, int32_t* result, KvString* message,
                          std::vector<KvString>* warnings) {
    // Only regular files: a FIFO or a device would block or never end. The descriptor stays
    // open for the large reads (on several threads) beside the platform's stream.
    KvString why;
    const int fd = LmImport::openRegularFile(path, &why);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};
    KvStreamBufPtr file;
    if (fd >= 0) {
        try {
            file = kvrxSystemServices()->createFile(path, KvFile::kFileRead,
                                                    KvFile::kShareDenyWrite, KvFile::kOpenExisting);
        } catch (const KvError& e) {
            why = e.description();
            file = nullptr;
        }
    }
    if (!file) {
        if (result)
            *result = KvLmResult::kCantOpenFile;
        if (message)
            *message = why;
        return nullptr;
    }
    return readFrom(file.get(), fd, result, message, warnings);
}

bool skippedInStreams(const Node& n) {
    return n.kind != K::Kind::kDatabase && n.props.find(K::kNeedSave) &&
           n.getInt(K::kNeedSave, 1) == 0;
}

uint64_t recordSize(const Node& n, const Node& db) {
    SizeSink s;
    putRecord(s, n, RecordWritten(db));
    return s.size;
}

uint64_t walkedTreeSize(const Node& n) {
    const Node* db = n.database();
    if (!db)
        return 0;
    SizeSink s;
    putNode(s, n, Written(*db));
    return s.size;
}

uint64_t estimateSize(const Node& db) {
    return walkedTreeSize(db) + kFramingSize;
}

} // namespace LmStream
