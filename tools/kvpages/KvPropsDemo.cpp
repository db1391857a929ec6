// The demo members, the demo enumeration types and the recording accessor.
#include "KvPropsDemo.h"

#include <BK_DbRoot/KvDbValueTypes.h>
#include <BK_Ge/KvGeValueTypes.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxAttributes.h>
#include <BK_Root/KvRxEnumType.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvRxValueTypeCache.h>

#include <limits>

namespace KvPropsDemo {
namespace {

class DemoProperty : public KvRxProperty {
public:
    KvRxMemberArray kids;
    bool readOnlyFlag = false;
    bool isReadOnly() const override { return readOnlyFlag; }

protected:
    KvRxMemberArray subChildren() const override { return kids; }
};
class DemoCollection : public KvRxCollectionProperty {};
class DemoIndexed : public KvRxIndexedProperty {};
class DemoPlain : public KvRxMember {};

/// Placement with any weight (the platform's own takes whole numbers).
class DemoPlacement : public KvRxUiPlacementAttribute {
public:
    DemoPlacement(const KvString& category, float weight)
        : KvRxUiPlacementAttribute(category, 0)
        , m_weight(weight) {}
    float getWeight(const KvRxMember*) const override { return m_weight; }

private:
    float m_weight;
};

void decorate(KvRxMember& m, const MemberOptions& o) {
    if (o.category)
        m.attributes().add(
            KvRxObjectImpl<DemoPlacement, KvRxAttribute>::newObject(KvString(o.category), o.weight)
                .get());
    if (o.comName)
        m.attributes().add(KvRxCOMAttribute::createObject(o.comName).get());
    if (o.localizedName)
        m.attributes().add(KvRxLocalizedNameAttribute::createObject(o.localizedName).get());
}

template <class P>
KvSmartPtr<KvRxMember> make(const char16_t* name, const KvRxValueType* type,
                            const MemberOptions& o) {
    KvSmartPtr<KvRxMember> m = KvRxObjectImpl<P, KvRxMember>::newObject();
    m->init(name, type, nullptr);
    decorate(*m, o);
    return m;
}

/// Tags named as given, tag i holding i.
class DemoEnumType : public KvRxValueTypePOD<DemoEnum>, public IKvRxEnumeration {
public:
    DemoEnumType(const char16_t* name, uint32_t size)
        : KvRxValueTypePOD(name, size) {}
    const IKvRxEnumeration* enumeration() const override { return this; }
    uint32_t count() const override { return uint32_t(m_tags.size()); }
    const KvRxEnumTag& getAt(uint32_t index) const override { return *m_tags[index]; }
    void addTags(std::initializer_list<const char16_t*> names) {
        int32_t i = 0;
        for (const char16_t* n : names) {
            const DemoEnum v{i++};
            m_tags.append(KvRxEnumTag::createObject(n, KvRxValue(*this, &v), this));
        }
    }

protected:
    KvString subToString(const void* instance, StringFormat) const override {
        const int32_t i = instance ? static_cast<const DemoEnum*>(instance)->value : -1;
        return i >= 0 && i < m_tags.size() ? m_tags[i]->name() : KvString();
    }

private:
    KvArray<KvSmartPtr<KvRxEnumTag>> m_tags;
};

struct EmptyEnumKey {};
class LineRayType : public DemoEnumType {
public:
    using DemoEnumType::DemoEnumType;
    void completeType() { addTags({u"Line", u"Ray"}); }
};

/// "A/X" splits into "A" and the axis 0.
bool splitCoordinate(const KvString& name, KvString& owner, int& axis) {
    const int32_t n = name.getLength();
    if (n < 3 || name.c_str()[n - 2] != u'/')
        return false;
    const char16_t c = name.c_str()[n - 1];
    axis = c == u'X' ? 0 : c == u'Y' ? 1 : c == u'Z' ? 2 : -1;
    if (axis < 0)
        return false;
    owner = KvString(std::u16string(name.c_str(), size_t(n - 2)));
    return true;
}

template <class P>
bool readAxis(const KvRxValue& v, int axis, double& out) {
    const P* p = v.getPtr<P>();
    if (!p)
        return false;
    const double c[3] = {p->x, p->y, 0.0};
    if constexpr (requires { p->z; })
        out = axis == 2 ? p->z : c[axis];
    else if (axis == 2)
        return false;
    else
        out = c[axis];
    return true;
}

template <class P>
bool writeAxis(KvRxValue& v, int axis, double value) {
    const P* p = v.getPtr<P>();
    if (!p)
        return false;
    P copy = *p;
    if (axis == 0)
        copy.x = value;
    else if (axis == 1)
        copy.y = value;
    else if constexpr (requires { copy.z; })
        copy.z = value;
    else
        return false;
    v = KvRxValue(copy);
    return true;
}

class VectorIterator : public KvRxValueIterator {
public:
    VectorIterator(std::vector<KvRxValue> values, size_t throwAfter)
        : m_values(std::move(values))
        , m_throwAfter(throwAfter) {}
    bool done() const override { return m_at >= m_values.size(); }
    bool next() override {
        if (++m_at >= m_throwAfter)
            throw KvError(u"The collection cannot be read further");
        return m_at < m_values.size();
    }
    KvRxValue current() const override { return done() ? KvRxValue() : m_values[m_at]; }

private:
    std::vector<KvRxValue> m_values;
    size_t m_throwAfter;
    size_t m_at = 0;
};

} // namespace

const KvRxValueType& demoEnumType() {
    return KvRxValueType::Desc<DemoEnum>::value();
}

const KvRxValueType& emptyEnumType() {
    return kvrxValueTypeOf<EmptyEnumKey, DemoEnumType>(u"KvPropsDemo::EmptyEnum");
}

KvSmartPtr<KvRxMember> property(const char16_t* name, const KvRxValueType* type,
                                const MemberOptions& options, KvRxMemberArray children) {
    KvSmartPtr<KvRxMember> m = make<DemoProperty>(name, type, options);
    auto* p = static_cast<DemoProperty*>(m.get());
    p->kids = std::move(children);
    p->readOnlyFlag = options.readOnly;
    return m;
}

KvSmartPtr<KvRxMember> collection(const char16_t* name, const KvRxValueType* type,
                                  const MemberOptions& options, bool indexed) {
    return indexed ? make<DemoIndexed>(name, type, options)
                   : make<DemoCollection>(name, type, options);
}

KvSmartPtr<KvRxMember> plainMember(const char16_t* name, const KvRxValueType* type,
                                   const MemberOptions& options) {
    return make<DemoPlain>(name, type, options);
}

KvRxMemberArray coordinateChildren(const char16_t* name, bool threeD) {
    KvRxMemberArray kids;
    const char16_t* axes[3] = {u"/X", u"/Y", u"/Z"};
    for (int i = 0; i < (threeD ? 3 : 2); ++i) {
        const KvString child = KvString(name) + KvString(axes[i]);
        MemberOptions o;
        o.category = name;
        o.weight = float(i + 1);
        kids.append(property(child.c_str(), &KvRxValueType::Desc<double>::value(), o));
    }
    return kids;
}

KvRxValue RecordingAccessor::getValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member,
                                      bool* readOnly, bool* second) {
    const KvString name = member ? member->name() : KvString();
    calls.push_back("call\tgetValue\t" + name.toUtf8());
    instances.push_back(instance);
    if (readOnly)
        *readOnly = readOnlyMembers.count(name) > 0;
    if (second)
        *second = false;
    if (throwingMembers.count(name))
        throw KvError(u"The member cannot be read");
    auto it = values.find(name);
    if (it != values.end())
        return it->second;
    KvString owner;
    int axis = 0;
    double c = 0.0;
    if (splitCoordinate(name, owner, axis)) {
        auto o = values.find(owner);
        if (o != values.end() && (readAxis<KvGePoint3d>(o->second, axis, c) ||
                                  readAxis<KvGeVector3d>(o->second, axis, c) ||
                                  readAxis<KvGePoint2d>(o->second, axis, c) ||
                                  readAxis<KvGeVector2d>(o->second, axis, c)))
            return KvRxValue(c);
    }
    return KvRxValue();
}

