// Selection: options, sub-item paths and selection sets that picking fills.
#pragma once

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmIterator.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObject.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

/// Selection options: level 0 entity, 1 nested entity, 2 geometry, 3 sub-geometry; mode 5
/// point, 0 window, 1 crossing; the pick box size in device pixels (a square around the point).
class LM_ORRERY_EXPORT KvLmSelectionOptions {
public:
    enum Level : int32_t { kEntity = 0, kNested = 1, kGeometry = 2, kSubGeometry = 3 };
    enum Mode : int32_t { kWindow = 0, kCrossing = 1, kPoint = 5 };
    KvLmSelectionOptions() = default;
    /// Levels outside 0-3 become 0.
    void setLevel(int32_t level) { m_level = (level >= 0 && level <= 3) ? level : 0; }
    int32_t getLevel() const { return m_level; }
    /// Modes other than 0, 1 and 5 become 5.
    void setMode(int32_t mode) { m_mode = (mode == 0 || mode == 1) ? mode : kPoint; }
    int32_t getMode() const { return m_mode; }
    /// Sizes below 1 become 1.
    void setPickBoxSize(int32_t size) { m_pickBox = size < 1 ? 1 : size; }
    int32_t getPickBoxSize() const { return m_pickBox; }
    friend bool operator==(const KvLmSelectionOptions&, const KvLmSelectionOptions&) = default;

private:
    int32_t m_level = kEntity;
    int32_t m_mode = kPoint;
    int32_t m_pickBox = 5;
};

/// Indices of parts of one geometry: kind 1 faces, 2 edges, 3 vertices (0: none).
class LM_ORRERY_EXPORT KvLmSubGeometryId {
public:
    enum Kind : int32_t { kNone = 0, kFaces = 1, kEdges = 2, kVertices = 3 };
    KvLmSubGeometryId() = default;
    KvLmSubGeometryId(int32_t kind, std::vector<int32_t> indices)
        : m_kind(kind)
        , m_indices(std::move(indices)) {}
    bool isNull() const { return m_kind == kNone || m_indices.empty(); }
    int32_t getKind() const { return m_kind; }
    const std::vector<int32_t>& getIndices() const { return m_indices; }
    friend bool operator==(const KvLmSubGeometryId&, const KvLmSubGeometryId&) = default;

private:
    int32_t m_kind = kNone;
    std::vector<int32_t> m_indices;
};

/// The way to an item: entities from the outermost (the model's entity) to the innermost
/// (inside inserts), geometries from the outermost (a sub-entity geometry of the innermost
/// entity) to the innermost, and the parts of the innermost geometry.
class LM_ORRERY_EXPORT KvLmSubItemPath {
public:
    KvLmSubItemPath() = default;
    KvLmSubItemPath(std::vector<KvLmEntityId> entities, std::vector<KvLmGeometryDataId> geometries,
                    KvLmSubGeometryId subGeometry = KvLmSubGeometryId())
        : m_entities(std::move(entities))
        , m_geometries(std::move(geometries))
        , m_subGeometry(std::move(subGeometry)) {}
    const std::vector<KvLmEntityId>& entities() const { return m_entities; }
    std::vector<KvLmEntityId>& entities() { return m_entities; }
    const std::vector<KvLmGeometryDataId>& geometries() const { return m_geometries; }
    std::vector<KvLmGeometryDataId>& geometries() { return m_geometries; }
    const KvLmSubGeometryId& subGeometry() const { return m_subGeometry; }
    void setSubGeometry(const KvLmSubGeometryId& sub) { m_subGeometry = sub; }
    /// The innermost geometry, null when the path names none.
    KvLmGeometryDataId geometry() const {
        return m_geometries.empty() ? KvLmGeometryDataId() : m_geometries.back();
    }
    bool isEmpty() const {
        return m_entities.empty() && m_geometries.empty() && m_subGeometry.isNull();
    }
    friend bool operator==(const KvLmSubItemPath&, const KvLmSubItemPath&) = default;

private:
    std::vector<KvLmEntityId> m_entities;
    std::vector<KvLmGeometryDataId> m_geometries;
    KvLmSubGeometryId m_subGeometry;
};

/// A hash of a path by the serials of its entities and geometries (equal paths hash alike; the
/// parts of the innermost geometry are left to the equality).
struct KvLmSubItemPathHash {
    size_t operator()(const KvLmSubItemPath& p) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        auto mix = [&](uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 29); };
        for (const KvLmEntityId& e : p.entities())
            mix(e.serial());
        mix(~uint64_t(0));
        for (const KvLmGeometryDataId& g : p.geometries())
            mix(g.serial());
        return size_t(h);
    }
};

