// The scene stream's hierarchy section: the hierarchy trees read and given to their storages.
#include "LmStreamInternal.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace LmStream {

namespace {

// Reads a type code, then a payload whose layout that code picks; an array calls this method again
// for each element. On false the caller must drop `out`, because the bool, integer and double
// cases assign it before they test the stream.
bool getVariant(Source& s, KvRxPropertyVariant& out, int depth) {
    const int32_t type = s.get<int32_t>();
    if (!s.ok())
        return false;
    // With the array flag masked off, `code` is the plain or element type; `type != code` below
    // therefore means "this is an array".
    const int32_t code = type & ~KvRxPropertyVariant::kArray;
    const bool known = code >= KvRxPropertyVariant::kEmpty &&
                       code <= KvRxPropertyVariant::kTransparency &&
                       code != KvRxPropertyVariant::kNotDisplayed;
    // Refuses unknown codes, types with bits above the low byte (negative ones included) and
    // arrays of empty values. The `default` case of the switch relies on this: it may take
    // whatever reaches it for a known type.
    if (!known || (type & ~0xFF) != 0 || (type != code && code == KvRxPropertyVariant::kEmpty)) {
        s.fail(KvLmResult::kBadStream, KvString::format(u"unknown property value type %d", type));
        return false;
    }
    if (type != code) {
        // Bounds the recursion before going deeper. The element type test further down cannot do
        // that, since it runs only after a nested value has been read whole.
        if (depth >= kMaxRecordDepth) {
            s.fail(KvLmResult::kBadStream, u"property values nested too deep");
            return false;
        }
        const uint32_t n = s.get<uint32_t>();
        // Each element starts with its own 4-byte type code, so 4 bytes is the least it can take.
        // The count has to pass this before the vector is sized from it.
        if (!fits(s, n, 4, u"array elements"))
            return false;
        std::vector<KvRxPropertyVariant> elements(n);
        for (KvRxPropertyVariant& e : elements) {
            if (!getVariant(s, e, depth + 1))
                return false;
            // Elements repeat their type in the stream, and it must equal the array's element
            // type, so mixed arrays are refused.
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
        // All integer widths take 8 bytes in the stream and are narrowed afterwards, keeping the
        // low bits: 300 stored as kInt8 becomes 44.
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
        // The remaining known types share one layout, a list of doubles, and `ofCode` builds the
        // value from the code and that list.
        std::vector<double> coordinates;
        if (!getVector(s, coordinates))
            return false;
        out = KvRxPropertyVariant::ofCode(code, coordinates);
        return true;
    }
    }
}

// Reads one record and, by recursion, its sub-records in stream order. `depth` is 0 for a record
// that hangs directly on a node and grows by one per level; exactly kMaxRecordDepth is still
// accepted.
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
    // Not tested here: `getVariant` checks the stream right after its own first read, so a failure
    // at this point stops there.
    r.weight = s.get<float>();
    // The value starts again at depth 0, so array nesting inside a value is limited separately
    // from the nesting of records.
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
    // These are table indices counted from 0, unlike the two links below: child 3 is node 3, while
    // a `linked` of 3 is node 2.
    std::vector<uint32_t> children;
    uint32_t linked = 0;
    uint32_t reference = 0;
};

