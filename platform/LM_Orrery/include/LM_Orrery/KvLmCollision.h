// Collision detection: which objects of a scene the items of a set meet, as two results whose
// items are pairwise aligned.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObject.h>

#include <cstdint>
#include <functional>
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

/// Options of the collide operations.
///
/// - Type 0 intersection: the pairs the core reports, objects whose distance is at most the
///   tolerance (touching included). Type 1 clearance: objects whose minimum distance is at most
///   the tolerance, intersecting ones included. With the same tolerance both give the same
///   pairs; clearance runs are given a clearance distance as tolerance, intersection runs a
///   touching tolerance (0 by default).
/// - Level 0 entity: each entity or block reference of a model as a whole; 1 the entities
///   nested in block references (an entity outside any insert counts as itself); 2 geometry:
///   each collidable geometry item, with its geometry ids (sub-entities included) in the path.
/// - With "calculate distance" every pair carries its minimum distance (0 when the objects
///   intersect or one closed solid holds the other), otherwise the distance is -1.
///
/// Collidable geometry is what the view draws as triangles: shells, meshes, breps and the
/// tessellated solids (spheres, cylinders, boxes); a shell shown only as vertices, lines, points
/// and text are not collidable. Pairs are formed between objects of different entities only
/// (two geometries of one entity never pair).
class LM_ORRERY_EXPORT KvLmCollisionOptions {
public:
    /// 1 clearance; every other value 0 intersection.
    void setType(int32_t type) { m_type = type == 1 ? 1 : 0; }
    int32_t getType() const { return m_type; }
    /// Levels outside 0-2 become 0.
    void setLevel(int32_t level) { m_level = level >= 0 && level <= 2 ? level : 0; }
    int32_t getLevel() const { return m_level; }
    /// Negative or non-finite tolerances become 0.
    void setTolerance(double tolerance) {
        m_tolerance = tolerance >= 0.0 && tolerance <= 1e300 ? tolerance : 0.0;
    }
    double getTolerance() const { return m_tolerance; }
    void setCalculateDistance(bool on) { m_calculateDistance = on; }
    bool getCalculateDistance() const { return m_calculateDistance; }
    /// The most pairs the array a collide operation appends to may hold, or its consumer be
    /// given (0: no bound). The pairs of n objects can number n (n - 1) / 2: the bound keeps a
    /// run's time and output within what its caller asks for. A run that meets it stops there
    /// and says so through its KvLmCollisionCut.
    void setMaxPairs(uint32_t count) { m_maxPairs = count; }
    uint32_t getMaxPairs() const { return m_maxPairs; }
    static constexpr uint32_t kDefaultMaxPairs = 100000;
    friend bool operator==(const KvLmCollisionOptions&, const KvLmCollisionOptions&) = default;

private:
    int32_t m_type = 0;
    int32_t m_level = 0;
    double m_tolerance = 0.0;
    bool m_calculateDistance = false;
    uint32_t m_maxPairs = kDefaultMaxPairs;
};

/// What a collide operation left out when its pairs went past the options' bound: the pairs
/// come in model order of their first objects, each object's by the order of the second; those
/// from the first pair past the bound on are left out: the later pairs of its first object
/// (`at`) and all pairs of the objects after it.
struct LM_ORRERY_EXPORT KvLmCollisionCut {
    bool cut = false;
    /// The objects of the first side, and those before `at` (whose pairs are all listed).
    uint64_t objects = 0;
    uint64_t compared = 0;
    KvLmSubItemPath at;
};

/// Two objects that collide: the paths of both (entities from the outermost to the innermost,
/// at level 2 also the geometries from the outermost to the innermost) and their minimum
/// distance (-1 when no distance was asked for).
struct LM_ORRERY_EXPORT KvLmCollidedPair {
    KvLmSubItemPath m_first;
    KvLmSubItemPath m_second;
    double m_distance = -1.0;
    friend bool operator==(const KvLmCollidedPair&, const KvLmCollidedPair&) = default;
};

