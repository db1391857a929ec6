// The SDAI instance base: access guards, dynamic attributes and the late-bound chain ends.
#include <sdai/ApplicationInstance.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxClass.h>
#include <sdai/Aggr.h>
#include <sdai/DaiException.h>
#include <sdai/Entity.h>
#include <sdai/Model.h>
#include <sdai/ValueTypes.h>

namespace KvDAI {

// Gives SDAI instances their run-time behaviour: type queries by entity, guards tied to the access
// mode of the owning model, and inverse attributes kept in a block of memory per object. The block
// is laid out on first use from the keys of the entity type. After that an attribute lies at the
// block's start plus its key's position, as one object id or a set of ids. Copying and comparing
// ask an early-bound override first and fall back to the late-bound one.
KV_RX_DEFINE_MEMBERS(ApplicationInstance, KvDAIObjectSDAI, u"KvDAI::ApplicationInstance")

ApplicationInstance::ApplicationInstance() = default;
ApplicationInstance::~ApplicationInstance() = default;

// In this base the early step returns false and the late step throws eNotApplicable, so a class
// that can be copied has to override one of them.
void ApplicationInstance::copyFrom(const KvRxObject* pSource) {
    KvSmartPtr<ApplicationInstance> source(pSource); // throws for another kind of object
    if (!source)
        throw KvError(eNullObjectPointer);
    if (!copyFromEarlyImpl(source.get()))
        copyFromLateImpl(source.get());
}

KvRx::Ordering ApplicationInstance::comparedTo(const KvRxObject* pOther) const {
    if (!pOther)
        return KvRx::kNotOrderable;
    KvRxObject* asked = pOther->queryX(ApplicationInstance::desc());
    if (!asked)
        return KvRx::kNotOrderable;
    // queryX hands over a counted reference. Attaching takes it without adding another, so it is
    // released once on either return below.
    KvSmartPtr<ApplicationInstance> other(static_cast<ApplicationInstance*>(asked), kKvRxObjAttach);
    KvRx::Ordering result = KvRx::kNotOrderable;
    // The early result counts only when the override returns true; otherwise it is dropped and the
    // ids decide.
    if (comparedToEarlyImpl(other.get(), result))
        return result;
    return comparedToLateImpl(other.get());
}

Model* ApplicationInstance::owningModel() const {
    return m_stub ? m_stub->model() : nullptr;
}

// Matches the exact type only; isKindOf also accepts supertypes.
bool ApplicationInstance::isInstanceOf(const Entity* entity) const {
    return entity && getInstanceType() == entity;
}
bool ApplicationInstance::isInstanceOf(const char* entityName) const {
    const Entity* type = getInstanceType();
    return type && entityName && type->name().iCompare(KvAnsiString(entityName)) == 0;
}
bool ApplicationInstance::isKindOf(const Entity* entity) const {
    const Entity* type = getInstanceType();
    return type && entity && type->isSubtypeOf(entity);
}
bool ApplicationInstance::isKindOf(const char* entityName) const {
    if (!entityName)
        return false;
    const KvAnsiString wanted(entityName);
    // The walk starts at the object's own type, so a type is a kind of itself. Names are compared
    // without regard to case.
    for (const Entity* e = getInstanceType(); e; e = e->supertype())
        if (e->name().iCompare(wanted) == 0)
            return true;
    return false;
}
// With no entity here, the four type queries answer false and no attribute keys are found until a
// derived class overrides this.
Entity* ApplicationInstance::getInstanceType() const {
    return nullptr;
}

namespace {
const AttributeKey* keyOf(const AttributeKeyCollection* keys, const char* name) {
    return (keys && name) ? keys->getByName(std::string_view(name)) : nullptr;
}
// The key's place, laying the block out from `keys` on first use.
void* placeOf(DynamicAttributeHolder& holder, const AttributeKeyCollection& keys,
              const AttributeKey& key) {
    // The layout happens once, so the key must come from the same collection the block was laid
    // out from.
    if (!holder.hasBlock())
        holder.init(keys);
    return holder.block() + key.position();
}
} // namespace

// Even on a const object this may lay out the block. The address points into the block, so writing
// through it changes the attribute.
void* ApplicationInstance::getDynamicAttributeByName(const char* name) const {
    const AttributeKeyCollection* keys = getDynamicAttributesKeyData();
    const AttributeKey* key = keyOf(keys, name);
    return key ? placeOf(m_dynamicAttributes, *keys, *key) : nullptr;
}

void* ApplicationInstance::getDynamicAttributeByStableName(const char* name) const {
    if (!name)
        return nullptr;
    // A block laid out already holds the keys it was laid out from: the type is not asked.
    const AttributeKeyCollection* keys = m_dynamicAttributes.keys();
    if (!keys)
        keys = getDynamicAttributesKeyData();
    const AttributeKey* key = keys ? keys->getByStableName(name) : nullptr;
    return key ? placeOf(m_dynamicAttributes, *keys, *key) : nullptr;
}

KvDAIObjectId ApplicationInstance::ownObjectId() const {
    return KvDAIObjectId(ownId());
}

// An unknown name gives an empty value. A known one lays out the block if needed, whereas testAttr
// leaves an untouched object without one.
KvRxValue ApplicationInstance::getAttr(const char* name) const {
    const AttributeKeyCollection* keys = getDynamicAttributesKeyData();
    const AttributeKey* key = keyOf(keys, name);
    if (!key)
        return KvRxValue();
    void* place = placeOf(m_dynamicAttributes, *keys, *key);
    if (key->kind() == AttributeKey::kSingle)
        return KvRxValue(*static_cast<KvDAIObjectId*>(place));
    // A set inverse leaves as a pointer to its slot, nil or not.
    Set<KvDAIObjectId>* slot = static_cast<Set<KvDAIObjectId>*>(place);
    return KvRxValue(KvRxValueType::Desc<Set<KvDAIObjectId>*>::value(), &slot);
}

bool ApplicationInstance::testAttr(const KvSmartPtr<Attribute>& attribute) const {
    if (!attribute)
        return false;
    KvAnsiString lower(attribute->name());
    // This overload lowers the name, while the one below passes its argument on unchanged.
    lower.makeLower();
    return testAttr(lower.c_str());
}

bool ApplicationInstance::testAttr(const char* name) const {
    const AttributeKey* key = keyOf(getDynamicAttributesKeyData(), name);
    // Without a block nothing has been stored yet, so the answer is false and no memory is spent
    // on asking.
    if (!key || !m_dynamicAttributes.hasBlock())
        return false;
    const void* place = m_dynamicAttributes.block() + key->position();
    if (key->kind() == AttributeKey::kSingle) {
        const KvDAIObjectId& id = *static_cast<const KvDAIObjectId*>(place);
        // An id whose object has been erased counts as unset, even though the slot still holds it.
        return !id.isNull() && !id.isErased();
    }
    // Only a nil set is unset; a set that was created and is now empty still tests true.
    return !static_cast<const Aggr*>(place)->isNil();
}

KvResult ApplicationInstance::inFields(KvSpfFilerBase*) {
    return eNotImplementedYet;
}
KvResult ApplicationInstance::outFields(KvSpfFilerBase*) {
    return eNotImplementedYet;
}
void ApplicationInstance::setInverseCounterParts() {}

// Removes this object's id from the inverse attributes of the instances in its model. It opens
// them one by one, so the cost grows with the size of the model.
void ApplicationInstance::resetInverseCounterParts() {
    Model* model = owningModel();
    const KvDAIObjectId own = ownObjectId();
    if (!model || own.isNull())
        return;
    const KvArray<KvDAIObjectId> ids = model->entityInstances();
    for (const KvDAIObjectId& id : ids) {
        KvSmartPtr<ApplicationInstance> other = id.openObject();
        if (!other)
            continue;
        const AttributeKeyCollection* keys = other->getDynamicAttributesKeyData();
        // An object without a block has recorded no inverse, so there is nothing to remove.
        if (!keys || !other->m_dynamicAttributes.hasBlock())
            continue;
        for (int32_t i = 0; i < keys->count(); ++i) {
            const AttributeKey& key = keys->at(i);
            void* place = other->m_dynamicAttributes.block() + key.position();
            if (key.kind() == AttributeKey::kSingle) {
                auto* slot = static_cast<KvDAIObjectId*>(place);
                if (*slot == own)
                    *slot = KvDAIObjectId::kNull;
            } else {
                Aggr* aggr = static_cast<Aggr*>(place);
                if (auto* set = aggr->tryInstance<KvDAIObjectId>()) {
                    // The member array is edited in place, so the set does not turn nil when its
                    // last member goes.
                    KvArray<KvDAIObjectId>& members = set->m_array;
                    int32_t index;
                    if (members.find(own, index))
                        members.removeAt(index);
                }
            }
        }
    }
}

bool ApplicationInstance::putInverseAttr(const char* name, const KvRxValue& value) {
    const AttributeKeyCollection* keys = getDynamicAttributesKeyData();
    const AttributeKey* key = keyOf(keys, name);
    if (!key)
        return false;
    const KvDAIObjectId id = objectIdFromValue(value);
    // A null id passes only if the value really holds an object id. A null that comes from another
    // kind of value is refused, so a wrong type cannot wipe a single attribute.
    if (id.isNull() && !value.getPtr<KvDAIObjectId>())
        return false;
    void* place = placeOf(m_dynamicAttributes, *keys, *key);
    // A single slot is overwritten, a set grows: putting A and then B leaves B in the first and
    // adds both to the second.
    if (key->kind() == AttributeKey::kSingle) {
        *static_cast<KvDAIObjectId*>(place) = id;
        return true;
    }
    Aggr* aggr = static_cast<Aggr*>(place);
    if (id.isNull())
        return false;
    // A nil set still points to the shared default instance, so it needs an instance of its own
    // before a member is added.
    if (aggr->isNil())
        aggr->createEmpty();
    unorderedInstanceOf<KvDAIObjectId>(*aggr)->add(id);
    return true;
}

// This base knows no attributes other than the inverse ones.
bool ApplicationInstance::putAttr(const char* name, const KvRxValue& value) {
    return putInverseAttr(name, value);
}

// Afterwards testAttr is false for both kinds, since the set goes back to nil and is not merely
// emptied.
void ApplicationInstance::unsetAttr(const char* name) {
    const AttributeKey* key = keyOf(getDynamicAttributesKeyData(), name);
    if (!key || !m_dynamicAttributes.hasBlock())
        return;
    void* place = m_dynamicAttributes.block() + key->position();
    if (key->kind() == AttributeKey::kSingle)
        *static_cast<KvDAIObjectId*>(place) = KvDAIObjectId::kNull;
    else
        static_cast<Aggr*>(place)->clear();
}

// An object that belongs to no model passes both guards. Reading is refused only while the mode is
// undefined.
void ApplicationInstance::assertReadEnabled(const char* location) const {
    Model* model = owningModel();
    if (!model)
        return;
    if (model->mode() == kSdaiAccessUndefined)
        DaiException::throwNotDefined(location);
}

void ApplicationInstance::assertWriteEnabled(const char* location) const {
    Model* model = owningModel();
    if (!model)
        return;
    // Anything other than read-write is refused, including the undefined mode.
    if (model->mode() != kSdaiReadWrite)
        DaiException::throwNotReadWrite(location);
}

KvRx::Ordering ApplicationInstance::comparedToLateImpl(const ApplicationInstance* other) const {
    if (!other)
        return KvRx::kNotOrderable;
    const KvDAIObjectId a = ownObjectId(), b = other->ownObjectId();
    // Two distinct objects that both lack an id cannot be ordered, but an object without an id
    // still equals itself.
    if (a == b)
        return a.isNull() && this != other ? KvRx::kNotOrderable : KvRx::kEqual;
    return a < b ? KvRx::kLessThan : KvRx::kGreaterThan;
}
bool ApplicationInstance::comparedToEarlyImpl(const ApplicationInstance*, KvRx::Ordering&) const {
    return false;
}
void ApplicationInstance::copyFromLateImpl(const ApplicationInstance*) {
    throw KvError(eNotApplicable);
}
bool ApplicationInstance::copyFromEarlyImpl(const ApplicationInstance*) {
    return false;
}
// Null means that the type has no keys or is unknown, and callers must check for it.
const AttributeKeyCollection* ApplicationInstance::getDynamicAttributesKeyData() const {
    const Entity* type = getInstanceType();
    return type ? type->attributeKeys() : nullptr;
}

} // namespace KvDAI
