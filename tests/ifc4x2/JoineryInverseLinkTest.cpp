// Inverse attribute maintenance over small models built in code with the schema dictionary's
// keys: one table of link cases run through the model-wide pass, then the walks' skips and
// failures, repeated calls, instances outside a model, the access locations and the pass after
// edits against a fresh read of the written file.
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/Aggr.h>
#include <sdai/Entity.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvSpfReader.h>
#include <sdai/ValueTypes.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;

/// "#a #b": the instance numbers an inverse attribute holds in stored order ("" for none); "?"
/// when the instance has no inverse attribute of that name.
std::string held(const KvDAI::ApplicationInstance& instance, const char* name) {
    const KvRxValue v = instance.getAttr(name);
    std::string out;
    auto add = [&out](const KvDAIObjectId& id) {
        out += (out.empty() ? "#" : " #") + std::to_string(id.stub()->instanceNumber());
    };
    // A single-valued inverse arrives as the id itself. A null id still means the slot exists, so
    // it gives "" and not "?".
    if (const KvDAIObjectId* id = v.getPtr<KvDAIObjectId>()) {
        if (!id->isNull())
            add(*id);
        return out;
    }
    // A set-valued inverse arrives as a pointer to the slot that holds the set pointer, so both
    // levels are tested before the set is used. A nil set gives "" just as an empty one does.
    if (KvDAI::Set<KvDAIObjectId>* const* set = v.getPtr<KvDAI::Set<KvDAIObjectId>*>()) {
        if (*set && !(*set)->isNil())
            for (const KvDAIObjectId& id : (*set)->instance<KvDAIObjectId>()->getArray())
                add(id);
        return out;
    }
    // Neither form matched. The table uses this to tell a class without the slot from a slot that
    // was left empty.
    return "?";
}

/// A model of instances #1, #2, ... made by lower-case entity name.
struct Fixture {
    // Appends in key order to a new model, so the key at position k becomes instance #k. All the
    // "#n" strings expected below rely on this numbering.
    explicit Fixture(const std::vector<const char*>& keys)
        : model(modelIn()) {
        for (const char* key : keys) {
            KvSmartPtr<KvDAI::ApplicationInstance> made = factory()->createEntityInstance(key);
            EXPECT_TRUE(made) << key;
            model->appendEntityInstance(made);
            at.push_back(made);
        }
    }
    // Numbers are 1-based, as in the expectations, and 0 gives a null id.
    KvDAIObjectId id(int n) const { return n ? at[n - 1]->ownObjectId() : KvDAIObjectId(); }
    template <class T>
    T& as(int n) {
        // The cast is unchecked: T must be the class made from key n or one of its bases.
        return *static_cast<T*>(at[n - 1].get());
    }
    // Writes one forward attribute by its lower-case name. The inverse on the target stays as it
    // was until a pass or setInverseCounterParts runs. A refused write is reported with the
    // instance number and attribute, so a mistyped name in the table shows up here and not as a
    // missing link.
    void ref(int n, const char* attribute, int target) {
        EXPECT_TRUE(at[n - 1]->putAttr(attribute, KvRxValue(id(target)))) << n << " " << attribute;
    }
    // Replaces the whole aggregate: writing {3} after {2, 3} takes #2 out, which the tests on
    // later passes use as their edit.
    void refs(int n, const char* attribute, const std::vector<int>& targets) {
        KvArray<KvDAIObjectId> ids;
        for (int t : targets)
            ids.append(id(t));
        EXPECT_TRUE(at[n - 1]->putAttr(attribute, KvRxValue(ids))) << n << " " << attribute;
    }
    std::string inverse(int n, const char* name) const { return held(*at[n - 1], name); }

    KvSmartPtr<KvDAI::Model> model;
    // Keeps a reference to each instance, so a test can still reach one by number after it was
    // removed from the model.
    std::vector<KvSmartPtr<KvDAI::ApplicationInstance>> at;
};

// One slot to check: ids is compared with the text from held, so "" asserts an empty slot and "?"
// asserts that the class has no such slot.
struct Expect {
    int n;
    const char* inverse;
    const char* ids;
};

// One model and its outcome. The set function runs after all instances exist, so it may refer to
// them in any order.
struct LinkCase {
    const char* what;
    std::vector<const char*> instances;
    std::function<void(Fixture&)> set;
    std::vector<Expect> expect;
};

class JoineryInverseLinks : public Loaded {};

