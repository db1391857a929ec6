#include "KvIfc4x2Inverse.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxValue.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/Aggr.h>
#include <sdai/DaiException.h>
#include <sdai/KvInverseLinkSink.h>
#include <sdai/KvKnownClasses.h>
#include <sdai/Model.h>
#include <sdai/ValueTypes.h>

#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace KvIfc4x2::Inverse {

void requireReadWrite(const KvDAI::ApplicationInstance& self, const char* location) {
    const KvDAI::Model* model = self.owningModel();
    if (model && model->mode() != KvDAI::kSdaiReadWrite)
        throw KvDAI::DaiException(180, "SDAI-model access not read-write", location);
}

KvDAIObjectId ownId(const KvDAI::ApplicationInstance& self) {
    return self.ownObjectId();
}

namespace {
const Alternative* match(const KvIfc::KvIfcEntity& target, const LinkRow& row) {
    for (std::int32_t i = 0; i < row.count; ++i)
        if (target.isKindOf(KvIfc::KvIfcEntityType(row.alternatives[i].type)))
            return &row.alternatives[i];
    return nullptr;
}
} // namespace

// The entity of an instance: the instance itself when its class is one (the classes found to be
// one are kept in a small open table by their type, a few places tried from the type's own);
// throws KvError_NotThatKindOfClass for an instance that is no entity.
inline KvIfc::KvIfcEntity* entityOf(KvDAI::ApplicationInstance* instance) {
    static KvDAI::KvKnownClasses<4096, 8> s_entityClasses;
    const std::type_info* cls = &typeid(*instance);
    if (!s_entityClasses.has(cls)) {
        if (!dynamic_cast<KvIfc::KvIfcEntity*>(instance))
            throw KvError_NotThatKindOfClass(instance->isA(), KvIfc::KvIfcEntity::desc());
        s_entityClasses.add(cls);
    }
    return static_cast<KvIfc::KvIfcEntity*>(instance);
}

void linkTarget(const KvDAIObjectId& id, const LinkRow& row, const Linking& linking) {
    // The model holds its instances while they are linked: no reference is taken.
    KvDbStub* stub = id.stub();
    KvDAI::ApplicationInstance* instance = stub ? stub->object() : nullptr;
    if (!instance)
        return;
    KvIfc::KvIfcEntity* target = entityOf(instance);
    const Alternative* alternative = match(*target, row);
    if (!alternative)
        return;
    // A single-valued inverse goes in through the target's late-bound write (last writer wins).
    if (linking.sink)
        linking.sink->add(stub, alternative->name, row.put, linking.own);
    else
        KvDAI::KvInverseLinkSink::link(*target, alternative->name, row.put, linking.own);
}

void linkRef(const void* member, const LinkRow& row, const Linking& linking) {
    linkTarget(*static_cast<const KvDAIObjectId*>(member), row, linking);
}

namespace {
// The instance of an aggregate of ids, as tryInstance gives it (null for none). What that tests
// depends on the class of the instance alone: the classes that passed are known by their type,
// a few of them kept.
const KvDAI::Aggr::AggrInstanceCommon<KvDAIObjectId>* idsOf(const KvDAI::Aggr& aggr) {
    static KvDAI::KvKnownClasses<8> s_passed;
    const KvDAI::Aggr::AggrInstance* instance = aggr.aggrInstance();
    if (!instance)
        return nullptr;
    const std::type_info* cls = &typeid(*instance);
    if (s_passed.has(cls))
        return static_cast<const KvDAI::Aggr::AggrInstanceCommon<KvDAIObjectId>*>(instance);
    const auto* ids = aggr.tryInstance<KvDAIObjectId>();
    if (ids)
        s_passed.add(cls);
    return ids;
}
} // namespace

void linkAggr(const void* member, const LinkRow& row, const Linking& linking) {
    const auto& aggr = *static_cast<const KvDAI::Aggr*>(member);
    if (const auto* ids = idsOf(aggr)) {
        // A link writes only the dynamic attributes of its target, never an explicit attribute
        // such as this aggregate: its members are read in place.
        const KvArray<KvDAIObjectId>& members = ids->getArray();
        const KvDAIObjectId* first = members.getPtr();
        for (int32_t i = 0, n = members.size(); i < n; ++i)
            linkTarget(first[i], row, linking);
        return;
    }
    if (aggr.empty())
        return;
    KvSharedPtr<KvDAI::Iterator> it = aggr.createIterator();
    while (it && it->next()) {
        const KvDAIObjectId id = KvDAI::objectIdFromValue(it->getCurrentMember());
        linkTarget(id, row, linking);
    }
}

void linkSelectValue(const KvDAI::Select& select, const LinkRow& row, const Linking& linking) {
    const KvDAIObjectId handle = select.getHandle();
    if (!handle.isNull()) {
        linkTarget(handle, row, linking);
        return;
    }
    // A select holding a set of instances (IfcPropertySetDefinitionSet): each member.
    KvDAI::Aggr* held = nullptr;
    if (select.getAggr(held) && held)
        if (const auto* ids = held->tryInstance<KvDAIObjectId>())
            for (const KvDAIObjectId& id : KvArray<KvDAIObjectId>(ids->getArray()))
                linkTarget(id, row, linking);
}

void linkSelectMembers(const KvDAI::Aggr& aggr,
                       const KvDAI::Select* (*at)(const KvDAI::Aggr&, std::int32_t),
                       const LinkRow& row, const Linking& linking) {
    const std::int32_t count = aggr.getMemberCount();
    for (std::int32_t i = 0; i < count; ++i)
        linkSelectValue(*at(aggr, i), row, linking);
}

void linkClass(const KvIfc::KvIfcEntity& self, const void* object, const ClassLinks& links) {
    requireReadWrite(self, links.location);
    // The thread's sink is asked once for all the links of the class.
    const Linking linking{ownId(self), KvDAI::KvInverseLinkSink::current()};
    if (linking.own.isNull())
        return;
    const auto* base = static_cast<const unsigned char*>(object);
    for (std::int32_t i = 0; i < links.count; ++i) {
        const LinkRow& row = links.rows[i];
        row.walk(base + row.offset, row, linking);
    }
}

} // namespace KvIfc4x2::Inverse
