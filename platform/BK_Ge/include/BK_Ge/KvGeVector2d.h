// KvGeVector2d: a vector in the plane.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGeCoords.h>
#include <BK_Ge/KvGeTol.h>

#include <vector>

/// A vector (x, y) of doubles. The members are public; the default vector is (0, 0).
/// `==` and `!=` compare exactly; isEqualTo compares within a tolerance.
class BK_GE_EXPORT KvGeVector2d : public KvGeCoords2d<KvGeVector2d, KvGeVector2d> {
public:
    /// The zero vector (0, 0), the identity of vector addition.
    static const KvGeVector2d kIdentity;
    /// The unit vector (1, 0).
    static const KvGeVector2d kXAxis;
    /// The unit vector (0, 1).
    static const KvGeVector2d kYAxis;

    /// The zero vector, or the vector (xx, yy).
    using KvGeCoords2d::KvGeCoords2d;
    using KvGeCoords2d::operator-;

    /// The opposite vector.
    constexpr KvGeVector2d operator-() const { return {-x, -y}; }
    /// This vector scaled by s.
    constexpr KvGeVector2d operator*(double s) const { return {x * s, y * s}; }
    /// This vector divided by s (IEEE division: s = 0 gives infinities or NaNs).
    constexpr KvGeVector2d operator/(double s) const { return {x / s, y / s}; }

    /// Dot product with v.
    constexpr double dotProduct(const KvGeVector2d& v) const { return x * v.x + y * v.y; }
    /// Euclidean length.
    double length() const;
    /// Scales this vector to unit length and returns it; a vector whose length is at most
    /// tol.equalVector() is left unchanged.
    KvGeVector2d& normalize(const KvGeTol& tol = KvGeContext::gTol);
    /// True when the difference to v is at most tol.equalVector() long.
    bool isEqualTo(const KvGeVector2d& v, const KvGeTol& tol = KvGeContext::gTol) const;
};

/// Vector v scaled by s.
constexpr KvGeVector2d operator*(double s, const KvGeVector2d& v) {
    return v * s;
}

/// A contiguous list of 2D vectors.
using KvGeVector2dArray = std::vector<KvGeVector2d>;
