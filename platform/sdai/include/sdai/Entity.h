// Entity definitions and their attributes in the schema dictionary.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/Dictionary.h>
#include <sdai/DynamicAttributes.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace KvDAI {

class Entity;
class Schema;

/// An attribute of an entity definition: name (standard capitalisation), owning entity and
/// domain (set after the fill is resolved).
class SDAI_EXPORT Attribute : public DictionaryInstance {
    KV_RX_DECLARE_MEMBERS(Attribute)
public:
    ~Attribute() override;
    /// The entity that owns the attribute (no reference).
    Entity* entity() const { return m_entity; }
    const DictionaryInstance* domain() const { return m_domain; }
    void setDomain(const DictionaryInstance* domain) { m_domain = domain; }

protected:
    /// A new attribute of class T named `name`, owned by `entity` and attached to its `list`.
    template <class T>
    static KvSmartPtr<T> createIn(const char* name, Entity* entity,
                                  std::vector<KvSmartPtr<T>> Entity::*list);

    Entity* m_entity = nullptr;
    const DictionaryInstance* m_domain = nullptr;
};

/// Base of explicit and derived attributes.
class SDAI_EXPORT ExplicitOrDerived : public Attribute {
    KV_RX_DECLARE_MEMBERS(ExplicitOrDerived)
public:
    ~ExplicitOrDerived() override;
};

class SDAI_EXPORT ExplicitAttribute : public ExplicitOrDerived {
    KV_RX_DECLARE_MEMBERS(ExplicitAttribute)
public:
    ~ExplicitAttribute() override;
    /// A new attribute, owned by and attached to the entity.
    static KvSmartPtr<ExplicitAttribute> createObject(const char* name, Entity* entity,
                                                      DictionaryInstance* domain, bool optional);
    bool isOptional() const { return m_optional; }

private:
    bool m_optional = false;
};

class SDAI_EXPORT DerivedAttribute : public ExplicitOrDerived {
    KV_RX_DECLARE_MEMBERS(DerivedAttribute)
public:
    ~DerivedAttribute() override;
    /// A new attribute, owned by and attached to the entity.
    static KvSmartPtr<DerivedAttribute> createObject(const char* name, Entity* entity,
                                                     DictionaryInstance* domain,
                                                     ExplicitOrDerived* redeclaring);
    /// The supertype attribute this one redeclares, or null.
    const ExplicitOrDerived* redeclaring() const { return m_redeclaring; }
    void setRedeclaring(const ExplicitOrDerived* attribute) { m_redeclaring = attribute; }

private:
    const ExplicitOrDerived* m_redeclaring = nullptr;
};

class SDAI_EXPORT InverseAttribute : public Attribute {
    KV_RX_DECLARE_MEMBERS(InverseAttribute)
public:
    ~InverseAttribute() override;
    /// A new attribute, owned by and attached to the entity. Bounds: min and max count,
    /// 2147483647 both for a single-valued inverse.
    static KvSmartPtr<InverseAttribute> createObject(const char* name, Entity* entity,
                                                     const Entity* domain,
                                                     const ExplicitAttribute* inverted, int min,
                                                     int max, bool duplicates);
    /// The entity whose attribute refers here (resolved after the fill).
    const Entity* domainEntity() const { return m_domainEntity; }
    void setDomainEntity(const Entity* entity);
    const ExplicitAttribute* invertedAttribute() const { return m_inverted; }
    void setInvertedAttribute(const ExplicitAttribute* attribute) { m_inverted = attribute; }
    int minCount() const { return m_min; }
    int maxCount() const { return m_max; }
    /// True when both bounds are 2147483647 (the inverse holds one id).
    bool isSingleValued() const { return m_min == 2147483647 && m_max == 2147483647; }

private:
    const Entity* m_domainEntity = nullptr;
    const ExplicitAttribute* m_inverted = nullptr;
    int m_min = 0;
    int m_max = 0;
    bool m_duplicates = false;
};

/// An entity definition. The public members m_name (standard capitalisation) and m_schema are
/// read directly by generated code.
class SDAI_EXPORT Entity : public NamedType {
    KV_RX_DECLARE_MEMBERS(Entity)
public:
    Entity();
    ~Entity() override;
    /// A new definition belonging to the schema (which keeps it); written to `classStatic`.
    static KvSmartPtr<Entity> createObject(Schema* schema, const char* name, bool instantiable,
                                           Entity*& classStatic, const Entity* supertype);
    bool isInstantiable() const { return m_instantiable; }
    const Entity* supertype() const { return m_supertype; }
    /// True when this is `other` or one of its subtypes.
    bool isSubtypeOf(const Entity* other) const;
    const std::vector<KvSmartPtr<ExplicitAttribute>>& explicitAttributes() const {
        return m_explicit;
    }
    const std::vector<KvSmartPtr<InverseAttribute>>& inverseAttributes() const { return m_inverse; }
    const std::vector<KvSmartPtr<DerivedAttribute>>& derivedAttributes() const { return m_derived; }
    /// The attributes of each kind along the supertype chain, the root's first and each
    /// entity's own in declaration order.
    std::vector<const ExplicitAttribute*> allExplicitAttributes() const;
    std::vector<const InverseAttribute*> allInverseAttributes() const;
    std::vector<const DerivedAttribute*> allDerivedAttributes() const;
    /// The own explicit attribute of that name (case ignored), or null.
    const ExplicitAttribute* findExplicit(const KvAnsiString& name) const;
    /// Own or inherited attribute of any kind by name (case ignored), or null.
    const Attribute* findAttribute(const KvAnsiString& name) const;
    /// The dynamic-attribute keys: one per inverse attribute of this entity and its supertypes,
    /// lower-case names; built once (thread-safe). Null when there is none.
    const AttributeKeyCollection* attributeKeys() const;

private:
    friend class ExplicitAttribute;
    friend class DerivedAttribute;
    friend class InverseAttribute;
    bool m_instantiable = false;
    const Entity* m_supertype = nullptr;
    std::vector<KvSmartPtr<ExplicitAttribute>> m_explicit;
    std::vector<KvSmartPtr<InverseAttribute>> m_inverse;
    std::vector<KvSmartPtr<DerivedAttribute>> m_derived;
    struct KeyState;
    std::unique_ptr<KeyState> m_keys;
};

} // namespace KvDAI