// Each case is built in a model of its own, so the numbers start at #1 again. In the first case
// the aggregation is the fourth key; the building and both storeys must therefore hold "#4", while
// the building's own decomposes stays empty because nothing aggregates it.
const LinkCase kLinkCases[] = {
    {"aggregation: whole and parts",
     {"ifcbuilding", "ifcbuildingstorey", "ifcbuildingstorey", "ifcrelaggregates"},
     [](Fixture& f) {
         f.ref(4, "relatingobject", 1);
         f.refs(4, "relatedobjects", {2, 3});
     },
     {{1, "isdecomposedby", "#4"},
      {2, "decomposes", "#4"},
      {3, "decomposes", "#4"},
      {1, "decomposes", ""}}},
    {"assignment to an actor: the supertype's link and the own one",
     {"ifcactor", "ifcwall", "ifcslab", "ifcrelassignstoactor"},
     [](Fixture& f) {
         // Two levels of the class tree take part: the related objects are linked by the general
         // assignment class, the actor by the derived one. Losing the call to the supertype would
         // leave #2 and #3 empty.
         f.ref(4, "relatingactor", 1);
         f.refs(4, "relatedobjects", {2, 3});
     },
     {{2, "hasassignments", "#4"}, {3, "hasassignments", "#4"}, {1, "isactingupon", "#4"}}},
    {"group by factor runs the group's links",
     {"ifcgroup", "ifcwall", "ifcrelassignstogroupbyfactor"},
     [](Fixture& f) {
         f.ref(3, "relatinggroup", 1);
         f.refs(3, "relatedobjects", {2});
     },
     {{1, "isgroupedby", "#3"}, {2, "hasassignments", "#3"}}},
    {"associated constraint: only the associations",
     {"ifcwall", "ifcobjective", "ifcrelassociatesconstraint"},
     [](Fixture& f) {
         // The objective does have a propertiesforconstraint slot, but this relationship must
         // leave it empty. Only the wall's side is linked.
         f.refs(3, "relatedobjects", {1});
         f.ref(3, "relatingconstraint", 2);
     },
     {{1, "hasassociations", "#3"}, {2, "propertiesforconstraint", ""}}},
    {"path elements run the element connection's links",
     {"ifcwall", "ifcwall", "ifcrelconnectspathelements"},
     [](Fixture& f) {
         f.ref(3, "relatingelement", 1);
         f.ref(3, "relatedelement", 2);
     },
     {{1, "connectedto", "#3"}, {2, "connectedfrom", "#3"}, {1, "connectedfrom", ""}}},
    {"eccentric connection runs the member connection's links",
     {"ifcstructuralcurvemember", "ifcstructuralpointconnection", "ifcrelconnectswitheccentricity"},
     [](Fixture& f) {
         f.ref(3, "relatingstructuralmember", 1);
         f.ref(3, "relatedstructuralconnection", 2);
     },
     {{1, "connectedby", "#3"}, {2, "connectsstructuralmembers", "#3"}}},
    {"process select holding a type process",
     {"ifctasktype", "ifcwall", "ifcrelassignstoprocess"},
     [](Fixture& f) {
         // The select is written with a plain id. The walk has to find out what kind of object it
         // holds before it can choose the slot to fill.
         f.ref(3, "relatingprocess", 1);
         f.refs(3, "relatedobjects", {2});
     },
     {{1, "operateson", "#3"}, {2, "hasassignments", "#3"}}},
    {"classification select holding a reference",
     {"ifcclassificationreference", "ifcwall", "ifcrelassociatesclassification"},
     [](Fixture& f) {
         // A classification reference uses a slot with its own name. The "?" for
         // classificationforobjects confirms that the other name does not exist on this class, so
         // the walk must pick by the kind held.
         f.ref(3, "relatingclassification", 1);
         f.refs(3, "relatedobjects", {2});
     },
     {{1, "classificationrefforobjects", "#3"},
      {1, "classificationforobjects", "?"},
      {2, "hasassociations", "#3"}}},
    {"material select holding a list: not linked",
     {"ifcmateriallist", "ifcwall", "ifcrelassociatesmaterial"},
     [](Fixture& f) {
         // A material list has no slot for the association. The wall must be linked all the same,
         // so a select without a linkable target may not end the walk.
         f.ref(3, "relatingmaterial", 1);
         f.refs(3, "relatedobjects", {2});
     },
     {{1, "associatedto", "?"}, {2, "hasassociations", "#3"}}},
    {"containment: element, annotation, grid, proxy",
     {"ifcbuildingstorey", "ifcwall", "ifcannotation", "ifcgrid", "ifcproxy",
      "ifcrelcontainedinspatialstructure"},
     [](Fixture& f) {
         // Four kinds of element in one list. The proxy lacks the slot and is passed over without
         // an exception, and the storey on the relating side is still linked.
         f.refs(6, "relatedelements", {2, 3, 4, 5});
         f.ref(6, "relatingstructure", 1);
     },
     {{2, "containedinstructure", "#6"},
      {3, "containedinstructure", "#6"},
      {4, "containedinstructure", "#6"},
      {5, "containedinstructure", "?"},
      {1, "containselements", "#6"}}},
    {"properties of an object, a context and a type object",
     {"ifcpropertyset", "ifcwall", "ifcproject", "ifcwalltype", "ifcreldefinesbyproperties"},
     [](Fixture& f) {
         // The wall type is accepted as a related object but has no isdefinedby slot, so it is
         // skipped while the wall and the project are linked.
         f.refs(5, "relatedobjects", {2, 3, 4});
         f.ref(5, "relatingpropertydefinition", 1);
     },
     {{2, "isdefinedby", "#5"},
      {3, "isdefinedby", "#5"},
      {4, "isdefinedby", "?"},
      {1, "definesoccurrence", "#5"}}},
    {"a property set definition set: each member",
     {"ifcpropertyset", "ifcpropertyset", "ifcwall", "ifcreldefinesbyproperties"},
     [](Fixture& f) {
         // The select holds a set of ids here and not one id, so it is built through the typed
         // interface. The walk must go into the set and link both members to #4.
         IfcPropertySetDefinitionSelect both;
         both.setIfcPropertySetDefinitionSet(KvArray<KvDAIObjectId>{f.id(1), f.id(2)});
         f.as<IfcRelDefinesByProperties>(4).setRelatingPropertyDefinition(both);
         f.refs(4, "relatedobjects", {3});
     },
     {{1, "definesoccurrence", "#4"}, {2, "definesoccurrence", "#4"}, {3, "isdefinedby", "#4"}}},
    {"declarations with an unset select among them",
     {"ifcproject", "ifcwall", "ifcpropertyset", "ifcslab", "ifcreldeclares"},
     [](Fixture& f) {
         // The list has to be written before the insertion below, because refs replaces the whole
         // aggregate.
         f.ref(5, "relatingcontext", 1);
         f.refs(5, "relateddefinitions", {2, 3, 4});
         // Inserts straight into the stored array at index 1, which gives #2, unset, #3, #4. The
         // links expected on #3 and #4 show that the walk goes on past an unset select.
         f.as<IfcRelDeclares>(5)
             .m_RelatedDefinitions.instance<IfcDefinitionSelect>()
             ->m_array.insertAt(1, IfcDefinitionSelect());
     },
     {{2, "hascontext", "#5"},
      {3, "hascontext", "#5"},
      {4, "hascontext", "#5"},
      {1, "declares", "#5"}}},
    {"opening: added to the element, put into the opening",
     {"ifcwall", "ifcopeningelement", "ifcrelvoidselement"},
     [](Fixture& f) {
         // The two ends store differently: the wall collects openings in a set, the opening holds
         // one id. The helper held prints both the same way.
         f.ref(3, "relatingbuildingelement", 1);
         f.ref(3, "relatedopeningelement", 2);
     },
     {{1, "hasopenings", "#3"}, {2, "voidselements", "#3"}}},
    {"projection: put into the feature",
     {"ifcwall", "ifcprojectionelement", "ifcrelprojectselement"},
     [](Fixture& f) {
         // The same pairing of a set on the element and a single id on the feature.
         f.ref(3, "relatingelement", 1);
         f.ref(3, "relatedfeatureelement", 2);
     },
     {{1, "hasprojections", "#3"}, {2, "projectselements", "#3"}}},
    {"two aggregations naming one part: no bound enforced",
     {"ifcbuilding", "ifcbuildingstorey", "ifcrelaggregates", "ifcrelaggregates"},
     [](Fixture& f) {
         // Both relationships name the same whole and the same part. The ids come out as "#3 #4",
         // in the order of the instances, and the second neither replaces the first nor raises an
         // error.
         for (int rel : {3, 4}) {
             f.ref(rel, "relatingobject", 1);
             f.refs(rel, "relatedobjects", {2});
         }
     },
     {{2, "decomposes", "#3 #4"}, {1, "isdecomposedby", "#3 #4"}}},
    {"one element on both sides of a connection",
     {"ifcwall", "ifcrelconnectselements"},
     [](Fixture& f) {
         // Relating and related side are the same wall, so one relationship fills two different
         // slots of one instance.
         f.ref(2, "relatingelement", 1);
         f.ref(2, "relatedelement", 1);
     },
     {{1, "connectedto", "#2"}, {1, "connectedfrom", "#2"}}},
    {"a grid sharing an axis between U and V",
     {"ifcgridaxis", "ifcgridaxis", "ifcgrid"},
     [](Fixture& f) {
         // Axis #1 is in both lists and must appear in both slots. Axis #2 is only in the V list,
         // so its partofu stays empty.
         f.refs(3, "uaxes", {1});
         f.refs(3, "vaxes", {1, 2});
     },
     {{1, "partofu", "#3"}, {1, "partofv", "#3"}, {2, "partofv", "#3"}, {2, "partofu", ""}}},
    {"positioning element on a bounded and on an unbounded curve",
     {"ifcpolyline", "ifclinearpositioningelement", "ifcline", "ifclinearpositioningelement"},
     [](Fixture& f) {
         // Both curves are valid axes, but only the bounded one has the slot. The line must be
         // skipped without an exception.
         f.ref(2, "axis", 1);
         f.ref(4, "axis", 3);
     },
     {{1, "positioningelement", "#2"}, {3, "positioningelement", "?"}}},
    {"style on a cartesian point",
     {"ifccartesianpoint", "ifcstyleditem", "ifcstyleditem"},
     [](Fixture& f) {
         // Two items name the same point, so its set collects both. The layerassignment slot
         // exists but stays empty, since no layer is in the model.
         f.ref(2, "item", 1);
         f.ref(3, "item", 1);
     },
     {{1, "styledbyitem", "#2 #3"}, {1, "layerassignment", ""}}},
    {"external references: a person is skipped",
     {"ifcactorrole", "ifcperson", "ifcapproval", "ifcregulartimeseries",
      "ifcclassificationreference", "ifcexternalreferencerelationship"},
     [](Fixture& f) {
         // The slot's name depends on the target: the actor role uses hasexternalreference, the
         // approval hasexternalreferences. The person, which has neither, stands between them in
         // the list, so the approval's link also shows that the walk continues.
         f.refs(6, "relatedresourceobjects", {1, 2, 3});
         f.ref(6, "relatingreference", 5);
     },
     {{1, "hasexternalreference", "#6"},
      {2, "hasexternalreference", "?"},
      {3, "hasexternalreferences", "#6"},
      {5, "externalreferenceforresources", "#6"}}},
    {"a layer in two layer sets: the last set wins",
     {"ifcmateriallayer", "ifcmateriallayerset", "ifcmateriallayerset"},
     [](Fixture& f) {
         // The inverse is a single id, so each set overwrites the one before. Set #3 is walked
         // after #2 and its id remains.
         f.refs(2, "materiallayers", {1});
         f.refs(3, "materiallayers", {1});
     },
     {{1, "tomateriallayerset", "#3"}}},
    {"constituents and profiles are put",
     {"ifcmaterialconstituent", "ifcmaterialconstituentset", "ifcmaterialprofile",
      "ifcmaterialprofileset"},
     [](Fixture& f) {
         // Both inverses are single ids as well, each under the name that belongs to its kind of
         // set.
         f.refs(2, "materialconstituents", {1});
         f.refs(4, "materialprofiles", {3});
     },
     {{1, "tomaterialconstituentset", "#2"}, {3, "tomaterialprofileset", "#4"}}},
    {"person and organisation",
     {"ifcperson", "ifcorganization", "ifcpersonandorganization"},
     [](Fixture& f) {
         // One relationship fills two slots with different names, one on the person and one on the
         // organisation.
         f.ref(3, "theperson", 1);
         f.ref(3, "theorganization", 2);
     },
     {{1, "engagedin", "#3"}, {2, "engages", "#3"}}},
    {"null, removed and wrong-kind targets are skipped, the others linked",
     {"ifcbuilding", "ifcwall", "ifccartesianpoint", "ifcbuildingstorey", "ifcrelaggregates"},
     [](Fixture& f) {
         // A valid list is written first; the unusual entries are then put into the stored members
         // directly, without going through putAttr.
         f.refs(5, "relatedobjects", {2, 4});
         auto& rel = f.as<IfcRelAggregates>(5);
         // The relating side now names a cartesian point, which cannot be decomposed. The building
         // is no longer referenced, hence its empty isdecomposedby.
         rel.m_RelatingObject = f.id(3);
         auto& members = rel.m_RelatedObjects.instance<KvDAIObjectId>()->m_array;
         // After the two insertions the list reads null, #3, #2, #4. The one linkable target comes
         // last, so its link proves that each of the others was passed over.
         members.insertAt(0, KvDAIObjectId());
         members.insertAt(1, f.id(3));
         // Removed only after it was listed, so the relationship still holds the id of an instance
         // that has left the model.
         f.model->removeEntityInstance(f.id(2));
     },
     {{4, "decomposes", "#5"}, {3, "styledbyitem", ""}, {1, "isdecomposedby", ""}}},
};

