// Interfaces of the geometry kinds.
#include "LmConv.h"
#include "LmObjectImpl.h"
#include "LmOpen.h"
#include "LmScene.h"
#include "gs/LmGsSnap.h"

#include <LM_Orrery/KvLmGeometry.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LmImpl {

namespace K = LmStore;
using namespace KvLmGeometryType;

namespace {

// Per-item storage: each item type is kept as `n` scalars of type S.
template <class T>
struct Item;
/// Values kept as their packed bits: one signed scalar of the bits' width.
template <LmConv::Packed D>
struct Item<D> {
    using Bits = typename LmConv::Conv<D>::Bits;
    using S = std::make_signed_t<Bits>;
    // One scalar holds one value, so item i of such a list is simply element i.
    static constexpr int n = 1;
    // The cast to the signed type of the same width changes no bits, and get() casts back before
    // unpacking. With 32-bit packed bits, 0xFFFFFFFF is stored as -1 and comes back as 0xFFFFFFFF.
    static void put(const D& v, S* s) { s[0] = S(v.packed()); }
    static D get(const S* s) { return D::fromPacked(Bits(s[0])); }
};
// Shared layout for points and vectors: three consecutive doubles in the order x, y, z. The two
// specialisations below differ only in the type that get() builds.
template <class P>
struct XyzItem {
    using S = double;
    static constexpr int n = 3;
    static void put(const P& v, S* s) { s[0] = v.x, s[1] = v.y, s[2] = v.z; }
    static P get(const S* s) { return {s[0], s[1], s[2]}; }
};
template <>
struct Item<KvGeVector3d> : XyzItem<KvGeVector3d> {};
template <>
struct Item<KvGePoint3d> : XyzItem<KvGePoint3d> {};
template <>
struct Item<KvLmMapperDef> {
    using S = double;
    // Three leading scalars (type, auto transform, projection) plus the 16 entries of a 4x4
    // matrix: 3 + 16 = 19. put() and get() must keep the same offsets, and getItems() and
    // setItems() use n as the stride between items.
    static constexpr int n = 19;
    static void put(const KvLmMapperDef& v, S* s) {
        s[0] = v.getType(), s[1] = v.autoTransform(), s[2] = v.projection();
        // The matrix is laid out row by row after the three leading scalars: i = 6 is entry[1][2]
        // and lands in s[9].
        for (int i = 0; i < 16; ++i)
            s[3 + i] = v.transform().entry[i / 4][i % 4];
    }
    static KvLmMapperDef get(const S* s) {
        KvLmMapperDef m;
        // The stored type acts as a switch. Zero means the mapper is left as constructed and the
        // other 18 scalars are ignored; with another value the auto transform, projection and
        // matrix are restored.
        if (s[0] != 0) {
            m.setAutoTransform(int32_t(s[1]));
            m.setProjection(int32_t(s[2]));
            KvGeMatrix3d t;
            for (int i = 0; i < 16; ++i)
                t.entry[i / 4][i % 4] = s[3 + i];
            m.setTransform(t);
        }
        return m;
    }
};

/// The items first .. first + count of a list of `total` items (all from first for a negative
/// count; none for a negative first), each read by `at(i)`.
template <class T, class At>
std::vector<T> slice(size_t total, int32_t first, int32_t count, At at) {
    std::vector<T> out;
    // A negative start is refused here, before the casts to size_t below would turn it into a huge
    // index. getItems() clamps its start to 0 first, so this branch matters to callers that pass
    // first straight through, such as the point cloud getters.
    if (first < 0)
        return out;
    // The sum is formed in size_t, so two large int32_t values can't overflow. With total 10,
    // first 8 and count 5 the end is min(10, 13) = 10, which gives items 8 and 9; a first at or
    // past the total gives an end that the loop never enters.
    const size_t end = count < 0 ? total : std::min(total, size_t(first) + size_t(count));
    for (size_t i = size_t(first); i < end; ++i)
        out.push_back(at(i));
    return out;
}

// Reads a run of items from the flat scalar list under a key. A null node or a missing list gives
// an empty result, so callers that must tell "no list" from "nothing in that range" need
// hasItems().
template <class T>
std::vector<T> getItems(const Node* n, uint16_t key, int32_t first, int32_t count) {
    using I = Item<T>;
    auto v = n ? n->get<std::vector<typename I::S>>(key) : nullptr;
    if (!v)
        return {};
    // The list length is turned from scalars into items before slicing: 9 doubles of a
    // three-scalar type are 3 items, and item 2 starts at scalar 6. A negative first reads from
    // the start, which is why itemAt() has to test the index itself.
    return slice<T>(v->size() / I::n, std::max(first, 0), count,
                    [&](size_t i) { return I::get(v->data() + i * I::n); });
}

/// Checks a write of values by index: as many values as indices, each index below the total.
template <class T>
int32_t checkIndexed(const std::vector<int32_t>& idx, const std::vector<T>& values, int32_t total) {
    // The setters call this before they touch the stored list, so a refused write leaves the
    // values as they were. Two empty lists pass.
    if (idx.size() != values.size())
        return KvLmResult::kInvalidInput;
    // Repeated indices are accepted. The write loops run in list order, so the last value given
    // for an index is the one that stays.
    for (int32_t i : idx)
        if (i < 0 || i >= total)
            return KvLmResult::kIndexOutOfRange;
    return KvLmResult::kOk;
}

// Two overloads give editSized() one way to ask for a size. For a vector it is the number of
// scalars, for Float3 the number of points and not of floats, so the size passed to editSized()
// must be in the matching unit.
template <class S>
size_t sizeOf(const std::vector<S>& v) {
    return v.size();
}
size_t sizeOf(const K::Float3& f) {
    return f.count();
}

/// The per-item list under a key for writing, replaced first by `fresh()` when it is missing or
/// of another size.
template <class List, class Fresh>
List* editSized(Node* n, uint16_t key, size_t size, Fresh fresh) {
    // The pointer refers to the list held by the node, so writes through it need no further store.
    List* list = n->edit<List>(key);
    // A list of another size belongs to an earlier set of items, so its values are discarded as a
    // whole and not stretched or cut to fit.
    if (!list || sizeOf(*list) != size) {
        n->props.set(key, fresh());
        // The list has to be fetched again, because the pointer from the first edit was null or
        // referred to the list that set() just replaced.
        list = n->edit<List>(key);
    }
    return list;
}

// Writes some items of a per-item list, creating the list when needed. The steps are ordered so
// that the null test and the index checks come before the first change to the node.
template <class T>
int32_t setItems(Node* n, uint16_t key, int32_t total, const std::vector<int32_t>& idx,
                 const std::vector<T>& values) {
    using I = Item<T>;
    using List = std::vector<typename I::S>;
    if (!n)
        return KvLmResult::kNullInterface;
    if (const int32_t r = checkIndexed(idx, values, total); r != KvLmResult::kOk)
        return r;
    // The size is in scalars: 5 items of a three-scalar type need a list of 15. Items that the
    // caller doesn't name must still read as valid values, so a fresh list is filled with the
    // packed form of T{} rather than left at zero. An empty write that passes the checks also
    // creates this list, after which hasItems() reports true.
    List* v = editSized<List>(n, key, size_t(total) * I::n, [total] {
        List fresh(size_t(total) * I::n);
        for (int32_t i = 0; i < total; ++i)
            I::put(T{}, fresh.data() + size_t(i) * I::n);
        return fresh;
    });
    for (size_t k = 0; k < idx.size(); ++k)
        I::put(values[k], v->data() + size_t(idx[k]) * I::n);
    return KvLmResult::kOk;
}

// Tests for the key itself, so a stored list with no items still counts as present.
bool hasItems(const Node* n, uint16_t key) {
    return n && n->props.find(key) != nullptr;
}

// The number of stored points, or 0 for a null node or one without points. Both the faceted kinds
// and the coloured and progressive meshes rely on it for their vertex count.
int32_t pointCount(const Node* n) {
    auto f = n ? n->get<K::Float3>(K::kPoints) : nullptr;
    return f ? int32_t(f->count()) : 0;
}

// Hands out the node's own list without copying, for the counting loops in this file. Null means
// there is no node or no face list, and forEachLoop() accepts that.
const std::vector<int32_t>* faceList(const Node* n) {
    return n ? n->get<std::vector<int32_t>>(K::kFaces) : nullptr;
}

// The copying counterpart of faceList() for the public getters, so that callers get a list of
// their own; a missing list becomes an empty one.
std::vector<int32_t> faceListCopy(const Node* n) {
    auto f = faceList(n);
    return f ? *f : std::vector<int32_t>();
}

/// Calls loop(size) for each loop of a face list: a face of `size` corners, or a hole of
/// -size corners after its face.
template <class Loop>
void forEachLoop(const std::vector<int32_t>* f, Loop loop) {
    // Each loop occupies its size entry plus |size| corner indices. For {4,0,1,2,3,-3,4,5,6} the
    // walk calls loop(4) at 0, moves on by 5, calls loop(-3) at 5, moves on by 4 and ends at 9.
    // The added 1 also keeps a size of 0 from stalling the walk.
    if (f)
        for (size_t i = 0; i < f->size(); i += size_t(std::abs((*f)[i])) + 1)
            loop((*f)[i]);
}

/// Drops the per-item attributes of the keys first .. last, which no longer match the items.
void dropItemAttributes(Node* n, uint16_t first, uint16_t last) {
    // Works on the numeric order of the keys. A key numbered between first and last is erased
    // whatever it holds, so the numbering of the keys is part of this function's contract.
    for (uint16_t k = first; k <= last; ++k)
        n->props.erase(k);
}

/// The common part of every geometry kind.
template <class I>
class GeometryImpl : public AttributedImpl<I> {
public:
    using AttributedImpl<I>::AttributedImpl;
    using AttributedImpl<I>::node;
    // Identity comes from the serial held by the object and not from the node, so this works
    // without looking the node up.
    KvLmGeometryDataId getId() const override {
        return KvLmGeometryDataId::fromSerial(this->m_serial);
    }
    // The sub-kind of the node doubles as the public type; openGeometry() chooses the
    // implementation class by the same value.
    int32_t getType() const override {
        Node* n = node();
        return n ? n->subKind : kUndefinied;
    }
    // The parent is looked up by way of the id, so no link to it is kept in this object.
    KvLmEntityId getParentEntity() const override {
        return KvLmGeometryDataId::fromSerial(this->m_serial).getParentEntity();
    }
    LM_PROP(int32_t, getViewKind, setViewKind, K::kViewKind, 0)
    LM_PROP(bool, getFilled, setFilled, K::kFilled, false)
    int32_t getExtents(KvGeExtents3d& ext) const override {
        // Two failures are kept apart: kNullInterface when there is no node, kNotFound when the
        // node exists but no extents could be given for it.
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        return LmScene::geometryExtents(n, ext) ? KvLmResult::kOk : KvLmResult::kNotFound;
    }
    // Depends on the sub-kind alone, not on the data, so a true result doesn't promise that
    // getSnapPoints() will find a point.
    bool supportsSnapMode(int32_t mode) const override {
        Node* n = node();
        return n && LmGs::snapSupports(n->subKind, mode);
    }
    int32_t getSnapPoints(int32_t mode, const KvGePoint3d& pick, const KvGeMatrix3d& viewing,
                          std::vector<KvGePoint3d>& out, const KvGeMatrix3d* transform,
                          const KvLmGsDepthProbe* seen) const override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        // The mode is tested before the search so that a caller can tell a mode that doesn't fit
        // this kind (kNotApplicable) from a fitting mode that found no point for this pick
        // (kNotFound).
        if (!LmGs::snapSupports(n->subKind, mode))
            return KvLmResult::kNotApplicable;
        return LmGs::snapPoint(*n, mode, pick, viewing, transform, out, seen)
                   ? KvLmResult::kOk
                   : KvLmResult::kNotFound;
    }
};

