// Attribute properties as the platform sees them: which classes register a member constructor and
// in what order, what each constructor builds (names, order, declared types, attributes), the
// registry they fill and its retirement at unload, and the failures while building.
#include "JoineryPropertyTestSupport.h"
#include "KvIfc4x2SchemaIndex.h"

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxAttributes.h>
#include <BK_Root/KvRxDynamicLinker.h>
#include <Trestle/KvIfcHostModule.h>
#include <Trestle/KvIfcRxDisplayAsAttribute.h>
#include <sdai/KvDAIRxHierarchyLevelAttribute.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace JoineryTest;

std::string utf8(const KvString& s) {
    return s.toUtf8();
}

/// Records kvrxSetMemberConstructor calls while it lives.
struct RegistrationRecorder {
    // Class names in the order of the calls, without the schema prefix.
    std::vector<std::string> names;
    RegistrationRecorder() {
        // The callback captures this recorder, so the destructor must clear the observer; a load
        // after the recorder's lifetime would otherwise write into a dead object.
        KvRxMemberTest::setRegistrationObserver(
            [this](const KvRxClass* c, KvRxMemberCollectionConstructorPtr make, void* data) {
                // Drops the ten characters of the prefix, so "KvIfc4x2::IfcWall" is stored as
                // "IfcWall". The prefix itself is not checked, and substr throws for a name
                // shorter than that.
                names.push_back(utf8(c->name()).substr(std::strlen("KvIfc4x2::")));
                EXPECT_NE(make, nullptr);
                EXPECT_EQ(data, nullptr);
            });
    }
    ~RegistrationRecorder() { KvRxMemberTest::setRegistrationObserver({}); }
};

TEST(JoineryPropertyRegistration, EveryClassWithOwnAttributesInByteOrderOfItsName) {
    // Must exist before the load, since the constructors are registered while the module loads.
    RegistrationRecorder recorder;
    ASSERT_TRUE(loadJoinery());
    // A fatal assertion, because the loops below index both the recorded names and kBuilderClasses
    // up to this size.
    ASSERT_EQ(recorder.names.size(), 701u);
    // Positions count from one, hence the "- 1" at the lookup. They cover both ends of the list
    // and two adjacent pairs inside it.
    const std::map<size_t, const char*> positions = {{1, "IfcActionRequest"},
                                                     {150, "IfcCostSchedule"},
                                                     {151, "IfcCovering"},
                                                     {450, "IfcRectangleHollowProfileDef"},
                                                     {451, "IfcRectangleProfileDef"},
                                                     {701, "IfcZone"}};
    for (const auto& [position, name] : positions)
        EXPECT_EQ(recorder.names[position - 1], name) << "position " << position;
    // Strictly less, so a class registered twice fails as well as one out of order. std::string
    // compares bytes, which puts every capital letter before the small ones.
    for (size_t i = 1; i < recorder.names.size(); ++i)
        EXPECT_LT(recorder.names[i - 1], recorder.names[i]) << "byte order at " << i;
    // Ties the run-time order to the generated table, which the structure test below walks to call
    // the builders.
    for (size_t i = 0; i < recorder.names.size(); ++i)
        EXPECT_EQ(recorder.names[i], PR::kBuilderClasses[i]);
    for (const char* none : {"IfcProject", "IfcShapeRepresentation", "IfcWallStandardCase"})
        EXPECT_EQ(std::count(recorder.names.begin(), recorder.names.end(), none), 0) << none;
    // Loading only stores the constructors. Properties enter the registry when a constructor runs,
    // as buildMembersOf makes it do.
    EXPECT_EQ(KvIfc4x2::PropertyRegistry::count(), 0) << "registration builds nothing";
    unloadJoinery();
}

