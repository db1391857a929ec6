// Entity definitions, their attributes and their dynamic-attribute keys.
#include <sdai/Entity.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <sdai/Schema.h>

#include <atomic>
#include <mutex>

namespace KvDAI {

// Builds EXPRESS entity definitions with their attributes and answers lookups over the supertype
// chain. The attribute factories go through createIn, which appends the new attribute to one of
// the entity's three lists, and the searches walk those lists from an entity up through
// m_supertype. The inverse attributes of the whole chain are also turned, once per entity, into a
// key collection of the kind DynamicAttributeHolder lays its block out from. Supertypes and
// inverse attributes therefore have to be in place before the first attributeKeys call: later
// additions do not reach keys already built.
KV_RX_DEFINE_MEMBERS(Attribute, DictionaryInstance, u"KvDAI::Attribute")
KV_RX_DEFINE_MEMBERS(ExplicitOrDerived, Attribute, u"KvDAI::ExplicitOrDerived")
KV_RX_DEFINE_MEMBERS(ExplicitAttribute, ExplicitOrDerived, u"KvDAI::ExplicitAttribute")
KV_RX_DEFINE_MEMBERS(DerivedAttribute, ExplicitOrDerived, u"KvDAI::DerivedAttribute")
KV_RX_DEFINE_MEMBERS(InverseAttribute, Attribute, u"KvDAI::InverseAttribute")
KV_RX_DEFINE_MEMBERS(Entity, NamedType, u"KvDAI::Entity")

Attribute::~Attribute() = default;
ExplicitOrDerived::~ExplicitOrDerived() = default;
ExplicitAttribute::~ExplicitAttribute() = default;
DerivedAttribute::~DerivedAttribute() = default;
InverseAttribute::~InverseAttribute() = default;

// The member pointer picks the list, so one body serves all three kinds of attribute. With a null
// entity the attribute is still made but listed nowhere, and only the returned pointer keeps it.
// The attribute is already in the list when the factories set its remaining fields, so an entity
// must not be searched from another thread while it is being built.
template <class T>
KvSmartPtr<T> Attribute::createIn(const char* name, Entity* entity,
                                  std::vector<KvSmartPtr<T>> Entity::*list) {
    KvSmartPtr<T> attr = KvRxObjectImpl<T>::createObject();
    attr->m_name = KvAnsiString(name);
    attr->m_entity = entity;
    if (entity)
        (entity->*list).push_back(attr);
    return attr;
}

KvSmartPtr<ExplicitAttribute> ExplicitAttribute::createObject(const char* name, Entity* entity,
                                                              DictionaryInstance* domain,
                                                              bool optional) {
    KvSmartPtr<ExplicitAttribute> attr = createIn(name, entity, &Entity::m_explicit);
    attr->m_domain = domain;
    attr->m_optional = optional;
    return attr;
}

KvSmartPtr<DerivedAttribute> DerivedAttribute::createObject(const char* name, Entity* entity,
                                                            DictionaryInstance* domain,
                                                            ExplicitOrDerived* redeclaring) {
    KvSmartPtr<DerivedAttribute> attr = createIn(name, entity, &Entity::m_derived);
    attr->m_domain = domain;
    attr->m_redeclaring = redeclaring;
    return attr;
}

KvSmartPtr<InverseAttribute> InverseAttribute::createObject(const char* name, Entity* entity,
                                                            const Entity* domain,
                                                            const ExplicitAttribute* inverted,
                                                            int min, int max, bool duplicates) {
    KvSmartPtr<InverseAttribute> attr = createIn(name, entity, &Entity::m_inverse);
    attr->setDomainEntity(domain);
    attr->m_inverted = inverted;
    attr->m_min = min;
    attr->m_max = max;
    attr->m_duplicates = duplicates;
    return attr;
}

// Keeps the typed pointer and the general m_domain in step; setting just one would leave the two
// disagreeing about the domain.
void InverseAttribute::setDomainEntity(const Entity* entity) {
    m_domainEntity = entity;
    m_domain = entity;
}

// Reached through a pointer made in the constructor, so the const attributeKeys can still fill it
// on first use.
struct Entity::KeyState {
    std::once_flag once;
    // Set once the keys are built: later calls pass the once flag by.
    std::atomic<bool> built{false};
    AttributeKeyCollection keys;
    // Set when the chain has at least one inverse attribute; it lets attributeKeys answer null
    // instead of an empty collection.
    bool any = false;
};

Entity::Entity()
    : m_keys(new KeyState) {}
Entity::~Entity() = default;

KvSmartPtr<Entity> Entity::createObject(Schema* schema, const char* name, bool instantiable,
                                        Entity*& classStatic, const Entity* supertype) {
    KvSmartPtr<Entity> entity = KvRxObjectImpl<Entity>::createObject();
    entity->m_name = KvAnsiString(name);
    entity->m_schema = schema;
    entity->m_instantiable = instantiable;
    entity->m_supertype = supertype;
    if (schema)
        schema->addEntity(entity.get());
    // A raw pointer that holds no reference: it is good only while the returned pointer or another
    // owner keeps the entity alive.
    classStatic = entity.get();
    return entity;
}

bool Entity::isSubtypeOf(const Entity* other) const {
    if (!other)
        return false;
    // The walk starts at this entity, so an entity counts as a subtype of itself. With C under B
    // under A, asking C about A visits C, B and A and gives true; asking A about C visits A alone
    // and gives false.
    for (const Entity* e = this; e; e = e->m_supertype)
        if (e == other)
            return true;
    return false;
}

namespace {
// Notes the chain from the entity up to its root, then reads it backwards so that inherited
// attributes come before own ones. A root declaring a and b with a subtype declaring c gives a, b,
// c. A name declared at two levels appears twice, and the pointers returned own nothing.
template <class A>
std::vector<const A*> alongChain(const Entity* entity,
                                 const std::vector<KvSmartPtr<A>>& (Entity::*own)() const) {
    std::vector<const Entity*> chain;
    for (const Entity* e = entity; e; e = e->supertype())
        chain.push_back(e);
    std::vector<const A*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const KvSmartPtr<A>& attr : ((*it)->*own)())
            out.push_back(attr.get());
    return out;
}
} // namespace