KvSmartPtr<KvRxValueIterator>
RecordingAccessor::getCollectionValues(uint64_t instance,
                                       const KvSmartPtr<KvRxCollectionProperty>& collection,
                                       bool* readOnly, int32_t* status) {
    const KvString name = collection ? collection->name() : KvString();
    calls.push_back("call\tgetCollectionValues\t" + name.toUtf8());
    instances.push_back(instance);
    if (readOnly)
        *readOnly = true;
    auto it = collections.find(name);
    if (it == collections.end()) {
        if (status)
            *status = eNotApplicable;
        return KvSmartPtr<KvRxValueIterator>();
    }
    if (status)
        *status = 0;
    auto limit = collectionsThrowingAfter.find(name);
    return KvRxObjectImpl<VectorIterator, KvRxValueIterator>::newObject(
        it->second, limit == collectionsThrowingAfter.end() ? std::numeric_limits<size_t>::max()
                                                            : limit->second);
}

KvResult RecordingAccessor::setValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member,
                                     const KvRxValue& value) {
    const KvString name = member ? member->name() : KvString();
    calls.push_back("call\tsetValue\t" + name.toUtf8() + "\t" + value.toString().toUtf8());
    instances.push_back(instance);
    KvString owner;
    int axis = 0;
    const double* c = value.getPtr<double>();
    if (c && splitCoordinate(name, owner, axis)) {
        auto o = values.find(owner);
        if (o != values.end() && (writeAxis<KvGePoint3d>(o->second, axis, *c) ||
                                  writeAxis<KvGeVector3d>(o->second, axis, *c) ||
                                  writeAxis<KvGePoint2d>(o->second, axis, *c) ||
                                  writeAxis<KvGeVector2d>(o->second, axis, *c)))
            return eOk;
    }
    values[name] = value;
    return eOk;
}