// Runs the whole-model pass once per case. An exception ends the test at that case, whereas a
// wrong slot is only recorded and the remaining cases still run.
TEST_F(JoineryInverseLinks, TheModelPassFillsEveryInverseTheForwardAttributesName) {
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.instances);
        c.set(f);
        ASSERT_NO_THROW(f.model->linkInverseAttributes());
        for (const Expect& e : c.expect)
            EXPECT_EQ(f.inverse(e.n, e.inverse), e.ids) << "#" << e.n << " " << e.inverse;
    }
}

// The links must look the same through each way of reading: the typed getters, the read by
// attribute id and, in the other tests, the read by name.
TEST_F(JoineryInverseLinks, GettersAndReadsByIdSeeTheLinks) {
    Fixture f({"ifccartesianpoint", "ifcstyleditem", "ifcwall", "ifcopeningelement",
               "ifcrelvoidselement"});
    f.ref(2, "item", 1);
    f.ref(5, "relatingbuildingelement", 3);
    f.ref(5, "relatedopeningelement", 4);
    f.model->linkInverseAttributes();
    KvArray<KvDAIObjectId> styles;
    f.as<IfcCartesianPoint>(1).getInvStyledByItem(styles);
    EXPECT_EQ(styles, KvArray<KvDAIObjectId>{f.id(2)});
    // The read by id gives the address of the set slot, not a copy of the ids, so both pointer
    // levels are checked before the count is taken.
    const KvRxValue byId = f.as<IfcCartesianPoint>(1).getAttr(KvIfc::KvIfcAttribute(1373));
    KvDAI::Set<KvDAIObjectId>* const* slot = byId.getPtr<KvDAI::Set<KvDAIObjectId>*>();
    ASSERT_TRUE(slot && *slot);
    EXPECT_EQ((*slot)->getMemberCount(), 1);
    KvArray<KvDAIObjectId> openings;
    f.as<IfcWall>(3).getInvHasOpenings(openings);
    EXPECT_EQ(openings, KvArray<KvDAIObjectId>{f.id(5)});
    // A single-valued inverse is returned by its getter as the id itself, without an array to
    // fill.
    EXPECT_EQ(f.as<IfcOpeningElement>(4).getInvVoidsElements(), f.id(5));
}

