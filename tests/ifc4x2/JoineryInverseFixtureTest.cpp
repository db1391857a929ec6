// The read of a file with one instance of every instantiable entity, every attribute set: every
// inverse attribute holds exactly the instances whose forward attribute (the one its declaration
// names, read late-bound) refers to it directly, in an aggregate or through a select.
#include "JoineryAccessTestSupport.h"

#include <sdai/Aggr.h>
#include <sdai/Entity.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Select.h>
#include <sdai/ValueTypes.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace JoineryTest;

// Both sides of the comparison use this form for attribute names, as map keys and as arguments to
// getAttr, so the keys match whatever the case in the dictionary.
std::string lower(const KvAnsiString& name) {
    KvAnsiString l = name;
    l.makeLower();
    return l.c_str();
}

// Walks up the supertypes, starting with the entity itself, so an entity counts as its own kind. A
// null entity gives false.
bool kindOf(const KvDAI::Entity* entity, const KvDAI::Entity* wanted) {
    for (; entity; entity = entity->supertype())
        if (entity == wanted)
            return true;
    return false;
}

/// The instances a runtime value refers to: an id, a select's handle, an aggregate's members.
void referredTo(const KvRxValue& value, std::vector<KvDAIObjectId>& out) {
    if (const KvDAIObjectId* id = value.getPtr<KvDAIObjectId>()) {
        out.push_back(*id);
        return;
    }
    // A select: by its class's pointer (a read) or as a member of an aggregate.
    KvRxValue block;
    // Stays null if the value is no select in either form; control then goes on to the aggregate
    // check.
    const KvDAI::Select* select = nullptr;
    if (KvDAI::Select* const* member = value.getPtr<KvDAI::Select*>())
        select = *member;
    else if (value.convertTo(KvRxValueType::Desc<KvDAI::AttributeDataBlock>::value(), block))
        select = block.getPtr<KvDAI::AttributeDataBlock>()->select;
    // The select's aggregate is asked for only when its handle is null. Otherwise the handle is
    // added as it is, even when null, so callers must cope with null ids in the result.
    if (select) {
        KvDAI::Aggr* set = nullptr;
        if (select->getHandle().isNull() && select->getAggr(set) && set)
            for (const KvDAIObjectId& member : set->instance<KvDAIObjectId>()->getArray())
                out.push_back(member);
        else
            out.push_back(select->getHandle());
        return;
    }
    // Aggregates come in many types, so they are recognised by a template name in KvDAI and the
    // size of a pointer. The value then holds the pointer, hence the extra dereference below.
    const std::string name = value.type().name().toUtf8();
    if (name.starts_with("KvDAI::") && name.find('<') != std::string::npos &&
        value.type().size() == sizeof(void*)) {
        // Reads give aggregates as a pointer to the member.
        const auto* aggr = *static_cast<const KvDAI::Aggr* const*>(value.valuePtr());
        // A nil aggregate adds nothing. Members go through this function again, which covers
        // nested aggregates and selects within them.
        if (aggr && !aggr->isNil())
            for (int32_t i = 0; i < aggr->getMemberCount(); ++i)
                referredTo(aggr->aggrInstance()->memberValue(i), out);
    }
}

class JoineryInverseFixture : public Loaded {};

// Works in two passes: the first builds the expected referrers from forward attributes alone, the
// second reads each inverse attribute and compares. The inverse side thus never supplies its own
// expectation.
TEST_F(JoineryInverseFixture, EveryInverseHoldsExactlyItsReferrers) {
    std::ifstream in(std::string(KESTREL_SPF_FIXTURE_DIR) + "/KvIfc4x2SpfFull.ifc",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    KvSmartPtr<KvDAI::Model> model = modelIn();
    KvDAI::KvSpfReadResult result;
    ASSERT_TRUE(KvDAI::KvSpfReader(factory().get()).read(text.str(), *model, result));
    ASSERT_EQ(result.instances, 687);

    // Expected: (target, inverse name) -> referrers, from the forward side.
    std::map<std::pair<int, std::string>, std::set<int>> expected;
    const KvArray<KvDAIObjectId> ids = model->entityInstances();
    int links = 0;
    for (const KvDAIObjectId& id : ids) {
        KvSmartPtr<KvDAI::ApplicationInstance> referrer = id.openObject();
        // Keeps what this referrer's attributes refer to, so each one is read once and not again
        // for every target.
        std::map<std::string, std::vector<KvDAIObjectId>> forward;
        for (const KvDAIObjectId& targetId : ids) {
            KvSmartPtr<KvDAI::ApplicationInstance> target = targetId.openObject();
            // Each entity lists its own inverse attributes, so the supertypes are walked to reach
            // the inherited ones.
            for (const KvDAI::Entity* e = target->getInstanceType(); e; e = e->supertype()) {
                for (const auto& inverse : e->inverseAttributes()) {
                    // Only an instance of the inverse's domain entity or a subtype has the forward
                    // attribute, so this check must come before getAttr.
                    if (!kindOf(referrer->getInstanceType(), inverse->domainEntity()))
                        continue;
                    const std::string attribute = lower(inverse->invertedAttribute()->name());
                    // Passing forward[attribute] creates the entry even if nothing is referred to,
                    // so an empty attribute isn't read again either.
                    if (!forward.count(attribute))
                        referredTo(referrer->getAttr(attribute.c_str()), forward[attribute]);
                    for (const KvDAIObjectId& t : forward[attribute]) {
                        if (t == targetId) {
                            expected[{targetId.stub()->instanceNumber(), lower(inverse->name())}]
                                .insert(id.stub()->instanceNumber());
                            // Counts every hit, while the set keeps a referrer once: a list naming
                            // the same target twice adds two links but one number.
                            ++links;
                        }
                    }
                }
            }
        }
    }
    // Without a lower bound, a forward read that found nothing would leave only empty expectations
    // to compare.
    EXPECT_GT(links, 300);

    int inverses = 0;
    for (const KvDAIObjectId& id : ids) {
        KvSmartPtr<KvDAI::ApplicationInstance> target = id.openObject();
        const int n = id.stub()->instanceNumber();
        for (const KvDAI::Entity* e = target->getInstanceType(); e; e = e->supertype()) {
            for (const auto& inverse : e->inverseAttributes()) {
                const std::string name = lower(inverse->name());
                // The lookup creates an empty set for an inverse nobody refers to, so such an
                // inverse is checked to be empty and not skipped.
                const std::set<int>& want = expected[{n, name}];
                std::vector<KvDAIObjectId> heldIds;
                referredTo(target->getAttr(name.c_str()), heldIds);
                std::set<int> held;
                // An unset reference may arrive as a null id, which has no instance number to
                // compare.
                for (const KvDAIObjectId& h : heldIds)
                    if (!h.isNull())
                        held.insert(h.stub()->instanceNumber());
                ++inverses;
                // A single-valued inverse can hold just one referrer even if several exist. With
                // 12 and 40 expected, either is accepted, but nothing or a third instance fails.
                if (inverse->isSingleValued()) {
                    EXPECT_EQ(held.size(), want.empty() ? 0u : 1u) << "#" << n << " " << name;
                    if (!held.empty())
                        EXPECT_TRUE(want.count(*held.begin())) << "#" << n << " " << name;
                } else {
                    // Compared as sets, so neither the order nor a repeated member of the inverse
                    // matters.
                    EXPECT_EQ(held, want) << "#" << n << " " << name;
                }
            }
        }
    }
    EXPECT_GT(inverses, 687);
}

} // namespace
