// The schema dictionary after the first schema request: every definition and every resolved
// reference, telling definitions, agreement with the entity classes, and the fill's failures.
#include "../support/SchemaFillerClash.h"
#include "JoineryFillSupport.h"
#include "JoineryTestSupport.h"
#include "KvIfc4x2DictionaryGoldens.h"
#include "KvIfc4x2SchemaIndex.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <KvIfc4x2/KvIfc4x2Enums.h>
#include <KvIfc4x2/KvIfc4x2Selects.h>
#include <Trestle/KvIfcEntity.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Entity.h>
#include <sdai/Schema.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace JoineryTest;
using namespace KvDAI;
namespace SI = KvIfc4x2::SchemaIndex;
namespace G = KvIfc4x2::DictionaryGoldens;

// Changes A to Z only and does not depend on the locale. "LIST [3:3] of IfcPositiveInteger"
// becomes "list [3:3] of ifcpositiveinteger", the form of the dictionary keys.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Gives "<null>" for a missing definition, so an unresolved reference shows up as text in a failed
// comparison instead of ending the run.
std::string nameOf(const DictionaryInstance* d) {
    return d ? d->name().c_str() : "<null>";
}

// The dictionaries take KvString keys, while the schema's find functions take KvAnsiString. This
// is the conversion for the former.
KvString key(const std::string& lower) {
    return KvString(lower.c_str(), CP_UTF8_46);
}

// Puts a space before each name but the first. An empty list gives an empty text, which is why
// expectations such as "inverse: " end in a blank.
template <class List>
std::string names(const List& list) {
    std::string out;
    for (const auto& item : list)
        out += (out.empty() ? "" : " ") + nameOf(item.get());
    return out;
}

// Gives "?" when there is no bound, the number of an integer bound, and "dependent" for a bound
// that depends on the population. The kind is tested before the static_cast, which checks nothing
// itself.
std::string boundText(const KvSmartPtr<Bound>& bound) {
    if (!bound)
        return "?";
    if (bound->isKindOf(IntegerBound::desc()))
        return std::to_string(static_cast<const IntegerBound*>(bound.get())->value());
    return bound->isKindOf(PopulationDependentBound::desc()) ? "dependent" : "<bound>";
}

/// A one-line description of a definition: what a defined type stands for, a select's members,
/// an aggregate's shape, an entity's attributes of each kind.
std::string describe(const Schema& schema, const std::string& name) {
    const std::string k = lowered(name);
    if (const Entity* e = schema.findEntity(KvAnsiString(k.c_str())))
        return "derived: " + names(e->derivedAttributes()) +
               "; explicit: " + names(e->explicitAttributes()) +
               "; inverse: " + names(e->inverseAttributes());
    const DefinedType* t = schema.findType(KvAnsiString(k.c_str()));
    if (!t)
        return "<none>";
    if (const SelectType* s = t->selectType()) {
        std::string out;
        for (const DictionaryInstance* m : s->selections())
            out += (out.empty() ? "" : " ") + nameOf(m);
        return out;
    }
    if (const AggregationType* a = t->aggregationType()) {
        // Indexed by aggregationKind(), so the order of the texts has to follow its values: 2
        // gives "LIST". The mask keeps the index within the four entries.
        static const char* const kinds[] = {"ARRAY", "BAG", "LIST", "SET"};
        return std::string(kinds[a->aggregationKind() & 3]) + " " + boundText(a->lowerBound()) +
               " " + boundText(a->upperBound()) + " " + nameOf(a->elementType());
    }
    if (const EnumerationType* en = t->enumerationType()) {
        std::string out;
        for (const KvAnsiString& item : en->items())
            out += (out.empty() ? "" : " ") + std::string(item.c_str());
        return out;
    }
    // A simple defined type: the chain of what it stands for.
    std::string out = nameOf(t);
    // Follows domain() from one defined type to the next and ends after the first definition that
    // is not one, such as a built-in. IfcPositiveLengthMeasure gives "IfcPositiveLengthMeasure >
    // IfcLengthMeasure > real".
    for (const DictionaryInstance* d = t->domain(); d;) {
        out += " > " + nameOf(d);
        const DefinedType* next =
            d->isKindOf(DefinedType::desc()) ? static_cast<const DefinedType*>(d) : nullptr;
        // A string type with a width ends the chain with that width, so IfcBoxAlignment gives
        // "IfcBoxAlignment > IfcLabel > STRING(255) > 255". The break leaves out the string type's
        // own domain.
        if (next && next->stringType()) {
            out += " > " + std::to_string(next->stringType()->width());
            break;
        }
        d = next ? next->domain() : nullptr;
    }
    return out;
}

// Needs the lower-case name of a select type that the schema has, since the lookup results are
// used unchecked. The order of the members is kept.
std::vector<std::string> memberNames(const Schema& schema, const char* select) {
    std::vector<std::string> out;
    for (const DictionaryInstance* m :
         schema.findType(KvAnsiString(select))->selectType()->selections())
        out.push_back(nameOf(m));
    return out;
}

