// Schema: the SDAI schema dictionary.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/Dictionary.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <memory>

namespace KvDAI {

class Entity;
class DefinedType;
class KvSpfRules;

/// A schema: its name and the entity and defined-type definitions created in it, which it keeps
/// alive. Made through its runtime class (desc()->create()) or createObject.
class SDAI_EXPORT Schema : public DictionaryInstance {
    KV_RX_DECLARE_MEMBERS(Schema)
public:
    Schema();
    ~Schema() override;
    static KvSmartPtr<Schema> createObject();

    /// Entity by name, case ignored; null when none.
    const Entity* getEntity(const KvAnsiString& name) const;
    /// Defined type by name, case ignored; null when none.
    const DefinedType* getDefinedType(const KvAnsiString& name) const;
    int32_t numEntities() const;
    const Entity* entityAt(int32_t index) const;
    int32_t numDefinedTypes() const;
    const DefinedType* definedTypeAt(int32_t index) const;

    /// The filler's three dictionaries, handed over by a successful fill (null before): entities,
    /// named types (simple, enumeration, select and named aggregation types) and anonymous types
    /// (constrained strings and anonymous aggregates), each by lower-case name, in definition
    /// order.
    const KvRxDictionary* entityDictionary() const { return m_entities.get(); }
    const KvRxDictionary* namedTypeDictionary() const { return m_namedTypes.get(); }
    const KvRxDictionary* anonymousTypeDictionary() const { return m_anonymousTypes.get(); }
    /// The entity stored under the lower-case name, or null.
    const Entity* findEntity(const KvAnsiString& lowerName) const;
    /// The named or anonymous type stored under the lower-case name ("ifclabel",
    /// "list [1:?] of ifclabel", "string(255)"), or null.
    const DefinedType* findType(const KvAnsiString& lowerName) const;
    /// Keeps the dictionaries of a finished fill; the definitions they hold live as long as the
    /// schema.
    void adoptDictionaries(const KvSmartPtr<KvRxDictionary>& entities,
                           const KvSmartPtr<KvRxDictionary>& namedTypes,
                           const KvSmartPtr<KvRxDictionary>& anonymousTypes);

    /// What the physical-file reader checks each record against, made from the definitions on
    /// first use and made again when entities were added since (thread-safe).
    const KvSpfRules* physicalFileRules() const;

    /// Called by the definitions' createObject: the schema keeps them.
    void addEntity(Entity* entity);
    void addDefinedType(DefinedType* type);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    KvSmartPtr<KvRxDictionary> m_entities;
    KvSmartPtr<KvRxDictionary> m_namedTypes;
    KvSmartPtr<KvRxDictionary> m_anonymousTypes;
};

} // namespace KvDAI
