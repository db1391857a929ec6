// Templates behind every opened interface: the object's serial, its node looked up per call,
// the common operations and the per-part attributes.
#pragma once

#include "LmConv.h"
#include "LmStore.h"
#include "LmTally.h"

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmObject.h>
#include <LM_Orrery/KvLmWriteCounters.h>

#include <BK_Root/KvRxObjectImpl.h>

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <utility>

namespace LmImpl {

using LmStore::Kind;
using LmStore::Node;

/// One stored property of a group that an interface getter reads and its setter writes
/// together: the key and the value read while it is unset.
template <class T>
struct PropField {
    uint16_t key;
    T def = T();
};

/// The ids of the children of `n` of one kind, in their order; none for a null node.
template <class IdT>
KvLmIdIterator<IdT> childIds(const Node* n, Kind kind) {
    std::vector<IdT> ids;
    if (n)
        for (const LmStore::NodePtr& c : n->children)
            if (c->kind == kind)
                ids.push_back(IdT::fromSerial(c->serial));
    return KvLmIdIterator<IdT>(std::move(ids));
}

// Groups of display properties that one getter reads and one setter writes.
inline auto shownNormals() {
    return std::tuple{PropField<bool>{LmStore::kShowNormals, false},
                      PropField<double>{LmStore::kNormalsLength, 1.0},
                      PropField<KvLmRGBColorDef>{LmStore::kNormalsColor}};
}
inline auto shownSharpEdges() {
    return std::tuple{PropField<bool>{LmStore::kShowSharpEdges, false},
                      PropField<uint8_t>{LmStore::kSharpEdgesWeight, 1},
                      PropField<KvLmRGBColorDef>{LmStore::kSharpEdgesColor}};
}

/// Every interface implementation: holds the serial; node() is null once the object is gone.
template <class I>
class ObjectImpl : public I {
public:
    using Interface = I;
    ObjectImpl(uint64_t serial, Kind kind, int32_t mode)
        : m_serial(serial)
        , m_kind(kind)
        , m_mode(mode) {}

    Node* node() const { return LmStore::findNode(m_serial, m_kind); }
    uint64_t serial() const { return m_serial; }

    KvLmLinkId linkId() const override { return KvLmDatabaseId::fromSerial(m_serial); }
    bool isAlive() const override { return node() != nullptr; }
    int32_t openMode() const override { return m_mode; }
    KvLmDatabaseId getDatabaseId() const override {
        Node* n = node();
        Node* db = n ? n->database() : nullptr;
        return KvLmDatabaseId::fromSerial(db ? db->serial : 0);
    }
    KvString getName() const override {
        Node* n = node();
        return n ? n->name : KvString();
    }
    int32_t setName(const KvString& name) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        LmTally::changed(n);
        n->name = name;
        return KvLmResult::kOk;
    }
    KvLmUserDataPtr getUserData(const KvLmRegAppId& app) const override {
        if (Node* n = node())
            for (const LmStore::UserDataEntry& e : n->userData)
                if (e.regApp == app.serial())
                    return e.data;
        return KvLmUserDataPtr();
    }
    int32_t appendUserData(const KvLmUserData* data, const KvLmRegAppId& app) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        if (!data || !LmStore::findNode(app.serial(), Kind::kRegApp))
            return KvLmResult::kInvalidInput;
        KvLmUserDataPtr copy(data->clone());
        LmTally::changed(n);
        for (LmStore::UserDataEntry& e : n->userData)
            if (e.regApp == app.serial()) {
                e.data = copy;
                return KvLmResult::kOk;
            }
        n->userData.push_back({app.serial(), copy});
        return KvLmResult::kOk;
    }
    int32_t removeUserData(const KvLmRegAppId& app) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        for (auto it = n->userData.begin(); it != n->userData.end(); ++it)
            if (it->regApp == app.serial()) {
                LmTally::changed(n);
                n->userData.erase(it);
                return KvLmResult::kOk;
            }
        return KvLmResult::kNotFound;
    }
    bool getNeedSaveInFile() const override { return prop<bool>(LmStore::kNeedSave, true); }
    int32_t setNeedSaveInFile(const bool& v) override {
        KvLmWriteCounters::note(m_serial, "setNeedSaveInFile");
        return setProp<bool>(LmStore::kNeedSave, v);
    }

