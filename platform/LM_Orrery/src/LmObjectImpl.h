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

    KvLmColorDef getColor(int32_t parts) const override {
        return partGet<KvLmColorDef>(LmStore::kColor, parts, KvLmColorDef());
    }
    void setColor(const KvLmColorDef& v, int32_t parts) override {
        KvLmWriteCounters::note(this->serial(), "setColor");
        partSet(LmStore::kColor, parts, v);
    }
    KvLmLineWeightDef getLineWeight(int32_t parts) const override {
        return partGet<KvLmLineWeightDef>(LmStore::kLineWeight, parts, KvLmLineWeightDef());
    }
    void setLineWeight(const KvLmLineWeightDef& v, int32_t parts) override {
        KvLmWriteCounters::note(this->serial(), "setLineWeight");
        partSet(LmStore::kLineWeight, parts, v);
    }
    KvLmLinetypeDef getLinetype(int32_t parts) const override {
        return partGet<KvLmLinetypeDef>(LmStore::kLinetype, parts, KvLmLinetypeDef());
    }
    void setLinetype(const KvLmLinetypeDef& v, int32_t parts) override {
        KvLmWriteCounters::note(this->serial(), "setLinetype");
        partSet(LmStore::kLinetype, parts, v);
    }
    double getLinetypeScale(int32_t parts) const override {
        return partGet<double>(LmStore::kLinetypeScale, parts, 1.0);
    }
    void setLinetypeScale(double v, int32_t parts) override {
        KvLmWriteCounters::note(this->serial(), "setLinetypeScale");
        partSet(LmStore::kLinetypeScale, parts, v);
    }
    KvLmTransparencyDef getTransparency(int32_t parts) const override {
        return partGet<KvLmTransparencyDef>(LmStore::kTransparency, parts, KvLmTransparencyDef());
    }
    void setTransparency(const KvLmTransparencyDef& v, int32_t parts) override {
        KvLmWriteCounters::note(this->serial(), "setTransparency");
        partSet(LmStore::kTransparency, parts, v);
    }
    KvLmLayerDef getLayer(int32_t parts) const override {
        return partGet<KvLmLayerDef>(LmStore::kLayer, parts, KvLmLayerDef());
    }
    void setLayer(const KvLmLayerDef& v, int32_t parts) override {
        KvLmWriteCounters::note(this->serial(), "setLayer");
        partSet(LmStore::kLayer, parts, v);
    }
    KvLmVisibilityDef getVisibility(int32_t parts) const override {
        return partGet<KvLmVisibilityDef>(LmStore::kVisibility, parts, KvLmVisibilityDef());
    }
    void setVisibility(const KvLmVisibilityDef& v, int32_t parts) override {
        KvLmWriteCounters::note(this->serial(), "setVisibility");
        partSet(LmStore::kVisibility, parts, v);
    }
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
