// Bounds of a model's entities, kept while the model is unchanged: its extents without a walk
// over every entity, and spheres that let a small selection rectangle skip what it cannot touch.
#pragma once

#include "LmStore.h"
#include "gs/LmGsPrimTree.h"

#include <BK_Ge/KvGeExtents3d.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace LmScene {

/// One entity of a model, in model order: a sphere about its extents (model coordinates,
/// before the model's matrix). `always`: no bound is known (inserts, whose blocks may change
/// behind the model; text, whose extents are its position; entities without extents).
struct EntityBound {
    uint64_t serial = 0;
    double centre[3] = {0, 0, 0};
    double radius = 0;
    /// The extents the sphere is about.
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool always = false;
};

struct ModelBounds {
    const LmStore::Node* node = nullptr;
    uint64_t revision = 0;
    /// The union of the extents of the entities that are not inserts.
    KvGeExtents3d plain;
    std::vector<EntityBound> entities;
    /// The inserts, whose extents are taken afresh each time.
    std::vector<uint64_t> inserts;
    /// A box tree over the bounded entities' spheres (primitive i is entities[bounded[i]]) and
    /// the indices of the others.
    LmGs::PrimTree tree;
    std::vector<uint32_t> bounded, unbounded;

    /// Indices into `entities`, in model order, of every unbounded entity and of the bounded
    /// ones in the tree leaves whose boxes (model coordinates) `reach` accepts.
    template <class Reach>
    std::vector<uint32_t> candidates(Reach&& reach) const {
        std::vector<uint32_t> out = unbounded;
        tree.visit(reach, [&](uint32_t p) {
            out.push_back(bounded[p]);
            return false;
        });
        std::sort(out.begin(), out.end());
        return out;
    }
};

/// The bounds of a model node (made again after any change under the model).
std::shared_ptr<const ModelBounds> modelBounds(const LmStore::Node* model);

/// containerExtents of a model through its bounds.
bool modelExtents(const LmStore::Node* model, KvGeExtents3d& out);

} // namespace LmScene
