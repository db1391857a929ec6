// KvRxPropDesc: one named property of a dispatch dictionary, with its get and set.
#pragma once

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

namespace PointCloud2Orrery {

/// A property descriptor: its name, and get and set on the object that holds the value.
class KvRxPropDesc : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvRxPropDesc)
public:
    virtual const KvString& name() const = 0;
    /// A new value object holding the property of `object`.
    virtual KvRxObjectPtr prop_get(const void* object) const = 0;
    /// Sets the property of `object` from a value object.
    virtual void prop_put(void* object, KvRxObject* value) const = 0;
};

} // namespace PointCloud2Orrery
