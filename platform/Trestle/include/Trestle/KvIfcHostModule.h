// KvIfcHostModule: the module object of the IFC host library.
#pragma once

#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvSmartPtr.h>
#include <Trestle/TrestleExport.h>

class KvExpSchemaModule;

namespace KvIfc {

/// The host's module object. Slots after KvRxModule's: the schema hand-over, the
/// runtime-properties query.
class TRESTLE_EXPORT KvIfcHostModule : public KvRxModule {
    KV_RX_DECLARE_MEMBERS(KvIfcHostModule)
public:
    /// A schema module hands itself over once its classes are registered. The host keeps the
    /// pointer (no reference: module objects are not counted) until its uninitApp, or until a
    /// null hand-over.
    virtual void setSchemaModule(KvExpSchemaModule* schemaModule) = 0;
    /// Whether the host wants the schema's runtime properties.
    virtual bool runtimePropertiesRequested() const = 0;
};

/// The schema module handed over last (null before any hand-over or after the host's uninitApp).
TRESTLE_EXPORT KvExpSchemaModule* hostSchemaModule();
/// The answer of runtimePropertiesRequested (true unless changed; a test control).
TRESTLE_EXPORT void setRuntimePropertiesRequested(bool requested);
/// Number of hand-overs since the host was loaded (a test aid).
TRESTLE_EXPORT int32_t schemaHandOverCount();

} // namespace KvIfc
