// The two collection properties: the parts of an object definition's decomposition and the
// elements a spatial element contains, gathered over all of the object's relationships.
#pragma once

#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvSmartPtr.h>

namespace KvIfc4x2 {

/// IsDecomposedBy of IfcObjectDefinition: the RelatedObjects of every IfcRelAggregates.
struct IfcObjectDefinitionIsDecomposedByProperty : KvRxCollectionProperty {
    static KvSmartPtr<KvRxMember> createObject(const KvRxObject* owner);
    KvSmartPtr<KvRxValueIterator> subIterateValues(const KvRxObject* object) const override;
    KvResult subCountValues(const KvRxObject* object, int& count) const override;
};

/// ContainsElements of IfcSpatialElement: the RelatedElements of every
/// IfcRelContainedInSpatialStructure.
struct IfcSpatialElementContainsElementsProperty : KvRxCollectionProperty {
    static KvSmartPtr<KvRxMember> createObject(const KvRxObject* owner);
    KvSmartPtr<KvRxValueIterator> subIterateValues(const KvRxObject* object) const override;
    KvResult subCountValues(const KvRxObject* object, int& count) const override;
};

} // namespace KvIfc4x2