TEST(JoineryPropertyRegistration, NothingWhenTheHostDoesNotWantRuntimeProperties) {
    // Set before the load, which is when registration would happen, and restored at the end
    // because later tests in the same process need the properties.
    KvIfc::setRuntimePropertiesRequested(false);
    {
        RegistrationRecorder recorder;
        ASSERT_TRUE(loadJoinery());
        EXPECT_TRUE(recorder.names.empty());
        // With no constructor registered there is nothing to inherit either: even a class deep in
        // the hierarchy lists no members.
        EXPECT_EQ(kvrxMembers(entityClass("IfcWall")).length(), 0);
        // The counter runs on across tests, so only the difference around the unload has a
        // meaning.
        const int64_t deletes = KvRxMemberTest::deleteMemberCalls();
        unloadJoinery();
        EXPECT_EQ(KvRxMemberTest::deleteMemberCalls(), deletes) << "unload deletes nothing";
    }
    KvIfc::setRuntimePropertiesRequested(true);
}

class JoineryPropertyStructure : public Loaded {};

/// What a member must carry: its row's name, declared type and attributes.
std::string mismatch(const KvRxMember& m, const PR::Row& row) {
    // The first difference found is returned as text and an empty string means a match, so the
    // caller's comparison with "" prints the reason when it fails.
    if (utf8(m.name()) != row.attribute)
        return "name " + utf8(m.name());
    // Compares addresses: a value type is identified by its one descriptor object, so an
    // equal-looking type at another address is a mismatch.
    if (m.type() != &row.declaredType())
        return std::string("declared type is not ") + row.declaredTypeName;
    const KvRxAttributeCollection& attributes = m.attributes();
    // Three shapes are possible: a collection member with three attributes, an inline member with
    // none, and another factory member with one. Collections go first because the later branches
    // would hold them to one attribute or none.
    if (row.form == PR::Form::kCollection) {
        // The count is settled before getAt reads positions 0 to 2, whose order is part of what is
        // tested.
        if (attributes.count() != 3)
            return "collection attributes: " + std::to_string(attributes.count());
        // A wrong class at either position gives a null pointer here, which the tests below turn
        // into a message instead of a crash.
        auto* display = dynamic_cast<const KvIfcRxDisplayAsAttribute*>(attributes.getAt(0));
        auto* description = dynamic_cast<const KvRxDescriptionAttribute*>(attributes.getAt(1));
        if (!display || display->first() || !display->second())
            return "display-as attribute";
        // Module and id must both be zero; the text itself is compared further down.
        if (!description || description->resourceModule() != 0 || description->resourceId() != 0)
            return "description attribute";
        // isA is compared exactly, so a class derived from the hierarchy attribute would not pass,
        // unlike with the dynamic casts above.
        if (attributes.getAt(2)->isA() != KvDAIRxHierarchyLevelAttribute::desc())
            return "hierarchy attribute";
        // Only IsDecomposedBy has the first text. Any other collection row, say one named
        // ContainsElements, must read "Decomposed by elements".
        const char* text = std::strcmp(row.attribute, "IsDecomposedBy") == 0
                               ? "Contains elements"
                               : "Decomposed by elements";
        if (utf8(description->getDescription(&m)) != text)
            return "description text";
        return "";
    }
    if (!row.factory)
        return attributes.count() == 0 ? "" : "inline members carry no attribute";
    if (attributes.count() != 1)
        return "factory members carry one placement attribute";
    auto* placement = dynamic_cast<const KvRxUiPlacementAttribute*>(attributes.getAt(0));
    // The category is the name of the entity that declares the attribute. 1.0f is exact in binary,
    // so comparing it without a tolerance is sound.
    if (!placement || utf8(placement->getCategory(&m)) != row.entity ||
        placement->getWeight(&m) != 1.0f)
        return "placement attribute";
    return "";
}

