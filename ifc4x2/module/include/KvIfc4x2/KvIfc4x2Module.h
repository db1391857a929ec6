// KvIfc4x2Module: the module class of the IFC4X2 schema module Joinery.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <Joinery/JoineryExport.h>
#include <sdai/KvExpSchemaModule.h>

namespace KvIfc4x2 {

/// Attaches the module to the IFC host library, registers the factory and entity classes, and
/// serves the schema dictionary and the instance factory. The concrete object is
/// KvRxWin32Module<KvIfc4x2Module>, made by kvrxCreateModuleObject.
class JOINERY_EXPORT KvIfc4x2Module : public KvExpSchemaModule {
public:
    KvIfc4x2Module() = default;
    ~KvIfc4x2Module() override;

    /// Loads the host ("Trestle.dll"), registers the factory class and the 816 entity classes,
    /// loads "Quillon" and registers the member builders when the host asks for runtime
    /// properties, and hands the module to the host. A failure undoes the registrations made,
    /// so the module can start again.
    void initApp() override;
    /// Removes property members and value types, empties both caches, unregisters the entity
    /// classes (subtypes first) and then the factory class.
    void uninitApp() override;

    const KvAnsiString& hostModuleName() const override;
    const KvAnsiString& schemaName() const override;
    /// The schema dictionary, built and filled on the first call and kept; only a completely
    /// filled schema is kept.
    KvRxObjectPtr getSchemaDef() override;
    /// The instance factory, created on the first call and kept.
    KvRxObjectPtr getInstanceFactory() override;
};

} // namespace KvIfc4x2
