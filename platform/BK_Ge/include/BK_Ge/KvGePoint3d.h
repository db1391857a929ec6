// KvGePoint3d: a point in 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGeCoords.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

#include <vector>

class KvGeMatrix3d;

/// A point (x, y, z) of doubles. The members are public; the default point is the origin.
/// `==`, `!=` and `<` compare exactly (`<` is lexicographic on x, then y, then z, so points can
/// key ordered containers); isEqualTo compares within a tolerance.
class BK_GE_EXPORT KvGePoint3d : public KvGeCoords3d<KvGePoint3d, KvGeVector3d> {
public:
    /// The origin (0, 0, 0).
    static const KvGePoint3d kOrigin;

    /// The origin, or the point (xx, yy, zz).
    using KvGeCoords3d::KvGeCoords3d;
    using KvGeCoords3d::operator-;

    /// The vector from p to this point.
    constexpr KvGeVector3d operator-(const KvGePoint3d& p) const {
        return {x - p.x, y - p.y, z - p.z};
    }

    /// The vector from the origin to this point.
    constexpr KvGeVector3d asVector() const { return {x, y, z}; }

    /// Exact lexicographic order on (x, y, z): a strict weak order for points without NaNs.
    constexpr bool operator<(const KvGePoint3d& p) const {
        if (x != p.x)
            return x < p.x;
        if (y != p.y)
            return y < p.y;
        return z < p.z;
    }

    /// Distance to p.
    double distanceTo(const KvGePoint3d& p) const;
    /// True when the distance to p is at most tol.equalPoint().
    bool isEqualTo(const KvGePoint3d& p, const KvGeTol& tol = KvGeContext::gTol) const;

    /// Transforms this point by m, translation included. When m is a perspective matrix the
    /// result is divided by its homogeneous coordinate w; a point with w = 0 (sent to infinity)
    /// keeps the undivided x, y, z of the product.
    KvGePoint3d& transformBy(const KvGeMatrix3d& m);
};

/// A contiguous list of 3D points.
using KvGePoint3dArray = std::vector<KvGePoint3d>;
