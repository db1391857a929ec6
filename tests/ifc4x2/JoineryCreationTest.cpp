// Instance creation over every class: the factory by lower-case name and by definition, the
// static creation with and without a model, the pseudo-constructors and the casts.
#include "JoineryTestSupport.h"

#include "KvIfc4x2SchemaIndex.h"
#include "KvIfc4x2TestTables.h"

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <KvIfc4x2/KvIfc4x2InstanceFactory.h>
#include <sdai/Entity.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

#include <cctype>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace JoineryTest;
namespace SI = KvIfc4x2::SchemaIndex;
namespace TT = KvIfc4x2::TestTables;

// Adds nothing to Loaded. What the tests share is process-wide: the class registry with its
// extensions, and the new-handler. A test that changes one of these puts it back before it ends.
class JoineryCreation : public Loaded {};

// Works on its own copy and needs a non-empty key. "ifcwall" becomes "Ifcwall", which differs from
// the key by one letter and from the standard spelling "IfcWall" by another.
std::string withCapital(std::string key) {
    key[0] = char(std::toupper(key[0]));
    return key;
}

// Turns "ifcwall" into "IFCWALL". std::toupper is defined for unsigned char values and EOF, so the
// keys have to be plain ASCII.
std::string upper(std::string key) {
    for (char& c : key)
        c = char(std::toupper(c));
    return key;
}

TEST_F(JoineryCreation, FactoryCreatesEveryInstantiableEntityByItsLowerCaseNameOnly) {
    auto f = factory();
    ASSERT_TRUE(f);
    int created = 0;
    // One index walks two tables, SI::kEntityRows and TT::kEntities. Both must list the classes in
    // the same order, or the isA() check below compares an instance with another row's class.
    for (int i = 0; i < TT::kEntityCount; ++i) {
        const SI::EntityRow& row = SI::kEntityRows[i];
        SCOPED_TRACE(row.name);
        KvSmartPtr<KvDAI::ApplicationInstance> instance = f->createEntityInstance(row.key);
        // For an abstract class the factory gives null instead of an instance. The row is skipped
        // before the count, so `created` holds instantiable classes only.
        if (row.abstract) {
            EXPECT_FALSE(instance);
            continue;
        }
        ASSERT_TRUE(instance);
        ++created;
        EXPECT_EQ(instance->isA(), TT::kEntities[i].desc());
        // One reference means that `instance` is the sole holder. A higher count would keep the
        // object alive after the loop lets go of it.
        EXPECT_EQ(instance->numRefs(), 1);
        EXPECT_EQ(instance->owningModel(), nullptr);
        // The exact key has just succeeded, so a null from here on is due to the spelling alone:
        // first letter raised, all letters raised, a trailing space, the standard mixed case. The
        // factory neither folds case nor trims.
        EXPECT_FALSE(f->createEntityInstance(withCapital(row.key).c_str()));
        EXPECT_FALSE(f->createEntityInstance(upper(row.key).c_str()));
        EXPECT_FALSE(f->createEntityInstance((std::string(row.key) + " ").c_str()));
        EXPECT_FALSE(f->createEntityInstance(row.name));
    }
    // Pins the number of instantiable classes. The loop by itself would also pass if a row and the
    // factory wrongly agreed that a class is abstract.
    EXPECT_EQ(created, 687);
    // Near misses on both sides of real keys: the empty name, a bare prefix, "ifcwall" one letter
    // short and one letter long, two abstract classes, and long names with one letter too many.
    for (const char* miss : {"", "ifc", "ifcwal", "ifcwallx", "ifcroot", "ifcproduct",
                             "ifcstructuralloadsingledisplacementdistortionx",
                             "ifccartesiantransformationoperator3dnonuniformx"})
        EXPECT_FALSE(f->createEntityInstance(miss)) << miss;
    // The cast picks the overload. The factory also takes a `const KvDAI::Entity*`, so a bare
    // nullptr would be ambiguous.
    EXPECT_FALSE(f->createEntityInstance(static_cast<const char*>(nullptr)));
    // Two calls give two instances.
    auto a = f->createEntityInstance("ifcwall");
    auto b = f->createEntityInstance("ifcwall");
    // Both instances are held at this point, so different addresses prove different objects. Had
    // the first been freed, its address could have been used again.
    EXPECT_NE(a.get(), b.get());
}

