// The value types of the module's enumerations, selects and aggregates of selects, as the
// generated units instantiate them: one line per value type.
//
// Every Desc<T>::value() is the platform's once-only cache (KvRxValueTypeCache.h): built on first
// use under T's own lock, published when complete, one acquire load afterwards. Every del()
// removes the class-dictionary entry under the type's name and deletes the type; the next value()
// builds it anew.
#pragma once

#include <BK_Root/KvRxEnumType.h>
#include <BK_Root/KvRxValueTypeCache.h>
#include <KvIfc4x2/KvIfc4x2Enums.h>
#include <KvIfc4x2/KvIfc4x2Selects.h>
#include <KvIfc4x2/KvIfc4x2ValueTypes.h>
#include <sdai/ValueTypes.h>

namespace KvIfc4x2::ValueTypes {
template <class S>
using Set = KvDAI::SetValueTypePOD<KvDAI::Set<S>, S>;
template <class S>
using SetPointer = KvDAI::SetPtrValueTypePOD<KvDAI::Set<S>, S>;
template <class S>
using List = KvDAI::ListValueTypePOD<KvDAI::List<S>, S, 0>;
template <class S>
using ListPointer = KvDAI::ListPtrValueTypePOD<KvDAI::List<S>, S, 0>;
} // namespace KvIfc4x2::ValueTypes

#define KV_IFC4X2_VALUE_TYPE(T, TypeClass, Name)                                                   \
    const KvRxValueType& KvRxValueType::Desc<T>::value() {                                         \
        return kvrxValueTypeOf<T, TypeClass>(Name);                                                \
    }                                                                                              \
    void KvRxValueType::Desc<T>::del() {                                                           \
        kvrxRemoveValueType<T>(Name);                                                              \
    }
// Stamps the type on the value and copies the payload unchanged (an unset enumeration gives n;
// an array shares its buffer).
#define KV_IFC4X2_VALUE_CONSTRUCTOR(T)                                                             \
    template <>                                                                                    \
    KvRxValue::KvRxValue(T const& value)                                                           \
        : KvRxValue(KvRxValueType::Desc<T>::value(), &value) {}

#define KV_IFC4X2_ENUM_VALUE_TYPE(E)                                                               \
    KV_IFC4X2_VALUE_TYPE(KvIfc4x2::E, KvRxEnumWithUnderlyingType<KvIfc4x2::E>, u"KvIfc4x2::" #E)   \
    KV_IFC4X2_VALUE_CONSTRUCTOR(KvIfc4x2::E)
#define KV_IFC4X2_SELECT_VALUE_TYPE(S)                                                             \
    KV_IFC4X2_VALUE_TYPE(KvIfc4x2::S, KvDAISelectValueTypePOD<KvIfc4x2::S>, u"KvIfc4x2::" #S)
#define KV_IFC4X2_SELECT_POINTER_VALUE_TYPE(S)                                                     \
    KV_IFC4X2_VALUE_TYPE(KvIfc4x2::S*, KvDAISelectValueTypePODPtr<KvIfc4x2::S*>,                   \
                         u"KvIfc4x2::" #S "*")                                                     \
    KV_IFC4X2_VALUE_CONSTRUCTOR(KvIfc4x2::S*)
#define KV_IFC4X2_ARRAY_VALUE_TYPE(S)                                                              \
    KV_IFC4X2_VALUE_TYPE(KvArray<KvIfc4x2::S>, KvRxNonBlittableType<KvArray<KvIfc4x2::S>>,         \
                         u"KvArray<KvIfc4x2::" #S ">")                                             \
    KV_IFC4X2_VALUE_CONSTRUCTOR(KvArray<KvIfc4x2::S>)
#define KV_IFC4X2_SET_VALUE_TYPE(S)                                                                \
    KV_IFC4X2_VALUE_TYPE(KvDAI::Set<KvIfc4x2::S>, KvIfc4x2::ValueTypes::Set<KvIfc4x2::S>,          \
                         u"KvDAI::Set<KvIfc4x2::" #S ">")
#define KV_IFC4X2_SET_POINTER_VALUE_TYPE(S)                                                        \
    KV_IFC4X2_VALUE_TYPE(KvDAI::Set<KvIfc4x2::S>*, KvIfc4x2::ValueTypes::SetPointer<KvIfc4x2::S>,  \
                         u"KvDAI::Set<KvIfc4x2::" #S ">")                                          \
    KV_IFC4X2_VALUE_CONSTRUCTOR(KvDAI::Set<KvIfc4x2::S>*)
#define KV_IFC4X2_LIST_VALUE_TYPE(S)                                                               \
    KV_IFC4X2_VALUE_TYPE(KvDAI::List<KvIfc4x2::S>, KvIfc4x2::ValueTypes::List<KvIfc4x2::S>,        \
                         u"KvDAI::List<KvIfc4x2::" #S ">")
#define KV_IFC4X2_LIST_POINTER_VALUE_TYPE(S)                                                       \
    KV_IFC4X2_VALUE_TYPE(KvDAI::List<KvIfc4x2::S>*,                                                \
                         KvIfc4x2::ValueTypes::ListPointer<KvIfc4x2::S>,                           \
                         u"KvDAI::List<KvIfc4x2::" #S ">")                                         \
    KV_IFC4X2_VALUE_CONSTRUCTOR(KvDAI::List<KvIfc4x2::S>*)
