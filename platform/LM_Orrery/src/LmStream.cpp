// The scene stream (.lsf): a versioned little-endian file of checksummed sections.
//
// Layout: header (magic "KLSF\r\n\x1a\n", u32 version, u32 flags, u32 section count, u32 CRC-32C
// of the 20 bytes before it), then sections (u32 tag, u32 flags, u64 payload length, payload,
// u32 CRC-32C of the payload). Section "TREE" holds the database node and everything below it;
// "END " closes the file. A node: u8 kind, i32 sub kind, u64 serial, name, properties, user data,
// children. References hold the writer's serials; the reader maps them to new ones.
#include "LmStream.h"

#include "LmCrc.h"
#include "LmImport.h"
#include "LmScene.h"
#include "LmStreamCheck.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmImportParams.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include <unistd.h>

namespace LmStream {

namespace K = LmStore;
using K::Node;
using K::ValueType;

namespace {

constexpr uint8_t kMagic[8] = {'K', 'L', 'S', 'F', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kTagTree = 0x45455254; // "TREE"
constexpr uint32_t kTagEnd = 0x20444E45;  // "END "
constexpr int kMaxDepth = 64;

bool transient(uint16_t key) {
    return key == K::kIsolatedSession || key == K::kHiddenSession;
}

bool skipped(const Node& n) {
    return n.kind != K::Kind::kDatabase && n.props.find(K::kNeedSave) &&
           n.getInt(K::kNeedSave, 1) == 0;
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

private:
    void add(const Node& n) {
        m_serials.insert(n.serial);
        for (const K::NodePtr& c : n.children)
            if (!skipped(*c))
                add(*c);
    }
    std::unordered_set<uint64_t> m_serials;
};

template <class S>
void putValue(S& s, uint16_t key, const K::Value& v, const Written& written) {
    const ValueType type = ValueType(v.index());
    put(s, uint8_t(type));
    switch (type) {
    case ValueType::kNone:
        break;
    case ValueType::kInt: {
        int64_t i = std::get<int64_t>(v);
        if (K::isPackedIdKey(key) && uint64_t(i) >> 56 == 1)
            i = int64_t((uint64_t(1) << 56) | written.map(uint64_t(i) & K::kPackedIdMask));
        put(s, i);
        break;
    }
    case ValueType::kDouble:
        put(s, std::get<double>(v));
        break;
    case ValueType::kVec3:
        s.put(std::get<K::Vec3>(v).v, 24);
        break;
    case ValueType::kMatrix:
        s.put(std::get<K::Matrix>(v).m, 128);
        break;
    case ValueType::kString:
        putString(s, std::get<std::u16string>(v));
        break;
    case ValueType::kRef:
        put(s, written.map(std::get<K::Ref>(v).serial));
        break;
    case ValueType::kRefs: {
        const std::vector<uint64_t>& refs = std::get<K::Refs>(v).serials;
        put(s, uint64_t(refs.size()));
        for (uint64_t r : refs)
            put(s, written.map(r));
        break;
    }
    case ValueType::kDoubles:
        putVector(s, std::get<std::vector<double>>(v));
        break;
    case ValueType::kInts:
        putVector(s, std::get<std::vector<int32_t>>(v));
        break;
    case ValueType::kFloat3: {
        const K::Float3& f = std::get<K::Float3>(v);
        s.put(f.base, 24);
        putVector(s, f.xyz);
        break;
    }
    case ValueType::kBytes:
        putVector(s, std::get<std::vector<uint8_t>>(v));
        break;
    case ValueType::kInt64s:
        putVector(s, std::get<std::vector<int64_t>>(v));
        break;
    }
}

template <class S>
void putNode(S& s, const Node& n, const Written& written) {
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
        users += written.map(u.regApp) != 0;
    put(s, users);
    for (const K::UserDataEntry& u : n.userData) {
        if (!written.map(u.regApp))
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
    for (const K::NodePtr& c : n.children)
        children += !skipped(*c);
    put(s, children);
    for (const K::NodePtr& c : n.children)
        if (!skipped(*c))
            putNode(s, *c, written);
}

void writeAll(const Node& db, KvStreamBuf* stream) {
    const Written written(db);
    SizeSink size;
    putNode(size, db, written);
    uint8_t header[24];
    std::memcpy(header, kMagic, 8);
    const uint32_t fields[3] = {kVersion, 0, 2};
    std::memcpy(header + 8, fields, 12);
    const uint32_t hcrc = LmCrc::update(0, header, 20);
    std::memcpy(header + 20, &hcrc, 4);
    stream->putBytes(header, 24);

    StreamSink sink(stream);
    const uint32_t tree[2] = {kTagTree, 0};
    stream->putBytes(tree, 8);
    stream->putBytes(&size.size, 8);
    putNode(sink, db, written);
    const uint32_t crc = sink.takeCrc();
    stream->putBytes(&crc, 4);
    const uint32_t end[2] = {kTagEnd, 0};
    const uint64_t zero = 0;
    const uint32_t emptyCrc = LmCrc::update(0, nullptr, 0);
    stream->putBytes(end, 8);
    stream->putBytes(&zero, 8);
    stream->putBytes(&emptyCrc, 4);
}

/// Reads a section payload from a stream: bounded by the section length, checksummed. The
/// first fault is kept with the offset where it was met.
class Source {
public:
    Source(KvStreamBuf* s, uint64_t length, uint64_t offset)
        : m_stream(s)
        , m_length(length)
        , m_left(length)
        , m_offset(offset) {}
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
            m_stream->getBytes(o, n);
            m_crc = LmCrc::update(m_crc, o, n);
            m_left -= n;
            return true;
        }
        if (!refill())
            return false;
        std::memcpy(o, m_buf.data() + m_pos, n);
        m_pos += n;
        return true;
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
    KvStreamBuf* m_stream;
    uint64_t m_length;
    uint64_t m_left;
    uint64_t m_offset;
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
    v.resize(size_t(n));
    return s.get(v.data(), size_t(n) * sizeof(T));
}

bool getString(Source& s, std::u16string& str) {
    const uint32_t n = s.get<uint32_t>();
    if (!fits(s, n, 2, u"characters"))
        return false;
    str.resize(n);
    return s.get(str.data(), size_t(n) * 2);
}

bool getValue(Source& s, K::Value& v) {
    const uint8_t type = s.get<uint8_t>();
    switch (ValueType(type)) {
    case ValueType::kNone:
        v = std::monostate();
        break;
    case ValueType::kInt:
        v = s.get<int64_t>();
        break;
    case ValueType::kDouble:
        v = s.get<double>();
        break;
    case ValueType::kVec3: {
        K::Vec3 x;
        s.get(x.v, 24);
        v = x;
        break;
    }
    case ValueType::kMatrix: {
        K::Matrix m;
        s.get(m.m, 128);
        v = m;
        break;
    }
    case ValueType::kString: {
        std::u16string str;
        getString(s, str);
        v = std::move(str);
        break;
    }
    case ValueType::kRef:
        v = K::Ref{s.get<uint64_t>()};
        break;
    case ValueType::kRefs: {
        K::Refs r;
        getVector(s, r.serials);
        v = std::move(r);
        break;
    }
    case ValueType::kDoubles: {
        std::vector<double> d;
        getVector(s, d);
        v = std::move(d);
        break;
    }
    case ValueType::kInts: {
        std::vector<int32_t> d;
        getVector(s, d);
        v = std::move(d);
        break;
    }
    case ValueType::kFloat3: {
        K::Float3 f;
        s.get(f.base, 24);
        getVector(s, f.xyz);
        if (s.ok() && f.xyz.size() % 3)
            s.fail(KvLmResult::kStreamBadCount, u"a point list of partial points");
        v = std::move(f);
        break;
    }
    case ValueType::kBytes: {
        std::vector<uint8_t> d;
        getVector(s, d);
        v = std::move(d);
        break;
    }
    case ValueType::kInt64s: {
        std::vector<int64_t> d;
        getVector(s, d);
        v = std::move(d);
        break;
    }
    default:
        s.fail(KvLmResult::kBadStream, KvString::format(u"unknown value type %u", type));
        return false;
    }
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
    if (!state.serials.emplace(serial, n->serial).second) {
        s.failAt(at, KvLmResult::kBadStream,
                 KvString::format(u"object %llu is written twice", (unsigned long long)serial));
        return nullptr;
    }
    state.offsets.push_back(at);
    const uint32_t props = s.get<uint32_t>();
    if (!fits(s, props, 3, u"properties"))
        return nullptr;
    auto& items = n->props.items();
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
    for (auto& [key, value] : n.props.items()) {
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

/// A name beside `path` that no other save uses: pid, a per-process counter and random bits.
KvString temporaryName(const KvString& path) {
    static std::atomic<uint64_t> s_counter{0};
    static const uint64_t s_seed =
        std::random_device{}() ^ (uint64_t(std::random_device{}()) << 32);
    const uint64_t n = s_counter.fetch_add(1);
    const uint64_t mixed = (s_seed + n * 0x9E3779B97F4A7C15ull) ^ uint64_t(::getpid()) << 40;
    return path + KvString::format(u".%llx.tmp", (unsigned long long)mixed);
}

} // namespace

int32_t writeFile(const Node& db, const KvString& path) {
    if (path.isEmpty())
        return KvLmResult::kInvalidInput;
    // The temporary file is created exclusively, so two saves never share one; it replaces the
    // target only once it holds the whole stream.
    KvString temp;
    KvStreamBufPtr file;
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

LmStore::NodePtr readStream(KvStreamBuf* stream, int32_t* result, KvString* message) {
    auto failWith = [&](int32_t code, const KvString& text) -> LmStore::NodePtr {
        if (result)
            *result = code;
        if (message)
            *message = text;
        return nullptr;
    };
    auto at = [](uint64_t offset, const char16_t* what) {
        return KvString::format(u"at byte %llu: %s", (unsigned long long)offset, what);
    };
    try {
        const int64_t total = stream->totalLength();
        const int64_t start = stream->currentPosition();
        const bool known = total >= 0 && start >= 0;
        const uint64_t available =
            known ? uint64_t(std::max<int64_t>(total - start, 0)) : UINT64_MAX;
        if (available < 24)
            return failWith(available == 0 ? KvLmResult::kTruncated : KvLmResult::kBadStream,
                            u"not a scene stream (too short)");
        uint8_t header[24];
        stream->getBytes(header, 24);
        if (std::memcmp(header, kMagic, 8) != 0)
            return failWith(KvLmResult::kBadStream, u"not a scene stream");
        uint32_t version, sectionCount, crc;
        std::memcpy(&version, header + 8, 4);
        std::memcpy(&sectionCount, header + 16, 4);
        std::memcpy(&crc, header + 20, 4);
        if (crc != LmCrc::update(0, header, 20))
            return failWith(KvLmResult::kChecksumMismatch, at(20, u"header checksum mismatch"));
        if (version != kVersion)
            return failWith(KvLmResult::kUnsupportedVersion,
                            at(8, u"unsupported scene stream version"));

        // Sections up to END: one TREE, then END with nothing in it, and nothing after it.
        uint64_t offset = 24;
        uint32_t sections = 0;
        bool sawEnd = false;
        LmStore::NodePtr db;
        ReadState state;
        while (!sawEnd && available - offset > 0) {
            if (available - offset < 16)
                return failWith(KvLmResult::kTruncated, at(offset, u"the file is truncated"));
            uint32_t tag[2];
            uint64_t length;
            stream->getBytes(tag, 8);
            stream->getBytes(&length, 8);
            const uint64_t payload = offset + 16;
            if (length > available - payload || available - payload - length < 4)
                return failWith(KvLmResult::kTruncated,
                                at(offset, u"the section is longer than the file"));
            ++sections;
            if (tag[0] == kTagTree) {
                if (db)
                    return failWith(KvLmResult::kStreamBadSections,
                                    at(offset, u"a second scene section"));
                Source src(stream, length, payload);
                db = getNode(src, K::Kind::kDatabase, 0, state);
                const bool read = src.ok() && src.finished();
                const uint64_t stop = src.offset(), leftOver = src.left();
                if (!read && src.error() != KvLmResult::kAborted)
                    src.drain();
                uint32_t sectionCrc = 0;
                if (src.error() != KvLmResult::kAborted)
                    stream->getBytes(&sectionCrc, 4);
                if (src.error() != KvLmResult::kAborted && sectionCrc != src.crc())
                    return failWith(KvLmResult::kChecksumMismatch,
                                    at(payload + length, u"scene section checksum mismatch"));
                if (!src.ok())
                    return failWith(src.error(), src.what());
                if (!read)
                    return failWith(KvLmResult::kStreamBadCount,
                                    KvString::format(u"at byte %llu: %llu bytes of the scene "
                                                     u"section are left over",
                                                     (unsigned long long)stop,
                                                     (unsigned long long)leftOver));
            } else if (tag[0] == kTagEnd) {
                uint32_t endCrc;
                stream->getBytes(&endCrc, 4);
                if (length != 0)
                    return failWith(KvLmResult::kStreamBadSections,
                                    at(offset, u"the END section is not empty"));
                if (endCrc != LmCrc::update(0, nullptr, 0))
                    return failWith(KvLmResult::kChecksumMismatch,
                                    at(payload, u"END section checksum mismatch"));
                sawEnd = true;
            } else {
                return failWith(KvLmResult::kBadStream, at(offset, u"unknown section"));
            }
            offset = payload + length + 4;
        }
        if (!db)
            return failWith(KvLmResult::kBadStream, at(offset, u"scene section missing"));
        if (!sawEnd)
            return failWith(KvLmResult::kStreamBadSections,
                            at(offset, u"the END section is missing"));
        if (sections != sectionCount)
            return failWith(KvLmResult::kStreamBadSections,
                            KvString::format(u"at byte 16: the header announces %u sections, "
                                             u"the file holds %u",
                                             sectionCount, sections));
        if (known && available > offset)
            return failWith(KvLmResult::kStreamBadSections,
                            KvString::format(u"at byte %llu: %llu bytes after the END section",
                                             (unsigned long long)offset,
                                             (unsigned long long)(available - offset)));
        size_t preorder = 0;
        if (LmStreamCheck::Fault f = remap(*db, state, preorder))
            return failWith(f.code, f.what);
        if (LmStreamCheck::Fault f = LmStreamCheck::checkLinks(*db, state.offsets))
            return failWith(f.code, f.what);
        if (result)
            *result = KvLmResult::kOk;
        return db;
    } catch (const KvError& e) {
        return failWith(e.code() == eUnexpectedEof ? KvLmResult::kTruncated
                                                   : KvLmResult::kBadStream,
                        u"read error");
    } catch (const std::bad_alloc&) {
        return failWith(KvLmResult::kBadStream, u"out of memory");
    }
}

LmStore::NodePtr readFile(const KvString& path, int32_t* result, KvString* message) {
    // Only regular files: a FIFO or a device would block or never end.
    KvString why;
    const int fd = LmImport::openRegularFile(path, &why);
    if (fd >= 0)
        ::close(fd);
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
    return readStream(file.get(), result, message);
}

uint64_t estimateSize(const Node& db) {
    SizeSink s;
    putNode(s, db, Written(db));
    return s.size + 24 + 2 * 20;
}

} // namespace LmStream
