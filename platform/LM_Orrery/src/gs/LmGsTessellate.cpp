// Tessellation of curved and solid geometry into points, triangles and edges for the scene walk.
#include "LmGsTessellate.h"

#include "../LmClosure.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>

namespace LmGs {

namespace {

uint32_t segmentsFor(double angle, int32_t divisions) {
    if (divisions > 0)
        return uint32_t(std::clamp(divisions, 3, 1024));
    return uint32_t(std::clamp(int(std::ceil(std::fabs(angle) / (2 * kPi) * 72)), 4, 72));
}

double nurbsBasis(int i, int p, double u, const std::vector<double>& k) {
    if (p == 0)
        return (k[i] <= u && u < k[i + 1]) ? 1.0 : 0.0;
    double a = 0, b = 0;
    double d1 = k[i + p] - k[i], d2 = k[i + p + 1] - k[i + 1];
    if (d1 > 0)
        a = (u - k[i]) / d1 * nurbsBasis(i, p - 1, u, k);
    if (d2 > 0)
        b = (k[i + p + 1] - u) / d2 * nurbsBasis(i + 1, p - 1, u, k);
    return a + b;
}

// Calls fn(indices, count, hole, face) for each record of a face list (n, i0 .. in-1, ...; a
// negative n is a hole of the face before, which `face` then numbers), up to the first record
// that is empty or runs past the end.
template <class Fn>
void forEachFaceRecord(const std::vector<int32_t>& faces, Fn&& fn) {
    uint32_t face = 0;
    for (size_t i = 0; i < faces.size();) {
        const int32_t n = faces[i++];
        const bool hole = n < 0;
        const uint32_t cnt = uint32_t(hole ? -int64_t(n) : n);
        if (cnt == 0 || i + cnt > faces.size())
            break;
        const int32_t* idx = &faces[i];
        i += cnt;
        fn(idx, cnt, hole, hole ? (face ? face - 1 : 0) : face++);
    }
}

bool indicesBelow(const int32_t* idx, uint32_t cnt, uint32_t nv) {
    for (uint32_t k = 0; k < cnt; ++k)
        if (idx[k] < 0 || uint32_t(idx[k]) >= nv)
            return false;
    return true;
}

// Fan triangles of the faces (holes are not cut out), their face numbers and area-weighted
// vertex normals.
void triangulate(ShellCache& c, const LmStore::Float3& pts, const std::vector<int32_t>& fl) {
    const uint32_t nv = uint32_t(pts.count());
    c.tris.reserve(fl.size() * 3 / 4 + 3);
    c.triFace.reserve(fl.size() / 4 + 1);
    forEachFaceRecord(fl, [&](const int32_t* idx, uint32_t cnt, bool hole, uint32_t face) {
        if (hole || !indicesBelow(idx, cnt, nv))
            return;
        for (uint32_t j = 1; j + 1 < cnt; ++j) {
            c.tris.insert(c.tris.end(), {uint32_t(idx[0]), uint32_t(idx[j]), uint32_t(idx[j + 1])});
            c.triFace.push_back(face);
        }
    });
    c.normals.assign(size_t(nv) * 3, 0.0f);
    const float* p = pts.xyz.data();
    for (size_t t = 0; t < c.tris.size(); t += 3) {
        const uint32_t a = c.tris[t], b = c.tris[t + 1], d = c.tris[t + 2];
        const float* p0 = p + 3 * a;
        const float* p1 = p + 3 * b;
        const float* p2 = p + 3 * d;
        float ux = p1[0] - p0[0], uy = p1[1] - p0[1], uz = p1[2] - p0[2];
        float vx = p2[0] - p0[0], vy = p2[1] - p0[1], vz = p2[2] - p0[2];
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        for (uint32_t i : {a, b, d}) {
            c.normals[3 * i] += nx;
            c.normals[3 * i + 1] += ny;
            c.normals[3 * i + 2] += nz;
        }
    }
}

// The outline edges of every face and hole whose two ends are valid.
void outlineEdges(ShellCache& c, uint32_t nv, const std::vector<int32_t>& fl) {
    forEachFaceRecord(fl, [&](const int32_t* idx, uint32_t cnt, bool, uint32_t) {
        for (uint32_t j = 0; j < cnt; ++j) {
            uint32_t a = uint32_t(idx[j]), b = uint32_t(idx[(j + 1) % cnt]);
            if (a < nv && b < nv) {
                c.edges.push_back(a);
                c.edges.push_back(b);
            }
        }
    });
    c.hasEdges = true;
}

// The face outlines' edges once each, in the order and direction of their first place: per
// lower vertex, the higher ends met so far.
void outlineEdgesOnce(ShellCache& c, uint32_t nv, const std::vector<int32_t>& fl) {
    std::vector<uint32_t> start(size_t(nv) + 1, 0);
    auto each = [&](auto&& fn) {
        forEachFaceRecord(
            fl,
            [&](const int32_t* idx, uint32_t cnt, bool, uint32_t) {
                for (uint32_t j = 0; j < cnt; ++j) {
                    const uint32_t a = uint32_t(idx[j]), b = uint32_t(idx[(j + 1) % cnt]);
                    if (a < nv && b < nv)
                        fn(a, b);
                }
            });
    };
    each([&](uint32_t a, uint32_t b) { ++start[std::min(a, b) + 1]; });
    for (uint32_t v = 0; v < nv; ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> higher(start[nv]);
    c.edgesOnce.clear();
    each([&](uint32_t a, uint32_t b) {
        const uint32_t lo = std::min(a, b), hi = std::max(a, b);
        const uint32_t* first = higher.data() + start[lo];
        const uint32_t* last = higher.data() + fill[lo];
        if (std::find(first, last, hi) != last)
            return;
        higher[fill[lo]++] = hi;
        c.edgesOnce.push_back(a);
        c.edgesOnce.push_back(b);
    });
    c.edgesOnce.shrink_to_fit();
    c.hasEdgesOnce = true;
}

// Each edge of edgesOnce as the first side of the triangles that joins its two ends, if one
// does; the others are loose.
void sidesOfEdges(ShellCache& c, uint32_t nv) {
    const size_t edges = c.edgesOnce.size() / 2, tris = c.tris.size() / 3;
    // The edges by their lower end: their higher ends and their places in edgesOnce.
    std::vector<uint32_t> start(size_t(nv) + 1, 0);
    for (size_t e = 0; e < edges; ++e)
        ++start[std::min(c.edgesOnce[2 * e], c.edgesOnce[2 * e + 1]) + 1];
    for (uint32_t v = 0; v < nv; ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> higher(edges), which(edges);
    for (size_t e = 0; e < edges; ++e) {
        const uint32_t a = c.edgesOnce[2 * e], b = c.edgesOnce[2 * e + 1];
        const uint32_t at = fill[std::min(a, b)]++;
        higher[at] = std::max(a, b);
        which[at] = uint32_t(e);
    }
    std::vector<uint8_t> taken(edges, 0);
    c.ownedSides.assign(tris, 0);
    for (size_t t = 0; t < tris; ++t) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = c.tris[3 * t + k], b = c.tris[3 * t + (k + 1) % 3];
            const uint32_t lo = std::min(a, b), hi = std::max(a, b);
            for (uint32_t i = start[lo]; i < start[lo + 1]; ++i) {
                if (higher[i] != hi)
                    continue;
                if (!taken[which[i]]) {
                    taken[which[i]] = 1;
                    c.ownedSides[t] |= uint8_t(1u << k);
                }
                break;
            }
        }
    }
    c.looseEdges.clear();
    for (size_t e = 0; e < edges; ++e)
        if (!taken[e])
            c.looseEdges.insert(c.looseEdges.end(), {c.edgesOnce[2 * e], c.edgesOnce[2 * e + 1]});
    c.looseEdges.shrink_to_fit();
}

} // namespace

void basis(const V3& n, V3& u, V3& v) {
    V3 nn = n.unit();
    if (nn.len() == 0)
        nn = V3(0, 0, 1);
    V3 a = std::fabs(nn.x) < 0.9 ? V3(1, 0, 0) : V3(0, 1, 0);
    u = a.cross(nn).unit();
    v = nn.cross(u);
}

namespace {

// A right-handed frame: z along `up` (the world z when it is zero), x along `towards` made
// perpendicular to z (any perpendicular when they are parallel).
void frameOf(const V3& up, const V3& towards, V3& x, V3& y, V3& z) {
    z = up.unit().len() > 0 ? up.unit() : V3(0, 0, 1);
    x = (towards - z * towards.dot(z)).unit();
    if (x.len() == 0) {
        V3 dummy;
        basis(z, x, dummy);
    }
    y = z.cross(x);
}

} // namespace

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

void fanInto(Tess& t, uint32_t first, uint32_t n, uint32_t face) {
    for (uint32_t i = 1; i + 1 < n; ++i)
        t.tri(first, first + i, first + i + 1, face);
}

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

bool circleThrough(const V3& a, const V3& b, const V3& c, V3& centre, V3& u, V3& v, double& r,
                   double& sweep) {
    V3 ab = b - a, ac = c - a;
    V3 n = ab.cross(ac);
    double nn = n.dot(n);
    if (nn <= 1e-30)
        return false;
    V3 toC = (n.cross(ab) * ac.dot(ac) + ac.cross(n) * ab.dot(ab)) * (1.0 / (2 * nn));
    centre = a + toC;
    r = toC.len();
    u = (a - centre).unit();
    v = n.unit().cross(u);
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
    uint32_t nu = divisions > 0 ? uint32_t(std::clamp(divisions * 2, 8, 512)) : 40;
    uint32_t nv = nu / 2;
    uint32_t first = t.count();
    for (uint32_t i = 0; i <= nv; ++i) {
        double th = kPi * double(i) / nv;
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
    for (uint32_t j = 0; j < n; ++j) {
        t.edge(ringStart.back() + j, ringStart.back() + (j + 1) % n);
        t.isoline(ringStart.back() + j, ringStart.back() + (j + 1) % n);
    }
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

void boxInto(Tess& t, const V3& c, double l, double w, double h, const V3& baseNormal,
             const V3& lengthDir) {
    V3 x, y, z;
    frameOf(baseNormal, lengthDir, x, y, z);
    V3 corner[8];
    for (int i = 0; i < 8; ++i) {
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
    for (const KvGePoint3d& q : vertices)
        t.add(q);
    if (wantFaces) {
        t.tris.reserve(faces.size() * 3 / 4 + 3);
        t.triFace.reserve(faces.size() / 4 + 1);
    }
    forEachFaceRecord(faces, [&](const int32_t* idx, uint32_t cnt, bool hole, uint32_t face) {
        if (!indicesBelow(idx, cnt, nv))
            return;
        if (!hole && faceVisibility && face < faceVisibility->size() &&
            !(*faceVisibility)[face].isVisible())
            return;
        if (wantFaces && !hole)
            for (uint32_t k = 1; k + 1 < cnt; ++k)
                t.tri(uint32_t(idx[0]), uint32_t(idx[k]), uint32_t(idx[k + 1]), face);
        if (wantEdges)
            for (uint32_t k = 0; k < cnt; ++k)
                t.edge(uint32_t(idx[k]), uint32_t(idx[(k + 1) % cnt]));
    });
}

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
    if (!(start < end) || start < k0 || end > k1)
        start = k0, end = k1;
    const int samples = int(std::min<size_t>(2048, 16 * (n - degree) + 16));
    for (int s = 0; s <= samples; ++s) {
        double u = start + (end - start) * double(s) / samples;
        if (s == samples)
            u = std::nextafter(end, start);
        V3 acc;
        double den = 0;
        for (size_t i = 0; i < n; ++i) {
            double b = nurbsBasis(int(i), degree, u, knots) * (w.size() == n ? w[i] : 1.0);
            acc = acc + V3(cps[i]) * b;
            den += b;
        }
        if (den > 0)
            out.push_back(acc * (1.0 / den));
    }
    return out;
}

bool ShellCache::isClosed(const LmStore::Float3& pts) {
    std::lock_guard<std::mutex> lock(closedMutex);
    if (closed < 0)
        closed = LmClosure::closedSurface(pts.xyz.data(), pts.count(),
                                          LmClosure::trianglesSides(tris.data(), tris.size() / 3))
                     ? 1
                     : 0;
    return closed == 1;
}

namespace {

// Vertex clustering: one vertex per occupied grid cell, triangles between three cells.
std::unique_ptr<ShellLod> clusterShell(const LmStore::Float3& pts,
                                       const std::vector<uint32_t>& tris,
                                       const std::vector<uint32_t>& triFace,
                                       const std::vector<float>& normals, uint32_t grid) {
    const size_t nv = pts.count();
    const float* p = pts.xyz.data();
    float lo[3] = {p[0], p[1], p[2]}, hi[3] = {p[0], p[1], p[2]};
    for (size_t i = 0; i < nv; ++i) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[3 * i + k]);
            hi[k] = std::max(hi[k], p[3 * i + k]);
        }
    }
    const double span =
        std::max({double(hi[0]) - lo[0], double(hi[1]) - lo[1], double(hi[2]) - lo[2]});
    if (!(span > 0.0) || !std::isfinite(span))
        return nullptr;
    const double inv = grid / span;
    const uint32_t side = grid + 1;
    auto cellOf = [&](size_t i) {
        uint32_t c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = std::min(uint32_t((p[3 * i + k] - lo[k]) * inv), grid);
        return c[0] + side * (c[1] + side * c[2]);
    };
    constexpr uint32_t kNone = ~0u;
    std::vector<uint32_t> cluster(size_t(side) * side * side, kNone);
    std::vector<uint32_t> of(nv);
    std::vector<double> sum;
    std::vector<float> nsum;
    std::vector<uint32_t> count;
    for (size_t i = 0; i < nv; ++i) {
        uint32_t& id = cluster[cellOf(i)];
        if (id == kNone) {
            id = uint32_t(count.size());
            count.push_back(0);
            sum.insert(sum.end(), {0.0, 0.0, 0.0});
            nsum.insert(nsum.end(), {0.0f, 0.0f, 0.0f});
        }
        of[i] = id;
        ++count[id];
        for (int k = 0; k < 3; ++k) {
            sum[3 * size_t(id) + k] += p[3 * i + k];
            nsum[3 * size_t(id) + k] += normals[3 * i + k];
        }
    }
    auto lod = std::make_unique<ShellLod>();
    const size_t nc = count.size();
    lod->pos.resize(nc * 3);
    for (size_t c = 0; c < nc; ++c)
        for (int k = 0; k < 3; ++k)
            lod->pos[3 * c + k] = float(sum[3 * c + k] / count[c]);
    lod->normals = std::move(nsum);
    // Each surviving triangle once: its cells rotated so the smallest comes first (the winding
    // stays), sorted, repeats dropped.
    const bool packable = nc < (uint64_t(1) << 21);
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        uint32_t a = of[tris[t]], b = of[tris[t + 1]], c = of[tris[t + 2]];
        if (a == b || b == c || a == c)
            continue;
        while (a > b || a > c) {
            const uint32_t x = a;
            a = b, b = c, c = x;
        }
        if (!packable) {
            lod->tris.insert(lod->tris.end(), {a, b, c});
            lod->triFace.push_back(triFace[t / 3]);
            continue;
        }
        keys.emplace_back(uint64_t(a) << 42 | uint64_t(b) << 21 | c, triFace[t / 3]);
    }
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i].first == keys[i - 1].first)
            continue;
        const uint64_t k = keys[i].first;
        const uint32_t mask = (1u << 21) - 1;
        lod->tris.insert(lod->tris.end(),
                         {uint32_t(k >> 42), uint32_t(k >> 21) & mask, uint32_t(k) & mask});
        lod->triFace.push_back(keys[i].second);
    }
    return lod;
}

