// Members of new instances: every explicit attribute of every class, own and inherited, holds
// the unset value of its kind; nil aggregates share one default instance; instances come and go
// without leaks.
#include "JoineryTestSupport.h"

#include "KvIfc4x2SchemaIndex.h"
#include "KvIfc4x2TestTables.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/Model.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace JoineryTest;
namespace SI = KvIfc4x2::SchemaIndex;
namespace TT = KvIfc4x2::TestTables;
using Kind = SI::AttributeKind;

class JoineryMembers : public Loaded {};

/// Why the member at `at` is not unset, or empty when it is.
std::string notUnset(const char* at, Kind kind, int32_t unset) {
    switch (kind) {
    case Kind::kString:
    case Kind::kBinary: {
        const auto& s = *reinterpret_cast<const KvAnsiString*>(at);
        return (s.length() == 1 && s.c_str()[0] == '\xFF') ? "" : "string is set";
    }
    case Kind::kGlobalId:
        return reinterpret_cast<const KvIfcGUID*>(at)->isUnset() ? "" : "GlobalId is set";
    case Kind::kInteger:
        return reinterpret_cast<const KvDAI::Integer*>(at)->isSet() ? "integer is set" : "";
    case Kind::kReal:
    case Kind::kNumber: {
        uint64_t bits;
        std::memcpy(&bits, at, sizeof bits);
        return bits == 0x7FF0000000000001ull ? "" : "real is not the unset NaN";
    }
    case Kind::kBoolean:
        return reinterpret_cast<const KvDAI::Boolean*>(at)->value() == 2 ? "" : "boolean is set";
    case Kind::kLogical:
        return reinterpret_cast<const KvDAI::Logical*>(at)->value() == 3 ? "" : "logical is set";
    case Kind::kEnumeration:
        return *reinterpret_cast<const int32_t*>(at) == unset ? "" : "enumeration is set";
    case Kind::kEntity:
        return reinterpret_cast<const KvDAIObjectId*>(at)->isNull() ? "" : "reference is set";
    case Kind::kSelect: {
        const auto& s = *reinterpret_cast<const KvDAI::Select*>(at);
        return (s.exists() == 0 && s._d() == unset) ? "" : "select is set";
    }
    case Kind::kAggregate:
        return reinterpret_cast<const KvDAI::Aggr*>(at)->isNil() ? "" : "aggregate is not nil";
    }
    return "unknown kind";
}

/// The attribute rows of an entity's members, root first.
std::vector<int> memberRows(int entity) {
    std::vector<int> chain;
    for (int e = entity; e >= 0; e = SI::kEntityRows[e].supertype)
        chain.insert(chain.begin(), e);
    std::vector<int> rows;
    for (int e : chain)
        for (int a = 0; a < SI::kEntityRows[e].attributeCount; ++a)
            rows.push_back(SI::kEntityRows[e].firstAttribute + a);
    return rows;
}

TEST_F(JoineryMembers, EveryAttributeOfEveryNewInstanceIsUnset) {
    int checked = 0;
    for (int i = 0; i < TT::kEntityCount; ++i) {
        KvRxObjectPtr object = TT::kEntities[i].pseudoConstructor();
        const char* base = reinterpret_cast<const char*>(object.get());
        for (int a : memberRows(i)) {
            const SI::AttributeRow& attr = SI::kAttributeRows[a];
            const std::string why =
                notUnset(base + TT::kMembers[a].offset, attr.kind, TT::kMembers[a].unset);
            EXPECT_EQ(why, "") << SI::kEntityRows[i].name << "." << attr.name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1554);
}

TEST_F(JoineryMembers, TellingConstructions) {
    auto role = KvIfc4x2::IfcActorRole::createObject();
    EXPECT_EQ(role->m_Role.value(), 23);
    auto actor = KvIfc4x2::IfcActor::createObject();
    EXPECT_EQ(actor->m_TheActor._d(), 3);
    auto unit = KvIfc4x2::IfcSIUnit::createObject();
    EXPECT_TRUE(unit->m_Dimensions.isNull()) << "a redeclared attribute keeps its unset member";
    auto segment = KvIfc4x2::IfcCompositeCurveSegment::createObject();
    EXPECT_EQ(segment->m_SameSense.value(), 2);
    auto curve = KvIfc4x2::IfcCompositeCurve::createObject();
    EXPECT_EQ(curve->m_SelfIntersect.value(), 3);
    auto stair = KvIfc4x2::IfcStairFlight::createObject();
    EXPECT_FALSE(stair->m_NumberOfRisers.isSet());
    EXPECT_EQ(stair->getNumberOfRisers(), 2147483647) << "the 32-bit getter's unset value";
    EXPECT_TRUE(std::isnan(stair->m_RiserHeight));
    auto point = KvIfc4x2::IfcCartesianPoint::createObject();
    EXPECT_TRUE(point->m_Coordinates.isNil());
    auto root = KvIfc4x2::IfcWall::createObject();
    EXPECT_TRUE(root->m_GlobalId.isUnset());
}

TEST_F(JoineryMembers, NilAggregatesShareOneDefaultInstanceUntilFilled) {
    auto a = KvIfc4x2::IfcCartesianPoint::createObject();
    auto b = KvIfc4x2::IfcCartesianPoint::createObject();
    auto c = KvIfc4x2::IfcDirection::createObject();
    EXPECT_EQ(a->m_Coordinates.aggrInstance(), b->m_Coordinates.aggrInstance());
    EXPECT_EQ(a->m_Coordinates.aggrInstance(), c->m_DirectionRatios.aggrInstance());
    ASSERT_TRUE(a->m_Coordinates.createEmpty());
    EXPECT_FALSE(a->m_Coordinates.isNil());
    EXPECT_TRUE(b->m_Coordinates.isNil());
    EXPECT_NE(a->m_Coordinates.aggrInstance(), b->m_Coordinates.aggrInstance());
}

TEST_F(JoineryMembers, ThousandInstancesOfEveryClassComeAndGo) {
    KvSmartPtr<KvDAI::Model> model = KvDAI::Model::createObject();
    std::vector<KvRxObjectPtr> held;
    held.reserve(1000);
    for (const TT::EntityRow& row : TT::kEntities) {
        for (int k = 0; k < 1000; ++k)
            held.push_back(row.pseudoConstructor());
        ASSERT_TRUE(held.back()) << row.name;
        if (row.createInModel)
            ASSERT_TRUE(row.createInModel(model.get())) << row.name;
        held.clear();
    }
    EXPECT_EQ(model->numEntityInstances(), 687);
}

} // namespace
