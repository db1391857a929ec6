// The scene stream (.lsf): a versioned little-endian file of checksummed sections.
//
// Layout: header (magic "KLSF\r\n\x1a\n", u32 version, u32 flags, u32 section count, u32 CRC-32C
// of the 20 bytes before it), then sections (u32 tag, u32 flags, u64 payload length, payload,
// u32 CRC-32C of the payload). Section "TREE" holds the database node and everything below it;
// "END " closes the file. A node: u8 kind, i32 sub kind, u64 serial, name, properties, user data,
// children. References hold the writer's serials; the reader maps them to new ones.
#include "LmStream.h"

#include "LmCrc.h"
#include "LmScene.h"

#include <LM_Orrery/KvLmError.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>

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

template <class S>
void putValue(S& s, const K::Value& v) {
    const ValueType type = ValueType(v.index());
    put(s, uint8_t(type));
    switch (type) {
    case ValueType::kNone:
        break;
    case ValueType::kInt:
        put(s, std::get<int64_t>(v));
        break;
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
        put(s, std::get<K::Ref>(v).serial);
        break;
    case ValueType::kRefs:
        putVector(s, std::get<K::Refs>(v).serials);
        break;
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
void putNode(S& s, const Node& n) {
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
        putValue(s, value);
    }
    put(s, uint32_t(n.userData.size()));
    for (const K::UserDataEntry& u : n.userData) {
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
            putNode(s, *c);
}

void writeAll(const Node& db, KvStreamBuf* stream) {
    SizeSink size;
    putNode(size, db);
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
    putNode(sink, db);
    const uint32_t crc = sink.takeCrc();
    stream->putBytes(&crc, 4);
    const uint32_t end[2] = {kTagEnd, 0};
    const uint64_t zero = 0;
    const uint32_t emptyCrc = LmCrc::update(0, nullptr, 0);
    stream->putBytes(end, 8);
    stream->putBytes(&zero, 8);
    stream->putBytes(&emptyCrc, 4);
}

/// Reads a section payload from a stream: bounded by the section length, checksummed.
class Source {
public:
    Source(KvStreamBuf* s, uint64_t length)
        : m_stream(s)
        , m_left(length) {}
    bool ok() const { return m_ok; }
    int32_t error() const { return m_error; }
    void fail(int32_t code) {
        if (m_ok)
            m_error = code;
        m_ok = false;
    }
    bool get(void* out, size_t n) {
        if (!m_ok)
            return false;
        if (n > m_left + (m_end - m_pos)) {
            fail(KvLmResult::kBadStream);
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
            m_stream->getBytes(o, n);
            m_crc = LmCrc::update(m_crc, o, n);
            m_left -= n;
            return true;
        }
        refill();
        if (size_t(m_end - m_pos) < n) {
            fail(KvLmResult::kBadStream);
            return false;
        }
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

private:
    void refill() {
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
    }
    static constexpr size_t kBuffer = 1 << 20;
    KvStreamBuf* m_stream;
    uint64_t m_left;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0, m_end = 0;
    uint32_t m_crc = 0;
    bool m_ok = true;
    int32_t m_error = 0;
};

template <class T>
bool getVector(Source& s, std::vector<T>& v) {
    const uint64_t n = s.get<uint64_t>();
    if (!s.ok() || n > s.left() / sizeof(T)) {
        s.fail(KvLmResult::kBadStream);
        return false;
    }
    v.resize(size_t(n));
    return s.get(v.data(), size_t(n) * sizeof(T));
}

bool getString(Source& s, std::u16string& str) {
    const uint32_t n = s.get<uint32_t>();
    if (!s.ok() || n > s.left() / 2) {
        s.fail(KvLmResult::kBadStream);
        return false;
    }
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
        if (f.xyz.size() % 3)
            s.fail(KvLmResult::kBadStream);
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
        s.fail(KvLmResult::kBadStream);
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

K::NodePtr getNode(Source& s, K::Kind parentKind, int depth,
                   std::unordered_map<uint64_t, uint64_t>& serials) {
    if (depth > kMaxDepth) {
        s.fail(KvLmResult::kBadStream);
        return nullptr;
    }
    const uint8_t kind = s.get<uint8_t>();
    const int32_t subKind = s.get<int32_t>();
    const uint64_t serial = s.get<uint64_t>();
    if (!s.ok() || kind == 0 || kind >= uint8_t(K::Kind::kCount) ||
        (depth == 0 ? K::Kind(kind) != K::Kind::kDatabase
                    : !validPlace(parentKind, K::Kind(kind)))) {
        s.fail(KvLmResult::kBadStream);
        return nullptr;
    }
    std::u16string name;
    if (!getString(s, name))
        return nullptr;
    K::NodePtr n = K::makeNode(K::Kind(kind), subKind, KvString(std::move(name)));
    if (!serials.emplace(serial, n->serial).second) {
        s.fail(KvLmResult::kBadStream); // a serial written twice
        return nullptr;
    }
    const uint32_t props = s.get<uint32_t>();
    if (!s.ok() || props > s.left() / 3) {
        s.fail(KvLmResult::kBadStream);
        return nullptr;
    }
    auto& items = n->props.items();
    items.reserve(props);
    for (uint32_t i = 0; i < props && s.ok(); ++i) {
        const uint16_t key = s.get<uint16_t>();
        K::Value v;
        if (!getValue(s, v))
            return nullptr;
        if (!items.empty() && items.back().first >= key) {
            s.fail(KvLmResult::kBadStream);
            return nullptr;
        }
        items.emplace_back(key, std::move(v));
    }
    const uint32_t users = s.get<uint32_t>();
    if (!s.ok() || users > s.left() / 14) {
        s.fail(KvLmResult::kBadStream);
        return nullptr;
    }
    for (uint32_t i = 0; i < users && s.ok(); ++i) {
        K::UserDataEntry e;
        e.regApp = s.get<uint64_t>();
        const uint8_t type = s.get<uint8_t>();
        const uint8_t last = s.get<uint8_t>();
        const uint32_t length = s.get<uint32_t>();
        if (!s.ok() || type > 1 || length > s.left()) {
            s.fail(KvLmResult::kBadStream);
            return nullptr;
        }
        std::vector<uint8_t> bytes(length);
        if (!s.get(bytes.data(), length))
            return nullptr;
        if (type == 1)
            e.data = KvLmUserDataPtr(
                new KvLmByteUserData(bytes.data(), length, KvLmByteUserData::kCopyOwnership, last));
        n->userData.push_back(std::move(e));
    }
    const uint32_t children = s.get<uint32_t>();
    if (!s.ok() || children > s.left() / 21) {
        s.fail(KvLmResult::kBadStream);
        return nullptr;
    }
    n->children.reserve(children);
    for (uint32_t i = 0; i < children; ++i) {
        K::NodePtr c = getNode(s, n->kind, depth + 1, serials);
        if (!c)
            return nullptr;
        c->parent = n.get();
        n->children.push_back(std::move(c));
    }
    return s.ok() ? std::move(n) : nullptr;
}

void remap(Node& n, const std::unordered_map<uint64_t, uint64_t>& serials) {
    auto map = [&](uint64_t s) {
        auto it = serials.find(s);
        return it == serials.end() ? uint64_t(0) : it->second;
    };
    for (auto& [key, value] : n.props.items()) {
        if (auto r = std::get_if<K::Ref>(&value))
            r->serial = map(r->serial);
        else if (auto rs = std::get_if<K::Refs>(&value))
            for (uint64_t& s : rs->serials)
                s = map(s);
        else if (auto i = std::get_if<int64_t>(&value)) {
            // Packed definitions that carry an id (layer, linetype, material, text style).
            const bool packedId = key == K::kTextStyle || key == K::kMaterial ||
                                  (key >= K::kLinetype && key <= K::kLinetype4) ||
                                  (key >= K::kLayer && key <= K::kLayer4);
            const uint64_t type = uint64_t(*i) >> 56;
            if (packedId && type == 1) {
                const uint64_t s = uint64_t(*i) & ((1ull << 56) - 1);
                *i = int64_t((type << 56) | (map(s) & ((1ull << 56) - 1)));
            }
        }
    }
    for (K::UserDataEntry& u : n.userData)
        u.regApp = map(u.regApp);
    std::erase_if(n.userData, [](const K::UserDataEntry& u) { return !u.regApp || !u.data; });
    for (K::NodePtr& c : n.children)
        remap(*c, serials);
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

int32_t writeFile(const Node& db, const KvString& path) {
    if (path.isEmpty())
        return KvLmResult::kInvalidInput;
    const KvString temp = path + KvString::format(u".%llu.tmp", (unsigned long long)db.serial);
    KvStreamBufPtr file;
    try {
        file = kvrxSystemServices()->createFile(temp, KvFile::kFileWrite, KvFile::kShareDenyNo,
                                                KvFile::kCreateAlways);
    } catch (const KvError&) {
        file = nullptr;
    }
    if (!file)
        return KvLmResult::kCantOpenFile;
    int32_t r = writeStream(db, file.get());
    file = nullptr; // closes the file
    std::error_code ec;
    if (r == KvLmResult::kOk) {
        std::filesystem::rename(kvrxNativePath(temp), kvrxNativePath(path), ec);
        if (ec)
            r = KvLmResult::kWriteError;
    }
    if (r != KvLmResult::kOk)
        std::filesystem::remove(kvrxNativePath(temp), ec);
    return r;
}

LmStore::NodePtr readStream(KvStreamBuf* stream, int32_t* result, KvString* message) {
    auto failWith = [&](int32_t code, const char16_t* text) -> LmStore::NodePtr {
        if (result)
            *result = code;
        if (message)
            *message = text;
        return nullptr;
    };
    try {
        const int64_t total = stream->totalLength();
        const int64_t start = stream->currentPosition();
        const int64_t available = total >= 0 && start >= 0 ? total - start : INT64_MAX;
        if (available < 24)
            return failWith(available <= 0 ? KvLmResult::kTruncated : KvLmResult::kBadStream,
                            u"not a scene stream (too short)");
        uint8_t header[24];
        stream->getBytes(header, 24);
        if (std::memcmp(header, kMagic, 8) != 0)
            return failWith(KvLmResult::kBadStream, u"not a scene stream");
        uint32_t version, crc;
        std::memcpy(&version, header + 8, 4);
        std::memcpy(&crc, header + 20, 4);
        if (crc != LmCrc::update(0, header, 20))
            return failWith(KvLmResult::kChecksumMismatch, u"header checksum mismatch");
        if (version != kVersion)
            return failWith(KvLmResult::kUnsupportedVersion, u"unsupported scene stream version");

        uint32_t tag[2];
        uint64_t length;
        if (available < 24 + 16)
            return failWith(KvLmResult::kTruncated, u"the file is truncated");
        stream->getBytes(tag, 8);
        stream->getBytes(&length, 8);
        if (tag[0] != kTagTree)
            return failWith(KvLmResult::kBadStream, u"scene section missing");
        if (uint64_t(available) < 24 + 16 + 4 + length)
            return failWith(KvLmResult::kTruncated, u"the file is truncated");
        Source src(stream, length);
        std::unordered_map<uint64_t, uint64_t> serials;
        LmStore::NodePtr db = getNode(src, K::Kind::kDatabase, 0, serials);
        if (!src.ok())
            return failWith(src.error(), u"corrupt scene section");
        if (!db || !src.finished())
            return failWith(KvLmResult::kBadStream, u"corrupt scene section");
        uint32_t sectionCrc;
        stream->getBytes(&sectionCrc, 4);
        if (sectionCrc != src.crc())
            return failWith(KvLmResult::kChecksumMismatch, u"scene section checksum mismatch");
        remap(*db, serials);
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
    KvStreamBufPtr file;
    try {
        file = kvrxSystemServices()->createFile(path, KvFile::kFileRead, KvFile::kShareDenyWrite,
                                                KvFile::kOpenExisting);
    } catch (const KvError&) {
        file = nullptr;
    }
    if (!file) {
        if (result)
            *result = KvLmResult::kCantOpenFile;
        return nullptr;
    }
    return readStream(file.get(), result, message);
}

uint64_t estimateSize(const Node& db) {
    SizeSink s;
    putNode(s, db);
    return s.size + 24 + 2 * 20;
}

} // namespace LmStream
