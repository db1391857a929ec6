// Runtime value types of the SDAI values, and the value-type templates of the schema modules'
// enumerations, selects and aggregates of selects.
#pragma once

#include <BK_Root/KvRxEnumType.h>
#include <BK_Root/KvRxValue.h>
#include <sdai/Aggr.h>
#include <sdai/Boolean.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/KvEnum.h>
#include <sdai/Select.h>
#include <sdai/sdaiExport.h>

#include <concepts>
#include <type_traits>

namespace KvDAI {
/// The record of an enumeration item as runtime values carry it: the item's text (null for no
/// item) and its value.
struct EnumValueInfo {
    const char* text = nullptr;
    int32_t value = -1;
    friend bool operator==(const EnumValueInfo& a, const EnumValueInfo& b) {
        return a.value == b.value && a.text == b.text;
    }
};
/// A block of attribute data handed to the select conversions: the select whose value it
/// carries (not owned).
struct AttributeDataBlock {
    const Select* select = nullptr;
};
} // namespace KvDAI

/// Value types of the SDAI values: KvDAIObjectId (8 bytes; its text is "#n" or "$"), Boolean and
/// Logical (4 bytes), EnumValueInfo, AttributeDataBlock (by value and by pointer), the arrays of
/// ids, the aggregates of ids and numbers by value, and the non-owning pointers to aggregates and
/// selects. Each aggregate type and pointer to one is named after the aggregate
/// ("KvDAI::List<double>"), size 8; a pointer to a one-level aggregate converts to the KvArray of
/// its members, sharing their buffer (a nil aggregate gives an empty array).
KV_RX_DECLARE_VALUE_TYPE(KvDAIObjectId, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<KvDAIObjectId>, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvArray<KvArray<KvDAIObjectId>>, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::EnumValueInfo, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::AttributeDataBlock, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::AttributeDataBlock*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List<KvDAIObjectId>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Set<KvDAIObjectId>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<KvDAIObjectId>>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<KvDAIObjectId>>, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List<double>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<double>>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<double>>, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Array<double>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List<int>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Set<int>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<int>>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<int>>, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List<int64_t>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Set<int64_t>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<int64_t>>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List2d<KvDAI::List<int64_t>>, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::List<KvAnsiString>*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Boolean, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Logical, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Aggr*, SDAI_EXPORT)
KV_RX_DECLARE_VALUE_TYPE(KvDAI::Select*, SDAI_EXPORT)

namespace KvDAI {
/// Fills a select from a runtime value: a KvDAIObjectId value stores a handle (true only when
/// the select then exists), a Select* or AttributeDataBlock (by value or pointer) copies the
/// select it carries, int/double/KvAnsiString/Boolean/Logical/uint32_t values are stored with
/// their kind. False when nothing could be stored.
SDAI_EXPORT bool _subFromValueType(const KvRxValue& value, Select* select);
/// The select's held value as a runtime value (an id, number, text, truth value, enum item as
/// uint32_t, or Aggr*); the empty value when it holds nothing.
SDAI_EXPORT KvRxValue _subToValueType(const Select* select);
/// The id a runtime value holds or converts to; the null id otherwise.
SDAI_EXPORT KvDAIObjectId objectIdFromValue(const KvRxValue& value);
/// For the target KvDAI::EnumValueInfo and an item with a text: the record of the item in
/// `result`, true; false otherwise (the result untouched).
SDAI_EXPORT bool enumValueInfo(const KvRxValueType& target, const char* text, int32_t index,
                               KvRxValue& result);

/// The KvArray of the members E of an aggregate, sharing their buffer; empty when nil or null.
template <class E>
KvArray<E> aggregateMembers(const Aggr* aggr) {
    const Aggr::AggrInstanceCommon<E>* instance = aggr ? aggr->tryInstance<E>() : nullptr;
    return instance ? instance->getArray() : KvArray<E>();
}

/// Conversion of a value holding an aggregate A (or a pointer to one) of members E to KvArray<E>.
template <class A, class E>
bool aggregateToArray(const KvRxValueType& target, const A* aggr, KvRxValue& result) {
    if (&target != &KvRxValueType::Desc<KvArray<E>>::value())
        return false;
    const KvArray<E> members = aggregateMembers<E>(aggr);
    result = KvRxValue(KvRxValueType::Desc<KvArray<E>>::value(), &members);
    return true;
}

/// The value type of an aggregate of members E held by value (A) or by pointer (A*): its payload
/// is copied as bytes (the value refers to the aggregate, it owns nothing) and it converts to
/// KvArray<E>.
template <class T, class E>
class AggregateValueTypePOD : public KvRxValueTypePOD<T> {
public:
    using KvRxValueTypePOD<T>::KvRxValueTypePOD;

protected:
    bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                        KvRxValue& result) const override {
        if (&source.type() != this)
            return false;
        const T& payload = *static_cast<const T*>(source.valuePtr());
        if constexpr (std::is_pointer_v<T>)
            return aggregateToArray<std::remove_pointer_t<T>, E>(target, payload, result);
        else
            return aggregateToArray<T, E>(target, &payload, result);
    }
};

/// SET OF S by value and by pointer; LIST OF S (k is the list's variant, 0 for every list of
/// the schema modules) by value and by pointer. The pointer forms bear the name of the aggregate.
template <class A, class S>
class SetValueTypePOD : public AggregateValueTypePOD<A, S> {
public:
    using AggregateValueTypePOD<A, S>::AggregateValueTypePOD;
};
template <class A, class S>
class SetPtrValueTypePOD : public AggregateValueTypePOD<A*, S> {
public:
    using AggregateValueTypePOD<A*, S>::AggregateValueTypePOD;
};
template <class A, class S, int k>
class ListValueTypePOD : public AggregateValueTypePOD<A, S> {
public:
    using AggregateValueTypePOD<A, S>::AggregateValueTypePOD;
};
template <class A, class S, int k>
class ListPtrValueTypePOD : public AggregateValueTypePOD<A*, S> {
public:
    using AggregateValueTypePOD<A*, S>::AggregateValueTypePOD;
};