/// One member of a selection set.
struct LM_ORRERY_EXPORT KvLmSelectionItem {
    KvLmEntityId m_entity;
    KvLmSubItemPath m_path;
    /// The innermost geometry (null at the entity levels).
    KvLmGeometryDataId geometry() const { return m_path.geometry(); }
    /// The indices of one kind (1 faces, 2 edges, 3 vertices) this item holds.
    std::vector<int32_t> indices(int32_t kind) const {
        return m_path.subGeometry().getKind() == kind ? m_path.subGeometry().getIndices()
                                                      : std::vector<int32_t>();
    }
    /// What the member links to inside its entity: the innermost geometry when the path has
    /// one, the entity itself otherwise.
    KvLmLinkId linkId() const {
        const KvLmGeometryDataId g = geometry();
        return g.isNull() ? m_entity.linkId() : g.linkId();
    }
    friend bool operator==(const KvLmSelectionItem&, const KvLmSelectionItem&) = default;
};

class KvLmSelectionSet;
using KvLmSelectionSetPtr = KvLmSmartPtr<KvLmSelectionSet>;

/// Walks the members of a selection set (a snapshot taken when the iterator was made).
class LM_ORRERY_EXPORT KvLmSelectionSetIterator : public KvLmSnapshotIterator<KvLmSelectionItem> {
public:
    using KvLmSnapshotIterator::KvLmSnapshotIterator;
    /// The current member (an empty one when done).
    const KvLmSelectionItem& item() const;
    KvLmEntityId getEntity() const { return item().m_entity; }
    const KvLmSubItemPath& getSubItemPath() const { return item().m_path; }
    KvLmGeometryDataId getGeometry() const { return item().geometry(); }
    KvLmLinkId getLinkId() const { return item().linkId(); }
    std::vector<int32_t> getIndices(int32_t kind) const { return item().indices(kind); }
};

/// A reference-counted set of selected items with the options it was made with. Items keep
/// the order they were appended in; an item equal to one already held is not appended again.
class LM_ORRERY_EXPORT KvLmSelectionSet : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvLmSelectionSet)
public:
    /// A new empty set with these options.
    static KvLmSelectionSetPtr
    createObject(const KvLmSelectionOptions& options = KvLmSelectionOptions());

    const KvLmSelectionOptions& getOptions() const { return m_options; }
    int32_t getLevel() const { return m_options.getLevel(); }
    int32_t getMode() const { return m_options.getMode(); }

    uint32_t numItems() const { return uint32_t(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const std::vector<KvLmSelectionItem>& items() const { return m_items; }
    KvLmSelectionSetIterator getIterator() const { return KvLmSelectionSetIterator(m_items); }
    /// The path of the first item (empty when the set is empty).
    KvLmSubItemPath getFirstPath() const;

    /// Appends the entity alone, or with a path; false when the entity is null or the same item
    /// is already held.
    bool append(const KvLmEntityId& entity);
    bool append(const KvLmEntityId& entity, const KvLmSubItemPath& path);
    /// Removes every item of the entity (with any path); the count removed.
    uint32_t remove(const KvLmEntityId& entity);
    /// Removes the item with exactly this path; false when not held.
    bool remove(const KvLmEntityId& entity, const KvLmSubItemPath& path);
    void clear() {
        m_items.clear();
        m_perEntity.clear();
    }

    /// Whether some item has this entity (with any path).
    bool isMember(const KvLmEntityId& entity) const;
    /// Whether an item has this entity and exactly this path.
    bool isMember(const KvLmEntityId& entity, const KvLmSubItemPath& path) const;
    /// Whether some item's innermost geometry is this one.
    bool isMember(const KvLmGeometryDataId& geometry) const;
    /// Of the given indices of a kind, those some item of the geometry already holds (an item
    /// of the whole geometry holds every index).
    std::vector<int32_t> heldIndices(const KvLmGeometryDataId& geometry, int32_t kind,
                                     const std::vector<int32_t>& indices) const;

    // KvRxObject
    void addRef() override = 0;
    void release() override = 0;

protected:
    explicit KvLmSelectionSet(const KvLmSelectionOptions& options)
        : m_options(options) {}

private:
    /// Makes m_perEntity again after items were removed.
    void reindex();

    /// How many items of an entity are held, and the first and last place among them.
    struct Held {
        uint32_t count = 0, first = 0, last = 0;
    };

    KvLmSelectionOptions m_options;
    std::vector<KvLmSelectionItem> m_items;
    /// Items held per entity serial, so that appending to a big set stays quick also when an
    /// entity has many items.
    std::unordered_map<uint64_t, Held> m_perEntity;
};
