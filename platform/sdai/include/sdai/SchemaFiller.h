// SchemaFiller: the base of a schema module's dictionary filler.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>
#include <sdai/Entity.h>
#include <sdai/Schema.h>
#include <sdai/sdaiExport.h>

#include <map>
#include <utility>

namespace KvDAI {

/// What a derived attribute's record holds: the result type's lower-case name, the lower-case
/// name of the supertype whose attribute it redeclares (or empty) and whether it redeclares.
struct DerivedDomainRecord {
    KvAnsiString domain;
    KvAnsiString redeclaredEntity;
    bool redeclares = false;
};

/// Fills a schema: the derived class's fillSchema creates the definitions and records, by
/// lower-case name, every reference between them in the maps below; run() then resolves them.
class SDAI_EXPORT SchemaFiller {
public:
    explicit SchemaFiller(Schema* schema);
    virtual ~SchemaFiller();
    SchemaFiller(const SchemaFiller&) = delete;
    SchemaFiller& operator=(const SchemaFiller&) = delete;

    /// Creates every definition of the schema.
    virtual void fillSchema() = 0;
    /// Provides empty entity, named-type and anonymous-type dictionaries, calls fillSchema, names
    /// the schema with m_schemaName and resolves every recorded name against the three
    /// dictionaries and the built-in simple types ("real", "string", "integer", "number",
    /// "binary", "boolean", "logical"). Returns false when a name found no definition or more
    /// than one (the names are listed by unresolvedNames()); exceptions of fillSchema pass
    /// through. A successful run hands the three dictionaries over to the schema, so every
    /// definition they hold lives as long as the schema.
    bool run(const KvString& argument);
    /// The names run() could not resolve, one per line ("domain ifcx", "ambiguous ifcy"), lines
    /// in sorted order, each once.
    const KvAnsiString& unresolvedNames() const { return m_text; }

    /// The schema being filled.
    KvSmartPtr<Schema> m_schema;
    /// The schema's name, set by fillSchema ("IFC4X2").
    KvAnsiString m_schemaName;
    /// Entities, named types and anonymous types by lower-case name. The two type dictionaries
    /// exist from construction; the entity dictionary is made by the fill (or by run()).
    KvSmartPtr<KvRxDictionary> m_entityDictionary;
    KvSmartPtr<KvRxDictionary> m_namedTypeDictionary;
    KvSmartPtr<KvRxDictionary> m_anonymousTypeDictionary;
    /// The six maps, keyed by the described object's address (no reference held); a subscript
    /// inserts an empty entry.
    std::map<DefinedType*, KvAnsiString> m_underlyingNames;
    std::map<AggregationType*, KvAnsiString> m_elementNames;
    std::map<DerivedAttribute*, DerivedDomainRecord> m_derivedDomains;
    std::map<ExplicitAttribute*, KvAnsiString> m_explicitDomains;
    /// Entity name, attribute name.
    std::map<InverseAttribute*, std::pair<KvAnsiString, KvAnsiString>> m_inverseTargets;
    std::map<SelectType*, KvArray<KvAnsiString>> m_selectMembers;

protected:
    /// The definition a lower-case name stands for, or null; *matches (when given) is the number
    /// of dictionaries and built-ins that know the name.
    const DictionaryInstance* lookup(const KvAnsiString& name, int* matches = nullptr) const;
    /// The base's own text: the names run() could not resolve.
    KvAnsiString m_text;

private:
    void resolve();
};

} // namespace KvDAI