TEST_F(JoineryCreation, FactoryCreatesFromDefinitionsThatCarryTheStandardSpelling) {
    // This reference is held to the end of the test, because the definitions taken from the schema
    // below are plain pointers.
    KvRxObjectPtr schemaObject = joineryModule()->getSchemaDef();
    auto schema = KvDAI::Schema::cast(schemaObject.get());
    ASSERT_TRUE(schema);
    auto f = factory();
    for (int i = 0; i < TT::kEntityCount; ++i) {
        const SI::EntityRow& row = SI::kEntityRows[i];
        SCOPED_TRACE(row.name);
        const KvDAI::Entity* definition = schema->getEntity(KvAnsiString(row.name));
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(definition->name(), KvAnsiString(row.name));
        // Takes the overload for definitions, which must agree with the one for names: null for an
        // abstract entity, otherwise an instance of the row's class.
        auto instance = f->createEntityInstance(definition);
        if (row.abstract)
            EXPECT_FALSE(instance);
        else
            ASSERT_TRUE(instance && instance->isA() == TT::kEntities[i].desc());
    }
    EXPECT_FALSE(f->createEntityInstance(static_cast<const KvDAI::Entity*>(nullptr)));
}

TEST_F(JoineryCreation, StaticCreationMakesOneFreeInstancePerCall) {
    for (int i = 0; i < TT::kEntityCount; ++i) {
        const TT::EntityRow& row = TT::kEntities[i];
        SCOPED_TRACE(row.name);
        // The generated tables must agree: a row has no create function exactly when the other
        // table marks the class abstract.
        ASSERT_EQ(row.create == nullptr, SI::kEntityRows[i].abstract);
        // Every class, abstract ones included, builds through its runtime class.
        KvRxObjectPtr viaClass = row.desc()->create();
        ASSERT_TRUE(viaClass);
        EXPECT_EQ(viaClass->isA(), row.desc());
        EXPECT_EQ(viaClass->numRefs(), 1);
        if (!row.create)
            continue;
        // Two calls with both results held, so that equal addresses could only mean one shared
        // instance.
        KvRxObjectPtr first = row.create();
        KvRxObjectPtr second = row.create();
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(first->numRefs(), 1);
        EXPECT_EQ(first->isA(), row.desc());
    }
}

TEST_F(JoineryCreation, CreationInAModelAppendsToThatModelOnly) {
    KvRxObjectPtr schemaObject = joineryModule()->getSchemaDef();
    KvSmartPtr<KvDAI::Schema> schema = KvDAI::Schema::cast(schemaObject.get());
    KvSmartPtr<KvDAI::Model> model = KvDAI::Model::createObject(schema, KvDAI::kSdaiReadWrite);
    // A model over a schema that is not the module's. It differs from `schemaless`, which has no
    // schema at all, and creation has to refuse both.
    KvSmartPtr<KvDAI::Model> foreign =
        KvDAI::Model::createObject(KvDAI::Schema::createObject(), KvDAI::kSdaiReadWrite);
    KvSmartPtr<KvDAI::Model> schemaless = KvDAI::Model::createObject();
    int appended = 0;
    for (int i = 0; i < TT::kEntityCount; ++i) {
        const TT::EntityRow& row = TT::kEntities[i];
        if (!row.createInModel)
            continue;
        SCOPED_TRACE(row.name);
        KvRxObjectPtr instance = row.createInModel(model.get());
        ASSERT_TRUE(instance);
        ++appended;
        EXPECT_EQ(instance->isA(), row.desc());
        EXPECT_EQ(instance->numRefs(), 2) << "the caller's and the model's";
        // Taken after the reference count was checked, since this smart pointer holds a reference
        // of its own and would raise the 2 to 3.
        auto asInstance = KvSmartPtr<KvDAI::ApplicationInstance>(instance.get());
        EXPECT_EQ(asInstance->owningModel(), model.get());
        // The refusals run for each class right after a success in `model`, so a null here comes
        // from the model passed in and not from the class.
        EXPECT_FALSE(row.createInModel(foreign.get()));
        EXPECT_FALSE(row.createInModel(schemaless.get()));
        EXPECT_FALSE(row.createInModel(nullptr));
    }
    EXPECT_EQ(appended, 687);
    // Equal to the number of successful calls, so each call appended once. The other two models
    // stay at 0 after refusing 687 calls each.
    EXPECT_EQ(model->numEntityInstances(), 687);
    EXPECT_EQ(foreign->numEntityInstances(), 0);
    EXPECT_EQ(schemaless->numEntityInstances(), 0);
}

