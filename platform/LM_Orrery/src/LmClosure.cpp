// Closed surfaces by vertex indices and by positions.
#include "LmClosure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace LmClosure {

namespace {

uint32_t bitsOf(float f) {
    f += 0.0f; // -0 and +0 are one position
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// For each vertex the lowest index of the vertices at its position.
std::vector<uint32_t> weld(const float* xyz, size_t n) {
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // Comparing bits as integers gives the sort a strict order for every float, NaN included,
    // which comparing the floats would not.
    auto key = [&](uint32_t i) {
        return std::array<uint32_t, 3>{bitsOf(xyz[3 * size_t(i)]), bitsOf(xyz[3 * size_t(i) + 1]),
                                       bitsOf(xyz[3 * size_t(i) + 2])};
    };
    // Equal positions fall back on the index, so each run starts with its lowest vertex, the one
    // the loop below writes for the whole run. Positions P, Q, P give 0, 1, 0.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const auto ka = key(a), kb = key(b);
        return ka != kb ? ka < kb : a < b;
    });
    std::vector<uint32_t> rep(n);
    for (size_t i = 0; i < n;) {
        size_t j = i;
        const auto k = key(order[i]);
        while (j < n && key(order[j]) == k)
            rep[order[j++]] = order[i];
        i = j;
    }
    return rep;
}

} // namespace

// The modulo closes the loop: triangle (4, 7, 9) gives 4-7, 7-9 and 9-4.
std::vector<uint64_t> trianglesSides(const uint32_t* tris, size_t triangleCount) {
    std::vector<uint64_t> sides;
    sides.reserve(triangleCount * 3);
    for (size_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
            sides.push_back(side(tris[3 * t + k], tris[3 * t + (k + 1) % 3]));
    return sides;
}

// Takes its own copy because it rewrites and sorts the sides; closedSurface still needs them in
// their windings afterwards.
bool closedByIndices(std::vector<uint64_t> sides) {
    for (uint64_t& s : sides) {
        const uint32_t a = uint32_t(s >> 32), b = uint32_t(s);
        s = a < b ? side(a, b) : side(b, a);
    }
    std::sort(sides.begin(), sides.end());
    bool ok = !sides.empty();
    for (size_t i = 0; ok && i < sides.size();) {
        size_t j = i;
        while (j < sides.size() && sides[j] == sides[i])
            ++j;
        // One use is an open border and three or more a branching. Direction is already gone here,
        // so two faces with clashing windings still pass.
        ok = j - i == 2;
        i = j;
    }
    return ok;
}

// Indexes `rep` unchecked, so every side must name vertices below vertexCount; closedSurface tests
// that first.
bool closedByPositions(const float* xyz, size_t vertexCount, const std::vector<uint64_t>& sides) {
    const std::vector<uint32_t> rep = weld(xyz, vertexCount);
    std::vector<uint64_t> welded;
    welded.reserve(sides.size());
    for (uint64_t s : sides) {
        const uint32_t a = rep[s >> 32], b = rep[uint32_t(s)];
        // A side from a position to itself is its own reverse and would always match, so a shape
        // collapsed to one point would pass as closed.
        if (a != b)
            welded.push_back(side(a, b));
    }
    if (welded.empty())
        return false;
    std::sort(welded.begin(), welded.end());
    // Each run of one side against the run of its reverse.
    for (size_t i = 0; i < welded.size();) {
        size_t j = i;
        while (j < welded.size() && welded[j] == welded[i])
            ++j;
        // If 2-5 occurs twice, 5-2 must occur twice; a missing reverse gives an empty range and
        // fails.
        const uint64_t back = side(uint32_t(welded[i]), uint32_t(welded[i] >> 32));
        const auto range = std::equal_range(welded.begin(), welded.end(), back);
        if (size_t(range.second - range.first) != j - i)
            return false;
        i = j;
    }
    return true;
}

bool closedSurface(const float* xyz, size_t vertexCount, const std::vector<uint64_t>& sides) {
    for (uint64_t s : sides)
        if ((s >> 32) >= vertexCount || uint32_t(s) >= vertexCount)
            return false;
    return closedByIndices(sides) || closedByPositions(xyz, vertexCount, sides);
}

} // namespace LmClosure
