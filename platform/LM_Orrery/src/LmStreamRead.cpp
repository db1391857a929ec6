// The scene stream's reader: the header, the sections, the object tree and the checks after it.
#include "LmStream.h"

#include "LmImport.h"
#include "LmImportCommon.h"
#include "LmImportThreads.h"
#include "LmStreamCheck.h"
#include "LmStreamInternal.h"

#include <LM_Orrery/KvLmError.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <unistd.h>

namespace LmStream {

// The limit is found by dividing what is left, so a huge count cannot overflow a product: with 10
// bytes left and items of 8, one item passes and two are a fault. Callers run this before they
// resize or reserve, which keeps a damaged count from asking for more memory than the section
// could fill. `itemSize` must not be 0.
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

bool getString(Source& s, std::u16string& str) {
    // A failed read yields 0 here, which would look like an empty string; fits() then returns
    // false because the source is no longer ok. A true length of 0 passes and leaves `str` empty.
    const uint32_t n = s.get<uint32_t>();
    if (!fits(s, n, 2, u"characters"))
        return false;
    str.resize(n);
    return s.get(str.data(), size_t(n) * 2);
}

namespace {

// One stored value after its type code, an overload per alternative of K::Value.
void getItem(Source&, std::monostate&) {}
// These overloads return nothing: a failed read is kept in the source, and getValue() asks it once
// after the call.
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
// The 24 bytes of `base` come first, then the counted list. Its length must be a multiple of 3: a
// list of 7 leaves one value over and is a fault.
void getItem(Source& s, K::Float3& f) {
    s.get(f.base, 24);
    getVector(s, f.xyz);
    if (s.ok() && f.xyz.size() % 3)
        s.fail(KvLmResult::kStreamBadCount, u"a point list of partial points");
}

/// Reads a value of the alternative `I` into `v`.
template <size_t I>
void getAlternative(Source& s, K::Value& v) {
    // The alternative is built in place by its index and read into directly, so a long list is not
    // copied. After a fault `v` still holds the alternative, empty or partly filled, and must not
    // be used.
    getItem(s, v.emplace<I>());
}

// Expands to one function pointer for each alternative, in index order, so the type code from the
// stream can pick its reader without a switch.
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
    // Needed before the code is used: a failed read returns 0, which is the valid code of the
    // empty value.
    if (!s.ok())
        return false;
    // The code comes from the stream and indexes the table next, so it has to be bounded first.
    if (type >= kReaders.size()) {
        s.fail(KvLmResult::kBadStream, KvString::format(u"unknown value type %u", type));
        return false;
    }
    kReaders[type](s, v);
    return s.ok();
}

// Kinds without a case of their own, present or added later, may stand only directly under the
// database. Geometry may hold geometry, so this check does not bound the depth; getNode() does
// that by counting levels.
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

// Reads one object and, by recursion, all below it: kind, sub-kind, serial, name, properties, user
// data, then children. Null means a fault, whose details are in `s`; what was built so far is
// released and the callers above give up as well. References still hold the writer's serials
// afterwards, until remap() runs.
K::NodePtr getNode(Source& s, K::Kind parentKind, int depth, ReadState& state) {
    // Taken before anything is read, so faults found later in the object can point at its first
    // byte.
    const uint64_t at = s.offset();
    // Checked before reading, which bounds the recursion on the stack whatever the stream says:
    // the root has depth 0, depth 64 is still read and depth 65 is refused.
    if (depth > kMaxDepth) {
        s.fail(KvLmResult::kBadStream,
               KvString::format(u"objects nested deeper than %d levels", kMaxDepth));
        return nullptr;
    }
    const uint8_t kind = s.get<uint8_t>();
    const int32_t subKind = s.get<int32_t>();
    const uint64_t serial = s.get<uint64_t>();
    // One check covers the three reads above, since after a fault each further read fails too and
    // gives 0.
    if (!s.ok())
        return nullptr;
    // The range is tested before the number is used as a kind. The root has no parent, so
    // `parentKind` is ignored at depth 0 and only a database is accepted.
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
    // The node has a serial of its own, separate from the one in the stream. The pair goes into
    // `state.serials`, from which remap() translates references, including those to objects that
    // come later in the stream.
    K::NodePtr n = K::makeNode(K::Kind(kind), subKind, KvString(std::move(name)));
    state.kinds.emplace(serial, K::Kind(kind));
    if (!state.serials.emplace(serial, n->serial).second) {
        s.failAt(at, KvLmResult::kBadStream,
                 KvString::format(u"object %llu is written twice", (unsigned long long)serial));
        return nullptr;
    }
    // Pushed before the children are read, so the list is in pre-order with one entry for each
    // node. remap() and dropRepeatedModels() find a node's offset by counting nodes in that same
    // order.
    state.offsets.push_back(at);
    const uint32_t props = s.get<uint32_t>();
    // A property takes at least 3 bytes: 2 for its key and 1 for the type code of an empty value.
    // With 30 bytes left, more than 10 properties are refused.
    if (!fits(s, props, 3, u"properties"))
        return nullptr;
    auto& items = n->props.editItems();
    items.reserve(props);
    for (uint32_t i = 0; i < props && s.ok(); ++i) {
        const uint16_t key = s.get<uint16_t>();
        K::Value v;
        if (!getValue(s, v))
            return nullptr;
        // Keys must rise strictly, which rules out duplicates as well: after key 7, another 7 or a
        // 5 is a fault.
        if (!items.empty() && items.back().first >= key) {
            s.fail(KvLmResult::kBadStream, u"properties out of order");
            return nullptr;
        }
        items.emplace_back(key, std::move(v));
    }
    // At this point the node has no user data, children or parent yet, and its references are not
    // translated, so the check can rest only on the node itself and its properties.
    if (LmStreamCheck::Fault f = LmStreamCheck::checkNode(*n)) {
        s.failAt(at, f.code, f.what);
        return nullptr;
    }
    const uint32_t users = s.get<uint32_t>();
    // The fixed part of an entry is 14 bytes: 8 for the application's serial, 1 for the type, 1
    // for `last` and 4 for the length.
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
        // The length is bounded before the buffer of that size is allocated.
        if (!fits(s, length, 1, u"user data bytes"))
            return nullptr;
        std::vector<uint8_t> bytes(length);
        if (!s.get(bytes.data(), length))
            return nullptr;
        // Type 0 leaves `data` null. The entry is still added, so that remap() can check its
        // application before it drops the entry.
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
        // The child is checked against this node's kind, passed as an argument because its
        // `parent` is set only after its whole subtree has been read.
        K::NodePtr c = getNode(s, n->kind, depth + 1, state);
        if (!c)
            return nullptr;
        c->parent = n.get();
        n->children.push_back(std::move(c));
    }
    // The move is written out because an operand of a conditional expression is not moved from
    // implicitly.
    return s.ok() ? std::move(n) : nullptr;
}

