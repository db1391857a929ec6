// Late-bound reads and writes: the walks over a class's rows, the string and GlobalId forms, the
// checked truth-value and GlobalId writes, LIST OF LIST writes and inverse reads.
#include "KvIfc4x2LateBound.h"

#include <Trestle/KvIfcGUID.h>
#include <sdai/Boolean.h>
#include <sdai/DynamicAttributes.h>

#include <cstring>

namespace KvIfc4x2::LateBound {

// The compare is exact and case-sensitive, so the name must already be in lower case like the
// keys. With a count of zero the loop never runs and the redeclared pointer is not touched.
bool redeclaredName(const ClassRows& rows, const char* name) {
    for (std::uint8_t i = 0; i < rows.redeclaredCount; ++i)
        if (std::strcmp(rows.redeclared[i].key, name) == 0)
            return true;
    return false;
}

bool redeclaredId(const ClassRows& rows, std::int32_t id) {
    for (std::uint8_t i = 0; i < rows.redeclaredCount; ++i)
        if (rows.redeclared[i].id == id)
            return true;
    return false;
}

// The result points into the row table itself, not to a copy; getById hands it straight to
// readInverse.
const SchemaIndex::InverseAttributeRow* inverseById(const ClassRows& rows, std::int32_t id) {
    for (std::uint8_t i = 0; i < rows.inverseCount; ++i)
        if (rows.inverses[i].attributeId == id)
            return &rows.inverses[i];
    return nullptr;
}

// Builds the value from the character pointer, where readTextCopy builds it from the string
// object.
KvRxValue readText(const void* member) {
    return KvRxValue(static_cast<const KvAnsiString*>(member)->c_str());
}

KvRxValue readTextCopy(const void* member) {
    return KvRxValue(*static_cast<const KvAnsiString*>(member));
}

KvRxValue readGuid(const void* member) {
    return KvRxValue(static_cast<const KvIfcGUID*>(member)->c_str());
}

KvRxValue readInteger(const void* member) {
    const auto& integer = *static_cast<const KvDAI::Integer*>(member);
    if (!integer.isSet())
        return KvRxValue(std::int32_t(KvDAI::Integer::kUnset32));
    const std::int64_t v = integer.value();
    // The upper bound is strict: 2147483646 leaves as an int32_t, while 2147483647 and 2147483648
    // leave as int64_t. The lower bound is inclusive, so -2147483648 stays narrow.
    if (v >= INT32_MIN && v < INT32_MAX)
        return KvRxValue(std::int32_t(v));
    return KvRxValue(v);
}

bool writeInteger(const KvRxValue& value, void* member) {
    auto& integer = *static_cast<KvDAI::Integer*>(member);
    if (value.isEmpty()) {
        integer.unset();
        return true;
    }
    // The 64-bit payload is taken before the int32_t conversion below, so a value such as
    // 3000000000 is stored whole.
    if (const std::int64_t* wide = value.getPtr<std::int64_t>()) {
        integer = *wide;
        return true;
    }
    std::int32_t narrow = 0;
    if (!extractValue(value, narrow))
        return false;
    integer = narrow;
    return true;
}

// The text is assembled in a local GUID and reaches the member only through the final storeGuid,
// so each refusal leaves the stored id unchanged.
bool writeGuid(const KvRxValue& value, void* member) {
    KvIfcGUID guid;
    if (const KvIfcGUID* own = value.getPtr<KvIfcGUID>()) {
        guid = *own;
    } else {
        // A text longer than the 22 characters does not fit and is refused whole.
        const char* text = nullptr;
        // Only these two payload kinds are measured. For any other type text stays null and the
        // conversion alone decides; a null character pointer counts as empty text, which keeps
        // strlen off null.
        if (const KvAnsiString* s = value.getPtr<KvAnsiString>())
            text = s->c_str();
        else if (const char* const* p = value.getPtr<const char*>())
            text = *p ? *p : "";
        if (text && std::strlen(text) > size_t(KvIfcGUID::kLength))
            return false;
        if (!extractValue(value, guid))
            return false;
    }
    storeGuid(*static_cast<KvIfcGUID*>(member), guid);
    return true;
}

namespace {
// The range is tested on a local copy before the member is assigned. Both callers pass kUnset as
// highest, so the unset value is accepted: for a BOOLEAN 2 is stored and 3 is refused.
template <class T>
bool writeTruth(const KvRxValue& value, void* member, std::int32_t highest) {
    T truth;
    if (!extractValue(value, truth) || truth.value() < 0 || truth.value() > highest)
        return false;
    *static_cast<T*>(member) = truth;
    return true;
}
} // namespace

bool writeBoolean(const KvRxValue& value, void* member) {
    return writeTruth<KvDAI::Boolean>(value, member, KvDAI::Boolean::kUnset);
}

bool writeLogical(const KvRxValue& value, void* member) {
    return writeTruth<KvDAI::Logical>(value, member, KvDAI::Logical::kUnset);
}

namespace {
// The result may point into value, to a list owned elsewhere, or into converted, so the caller
// must keep both arguments alive while using it. A null list pointer comes back as null, which
// writeNested refuses.
template <class L>
const L* nestedFromValue(const KvRxValue& value, KvRxValue& converted) {
    if (const L* own = value.getPtr<L>())
        return own;
    if (L* const* pointer = value.getPtr<L*>())
        return *pointer;
    if (value.isEmpty() || !value.convertTo(KvRxValueType::Desc<L>::value(), converted))
        return nullptr;
    return converted.getPtr<L>();
}
} // namespace

template <class E>
bool writeNested(const KvRxValue& value, void* member) {
    using L = KvDAI::List2d<KvDAI::List<E>>;
    L& target = *static_cast<L*>(member);
    if (const KvArray<KvArray<E>>* rows = value.getPtr<KvArray<KvArray<E>>>()) {
        replaceNested(target, *rows);
        return true;
    }
    if constexpr (std::is_same_v<E, std::int64_t>) {
        // Rows of int are widened one by one, since an array of another element type does not
        // match the payload test above.
        if (const KvArray<KvArray<int>>* narrow = value.getPtr<KvArray<KvArray<int>>>()) {
            KvArray<KvArray<E>> rows(narrow->size());
            for (const KvArray<int>& row : *narrow)
                rows.append(widenMembers(row));
            replaceNested(target, rows);
            return true;
        }
    }
    KvRxValue converted;
    const L* source = nestedFromValue<L>(value, converted);
    if (!source)
        return false;
    // The value may hold a pointer to this very member, in which case there is nothing to copy.
    if (source == &target)
        return true;
    L fresh; // nil: a nil source makes the member nil
    if (!source->isNil()) {
        // The list must exist before its instance can be assigned to; a source that is empty but
        // not nil therefore stays distinct from a nil one.
        fresh.createEmpty();
        fresh.list2dInstance()->assign(source->list2dInstance()->getArray());
    }
    // The copy is complete before the swap, and the old rows leave with the local list at the end
    // of the scope.
    target.swap(fresh);
    return true;
}

// The template body is visible only here, so a further element type needs its own instantiation
// line to link.
template bool writeNested<int>(const KvRxValue&, void*);
template bool writeNested<std::int64_t>(const KvRxValue&, void*);
template bool writeNested<double>(const KvRxValue&, void*);
template bool writeNested<KvDAIObjectId>(const KvRxValue&, void*);

KvRxValue readInverse(const KvDAI::ApplicationInstance& self,
                      const SchemaIndex::InverseAttributeRow& row) {
    if (row.single) {
        const void* place = inversePlace(self, row.key, KvDAI::AttributeKey::kSingle);
        return KvRxValue(place ? *static_cast<const KvDAIObjectId*>(place) : KvDAIObjectId());
    }
    // Unlike the single id above, this is no copy: the value carries a pointer to the slot itself,
    // so a caller must test it for null and sees later changes to the set.
    auto* slot = static_cast<KvDAI::Set<KvDAIObjectId>*>(
        inversePlace(self, row.key, KvDAI::AttributeKey::kAggregate));
    return KvRxValue(slot);
}

} // namespace KvIfc4x2::LateBound