// Generates the has, get and set trio for one per-item attribute. Count is the bare name of a
// member function and the macro adds the parentheses; inside a class template it must be written
// with this->, since the name comes from a dependent base. The setter notes the write before
// setItems() checks it, so refused writes are counted too.
#define LM_ITEMS_IMPL(Type, Name, Key, Count)                                                      \
    bool has##Name() const override {                                                              \
        return hasItems(node(), Key);                                                              \
    }                                                                                              \
    std::vector<Type> get##Name(int32_t first, int32_t count) const override {                     \
        return getItems<Type>(node(), Key, first, count);                                          \
    }                                                                                              \
    int32_t set##Name(const std::vector<int32_t>& idx, const std::vector<Type>& v) override {      \
        KvLmWriteCounters::note(this->serial(), "set" #Name);                                      \
        return setItems<Type>(node(), Key, Count(), idx, v);                                       \
    }

/// The one item that a read of one item found: 0, or out of range when there was none.
template <class T>
int32_t itemAt(const std::vector<T>& one, int32_t index, T& out) {
    // The index is tested as well as the list because getItems() clamps a negative start to 0: a
    // read at -1 would otherwise return item 0 as if it had been asked for. On failure `out` is
    // left unchanged.
    if (index < 0 || one.empty())
        return KvLmResult::kIndexOutOfRange;
    out = one[0];
    return KvLmResult::kOk;
}

// Groups of display properties that one getter reads and one setter writes.
auto shownVertices() {
    // Keys and defaults are stated once here, so the getter and the setter can't drift apart. The
    // order of the fields must match the order of the arguments passed to getProps() and
    // setProps().
    return std::tuple{PropField<bool>{K::kShowVertices, false},
                      PropField<int32_t>{K::kVertexSize, 1}};
}
auto vertexColorOverride() {
    return std::tuple{PropField<bool>{K::kVertexColorOverride, false},
                      PropField<KvLmRGBColorDef>{K::kVertexOverrideColor}};
}

auto sphereBasis() {
    // With nothing stored the axis is Z and the prime meridian is X, two perpendicular unit
    // vectors, so the default basis is usable as it stands.
    return std::tuple{PropField<KvGeVector3d>{K::kAxis, KvGeVector3d(0, 0, 1)},
                      PropField<KvGeVector3d>{K::kPrimeMeridian, KvGeVector3d(1, 0, 0)}};
}
auto imageOrientation() {
    // The default U and V vectors are the unit X and Y directions, which places an image without a
    // stored orientation in the XY plane.
    return std::tuple{PropField<KvGePoint3d>{K::kOrigin},
                      PropField<KvGeVector3d>{K::kUVector, KvGeVector3d(1, 0, 0)},
                      PropField<KvGeVector3d>{K::kVVector, KvGeVector3d(0, 1, 0)}};
}
auto minorGrid() {
    // Both division counts start at 1, which leaves a major cell undivided.
    return std::tuple{PropField<bool>{K::kMinorEnabled, false},
                      PropField<KvLmColorDef>{K::kMinorColor}, PropField<int32_t>{K::kMinorXDiv, 1},
                      PropField<int32_t>{K::kMinorYDiv, 1}};
}
auto pixelThreshold() {
    return std::tuple{PropField<double>{K::kPixelThresholdMin},
                      PropField<double>{K::kPixelThresholdMax}};
}
auto nurbsInterval() {
    // Used for writing by setInterval(). Reads go through getStartParam() and getEndParam() of the
    // curve, which state their own fallbacks of 0.0 and 1.0.
    return std::tuple{PropField<double>{K::kStartParam}, PropField<double>{K::kEndParam}};
}