// Asks the module for its schema before each test and holds it for the test's duration, so the
// plain definition pointers used in the tests stay valid.
class JoineryDictionary : public Loaded {
protected:
    void SetUp() override {
        m_object = joineryModule()->getSchemaDef();
        m_schema = Schema::cast(m_object.get());
        // A fatal failure in SetUp keeps the test body from running, so schema() may dereference
        // m_schema without a check.
        ASSERT_TRUE(m_schema);
    }
    const Schema& schema() const { return *m_schema; }
    KvRxObjectPtr m_object;
    KvSmartPtr<Schema> m_schema;
};

TEST_F(JoineryDictionary, FirstRequestDefinesEverythingAndResolvesEveryName) {
    const Schema& s = schema();
    EXPECT_EQ(s.name(), KvAnsiString("IFC4X2"));
    // The position in this array identifies the dictionary in the loops below: 0 entities, 1 named
    // types, 2 anonymous types.
    const KvRxDictionary* dictionaries[] = {s.entityDictionary(), s.namedTypeDictionary(),
                                            s.anonymousTypeDictionary()};
    ASSERT_TRUE(dictionaries[0] && dictionaries[1] && dictionaries[2]);
    EXPECT_EQ(dictionaries[0]->numEntries(), 816u);
    EXPECT_EQ(dictionaries[1]->numEntries(), 407u);
    EXPECT_EQ(dictionaries[2]->numEntries(), 250u);
    EXPECT_EQ(s.numEntities(), 816);
    // Defined types are the named and the anonymous ones together: 407 + 250 = 657.
    EXPECT_EQ(s.numDefinedTypes(), 657);

    KvRxObjectPtr again = joineryModule()->getSchemaDef();
    EXPECT_EQ(again.get(), m_object.get()) << "the second request returns the same schema";
    EXPECT_EQ(s.numDefinedTypes(), 657) << "and adds nothing";
    EXPECT_EQ(s.entityDictionary()->numEntries(), 816u);

    // Every key is the lower-case name of what it holds, in one dictionary only, and no built-in.
    for (int d = 0; d < 3; ++d) {
        for (uint32_t id = 0; id < dictionaries[d]->numEntries(); ++id) {
            const std::string k = dictionaries[d]->keyAt(id).toUtf8();
            KvRxObjectPtr value = dictionaries[d]->getAt(id);
            ASSERT_TRUE(value && value->isKindOf(NamedType::desc())) << k;
            EXPECT_EQ(k, lowered(nameOf(static_cast<const NamedType*>(value.get()))));
            // Skips the dictionary the key came from and looks for it in the other two. A name
            // found in two of them could not be resolved to one definition.
            for (int other = 0; other < 3; ++other)
                EXPECT_TRUE(other == d || !dictionaries[other]->has(key(k))) << k;
            EXPECT_EQ(KvSimpleType::builtinByName(KvAnsiString(k.c_str())), nullptr) << k;
        }
    }
    // A resolved reference is the definition registered under its lower-case name, or a built-in.
    auto registered = [&](const DictionaryInstance* d) {
        if (!d)
            return false;
        const std::string k = lowered(nameOf(d));
        if (d == KvSimpleType::builtinByName(KvAnsiString(k.c_str())))
            return true;
        for (const KvRxDictionary* dict : dictionaries)
            if (dict->getAt(key(k)).get() == d)
                return true;
        return false;
    };

    int explicitCount = 0, optional = 0, inverseCount = 0, derivedCount = 0, redeclaring = 0;
    for (int32_t i = 0; i < s.numEntities(); ++i) {
        const Entity* e = s.entityAt(i);
        SCOPED_TRACE(nameOf(e));
        for (const auto& a : e->explicitAttributes()) {
            EXPECT_TRUE(registered(a->domain())) << nameOf(a.get());
            EXPECT_EQ(a->entity(), e);
            ++explicitCount;
            optional += a->isOptional();
        }
        for (const auto& a : e->inverseAttributes()) {
            ASSERT_NE(a->domainEntity(), nullptr) << nameOf(a.get());
            ASSERT_NE(a->invertedAttribute(), nullptr) << nameOf(a.get());
            EXPECT_EQ(a->invertedAttribute()->entity(), a->domainEntity())
                << "the referring entity declares the inverted attribute itself";
            ++inverseCount;
        }
        for (const auto& a : e->derivedAttributes()) {
            EXPECT_TRUE(registered(a->domain())) << nameOf(a.get());
            ++derivedCount;
            // Null for a derived attribute that redeclares nothing. Otherwise it is the
            // supertype's attribute, which must have the same name.
            if (const ExplicitOrDerived* r = a->redeclaring()) {
                ++redeclaring;
                EXPECT_EQ(nameOf(r), nameOf(a.get()));
                // The second half excludes the entity itself, whatever isSubtypeOf answers for an
                // entity compared with itself.
                EXPECT_TRUE(e->isSubtypeOf(r->entity()) && r->entity() != e);
            }
        }
    }
    // The totals guard against attributes that are missing altogether, which the loops above
    // cannot notice. Of the 1554 explicit attributes 844 are optional, and 8 of the 62 derived
    // ones redeclare.
    EXPECT_EQ(explicitCount, 1554);
    EXPECT_EQ(optional, 844);
    EXPECT_EQ(inverseCount, 160);
    EXPECT_EQ(derivedCount, 62);
    EXPECT_EQ(redeclaring, 8);

    std::map<std::string, int> kinds;
    int members = 0, items = 0;
    for (int32_t i = 0; i < s.numDefinedTypes(); ++i) {
        const DefinedType* t = s.definedTypeAt(i);
        SCOPED_TRACE(nameOf(t));
        ASSERT_NE(t->domain(), nullptr);
        // The branches exclude one another, so each type is counted under one kind. What is
        // neither select, aggregation, enumeration nor string counts as simple.
        if (const SelectType* select = t->selectType()) {
            ++kinds["select"];
            ASSERT_FALSE(select->selections().empty());
            for (const DictionaryInstance* m : select->selections())
                EXPECT_TRUE(registered(m));
            members += int(select->selections().size());
        } else if (const AggregationType* a = t->aggregationType()) {
            ++kinds["aggregation"];
            EXPECT_TRUE(registered(a->elementType()));
            // Lower bounds are integers throughout. Upper bounds are not checked here, since they
            // may be missing or depend on the population.
            ASSERT_TRUE(a->lowerBound() && a->lowerBound()->isKindOf(IntegerBound::desc()));
        } else if (const EnumerationType* en = t->enumerationType()) {
            ++kinds["enumeration"];
            // The enumeration type inside carries the lower-case name, while the defined type
            // around it keeps the standard spelling.
            EXPECT_EQ(en->name(), KvAnsiString(lowered(nameOf(t)).c_str()));
            items += int(en->items().size());
        } else if (t->stringType()) {
            ++kinds["string"];
        } else {
            ++kinds["simple"];
            EXPECT_TRUE(registered(t->domain()));
            // A simple type is described by its domain alone and has no underlying type even once
            // everything is resolved, unlike the string types.
            EXPECT_FALSE(t->underlyingType());
        }
    }
    // The kinds add up to all defined types: 253 + 217 + 60 + 125 + 2 = 657.
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"aggregation", 253},
                                                 {"enumeration", 217},
                                                 {"select", 60},
                                                 {"simple", 125},
                                                 {"string", 2}}));
    // Counts a member once for each select that lists it, so the number of different members is
    // smaller.
    EXPECT_EQ(members, 592);
    EXPECT_EQ(items, 1744);
}

