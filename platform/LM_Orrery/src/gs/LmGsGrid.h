// The lines of a background grid, made when it is drawn: nothing is kept per cell.
#pragma once

#include "LmGsTessellate.h"

#include <cstdint>

namespace LmGs {

/// A grid resolved for drawing: one cell along each axis and the cells on each side.
struct GridShape {
    V3 origin;
    V3 first;                ///< one cell along the first axis (the ring step of a radial grid)
    V3 second;               ///< one cell along the second axis (gives the plane of a radial grid)
    int32_t firstCount = 0;  ///< cells on each side of the origin (rings of a radial grid)
    int32_t secondCount = 0; ///< cells on each side (spokes of a radial grid)
    int32_t type = 0;        ///< 0 quadratic, 1 radial
    int32_t style = 0;       ///< 0 lines, 1 crosses
    uint8_t crossSize = 0;   ///< arm of a cross in hundredths of a cell (capped at half a cell)
    bool minor = false;
    int32_t xDivide = 1, yDivide = 1;
    /// Lines closer than this (world units, 0: any) are thinned out: every n-th major line is
    /// drawn and a minor grid that dense is left out.
    double minSpacing = 0.0;
};

/// The largest count and division drawn; larger ones are drawn at these.
constexpr int32_t kMaxGridCount = 2000;
constexpr int32_t kMaxGridDivide = 99;
/// Crosses drawn along one axis at most; denser grids draw every n-th.
constexpr int32_t kMaxCrossesPerAxis = 600;

/// Major lines or crosses into `major`, minor lines into `minor`. Negative counts draw
/// nothing; zero counts must have been resolved by the caller.
void gridInto(const GridShape& shape, Tess& major, Tess& minor);

} // namespace LmGs