/// The pairs a collide operation appends to (copies share their buffer until one changes).
using KvLmCollidedPairsArray = KvArray<KvLmCollidedPair>;

/// Takes the pairs of a collide operation a page at a time, in the operation's order, as they
/// are found; false stops the operation (no page follows).
using KvLmCollidedPairsConsumer = std::function<bool(const std::vector<KvLmCollidedPair>& page)>;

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
    /// The three collide operations. Each appends its pairs to `pairs` in a deterministic order
    /// (by the first object, then the second, in model order: the view's models in view order,
    /// their objects in the order the view draws them) and returns 0, 12 when the view is gone,
    /// or 5 for a null model or set. Objects are compared in parallel on the raster threads.
    ///
    /// Every pair of different objects within a model, each pair once (the earlier object first).
    /// Where `pairs` meets the options' bound the operation stops; `cut`, when given, says
    /// what it left out (its `cut` false when nothing was).
    static int32_t collide(const KvLmGsViewId& view, const KvLmModelId& model,
                           KvLmCollidedPairsArray& pairs, const KvLmCollisionOptions& options,
                           KvLmCollisionCut* cut = nullptr);
    /// The objects of a set's items against every object of a model (an item names an entity of
    /// a model, one inside a block standing for each of its placements through inserts, or with
    /// a path a nested entity or a geometry). The set's object comes first; two objects both of
    /// the set pair once.
    static int32_t collide(const KvLmGsViewId& view, const KvLmSelectionSetPtr& set,
                           const KvLmModelId& model, KvLmCollidedPairsArray& pairs,
                           const KvLmCollisionOptions& options, KvLmCollisionCut* cut = nullptr);
    /// The objects of one set against those of another (the first set's object first).
    static int32_t collide(const KvLmGsViewId& view, const KvLmSelectionSetPtr& first,
                           const KvLmSelectionSetPtr& second, KvLmCollidedPairsArray& pairs,
                           const KvLmCollisionOptions& options, KvLmCollisionCut* cut = nullptr);

    /// The same three operations with their pairs handed to a consumer in pages rather than
    /// collected: what an operation holds is bounded by its input, whatever the number of pairs.
    /// The options' bound counts the pairs the consumer was given, `held` of them by earlier
    /// calls that share it.
    static int32_t collide(const KvLmGsViewId& view, const KvLmModelId& model,
                           const KvLmCollidedPairsConsumer& consume,
                           const KvLmCollisionOptions& options, KvLmCollisionCut* cut = nullptr,
                           uint32_t held = 0);
    static int32_t collide(const KvLmGsViewId& view, const KvLmSelectionSetPtr& set,
                           const KvLmModelId& model, const KvLmCollidedPairsConsumer& consume,
                           const KvLmCollisionOptions& options, KvLmCollisionCut* cut = nullptr,
                           uint32_t held = 0);
    static int32_t collide(const KvLmGsViewId& view, const KvLmSelectionSetPtr& first,
                           const KvLmSelectionSetPtr& second,
                           const KvLmCollidedPairsConsumer& consume,
                           const KvLmCollisionOptions& options, KvLmCollisionCut* cut = nullptr,
                           uint32_t held = 0);

    /// The same operations as two aligned results (the items at the options' level; the
    /// options' bound counts their pairs).
    static int32_t collideAll(const KvLmGsViewId& view, const KvLmModelId& model,
                              const KvLmCollisionOptions& options, KvLmCollidedResultPtr& first,
                              KvLmCollidedResultPtr& second);
    static int32_t collideSetWithModel(const KvLmGsViewId& view, const KvLmSelectionSetPtr& set,
                                       const KvLmModelId& model,
                                       const KvLmCollisionOptions& options,
                                       KvLmCollidedResultPtr& first, KvLmCollidedResultPtr& second);
    static int32_t collideSets(const KvLmGsViewId& view, const KvLmSelectionSetPtr& a,
                               const KvLmSelectionSetPtr& b, const KvLmCollisionOptions& options,
                               KvLmCollidedResultPtr& first, KvLmCollidedResultPtr& second);
};