template <class I>
class FacetedImpl : public GeometryImpl<I> {
public:
    using GeometryImpl<I>::GeometryImpl;
    using GeometryImpl<I>::node;

    // Also the size that the per-vertex lists below are checked against and built to.
    int32_t numVertices() const override { return pointCount(node()); }
    std::vector<KvGePoint3d> getVertices() const override {
        Node* n = node();
        return n ? LmConv::getPoints(*n, K::kPoints) : std::vector<KvGePoint3d>();
    }
    // Edge lists are sized by numEdges, face lists by numFaces and vertex lists by numVertices.
    // The first two are virtual and differ between shell and mesh, so an index means what the
    // derived class counts: loop edges for a shell, grid edges for a mesh.
    LM_ITEMS_IMPL(KvLmColorDef, EdgeColors, K::kEdgeColors, this->numEdges)
    LM_ITEMS_IMPL(KvLmLayerDef, EdgeLayers, K::kEdgeLayers, this->numEdges)
    LM_ITEMS_IMPL(KvLmLinetypeDef, EdgeLinetypes, K::kEdgeLinetypes, this->numEdges)
    LM_ITEMS_IMPL(KvLmVisibilityDef, EdgeVisibilities, K::kEdgeVisibilities, this->numEdges)
    LM_ITEMS_IMPL(KvLmColorDef, FaceColors, K::kFaceColors, this->numFaces)
    LM_ITEMS_IMPL(KvLmLayerDef, FaceLayers, K::kFaceLayers, this->numFaces)
    LM_ITEMS_IMPL(KvGeVector3d, FaceNormals, K::kFaceNormals, this->numFaces)
    LM_ITEMS_IMPL(KvLmMapperDef, FaceMappers, K::kFaceMappers, this->numFaces)
    LM_ITEMS_IMPL(KvLmMaterialDef, FaceMaterials, K::kFaceMaterials, this->numFaces)
    LM_ITEMS_IMPL(KvLmTransparencyDef, FaceTransparencies, K::kFaceTransparencies, this->numFaces)
    LM_ITEMS_IMPL(KvLmVisibilityDef, FaceVisibilities, K::kFaceVisibilities, this->numFaces)
    LM_ITEMS_IMPL(KvLmRGBColorDef, VertexColors, K::kVertexColors, this->numVertices)
    LM_ITEMS_IMPL(KvGePoint3d, VertexMappingCoords, K::kVertexMappingCoords, this->numVertices)
    LM_ITEMS_IMPL(KvGeVector3d, VertexNormals, K::kVertexNormals, this->numVertices)
    int32_t getVertexColor(int32_t index, KvLmRGBColorDef& color) const override {
        // Asks for a run of one item and lets itemAt() judge the result, so an index past the end,
        // a missing list and a missing node are reported alike as out of range.
        return itemAt(getItems<KvLmRGBColorDef>(node(), K::kVertexColors, index, 1), index, color);
    }
    /// Sets the vertices named by index; the count stays.
    int32_t setVertices(const std::vector<int32_t>& idx,
                        const std::vector<KvGePoint3d>& values) override {
        KvLmWriteCounters::note(this->serial(), "setVertices");
        Node* n = node();
        // A node that has no point list gives null here just as a missing node does, so both cases
        // return kNullInterface.
        auto f = n ? n->edit<K::Float3>(K::kPoints) : nullptr;
        if (!f)
            return KvLmResult::kNullInterface;
        // Coordinates are tested before the first point is written, so a list with one non-finite
        // value changes nothing.
        if (!LmStore::finitePoints(values.data(), int32_t(values.size())))
            return KvLmResult::kInvalidInput;
        if (const int32_t r = checkIndexed(idx, values, int32_t(f->count())); r != KvLmResult::kOk)
            return r;
        for (size_t k = 0; k < idx.size(); ++k)
            f->set(size_t(idx[k]), values[k]);
        // Moved points can change the bounds, so the extents kept for the node must be dropped.
        // Per-vertex, edge and face attributes stay, because the number and order of the items
        // haven't changed.
        n->invalidateExtents();
        return KvLmResult::kOk;
    }
    LM_PROP(bool, getDisableLighting, setDisableLighting, K::kDisableLighting, false)
    LM_PROP(int32_t, getBackFaceCulling, setBackFaceCulling, K::kBackFaceCulling, 0)
    LM_PROP(bool, getFacesSelectable, setFacesSelectable, K::kFacesSelectable, true)
    LM_PROP(bool, getEdgesSelectable, setEdgesSelectable, K::kEdgesSelectable, true)
    LM_PROP(int32_t, getVertexOrientation, setVertexOrientation, K::kVertexOrientation, 0)
    void getShowVertices(bool& show, int32_t& size) const override {
        // Reader and writer share shownVertices(), and the arguments follow its field order: the
        // flag first, then the size. The getter and setter pairs below work the same way with
        // their own field groups.
        this->getProps(shownVertices(), show, size);
    }
    void setShowVertices(bool show, int32_t size) override {
        this->setProps("setShowVertices", shownVertices(), show, size);
    }
    LM_PROP(bool, getShowOnlyVertices, setShowOnlyVertices, K::kShowOnlyVertices, false)
    void getVertexColorOverride(bool& on, KvLmRGBColorDef& c) const override {
        this->getProps(vertexColorOverride(), on, c);
    }
    void setVertexColorOverride(bool on, const KvLmRGBColorDef& c) override {
        this->setProps("setVertexColorOverride", vertexColorOverride(), on, c);
    }
    void getShowNormals(bool& show, double& length, KvLmRGBColorDef& c) const override {
        this->getProps(shownNormals(), show, length, c);
    }
    void setShowNormals(bool show, double length, const KvLmRGBColorDef& c) override {
        this->setProps("setShowNormals", shownNormals(), show, length, c);
    }
    void getShowSharpEdges(bool& show, uint8_t& w, KvLmRGBColorDef& c) const override {
        this->getProps(shownSharpEdges(), show, w, c);
    }
    void setShowSharpEdges(bool show, uint8_t w, const KvLmRGBColorDef& c) override {
        this->setProps("setShowSharpEdges", shownSharpEdges(), show, w, c);
    }
};

// The setVerticesAndFaces of shells and coloured shapes: checks and stores a vertex list with its
// face list and drops the per-item attributes of the keys first .. last.
int32_t storeVerticesAndFaces(uint64_t serial, Node* n, int32_t nv, const KvGePoint3d* v,
                              int32_t fl, const int32_t* f, uint16_t first, uint16_t last) {
    // Noted ahead of the checks, so a call that is refused still counts as a write.
    KvLmWriteCounters::note(serial, "setVerticesAndFaces");
    if (!n)
        return KvLmResult::kNullInterface;
    // The order of the tests matters: || stops at the first true one, so finitePoints() and
    // validFaceList() run only once the counts are non-negative and the arrays are known to be
    // present for non-zero counts. A null array is acceptable when its count is 0.
    if (nv < 0 || fl < 0 || (nv && !v) || (fl && !f) || !LmStore::finitePoints(v, nv) ||
        !LmStore::validFaceList(nv, f, fl))
        return KvLmResult::kInvalidInput;
    // The new points are built completely before they replace the stored ones, then moved in to
    // save a second copy.
    LmStore::Float3 pts;
    pts.assign(v, size_t(nv));
    n->props.set(LmStore::kPoints, std::move(pts));
    // With fl equal to 0 the range f .. f + fl is empty even for a null f, so an empty list is
    // stored.
    n->props.set(LmStore::kFaces, std::vector<int32_t>(f, f + fl));
    // Old colours, layers or normals refer to the old items. The size test in editSized() wouldn't
    // catch this when the new geometry happens to have as many faces as the old one, so they must
    // be erased here.
    dropItemAttributes(n, first, last);
    n->invalidateExtents();
    return KvLmResult::kOk;
}

