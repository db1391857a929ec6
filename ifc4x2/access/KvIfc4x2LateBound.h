// Late-bound reads and writes by lower-case name and by attribute id. Every generated member is
// one call of a template here: it walks the class's rows (its own explicit attributes, inverse
// attributes and derived redeclarations), and on a miss calls the chain target the generated body
// names. The value form of a member kind is one read function, its conversion one write function.
#pragma once

#include "KvIfc4x2Access.h"
#include "KvIfc4x2SchemaIndex.h"

#include <BK_Root/KvRxValue.h>
#include <Trestle/KvIfcEntity.h>
#include <sdai/Integer.h>
#include <sdai/ValueTypes.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace KvIfc4x2::LateBound {

/// The runtime value of the member at `member`.
using ReadMember = KvRxValue (*)(const void* member);
/// Converts `value` into the member at `member`; false leaves the member as it was.
using WriteMember = bool (*)(const KvRxValue& value, void* member);
/// True when the member at `member` holds a value.
using TestMember = bool (*)(const void* member);
/// Stores the unset value of its kind in the member at `member`.
using UnsetMember = void (*)(void* member);

/// One explicit attribute a class declares: its row in SchemaIndex::kAttributeRows (name, key,
/// id), its key, the key's first byte and length (so a read by name compares keys without
/// reaching the schema's rows, passes a row of another initial at once and stops at the key's
/// end), the byte offset of its member in the declaring class and the functions of its kind.
struct MemberRow {
    std::uint16_t attribute;
    char initial;
    std::uint8_t length;
    std::uint32_t offset;
    const char* key;
    ReadMember read;
    WriteMember write;
    TestMember test;
    UnsetMember unset;
};

/// A supertype attribute the class redeclares as derived: read as the empty value.
struct RedeclaredRow {
    const char* key;
    std::int32_t id;
};

struct ClassRows;

/// One class of a read by name's walk: the letters its explicit and redeclared attributes' keys
/// begin with ('a' bit 0), so the walk passes a class without reaching its rows, and its rows.
struct ChainLink {
    std::uint32_t initials;
    const ClassRows* rows;
};

/// What one class answers: its explicit attributes in declaration order, its inverse attributes
/// (a range of SchemaIndex::kInverseAttributeRows), its redeclarations, whether its read by name
/// tests access (instantiable classes), the location texts of its guards and the classes its read
/// by name walks (itself, then each class it passes a name on to; none past them: the SDAI base's).
struct ClassRows {
    const MemberRow* members;
    std::uint8_t memberCount;
    const SchemaIndex::InverseAttributeRow* inverses;
    std::uint8_t inverseCount;
    const RedeclaredRow* redeclared;
    std::uint8_t redeclaredCount;
    bool testsRead;
    const char* getLocation;
    const char* putLocation;
    const ChainLink* chain;
    std::uint8_t chainCount;
    /// A bit for each letter its explicit attributes' keys begin with ('a' bit 0).
    std::uint32_t initials;
    /// For each letter, the first link of `chain` whose keys begin with it (`chainCount` when
    /// none does).
    std::uint8_t firstLinks[26];
};

/// The bit of `initials` a name's first byte stands for (none for a byte that is no letter).
inline std::uint32_t initialBit(char c) {
    const unsigned letter = unsigned(static_cast<unsigned char>(c)) - 'a';
    return letter < 26 ? std::uint32_t(1) << letter : 0;
}

/// Whether the lower-case key of `row` is `name`: its initial, then the key's other bytes (a
/// shorter name differs at its terminator at the latest) and the name's end after them.
inline bool sameKey(const MemberRow& row, const char* name) {
    if (row.initial != name[0])
        return false;
    const char* key = row.key;
    std::size_t i = 1;
    // Four bytes a step: each byte is read only once the one before it matched (so is no
    // terminator).
    for (; i + 4 <= row.length; i += 4)
        if (key[i] != name[i] || key[i + 1] != name[i + 1] || key[i + 2] != name[i + 2] ||
            key[i + 3] != name[i + 3])
            return false;
    for (; i < row.length; ++i)
        if (key[i] != name[i])
            return false;
    return !name[row.length];
}

/// The inverse attribute `row` of the instance: a Set<KvDAIObjectId>* to its slot (null when
/// there is none) or a copy of the single id (the null id when there is none).
KvRxValue readInverse(const KvDAI::ApplicationInstance& self,
                      const SchemaIndex::InverseAttributeRow& row);

/// The row of the explicit attribute `name` (whole, exact compare in declaration order), or null.
inline const MemberRow* memberByName(const ClassRows& rows, const char* name) {
    for (const MemberRow* row = rows.members; row != rows.members + rows.memberCount; ++row)
        if (sameKey(*row, name))
            return row;
    return nullptr;
}
/// The row of the explicit attribute of that id, or null.
inline const MemberRow* memberById(const ClassRows& rows, std::int32_t id) {
    for (const MemberRow* row = rows.members; row != rows.members + rows.memberCount; ++row)
        if (SchemaIndex::kAttributeRows[row->attribute].attributeId == id)
            return row;
    return nullptr;
}
/// True when the class redeclares `name` / the attribute of that id as derived.
bool redeclaredName(const ClassRows& rows, const char* name);
bool redeclaredId(const ClassRows& rows, std::int32_t id);
/// The class's inverse attribute of that id, or null.
const SchemaIndex::InverseAttributeRow* inverseById(const ClassRows& rows, std::int32_t id);

