// KvGeExtents3d: growing, transforming and testing axis-aligned boxes.
#include <BK_Ge/KvGeExtents3d.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <algorithm>

// Holds a box as two corners and treats it as empty when the minimum exceeds the maximum on some
// axis. The first point added to an empty box becomes both corners, and later points only push
// them outwards; merging and transforming feed corners through that same step. The containment and
// overlap tests reject empty boxes first, then widen the comparison by the point tolerance.
KvGeExtents3d& KvGeExtents3d::set(const KvGePoint3d& minPoint, const KvGePoint3d& maxPoint) {
    m_min = minPoint;
    m_max = maxPoint;
    return *this;
}

KvGeExtents3d& KvGeExtents3d::comparingSet(const KvGePoint3d& p1, const KvGePoint3d& p2) {
    m_min.set(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z));
    m_max.set(std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z));
    return *this;
}

KvGeExtents3d& KvGeExtents3d::reset() {
    return *this = KvGeExtents3d();
}

bool KvGeExtents3d::isValidExtents() const {
    return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z;
}

KvGeExtents3d& KvGeExtents3d::addPoint(const KvGePoint3d& p) {
    if (!isValidExtents())
        return set(p, p);
    m_min.set(std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z));
    m_max.set(std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z));
    return *this;
}

KvGeExtents3d& KvGeExtents3d::addExt(const KvGeExtents3d& other) {
    // The corners of an empty box must not reach addPoint, which would take them for real points.
    if (!other.isValidExtents())
        return *this;
    if (!isValidExtents())
        return *this = other;
    addPoint(other.m_min);
    return addPoint(other.m_max);
}

KvGePoint3d KvGeExtents3d::center() const {
    return {(m_min.x + m_max.x) / 2.0, (m_min.y + m_max.y) / 2.0, (m_min.z + m_max.z) / 2.0};
}

KvGeVector3d KvGeExtents3d::diagonal() const {
    return m_max - m_min;
}

KvGeExtents3d& KvGeExtents3d::transformBy(const KvGeMatrix3d& m) {
    if (!isValidExtents())
        return *this;
    // The default box has to count as empty here, or its own corners would be merged into the
    // result.
    KvGeExtents3d result;
    // Bits 0, 1 and 2 pick the x, y and z side: corner 5 is max x, min y, max z. All eight are
    // needed, since a rotation can make any corner the extreme one.
    for (unsigned corner = 0; corner < 8; ++corner) {
        KvGePoint3d p((corner & 1) ? m_max.x : m_min.x, (corner & 2) ? m_max.y : m_min.y,
                      (corner & 4) ? m_max.z : m_min.z);
        result.addPoint(p.transformBy(m));
    }
    return *this = result;
}

bool KvGeExtents3d::contains(const KvGePoint3d& p, const KvGeTol& tol) const {
    if (!isValidExtents())
        return false;
    const double t = tol.equalPoint();
    return p.x >= m_min.x - t && p.x <= m_max.x + t && p.y >= m_min.y - t && p.y <= m_max.y + t &&
           p.z >= m_min.z - t && p.z <= m_max.z + t;
}

bool KvGeExtents3d::intersects(const KvGeExtents3d& other, const KvGeTol& tol) const {
    if (!isValidExtents() || !other.isValidExtents())
        return false;
    const double t = tol.equalPoint();
    return m_min.x <= other.m_max.x + t && other.m_min.x <= m_max.x + t &&
           m_min.y <= other.m_max.y + t && other.m_min.y <= m_max.y + t &&
           m_min.z <= other.m_max.z + t && other.m_min.z <= m_max.z + t;
}