// A shell is a point list plus a face list of loops. Its face, edge and triangle counts are worked
// out from the face list at each call, so there are no stored counts to keep in step.
class ShellImpl : public FacetedImpl<KvLmShellData> {
public:
    using FacetedImpl::FacetedImpl;
    int32_t numFaces() const override {
        int32_t count = 0;
        // The comparison adds 1 for a positive size and 0 for a hole, since a hole belongs to the
        // face before it. {4,0,1,2,3,-3,4,5,6} has one face.
        forEachLoop(faceList(node()), [&](int32_t size) { count += size > 0; });
        return count;
    }
    int32_t numEdges() const override {
        int64_t count = 0;
        // A loop has as many edges as corners, and hole loops count too: the list
        // {4,0,1,2,3,-3,4,5,6} gives 4 + 3 = 7. An edge shared by two faces is counted once for
        // each. Indices into the edge attribute lists follow this count.
        forEachLoop(faceList(node()), [&](int32_t size) { count += std::abs(size); });
        return int32_t(count);
    }
    int64_t numTriangles(int64_t* uncounted) const override {
        // `tris` counts triangles of faces without holes; `skipped` counts faces with holes, whose
        // triangle number can't be told from their corner count.
        int64_t tris = 0, skipped = 0;
        // Shortcut for a list made up of triangles: each takes one size entry and three corners,
        // so 12 entries are 3 triangles and no walk is needed.
        if (auto f = faceList(node()); f && K::onlyTriangles(*f)) {
            tris = int64_t(f->size() / 4);
        } else if (f) {
            // Written out instead of using forEachLoop(), because whether a face has holes shows
            // only in the loop that follows it.
            for (size_t i = 0; i < f->size();) {
                const int32_t n = (*f)[i];
                const size_t next = i + size_t(std::abs(n)) + 1;
                // The bound is tested first, since the last face has no following size entry to
                // read.
                const bool holed = next < f->size() && (*f)[next] < 0;
                // Hole loops fall through and add nothing; their face was already put among the
                // skipped ones. A plain face of n corners splits into n - 2 triangles, so a
                // pentagon adds 3, and max() keeps faces of one or two corners from lowering the
                // sum.
                if (n > 0) {
                    if (holed)
                        ++skipped;
                    else
                        tris += std::max(0, n - 2);
                }
                i = next;
            }
        }
        // The second result is optional; callers that don't need the number of skipped faces pass
        // null.
        if (uncounted)
            *uncounted = skipped;
        return tris;
    }
    std::vector<int32_t> getFaceList() const override { return faceListCopy(node()); }
    int32_t setVerticesAndFaces(int32_t nv, const KvGePoint3d* v, int32_t fl,
                                const int32_t* f) override {
        // Drops the whole key range from edge colours to face fill directions, since new points
        // and faces invalidate the edge, face and vertex attributes together.
        return storeVerticesAndFaces(this->serial(), node(), nv, v, fl, f, K::kEdgeColors,
                                     K::kFaceFillDirections);
    }
    LM_ITEMS_IMPL(KvGePoint3d, FaceFillOrigins, K::kFaceFillOrigins, numFaces)
    LM_ITEMS_IMPL(KvGeVector3d, FaceFillDirections, K::kFaceFillDirections, numFaces)
    int32_t getFillPattern(KvLmHatchPatternDef& p) const override {
        Node* n = node();
        // The presence test separates "no pattern set" from a stored pattern that equals the
        // default. Without a pattern `p` is left untouched.
        if (!n || !n->props.find(K::kFillPattern))
            return KvLmResult::kNotFound;
        p = LmConv::Conv<KvLmHatchPatternDef>::get(*n, K::kFillPattern, KvLmHatchPatternDef());
        return KvLmResult::kOk;
    }
    void setFillPattern(const KvLmHatchPatternDef& p) override {
        KvLmWriteCounters::note(this->serial(), "setFillPattern");
        setProp<KvLmHatchPatternDef>(K::kFillPattern, p);
    }
};

// A mesh is a grid of rows x columns points with no face list. Its faces and edges follow from the
// two counts, so setMesh() must store points, rows and columns together.
class MeshImpl : public FacetedImpl<KvLmMeshData> {
public:
    using FacetedImpl::FacetedImpl;
    int32_t numRows() const override { return prop<int32_t>(K::kRows, 0); }
    int32_t numColumns() const override { return prop<int32_t>(K::kColumns, 0); }
    int32_t numFaces() const override {
        // One face per grid cell: 3 rows and 4 columns give 2 * 3 = 6. Fewer than two rows or
        // columns enclose no cell. The 64-bit type keeps the product from overflowing before the
        // result is narrowed.
        const int64_t r = numRows(), c = numColumns();
        return r > 1 && c > 1 ? int32_t((r - 1) * (c - 1)) : 0;
    }
    int32_t numEdges() const override {
        // Edges along the rows plus edges along the columns: for 3 rows and 4 columns that is 3 *
        // 3 + 4 * 2 = 17. A single row of 4 points still has 3 edges although it has no face.
        const int64_t r = numRows(), c = numColumns();
        return r > 0 && c > 0 ? int32_t(r * (c - 1) + c * (r - 1)) : 0;
    }
    int64_t numTriangles(int64_t* uncounted) const override {
        // A grid cell has no holes, so nothing is left uncounted, and each cell counts as two
        // triangles.
        if (uncounted)
            *uncounted = 0;
        return int64_t(numFaces()) * 2;
    }
    int32_t setMesh(int32_t rows, int32_t cols, const KvGePoint3d* v) override {
        KvLmWriteCounters::note(this->serial(), "setMesh");
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        // The product is formed in 64 bits and compared with INT32_MAX before finitePoints()
        // receives the plain int product, so that second multiplication can't overflow. For this
        // the tests must stay in their present order.
        if (rows < 1 || cols < 1 || !v || int64_t(rows) * cols > INT32_MAX ||
            !LmStore::finitePoints(v, rows * cols))
            return KvLmResult::kInvalidInput;
        K::Float3 pts;
        pts.assign(v, size_t(rows) * cols);
        n->props.set(K::kPoints, std::move(pts));
        n->setInt(K::kRows, rows), n->setInt(K::kColumns, cols);
        // Erases the same range of attributes as a shell does: they were indexed by the old grid,
        // and a 3 x 4 grid replaced by a 4 x 3 one has the same 12 points and 17 edges in other
        // places.
        dropItemAttributes(n, K::kEdgeColors, K::kFaceFillDirections);
        n->invalidateExtents();
        return KvLmResult::kOk;
    }
};

class PolylineImpl : public GeometryImpl<KvLmPolylineData> {
public:
    using GeometryImpl::GeometryImpl;
    // Counts through getPoints(), so the number agrees with the list that a caller gets; the list
    // is built for this, so keep the result when it is needed repeatedly.
    int32_t numPoints() const override { return int32_t(getPoints().size()); }
    LM_PROP(std::vector<KvGePoint3d>, getPoints, setPoints, K::kPoints, {})
    LM_PROP(double, getThickness, setThickness, K::kThickness, 0.0)
    LM_PROP(KvGeVector3d, getNormal, setNormal, K::kNormal, KvGeVector3d(0, 0, 1))
};

class PolygonImpl : public GeometryImpl<KvLmPolygonData> {
public:
    using GeometryImpl::GeometryImpl;
    int32_t numPoints() const override { return int32_t(getPoints().size()); }
    LM_PROP(std::vector<KvGePoint3d>, getPoints, setPoints, K::kPoints, {})
    LM_PROP(bool, getUseInverseNormal, setUseInverseNormal, K::kUseInverseNormal, false)
};

