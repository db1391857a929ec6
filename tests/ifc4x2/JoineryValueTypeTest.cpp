// The module's 385 runtime value types: a sweep over the 217 enumerations and the 168 select and
// aggregate types, the goldens, conversions, the once-only build under threads, removal and the
// unload order.
#include "JoineryTestSupport.h"

#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxEnumType.h>
#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <KvIfc4x2/KvIfc4x2Enums.h>
#include <KvIfc4x2/KvIfc4x2Selects.h>
#include <KvIfc4x2/KvIfc4x2ValueTypes.h>
#include <sdai/Dictionary.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>
#include <sdai/ValueTypes.h>

#include <future>
#include <latch>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;

std::string utf8(const KvString& s) {
    return s.toUtf8();
}
// Reads the stored four bytes as they are, without checking the type, so the value has to be of an
// enumeration type.
int32_t index(const KvRxValue& value) {
    return *static_cast<const int32_t*>(value.valuePtr());
}
// Scans the rows instead of the class dictionary, so it also finds a type that has not been built
// yet: row.value() builds it on demand. With a name that two rows share, the first row wins.
const KvRxValueType& typeNamed(const std::string& name) {
    for (const ValueTypeRow& row : kValueTypes)
        if (utf8(row.name) == name)
            return row.value();
    throw std::runtime_error("no value type " + name);
}
const KvRxEnumTag& tag(const std::string& type, uint32_t i) {
    return typeNamed("KvIfc4x2::" + type).enumeration()->getAt(i);
}
void removeAll() {
    for (const ValueTypeRow& row : kValueTypes)
        row.del();
}

class JoineryValueTypes : public Loaded {
protected:
    // The suite loads the module once for all its tests, so types built in one would still exist
    // in the next. Removing them here makes each test request them anew, which the thread test
    // needs for its requests to be first ones.
    void TearDown() override { removeAll(); }
};

// The items of an enumeration as the module's schema dictionary registers them.
std::vector<std::string> dictionaryItems(const std::string& name) {
    KvRxObjectPtr object = joineryModule()->getSchemaDef();
    KvSmartPtr<KvDAI::Schema> schema = KvDAI::Schema::cast(object.get());
    KvAnsiString key(name.c_str());
    key.makeLower();
    const KvDAI::DefinedType* type = schema ? schema->findType(key) : nullptr;
    const KvDAI::EnumerationType* enumeration = type ? type->enumerationType() : nullptr;
    std::vector<std::string> items;
    // A missing schema, type or enumeration arrives here as null and gives an empty list; the
    // caller asserts that the list is not empty, so such a gap fails there.
    for (int32_t i = 0; enumeration && i < enumeration->items().size(); ++i)
        items.push_back(enumeration->items()[i].c_str());
    return items;
}

