// The meaning checks of the scene stream reader.
#include "LmStreamCheck.h"

#include "LmScene.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmIds.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <variant>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LmStreamCheck {

namespace K = LmStore;
using K::Kind;
using K::Node;
using K::Value;

namespace {

Fault fault(int32_t code, const KvString& what) {
    return Fault{code, what};
}

// An infinity or a NaN among the n doubles makes the result false; with n of 0 nothing is read and
// the result is true, so an empty list passes.
bool finiteValues(const double* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Floats by their exponent bits, a block at a time without a branch (the loop vectorises).
bool finiteFloats(const float* v, size_t n) {
    // The block length trades early exit against speed: a bad float is noticed at the end of its
    // block, so at most 4096 floats are examined after the answer is settled.
    constexpr size_t kBlock = 4096;
    for (size_t at = 0; at < n; at += kBlock) {
        const size_t end = std::min(n, at + kBlock);
        uint32_t bad = 0;
        for (size_t i = at; i < end; ++i) {
            uint32_t b;
            std::memcpy(&b, v + i, 4);
            // Infinities and NaNs are the floats whose eight exponent bits are all set. 1.0f is
            // 0x3F800000 and leaves bad at 0, while infinity is 0x7F800000 and sets it. The result
            // is OR-ed in, not tested here, because an exit inside the loop would stop it from
            // vectorising.
            bad |= uint32_t((b & 0x7F800000u) == 0x7F800000u);
        }
        if (bad)
            return false;
    }
    return true;
}

// Alternatives without floating-point numbers (integers, text, references, integer lists) fall
// through to true. A new floating-point alternative of Value needs its own branch here, or its
// numbers pass unchecked in both the writer and the reader.
bool finiteValue(const Value& v) {
    if (auto d = std::get_if<double>(&v))
        return std::isfinite(*d);
    if (auto p = std::get_if<K::Vec3>(&v))
        return finiteValues(p->v, 3);
    if (auto m = std::get_if<K::Matrix>(&v))
        return finiteValues(m->m, 16);
    if (auto d = std::get_if<std::vector<double>>(&v))
        return finiteValues(d->data(), d->size());
    if (auto f = std::get_if<K::Float3>(&v)) {
        if (!finiteValues(f->base, 3))
            return false;
        if (!finiteFloats(f->xyz.data(), f->xyz.size()))
            return false;
    }
    return true;
}

// A per-item list: its key, the scalars of one item and their stored type.
enum class CheckItem : uint8_t { kFace, kEdge, kVertex, kPoint };
// The expected length of a list is the item count times width: face normals with width 3 on a
// shell of 10 faces must hold 30 doubles.
struct ItemList {
    uint16_t key;
    size_t width;
    K::ValueType type;
    CheckItem item;
};

// The number of scalars of a list of one of the vector types, or -1 for another type.
int64_t listSize(const Value& v, K::ValueType type) {
    // The expected type picks the alternative to look for, so a list stored as int64 where int32
    // is expected gives -1, not its length. That keeps a wrong type apart from an empty list,
    // which gives 0.
    switch (type) {
    case K::ValueType::kInts:
        if (auto d = std::get_if<std::vector<int32_t>>(&v))
            return int64_t(d->size());
        break;
    case K::ValueType::kInt64s:
        if (auto d = std::get_if<std::vector<int64_t>>(&v))
            return int64_t(d->size());
        break;
    case K::ValueType::kDoubles:
        if (auto d = std::get_if<std::vector<double>>(&v))
            return int64_t(d->size());
        break;
    default:
        break;
    }
    return -1;
}

// Checks one list against the number of items it describes. An absent list is fine whatever the
// count; a present one must match exactly, so an empty list passes only when there are no items.
Fault checkItems(const Node& n, const ItemList& list, uint64_t items) {
    // Indexed by CheckItem, so the names must stay in the order of that enum.
    static const char16_t* const kNames[] = {u"face", u"edge", u"vertex", u"point"};
    const char16_t* what = kNames[size_t(list.item)];
    const Value* v = n.props.find(list.key);
    if (!v)
        return {};
    const int64_t size = listSize(*v, list.type);
    if (size < 0)
        return fault(KvLmResult::kBadStream,
                     KvString::format(u"the %s list %u has the wrong type", what, list.key));
    if (uint64_t(size) != items * list.width)
        return fault(KvLmResult::kStreamBadCount,
                     KvString::format(u"the %s list %u holds %llu values for %llu items", what,
                                      list.key, (unsigned long long)size,
                                      (unsigned long long)items));
    return {};
}

// The per-face, per-edge and per-vertex lists of shells and meshes.
Fault checkFacetedItems(const Node& n, uint64_t faces, uint64_t edges, uint64_t vertices) {
    using T = K::ValueType;
    // A list that is missing from this table is not compared with the geometry, so a new per-face,
    // per-edge or per-vertex property needs a row here with its width and stored type.
    static const ItemList kLists[] = {
        {K::kFaceColors, 1, T::kInts, CheckItem::kFace},
        {K::kFaceLayers, 1, T::kInt64s, CheckItem::kFace},
        {K::kFaceMaterials, 1, T::kInt64s, CheckItem::kFace},
        {K::kFaceTransparencies, 1, T::kInt64s, CheckItem::kFace},
        {K::kFaceVisibilities, 1, T::kInt64s, CheckItem::kFace},
        {K::kFaceNormals, 3, T::kDoubles, CheckItem::kFace},
        {K::kFaceMappers, 19, T::kDoubles, CheckItem::kFace},
        {K::kFaceFillOrigins, 3, T::kDoubles, CheckItem::kFace},
        {K::kFaceFillDirections, 3, T::kDoubles, CheckItem::kFace},
        {K::kEdgeColors, 1, T::kInts, CheckItem::kEdge},
        {K::kEdgeLayers, 1, T::kInt64s, CheckItem::kEdge},
        {K::kEdgeLinetypes, 1, T::kInt64s, CheckItem::kEdge},
        {K::kEdgeVisibilities, 1, T::kInt64s, CheckItem::kEdge},
        {K::kVertexColors, 1, T::kInts, CheckItem::kVertex},
        {K::kVertexMappingCoords, 3, T::kDoubles, CheckItem::kVertex},
        {K::kVertexNormals, 3, T::kDoubles, CheckItem::kVertex},
    };
    for (const ItemList& l : kLists) {
        // The table has no kPoint rows; what is neither a face nor an edge list is measured
        // against the vertices. Point lists go straight to checkItems from checkGeometry.
        const uint64_t items = l.item == CheckItem::kFace   ? faces
                               : l.item == CheckItem::kEdge ? edges
                                                            : vertices;
        if (Fault f = checkItems(n, l, items))
            return f;
    }
    return {};
}

// A whole non-negative int property, or the default when absent.
Fault intProperty(const Node& n, uint16_t key, int64_t& out) {
    // Set before the lookup, so an absent property leaves the caller with 0 and no fault.
    out = 0;
    const Value* v = n.props.find(key);
    if (!v)
        return {};
    const auto* i = std::get_if<int64_t>(v);
    if (!i)
        return fault(KvLmResult::kBadStream,
                     KvString::format(u"property %u has the wrong type", key));
    // The upper limit also protects the caller's arithmetic: two counts of at most INT32_MAX
    // multiply to less than 2^62, so a mesh's rows times columns can't overflow 64 bits.
    if (*i < 0 || *i > INT32_MAX)
        return fault(
            KvLmResult::kStreamBadCount,
            KvString::format(u"count %lld of property %u is out of range", (long long)*i, key));
    out = *i;
    return {};
}

// Works out the point count first, since the later checks measure lists against it, then derives
// face and edge counts by kind. A geometry without points goes on with a count of 0, so a face
// list that names a corner is then refused.
Fault checkGeometry(const Node& n) {
    using namespace KvLmGeometryType;
    if (n.subKind < 0 || n.subKind >= kCount)
        return fault(KvLmResult::kBadStream,
                     KvString::format(u"unknown geometry kind %d", n.subKind));
    uint64_t points = 0;
    if (const Value* v = n.props.find(K::kPoints)) {
        if (auto f = std::get_if<K::Float3>(v)) {
            // The scalars are x, y, z in turn, so a length that 3 doesn't divide ends inside a
            // point. Dividing without this test would drop the remainder: 10 values would count as
            // 3 points.
            if (f->xyz.size() % 3)
                return fault(KvLmResult::kStreamBadCount, u"a point list of partial points");
            points = f->count();
        } else if (auto d = std::get_if<std::vector<double>>(v)) {
            if (d->size() % 3)
                return fault(KvLmResult::kStreamBadCount, u"a point list of partial points");
            points = d->size() / 3;
        } else {
            return fault(KvLmResult::kBadStream, u"the point list has the wrong type");
        }
    }
    switch (n.subKind) {
    case kShell:
    case kColoredShape: {
        // Without a face list both counts stay 0, and a present per-face or per-edge list must
        // then be empty.
        uint64_t faces = 0, edges = 0;
        if (const Value* v = n.props.find(K::kFaces)) {
            const auto* list = std::get_if<std::vector<int32_t>>(v);
            if (!list)
                return fault(KvLmResult::kBadStream, u"the face list has the wrong type");
            if (Fault f = checkFaceList(list->data(), list->size(), size_t(points), &faces, &edges))
                return f;
        }
        if (points > INT32_MAX)
            return fault(KvLmResult::kStreamBadCount, u"more vertices than a shell can hold");
        return checkFacetedItems(n, faces, edges, points);
    }
    case kMesh: {
        int64_t rows = 0, columns = 0;
        if (Fault f = intProperty(n, K::kRows, rows))
            return f;
        if (Fault f = intProperty(n, K::kColumns, columns))
            return f;
        // The product must equal the stored points exactly, so a mesh with neither property set
        // passes only with no points. The first comparison is unsigned to match points; the range
        // test keeps the vertex count within a 32-bit int.
        if (uint64_t(rows) * uint64_t(columns) != points || rows * columns > INT32_MAX)
            return fault(KvLmResult::kStreamBadCount,
                         KvString::format(u"a mesh of %lld x %lld vertices holds %llu points",
                                          (long long)rows, (long long)columns,
                                          (unsigned long long)points));
        const uint64_t r = uint64_t(rows), c = uint64_t(columns);
        // The faces are the cells between neighbouring rows and columns: 3 x 4 vertices give 2 * 3
        // = 6. The guard matters because the numbers are unsigned: with 0 rows, r - 1 would wrap
        // to a huge count.
        const uint64_t faces = r > 1 && c > 1 ? (r - 1) * (c - 1) : 0;
        // Edges along the rows plus edges along the columns: 3 x 4 vertices give 3 * 3 + 4 * 2 =
        // 17. A single row of 5 still has 4 edges though it has no faces, so this guard asks for
        // more than 0 where the one for faces asks for more than 1.
        const uint64_t edges = r > 0 && c > 0 ? r * (c - 1) + c * (r - 1) : 0;
        return checkFacetedItems(n, faces, edges, points);
    }
    case kPointCloud:
    case kRcsPointCloud: {
        if (Fault f =
                checkItems(n, {K::kPointColors, 1, K::ValueType::kInts, CheckItem::kPoint}, points))
            return f;
        if (const Value* v = n.props.find(K::kPointNormals)) {
            const auto* normals = std::get_if<K::Float3>(v);
            // The pointer is null when the normals have another type, so one fault covers a wrong
            // type and a wrong length. The type has to be tested first, as the length is read
            // through the pointer.
            if (!normals || normals->xyz.size() != points * 3)
                return fault(KvLmResult::kStreamBadCount,
                             u"the point normals do not match the points");
        }
        return {};
    }
    case kNurbs:
        return checkItems(n, {K::kWeights, 1, K::ValueType::kDoubles, CheckItem::kPoint}, points);
    default:
        return {};
    }
}

/// The nodes of a tree by serial, with their pre-order index.
struct Index {
    std::unordered_map<uint64_t, std::pair<const Node*, size_t>> bySerial;
    std::vector<const Node*> preorder;
    void add(const Node& n) {
        // The position is taken before the node is pushed, which makes it the node's index in
        // preorder. emplace keeps an existing entry, so if a serial occurs twice the map holds the
        // node met first, while preorder lists both.
        bySerial.emplace(n.serial, std::make_pair(&n, preorder.size()));
        preorder.push_back(&n);
        for (const K::NodePtr& c : n.children)
            add(*c);
    }
    // A serial that exists but belongs to another kind gives null just as an unknown one does, so
    // callers check existence and kind in one step.
    const Node* find(uint64_t serial, Kind kind) const {
        auto it = bySerial.find(serial);
        return it != bySerial.end() && it->second.first->kind == kind ? it->second.first : nullptr;
    }
};

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    // Compares against the room left before adding, because the sum itself would wrap: UINT64_MAX
    // - 5 plus 10 gives UINT64_MAX, not 4. A saturated total stays at the top and so can't slip
    // under a limit.
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

/// Bytes of a node's list and text values.
uint64_t dataBytes(const Node& n) {
    uint64_t bytes = 0;
    for (const auto& [key, value] : n.props.items())
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // Picks by type at compile time. Text, Float3 and Refs are named because their
                // sizes are taken from their own members; the last branch takes the plain vectors
                // through data(). A value that fits no branch, such as a single number, adds
                // nothing.
                if constexpr (std::is_same_v<T, std::u16string>)
                    bytes += v.size() * 2;
                else if constexpr (std::is_same_v<T, K::Float3>)
                    bytes += v.xyz.size() * sizeof(float);
                else if constexpr (std::is_same_v<T, K::Refs>)
                    bytes += v.serials.size() * 8;
                else if constexpr (requires { v.data(); })
                    bytes += v.size() * sizeof(*v.data());
            },
            value);
    return bytes;
}