void lodEdges(ShellLod& lod) {
    std::vector<uint64_t> keys;
    keys.reserve(lod.tris.size());
    for (size_t t = 0; t + 2 < lod.tris.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const uint64_t a = lod.tris[t + k], b = lod.tris[t + (k + 1) % 3];
            keys.push_back(a < b ? (a << 32 | b) : (b << 32 | a));
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    lod.edges.reserve(keys.size() * 2);
    for (uint64_t k : keys)
        lod.edges.insert(lod.edges.end(), {uint32_t(k >> 32), uint32_t(k)});
    lod.hasEdges = true;
}

} // namespace

const ShellLod* ShellCache::simplified(const LmStore::Float3& pts, bool wantEdges) {
    std::lock_guard<std::mutex> lock(m_lodMutex);
    if (!m_lodTried) {
        m_lodTried = true;
        if (tris.size() / 3 >= kSimplifyFrom && normals.size() == pts.count() * 3)
            m_lod = clusterShell(pts, tris, triFace, normals, kSimplifyGrid);
    }
    if (m_lod && wantEdges && !m_lod->hasEdges)
        lodEdges(*m_lod);
    return m_lod.get();
}

const PrimTree& ShellCache::triangleTree(const LmStore::Float3& pts) {
    std::lock_guard<std::mutex> lock(m_treeMutex);
    if (!m_triTreeMade) {
        m_triTreeMade = true;
        m_triTree.build(pts.xyz.data(), uint32_t(pts.count()), tris.data(),
                        uint32_t(tris.size() / 3), 3);
    }
    return m_triTree;
}

