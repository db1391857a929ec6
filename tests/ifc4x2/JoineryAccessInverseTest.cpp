// Inverse getters on a small fixture: test entity definitions give the instances their keys and
// the tests fill the storage directly (nothing here maintains inverses).
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/Entity.h>
#include <sdai/Schema.h>

#include <utility>
#include <vector>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;

using Ids = KvArray<KvDAIObjectId>;
// define passes this as both bounds of a single-valued inverse, and 0 with -1 for an aggregate.
constexpr int kSingle = 2147483647;

// The definition pointers changed here belong to the entity classes and outlive a test, so define
// records each one and TearDown puts it back. An instance finds its inverse keys through the
// definition in force, so a test calls define before it reads from instances of that class.
class JoineryAccessInverses : public Loaded {
protected:
    /// A new instance of T in the model (created outside it, so no schema test applies).
    template <class T>
    KvSmartPtr<T> add() {
        KvSmartPtr<T> instance = T::createObject();
        // Joining the model gives the instance the id that the tests store in inverse places and
        // compare against.
        model->appendEntityInstance(KvSmartPtr<KvDAI::ApplicationInstance>(instance.get()));
        return instance;
    }

    /// A test definition `name` (supertype optional) whose inverse attributes are `inverses`
    /// (name, single-valued), installed as the class's definition until the test ends.
    KvDAI::Entity* define(KvDAI::Entity*& classDefinition, const char* name,
                          std::vector<std::pair<const char*, bool>> inverses,
                          const KvDAI::Entity* supertype = nullptr) {
        // classDefinition refers to the class's own pointer, so its address and present value are
        // recorded before it is overwritten below.
        saved.emplace_back(&classDefinition, classDefinition);
        KvDAI::Entity* definition = nullptr;
        KvDAI::Entity::createObject(schema.get(), name, true, definition, supertype);
        // {"ToMaterialLayerSet", true} becomes an inverse with both bounds kSingle, and false
        // gives 0 and -1. An empty list adds no key, which suits a subtype that just inherits
        // them.
        for (const auto& [inverse, single] : inverses)
            KvDAI::InverseAttribute::createObject(inverse, definition, definition, nullptr,
                                                  single ? kSingle : 0, single ? kSingle : -1,
                                                  false);
        classDefinition = definition;
        return definition;
    }
    // The reverse order matters when one class is defined twice: the first recorded value, the
    // real definition, is then restored last.
    void TearDown() override {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            *it->first = it->second;
    }
    /// The aggregate stored under `key`, made empty when nil.
    static KvDAI::Aggr& storage(const KvDAI::ApplicationInstance& instance, const char* key) {
        // The lookup returns an untyped place, so the cast holds just for a key defined with
        // false; a single-valued key has an id there. Keys are lower case: HasExternalReference is
        // found as hasexternalreference.
        auto* aggr = static_cast<KvDAI::Aggr*>(instance.getDynamicAttributeByName(key));
        if (aggr->isNil())
            aggr->createEmpty();
        return *aggr;
    }

    // The definitions are created in this schema and kept elsewhere as raw pointers. As a fixture
    // member it lives until TearDown has put the old pointers back.
    KvSmartPtr<KvDAI::Schema> schema = KvDAI::Schema::createObject();
    KvSmartPtr<KvDAI::Model> model = modelIn();
    // The address of each replaced definition pointer with its earlier value, in the order of the
    // define calls.
    std::vector<std::pair<KvDAI::Entity**, KvDAI::Entity*>> saved;
};

TEST_F(JoineryAccessInverses, AggregateFormReplacesTheArrayOnlyWhenSomethingIsStored) {
    define(IfcActorRole::g_pExpEntityDef, "IfcActorRole", {{"HasExternalReference", false}});
    auto role = add<IfcActorRole>();
    auto r1 = add<IfcExternalReferenceRelationship>();
    auto r2 = add<IfcExternalReferenceRelationship>();
    const KvDAIObjectId kept = r2->ownObjectId();

    // One id is put in first, so that an array left alone can be told from one that was emptied.
    Ids out{kept};
    role->getInvHasExternalReference(out);
    EXPECT_EQ(out, Ids{kept}) << "nil: the array is left as it was";
    EXPECT_TRUE(role->dynamicAttributes().hasBlock()) << "the first read that finds its key";

    KvDAI::Aggr& stored = storage(*role, "hasexternalreference");
    role->getInvHasExternalReference(out);
    EXPECT_TRUE(out.isEmpty()) << "an empty aggregate empties the array";

    // r2 is added before r1, yet the getter gives r1 first, because the set keeps its ids in order
    // and not as they were added.
    auto* set = KvDAI::unorderedInstanceOf<KvDAIObjectId>(stored);
    set->add(r2->ownObjectId());
    set->add(r1->ownObjectId());
    role->getInvHasExternalReference(out);
    EXPECT_EQ(out, (Ids{r1->ownObjectId(), r2->ownObjectId()})) << "the aggregate's order";
    EXPECT_TRUE(out.isShared()) << "no element copied";
}