class CircleImpl : public GeometryImpl<KvLmCircleData> {
public:
    using GeometryImpl::GeometryImpl;
    // The circle is held as centre, radius and normal. Unset values describe a circle of radius 0
    // at the origin, facing along Z.
    LM_PROP(KvGePoint3d, getCenter, setCenter, K::kCenter, KvGePoint3d())
    LM_PROP(double, getRadius, setRadius, K::kRadius, 0.0)
    LM_PROP(KvGeVector3d, getNormal, setNormal, K::kNormal, KvGeVector3d(0, 0, 1))
    LM_PROP(double, getThickness, setThickness, K::kThickness, 0.0)
};

// An arc and a wedge are both described by three points on the curve plus a thickness. They share
// this code and differ in the interface they implement, so a change here affects both.
template <class I>
class ArcImplT : public GeometryImpl<I> {
public:
    using GeometryImpl<I>::GeometryImpl;
    LM_PROP(KvGePoint3d, getStart, setStart, K::kStart, KvGePoint3d())
    LM_PROP(KvGePoint3d, getMiddle, setMiddle, K::kMiddle, KvGePoint3d())
    LM_PROP(KvGePoint3d, getEnd, setEnd, K::kEnd, KvGePoint3d())
    LM_PROP(double, getThickness, setThickness, K::kThickness, 0.0)
};
using ArcImpl = ArcImplT<KvLmCircleArcData>;
using WedgeImpl = ArcImplT<KvLmCircleWedgeData>;

// The ends of the two axes are kept as points and not as vectors, so moving the centre alone
// leaves them where they are and changes the shape. The template serves the full ellipse and is
// the base of the elliptic arc.
template <class I>
class EllipseImplT : public GeometryImpl<I> {
public:
    using GeometryImpl<I>::GeometryImpl;
    LM_PROP(KvGePoint3d, getCenter, setCenter, K::kCenter, KvGePoint3d())
    LM_PROP(KvGePoint3d, getMajorPoint, setMajorPoint, K::kMajor, KvGePoint3d())
    LM_PROP(KvGePoint3d, getMinorPoint, setMinorPoint, K::kMinor, KvGePoint3d())
    LM_PROP(double, getThickness, setThickness, K::kThickness, 0.0)
};
using EllipseImpl = EllipseImplT<KvLmEllipseData>;
class EllipticArcImpl : public EllipseImplT<KvLmEllipticArcData> {
public:
    using EllipseImplT::EllipseImplT;
    // The default interval runs from 0 to 2 * pi, so an arc whose parameters were not set covers
    // the whole ellipse.
    LM_PROP(double, getStartParam, setStartParam, K::kStartParam, 0.0)
    LM_PROP(double, getEndParam, setEndParam, K::kEndParam, 6.283185307179586)
};

class TextImpl : public GeometryImpl<KvLmTextData> {
public:
    using GeometryImpl::GeometryImpl;
    // Size and width factor fall back to 1.0, so text without stored values still has an extent;
    // the other numeric settings fall back to 0.
    LM_PROP(KvString, getString, setString, K::kText, KvString())
    LM_PROP(KvGePoint3d, getPosition, setPosition, K::kPosition, KvGePoint3d())
    LM_PROP(KvGeVector3d, getNormal, setNormal, K::kNormal, KvGeVector3d(0, 0, 1))
    LM_PROP(int32_t, getAlignmentMode, setAlignmentMode, K::kAlignmentMode, 0)
    LM_PROP(double, getRotation, setRotation, K::kRotation, 0.0)
    LM_PROP(KvGePoint3d, getAlignmentPoint, setAlignmentPoint, K::kAlignmentPoint, KvGePoint3d())
    LM_PROP(double, getSize, setSize, K::kSize, 1.0)
    LM_PROP(double, getWidthFactor, setWidthFactor, K::kWidthFactor, 1.0)
    LM_PROP(bool, getNonRotatable, setNonRotatable, K::kNonRotatable, false)
    LM_PROP(int32_t, getUnderlined, setUnderlined, K::kUnderlined, 0)
    LM_PROP(int32_t, getOverlined, setOverlined, K::kOverlined, 0)
    LM_PROP(int32_t, getStriked, setStriked, K::kStriked, 0)
    LM_PROP(KvLmTextStyleDef, getTextStyleDef, setTextStyleDef, K::kTextStyle, KvLmTextStyleDef())
};

class SphereImpl : public GeometryImpl<KvLmSphereData> {
public:
    using GeometryImpl::GeometryImpl;
    LM_PROP(KvGePoint3d, getCenter, setCenter, K::kCenter, KvGePoint3d())
    LM_PROP(double, getRadius, setRadius, K::kRadius, 0.0)
    void getBasis(KvGeVector3d& axis, KvGeVector3d& meridian) const override {
        // Axis and meridian are read and written as a pair through sphereBasis(), in that field
        // order.
        getProps(sphereBasis(), axis, meridian);
    }
    void setBasis(const KvGeVector3d& axis, const KvGeVector3d& meridian) override {
        setProps("setBasis", sphereBasis(), axis, meridian);
    }
};

class CylinderImpl : public GeometryImpl<KvLmCylinderData> {
public:
    using GeometryImpl::GeometryImpl;
    // Points and radii are two separate properties with separate setters, so a caller that changes
    // the number of points has to set the radii as well.
    LM_PROP(std::vector<KvGePoint3d>, getPoints, setPoints, K::kPoints, {})
    LM_PROP(std::vector<double>, getRadii, setRadii, K::kRadii, {})
    LM_PROP(int32_t, getCaps, setCaps, K::kCaps, 0)
};

class InsertDataImpl : public GeometryImpl<KvLmInsertData> {
public:
    using GeometryImpl::GeometryImpl;
    // An insert holds just the id of its block; the geometry of the block is not copied into it.
    LM_PROP(KvLmBlockId, getBlock, setBlock, K::kInsertBlock, KvLmBlockId())
};

