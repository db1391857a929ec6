// KvGeRay3d: a half-line in 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGeLinear3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

class KvGePlane;

/// A ray: the points origin() + t · direction() for t ≥ 0 only. The direction is kept as given
/// (it need not be unit length). A ray with a zero-length direction is not valid (isValid) and
/// behaves as its single point. The default ray starts at the origin along the x axis.
class BK_GE_EXPORT KvGeRay3d : public KvGeLinear3d<KvGeRay3d> {
public:
    /// The ray from the origin along the x axis; the ray from origin along direction; the ray
    /// from p1 through p2.
    using KvGeLinear3d::KvGeLinear3d;

    /// The start point (parameter 0).
    const KvGePoint3d& origin() const { return m_point; }
    /// The point of the ray nearest to p: the start point when p lies behind it.
    KvGePoint3d closestPointTo(const KvGePoint3d& p) const;
    /// Intersection with plane, forward only: true when the ray's line meets the plane at a
    /// point ahead of the start or within tol.equalPoint() of it. False, with point untouched,
    /// when the ray is parallel to the plane (lying in it included), points away from it, or
    /// either is invalid.
    bool intersectWith(const KvGePlane& plane, KvGePoint3d& point,
                       const KvGeTol& tol = KvGeContext::gTol) const;
};
