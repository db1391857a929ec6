// Shared bodies of the early-bound getters and setters. Every generated accessor is one guard call
// of ApplicationInstance and one store or return, or one call of the functions here.
#pragma once

#include <BK_Root/KvArray.h>
#include <Trestle/KvIfcGUID.h>
#include <sdai/Aggr.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/KvDAIObjectId.h>

#include <cstdint>

namespace KvIfc4x2 {

/// The location texts of one explicit attribute's getter and setter
/// ("KvIfc4x2::<DeclaringClass>::get<Attr>", "...::set<Attr>").
struct AttributeLocations {
    const char* getter;
    const char* setter;
};

/// One inverse getter: its location text and the lower-case name of its dynamic attribute.
struct InverseRow {
    const char* location;
    const char* key;
};

/// Generated: one row per explicit attribute (entities in registration order, attributes in
/// declaration order) and one per inverse getter.
extern const AttributeLocations kAttributeLocations[];
extern const InverseRow kInverseRows[];

/// The id a reference setter stores for an instance: the null id for a null pointer; the
/// instance's own id when a model holds it; otherwise KvError naming `location`, as such an
/// instance has no id to store.
KvDAIObjectId instanceId(const KvDAI::ApplicationInstance* instance, const char* location);

/// GlobalId store and read: all 23 bytes are copied and byte 22 is made zero, so the text is
/// always bounded at 22 characters whatever the bytes were.
inline void storeGuid(KvIfcGUID& member, const KvIfcGUID& value) {
    member = value;
    member.data()[KvIfcGUID::kLength] = '\0';
}
inline KvIfcGUID readGuid(const KvIfcGUID& member) {
    KvIfcGUID copy = member;
    copy.data()[KvIfcGUID::kLength] = '\0';
    return copy;
}

/// Aggregate getter: read guard, then the caller's array shares the members' buffer (no element
/// copy). A nil aggregate leaves the array as it was; members of another type throw 380.
template <class T>
void readAggregate(const KvDAI::ApplicationInstance& self, const char* location,
                   const KvDAI::Aggr& member, KvArray<T>& out) {
    self.assertReadEnabled(location);
    if (member.isNil())
        return;
    out = member.instance<T>()->getArray();
}

/// Aggregate setter: write guard, then the members become the array's by the kind's rule (LIST
/// as given, SET sorted without repeats, ARRAY refusing more values than positions with 1000).
/// Everything is checked before the member changes: a refused call (380 for another member type,
/// 1000) leaves the attribute as it was, nil included. The caller's array is shared, never changed.
template <class T>
void replaceMembers(KvDAI::Aggr& member, const KvArray<T>& values) {
    if (!member.isNil()) {
        member.instance<T>()->assign(values);
        return;
    }
    KvDAI::Aggr fresh(member); // nil on the member's kind
    fresh.createEmpty();
    fresh.instance<T>()->assign(values);
    member.swap(fresh);
}
template <class T>
void assignAggregate(KvDAI::ApplicationInstance& self, const char* location, KvDAI::Aggr& member,
                     const KvArray<T>& values) {
    self.assertWriteEnabled(location);
    replaceMembers(member, values);
}

/// The 32-bit forms of an INTEGER aggregate, whose members are 64 bits: the getter copies the
/// members and throws 410 "Value invalid" at `location` for one outside 32 bits (the caller's
/// array then stays as it was); the setter widens the values.
void readAggregate(const KvDAI::ApplicationInstance& self, const char* location,
                   const KvDAI::Aggr& member, KvArray<int>& out);
void assignAggregate(KvDAI::ApplicationInstance& self, const char* location, KvDAI::Aggr& member,
                     const KvArray<int>& values);
/// The values of `wide` in 32 bits; 410 at `location` for one outside them.
KvArray<int> narrowMembers(const KvArray<std::int64_t>& wide, const char* location);
KvArray<std::int64_t> widenMembers(const KvArray<int>& values);

/// LIST OF LIST getter: read guard, then the caller's array is replaced by one array per row (an
/// empty array for a row without members). The rows are built aside, so a failure part-way (380
/// for rows of another type) leaves the caller's array unchanged; a nil list leaves it as it was.
template <class T>
void readNested(const KvDAI::ApplicationInstance& self, const char* location,
                const KvDAI::List2d<KvDAI::List<T>>& member, KvArray<KvArray<T>>& out);

/// A fresh list with one row per inner array, swapped into `member` once complete (380, 390 for
/// a row that cannot be made leave the member unchanged).
template <class T>
void replaceNested(KvDAI::List2d<KvDAI::List<T>>& member, const KvArray<KvArray<T>>& values);

/// LIST OF LIST setter: write guard, then a fresh list is filled with one row per inner array and
/// takes the member's place, so the attribute holds exactly the rows given. A row that cannot be
/// made (380, 390) leaves the member unchanged.
template <class T>
void assignNested(KvDAI::ApplicationInstance& self, const char* location,
                  KvDAI::List2d<KvDAI::List<T>>& member, const KvArray<KvArray<T>>& values);
/// The 32-bit forms of a LIST OF LIST of INTEGER (410 for a member outside 32 bits, as above).
void readNested(const KvDAI::ApplicationInstance& self, const char* location,
                const KvDAI::List2d<KvDAI::List<std::int64_t>>& member, KvArray<KvArray<int>>& out);
void assignNested(KvDAI::ApplicationInstance& self, const char* location,
                  KvDAI::List2d<KvDAI::List<std::int64_t>>& member,
                  const KvArray<KvArray<int>>& values);

/// Aggregate inverse getter: read guard, then the caller's array shares the ids recorded under
/// `row.key` (the storage block is made on first use). Left as it was when the instance has no
/// such attribute or it is nil; 380 when the aggregate holds other members than ids.
void readInverse(const KvDAI::ApplicationInstance& self, const InverseRow& row,
                 KvArray<KvDAIObjectId>& out);
/// Single inverse getter: read guard, then the id recorded under `row.key`, or the null id.
KvDAIObjectId readInverse(const KvDAI::ApplicationInstance& self, const InverseRow& row);

/// The storage place of the inverse attribute `key` when the instance has a key of that name and
/// kind (the block is made on first use); null otherwise. No access check.
void* inversePlace(const KvDAI::ApplicationInstance& self, const char* key,
                   KvDAI::AttributeKey::Kind kind);

} // namespace KvIfc4x2