TEST_F(JoineryDictionary, TellingDefinitions) {
    const Schema& s = schema();
    // Each row is a name and the text describe() must give for it. Anonymous types are looked up
    // by their own lower-case text, and their element types print in standard spelling. Entities
    // list only what they declare themselves, so IfcCostValue, which adds nothing to its
    // supertype, shows three empty lists.
    const std::pair<const char*, const char*> rows[] = {
        {"IfcBoxAlignment", "IfcBoxAlignment > IfcLabel > STRING(255) > 255"},
        {"IfcPositiveLengthMeasure", "IfcPositiveLengthMeasure > IfcLengthMeasure > real"},
        {"IfcGloballyUniqueId", "IfcGloballyUniqueId > STRING(22)FIXED > 22"},
        {"IfcTimeStamp", "IfcTimeStamp > integer"},
        {"IfcCountMeasure", "IfcCountMeasure > number"},
        {"IfcText", "IfcText > string"},
        {"IfcFillStyleSelect", "IfcColourSpecification IfcPreDefinedColour "
                               "IfcExternallyDefinedHatchStyle IfcFillAreaStyleHatching "
                               "IfcFillAreaStyleTiles"},
        {"IfcCurveFontOrScaledCurveFontSelect",
         "IfcCurveStyleFontAndScaling IfcCurveStyleFont IfcPreDefinedCurveFont"},
        {"IfcColourOrFactor", "IfcNormalisedRatioMeasure IfcColourRgb"},
        {"IfcPropertySetDefinitionSelect", "IfcPropertySetDefinitionSet IfcPropertySetDefinition"},
        {"IfcPresentationStyleSelect",
         "IfcNullStyle IfcCurveStyle IfcFillAreaStyle IfcSurfaceStyle IfcTextStyle"},
        {"IfcArcIndex", "LIST 3 3 IfcPositiveInteger"},
        {"IfcComplexNumber", "ARRAY 1 2 real"},
        {"IfcCompoundPlaneAngleMeasure", "LIST 3 4 integer"},
        {"IfcLineIndex", "LIST 2 ? IfcPositiveInteger"},
        {"IfcPropertySetDefinitionSet", "SET 1 ? IfcPropertySetDefinition"},
        {"list [1:?] of list [3:3] of ifcpositiveinteger",
         "LIST 1 ? LIST [3:3] of IfcPositiveInteger"},
        {"array [0:uupper] of array [0:vupper] of ifccartesianpoint",
         "ARRAY 0 dependent ARRAY [0:VUpper] of IfcCartesianPoint"},
        {"set [0:1] of ifcrelaggregates", "SET 0 1 IfcRelAggregates"},
        {"list [3:?] of ifccartesianpoint", "LIST 3 ? IfcCartesianPoint"},
        {"IfcGeometricRepresentationSubContext",
         "derived: WorldCoordinateSystem CoordinateSpaceDimension TrueNorth Precision; "
         "explicit: ParentContext TargetScale TargetView UserDefinedTargetView; inverse: "},
        {"IfcBSplineSurfaceWithKnots", "derived: KnotVUpper KnotUUpper; explicit: UMultiplicities "
                                       "VMultiplicities UKnots VKnots KnotSpec; inverse: "},
        {"IfcBSplineSurface", "derived: UUpper VUpper ControlPoints; explicit: UDegree VDegree "
                              "ControlPointsList SurfaceForm UClosed VClosed SelfIntersect; "
                              "inverse: "},
        {"IfcCostValue", "derived: ; explicit: ; inverse: "},
    };
    for (const auto& [name, expected] : rows)
        EXPECT_EQ(describe(s, name), expected) << name;

    // The long member lists are the nested selects' members where the nested select stands.
    std::vector<std::string> value;
    // The order matters: derived measures, then measures, then simple values. It puts
    // IfcAbsorbedDoseMeasure first and IfcTimeStamp last among the 108 members.
    for (const char* nested : {"ifcderivedmeasurevalue", "ifcmeasurevalue", "ifcsimplevalue"})
        for (const std::string& m : memberNames(s, nested))
            value.push_back(m);
    EXPECT_EQ(memberNames(s, "ifcvalue"), value);
    EXPECT_EQ(value.size(), 108u);
    EXPECT_EQ(value.front(), "IfcAbsorbedDoseMeasure");
    EXPECT_EQ(value.back(), "IfcTimeStamp");
    std::vector<std::string> applied = value;
    // The 108 value members come first, followed by the select's own two, which makes 110. The
    // metric select below adds five and has 113.
    applied.insert(applied.end(), {"IfcMeasureWithUnit", "IfcReference"});
    EXPECT_EQ(memberNames(s, "ifcappliedvalueselect"), applied);
    std::vector<std::string> metric = value;
    metric.insert(metric.end(), {"IfcAppliedValue", "IfcMeasureWithUnit", "IfcReference",
                                 "IfcTable", "IfcTimeSeries"});
    EXPECT_EQ(memberNames(s, "ifcmetricvalueselect"), metric);

    // Twelve inverse attributes invert IfcExternalReferenceRelationship.RelatedResourceObjects.
    const Entity* relationship = s.findEntity(KvAnsiString("ifcexternalreferencerelationship"));
    std::vector<std::string> referring;
    for (int32_t i = 0; i < s.numEntities(); ++i)
        for (const auto& a : s.entityAt(i)->inverseAttributes())
            if (a->domainEntity() == relationship &&
                a->invertedAttribute() ==
                    relationship->findExplicit(KvAnsiString("RelatedResourceObjects"))) {
                // rfind with position 0 looks only at the start of the text, so this is a prefix
                // test. It accepts HasExternalReferences as well as HasExternalReference.
                EXPECT_EQ(nameOf(a.get()).rfind("HasExternalReference", 0), 0u);
                referring.push_back(nameOf(a->entity()) + "." + nameOf(a.get()));
            }
    EXPECT_EQ(referring.size(), 12u);
    EXPECT_EQ(referring.front(), "IfcActorRole.HasExternalReference");
    EXPECT_EQ(referring.back(), "IfcTimeSeries.HasExternalReference");

    // Redeclarations point at the supertype's explicit attribute of the same name.
    const Entity* sub = s.findEntity(KvAnsiString("ifcgeometricrepresentationsubcontext"));
    // All four derived attributes of the subcontext redeclare, which is half of the 8
    // redeclarations in the schema.
    for (const auto& d : sub->derivedAttributes()) {
        ASSERT_NE(d->redeclaring(), nullptr);
        EXPECT_EQ(nameOf(d->redeclaring()->entity()), "IfcGeometricRepresentationContext");
    }
    const Entity* siUnit = s.findEntity(KvAnsiString("ifcsiunit"));
    EXPECT_EQ(nameOf(siUnit->derivedAttributes()[0]->domain()), "IfcDimensionalExponents");
    // The counterpart: an attribute derived without redeclaring anything has a null redeclaring().
    EXPECT_EQ(s.findEntity(KvAnsiString("ifcderivedunit"))->derivedAttributes()[0]->redeclaring(),
              nullptr);
    const Entity* layer = s.findEntity(KvAnsiString("ifcmateriallayer"));
    const InverseAttribute* toSet = layer->inverseAttributes()[0].get();
    // Single-valued does not mean a maximum of 1. The count stays at 2147483647, the largest
    // signed 32-bit value, so code must ask isSingleValued() and not read maxCount().
    EXPECT_TRUE(toSet->isSingleValued());
    EXPECT_EQ(toSet->maxCount(), 2147483647);
}