TEST_F(JoineryPropertyStructure, EveryBuilderGivesItsRowsInOrderIntoTheRegistry) {
    // One cursor runs over kRows across all classes, so the table must group its rows by entity,
    // in the order of kBuilderClasses.
    int row = 0;
    for (const char* entity : PR::kBuilderClasses) {
        // The registry keeps growing from class to class, so this class's members start at this
        // offset.
        const int32_t before = KvIfc4x2::PropertyRegistry::count();
        const KvRxMemberArray members = buildMembersOf(entity);
        const int32_t added = KvIfc4x2::PropertyRegistry::count() - before;
        // Each member must be registered once. A fatal check, since the loop reads the registry at
        // before + i.
        ASSERT_EQ(added, members.length()) << entity;
        for (int32_t i = 0; i < members.length(); ++i, ++row) {
            ASSERT_LT(row, PR::kRowCount);
            const PR::Row& r = PR::kRows[row];
            // If a builder makes more members than it has rows, the cursor has moved on to the
            // next entity's row and the names differ.
            ASSERT_STREQ(r.entity, entity) << "more members than rows";
            EXPECT_EQ(mismatch(*members[i], r), "") << r.propertyClass;
            // Pointer equality: the registry and the built collection hold the same object, not
            // two equal ones.
            EXPECT_EQ(KvIfc4x2::PropertyRegistry::at(before + i), members[i].get())
                << "registry in add order: " << r.propertyClass;
            EXPECT_EQ(members[i]->owner(), entityClass(entity)) << r.propertyClass;
        }
        // The opposite case: if the builder stopped early, the next row still belongs to this
        // entity.
        if (row < PR::kRowCount)
            EXPECT_STRNE(PR::kRows[row].entity, entity) << "fewer members than rows";
    }
    // Catches rows left over at the end, such as those of an entity that is not in
    // kBuilderClasses.
    EXPECT_EQ(row, PR::kRowCount);
}

/// The rows of a tab-separated golden table.
std::vector<std::vector<std::string>> goldenRows(const char* file) {
    // A file that cannot be opened yields no rows, and the callers' size checks then fail.
    std::ifstream in(std::string(KESTREL_TEST_DATA_DIR) + "/ifc4x2/properties/" + file);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, '\t');)
            cells.push_back(cell);
        // getline reports no cell after a final tab: "a\tb\t" gives only "a" and "b". The empty
        // last cell is added here so that the column count stays fixed.
        if (!line.empty() && line.back() == '\t')
            cells.push_back("");
        rows.push_back(cells);
    }
    return rows;
}

std::string unqualified(std::string type) {
    // Removes every occurrence, also inside template arguments: "KvIfc4x2::IfcActorSelect*"
    // becomes "IfcActorSelect*". Each pass shortens the string, so the loop ends.
    for (size_t at; (at = type.find("KvIfc4x2::")) != std::string::npos;)
        type.erase(at, std::strlen("KvIfc4x2::"));
    return type;
}

TEST(JoineryPropertyGoldens, TheGeneratedRowsAreTheDocumentedMemberTable) {
    const auto golden = goldenRows("members.tsv");
    ASSERT_EQ(golden.size(), size_t(PR::kRowCount));
    std::map<std::string, const PR::Row*> byKey;
    std::map<std::string, int> indexInEntity;
    std::map<std::string, int> next;
    for (const PR::Row& row : PR::kRows) {
        const std::string key = std::string(row.entity) + "." + row.attribute;
        byKey[key] = &row;
        // A missing entry in next starts at zero, so an entity's rows are numbered 0, 1, 2 in
        // table order.
        indexInEntity[key] = next[row.entity]++;
    }
    std::map<std::string, int> perRange;
    for (const auto& g : golden) {
        // Columns: range, entity, "factory" or another kind, zero-based index in the entity,
        // attribute, unqualified type, and placement category, which may be empty.
        ASSERT_EQ(g.size(), 7u);
        const std::string key = g[1] + "." + g[4];
        SCOPED_TRACE(key);
        auto found = byKey.find(key);
        ASSERT_NE(found, byKey.end()) << "no generated property";
        const PR::Row& row = *found->second;
        EXPECT_EQ(row.factory, g[2] == "factory");
        EXPECT_EQ(indexInEntity[key], std::stoi(g[3]));
        EXPECT_EQ(unqualified(row.declaredTypeName), g[5]);
        // Only factory members that are not collections carry a placement, the same rule as in
        // mismatch; for the rest the golden cell must be empty.
        const bool placed = row.factory && row.form != PR::Form::kCollection;
        EXPECT_EQ(placed ? std::string(row.entity) : std::string(), g[6]);
        ++perRange[g[0]];
    }
    // A range label absent from the file reads as zero here and fails. The three add up to 1714
    // rows.
    EXPECT_EQ(perRange["1"], 331);
    EXPECT_EQ(perRange["2"], 716);
    EXPECT_EQ(perRange["3"], 667);
}

