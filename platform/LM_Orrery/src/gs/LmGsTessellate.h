// Tessellation of curved and solid geometry into points, triangles and edges for the scene walk.
#pragma once

#include "LmGsShellCache.h"

#include <LM_Orrery/KvLmValueDefs.h>

#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace LmGs {

inline constexpr double kPi = std::numbers::pi;

/// Geometry tessellated in doubles, before it is made relative to a base point.
struct Tess {
    std::vector<double> p; // xyz
    std::vector<uint32_t> tris;
    std::vector<uint32_t> triFace;
    std::vector<uint32_t> triColors;
    std::vector<uint32_t> vertexColors;
    std::vector<uint32_t> edges;
    /// Lines of constant surface parameter (vertex index pairs), for surfaces the tessellation
    /// still knows as such (spheres, surfaces of revolution); empty for the rest.
    std::vector<uint32_t> isolines;
    /// Normals per point when the geometry gives them (a shell's vertex normals); empty: the
    /// shading makes them.
    std::vector<float> normals;
    bool lit = true;
    bool closed = false;
    uint32_t add(double x, double y, double z) {
        p.push_back(x), p.push_back(y), p.push_back(z);
        return uint32_t(p.size() / 3 - 1);
    }
    uint32_t add(const KvGePoint3d& q) { return add(q.x, q.y, q.z); }
    uint32_t count() const { return uint32_t(p.size() / 3); }
    void tri(uint32_t a, uint32_t b, uint32_t c, uint32_t face) {
        tris.push_back(a), tris.push_back(b), tris.push_back(c);
        triFace.push_back(face);
    }
    void edge(uint32_t a, uint32_t b) { edges.push_back(a), edges.push_back(b); }
    void isoline(uint32_t a, uint32_t b) { isolines.push_back(a), isolines.push_back(b); }
};

/// A small 3D vector of doubles for tessellation arithmetic.
struct V3 {
    double x = 0, y = 0, z = 0;
    V3() = default;
    V3(double a, double b, double c)
        : x(a)
        , y(b)
        , z(c) {}
    V3(const KvGePoint3d& q)
        : x(q.x)
        , y(q.y)
        , z(q.z) {}
    V3(const KvGeVector3d& q)
        : x(q.x)
        , y(q.y)
        , z(q.z) {}
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const V3& o) const { return x * o.x + y * o.y + z * o.z; }
    V3 cross(const V3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double len() const { return std::sqrt(dot(*this)); }
    V3 unit() const {
        double l = len();
        return l > 0 ? *this * (1.0 / l) : *this;
    }
    bool finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

/// The point p under m (its affine part).
inline V3 apply(const KvGeMatrix3d& m, const V3& p) {
    const auto& e = m.entry;
    return {e[0][0] * p.x + e[0][1] * p.y + e[0][2] * p.z + e[0][3],
            e[1][0] * p.x + e[1][1] * p.y + e[1][2] * p.z + e[1][3],
            e[2][0] * p.x + e[2][1] * p.y + e[2][2] * p.z + e[2][3]};
}

/// Two unit vectors perpendicular to n (and to each other).
void basis(const V3& n, V3& u, V3& v);

/// The points, as an open or closed chain of edges.
void polylineInto(Tess& t, const std::vector<V3>& pts, bool closed);

/// Fan fill of a planar outline whose points were added at [first, first + n).
void fanInto(Tess& t, uint32_t first, uint32_t n, uint32_t face);

/// Points of the arc c + u cos a + v sin a for a from a0 to a1, both ends included; `divisions`
/// above 0 fixes the segment count, else it follows the angle.
std::vector<V3> arcPoints(const V3& c, const V3& u, const V3& v, double a0, double a1,
                          int32_t divisions = 0);

/// The circle through three points: centre, in-plane axes (u towards start) and the angle from
/// start through middle to end. False when the points are collinear.
bool circleThrough(const V3& a, const V3& b, const V3& c, V3& centre, V3& u, V3& v, double& r,
                   double& sweep);

/// A closed sphere about `axis` with its seam along `meridian`.
void sphereInto(Tess& t, const V3& c, double r, const V3& axis, const V3& meridian,
                int32_t divisions);

/// Rings about the polyline through `pts` with the given radii (the last repeats); caps bit 0
/// closes the first end, bit 1 the last.
void revolutionInto(Tess& t, const std::vector<V3>& pts, const std::vector<double>& radii,
                    int32_t caps, int32_t divisions);

/// The same surface as a stored shell holds it: the rings' points and a face list of the side
/// quads and the caps' polygons; false when the points span no axis.
bool revolutionShell(const std::vector<V3>& pts, const std::vector<double>& radii, int32_t caps,
                     int32_t divisions, std::vector<KvGePoint3d>& vertices,
                     std::vector<int32_t>& faceList);

/// A closed box of l x w x h about c, its height along baseNormal and its length along
/// lengthDir.
void boxInto(Tess& t, const V3& c, double l, double w, double h, const V3& baseNormal,
             const V3& lengthDir);

/// Shell and coloured-shape face lists: n, i0 .. in-1, ...; a negative n is a hole of the face
/// before (its outline is drawn, its area is not cut out of the fan). Faces with a bad index are
/// skipped; hidden faces (faceVisibility) are skipped too.
void faceListInto(Tess& t, const std::vector<KvGePoint3d>& vertices,
                  const std::vector<int32_t>& faces, bool wantFaces, bool wantEdges,
                  const std::vector<KvLmVisibilityDef>* faceVisibility);

/// Sample points of a NURBS curve between start and end (the whole curve when they do not lie
/// in its knot range); the control points as they are when the curve is malformed.
std::vector<V3> nurbsPoints(int degree, const std::vector<KvGePoint3d>& cps,
                            const std::vector<double>& w, const std::vector<double>& knots,
                            double start, double end);

} // namespace LmGs
