// KvGeRay3d: a half-line in 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

class KvGeMatrix3d;
class KvGePlane;

/// A ray: the points origin() + t · direction() for t ≥ 0 only. The direction is kept as given
/// (it need not be unit length). A ray with a zero-length direction is not valid (isValid) and
/// behaves as its single point. The default ray starts at the origin along the x axis.
class BK_GE_EXPORT KvGeRay3d {
public:
    /// The ray from the origin along the x axis.
    constexpr KvGeRay3d() = default;
    /// The ray from origin along direction.
    constexpr KvGeRay3d(const KvGePoint3d& origin, const KvGeVector3d& direction)
        : m_origin(origin)
        , m_direction(direction) {}
    /// The ray from p1 through p2.
    constexpr KvGeRay3d(const KvGePoint3d& p1, const KvGePoint3d& p2)
        : m_origin(p1)
        , m_direction(p2 - p1) {}

    /// Sets the ray from origin along direction; returns it.
    KvGeRay3d& set(const KvGePoint3d& origin, const KvGeVector3d& direction);
    /// Sets the ray from p1 through p2; returns it.
    KvGeRay3d& set(const KvGePoint3d& p1, const KvGePoint3d& p2);

    /// The start point (parameter 0).
    const KvGePoint3d& origin() const { return m_origin; }
    /// The direction as given.
    const KvGeVector3d& direction() const { return m_direction; }
    /// The point at parameter t: origin() + t · direction(); meaningful on the ray for t ≥ 0.
    KvGePoint3d evalPoint(double t) const { return m_origin + m_direction * t; }
    /// True when the direction is not zero-length within tol.
    bool isValid(const KvGeTol& tol = KvGeContext::gTol) const;

    /// The point of the ray nearest to p: the start point when p lies behind it.
    KvGePoint3d closestPointTo(const KvGePoint3d& p) const;
    /// Distance from p to the ray.
    double distanceTo(const KvGePoint3d& p) const;

    /// Intersection with plane, forward only: true when the ray's line meets the plane at a
    /// point ahead of the start or within tol.equalPoint() of it. False, with point untouched,
    /// when the ray is parallel to the plane (lying in it included), points away from it, or
    /// either is invalid.
    bool intersectWith(const KvGePlane& plane, KvGePoint3d& point,
                       const KvGeTol& tol = KvGeContext::gTol) const;

    /// Transforms the ray by m (its start and the point one direction further on).
    KvGeRay3d& transformBy(const KvGeMatrix3d& m);

private:
    KvGePoint3d m_origin;
    KvGeVector3d m_direction{1.0, 0.0, 0.0};
};