TEST_F(JoineryValueTypes, EveryEnumerationHasOneTagPerItemInItsOwnType) {
    ASSERT_EQ(kEnumValueTypeCount, 217);
    int tags = 0;
    for (int e = 0; e < kEnumValueTypeCount; ++e) {
        const ValueTypeRow& row = kValueTypes[e];
        // sizeof counts the terminating zero, so 11 - 1 = 10 characters are cut off:
        // KvIfc4x2::IfcSurfaceSide becomes IfcSurfaceSide, the form that the dictionary lookup and
        // the tag names build on.
        const std::string name = utf8(row.name).substr(sizeof("KvIfc4x2::") - 1);
        SCOPED_TRACE(name);
        ASSERT_EQ(row.kind, ValueTypeKind::kEnumeration);
        const std::vector<std::string> items = dictionaryItems(name);
        ASSERT_FALSE(items.empty());
        const int32_t count = int32_t(items.size());
        const KvRxValueType& type = row.value();
        EXPECT_EQ(&row.value(), &type);
        EXPECT_EQ(type.size(), 4u);
        EXPECT_EQ(type.nonBlittable(), nullptr);
        EXPECT_EQ(type.isA(), KvRxValueType::desc());
        const IKvRxEnumeration* enumeration = type.enumeration();
        ASSERT_NE(enumeration, nullptr);
        ASSERT_EQ(enumeration->count(), uint32_t(count));
        for (int32_t i = 0; i < count; ++i, ++tags) {
            const KvRxEnumTag& t = enumeration->getAt(uint32_t(i));
            // The tag's name is qualified and its text is not: item BOTH of IfcSurfaceSide has the
            // tag KvIfc4x2::kIfcSurfaceSide_BOTH, while its value prints as BOTH.
            EXPECT_EQ(utf8(t.name()), "KvIfc4x2::k" + name + "_" + items[size_t(i)]);
            EXPECT_EQ(&t.value().type(), &type);
            EXPECT_EQ(t.owner(), &type);
            EXPECT_EQ(index(t.value()), i);
            EXPECT_EQ(utf8(t.value().toString()), items[size_t(i)]);
            EXPECT_EQ(t.value().getEnumTag(), &t);
            EXPECT_TRUE(t.value() == KvRxValue(type, KvRxValue(i)));
            // For the last item, i + 1 equals count, the index of the unset value, so that value
            // is also shown to differ from a real item.
            EXPECT_FALSE(t.value() == KvRxValue(type, KvRxValue(i + 1)));
        }
        EXPECT_THROW(enumeration->getAt(uint32_t(count)), KvError_InvalidIndex);
        // Unset is stored as the index one past the last item, not as -1: IfcNullStyle, with its
        // single item at 0, has 1. It has no tag and prints as empty text.
        const KvRxValue unset = type.defaultValue();
        EXPECT_EQ(index(unset), count);
        EXPECT_EQ(unset.getEnumTag(), nullptr);
        EXPECT_TRUE(unset.toString().isEmpty());
    }
    // The loop compares tags with the dictionary, so an item missing from both would go unnoticed
    // without this fixed total.
    EXPECT_EQ(tags, 1744);
}

TEST_F(JoineryValueTypes, TagGoldens) {
    // Literal positions, independent of the schema dictionary. Items keep an order that is not
    // alphabetical: COSENSOR is 0 and CO2SENSOR is 1, though the digit would sort before the
    // letter.
    const struct {
        const char* type;
        uint32_t index;
        const char* tag;
    } goldens[] = {
        {"IfcDerivedUnitEnum", 19, "VOLUMETRICFLOWRATEUNIT"},
        {"IfcDerivedUnitEnum", 20, "ROTATIONALFREQUENCYUNIT"},
        {"IfcDerivedUnitEnum", 21, "TORQUEUNIT"},
        {"IfcDerivedUnitEnum", 31, "ACCELERATIONUNIT"},
        {"IfcDerivedUnitEnum", 51, "WARPINGMOMENTUNIT"},
        {"IfcDerivedUnitEnum", 52, "USERDEFINED"},
        {"IfcDistributionSystemEnum", 36, "TV"},
        {"IfcDistributionSystemEnum", 38, "VENT"},
        {"IfcDistributionSystemEnum", 39, "VENTILATION"},
        {"IfcConstructionMaterialResourceTypeEnum", 9, "NOTDEFINED"},
        {"IfcConstructionMaterialResourceTypeEnum", 10, "USERDEFINED"},
        {"IfcSensorTypeEnum", 0, "COSENSOR"},
        {"IfcSensorTypeEnum", 1, "CO2SENSOR"},
        {"IfcElectricGeneratorTypeEnum", 0, "CHP"},
        {"IfcElectricGeneratorTypeEnum", 4, "NOTDEFINED"},
        {"IfcNullStyle", 0, "NULL"},
        {"IfcBSplineCurveForm", 0, "POLYLINE_FORM"},
        {"IfcSIUnitName", 5, "DEGREE_CELSIUS"},
        {"IfcSurfaceSide", 2, "BOTH"},
    };
    for (const auto& g : goldens) {
        SCOPED_TRACE(std::string(g.type) + " " + g.tag);
        EXPECT_EQ(utf8(tag(g.type, g.index).name()),
                  std::string("KvIfc4x2::k") + g.type + "_" + g.tag);
    }
    EXPECT_EQ(typeNamed("KvIfc4x2::IfcNullStyle").enumeration()->count(), 1u);
    EXPECT_EQ(typeNamed("KvIfc4x2::IfcElectricGeneratorTypeEnum").enumeration()->count(), 5u);
    EXPECT_EQ(typeNamed("KvIfc4x2::IfcDerivedUnitEnum").enumeration()->count(), 53u);
}