/// The drawing work of one entity or geometry by itself (the units of insertWorkBound), as
/// drawing them measures: a text is laid out glyph by glyph, a surface given by a few numbers
/// is made into many triangles, a curve into segments; data costs by its size.
uint64_t ownWork(const Node& n) {
    using namespace KvLmGeometryType;
    uint64_t weight = 1;
    // The sub kind is read as a geometry type only for geometry nodes; an entity numbers its sub
    // kinds differently and keeps the weight of 1.
    if (n.kind == Kind::kGeometry)
        switch (n.subKind) {
        case kText:
            weight = 256;
            break;
        case kSphere:
        case kCylinder:
        case kNurbs:
        case kGrid:
        case kBox:
        case kBrep:
        case kRasterImage:
            weight = 64;
            break;
        case kCircle:
        case kCircleWedge:
        case kCircularArc:
        case kEllipse:
        case kEllipticArc:
            weight = 4;
            break;
        default:
            break;
        }
    // Whole KB are counted, so less than 1024 bytes add nothing. A text with 10 KB of data costs
    // 256 + 10 = 266, and a plain entity without data costs 1.
    return weight + dataBytes(n) / 1024;
}

/// Blocks, then models, and the blocks each inserts (entity inserts and insert geometry at any
/// depth), with the drawing work of the entities and geometries each holds itself.
struct InsertGraph {
    std::vector<const Node*> blocks;
    std::unordered_map<const Node*, uint32_t> indexOf;
    std::vector<std::vector<uint32_t>> inserts;
    std::vector<uint64_t> items;
    std::vector<uint32_t> postorder; // filled by findCycle: every block after those it inserts

