// Snap points of one geometry: the points of a snap mode nearest a pick point on screen.
#pragma once

#include "../LmStore.h"

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>

#include <cstdint>
#include <memory>
#include <vector>

class KvLmGsDepthProbe;

namespace LmGs {

/// Snap modes: 0 end points, 1 other outline points, 2 nearest point, 3 centres, 4 midpoints.
bool snapSupports(int32_t kind, int32_t mode);

/// Appends the point of `mode` nearest `pick` on screen (in the x-y plane of `viewing`, the
/// world-to-eye matrix; of equally near points the one nearest the eye); with `seen`, the
/// nearest of those the probe sees among the few nearest, else the nearest. The geometry's
/// points are taken through its own modelling matrix, then `transform` when given. False when
/// nothing was appended.
bool snapPoint(const LmStore::Node& g, int32_t mode, const KvGePoint3d& pick,
               const KvGeMatrix3d& viewing, const KvGeMatrix3d* transform,
               std::vector<KvGePoint3d>& out, const KvLmGsDepthProbe* seen = nullptr);

/// A big cloud's points sorted into the cells of a grid over its box, each non-empty cell with
/// the box of its points, so that a query (a snap, a pick) looks at the cells near it only.
struct CloudCells {
    const LmStore::Node* node = nullptr;
    uint64_t revision = 0;
    std::vector<uint32_t> order; ///< point indices, cell after cell
    std::vector<uint32_t> start; ///< cell c holds order[start[c], start[c + 1])
    std::vector<double> box;     ///< lo xyz, hi xyz per cell, geometry coordinates
    /// Clouds with fewer points are searched whole.
    static constexpr size_t kFrom = 65536;
    static constexpr size_t kPerCell = 1024;
};

/// The cells of a big stored cloud, made on first use and kept while the cloud is unchanged.
std::shared_ptr<const CloudCells> cloudCells(const LmStore::Node& g, const LmStore::Float3& f);

} // namespace LmGs
