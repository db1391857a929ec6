// The module loaded by name into the host: entry points, registration order of the 816 entity
// classes, unregistration order, restart after unload and after a failed start, and the two
// cached services.
#include "JoineryTestSupport.h"

#include "KvIfc4x2SchemaIndex.h"
#include "KvIfc4x2TestTables.h"

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxDynamicLinker.h>
#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <Trestle/KvIfcHostModule.h>
#include <sdai/Entity.h>
#include <sdai/Schema.h>

#include <map>
#include <string>
#include <vector>

extern "C" KvRxModule* kvrxCreateModuleObject(void** phModule);
extern "C" int32_t kvrxGetAPIVersion(int32_t* major, int32_t* minor, int32_t* build,
                                     int32_t* patch);

namespace {

using namespace JoineryTest;
namespace SI = KvIfc4x2::SchemaIndex;
namespace TT = KvIfc4x2::TestTables;

const std::string kPrefix = "KvIfc4x2::";

/// Records the entity class names the platform is asked to create and delete.
class ClassCalls {
public:
    ClassCalls() {
        KvRxClassTest::setNewClassObserver([this](const KvRxClassTest::NewClassCall& call) {
            const std::string name = call.name.toUtf8();
            if (name.rfind(kPrefix, 0) == 0) {
                created.push_back(name.substr(kPrefix.size()));
                parents[created.back()] = call.parent;
                if (failAt > 0 && int(created.size()) == failAt)
                    throw KvError(eOutOfMemory);
            }
        });
        KvRxClassTest::setDeleteClassObserver([this](const KvRxClass* cls) {
            const std::string name = cls->name().toUtf8();
            if (name.rfind(kPrefix, 0) == 0)
                deleted.push_back(name.substr(kPrefix.size()));
        });
    }
    ~ClassCalls() {
        KvRxClassTest::setNewClassObserver({});
        KvRxClassTest::setDeleteClassObserver({});
    }
    std::vector<std::string> created, deleted;
    std::map<std::string, const KvRxClass*> parents;
    int failAt = 0;
};

int registeredCount() {
    int n = 0;
    for (const TT::EntityRow& row : TT::kEntities)
        n += row.desc() != nullptr;
    return n;
}

std::map<std::string, int> positions(const std::vector<std::string>& names) {
    std::map<std::string, int> out;
    for (int i = 0; i < int(names.size()); ++i)
        out[names[i]] = i + 1;
    return out;
}

TEST(JoineryModule, EntryPointsReportTheApiVersionAndOneModuleObject) {
    int32_t v[4] = {-1, -1, -1, -1};
    EXPECT_EQ(kvrxGetAPIVersion(&v[0], &v[1], &v[2], &v[3]), 0);
    EXPECT_EQ((std::vector<int32_t>(v, v + 4)), (std::vector<int32_t>{22, 3, 0, 0}));

    KvRxModulePtr loaded = loadJoinery();
    ASSERT_TRUE(loaded) << kvrxDynamicLinker()->lastError().toUtf8();
    void* other = reinterpret_cast<void*>(0x1234);
    KvRxModule* again = kvrxCreateModuleObject(&other);
    EXPECT_EQ(again, loaded.get());
    EXPECT_EQ(other, reinterpret_cast<void*>(0x1234)) << "a second call leaves its argument";
    EXPECT_NE(loaded->moduleHandle(), nullptr);
    // The host received the schema module, and the module is of the schema module class.
    auto* schemaModule = dynamic_cast<KvIfc4x2::KvIfc4x2Module*>(loaded.get());
    ASSERT_NE(schemaModule, nullptr);
    EXPECT_EQ(KvIfc::hostSchemaModule(), static_cast<KvExpSchemaModule*>(schemaModule));
    EXPECT_EQ(schemaModule->hostModuleName(), KvAnsiString("Trestle.dll"));
    EXPECT_EQ(schemaModule->schemaName(), KvAnsiString("IFC4X2"));
    loaded = nullptr;
    unloadJoinery();
    EXPECT_EQ(KvIfc::hostSchemaModule(), nullptr) << "the host keeps no module that went away";
}

TEST(JoineryModule, RegistersSupertypesFirstAndUnregistersSubtypesFirst) {
    ClassCalls calls;
    ASSERT_TRUE(loadJoinery()) << kvrxDynamicLinker()->lastError().toUtf8();
    ASSERT_EQ(calls.created.size(), 816u);
    EXPECT_EQ(registeredCount(), 816);
    ASSERT_NE(KvIfc4x2InstanceFactory::desc(), nullptr);

    // Every class after its schema supertype and after its runtime parent, which it was given.
    const auto reg = positions(calls.created);
    for (int i = 0; i < SI::kEntityCount; ++i) {
        const SI::EntityRow& row = SI::kEntityRows[i];
        SCOPED_TRACE(row.name);
        ASSERT_EQ(reg.count(row.name), 1u);
        const KvRxClass* expectedParent = row.classParent >= 0
                                              ? TT::kEntities[row.classParent].desc()
                                              : KvIfc::KvIfcEntity::desc();
        EXPECT_EQ(calls.parents[row.name], expectedParent);
        if (row.supertype >= 0)
            EXPECT_LT(reg.at(SI::kEntityRows[row.supertype].name), reg.at(row.name));
        EXPECT_EQ(TT::kEntities[i].desc()->name().toUtf8(), kPrefix + row.name);
    }
    struct Stretch {
        int first;
        std::vector<std::string> names;
    };
    const Stretch stretches[] = {
        {1,
         {"IfcActorRole", "IfcAddress", "IfcPostalAddress", "IfcTelecomAddress", "IfcApplication",
          "IfcAppliedValue", "IfcCostValue", "IfcApproval", "IfcBoundaryCondition",
          "IfcBoundaryEdgeCondition", "IfcBoundaryFaceCondition", "IfcBoundaryNodeCondition",
          "IfcBoundaryNodeConditionWarping"}},
        {46,
         {"IfcMaterialDefinition", "IfcMaterial", "IfcMaterialConstituent",
          "IfcMaterialConstituentSet", "IfcMaterialLayer", "IfcMaterialLayerWithOffsets",
          "IfcMaterialLayerSet", "IfcMaterialProfile", "IfcMaterialProfileWithOffsets",
          "IfcMaterialProfileSet"}},
        {137,
         {"IfcParameterizedProfileDef", "IfcAsymmetricIShapeProfileDef", "IfcCShapeProfileDef",
          "IfcCircleProfileDef", "IfcCircleHollowProfileDef"}},
        {232,
         {"IfcOffsetCurve", "IfcOffsetCurve2D", "IfcOffsetCurve3D", "IfcOffsetCurveByDistances"}},
        {239, {"IfcSeamCurve", "IfcDirection", "IfcDistanceExpression"}},
        {263, {"IfcPoint", "IfcCartesianPoint", "IfcPointOnCurve", "IfcPointOnSurface"}},
        {346,
         {"IfcRoot", "IfcObjectDefinition", "IfcContext", "IfcProject", "IfcProjectLibrary",
          "IfcObject"}},
        {751,
         {"IfcRelConnects", "IfcRelConnectsElements", "IfcRelConnectsPathElements",
          "IfcRelConnectsWithRealizingElements", "IfcRelConnectsPortToElement",
          "IfcRelConnectsPorts"}},
        {807,
         {"IfcTable", "IfcTableColumn", "IfcTableRow", "IfcTimePeriod", "IfcTimeSeries",
          "IfcIrregularTimeSeries", "IfcRegularTimeSeries", "IfcTimeSeriesValue",
          "IfcUnitAssignment", "IfcVirtualGridIntersection"}},
    };
    for (const Stretch& s : stretches)
        for (size_t k = 0; k < s.names.size(); ++k)
            EXPECT_EQ(calls.created[s.first - 1 + k], s.names[k]) << "position " << s.first + k;
    EXPECT_EQ(calls.parents["IfcCartesianPoint"], KvIfc::KvIfcEntity::desc());
    EXPECT_EQ(calls.parents["IfcDirection"], KvIfc::KvIfcEntity::desc());
    EXPECT_EQ(calls.parents["IfcPointOnCurve"], KvIfc4x2::IfcPoint::desc());

    unloadJoinery();
    ASSERT_EQ(calls.deleted.size(), 816u);
    EXPECT_EQ(registeredCount(), 0);
    EXPECT_EQ(KvIfc4x2InstanceFactory::desc(), nullptr);
    const auto unreg = positions(calls.deleted);
    for (const SI::EntityRow& row : SI::kEntityRows) {
        if (row.supertype >= 0) {
            EXPECT_GT(unreg.at(SI::kEntityRows[row.supertype].name), unreg.at(row.name))
                << row.name;
        }
    }
    const Stretch unstretches[] = {
        {1,
         {"IfcActorRole", "IfcPostalAddress", "IfcTelecomAddress", "IfcAddress", "IfcApplication",
          "IfcCostValue", "IfcAppliedValue", "IfcApproval", "IfcBoundaryEdgeCondition",
          "IfcBoundaryFaceCondition", "IfcBoundaryNodeConditionWarping", "IfcBoundaryNodeCondition",
          "IfcBoundaryCondition"}},
        {229,
         {"IfcOffsetCurve2D", "IfcOffsetCurve3D", "IfcOffsetCurveByDistances", "IfcOffsetCurve"}},
        {261, {"IfcCartesianPoint", "IfcPointOnCurve", "IfcPointOnSurface", "IfcPoint"}},
        {767,
         {"IfcRelSpaceBoundary2ndLevel", "IfcRelSpaceBoundary1stLevel", "IfcRelSpaceBoundary",
          "IfcRelConnects"}},
        {811,
         {"IfcIrregularTimeSeries", "IfcRegularTimeSeries", "IfcTimeSeries", "IfcTimeSeriesValue",
          "IfcUnitAssignment", "IfcVirtualGridIntersection"}},
    };
    for (const Stretch& s : unstretches)
        for (size_t k = 0; k < s.names.size(); ++k)
            EXPECT_EQ(calls.deleted[s.first - 1 + k], s.names[k]) << "position " << s.first + k;
    EXPECT_EQ(unreg.at("IfcRoot"), 783);

    // A second load registers everything again under new runtime classes.
    calls.created.clear();
    ASSERT_TRUE(loadJoinery()) << kvrxDynamicLinker()->lastError().toUtf8();
    EXPECT_EQ(calls.created.size(), 816u);
    EXPECT_EQ(registeredCount(), 816);
    unloadJoinery();
}

TEST(JoineryModule, FailedStartUndoesItsRegistrationsAndCanStartAgain) {
    {
        ClassCalls calls;
        calls.failAt = 400;
        EXPECT_FALSE(loadJoinery());
        EXPECT_EQ(calls.created.size(), 400u);
        EXPECT_EQ(registeredCount(), 0);
        EXPECT_EQ(KvIfc4x2InstanceFactory::desc(), nullptr);
        // Classes are undone subtypes first.
        const auto unreg = positions(calls.deleted);
        EXPECT_EQ(calls.deleted.size(), 399u);
        for (const auto& [name, pos] : unreg) {
            const int i = entityIndex(name.c_str());
            const int sup = SI::kEntityRows[i].supertype;
            if (sup >= 0 && unreg.count(SI::kEntityRows[sup].name))
                EXPECT_LT(pos, unreg.at(SI::kEntityRows[sup].name)) << name;
        }
    }
    KvRxModulePtr loaded = loadJoinery();
    ASSERT_TRUE(loaded) << kvrxDynamicLinker()->lastError().toUtf8();
    EXPECT_EQ(registeredCount(), 816);
    loaded = nullptr;
    unloadJoinery();
}

TEST(JoineryModule, SecondStartIsRefusedAndKeepsTheRegistrations) {
    ASSERT_TRUE(loadJoinery());
    KvRxClass* wall = KvIfc4x2::IfcWall::desc();
    try {
        joineryModule()->initApp();
        ADD_FAILURE() << "a second initApp must fail";
    } catch (const KvError& e) {
        EXPECT_EQ(e.code(), eAlreadyRegistered);
    }
    EXPECT_EQ(KvIfc4x2::IfcWall::desc(), wall);
    EXPECT_EQ(registeredCount(), 816);
    EXPECT_NE(KvIfc4x2InstanceFactory::desc(), nullptr);
    unloadJoinery();
}

TEST(JoineryModule, ServicesAreBuiltOnceAndReleasedAtStop) {
    ASSERT_TRUE(loadJoinery());
    KvIfc4x2::KvIfc4x2Module* module = joineryModule();
    KvRxObjectPtr schema = module->getSchemaDef();
    ASSERT_TRUE(schema);
    const int32_t refs = schema->numRefs();
    KvRxObjectPtr again = module->getSchemaDef();
    EXPECT_EQ(again.get(), schema.get());
    EXPECT_EQ(schema->numRefs(), refs + 1);
    auto dictionary = KvDAI::Schema::cast(schema.get());
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->name(), KvAnsiString("IFC4X2"));
    EXPECT_EQ(dictionary->numEntities(), 816);
    ASSERT_NE(KvIfc4x2::IfcWall::g_pExpEntityDef, nullptr);
    EXPECT_EQ(KvIfc4x2::IfcWall::g_pExpEntityDef->name(), KvAnsiString("IfcWall"));
    EXPECT_FALSE(KvIfc4x2::IfcRoot::g_pExpEntityDef->isInstantiable());
    EXPECT_EQ(KvIfc4x2::IfcWall::g_pExpEntityDef->supertype(),
              KvIfc4x2::IfcBuildingElement::g_pExpEntityDef);

