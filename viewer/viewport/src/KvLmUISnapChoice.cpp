// The snap choice: pure functions over points, modes and whole-pixel distances.
#include <ViewerViewport/KvLmUISnapChoice.h>

#include <LM_Orrery/KvLmIds.h>

#include <BK_Ge/KvGeContext.h>

#include <algorithm>
#include <cmath>

namespace KvLmUISnap {

namespace {
// Starting value of the minimum searches; a measured distance has to be smaller to replace it.
constexpr double kFar = 2147483647.0;
}

// Depth is ignored and the result is rounded down to whole pixels: offsets of 2 and 2 give 2.83,
// hence 2. Points less than a pixel apart in distance can therefore tie, and a limit of 5 admits
// everything below 6.
double screenDistance(const KvGePoint3d& a, const KvGePoint3d& b, const KvGeMatrix3d& toDevice) {
    KvGePoint3d da = a, db = b;
    da.transformBy(toDevice);
    db.transformBy(toDevice);
    return std::floor(std::hypot(da.x - db.x, da.y - db.y));
}

// Modes without a case get the square, including the 0 that snapOfGeometry assigns to a point it
// has no mode for.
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

// Decides whether snapOfGeometry may swap a mode 2 point for a better one; for other kinds that
// point is final.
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

// Returns the first shown point in set order within the aperture, not the closest one. A hidden
// point is returned only when no shown one is in range, so callers that care must test the result
// again.
std::optional<KvGePoint3d> rememberedSnapPoint(const SnapPointSet& remembered, const KvGePoint3d& p,
                                               const KvGeMatrix3d& toDevice, double aperture,
                                               const SnapSeen& seen) {
    std::optional<KvGePoint3d> first;
    for (const KvGePoint3d& q : remembered) {
        if (screenDistance(q, p, toDevice) > aperture)
            continue;
        if (!seen || seen(q))
            return q;
        if (!first)
            first = q;
    }
    return first;
}

// Picks the shown point closest to the pointer, then may trade a mode 2 point for a more specific
// one. The aperture does not filter the result: a best point farther away is still returned. As a
// side effect the set of remembered points grows.
std::optional<SnapChoice> snapOfGeometry(const std::vector<SnapQueryPoints>& queries, int32_t kind,
                                         const KvGePoint3d& p, const KvGeMatrix3d& toDevice,
                                         const SnapOptions& options, SnapPointSet& remembered,
                                         const SnapSeen& seen) {
    SnapPointMap local;
    std::vector<KvGePoint3d> all;
    for (const SnapQueryPoints& q : queries) {
        if (q.points.empty())
            continue;
        all.insert(all.end(), q.points.begin(), q.points.end());
        // Only the last point of a query is filed under the query's mode. The earlier ones still
        // compete by distance, but end up with mode 0 unless the same point was filed too.
        const KvGePoint3d& last = q.points.back();
        auto [it, inserted] = local.emplace(last, q.mode);
        // For a point found by several queries the first mode stays, except that 2 yields to a
        // later one: 2 then 1 gives 1, and 1 then 2 also gives 1.
        if (!inserted && it->second == 2)
            it->second = q.mode;
        // Centres are remembered before any visibility or distance test, so even one that loses
        // here can serve a later call.
        if (q.mode == 3)
            remembered.insert(last);
    }
    if (all.empty())
        return std::nullopt;
    // Hidden points take part only when the geometry shows none.
    std::vector<uint8_t> shown(all.size(), 1);
    if (seen) {
        bool any = false;
        for (size_t i = 0; i < all.size(); ++i) {
            shown[i] = seen(all[i]) ? 1 : 0;
            any |= shown[i] != 0;
        }
        if (!any)
            std::fill(shown.begin(), shown.end(), 1);
    }
    // Looks up the flag computed above instead of asking again, so that when everything was hidden
    // and all flags were set back to 1, these points count as shown here too.
    auto isShown = [&](const KvGePoint3d& q) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].x == q.x && all[i].y == q.y && all[i].z == q.z)
                return shown[i] != 0;
        return !seen || seen(q);
    };
    SnapChoice best;
    double nearest = kFar;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!shown[i])
            continue;
        const double d = screenDistance(all[i], p, toDevice);
        // The strict comparison keeps the earlier point on a tie, so the order of the queries
        // matters.
        if (d < nearest)
            nearest = d, best.point = all[i];
    }
    auto it = local.find(best.point);
    best.mode = it == local.end() ? 0 : it->second;
    // Another mode wins outright; only a mode 2 point inside the aperture, on a suitable kind,
    // goes on to the replacement steps.
    if (best.mode != 2 || nearest > options.aperture || !refinesNearest(kind))
        return best;
    // A nearest point gives way to another mode's point within the pick box of it, else to a
    // remembered centre near the pointer.
    const KvGePoint3d* other = nullptr;
    double otherDistance = kFar;
    int32_t otherMode = 0;
    for (const auto& [q, mode] : local) {
        if (mode == 2 || !isShown(q))
            continue;
        const double d = screenDistance(q, p, toDevice);
        if (d < otherDistance)
            otherDistance = d, other = &q, otherMode = mode;
    }
    // With no shown point of another mode the remembered centres are not consulted either.
    if (!other)
        return best;
    // The gap is measured between the two points, not from the pointer: with pickBoxSize 3, a
    // point 3 pixels from the best one replaces it and one 4 pixels away does not.
    if (screenDistance(best.point, *other, toDevice) <= options.pickBoxSize)
        return SnapChoice{*other, otherMode};
    // The lookup can hand back a hidden centre; the extra test keeps it from displacing a best
    // point that is shown.
    if (auto r = rememberedSnapPoint(remembered, p, toDevice, options.aperture, seen);
        r && (!seen || seen(*r) || !isShown(best.point)))
        return SnapChoice{*r, 3};
    return best;
}