TEST_F(JoineryDictionary, OrdersOfDefinition) {
    const Schema& s = schema();
    const KvRxDictionary* named = s.namedTypeDictionary();
    const KvRxDictionary* anonymous = s.anonymousTypeDictionary();
    // The 253 aggregation types: the 5 named ones last in the named-type dictionary, the 248
    // anonymous ones after the two string types.
    std::vector<std::string> aggregations;
    // Ids 402 to 406 are the 5 named aggregations and ids 2 to 249 the 248 anonymous ones. Joined
    // in this order they must match the 253 golden names one by one.
    for (uint32_t id = 402; id < 407; ++id)
        aggregations.push_back(
            nameOf(static_cast<const DictionaryInstance*>(named->getAt(id).get())));
    for (uint32_t id = 2; id < 250; ++id)
        aggregations.push_back(
            nameOf(static_cast<const DictionaryInstance*>(anonymous->getAt(id).get())));
    EXPECT_EQ(aggregations, std::vector<std::string>(std::begin(G::kAggregationTypeNames),
                                                     std::end(G::kAggregationTypeNames)));
    EXPECT_EQ(anonymous->keyAt(0).toUtf8(), "string(22)fixed");
    EXPECT_EQ(anonymous->keyAt(1).toUtf8(), "string(255)");
    // Named types: 125 simple (117 over built-ins or strings, then 8 over defined types), 217
    // enumerations and 60 selects, each group in byte order.
    const std::pair<uint32_t, const char*> namedAt[] = {
        {0, "ifcabsorbeddosemeasure"},     {70, "ifcphmeasure"},
        {71, "ifcparametervalue"},         {116, "ifcwarpingmomentmeasure"},
        {117, "ifcboxalignment"},          {124, "ifcpositiveratiomeasure"},
        {125, "ifcactionrequesttypeenum"}, {140, "ifcbsplinecurveform"},
        {142, "ifcbeamtypeenum"},          {341, "ifcworkscheduletypeenum"},
        {342, "ifcactorselect"},           {401, "ifcwarpingstiffnessselect"},
    };
    for (const auto& [id, k] : namedAt)
        EXPECT_EQ(named->keyAt(id).toUtf8(), k) << id;
    // The golden positions count from 1 and the schema's from 0, hence the subtraction. The entity
    // list and the entity dictionary must have the same order.
    for (const G::Position& p : G::kDefinitionPositions) {
        EXPECT_EQ(nameOf(s.entityAt(p.position - 1)), p.entity);
        EXPECT_EQ(s.entityDictionary()->keyAt(uint32_t(p.position - 1)).toUtf8(),
                  lowered(p.entity));
    }
    // Selects: type code 14 with the lower-case name and the instance-id type code.
    for (uint32_t id = 342; id < 402; ++id) {
        const auto* t = static_cast<const DefinedType*>(named->getAt(id).get());
        const SelectType* select = t->selectType();
        ASSERT_NE(select, nullptr);
        const KvSharedPtr<KvTypeCode>& code = t->typeCode();
        // The defined type and its select type share one type code object, so the pointers are
        // compared and not the contents.
        ASSERT_TRUE(code && code.get() == select->typeCode().get());
        EXPECT_EQ(code->kind(), 14);
        ASSERT_EQ(code->parameters().size(), 2u);
        EXPECT_EQ(code->parameters()[0].text(), KvAnsiString(named->keyAt(id).toUtf8().c_str()));
        const KvSharedPtr<KvTypeCode>& objectId = KvTypeCode::kTCObjectId;
        EXPECT_EQ(code->parameters()[1].typeCode().get(), objectId.get());
    }
}

