// The schema dictionary.
#include <sdai/Schema.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <sdai/Entity.h>

#include "KvSpfRules.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace KvDAI {

namespace {
KvRxObjectPtr createSchema() {
    return KvRxObjectPtr(Schema::createObject());
}
KvAnsiString lowered(const KvAnsiString& name) {
    KvAnsiString lower(name);
    lower.makeLower();
    return lower;
}
} // namespace

KV_RX_DEFINE_MEMBERS2(Schema, DictionaryInstance, u"KvDAI::Schema", &createSchema)

struct Schema::Impl {
    std::vector<KvSmartPtr<Entity>> entities;
    std::vector<KvSmartPtr<DefinedType>> types;
    std::unordered_map<KvAnsiString, const Entity*> entityByName;
    std::unordered_map<KvAnsiString, const DefinedType*> typeByName;
    std::mutex rulesLock;
    std::unique_ptr<KvSpfRules> rules; // of the first `rulesEntities` entities
    size_t rulesEntities = 0;
    // The rules made before entities were added: a read may still use them.
    std::vector<std::unique_ptr<KvSpfRules>> oldRules;
};

const KvSpfRules* Schema::physicalFileRules() const {
    const std::lock_guard guard(m_impl->rulesLock);
    if (!m_impl->rules || m_impl->rulesEntities != m_impl->entities.size()) {
        if (m_impl->rules)
            m_impl->oldRules.push_back(std::move(m_impl->rules));
        m_impl->rules = std::make_unique<KvSpfRules>(*this);
        m_impl->rulesEntities = m_impl->entities.size();
    }
    return m_impl->rules.get();
}

const KvSpfRules* KvSpfRules::of(const Schema* schema) {
    return schema ? schema->physicalFileRules() : nullptr;
}

Schema::Schema()
    : m_impl(new Impl) {}
Schema::~Schema() = default;
KvSmartPtr<Schema> Schema::createObject() {
    return KvRxObjectImpl<Schema>::createObject();
}

const Entity* Schema::getEntity(const KvAnsiString& name) const {
    auto it = m_impl->entityByName.find(lowered(name));
    return it == m_impl->entityByName.end() ? nullptr : it->second;
}
const DefinedType* Schema::getDefinedType(const KvAnsiString& name) const {
    auto it = m_impl->typeByName.find(lowered(name));
    return it == m_impl->typeByName.end() ? nullptr : it->second;
}
int32_t Schema::numEntities() const {
    return int32_t(m_impl->entities.size());
}
const Entity* Schema::entityAt(int32_t index) const {
    return m_impl->entities.at(size_t(index)).get();
}
int32_t Schema::numDefinedTypes() const {
    return int32_t(m_impl->types.size());
}
const DefinedType* Schema::definedTypeAt(int32_t index) const {
    return m_impl->types.at(size_t(index)).get();
}
namespace {
template <class T>
const T* stored(const KvRxDictionary* dictionary, const KvAnsiString& lowerName) {
    if (!dictionary)
        return nullptr;
    KvRxObjectPtr found = dictionary->getAt(KvString(lowerName.c_str(), CP_UTF8_46));
    return found && found->isKindOf(T::desc()) ? static_cast<const T*>(found.get()) : nullptr;
}
} // namespace

const Entity* Schema::findEntity(const KvAnsiString& lowerName) const {
    return stored<Entity>(m_entities.get(), lowerName);
}
const DefinedType* Schema::findType(const KvAnsiString& lowerName) const {
    if (const DefinedType* named = stored<DefinedType>(m_namedTypes.get(), lowerName))
        return named;
    return stored<DefinedType>(m_anonymousTypes.get(), lowerName);
}
void Schema::adoptDictionaries(const KvSmartPtr<KvRxDictionary>& entities,
                               const KvSmartPtr<KvRxDictionary>& namedTypes,
                               const KvSmartPtr<KvRxDictionary>& anonymousTypes) {
    m_entities = entities;
    m_namedTypes = namedTypes;
    m_anonymousTypes = anonymousTypes;
}
void Schema::addEntity(Entity* entity) {
    m_impl->entities.emplace_back(entity);
    m_impl->entityByName[lowered(entity->name())] = entity;
}
void Schema::addDefinedType(DefinedType* type) {
    m_impl->types.emplace_back(type);
    m_impl->typeByName[lowered(type->name())] = type;
}

} // namespace KvDAI
