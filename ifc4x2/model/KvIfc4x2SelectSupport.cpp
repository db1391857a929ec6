// Shared bodies of the select classes.
#include "KvIfc4x2SelectSupport.h"

#include <BK_Root/KvSmartPtr.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/KvSpfAggregates.h>

#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace KvIfc4x2 {

const KvAnsiString kEmptySelectName("");

namespace {
// The leaves of a select by name, the first of a name where two share one.
using LeafIndex = std::unordered_map<std::string_view, std::int32_t>;

// Made on first use and kept (immutable from then on) while the module is loaded.
const LeafIndex& leafIndexOf(const SelectInfo& info) {
    static std::mutex s_lock;
    static std::unordered_map<const SelectInfo*, std::unique_ptr<LeafIndex>> s_indexes;
    const std::lock_guard guard(s_lock);
    std::unique_ptr<LeafIndex>& slot = s_indexes[&info];
    if (!slot) {
        auto index = std::make_unique<LeafIndex>();
        for (std::int32_t k = info.count - 1; k >= 0; --k)
            (*index)[info.leaves[k].name->view()] = k;
        slot = std::move(index);
    }
    return *slot;
}
} // namespace

std::int32_t selectLeafByName(const SelectInfo& info, const KvAnsiString& name) {
    const std::string_view text = name.view();
    // A select may have a hundred alternatives (IfcValue), and a reader asks once a value.
    if (info.count > 16) {
        const LeafIndex& index = leafIndexOf(info);
        const auto it = index.find(text);
        return it == index.end() ? info.count : it->second;
    }
    for (std::int32_t k = 0; k < info.count; ++k)
        if (info.leaves[k].name->view() == text)
            return k;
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

} // namespace

void readSelectAggregate(KvDAI::Aggr& aggr, std::int32_t element, KvDAI::KvSpfFilerBase* filer) {
    switch (element) {
    case 1:
        readMembers<int>(aggr, filer);
        break;
    case 2:
        readMembers<double>(aggr, filer);
        break;
    default:
        readMembers<KvDAIObjectId>(aggr, filer);
        break;
    }
}

void writeSelectAggregate(const KvDAI::Aggr& aggr, std::int32_t element,
                          KvDAI::KvSpfFilerBase* filer) {
    switch (element) {
    case 1:
        writeMembers<int>(aggr, filer);
        break;
    case 2:
        writeMembers<double>(aggr, filer);
        break;
    default:
        writeMembers<KvDAIObjectId>(aggr, filer);
        break;
    }
}

} // namespace KvIfc4x2