const PrimTree& ShellCache::edgeTree(const LmStore::Float3& pts) {
    std::lock_guard<std::mutex> lock(m_treeMutex);
    if (!m_edgeTreeMade && hasEdges) {
        m_edgeTreeMade = true;
        m_edgeTree.build(pts.xyz.data(), uint32_t(pts.count()), edges.data(),
                         uint32_t(edges.size() / 2), 2);
    }
    return m_edgeTree;
}

std::shared_ptr<ShellCache> shellCache(uint64_t serial, const LmStore::Node* n,
                                       const LmStore::Float3& pts, const std::vector<int32_t>& fl,
                                       bool wantEdges, bool wantEdgesOnce) {
    static std::mutex s_mutex;
    static std::unordered_map<uint64_t, std::shared_ptr<ShellCache>> s_cache;
    // The sweep runs when the cache has doubled since the last one, so that a first frame of
    // many shells stays linear.
    static size_t s_sweepAt = 256;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto found = s_cache.find(serial);
    std::shared_ptr<ShellCache> slot = found != s_cache.end() ? found->second : nullptr;
    if (!slot || slot->node != n || slot->revision != n->revision) {
        if (s_cache.size() > s_sweepAt) {
            // Drop what belongs to removed or changed shells (this one's old entry too).
            for (auto it = s_cache.begin(); it != s_cache.end();) {
                const LmStore::Node* live = LmStore::findNode(it->first, LmStore::Kind::kGeometry);
                if (!it->second || live != it->second->node ||
                    (live && live->revision != it->second->revision))
                    it = s_cache.erase(it);
                else
                    ++it;
            }
            s_sweepAt = std::max<size_t>(256, 2 * s_cache.size());
        }
        slot = std::make_shared<ShellCache>();
        slot->node = n;
        slot->revision = n->revision;
        triangulate(*slot, pts, fl);
        s_cache[serial] = slot;
    }
    if (wantEdges && !slot->hasEdges)
        outlineEdges(*slot, uint32_t(pts.count()), fl);
    if (wantEdgesOnce && !slot->hasEdgesOnce) {
        outlineEdgesOnce(*slot, uint32_t(pts.count()), fl);
        sidesOfEdges(*slot, uint32_t(pts.count()));
    }
    return slot;
}

} // namespace LmGs