// The curve's degree, points, weights and knots depend on one another in number. setNurbs() is
// where that relation is checked; the smaller setters below keep the list lengths unchanged, so
// the relation holds after them.
class NurbsImpl : public GeometryImpl<KvLmNurbsData> {
public:
    using GeometryImpl::GeometryImpl;
    int32_t getDegree() const override { return prop<int32_t>(K::kDegree, 0); }
    std::vector<KvGePoint3d> getControlPoints() const override {
        return prop<std::vector<KvGePoint3d>>(K::kPoints);
    }
    std::vector<double> getWeights() const override {
        return prop<std::vector<double>>(K::kWeights);
    }
    std::vector<double> getKnots() const override { return prop<std::vector<double>>(K::kKnots); }
    double getStartParam() const override { return prop<double>(K::kStartParam, 0.0); }
    double getEndParam() const override { return prop<double>(K::kEndParam, 1.0); }
    int32_t setNurbs(int32_t degree, const std::vector<KvGePoint3d>& pts,
                     const std::vector<double>& w, const std::vector<double>& k, double s,
                     double e) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        // A curve needs one knot for each point plus degree + 1 more: 4 points of degree 3 need 8
        // knots. Weights are optional, but when given there must be one per point.
        if (degree < 1 || pts.empty() || k.size() != pts.size() + size_t(degree) + 1 ||
            (!w.empty() && w.size() != pts.size()))
            return KvLmResult::kInvalidInput;
        // Counted when the curve is written (a refused curve writes nothing).
        KvLmWriteCounters::note(this->serial(), "setNurbs");
        n->setInt(K::kDegree, degree);
        // From here on nothing is refused, so points, weights, knots and interval are replaced
        // together and a caller can't meet a mix of two curves through an early return.
        LmConv::setPoints(*n, K::kPoints, pts.data(), pts.size());
        n->props.set(K::kWeights, w);
        n->props.set(K::kKnots, k);
        n->setDouble(K::kStartParam, s), n->setDouble(K::kEndParam, e);
        // The bounds follow from the points just replaced, so the stored extents no longer hold.
        n->invalidateExtents();
        return KvLmResult::kOk;
    }
    void setInterval(double s, double e) override {
        setProps("setInterval", nurbsInterval(), s, e);
    }
    int32_t setWeightAt(int32_t i, double v) override {
        KvLmWriteCounters::note(this->serial(), "setWeightAt");
        // On a curve stored without weights the list is empty, so an index is refused as out of
        // range; weights have to be introduced through setNurbs().
        return setAt(K::kWeights, i, v);
    }
    int32_t setKnotAt(int32_t i, double v) override {
        KvLmWriteCounters::note(this->serial(), "setKnotAt");
        return setAt(K::kKnots, i, v);
    }
    int32_t setControlPoints(const std::vector<KvGePoint3d>& p) override {
        KvLmWriteCounters::note(this->serial(), "setControlPoints");
        // Replaces the leading points and keeps the rest: with 5 points stored and 2 given, points
        // 0 and 1 change and 2 to 4 stay. A longer list is refused, because additional points
        // would no longer fit the number of knots and weights.
        std::vector<KvGePoint3d> all = getControlPoints();
        if (p.size() > all.size())
            return KvLmResult::kIndexOutOfRange;
        std::copy(p.begin(), p.end(), all.begin());
        setProp<std::vector<KvGePoint3d>>(K::kPoints, all);
        return KvLmResult::kOk;
    }
    LM_PROP(double, getThickness, setThickness, K::kThickness, 0.0)

private:
    // Overwrites one element in place, for weights and knots alike. A missing node, a missing list
    // and a bad index share the result kIndexOutOfRange. The negative test must come before the
    // cast to size_t.
    int32_t setAt(uint16_t key, int32_t i, double v) {
        Node* n = node();
        auto list = n ? n->edit<std::vector<double>>(key) : nullptr;
        if (!list || i < 0 || size_t(i) >= list->size())
            return KvLmResult::kIndexOutOfRange;
        (*list)[size_t(i)] = v;
        return KvLmResult::kOk;
    }
};

class RasterImageDataImpl : public GeometryImpl<KvLmRasterImageData> {
public:
    using GeometryImpl::GeometryImpl;
    void getOrientation(KvGePoint3d& o, KvGeVector3d& u, KvGeVector3d& v) const override {
        // Origin, U and V are handled as one group, in the field order of imageOrientation().
        getProps(imageOrientation(), o, u, v);
    }
    void setOrientation(const KvGePoint3d& o, const KvGeVector3d& u,
                        const KvGeVector3d& v) override {
        setProps("setOrientation", imageOrientation(), o, u, v);
    }
    LM_PROP(KvLmRasterImageId, getImage, setImage, K::kImage, KvLmRasterImageId())
    KvGeVector2d getImageSize() const override {
        // The size belongs to the image object, not to this geometry, so it is looked up through
        // the stored id at each call. An id that leads to no raster image gives a size of (0, 0).
        const Node* img = LmStore::findNode(getImage().serial(), Kind::kRasterImage);
        return img ? LmConv::Conv<KvGeVector2d>::get(*img, K::kImageSize, KvGeVector2d(0, 0))
                   : KvGeVector2d(0, 0);
    }
    // Brightness and contrast fall back to 50 and fade to 0.
    LM_PROP(uint8_t, getBrightness, setBrightness, K::kBrightness, 50)
    LM_PROP(uint8_t, getContrast, setContrast, K::kContrast, 50)
    LM_PROP(uint8_t, getFade, setFade, K::kFade, 0)
    LM_PROP(bool, getClipInverted, setClipInverted, K::kClipInverted, false)
    bool isClipped() const override { return !getClipBoundary().empty(); }
    // This boundary also decides isClipped(): there is no separate flag, so storing an empty
    // boundary turns clipping off.
    LM_PROP(std::vector<KvGePoint2d>, getClipBoundary, setClipBoundary, K::kClipBoundary, {})
};

class InfiniteLineImpl : public GeometryImpl<KvLmInfiniteLineData> {
public:
    using GeometryImpl::GeometryImpl;
    // The two default points differ, (0,0,0) and (1,0,0), so a line without stored points still
    // has a direction along X.
    LM_PROP(KvGePoint3d, getFirstPoint, setFirstPoint, K::kFirstPoint, KvGePoint3d())
    LM_PROP(KvGePoint3d, getSecondPoint, setSecondPoint, K::kSecondPoint, KvGePoint3d(1, 0, 0))
    LM_PROP(int32_t, getLineType, setLineType, K::kLineType, 1)
};