DemoObject makeDemoObject() {
    DemoObject d;
    d.accessor.reset(new RecordingAccessor());
    RecordingAccessor& a = *d.accessor;
    auto add = [&](KvSmartPtr<KvRxMember> m, const KvRxValue& v) {
        a.values[m->name()] = v;
        d.members.push_back(std::move(m));
    };
    const auto& tDouble = KvRxValueType::Desc<double>::value();
    add(property(u"StartPoint", &KvRxValueType::Desc<KvGePoint3d>::value(), {u"Geometry", 1},
                 coordinateChildren(u"StartPoint")),
        KvRxValue(KvGePoint3d(1, 2, 3)));
    add(property(u"EndPoint", &KvRxValueType::Desc<KvGePoint3d>::value(), {u"Geometry", 2},
                 coordinateChildren(u"EndPoint")),
        KvRxValue(KvGePoint3d(4, 5, 6)));
    KvCmEntityColor red;
    red.setRGB(255, 0, 0);
    add(property(u"Color", &KvRxValueType::Desc<KvCmEntityColor>::value(), {u"General", 0}),
        KvRxValue(red));
    add(property(u"Transparency", &KvRxValueType::Desc<KvCmTransparency>::value(),
                 {u"General", 0.5f}),
        KvRxValue(KvCmTransparency::byAlpha(128)));
    add(property(u"Thickness", &tDouble, {u"General", 3, u"Thickness"}), KvRxValue(1.23456789));
    add(property(u"LinetypeScale", &tDouble, {u"General", 4}), KvRxValue(2.0));
    add(property(u"Handle", &KvRxValueType::Desc<KvDbHandle>::value(), {u"General", 5}),
        KvRxValue(KvDbHandle(0x8000000000000001ull)));
    add(property(u"Count", &KvRxValueType::Desc<uint64_t>::value(), {u"General", 6}),
        KvRxValue(std::numeric_limits<uint64_t>::max()));
    add(property(u"IsPlanar", &KvRxValueType::Desc<bool>::value(), {u"General", 7}),
        KvRxValue(true));
    const DemoEnum line{0};
    add(property(u"Type", &demoEnumType(), {u"General", 8}), KvRxValue(demoEnumType(), &line));
    KvSmartPtr<KvRxMember> vertices =
        collection(u"Vertices", &KvRxValueType::Desc<KvGePoint3d>::value(), {u"Geometry", 9});
    a.collections[vertices->name()] = {KvRxValue(KvGePoint3d(0, 0, 0)),
                                       KvRxValue(KvGePoint3d(1, 0, 0)),
                                       KvRxValue(KvGePoint3d(1, 1, 0))};
    d.members.push_back(vertices);
    KvGeMatrix3d transform;
    transform(0, 3) = 10;
    transform(1, 3) = 20;
    transform(2, 2) = 2;
    add(property(u"Transform", &KvRxValueType::Desc<KvGeMatrix3d>::value(), {u"Geometry", 10}),
        KvRxValue(transform));
    add(property(u"Bounds", &KvRxValueType::Desc<KvGeExtents3d>::value(), {u"Geometry", 11}),
        KvRxValue(KvGeExtents3d(KvGePoint3d(0, 0, 0), KvGePoint3d(10, 20, 30))));
    add(property(u"Secret", &KvRxValueType::Desc<KvString>::value(), {u"\"\"", 12}),
        KvRxValue(KvString(u"hidden")));
    return d;
}

} // namespace KvPropsDemo

const KvRxValueType& KvRxValueType::Desc<KvPropsDemo::DemoEnum>::value() {
    return kvrxValueTypeOf<KvPropsDemo::DemoEnum, KvPropsDemo::LineRayType>(
        u"KvPropsDemo::DemoEnum");
}
void KvRxValueType::Desc<KvPropsDemo::DemoEnum>::del() {}
