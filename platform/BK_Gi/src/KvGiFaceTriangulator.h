// KvGiFaceTriangulator: splits one planar face into triangles by ear clipping.
#pragma once

#include <BK_Ge/KvGePoint3d.h>

#include <cstdint>
#include <vector>

class KvGiFaceTriangulator {
public:
    /// Appends the triangles of the face (its corner points and the normal of its plane) to
    /// `out` as corner numbers 0 .. n-1, three per triangle, each running like the face. A face
    /// without a usable normal is split as a fan from corner 0.
    static void triangulate(const std::vector<KvGePoint3d>& corners, double nx, double ny,
                            double nz, bool hasNormal, std::vector<uint32_t>& out);
};
