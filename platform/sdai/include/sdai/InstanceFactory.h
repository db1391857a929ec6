// InstanceFactory: the base of a schema module's instance factory.
#pragma once

#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/sdaiExport.h>

namespace KvDAI {

class ApplicationInstance;
class Entity;

/// Creates entity instances by definition or by lower-case name. Slots after KvRxObject's:
/// createEntityInstance(const Entity*), createEntityInstance(const char*). The base creates
/// nothing (empty results).
class SDAI_EXPORT InstanceFactory : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(InstanceFactory)
public:
    ~InstanceFactory() override;
    virtual KvSmartPtr<ApplicationInstance> createEntityInstance(const Entity* entity);
    virtual KvSmartPtr<ApplicationInstance> createEntityInstance(const char* name);
};

} // namespace KvDAI
