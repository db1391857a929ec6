// Tessellation of curved and solid geometry into points, triangles and edges for the scene walk.
#include "LmGsTessellate.h"

#include "LmGsFaceList.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace LmGs {

namespace {

// An explicit division count is used as given, held to 3..1024, whatever the angle. Otherwise a
// full turn gets 72 segments, one per 5 degrees, and shorter arcs their share but at least 4: a
// quarter turn gives 0.25 * 72 = 18.
uint32_t segmentsFor(double angle, int32_t divisions) {
    if (divisions > 0)
        return uint32_t(std::clamp(divisions, 3, 1024));
    return uint32_t(std::clamp(int(std::ceil(std::fabs(angle) / (2 * kPi) * 72)), 4, 72));
}

// Basis function i of degree p at u, by the Cox-de Boor recursion over the knots k; it reads k[i]
// to k[i + p + 1]. Each level makes up to two calls, so the cost can double with each degree.
double nurbsBasis(int i, int p, double u, const std::vector<double>& k) {
    // The span is half open, so at the last knot every basis function is 0; nurbsPoints() keeps
    // its last sample just below the end for this reason.
    if (p == 0)
        return (k[i] <= u && u < k[i + 1]) ? 1.0 : 0.0;
    double a = 0, b = 0;
    double d1 = k[i + p] - k[i], d2 = k[i + p + 1] - k[i + 1];
    // Repeated knots make a span of width 0; its term counts as 0 instead of dividing by zero.
    if (d1 > 0)
        a = (u - k[i]) / d1 * nurbsBasis(i, p - 1, u, k);
    if (d2 > 0)
        b = (k[i + p + 1] - u) / d2 * nurbsBasis(i + 1, p - 1, u, k);
    return a + b;
}

} // namespace

// Two unit vectors perpendicular to n and to each other, with u x v along n. A zero n counts as
// the world z, which gives u = (0, -1, 0) and v = (1, 0, 0).
void basis(const V3& n, V3& u, V3& v) {
    V3 nn = n.unit();
    if (nn.len() == 0)
        nn = V3(0, 0, 1);
    // The helper axis must not be near parallel to nn, or the cross product would shrink towards
    // zero and its direction would be lost in rounding.
    V3 a = std::fabs(nn.x) < 0.9 ? V3(1, 0, 0) : V3(0, 1, 0);
    u = a.cross(nn).unit();
    v = nn.cross(u);
}

namespace {

// A right-handed frame: z along `up` (the world z when it is zero), x along `towards` made
// perpendicular to z (any perpendicular when they are parallel).
void frameOf(const V3& up, const V3& towards, V3& x, V3& y, V3& z) {
    z = up.unit().len() > 0 ? up.unit() : V3(0, 0, 1);
    // Taking away the part of `towards` that lies along z leaves its perpendicular part; nothing
    // is left when the two are parallel or `towards` is zero.
    x = (towards - z * towards.dot(z)).unit();
    if (x.len() == 0) {
        V3 dummy;
        basis(z, x, dummy);
    }
    y = z.cross(x);
}

} // namespace

// Appends the points and the edges joining them, numbered from the vertices t already has. One
// point gives a vertex without edges, and two points are not closed, since the closing edge would
// only run back over the first.
void polylineInto(Tess& t, const std::vector<V3>& pts, bool closed) {
    if (pts.empty())
        return;
    uint32_t first = t.count();
    for (const V3& q : pts)
        t.add(q.x, q.y, q.z);
    for (uint32_t i = 0; i + 1 < pts.size(); ++i)
        t.edge(first + i, first + i + 1);
    if (closed && pts.size() > 2)
        t.edge(first + uint32_t(pts.size()) - 1, first);
}

// Triangles over n vertices already in t, all sharing the first, which suits convex outlines. With
// first = 10 and n = 4 they are (10, 11, 12) and (10, 12, 13); fewer than three vertices give
// none.
void fanInto(Tess& t, uint32_t first, uint32_t n, uint32_t face) {
    for (uint32_t i = 1; i + 1 < n; ++i)
        t.tri(first, first + i, first + i + 1, face);
}

