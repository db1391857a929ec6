// Type identity of every entity class: its id, its kind set against the schema dictionary's
// supertype chain and its dictionary definition over the module's lifetime.
#include "JoineryAccessTestSupport.h"
#include "JoineryFillSupport.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <Trestle/KvIfcEntity.h>
#include <sdai/Entity.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace JoineryTest;
namespace SI = KvIfc4x2::SchemaIndex;

// Creates an entity from its bare schema name by way of the class dictionary, so "IfcWall" looks
// up KvIfc4x2::IfcWall. An unregistered name gives null.
KvSmartPtr<KvIfc::KvIfcEntity> make(const char* name) {
    KvRxClass* cls =
        kvrxFindClass(KvString((std::string("KvIfc4x2::") + name).c_str(), CP_UTF8_46));
    if (!cls)
        return {};
    KvRxObjectPtr made = cls->create();
    return KvSmartPtr<KvIfc::KvIfcEntity>(made.get());
}

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, so the lambda takes each
    // character as unsigned char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

/// Every id in -1..1079 the kind test accepts.
std::set<int> kinds(const KvIfc::KvIfcEntity& e) {
    std::set<int> out;
    // The range starts below 0 and ends two above 1077, the highest id, so a kind test that
    // accepts an id outside the schema shows up as an extra element.
    for (int v = -1; v <= 1079; ++v)
        if (e.isKindOf(KvIfc::KvIfcEntityType(v)))
            out.insert(v);
    return out;
}

class JoineryTypeIdentity : public Loaded {};

TEST_F(JoineryTypeIdentity, IdsAreUniqueRisingWithTheLowerCaseNamesAndHoldTheAnchors) {
    std::map<std::string, int> byLowerName; // sorted in byte order of the lower-case names
    std::map<std::string, int> byName;
    for (const SI::EntityRow& row : SI::kEntityRows) {
        KvSmartPtr<KvIfc::KvIfcEntity> e = make(row.name);
        ASSERT_TRUE(e) << row.name;
        // Lower case decides the order: ifcboundedcurve (94) sorts before ifcbsplinecurve (100),
        // while in the names as spelled the capital S of IfcBSplineCurve would put it first.
        byLowerName[lower(row.name)] = int(e->type());
        byName[row.name] = int(e->type());
    }
    // Names differing only in case would share one key and bring the count below 816.
    ASSERT_EQ(byLowerName.size(), 816u);
    // Starting from 0 makes the first id at least 1, and the strict comparison refuses a repeated
    // id as well as a falling one.
    int previous = 0;
    std::set<int> ids;
    for (const auto& [name, id] : byLowerName) {
        EXPECT_GT(id, previous) << name;
        previous = id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 816u);
    EXPECT_EQ(byLowerName.begin()->second, 1);
    EXPECT_EQ(byLowerName.rbegin()->second, 1077);
    // The numbering has gaps: 816 ids are spread over 1..1077. Id 2 is one of the unused numbers,
    // between IfcActionRequest (1) and IfcActor (3).
    EXPECT_FALSE(ids.count(0) || ids.count(2));

    // The rise alone would still pass if an id moved within a gap, so these rows pin exact
    // numbers.
    const std::pair<const char*, int> anchors[] = {{"IfcActionRequest", 1},
                                                   {"IfcActor", 3},
                                                   {"IfcActorRole", 4},
                                                   {"IfcAirTerminal", 12},
                                                   {"IfcAlignment2DHorizontalSegment", 26},
                                                   {"IfcAlignment2DSegment", 27},
                                                   {"IfcBeam", 74},
                                                   {"IfcBoundedCurve", 94},
                                                   {"IfcBSplineCurve", 100},
                                                   {"IfcBuilding", 105},
                                                   {"IfcBuildingElement", 106},
                                                   {"IfcCartesianPoint", 133},
                                                   {"IfcContext", 210},
                                                   {"IfcControl", 212},
                                                   {"IfcCurve", 250},
                                                   {"IfcCurveStyleFont", 256},
                                                   {"IfcCurveStyleFontAndScaling", 257},
                                                   {"IfcDirection", 276},
                                                   {"IfcDistributionElement", 291},
                                                   {"IfcDistributionFlowElement", 293},
                                                   {"IfcElement", 346},
                                                   {"IfcFacility", 392},
                                                   {"IfcFlowTerminal", 425},
                                                   {"IfcGeometricRepresentationItem", 446},
                                                   {"IfcGroup", 458},
                                                   {"IfcObject", 574},
                                                   {"IfcObjectDefinition", 575},
                                                   {"IfcOrganization", 590},
                                                   {"IfcParameterizedProfileDef", 598},
                                                   {"IfcPerson", 606},
                                                   {"IfcPersonAndOrganization", 607},
                                                   {"IfcPoint", 626},
                                                   {"IfcPreDefinedCurveFont", 640},
                                                   {"IfcProduct", 659},
                                                   {"IfcProfileDef", 663},
                                                   {"IfcProject", 665},
                                                   {"IfcRelAggregates", 740},
                                                   {"IfcRelAssociates", 753},
                                                   {"IfcRelAssociatesMaterial", 760},
                                                   {"IfcRelationship", 763},
                                                   {"IfcRelConnects", 765},
                                                   {"IfcRelDecomposes", 780},
                                                   {"IfcRepresentation", 806},
                                                   {"IfcRepresentationItem", 808},
                                                   {"IfcRoot", 823},
                                                   {"IfcSpatialElement", 877},
                                                   {"IfcSpatialStructureElement", 879},
                                                   {"IfcSystem", 968},
                                                   {"IfcTypeObject", 1029},
                                                   {"IfcTypeProduct", 1031},
                                                   {"IfcWall", 1056},
                                                   {"IfcWallStandardCase", 1058},
                                                   {"IfcZone", 1076},
                                                   {"IfcZShapeProfileDef", 1077}};
    EXPECT_EQ(std::size(anchors), 54u);
    // A name missing from byName yields 0 through operator[], which equals no anchor, so a
    // misspelt row fails instead of passing.
    for (const auto& [name, id] : anchors)
        EXPECT_EQ(byName[name], id) << name;
}