/// Replaces a class's definition by one without inverse attributes until the test ends.
class JoineryInverseMissingSlot : public Loaded {
protected:
    // Takes the class's static definition pointer by reference and saves its address with the old
    // value before overwriting it. The new definition is created with just a name, so it declares
    // no inverse attributes. Both tests call this after making the instances but before writing
    // any attribute.
    void hideInverses(KvDAI::Entity*& classDefinition, const char* name) {
        saved.emplace_back(&classDefinition, classDefinition);
        KvDAI::Entity* definition = nullptr;
        KvDAI::Entity::createObject(schema.get(), name, true, definition, nullptr);
        classDefinition = definition;
    }
    // The definitions are static and shared with later tests, so they must be put back even after
    // a failed assertion. Going backwards matters if a class is hidden twice: the second entry
    // saved the first replacement, and only the first entry holds the original, which is thus
    // written last.
    void TearDown() override {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            *it->first = it->second;
    }
    // Passed to createObject for each replacement definition. As a member it outlives TearDown, so
    // the static pointers are restored before it is released.
    KvSmartPtr<KvDAI::Schema> schema = KvDAI::Schema::createObject();
    std::vector<std::pair<KvDAI::Entity**, KvDAI::Entity*>> saved;
};

TEST_F(JoineryInverseMissingSlot, AMissingSlotSkipsOnlyThatTarget) {
    // The horizontal alignment and the wall lay their storage out from a definition without
    // inverse attributes.
    Fixture f({"ifcalignment2dhorizontal", "ifcalignment2dvertical", "ifcalignmentcurve", "ifcslab",
               "ifcwall", "ifcbeam", "ifcrelaggregates", "ifcbuilding"});
    // The hidden class is the first of the two targets of #3, so the link to #2 is made only if
    // the walk survives the missing slot.
    hideInverses(IfcAlignment2DHorizontal::g_pExpEntityDef, "IfcAlignment2DHorizontal");
    hideInverses(IfcWall::g_pExpEntityDef, "IfcWall");
    f.ref(3, "horizontal", 1);
    f.ref(3, "vertical", 2);
    f.ref(7, "relatingobject", 8);
    // The wall without the slot is the middle entry. The slab before it and the beam after it must
    // both be linked to #7.
    f.refs(7, "relatedobjects", {4, 5, 6});
    f.model->linkInverseAttributes();
    EXPECT_EQ(f.inverse(1, "toalignmentcurve"), "?");
    EXPECT_EQ(f.inverse(2, "toalignmentcurve"), "#3")
        << "the link after the missing slot still runs";
    EXPECT_EQ(f.inverse(4, "decomposes"), "#7");
    EXPECT_EQ(f.inverse(5, "decomposes"), "?");
    EXPECT_EQ(f.inverse(6, "decomposes"), "#7");
    EXPECT_EQ(f.inverse(8, "isdecomposedby"), "#7");
}