TEST_F(JoineryCreation, CreationThatYieldsNothingAppendsNothing) {
    KvRxObjectPtr schemaObject = joineryModule()->getSchemaDef();
    KvSmartPtr<KvDAI::Model> model =
        KvDAI::Model::createObject(KvDAI::Schema::cast(schemaObject.get()), KvDAI::kSdaiReadWrite);
    // Starts the model at one instance, so the later checks can tell an unchanged model from an
    // emptied one as well as from one that grew.
    ASSERT_TRUE(KvIfc4x2::IfcWall::createObject(model.get()));
    ASSERT_EQ(model->numEntityInstances(), 1);
    // The handler does nothing and returns. While one is installed, the failed allocation is
    // expected to come out of createObject as a null pointer; the second half of the test covers
    // the case without a handler.
    std::set_new_handler([] {});
    KvAllocTest::failNextAllocations(1);
    KvSmartPtr<KvIfc4x2::IfcWall> wall = KvIfc4x2::IfcWall::createObject(model.get());
    // The handler and the failure setting reach beyond this test, so both are undone before the
    // expectations, which may allocate for their messages.
    std::set_new_handler(nullptr);
    KvAllocTest::reset();
    EXPECT_FALSE(wall);
    EXPECT_EQ(model->numEntityInstances(), 1);
    // Without a new-handler the allocation failure is std::bad_alloc, and nothing is appended.
    KvAllocTest::failNextAllocations(1);
    EXPECT_THROW(KvIfc4x2::IfcWall::createObject(model.get()), std::bad_alloc);
    KvAllocTest::reset();
    EXPECT_EQ(model->numEntityInstances(), 1);
}

