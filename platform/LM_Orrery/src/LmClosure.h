// Whether the faces of a geometry close a surface, judged by their corners' vertex indices or by
// the corners' positions alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LmClosure {

/// A side of a face from vertex a to vertex b, in the face's winding.
inline uint64_t side(uint32_t a, uint32_t b) {
    return uint64_t(a) << 32 | b;
}

/// The sides of triangles (vertex index triples) in their windings.
std::vector<uint64_t> trianglesSides(const uint32_t* tris, size_t triangleCount);

/// Closed by indices: every side, either way round, is used by exactly two faces.
bool closedByIndices(std::vector<uint64_t> sides);

/// Closed by positions: with vertices at equal positions (xyz floats, vertexCount of them) taken
/// as one, every side is matched by as many running the other way, and there is at least one.
/// Sides between one position and itself are left out. So a solid whose faces carry their own
/// corners (vertices split for normals, colours or texture coordinates) is closed too.
bool closedByPositions(const float* xyz, size_t vertexCount, const std::vector<uint64_t>& sides);

/// Either of the two; false for a side naming a vertex at or after vertexCount.
bool closedSurface(const float* xyz, size_t vertexCount, const std::vector<uint64_t>& sides);

} // namespace LmClosure
