// Collision detection: which objects of a scene the items of a set meet, as two results whose
// items are pairwise aligned.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObject.h>

#include <cstdint>
#include <memory>
#include <vector>

class KvLmCollidedResult;
using KvLmCollidedResultPtr = KvLmSmartPtr<KvLmCollidedResult>;

/// One side of the pairs a collision query found, at a level (0 entity, 1 nested entity,
/// 2 geometry). The two results of one query share their pairs: item i of the one met item i
/// of the other; an item meeting several objects gives several pairs. Removing an item from
/// either result removes its pairs from both; clearing one clears both.
class LM_ORRERY_EXPORT KvLmCollidedResult : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvLmCollidedResult)
public:
    /// A new empty result at a level (outside 0-2: 0).
    static KvLmCollidedResultPtr createObject(int32_t level = 0);

    int32_t getLevel() const { return m_level; }
    uint32_t numItems() const;
    bool isEmpty() const { return numItems() == 0; }
    /// The items in pair order.
    std::vector<KvLmSelectionItem> items() const;
    KvLmSelectionSetIterator getIterator() const { return KvLmSelectionSetIterator(items()); }
    /// Removes every pair whose item on this side has the entity (any path); the count removed.
    uint32_t remove(const KvLmEntityId& entity);
    /// Removes every pair whose item on this side is exactly (entity, path).
    bool remove(const KvLmEntityId& entity, const KvLmSubItemPath& path);
    void clear();

    /// Makes `who` and `withWhom` the two sides of one list of pairs (replacing what either
    /// held) and fills it.
    static void bindPairs(const KvLmCollidedResultPtr& who, const KvLmCollidedResultPtr& withWhom,
                          std::vector<std::pair<KvLmSelectionItem, KvLmSelectionItem>> pairs);

    void addRef() override = 0;
    void release() override = 0;

protected:
    explicit KvLmCollidedResult(int32_t level);

private:
    struct Pairs {
        std::vector<std::pair<KvLmSelectionItem, KvLmSelectionItem>> list;
    };
    const KvLmSelectionItem& side(const std::pair<KvLmSelectionItem, KvLmSelectionItem>& p) const {
        return m_first ? p.first : p.second;
    }
    int32_t m_level;
    bool m_first = true;
    std::shared_ptr<Pairs> m_pairs;
};

/// Options of the set-level collision operations: type 0 collisions only, 1 also objects
/// nearer than `distance`; the result level; the touching tolerance.
struct LM_ORRERY_EXPORT KvLmCollisionOptions {
    int32_t m_type = 0;
    int32_t m_level = 0;
    double m_tolerance = 1e-10;
    double m_distance = 0.0;
};

/// The collision core. Triangles of shells, meshes and tessellated solids are compared in world
/// coordinates after every transform the view draws with (modelling matrices of models and
/// entities, inserts); the view's isolate/hide state decides what exists. Closed shells count
/// as solids (an object inside one collides with it), open shells as surfaces. Two objects
/// collide when their distance is at most the tolerance. Each geometry keeps a bounding volume
/// tree of its triangles between queries (rebuilt when the geometry changes).
class LM_ORRERY_EXPORT KvLmCollisionDetector {
public:
    /// The items of `moving` (entities, nested entities or geometries of any model the view
    /// shows) against every object of `model`: fills `who` (made a side of the pairs) and
    /// returns the other side. `status`: 0, 12 when the view is gone, 5 for a null set or
    /// result. Items of `moving` itself are not tested against one another.
    static KvLmCollidedResultPtr detect(const KvLmGsViewId& view, const KvLmSelectionSetPtr& moving,
                                        const KvLmModelId& model, const KvLmCollidedResultPtr& who,
                                        int32_t level, bool flag, double tolerance,
                                        int32_t* status = nullptr);
    /// Every pair of objects within a model that meet (each pair once).
    static int32_t collideAll(const KvLmGsViewId& view, const KvLmModelId& model,
                              const KvLmCollisionOptions& options, KvLmCollidedResultPtr& first,
                              KvLmCollidedResultPtr& second);
    /// The items of a set against a model (as detect).
    static int32_t collideSetWithModel(const KvLmGsViewId& view, const KvLmSelectionSetPtr& set,
                                       const KvLmModelId& model,
                                       const KvLmCollisionOptions& options,
                                       KvLmCollidedResultPtr& first, KvLmCollidedResultPtr& second);
    /// The items of one set against those of another.
    static int32_t collideSets(const KvLmGsViewId& view, const KvLmSelectionSetPtr& a,
                               const KvLmSelectionSetPtr& b, const KvLmCollisionOptions& options,
                               KvLmCollidedResultPtr& first, KvLmCollidedResultPtr& second);
};