    // Adds the work and inserts found below one node to the vertex block, going down through
    // entities and geometries but not into other kinds. Before the first call indexOf must hold
    // the blocks, and inserts and items must be sized for the vertices, as they are indexed here
    // without growing.
    void collect(const Node& from, uint32_t block, const Index& index) {
        for (const K::NodePtr& c : from.children) {
            if (c->kind == Kind::kEntity || c->kind == Kind::kGeometry)
                items[block] = saturatingAdd(items[block], ownWork(*c));
            uint64_t target = 0;
            if (c->kind == Kind::kEntity && c->subKind == KvLmEntityId::kInsert)
                target = c->getRef(K::kBlock);
            else if (c->kind == Kind::kGeometry && c->subKind == KvLmGeometryType::kSubInsert)
                target = c->getRef(K::kInsertBlock);
            // A target of 0 or one that names no block adds no edge; checkLinks has already
            // refused the latter. The same block inserted twice is pushed twice on purpose, since
            // it is drawn twice and expansion counts it per entry.
            if (const Node* b = target ? index.find(target, Kind::kBlock) : nullptr)
                inserts[block].push_back(indexOf.at(b));
            if (c->kind == Kind::kEntity || c->kind == Kind::kGeometry)
                collect(*c, block, index);
        }
    }