TEST_F(JoineryInverseMissingSlot, TheSelectWalksSkipOnlyTheTargetTheyCannotLink) {
    // The shape aspect's select comes before its representations; the declarations' selects
    // name a target without the slot, a removed one and a linkable one.
    Fixture f({"ifcproductdefinitionshape", "ifcshaperepresentation", "ifcshapeaspect",
               "ifcproject", "ifcwall", "ifcslab", "ifcbeam", "ifcreldeclares"});
    hideInverses(IfcProductDefinitionShape::g_pExpEntityDef, "IfcProductDefinitionShape");
    hideInverses(IfcWall::g_pExpEntityDef, "IfcWall");
    // The shape aspect names #1 through a select and #2 through a list, and only #1 has lost its
    // slot.
    f.ref(3, "partofproductdefinitionshape", 1);
    f.refs(3, "shaperepresentations", {2});
    f.ref(8, "relatingcontext", 4);
    f.refs(8, "relateddefinitions", {5, 6, 7});
    // Removed after the list was written, so the declarations keep a select with the id of a
    // removed instance. Of {5, 6, 7} only #7 can be linked.
    ASSERT_TRUE(f.model->removeEntityInstance(f.id(6)));
    ASSERT_NO_THROW(f.model->linkInverseAttributes());
    EXPECT_EQ(f.inverse(1, "hasshapeaspects"), "?");
    EXPECT_EQ(f.inverse(2, "ofshapeaspect"), "#3") << "the link after the select still runs";
    EXPECT_EQ(f.inverse(5, "hascontext"), "?");
    EXPECT_EQ(f.inverse(7, "hascontext"), "#8");
    EXPECT_EQ(f.inverse(4, "declares"), "#8");
}

