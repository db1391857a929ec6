// Inverse attributes through the late-bound operations: reads by id give a live pointer to the
// set slot or a copy of the single id, the storage block is made once, and the six single-valued
// inverses written by name reach a platform end that stores them.
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/Aggr.h>
#include <sdai/ValueTypes.h>

#include <string>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;
using IdSet = KvDAI::Set<KvDAIObjectId>;

// Null comes back in two cases: the value is not a set pointer at all, or it is one that holds
// null. A test that must tell these apart checks getPtr for IdSet* itself as well.
IdSet* setOf(const KvRxValue& v) {
    IdSet* const* p = v.getPtr<IdSet*>();
    return p ? *p : nullptr;
}

class JoineryLateBoundInverses : public InModel {};

TEST_F(JoineryLateBoundInverses, SetReadsPointAtTheLiveSlot) {
    auto wall = add<IfcWall>();
    auto a = add<IfcRelDefinesByProperties>();
    auto b = add<IfcRelDefinesByProperties>();
    // This has to stand before any getAttr on the wall, because the read itself makes the block.
    EXPECT_FALSE(wall->dynamicAttributes().hasBlock());
    const KvRxValue first = wall->getAttr(KvIfc::kIsDefinedBy);
    EXPECT_TRUE(wall->dynamicAttributes().hasBlock()) << "made by the first read";
    IdSet* slot = setOf(first);
    ASSERT_NE(slot, nullptr);
    // The slot exists as soon as the block does, but stays nil until a first id is added.
    EXPECT_TRUE(slot->isNil());
    EXPECT_EQ(slot, wall->getDynamicAttributeByName("isdefinedby"));

    // Putting one id into an inverse set adds it to the members already there: the count goes from
    // 1 after a to 2 after b. The pointer taken before the writes is used throughout, so a slot
    // that was replaced or moved would show here.
    ASSERT_TRUE(wall->putAttr("isdefinedby", KvRxValue(idOf(a.get()))));
    EXPECT_EQ(slot->getMemberCount(), 1) << "the earlier value sees the addition";
    ASSERT_TRUE(wall->putAttr("isdefinedby", KvRxValue(idOf(b.get()))));
    EXPECT_EQ(setOf(wall->getAttr(KvIfc::kIsDefinedBy)), slot) << "the same slot, one block";
    EXPECT_EQ(slot->getMemberCount(), 2);

    // By name the platform end answers the same slot, nil or not.
    auto other = add<IfcWall>();
    const KvRxValue byName = other->getAttr("isdecomposedby");
    ASSERT_NE(setOf(byName), nullptr);
    EXPECT_TRUE(setOf(byName)->isNil());
    EXPECT_EQ(setOf(wall->getAttr("isdefinedby")), slot);
}

TEST_F(JoineryLateBoundInverses, AbsentStorageReadsAsNull) {
    auto wallType = add<IfcWallType>();
    // An empty value means the class does not know the attribute. That differs from the reads
    // further down, which keep their type and hold null.
    EXPECT_TRUE(wallType->getAttr(KvIfc::kHasOpenings).isEmpty()) << "not an inverse of its own";
    EXPECT_FALSE(wallType->dynamicAttributes().hasBlock());

    // Without a key collection: the forms stay, holding null.
    KvDAI::Entity* saved = IfcPolyline::g_pExpEntityDef;
    // The entity definition is a static shared by the whole class. It is null only around the
    // creation and the two reads, and is put back before the first ASSERT, since an early return
    // would otherwise leave it null for later tests.
    IfcPolyline::g_pExpEntityDef = nullptr;
    auto polyline = add<IfcPolyline>();
    const KvRxValue styled = polyline->getAttr(KvIfc::kStyledByItem);
    const KvRxValue positioning = polyline->getAttr(KvIfc::kPositioningElement);
    IfcPolyline::g_pExpEntityDef = saved;
    // The two checks belong together: getPtr shows that the value still has the set pointer type,
    // and setOf shows that the pointer inside is null.
    ASSERT_NE(styled.getPtr<IdSet*>(), nullptr);
    EXPECT_EQ(setOf(styled), nullptr);
    ASSERT_NE(positioning.getPtr<KvDAIObjectId>(), nullptr);
    EXPECT_TRUE(positioning.getPtr<KvDAIObjectId>()->isNull());
    EXPECT_FALSE(polyline->dynamicAttributes().hasBlock());

    // Keys that differ in the last letter are different attributes.
    auto profile = add<IfcRectangleProfileDef>();
    auto material = add<IfcMaterial>();
    // Each id is asked of both classes: 528 answers on the profile and is empty on the material,
    // 529 the other way round. A lookup that ignored the last letter would answer in all four
    // places.
    EXPECT_NE(setOf(profile->getAttr(KvIfc::KvIfcAttribute(528))), nullptr);
    EXPECT_TRUE(profile->getAttr(KvIfc::KvIfcAttribute(529)).isEmpty());
    EXPECT_NE(setOf(material->getAttr(KvIfc::KvIfcAttribute(529))), nullptr);
    EXPECT_TRUE(material->getAttr(KvIfc::KvIfcAttribute(528)).isEmpty());
}

