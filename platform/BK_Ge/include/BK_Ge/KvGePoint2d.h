// KvGePoint2d: a point in the plane.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGeCoords.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector2d.h>

#include <vector>

/// A point (x, y) of doubles. The members are public; the default point is the origin.
/// `==`, `!=` and `<` (lexicographic on x, then y) compare exactly; isEqualTo within a tolerance.
class BK_GE_EXPORT KvGePoint2d : public KvGeCoords2d<KvGePoint2d, KvGeVector2d> {
public:
    /// The origin (0, 0).
    static const KvGePoint2d kOrigin;

    /// The origin, or the point (xx, yy).
    using KvGeCoords2d::KvGeCoords2d;
    using KvGeCoords2d::operator-;

    /// The vector from p to this point.
    constexpr KvGeVector2d operator-(const KvGePoint2d& p) const { return {x - p.x, y - p.y}; }

    /// Exact lexicographic order on (x, y).
    constexpr bool operator<(const KvGePoint2d& p) const { return x != p.x ? x < p.x : y < p.y; }

    /// Distance to p.
    double distanceTo(const KvGePoint2d& p) const;
    /// True when the distance to p is at most tol.equalPoint().
    bool isEqualTo(const KvGePoint2d& p, const KvGeTol& tol = KvGeContext::gTol) const;
};

/// A contiguous list of 2D points.
using KvGePoint2dArray = std::vector<KvGePoint2d>;
