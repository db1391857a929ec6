// The dictionary fill: one loop per step over the generated tables, making for every row the
// calls that define it, with the row's literals.
#include "KvIfc4x2SchemaFiller.h"

#include "KvIfc4x2ClassTable.h"
#include "KvIfc4x2DictionaryTables.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <sdai/Dictionary.h>
#include <sdai/Entity.h>

#include <cassert>
#include <cstring>
#include <set>

namespace KvIfc4x2 {

namespace T = DictionaryTables;
using namespace KvDAI;

// fillEntities pairs row i of the dictionary table with row i of the class table, so unequal
// counts would read past the shorter one or leave some definition slots unfilled. Equal counts do
// not prove equal order; the name assert inside that loop checks the order.
static_assert(T::kEntityCount == kEntityClassCount, "one entity row per entity class");
// Select rows are matched to their slots by position alone, with no name check in the loop, so
// both tables must list the selects in the same order.
static_assert(T::kSelectCount == kSelectCount, "one select row per select class");

namespace {

// Null means no observer. The pointer is shared by every filler in the process and is not
// synchronized.
void (*s_stepObserver)(const char*) = nullptr;

// Each step calls this before it touches a dictionary, so an observer that throws leaves that step
// undone while the entries of earlier steps stay in place.
void startStep(const char* step) {
    if (s_stepObserver)
        s_stepObserver(step);
}

/// A dictionary key: the lower-case name as UTF-8 text.
KvString key(const char* lowerName) {
    return KvString(lowerName, CP_UTF8_46);
}

/// A new reference to `object` through a cast that tests its runtime class.
template <class T, class U>
KvSmartPtr<T> tested(const KvSmartPtr<U>& object) {
    return KvSmartPtr<T>(static_cast<const KvRxObject*>(object.get()));
}

// This bound is created through its runtime class, so the class must be registered first; a null
// descriptor raises eNotInitializedYet. The new object is tested twice, as
// PopulationDependentBound and then as Bound.
KvSmartPtr<Bound> populationDependentBound() {
    KvRxClass* cls = PopulationDependentBound::desc();
    if (!cls)
        throw KvError(eNotInitializedYet);
    KvRxObjectPtr made = cls->create();
    return tested<Bound>(KvSmartPtr<PopulationDependentBound>(made));
}

} // namespace

void SchemaFillerTest::setStepObserver(void (*observer)(const char*)) {
    s_stepObserver = observer;
}

// The steps never look up each other's definitions. A reference that may cross steps is stored as
// a name in one of the member maps, so a type can refer to one that a later step defines. The one
// lookup made while filling is an entity's supertype, inside fillEntities.
void KvIfc4x2SchemaFiller::fillSchema() {
    m_schemaName = KvAnsiString("IFC4X2");
    fillStringTypes();
    fillSimpleTypes();
    fillEnumerationTypes();
    fillEntities();
    fillSelectTypes();
    fillAggregationTypes();
}

void KvIfc4x2SchemaFiller::fillStringTypes() {
    startStep("fillStringTypes");
    for (const T::StringTypeRow& row : T::kStringTypes) {
        // A string type depends on no other definition, so its type code and underlying type are
        // complete here and no name is recorded for later.
        KvSmartPtr<KvStringType> string = KvStringType::createObject(row.fixed, row.width);
        KvSmartPtr<KvSimpleType> simple = tested<KvSimpleType>(string);
        KvSmartPtr<UnderlyingType> underlying = UnderlyingType::createObject(simple.get());
        KvSharedPtr<KvTypeCode> code = simple->typeCode();
        KvSmartPtr<DefinedType> defined =
            DefinedType::createObject(m_schema.get(), KvAnsiString(row.name), code, underlying);
        m_anonymousTypeDictionary->putAt(key(row.key), defined.get());
    }
}

void KvIfc4x2SchemaFiller::fillSimpleTypes() {
    startStep("fillSimpleTypes");
    for (const T::SimpleTypeRow& row : T::kSimpleTypes) {
        // Created with an empty type code and no underlying type; the name recorded below is what
        // lets both be found once all types exist.
        KvSmartPtr<DefinedType> defined = DefinedType::createObject(
            m_schema.get(), KvAnsiString(row.name), KvSharedPtr<KvTypeCode>(), nullptr);
        m_namedTypeDictionary->putAt(key(row.key), defined.get());
        m_underlyingNames[defined.get()] = row.underlying;
    }
}

void KvIfc4x2SchemaFiller::fillEnumerationTypes() {
    startStep("fillEnumerationTypes");
    EnumerationType::ItemList items;
    KvSmartPtr<EnumerationType> enumeration;
    KvSmartPtr<ConstructedType> constructed;
    KvSmartPtr<UnderlyingType> underlying;
    KvSmartPtr<DefinedType> defined;
    for (const T::EnumerationRow& row : T::kEnumerations) {
        // All enumerations share one flat item array. A row with firstItem 10 and itemCount 3
        // takes items 10, 11 and 12, and an item's position in the list follows that order.
        for (int i = 0; i < row.itemCount; ++i)
            items.push_back(KvAnsiString(T::kEnumerationItems[row.firstItem + i]));
        enumeration = EnumerationType::createObject(row.key, items);
        constructed = ConstructedType::createObject(enumeration.get());
        underlying = UnderlyingType::createObject(constructed.get());
        defined = DefinedType::createObject(m_schema.get(), KvAnsiString(row.name),
                                            enumeration->typeCode(), underlying);
        m_namedTypeDictionary->putAt(key(row.key), defined.get());
        // The list outlives the row, so without this the next enumeration would also receive the
        // items of the ones before it.
        items.clear();
    }
}

void KvIfc4x2SchemaFiller::fillEntities() {
    startStep("fillEntities");
    // A fresh dictionary replaces any earlier one, so supertype lookups below see only entities of
    // this run.
    m_entityDictionary = kvrxCreateRxDictionary();
    KvSmartPtr<DerivedAttribute> derived;
    DerivedDomainRecord derivedRecord;
    KvSmartPtr<ExplicitAttribute> explicitAttribute;
    KvSmartPtr<InverseAttribute> inverse;
    std::pair<KvAnsiString, KvAnsiString> inverseRecord;
    for (int i = 0; i < T::kEntityCount; ++i) {
        const T::EntityRow& row = T::kEntities[i];
        // Catches two tables of equal length but different order, which would put a definition
        // into another class's slot. It is active only in builds that keep asserts.
        assert(std::strcmp(kEntityClasses[i].name, row.name) == 0);
        KvRxObjectPtr supertype;
        // The lookup goes to the dictionary being filled, so a supertype's row must come before
        // the rows of its subtypes. A null key marks an entity without a supertype.
        if (row.supertypeKey)
            supertype = m_entityDictionary->getAt(KvString(row.supertypeKey));
        KvSmartPtr<Entity> entity = Entity::createObject(
            m_schema.get(), row.name, row.instantiable, *kEntityClasses[i].definitionSlot,
            static_cast<const Entity*>(supertype.get()));
        supertype = nullptr;
        for (int d = row.firstDerived; d < row.firstDerived + row.derivedCount; ++d) {
            const T::DerivedRow& attr = T::kDerived[d];
            // The domain and the redeclared attribute are passed as null and kept by name instead.
            // The record is reused between attributes, which works because all three fields are
            // assigned each time.
            derived = DerivedAttribute::createObject(attr.name, entity.get(), nullptr, nullptr);
            derivedRecord.domain = attr.domain;
            derivedRecord.redeclaredEntity = attr.redeclaredEntity;
            derivedRecord.redeclares = attr.redeclares;
            m_derivedDomains[derived.get()] = derivedRecord;
        }
        for (int e = row.firstExplicit; e < row.firstExplicit + row.explicitCount; ++e) {
            const T::ExplicitRow& attr = T::kExplicit[e];
            explicitAttribute =
                ExplicitAttribute::createObject(attr.name, entity.get(), nullptr, attr.optional);
            m_explicitDomains[explicitAttribute.get()] = attr.domain;
        }
        for (int n = row.firstInverse; n < row.firstInverse + row.inverseCount; ++n) {
            const T::InverseRow& attr = T::kInverse[n];
            inverse = InverseAttribute::createObject(attr.name, entity.get(), nullptr, nullptr,
                                                     attr.min, attr.max, false);
            inverseRecord.first = attr.entity;
            inverseRecord.second = attr.attribute;
            m_inverseTargets[inverse.get()] = inverseRecord;
        }
        // Entered last, so an entity that a later subtype row finds here already has its own
        // attributes.
        m_entityDictionary->putAt(key(row.key), entity.get(), nullptr);
    }
}

void KvIfc4x2SchemaFiller::fillSelectTypes() {
    startStep("fillSelectTypes");
    // Every select starts with this empty member set; its alternatives are recorded by name in
    // m_selectMembers.
    const std::set<const NamedType*> noMembers;
    KvAny parameter;
    KvSharedPtr<KvTypeCode> code;
    KvArray<KvAnsiString> members;
    KvSmartPtr<SelectType> select;
    KvSmartPtr<ConstructedType> constructed;
    KvSmartPtr<UnderlyingType> underlying;
    KvSmartPtr<DefinedType> defined;
    for (int s = 0; s < T::kSelectCount; ++s) {
        const T::SelectRow& row = T::kSelects[s];
        // The code gets two parameters in a fixed order: the select's key, then the object-id type
        // code.
        code = KvTypeCode::create(KvTypeCode::kTCSelect);
        parameter << row.key;
        code->addParameter(parameter);
        parameter << KvTypeCode::kTCObjectId;
        code->addParameter(parameter);
        members.reserve(row.memberCount);
        for (int m = 0; m < row.memberCount; ++m)
            members.append(KvAnsiString(T::kSelectMembers[row.firstMember + m]));
        select = SelectType::createObject(code, noMembers);
        constructed = ConstructedType::createObject(select.get());
        underlying = UnderlyingType::createObject(constructed.get());
        defined =
            DefinedType::createObject(m_schema.get(), KvAnsiString(row.name), code, underlying);
        // The class slot set next is a plain pointer that holds no reference, so it is valid only
        // while something else keeps the type alive.
        m_namedTypeDictionary->putAt(key(row.key), defined.get());
        *kSelectTypeSlots[s] = defined.get();
        m_selectMembers[select.get()] = members;
        members.clear();
    }
}

void KvIfc4x2SchemaFiller::fillAggregationTypes() {
    startStep("fillAggregationTypes");
    KvSmartPtr<Bound> lower, upper;
    KvSmartPtr<AggregationType> aggregation;
    KvSharedPtr<KvTypeCode> code;
    KvSmartPtr<UnderlyingType> underlying;
    KvSmartPtr<DefinedType> defined;
    for (const T::AggregationRow& row : T::kAggregations) {
        lower = tested<Bound>(IntegerBound::createObject(row.lower));
        switch (row.upperKind) {
        case T::UpperBound::kInteger:
            upper = tested<Bound>(IntegerBound::createObject(row.upper));
            break;
        case T::UpperBound::kPopulationDependent:
            upper = populationDependentBound();
            break;
        // The reset matters because upper lives across rows: without it an unbounded aggregate
        // would take over the previous row's limit.
        case T::UpperBound::kUnbounded:
            upper = nullptr;
            break;
        }
        // A new kind needs its own case here, since aggregation otherwise still holds the previous
        // row's type. The element type is passed as null in each case and recorded by name at the
        // end of the row.
        switch (row.kind) {
        case T::AggregationKind::kList:
            aggregation =
                tested<AggregationType>(ListType::createObject(nullptr, lower, upper, false));
            break;
        case T::AggregationKind::kSet:
            aggregation = tested<AggregationType>(SetType::createObject(nullptr, lower, upper));
            break;
        case T::AggregationKind::kArray:
            aggregation = tested<AggregationType>(
                ArrayType::createObject(nullptr, lower, upper, false, false));
            break;
        }
        code = aggregation->typeCode();
        underlying = UnderlyingType::createObject(aggregation.get());
        defined =
            DefinedType::createObject(m_schema.get(), KvAnsiString(row.name), code, underlying);
        (row.named ? m_namedTypeDictionary : m_anonymousTypeDictionary)
            ->putAt(key(row.key), defined.get());
        m_elementNames[aggregation.get()] = row.element;
    }
}

// Only the pointers are reset, over the same two tables that fillEntities and fillSelectTypes
// write through. Both are walked whole, so this also works after a fill that stopped partway:
// slots never set just become null again.
void clearSchemaStatics() {
    for (const EntityClassRow& row : kEntityClasses)
        *row.definitionSlot = nullptr;
    for (const KvDAI::NamedType** slot : kSelectTypeSlots)
        *slot = nullptr;
}

} // namespace KvIfc4x2