// The radius lies in the lengths of u and v, so unequal lengths give an ellipse. Both ends are
// included, n + 1 points in all; a full turn therefore ends on its starting point again.
std::vector<V3> arcPoints(const V3& c, const V3& u, const V3& v, double a0, double a1,
                          int32_t divisions) {
    uint32_t n = segmentsFor(a1 - a0, divisions);
    std::vector<V3> pts;
    pts.reserve(n + 1);
    for (uint32_t i = 0; i <= n; ++i) {
        double a = a0 + (a1 - a0) * double(i) / n;
        pts.push_back(c + u * std::cos(a) + v * std::sin(a));
    }
    return pts;
}

// The circle through three points, with u towards a, so that the arc from a through b to c runs
// over the angles 0 to sweep in the frame u, v. For (1,0,0), (0,1,0), (-1,0,0) the centre is the
// origin, r = 1 and sweep = pi.
bool circleThrough(const V3& a, const V3& b, const V3& c, V3& centre, V3& u, V3& v, double& r,
                   double& sweep) {
    V3 ab = b - a, ac = c - a;
    V3 n = ab.cross(ac);
    double nn = n.dot(n);
    // nn is the squared length of the cross product, which vanishes when the points coincide or
    // lie on one line. No output has been written at this point.
    if (nn <= 1e-30)
        return false;
    V3 toC = (n.cross(ab) * ac.dot(ac) + ac.cross(n) * ab.dot(ab)) * (1.0 / (2 * nn));
    centre = a + toC;
    r = toC.len();
    u = (a - centre).unit();
    v = n.unit().cross(u);
    // Angles are brought into 0..2 pi, with a itself at 0, so that those of b and c can be
    // compared.
    auto angleOf = [&](const V3& p) {
        V3 d = p - centre;
        double ang = std::atan2(d.dot(v), d.dot(u));
        return ang < 0 ? ang + 2 * kPi : ang;
    };
    double am = angleOf(b), ae = angleOf(c);
    sweep = am <= ae ? ae : ae - 2 * kPi; // passes the middle point
    if (sweep < 0) {
        // Go the other way round: mirror v.
        v = v * -1.0;
        am = angleOf(b);
        ae = angleOf(c);
        sweep = ae;
    }
    return true;
}

void sphereInto(Tess& t, const V3& c, double r, const V3& axis, const V3& meridian,
                int32_t divisions) {
    V3 x, y, z;
    frameOf(axis, meridian, x, y, z);
    // At least 8 steps around and so 4 from pole to pole, which keeps nv / 4 and nu / 4 below from
    // being zero divisors.
    uint32_t nu = divisions > 0 ? uint32_t(std::clamp(divisions * 2, 8, 512)) : 40;
    uint32_t nv = nu / 2;
    uint32_t first = t.count();
    for (uint32_t i = 0; i <= nv; ++i) {
        double th = kPi * double(i) / nv;
        // j runs up to nu, so the seam has two columns of coincident vertices and a row is nu + 1
        // long; each pole is a whole row of coincident vertices. The default of 40 by 20 steps
        // makes 41 * 21 = 861 vertices.
        for (uint32_t j = 0; j <= nu; ++j) {
            double ph = 2 * kPi * double(j) / nu;
            V3 p = c + (x * (std::sin(th) * std::cos(ph)) + y * (std::sin(th) * std::sin(ph)) +
                        z * std::cos(th)) *
                           r;
            t.add(p.x, p.y, p.z);
        }
    }
    uint32_t face = 0;
    for (uint32_t i = 0; i < nv; ++i) {
        for (uint32_t j = 0; j < nu; ++j, ++face) {
            uint32_t a = first + i * (nu + 1) + j, b = a + 1, cc = a + nu + 1, d = cc + 1;
            // In the first row a and b coincide at the pole, in the last row cc and d do; the
            // triangle that would have no area is left out, and the cell keeps its face number
            // either way.
            if (i != 0)
                t.tri(a, cc, b, face);
            if (i + 1 != nv)
                t.tri(b, cc, d, face);
            if (i != 0)
                t.edge(a, b);
            t.edge(a, cc);
            // Four meridians and three parallels.
            if (i % (nv / 4) == 0 && i != 0)
                t.isoline(a, b);
            if (j % (nu / 4) == 0)
                t.isoline(a, cc);
        }
    }
    t.closed = true;
}

