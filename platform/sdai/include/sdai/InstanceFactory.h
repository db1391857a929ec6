// InstanceFactory: the base of a schema module's instance factory.
#pragma once

#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/sdaiExport.h>

namespace KvDAI {

class ApplicationInstance;
class Entity;

/// Makes instances of one entity without its name looked up each time: `make(context)` gives
/// what the factory's createEntityInstance gives for the name the maker was asked for. Empty
/// (make null) when the factory has no maker for the name.
struct EntityMaker {
    KvSmartPtr<ApplicationInstance> (*make)(const void* context) = nullptr;
    const void* context = nullptr;
    explicit operator bool() const { return make != nullptr; }
};

/// Creates entity instances by definition or by lower-case name. Slots after KvRxObject's:
/// createEntityInstance(const Entity*), createEntityInstance(const char*), entityMaker. The
/// base creates nothing (empty results) and has no makers.
class SDAI_EXPORT InstanceFactory : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(InstanceFactory)
public:
    ~InstanceFactory() override;
    virtual KvSmartPtr<ApplicationInstance> createEntityInstance(const Entity* entity);
    virtual KvSmartPtr<ApplicationInstance> createEntityInstance(const char* name);
    /// The maker of the entity of that lower-case name, valid as long as the factory; empty
    /// when there is none (the caller then asks createEntityInstance each time).
    virtual EntityMaker entityMaker(const char* name);
};

} // namespace KvDAI