// Calls the walk of single relationships directly. Unlike the model-wide pass, nothing is cleared
// between the calls, so adding has to be repeatable by itself.
TEST_F(JoineryInverseLinks, RepeatedCallsAndInstancesOutsideAModel) {
    Fixture f({"ifcbuilding", "ifcbuildingstorey", "ifcrelaggregates", "ifcmateriallayer",
               "ifcmateriallayerset"});
    f.ref(3, "relatingobject", 1);
    f.refs(3, "relatedobjects", {2});
    f.refs(5, "materiallayers", {4});
    // Index 2 is relationship #3 and index 4 is layer set #5. The second round must not add #3
    // again to the building or the storey.
    for (int i = 0; i < 2; ++i) {
        f.at[2]->setInverseCounterParts();
        f.at[4]->setInverseCounterParts();
    }
    EXPECT_EQ(f.inverse(1, "isdecomposedby"), "#3") << "a set holds the relationship once";
    EXPECT_EQ(f.inverse(2, "decomposes"), "#3");
    EXPECT_EQ(f.inverse(4, "tomateriallayerset"), "#5");

    // A relationship in no model has no id to add: nothing is linked and nothing is tested.
    KvSmartPtr<IfcRelAggregates> loose = IfcRelAggregates::createObject();
    // The target is in a model although the relationship is not. Its set must still read "#3"
    // afterwards, with no null id added.
    loose->setRelatingObject(f.id(1));
    EXPECT_NO_THROW(loose->setInverseCounterParts());
    EXPECT_EQ(f.inverse(1, "isdecomposedby"), "#3");
}

