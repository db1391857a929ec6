// Selection: options, sub-item paths and selection sets that picking fills.
#include <LM_Orrery/KvLmSelectionSet.h>

#include <BK_Root/KvRxObjectImpl.h>

#include <algorithm>

KV_RX_DEFINE_MEMBERS(KvLmSelectionSet, KvRxObject, u"KvLmSelectionSet")

const KvLmSelectionItem& KvLmSelectionSetIterator::item() const {
    static const KvLmSelectionItem s_empty;
    return done() ? s_empty : m_items[m_index];
}

KvLmSelectionSetPtr KvLmSelectionSet::createObject(const KvLmSelectionOptions& options) {
    return KvLmSelectionSetPtr(KvRxObjectImpl<KvLmSelectionSet>::createObject(options));
}

KvLmSubItemPath KvLmSelectionSet::getFirstPath() const {
    return m_items.empty() ? KvLmSubItemPath() : m_items.front().m_path;
}

bool KvLmSelectionSet::append(const KvLmEntityId& entity) {
    return append(entity, KvLmSubItemPath());
}

bool KvLmSelectionSet::append(const KvLmEntityId& entity, const KvLmSubItemPath& path) {
    if (entity.isNull() || isMember(entity, path))
        return false;
    m_items.push_back(KvLmSelectionItem{entity, path});
    ++m_perEntity[entity.serial()];
    return true;
}

void KvLmSelectionSet::forget(const KvLmSelectionItem& item) {
    auto it = m_perEntity.find(item.m_entity.serial());
    if (it != m_perEntity.end() && --it->second == 0)
        m_perEntity.erase(it);
}

uint32_t KvLmSelectionSet::remove(const KvLmEntityId& entity) {
    size_t before = m_items.size();
    std::erase_if(m_items, [&](const KvLmSelectionItem& i) { return i.m_entity == entity; });
    m_perEntity.erase(entity.serial());
    return uint32_t(before - m_items.size());
}

bool KvLmSelectionSet::remove(const KvLmEntityId& entity, const KvLmSubItemPath& path) {
    if (!isMember(entity))
        return false;
    auto it = std::find(m_items.begin(), m_items.end(), KvLmSelectionItem{entity, path});
    if (it == m_items.end())
        return false;
    forget(*it);
    m_items.erase(it);
    return true;
}

bool KvLmSelectionSet::isMember(const KvLmEntityId& entity) const {
    return m_perEntity.count(entity.serial()) != 0;
}

bool KvLmSelectionSet::isMember(const KvLmEntityId& entity, const KvLmSubItemPath& path) const {
    return isMember(entity) && std::find(m_items.begin(), m_items.end(),
                                         KvLmSelectionItem{entity, path}) != m_items.end();
}

bool KvLmSelectionSet::isMember(const KvLmGeometryDataId& geometry) const {
    return !geometry.isNull() &&
           std::any_of(
               m_items.begin(), m_items.end(),
               [&](const KvLmSelectionItem& i) { return i.geometry() == geometry; });
}

std::vector<int32_t> KvLmSelectionSet::heldIndices(const KvLmGeometryDataId& geometry, int32_t kind,
                                                   const std::vector<int32_t>& indices) const {
    std::vector<int32_t> held;
    for (int32_t index : indices) {
        for (const KvLmSelectionItem& i : m_items) {
            if (i.geometry() != geometry)
                continue;
            const KvLmSubGeometryId& sub = i.m_path.subGeometry();
            if (sub.isNull() || (sub.getKind() == kind &&
                                 std::find(sub.getIndices().begin(), sub.getIndices().end(),
                                           index) != sub.getIndices().end())) {
                held.push_back(index);
                break;
            }
        }
    }
    return held;
}
