// KvIfc4x2InstanceFactory: creates IFC4X2 entity instances by lower-case name or definition.
#pragma once

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvSmartPtr.h>
#include <Joinery/JoineryExport.h>
#include <sdai/InstanceFactory.h>

/// The schema module's instance factory. It keeps no state; its runtime class is registered
/// while the module is started.
class JOINERY_EXPORT KvIfc4x2InstanceFactory : public KvDAI::InstanceFactory {
public:
    KvIfc4x2InstanceFactory() = default;
    ~KvIfc4x2InstanceFactory() override;

    /// The runtime class "KvIfc4x2InstanceFactory" (null while not registered).
    static KvRxClass* g_pDesc;
    static KvRxClass* desc();
    /// KvError 313 when registered; registers under KvDAI::InstanceFactory's class.
    static void rxInit();
    static void rxInit(ClassRegistrationCallback callback);
    /// KvError 255 when not registered.
    static void rxUninit();
    static KvRxObjectPtr pseudoConstructor();
    /// A new factory through the runtime class; KvError 255 while not registered.
    static KvSmartPtr<KvIfc4x2InstanceFactory> createObject();
    static KvSmartPtr<KvIfc4x2InstanceFactory> cast(const KvRxObject* pObject);

    KvRxObject* queryX(const KvRxClass* pClass) const override;
    KvRxClass* isA() const override;

    /// The entity of the definition's name (compared in lower case).
    KvSmartPtr<KvDAI::ApplicationInstance>
    createEntityInstance(const KvDAI::Entity* entity) override;
    /// A new instance of the entity whose lower-case name is `name` exactly; null for any other
    /// text (mixed case, unknown or abstract names).
    KvSmartPtr<KvDAI::ApplicationInstance> createEntityInstance(const char* name) override;
    /// The maker of the entity whose lower-case name is `name` (as createEntityInstance takes
    /// it); none for other names, nor in a class derived from this one.
    KvDAI::EntityMaker entityMaker(const char* name) override;
};