TEST_F(JoineryLateBoundInverses, CartesianPointsAndDirectionsAnswerTheirRepresentationItemSlots) {
    auto point = add<IfcCartesianPoint>();
    auto direction = add<IfcDirection>();
    auto style = add<IfcStyledItem>();
    auto layer = add<IfcPresentationLayerAssignment>();
    for (KvIfc::KvIfcEntity* item : {static_cast<KvIfc::KvIfcEntity*>(point.get()),
                                     static_cast<KvIfc::KvIfcEntity*>(direction.get())}) {
        ASSERT_TRUE(item->putAttr("styledbyitem", KvRxValue(idOf(style.get()))));
        ASSERT_TRUE(item->putAttr("layerassignment", KvRxValue(idOf(layer.get()))));
        // Cleared after the two writes, so that the check for kNone at the end speaks only of the
        // two reads by id.
        KvIfc::resetChainEndCall();
        IdSet* styled = setOf(item->getAttr(KvIfc::KvIfcAttribute(1373)));
        ASSERT_NE(styled, nullptr);
        // Compares the members themselves, so a set that holds one wrong id fails too.
        EXPECT_TRUE(styled->instance<KvDAIObjectId>()->getArray() ==
                    KvArray<KvDAIObjectId>{idOf(style.get())});
        IdSet* layers = setOf(item->getAttr(KvIfc::KvIfcAttribute(680)));
        ASSERT_NE(layers, nullptr);
        EXPECT_EQ(layers->getMemberCount(), 1);
        EXPECT_EQ(KvIfc::lastChainEndCall().op, KvIfc::ChainEndCall::kNone) << "answered itself";
    }
}

TEST_F(JoineryLateBoundInverses, TheSixSingleInversesWrittenByNameAreStored) {
    struct Case {
        KvSmartPtr<KvIfc::KvIfcEntity> instance;
        const char* key;
        int32_t id;
    };
    // One id serves all six rows, so the put is expected to take it whatever class of entity
    // stands behind it.
    auto owner = add<IfcRelVoidsElement>();
    const Case cases[] = {
        {add<IfcOpeningElement>(), "voidselements", 1617},
        {add<IfcProjectionElement>(), "projectselements", 1024},
        {add<IfcMaterialConstituent>(), "tomaterialconstituentset", 1475},
        {add<IfcMaterialLayer>(), "tomateriallayerset", 1476},
        {add<IfcMaterialProfile>(), "tomaterialprofileset", 1477},
        {add<IfcPolyline>(), "positioningelement", 986},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Before the write the read already has the type of a single id, with a null id in it. It
        // is not an empty value.
        const KvRxValue unset = c.instance->getAttr(KvIfc::KvIfcAttribute(c.id));
        ASSERT_NE(unset.getPtr<KvDAIObjectId>(), nullptr);
        EXPECT_TRUE(unset.getPtr<KvDAIObjectId>()->isNull());
        EXPECT_TRUE(c.instance->putAttr(c.key, KvRxValue(idOf(owner.get()))));
        // Read afresh by id and then by name, so both routes must reach the place where the write
        // by name stored the id.
        EXPECT_EQ(*c.instance->getAttr(KvIfc::KvIfcAttribute(c.id)).getPtr<KvDAIObjectId>(),
                  idOf(owner.get()));
        EXPECT_EQ(*c.instance->getAttr(c.key).getPtr<KvDAIObjectId>(), idOf(owner.get()));
    }
}

} // namespace