    // On a cycle: the block it starts at and the chain of names.
    bool findCycle(uint32_t& first, KvString& chain) {
        // The callback runs when a vertex is finished, which is after the vertices it inserts, and
        // so builds postorder. When a cycle stops the search, postorder is incomplete and
        // expansion must not be used.
        const std::vector<uint32_t> cycle =
            LmStreamCheck::findCycle(inserts, [&](uint32_t b) { postorder.push_back(b); });
        if (cycle.empty())
            return false;
        // The cycle names its first block again at the end, so the loop stops one short and the
        // last name is added without \"inserts\". Indexes 0, 1, 0 become \"A\" inserts \"B\"
        // inserts \"A\".
        for (size_t i = 0; i + 1 < cycle.size(); ++i)
            chain += KvString::format(u"\"%s\" inserts ", blocks[cycle[i]]->name);
        chain += KvString::format(u"\"%s\"", blocks[cycle.back()]->name);
        first = cycle.front();
        return true;
    }

    // After findCycle found none: the work of a full walk from each vertex, inserted blocks
    // counted once per insert, saturating. Linear in the graph.
    std::vector<uint64_t> expansion() const {
        std::vector<uint64_t> visits(blocks.size(), 0);
        // In postorder the total of each inserted block is final before it is read, so one pass
        // suffices. A block with 5 units inserted twice by a model with 10 of its own gives 10 + 5
        // + 5 = 20. Nested inserts can grow exponentially with depth, which is why the sums
        // saturate.
        for (uint32_t v : postorder) {
            uint64_t n = items[v];
            for (uint32_t to : inserts[v])
                n = saturatingAdd(n, visits[to]);
            visits[v] = n;
        }
        return visits;
    }
};

} // namespace

