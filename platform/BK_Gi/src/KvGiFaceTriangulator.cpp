// KvGiFaceTriangulator: ear clipping in the face's plane.
#include "KvGiFaceTriangulator.h"

#include <cmath>

namespace {

struct P2 {
    double u, v;
};

double cross(const P2& a, const P2& b, const P2& c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Strictly inside the counter-clockwise triangle abc.
bool inside(const P2& p, const P2& a, const P2& b, const P2& c) {
    return cross(a, b, p) > 0.0 && cross(b, c, p) > 0.0 && cross(c, a, p) > 0.0;
}

void fan(size_t n, std::vector<uint32_t>& out) {
    for (size_t k = 1; k + 1 < n; ++k) {
        out.push_back(0);
        out.push_back(uint32_t(k));
        out.push_back(uint32_t(k + 1));
    }
}

} // namespace

void KvGiFaceTriangulator::triangulate(const std::vector<KvGePoint3d>& corners, double nx,
                                       double ny, double nz, bool hasNormal,
                                       std::vector<uint32_t>& out) {
    const size_t n = corners.size();
    if (n < 3)
        return;
    if (!hasNormal || n == 3) {
        fan(n, out);
        return;
    }
    // Drop the normal's largest axis; the other two, in cyclic order, keep the face counter-
    // clockwise when the normal points along the dropped axis, clockwise otherwise.
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    const int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
    const double along = drop == 0 ? nx : drop == 1 ? ny : nz;
    std::vector<P2> p(n);
    for (size_t k = 0; k < n; ++k) {
        const KvGePoint3d& c = corners[k];
        const double xyz[3] = {c.x, c.y, c.z};
        p[k] = P2{xyz[(drop + 1) % 3], xyz[(drop + 2) % 3]};
        if (along < 0.0)
            p[k].v = -p[k].v; // mirrored: counter-clockwise again
    }
    std::vector<size_t> prev(n), next(n);
    for (size_t k = 0; k < n; ++k) {
        prev[k] = (k + n - 1) % n;
        next[k] = (k + 1) % n;
    }
    size_t left = n, at = 0, misses = 0;
    while (left > 3) {
        const size_t a = prev[at], b = at, c = next[at];
        bool ear = cross(p[a], p[b], p[c]) > 0.0;
        for (size_t k = next[c]; ear && k != a; k = next[k]) {
            // Corners that coincide with the ear's own do not block it.
            const P2& q = p[k];
            const auto same = [&](const P2& r) { return q.u == r.u && q.v == r.v; };
            if (!same(p[a]) && !same(p[b]) && !same(p[c]) && inside(q, p[a], p[b], p[c]))
                ear = false;
        }
        // A full turn without an ear (a face that crosses itself or has no area): clip anyway.
        if (ear || misses >= left) {
            out.push_back(uint32_t(a));
            out.push_back(uint32_t(b));
            out.push_back(uint32_t(c));
            next[a] = c;
            prev[c] = a;
            --left;
            misses = 0;
            at = c;
            continue;
        }
        ++misses;
        at = c;
    }
    out.push_back(uint32_t(prev[at]));
    out.push_back(uint32_t(at));
    out.push_back(uint32_t(next[at]));
}