// Common code of both point cloud kinds. Points, colours and normals are parallel lists, item i of
// each belonging to point i; setPoints() discards the other two, and setPerPoint() rebuilds them
// when their length doesn't match.
template <class I>
class PointCloudImplT : public GeometryImpl<I> {
public:
    using GeometryImpl<I>::GeometryImpl;
    using GeometryImpl<I>::node;
    // Direct access to the stored points without a copy, for the counting and slicing below. Null
    // when there is no node or no point list.
    const K::Float3* pts() const {
        Node* n = node();
        return n ? n->get<K::Float3>(K::kPoints) : nullptr;
    }
    int32_t numPoints() const override {
        auto f = pts();
        // The count is held down to INT32_MAX so that the cast to the signed result can't turn
        // negative.
        return f ? int32_t(std::min<size_t>(f->count(), INT32_MAX)) : 0;
    }
    LM_PROP(int32_t, getPointSize, setPointSize, K::kPointSize, 1)
    LM_PROP(bool, getSpatialTreeFlag, setSpatialTreeFlag, K::kSpatialTree, false)
    std::vector<KvGePoint3d> getPoints(int32_t first, int32_t count) const override {
        auto f = pts();
        if (!f)
            return {};
        // Calls slice() directly, so a negative first gives an empty list here, whereas the
        // per-item getters of the faceted kinds read from the start. A negative count means up to
        // the end.
        return slice<KvGePoint3d>(f->count(), first, count, [&](size_t i) { return f->at(i); });
    }
    int32_t setPoints(int32_t n, const KvGePoint3d* p) override {
        KvLmWriteCounters::note(this->serial(), "setPoints");
        Node* node_ = node();
        if (!node_)
            return KvLmResult::kNullInterface;
        // A null pointer is accepted together with n equal to 0, which empties the cloud.
        if (n < 0 || (n && !p) || !LmStore::finitePoints(p, n))
            return KvLmResult::kInvalidInput;
        K::Float3 f;
        f.assign(p, size_t(n));
        node_->props.set(K::kPoints, std::move(f));
        // Colours and normals describe the old points by position. They must go even when the new
        // cloud has the same number of points, since the size test in editSized() would then keep
        // them.
        node_->props.erase(K::kPointColors);
        node_->props.erase(K::kPointNormals);
        node_->invalidateExtents();
        return KvLmResult::kOk;
    }
    bool hasColors() const override { return hasItems(node(), K::kPointColors); }
    std::vector<uint32_t> getColors(int32_t first, int32_t count) const override {
        Node* n = node();
        auto c = n ? n->get<std::vector<int32_t>>(K::kPointColors) : nullptr;
        if (!c)
            return {};
        // Colours are stored as signed integers and returned as unsigned ones. The cast keeps the
        // bits.
        return slice<uint32_t>(c->size(), first, count,
                               [&](size_t i) { return uint32_t((*c)[i]); });
    }
    int32_t getPointColor(int32_t index, uint32_t& color) const override {
        // getColors() returns an empty list for an index past the end, and itemAt() turns that
        // into kIndexOutOfRange.
        return itemAt(getColors(index, 1), index, color);
    }
    int32_t setColors(const std::vector<int32_t>& idx,
                      const std::vector<uint32_t>& colors) override {
        // Points whose colour is not named start as 0xBFBFBF when the list is made afresh. The
        // stored value keeps the low 24 bits: 0xFF102030 becomes 0x102030.
        return setPerPoint<std::vector<int32_t>>(
            "setColors", K::kPointColors, idx, colors,
            [](size_t total) { return std::vector<int32_t>(total, 0xBFBFBF); },
            [](std::vector<int32_t>& c, size_t i, uint32_t v) { c[i] = int32_t(v & 0xFFFFFF); });
    }
    bool hasNormals() const override { return hasItems(node(), K::kPointNormals); }
    std::vector<KvGeVector3d> getNormals(int32_t first, int32_t count) const override {
        Node* n = node();
        auto f = n ? n->get<K::Float3>(K::kPointNormals) : nullptr;
        if (!f)
            return {};
        return slice<KvGeVector3d>(f->count(), first, count,
                                   [&](size_t i) { return f->at(i).asVector(); });
    }
    int32_t setNormals(const std::vector<int32_t>& idx,
                       const std::vector<KvGeVector3d>& normals) override {
        // A fresh list holds three zero floats per point, so points that aren't named read back a
        // zero-length normal.
        return setPerPoint<K::Float3>(
            "setNormals", K::kPointNormals, idx, normals,
            [](size_t total) {
                K::Float3 fresh;
                fresh.xyz.assign(total * 3, 0.0f);
                return fresh;
            },
            [](K::Float3& f, size_t i, const KvGeVector3d& v) {
                f.set(i, KvGePoint3d(v.x, v.y, v.z));
            });
    }

private:
    /// Writes values by index into a list of one item per point, counted as one write of
    /// `setter`; the list is made afresh by `fresh(points)` when it does not match the points.
    template <class List, class T, class Fresh, class Put>
    int32_t setPerPoint(const char* setter, uint16_t key, const std::vector<int32_t>& idx,
                        const std::vector<T>& values, Fresh fresh, Put put) {
        KvLmWriteCounters::note(this->serial(), setter);
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        // The total comes from the points and not from the list being written, so indices are
        // checked against the present cloud even when the old list is out of step.
        const int32_t total = numPoints();
        if (const int32_t r = checkIndexed(idx, values, total); r != KvLmResult::kOk)
            return r;
        // `fresh` is called only if the list is missing or of the wrong length; otherwise the
        // values of points not named in `idx` are kept.
        List* list = editSized<List>(n, key, size_t(total), [&] { return fresh(size_t(total)); });
        for (size_t k = 0; k < idx.size(); ++k)
            put(*list, size_t(idx[k]), values[k]);
        return KvLmResult::kOk;
    }
};

using PointCloudImpl = PointCloudImplT<KvLmPointCloudData>;

class RcsPointCloudImpl : public PointCloudImplT<KvLmRcsPointCloudData> {
public:
    using PointCloudImplT::PointCloudImplT;
    KvString getRcsFileName() const override { return prop<KvString>(K::kRcsFileName); }
    void extents(KvGePoint3d& minPoint, KvGePoint3d& maxPoint) const override {
        // Starts from a default-constructed box, which supplies both corners when there is no node
        // to ask.
        KvGeExtents3d e;
        if (Node* n = node())
            LmScene::geometryExtents(n, e);
        minPoint = e.minPoint(), maxPoint = e.maxPoint();
    }
    // No level of detail is applied: the whole cloud counts as drawn, and as a single voxel when
    // it has at least one point.
    int64_t getDrawnPoints() const override { return numPoints(); }
    int64_t getVisibleVoxels() const override { return numPoints() > 0 ? 1 : 0; }
};

class GridImpl : public GeometryImpl<KvLmGridData> {
public:
    using GeometryImpl::GeometryImpl;
    LM_PROP(KvGePoint3d, getOrigin, setOrigin, K::kOrigin, KvGePoint3d())
    LM_PROP(KvGePoint3d, getFirstPoint, setFirstPoint, K::kFirstPoint, KvGePoint3d(1, 0, 0))
    LM_PROP(KvGePoint3d, getSecondPoint, setSecondPoint, K::kSecondPoint, KvGePoint3d(0, 1, 0))
    LM_PROP(int32_t, getFirstCount, setFirstCount, K::kFirstCount, 10)
    LM_PROP(int32_t, getSecondCount, setSecondCount, K::kSecondCount, 10)
    LM_PROP(int32_t, getGridType, setGridType, K::kGridType, 0)
    void setParameters(const KvGePoint3d& origin, const KvGePoint3d& first,
                       const KvGePoint3d& second, int32_t firstCount, int32_t secondCount,
                       int32_t type) override {
        KvLmWriteCounters::note(this->serial(), "setParameters");
        // Passes through the single setters, so the six values land in the same properties that
        // the individual getters read.
        setOrigin(origin);
        setFirstPoint(first);
        setSecondPoint(second);
        setFirstCount(firstCount);
        setSecondCount(secondCount);
        setGridType(type);
    }
    void getMinor(bool& on, KvLmColorDef& c, int32_t& x, int32_t& y) const override {
        getProps(minorGrid(), on, c, x, y);
    }
    void setMinor(bool on, const KvLmColorDef& c, int32_t x, int32_t y) override {
        setProps("setMinor", minorGrid(), on, c, x, y);
    }
    LM_PROP(int32_t, getGridStyle, setGridStyle, K::kGridStyle, 0)
    LM_PROP(uint8_t, getCrossSize, setCrossSize, K::kCrossSize, 0)
    LM_PROP(double, getMinCellArea, setMinCellArea, K::kMinCellArea, 0.0)
    LM_PROP(int32_t, getFlags, setFlags, K::kGridFlags, 0)
    double getStep() const override {
        // The step is the length of the first axis as getAxes() settles it, fallback included.
        // With origin (1,1,0) and first point (4,5,0) the axis is (3,4,0) and the step 5.
        KvGeVector3d a, b;
        getAxes(a, b);
        return a.length();
    }
    void getAxes(KvGeVector3d& a, KvGeVector3d& b) const override {
        // The stored points are absolute positions, so the axes are their offsets from the origin.
        const KvGePoint3d o = getOrigin();
        a = getFirstPoint() - o;
        b = getSecondPoint() - o;
        // Both axes must have a length to be used. If one is zero both are replaced below, so the
        // result never mixes a stored axis with a computed one.
        if (!a.isZeroLength() && !b.isZeroLength())
            return;
        const Node* n = node();
        double step = n ? n->getDouble(K::kGridStep, 0.0) : 0.0;
        // Written as a negated comparison so that a NaN step is replaced along with zero and
        // negative ones. A stored positive step takes precedence over the automatic one, which
        // needs the node's database.
        if (!(step > 0.0) && n)
            step = LmScene::automaticGridStep(n->database(), getFirstCount());
        // The replacement axes are square and lie along X and Y, whatever direction the one usable
        // axis had.
        a = KvGeVector3d(step, 0, 0);
        b = KvGeVector3d(0, step, 0);
    }
};

