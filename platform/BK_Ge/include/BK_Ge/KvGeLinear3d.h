// KvGeLinear3d: what lines and rays share.
#pragma once

#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

class KvGeMatrix3d;

/// A point and a direction from it, kept as given (the direction need not be unit length), of
/// the line or ray T: the point at parameter t is the point + t · direction. A zero-length
/// direction is not valid (isValid) and makes T behave as its single point. The default is the
/// x axis from the origin. T supplies closestPointTo.
template <class T>
class KvGeLinear3d {
public:
    /// From the origin along the x axis.
    constexpr KvGeLinear3d() = default;
    /// From point along direction.
    constexpr KvGeLinear3d(const KvGePoint3d& point, const KvGeVector3d& direction)
        : m_point(point)
        , m_direction(direction) {}
    /// From p1 along p2 - p1.
    constexpr KvGeLinear3d(const KvGePoint3d& p1, const KvGePoint3d& p2)
        : m_point(p1)
        , m_direction(p2 - p1) {}

    /// Sets the point and the direction; returns this one.
    T& set(const KvGePoint3d& point, const KvGeVector3d& direction) {
        m_point = point;
        m_direction = direction;
        return self();
    }
    /// Sets it from p1 along p2 - p1; returns this one.
    T& set(const KvGePoint3d& p1, const KvGePoint3d& p2) { return set(p1, p2 - p1); }

    /// The direction as given.
    const KvGeVector3d& direction() const { return m_direction; }
    /// The point at parameter t: the point + t · direction().
    KvGePoint3d evalPoint(double t) const { return m_point + m_direction * t; }
    /// True when the direction is not zero-length within tol.
    bool isValid(const KvGeTol& tol = KvGeContext::gTol) const {
        return !m_direction.isZeroLength(tol);
    }

    /// Distance from p to the nearest point of T.
    double distanceTo(const KvGePoint3d& p) const {
        return p.distanceTo(static_cast<const T&>(*this).closestPointTo(p));
    }

    /// Transforms it by m as the point and the point one direction further on.
    T& transformBy(const KvGeMatrix3d& m) {
        KvGePoint3d ahead = m_point + m_direction;
        m_point.transformBy(m);
        ahead.transformBy(m);
        m_direction = ahead - m_point;
        return self();
    }

protected:
    KvGePoint3d m_point;
    KvGeVector3d m_direction{1.0, 0.0, 0.0};

private:
    T& self() { return static_cast<T&>(*this); }
};