    KvRxObjectPtr factory = module->getInstanceFactory();
    ASSERT_TRUE(KvIfc4x2InstanceFactory::cast(factory.get()));
    EXPECT_EQ(module->getInstanceFactory().get(), factory.get());

    const int32_t before = schema->numRefs();
    module->uninitApp();
    EXPECT_EQ(schema->numRefs(), before - 1) << "the cache gave its reference back";
    EXPECT_EQ(KvIfc4x2::IfcWall::g_pExpEntityDef, nullptr);
    EXPECT_THROW(module->getInstanceFactory(), KvError);
    module->initApp();
    KvRxObjectPtr fresh = module->getSchemaDef();
    EXPECT_NE(fresh.get(), schema.get());
    fresh = nullptr;
    unloadJoinery();
}

TEST(JoineryModule, FailedFillCachesNothingAndTheNextRequestTriesAgain) {
    ASSERT_TRUE(loadJoinery());
    KvIfc4x2::KvIfc4x2Module* module = joineryModule();
    KvAllocTest::failAfter(200);
    EXPECT_THROW(module->getSchemaDef(), std::bad_alloc);
    KvAllocTest::reset();
    EXPECT_EQ(KvIfc4x2::IfcActorRole::g_pExpEntityDef, nullptr);
    EXPECT_EQ(KvIfc4x2::IfcAddress::g_pExpEntityDef, nullptr);
    KvRxObjectPtr schema = module->getSchemaDef();
    ASSERT_TRUE(schema);
    EXPECT_EQ(KvDAI::Schema::cast(schema.get())->numEntities(), 816);
    EXPECT_NE(KvIfc4x2::IfcVirtualGridIntersection::g_pExpEntityDef, nullptr);
    schema = nullptr;
    unloadJoinery();
}

