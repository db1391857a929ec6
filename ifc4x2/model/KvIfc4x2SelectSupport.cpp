// Shared bodies of the select classes.
#include "KvIfc4x2SelectSupport.h"

#include <BK_Root/KvSmartPtr.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/KvSpfAggregates.h>

#include <string_view>
#include <type_traits>

namespace KvIfc4x2 {

const KvAnsiString kEmptySelectName("");

std::int32_t selectLeafByName(const SelectInfo& info, const KvAnsiString& name) {
    // A select may have a hundred alternatives (IfcValue), and a reader asks once a value: a
    // branch on the length, then the few names of that length, each tested on its last eight
    // bytes before it is compared whole; the first equal name in numbering order wins.
    const std::string_view text = name.view();
    if (text.size() > size_t(info.longest))
        return info.count;
    const std::uint64_t word = nameWord(text.data(), text.size());
    for (std::int32_t i = info.starts[text.size()]; i < info.starts[text.size() + 1]; ++i) {
        const SelectName& candidate = info.names[i];
        if (candidate.word == word && info.leaves[candidate.index].name->view() == text)
            return candidate.index;
    }
    return info.count;
}

std::int32_t selectEntityLeafOf(const SelectInfo& info, const KvDAIObjectId& id) {
    KvSmartPtr<KvDAI::ApplicationInstance> opened = id.openObject(KvDAI::kForRead, false);
    if (!opened)
        return -1;
    KvRxObjectPtr entity(opened->queryX(KvIfc::KvIfcEntity::desc()), kKvRxObjAttach);
    if (!entity)
        throw KvError_NotThatKindOfClass(opened->isA(), KvIfc::KvIfcEntity::desc());
    opened.release();
    const auto* instance = static_cast<const KvIfc::KvIfcEntity*>(entity.get());
    for (std::int32_t k = 0; k < info.entityLeaves; ++k)
        if (instance->isKindOf(KvIfc::KvIfcEntityType(info.leaves[k].entityType)))
            return k;
    return -1;
}

namespace {

// The slot's aggregate by its own kind: an ARRAY (IfcComplexNumber), a LIST or a SET.
template <class T>
void readMembers(KvDAI::Aggr& aggr, KvDAI::KvSpfFilerBase* filer) {
    if (aggr.aggrType() == KvDAI::kSetAggr || aggr.aggrType() == KvDAI::kBagAggr)
        KvDAI::rdAggrUnordered<T>(filer, aggr, false, false);
    else
        KvDAI::rdAggrOrdered<T>(filer, aggr, false, false);
}

template <class T>
void writeMembers(const KvDAI::Aggr& aggr, KvDAI::KvSpfFilerBase* filer) {
    switch (aggr.aggrType()) {
    case KvDAI::kArrayAggr:
        KvDAI::wrAggrArray<T>(filer, aggr, false, false);
        break;
    case KvDAI::kListAggr:
        KvDAI::wrAggrList<T>(filer, aggr, false, false);
        break;
    default:
        KvDAI::wrAggrUnordered<T>(filer, aggr, false, false);
    }
}

// Calls `walk` with a null pointer of the member type an aggregate leaf's element code names: 1
// INTEGER, 2 REAL, anything else references.
template <class Walk>
void byElementType(std::int32_t element, Walk walk) {
    switch (element) {
    case 1:
        walk(static_cast<std::int64_t*>(nullptr));
        break;
    case 2:
        walk(static_cast<double*>(nullptr));
        break;
    default:
        walk(static_cast<KvDAIObjectId*>(nullptr));
        break;
    }
}

} // namespace

void readSelectAggregate(KvDAI::Aggr& aggr, std::int32_t element, KvDAI::KvSpfFilerBase* filer) {
    byElementType(
        element,
        [&](auto* type) { readMembers<std::remove_pointer_t<decltype(type)>>(aggr, filer); });
}

void writeSelectAggregate(const KvDAI::Aggr& aggr, std::int32_t element,
                          KvDAI::KvSpfFilerBase* filer) {
    byElementType(
        element,
        [&](auto* type) { writeMembers<std::remove_pointer_t<decltype(type)>>(aggr, filer); });
}

} // namespace KvIfc4x2
