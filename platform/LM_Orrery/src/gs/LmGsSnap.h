// Snap points of one geometry: the points of a snap mode nearest a pick point on screen.
#pragma once

#include "../LmStore.h"

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>

#include <cstdint>
#include <vector>

namespace LmGs {

/// Snap modes: 0 end points, 1 other outline points, 2 nearest point, 3 centres, 4 midpoints.
bool snapSupports(int32_t kind, int32_t mode);

/// Appends the point of `mode` nearest `pick` on screen (in the x-y plane of `viewing`, the
/// world-to-eye matrix; of equally near points the one nearest the eye). The geometry's points
/// are taken through its own modelling matrix, then `transform` when given. False when nothing
/// was appended.
bool snapPoint(const LmStore::Node& g, int32_t mode, const KvGePoint3d& pick,
               const KvGeMatrix3d& viewing, const KvGeMatrix3d* transform,
               std::vector<KvGePoint3d>& out);

} // namespace LmGs
