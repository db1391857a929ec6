// Late-bound test and unset by lower-case name and by attribute id. Every generated member is one
// call of a template here over the class's rows (KvIfc4x2LateBound.h), then the chain target the
// generated body names. Whether a member holds a value and what unsetting stores are decided by
// the kvIsSet / kvUnset overloads on the member's C++ type, so the rows need no kind.
#pragma once

#include "KvIfc4x2LateBound.h"

#include <BK_Root/KvAnsiString.h>
#include <Trestle/KvIfcGUID.h>
#include <sdai/Aggr.h>
#include <sdai/Boolean.h>
#include <sdai/Integer.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/KvEnum.h>
#include <sdai/Select.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace KvIfc4x2::LateBound {

// -- is-set and unset per member type ----------------------------------------------------------

/// Strings and BINARY: unset only as the one byte 0xFF; the empty string is a value.
inline bool kvIsSet(const KvAnsiString& s) {
    return s.length() != 1 || s.c_str()[0] != '\xFF';
}
inline void kvUnset(KvAnsiString& s) {
    s = KvAnsiString("\xFF", 1);
}
/// The GlobalId: its text, bounded by the 23 bytes, is not the one byte 0xFF.
inline bool kvIsSet(const KvIfcGUID& g) {
    const char* text = g;
    return ::strnlen(text, KvIfcGUID::kLength + 1) != 1 || text[0] != '\xFF';
}
inline void kvUnset(KvIfcGUID& g) {
    g = "\xFF";
}
/// REAL and NUMBER: any NaN is unset; unsetting stores the bits 0x7FF0000000000001.
inline bool kvIsSet(double v) {
    return !std::isnan(v);
}
inline void kvUnset(double& v) {
    v = std::bit_cast<double>(std::uint64_t(0x7FF0000000000001ull));
}
/// INTEGER: its flag; every 64-bit value is a value.
inline bool kvIsSet(const KvDAI::Integer& v) {
    return v.isSet();
}
inline void kvUnset(KvDAI::Integer& v) {
    v.unset();
}
inline bool kvIsSet(KvDAI::Boolean b) {
    return b.value() != KvDAI::Boolean::kUnset;
}
inline void kvUnset(KvDAI::Boolean& b) {
    b = KvDAI::Boolean(KvDAI::Boolean::kUnset);
}
/// LOGICAL: UNKNOWN (2) is a value.
inline bool kvIsSet(KvDAI::Logical l) {
    return l.value() != KvDAI::Logical::kUnset;
}
inline void kvUnset(KvDAI::Logical& l) {
    l = KvDAI::Logical(KvDAI::Logical::kUnset);
}
/// Enumerations: unset at the item count.
template <class T>
bool kvIsSet(const KvDAI::KvEnum<T>& e) {
    return e.value() != kvEnumUpperBound(T());
}
template <class T>
void kvUnset(KvDAI::KvEnum<T>& e) {
    e.nullify();
}
/// References: the null id, or an id whose instance is erased (null asked first).
inline bool kvIsSet(const KvDAIObjectId& id) {
    return !id.isNull() && !id.isErased();
}
inline void kvUnset(KvDAIObjectId& id) {
    id = KvDAIObjectId::kNull;
}
/// Aggregates: set when not nil, however many members; unsetting makes them nil.
inline bool kvIsSet(const KvDAI::Aggr& a) {
    return !a.isNil();
}
inline void kvUnset(KvDAI::Aggr& a) {
    a.clear();
}
/// Selects: set when exists() answers exactly 1 (a pending handle counts).
inline bool kvIsSet(const KvDAI::Select& s) {
    return s.exists() == 1;
}
inline void kvUnset(KvDAI::Select& s) {
    s.nullify();
}

template <class T>
bool testMember(const void* member) {
    return kvIsSet(*static_cast<const T*>(member));
}
template <class T>
void unsetMember(void* member) {
    kvUnset(*static_cast<T*>(member));
}

// -- guards ------------------------------------------------------------------------------------

/// With a model whose mode is 0: 190 at "KvIfc4x2::<C>::testAttr" (C from the rows' locations).
void guardTest(const KvDAI::ApplicationInstance& self, const ClassRows& rows);
/// With a model whose mode is not read-write: 180 at "KvIfc4x2::<C>::unsetAttr".
void guardUnset(const KvDAI::ApplicationInstance& self, const ClassRows& rows);

// -- the four walks ----------------------------------------------------------------------------

/// Test by name, the operation entered: the guard once, then the unguarded chain `walk`.
template <class C, class Walk>
bool guardedTest(const C& self, const ClassRows& rows, Walk walk) {
    guardTest(self, rows);
    return walk();
}
/// Test by name along the chain: the own explicit attributes in declaration order, else `next`.
/// A null name matches nothing (false).
template <class C, class Next>
bool testByName(const C& self, const ClassRows& rows, const char* name, Next next) {
    if (!name)
        return false;
    if (const MemberRow* row = memberByName(rows, name))
        return row->test(memberOf(&self, *row));
    return next();
}
/// Test by id: no guard; the own explicit attributes, else `next`.
template <class C, class Next>
bool testById(const C& self, const ClassRows& rows, KvIfc::KvIfcAttribute id, Next next) {
    if (const MemberRow* row = memberById(rows, id))
        return row->test(memberOf(&self, *row));
    return next();
}
/// Unset by name: the guard, then the own explicit attributes, else `next`. A null name is a
/// no-op.
template <class C, class Next>
void unsetByName(C& self, const ClassRows& rows, const char* name, Next next) {
    guardUnset(self, rows);
    if (!name)
        return;
    if (const MemberRow* row = memberByName(rows, name))
        row->unset(memberOf(&self, *row));
    else
        next();
}
/// Unset by id (classes with explicit attributes): the guard, the own attributes, else `next`.
template <class C, class Next>
void unsetById(C& self, const ClassRows& rows, KvIfc::KvIfcAttribute id, Next next) {
    guardUnset(self, rows);
    if (const MemberRow* row = memberById(rows, id))
        row->unset(memberOf(&self, *row));
    else
        next();
}

} // namespace KvIfc4x2::LateBound
