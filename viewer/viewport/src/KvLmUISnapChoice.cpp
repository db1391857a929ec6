// The snap choice: pure functions over points, modes and whole-pixel distances.
#include <ViewerViewport/KvLmUISnapChoice.h>

#include <LM_Orrery/KvLmIds.h>

#include <BK_Ge/KvGeContext.h>

#include <cmath>

namespace KvLmUISnap {

namespace {
constexpr double kFar = 2147483647.0;
}

double screenDistance(const KvGePoint3d& a, const KvGePoint3d& b, const KvGeMatrix3d& toDevice) {
    KvGePoint3d da = a, db = b;
    da.transformBy(toDevice);
    db.transformBy(toDevice);
    return std::floor(std::hypot(da.x - db.x, da.y - db.y));
}

int32_t markerKindOf(int32_t mode) {
    switch (mode) {
    case 2:
        return SnapMarkerKind::Circle;
    case 3:
        return SnapMarkerKind::Cross;
    case 4:
        return SnapMarkerKind::Triangle;
    default:
        return SnapMarkerKind::Square;
    }
}

bool refinesNearest(int32_t kind) {
    using namespace KvLmGeometryType;
    switch (kind) {
    case kPolyline:
    case kCircleWedge:
    case kCircularArc:
    case kEllipticArc:
    case kPolygon:
    case kShell:
    case kSphere:
    case kCylinder:
    case kNurbs:
    case kInfiniteLine:
    case kMesh:
    case kColoredShape:
    case kBox:
        return true;
    default:
        return false;
    }
}

std::optional<KvGePoint3d> rememberedSnapPoint(const SnapPointSet& remembered, const KvGePoint3d& p,
                                               const KvGeMatrix3d& toDevice, double aperture) {
    for (const KvGePoint3d& q : remembered)
        if (screenDistance(q, p, toDevice) <= aperture)
            return q;
    return std::nullopt;
}

std::optional<SnapChoice> snapOfGeometry(const std::vector<SnapQueryPoints>& queries, int32_t kind,
                                         const KvGePoint3d& p, const KvGeMatrix3d& toDevice,
                                         const SnapOptions& options, SnapPointSet& remembered) {
    SnapPointMap local;
    std::vector<KvGePoint3d> all;
    for (const SnapQueryPoints& q : queries) {
        if (q.points.empty())
            continue;
        all.insert(all.end(), q.points.begin(), q.points.end());
        const KvGePoint3d& last = q.points.back();
        auto [it, inserted] = local.emplace(last, q.mode);
        if (!inserted && it->second == 2)
            it->second = q.mode;
        if (q.mode == 3)
            remembered.insert(last);
    }
    if (all.empty())
        return std::nullopt;
    SnapChoice best;
    double nearest = kFar;
    for (const KvGePoint3d& q : all) {
        const double d = screenDistance(q, p, toDevice);
        if (d < nearest)
            nearest = d, best.point = q;
    }
    auto it = local.find(best.point);
    best.mode = it == local.end() ? 0 : it->second;
    if (best.mode != 2 || nearest > options.aperture || !refinesNearest(kind))
        return best;
    // A nearest point gives way to another mode's point within the pick box of it, else to a
    // remembered centre near the pointer.
    const KvGePoint3d* other = nullptr;
    double otherDistance = kFar;
    int32_t otherMode = 0;
    for (const auto& [q, mode] : local) {
        if (mode == 2)
            continue;
        const double d = screenDistance(q, p, toDevice);
        if (d < otherDistance)
            otherDistance = d, other = &q, otherMode = mode;
    }
    if (!other)
        return best;
    if (screenDistance(best.point, *other, toDevice) <= options.pickBoxSize)
        return SnapChoice{*other, otherMode};
    if (auto r = rememberedSnapPoint(remembered, p, toDevice, options.aperture))
        return SnapChoice{*r, 3};
    return best;
}

std::optional<SnapChoice> chooseSnapPoint(const SnapPointMap& points, const KvGePoint3d& p,
                                          const KvGeMatrix3d& toDevice) {
    std::optional<SnapChoice> strong, weak;
    double strongDistance = kFar, weakDistance = kFar;
    for (const auto& [q, mode] : points) {
        const double d = screenDistance(q, p, toDevice);
        if (mode != 2 && (!strong || d < strongDistance))
            strong = SnapChoice{q, mode}, strongDistance = d;
        else if (mode == 2 && (!weak || d < weakDistance))
            weak = SnapChoice{q, mode}, weakDistance = d;
    }
    return strong ? strong : weak;
}

std::optional<SnapChoice> snapOfCandidates(const std::vector<std::optional<SnapChoice>>& candidates,
                                           bool anyCandidate, const SnapPointSet& remembered,
                                           const KvGePoint3d& p, const KvGeMatrix3d& toDevice,
                                           double aperture) {
    const std::optional<KvGePoint3d> r = rememberedSnapPoint(remembered, p, toDevice, aperture);
    if (!anyCandidate)
        return r ? std::optional<SnapChoice>(SnapChoice{*r, 3}) : std::nullopt;
    SnapPointMap points;
    for (const std::optional<SnapChoice>& c : candidates)
        if (c)
            points.emplace(c->point, c->mode);
    if (r)
        points.emplace(*r, 3);
    return chooseSnapPoint(points, p, toDevice);
}

KvGePoint3d projectToGroundPlane(const KvGePoint3d& p, const KvGePoint3d& position,
                                 const KvGePoint3d& target, bool perspective,
                                 double perspectiveTerm) {
    const KvGeVector3d towardsEye = position - target;
    KvGePoint3d from = p;
    KvGeVector3d along = towardsEye;
    if (perspective) {
        const double length = towardsEye.length();
        if (perspectiveTerm == 0 || length == 0)
            return p;
        from = target + towardsEye * (-1.0 / perspectiveTerm / length);
        along = p - from;
    }
    if (std::fabs(along.z) <= KvGeContext::gTol.equalVector() * along.length() ||
        !std::isfinite(along.z))
        return p;
    const double s = -from.z / along.z;
    return from + along * s;
}

} // namespace KvLmUISnap