protected:
    /// Removes the child `serial`: kOk, kNullInterface when the object is gone, kNotFound when it
    /// has no such child.
    int32_t removeChildNode(uint64_t serial) {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        return LmStore::removeChild(n, serial) ? KvLmResult::kOk : KvLmResult::kNotFound;
    }
    /// Removes every child of one kind; nothing when the object is gone.
    void removeChildNodes(Kind kind) {
        if (Node* n = node())
            LmStore::removeChildren(n, kind);
    }
    /// A clipping distance stored as {on, distance}: off at 0 while unset.
    void clip(uint16_t key, bool& on, double& d) const {
        auto v = prop<std::vector<double>>(key);
        on = v.size() == 2 && v[0] != 0.0;
        d = v.size() == 2 ? v[1] : 0.0;
    }
    int32_t setClip(uint16_t key, bool on, double d) {
        return setProp<std::vector<double>>(key, {on ? 1.0 : 0.0, d});
    }
    template <class T>
    T prop(uint16_t key, const T& def = T()) const {
        Node* n = node();
        return n ? LmConv::Conv<T>::get(*n, key, def) : def;
    }
    /// Stores a value: 0, or 12 when the object is gone.
    template <class T>
    int32_t setProp(uint16_t key, const T& v) {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        LmConv::Conv<T>::set(*n, key, v);
        n->invalidateExtents();
        return KvLmResult::kOk;
    }
    /// Stores a switch that no extents or bounds depend on (how the object is selected): what
    /// is kept of the geometry under it stays. 0, or 12 when the object is gone.
    template <class T>
    int32_t setSwitchProp(uint16_t key, const T& v) {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        LmConv::Conv<T>::set(*n, key, v);
        return KvLmResult::kOk;
    }
    /// Reads a group of properties into a getter's outputs, field by field.
    template <class... T>
    void getProps(const std::tuple<PropField<T>...>& fields, T&... out) const {
        std::apply([&](const PropField<T>&... f) { ((out = prop<T>(f.key, f.def)), ...); }, fields);
    }
    /// Stores a setter's values into a group of properties, counted as one write of `setter`.
    template <class... T>
    void setProps(const char* setter, const std::tuple<PropField<T>...>& fields,
                  const std::type_identity_t<T>&... v) {
        KvLmWriteCounters::note(m_serial, setter);
        std::apply([&](const PropField<T>&... f) { (setProp<T>(f.key, v), ...); }, fields);
    }

    uint64_t m_serial;
    Kind m_kind;
    int32_t m_mode;
};

/// An object whose interface answers its own id, of the id type that its getId returns.
template <class I>
class IdentifiedImpl : public ObjectImpl<I> {
public:
    using ObjectImpl<I>::ObjectImpl;
    using Id = decltype(std::declval<const I&>().getId());
    Id getId() const override { return Id::fromSerial(this->m_serial); }
};