TEST_F(JoineryDictionary, AgreesWithTheEntityClasses) {
    const Schema& s = schema();
    KvSmartPtr<KvIfc4x2InstanceFactory> f = factory();
    int creatable = 0;
    std::vector<std::string> underHostBase;
    for (int32_t i = 0; i < s.numEntities(); ++i) {
        const Entity* e = s.entityAt(i);
        const std::string name = nameOf(e);
        SCOPED_TRACE(name);
        // Registration order is the definition order.
        ASSERT_EQ(name, SI::kEntityRows[i].name);
        // Finds the class by its qualified name, so the dictionary and the class registry are tied
        // together by the entity's name alone.
        KvRxClass* cls = kvrxFindClass(KvString(("KvIfc4x2::" + name).c_str(), CP_UTF8_46));
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->name().toUtf8(), "KvIfc4x2::" + name);
        // The runtime class makes an instance even of an abstract entity, so the definition can be
        // checked for every class. The factory below refuses those.
        KvRxObjectPtr made = cls->create();
        ASSERT_TRUE(made && made->isKindOf(ApplicationInstance::desc()));
        EXPECT_EQ(static_cast<ApplicationInstance*>(made.get())->getInstanceType(), e)
            << "g_pExpEntityDef is the definition";
        KvSmartPtr<ApplicationInstance> created = f->createEntityInstance(lowered(name).c_str());
        // The definition and the factory must agree on which entities can be instantiated.
        EXPECT_EQ(bool(created), e->isInstantiable());
        if (created) {
            EXPECT_EQ(created->isA(), cls);
            ++creatable;
        }
        const KvRxClass* parent = cls->myParent();
        // Classes directly under the host base stand for entities without a supertype.
        // IfcCartesianPoint and IfcDirection are allowed here although the schema gives them one.
        if (parent == KvIfc::KvIfcEntity::desc()) {
            underHostBase.push_back(name);
            if (e->supertype())
                EXPECT_TRUE(name == "IfcCartesianPoint" || name == "IfcDirection");
        } else {
            // In all other cases the parent class has to be the class of the entity's supertype.
            ASSERT_NE(e->supertype(), nullptr);
            EXPECT_EQ(parent->name().toUtf8(), "KvIfc4x2::" + nameOf(e->supertype()));
        }
        // Explicit attributes: the generator's rows of the classes' members.
        const SI::EntityRow& row = SI::kEntityRows[i];
        // Ends the test on a mismatch, because the loop uses the row's count to index the entity's
        // own attribute list.
        ASSERT_EQ(int(e->explicitAttributes().size()), int(row.attributeCount));
        for (int a = 0; a < row.attributeCount; ++a) {
            // The attribute rows of all entities stand in one flat table. An entity with
            // firstAttribute 10 and attributeCount 3 would own rows 10, 11 and 12.
            const SI::AttributeRow& attribute = SI::kAttributeRows[row.firstAttribute + a];
            EXPECT_EQ(nameOf(e->explicitAttributes()[size_t(a)].get()), attribute.name);
            EXPECT_EQ(e->explicitAttributes()[size_t(a)]->isOptional(), attribute.optional);
        }
    }
    EXPECT_EQ(creatable, 687);
    EXPECT_EQ(underHostBase.size(), 61u) << "the 59 roots and the two exceptions";

    // Select classes: sType is the dictionary's type, the unset alternative its member count.
    EXPECT_EQ(KvIfc4x2::IfcActorSelect::sType, s.findType(KvAnsiString("ifcactorselect")));
    KvIfc4x2::IfcValue value;
    EXPECT_EQ(value.type(), s.findType(KvAnsiString("ifcvalue")));
    // The alternatives are numbered from 0 in member order, so the 108 members take 0 to 107 and
    // 108 means that nothing is set. IfcColourOrFactor has 2 members, hence 2 below.
    EXPECT_EQ(value._d(), 108);
    KvIfc4x2::IfcColourOrFactor colour;
    EXPECT_EQ(colour._d(), 2);
    // Enumeration items are the enumeration classes' texts, in value order.
    const EnumerationType* knots = s.findType(KvAnsiString("ifcknottype"))->enumerationType();
    ASSERT_EQ(knots->items().size(), 4);
    // Uses the item index as the enumeration value, so the items must stand in value order without
    // gaps. An item added on one side only fails the size check or this comparison.
    for (int32_t i = 0; i < knots->items().size(); ++i)
        EXPECT_EQ(knots->items()[i],
                  KvAnsiString(KvIfc4x2::IfcKnotType::toString(KvIfc4x2::IfcKnotType_(i))));
    const EnumerationType* material =
        s.findType(KvAnsiString("ifcconstructionmaterialresourcetypeenum"))->enumerationType();
    ASSERT_EQ(material->items().size(), 11);
    for (int32_t i = 0; i < material->items().size(); ++i)
        EXPECT_EQ(material->items()[i],
                  KvAnsiString(KvIfc4x2::IfcConstructionMaterialResourceTypeEnum::toString(
                      KvIfc4x2::IfcConstructionMaterialResourceTypeEnum_(i))));
}