TEST(JoineryModule, QuillonIsAskedForOnlyWhenTheHostWantsRuntimeProperties) {
    const KvString quillon(u"Quillon");
    KvIfc::setRuntimePropertiesRequested(false);
    const int32_t before = kvrxDynamicLinker()->loadCount(quillon);
    ASSERT_TRUE(loadJoinery());
    EXPECT_EQ(kvrxDynamicLinker()->loadCount(quillon), before);
    unloadJoinery();
    KvIfc::setRuntimePropertiesRequested(true);
    ASSERT_TRUE(loadJoinery());
    EXPECT_EQ(kvrxDynamicLinker()->loadCount(quillon), before + 1);
    EXPECT_EQ(KvIfc::hostSchemaModule(), static_cast<KvExpSchemaModule*>(joineryModule()));
    unloadJoinery();
}

TEST(JoineryModule, ClassesAreUnregisteredWhileTheModuleIsNotStarted) {
    EXPECT_EQ(KvIfc4x2::IfcWall::desc(), nullptr);
    try {
        KvIfc4x2::IfcWall::createObject();
        ADD_FAILURE();
    } catch (const KvError& e) {
        EXPECT_EQ(e.code(), eNotInitializedYet);
    }
    try {
        KvIfc4x2::IfcWall::createObject(nullptr);
        ADD_FAILURE() << "an unregistered class throws also for a null model";
    } catch (const KvError& e) {
        EXPECT_EQ(e.code(), eNotInitializedYet);
    }
    try {
        KvIfc4x2::IfcActorRole::rxUninit();
        ADD_FAILURE();
    } catch (const KvError& e) {
        EXPECT_EQ(e.code(), eNotInitializedYet);
    }
    // Instances can still be made directly; they answer no query of an unregistered class.
    KvRxObjectPtr wall = KvIfc4x2::IfcWall::pseudoConstructor();
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->numRefs(), 1);
    EXPECT_FALSE(KvIfc4x2::IfcWall::cast(wall.get()));
}

} // namespace
