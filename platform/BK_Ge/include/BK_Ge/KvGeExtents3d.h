// KvGeExtents3d: an axis-aligned bounding box in 3D space.
#pragma once

#include <BK_Ge/BK_GeExport.h>
#include <BK_Ge/KvGeContext.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeTol.h>
#include <BK_Ge/KvGeVector3d.h>

class KvGeMatrix3d;

/// An axis-aligned box given by its minimum and maximum corners. The box is valid when the
/// minimum is at most the maximum on every axis (a single point is a valid box). The default box
/// is empty and invalid: minimum (1e20, 1e20, 1e20), maximum (-1e20, -1e20, -1e20); adding a
/// point or a valid box to an invalid one replaces it.
class BK_GE_EXPORT KvGeExtents3d {
public:
    /// The coordinate of the empty box's minimum corner (its maximum has the negative).
    static constexpr double kEmptyCoordinate = 1e20;

    /// The empty, invalid box.
    constexpr KvGeExtents3d() = default;
    /// The box with the given corners, stored as given: corners that are not ordered give an
    /// invalid box (use comparingSet for two arbitrary corners).
    constexpr KvGeExtents3d(const KvGePoint3d& minPoint, const KvGePoint3d& maxPoint)
        : m_min(minPoint)
        , m_max(maxPoint) {}

    /// The minimum corner.
    const KvGePoint3d& minPoint() const { return m_min; }
    /// The maximum corner.
    const KvGePoint3d& maxPoint() const { return m_max; }
    /// Sets both corners as given; returns this box.
    KvGeExtents3d& set(const KvGePoint3d& minPoint, const KvGePoint3d& maxPoint);
    /// Sets the box spanned by two arbitrary corners (ordered axis by axis); returns it.
    KvGeExtents3d& comparingSet(const KvGePoint3d& p1, const KvGePoint3d& p2);
    /// Makes this box empty and invalid again; returns it.
    KvGeExtents3d& reset();

    /// True when the minimum is at most the maximum on every axis (false with a NaN).
    bool isValidExtents() const;

    /// Grows the box to hold p; an invalid box becomes the single point p. Returns this box.
    KvGeExtents3d& addPoint(const KvGePoint3d& p);
    /// Grows the box to hold other; an invalid other changes nothing and an invalid box becomes
    /// a copy of other. Returns this box.
    KvGeExtents3d& addExt(const KvGeExtents3d& other);

    /// The centre (the midpoint of the corners); meaningless for an invalid box.
    KvGePoint3d center() const;
    /// maxPoint() - minPoint(); meaningless for an invalid box.
    KvGeVector3d diagonal() const;

    /// Transforms the box by m: the eight corners are transformed and boxed again, so the result
    /// holds the transformed box (and is larger than it when m rotates). An invalid box stays
    /// as it is. Returns this box.
    KvGeExtents3d& transformBy(const KvGeMatrix3d& m);

    /// True when the box is valid and p lies in it or within tol.equalPoint() of its faces.
    bool contains(const KvGePoint3d& p, const KvGeTol& tol = KvGeContext::gTol) const;
    /// True when both boxes are valid and share at least one point, boundaries included, with
    /// tol.equalPoint() of slack.
    bool intersects(const KvGeExtents3d& other, const KvGeTol& tol = KvGeContext::gTol) const;

private:
    KvGePoint3d m_min{kEmptyCoordinate, kEmptyCoordinate, kEmptyCoordinate};
    KvGePoint3d m_max{-kEmptyCoordinate, -kEmptyCoordinate, -kEmptyCoordinate};
};