// For tests that disturb the module's schema or run fillers of their own. Each test ends with the
// module restarted.
class JoineryDictionaryFill : public Loaded {
protected:
    void TearDown() override {
        // The observer goes first, so it can no longer interfere with a fill that a later test
        // asks for.
        KvIfc4x2::SchemaFillerTest::setStepObserver(nullptr);
        KvIfc4x2::clearSchemaStatics();
        restartModule();
    }
};

TEST_F(JoineryDictionaryFill, AFailureInTheLastStepCachesNothingAndTheNextRequestSucceeds) {
    failTheLastFillStep();
    // Covers all classes, abstract ones too, by creating through the runtime class. A definition
    // left set after the failed fill would refer to a schema that was given up.
    for (const SI::EntityRow& row : SI::kEntityRows) {
        KvRxObjectPtr made =
            kvrxFindClass(KvString((std::string("KvIfc4x2::") + row.name).c_str(), CP_UTF8_46))
                ->create();
        ASSERT_EQ(static_cast<ApplicationInstance*>(made.get())->getInstanceType(), nullptr)
            << row.name;
    }
    // IfcActorSelect and IfcWarpingStiffnessSelect are the first and the last select in the
    // dictionary, ids 342 and 401.
    EXPECT_EQ(KvIfc4x2::IfcActorSelect::sType, nullptr);
    EXPECT_EQ(KvIfc4x2::IfcWarpingStiffnessSelect::sType, nullptr);

    // The failed attempt must leave nothing behind that stops the fill from running again. The
    // second attempt has the full counts, with nothing doubled.
    KvRxObjectPtr object = joineryModule()->getSchemaDef();
    KvSmartPtr<Schema> schema = Schema::cast(object.get());
    ASSERT_TRUE(schema);
    EXPECT_EQ(schema->numDefinedTypes(), 657);
    EXPECT_EQ(schema->anonymousTypeDictionary()->numEntries(), 250u);
    EXPECT_EQ(KvIfc4x2::IfcActorSelect::sType, schema->findType(KvAnsiString("ifcactorselect")));
}

