// Bounds of a model's entities, kept while the model is unchanged.
#include "LmSceneBounds.h"

#include "LmScene.h"

#include <LM_Orrery/KvLmIds.h>

#include <cmath>
#include <map>
#include <mutex>

namespace LmScene {

namespace {

using LmStore::Kind;
using LmStore::Node;

// Whether a geometry kind occurs anywhere in the entity, sub-entities included.
bool holds(const Node* n, int32_t kind, int depth = 0) {
    for (const LmStore::NodePtr& c : n->children) {
        if (c->kind != Kind::kGeometry)
            continue;
        // Nested sub-entities are followed through 32 levels; a kind buried deeper counts as not
        // found.
        if (c->subKind == kind || (c->subKind == KvLmGeometryType::kSubEntity && depth < 32 &&
                                   holds(c.get(), kind, depth + 1)))
            return true;
    }
    return false;
}

// Sorts each entity by whether its measured box can be relied on. Those marked always go to
// unbounded, the others to bounded with a box in the tree.
std::shared_ptr<ModelBounds> build(const Node* model) {
    auto b = std::make_shared<ModelBounds>();
    b->node = model;
    b->revision = model->revision;
    b->entities.reserve(model->children.size());
    for (const LmStore::NodePtr& e : model->children) {
        if (e->kind != Kind::kEntity)
            continue;
        EntityBound eb;
        eb.serial = e->serial;
        // Block contents may change behind the model: such entities are measured afresh.
        if (e->subKind == KvLmEntityId::kInsert || holds(e.get(), KvLmGeometryType::kSubInsert)) {
            eb.always = true;
            // The serial is kept, not the extents: regenerating a block leaves the model's
            // revision as it was, so modelExtents measures these entities on every call.
            b->inserts.push_back(e->serial);
            b->entities.push_back(eb);
            continue;
        }
        KvGeExtents3d x;
        if (!entityExtents(e.get(), x)) {
            eb.always = true;
        } else {
            // Still in the model's own coordinates; modelExtents applies the modelling matrix
            // after the inserts are added.
            b->plain.addExt(x);
            const KvGePoint3d c = x.center();
            eb.centre[0] = c.x, eb.centre[1] = c.y, eb.centre[2] = c.z;
            // Half the diagonal gives a sphere around the whole box: a box from (0,0,0) to (2,2,1)
            // has diagonal 3, so radius 1.5 about (1,1,0.5).
            eb.radius = x.diagonal().length() / 2;
            const KvGePoint3d &lo = x.minPoint(), &hi = x.maxPoint();
            eb.lo[0] = lo.x, eb.lo[1] = lo.y, eb.lo[2] = lo.z;
            eb.hi[0] = hi.x, eb.hi[1] = hi.y, eb.hi[2] = hi.z;
            // geometryExtents counts a text by its position point alone, so this box cannot bound
            // the drawn text. The point still counts in plain.
            eb.always = holds(e.get(), KvLmGeometryType::kText);
        }
        b->entities.push_back(eb);
    }
    // The spheres' boxes.
    std::vector<double> boxes;
    for (uint32_t i = 0; i < b->entities.size(); ++i) {
        const EntityBound& eb = b->entities[i];
        if (eb.always) {
            b->unbounded.push_back(i);
            continue;
        }
        // Six numbers per entity, lower corner first. Box j belongs to entities[bounded[j]], so
        // both lists must grow together.
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 3; ++k)
                boxes.push_back(eb.centre[k] + (side ? eb.radius : -eb.radius));
        b->bounded.push_back(i);
    }
    b->tree.buildOverBoxes(boxes);
    return b;
}

} // namespace

std::shared_ptr<const ModelBounds> modelBounds(const Node* model) {
    static std::mutex s_mutex;
    static std::map<uint64_t, std::shared_ptr<ModelBounds>> s_cache;
    // Held through build as well, so threads asking for the same model wait and then share one
    // result.
    std::lock_guard<std::mutex> lock(s_mutex);
    std::shared_ptr<ModelBounds>& slot = s_cache[model->serial];
    if (!slot || slot->node != model || slot->revision != model->revision) {
        // Live, unchanged models survive the sweep, so the map can stay above 256 entries.
        if (s_cache.size() > 256) {
            // Drop what belongs to removed or changed models.
            for (auto it = s_cache.begin(); it != s_cache.end();) {
                const Node* live = LmStore::findNode(it->first, Kind::kModel);
                if (it->second &&
                    (live != it->second->node || (live && live->revision != it->second->revision)))
                    it = s_cache.erase(it);
                else
                    ++it;
            }
        }
        // Looked up again because the sweep may have erased this model's outdated entry, leaving
        // slot dangling.
        s_cache[model->serial] = build(model);
        return s_cache[model->serial];
    }
    return slot;
}

bool modelExtents(const Node* model, KvGeExtents3d& out) {
    const std::shared_ptr<const ModelBounds> b = modelBounds(model);
    KvGeExtents3d ext = b->plain;
    for (uint64_t s : b->inserts) {
        KvGeExtents3d x;
        if (const Node* e = LmStore::findNode(s, Kind::kEntity); e && entityExtents(e, x))
            ext.addExt(x);
    }
    if (ext.isValidExtents() && model->props.find(LmStore::kModelingMatrix))
        ext.transformBy(model->getMatrix(LmStore::kModelingMatrix));
    out = ext;
    return ext.isValidExtents();
}

} // namespace LmScene