/// The select a select record (an AttributeDataBlock by value or by pointer) carries, or null.
SDAI_EXPORT const Select* carriedSelect(const KvRxValue& value);

/// The operations of the select value types (the templates below pass their select class on).
/// From a value into a new value of `type` (a select class over Select, whose unset select
/// `asSelect` finds in a payload): an id is set as a handle (only when the select then exists); a
/// select record's select is copied whole when it is of the same class, else only into the member
/// of the same name, so the select never holds a value its chosen member does not name; a value
/// whose type names a member type goes through _subFromValueType; anything else is refused.
SDAI_EXPORT bool selectFromValue(const KvRxValueType& type, Select* (*asSelect)(void*),
                                 const KvRxValue& source, KvRxValue& result);
/// From a select of `type` to `target`: a select record, a copy (target `type`), and every other
/// type through _subToValueType.
SDAI_EXPORT bool selectToValue(const KvRxValueType& type, const KvRxValueType& target,
                               const Select& select, KvRxValue& result);
/// The text of the value the select holds; empty for none.
SDAI_EXPORT KvString selectText(const Select* select);
/// The name of the member the select holds; empty for none.
SDAI_EXPORT KvAnsiString selectMemberTypeName(const Select* select);

} // namespace KvDAI

/// The value type of a select class S (values hold a copy of the select): it stands for a
/// select, its default value is the unset select, and it names the member type a value holds.
template <class S>
class KvDAISelectValueTypePODBaseNonBlittable : public KvRxNonBlittableType<S> {
public:
    KvDAISelectValueTypePODBaseNonBlittable(
        const char16_t* name, uint32_t size,
        KvRxMemberCollectionConstructorPtr memberConstructor = nullptr, void* userData = nullptr)
        : KvRxNonBlittableType<S>(name, size, memberConstructor, userData) {}
    bool isSelect() const override { return true; }
    KvAnsiString memberTypeName(const KvRxValue& value) const override {
        return &value.type() == this
                   ? KvDAI::selectMemberTypeName(static_cast<const S*>(value.valuePtr()))
                   : KvAnsiString();
    }

protected:
    KvString subToString(const void* instance, KvRxValueType::StringFormat) const override {
        return KvDAI::selectText(static_cast<const S*>(instance));
    }
    bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                        KvRxValue& result) const override {
        return &source.type() == this &&
               KvDAI::selectToValue(*this, target, *static_cast<const S*>(source.valuePtr()),
                                    result);
    }
    bool subFromValueType(const KvRxValue& source, KvRxValue& result) const override {
        return KvDAI::selectFromValue(*this, &asSelect, source, result);
    }

private:
    static KvDAI::Select* asSelect(void* payload) { return static_cast<S*>(payload); }
};
template <class S>
class KvDAISelectValueTypePOD : public KvDAISelectValueTypePODBaseNonBlittable<S> {
public:
    using KvDAISelectValueTypePODBaseNonBlittable<S>::KvDAISelectValueTypePODBaseNonBlittable;
};

/// The value type of a pointer P to a select class (values refer to a select held elsewhere): it
/// converts to the select (a copy) and, through it, to whatever the select converts to.
template <class P>
class KvDAISelectValueTypePODBase : public KvRxValueTypePOD<P> {
    using S = std::remove_pointer_t<P>;

public:
    using KvRxValueTypePOD<P>::KvRxValueTypePOD;

protected:
    KvString subToString(const void* instance, KvRxValueType::StringFormat) const override {
        return KvDAI::selectText(instance ? *static_cast<const P*>(instance) : nullptr);
    }
    bool subToValueType(const KvRxValueType& target, const KvRxValue& source,
                        KvRxValue& result) const override {
        const S* select =
            &source.type() == this ? *static_cast<const P*>(source.valuePtr()) : nullptr;
        return select &&
               KvDAI::selectToValue(KvRxValueType::Desc<S>::value(), target, *select, result);
    }
};
template <class P>
class KvDAISelectValueTypePODPtr : public KvDAISelectValueTypePODBase<P> {
public:
    using KvDAISelectValueTypePODBase<P>::KvDAISelectValueTypePODBase;
};

namespace KvDAI {
/// An enumeration class of a schema module: KvEnum over its items, with the member and static
/// text conversions.
template <class T>
concept EnumerationClass = requires(const T& v) {
    requires std::derived_from<T, KvEnum<decltype(v.get())>>;
    { v.toString() } -> std::same_as<KvAnsiString>;
    { T::toString(v.get()) } -> std::convertible_to<const char*>;
};
} // namespace KvDAI

/// What the enumeration value types take of an enumeration class: n, the item texts from the
/// class's own table, and the item record KvDAI::EnumValueInfo as the one record conversion.
template <KvDAI::EnumerationClass T>
struct KvRxEnumTraits<T> {
    using Items = decltype(std::declval<const T&>().get());
    static int32_t count() { return kvEnumUpperBound(Items()); }
    static const char* text(int32_t index) { return T::toString(Items(index)); }
    static KvAnsiString memberText(const T& value) { return value.toString(); }
    static bool convertToRecord(const KvRxValueType& target, int32_t index, KvRxValue& result) {
        return KvDAI::enumValueInfo(target, text(index), index, result);
    }
};
