// KvGeLine3d: an unbounded straight line in 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGeLinear3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

class KvGePlane;

/// An unbounded line through a point along a direction; the points of the line are
/// pointOnLine() + t · direction() for every real t. The direction is kept as given (it need not
/// be unit length). A line with a zero-length direction is not valid (isValid) and behaves as
/// its single point. The default line is the x axis.
class BK_GE_EXPORT KvGeLine3d : public KvGeLinear3d<KvGeLine3d> {
public:
    /// The x axis; the line through point along direction; the line through p1 and p2, directed
    /// from p1 to p2.
    using KvGeLinear3d::KvGeLinear3d;

    /// The point the line was given through (parameter 0).
    const KvGePoint3d& pointOnLine() const { return m_point; }
    /// The point of the line nearest to p (pointOnLine() for an invalid line).
    KvGePoint3d closestPointTo(const KvGePoint3d& p) const;
    /// Intersection with plane (see KvGePlane::intersectWith): false, with point untouched, when
    /// the line is parallel to the plane (lying in it included), either is invalid, or none.
    bool intersectWith(const KvGePlane& plane, KvGePoint3d& point,
                       const KvGeTol& tol = KvGeContext::gTol) const;
};