// A mode other than 2 beats mode 2 at any distance: mode 1 at 9 pixels wins over mode 2 at 1
// pixel. Distance only decides within each group, and an empty map gives no choice.
std::optional<SnapChoice> chooseSnapPoint(const SnapPointMap& points, const KvGePoint3d& p,
                                          const KvGeMatrix3d& toDevice, const SnapSeen& seen) {
    // Flags are matched to entries by position, which holds because both loops walk the same
    // unchanged map.
    std::vector<uint8_t> shown(points.size(), 1);
    if (seen) {
        bool any = false;
        size_t i = 0;
        for (const auto& entry : points) {
            shown[i] = seen(entry.first) ? 1 : 0;
            any |= shown[i++] != 0;
        }
        if (!any)
            std::fill(shown.begin(), shown.end(), 1);
    }
    std::optional<SnapChoice> strong, weak;
    double strongDistance = kFar, weakDistance = kFar;
    size_t index = 0;
    for (const auto& [q, mode] : points) {
        // The index must advance for skipped entries as well, or the later flags would shift onto
        // the wrong points.
        if (!shown[index++])
            continue;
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
                                           double aperture, const SnapSeen& seen) {
    const std::optional<KvGePoint3d> r =
        rememberedSnapPoint(remembered, p, toDevice, aperture, seen);
    if (!anyCandidate)
        return r ? std::optional<SnapChoice>(SnapChoice{*r, 3}) : std::nullopt;
    SnapPointMap points;
    for (const std::optional<SnapChoice>& c : candidates)
        if (c)
            points.emplace(c->point, c->mode);
    // Added last, and emplace does not overwrite, so a candidate at the same point keeps its own
    // mode.
    if (r)
        points.emplace(*r, 3);
    return chooseSnapPoint(points, p, toDevice, seen);
}

// Slides the point along its line of sight until z is 0. Without perspective that line has the
// fixed direction from target to position; with it, the line runs from the eye through the point.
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
        // Puts the eye at distance -1 / perspectiveTerm from the target: a term of -0.01 gives 100
        // units, whatever the distance between position and target.
        from = target + towardsEye * (-1.0 / perspectiveTerm / length);
        along = p - from;
    }
    // A line parallel to the plane within tolerance has no usable crossing, so the point comes
    // back unchanged. The <= also catches a direction of zero length, before the division below.
    if (std::fabs(along.z) <= KvGeContext::gTol.equalVector() * along.length() ||
        !std::isfinite(along.z))
        return p;
    // Solves from.z + s * along.z = 0; from.z 10 and along.z -5 give s = 2.
    const double s = -from.z / along.z;
    return from + along * s;
}

} // namespace KvLmUISnap
