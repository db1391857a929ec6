// KvGeVector3d: a vector in 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGeCoords.h>
#include <BK_Ge/KvGeTol.h>

#include <vector>

class KvGeMatrix3d;

/// A vector (x, y, z) of doubles. The members are public; the default vector is (0, 0, 0).
/// `==` and `!=` compare exactly; isEqualTo compares within a tolerance.
class BK_GE_EXPORT KvGeVector3d : public KvGeCoords3d<KvGeVector3d, KvGeVector3d> {
public:
    /// The zero vector (0, 0, 0), the identity of vector addition.
    static const KvGeVector3d kIdentity;
    /// The unit vector (1, 0, 0).
    static const KvGeVector3d kXAxis;
    /// The unit vector (0, 1, 0).
    static const KvGeVector3d kYAxis;
    /// The unit vector (0, 0, 1).
    static const KvGeVector3d kZAxis;

    /// The zero vector, or the vector (xx, yy, zz).
    using KvGeCoords3d::KvGeCoords3d;
    using KvGeCoords3d::operator-;

    /// The opposite vector.
    constexpr KvGeVector3d operator-() const { return {-x, -y, -z}; }
    /// This vector scaled by s.
    constexpr KvGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    /// This vector divided by s (IEEE division: s = 0 gives infinities or NaNs).
    constexpr KvGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    /// Scales this vector by s.
    KvGeVector3d& operator*=(double s) { return *this = *this * s; }
    /// Divides this vector by s.
    KvGeVector3d& operator/=(double s) { return *this = *this / s; }

    /// Dot product with v.
    constexpr double dotProduct(const KvGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    /// Cross product this × v (right-handed).
    constexpr KvGeVector3d crossProduct(const KvGeVector3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    /// Euclidean length.
    double length() const;
    /// Square of the length.
    constexpr double lengthSqrd() const { return x * x + y * y + z * z; }

    /// Scales this vector to unit length and returns it. A vector whose length is at most
    /// tol.equalVector() counts as zero-length and is left unchanged (the zero vector stays zero).
    KvGeVector3d& normalize(const KvGeTol& tol = KvGeContext::gTol);
    /// A unit vector in this direction; a zero-length vector (see normalize) is returned unchanged.
    KvGeVector3d normal(const KvGeTol& tol = KvGeContext::gTol) const;

    /// True when the length is at most tol.equalVector().
    bool isZeroLength(const KvGeTol& tol = KvGeContext::gTol) const;
    /// True when the length differs from 1 by at most tol.equalVector().
    bool isUnitLength(const KvGeTol& tol = KvGeContext::gTol) const;
    /// True when the difference to v is at most tol.equalVector() long.
    bool isEqualTo(const KvGeVector3d& v, const KvGeTol& tol = KvGeContext::gTol) const;
    /// True when both vectors are non-zero and point the same way: their unit vectors differ by
    /// at most tol.equalVector(). False when either is zero-length.
    bool isCodirectionalTo(const KvGeVector3d& v, const KvGeTol& tol = KvGeContext::gTol) const;
    /// True when both vectors are non-zero and parallel or antiparallel: the cross product of
    /// their unit vectors is at most tol.equalVector() long. False when either is zero-length.
    bool isParallelTo(const KvGeVector3d& v, const KvGeTol& tol = KvGeContext::gTol) const;
    /// True when both vectors are non-zero and perpendicular: the dot product of their unit
    /// vectors is at most tol.equalVector() in magnitude. False when either is zero-length.
    bool isPerpendicularTo(const KvGeVector3d& v, const KvGeTol& tol = KvGeContext::gTol) const;

    /// Rotates this vector by angle (radians) about axis, counterclockwise when looking down the
    /// axis towards its origin (right-handed). A zero-length axis leaves the vector unchanged.
    KvGeVector3d& rotateBy(double angle, const KvGeVector3d& axis);
    /// Angle between this vector and v, in [0, pi]; 0 when either is the zero vector.
    double angleTo(const KvGeVector3d& v) const;
    /// Angle from this vector to v in [0, 2 pi), measured counterclockwise about reference when
    /// looking down reference towards its origin. For vectors not perpendicular to reference this
    /// is the unsigned angle, completed to 2 pi - angle when the turn is clockwise about reference.
    /// 0 when either vector is the zero vector.
    double angleTo(const KvGeVector3d& v, const KvGeVector3d& reference) const;

    /// Applies the 3x3 linear part of m (no translation, no perspective) to this vector.
    KvGeVector3d& transformBy(const KvGeMatrix3d& m);

    /// A vector perpendicular to this one, of length |this| · sin(angle to the chosen world axis):
    /// kYAxis × this when this vector lies within 1/64 of its length of the z axis (both |x| and
    /// |y| below |this| / 64), kZAxis × this otherwise. Normalize it for a unit vector. The choice
    /// depends only on the direction, so it is stable. The zero vector gives the zero vector.
    KvGeVector3d perpVector() const;
};

/// Vector v scaled by s.
constexpr KvGeVector3d operator*(double s, const KvGeVector3d& v) {
    return v * s;
}

/// A contiguous list of 3D vectors.
using KvGeVector3dArray = std::vector<KvGeVector3d>;
