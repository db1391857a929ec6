// KvGePlane: distances, in-plane frame, intersections and transformation of planes.
#include <BK_Ge/KvGePlane.h>

#include <BK_Ge/KvGeLine3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGeRay3d.h>

#include <cmath>

namespace {

// Parameter t at which base + t · direction meets the plane, or false when the direction is
// parallel to the plane within tol (the sine of the angle to the plane) or zero.
bool lineParameter(const KvGePlane& plane, const KvGePoint3d& base, const KvGeVector3d& direction,
                   const KvGeTol& tol, double& t) {
    if (!plane.isValid())
        return false;
    const double len = direction.length();
    if (len <= tol.equalVector() || len == 0.0)
        return false;
    const double cosine = plane.normal().dotProduct(direction);
    if (std::fabs(cosine) <= tol.equalVector() * len)
        return false;
    t = plane.normal().dotProduct(plane.origin() - base) / cosine;
    return std::isfinite(t);
}

} // namespace

KvGePlane::KvGePlane(const KvGePoint3d& origin, const KvGeVector3d& normal) {
    set(origin, normal);
}

KvGePlane::KvGePlane(const KvGePoint3d& p1, const KvGePoint3d& p2, const KvGePoint3d& p3) {
    set(p1, p2, p3);
}

KvGePlane& KvGePlane::set(const KvGePoint3d& origin, const KvGeVector3d& normal) {
    m_origin = origin;
    m_normal = normal.isZeroLength() ? KvGeVector3d::kIdentity : normal.normal();
    return *this;
}

KvGePlane& KvGePlane::set(const KvGePoint3d& p1, const KvGePoint3d& p2, const KvGePoint3d& p3) {
    m_origin = p1;
    const KvGeVector3d a = p2 - p1;
    const KvGeVector3d b = p3 - p1;
    const KvGeVector3d n = a.crossProduct(b);
    // Collinear when the sine of the angle between the two edges is within the tolerance; this
    // also covers coincident points.
    const double edges = a.length() * b.length();
    const bool degenerate = a.isZeroLength() || b.isZeroLength() ||
                            n.length() <= KvGeContext::gTol.equalVector() * edges;
    m_normal = degenerate ? KvGeVector3d::kIdentity : n.normal();
    return *this;
}

void KvGePlane::getCoordSystem(KvGePoint3d& origin, KvGeVector3d& uAxis,
                               KvGeVector3d& vAxis) const {
    origin = m_origin;
    if (!isValid()) {
        uAxis = KvGeVector3d::kIdentity;
        vAxis = KvGeVector3d::kIdentity;
        return;
    }
    uAxis = m_normal.perpVector().normal();
    vAxis = m_normal.crossProduct(uAxis).normal();
}

void KvGePlane::getCoefficients(double& a, double& b, double& c, double& d) const {
    a = m_normal.x;
    b = m_normal.y;
    c = m_normal.z;
    d = -m_normal.dotProduct(m_origin.asVector());
}

double KvGePlane::signedDistanceTo(const KvGePoint3d& p) const {
    return m_normal.dotProduct(p - m_origin);
}

double KvGePlane::distanceTo(const KvGePoint3d& p) const {
    return std::fabs(signedDistanceTo(p));
}

KvGePoint3d KvGePlane::closestPointTo(const KvGePoint3d& p) const {
    return p - m_normal * signedDistanceTo(p);
}

bool KvGePlane::isOn(const KvGePoint3d& p, const KvGeTol& tol) const {
    return isValid() && distanceTo(p) <= tol.equalPoint();
}

bool KvGePlane::intersectWith(const KvGeLine3d& line, KvGePoint3d& point,
                              const KvGeTol& tol) const {
    double t = 0.0;
    if (!lineParameter(*this, line.pointOnLine(), line.direction(), tol, t))
        return false;
    point = line.evalPoint(t);
    return true;
}

bool KvGePlane::intersectWith(const KvGeRay3d& ray, KvGePoint3d& point, const KvGeTol& tol) const {
    double t = 0.0;
    if (!lineParameter(*this, ray.origin(), ray.direction(), tol, t))
        return false;
    // Behind the start, except within the point tolerance of it.
    if (t < 0.0 && -t * ray.direction().length() > tol.equalPoint())
        return false;
    point = t < 0.0 ? ray.origin() : ray.evalPoint(t);
    return true;
}

KvGePlane& KvGePlane::transformBy(const KvGeMatrix3d& m) {
    if (!isValid()) {
        m_origin.transformBy(m);
        return *this;
    }
    // Transforming points instead of the normal handles non-uniform scaling, shear, mirroring
    // and perspective alike: the new normal is perpendicular to the images of the in-plane axes
    // and points to the side the image of the old normal's tip lies on.
    KvGePoint3d o;
    KvGeVector3d u;
    KvGeVector3d v;
    getCoordSystem(o, u, v);
    KvGePoint3d pu = o + u;
    KvGePoint3d pv = o + v;
    KvGePoint3d pn = o + m_normal;
    o.transformBy(m);
    pu.transformBy(m);
    pv.transformBy(m);
    pn.transformBy(m);
    KvGeVector3d n = (pu - o).crossProduct(pv - o);
    if (n.dotProduct(pn - o) < 0.0)
        n = -n;
    return set(o, n);
}