const char16_t* kindName(Kind k) {
    // By kind code: the kinds that messages name, "object" for the others.
    static constexpr const char16_t* kNames[] = {u"object", u"object",   u"model",  u"block",
                                                 u"entity", u"geometry", u"device", u"view"};
    // Ties the table to the kind codes at both ends of the named range; renumbering those kinds
    // without moving the names stops the build.
    static_assert(size_t(Kind::kModel) == 2 && size_t(Kind::kView) == 7);
    const size_t code = size_t(k);
    return code < std::size(kNames) ? kNames[code] : u"object";
}

// Depth-first search with its own stack, so a long chain of edges uses heap and not call depth.
// Returns the first cycle met with its start repeated at the end, or an empty list. Targets must
// be below edges.size(), as they index state directly.
std::vector<uint32_t> findCycle(const std::vector<std::vector<uint32_t>>& edges,
                                const std::function<void(uint32_t)>& done) {
    // kOnPath marks vertices on the current path and kDone those fully explored. Reaching a kDone
    // vertex again is just a shared target: with 0 to 1, 0 to 2 and 1 to 2, vertex 2 is met twice
    // without a cycle.
    enum : uint8_t { kNew, kOnPath, kDone };
    std::vector<uint8_t> state(edges.size(), kNew);
    std::vector<std::pair<uint32_t, size_t>> path;
    for (uint32_t start = 0; start < edges.size(); ++start) {
        if (state[start] != kNew)
            continue;
        path.push_back({start, 0});
        state[start] = kOnPath;
        while (!path.empty()) {
            // These are references into path, so next++ below advances the stored position. The
            // push further down may reallocate path and leave them dangling; nothing may use them
            // after it, and done(at) has to come before the pop.
            auto& [at, next] = path.back();
            if (next == edges[at].size()) {
                state[at] = kDone;
                if (done)
                    done(at);
                path.pop_back();
                continue;
            }
            const uint32_t to = edges[at][next++];
            if (state[to] == kOnPath) {
                std::vector<uint32_t> cycle;
                // The path may lead into the cycle from outside, and that lead is cut off. With
                // edges 0 to 1, 1 to 2 and 2 to 1, the path is 0, 1, 2 and the result is 1, 2, 1.
                // A vertex with an edge to itself gives its index twice.
                size_t from = 0;
                while (path[from].first != to)
                    ++from;
                for (size_t i = from; i < path.size(); ++i)
                    cycle.push_back(path[i].first);
                cycle.push_back(to);
                return cycle;
            }
            if (state[to] == kNew) {
                state[to] = kOnPath;
                path.push_back({to, 0});
            }
        }
    }
    return {};
}

