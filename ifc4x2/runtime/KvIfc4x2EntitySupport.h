// Shared bodies of the per-class entity members: registration, interface query, creation, type
// identity and reference accessors. Each generated member is one call into these.
#pragma once

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvSmartPtr.h>
#include <Trestle/KvIfcEnums.h>
#include <sdai/KvDAIObjectId.h>

#include <bit>
#include <cstdint>

namespace KvDAI {
class ApplicationInstance;
class Entity;
class Model;
} // namespace KvDAI

namespace KvIfc4x2 {

namespace {
// Unset values of the member kinds; every generated unit holds its own copies.
const char kUnsetText[] = "\xFF";
const double kUnsetReal = std::bit_cast<double>(std::uint64_t(0x7FF0000000000001ull));
} // namespace

/// The own-class part of an entity's queryX: true with `answer` set when this level answers (a
/// null class gives null, the own class the instance with one more reference, an extension of
/// the own runtime class that extension); false when the base class's query must answer. An
/// unregistered class has no level of its own.
bool queryOwnClass(const KvRxObject* self, const KvRxClass* own, const KvRxClass* asked,
                   KvRxObject*& answer);

/// rxInit: KvError 313 when `slot` is set; otherwise registers the class under `name` with the
/// parent that `parentDesc` gives now and stores the new runtime class in `slot`.
void registerEntityClass(KvRxClass*& slot, const char16_t* name, KvRxClass* (*parentDesc)(),
                         KvPseudoConstructorType pseudoConstructor,
                         ClassRegistrationCallback callback);

/// rxUninit: clears the definition slot, then KvError 255 when `slot` is empty, else deletes the
/// runtime class and empties `slot`.
void unregisterEntityClass(KvRxClass*& slot, KvDAI::Entity*& definition);

/// The answer of the object's queryX for `desc` (one reference), null for a null object.
KvRxObject* castToClass(const KvRxObject* object, const KvRxClass* desc);

/// Static createObject: KvError 255 when `desc` is null; a new instance through the runtime
/// class (one reference), null when the class creates nothing; KvError_NotThatKindOfClass when
/// the new object is not of the class.
KvRxObject* createThroughClass(const KvRxClass* desc);

/// createObject(model): as createThroughClass after the registration, model and schema tests,
/// then appends the new instance to the model. Null, and nothing appended, when the model is
/// null, its schema is not the definition's, or nothing was created.
KvRxObject* createInModel(const KvRxClass* desc, const KvDAI::Entity* definition,
                          KvDAI::Model* model);

/// Reference accessor body: read guard at `location`, then the instance `id` designates as the
/// class `wanted` (one reference), null for the null id or nothing opened. An instance of a
/// class that is not registered under `wanted` is still accepted when its schema type is a kind
/// of `wantedType` (IfcCartesianPoint and IfcDirection, whose classes stand directly under the
/// host entity base); any other class throws KvError_NotThatKindOfClass.
KvRxObject* openReference(const KvDAI::ApplicationInstance* self, const KvDAIObjectId& id,
                          const KvRxClass* wanted, std::int32_t wantedType, const char* location);

/// The pointer of an accepted reference as the accessor's class. Every entity class lies at the
/// start of its instance and has the same virtual table layout, so the host-base classes
/// accepted above are reached through the declared class's pointer unchanged.
template <class T>
T* referenceAs(KvRxObject* object) {
    return reinterpret_cast<T*>(object);
}

/// pseudoConstructor: a new KvRxObjectImpl<T> with one reference (the allocation rule of the
/// platform: std::bad_alloc without memory and new-handler, null after one handler call).
template <class T>
KvRxObjectPtr constructEntity() {
    KvSmartPtr<T> object = KvRxObjectImpl<T>::createObject();
    return KvRxObjectPtr(object.detach(), kKvRxObjAttach);
}

} // namespace KvIfc4x2