// Sweeps a circle along pts, one ring of n vertices per point. With empty radii the radius is 1,
// and a short list repeats its last value: {2, 1} over three points gives 2, 1, 1. Bit 1 of caps
// closes the start, bit 2 the end. Nothing is added when all points coincide.
void revolutionInto(Tess& t, const std::vector<V3>& pts, const std::vector<double>& radii,
                    int32_t caps, int32_t divisions) {
    if (pts.size() < 2)
        return;
    uint32_t n = divisions > 0 ? uint32_t(std::clamp(divisions, 3, 512)) : 32;
    // A point repeated (a step in the radius) takes the direction of the axis before it.
    size_t first = 1;
    while (first < pts.size() && (pts[first] - pts[first - 1]).len() == 0)
        ++first;
    if (first == pts.size())
        return;
    V3 axis0 = (pts[first] - pts[first - 1]).unit();
    V3 u, v;
    basis(axis0, u, v);
    std::vector<uint32_t> ringStart;
    V3 last = axis0;
    for (size_t k = 0; k < pts.size(); ++k) {
        double r = radii.empty() ? 1.0 : radii[std::min(k, radii.size() - 1)];
        // A ring stands square to the segment that follows it, the last ring to the segment before
        // it.
        V3 dir = k + 1 < pts.size() ? (pts[k + 1] - pts[k]).unit() : (pts[k] - pts[k - 1]).unit();
        if (dir.len() == 0)
            dir = last;
        last = dir;
        // Keep the ring frame turning smoothly along the axis.
        V3 uu = (u - dir * u.dot(dir)).unit();
        if (uu.len() == 0)
            basis(dir, uu, v);
        u = uu;
        v = dir.cross(u);
        ringStart.push_back(t.count());
        for (uint32_t j = 0; j < n; ++j) {
            double a = 2 * kPi * double(j) / n;
            V3 p = pts[k] + (u * std::cos(a) + v * std::sin(a)) * r;
            t.add(p.x, p.y, p.z);
        }
    }
    uint32_t face = 0;
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        for (uint32_t j = 0; j < n; ++j, ++face) {
            // The rings have no doubled seam vertex, so the last side wraps round to vertex 0
            // through the modulo.
            uint32_t a = ringStart[k] + j, b = ringStart[k] + (j + 1) % n;
            uint32_t c = ringStart[k + 1] + j, d = ringStart[k + 1] + (j + 1) % n;
            t.tri(a, b, d, face);
            t.tri(a, d, c, face);
            t.edge(a, b);
            t.edge(a, c);
            // The rings at the profile's points and four lines along it.
            t.isoline(a, b);
            if (j % std::max(n / 4, 1u) == 0)
                t.isoline(a, c);
        }
    }
    // The loop above draws the ring at the start of each segment, which leaves out the last one.
    for (uint32_t j = 0; j < n; ++j) {
        t.edge(ringStart.back() + j, ringStart.back() + (j + 1) % n);
        t.isoline(ringStart.back() + j, ringStart.back() + (j + 1) % n);
    }
    // A fan from a centre vertex of its own to the ring's vertices, all under one face number that
    // follows those of the sides. The start cap is reversed so that it faces away from the body.
    auto cap = [&](size_t k, bool reverse) {
        uint32_t centre = t.add(pts[k].x, pts[k].y, pts[k].z);
        for (uint32_t j = 0; j < n; ++j) {
            uint32_t a = ringStart[k] + j, b = ringStart[k] + (j + 1) % n;
            if (reverse)
                t.tri(centre, b, a, face);
            else
                t.tri(centre, a, b, face);
        }
        ++face;
    };
    if (caps & 1)
        cap(0, true);
    if (caps & 2)
        cap(pts.size() - 1, false);
    t.closed = caps == 3;
}

