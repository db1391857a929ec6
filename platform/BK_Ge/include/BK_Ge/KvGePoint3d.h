// KvGePoint3d: a point in 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

#include <vector>

class KvGeMatrix3d;

/// A point (x, y, z) of doubles. The members are public; the default point is the origin.
/// `==`, `!=` and `<` compare exactly (`<` is lexicographic on x, then y, then z, so points can
/// key ordered containers); isEqualTo compares within a tolerance.
class BK_GE_EXPORT KvGePoint3d {
public:
    /// The origin (0, 0, 0).
    static const KvGePoint3d kOrigin;

    /// The origin.
    constexpr KvGePoint3d() = default;
    /// The point (xx, yy, zz).
    constexpr KvGePoint3d(double xx, double yy, double zz)
        : x(xx)
        , y(yy)
        , z(zz) {}

    /// Sets all three coordinates; returns this point.
    KvGePoint3d& set(double xx, double yy, double zz) {
        x = xx;
        y = yy;
        z = zz;
        return *this;
    }

    /// Coordinate i (0 = x, 1 = y, 2 = z); i must be below 3.
    double operator[](unsigned i) const;
    /// Coordinate i (0 = x, 1 = y, 2 = z) for writing; i must be below 3.
    double& operator[](unsigned i);

    /// This point moved by v.
    constexpr KvGePoint3d operator+(const KvGeVector3d& v) const {
        return {x + v.x, y + v.y, z + v.z};
    }
    /// This point moved by -v.
    constexpr KvGePoint3d operator-(const KvGeVector3d& v) const {
        return {x - v.x, y - v.y, z - v.z};
    }
    /// The vector from p to this point.
    constexpr KvGeVector3d operator-(const KvGePoint3d& p) const {
        return {x - p.x, y - p.y, z - p.z};
    }
    /// Moves this point by v.
    KvGePoint3d& operator+=(const KvGeVector3d& v) { return *this = *this + v; }
    /// Moves this point by -v.
    KvGePoint3d& operator-=(const KvGeVector3d& v) { return *this = *this - v; }

    /// The vector from the origin to this point.
    constexpr KvGeVector3d asVector() const { return {x, y, z}; }

    /// Exact coordinate-wise equality.
    constexpr bool operator==(const KvGePoint3d& p) const {
        return x == p.x && y == p.y && z == p.z;
    }
    /// Exact coordinate-wise inequality.
    constexpr bool operator!=(const KvGePoint3d& p) const { return !(*this == p); }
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

    /// The x coordinate.
    double x = 0.0;
    /// The y coordinate.
    double y = 0.0;
    /// The z coordinate.
    double z = 0.0;
};

/// A contiguous list of 3D points.
using KvGePoint3dArray = std::vector<KvGePoint3d>;