TEST_F(JoineryValueTypes, EnumerationValuesAndConversions) {
    const KvRxValueType& type = KvRxValueType::Desc<IfcDerivedUnitEnum>::value();
    const KvRxValue torque{IfcDerivedUnitEnum(kIfcDerivedUnitEnum_TORQUEUNIT)};
    EXPECT_EQ(&torque.type(), &type) << "the exported constructor stamps the value type";
    EXPECT_EQ(index(torque), 21);
    // Braces are needed: with parentheses, the line would declare a function named unset instead
    // of a value. The default-constructed enumeration holds 53, its item count.
    const KvRxValue unset{IfcDerivedUnitEnum()};
    EXPECT_EQ(index(unset), 53);
    // A double that no successful case expects. Used as the starting content of each result, it
    // also shows whether a refused conversion wrote anything.
    const KvRxValue marker(-1.0);
    const KvDAI::EnumValueInfo torqueInfo{
        IfcDerivedUnitEnum::toString(kIfcDerivedUnitEnum_TORQUEUNIT), 21};
    // The unset value is treated target by target: it turns into empty text, a null pointer or the
    // number 53, but it does not convert to a record.
    const struct {
        const char* name;
        const KvRxValue* source;
        const KvRxValueType* target;
        KvRxValue expected; // the marker when refused
    } cases[] = {
        {"text", &torque, &KvRxValueType::Desc<KvAnsiString>::value(),
         KvRxValue(KvAnsiString("TORQUEUNIT"))},
        {"text pointer", &torque, &KvRxValueType::Desc<const char*>::value(),
         KvRxValue(torqueInfo.text)},
        {"record", &torque, &KvRxValueType::Desc<KvDAI::EnumValueInfo>::value(),
         KvRxValue(KvRxValueType::Desc<KvDAI::EnumValueInfo>::value(), &torqueInfo)},
        {"unsigned", &torque, &KvRxValueType::Desc<uint32_t>::value(), KvRxValue(21u)},
        {"real refused", &torque, &KvRxValueType::Desc<double>::value(), marker},
        {"wide text refused", &torque, &KvRxValueType::Desc<KvString>::value(), marker},
        {"unset text", &unset, &KvRxValueType::Desc<KvAnsiString>::value(),
         KvRxValue(KvAnsiString())},
        {"unset text pointer", &unset, &KvRxValueType::Desc<const char*>::value(),
         KvRxValue(static_cast<const char*>(nullptr))},
        {"unset record refused", &unset, &KvRxValueType::Desc<KvDAI::EnumValueInfo>::value(),
         marker},
        {"unset unsigned", &unset, &KvRxValueType::Desc<uint32_t>::value(), KvRxValue(53u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KvRxValue result = marker;
        // One column serves both checks. For "real refused", expected is the marker, so
        // convertTo() must return false and result must still be -1.0; for "unsigned", it must
        // return true and leave 21.
        EXPECT_EQ(c.source->convertTo(*c.target, result), !(c.expected == marker));
        EXPECT_TRUE(result == c.expected);
    }
    EXPECT_THROW(type.toString(nullptr), KvError);
    EXPECT_TRUE(type.underlyingTypeName(torque.valuePtr()).isEmpty());
    KvRxValue result = marker;
    EXPECT_FALSE(type.fromValueType(KvRxValue(int32_t(3)), result));
    const KvRxValue damper7{IfcDamperTypeEnum(IfcDamperTypeEnum_(7))};
    EXPECT_TRUE(damper7 == KvRxValue{IfcDamperTypeEnum(IfcDamperTypeEnum_(7))});
    EXPECT_FALSE(damper7 == KvRxValue{IfcDamperTypeEnum(IfcDamperTypeEnum_(8))});

    // The enumeration classes take a value of their own type, and no other enumeration's.
    IfcActionRequestTypeEnum target;
    const KvRxValue verbal{IfcActionRequestTypeEnum(kIfcActionRequestTypeEnum_VERBAL)};
    EXPECT_TRUE(IfcActionRequestTypeEnum::fromRxValue(verbal, target));
    EXPECT_EQ(target.value(), 4);
    // The foreign value holds 2 in another enumeration's type. Since it is refused, target keeps
    // the 4 it got from VERBAL.
    const KvRxValue foreign(KvRxValueType::Desc<IfcActionSourceTypeEnum>::value(), KvRxValue(2));
    EXPECT_FALSE(IfcActionRequestTypeEnum::fromRxValue(foreign, target));
    EXPECT_EQ(target.value(), 4);
    // The two-argument constructor accepts an index out of range, so fromRxValue() has to deal
    // with it: it succeeds, but stores 7 and not -3.
    const KvRxValue forged(KvRxValueType::Desc<IfcActionRequestTypeEnum>::value(), KvRxValue(-3));
    EXPECT_TRUE(IfcActionRequestTypeEnum::fromRxValue(forged, target));
    EXPECT_EQ(target.value(), 7) << "no item out of range reaches the member";
}

TEST_F(JoineryValueTypes, SelectAndAggregateTypesByKind) {
    // Holds a list for each name because a set or list type and its pointer form carry the same
    // name.
    std::map<std::string, std::vector<const KvRxValueType*>> byName;
    for (int r = kEnumValueTypeCount; r < kValueTypeCount; ++r) {
        const ValueTypeRow& row = kValueTypes[r];
        const std::string name = utf8(row.name);
        SCOPED_TRACE(name);
        const KvRxValueType& type = row.value();
        EXPECT_EQ(&row.value(), &type) << "one object per type";
        EXPECT_EQ(utf8(type.name()), name);
        byName[name].push_back(&type);
        switch (row.kind) {
        case ValueTypeKind::kSelect:
            EXPECT_EQ(type.size(), sizeof(IfcActorSelect));
            EXPECT_TRUE(type.isSelect());
            EXPECT_NE(type.nonBlittable(), nullptr);
            EXPECT_EQ(type.defaultValue().toString(), KvString()) << "the unset select";
            break;
        case ValueTypeKind::kSelectPointer:
            EXPECT_EQ(name.back(), '*');
            // The value is only an address of 8 bytes, so unlike the select itself it needs no
            // nonBlittable() object.
            EXPECT_EQ(type.size(), 8u);
            EXPECT_EQ(type.nonBlittable(), nullptr);
            break;
        case ValueTypeKind::kArray:
            // rfind() with position 0 can match only at the start, which makes it a prefix test.
            EXPECT_EQ(name.rfind("KvArray<KvIfc4x2::", 0), 0u);
            EXPECT_EQ(type.size(), 8u);
            EXPECT_NE(type.nonBlittable(), nullptr);
            EXPECT_FALSE(type.isSelect());
            break;
        // Takes in sets and lists, by value and by pointer; both forms are 8 bytes and blittable,
        // so the same checks fit.
        default:
            EXPECT_TRUE(name.rfind("KvDAI::Set<KvIfc4x2::", 0) == 0 ||
                        name.rfind("KvDAI::List<KvIfc4x2::", 0) == 0);
            EXPECT_EQ(type.size(), 8u);
            EXPECT_EQ(type.nonBlittable(), nullptr);
        }
        EXPECT_EQ(type.enumeration(), nullptr);
    }
    int shared = 0;
    for (const auto& [name, types] : byName) {
        if (types.size() == 2) {
            ++shared;
            EXPECT_NE(types[0], types[1]) << name;
        }
    }
    EXPECT_EQ(shared, 16) << "a set or list and its pointer form: two objects, one name";
    // A lookup by name reaches one of the two objects, here the pointer form; Desc<> is the way to
    // name the other.
    EXPECT_EQ(kvrxFindClass(u"KvDAI::Set<KvIfc4x2::IfcUnit>"),
              &KvRxValueType::Desc<KvDAI::Set<IfcUnit>*>::value())
        << "the dictionary answers a shared name with the later entry";
    EXPECT_EQ(utf8(KvRxValueType::Desc<IfcUnit*>::value().name()), "KvIfc4x2::IfcUnit*");
    EXPECT_EQ(utf8(KvRxValueType::Desc<KvArray<IfcValue>>::value().name()),
              "KvArray<KvIfc4x2::IfcValue>");
}

TEST_F(JoineryValueTypes, SelectValuesConvertThroughTheirTypes) {
    KvRxObjectPtr schema = joineryModule()->getSchemaDef();
    KvSmartPtr<KvDAI::Model> model =
        KvDAI::Model::createObject(KvDAI::Schema::cast(schema.get()), KvDAI::kSdaiReadWrite);
    auto person = IfcPerson::createObject(model.get());
    auto wall = IfcWall::createObject(model.get());
    ASSERT_TRUE(person && wall);
    const KvRxValueType& actorType = KvRxValueType::Desc<IfcActorSelect>::value();

    KvRxValue actor;
    // IfcPerson is one of the alternatives of IfcActorSelect, so the object id alone is enough to
    // choose the member; the id of a wall matches none and is refused below.
    ASSERT_TRUE(KvRxValue(person->ownObjectId()).convertTo(actorType, actor));
    const auto* held = static_cast<const IfcActorSelect*>(actor.valuePtr());
    EXPECT_EQ(held->underlyingTypeName(), KvAnsiString("ifcperson"));
    EXPECT_EQ(actorType.memberTypeName(actor), KvAnsiString("ifcperson"));
    KvRxValue refused;
    EXPECT_FALSE(KvRxValue(wall->ownObjectId()).convertTo(actorType, refused))
        << "an instance of no alternative";
    EXPECT_FALSE(KvRxValue(2.5).convertTo(actorType, refused)) << "a number names no member";
    KvRxValue id;
    ASSERT_TRUE(actor.convertTo(KvRxValueType::Desc<KvDAIObjectId>::value(), id));
    EXPECT_EQ(*id.getPtr<KvDAIObjectId>(), person->ownObjectId());

    // A pointer to a select converts to a copy of it, chosen member included.
    IfcValue label;
    label.setIfcLabel(KvAnsiString("Wall A"));
    // Holds the address of label, as block does further down, so label has to outlive both.
    const KvRxValue pointer(&label);
    EXPECT_EQ(&pointer.type(), &KvRxValueType::Desc<IfcValue*>::value());
    KvRxValue copy;
    ASSERT_TRUE(pointer.convertTo(KvRxValueType::Desc<IfcValue>::value(), copy));
    const auto* copied = static_cast<const IfcValue*>(copy.valuePtr());
    EXPECT_EQ(copied->_d(), label._d());
    EXPECT_EQ(utf8(copy.toString()), "Wall A");
    // A select record of another select class goes into the member of the same name.
    const KvDAI::AttributeDataBlock block{&label};
    // The member is matched by its type name: ifclabel set in an IfcValue arrives as ifclabel in
    // an IfcSimpleValue.
    KvRxValue simple;
    ASSERT_TRUE(KvRxValue(KvRxValueType::Desc<KvDAI::AttributeDataBlock>::value(), &block)
                    .convertTo(KvRxValueType::Desc<IfcSimpleValue>::value(), simple));
    EXPECT_EQ(static_cast<const IfcSimpleValue*>(simple.valuePtr())->underlyingTypeName(),
              KvAnsiString("ifclabel"));

    // A set of selects read by pointer converts to the array of its members, sharing them.
    auto units = IfcUnitAssignment::createObject(model.get());
    const KvRxValue nilUnits(&units->Units());
    KvRxValue array;
    ASSERT_TRUE(nilUnits.convertTo(KvRxValueType::Desc<KvArray<IfcUnit>>::value(), array));
    EXPECT_TRUE(array.getPtr<KvArray<IfcUnit>>()->isEmpty()) << "a nil set gives an empty array";
    auto metre = IfcSIUnit::createObject(model.get());
    KvDAI::Set<IfcUnit>& set = units->Units();
    // Takes the set out of its nil state; instance() is used to reach the array only after that.
    set.createEmpty();
    IfcUnit unit;
    unit.setIfcNamedUnit(metre.get());
    set.instance<IfcUnit>()->m_array.append(unit);
    ASSERT_TRUE(KvRxValue(&set).convertTo(KvRxValueType::Desc<KvArray<IfcUnit>>::value(), array));
    const KvArray<IfcUnit>& members = *array.getPtr<KvArray<IfcUnit>>();
    ASSERT_EQ(members.size(), 1);
    // Equal addresses show that the conversion shares the set's buffer and does not copy the one
    // member.
    EXPECT_EQ(members.asArrayPtr(), set.instance<IfcUnit>()->getArray().asArrayPtr());
    const KvRxValue again(members);
    EXPECT_EQ(&again.type(), &KvRxValueType::Desc<KvArray<IfcUnit>>::value());
}

TEST_F(JoineryValueTypes, FirstRequestsOnManyThreadsBuildOneObject) {
    const auto firstCalls = [](auto request) {
        constexpr int kThreads = 8;
        // Holds each thread until all 8 have arrived, so that their requests overlap as much as
        // possible.
        std::latch start(kThreads);
        std::vector<std::future<const KvRxValueType*>> results;
        // std::launch::async is required: a deferred task would run only inside get(), one at a
        // time, and wait at the latch for arrivals that never come. The tasks use start and
        // request by reference, which stays valid because every result is collected before the
        // function returns.
        for (int i = 0; i < kThreads; ++i)
            results.push_back(std::async(std::launch::async, [&] {
                start.arrive_and_wait();
                return request();
            }));
        std::vector<const KvRxValueType*> types;
        for (auto& r : results)
            types.push_back(r.get());
        return types;
    };
    for (const auto* type : firstCalls([] {
             // Counting inside the thread matters: a type handed out before its tags were complete
             // would show fewer than 30 here, but look whole by the time the threads have ended.
             const KvRxValueType& t = KvRxValueType::Desc<IfcUnitEnum>::value();
             EXPECT_EQ(t.enumeration()->count(), 30u) << "no thread sees fewer tags";
             return &t;
         }))
        EXPECT_EQ(type, &KvRxValueType::Desc<IfcUnitEnum>::value());
    // The select, select pointer and array kinds have the same once-guard.
    for (const auto* type :
         firstCalls([] { return &KvRxValueType::Desc<KvArray<IfcValue>>::value(); }))
        EXPECT_EQ(type, &KvRxValueType::Desc<KvArray<IfcValue>>::value());
    for (const auto* type : firstCalls([] { return &KvRxValueType::Desc<IfcValue*>::value(); }))
        EXPECT_EQ(type, &KvRxValueType::Desc<IfcValue*>::value());
}

// Kept outside the test because recordRemoval() is a plain function and can capture nothing; each
// use clears it first.
std::vector<std::string> s_removed;
void recordRemoval(const KvString& key) {
    s_removed.push_back(key.toUtf8());
}

TEST_F(JoineryValueTypes, UnloadRemovesInTheFixedOrderAndALoadBuildsAfresh) {
    for (const ValueTypeRow& row : kValueTypes)
        row.value();
    KvSmartPtr<KvRxDictionary> dictionary = kvrxClassDictionary();
    EXPECT_TRUE(dictionary->has(u"KvIfc4x2::IfcWallTypeEnum"));
    s_removed.clear();
    KvRxClassTest::setDictionaryRemoveObserver(&recordRemoval);
    joineryModule()->uninitApp();
    KvRxClassTest::setDictionaryRemoveObserver(nullptr);
    // One key per row, so a name shared by two rows counts twice. The assertion also guards the
    // indexing below.
    ASSERT_EQ(s_removed.size(), 385u);
    for (int r = 0; r < kValueTypeCount; ++r)
        EXPECT_EQ(s_removed[size_t(r)], utf8(kValueTypes[r].name)) << r;
    EXPECT_EQ(s_removed.front(), "KvIfc4x2::IfcActionRequestTypeEnum");
    EXPECT_EQ(s_removed[216], "KvIfc4x2::IfcWorkScheduleTypeEnum");
    EXPECT_EQ(s_removed[217], "KvArray<KvIfc4x2::IfcActorSelect>");
    EXPECT_EQ(s_removed.back(), "KvIfc4x2::IfcWarpingStiffnessSelect");
    for (const ValueTypeRow& row : kValueTypes)
        EXPECT_FALSE(dictionary->has(row.name)) << utf8(row.name);

    // An unload with nothing built removes nothing.
    s_removed.clear();
    KvRxClassTest::setDictionaryRemoveObserver(&recordRemoval);
    joineryModule()->initApp();
    joineryModule()->uninitApp();
    KvRxClassTest::setDictionaryRemoveObserver(nullptr);
    EXPECT_TRUE(s_removed.empty());
    joineryModule()->initApp();

    // del() twice is harmless; the next request builds a new type with the same tags.
    const KvRxValueType& before = KvRxValueType::Desc<IfcCableCarrierSegmentTypeEnum>::value();
    // Kept as a string of its own because before, and its tags with it, must not be used once
    // del() has run.
    const KvString lastTag = before.enumeration()->getAt(5).name();
    KvRxValueType::Desc<IfcCableCarrierSegmentTypeEnum>::del();
    KvRxValueType::Desc<IfcCableCarrierSegmentTypeEnum>::del();
    // Compared by content only: a new object may happen to lie at the old address.
    const KvRxValueType& after = KvRxValueType::Desc<IfcCableCarrierSegmentTypeEnum>::value();
    EXPECT_EQ(after.enumeration()->count(), 6u);
    EXPECT_EQ(after.enumeration()->getAt(5).name(), lastTag);
    EXPECT_EQ(utf8(lastTag), "KvIfc4x2::kIfcCableCarrierSegmentTypeEnum_NOTDEFINED");
}

TEST_F(JoineryValueTypes, AFailingStepOfTheUnloadDoesNotStopTheOthers) {
    for (const ValueTypeRow& row : kValueTypes)
        row.value();
    KvRxClass* wall = IfcWall::desc();
    KvRxClassTest::setDeleteClassObserver([wall](const KvRxClass* cls) {
        if (cls == wall)
            throw KvError(u"refused for the test");
    });
    // The error still reaches the caller, but only after the remaining steps have run, as the
    // checks below show.
    EXPECT_THROW(joineryModule()->uninitApp(), KvError);
    KvRxClassTest::setDeleteClassObserver(nullptr);
    EXPECT_EQ(IfcWall::desc(), wall) << "only the failing class is left";
    // IfcWallStandardCase is below the failing class and IfcRoot above it; both are gone although
    // IfcWall stayed, so the failure spreads neither way.
    EXPECT_EQ(IfcWallStandardCase::desc(), nullptr);
    EXPECT_EQ(IfcRoot::desc(), nullptr);
    EXPECT_EQ(KvIfc4x2InstanceFactory::desc(), nullptr) << "the steps after it ran";
    for (const ValueTypeRow& row : kValueTypes)
        EXPECT_FALSE(kvrxClassDictionary()->has(row.name)) << utf8(row.name);
    // Removes the class that was left over, so that initApp() registers from the same state as
    // after a full unload.
    IfcWall::rxUninit();
    joineryModule()->initApp();
}

} // namespace
