// Selection: options, sub-item paths and selection sets that picking fills.
#include <LM_Orrery/KvLmSelectionSet.h>

#include <BK_Root/KvRxObjectImpl.h>

#include <algorithm>

// Keeps selected items in the order they were appended, beside a map from each entity's serial to
// the count, first and last position of its items. Appending updates the map in place, while
// removal shifts positions and so rebuilds it. Path lookups scan only between an entity's first
// and last positions; geometry queries walk the whole list.
KV_RX_DEFINE_MEMBERS(KvLmSelectionSet, KvRxObject, u"KvLmSelectionSet")

const KvLmSelectionItem& KvLmSelectionSetIterator::item() const {
    // Static because a reference to it is returned and must outlive the call.
    static const KvLmSelectionItem s_empty;
    return currentOr(s_empty);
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
    // Refusing repeats keeps each entity and path pair unique, so removing a pair can stop at its
    // first match.
    if (entity.isNull() || isMember(entity, path))
        return false;
    const uint32_t at = uint32_t(m_items.size());
    m_items.push_back(KvLmSelectionItem{entity, path});
    Held& held = m_perEntity[entity.serial()];
    // A count of zero means the entry was just created, so first is set once while last moves on:
    // items at positions 2 and 5 give first 2, last 5, count 2.
    if (held.count++ == 0)
        held.first = at;
    held.last = at;
    return true;
}

void KvLmSelectionSet::reindex() {
    m_perEntity.clear();
    for (uint32_t i = 0; i < m_items.size(); ++i) {
        Held& held = m_perEntity[m_items[i].m_entity.serial()];
        if (held.count++ == 0)
            held.first = i;
        held.last = i;
    }
}

uint32_t KvLmSelectionSet::remove(const KvLmEntityId& entity) {
    size_t before = m_items.size();
    std::erase_if(m_items, [&](const KvLmSelectionItem& i) { return i.m_entity == entity; });
    if (m_items.size() != before)
        reindex();
    return uint32_t(before - m_items.size());
}

bool KvLmSelectionSet::remove(const KvLmEntityId& entity, const KvLmSubItemPath& path) {
    auto held = m_perEntity.find(entity.serial());
    if (held == m_perEntity.end())
        return false;
    // Items of other entities may lie inside this range, so the entity is compared as well as the
    // path.
    for (uint32_t i = held->second.first; i <= held->second.last; ++i) {
        if (m_items[i].m_entity == entity && m_items[i].m_path == path) {
            m_items.erase(m_items.begin() + i);
            // Clears the map and so invalidates the held iterator; the loop must not go on after
            // it.
            reindex();
            return true;
        }
    }
    return false;
}

bool KvLmSelectionSet::isMember(const KvLmEntityId& entity) const {
    // Presence is enough, since a rebuild leaves no entry for an entity without items.
    return m_perEntity.count(entity.serial()) != 0;
}

bool KvLmSelectionSet::isMember(const KvLmEntityId& entity, const KvLmSubItemPath& path) const {
    auto held = m_perEntity.find(entity.serial());
    if (held == m_perEntity.end())
        return false;
    for (uint32_t i = held->second.first; i <= held->second.last; ++i)
        if (m_items[i].m_entity == entity && m_items[i].m_path == path)
            return true;
    return false;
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
            // An item with no sub-geometry stands for the whole geometry and matches any index,
            // whatever the kind.
            if (sub.isNull() || (sub.getKind() == kind &&
                                 std::find(sub.getIndices().begin(), sub.getIndices().end(),
                                           index) != sub.getIndices().end())) {
                held.push_back(index);
                // Several items may hold the same index; stopping here reports it once per
                // occurrence in the input.
                break;
            }
        }
    }
    return held;
}