/// Maps the writer's serials to the new ones. A reference to an object the file does not hold
/// is a fault (the writer writes 0 for those it leaves out).
LmStreamCheck::Fault remap(K::Node& n, const ReadState& state, size_t& preorder) {
    // `preorder` is shared through the whole recursion and must count nodes exactly as getNode()
    // stored them. Adding, removing or reordering nodes between reading and this pass would attach
    // wrong offsets to the faults.
    const uint64_t at = state.offsets[preorder++];
    uint64_t missing = 0;
    // 0 stays 0, the mark of a reference left out. An unknown serial is noted in `missing` for the
    // caller to test; if a list holds several, the last one is the one named.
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
            // A packed id is an integer whose top byte is 1 and whose low part is a serial. If
            // serial 5 became 42, 0x0100000000000005 turns into 0x010000000000002A. Integers with
            // another top byte are left as they are.
            if (K::isPackedIdKey(key) && uint64_t(*i) >> 56 == 1) {
                const uint64_t s = map(uint64_t(*i) & K::kPackedIdMask);
                *i = int64_t((uint64_t(1) << 56) | (s & K::kPackedIdMask));
            }
        }
        // Tested after each property, so `key` in the message is the property at fault.
        if (missing)
            return {KvLmResult::kStreamBadReference,
                    KvString::format(u"at byte %llu: property %u names object %llu, which the "
                                     u"file does not hold",
                                     (unsigned long long)at, key, (unsigned long long)missing)};
    }
    // Unlike a reference in a property, the application may not be 0 here: user data without its
    // application is refused.
    for (K::UserDataEntry& u : n.userData) {
        u.regApp = map(u.regApp);
        if (missing || !u.regApp)
            return {KvLmResult::kStreamBadReference,
                    KvString::format(u"at byte %llu: user data of an application the file does "
                                     u"not register",
                                     (unsigned long long)at)};
    }
    // Entries without data go only now, after their application was checked like that of the
    // others.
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
    // Keyed by the new serials, so remap() must have run before. The database's direct children
    // are enough, since validPlace() lets a model stand nowhere else.
    std::unordered_map<uint64_t, const K::Node*> models;
    for (const K::NodePtr& c : db.children)
        if (c->kind == K::Kind::kModel)
            models.emplace(c->serial, c.get());
    uint64_t dropped = 0, views = 0;
    KvString first;
    size_t preorder = 0;
    std::function<void(K::Node&)> walk = [&](K::Node& n) {
        // Counts every node, not just views, to stay in step with `state.offsets`.
        const size_t at = preorder++;
        if (n.kind == K::Kind::kView) {
            std::vector<uint64_t> refs = n.getRefs(K::kModels);
            std::unordered_map<uint64_t, uint64_t> seen;
            std::vector<uint64_t> kept;
            // Keeps the order of first entries: {7, 3, 7, 7} becomes {7, 3}, `seen[7]` ends at 3
            // and two entries are dropped. Several 0 entries are reduced to one in the same way.
            for (uint64_t r : refs)
                if (++seen[r] == 1)
                    kept.push_back(r);
            // The sizes differ only when some entry was repeated, so the search below surely finds
            // one and `again` can be dereferenced.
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

} // namespace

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
    // Counted from where the stream stood when reading began, and starting after the 24 bytes of
    // the header. readSections() moves it on only when a section was read without fault, so until
    // then it names the section's first byte.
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
    // A stream with nothing in it counts as truncated, one of 1 to 23 bytes as no scene stream. If
    // the length is unknown this test passes, and a read that runs out throws to readFrom().
    if (in.available < 24)
        return {in.available == 0 ? KvLmResult::kTruncated : KvLmResult::kBadStream,
                u"not a scene stream (too short)"};
    uint8_t header[24];
    in.stream->getBytes(header, 24);
    if (std::memcmp(header, kMagic, 8) != 0)
        return {KvLmResult::kBadStream, u"not a scene stream"};
    // The version is at byte 8, the section count at 16 and the checksum at 20. Bytes 12 to 15 are
    // not looked at on their own but are covered by the checksum.
    uint32_t version, crc;
    std::memcpy(&version, header + 8, 4);
    std::memcpy(&sectionCount, header + 16, 4);
    std::memcpy(&crc, header + 20, 4);
    // Compared before the version, so that a damaged version field is reported as damage and not
    // as an unsupported version.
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
    // Saved first because draining moves the source to the end of its section, after which both
    // values would be lost.
    const uint64_t stop = src.offset(), leftOver = src.left();
    // The checksum covers the whole payload, so the rest must be read before comparing. A
    // cancelled read skips this, and the comparison too, in order to stop without reading the
    // remainder.
    if (!read && src.error() != KvLmResult::kAborted)
        src.drain();
    uint32_t sectionCrc = 0;
    // The source never reads past its length, so once the payload is used up the stream stands
    // exactly at the stored checksum.
    if (src.error() != KvLmResult::kAborted)
        stream->getBytes(&sectionCrc, 4);
    if (src.error() != KvLmResult::kAborted && sectionCrc != src.crc())
        return {KvLmResult::kChecksumMismatch,
                KvString::format(u"at byte %llu: %s section checksum mismatch",
                                 (unsigned long long)crcAt, name)};
    if (!src.ok())
        return {src.error(), src.what()};
    // The content was sound but shorter than its section: with a length of 100 and a tree that
    // ends after 92 bytes, 8 are left over.
    if (!read)
        return {KvLmResult::kStreamBadCount,
                KvString::format(u"at byte %llu: %llu bytes of the %s section are left over",
                                 (unsigned long long)stop, (unsigned long long)leftOver, name)};
    return {};
}

