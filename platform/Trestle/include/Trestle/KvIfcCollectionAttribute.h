// KvIfcCollectionAttribute: the display attribute of collection properties.
#pragma once

#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <Trestle/TrestleExport.h>

namespace KvIfc {

/// Marks a runtime property whose value is a collection of instances, so that a property
/// browser shows it as a list it can expand. Carries no data.
class TRESTLE_EXPORT KvIfcCollectionAttribute : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvIfcCollectionAttribute)
public:
    ~KvIfcCollectionAttribute() override;
    /// A new attribute object with one reference.
    static KvSmartPtr<KvIfcCollectionAttribute> createObject();
};

} // namespace KvIfc