std::vector<const ExplicitAttribute*> Entity::allExplicitAttributes() const {
    return alongChain(this, &Entity::explicitAttributes);
}
std::vector<const InverseAttribute*> Entity::allInverseAttributes() const {
    return alongChain(this, &Entity::inverseAttributes);
}
std::vector<const DerivedAttribute*> Entity::allDerivedAttributes() const {
    return alongChain(this, &Entity::derivedAttributes);
}

// Looks at this entity's own explicit list only; findAttribute is the one that climbs to the
// supertypes.
const ExplicitAttribute* Entity::findExplicit(const KvAnsiString& name) const {
    for (const auto& attr : m_explicit)
        if (attr->name().iCompare(name) == 0)
            return attr.get();
    return nullptr;
}

const Attribute* Entity::findAttribute(const KvAnsiString& name) const {
    for (const Entity* e = this; e; e = e->m_supertype) {
        // The nearest entity wins, so a redeclaration in a subtype hides the inherited attribute.
        // Within one entity the order explicit, derived, inverse decides.
        for (const auto& attr : e->m_explicit)
            if (attr->name().iCompare(name) == 0)
                return attr.get();
        for (const auto& attr : e->m_derived)
            if (attr->name().iCompare(name) == 0)
                return attr.get();
        for (const auto& attr : e->m_inverse)
            if (attr->name().iCompare(name) == 0)
                return attr.get();
    }
    return nullptr;
}

const AttributeKeyCollection* Entity::attributeKeys() const {
    // Pairs with the release store at the end: a thread that reads true here also sees the
    // finished keys and flag.
    if (m_keys->built.load(std::memory_order_acquire))
        return m_keys->any ? &m_keys->keys : nullptr;
    std::call_once(m_keys->once, [this] {
        // The EXPRESS chain, own declarations first.
        for (const Entity* e = this; e; e = e->m_supertype) {
            for (const auto& attr : e->m_inverse) {
                // Key names are compared exactly, so they are stored in lower case and have to be
                // looked up that way.
                KvAnsiString lower(attr->name());
                lower.makeLower();
                // A name already present is ignored by add, so the nearest declaration decides the
                // kind: an own single-valued attribute prevails over an inherited aggregate of the
                // same name.
                m_keys->keys.add(lower, attr->isSingleValued() ? AttributeKey::kSingle
                                                               : AttributeKey::kAggregate);
                m_keys->any = true;
            }
        }
    });
    m_keys->built.store(true, std::memory_order_release);
    return m_keys->any ? &m_keys->keys : nullptr;
}

} // namespace KvDAI