inline const char* memberOf(const void* self, const MemberRow& row) {
    return static_cast<const char*>(self) + row.offset;
}
inline char* memberOf(void* self, const MemberRow& row) {
    return static_cast<char*>(self) + row.offset;
}

/// Read by name: the access test in instantiable classes, the own attributes, the redeclared
/// names (the empty value), else the chain target `next`. The classes the chain passes the name
/// on to would answer the same way, their access tests aside (the same test, made already), so
/// their rows are walked here in the chain's order and only a name none has goes to the end of
/// the chain, the SDAI base's read.
template <class C, class Next>
KvRxValue getByName(const C& self, const ClassRows& rows, const char* name, Next) {
    if (rows.testsRead)
        self.assertReadEnabled(rows.getLocation);
    const std::uint32_t initial = initialBit(name[0]);
    const ChainLink* first =
        rows.chain + (initial ? rows.firstLinks[std::countr_zero(initial)] : rows.chainCount);
    for (const ChainLink* link = first; link != rows.chain + rows.chainCount; ++link) {
        if (!(link->initials & initial))
            continue;
        const ClassRows& r = *link->rows;
        if (r.initials & initial)
            if (const MemberRow* row = memberByName(r, name))
                return row->read(memberOf(&self, *row));
        if (r.redeclaredCount && redeclaredName(r, name))
            return KvRxValue();
    }
    return self.KvDAI::ApplicationInstance::getAttr(name);
}
/// Read by id: no access test; the own explicit attributes, inverse attributes and redeclared
/// ids, else `next`.
template <class C, class Next>
KvRxValue getById(const C& self, const ClassRows& rows, KvIfc::KvIfcAttribute id, Next next) {
    if (const MemberRow* row = memberById(rows, id))
        return row->read(memberOf(&self, *row));
    if (rows.inverseCount) {
        if (const SchemaIndex::InverseAttributeRow* inverse = inverseById(rows, id))
            return readInverse(self, *inverse);
    }
    if (rows.redeclaredCount && redeclaredId(rows, id))
        return KvRxValue();
    return next();
}
/// Write by name: the write guard (180) before any compare, the own attributes, else `next`.
template <class C, class Next>
bool putByName(C& self, const ClassRows& rows, const char* name, const KvRxValue& value,
               Next next) {
    self.assertWriteEnabled(rows.putLocation);
    if (const MemberRow* row = memberByName(rows, name))
        return row->write(value, memberOf(&self, *row));
    return next();
}
/// Write by id (classes with explicit attributes): the write guard, the own attributes, else
/// `next`; a matched id is never passed on.
template <class C, class Next>
bool putById(C& self, const ClassRows& rows, KvIfc::KvIfcAttribute id, const KvRxValue& value,
             Next next) {
    self.assertWriteEnabled(rows.putLocation);
    if (const MemberRow* row = memberById(rows, id))
        return row->write(value, memberOf(&self, *row));
    return next();
}

// -- value forms -------------------------------------------------------------------------------

/// A string or BINARY: the stored characters.
KvRxValue readText(const void* member);
/// IfcLanguageId and IfcBoxAlignment: a copy of the string.
KvRxValue readTextCopy(const void* member);
/// The GlobalId: the characters of the KvIfcGUID member itself.
KvRxValue readGuid(const void* member);
/// An INTEGER: an int32_t, 2147483647 when unset; a value that 32 bits do not hold, and a set
/// 2147483647 (which the unset value would hide), as an int64_t.
KvRxValue readInteger(const void* member);
/// Numbers, truth values, enumeration items and references: a copy.
template <class T>
KvRxValue readCopy(const void* member) {
    return KvRxValue(*static_cast<const T*>(member));
}
/// Selects and aggregates: a pointer P to the member M.
template <class P, class M>
KvRxValue readPointer(const void* member) {
    const P pointer = const_cast<M*>(static_cast<const M*>(member));
    return KvRxValue(pointer);
}

// -- write conversions -------------------------------------------------------------------------

