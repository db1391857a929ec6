// KvGeRay3d: nearest points, plane intersection and transformation of rays.
#include <BK_Ge/KvGeRay3d.h>

#include "GeLinear.h"

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePlane.h>

KvGeRay3d& KvGeRay3d::set(const KvGePoint3d& origin, const KvGeVector3d& direction) {
    m_origin = origin;
    m_direction = direction;
    return *this;
}

KvGeRay3d& KvGeRay3d::set(const KvGePoint3d& p1, const KvGePoint3d& p2) {
    return set(p1, p2 - p1);
}

bool KvGeRay3d::isValid(const KvGeTol& tol) const {
    return !m_direction.isZeroLength(tol);
}

KvGePoint3d KvGeRay3d::closestPointTo(const KvGePoint3d& p) const {
    double t = 0.0;
    if (!GeLinear::nearestParameter(m_origin, m_direction, p, t))
        return m_origin;
    return t <= 0.0 ? m_origin : evalPoint(t);
}

double KvGeRay3d::distanceTo(const KvGePoint3d& p) const {
    return p.distanceTo(closestPointTo(p));
}

bool KvGeRay3d::intersectWith(const KvGePlane& plane, KvGePoint3d& point,
                              const KvGeTol& tol) const {
    return plane.intersectWith(*this, point, tol);
}

KvGeRay3d& KvGeRay3d::transformBy(const KvGeMatrix3d& m) {
    GeLinear::transform(m_origin, m_direction, m);
    return *this;
}
