// The decomposition and containment collection properties: their factories, value iterators
// and counts. Both levels are read by name through the SDAI layer.
#include "KvIfc4x2CollectionProperties.h"

#include "KvIfc4x2PropertySupport.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxAttributes.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <Trestle/KvIfcRxDisplayAsAttribute.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/KvDAIObjectIdIterator.h>
#include <sdai/KvDAIRxHierarchyLevelAttribute.h>
#include <sdai/ValueTypes.h>

namespace KvIfc4x2 {

namespace {

/// The names one collection passes: the property, the inverse read on the object, the related
/// set read on each relationship, and the guard texts of the description and hierarchy steps.
struct CollectionNames {
    const char16_t* property;
    const char* inverse;
    const char* related;
    const char16_t* description;
    const char* hierarchy;
};

const CollectionNames kDecomposition = {u"IsDecomposedBy", "IsDecomposedBy", "RelatedObjects",
                                        u"Contains elements", "Object Definition"};
const CollectionNames kContainment = {u"ContainsElements", "ContainsElements", "RelatedElements",
                                      u"Decomposed by elements", "Spatial Structure "};

/// The value as an id array: the array itself, or what a conversion either way makes of it.
bool takeIds(const KvRxValue& value, KvArray<KvDAIObjectId>& ids) {
    const KvRxValueType& target = KvRxValueType::Desc<KvArray<KvDAIObjectId>>::value();
    if (const auto* held = value.getPtr<KvArray<KvDAIObjectId>>()) {
        ids = *held;
        return true;
    }
    KvRxValue converted;
    if (!value.convertTo(target, converted))
        return false;
    const auto* held = converted.getPtr<KvArray<KvDAIObjectId>>();
    if (!held)
        return false;
    ids = *held;
    return true;
}

KvSmartPtr<KvDAI::ApplicationInstance> applicationInstance(const KvRxObject* object) {
    if (!object)
        return KvSmartPtr<KvDAI::ApplicationInstance>();
    return KvSmartPtr<KvDAI::ApplicationInstance>(
        static_cast<KvDAI::ApplicationInstance*>(
            object->queryX(KvDAI::ApplicationInstance::desc())),
        kKvRxObjAttach);
}

/// Calls `each` with the related ids of every relationship the instance's inverse set lists,
/// in stored order (relationships that do not open are skipped). False when the inverse set
/// does not read as ids.
template <class F>
bool walkRelated(const KvDAI::ApplicationInstance& instance, const CollectionNames& names,
                 F&& each) {
    KvArray<KvDAIObjectId> relationships;
    if (!takeIds(instance.getAttrCaseInsensitive(names.inverse), relationships))
        return false;
    for (int32_t i = 0; i < relationships.length(); ++i) {
        KvSmartPtr<KvDAI::ApplicationInstance> relationship =
            relationships[i].openObject(KvDAI::OpenMode(0), false);
        if (!relationship)
            continue;
        KvArray<KvDAIObjectId> related;
        if (takeIds(relationship->getAttrCaseInsensitive(names.related), related))
            each(related);
    }
    return true;
}

KvSmartPtr<KvRxValueIterator> iterate(const KvRxObject* object, const CollectionNames& names) {
    KvSmartPtr<KvDAI::ApplicationInstance> instance = applicationInstance(object);
    if (!instance)
        return KvSmartPtr<KvRxValueIterator>();
    KvArray<KvDAIObjectId> collected;
    if (!walkRelated(*instance, names,
                     [&](const KvArray<KvDAIObjectId>& related) { collected.append(related); }))
        return KvSmartPtr<KvRxValueIterator>();
    if (collected.length() == 0)
        return KvSmartPtr<KvRxValueIterator>();
    // The allocation loop: an iterator or std::bad_alloc, never "nothing" on a full heap.
    KvSmartPtr<KvDAIObjectIdIterator> made = KvRxObjectImpl<KvDAIObjectIdIterator>::newObject();
    KvSmartPtr<KvRxValueIterator> result(
        static_cast<KvRxValueIterator*>(made->queryX(KvRxValueIterator::desc())), kKvRxObjAttach);
    if (!result)
        throw KvError_NotThatKindOfClass(made->isA(), KvRxValueIterator::desc());
    made->init(collected);
    return result;
}

KvResult count(const KvRxObject* object, int& count, const CollectionNames& names) {
    KvSmartPtr<KvDAI::ApplicationInstance> instance = applicationInstance(object);
    if (!instance)
        return eNotApplicable;
    count = 0;
    if (!walkRelated(*instance, names,
                     [&](const KvArray<KvDAIObjectId>& related) { count += related.length(); }))
        return KvResult(478);
    return eOk;
}

KvSmartPtr<KvRxMember> create(KvRxObject* (*make)(), const KvRxObject* owner,
                              const CollectionNames& names) {
    KvSmartPtr<KvRxObject> made(make(), kKvRxObjAttach);
    KvSmartPtr<KvRxMember> member(static_cast<KvRxMember*>(made->queryX(KvRxMember::desc())),
                                  kKvRxObjAttach);
    if (!member)
        throw KvError_NotThatKindOfClass(made->isA(), KvRxMember::desc());
    made = nullptr;
    member->init(KvString(names.property), &KvRxValueType::Desc<KvArray<KvDAIObjectId>>::value(),
                 owner);
    member->attributes().add(KvIfcRxDisplayAsAttribute::createObject(false, true).get());
    if (names.description[0])
        member->attributes().add(
            KvRxDescriptionAttribute::createObject(KvString(names.description), 0, 0).get());
    if (names.hierarchy[0]) {
        KvRxClass* hierarchy = KvDAIRxHierarchyLevelAttribute::desc();
        if (!hierarchy)
            throw KvError(eNotInitializedYet);
        KvRxObjectPtr created = hierarchy->create();
        // A class that makes nothing gives the member no hierarchy attribute.
        if (created) {
            KvRxObjectPtr attribute(created->queryX(hierarchy), kKvRxObjAttach);
            if (!attribute)
                throw KvError_NotThatKindOfClass(created->isA(), hierarchy);
            created = nullptr;
            member->attributes().add(static_cast<KvRxAttribute*>(attribute.get()));
        }
    }
    return member;
}

} // namespace

KvSmartPtr<KvRxMember>
IfcObjectDefinitionIsDecomposedByProperty::createObject(const KvRxObject* owner) {
    return create(&newProperty<IfcObjectDefinitionIsDecomposedByProperty>, owner, kDecomposition);
}
KvSmartPtr<KvRxValueIterator>
IfcObjectDefinitionIsDecomposedByProperty::subIterateValues(const KvRxObject* object) const {
    return iterate(object, kDecomposition);
}
KvResult IfcObjectDefinitionIsDecomposedByProperty::subCountValues(const KvRxObject* object,
                                                                   int& n) const {
    return count(object, n, kDecomposition);
}

KvSmartPtr<KvRxMember>
IfcSpatialElementContainsElementsProperty::createObject(const KvRxObject* owner) {
    return create(&newProperty<IfcSpatialElementContainsElementsProperty>, owner, kContainment);
}
KvSmartPtr<KvRxValueIterator>
IfcSpatialElementContainsElementsProperty::subIterateValues(const KvRxObject* object) const {
    return iterate(object, kContainment);
}
KvResult IfcSpatialElementContainsElementsProperty::subCountValues(const KvRxObject* object,
                                                                   int& n) const {
    return count(object, n, kContainment);
}

} // namespace KvIfc4x2