TEST(JoineryPropertyGoldens, TheGeneratedSettersAreTheDocumentedSetterTable) {
    const auto golden = goldenRows("setters.tsv");
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (const auto& g : golden) {
        ASSERT_EQ(g.size(), 4u);
        // The golden table writes this variant in capitals, the generated rows in small letters;
        // the others are compared as they stand.
        std::string variant = g[2] == "GUID" ? "guid" : g[2];
        expected[g[0] + "." + g[1]] = {variant, g[3]};
    }
    // The map is keyed by entity and attribute, so a repeated golden row would overwrite the first
    // and lower this count.
    ASSERT_EQ(expected.size(), 1109u);
    size_t withSetter = 0;
    for (const PR::Row& row : PR::kRows) {
        const std::string key = std::string(row.entity) + "." + row.attribute;
        auto found = expected.find(key);
        // An empty setter text means the row has none, and the golden table must then not list it
        // either.
        if (!row.setter[0]) {
            EXPECT_EQ(found, expected.end()) << key << " has no setter";
            continue;
        }
        ++withSetter;
        ASSERT_NE(found, expected.end()) << key;
        EXPECT_EQ(row.setter, found->second.first) << key;
        // The fourth column is used only for aggregates, as the element type: "KvAnsiString" there
        // requires the declared type "KvArray<KvAnsiString>".
        if (found->second.first == "aggregate")
            EXPECT_EQ(unqualified(row.declaredTypeName), "KvArray<" + found->second.second + ">")
                << key;
    }
    // Each counted row was found in the golden map, so an equal total also shows that no golden
    // setter lacks a generated one.
    EXPECT_EQ(withSetter, 1109u);
}

TEST_F(JoineryPropertyStructure, MemberOrderExamples) {
    struct Case {
        const char* entity;
        // Only the leading names are compared; count covers the whole list, and a null last leaves
        // the final name untested.
        std::vector<std::string> first;
        size_t count;
        const char* last;
    };
    const Case cases[] = {
        {"IfcActorRole",
         {"Role", "UserDefinedRole", "Description", "HasExternalReference"},
         4,
         "HasExternalReference"},
        {"IfcDocumentInformation", {"Identification", "Name"}, 21, "IsPointer"},
        {"IfcElement", {"Tag", "FillsVoids"}, 13, nullptr},
        {"IfcGridAxis",
         {"AxisTag", "AxisCurve", "SameSense", "PartOfW", "PartOfV", "PartOfU", "HasIntersections"},
         7,
         "HasIntersections"},
        {"IfcTaskTime", {"DurationType"}, 17, "Completion"},
        {"IfcObjectDefinition",
         {"HasAssignments", "Nests", "IsNestedBy", "HasContext", "IsDecomposedBy", "Decomposes",
          "HasAssociations"},
         7,
         "HasAssociations"},
        {"IfcSpatialElement",
         {"LongName", "ContainsElements", "ServicedBySystems", "ReferencesElements"},
         4,
         "ReferencesElements"},
    };
    for (const Case& c : cases) {
        const KvRxMemberArray members = buildMembersOf(c.entity);
        // Guards the indexing below, which relies on no case listing more leading names than its
        // count.
        ASSERT_EQ(size_t(members.length()), c.count) << c.entity;
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(utf8(members[int32_t(i)]->name()), c.first[i]) << c.entity << " " << i;
        if (c.last)
            EXPECT_EQ(utf8(members.last()->name()), c.last) << c.entity;
    }
}