TEST_F(JoineryAccessInverses, SupertypeGettersReadTheSubtypeInstance) {
    KvDAI::Entity* object =
        define(IfcObject::g_pExpEntityDef, "IfcObject", {{"IsDefinedBy", false}});
    // The wall definition has no inverse of its own and stands directly under IfcObject, so the
    // key isdefinedby can come just from the supertype passed here.
    define(IfcWall::g_pExpEntityDef, "IfcWall", {}, object);
    auto wall = add<IfcWall>();
    auto rel = add<IfcRelDefinesByProperties>();
    KvDAI::unorderedInstanceOf<KvDAIObjectId>(storage(*wall, "isdefinedby"))
        ->add(rel->ownObjectId());
    Ids out;
    wall->getInvIsDefinedBy(out);
    EXPECT_EQ(out, Ids{rel->ownObjectId()});
}

TEST_F(JoineryAccessInverses, SingleFormReturnsTheStoredIdOrNull) {
    define(IfcMaterialLayer::g_pExpEntityDef, "IfcMaterialLayer", {{"ToMaterialLayerSet", true}});
    auto layer = add<IfcMaterialLayer>();
    auto set = add<IfcMaterialLayerSet>();
    // The key exists at this point but its place holds no id yet.
    EXPECT_TRUE(layer->getInvToMaterialLayerSet().isNull());
    *static_cast<KvDAIObjectId*>(layer->getDynamicAttributeByName("tomateriallayerset")) =
        set->ownObjectId();
    EXPECT_EQ(layer->getInvToMaterialLayerSet(), set->ownObjectId());

    // A definition without inverse attributes: the null id, and no storage is made.
    define(IfcMaterialProfile::g_pExpEntityDef, "IfcMaterialProfile", {});
    auto profile = add<IfcMaterialProfile>();
    EXPECT_TRUE(profile->getInvToMaterialProfileSet().isNull());
    EXPECT_FALSE(profile->dynamicAttributes().hasBlock());
}

// Both definitions are given the form opposite to the one their getter reads. Since a place is
// untyped, a getter that skipped the check of the form would take an aggregate for an id, or an id
// for an aggregate.
TEST_F(JoineryAccessInverses, AKeyOfTheOtherFormReadsAsNothingStored) {
    define(IfcMaterialLayer::g_pExpEntityDef, "IfcMaterialLayer", {{"ToMaterialLayerSet", false}});
    define(IfcGridAxis::g_pExpEntityDef, "IfcGridAxis", {{"PartOfU", true}});
    auto layer = add<IfcMaterialLayer>();
    auto axis = add<IfcGridAxis>();
    auto grid = add<IfcGrid>();
    // The aggregate is made non-nil, so the null id below comes from the form of the key and not
    // from a missing aggregate.
    storage(*layer, "tomateriallayerset");
    EXPECT_TRUE(layer->getInvToMaterialLayerSet().isNull());
    *static_cast<KvDAIObjectId*>(axis->getDynamicAttributeByName("partofu")) = grid->ownObjectId();
    // The place holds one id and the array two, so a getter that did read the place would change
    // the size.
    Ids out{grid->ownObjectId(), grid->ownObjectId()};
    axis->getInvPartOfU(out);
    EXPECT_EQ(out.size(), 2) << "a single place is never read as an aggregate";
}

TEST_F(JoineryAccessInverses, PointsAndDirectionsReadTheirRepresentationItemInverses) {
    KvDAI::Entity* item = define(IfcRepresentationItem::g_pExpEntityDef, "IfcRepresentationItem",
                                 {{"LayerAssignment", false}, {"StyledByItem", false}});
    define(IfcCartesianPoint::g_pExpEntityDef, "IfcCartesianPoint", {}, item);
    define(IfcDirection::g_pExpEntityDef, "IfcDirection", {}, item);
    auto point = add<IfcCartesianPoint>();
    auto direction = add<IfcDirection>();
    auto layer = add<IfcPresentationLayerAssignment>();
    auto styled = add<IfcStyledItem>();
    // The point is read through one of the two inherited keys and the direction through the other.
    KvDAI::unorderedInstanceOf<KvDAIObjectId>(storage(*point, "layerassignment"))
        ->add(layer->ownObjectId());
    KvDAI::unorderedInstanceOf<KvDAIObjectId>(storage(*direction, "styledbyitem"))
        ->add(styled->ownObjectId());
    Ids out;
    point->getInvLayerAssignment(out);
    EXPECT_EQ(out, Ids{layer->ownObjectId()});
    direction->getInvStyledByItem(out);
    EXPECT_EQ(out, Ids{styled->ownObjectId()});

    // This comes last because reads in the model are refused from here on. The expected location
    // names IfcCartesianPoint and not the supertype that defines the key.
    model->setMode(KvDAI::kSdaiAccessUndefined);
    expectDai([&] { point->getInvStyledByItem(out); }, 190,
              "KvIfc4x2::IfcCartesianPoint::getInvStyledByItem");
}

} // namespace
