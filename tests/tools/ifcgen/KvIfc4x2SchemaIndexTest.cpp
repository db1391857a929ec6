// Tests of the generated schema-index tables against the schema and the host enumerations.
#include "KvIfc4x2SchemaIndex.h"

#include <Trestle/KvIfcAttribute.h>
#include <Trestle/KvIfcEntityType.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using KvIfc4x2::SchemaIndex::AttributeKind;
using KvIfc4x2::SchemaIndex::AttributeRow;
using KvIfc4x2::SchemaIndex::EntityRow;
using KvIfc4x2::SchemaIndex::kAttributeCount;
using KvIfc4x2::SchemaIndex::kAttributeRows;
using KvIfc4x2::SchemaIndex::kEntityCount;
using KvIfc4x2::SchemaIndex::kEntityRows;

// Exact, case-sensitive search over the keys, which the cases here give in lower case. Gives -1
// when nothing matches, so callers assert the result before indexing with it.
int findEntity(const char* key) {
    for (int i = 0; i < kEntityCount; ++i)
        if (std::strcmp(kEntityRows[i].key, key) == 0)
            return i;
    return -1;
}

// Follows the supertype links from the entity itself up to its root, where a negative index ends
// the walk. It finishes because each supertype has a smaller index than its subtype, which the
// first test checks. A negative start gives an empty chain.
std::vector<std::string> supertypeChain(int index) {
    std::vector<std::string> chain;
    for (int i = index; i >= 0; i = kEntityRows[i].supertype)
        chain.push_back(kEntityRows[i].name);
    return chain;
}

TEST(KvIfc4x2SchemaIndexTest, RowsAreInRegistrationOrderWithAttributesInBlocks) {
    // Fatal checks, because the fixed indexes and the last-row look-up below rely on these sizes.
    ASSERT_EQ(kEntityCount, 816);
    ASSERT_EQ(kAttributeCount, 1554);
    EXPECT_STREQ(kEntityRows[0].name, "IfcActorRole");
    EXPECT_STREQ(kEntityRows[345].name, "IfcRoot");
    EXPECT_STREQ(kEntityRows[kEntityCount - 1].name, "IfcVirtualGridIntersection");
    // The attribute row at which the next entity's block must start. If row 0 has 2 attributes,
    // row 1 must start at 2; an entity without attributes leaves the value as it is.
    int next = 0;
    int abstract = 0;
    for (int i = 0; i < kEntityCount; ++i) {
        const EntityRow& e = kEntityRows[i];
        SCOPED_TRACE(e.name);
        // For row 0 this also demands a negative supertype, so the first entity is a root.
        EXPECT_LT(e.supertype, i) << "a supertype is registered before its subtypes";
        EXPECT_EQ(e.firstAttribute, next) << "attribute blocks follow each other without gaps";
        next += e.attributeCount;
        abstract += e.abstract ? 1 : 0;
    }
    // Together with the check in the loop, this proves that the blocks cover the attribute table
    // exactly, with no row shared or left over.
    EXPECT_EQ(next, kAttributeCount);
    EXPECT_EQ(abstract, 129);
}

TEST(KvIfc4x2SchemaIndexTest, EntitiesCarryTheirTreeAndHostIds) {
    struct Case {
        const char* name;
        const char* key;
        KvIfc::KvIfcEntityType type;
        std::vector<std::string> chain;
        // Whether classParent is expected to be -1. It is a link separate from the supertype: the
        // cartesian point has three ancestors in its chain and still no class parent.
        bool classUnderHostBase;
    };
    const Case cases[] = {
        {"wall",
         "ifcwall",
         KvIfc::kIfcWall,
         {"IfcWall", "IfcBuildingElement", "IfcElement", "IfcProduct", "IfcObject",
          "IfcObjectDefinition", "IfcRoot"},
         false},
        {"cartesian point skips its ancestors in the class tree",
         "ifccartesianpoint",
         KvIfc::kIfcCartesianPoint,
         {"IfcCartesianPoint", "IfcPoint", "IfcGeometricRepresentationItem",
          "IfcRepresentationItem"},
         true},
        {"point on curve keeps its class parent",
         "ifcpointoncurve",
         KvIfc::kIfcPointOnCurve,
         {"IfcPointOnCurve", "IfcPoint", "IfcGeometricRepresentationItem", "IfcRepresentationItem"},
         false},
        {"root", "ifcactorrole", KvIfc::kIfcActorRole, {"IfcActorRole"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int i = findEntity(c.key);
        ASSERT_GE(i, 0);
        EXPECT_EQ(kEntityRows[i].typeId, c.type);
        EXPECT_EQ(supertypeChain(i), c.chain);
        // A false case asks only that some class parent is recorded, not which one.
        EXPECT_EQ(kEntityRows[i].classParent == -1, c.classUnderHostBase);
    }
}

TEST(KvIfc4x2SchemaIndexTest, AttributesCarryKindOptionalAndHostIds) {
    struct Case {
        const char* entity;
        // Counts from 0 within the entity's own block; inherited attributes are not included.
        // TheActor is therefore at position 0 of ifcactor, although that entity also inherits
        // GlobalId from ifcroot.
        int position;
        const char* name;
        KvIfc::KvIfcAttribute id;
        AttributeKind kind;
        bool optional;
    };
    // No two cases share a kind, so a mix-up between two of the listed kinds shows up in the case
    // it touches.
    const Case cases[] = {
        {"ifcroot", 0, "GlobalId", KvIfc::kGlobalId, AttributeKind::kGlobalId, false},
        {"ifcroot", 1, "OwnerHistory", KvIfc::kOwnerHistory, AttributeKind::kEntity, true},
        {"ifcroot", 2, "Name", KvIfc::kName, AttributeKind::kString, true},
        {"ifcactor", 0, "TheActor", KvIfc::kTheActor, AttributeKind::kSelect, false},
        {"ifcactorrole", 0, "Role", KvIfc::kRole, AttributeKind::kEnumeration, false},
        {"ifcblock", 2, "ZLength", KvIfc::kZLength, AttributeKind::kReal, false},
        {"ifcfillareastyle", 1, "ModelorDraughting", KvIfc::kModelorDraughting,
         AttributeKind::kBoolean, true},
        {"ifccartesianpoint", 0, "Coordinates", KvIfc::kCoordinates, AttributeKind::kAggregate,
         false},
        {"ifcblobtexture", 1, "RasterCode", KvIfc::kRasterCode, AttributeKind::kBinary, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + "." + c.name);
        const int i = findEntity(c.entity);
        ASSERT_GE(i, 0);
        // Past this count the sum below would land in the block of a following entity, or beyond
        // the table for the last one.
        ASSERT_LT(c.position, kEntityRows[i].attributeCount);
        // Positions are relative to the block: with firstAttribute 10, position 2 is row 12.
        const AttributeRow& a = kAttributeRows[kEntityRows[i].firstAttribute + c.position];
        EXPECT_STREQ(a.name, c.name);
        EXPECT_EQ(a.attributeId, c.id);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.optional, c.optional);
    }
}

} // namespace