// The same body as revolutionInto() makes, as a face list: each record is a corner count followed
// by that many vertex indices. It is built in a Tess of its own, then merged face by face and
// welded.
bool revolutionShell(const std::vector<V3>& pts, const std::vector<double>& radii, int32_t caps,
                     int32_t divisions, std::vector<KvGePoint3d>& vertices,
                     std::vector<int32_t>& faceList) {
    Tess t;
    revolutionInto(t, pts, radii, caps, divisions);
    if (t.tris.empty())
        return false;
    vertices.clear();
    faceList.clear();
    for (uint32_t i = 0; i < t.count(); ++i)
        vertices.emplace_back(t.p[3 * i], t.p[3 * i + 1], t.p[3 * i + 2]);
    // The triangles of one face come together: the face is the loop of their outer edges (the
    // edges no other triangle of the face runs back along).
    const size_t triangles = t.tris.size() / 3;
    for (size_t from = 0; from < triangles;) {
        size_t to = from;
        while (to < triangles && t.triFace[to] == t.triFace[from])
            ++to;
        std::map<uint32_t, uint32_t> next;
        // An inner edge occurs in both directions and drops out. For a side (a, b, d), (a, d, c)
        // the pair a-d cancels, which leaves a > b > d > c; a cap loses its spokes and keeps its
        // rim.
        std::set<std::pair<uint32_t, uint32_t>> directed;
        for (size_t i = from; i < to; ++i)
            for (int k = 0; k < 3; ++k)
                directed.insert({t.tris[3 * i + k], t.tris[3 * i + (k + 1) % 3]});
        bool simple = true;
        for (const auto& [a, b] : directed)
            if (!directed.count({b, a}))
                simple = simple && next.emplace(a, b).second;
        std::vector<int32_t> loop;
        if (simple && !next.empty()) {
            uint32_t at = next.begin()->first;
            do {
                loop.push_back(int32_t(at));
                auto it = next.find(at);
                if (it == next.end()) {
                    simple = false;
                    break;
                }
                at = it->second;
            } while (at != next.begin()->first && loop.size() <= next.size());
            // A walk that closes before using every outer edge has found only one of several
            // loops; the face is then written as separate triangles.
            simple = simple && loop.size() == next.size();
        }
        if (simple && loop.size() >= 3) {
            faceList.push_back(int32_t(loop.size()));
            faceList.insert(faceList.end(), loop.begin(), loop.end());
        } else {
            for (size_t i = from; i < to; ++i)
                faceList.insert(faceList.end(),
                                {3, int32_t(t.tris[3 * i]), int32_t(t.tris[3 * i + 1]),
                                 int32_t(t.tris[3 * i + 2])});
        }
        from = to;
    }
    // Rings of radius 0 are one point: their points become one vertex, faces lose the repeats
    // and those left with fewer than three corners (the cap of such a ring) go.
    std::map<std::array<double, 3>, int32_t> at;
    std::vector<int32_t> to(vertices.size());
    std::vector<KvGePoint3d> welded;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const KvGePoint3d& q = vertices[i];
        auto [it, added] = at.emplace(std::array<double, 3>{q.x, q.y, q.z}, int32_t(welded.size()));
        if (added)
            welded.push_back(q);
        to[i] = it->second;
    }
    std::vector<int32_t> faces;
    for (size_t i = 0; i < faceList.size(); i += size_t(faceList[i]) + 1) {
        std::vector<int32_t> loop;
        for (int32_t k = 0; k < faceList[i]; ++k) {
            const int32_t v = to[size_t(faceList[i + 1 + size_t(k)])];
            // A side whose ring a-b shrank to a point goes from a, b, d, c to a, d, c, the
            // triangle of a cone.
            if (loop.empty() || loop.back() != v)
                loop.push_back(v);
        }
        while (loop.size() > 1 && loop.back() == loop.front())
            loop.pop_back();
        if (loop.size() < 3)
            continue;
        faces.push_back(int32_t(loop.size()));
        faces.insert(faces.end(), loop.begin(), loop.end());
    }
    vertices = std::move(welded);
    faceList = std::move(faces);
    return !faceList.empty();
}

// c is the middle of the box, not of its base; l, w and h are the full sizes along x, y and z of
// the frame.
void boxInto(Tess& t, const V3& c, double l, double w, double h, const V3& baseNormal,
             const V3& lengthDir) {
    V3 x, y, z;
    frameOf(baseNormal, lengthDir, x, y, z);
    V3 corner[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of the corner number choose the sides: 1 for +x, 2 for +y, 4 for +z. Corner 5
        // is thus at +x, -y, +z.
        corner[i] = c + x * (((i & 1) ? 0.5 : -0.5) * l) + y * (((i & 2) ? 0.5 : -0.5) * w) +
                    z * (((i & 4) ? 0.5 : -0.5) * h);
    }
    // Outward faces, counter-clockwise seen from outside, with vertices of their own so that
    // smooth shading keeps the faces flat.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (uint32_t f = 0; f < 6; ++f) {
        uint32_t first = t.count();
        for (int k = 0; k < 4; ++k) {
            const V3& p = corner[faces[f][k]];
            t.add(p.x, p.y, p.z);
        }
        t.tri(first, first + 1, first + 2, f);
        t.tri(first, first + 2, first + 3, f);
    }
    // Edges once each, on the vertices of the bottom and top faces and the four sides.
    const uint32_t bottom = 0, top = 4;
    for (uint32_t k = 0; k < 4; ++k) {
        t.edge(bottom + k, bottom + (k + 1) % 4);
        t.edge(top + k, top + (k + 1) % 4);
    }
    // Vertical edges, corner k of the bottom to corner k + 4 of the top, as positions in the
    // bottom face (corners 0, 2, 3, 1) and the top face (corners 4, 5, 7, 6).
    const uint32_t rise[4][2] = {{0, 4}, {3, 5}, {1, 7}, {2, 6}};
    for (const auto& r : rise)
        t.edge(r[0], r[1]);
    t.closed = true;
}