class ColoredShapeImpl : public GeometryImpl<KvLmColoredShapeData> {
public:
    using GeometryImpl::GeometryImpl;
    int32_t numVertices() const override { return pointCount(node()); }
    std::vector<KvGePoint3d> getVertices() const override {
        return prop<std::vector<KvGePoint3d>>(K::kPoints);
    }
    std::vector<int32_t> getFaceList() const override { return faceListCopy(node()); }
    int32_t setVerticesAndFaces(int32_t nv, const KvGePoint3d* v, int32_t fl,
                                const int32_t* f) override {
        // First and last key are the same, so the vertex colours are the one attribute dropped;
        // unlike a shell, this kind has no setters for edge or face attributes.
        return storeVerticesAndFaces(this->serial(), node(), nv, v, fl, f, K::kVertexColors,
                                     K::kVertexColors);
    }
    LM_PROP(std::vector<KvLmRGBColorDef>, getVertexColors, setVertexColors, K::kVertexColors, {})
};

class BoxImpl : public GeometryImpl<KvLmBoxData> {
public:
    using GeometryImpl::GeometryImpl;
    // A box is held by its centre, three sizes and two directions. The defaults describe a unit
    // cube at the origin with its base normal along Z and its length along X.
    LM_PROP(KvGePoint3d, getCenter, setCenter, K::kCenter, KvGePoint3d())
    LM_PROP(double, getLength, setLength, K::kLength, 1.0)
    LM_PROP(double, getWidth, setWidth, K::kWidth, 1.0)
    LM_PROP(double, getHeight, setHeight, K::kHeight, 1.0)
    LM_PROP(KvGeVector3d, getBaseNormal, setBaseNormal, K::kBaseNormal, KvGeVector3d(0, 0, 1))
    LM_PROP(KvGeVector3d, getLengthDirection, setLengthDirection, K::kLengthDirection,
            KvGeVector3d(1, 0, 0))
};

class BrepImpl : public GeometryImpl<KvLmBrepData> {
public:
    using GeometryImpl::GeometryImpl;
    LM_PROP(double, getFacetResolution, setFacetResolution, K::kFacetResolution, 0.0)
    LM_PROP(bool, getCaching, setCaching, K::kCaching, false)
    int32_t getCacheStatistic(int32_t, uint64_t& count) const override {
        // The count is set before the result is chosen, so it is defined on failure too. It stays
        // 0 whichever statistic is asked for; the result tells just whether caching is switched
        // on.
        count = 0;
        return getCaching() ? KvLmResult::kOk : KvLmResult::kNoCache;
    }
};

// The full points and faces are stored once, and the level of detail affects the reported counts
// by way of scaled(). The lists themselves are not thinned out when the level changes.
class ProgressiveMeshImpl : public GeometryImpl<KvLmProgressiveMeshData> {
public:
    using GeometryImpl::GeometryImpl;
    int32_t numVertices() const override { return scaled(pointCount(node())); }
    int32_t numFaces() const override {
        int32_t faces = 0;
        // Counts each loop, holes included, which differs from ShellImpl::numFaces().
        forEachLoop(faceList(node()), [&](int32_t) { ++faces; });
        return scaled(faces);
    }
    uint32_t numLODs() const override { return prop<uint32_t>(K::kNumLODs, 1); }
    // Without a stored level the highest one applies, and scaled() then returns the full counts.
    uint32_t getLOD() const override { return prop<uint32_t>(K::kLOD, numLODs()); }
    int32_t setLOD(uint32_t lod) override {
        // Levels 0 to numLODs() are accepted, both ends included. The test precedes the write
        // note, so a refused level is not counted as a write.
        if (lod > numLODs())
            return KvLmResult::kIndexOutOfRange;
        KvLmWriteCounters::note(this->serial(), "setLOD");
        setProp<uint32_t>(K::kLOD, lod);
        return KvLmResult::kOk;
    }
    LM_PROP(bool, getIgnoreFaceNormals, setIgnoreFaceNormals, K::kIgnoreFaceNormals, false)
    bool isGenerated() const override { return numLODs() > 0; }
    LM_PROP(int32_t, getAutoLODMode, setAutoLODMode, K::kAutoLODMode, 0)
    void getPixelThreshold(double& lo, double& hi) const override {
        getProps(pixelThreshold(), lo, hi);
    }
    void setPixelThreshold(double lo, double hi) override {
        setProps("setPixelThreshold", pixelThreshold(), lo, hi);
    }

private:
    int32_t scaled(int32_t full) const {
        // Takes the share LOD / n of the full count, rounded down: 1000 vertices at level 3 of 4
        // give 750, and 10 at level 1 of 4 give 2. The product is formed in 64 bits to avoid
        // overflow, and n = 0 returns the full count instead of dividing by zero.
        const uint32_t n = numLODs();
        return n ? int32_t(int64_t(full) * getLOD() / n) : full;
    }
};

/// Geometry kinds without their own data (sub-entities) use the common interface.
using PlainGeometryImpl = GeometryImpl<KvLmGeometryData>;

template <class C, class I>
KvLmGeometryDataPtr g(const Node* n, int32_t mode) {
    return KvLmGeometryDataPtr(make<C, I>(n, mode));
}

} // namespace

// Picks the implementation class by the node's sub-kind. The node is dereferenced at once, so `n`
// must not be null; `mode` is passed on unread.
KvLmGeometryDataPtr openGeometry(const Node* n, int32_t mode) {
    // Each case pairs a class with the interface it derives from. A new geometry kind with its own
    // data needs a case here, or it opens with the common interface alone.
    switch (n->subKind) {
    case kPolyline:
        return g<PolylineImpl, KvLmPolylineData>(n, mode);
    case kCircle:
        return g<CircleImpl, KvLmCircleData>(n, mode);
    case kCircleWedge:
        return g<WedgeImpl, KvLmCircleWedgeData>(n, mode);
    case kCircularArc:
        return g<ArcImpl, KvLmCircleArcData>(n, mode);
    case kEllipse:
        return g<EllipseImpl, KvLmEllipseData>(n, mode);
    case kEllipticArc:
        return g<EllipticArcImpl, KvLmEllipticArcData>(n, mode);
    case kPolygon:
        return g<PolygonImpl, KvLmPolygonData>(n, mode);
    case kText:
        return g<TextImpl, KvLmTextData>(n, mode);
    case kShell:
        return g<ShellImpl, KvLmShellData>(n, mode);
    case kSphere:
        return g<SphereImpl, KvLmSphereData>(n, mode);
    case kCylinder:
        return g<CylinderImpl, KvLmCylinderData>(n, mode);
    case kSubInsert:
        return g<InsertDataImpl, KvLmInsertData>(n, mode);
    case kNurbs:
        return g<NurbsImpl, KvLmNurbsData>(n, mode);
    case kRasterImage:
        return g<RasterImageDataImpl, KvLmRasterImageData>(n, mode);
    case kInfiniteLine:
        return g<InfiniteLineImpl, KvLmInfiniteLineData>(n, mode);
    case kMesh:
        return g<MeshImpl, KvLmMeshData>(n, mode);
    case kPointCloud:
        return g<PointCloudImpl, KvLmPointCloudData>(n, mode);
    case kGrid:
        return g<GridImpl, KvLmGridData>(n, mode);
    case kColoredShape:
        return g<ColoredShapeImpl, KvLmColoredShapeData>(n, mode);
    case kBox:
        return g<BoxImpl, KvLmBoxData>(n, mode);
    case kBrep:
        return g<BrepImpl, KvLmBrepData>(n, mode);
    case kRcsPointCloud:
        return g<RcsPointCloudImpl, KvLmRcsPointCloudData>(n, mode);
    case kProgressiveMesh:
        return g<ProgressiveMeshImpl, KvLmProgressiveMeshData>(n, mode);
    // Sub-kinds not listed above still open: extents, snapping and the shared display properties
    // work, and getType() returns the node's real sub-kind.
    default:
        return make<PlainGeometryImpl, KvLmGeometryData>(n, mode);
    }
}

} // namespace LmImpl
