// Type identity and inverse attribute maintenance of the entity classes. Every generated kind test
// is one call of kindOf over the class's constant kind set; every generated
// setInverseCounterParts is its parent's call and one call of linkClass over the class's links.
#pragma once

#include <Trestle/KvIfcEntity.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/Select.h>

namespace KvDAI {
class KvInverseLinkSink;
}

#include <cstddef>
#include <cstdint>

namespace KvIfc4x2::Inverse {

/// True when `type` is one of the class's kind set (its own id, then its supertypes' ids).
/// Branch-free and unrolled over the at most 9 ids.
template <std::size_t N>
constexpr bool kindOf(const std::int32_t (&kinds)[N], KvIfc::KvIfcEntityType type) noexcept {
    bool found = false;
#pragma GCC unroll 9
    for (std::int32_t kind : kinds)
        found |= kind == std::int32_t(type);
    return found;
}

/// One alternative of a link: the entity that declares the inverse (tested with isKindOf) and
/// the inverse's lower-case name.
struct Alternative {
    std::int32_t type;
    const char* name;
};

/// What the links of one instance share: its id, and the thread's link sink as it was when the
/// instance began linking (null: links are made at once).
struct Linking {
    KvDAIObjectId own;
    KvDAI::KvInverseLinkSink* sink;
};

struct LinkRow;
/// Links the instance(s) the forward attribute at `member` refers to.
using Walk = void (*)(const void* member, const LinkRow& row, const Linking& linking);

/// One forward attribute: its walk, its member's byte offset in the declaring class, whether the
/// inverse is single-valued (stored with the target's putAttr) and the alternatives, tried in
/// order; the first the target is a kind of takes the link.
struct LinkRow {
    Walk walk;
    std::uint32_t offset;
    bool put;
    std::int32_t count;
    const Alternative* alternatives;
};

/// The links of one class in processing order and the location of its access failure.
struct ClassLinks {
    const LinkRow* rows;
    std::int32_t count;
    const char* location;
};

/// Throws DaiException 180 "SDAI-model access not read-write" at `location` when the instance
/// has a model whose mode is not read-write; an instance without a model is not tested.
void requireReadWrite(const KvDAI::ApplicationInstance& self, const char* location);
/// The id the instance's model knows it by (null outside a model).
KvDAIObjectId ownId(const KvDAI::ApplicationInstance& self);

/// Adds (or, for a single-valued inverse, puts) `own` into the inverse of the instance `target`
/// refers to. Skipped without a report: a null id, an id that opens to nothing, a target of no
/// alternative's kind, a target without the slot. Throws KvError_NotThatKindOfClass for a target
/// that is no entity, DaiException 380 for a slot that is no set of ids. While the thread has a
/// KvDAI::KvInverseLinkSink (`linking.sink`), the link goes to it instead of into the target.
void linkTarget(const KvDAIObjectId& target, const LinkRow& row, const Linking& linking);

/// A single reference (KvDAIObjectId).
void linkRef(const void* member, const LinkRow& row, const Linking& linking);
/// A LIST or SET of references: each member in the aggregate's order; a member that is no id
/// is converted through the runtime value types, or skipped.
void linkAggr(const void* member, const LinkRow& row, const Linking& linking);
/// A select: its handle; when it holds a set of ids instead, each of them.
void linkSelectValue(const KvDAI::Select& select, const LinkRow& row, const Linking& linking);
/// A LIST or SET of selects of class S: each member's handle (380 when the aggregate does not
/// hold values of S).
void linkSelectMembers(const KvDAI::Aggr& aggr,
                       const KvDAI::Select* (*at)(const KvDAI::Aggr&, std::int32_t),
                       const LinkRow& row, const Linking& linking);

template <class S>
void linkSelect(const void* member, const LinkRow& row, const Linking& linking) {
    linkSelectValue(*static_cast<const S*>(member), row, linking);
}

template <class S>
const KvDAI::Select* selectAt(const KvDAI::Aggr& aggr, std::int32_t index) {
    return &aggr.instance<S>()->getArray()[index];
}

template <class S>
void linkSelectAggr(const void* member, const LinkRow& row, const Linking& linking) {
    const auto& aggr = *static_cast<const KvDAI::Aggr*>(member);
    if (!aggr.empty())
        aggr.instance<S>(); // 380 before any member when the members are not of S
    linkSelectMembers(aggr, &selectAt<S>, row, linking);
}

/// The access test at the class's location, then every link of the class in order. An instance
/// without an id (in no model) links nothing.
void linkClass(const KvIfc::KvIfcEntity& self, const void* object, const ClassLinks& links);

} // namespace KvIfc4x2::Inverse
