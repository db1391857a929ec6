// The faces of a page in an order that paints each visible part last: a BSP tree of the faces,
// split where they overlap in depth, walked from back to front as seen from the eye.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace LmGs {

/// A corner of a page polygon: its eye-space point (the eye looks down -z) and its world point,
/// which a split interpolates alike.
struct BspCorner {
    double eye[3] = {0, 0, 0};
    double world[3] = {0, 0, 0};
};

/// A planar convex polygon and what it stands for (the caller's index).
struct BspPolygon {
    std::vector<BspCorner> corners;
    uint32_t tag = 0;
};

/// Puts the polygons (planar, convex) in back-to-front order for an eye at the origin of eye
/// space (perspective) or far along +z (parallel), splitting those that straddle another's
/// plane; polygons in one plane keep their given order. `tolerance` is the distance within
/// which a corner counts as on a plane. False, with `out` left incomplete, when the pieces
/// would pass `maxPieces` or `cancel` is set.
bool bspBackToFront(std::vector<BspPolygon>&& polygons, bool perspective, double tolerance,
                    size_t maxPieces, std::vector<BspPolygon>& out,
                    const std::atomic<bool>* cancel = nullptr);

} // namespace LmGs