// Walks a list of faces, each a corner count followed by that many vertex indexes. A negative
// count is a loop that adds edges but no face. Three stages share the position i: vector blocks,
// single triangles, then the general case, which alone reports faults. The counts are written only
// on success, and either pointer may be null.
Fault checkFaceList(const int32_t* faces, size_t length, size_t vertices, uint64_t* faceCount,
                    uint64_t* edgeCount) {
    if (length > size_t(INT32_MAX))
        return fault(KvLmResult::kStreamBadCount, u"a face list longer than a shell can hold");
    uint64_t face = 0, edges = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Blocks of 64 good triangles a vector a triangle: 3, then three indexes in [0, vertices).
    const int32_t top = int32_t(std::min<size_t>(vertices, size_t(INT32_MAX)));
    // Strict bounds for the four numbers of a triangle: the first must lie between 2 and 4, so be
    // 3, and the others between -1 and top. Clamping top can only turn a good index away from this
    // stage; the scalar code then compares it with the full vertex count.
    const __m128i low = _mm_setr_epi32(2, -1, -1, -1), high = _mm_setr_epi32(4, top, top, top);
#endif
    while (i < length) {
#if defined(__SSE2__)
        // i never passes length, so the unsigned difference can't wrap, and a block is read only
        // when all its 256 values are there.
        while (length - i >= 4 * 64) {
            __m128i good = _mm_set1_epi32(-1);
            for (size_t r = 0; r < 64; ++r) {
                const __m128i f =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(faces + i + 4 * r));
                good = _mm_and_si128(
                    good, _mm_and_si128(_mm_cmpgt_epi32(f, low), _mm_cmplt_epi32(f, high)));
            }
            // All 16 mask bits set means that every comparison in the block held. Otherwise i is
            // left where it was, and the scalar code goes through the same block to find the face
            // that differs or is wrong.
            if (_mm_movemask_epi8(good) != 0xFFFF)
                break;
            face += 64;
            edges += 3 * 64;
            i += 4 * 64;
        }
#endif
        // Runs of good triangles the short way; anything else (and the fault) below.
        while (length - i >= 4 && faces[i] == 3) {
            const int32_t a = faces[i + 1], b = faces[i + 2], c = faces[i + 3];
            // OR-ing the three indexes keeps a sign bit if one of them has it, so a single test
            // covers negatives before the casts to size_t. A bad index only breaks out here; the
            // general case meets the same face again and words the fault.
            if ((a | b | c) < 0 || size_t(a) >= vertices || size_t(b) >= vertices ||
                size_t(c) >= vertices)
                break;
            ++face;
            edges += 3;
            i += 4;
        }
        // The triangle run may have used up the list, and the next read would then lie past its
        // end.
        if (i == length)
            break;
        const int32_t n = faces[i];
        // INT_MIN has no positive counterpart: it can announce no corner count.
        const uint64_t corners = n == INT_MIN ? UINT64_MAX : uint64_t(n < 0 ? -int64_t(n) : n);
        // The count itself takes one value, hence the - 1, which can't wrap as i is below length
        // here. For the list 4, 0, 1, 2 the face announces 4 corners and 3 values follow, so it is
        // refused before the loop below could read past the end.
        if (corners == 0 || corners > length - i - 1)
            return fault(KvLmResult::kStreamBadCount,
                         KvString::format(u"face %llu announces %d corners and %llu values follow",
                                          (unsigned long long)face, n,
                                          (unsigned long long)(length - i - 1)));
        for (size_t k = 1; k <= corners; ++k)
            if (faces[i + k] < 0 || size_t(faces[i + k]) >= vertices)
                return fault(KvLmResult::kStreamBadIndex,
                             KvString::format(u"corner %d of face %llu is outside the %llu "
                                              u"vertices",
                                              faces[i + k], (unsigned long long)face,
                                              (unsigned long long)vertices));
        // The list 4, 0, 1, 2, 3, -3, 4, 5, 6 with 7 vertices gives 1 face and 4 + 3 = 7 edges.
        // Per-edge lists are measured against this sum, in which an edge shared by two faces
        // counts once for each.
        face += n > 0;
        edges += corners;
        i += corners + 1;
    }
    if (faceCount)
        *faceCount = face;
    if (edgeCount)
        *edgeCount = edges;
    return {};
}

