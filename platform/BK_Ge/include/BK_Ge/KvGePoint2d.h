// KvGePoint2d: a point in the plane.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector2d.h>

#include <vector>

/// A point (x, y) of doubles. The members are public; the default point is the origin.
/// `==`, `!=` and `<` (lexicographic on x, then y) compare exactly; isEqualTo within a tolerance.
class BK_GE_EXPORT KvGePoint2d {
public:
    /// The origin (0, 0).
    static const KvGePoint2d kOrigin;

    /// The origin.
    constexpr KvGePoint2d() = default;
    /// The point (xx, yy).
    constexpr KvGePoint2d(double xx, double yy)
        : x(xx)
        , y(yy) {}

    /// This point moved by v.
    constexpr KvGePoint2d operator+(const KvGeVector2d& v) const { return {x + v.x, y + v.y}; }
    /// This point moved by -v.
    constexpr KvGePoint2d operator-(const KvGeVector2d& v) const { return {x - v.x, y - v.y}; }
    /// The vector from p to this point.
    constexpr KvGeVector2d operator-(const KvGePoint2d& p) const { return {x - p.x, y - p.y}; }

    /// Exact coordinate-wise equality.
    constexpr bool operator==(const KvGePoint2d& p) const { return x == p.x && y == p.y; }
    /// Exact coordinate-wise inequality.
    constexpr bool operator!=(const KvGePoint2d& p) const { return !(*this == p); }
    /// Exact lexicographic order on (x, y).
    constexpr bool operator<(const KvGePoint2d& p) const { return x != p.x ? x < p.x : y < p.y; }

    /// Distance to p.
    double distanceTo(const KvGePoint2d& p) const;
    /// True when the distance to p is at most tol.equalPoint().
    bool isEqualTo(const KvGePoint2d& p, const KvGeTol& tol = KvGeContext::gTol) const;

    /// The x coordinate.
    double x = 0.0;
    /// The y coordinate.
    double y = 0.0;
};

/// A contiguous list of 2D points.
using KvGePoint2dArray = std::vector<KvGePoint2d>;
