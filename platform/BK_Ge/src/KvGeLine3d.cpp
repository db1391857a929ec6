// KvGeLine3d: nearest points and plane intersection of lines.
#include <BK_Ge/KvGeLine3d.h>

#include "GeLinear.h"

#include <BK_Ge/KvGePlane.h>

// Projects the point onto the direction to find the nearest parameter, falling back to the base
// point for a zero direction; plane intersection is delegated to the plane.
KvGePoint3d KvGeLine3d::closestPointTo(const KvGePoint3d& p) const {
    double t = 0.0;
    return GeLinear::nearestParameter(m_point, m_direction, p, t) ? evalPoint(t) : m_point;
}

bool KvGeLine3d::intersectWith(const KvGePlane& plane, KvGePoint3d& point,
                               const KvGeTol& tol) const {
    return plane.intersectWith(*this, point, tol);
}
