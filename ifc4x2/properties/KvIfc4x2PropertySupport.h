// The bodies every attribute property class calls: the getter and setter frames, the creation of
// one property and the member constructor over a class's constant member table. The generated
// units (family joinery-properties) hold one line per body.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvCodePage.h>
#include <BK_Root/KvRxAttributes.h>
#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvRxValue.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>
#include <Trestle/KvIfcGUID.h>
#include <sdai/ValueTypes.h>

#include <cstddef>
#include <type_traits>

namespace KvIfc4x2 {

/// Every property object the member constructors made, in creation order.
extern KvArray<KvSmartPtr<KvRxMember>> g_registeredMembers;

/// One property of a class's member table: name, declared value type, how to make the object,
/// the placement category (null for the inline form) and the factory (null for the inline form).
struct MemberRow {
    const char16_t* name;
    const KvRxValueType& (*type)();
    KvRxObject* (*make)();
    const char* category;
    KvSmartPtr<KvRxMember> (*factory)(const KvRxObject* owner);
};

/// One member constructor to register.
struct MemberConstructorRow {
    KvRxClass* (*desc)();
    KvRxMemberCollectionConstructorPtr make;
};
extern const MemberConstructorRow kMemberConstructors[];
extern const int kMemberConstructorCount;

/// A new property object with its creation reference (the allocation loop: retried while a
/// new-handler is installed, std::bad_alloc when none is).
template <class P>
KvRxObject* newProperty() {
    return KvRxObjectImpl<P, P>::newObject().detach();
}

/// Makes the row's property for `owner`: the object seen as a member (KvError_NotThatKindOfClass
/// when it is none), its name, declared type and owner, and for a row with a category the
/// placement attribute (category, weight 1).
KvSmartPtr<KvRxMember> createMember(const MemberRow& row, const KvRxObject* owner);

/// The member constructor: for each row, the property (inline or through its factory) goes to
/// the registry, then the registry's element to the builder.
void buildMembers(KvRxMemberCollectionBuilder& builder, const MemberRow* rows, size_t count);
template <size_t N>
void buildMembers(KvRxMemberCollectionBuilder& builder, const MemberRow (&rows)[N]) {
    buildMembers(builder, rows, N);
}

/// The instance `object` is as class E, with the reference its queryX added, or empty.
template <class E>
KvSmartPtr<E> instanceOf(const KvRxObject* object) {
    if (!object)
        return KvSmartPtr<E>();
    return KvSmartPtr<E>(static_cast<E*>(object->queryX(E::desc())), kKvRxObjAttach);
}

/// 8-bit text as the property system carries it: code page 45, every byte kept (a NUL included).
inline KvString toPropertyString(const KvAnsiString& text) {
    return KvString(text.c_str(), size_t(text.length()), CP_UTF8_45);
}

/// Getter of a single value: 4 for a null object or one that is not an E; else the accessor's
/// result, strings as KvString.
template <class E, class R, R (E::*Get)() const>
KvResult readValue(const KvRxObject* object, KvRxValue& value) {
    KvSmartPtr<E> instance = instanceOf<E>(object);
    if (!instance)
        return eNotApplicable;
    if constexpr (std::is_same_v<R, KvAnsiString>) {
        const KvString text = toPropertyString(((*instance).*Get)());
        value = KvRxValue(KvRxValueType::Desc<KvString>::value(), &text);
    } else {
        const R read = ((*instance).*Get)();
        value = KvRxValue(KvRxValueType::Desc<R>::value(), &read);
    }
    return eOk;
}

/// Getter of an aggregate or an aggregate inverse: the accessor fills a fresh array.
template <class E, class A, void (E::*Get)(A&) const>
KvResult readArray(const KvRxObject* object, KvRxValue& value) {
    KvSmartPtr<E> instance = instanceOf<E>(object);
    if (!instance)
        return eNotApplicable;
    A read;
    ((*instance).*Get)(read);
    value = KvRxValue(KvRxValueType::Desc<A>::value(), &read);
    return eOk;
}

/// As readArray, and for instances of the two classes under the host base that carry the same
/// inverse (their class answers no cast to E), through their own getters.
template <class E, void (E::*Get)(KvArray<KvDAIObjectId>&) const, class C1,
          void (C1::*Get1)(KvArray<KvDAIObjectId>&) const, class C2,
          void (C2::*Get2)(KvArray<KvDAIObjectId>&) const>
KvResult readArrayAlso(const KvRxObject* object, KvRxValue& value) {
    if (readArray<E, KvArray<KvDAIObjectId>, Get>(object, value) == eOk)
        return eOk;
    if (readArray<C1, KvArray<KvDAIObjectId>, Get1>(object, value) == eOk)
        return eOk;
    return readArray<C2, KvArray<KvDAIObjectId>, Get2>(object, value);
}

/// Getter of an enumeration: the late-bound read by the attribute's name.
template <class E>
KvResult readByName(const KvRxObject* object, KvRxValue& value, const char* name) {
    KvSmartPtr<E> instance = instanceOf<E>(object);
    if (!instance)
        return eNotApplicable;
    const KvRxValue read = instance->getAttrCaseInsensitive(name);
    value = read;
    return eOk;
}

/// Setter: 4 for a null object, one that is not an E or a value not of the declared type (the
/// setter's argument type; KvString for 8-bit text, converted with code page 45). Exceptions of
/// the entity setter pass with the instance's reference given back.
template <class E, class Arg, void (E::*Set)(Arg)>
KvResult writeValue(KvRxObject* object, const KvRxValue& value) {
    using T = std::remove_cvref_t<Arg>;
    KvSmartPtr<E> instance = instanceOf<E>(object);
    if (!instance)
        return eNotApplicable;
    if constexpr (std::is_same_v<T, KvAnsiString>) {
        const KvString* text = value.getPtr<KvString>();
        if (!text)
            return eNotApplicable;
        ((*instance).*Set)(KvAnsiString(*text, CP_UTF8_45));
    } else {
        const T* content = value.getPtr<T>();
        if (!content)
            return eNotApplicable;
        ((*instance).*Set)(*content);
    }
    return eOk;
}

} // namespace KvIfc4x2
