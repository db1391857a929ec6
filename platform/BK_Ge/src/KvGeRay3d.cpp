// KvGeRay3d: nearest points and plane intersection of rays.
#include <BK_Ge/KvGeRay3d.h>

#include "GeLinear.h"

#include <BK_Ge/KvGePlane.h>

// Projects the point onto the direction and clamps negative parameters to the start, which also
// answers for a zero direction; plane intersection is delegated to the plane.
KvGePoint3d KvGeRay3d::closestPointTo(const KvGePoint3d& p) const {
    double t = 0.0;
    if (!GeLinear::nearestParameter(m_point, m_direction, p, t))
        return m_point;
    return t <= 0.0 ? m_point : evalPoint(t);
}

bool KvGeRay3d::intersectWith(const KvGePlane& plane, KvGePoint3d& point,
                              const KvGeTol& tol) const {
    return plane.intersectWith(*this, point, tol);
}
