// The schema dictionary: definitions, the filler's recorded names and their resolution.
#include <BK_Root/KvRxClass.h>
#include <sdai/Schema.h>
#include <sdai/SchemaFiller.h>

#include "../../support/SchemaFillerClash.h"

#include <gtest/gtest.h>

using namespace KvDAI;

namespace {

// createObject writes the new entity into the slot passed as its fourth argument, and the tests
// compare look-up results against these pointers. They own nothing and each fill overwrites them,
// so read them only after the test's own filler has run and while its schema is alive.
Entity* g_root = nullptr;
Entity* g_object = nullptr;
Entity* g_rel = nullptr;

// Changes only the string type, not the case. The dictionaries are looked up in lower case, so the
// caller passes text that is already lower case.
KvString key(const char* text) {
    return KvString(text, CP_UTF8_46);
}

// A filler in the style of the generated one: creates, records names, looks nothing up.
class TestFiller : public SchemaFiller {
public:
    using SchemaFiller::SchemaFiller;
    // Both switches are read inside fillSchema, so set them before run.
    bool addUnresolvable = false;
    bool addAmbiguous = false;
    // References between definitions are recorded as lower-case text, keyed by the definition that
    // needs them, and are resolved by run once everything exists. That is why an inverse or a
    // domain below may name something that is created further down.
    void fillSchema() override {
        m_schemaName = "TESTSCHEMA";
        // Variable width with a maximum of 255: the false comes back as isFixed() and the 255 as
        // width().
        KvSmartPtr<KvStringType> text = KvStringType::createObject(false, 255);
        KvSmartPtr<KvSimpleType> simple(static_cast<const KvRxObject*>(text.get()));
        KvSmartPtr<UnderlyingType> under = UnderlyingType::createObject(simple.get());
        KvSmartPtr<DefinedType> str = DefinedType::createObject(
            m_schema.get(), KvAnsiString("STRING(255)"), simple->typeCode(), under);
        // The key is the lower-case form of the type's own name, and it has to match letter for
        // letter the text that ifclabel records as its underlying type below.
        m_anonymousTypeDictionary->putAt(key("string(255)"), str.get());

        // All three start with an empty type code and no underlying type, so whatever domain they
        // answer later can only come from the names recorded in m_underlyingNames.
        for (const char* name : {"IfcLabel", "IfcLengthMeasure", "IfcPositiveLengthMeasure"}) {
            KvSmartPtr<DefinedType> t = DefinedType::createObject(
                m_schema.get(), KvAnsiString(name), KvSharedPtr<KvTypeCode>(), nullptr);
            KvAnsiString lower(name);
            lower.makeLower();
            m_namedTypeDictionary->putAt(key(lower.c_str()), t.get());
        }
        // The cast is unchecked and the result is a plain pointer: the key must already be in the
        // named dictionary, which is what keeps the type alive.
        auto named = [&](const char* k) {
            return static_cast<DefinedType*>(m_namedTypeDictionary->getAt(key(k)).get());
        };
        // One case for each place a name can resolve to: an anonymous type, a builtin simple type,
        // and another named type.
        m_underlyingNames[named("ifclabel")] = "string(255)";
        m_underlyingNames[named("ifclengthmeasure")] = "real";
        m_underlyingNames[named("ifcpositivelengthmeasure")] = "ifclengthmeasure";

        // The local list is cleared right after the enumeration is made, yet the type must still
        // report one item later, so it may not depend on the caller's list.
        EnumerationType::ItemList items{KvAnsiString("NULL")};
        KvSmartPtr<EnumerationType> en = EnumerationType::createObject("ifcnullstyle", items);
        items.clear();
        KvSmartPtr<ConstructedType> ct = ConstructedType::createObject(en.get());
        KvSmartPtr<DefinedType> enumType =
            DefinedType::createObject(m_schema.get(), KvAnsiString("IfcNullStyle"), en->typeCode(),
                                      UnderlyingType::createObject(ct.get()));
        m_namedTypeDictionary->putAt(key("ifcnullstyle"), enumType.get());

        m_entityDictionary = kvrxCreateRxDictionary();
        KvSmartPtr<Entity> root =
            Entity::createObject(m_schema.get(), "IfcRoot", false, g_root, nullptr);
        m_entityDictionary->putAt(key("ifcroot"), root.get());
        // The supertype is read back from the dictionary, so the root has to be put there before
        // its subtype is created.
        const Entity* super =
            static_cast<const Entity*>(m_entityDictionary->getAt(key("ifcroot")).get());
        KvSmartPtr<Entity> object =
            Entity::createObject(m_schema.get(), "IfcObject", false, g_object, super);
        // Creating the attribute with its owner is what attaches it, as no other call adds it to
        // the entity. The temporary smart pointer ends with the statement, and the map key is then
        // a plain pointer to an attribute the entity holds.
        m_explicitDomains[ExplicitAttribute::createObject("Name", object.get(), nullptr, true)
                              .get()] = "ifclabel";
        DerivedDomainRecord derived;
        derived.domain = "integer";
        m_derivedDomains[DerivedAttribute::createObject("Dim", object.get(), nullptr, nullptr)
                             .get()] = derived;
        // The target is a pair: the entity's key, then the name of the attribute being inverted.
        // Neither exists yet at this point, and the attribute is later created as
        // "RelatedObjects", so the second name has to be matched without regard to case.
        m_inverseTargets[InverseAttribute::createObject("IsDefinedBy", object.get(), nullptr,
                                                        nullptr, 0, 2147483647, false)
                             .get()] = {"ifcreldefines", "relatedobjects"};
        m_entityDictionary->putAt(key("ifcobject"), object.get());
        KvSmartPtr<Entity> rel =
            Entity::createObject(m_schema.get(), "IfcRelDefines", true, g_rel, root.get());
        // The whole aggregate text is one key. It must equal the key under which the set type is
        // put into the anonymous dictionary further down, including the spaces and the brackets.
        m_explicitDomains
            [ExplicitAttribute::createObject("RelatedObjects", rel.get(), nullptr, false).get()] =
                "set [1:?] of ifcobject";
        m_entityDictionary->putAt(key("ifcreldefines"), rel.get());

        KvSharedPtr<KvTypeCode> code = KvTypeCode::create(14);
        // One KvAny carries both parameters in turn, first the name and then the object-id type
        // code. The select gets no other text on creation, so this first parameter is the source
        // of the name "ifcactorselect" that the test reads back.
        KvAny any;
        any << KvAnsiString("ifcactorselect");
        code->addParameter(any);
        any << KvTypeCode::kTCObjectId;
        code->addParameter(any);
        KvSmartPtr<SelectType> select = SelectType::createObject(code, {});
        KvSmartPtr<DefinedType> selectType = DefinedType::createObject(
            m_schema.get(), KvAnsiString("IfcActorSelect"), code,
            UnderlyingType::createObject(ConstructedType::createObject(select.get()).get()));
        m_namedTypeDictionary->putAt(key("ifcactorselect"), selectType.get());
        // One entity and one defined type, so resolving has to search both kinds of dictionary.
        // The order is kept: the entity becomes selection 0 and the label selection 1.
        m_selectMembers[select.get()] =
            KvArray<KvAnsiString>{KvAnsiString("ifcobject"), KvAnsiString("ifclabel")};

        // The lower bound of "[1:?]" is an IntegerBound of 1, and the open upper bound is an empty
        // pointer. Converting through KvRxObject makes the smart pointer test the class, and a
        // wrong class throws.
        KvSmartPtr<Bound> lower(
            static_cast<const KvRxObject*>(IntegerBound::createObject(1).get()));
        KvSmartPtr<AggregationType> set(static_cast<const KvRxObject*>(
            SetType::createObject(nullptr, lower, KvSmartPtr<Bound>()).get()));
        KvSmartPtr<DefinedType> setType =
            DefinedType::createObject(m_schema.get(), KvAnsiString("SET [1:?] of IfcObject"),
                                      set->typeCode(), UnderlyingType::createObject(set.get()));
        m_anonymousTypeDictionary->putAt(key("set [1:?] of ifcobject"), setType.get());
        // The set was created with a null element type, and this record is what lets run fill it
        // in.
        m_elementNames[set.get()] = "ifcobject";
        // Plain pointers for the test to inspect after run. The objects stay alive through the
        // defined types that wrap them in the dictionaries.
        m_aggregation = set.get();
        m_select = select.get();
        // "ifcobject" is an entity key; as a named type too, a text naming it means two things.
        if (addAmbiguous)
            addClashingNamedType(*this, "IfcObject");
        // This text is neither a builtin name nor a key in any dictionary filled above, so it
        // yields exactly one line, "domain ifcnosuchtype".
        if (addUnresolvable)
            m_explicitDomains[ExplicitAttribute::createObject("Broken", rel.get(), nullptr, false)
                                  .get()] = "ifcnosuchtype";
    }
    AggregationType* m_aggregation = nullptr;
    SelectType* m_select = nullptr;
};

TEST(DictionaryTest, RunFillsAndResolvesEveryRecordedName) {
    // Creates the schema through its class descriptor instead of createObject, so the test also
    // covers the factory and the tested conversion from the general object pointer.
    KvRxObjectPtr created = Schema::desc()->create();
    KvSmartPtr<Schema> schema(created);
    ASSERT_TRUE(schema);
    TestFiller filler(schema.get());
    EXPECT_TRUE(filler.run(KvString())) << filler.unresolvedNames().c_str();
    EXPECT_EQ(schema->name(), "TESTSCHEMA");
    EXPECT_EQ(g_object->m_schema, schema.get()) << "the definition records its schema";
    EXPECT_EQ(g_object->m_name, "IfcObject");
    // getEntity and getDefinedType take a name in either case: this test asks for both "IfcLabel"
    // and "ifclengthmeasure". findEntity and findType instead match the key exactly.
    EXPECT_EQ(schema->getEntity(KvAnsiString("ifcobject")), g_object);
    EXPECT_EQ(g_object->supertype(), g_root);
    EXPECT_TRUE(g_object->isSubtypeOf(g_root));
    EXPECT_FALSE(g_root->isSubtypeOf(g_object));

    const DefinedType* label = schema->getDefinedType(KvAnsiString("IfcLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->domain(), schema->getDefinedType(KvAnsiString("string(255)")));
    EXPECT_EQ(schema->getDefinedType(KvAnsiString("ifclengthmeasure"))->domain(),
              KvSimpleType::builtin(KvSimpleType::kReal));
    // Resolving goes one step only: the positive length's domain is the length measure type
    // itself, not the builtin real that lies behind it.
    EXPECT_EQ(schema->getDefinedType(KvAnsiString("ifcpositivelengthmeasure"))->domain(),
              schema->getDefinedType(KvAnsiString("ifclengthmeasure")));
    EXPECT_EQ(g_object->findExplicit(KvAnsiString("name"))->domain(), label);
    EXPECT_TRUE(g_object->findExplicit(KvAnsiString("NAME"))->isOptional());
    EXPECT_EQ(g_object->derivedAttributes()[0]->domain(),
              KvSimpleType::builtin(KvSimpleType::kInteger));

    const InverseAttribute* inverse = g_object->inverseAttributes()[0].get();
    EXPECT_EQ(inverse->domainEntity(), g_rel);
    EXPECT_EQ(inverse->invertedAttribute(), g_rel->findExplicit(KvAnsiString("RelatedObjects")))
        << "the inverted attribute is found ignoring case";
    EXPECT_EQ(g_rel->findExplicit(KvAnsiString("relatedobjects"))->domain(),
              schema->getDefinedType(KvAnsiString("set [1:?] of ifcobject")));
    // The element and the selections were empty when created, so these values show that run wrote
    // the resolved definitions back into the same objects.
    EXPECT_EQ(filler.m_aggregation->elementType(), g_object);
    ASSERT_EQ(filler.m_select->selections().size(), 2u);
    EXPECT_EQ(filler.m_select->selections()[0], g_object);
    EXPECT_EQ(filler.m_select->selections()[1], label);
    EXPECT_EQ(filler.m_select->name(), "ifcactorselect");
}

// Each expected text has one line per problem, the kind first and then the lower-case name. The
// ambiguous names come first, then the unresolved references in the order domain, element, select.
// The domain "set [1:?] of ifcobject" is not listed under the clash, because that whole text is
// still a unique key.
TEST(DictionaryTest, NamesThatMatchNothingOrTwiceMakeRunAnswerFalse) {
    struct Case {
        bool unresolvable, ambiguous;
        const char* lines;
    };
    const Case cases[] = {
        {true, false, "domain ifcnosuchtype\n"},
        // The aggregate's element and the select member both name "ifcobject": the name is
        // listed once as ambiguous, and each reference that it left unresolved.
        {false, true, "ambiguous ifcobject\nelement ifcobject\nselect ifcobject\n"},
        {true, true,
         "ambiguous ifcobject\ndomain ifcnosuchtype\nelement ifcobject\nselect ifcobject\n"},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh schema and filler, so no definition or recorded name carries
        // over from the case before.
        KvSmartPtr<Schema> schema = Schema::createObject();
        TestFiller filler(schema.get());
        filler.addUnresolvable = c.unresolvable;
        filler.addAmbiguous = c.ambiguous;
        EXPECT_FALSE(filler.run(KvString()));
        EXPECT_STREQ(filler.unresolvedNames().c_str(), c.lines);
        EXPECT_EQ(schema->entityDictionary(), nullptr) << "a failed fill hands nothing over";
    }
}

// The inner scope destroys the filler before anything is checked, so whatever is found afterwards
// is held by the schema alone.
TEST(DictionaryTest, DefinitionsOutliveTheFiller) {
    KvSmartPtr<Schema> schema = Schema::createObject();
    {
        TestFiller filler(schema.get());
        filler.run(KvString());
    }
    EXPECT_EQ(schema->numEntities(), 3);
    ASSERT_NE(schema->getDefinedType(KvAnsiString("ifcactorselect")), nullptr);
    EXPECT_EQ(schema->getEntity(KvAnsiString("IfcRelDefines"))->explicitAttributes().size(), 1u);

    // The dictionaries came with the schema: look-up by lower-case name and in definition order.
    ASSERT_NE(schema->entityDictionary(), nullptr);
    EXPECT_EQ(schema->entityDictionary()->numEntries(), 3u);
    // Three measure and label types plus ifcnullstyle and ifcactorselect make 5. The two anonymous
    // ones are the string and the set.
    EXPECT_EQ(schema->namedTypeDictionary()->numEntries(), 5u);
    EXPECT_EQ(schema->anonymousTypeDictionary()->numEntries(), 2u);
    EXPECT_EQ(schema->findEntity(KvAnsiString("ifcobject")), g_object);
    EXPECT_EQ(schema->findEntity(KvAnsiString("IfcObject")), nullptr) << "keys are lower case";
    EXPECT_EQ(schema->findEntity(KvAnsiString("ifclabel")), nullptr) << "a type is no entity";
    // findType answers from both type dictionaries: this key is anonymous, while ifcnullstyle
    // below is a named one.
    const DefinedType* set = schema->findType(KvAnsiString("set [1:?] of ifcobject"));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->aggregationType(), nullptr);
    EXPECT_EQ(set->aggregationType()->elementType(), g_object);
    // The accessors for a kind of underlying type answer null when the type is of another kind, so
    // callers can use them as a test.
    EXPECT_EQ(set->selectType(), nullptr);
    const DefinedType* text = schema->findType(KvAnsiString("string(255)"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->stringType(), nullptr);
    EXPECT_EQ(text->stringType()->width(), 255);
    EXPECT_FALSE(text->stringType()->isFixed());
    EXPECT_EQ(schema->findType(KvAnsiString("ifcnullstyle"))->enumerationType()->items().size(), 1);
    EXPECT_EQ(schema->findType(KvAnsiString("ifcactorselect"))->selectType()->selections().size(),
              2u);
    EXPECT_EQ(schema->findType(KvAnsiString("ifcroot")), nullptr);

    // Attributes along the chain, the root's first.
    const Entity* object = schema->findEntity(KvAnsiString("ifcobject"));
    // Name, Dim and IsDefinedBy are all declared on IfcObject itself and the root adds none, hence
    // one of each.
    EXPECT_EQ(object->allExplicitAttributes().size(), 1u);
    EXPECT_EQ(object->allDerivedAttributes().size(), 1u);
    EXPECT_EQ(object->allInverseAttributes().size(), 1u);
    EXPECT_TRUE(g_root->allExplicitAttributes().empty());
}

TEST(DictionaryTest, BoundsTypeCodesAndTestedCasts) {
    KvRxObjectPtr made = PopulationDependentBound::desc()->create();
    ASSERT_TRUE(made);
    KvSmartPtr<Bound> bound(made);
    EXPECT_TRUE(bound);
    KvSmartPtr<IntegerBound> three = IntegerBound::createObject(3);
    EXPECT_EQ(three->value(), 3);
    // Converting to a smart pointer of an unrelated class throws instead of giving an empty
    // pointer: an IntegerBound is no AggregationType.
    EXPECT_THROW(KvSmartPtr<AggregationType>(static_cast<const KvRxObject*>(three.get())),
                 KvError_NotThatKindOfClass);
    // The same bound object serves as both ends, and the list must hand back that very object, not
    // an equal one.
    KvSmartPtr<ListType> list = ListType::createObject(nullptr, KvSmartPtr<Bound>(three.get()),
                                                       KvSmartPtr<Bound>(three.get()), false);
    EXPECT_EQ(list->aggregationKind(), 2);
    EXPECT_EQ(list->typeCode()->kind(), KvTypeCode::kTCAggregate);
    EXPECT_EQ(list->upperBound().get(), three.get());

    const KvSharedPtr<KvTypeCode>& id = KvTypeCode::kTCObjectId;
    const KvSharedPtr<KvTypeCode>& again = KvTypeCode::kTCObjectId;
    EXPECT_EQ(id.get(), again.get()) << "one shared object-id type code";
    KvAny any;
    any << KvTypeCode::kTCObjectId;
    EXPECT_EQ(any.kind(), KvAny::kTypeCode);
    // Builtin names match in lower case only, so a filler has to record "real" or "integer" in
    // that form.
    EXPECT_EQ(KvSimpleType::builtinByName(KvAnsiString("logical"))->kind(), KvSimpleType::kLogical);
    EXPECT_EQ(KvSimpleType::builtinByName(KvAnsiString("Logical")), nullptr);
}

} // namespace