/// The value as a T: its own payload, else what the value's type converts it to, else what T's
/// type makes of it; false (member untouched) when neither gives a T.
template <class T>
bool extractValue(const KvRxValue& value, T& member) {
    if (const T* own = value.getPtr<T>()) {
        member = *own;
        return true;
    }
    KvRxValue converted;
    if (!value.convertTo(KvRxValueType::Desc<T>::value(), converted))
        return false;
    const T* got = converted.getPtr<T>();
    if (!got)
        return false;
    member = *got;
    return true;
}
template <class T>
bool writeValue(const KvRxValue& value, void* member) {
    return extractValue(value, *static_cast<T*>(member));
}
/// The GlobalId: at most 22 characters; a longer text is refused. Byte 22 stays zero.
bool writeGuid(const KvRxValue& value, void* member);
/// An INTEGER from any 64-bit value (int32_t, int64_t or what converts to one); the empty value
/// unsets it.
bool writeInteger(const KvRxValue& value, void* member);
/// BOOLEAN 0..2 and LOGICAL 0..3 (the last is the unset value); anything else is refused.
bool writeBoolean(const KvRxValue& value, void* member);
bool writeLogical(const KvRxValue& value, void* member);
/// An enumeration item by its class's conversion.
template <class E>
bool writeEnum(const KvRxValue& value, void* member) {
    return E::fromRxValue(value, *static_cast<E*>(member));
}
/// A select: a value of its own type is copied; else whatever converts into its type.
template <class S>
bool writeSelect(const KvRxValue& value, void* member) {
    return extractValue(value, *static_cast<S*>(member));
}

/// Select elements from a KvArray of ids, int, double or KvAnsiString, each through the setter
/// of its kind into a fresh select; false for an empty array, a refused element or another type.
template <class S>
bool selectElementsFromValue(const KvRxValue& value, KvArray<S>& out) {
    auto fill = [&out](const auto& items, auto set) {
        if (items.isEmpty())
            return false;
        KvArray<S> selects(items.size());
        for (const auto& item : items) {
            S scratch;
            if (!set(scratch, item))
                return false;
            selects.append(scratch);
        }
        out = std::move(selects);
        return true;
    };
    if (const auto* ids = value.getPtr<KvArray<KvDAIObjectId>>())
        return fill(*ids,
                    [](S& s, const KvDAIObjectId& id) { return s.setHandle(id) && s.exists(); });
    if (const auto* ints = value.getPtr<KvArray<int>>())
        return fill(*ints, [](S& s, int i) { return s.setInt32(i); });
    if (const auto* reals = value.getPtr<KvArray<double>>())
        return fill(*reals, [](S& s, double d) { return s.setDouble(d); });
    if (const auto* texts = value.getPtr<KvArray<KvAnsiString>>())
        return fill(*texts, [](S& s, const KvAnsiString& t) { return s.setString(t); });
    return false;
}

/// The members of an aggregate from a value: KvArray<E>; KvArray<KvRxValue> converted element by
/// element; a pointer P to an aggregate of the attribute's class or an Aggr* (not null, not
/// nil; 380 for other members); for select elements KvArray of ids, int, double or KvAnsiString
/// through the select's setters (not empty). Every element is converted and the array checked
/// before the member changes, so a refused or failed write leaves it as it was.
template <class E>
bool elementsFromValue(const KvRxValue& value, const KvRxValueType& pointerType, KvArray<E>& out) {
    if (const KvArray<E>* own = value.getPtr<KvArray<E>>()) {
        out = *own;
        return true;
    }
    if constexpr (std::is_same_v<E, std::int64_t>) {
        if (const KvArray<int>* narrow = value.getPtr<KvArray<int>>()) {
            out = widenMembers(*narrow);
            return true;
        }
    }
    if (const KvArray<KvRxValue>* values = value.getPtr<KvArray<KvRxValue>>()) {
        KvArray<E> converted(values->size());
        for (const KvRxValue& v : *values) {
            E element{};
            if (!extractValue(v, element))
                return false;
            converted.append(element);
        }
        out = std::move(converted);
        return true;
    }
    const KvDAI::Aggr* source = nullptr;
    if (&value.type() == &pointerType) {
        source = *static_cast<const KvDAI::Aggr* const*>(value.valuePtr());
    } else if (KvDAI::Aggr* const* aggr = value.getPtr<KvDAI::Aggr*>()) {
        source = *aggr;
    } else {
        KvRxValue converted;
        KvDAI::Aggr* const* got = nullptr;
        if (!value.isEmpty() &&
            value.convertTo(KvRxValueType::Desc<KvDAI::Aggr*>::value(), converted))
            got = converted.getPtr<KvDAI::Aggr*>();
        if (got)
            source = *got;
        else if constexpr (std::is_base_of_v<KvDAI::Select, E>)
            return selectElementsFromValue(value, out);
        else
            return false;
    }
    if (!source || source->isNil())
        return false;
    out = source->instance<E>()->getArray();
    return true;
}

template <class A, class P, class E>
bool writeAggregate(const KvRxValue& value, void* member) {
    KvArray<E> members;
    if (!elementsFromValue<E>(value, KvRxValueType::Desc<P>::value(), members))
        return false;
    replaceMembers(*static_cast<A*>(member), members);
    return true;
}

/// LIST OF LIST: a KvArray<KvArray<E>> fills a fresh list that takes the member's place once
/// complete; otherwise a List2d (by value or pointer) is copied row by row, and a nil one makes
/// the member nil.
template <class E>
bool writeNested(const KvRxValue& value, void* member);

} // namespace KvIfc4x2::LateBound
