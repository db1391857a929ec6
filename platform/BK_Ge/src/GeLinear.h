// What lines and rays share: a point and a direction from it.
#pragma once

#include <BK_Ge/KvGeMatrix3d.h>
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

/// Transforms a point and a direction from it as the two points they span.
inline void transform(KvGePoint3d& point, KvGeVector3d& direction, const KvGeMatrix3d& m) {
    KvGePoint3d ahead = point + direction;
    point.transformBy(m);
    ahead.transformBy(m);
    direction = ahead - point;
}

} // namespace GeLinear