/// A filler that records one more reference after the whole fill.
class RecordingFiller : public KvIfc4x2::KvIfc4x2SchemaFiller {
public:
    using KvIfc4x2SchemaFiller::KvIfc4x2SchemaFiller;
    // When set, it takes the place of one recorded domain name. Null leaves the records as the
    // fill made them.
    const char* extraText = nullptr;
    bool duplicateWall = false;
    // Runs the whole fill first and then alters its records. run() resolves the names after this
    // step, so the altered record goes through the ordinary resolution.
    void fillSchema() override {
        KvIfc4x2SchemaFiller::fillSchema();
        // Adds a named type called like an entity that already exists, so the name can be found in
        // two dictionaries.
        if (duplicateWall)
            addClashingNamedType(*this, "IfcWall");
        // Overwrites the first record instead of adding one, so the record's true domain name is
        // lost for this run. It relies on the fill having recorded at least one explicit
        // attribute.
        if (extraText)
            m_explicitDomains.begin()->second = extraText;
    }
};

TEST_F(JoineryDictionaryFill, ANameThatMatchesNothingOrTwiceFailsTheRun) {
    restartModule();
    struct Case {
        const char* text;
        bool duplicate;
        const char* lines;
    };
    // An unknown name gives one line for the reference that failed. A name found twice gives a
    // line for the ambiguity first and then the line for the reference.
    const Case cases[] = {
        {"ifcnosuchtype", false, "domain ifcnosuchtype\n"},
        {"ifcwall", true, "ambiguous ifcwall\ndomain ifcwall\n"},
    };
    for (const Case& c : cases) {
        // Each case gets its own schema and filler, so the clashing type of one case cannot show
        // up in another.
        KvSmartPtr<Schema> schema = Schema::createObject();
        RecordingFiller filler(schema.get());
        filler.extraText = c.text;
        filler.duplicateWall = c.duplicate;
        EXPECT_FALSE(filler.run(KvString()));
        // Compares the whole text, so it also proves that no other record failed to resolve.
        EXPECT_STREQ(filler.unresolvedNames().c_str(), c.lines);
        // A failed run leaves the schema without an entity dictionary instead of half filled.
        EXPECT_EQ(schema->entityDictionary(), nullptr);
    }
}