TEST_F(JoineryInverseLinks, FailuresOfTheWalks) {
    // A target slot that is no set of ids: 380, links made before it stay.
    Fixture f({"ifcbuilding", "ifcbuildingstorey", "ifcrelaggregates"});
    f.ref(3, "relatingobject", 1);
    f.refs(3, "relatedobjects", {2});
    // Takes the raw storage of the storey's inverse, so that its content can be replaced by an
    // aggregate of another kind.
    auto* slot = static_cast<KvDAI::Aggr*>(f.at[1]->getDynamicAttributeByName("decomposes"));
    KvDAI::List<KvDAIObjectId> list;
    // Makes the list exist, so that the walk meets an aggregate of the wrong kind and not merely
    // an unset one.
    list.createEmpty();
    *slot = list;
    expectDai([&] { f.at[2]->setInverseCounterParts(); }, 380, "KvDAI::Aggr::instance");
    // The relating side is linked before the related objects, so the building keeps its link when
    // the storey's slot then throws. The walk does not roll back.
    EXPECT_EQ(f.inverse(1, "isdecomposedby"), "#3");
}

TEST_F(JoineryInverseLinks, AccessFailuresAreLocatedAtTheFirstGuardAndLinkNothing) {
    // The location names the class whose method holds the first guard, which is often a base of
    // the instance's class: a wall reports IfcProduct, an actor assignment IfcRelAssigns. No
    // forward attribute is set, so the exception cannot stem from a target.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"ifcgrid"}, "KvIfc4x2::IfcProduct::setInverseCounterParts"},
        {{"ifcwall"}, "KvIfc4x2::IfcProduct::setInverseCounterParts"},
        {{"ifcrelassignstoactor"}, "KvIfc4x2::IfcRelAssigns::setInverseCounterParts"},
        {{"ifcrelconnectswitheccentricity"},
         "KvIfc4x2::IfcRelConnectsStructuralMember::setInverseCounterParts"},
        {{"ifcshapeaspect"}, "KvIfc4x2::IfcShapeAspect::setInverseCounterParts"},
    };
    // Both modes forbid writing and give the same code, 180.
    for (KvDAI::SdaiAccessMode mode : {KvDAI::kSdaiReadOnly, KvDAI::kSdaiAccessUndefined}) {
        for (const auto& [keys, location] : cases) {
            SCOPED_TRACE(keys[0]);
            Fixture f(keys);
            // The mode changes only after the fixture has appended the instance.
            f.model->setMode(mode);
            expectDai([&] { f.at[0]->setInverseCounterParts(); }, 180, location);
        }
    }
    // No link of the chain is made before the guard.
    Fixture g({"ifcactor", "ifcwall", "ifcrelassignstoactor"});
    // Here the forward attributes are set, so a guard placed after the first link would leave an
    // id behind in one of the two slots.
    g.ref(3, "relatingactor", 1);
    g.refs(3, "relatedobjects", {2});
    g.model->setMode(KvDAI::kSdaiReadOnly);
    EXPECT_THROW(g.at[2]->setInverseCounterParts(), KvDAI::DaiException);
    // Writing is allowed again, but no walk runs after this, so the empty slots show what the
    // failed call left.
    g.model->setMode(KvDAI::kSdaiReadWrite);
    EXPECT_EQ(g.inverse(2, "hasassignments"), "");
    EXPECT_EQ(g.inverse(1, "isactingupon"), "");

    // A single-valued inverse in a read-only model: the target's own write guard.
    Fixture target({"ifcopeningelement"});
    Fixture rel({"ifcwall", "ifcrelvoidselement"});
    rel.ref(2, "relatingbuildingelement", 1);
    // Stores the id of an instance from the other model directly in the member.
    rel.as<IfcRelVoidsElement>(2).m_RelatedOpeningElement = target.id(1);
    target.model->setMode(KvDAI::kSdaiReadOnly);
    try {
        rel.at[1]->setInverseCounterParts();
        ADD_FAILURE() << "no exception";
    } catch (const KvDAI::DaiException& e) {
        EXPECT_EQ(e.daiCode(), 180u);
        // The single id is written through the target's putAttr, so the error is located there and
        // not in the relationship's walk.
        EXPECT_EQ(e.location().str(), "KvIfc4x2::IfcOpeningElement::putAttr");
    }
    EXPECT_EQ(rel.inverse(1, "hasopenings"), "#2") << "links before the failure stay";
}

/// Every inverse attribute of every instance, as "#n name: ids" lines.
std::string allInverses(const KvDAI::Model& model) {
    std::string out;
    for (const KvDAIObjectId& id : model.entityInstances()) {
        KvSmartPtr<KvDAI::ApplicationInstance> instance = id.openObject();
        std::vector<const KvDAI::Entity*> chain;
        // Each supertype is inserted at the front, so the lines run from the root class down to
        // the instance's own class.
        for (const KvDAI::Entity* e = instance->getInstanceType(); e; e = e->supertype())
            chain.insert(chain.begin(), e);
        for (const KvDAI::Entity* e : chain) {
            for (const auto& inverse : e->inverseAttributes()) {
                KvAnsiString name = inverse->name();
                // Reads by name match lower-case spelling exactly, so the schema's name has to be
                // lowered before it is looked up.
                name.makeLower();
                out += "#" + std::to_string(id.stub()->instanceNumber()) + " " + name.c_str() +
                       ": " + held(*instance, name.c_str()) + "\n";
            }
        }
    }
    return out;
}

