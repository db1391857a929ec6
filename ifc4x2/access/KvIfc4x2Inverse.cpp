#include "KvIfc4x2Inverse.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxValue.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/Aggr.h>
#include <sdai/DaiException.h>
#include <sdai/KvInverseLinkSink.h>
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
// one are kept in a small table by their type); throws KvError_NotThatKindOfClass for an
// instance that is no entity.
KvIfc::KvIfcEntity* entityOf(KvDAI::ApplicationInstance* instance) {
    static std::atomic<const std::type_info*> s_entityClasses[4096];
    const std::type_info* cls = &typeid(*instance);
    std::atomic<const std::type_info*>& slot =
        s_entityClasses[(uintptr_t(cls) * 0x9E3779B97F4A7C15ull) >> 52];
    if (slot.load(std::memory_order_relaxed) != cls) {
        if (!dynamic_cast<KvIfc::KvIfcEntity*>(instance))
            throw KvError_NotThatKindOfClass(instance->isA(), KvIfc::KvIfcEntity::desc());
        slot.store(cls, std::memory_order_relaxed);
    }
    return static_cast<KvIfc::KvIfcEntity*>(instance);
}

void linkTarget(const KvDAIObjectId& id, const LinkRow& row, const KvDAIObjectId& own) {
    // The model holds its instances while they are linked: no reference is taken.
    KvDAI::ApplicationInstance* instance = id.stub() ? id.stub()->object() : nullptr;
    if (!instance)
        return;
    KvIfc::KvIfcEntity* target = entityOf(instance);
    const Alternative* alternative = match(*target, row);
    if (!alternative)
        return;
    // A single-valued inverse goes in through the target's late-bound write (last writer wins).
    if (KvDAI::KvInverseLinkSink* sink = KvDAI::KvInverseLinkSink::current())
        sink->add(id.stub(), alternative->name, row.put, own);
    else
        KvDAI::KvInverseLinkSink::link(*target, alternative->name, row.put, own);
}

void linkRef(const void* member, const LinkRow& row, const KvDAIObjectId& own) {
    linkTarget(*static_cast<const KvDAIObjectId*>(member), row, own);
}

void linkAggr(const void* member, const LinkRow& row, const KvDAIObjectId& own) {
    const auto& aggr = *static_cast<const KvDAI::Aggr*>(member);
    if (aggr.empty())
        return;
    if (const auto* ids = aggr.tryInstance<KvDAIObjectId>()) {
        // Members are read from a copy: linking may not change this aggregate, but the copy
        // shares the buffer and costs nothing.
        const KvArray<KvDAIObjectId> members = ids->getArray();
        for (const KvDAIObjectId& id : members)
            linkTarget(id, row, own);
        return;
    }
    KvSharedPtr<KvDAI::Iterator> it = aggr.createIterator();
    while (it && it->next()) {
        const KvDAIObjectId id = KvDAI::objectIdFromValue(it->getCurrentMember());
        linkTarget(id, row, own);
    }
}

void linkSelectValue(const KvDAI::Select& select, const LinkRow& row, const KvDAIObjectId& own) {
    const KvDAIObjectId handle = select.getHandle();
    if (!handle.isNull()) {
        linkTarget(handle, row, own);
        return;
    }
    // A select holding a set of instances (IfcPropertySetDefinitionSet): each member.
    KvDAI::Aggr* held = nullptr;
    if (select.getAggr(held) && held)
        if (const auto* ids = held->tryInstance<KvDAIObjectId>())
            for (const KvDAIObjectId& id : KvArray<KvDAIObjectId>(ids->getArray()))
                linkTarget(id, row, own);
}

void linkSelectMembers(const KvDAI::Aggr& aggr,
                       const KvDAI::Select* (*at)(const KvDAI::Aggr&, std::int32_t),
                       const LinkRow& row, const KvDAIObjectId& own) {
    const std::int32_t count = aggr.getMemberCount();
    for (std::int32_t i = 0; i < count; ++i)
        linkSelectValue(*at(aggr, i), row, own);
}

void linkClass(const KvIfc::KvIfcEntity& self, const void* object, const ClassLinks& links) {
    requireReadWrite(self, links.location);
    const KvDAIObjectId own = ownId(self);
    if (own.isNull())
        return;
    const auto* base = static_cast<const unsigned char*>(object);
    for (std::int32_t i = 0; i < links.count; ++i) {
        const LinkRow& row = links.rows[i];
        row.walk(base + row.offset, row, own);
    }
}

} // namespace KvIfc4x2::Inverse