TEST_F(JoineryCreation, CastFollowsTheRegisteredClassTree) {
    KvSmartPtr<KvIfc4x2::IfcWall> wall = KvIfc4x2::IfcWall::createObject();
    EXPECT_FALSE(KvIfc4x2::IfcWall::cast(nullptr));
    // Casting to the own class or to an ancestor gives the same address, not a copy. A sibling
    // class (IfcDoor) and a subclass (IfcWallStandardCase) give null.
    EXPECT_EQ(KvIfc4x2::IfcWall::cast(wall.get()).get(), wall.get());
    EXPECT_EQ(KvIfc4x2::IfcBuildingElement::cast(wall.get()).get(), wall.get());
    EXPECT_EQ(KvIfc4x2::IfcRoot::cast(wall.get()).get(), wall.get());
    EXPECT_FALSE(KvIfc4x2::IfcDoor::cast(wall.get()));
    EXPECT_FALSE(KvIfc4x2::IfcWallStandardCase::cast(wall.get()));
    {
        // The cast result owns a reference: the count is 2 while `held` lives and 1 again after
        // the block.
        auto held = KvIfc4x2::IfcObject::cast(wall.get());
        EXPECT_EQ(wall->numRefs(), 2);
    }
    EXPECT_EQ(wall->numRefs(), 1);
    // Every entity answers as the host entity base and as an application instance.
    for (const TT::EntityRow& row : TT::kEntities) {
        // No row is skipped, so abstract classes are covered too.
        KvRxObjectPtr object = row.pseudoConstructor();
        EXPECT_TRUE(KvIfc::KvIfcEntity::cast(object.get())) << row.name;
        EXPECT_TRUE(KvDAI::ApplicationInstance::cast(object.get())) << row.name;
        EXPECT_EQ(row.cast(object.get()).get(), object.get()) << row.name;
    }
    // The two classes under the host base are not instances of their schema ancestors' classes.
    KvSmartPtr<KvIfc4x2::IfcCartesianPoint> point = KvIfc4x2::IfcCartesianPoint::createObject();
    EXPECT_FALSE(KvIfc4x2::IfcPoint::cast(point.get()));
    EXPECT_FALSE(KvIfc4x2::IfcRepresentationItem::cast(point.get()));
    // Finds the type id through the row of the given name. isKindOf on such a type follows the
    // schema's ancestry, while cast follows the class tree, so the point is an IfcPoint for the
    // first and not for the second.
    auto typeOf = [](const char* name) {
        return KvIfc::KvIfcEntityType(SI::kEntityRows[entityIndex(name)].typeId);
    };
    EXPECT_TRUE(point->isKindOf(typeOf("IfcPoint")));
    EXPECT_TRUE(point->isKindOf(typeOf("IfcRepresentationItem")));
    EXPECT_FALSE(point->isKindOf(typeOf("IfcCurve")));
    EXPECT_EQ(point->type(), typeOf("IfcCartesianPoint"));
}

TEST_F(JoineryCreation, QueriesClimbTheClassTreeAskingEachLevelForExtensions) {
    using namespace KvIfc4x2;
    KvSmartPtr<IfcWall> wall = IfcWall::createObject();
    // Ordered from the wall's own class up to IfcRoot. The index is the level that the loop below
    // reports.
    KvRxClass* chain[] = {
        IfcWall::desc(),   IfcBuildingElement::desc(),  IfcElement::desc(), IfcProduct::desc(),
        IfcObject::desc(), IfcObjectDefinition::desc(), IfcRoot::desc()};
    // The call counts only accumulate, so the test takes snapshots and compares differences.
    auto counts = [&] {
        std::vector<int64_t> out;
        for (KvRxClass* c : chain)
            out.push_back(c->getXCallCount());
        return out;
    };
    std::vector<int64_t> before = counts();
    KvRxObject* self = wall->queryX(IfcWall::desc());
    EXPECT_EQ(self, wall.get());
    // queryX hands out a raw pointer with a reference added, which the caller has to release.
    self->release();
    EXPECT_EQ(counts(), before) << "the own class answers without an extension lookup";
    EXPECT_EQ(wall->queryX(nullptr), nullptr);
    EXPECT_EQ(counts(), before);

    self = wall->queryX(IfcRoot::desc());
    EXPECT_EQ(self, wall.get());
    self->release();
    std::vector<int64_t> after = counts();
    // The climb asks levels 0 (IfcWall) to 5 (IfcObjectDefinition) once each. At level 6 the class
    // is the one asked for, so the wall answers without a lookup there.
    for (int level = 0; level < 7; ++level)
        EXPECT_EQ(after[level] - before[level], level < 6 ? 1 : 0) << "level " << level;

    // An extension below IfcRoot answers for IfcRoot instead of the wall.
    KvSmartPtr<IfcActorRole> extension = IfcActorRole::createObject();
    // Sits at level 1 of the chain. The climb finds nothing at IfcWall, then finds this extension
    // for IfcRoot and stops before it reaches IfcRoot itself.
    IfcBuildingElement::desc()->addX(IfcRoot::desc(), extension.get());
    KvRxObject* answer = wall->queryX(IfcRoot::desc());
    EXPECT_EQ(answer, static_cast<KvRxObject*>(extension.get()));
    // EXPECT_EQ does not end the test, so `answer` may still be null here.
    if (answer)
        answer->release();
    // The class outlives the test. An extension left on it would go on answering for walls in
    // later tests.
    IfcBuildingElement::desc()->delX(IfcRoot::desc());
}

