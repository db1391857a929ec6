// The lines of quadratic and radial grids, their crosses and their minor grid.
#include "LmGsGrid.h"

#include <algorithm>
#include <cmath>

namespace LmGs {

namespace {

// Turns a resolved grid into plain line segments, appended to two tessellations, one for the major
// lines or crosses and one for the minor lines. The entry point bounds the counts and divisions,
// then hands a copy to the quadratic or the radial builder. Both builders add their geometry
// through the same small helpers for a segment, a circle and a cross. Lines are thinned by their
// world spacing, crosses by their number per axis.
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kCircleSegments = 72;

// Each line gets two vertices of its own, and the edge takes the second to be i + 1, so nothing
// may be added between the two calls.
void segment(Tess& t, const V3& a, const V3& b) {
    const uint32_t i = t.add(a.x, a.y, a.z);
    t.add(b.x, b.y, b.z);
    t.edge(i, i + 1);
}

// The ring is round only if u and v are perpendicular unit vectors.
void gridCircle(Tess& t, const V3& c, const V3& u, const V3& v, double r) {
    const uint32_t first = t.count();
    for (int32_t k = 0; k < kCircleSegments; ++k) {
        const double a = 2.0 * kPi * k / kCircleSegments;
        const V3 p = c + u * (r * std::cos(a)) + v * (r * std::sin(a));
        t.add(p.x, p.y, p.z);
    }
    // The modulo closes the ring: the last vertex, 71, joins vertex 0.
    for (int32_t k = 0; k < kCircleSegments; ++k)
        t.edge(first + uint32_t(k), first + uint32_t((k + 1) % kCircleSegments));
}

void gridCross(Tess& t, const V3& at, const V3& armA, const V3& armB) {
    segment(t, at - armA, at + armA);
    segment(t, at - armB, at + armB);
}

double armFactor(uint8_t crossSize) {
    // Hundredths of a cell, never past half a cell, never so small that it vanishes.
    return std::clamp(crossSize / 100.0, 0.02, 0.5);
}

// Every how many lines of this spacing one is drawn.
int32_t strideFor(double spacing, double minSpacing) {
    // Written as a negation so that a NaN minimum also means no thinning.
    if (!(minSpacing > 0.0) || spacing >= minSpacing)
        return 1;
    if (!(spacing > 0.0))
        return kMaxGridCount;
    // Capped before the cast so the quotient fits an int32_t. Spacing 0.3 with a minimum of 1.0
    // gives ceil(3.33) = 4.
    return int32_t(std::min(std::ceil(minSpacing / spacing), double(kMaxGridCount)));
}

// The first multiple of `stride` at or above -n.
int32_t firstMultiple(int32_t n, int32_t stride) {
    // Counting in multiples keeps the line through the origin whatever the stride: n = 10 and
    // stride 4 give -8, -4, 0, 4, 8.
    return -(n / stride) * stride;
}

void quadratic(const GridShape& g, Tess& major, Tess& minor) {
    const int32_t n1 = g.firstCount, n2 = g.secondCount;
    const V3 o = g.origin, ax = g.first, ay = g.second;
    if (g.style == 0) {
        const int32_t s1 = strideFor(ax.len(), g.minSpacing),
                      s2 = strideFor(ay.len(), g.minSpacing);
        for (int32_t i = firstMultiple(n1, s1); i <= n1; i += s1)
            segment(major, o + ax * double(i) - ay * double(n2),
                    o + ax * double(i) + ay * double(n2));
        for (int32_t j = firstMultiple(n2, s2); j <= n2; j += s2)
            segment(major, o + ay * double(j) - ax * double(n1),
                    o + ay * double(j) + ax * double(n1));
    } else {
        // Division rounded up: 2000 cells a side are 4001 positions, stride 7, hence 572 crosses,
        // within the limit of 600.
        const int32_t s1 = std::max(1, (2 * n1 + 1 + kMaxCrossesPerAxis - 1) / kMaxCrossesPerAxis);
        const int32_t s2 = std::max(1, (2 * n2 + 1 + kMaxCrossesPerAxis - 1) / kMaxCrossesPerAxis);
        const double f = armFactor(g.crossSize);
        for (int32_t i = -n1; i <= n1; i += s1)
            for (int32_t j = -n2; j <= n2; j += s2)
                gridCross(major, o + ax * double(i) + ay * double(j), ax * f, ay * f);
    }
    // One axis that is too dense drops the minor lines of both. Passing this test also means the
    // major lines were drawn with stride 1, as a whole cell is no smaller than its division.
    if (!g.minor || ax.len() / g.xDivide < g.minSpacing || ay.len() / g.yDivide < g.minSpacing)
        return;
    // k starts at 1 because k = 0 is the major line's place, and i stops before n1 because the
    // last cell begins at n1 - 1.
    for (int32_t i = -n1; i < n1; ++i)
        for (int32_t k = 1; k < g.xDivide; ++k) {
            const double x = i + double(k) / g.xDivide;
            segment(minor, o + ax * x - ay * double(n2), o + ax * x + ay * double(n2));
        }
    for (int32_t j = -n2; j < n2; ++j)
        for (int32_t k = 1; k < g.yDivide; ++k) {
            const double y = j + double(k) / g.yDivide;
            segment(minor, o + ay * y - ax * double(n1), o + ay * y + ax * double(n1));
        }
}

void radial(const GridShape& g, Tess& major, Tess& minor) {
    const double step = g.first.len();
    if (!(step > 0.0))
        return;
    const V3 u = g.first.unit();
    V3 n = g.first.cross(g.second);
    // A second axis that is zero or parallel to the first gives no plane, so a world axis well
    // away from u stands in as the normal.
    if (!(n.len() > 0.0))
        n = std::abs(u.z) < 0.9 ? V3(0, 0, 1) : V3(1, 0, 0);
    const V3 v = n.cross(u).unit();
    const int32_t rings = g.firstCount, spokes = g.secondCount;
    const double outer = step * rings;
    auto spoke = [&](double angle) { return u * std::cos(angle) + v * std::sin(angle); };
    if (g.style == 0) {
        const int32_t s = strideFor(step, g.minSpacing);
        // Starts at the stride, since ring 0 would be a single point.
        for (int32_t i = s; i <= rings; i += s)
            gridCircle(major, g.origin, u, v, step * i);
        for (int32_t k = 0; k < spokes; ++k)
            segment(major, g.origin, g.origin + spoke(2.0 * kPi * k / spokes) * outer);
    } else {
        const int32_t s = std::max(1, (rings + kMaxCrossesPerAxis - 1) / kMaxCrossesPerAxis);
        const double f = armFactor(g.crossSize) * step;
        for (int32_t i = 0; i <= rings; i += s)
            for (int32_t k = 0; k < std::max(spokes, 1); ++k) {
                // With no spokes the loop still runs once, at angle 0, without dividing by zero.
                const V3 d = spoke(spokes > 0 ? 2.0 * kPi * k / spokes : 0.0);
                gridCross(major, g.origin + d * (step * i), d * f, n.cross(d).unit() * f);
                // All spokes meet at the centre, so one cross is enough there.
                if (i == 0)
                    break;
            }
    }
    if (!g.minor || step / g.xDivide < g.minSpacing)
        return;
    for (int32_t i = 0; i < rings; ++i)
        for (int32_t k = 1; k < g.xDivide; ++k)
            gridCircle(minor, g.origin, u, v, step * (i + double(k) / g.xDivide));
    for (int32_t k = 0; k < spokes; ++k)
        for (int32_t m = 1; m < g.yDivide; ++m)
            segment(minor, g.origin,
                    g.origin + spoke(2.0 * kPi * (k + double(m) / g.yDivide) / spokes) * outer);
}

} // namespace

void gridInto(const GridShape& shape, Tess& major, Tess& minor) {
    if (shape.firstCount < 0 || shape.secondCount < 0)
        return;
    GridShape g = shape;
    g.firstCount = std::min(g.firstCount, kMaxGridCount);
    g.secondCount = std::min(g.secondCount, kMaxGridCount);
    // The lower bound of 1 matters as much as the upper, as both builders divide by these values.
    g.xDivide = std::clamp(g.xDivide, 1, kMaxGridDivide);
    g.yDivide = std::clamp(g.yDivide, 1, kMaxGridDivide);
    if (g.type == 1)
        radial(g, major, minor);
    else
        quadratic(g, major, minor);
}

} // namespace LmGs
