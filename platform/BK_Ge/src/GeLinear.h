// What lines and rays share: a point and a direction from it.
#pragma once

#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

namespace GeLinear {

/// Sets `t` to the parameter of point + t * direction nearest to `p`; false, leaving `t`, for a
/// zero direction.
inline bool nearestParameter(const KvGePoint3d& point, const KvGeVector3d& direction,
                             const KvGePoint3d& p, double& t) {
    const double lenSq = direction.lengthSqrd();
    if (lenSq == 0.0)
        return false;
    t = direction.dotProduct(p - point) / lenSq;
    return true;
}

} // namespace GeLinear
