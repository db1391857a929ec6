// Shared bodies of the early-bound getters and setters: references by instance, nested lists and
// inverse attributes.
#include "KvIfc4x2Access.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvString.h>
#include <sdai/DaiException.h>
#include <sdai/DynamicAttributes.h>
#include <sdai/Integer.h>
#include <sdai/KvDbStub.h>

#include <utility>

namespace KvIfc4x2 {

// A null instance is a valid argument that clears a reference, so it yields the null id and not an
// error.
KvDAIObjectId instanceId(const KvDAI::ApplicationInstance* instance, const char* location) {
    if (!instance)
        return KvDAIObjectId();
    const KvDbStub* stub = instance->ownId();
    // An erased stub is refused just like a missing one, so a setter cannot store a reference to
    // an erased instance.
    if (!stub || stub->isErased())
        throw KvError(KvString::fromUtf8(location) +
                      u": the instance belongs to no model, so it has no id to store");
    return KvDAIObjectId(stub);
}

template <class T>
void readNested(const KvDAI::ApplicationInstance& self, const char* location,
                const KvDAI::List2d<KvDAI::List<T>>& member, KvArray<KvArray<T>>& out) {
    // The guard comes before the nil test, so a refused read throws even when the list is nil.
    self.assertReadEnabled(location);
    if (member.isNil())
        return;
    const auto* outer = member.list2dInstance();
    const int32_t count = member.getMemberCount();
    // Positions start at the list's own lower bound, not at zero: with a bound of 1 and three
    // rows, 1, 2 and 3 are read.
    const int32_t lower = member.getLowerBound();
    // The count only reserves room; the rows themselves come from the appends below.
    KvArray<KvArray<T>> rows(count);
    for (int32_t k = 0; k < count; ++k) {
        const KvDAI::Aggr* row = outer->getByIndex(lower + k);
        // A position without a row, or a row without members, reads as an empty row.
        if (!row || row->isNil())
            rows.append(KvArray<T>());
        else
            rows.append(KvDAI::orderedInstanceOf<T>(*row)->getArray());
    }
    // The caller's array is touched only here, after every row has been read.
    out = std::move(rows);
}

template <class T>
void assignNested(KvDAI::ApplicationInstance& self, const char* location,
                  KvDAI::List2d<KvDAI::List<T>>& member, const KvArray<KvArray<T>>& values) {
    // The guard must precede replaceNested, which does no access check of its own.
    self.assertWriteEnabled(location);
    replaceNested(member, values);
}

template <class T>
void replaceNested(KvDAI::List2d<KvDAI::List<T>>& member, const KvArray<KvArray<T>>& values) {
    KvDAI::List2d<KvDAI::List<T>> fresh;
    // The list has to exist before its instance is taken. It also means that an empty input leaves
    // the member as a created, empty list and not nil.
    fresh.createEmpty();
    auto* outer = fresh.list2dInstance();
    const int32_t lower = fresh.getLowerBound();
    for (int32_t i = 0; i < values.size(); ++i) {
        // Rows are created in ascending order, so each new index is one past the last row made.
        KvDAI::Aggr* row = outer->createAggrInstanceByIndex(lower + i);
        KvDAI::orderedInstanceOf<T>(*row)->assign(values[i]);
    }
    // The swap is the last step, so an exception above leaves the member alone; the old rows go
    // away with the local list.
    member.swap(fresh);
}

// The template bodies live in this source file, so callers can link only to the element types
// instantiated here. A new element type needs its own line for each function it uses.
template void readNested<int>(const KvDAI::ApplicationInstance&, const char*,
                              const KvDAI::List2d<KvDAI::List<int>>&, KvArray<KvArray<int>>&);
template void readNested<std::int64_t>(const KvDAI::ApplicationInstance&, const char*,
                                       const KvDAI::List2d<KvDAI::List<std::int64_t>>&,
                                       KvArray<KvArray<std::int64_t>>&);
template void readNested<double>(const KvDAI::ApplicationInstance&, const char*,
                                 const KvDAI::List2d<KvDAI::List<double>>&,
                                 KvArray<KvArray<double>>&);
template void readNested<KvDAIObjectId>(const KvDAI::ApplicationInstance&, const char*,
                                        const KvDAI::List2d<KvDAI::List<KvDAIObjectId>>&,
                                        KvArray<KvArray<KvDAIObjectId>>&);
template void replaceNested<int>(KvDAI::List2d<KvDAI::List<int>>&, const KvArray<KvArray<int>>&);
template void replaceNested<std::int64_t>(KvDAI::List2d<KvDAI::List<std::int64_t>>&,
                                          const KvArray<KvArray<std::int64_t>>&);
template void replaceNested<double>(KvDAI::List2d<KvDAI::List<double>>&,
                                    const KvArray<KvArray<double>>&);
template void replaceNested<KvDAIObjectId>(KvDAI::List2d<KvDAI::List<KvDAIObjectId>>&,
                                           const KvArray<KvArray<KvDAIObjectId>>&);
// Lists of std::int64_t are written through the int overload of assignNested further down, which
// calls replaceNested directly.
template void assignNested<int>(KvDAI::ApplicationInstance&, const char*,
                                KvDAI::List2d<KvDAI::List<int>>&, const KvArray<KvArray<int>>&);
template void assignNested<double>(KvDAI::ApplicationInstance&, const char*,
                                   KvDAI::List2d<KvDAI::List<double>>&,
                                   const KvArray<KvArray<double>>&);
template void assignNested<KvDAIObjectId>(KvDAI::ApplicationInstance&, const char*,
                                          KvDAI::List2d<KvDAI::List<KvDAIObjectId>>&,
                                          const KvArray<KvArray<KvDAIObjectId>>&);

// Each value is checked as it is converted: 2147483647 passes, while 2147483648 throws with the
// caller's location, and no partial array is returned.
KvArray<int> narrowMembers(const KvArray<std::int64_t>& wide, const char* location) {
    KvArray<int> narrow(wide.size());
    for (const std::int64_t value : wide)
        narrow.append(KvDAI::Integer(value).toInt32(location));
    return narrow;
}

// Every int fits in 64 bits, so unlike narrowing this needs no location to report.
KvArray<std::int64_t> widenMembers(const KvArray<int>& values) {
    KvArray<std::int64_t> wide(values.size());
    for (const int value : values)
        wide.append(value);
    return wide;
}

// For an int array the compiler prefers this overload to the template, which would ask the
// aggregate for int members although it stores 64-bit ones.
void readAggregate(const KvDAI::ApplicationInstance& self, const char* location,
                   const KvDAI::Aggr& member, KvArray<int>& out) {
    self.assertReadEnabled(location);
    if (member.isNil())
        return;
    // The narrowing finishes before the assignment, so a value out of range leaves the caller's
    // array as it was.
    out = narrowMembers(member.instance<std::int64_t>()->getArray(), location);
}

void assignAggregate(KvDAI::ApplicationInstance& self, const char* location, KvDAI::Aggr& member,
                     const KvArray<int>& values) {
    self.assertWriteEnabled(location);
    // The widened copy makes replaceMembers work on std::int64_t, the type the aggregate holds.
    replaceMembers(member, widenMembers(values));
}

void readNested(const KvDAI::ApplicationInstance& self, const char* location,
                const KvDAI::List2d<KvDAI::List<std::int64_t>>& member,
                KvArray<KvArray<int>>& out) {
    KvArray<KvArray<std::int64_t>> wide;
    // The 64-bit output array selects the template, so this is not a recursive call; the template
    // also does the read guard.
    readNested(self, location, member, wide);
    // The template leaves `wide` empty for a nil list. Without this second test, that empty array
    // would replace the caller's rows.
    if (member.isNil())
        return;
    KvArray<KvArray<int>> rows(wide.size());
    for (const KvArray<std::int64_t>& row : wide)
        rows.append(narrowMembers(row, location));
    out = std::move(rows);
}

void assignNested(KvDAI::ApplicationInstance& self, const char* location,
                  KvDAI::List2d<KvDAI::List<std::int64_t>>& member,
                  const KvArray<KvArray<int>>& values) {
    self.assertWriteEnabled(location);
    KvArray<KvArray<std::int64_t>> wide(values.size());
    for (const KvArray<int>& row : values)
        wide.append(widenMembers(row));
    // The guard has already run above, so the unguarded replaceNested is enough.
    replaceNested(member, wide);
}

// Callers cast the untyped result straight to an aggregate or an id, so the kind has to match
// exactly; a key of the other kind gives null and is treated like a missing attribute.
void* inversePlace(const KvDAI::ApplicationInstance& self, const char* key,
                   KvDAI::AttributeKey::Kind kind) {
    void* place = self.getDynamicAttributeByName(key);
    if (!place)
        return nullptr;
    // The keys are read after the lookup by name, because that lookup is what makes the storage
    // block on first use.
    const KvDAI::AttributeKeyCollection* keys = self.dynamicAttributes().keys();
    const KvDAI::AttributeKey* found = keys ? keys->getByName(std::string_view(key)) : nullptr;
    return found && found->kind() == kind ? place : nullptr;
}

// A missing attribute and a nil aggregate both return early without clearing `out`, so a caller
// who reuses an array keeps its earlier ids.
void readInverse(const KvDAI::ApplicationInstance& self, const InverseRow& row,
                 KvArray<KvDAIObjectId>& out) {
    self.assertReadEnabled(row.location);
    const void* place = inversePlace(self, row.key, KvDAI::AttributeKey::kAggregate);
    if (!place)
        return;
    const auto& aggr = *static_cast<const KvDAI::Aggr*>(place);
    if (aggr.isNil())
        return;
    out = aggr.instance<KvDAIObjectId>()->getArray();
}

// The id is returned by value, so the caller holds no pointer into the instance's storage.
KvDAIObjectId readInverse(const KvDAI::ApplicationInstance& self, const InverseRow& row) {
    self.assertReadEnabled(row.location);
    const void* place = inversePlace(self, row.key, KvDAI::AttributeKey::kSingle);
    return place ? *static_cast<const KvDAIObjectId*>(place) : KvDAIObjectId();
}

} // namespace KvIfc4x2