TEST_F(JoineryPropertyStructure, DeclaredTypesOfTheExceptionalAttributes) {
    struct Case {
        const char* propertyClass;
        const KvRxValueType& expected;
    };
    // Some pairs look alike but differ: one SelfIntersect attribute is Logical and the other
    // Boolean, and a reference may be a single object id or an array of them.
    const Case cases[] = {
        {"IfcRootGlobalIdProperty", KvRxValueType::Desc<KvIfcGUID>::value()},
        {"IfcMaterialLayerToMaterialLayerSetProperty", KvRxValueType::Desc<KvDAIObjectId>::value()},
        {"IfcActorIsActingUponProperty", KvRxValueType::Desc<KvArray<KvDAIObjectId>>::value()},
        {"IfcBSplineCurveSelfIntersectProperty", KvRxValueType::Desc<KvDAI::Logical>::value()},
        {"IfcIndexedPolyCurveSelfIntersectProperty", KvRxValueType::Desc<KvDAI::Boolean>::value()},
        {"IfcCurveStyleFontPatternInvisibleSegmentLengthProperty",
         KvRxValueType::Desc<double>::value()},
        {"IfcActorTheActorProperty", KvRxValueType::Desc<KvIfc4x2::IfcActorSelect*>::value()},
        {"IfcApprovalNameProperty", KvRxValueType::Desc<KvString>::value()},
        {"IfcSurfaceTextureParameterProperty", KvRxValueType::Desc<KvArray<KvAnsiString>>::value()},
    };
    for (const Case& c : cases) {
        const PR::Row* row = rowOf(c.propertyClass);
        ASSERT_NE(row, nullptr) << c.propertyClass;
        // The type is tested twice, in the generated row and on the member really built, so a
        // disagreement between the two shows up.
        EXPECT_EQ(&row->declaredType(), &c.expected) << c.propertyClass;
        EXPECT_EQ(ownMember(row->entity, row->attribute)->type(), &c.expected) << c.propertyClass;
    }
    // Looked up letter for letter: changing a single letter or its case in one of these generated
    // names fails here.
    for (const char* kept :
         {"IfcEventEventOccurenceTimeProperty", "IfcFillAreaStyleModelorDraughtingProperty",
          "IfcRectangularTrimmedSurfaceUsenseProperty", "IfcImageTextureURLReferenceProperty",
          "IfcPropertyPropertyForDependanceProperty",
          "IfcPropertyDependencyRelationshipDependantPropertyProperty",
          "IfcTelecomAddressWWWHomePageURLProperty", "IfcTelecomAddressMessagingIDsProperty",
          "IfcActorRoleHasExternalReferenceProperty", "IfcApprovalHasExternalReferencesProperty"})
        EXPECT_NE(rowOf(kept), nullptr) << kept;
}

