// KvGeLine3d: nearest points, plane intersection and transformation of lines.
#include <BK_Ge/KvGeLine3d.h>

#include "GeLinear.h"

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePlane.h>

KvGeLine3d& KvGeLine3d::set(const KvGePoint3d& point, const KvGeVector3d& direction) {
    m_point = point;
    m_direction = direction;
    return *this;
}

KvGeLine3d& KvGeLine3d::set(const KvGePoint3d& p1, const KvGePoint3d& p2) {
    return set(p1, p2 - p1);
}

bool KvGeLine3d::isValid(const KvGeTol& tol) const {
    return !m_direction.isZeroLength(tol);
}

KvGePoint3d KvGeLine3d::closestPointTo(const KvGePoint3d& p) const {
    double t = 0.0;
    return GeLinear::nearestParameter(m_point, m_direction, p, t) ? evalPoint(t) : m_point;
}

double KvGeLine3d::distanceTo(const KvGePoint3d& p) const {
    return p.distanceTo(closestPointTo(p));
}

bool KvGeLine3d::intersectWith(const KvGePlane& plane, KvGePoint3d& point,
                               const KvGeTol& tol) const {
    return plane.intersectWith(*this, point, tol);
}

KvGeLine3d& KvGeLine3d::transformBy(const KvGeMatrix3d& m) {
    GeLinear::transform(m_point, m_direction, m);
    return *this;
}
