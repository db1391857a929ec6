// Shared bodies of the per-class entity members.
#include "KvIfc4x2EntitySupport.h"

#include "KvIfc4x2SchemaIndex.h"

#include <BK_Root/KvError.h>
#include <Trestle/KvIfcEntity.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Entity.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

namespace KvIfc4x2 {

// Entity classes share these bodies for their life cycle: registration fills a class slot,
// creation and casts work through the class it holds, and unregistration empties it. Object
// pointers returned raw, or through `answer`, carry one reference that the receiver must release
// or attach. A failed cast comes back as null or as an exception, depending on the function.
bool queryOwnClass(const KvRxObject* self, const KvRxClass* own, const KvRxClass* asked,
                   KvRxObject*& answer) {
    answer = nullptr;
    if (!asked)
        return true;
    if (!own)
        return false;
    // Only the exact class matches here. A supertype that is no extension of `own` ends in false,
    // so the caller's base class query has to follow.
    if (asked == own) {
        KvRxObject* me = const_cast<KvRxObject*>(self);
        me->addRef();
        answer = me;
        return true;
    }
    KvRxObjectPtr extension = own->getX(asked);
    if (extension) {
        answer = extension.detach();
        return true;
    }
    return false;
}

void registerEntityClass(KvRxClass*& slot, const char16_t* name, KvRxClass* (*parentDesc)(),
                         KvPseudoConstructorType pseudoConstructor,
                         ClassRegistrationCallback callback) {
    if (slot)
        throw KvError(eAlreadyRegistered);
    const KvString className(name);
    // The parent is looked up at this moment, so supertypes have to be registered before their
    // subtypes.
    KvRxClass* parent = parentDesc();
    slot = newKvRxClass(className, parent, pseudoConstructor, 0, 0, 0, KvString::kEmpty,
                        KvString::kEmpty, callback, 0, nullptr, nullptr);
}

void unregisterEntityClass(KvRxClass*& slot, KvDAI::Entity*& definition) {
    KvRxClass* registered = slot;
    // Cleared ahead of the test, so the definition slot is empty even when the call throws.
    definition = nullptr;
    if (!registered)
        throw KvError(eNotInitializedYet);
    deleteKvRxClass(registered);
    // Reached only once the deletion has returned; if that throws, the slot still names the class.
    slot = nullptr;
}

KvRxObject* castToClass(const KvRxObject* object, const KvRxClass* desc) {
    return object ? object->queryX(desc) : nullptr;
}

KvRxObject* createThroughClass(const KvRxClass* desc) {
    if (!desc)
        throw KvError(eNotInitializedYet);
    KvRxObjectPtr created = desc->create();
    if (!created)
        return nullptr;
    // The query adds a reference for the caller while `created` gives back its own on return,
    // leaving exactly one. On the throw below, `created` releases the object that was refused.
    KvRxObject* answer = created->queryX(desc);
    if (!answer)
        throw KvError_NotThatKindOfClass(created->isA(), desc);
    return answer;
}

KvRxObject* createInModel(const KvRxClass* desc, const KvDAI::Entity* definition,
                          KvDAI::Model* model) {
    if (!desc)
        throw KvError(eNotInitializedYet);
    if (!model)
        return nullptr;
    const KvDAI::Schema* modelSchema = model->underlyingSchema().get();
    // A definition that is not set yet (the dictionary not built) or that belongs to no schema
    // does not restrict the model.
    if (definition && definition->m_schema && definition->m_schema != modelSchema)
        return nullptr;
    // Takes over the single reference from creation, so an exception while appending releases it.
    KvRxObjectPtr instance(createThroughClass(desc), kKvRxObjAttach);
    if (!instance)
        return nullptr; // nothing was made, so nothing is appended
    // Built without the attach flag, this pointer holds a separate reference, and `instance` can
    // still detach its own for the caller.
    KvSmartPtr<KvDAI::ApplicationInstance> asInstance(instance.get());
    model->appendEntityInstance(asInstance);
    return instance.detach();
}

KvRxObject* openReference(const KvDAI::ApplicationInstance* self, const KvDAIObjectId& id,
                          const KvRxClass* wanted, std::int32_t wantedType, const char* location) {
    // The guard comes before the null test, so reading an unset reference is checked as well.
    self->assertReadEnabled(location);
    if (id.isNull())
        return nullptr;
    KvSmartPtr<KvDAI::ApplicationInstance> opened = id.openObject(KvDAI::kForRead, false);
    if (!opened)
        return nullptr;
    if (KvRxObject* answer = opened->queryX(wanted))
        return answer;
    // Second chance for an instance that does not answer to `wanted`: it is seen as the host
    // entity and judged by schema type. The pointer returned is then the host entity's, which
    // referenceAs reinterprets as the declared class.
    KvRxObjectPtr entity(opened->queryX(KvIfc::KvIfcEntity::desc()), kKvRxObjAttach);
    if (entity && static_cast<KvIfc::KvIfcEntity*>(entity.get())
                      ->isKindOf(KvIfc::KvIfcEntityType(wantedType)))
        return entity.detach();
    throw KvError_NotThatKindOfClass(opened->isA(), wanted);
}

} // namespace KvIfc4x2