LmStreamCheck::Fault readSceneSection(StreamIn& in, uint64_t length, uint64_t payload) {
    if (in.db)
        return {KvLmResult::kStreamBadSections, at(in.offset, u"a second scene section")};
    // The descriptor is handed on here so that large lists can be read on several threads.
    Source src(in.stream, length, payload, in.fd);
    in.db = getNode(src, K::Kind::kDatabase, 0, in.state);
    // Both are needed: a fault on the very last bytes can leave nothing unread, and a sound tree
    // may end early.
    const bool read = src.ok() && src.finished();
    return finishSection(in.stream, src, read, payload + length, u"scene");
}

LmStreamCheck::Fault readHierarchySection(StreamIn& in, uint64_t length, uint64_t payload) {
    // The flag is needed beside the list, because a first hierarchy section without trees leaves
    // the list empty.
    if (!in.db || !in.hierarchies.empty() || in.sawHierarchy)
        return {KvLmResult::kStreamBadSections,
                at(in.offset, in.db ? u"a second hierarchy section"
                                    : u"the hierarchy section before the scene")};
    in.sawHierarchy = true;
    // Without a descriptor, this section is read through the stream alone.
    Source src(in.stream, length, payload);
    const bool read = getHierarchies(src, in.state, in.hierarchies) && src.finished();
    return finishSection(in.stream, src, read, payload + length, u"hierarchy");
}