/// The object a hierarchy node names, mapped to its serial in the new database; a fault when
/// the file does not hold it or it is of another kind than `kind` (named `role`).
bool hierarchyId(Source& s, const ReadState& state, uint32_t node, uint64_t serial, K::Kind kind,
                 const char16_t* role, uint64_t& mapped) {
    // Serial 0 means "no object": it succeeds and leaves `mapped` at 0, so optional references
    // need no special case in the callers.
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
    // `kinds` is keyed by the serial in the file, not the mapped one, and `at` throws when the key
    // is missing. Every serial in `state.serials` must therefore have an entry in `state.kinds`
    // too.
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
    // Reads the next serial from the stream and resolves it in one step, so the order of the calls
    // to `id` is the order of the fields in the stream. The `||` chains below keep that order and
    // stop at the first failure.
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
    // Stored as read, without a range test, because the target may stand later in the table;
    // `checkHierarchyLinks` tests both once all nodes exist.
    links.linked = s.get<uint32_t>();
    links.reference = s.get<uint32_t>();
    const uint32_t entities = s.get<uint32_t>();
    if (!fits(s, entities, 8, u"hierarchy entities"))
        return false;
    std::vector<KvLmEntityId> list(entities);
    // The list keeps its length and order: an entry with serial 0 stays in it as an id made from
    // serial 0.
    for (KvLmEntityId& e : list) {
        uint64_t mapped = 0;
        if (!id(K::Kind::kEntity, u"entity", mapped))
            return false;
        e = KvLmEntityId::fromSerial(mapped);
    }
    m.setEntities(std::move(list));
    const uint32_t perView = s.get<uint32_t>();
    // An entry is a pair of 8-byte serials, the view first and then its entity, hence 16 bytes.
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
    // Class 1 is a scene node with extra data after its name, class 0 a plain tree node without
    // it. A null result means failure, and `links` may then be partly filled.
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
    // The indices are read without a test for each; the single stream check at the return covers
    // them all.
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
    // True for scene nodes only, as `fromBase` gives null for a plain tree node.
    auto scene = [&](size_t i) { return bool(KvLmMHBTreeNode::fromBase(nodes[i].get())); };
    std::vector<std::vector<uint32_t>> edges(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Sorting puts duplicates side by side: {4, 2, 4} becomes {2, 4, 4} and fails at the third
        // entry. It works on a copy because `getHierarchy` links the children in their stream
        // order. A node listed under two different parents passes.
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
        // Links are index + 1, so `count` itself is valid: with 3 nodes, 3 means node 2 and 4 is
        // refused. This must come before the `to - 1` lookups below.
        if (links[i].linked > count || links[i].reference > count) {
            s.fail(KvLmResult::kBadStream,
                   KvString::format(u"hierarchy node %u links to a missing node", i));
            return false;
        }
        edges[i] = std::move(sorted);
        // Only links between two scene nodes become edges, since those are the only ones
        // `getHierarchy` sets to a node. A node that links to itself, such as node 2 with `linked`
        // 3, gives the edge 2 to 2 and counts as a cycle.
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
    // Still the serial from the file; `placeHierarchies` maps it and finds the storage.
    out.storage = s.get<uint64_t>();
    const uint32_t count = s.get<uint32_t>();
    // The smallest node takes 13 bytes: 1 for the class, 4 each for the record and child counts,
    // and 4 for an empty name.
    if (!s.ok() || !fits(s, count, 13, u"hierarchy nodes"))
        return false;
    // An empty table is refused because `nodes[0]` becomes the root below.
    if (count == 0) {
        s.fail(KvLmResult::kBadStream, u"a hierarchy tree without nodes");
        return false;
    }
    std::vector<KvRxModelTreeBaseNodePtr> nodes(count);
    std::vector<HierarchyLinks> links(count);
    // The whole table is created before anything is linked, as a child or link may point to a node
    // further on.
    for (uint32_t i = 0; i < count; ++i) {
        nodes[i] = getHierarchyNode(s, state, i, links[i]);
        if (!nodes[i])
            return false;
    }
    // Has to precede the linking loop, which uses the indices without range tests and would
    // otherwise build owning cycles.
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

} // namespace

// Reads the trees without attaching them; `placeHierarchies` does that as a separate step. On
// false `out` already has its full size but is only partly filled.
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

LmStreamCheck::Fault placeHierarchies(K::Node& db, const ReadState& state,
                                      std::vector<HierarchyIn>& list) {
    // Keyed by the serials of the new database, and holding only the direct children of `db` that
    // are tree storages.
    std::unordered_map<uint64_t, K::Node*> storages;
    for (K::NodePtr& c : db.children)
        if (c->kind == K::Kind::kMHBTreeStorage)
            storages.emplace(c->serial, c.get());
    for (HierarchyIn& h : list) {
        auto serial = state.serials.find(h.storage);
        // Two lookups: file serial to new serial, then new serial to storage node. A serial the
        // file does not hold and one that names another kind of object both end at
        // `storages.end()` and give the same fault.
        auto it = serial == state.serials.end() ? storages.end() : storages.find(serial->second);
        if (it == storages.end())
            return {KvLmResult::kStreamBadReference,
                    KvString::format(u"a hierarchy tree of object %llu, which is no tree storage "
                                     u"of the file",
                                     (unsigned long long)h.storage)};
        // A storage takes one tree, so a second one for it is a fault. Trees placed earlier in the
        // loop stay attached when a later one fails.
        if (it->second->tree)
            return {KvLmResult::kStreamBadSections,
                    KvString::format(u"two hierarchy trees for tree storage %llu",
                                     (unsigned long long)h.storage)};
        it->second->tree = h.root.get();
    }
    return {};
}

} // namespace LmStream