// A read of an inverse attribute points at its place; a later pass clears the place in place,
// so the read stays valid and shows the new links.
TEST_F(JoineryInverseLinks, AReadHeldAcrossAPassSeesTheNewLinks) {
    Fixture f({"ifcbuilding", "ifcbuildingstorey", "ifcbuildingstorey", "ifcrelaggregates"});
    f.ref(4, "relatingobject", 1);
    f.refs(4, "relatedobjects", {2});
    f.model->linkInverseAttributes();
    // Both values are taken before the edit and stay alive across the second pass, since the place
    // pointers below come from them.
    const KvRxValue whole = f.at[0]->getAttr("isdecomposedby");
    const KvRxValue part = f.at[1]->getAttr("decomposes");
    KvDAI::Set<KvDAIObjectId>* const* wholePlace = whole.getPtr<KvDAI::Set<KvDAIObjectId>*>();
    KvDAI::Set<KvDAIObjectId>* const* partPlace = part.getPtr<KvDAI::Set<KvDAIObjectId>*>();
    ASSERT_TRUE(wholePlace && *wholePlace && partPlace && *partPlace);

    // Storey #2 is exchanged for #3, while the building remains the whole.
    f.refs(4, "relatedobjects", {3});
    f.model->linkInverseAttributes();
    // Compares set pointers, not contents: the slot must still hold the same set object as before
    // the pass.
    EXPECT_EQ(*f.at[0]->getAttr("isdecomposedby").getPtr<KvDAI::Set<KvDAIObjectId>*>(),
              *wholePlace);
    EXPECT_EQ(*f.at[1]->getAttr("decomposes").getPtr<KvDAI::Set<KvDAIObjectId>*>(), *partPlace);
    // The count is 1, not 2, because the pass clears the old link before it adds the relationship
    // again.
    EXPECT_EQ((*wholePlace)->getMemberCount(), 1);
    EXPECT_TRUE((*partPlace)->isNil()) << "the storey left the aggregation";
    EXPECT_EQ(f.inverse(3, "decomposes"), "#4");
}

// Shows that inverses go stale after edits, that the pass repairs them, and that the result equals
// what reading the written file yields.
TEST_F(JoineryInverseLinks, ThePassAfterEditsGivesWhatAFreshReadGives) {
    Fixture f({"ifcbuilding", "ifcbuildingstorey", "ifcbuildingstorey", "ifcrelaggregates",
               "ifcwall", "ifcrelcontainedinspatialstructure"});
    f.ref(4, "relatingobject", 1);
    f.refs(4, "relatedobjects", {2, 3});
    f.refs(6, "relatedelements", {5});
    f.ref(6, "relatingstructure", 2);
    f.model->linkInverseAttributes();
    EXPECT_EQ(f.inverse(2, "containselements"), "#6");
    // Edits: the wall moves to the other storey, one storey leaves the aggregation.
    f.ref(6, "relatingstructure", 3);
    f.refs(4, "relatedobjects", {3});
    // The wall's containment already names storey #3, yet storey #2 still shows the old link until
    // the next pass.
    EXPECT_EQ(f.inverse(2, "containselements"), "#6") << "setters maintain no inverse";
    f.model->linkInverseAttributes();
    EXPECT_EQ(f.inverse(2, "containselements"), "");
    EXPECT_EQ(f.inverse(3, "containselements"), "#6");

    std::string text;
    std::vector<KvDAI::KvSpfProblem> problems;
    ASSERT_TRUE(KvDAI::KvSpfWriter().write(*f.model, text, problems));
    // The link pass is never called on this model, so the comparison also requires the read itself
    // to fill the inverses.
    KvSmartPtr<KvDAI::Model> fresh = modelIn();
    KvDAI::KvSpfReadResult result;
    ASSERT_TRUE(KvDAI::KvSpfReader(factory().get()).read(text, *fresh, result));
    EXPECT_EQ(allInverses(*f.model), allInverses(*fresh));
    // Two models without any links would also compare equal. This checks that the moved wall's
    // link is really there.
    EXPECT_NE(allInverses(*fresh).find("#3 containselements: #6"), std::string::npos);
}

} // namespace