LmStreamCheck::Fault readEndSection(StreamIn& in, uint64_t length, uint64_t payload) {
    uint32_t endCrc;
    // With a length of 0 the checksum follows the section's header at once. For any other length
    // these bytes mean nothing, and the next test refuses the section.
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
    // The subtraction cannot wrap: the header check and the length check below keep `offset` from
    // passing `available`. The loop stops at END, and checkSections() deals with what follows it.
    while (!in.sawEnd && in.available - in.offset > 0) {
        // A section begins with 16 bytes: 8 for the tag and 8 for the length.
        if (in.available - in.offset < 16)
            return {KvLmResult::kTruncated, at(in.offset, u"the file is truncated")};
        uint32_t tag[2];
        uint64_t length;
        in.stream->getBytes(tag, 8);
        in.stream->getBytes(&length, 8);
        const uint64_t payload = in.offset + 16;
        // Written as subtractions, since adding a damaged length could overflow. With 100 bytes
        // available and the payload at 40, a length of 56 just leaves the 4 bytes of the checksum,
        // and 57 is refused.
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
    // END is counted too: a scene, a hierarchy and an END make 3.
    if (in.sections != sectionCount)
        return {KvLmResult::kStreamBadSections,
                KvString::format(u"at byte 16: the header announces %u sections, the file holds %u",
                                 sectionCount, in.sections)};
    // With an unknown length `available` is UINT64_MAX, so the comparison would report bytes that
    // may not exist.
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
    // Has to come first: the steps after it work on the new serials. The hierarchy trees come
    // last, when the objects they attach to have passed the link check.
    if (LmStreamCheck::Fault f = remap(*in.db, in.state, preorder))
        return f;
    dropRepeatedModels(*in.db, in.state);
    if (LmStreamCheck::Fault f = LmStreamCheck::checkLinks(*in.db, in.state.offsets, in.offset))
        return f;
    return placeHierarchies(*in.db, in.state, in.hierarchies);
}

LmStore::NodePtr readFrom(KvStreamBuf* stream, int fd, int32_t* result, KvString* message,
                          std::vector<KvString>* warnings) {
    // `result` and `message` may each be null. `warnings` is not touched on failure.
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
        // A position beyond the end gives 0 bytes available rather than a huge unsigned number,
        // and so the fault for an empty stream.
        StreamIn in{stream, fd, known ? uint64_t(std::max<int64_t>(total - start, 0)) : UINT64_MAX};
        uint32_t sectionCount = 0;
        LmStreamCheck::Fault f = readHeader(in, sectionCount);
        // Each step needs what the one before it set up, so the first fault skips all the rest.
        if (!f)
            f = readSections(in);
        if (!f)
            f = checkSections(in, sectionCount, known);
        if (!f)
            f = linkScene(in);
        if (f)
            return failWith(f.code, f.what);
        // Appended to what the caller's list already holds. `message` is not written on success,
        // so the caller must go by `result` or the returned node.
        if (warnings)
            warnings->insert(warnings->end(), in.state.warnings.begin(), in.state.warnings.end());
        if (result)
            *result =
                in.state.warnings.empty() ? KvLmResult::kOk : KvLmResult::kSuccessWithWarnings;
        return std::move(in.db);
    } catch (const KvError& e) {
        // The stream's reads report failure by throwing, not through the source, so running out of
        // data and other read errors arrive here. The unfinished tree is released on the way.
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
    // -1 stands for no descriptor, so all reads go through the stream.
    return readFrom(stream, -1, result, message, warnings);
}

LmStore::NodePtr readFile(const KvString& path, int32_t* result, KvString* message,
                          std::vector<KvString>* warnings) {
    // Only regular files: a FIFO or a device would block or never end. The descriptor stays
    // open for the large reads (on several threads) beside the platform's stream.
    KvString why;
    const int fd = LmImport::openRegularFile(path, &why);
    // Closes the descriptor on every way out, exceptions included. It is declared before `file`,
    // so the stream is released first and the descriptor outlives all reads from it.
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
    // Reached by both failures, the refused path and the failed opening, with `why` filled by the
    // one that happened.
    if (!file) {
        if (result)
            *result = KvLmResult::kCantOpenFile;
        if (message)
            *message = why;
        return nullptr;
    }
    // The stream keeps the position and the descriptor is read at offsets taken from it, so both
    // must refer to the same file.
    return readFrom(file.get(), fd, result, message, warnings);
}

} // namespace LmStream
