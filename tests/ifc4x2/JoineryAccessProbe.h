// The value carrier of the generated accessor rows: every getter thunk writes what it read into a
// Probe and every setter thunk passes what a Probe holds, whatever the attribute's type.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxObject.h>
#include <Trestle/KvIfcGUID.h>
#include <sdai/Boolean.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/Select.h>

#include <cstdint>
#include <type_traits>

namespace KvIfc4x2::TestTables {

/// One field per value shape. `integer` carries INTEGER values, the item index of an
/// enumeration, the 32-bit value of a BOOLEAN or LOGICAL and the discriminator of a select;
/// `discriminators` those of the members of a select aggregate. An aggregate getter starts from
/// the probe's array and writes the result back, so a getter that leaves the caller's array alone
/// leaves the probe as it was.
struct Probe {
    KvAnsiString text;
    KvIfcGUID guid;
    double real = 0;
    std::int32_t integer = 0;
    KvDAIObjectId id;
    const KvDAI::Select* select = nullptr; // the member a select getter returned
    KvArray<int> integers;
    KvArray<double> reals;
    KvArray<KvAnsiString> texts;
    KvArray<KvDAIObjectId> ids;
    KvArray<std::int32_t> discriminators;
    KvArray<KvArray<int>> integerRows;
    KvArray<KvArray<double>> realRows;
    KvArray<KvArray<KvDAIObjectId>> idRows;
};

namespace Thunk {

template <class M>
struct Member;
template <class C, class R>
struct Member<R (C::*)() const> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
    static constexpr bool kOut = false;
};
template <class C, class A>
struct Member<void (C::*)(A&) const> {
    using Class = C;
    using Value = A;
    static constexpr bool kOut = true;
};
template <class C, class A>
struct Member<void (C::*)(A)> {
    using Class = C;
    using Value = std::remove_cvref_t<A>;
};

template <class T>
struct IsArray : std::false_type {};
template <class T>
struct IsArray<KvArray<T>> : std::true_type {};

// The discriminator type of a select class, from its setter `_d(e<Select>)`.
template <class S, class E>
E discriminatorOf(void (S::*)(E));

template <class S>
S selectWith(std::int32_t discriminator) {
    S value;
    if (discriminator >= 0)
        value._d(decltype(discriminatorOf<S>(&S::_d))(discriminator));
    return value;
}

template <class V>
V make(const Probe& p) {
    if constexpr (std::is_same_v<V, KvAnsiString>)
        return p.text;
    else if constexpr (std::is_same_v<V, KvIfcGUID>)
        return p.guid;
    else if constexpr (std::is_same_v<V, double>)
        return p.real;
    else if constexpr (std::is_same_v<V, int>)
        return p.integer;
    else if constexpr (std::is_same_v<V, KvDAIObjectId>)
        return p.id;
    else if constexpr (std::is_same_v<V, KvDAI::Boolean> || std::is_same_v<V, KvDAI::Logical>)
        return V(p.integer);
    else if constexpr (std::is_base_of_v<KvDAI::Select, V>)
        return selectWith<V>(p.integer);
    else if constexpr (std::is_same_v<V, KvArray<int>>)
        return p.integers;
    else if constexpr (std::is_same_v<V, KvArray<double>>)
        return p.reals;
    else if constexpr (std::is_same_v<V, KvArray<KvAnsiString>>)
        return p.texts;
    else if constexpr (std::is_same_v<V, KvArray<KvDAIObjectId>>)
        return p.ids;
    else if constexpr (std::is_same_v<V, KvArray<KvArray<int>>>)
        return p.integerRows;
    else if constexpr (std::is_same_v<V, KvArray<KvArray<double>>>)
        return p.realRows;
    else if constexpr (std::is_same_v<V, KvArray<KvArray<KvDAIObjectId>>>)
        return p.idRows;
    else if constexpr (IsArray<V>::value) { // selects
        V out;
        for (std::int32_t d : p.discriminators)
            out.append(selectWith<typename V::value_type>(d));
        return out;
    } else // an enumeration, built from the item index (the class clamps it)
        return V(decltype(V().get())(p.integer));
}

template <class V>
void take(Probe& p, const V& v) {
    if constexpr (std::is_same_v<V, KvAnsiString>)
        p.text = v;
    else if constexpr (std::is_same_v<V, KvIfcGUID>)
        p.guid = v;
    else if constexpr (std::is_same_v<V, double>)
        p.real = v;
    else if constexpr (std::is_same_v<V, int>)
        p.integer = v;
    else if constexpr (std::is_same_v<V, KvDAIObjectId>)
        p.id = v;
    else if constexpr (std::is_same_v<V, KvDAI::Boolean> || std::is_same_v<V, KvDAI::Logical>)
        p.integer = v.value();
    else if constexpr (std::is_base_of_v<KvDAI::Select, V>) {
        p.integer = v._d();
        p.select = &v;
    } else if constexpr (std::is_same_v<V, KvArray<int>>)
        p.integers = v;
    else if constexpr (std::is_same_v<V, KvArray<double>>)
        p.reals = v;
    else if constexpr (std::is_same_v<V, KvArray<KvAnsiString>>)
        p.texts = v;
    else if constexpr (std::is_same_v<V, KvArray<KvDAIObjectId>>)
        p.ids = v;
    else if constexpr (std::is_same_v<V, KvArray<KvArray<int>>>)
        p.integerRows = v;
    else if constexpr (std::is_same_v<V, KvArray<KvArray<double>>>)
        p.realRows = v;
    else if constexpr (std::is_same_v<V, KvArray<KvArray<KvDAIObjectId>>>)
        p.idRows = v;
    else if constexpr (IsArray<V>::value) {
        KvArray<std::int32_t> discriminators;
        for (const auto& s : v)
            discriminators.append(s._d());
        p.discriminators = discriminators;
    } else
        p.integer = v.value();
}

/// Calls the getter on `o` (an instance of a class that has it) and stores the result in `p`.
template <auto Getter>
void read(const KvRxObject* o, Probe& p) {
    using M = Member<decltype(Getter)>;
    const auto* self = static_cast<const typename M::Class*>(o);
    if constexpr (M::kOut) {
        typename M::Value out = make<typename M::Value>(p);
        (self->*Getter)(out);
        take(p, out);
    } else {
        take(p, (self->*Getter)());
    }
}

/// Calls the setter on `o` with the value the probe holds.
template <auto Setter>
void write(KvRxObject* o, const Probe& p) {
    using M = Member<decltype(Setter)>;
    (static_cast<typename M::Class*>(o)->*Setter)(make<typename M::Value>(p));
}

/// Calls an instance-pointer setter with `target` (null passes a null pointer).
template <auto Setter>
void writeInstance(KvRxObject* o, KvRxObject* target) {
    using M = Member<decltype(Setter)>;
    (static_cast<typename M::Class*>(o)->*Setter)(static_cast<typename M::Value>(target));
}

} // namespace Thunk
} // namespace KvIfc4x2::TestTables