TEST_F(JoineryDictionaryFill, StepsRecordTheirNamesAndDefinitionsOutliveTheFiller) {
    restartModule();
    KvSmartPtr<Schema> schema = Schema::createObject();
    {
        // The steps are called one at a time and run() is not, so nothing gets resolved and the
        // filler's records can be read as the steps left them.
        KvIfc4x2::KvIfc4x2SchemaFiller filler(schema.get());
        // String types come first and take ids 0 and 1 of the anonymous dictionary, which the loop
        // below reads.
        filler.fillStringTypes();
        filler.fillSimpleTypes();
        // Before resolution: the string types have a type code and an underlying type, the
        // simple types neither; each simple type has recorded its underlying type's name.
        for (uint32_t id = 0; id < 2; ++id) {
            const auto* t =
                static_cast<const DefinedType*>(filler.m_anonymousTypeDictionary->getAt(id).get());
            EXPECT_TRUE(t->typeCode() && t->underlyingType() && t->stringType());
        }
        std::map<std::string, int> underlying;
        for (const auto& [type, name] : filler.m_underlyingNames) {
            EXPECT_FALSE(type->typeCode() || type->underlyingType() || type->domain());
            ++underlying[name.c_str()];
        }
        // The counts add up to the 125 simple types: 117 over built-ins and the two string types,
        // from "real" to "string(22)fixed", and 8 over other defined types, from "ifclabel" on.
        EXPECT_EQ(underlying, (std::map<std::string, int>{{"real", 86},
                                                          {"string", 15},
                                                          {"integer", 8},
                                                          {"number", 2},
                                                          {"binary", 1},
                                                          {"boolean", 1},
                                                          {"logical", 1},
                                                          {"string(255)", 2},
                                                          {"string(22)fixed", 1},
                                                          {"ifclabel", 1},
                                                          {"ifcidentifier", 1},
                                                          {"ifclengthmeasure", 2},
                                                          {"ifcratiomeasure", 2},
                                                          {"ifcinteger", 1},
                                                          {"ifcplaneanglemeasure", 1}}));
        filler.fillEnumerationTypes();
        filler.fillEntities();
        filler.fillSelectTypes();
        filler.fillAggregationTypes();
        // One record for each reference that is to be resolved. The sizes equal the totals the
        // finished dictionary shows: 1554 explicit and 62 derived attributes, 253 aggregations and
        // 60 selects.
        EXPECT_EQ(filler.m_explicitDomains.size(), 1554u);
        EXPECT_EQ(filler.m_derivedDomains.size(), 62u);
        EXPECT_EQ(filler.m_elementNames.size(), 253u);
        EXPECT_EQ(filler.m_selectMembers.size(), 60u);
        // A set of entity and attribute name pairs, so inverse attributes that invert the same
        // attribute fall together: 160 records give 132 pairs.
        std::set<std::pair<std::string, std::string>> records;
        int external = 0;
        for (const auto& [attribute, target] : filler.m_inverseTargets) {
            records.insert({target.first.c_str(), target.second.c_str()});
            // The 12 records with this target fall on one pair, which accounts for 11 of the 28
            // repeats.
            external += target.first == "ifcexternalreferencerelationship" &&
                        target.second == "relatedresourceobjects";
        }
        EXPECT_EQ(filler.m_inverseTargets.size(), 160u);
        EXPECT_EQ(records.size(), 132u);
        EXPECT_EQ(external, 12);
        int redeclares = 0;
        // A redeclaration has to be flagged and must also name the entity whose attribute it
        // redeclares. Both together hold for 8 records.
        for (const auto& [attribute, record] : filler.m_derivedDomains)
            redeclares += record.redeclares && !record.redeclaredEntity.isEmpty();
        EXPECT_EQ(redeclares, 8);
        std::set<std::string> distinct;
        size_t memberCount = 0;
        for (const auto& [select, list] : filler.m_selectMembers) {
            EXPECT_TRUE(select->selections().empty()) << "members are resolved after the fill";
            memberCount += size_t(list.size());
            for (const KvAnsiString& m : list)
                distinct.insert(m.c_str());
        }
        // Of 592 listed members 212 are different. The rest are repeats, such as the value members
        // that several selects list.
        EXPECT_EQ(memberCount, 592u);
        EXPECT_EQ(distinct.size(), 212u);
    }
    {
        // A whole run in a filler that is gone afterwards: everything it resolved stays readable.
        KvSmartPtr<Schema> whole = Schema::createObject();
        {
            // The filler lives in this inner block only, while `whole` lives on. Whatever the
            // schema still needed from the filler would be gone when the loops below read it.
            KvIfc4x2::KvIfc4x2SchemaFiller filler(whole.get());
            ASSERT_TRUE(filler.run(KvString())) << filler.unresolvedNames().c_str();
        }
        // Adding up the name lengths makes the test follow each resolved pointer and read the text
        // behind it. The sum itself matters little, so it is only checked to be above 0.
        size_t characters = 0;
        for (int32_t i = 0; i < whole->numDefinedTypes(); ++i) {
            const DefinedType* t = whole->definedTypeAt(i);
            characters += nameOf(t->domain()).size();
            if (const AggregationType* a = t->aggregationType())
                characters += nameOf(a->elementType()).size() + boundText(a->upperBound()).size();
            if (const SelectType* select = t->selectType())
                for (const DictionaryInstance* m : select->selections())
                    characters += nameOf(m).size();
        }
        for (int32_t i = 0; i < whole->numEntities(); ++i) {
            const Entity* e = whole->entityAt(i);
            // The "all" lists include inherited attributes, so a supertype's attributes are read
            // again through each of its subtypes.
            for (const ExplicitAttribute* a : e->allExplicitAttributes())
                characters += nameOf(a->domain()).size();
            for (const DerivedAttribute* a : e->allDerivedAttributes())
                characters += nameOf(a->domain()).size();
            for (const InverseAttribute* a : e->allInverseAttributes())
                characters +=
                    nameOf(a->domainEntity()).size() + nameOf(a->invertedAttribute()).size();
        }
        EXPECT_GT(characters, 0u);
        // A lookup by name after the filler is gone: the key "string(255)" still leads to the type
        // and its width.
        EXPECT_EQ(whole->findType(KvAnsiString("string(255)"))->stringType()->width(), 255);
    }
}

} // namespace