void faceListInto(Tess& t, const std::vector<KvGePoint3d>& vertices,
                  const std::vector<int32_t>& faces, bool wantFaces, bool wantEdges,
                  const std::vector<KvLmVisibilityDef>* faceVisibility) {
    const uint32_t nv = uint32_t(vertices.size());
    t.p.reserve(size_t(nv) * 3);
    // All vertices are added, used or not, so that the indices of the face list can serve as
    // vertex numbers unchanged.
    for (const KvGePoint3d& q : vertices)
        t.add(q);
    if (wantFaces) {
        // Sized for a list of triangles, where four entries make three indices; larger faces may
        // make the vectors grow.
        t.tris.reserve(faces.size() * 3 / 4 + 3);
        t.triFace.reserve(faces.size() / 4 + 1);
    }
    forEachFaceRecord(faces, [&](const int32_t* idx, uint32_t cnt, bool hole, uint32_t face) {
        // A record with an index out of range is skipped whole, before anything of it is added.
        if (!indicesBelow(idx, cnt, nv))
            return;
        // A hidden face loses its edges as well as its triangles. Faces past the end of the
        // visibility list count as visible.
        if (!hole && faceVisibility && face < faceVisibility->size() &&
            !(*faceVisibility)[face].isVisible())
            return;
        // Holes add edges only: the fan covers the face's outer loop from its first corner and
        // does not cut them out.
        if (wantFaces && !hole)
            for (uint32_t k = 1; k + 1 < cnt; ++k)
                t.tri(uint32_t(idx[0]), uint32_t(idx[k]), uint32_t(idx[k + 1]), face);
        if (wantEdges)
            for (uint32_t k = 0; k < cnt; ++k)
                t.edge(uint32_t(idx[k]), uint32_t(idx[(k + 1) % cnt]));
    });
}

// Samples the curve evenly in its parameter. When degree, point count and knot count do not fit
// together, the control points themselves are returned.
std::vector<V3> nurbsPoints(int degree, const std::vector<KvGePoint3d>& cps,
                            const std::vector<double>& w, const std::vector<double>& knots,
                            double start, double end) {
    std::vector<V3> out;
    const size_t n = cps.size();
    if (degree < 1 || degree > 16 || n < size_t(degree) + 1 || knots.size() != n + degree + 1) {
        for (const auto& c : cps)
            out.push_back(V3(c));
        return out;
    }
    double k0 = knots[degree], k1 = knots[n];
    // The curve is defined between these two knots. A range that is empty, reversed, NaN or
    // reaches outside them is replaced by the whole curve, not trimmed.
    if (!(start < end) || start < k0 || end > k1)
        start = k0, end = k1;
    // 16 samples per possible knot span and 16 more, up to 2048: a cubic with 4 control points
    // takes 16 * 1 + 16 = 32 steps, so 33 points.
    const int samples = int(std::min<size_t>(2048, 16 * (n - degree) + 16));
    for (int s = 0; s <= samples; ++s) {
        double u = start + (end - start) * double(s) / samples;
        if (s == samples)
            u = std::nextafter(end, start);
        V3 acc;
        double den = 0;
        for (size_t i = 0; i < n; ++i) {
            // Weights count only when there is one per control point; otherwise all are 1.
            // Dividing by their blended sum below makes the curve rational.
            double b = nurbsBasis(int(i), degree, u, knots) * (w.size() == n ? w[i] : 1.0);
            acc = acc + V3(cps[i]) * b;
            den += b;
        }
        if (den > 0)
            out.push_back(acc * (1.0 / den));
    }
    return out;
}

} // namespace LmGs