// Once the factory made an instance of each class, it makes every class again without asking any
// class for an extension while none holds one, whatever the order of the classes.
TEST_F(JoineryCreation, FactoryAsksNoClassForExtensionsOnceItMadeEachClass) {
    auto f = factory();
    // Sums over abstract classes too, because a climb from a concrete class passes through them.
    auto asked = [] {
        int64_t sum = 0;
        for (int i = 0; i < TT::kEntityCount; ++i)
            sum += TT::kEntities[i].desc()->getXCallCount();
        return sum;
    };
    int64_t afterFirst = 0;
    // The first round may ask for extensions, the second may not. A class comes up again only
    // after all the others were made, so remembering just the last class would not be enough.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < TT::kEntityCount; ++i) {
            const SI::EntityRow& row = SI::kEntityRows[i];
            if (!row.abstract)
                ASSERT_TRUE(f->createEntityInstance(row.key)) << row.name;
        }
        if (round == 0)
            afterFirst = asked();
    }
    EXPECT_EQ(asked(), afterFirst);
}

// A maker gives what the factory gives for its name, each time a new instance of the same class;
// names the factory takes not have none, nor has a factory of a class derived from the module's.
TEST_F(JoineryCreation, MakersGiveWhatTheFactoryGivesForTheirNames) {
    auto f = factory();
    for (int i = 0; i < TT::kEntityCount; ++i) {
        const SI::EntityRow& row = SI::kEntityRows[i];
        // A maker is a function with a context that has to be passed back to it. It tests false
        // when the name has no maker.
        const KvDAI::EntityMaker maker = f->entityMaker(row.key);
        ASSERT_EQ(bool(maker), !row.abstract) << row.name;
        if (!maker)
            continue;
        KvSmartPtr<KvDAI::ApplicationInstance> a = maker.make(maker.context);
        KvSmartPtr<KvDAI::ApplicationInstance> b = maker.make(maker.context);
        ASSERT_TRUE(a && b) << row.name;
        EXPECT_NE(a.get(), b.get()) << row.name;
        EXPECT_EQ(a->isA(), f->createEntityInstance(row.key)->isA()) << row.name;
        EXPECT_EQ(a->isA(), b->isA()) << row.name;
        EXPECT_EQ(a->numRefs(), 1) << row.name;
    }
    for (const char* none : {"IFCWALL", "IfcWall", "ifcwal", "", "ifcroot"})
        EXPECT_FALSE(f->entityMaker(none)) << none;
    EXPECT_FALSE(f->entityMaker(nullptr));
    // A factory made on the stack, not the module's own, gives makers as well, so the refusal for
    // `derived` comes from its class and not from where it lives.
    KvRxObjectImpl<KvIfc4x2InstanceFactory> own;
    EXPECT_TRUE(own.entityMaker("ifcwall"));
    struct Derived : KvIfc4x2InstanceFactory {};
    KvRxObjectImpl<Derived> derived;
    EXPECT_FALSE(derived.entityMaker("ifcwall"));
}

