// The filler base: provides the dictionaries, drives the fill and resolves recorded names.
#include <sdai/SchemaFiller.h>

#include <sdai/Dictionary.h>

#include <algorithm>
#include <vector>

namespace KvDAI {

namespace {
const DictionaryInstance* asDictionaryInstance(const KvRxObjectPtr& object) {
    if (!object || !object->isKindOf(DictionaryInstance::desc()))
        return nullptr;
    return static_cast<const DictionaryInstance*>(object.get());
}
const Entity* asEntity(const DictionaryInstance* object) {
    return object && object->isKindOf(Entity::desc()) ? static_cast<const Entity*>(object)
                                                      : nullptr;
}
} // namespace

SchemaFiller::SchemaFiller(Schema* schema)
    : m_schema(schema)
    , m_namedTypeDictionary(kvrxCreateRxDictionary())
    , m_anonymousTypeDictionary(kvrxCreateRxDictionary()) {}
SchemaFiller::~SchemaFiller() = default;

const DictionaryInstance* SchemaFiller::lookup(const KvAnsiString& name, int* matches) const {
    const KvString key(name.c_str(), CP_UTF8_46);
    const DictionaryInstance* first = nullptr;
    int count = 0;
    for (const KvSmartPtr<KvRxDictionary>* dict :
         {&m_entityDictionary, &m_namedTypeDictionary, &m_anonymousTypeDictionary}) {
        if (*dict) {
            if (const DictionaryInstance* found = asDictionaryInstance((*dict)->getAt(key))) {
                first = first ? first : found;
                ++count;
            }
        }
    }
    if (const KvSimpleType* builtin = KvSimpleType::builtinByName(name)) {
        first = first ? first : builtin;
        ++count;
    }
    if (matches)
        *matches = count;
    return first;
}

bool SchemaFiller::run(const KvString&) {
    m_text.empty();
    if (!m_entityDictionary)
        m_entityDictionary = kvrxCreateRxDictionary();
    if (!m_namedTypeDictionary)
        m_namedTypeDictionary = kvrxCreateRxDictionary();
    if (!m_anonymousTypeDictionary)
        m_anonymousTypeDictionary = kvrxCreateRxDictionary();
    fillSchema();
    if (m_schema && !m_schemaName.isEmpty())
        m_schema->setName(m_schemaName);
    resolve();
    if (!m_text.isEmpty())
        return false;
    // The definitions that only the dictionaries hold live on with the schema.
    if (m_schema)
        m_schema->adoptDictionaries(m_entityDictionary, m_namedTypeDictionary,
                                    m_anonymousTypeDictionary);
    return true;
}

void SchemaFiller::resolve() {
    // The maps iterate in address order; the lines are sorted so the text is the same every run.
    std::vector<KvAnsiString> lines;
    auto missing = [&lines](const char* what, const KvAnsiString& name) {
        KvAnsiString line(what);
        line += ' ';
        line += name;
        lines.push_back(line);
    };
    // A name that two dictionaries (or a dictionary and a built-in) answer is refused: which
    // definition it means would depend on the order of search.
    auto lookup = [this, &missing](const KvAnsiString& name) -> const DictionaryInstance* {
        int matches = 0;
        const DictionaryInstance* found = SchemaFiller::lookup(name, &matches);
        if (matches > 1) {
            missing("ambiguous", name);
            return nullptr;
        }
        return found;
    };
    for (auto& [type, name] : m_underlyingNames)
        if (const DictionaryInstance* found = lookup(name))
            type->setDomain(found);
        else
            missing("underlying", name);
    for (auto& [type, name] : m_elementNames)
        if (const DictionaryInstance* found = lookup(name))
            type->setElementType(found);
        else
            missing("element", name);
    for (auto& [attr, name] : m_explicitDomains)
        if (const DictionaryInstance* found = lookup(name))
            attr->setDomain(found);
        else
            missing("domain", name);
    for (auto& [attr, record] : m_derivedDomains) {
        if (const DictionaryInstance* found = lookup(record.domain))
            attr->setDomain(found);
        else
            missing("derived", record.domain);
        if (!record.redeclares)
            continue;
        const Entity* entity = asEntity(lookup(record.redeclaredEntity));
        const Attribute* redeclared = entity ? entity->findAttribute(attr->name()) : nullptr;
        if (redeclared && redeclared->isKindOf(ExplicitOrDerived::desc()))
            attr->setRedeclaring(static_cast<const ExplicitOrDerived*>(redeclared));
        else
            missing("redeclared", record.redeclaredEntity);
    }
    for (auto& [attr, target] : m_inverseTargets) {
        const Entity* entity = asEntity(lookup(target.first));
        if (!entity) {
            missing("inverse", target.first);
            continue;
        }
        attr->setDomainEntity(entity);
        const ExplicitAttribute* inverted = nullptr;
        for (const Entity* e = entity; e && !inverted; e = e->supertype())
            inverted = e->findExplicit(target.second);
        if (inverted)
            attr->setInvertedAttribute(inverted);
        else
            missing("inverted", target.second);
    }
    for (auto& [select, names] : m_selectMembers) {
        std::vector<const DictionaryInstance*> members;
        members.reserve(size_t(names.size()));
        for (const KvAnsiString& name : names)
            if (const DictionaryInstance* found = lookup(name))
                members.push_back(found);
            else
                missing("select", name);
        select->setSelections(members);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (const KvAnsiString& line : lines) {
        m_text += line;
        m_text += '\n';
    }
}

} // namespace KvDAI
