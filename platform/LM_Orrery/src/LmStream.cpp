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
#include "LmDetail.h"
#include "LmStreamCheck.h"
#include "LmStreamInternal.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <BK_Root/KvError.h>

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace LmStream {

namespace {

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

} // namespace

namespace {

/// The first object the stream would hold with a value its reader refuses (a number beyond the
/// range, set by a caller or overflowed in a computation), named; no fault when there is none.
LmStreamCheck::Fault firstNotFinite(const Node& db) {
    std::vector<const Node*> stack{&db};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (LmStreamCheck::Fault f = LmStreamCheck::checkValues(*n)) {
            f.what = KvString::format(u"%s \"%s\": ", LmStreamCheck::kindName(n->kind), n->name) +
                     f.what;
            return f;
        }
        for (const K::NodePtr& c : n->children)
            if (!skipped(*c))
                stack.push_back(c.get());
    }
    return {};
}

} // namespace

int32_t writeStream(const Node& db, KvStreamBuf* stream) {
    if (!stream)
        return KvLmResult::kInvalidInput;
    // What its reader would refuse is not written: the writer names it instead.
    if (const LmStreamCheck::Fault f = firstNotFinite(db)) {
        LmDetail::set(KvString(u"the scene can't be written: ") + f.what);
        return f.code;
    }
    try {
        writeAll(db, stream);
    } catch (const KvError& e) {
        // The stream's reason (a full disk, a closed pipe) is the detail of the code.
        LmDetail::set(KvString(u"the scene can't be written: ") + e.description());
        return KvLmResult::kWriteError;
    } catch (const std::bad_alloc&) {
        LmDetail::set(u"the scene can't be written: out of memory");
        return KvLmResult::kWriteError;
    }
    return KvLmResult::kOk;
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