// A maker taken before an extension came answers with the extension while it is there, as the
// factory does, and with a new instance of its class again once it went.
TEST_F(JoineryCreation, MakersAnswerWithAnExtensionOfTheChain) {
    auto f = factory();
    const KvDAI::EntityMaker maker = f->entityMaker("ifcwall");
    ASSERT_TRUE(maker);
    // Puts the maker past its first use before the extension arrives, so the change must be
    // noticed by a maker already in service.
    ASSERT_TRUE(maker.make(maker.context));
    ASSERT_TRUE(maker.make(maker.context));
    KvSmartPtr<KvIfc4x2::IfcActorRole> extension = KvIfc4x2::IfcActorRole::createObject();
    KvIfc4x2::IfcBuildingElement::desc()->addX(KvDAI::ApplicationInstance::desc(), extension.get());
    KvSmartPtr<KvDAI::ApplicationInstance> during = maker.make(maker.context);
    // Removed before any check, so a failing check cannot leave the extension behind.
    KvIfc4x2::IfcBuildingElement::desc()->delX(KvDAI::ApplicationInstance::desc());
    EXPECT_EQ(during.get(), static_cast<KvDAI::ApplicationInstance*>(extension.get()));
    KvSmartPtr<KvDAI::ApplicationInstance> after = maker.make(maker.context);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->isA(), KvIfc4x2::IfcWall::desc());
}

// The factory hands on what the instance's query for ApplicationInstance answers: an extension
// that a class of the chain holds answers instead of the instance, also for a class the factory
// made before the extension came (and the instance again once it went).
TEST_F(JoineryCreation, FactoryAnswersWithAnExtensionOfTheChain) {
    auto f = factory();
    KvSmartPtr<KvDAI::ApplicationInstance> before = f->createEntityInstance("ifcwall");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->isA(), KvIfc4x2::IfcWall::desc());
    KvSmartPtr<KvIfc4x2::IfcActorRole> extension = KvIfc4x2::IfcActorRole::createObject();
    // Registered for ApplicationInstance, the class the factory's query asks for, on an ancestor
    // of IfcWall. The climb from the wall meets it before the wall can answer for itself.
    KvIfc4x2::IfcBuildingElement::desc()->addX(KvDAI::ApplicationInstance::desc(), extension.get());
    KvSmartPtr<KvDAI::ApplicationInstance> during = f->createEntityInstance("ifcwall");
    KvIfc4x2::IfcBuildingElement::desc()->delX(KvDAI::ApplicationInstance::desc());
    EXPECT_EQ(during.get(), static_cast<KvDAI::ApplicationInstance*>(extension.get()));
    KvSmartPtr<KvDAI::ApplicationInstance> after = f->createEntityInstance("ifcwall");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->isA(), KvIfc4x2::IfcWall::desc());
    // The returned pointer is the sole holder, so the factory kept no reference from making the
    // wall or from the query.
    EXPECT_EQ(after->numRefs(), 1);
}

TEST_F(JoineryCreation, FactoryClassRegistrationAndQueries) {
    // The class is registered already, so a second rxInit has to throw. ADD_FAILURE is reached
    // only when it does not, and an exception of another type fails the test by escaping.
    try {
        KvIfc4x2InstanceFactory::rxInit();
        ADD_FAILURE();
    } catch (const KvError& e) {
        EXPECT_EQ(e.code(), eAlreadyRegistered);
    }
    auto f = factory();
    EXPECT_EQ(f->isA()->name(), KvString(u"KvIfc4x2InstanceFactory"));
    EXPECT_EQ(f->isA()->myParent(), KvDAI::InstanceFactory::desc());
    EXPECT_EQ(f->queryX(nullptr), nullptr);
    // Measured rather than taken to be 1, since others may hold the factory too. Only the
    // difference made by queryX counts.
    const int32_t refs = f->numRefs();
    KvRxObject* self = f->queryX(KvIfc4x2InstanceFactory::desc());
    EXPECT_EQ(self, f.get());
    EXPECT_EQ(f->numRefs(), refs + 1);
    self->release();
    EXPECT_TRUE(KvDAI::InstanceFactory::cast(f.get()));
    KvSmartPtr<KvIfc4x2::IfcWall> wall = KvIfc4x2::IfcWall::createObject();
    EXPECT_FALSE(KvIfc4x2InstanceFactory::cast(wall.get()));
    EXPECT_FALSE(KvIfc4x2InstanceFactory::cast(nullptr));
}

} // namespace