/// Getter and setter of one stored property.
#define LM_PROP(Type, Getter, Setter, Key, Def)                                                    \
    Type Getter() const override {                                                                 \
        return this->template prop<Type>(Key, Def);                                                \
    }                                                                                              \
    int32_t Setter(const Type& v) override {                                                       \
        KvLmWriteCounters::note(this->serial(), #Setter);                                          \
        return this->template setProp<Type>(Key, v);                                               \
    }

/// Index of a part bit (polylines, edges, faces, vertices, text), -1 for none.
int partIndex(int32_t parts);

/// Getter and setter of one per-part attribute.
#define LM_PART_PROP(Type, Getter, Setter, Key, Def)                                               \
    Type Getter(int32_t parts) const override {                                                    \
        return this->template partGet<Type>(Key, parts, Def);                                      \
    }                                                                                              \
    void Setter(const Type& v, int32_t parts) override {                                           \
        KvLmWriteCounters::note(this->serial(), #Setter);                                          \
        this->partSet(Key, parts, v);                                                              \
    }

/// Per-part attributes over keys base + part index.
template <class I>
class AttributedImpl : public ObjectImpl<I> {
public:
    using ObjectImpl<I>::ObjectImpl;

    template <class T>
    T partGet(uint16_t base, int32_t parts, const T& def) const {
        Node* n = this->node();
        if (!n)
            return def;
        if (parts & KvLm::kAll) {
            // Mostly no part has a value of its own: then every part reads the default.
            const auto& items = n->props.items();
            auto at = std::lower_bound(items.begin(), items.end(), base,
                                       [](const auto& item, uint16_t k) { return item.first < k; });
            if (at == items.end() || at->first >= uint16_t(base + 5))
                return def;
            T first = LmConv::Conv<T>::get(*n, base, def);
            for (int i = 1; i < 5; ++i)
                if (!(LmConv::Conv<T>::get(*n, uint16_t(base + i), def) == first))
                    return def;
            return first;
        }
        const int i = partIndex(parts);
        return i < 0 ? def : LmConv::Conv<T>::get(*n, uint16_t(base + i), def);
    }
    template <class T>
    void partSet(uint16_t base, int32_t parts, const T& v) {
        Node* n = this->node();
        if (!n)
            return;
        for (int i = 0; i < 5; ++i)
            if ((parts & KvLm::kAll) || (parts & (2 << i)))
                LmConv::Conv<T>::set(*n, uint16_t(base + i), v);
    }

    LM_PART_PROP(KvLmColorDef, getColor, setColor, LmStore::kColor, KvLmColorDef())
    LM_PART_PROP(KvLmLineWeightDef, getLineWeight, setLineWeight, LmStore::kLineWeight,
                 KvLmLineWeightDef())
    LM_PART_PROP(KvLmLinetypeDef, getLinetype, setLinetype, LmStore::kLinetype, KvLmLinetypeDef())
    double getLinetypeScale(int32_t parts) const override {
        return partGet<double>(LmStore::kLinetypeScale, parts, 1.0);
    }
    void setLinetypeScale(double v, int32_t parts) override {
        KvLmWriteCounters::note(this->serial(), "setLinetypeScale");
        partSet(LmStore::kLinetypeScale, parts, v);
    }
    LM_PART_PROP(KvLmTransparencyDef, getTransparency, setTransparency, LmStore::kTransparency,
                 KvLmTransparencyDef())
    LM_PART_PROP(KvLmLayerDef, getLayer, setLayer, LmStore::kLayer, KvLmLayerDef())
    LM_PART_PROP(KvLmVisibilityDef, getVisibility, setVisibility, LmStore::kVisibility,
                 KvLmVisibilityDef())
    LM_PROP(KvLmMaterialDef, getMaterial, setMaterial, LmStore::kMaterial, KvLmMaterialDef())
    LM_PROP(KvLmMapperDef, getMapper, setMapper, LmStore::kMapper, KvLmMapperDef())
    LM_PROP(int32_t, getTargetDisplayMode, setTargetDisplayMode, LmStore::kTargetDisplayMode, 0)
    KvGeMatrix3d getModelingMatrix() const override {
        return this->template prop<KvGeMatrix3d>(LmStore::kModelingMatrix);
    }
    void setModelingMatrix(const KvGeMatrix3d& m, int32_t) override {
        KvLmWriteCounters::note(this->serial(), "setModelingMatrix");
        this->template setProp<KvGeMatrix3d>(LmStore::kModelingMatrix, m);
    }
};

/// Creates an interface object of implementation class C for a node.
template <class C, class I>
KvLmSmartPtr<I> make(const Node* n, int32_t mode) {
    return KvLmSmartPtr<I>(KvRxObjectImpl<C, I>::createObject(n->serial, n->kind, mode));
}

/// Defines an open function of LmOpen.h by the implementation class of its family.
#define LM_OPEN(Open, Impl)                                                                        \
    KvLmSmartPtr<Impl::Interface> Open(const Node* n, int32_t mode) {                              \
        return make<Impl, Impl::Interface>(n, mode);                                               \
    }

} // namespace LmImpl
