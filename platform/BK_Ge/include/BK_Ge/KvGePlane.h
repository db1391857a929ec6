// KvGePlane: an unbounded plane in 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

class KvGeLine3d;
class KvGeMatrix3d;
class KvGeRay3d;

/// A plane through an origin point with a unit normal; points on the normal's side have a
/// positive signed distance. The default plane is the XY plane (origin, normal kZAxis).
/// Degenerate input (a zero-length normal, three collinear or coincident points) gives an
/// invalid plane: isValid() is false, its normal and in-plane axes are zero, distances are 0,
/// closestPointTo returns the point itself and every intersection fails.
class BK_GE_EXPORT KvGePlane {
public:
    /// The XY plane.
    constexpr KvGePlane() = default;
    /// The plane through origin with the given normal (normalized here).
    KvGePlane(const KvGePoint3d& origin, const KvGeVector3d& normal);
    /// The plane through p1, p2 and p3, origin p1, normal (p2 - p1) × (p3 - p1) normalized (so the
    /// points run counterclockwise seen from the normal's side).
    KvGePlane(const KvGePoint3d& p1, const KvGePoint3d& p2, const KvGePoint3d& p3);

    /// Sets the plane through origin with the given normal; returns it.
    KvGePlane& set(const KvGePoint3d& origin, const KvGeVector3d& normal);
    /// Sets the plane through three points as the three-point constructor does; returns it.
    KvGePlane& set(const KvGePoint3d& p1, const KvGePoint3d& p2, const KvGePoint3d& p3);

    /// The point the plane was given through.
    const KvGePoint3d& origin() const { return m_origin; }
    /// The unit normal (zero for an invalid plane).
    const KvGeVector3d& normal() const { return m_normal; }
    /// True unless the plane was made from degenerate input.
    bool isValid() const { return m_normal != KvGeVector3d::kIdentity; }

    /// The plane's origin and two unit in-plane axes: U = normal().perpVector() normalized and
    /// V = normal() × U, so (U, V, normal) is a right-handed orthonormal frame that depends only
    /// on the normal. Zero axes for an invalid plane.
    void getCoordSystem(KvGePoint3d& origin, KvGeVector3d& uAxis, KvGeVector3d& vAxis) const;
    /// Coefficients of a·x + b·y + c·z + d = 0 with (a, b, c) the unit normal.
    void getCoefficients(double& a, double& b, double& c, double& d) const;

    /// Signed distance of p: positive on the normal's side.
    double signedDistanceTo(const KvGePoint3d& p) const;
    /// Unsigned distance of p.
    double distanceTo(const KvGePoint3d& p) const;
    /// The foot of the perpendicular from p onto the plane.
    KvGePoint3d closestPointTo(const KvGePoint3d& p) const;
    /// True when p lies within tol.equalPoint() of the plane (false for an invalid plane).
    bool isOn(const KvGePoint3d& p, const KvGeTol& tol = KvGeContext::gTol) const;

    /// Intersection with line. A line counts as parallel when the sine of its angle to the plane
    /// is at most tol.equalVector(); a parallel line (one lying in the plane included) has no
    /// intersection. Returns true and sets point on success; otherwise point is untouched.
    bool intersectWith(const KvGeLine3d& line, KvGePoint3d& point,
                       const KvGeTol& tol = KvGeContext::gTol) const;
    /// Intersection with ray, forward only (see KvGeRay3d::intersectWith).
    bool intersectWith(const KvGeRay3d& ray, KvGePoint3d& point,
                       const KvGeTol& tol = KvGeContext::gTol) const;

    /// Transforms the plane by m: the origin as a point, the normal so that the side of every
    /// point is kept (for affine m this is the inverse transpose). An m that collapses the plane to
    /// a line or a point makes it invalid.
    KvGePlane& transformBy(const KvGeMatrix3d& m);

private:
    KvGePoint3d m_origin;
    KvGeVector3d m_normal{0.0, 0.0, 1.0};
};
