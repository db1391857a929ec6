// The choice of the snapped point among the points the snap queries give: on-screen distances
// in whole device pixels, the preferences between the snap modes and the remembered centres.
#pragma once

#include <ViewerViewport/KvLmUIMeasureObjects.h>
#include <ViewerViewport/ViewerViewportExport.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

/// Points ordered by x, then y, then z, compared exactly.
struct SnapPointLess {
    bool operator()(const KvGePoint3d& a, const KvGePoint3d& b) const {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    }
};
using SnapPointMap = std::map<KvGePoint3d, int32_t, SnapPointLess>;
using SnapPointSet = std::set<KvGePoint3d, SnapPointLess>;

/// A snapped point and the snap mode it came from.
struct SnapChoice {
    KvGePoint3d point;
    int32_t mode = 0;
    friend bool operator==(const SnapChoice&, const SnapChoice&) = default;
};

/// What one snap query appended, in order.
struct SnapQueryPoints {
    int32_t mode = 0;
    std::vector<KvGePoint3d> points;
};

/// Whether the view shows a world point (not hidden behind a face); empty: every point is seen.
using SnapSeen = std::function<bool(const KvGePoint3d&)>;

namespace KvLmUISnap {

/// The floor of the 2D distance of the two points after the world-to-device matrix.
VIEWERVIEWPORT_EXPORT double screenDistance(const KvGePoint3d& a, const KvGePoint3d& b,
                                            const KvGeMatrix3d& toDevice);
/// The marker kind of a snap mode (SnapMarkerKind).
VIEWERVIEWPORT_EXPORT int32_t markerKindOf(int32_t mode);
/// Whether a nearest (mode 2) point of a geometry kind may move to another mode's point.
VIEWERVIEWPORT_EXPORT bool refinesNearest(int32_t geometryKind);
/// The first remembered point in set order within the aperture of p; with `seen`, the first
/// seen one, else the first.
VIEWERVIEWPORT_EXPORT std::optional<KvGePoint3d>
rememberedSnapPoint(const SnapPointSet& remembered, const KvGePoint3d& p,
                    const KvGeMatrix3d& toDevice, double aperture, const SnapSeen& seen = {});
/// The point of one geometry from its queries' points; mode-3 points join `remembered`. A point
/// `seen` rejects takes part only when no point of the geometry is seen.
VIEWERVIEWPORT_EXPORT std::optional<SnapChoice>
snapOfGeometry(const std::vector<SnapQueryPoints>& queries, int32_t geometryKind,
               const KvGePoint3d& p, const KvGeMatrix3d& toDevice, const SnapOptions& options,
               SnapPointSet& remembered, const SnapSeen& seen = {});
/// The nearest point of a mode other than 2, else the nearest mode-2 point; first in map order
/// among equals. Points `seen` rejects take part only when it sees none of the map.
VIEWERVIEWPORT_EXPORT std::optional<SnapChoice> chooseSnapPoint(const SnapPointMap& points,
                                                                const KvGePoint3d& p,
                                                                const KvGeMatrix3d& toDevice,
                                                                const SnapSeen& seen = {});
/// The snap over the candidates' points (the first mode of a point stays) and the remembered
/// point near p; over no candidate only a remembered point, as mode 3. A hidden point (one
/// `seen` rejects) never wins over a seen one.
VIEWERVIEWPORT_EXPORT std::optional<SnapChoice>
snapOfCandidates(const std::vector<std::optional<SnapChoice>>& candidates, bool anyCandidate,
                 const SnapPointSet& remembered, const KvGePoint3d& p, const KvGeMatrix3d& toDevice,
                 double aperture, const SnapSeen& seen = {});

/// Moves a world point under the pointer along the view's line of sight onto the plane z = 0:
/// along the view direction (position - target) for a parallel view, along the ray from the eye
/// for a perspective one, the eye lying -1 / `perspectiveTerm` from the target towards the
/// position. Unchanged when the line meets the plane in no point (within the global tolerance).
VIEWERVIEWPORT_EXPORT KvGePoint3d projectToGroundPlane(const KvGePoint3d& p,
                                                       const KvGePoint3d& position,
                                                       const KvGePoint3d& target, bool perspective,
                                                       double perspectiveTerm);

} // namespace KvLmUISnap