TEST_F(JoineryPropertyStructure, MembersListOwnAndInheritedSupertypesFirst) {
    // Unlike buildMembersOf, which gives a class's own members, this list includes the inherited
    // ones.
    const KvRxMemberArray members = kvrxMembers(entityClass("IfcWall"));
    std::vector<std::string> names;
    for (const KvSmartPtr<KvRxMember>& m : members)
        names.push_back(utf8(m->name()));
    const std::vector<std::string> explicitFirst = {"GlobalId", "OwnerHistory", "Name",
                                                    "Description"};
    // Needed before std::equal, which is given no end for names and would read past a shorter
    // list.
    ASSERT_GE(names.size(), explicitFirst.size());
    EXPECT_TRUE(std::equal(explicitFirst.begin(), explicitFirst.end(), names.begin()));
    for (const char* expected : {"ObjectType", "ObjectPlacement", "Representation", "Tag",
                                 "PredefinedType", "IsDecomposedBy", "HasOpenings"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

TEST_F(JoineryPropertyStructure, EveryClassListsTheMembersOfItsClassChain) {
    std::map<std::string, std::vector<std::string>> own;
    for (const PR::Row& row : PR::kRows)
        own[row.entity].push_back(row.attribute);
    // Goes over all schema entities, including those without a builder.
    for (int i = 0; i < KvIfc4x2::SchemaIndex::kEntityCount; ++i) {
        const std::string entity = KvIfc4x2::SchemaIndex::kEntityRows[i].name;
        // The classes under the host base list only their own members, whatever their schema
        // supertypes.
        std::vector<const KvRxClass*> chain;
        // Follows the run-time parents until the first class outside the schema's prefix.
        // Inserting at the front turns the walk from derived to base into base first, the order in
        // which members are listed.
        for (const KvRxClass* c = entityClass(entity);
             c && utf8(c->name()).starts_with("KvIfc4x2::"); c = c->myParent())
            chain.insert(chain.begin(), c);
        std::vector<std::string> expected;
        for (const KvRxClass* c : chain) {
            // A class with no rows of its own, such as IfcProject, gets an empty list here and
            // adds nothing.
            const auto& names = own[utf8(c->name()).substr(std::strlen("KvIfc4x2::"))];
            expected.insert(expected.end(), names.begin(), names.end());
        }
        std::vector<std::string> listed;
        for (const KvSmartPtr<KvRxMember>& m : kvrxMembers(entityClass(entity)))
            listed.push_back(utf8(m->name()));
        EXPECT_EQ(listed, expected) << entity;
    }
}

/// The registry's growth and retirement around one load.
TEST(JoineryPropertyRegistry, UnloadDeletesEveryMemberFirstToLastAndTheRegistryEmpties) {
    ASSERT_TRUE(loadJoinery());
    buildMembersOf("IfcActorRole");
    // IfcActorRole has four members, so two runs leave 4 + 4 = 8 in the registry; earlier
    // properties are not reused or replaced.
    buildMembersOf("IfcActorRole");
    ASSERT_EQ(KvIfc4x2::PropertyRegistry::count(), 8) << "a rerun appends a second set";
    // An extra reference keeps this member alive past the unload, so its count and name can still
    // be read afterwards.
    KvSmartPtr<KvRxMember> first(KvIfc4x2::PropertyRegistry::at(0));
    const int32_t held = first->numRefs();
    const int64_t deletes = KvRxMemberTest::deleteMemberCalls();
    unloadJoinery();
    // One deletion call for each registered property, including this one, although the reference
    // held here keeps the object itself.
    EXPECT_EQ(KvRxMemberTest::deleteMemberCalls() - deletes, 8);
    EXPECT_EQ(KvIfc4x2::PropertyRegistry::count(), 0);
    EXPECT_EQ(first->numRefs(), held - 1) << "the registry's reference is gone";
    EXPECT_EQ(utf8(first->name()), "Role");
}

TEST(JoineryPropertyFailures, AnAllocationFailureStopsTheBuilderAfterTheMembersMadeBefore) {
    ASSERT_TRUE(loadJoinery());
    KvRxClass* approval = entityClass("IfcApproval");
    // The first failing allocation after which four properties stay in the registry and the
    // builder is one of the fifth property's.
    bool found = false;
    for (int32_t failAt = 0; failAt < 1000 && !found; ++failAt) {
        // Failed passes leave their properties in the registry until the unload, so each pass
        // counts from its own start.
        const int32_t start = KvIfc4x2::PropertyRegistry::count();
        KvAllocTest::reset();
        KvAllocTest::failAfter(failAt);
        bool threw = false;
        int32_t builderLength = -1;
        try {
            // Declared outside the inner try, so that the inner handler can still read its length
            // before unwinding destroys it. If its own constructor fails, builderLength stays -1.
            KvRxMemberCollectionBuilder builder(approval);
            try {
                approval->memberConstructor()(builder, nullptr);
            } catch (...) {
                builderLength = builder.members().length();
                // Passes the same exception on to the outer handlers, which decide whether it is a
                // memory failure.
                throw;
            }
        } catch (const std::bad_alloc&) {
            threw = true;
        } catch (const KvError& e) {
            // The registry's array could not grow.
            threw = e.code() == eOutOfMemory;
        }
        // Lifts the simulated failure before the checks below run.
        KvAllocTest::reset();
        ASSERT_TRUE(threw) << "IfcApproval built whole before four stayed";
        const int32_t kept = KvIfc4x2::PropertyRegistry::count() - start;
        ASSERT_LE(kept, 4);
        // Both counts matter: four in the registry with three in the builder would mean that the
        // fourth was registered but not yet collected. Four and four places the failure in the
        // fifth property.
        if (kept == 4 && builderLength == 4) {
            found = true;
            // start + 3 is the fourth property of this pass, whatever earlier passes left behind.
            EXPECT_EQ(utf8(KvIfc4x2::PropertyRegistry::at(start + 3)->name()), "TimeOfApproval");
        }
    }
    EXPECT_TRUE(found);
    // Everything made is released with the registry.
    KvAllocTest::reset();
    unloadJoinery();
    EXPECT_EQ(KvIfc4x2::PropertyRegistry::count(), 0);
}

TEST(JoineryPropertyFailures, AnUnregisteredHierarchyClassStopsTheCollectionWith255) {
    ASSERT_TRUE(loadJoinery());
    struct Case {
        const char* entity;
        int32_t keptBefore;
        const char* lastKept;
    };
    // The counts follow from member order: in IfcObjectDefinition four members precede
    // IsDecomposedBy, and in IfcSpatialElement only LongName precedes ContainsElements.
    for (const Case& c :
         {Case{"IfcObjectDefinition", 4, "HasContext"}, Case{"IfcSpatialElement", 1, "LongName"}}) {
        KvDAIRxHierarchyLevelAttributeTest::setUnregistered(true);
        const int32_t before = KvIfc4x2::PropertyRegistry::count();
        try {
            buildMembersOf(c.entity);
            // Reached only when the build returns normally, so a missing exception is not mistaken
            // for success.
            ADD_FAILURE() << c.entity << ": no error";
        } catch (const KvError& e) {
            EXPECT_EQ(e.code(), eNotInitializedYet) << c.entity;
        }
        // Placed after the handler, so the switch is turned back on either path before the fatal
        // check that follows.
        KvDAIRxHierarchyLevelAttributeTest::setUnregistered(false);
        ASSERT_EQ(KvIfc4x2::PropertyRegistry::count() - before, c.keptBefore) << c.entity;
        EXPECT_EQ(utf8(KvIfc4x2::PropertyRegistry::at(before + c.keptBefore - 1)->name()),
                  c.lastKept);
    }
    // A hierarchy class that makes nothing leaves the collection without that attribute.
    KvDAIRxHierarchyLevelAttributeTest::setCreateFails(true);
    // Unlike the unregistered class, this failure does not throw: all four members are still
    // built.
    const KvRxMemberArray members = buildMembersOf("IfcSpatialElement");
    KvDAIRxHierarchyLevelAttributeTest::setCreateFails(false);
    ASSERT_EQ(members.length(), 4);
    // ContainsElements keeps two of its usual three attributes.
    EXPECT_EQ(members[1]->attributes().count(), 2);
    unloadJoinery();
}

} // namespace
