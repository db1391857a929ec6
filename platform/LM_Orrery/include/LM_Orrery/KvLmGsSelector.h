// KvLmGsSelector and KvLmGsHighlighter: picking in a view and the view's highlighted items.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Ge/KvGePoint2d.h>

#include <cstdint>
#include <vector>

/// Picking. Points are device pixels of the view's device (x right, y down from the top-left
/// corner of the device rectangle). What is picked is what the view draws: hidden, isolated-out
/// and invisible entities are never picked, lights and cameras neither.
///
/// Items by level: 0 the model's entity alone; 1 the model's entity with the path of entities
/// down to the innermost one inside inserts; 2 as 1 plus the path of geometries (sub-entity
/// geometries, then the geometry); 3 as 2 plus the face (kind 1), edge (kind 2) or vertex
/// (kind 3) under a point pick. A model whose selectability value is not the default one allows
/// level 2 only with its geometries switch and the parts of level 3 only with the faces, edges
/// or vertices switch (shells also honour their faces- and edges-selectable flags); otherwise
/// the item falls back a level.
class LM_ORRERY_EXPORT KvLmGsSelector {
public:
    /// One point (any mode; a point pick takes the front-most item inside the pick box) or two
    /// points (corners: mode 0 window keeps items lying wholly inside, mode 1 crossing also
    /// items that touch the frame; mode 5 with two points counts as window). `model` restricts
    /// the pick to one model. The set is empty when nothing is hit; null when the view is gone
    /// or the point count is not 1 or 2.
    static KvLmSelectionSetPtr select(const KvLmGsViewId& view, int32_t numPoints,
                                      const KvGePoint2d* points,
                                      const KvLmSelectionOptions& options,
                                      const KvLmModelId& model = KvLmModelId());
};

/// The items a view shows highlighted. Highlighting an entity with an empty path lights all of
/// it; a path lights what it leads to (a sub-geometry only those parts, when the device's
/// sub-entity highlight option 7 is on).
class LM_ORRERY_EXPORT KvLmGsHighlighter {
public:
    /// Highlights (on) or unhighlights the item; 0, 12 when the view is gone, 5 for a null
    /// entity. Highlighting an item twice keeps one record; unhighlighting an entity with an
    /// empty path removes every record of the entity.
    static int32_t highlight(const KvLmGsViewId& view, const KvLmEntityId& entity,
                             const KvLmSubItemPath& path = KvLmSubItemPath(), bool on = true,
                             int32_t styleIndex = 0);
    static int32_t unhighlight(const KvLmGsViewId& view, const KvLmEntityId& entity,
                               const KvLmSubItemPath& path = KvLmSubItemPath()) {
        return highlight(view, entity, path, false);
    }
    static bool isHighlighted(const KvLmGsViewId& view, const KvLmEntityId& entity,
                              const KvLmSubItemPath& path = KvLmSubItemPath());
    /// The number of highlight records of the view.
    static uint32_t numHighlighted(const KvLmGsViewId& view);
    static void clear(const KvLmGsViewId& view);
};