TEST_F(JoineryTypeIdentity, KindSetIsTheDictionarysSupertypeChain) {
    modelIn(); // builds the dictionary
    // Filled in a pass of its own because a supertype may stand in a later row than its subtype,
    // and the chain walk needs its id.
    std::map<std::string, int> idOfName;
    for (const SI::EntityRow& row : SI::kEntityRows)
        idOfName[row.name] = int(make(row.name)->type());
    for (const SI::EntityRow& row : SI::kEntityRows) {
        KvSmartPtr<KvIfc::KvIfcEntity> e = make(row.name);
        const KvDAI::Entity* definition = e->getInstanceType();
        ASSERT_NE(definition, nullptr) << row.name;
        ASSERT_EQ(std::string(definition->name().c_str()), std::string(row.name));
        std::set<int> chain;
        // The walk starts at the class's own definition, so the chain holds its own id too. at()
        // throws for a supertype without a row, where operator[] would quietly add 0.
        for (const KvDAI::Entity* d = definition; d; d = d->supertype())
            chain.insert(idOfName.at(std::string(d->name().c_str())));
        // Equality works both ways: a supertype the kind test misses fails, and so does an
        // accepted id that is no supertype.
        EXPECT_EQ(kinds(*e), chain) << row.name;
        // IfcAirTerminal reaches this limit: itself and eight supertypes up to IfcRoot, nine ids
        // in all.
        EXPECT_LE(chain.size(), 9u) << row.name;
    }
    // Telling rows: a subtype and a sibling are never in the set; the host-base classes follow
    // their EXPRESS chain.
    const std::pair<const char*, std::set<int>> rows[] = {
        {"IfcWall", {106, 346, 574, 575, 659, 823, 1056}},
        {"IfcAirTerminal", {12, 291, 293, 346, 425, 574, 575, 659, 823}},
        {"IfcCartesianPoint", {133, 446, 626, 808}},
        {"IfcDirection", {276, 446, 808}},
        {"IfcActorRole", {4}},
        {"IfcRoot", {823}}};
    // These sets are written out, so they still catch an error that the dictionary and the kind
    // test have in common. IfcWall accepts its own 1056 and six supertypes, but not 1058, its
    // subtype IfcWallStandardCase.
    for (const auto& [name, expected] : rows)
        EXPECT_EQ(kinds(*make(name)), expected) << name;
}

TEST_F(JoineryTypeIdentity, DefinitionFollowsTheSchemaRequestAndUnregistration) {
    // The suite shares one loaded module, and an earlier test may already have requested the
    // schema; the null check below needs a module where that has not happened.
    restartModule();
    KvSmartPtr<KvIfc::KvIfcEntity> wall = make("IfcWall");
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->getInstanceType(), nullptr) << "before the first schema request";
    // The same object is asked again after each change, so its definition has to follow the
    // module's state and not be fixed when the object is created.
    modelIn();
    ASSERT_NE(wall->getInstanceType(), nullptr);
    EXPECT_EQ(std::string(wall->getInstanceType()->name().c_str()), "IfcWall");
    joineryModule()->uninitApp();
    EXPECT_EQ(wall->getInstanceType(), nullptr) << "after unregistration";
    // Lets go of the object before the classes are registered again; initApp() then leaves the
    // module ready for the tests that follow.
    wall = nullptr;
    joineryModule()->initApp();
}

TEST_F(JoineryTypeIdentity, AFailedDictionaryFillLeavesNoDefinitionBehind) {
    failTheLastFillStep();
    for (const char* name : {"IfcWall", "IfcCartesianPoint", "IfcRoot"})
        EXPECT_EQ(make(name)->getInstanceType(), nullptr) << name;
    // The failure must not stick: the next request has to build the dictionary anew.
    modelIn();
    EXPECT_EQ(std::string(make("IfcWall")->getInstanceType()->name().c_str()), "IfcWall");
    restartModule();
}

TEST_F(JoineryTypeIdentity, NothingThrowsInAModelOfUndefinedAccess) {
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiAccessUndefined);
    for (const char* name : {"IfcWall", "IfcCartesianPoint", "IfcRelAggregates"}) {
        KvSmartPtr<KvIfc::KvIfcEntity> e = make(name);
        model->appendEntityInstance(KvSmartPtr<KvDAI::ApplicationInstance>(e.get()));
        // The checks sit inside the macro so that an exception from any of the three is reported
        // with the entity's name and the loop goes on. Id 0 belongs to no class.
        EXPECT_NO_THROW({
            EXPECT_NE(e->getInstanceType(), nullptr);
            EXPECT_TRUE(e->isKindOf(e->type()));
            EXPECT_FALSE(e->isKindOf(KvIfc::KvIfcEntityType(0)));
        }) << name;
    }
}

} // namespace