// Shared by checkNode and by the writer's search before it writes, so both refuse the same values.
// It stops at the first bad property in stored order.
Fault checkValues(const Node& n) {
    for (const auto& [key, value] : n.props.items())
        if (!finiteValue(value))
            return fault(KvLmResult::kStreamNotFinite,
                         KvString::format(u"property %u of a %s is not a finite number", key,
                                          kindName(n.kind)));
    return {};
}

// Looks at this node's own kind and properties and not at its children or the objects it refers
// to; what depends on other nodes is left to checkLinks.
Fault checkNode(const Node& n) {
    if (Fault f = checkValues(n))
        return f;
    if (n.kind == Kind::kEntity && (n.subKind < 0 || n.subKind > KvLmEntityId::kCamera))
        return fault(KvLmResult::kBadStream,
                     KvString::format(u"unknown entity kind %d", n.subKind));
    if (n.kind == Kind::kGeometry)
        return checkGeometry(n);
    return {};
}

// Needs the whole tree, because a reference may name a node that comes later. The steps build on
// each other: index, block vertices, references, model vertices, edges, cycle search, then the
// bound. offsets holds byte positions in the pre-order of the tree and serves the messages alone;
// a node beyond its end is reported at byte 0.
Fault checkLinks(const Node& db, const std::vector<uint64_t>& offsets, uint64_t fileBytes) {
    Index index;
    index.add(db);
    auto at = [&](const Node& n, const KvString& what) {
        const size_t i = index.bySerial.at(n.serial).second;
        const unsigned long long offset = i < offsets.size() ? offsets[i] : 0;
        return KvString::format(u"at byte %llu: %s \"%s\": ", offset, kindName(n.kind), n.name) +
               what;
    };
    InsertGraph graph;
    // Blocks get their vertex numbers in a pass of their own, since an insert may name a block
    // that stands later in the tree.
    for (const Node* n : index.preorder)
        if (n->kind == Kind::kBlock) {
            graph.indexOf.emplace(n, uint32_t(graph.blocks.size()));
            graph.blocks.push_back(n);
        }
    for (const Node* n : index.preorder) {
        uint64_t block = 0;
        if (n->kind == Kind::kEntity && n->subKind == KvLmEntityId::kInsert)
            block = n->getRef(K::kBlock);
        else if (n->kind == Kind::kGeometry && n->subKind == KvLmGeometryType::kSubInsert)
            block = n->getRef(K::kInsertBlock);
        // A reference of 0 is accepted here: the writer puts 0 for an object that it leaves out,
        // and such an insert draws nothing.
        if (block && !index.find(block, Kind::kBlock))
            return fault(KvLmResult::kStreamBadReference, at(*n, u"the insert names no block"));
        if (n->kind == Kind::kDevice) {
            std::vector<uint64_t> views = n->getRefs(K::kAddedViews);
            // The active view joins the added views in a local copy, so both meet the same rule:
            // the view must exist and be a direct child of this device.
            if (const uint64_t active = n->getRef(K::kActiveView))
                views.push_back(active);
            for (uint64_t v : views) {
                if (!v)
                    continue; // left out by the writer
                const Node* view = index.find(v, Kind::kView);
                if (!view || view->parent != n)
                    return fault(KvLmResult::kStreamBadReference,
                                 at(*n, u"it lists a view that is not one of its own"));
            }
        }
        if (n->kind == Kind::kView)
            for (uint64_t m : n->getRefs(K::kModels))
                if (m && !index.find(m, Kind::kModel))
                    return fault(KvLmResult::kStreamBadReference,
                                 at(*n, u"it shows a model that does not exist"));
        if (n->kind == Kind::kDatabase)
            if (const uint64_t d = n->getRef(K::kActiveDevice); d && !index.find(d, Kind::kDevice))
                return fault(KvLmResult::kStreamBadReference,
                             at(*n, u"the active device does not exist"));
    }
    // Marks the boundary between the two sorts of vertex: blocks lie below it and models from it
    // on. Models go in after the blocks, so the numbers already in indexOf stay valid.
    const size_t blockCount = graph.blocks.size();
    for (const Node* n : index.preorder)
        if (n->kind == Kind::kModel)
            graph.blocks.push_back(n); // nothing inserts a model: it closes no cycle
    graph.inserts.resize(graph.blocks.size());
    graph.items.resize(graph.blocks.size());
    for (uint32_t b = 0; b < graph.blocks.size(); ++b)
        graph.collect(*graph.blocks[b], b, index);
    uint32_t first = 0;
    KvString chain;
    // Has to come before expansion, which relies on the postorder this call fills and on there
    // being no cycle.
    if (graph.findCycle(first, chain))
        return fault(KvLmResult::kStreamInsertCycle,
                     at(*graph.blocks[first], u"it inserts itself: " + chain));
    // What the models hold themselves is the file's own size; what inserts add is bounded.
    const std::vector<uint64_t> visits = graph.expansion();
    const uint64_t bound = LmScene::insertWorkBound(fileBytes);
    uint64_t total = 0;
    for (size_t m = blockCount; m < graph.blocks.size(); ++m) {
        // visits starts from the vertex's own items and only grows, so the difference can't go
        // below 0. A model with 100 units of its own that inserts a block of 50 three times has
        // 250 visits and adds 150. The total runs on over the models, so many small ones can
        // exceed the bound together, and the fault names the model that crosses it.
        total = saturatingAdd(total, visits[m] - graph.items[m]);
        if (total > bound)
            return fault(
                KvLmResult::kStreamInsertExpansion,
                at(*graph.blocks[m],
                   KvString::format(u"its inserts expand to %llu objects to draw (a text counted "
                                    u"as 256, a surface as 64, each KB of data as one more), more "
                                    u"than the %llu that a file of %llu bytes may add",
                                    (unsigned long long)total, (unsigned long long)bound,
                                    (unsigned long long)fileBytes)));
    }
    return {};
}

} // namespace LmStreamCheck
