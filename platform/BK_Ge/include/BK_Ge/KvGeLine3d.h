// KvGeLine3d: an unbounded straight line in 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

class KvGeMatrix3d;
class KvGePlane;

/// An unbounded line through a point along a direction; the points of the line are
/// pointOnLine() + t · direction() for every real t. The direction is kept as given (it need not
/// be unit length). A line with a zero-length direction is not valid (isValid) and behaves as
/// its single point. The default line is the x axis.
class BK_GE_EXPORT KvGeLine3d {
public:
    /// The x axis.
    constexpr KvGeLine3d() = default;
    /// The line through point along direction.
    constexpr KvGeLine3d(const KvGePoint3d& point, const KvGeVector3d& direction)
        : m_point(point)
        , m_direction(direction) {}
    /// The line through p1 and p2, directed from p1 to p2.
    constexpr KvGeLine3d(const KvGePoint3d& p1, const KvGePoint3d& p2)
        : m_point(p1)
        , m_direction(p2 - p1) {}

    /// Sets the line through point along direction; returns it.
    KvGeLine3d& set(const KvGePoint3d& point, const KvGeVector3d& direction);
    /// Sets the line through p1 and p2, directed from p1 to p2; returns it.
    KvGeLine3d& set(const KvGePoint3d& p1, const KvGePoint3d& p2);

    /// The point the line was given through (parameter 0).
    const KvGePoint3d& pointOnLine() const { return m_point; }
    /// The direction as given.
    const KvGeVector3d& direction() const { return m_direction; }
    /// The point at parameter t: pointOnLine() + t · direction().
    KvGePoint3d evalPoint(double t) const { return m_point + m_direction * t; }
    /// True when the direction is not zero-length within tol.
    bool isValid(const KvGeTol& tol = KvGeContext::gTol) const;

    /// The point of the line nearest to p (pointOnLine() for an invalid line).
    KvGePoint3d closestPointTo(const KvGePoint3d& p) const;
    /// Distance from p to the line.
    double distanceTo(const KvGePoint3d& p) const;

    /// Intersection with plane (see KvGePlane::intersectWith): false, with point untouched, when
    /// the line is parallel to the plane (lying in it included), either is invalid, or none.
    bool intersectWith(const KvGePlane& plane, KvGePoint3d& point,
                       const KvGeTol& tol = KvGeContext::gTol) const;

    /// Transforms the line by m (its point and the point one direction further on).
    KvGeLine3d& transformBy(const KvGeMatrix3d& m);

private:
    KvGePoint3d m_point;
    KvGeVector3d m_direction{1.0, 0.0, 0.0};
};
