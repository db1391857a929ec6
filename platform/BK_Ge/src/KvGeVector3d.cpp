// KvGeVector3d: lengths, directions, rotation and transformation of 3D vectors.
#include <BK_Ge/KvGeVector3d.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <cmath>
#include <numbers>

// Provides lengths, angles and direction tests for vectors, and rotates or transforms them in
// place. The direction tests first turn away vectors too short to have a direction, then compare
// unit copies, so the lengths of the operands do not affect the result. Angles come from the cross
// and dot products and are in radians.
constinit const KvGeVector3d KvGeVector3d::kIdentity{0.0, 0.0, 0.0};
constinit const KvGeVector3d KvGeVector3d::kXAxis{1.0, 0.0, 0.0};
constinit const KvGeVector3d KvGeVector3d::kYAxis{0.0, 1.0, 0.0};
constinit const KvGeVector3d KvGeVector3d::kZAxis{0.0, 0.0, 1.0};

double KvGeVector3d::length() const {
    // hypot avoids overflow and underflow of the squares.
    return std::hypot(x, y, z);
}

KvGeVector3d& KvGeVector3d::normalize(const KvGeTol& tol) {
    const double len = length();
    // A vector within the tolerance keeps its value, so the result is not guaranteed to have unit
    // length.
    if (len > tol.equalVector() && len > 0.0) {
        x /= len;
        y /= len;
        z /= len;
    }
    return *this;
}

KvGeVector3d KvGeVector3d::normal(const KvGeTol& tol) const {
    KvGeVector3d v(*this);
    return v.normalize(tol);
}

bool KvGeVector3d::isZeroLength(const KvGeTol& tol) const {
    return length() <= tol.equalVector();
}

bool KvGeVector3d::isUnitLength(const KvGeTol& tol) const {
    return std::fabs(length() - 1.0) <= tol.equalVector();
}

bool KvGeVector3d::isEqualTo(const KvGeVector3d& v, const KvGeTol& tol) const {
    return (*this - v).length() <= tol.equalVector();
}

bool KvGeVector3d::isCodirectionalTo(const KvGeVector3d& v, const KvGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    // For small angles the distance between the two unit vectors is close to the angle in radians,
    // so the tolerance acts as an angle.
    return normal(tol).isEqualTo(v.normal(tol), tol);
}

bool KvGeVector3d::isParallelTo(const KvGeVector3d& v, const KvGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    // This length is the sine of the angle, so opposite vectors count as parallel too.
    return normal(tol).crossProduct(v.normal(tol)).length() <= tol.equalVector();
}

bool KvGeVector3d::isPerpendicularTo(const KvGeVector3d& v, const KvGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    return std::fabs(normal(tol).dotProduct(v.normal(tol))) <= tol.equalVector();
}

KvGeVector3d& KvGeVector3d::rotateBy(double angle, const KvGeVector3d& axis) {
    const double axisLength = axis.length();
    if (axisLength == 0.0)
        return *this;
    // Rodrigues: v cos + (k × v) sin + k (k · v)(1 − cos), with k the unit axis.
    const KvGeVector3d k = axis / axisLength;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const KvGeVector3d v = *this;
    *this = v * c + k.crossProduct(v) * s + k * (k.dotProduct(v) * (1.0 - c));
    return *this;
}

double KvGeVector3d::angleTo(const KvGeVector3d& v) const {
    // atan2 of |a × b| and a · b stays accurate near 0 and pi, unlike acos of the cosine.
    const double sine = crossProduct(v).length();
    const double cosine = dotProduct(v);
    if (sine == 0.0 && cosine == 0.0)
        return 0.0;
    return std::atan2(sine, cosine);
}

double KvGeVector3d::angleTo(const KvGeVector3d& v, const KvGeVector3d& reference) const {
    const double angle = angleTo(v);
    // The reference decides the turning sense: from x to y with reference -z the cross product is
    // +z, the dot product -1, and the result 3/2 pi instead of pi/2.
    if (crossProduct(v).dotProduct(reference) >= 0.0)
        return angle;
    const double full = 2.0 * std::numbers::pi - angle;
    // Subtracting a tiny angle can round to exactly 2 pi; returning 0 keeps the result below a
    // full turn.
    return full >= 2.0 * std::numbers::pi ? 0.0 : full;
}

// Uses only the 3x3 part, since a direction is not moved by a translation; row 3 is ignored as
// well.
KvGeVector3d& KvGeVector3d::transformBy(const KvGeMatrix3d& m) {
    const KvGeVector3d v = *this;
    x = m.entry[0][0] * v.x + m.entry[0][1] * v.y + m.entry[0][2] * v.z;
    y = m.entry[1][0] * v.x + m.entry[1][1] * v.y + m.entry[1][2] * v.z;
    z = m.entry[2][0] * v.x + m.entry[2][1] * v.y + m.entry[2][2] * v.z;
    return *this;
}

KvGeVector3d KvGeVector3d::perpVector() const {
    // The arbitrary-axis rule: cross with the world z axis unless this vector is close to it.
    const double limit = length() / 64.0;
    // For (0, 0, 5) the limit is about 0.078 and both tests hold, giving (5, 0, 0). The result is
    // not normalised, and a zero vector yields zero.
    if (std::fabs(x) < limit && std::fabs(y) < limit)
        return kYAxis.crossProduct(*this);
    return kZAxis.crossProduct(*this);
}
