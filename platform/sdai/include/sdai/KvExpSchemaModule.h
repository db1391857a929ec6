// KvExpSchemaModule: the base of a loadable schema module.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/sdaiExport.h>

/// A module that serves one schema. Slots after KvRxModule's: hostModuleName, schemaName,
/// getSchemaDef, getInstanceFactory. It declares no runtime class of its own.
class SDAI_EXPORT KvExpSchemaModule : public KvRxModule {
public:
    ~KvExpSchemaModule() override;
    /// File name of the host library the module attaches to ("Trestle.dll").
    virtual const KvAnsiString& hostModuleName() const = 0;
    /// The schema's name ("IFC4X2").
    virtual const KvAnsiString& schemaName() const = 0;
    /// The schema dictionary (a KvDAI::Schema) with a reference for the caller.
    virtual KvRxObjectPtr getSchemaDef() = 0;
    /// The instance factory (a KvDAI::InstanceFactory) with a reference for the caller.
    virtual KvRxObjectPtr getInstanceFactory() = 0;
};
