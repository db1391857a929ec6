// The scene walk shared by drawing, picking and PDF export.
#include "LmGsScene.h"

#include "../LmStore.h"

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmModel.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

namespace LmGs {

namespace {

constexpr double kPi = std::numbers::pi;

// Geometry tessellated in doubles, before it is made relative to a base point.
struct Tess {
    std::vector<double> p; // xyz
    std::vector<uint32_t> tris;
    std::vector<uint32_t> triFace;
    std::vector<uint32_t> triColors;
    std::vector<uint32_t> vertexColors;
    std::vector<uint32_t> edges;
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
};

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

// Two unit vectors perpendicular to n (and to each other).
void basis(const V3& n, V3& u, V3& v) {
    V3 nn = n.unit();
    if (nn.len() == 0) {
        nn = V3(0, 0, 1);
    }
    V3 a = std::fabs(nn.x) < 0.9 ? V3(1, 0, 0) : V3(0, 1, 0);
    u = a.cross(nn).unit();
    v = nn.cross(u);
}

uint32_t segmentsFor(double angle, int32_t divisions) {
    if (divisions > 0) {
        return uint32_t(std::clamp(divisions, 3, 1024));
    }
    return uint32_t(std::clamp(int(std::ceil(std::fabs(angle) / (2 * kPi) * 72)), 4, 72));
}

void polylineInto(Tess& t, const std::vector<V3>& pts, bool closed) {
    if (pts.empty()) {
        return;
    }
    uint32_t first = t.count();
    for (const V3& q : pts) {
        t.add(q.x, q.y, q.z);
    }
    for (uint32_t i = 0; i + 1 < pts.size(); ++i) {
        t.edge(first + i, first + i + 1);
    }
    if (closed && pts.size() > 2) {
        t.edge(first + uint32_t(pts.size()) - 1, first);
    }
}

// Fan fill of a planar outline whose points were added at [first, first + n).
void fanInto(Tess& t, uint32_t first, uint32_t n, uint32_t face) {
    for (uint32_t i = 1; i + 1 < n; ++i) {
        t.tri(first, first + i, first + i + 1, face);
    }
}

std::vector<V3> arcPoints(const V3& c, const V3& u, const V3& v, double a0, double a1,
                          int32_t divisions = 0) {
    uint32_t n = segmentsFor(a1 - a0, divisions);
    std::vector<V3> pts;
    pts.reserve(n + 1);
    for (uint32_t i = 0; i <= n; ++i) {
        double a = a0 + (a1 - a0) * double(i) / n;
        pts.push_back(c + u * std::cos(a) + v * std::sin(a));
    }
    return pts;
}

// The circle through three points: centre, in-plane axes (u towards start) and the angle from
// start through middle to end. False when the points are collinear.
bool circleThrough(const V3& a, const V3& b, const V3& c, V3& centre, V3& u, V3& v, double& r,
                   double& sweep) {
    V3 ab = b - a, ac = c - a;
    V3 n = ab.cross(ac);
    double nn = n.dot(n);
    if (nn <= 1e-30) {
        return false;
    }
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
    V3 z = axis.unit().len() > 0 ? axis.unit() : V3(0, 0, 1);
    V3 x = (meridian - z * meridian.dot(z)).unit();
    if (x.len() == 0) {
        V3 dummy;
        basis(z, x, dummy);
    }
    V3 y = z.cross(x);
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
            if (i != 0) {
                t.tri(a, cc, b, face);
            }
            if (i + 1 != nv) {
                t.tri(b, cc, d, face);
            }
            if (i != 0) {
                t.edge(a, b);
            }
            t.edge(a, cc);
        }
    }
    t.closed = true;
}

void revolutionInto(Tess& t, const std::vector<V3>& pts, const std::vector<double>& radii,
                    int32_t caps, int32_t divisions) {
    if (pts.size() < 2) {
        return;
    }
    uint32_t n = divisions > 0 ? uint32_t(std::clamp(divisions, 3, 512)) : 32;
    V3 axis0 = (pts[1] - pts[0]).unit();
    V3 u, v;
    basis(axis0, u, v);
    std::vector<uint32_t> ringStart;
    for (size_t k = 0; k < pts.size(); ++k) {
        double r = radii.empty() ? 1.0 : radii[std::min(k, radii.size() - 1)];
        V3 dir = k + 1 < pts.size() ? (pts[k + 1] - pts[k]).unit() : (pts[k] - pts[k - 1]).unit();
        // Keep the ring frame turning smoothly along the axis.
        V3 uu = (u - dir * u.dot(dir)).unit();
        if (uu.len() == 0) {
            basis(dir, uu, v);
        }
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
        }
    }
    for (uint32_t j = 0; j < n; ++j) {
        t.edge(ringStart.back() + j, ringStart.back() + (j + 1) % n);
    }
    auto cap = [&](size_t k, bool reverse) {
        uint32_t centre = t.add(pts[k].x, pts[k].y, pts[k].z);
        for (uint32_t j = 0; j < n; ++j) {
            uint32_t a = ringStart[k] + j, b = ringStart[k] + (j + 1) % n;
            if (reverse) {
                t.tri(centre, b, a, face);
            } else {
                t.tri(centre, a, b, face);
            }
        }
        ++face;
    };
    if (caps & 1) {
        cap(0, true);
    }
    if (caps & 2) {
        cap(pts.size() - 1, false);
    }
    t.closed = caps == 3;
}

void boxInto(Tess& t, const V3& c, double l, double w, double h, const V3& baseNormal,
             const V3& lengthDir) {
    V3 z = baseNormal.unit().len() > 0 ? baseNormal.unit() : V3(0, 0, 1);
    V3 x = (lengthDir - z * lengthDir.dot(z)).unit();
    if (x.len() == 0) {
        V3 dummy;
        basis(z, x, dummy);
    }
    V3 y = z.cross(x);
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
    for (const auto& r : rise) {
        t.edge(r[0], r[1]);
    }
    t.closed = true;
}

// Shell and coloured-shape face lists: n, i0 .. in-1, ...; a negative n is a hole of the face
// before (its outline is drawn, its area is not cut out of the fan).
void faceListInto(Tess& t, const std::vector<KvGePoint3d>& vertices,
                  const std::vector<int32_t>& faces, bool wantFaces, bool wantEdges,
                  const std::vector<KvLmVisibilityDef>* faceVisibility) {
    const uint32_t nv = uint32_t(vertices.size());
    t.p.reserve(size_t(nv) * 3);
    for (const KvGePoint3d& q : vertices) {
        t.add(q);
    }
    if (wantFaces) {
        t.tris.reserve(faces.size() * 3 / 4 + 3);
        t.triFace.reserve(faces.size() / 4 + 1);
    }
    uint32_t face = 0;
    size_t i = 0;
    while (i < faces.size()) {
        int32_t n = faces[i++];
        bool hole = n < 0;
        uint32_t cnt = uint32_t(hole ? -int64_t(n) : n);
        if (cnt == 0 || i + cnt > faces.size()) {
            break;
        }
        const int32_t* idx = &faces[i];
        i += cnt;
        bool ok = true;
        for (uint32_t k = 0; k < cnt; ++k) {
            ok = ok && idx[k] >= 0 && uint32_t(idx[k]) < nv;
        }
        uint32_t thisFace = hole ? (face ? face - 1 : 0) : face++;
        if (!ok) {
            continue;
        }
        if (!hole && faceVisibility && thisFace < faceVisibility->size() &&
            !(*faceVisibility)[thisFace].isVisible()) {
            continue;
        }
        if (wantFaces && !hole) {
            for (uint32_t k = 1; k + 1 < cnt; ++k) {
                t.tri(uint32_t(idx[0]), uint32_t(idx[k]), uint32_t(idx[k + 1]), thisFace);
            }
        }
        if (wantEdges) {
            for (uint32_t k = 0; k < cnt; ++k) {
                t.edge(uint32_t(idx[k]), uint32_t(idx[(k + 1) % cnt]));
            }
        }
    }
}

double nurbsBasis(int i, int p, double u, const std::vector<double>& k) {
    if (p == 0) {
        return (k[i] <= u && u < k[i + 1]) ? 1.0 : 0.0;
    }
    double a = 0, b = 0;
    double d1 = k[i + p] - k[i], d2 = k[i + p + 1] - k[i + 1];
    if (d1 > 0) {
        a = (u - k[i]) / d1 * nurbsBasis(i, p - 1, u, k);
    }
    if (d2 > 0) {
        b = (k[i + p + 1] - u) / d2 * nurbsBasis(i + 1, p - 1, u, k);
    }
    return a + b;
}

std::vector<V3> nurbsPoints(int degree, const std::vector<KvGePoint3d>& cps,
                            const std::vector<double>& w, const std::vector<double>& knots,
                            double start, double end) {
    std::vector<V3> out;
    const size_t n = cps.size();
    if (degree < 1 || degree > 16 || n < size_t(degree) + 1 || knots.size() != n + degree + 1) {
        for (const auto& c : cps) {
            out.push_back(V3(c));
        }
        return out;
    }
    double k0 = knots[degree], k1 = knots[n];
    if (!(start < end) || start < k0 || end > k1) {
        start = k0, end = k1;
    }
    const int samples = int(std::min<size_t>(2048, 16 * (n - degree) + 16));
    for (int s = 0; s <= samples; ++s) {
        double u = start + (end - start) * double(s) / samples;
        if (s == samples) {
            u = std::nextafter(end, start);
        }
        V3 acc;
        double den = 0;
        for (size_t i = 0; i < n; ++i) {
            double b = nurbsBasis(int(i), degree, u, knots) * (w.size() == n ? w[i] : 1.0);
            acc = acc + V3(cps[i]) * b;
            den += b;
        }
        if (den > 0) {
            out.push_back(acc * (1.0 / den));
        }
    }
    return out;
}

// Triangles, vertex normals and edges of big shells, kept between frames while the shell is
// unchanged (its node's serial, address and revision).
struct ShellCache {
    const void* node = nullptr;
    uint64_t revision = 0;
    std::vector<uint32_t> tris, triFace, edges;
    std::vector<float> normals;
    bool hasEdges = false;
    int closed = -1; // -1 not yet known
    std::mutex closedMutex;

    // Closed: every edge of the triangles is shared by exactly two of them.
    bool isClosed() {
        std::lock_guard<std::mutex> lock(closedMutex);
        if (closed < 0) {
            std::vector<uint64_t> keys;
            keys.reserve(tris.size());
            for (size_t t = 0; t + 2 < tris.size(); t += 3) {
                for (int k = 0; k < 3; ++k) {
                    uint64_t a = tris[t + k], b = tris[t + (k + 1) % 3];
                    keys.push_back(a < b ? (a << 32 | b) : (b << 32 | a));
                }
            }
            std::sort(keys.begin(), keys.end());
            bool ok = !keys.empty();
            for (size_t i = 0; ok && i < keys.size();) {
                size_t j = i;
                while (j < keys.size() && keys[j] == keys[i]) {
                    ++j;
                }
                ok = j - i == 2;
                i = j;
            }
            closed = ok ? 1 : 0;
        }
        return closed == 1;
    }
};

std::shared_ptr<ShellCache> shellCache(uint64_t serial, const LmStore::Node* n,
                                       const LmStore::Float3& pts, const std::vector<int32_t>& fl,
                                       bool wantEdges) {
    static std::mutex s_mutex;
    static std::map<uint64_t, std::shared_ptr<ShellCache>> s_cache;
    std::lock_guard<std::mutex> lock(s_mutex);
    std::shared_ptr<ShellCache>& slot = s_cache[serial];
    if (!slot || slot->node != n || slot->revision != n->revision) {
        if (s_cache.size() > 256) {
            // Drop what belongs to removed or changed shells.
            for (auto it = s_cache.begin(); it != s_cache.end();) {
                const LmStore::Node* live = LmStore::findNode(it->first, LmStore::Kind::kGeometry);
                if (it->second && (live != it->second->node ||
                                   (live && live->revision != it->second->revision))) {
                    it = s_cache.erase(it);
                } else {
                    ++it;
                }
            }
        }
        auto c = std::make_shared<ShellCache>();
        c->node = n;
        c->revision = n->revision;
        const uint32_t nv = uint32_t(pts.count());
        c->tris.reserve(fl.size() * 3 / 4 + 3);
        c->triFace.reserve(fl.size() / 4 + 1);
        uint32_t face = 0;
        for (size_t i = 0; i < fl.size();) {
            int32_t cnt = fl[i++];
            bool hole = cnt < 0;
            size_t k = size_t(hole ? -int64_t(cnt) : cnt);
            if (k == 0 || i + k > fl.size()) {
                break;
            }
            const int32_t* idx = &fl[i];
            i += k;
            uint32_t thisFace = hole ? (face ? face - 1 : 0) : face++;
            if (hole) {
                continue;
            }
            bool ok = true;
            for (size_t j = 0; j < k; ++j) {
                ok = ok && idx[j] >= 0 && uint32_t(idx[j]) < nv;
            }
            if (!ok) {
                continue;
            }
            for (size_t j = 1; j + 1 < k; ++j) {
                c->tris.insert(c->tris.end(),
                               {uint32_t(idx[0]), uint32_t(idx[j]), uint32_t(idx[j + 1])});
                c->triFace.push_back(thisFace);
            }
        }
        // Area-weighted vertex normals.
        c->normals.assign(size_t(nv) * 3, 0.0f);
        const float* p = pts.xyz.data();
        for (size_t t = 0; t < c->tris.size(); t += 3) {
            const uint32_t a = c->tris[t], b = c->tris[t + 1], d = c->tris[t + 2];
            const float* p0 = p + 3 * a;
            const float* p1 = p + 3 * b;
            const float* p2 = p + 3 * d;
            float ux = p1[0] - p0[0], uy = p1[1] - p0[1], uz = p1[2] - p0[2];
            float vx = p2[0] - p0[0], vy = p2[1] - p0[1], vz = p2[2] - p0[2];
            float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            for (uint32_t i : {a, b, d}) {
                c->normals[3 * i] += nx;
                c->normals[3 * i + 1] += ny;
                c->normals[3 * i + 2] += nz;
            }
        }
        slot = c;
    }
    if (wantEdges && !slot->hasEdges) {
        const uint32_t nv = uint32_t(pts.count());
        for (size_t i = 0; i < fl.size();) {
            int32_t cnt = fl[i++];
            size_t k = size_t(cnt < 0 ? -int64_t(cnt) : cnt);
            if (k == 0 || i + k > fl.size()) {
                break;
            }
            const int32_t* idx = &fl[i];
            i += k;
            for (size_t j = 0; j < k; ++j) {
                uint32_t a = uint32_t(idx[j]), b = uint32_t(idx[(j + 1) % k]);
                if (a < nv && b < nv) {
                    slot->edges.push_back(a);
                    slot->edges.push_back(b);
                }
            }
        }
        slot->hasEdges = true;
    }
    return slot;
}

uint32_t aciColor(int32_t index, uint32_t fallback) {
    static const uint32_t kTable[10] = {0,           0xFF0000FFu, 0xFF00FFFFu, 0xFF00FF00u,
                                        0xFFFFFF00u, 0xFFFF0000u, 0xFFFF00FFu, 0,
                                        0xFF808080u, 0xFFC0C0C0u};
    if (index >= 1 && index <= 9 && kTable[index]) {
        return kTable[index];
    }
    return index == 7 ? fallback : 0xFF808080u;
}

// The state inherited down the walk: colours and attributes of the enclosing entities.
struct Frame {
    Mat matrix;
    uint32_t byBlockColor;
    float opacity = 1.0f;
    float lineWidth = 1.0f;
    bool sectionable = true;
    KvLmModelId model;
    KvLmSelectabilityDef selectability;
    std::vector<KvLmEntityId> entities;
    std::vector<KvLmGeometryDataId> geometries;
};

class Walker {
public:
    Walker(Walk& w, Sink& s)
        : m_walk(w)
        , m_sink(s) {}

    void run() {
        KvLmGsViewPtr& view = m_walk.view;
        for (int32_t i = 0; i < view->numModels(); ++i) {
            KvLmModelId mid = view->modelAt(i);
            if (!m_walk.onlyModel.isNull() && mid != m_walk.onlyModel) {
                continue;
            }
            KvLmModelPtr model = mid.openObject();
            if (model.isNull()) {
                continue;
            }
            Frame f;
            f.matrix = Mat::from(model->getModelingMatrix());
            f.byBlockColor = m_walk.defaultColor;
            f.sectionable = model->getSectionable();
            f.model = mid;
            f.selectability = model->getSelectability();
            KvLmEntityIterator it = model->getEntitiesIterator();
            for (; !it.done(); it.step()) {
                KvLmEntityId eid = it.current();
                if (!model->isEntityShown(eid)) {
                    continue;
                }
                entity(eid, f);
            }
        }
    }

private:
    bool layerShown(const KvLmLayerDef& def, KvLmLayerPtr* out = nullptr) {
        KvLmLayerId lid = def.getLayer();
        if (lid.isNull()) {
            return true;
        }
        if (m_walk.view->isLayerHidden(lid)) {
            return false;
        }
        KvLmLayerPtr layer = lid.openObject();
        if (layer.isNull()) {
            return true;
        }
        if (out) {
            *out = layer;
        }
        return layer->isVisible();
    }

    // An RGB colour, or false for a default colour (the caller's fallback applies).
    bool resolve(const KvLmColorDef& c, const KvLmLayerDef& layerDef, uint32_t byBlock,
                 uint32_t& out) {
        uint8_t r, g, b;
        if (c.getColor(r, g, b)) {
            out = 0xFF000000u | r | uint32_t(g) << 8 | uint32_t(b) << 16;
            return true;
        }
        if (c.getType() == KvLmColorDef::kIndexed) {
            out = aciColor(c.getIndex(), m_walk.defaultColor);
            return true;
        }
        if (c.isInheritedByBlock()) {
            out = byBlock;
            return true;
        }
        if (c.isInheritedByLayer()) {
            KvLmLayerPtr layer = layerDef.getLayer().openObject();
            if (!layer.isNull() && layer->getColor().getColor(r, g, b)) {
                out = 0xFF000000u | r | uint32_t(g) << 8 | uint32_t(b) << 16;
                return true;
            }
        }
        return false;
    }

    static float widthOf(const KvLmLineWeightDef& lw, float fallback) {
        if (lw.getType() == KvLmLineWeightDef::kDefault || lw.getValue() == 0) {
            return fallback;
        }
        double v = lw.getValue();
        // Small values are pixels; larger ones hundredths of a millimetre at 96 dpi.
        return float(v <= 10 ? v : std::max(1.0, std::round(v * 96.0 / 2540.0)));
    }

    bool tiedHere(const KvLmEntityPtr& e) {
        std::vector<KvLmGsViewId> views = e->getViews();
        return views.empty() || std::find(views.begin(), views.end(), m_walk.viewId) != views.end();
    }

    void entity(const KvLmEntityId& eid, const Frame& parent) {
        int32_t type = eid.getType();
        if (type != KvLmEntityId::kEntity && type != KvLmEntityId::kInsert) {
            return; // lights and cameras draw nothing
        }
        KvLmEntityPtr e = eid.openObject();
        if (e.isNull() || !e->getVisibility().isVisible() || !tiedHere(e)) {
            return;
        }
        if (e->getTargetDisplayMode() == 2 && !rendering()) {
            return;
        }
        KvLmLayerDef layer = e->getLayer();
        if (!layerShown(layer)) {
            return;
        }
        Frame f = parent;
        f.entities.push_back(eid);
        f.geometries.clear();
        f.matrix = parent.matrix * Mat::from(e->getModelingMatrix());
        uint32_t c;
        if (resolve(e->getColor(), layer, parent.byBlockColor, c)) {
            f.byBlockColor = c;
        }
        f.sectionable = parent.sectionable && e->getSectionable();
        KvLmTransparencyDef tr = e->getTransparency();
        if (tr.getType() != KvLmTransparencyDef::kDefault) {
            f.opacity = parent.opacity * float(1.0 - std::clamp(tr.getValue(), 0.0, 1.0));
        }
        f.lineWidth = widthOf(e->getLineWeight(), parent.lineWidth);
        if (type == KvLmEntityId::kInsert) {
            KvLmInsertPtr ins = eid.openObjectAsInsert();
            if (ins.isNull() || f.entities.size() > 32) {
                return;
            }
            Frame inner = f;
            inner.matrix = f.matrix * Mat::from(ins->getBlockTransform());
            KvLmEntityIterator it = ins->getSubEntitiesIterator();
            for (; !it.done(); it.step()) {
                entity(it.current(), inner);
            }
            // An insert may also carry geometry of its own.
        }
        geometries(e, f, layer);
    }

    void geometries(const KvLmEntityPtr& e, const Frame& f, const KvLmLayerDef& entityLayer) {
        KvLmGeometryIterator it = e->getGeometriesIterator();
        for (; !it.done(); it.step()) {
            geometry(it.current(), e, f, entityLayer);
        }
    }

    bool rendering() const { return m_sink.needsFaces(); }

    void matchHighlight(const Frame& f, const KvLmGeometryDataId& gid, Attr& a) {
        for (const HighlightRecord& h : m_walk.highlights) {
            if (f.entities.empty() || h.entity != f.entities.front()) {
                continue;
            }
            const KvLmSubItemPath& p = h.path;
            const auto& pe = p.entities();
            if (pe.size() > f.entities.size() ||
                !std::equal(pe.begin(), pe.end(), f.entities.begin())) {
                continue;
            }
            if (!p.geometries().empty()) {
                if (pe.size() != f.entities.size() && !pe.empty()) {
                    continue;
                }
                std::vector<KvLmGeometryDataId> chain = f.geometries;
                chain.push_back(gid);
                const auto& pg = p.geometries();
                if (pg.size() > chain.size() || !std::equal(pg.begin(), pg.end(), chain.begin())) {
                    continue;
                }
                if (!p.subGeometry().isNull() && pg.size() == chain.size()) {
                    if (!a.highlighted) {
                        a.highlightKind = p.subGeometry().getKind();
                        a.highlightIndices.insert(a.highlightIndices.end(),
                                                  p.subGeometry().getIndices().begin(),
                                                  p.subGeometry().getIndices().end());
                    }
                    continue;
                }
            }
            a.highlighted = true;
            a.highlightKind = 0;
            a.highlightIndices.clear();
            return;
        }
    }

    uint32_t pickIndexFor(const Frame& f, const KvLmGeometryDataId& gid, int32_t kind) {
        if (!m_walk.picks) {
            return 0;
        }
        PickRecord r;
        r.model = f.model;
        r.entities = f.entities;
        r.geometries = f.geometries;
        r.geometries.push_back(gid);
        r.geometryKind = kind;
        r.selectability = f.selectability;
        if (kind == KvLmGeometryType::kShell) {
            if (KvLmShellDataPtr sh = gid.openAsShell(); !sh.isNull()) {
                r.facesSelectable = sh->getFacesSelectable();
                r.edgesSelectable = sh->getEdgesSelectable();
            }
        } else if (kind == KvLmGeometryType::kMesh) {
            if (KvLmMeshDataPtr me = gid.openAsMesh(); !me.isNull()) {
                r.facesSelectable = me->getFacesSelectable();
                r.edgesSelectable = me->getEdgesSelectable();
            }
        }
        m_walk.picks->push_back(std::move(r));
        return uint32_t(m_walk.picks->size());
    }

    void geometry(const KvLmGeometryDataId& gid, const KvLmEntityPtr& e, const Frame& f,
                  const KvLmLayerDef& entityLayer);

    void emit(const Attr& a, const Mat& m, Tess& t, bool asLines);

    bool fastShell(const KvLmGeometryDataId& gid, const KvLmShellDataPtr& d, const Attr& a,
                   const Mat& m, bool faces, bool edges) {
        if (d->hasFaceColors() || d->hasVertexColors() || d->hasFaceVisibilities() ||
            d->hasVertexNormals() || d->getShowOnlyVertices()) {
            return false;
        }
        bool showVertices = false;
        int32_t size = 0;
        d->getShowVertices(showVertices, size);
        if (showVertices) {
            return false;
        }
        const LmStore::Node* n = LmStore::findNode(gid.serial(), LmStore::Kind::kGeometry);
        const LmStore::Float3* f = n ? n->get<LmStore::Float3>(LmStore::kPoints) : nullptr;
        const std::vector<int32_t>* fl =
            n ? n->get<std::vector<int32_t>>(LmStore::kFaces) : nullptr;
        if (!f || !fl || f->count() == 0 || f->count() > 0x3FFFFFFFu) {
            return false;
        }
        std::shared_ptr<ShellCache> c = shellCache(gid.serial(), n, *f, *fl, edges);
        MeshView v;
        v.pos = f->xyz.data();
        v.vertexCount = uint32_t(f->count());
        if (faces) {
            v.tris = c->tris.data();
            v.triangleCount = uint32_t(c->tris.size() / 3);
            v.triFace = c->triFace.data();
            v.normals = c->normals.data();
            v.closedSolid = m_sink.needsClosedness() && c->isClosed();
        }
        if (edges) {
            v.edges = c->edges.data();
            v.edgeCount = uint32_t(c->edges.size() / 2);
        }
        Attr lit = a;
        lit.lit = !d->getDisableLighting();
        const Mat mm = m * Mat::translation(f->base[0], f->base[1], f->base[2]);
        if (!faces) {
            if (v.edgeCount) {
                m_sink.lines(lit, mm, v.pos, v.vertexCount, v.edges, v.edgeCount);
            }
            return true;
        }
        m_sink.mesh(lit, mm, v);
        return true;
    }

    Walk& m_walk;
    Sink& m_sink;
};

int32_t partOf(int32_t kind) {
    switch (kind) {
    case KvLmGeometryType::kText:
        return KvLm::kText;
    case KvLmGeometryType::kPointCloud:
    case KvLmGeometryType::kRcsPointCloud:
        return KvLm::kVertices;
    case KvLmGeometryType::kShell:
    case KvLmGeometryType::kMesh:
    case KvLmGeometryType::kSphere:
    case KvLmGeometryType::kCylinder:
    case KvLmGeometryType::kBox:
    case KvLmGeometryType::kColoredShape:
        return KvLm::kFaces;
    default:
        return KvLm::kPolylines;
    }
}

// Makes the tessellation relative to its first point and hands it over.
void Walker::emit(const Attr& a, const Mat& m, Tess& t, bool asLines) {
    const uint32_t n = t.count();
    if (n == 0) {
        return;
    }
    double base[3] = {t.p[0], t.p[1], t.p[2]};
    std::vector<float> pos(size_t(n) * 3);
    for (uint32_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            double v = t.p[3 * i + k];
            pos[3 * i + k] = float(std::isfinite(v) ? v - base[k] : 0.0);
        }
    }
    Mat mm = m * Mat::translation(base[0], base[1], base[2]);
    if (asLines || t.tris.empty()) {
        if (!t.edges.empty()) {
            m_sink.lines(a, mm, pos.data(), n, t.edges.data(), uint32_t(t.edges.size() / 2));
        }
        return;
    }
    MeshView v;
    v.pos = pos.data();
    v.vertexCount = n;
    v.tris = t.tris.data();
    v.triangleCount = uint32_t(t.tris.size() / 3);
    v.triFace = t.triFace.size() == v.triangleCount ? t.triFace.data() : nullptr;
    v.triColors = t.triColors.size() == v.triangleCount ? t.triColors.data() : nullptr;
    v.vertexColors = t.vertexColors.size() == n ? t.vertexColors.data() : nullptr;
    v.edges = t.edges.empty() ? nullptr : t.edges.data();
    v.edgeCount = uint32_t(t.edges.size() / 2);
    v.closedSolid = t.closed;
    Attr lit = a;
    lit.lit = a.lit && t.lit;
    m_sink.mesh(lit, mm, v);
}

void Walker::geometry(const KvLmGeometryDataId& gid, const KvLmEntityPtr& e, const Frame& f,
                      const KvLmLayerDef& entityLayer) {
    const int32_t kind = gid.getType();
    KvLmGeometryDataPtr g = gid.openObject(nullptr);
    if (g.isNull() || !g->getVisibility().isVisible()) {
        return;
    }
    KvLmLayerDef gl = g->getLayer();
    if (gl.getType() != KvLmLayerDef::kDefault && !layerShown(gl)) {
        return;
    }
    const KvLmLayerDef& layer = gl.getType() != KvLmLayerDef::kDefault ? gl : entityLayer;

    if (kind == KvLmGeometryType::kSubEntity) {
        KvLmEntityPtr sub = gid.openAsSubEntity();
        if (sub.isNull() || f.geometries.size() > 32) {
            return;
        }
        Frame inner = f;
        inner.geometries.push_back(gid);
        inner.matrix =
            f.matrix * Mat::from(g->getModelingMatrix()) * Mat::from(sub->getModelingMatrix());
        uint32_t c;
        if (resolve(sub->getColor(), layer, f.byBlockColor, c)) {
            inner.byBlockColor = c;
        }
        KvLmTransparencyDef tr = sub->getTransparency();
        if (tr.getType() != KvLmTransparencyDef::kDefault) {
            inner.opacity = f.opacity * float(1.0 - std::clamp(tr.getValue(), 0.0, 1.0));
        }
        inner.lineWidth = widthOf(sub->getLineWeight(), f.lineWidth);
        if (!sub->getVisibility().isVisible()) {
            return;
        }
        geometries(sub, inner, layer);
        return;
    }
    if (kind == KvLmGeometryType::kSubInsert) {
        KvLmInsertDataPtr ins = gid.openAsInsert();
        KvLmBlockPtr block = ins.isNull() ? KvLmBlockPtr() : ins->getBlock().openObject();
        if (block.isNull() || f.geometries.size() > 32) {
            return;
        }
        Frame inner = f;
        inner.geometries.push_back(gid);
        inner.matrix = f.matrix * Mat::from(g->getModelingMatrix());
        KvLmEntityIterator it = block->getEntitiesIterator();
        for (; !it.done(); it.step()) {
            entity(it.current(), inner);
        }
        return;
    }

    Attr a;
    a.geometryKind = kind;
    const int32_t part = partOf(kind);
    uint32_t c = f.byBlockColor;
    if (!resolve(g->getColor(), layer, f.byBlockColor, c)) {
        if (!resolve(e->getColor(part), layer, f.byBlockColor, c)) {
            c = f.byBlockColor;
        }
    }
    a.color = c;
    a.opacity = f.opacity;
    KvLmTransparencyDef tr = g->getTransparency();
    if (tr.getType() != KvLmTransparencyDef::kDefault) {
        a.opacity *= float(1.0 - std::clamp(tr.getValue(), 0.0, 1.0));
    }
    // Face opacity of the entity's visual style (option 4), else of the view's.
    if (partOf(kind) == KvLm::kFaces) {
        KvLmVisualStylePtr vs = e->getVisualStyle().openObject();
        if (vs.isNull() || !vs->hasOption(4)) {
            vs = m_walk.view->getVisualStyle().openObject();
        }
        if (!vs.isNull() && vs->hasOption(4)) {
            double o = vs->getOption(4);
            if (std::isfinite(o) && o >= 0.0 && o < 1.0) {
                a.opacity *= float(o);
            }
        }
    }
    if (a.opacity <= 0.0f) {
        return;
    }
    if (!m_sink.wants(a.opacity < 1.0f)) {
        return;
    }
    a.lineWidth = widthOf(g->getLineWeight(), f.lineWidth);
    a.sectionable = f.sectionable;
    matchHighlight(f, gid, a);
    a.pickIndex = pickIndexFor(f, gid, kind);
    const Mat m = f.matrix * Mat::from(g->getModelingMatrix());
    const bool faces = m_sink.needsFaces();
    const bool edges = m_sink.needsEdges() || !faces;

    Tess t;
    switch (kind) {
    case KvLmGeometryType::kPolyline: {
        KvLmPolylineDataPtr d = gid.openAsPolyline();
        if (d.isNull()) {
            return;
        }
        std::vector<V3> pts;
        for (const auto& q : d->getPoints()) {
            pts.push_back(V3(q));
        }
        if (pts.size() == 1) {
            float p[3] = {0, 0, 0};
            Mat mm = m * Mat::translation(pts[0].x, pts[0].y, pts[0].z);
            m_sink.points(a, mm, p, 1, nullptr, std::max(a.lineWidth, 3.0f));
            return;
        }
        polylineInto(t, pts, false);
        emit(a, m, t, true);
        return;
    }
    case KvLmGeometryType::kPolygon: {
        KvLmPolygonDataPtr d = gid.openAsPolygon();
        if (d.isNull()) {
            return;
        }
        std::vector<V3> pts;
        for (const auto& q : d->getPoints()) {
            pts.push_back(V3(q));
        }
        polylineInto(t, pts, true);
        if (g->getFilled() && pts.size() >= 3) {
            fanInto(t, 0, uint32_t(pts.size()), 0);
            t.lit = false;
            emit(a, m, t, false);
        } else {
            emit(a, m, t, true);
        }
        return;
    }
    case KvLmGeometryType::kCircle: {
        KvLmCircleDataPtr d = gid.openAsCircle();
        if (d.isNull()) {
            return;
        }
        V3 u, v;
        basis(V3(d->getNormal()), u, v);
        double r = d->getRadius();
        V3 c0(d->getCenter());
        std::vector<V3> pts = arcPoints(c0, u * r, v * r, 0, 2 * kPi);
        pts.pop_back();
        polylineInto(t, pts, true);
        if (g->getFilled()) {
            uint32_t centre = t.add(c0.x, c0.y, c0.z);
            for (uint32_t i = 0; i < pts.size(); ++i) {
                t.tri(centre, i, uint32_t((i + 1) % pts.size()), 0);
            }
            t.lit = false;
            emit(a, m, t, false);
        } else {
            emit(a, m, t, true);
        }
        return;
    }
    case KvLmGeometryType::kCircleWedge:
    case KvLmGeometryType::kCircularArc: {
        KvLmCircleArcDataPtr d = kind == KvLmGeometryType::kCircularArc
                                     ? gid.openAsCircleArc()
                                     : KvLmCircleArcDataPtr(gid.openAsCircleWedge());
        if (d.isNull()) {
            return;
        }
        V3 c0, u, v;
        double r, sweep;
        V3 s(d->getStart()), mid(d->getMiddle()), en(d->getEnd());
        if (!circleThrough(s, mid, en, c0, u, v, r, sweep)) {
            polylineInto(t, {s, mid, en}, false);
            emit(a, m, t, true);
            return;
        }
        std::vector<V3> pts = arcPoints(c0, u * r, v * r, 0, sweep);
        if (kind == KvLmGeometryType::kCircleWedge) {
            pts.push_back(c0);
            polylineInto(t, pts, true);
            if (g->getFilled()) {
                const uint32_t centre = uint32_t(pts.size() - 1);
                for (uint32_t i = 0; i + 1 < centre; ++i) {
                    t.tri(centre, i, i + 1, 0);
                }
                t.lit = false;
                emit(a, m, t, false);
                return;
            }
        } else {
            polylineInto(t, pts, false);
        }
        emit(a, m, t, true);
        return;
    }
    case KvLmGeometryType::kEllipse:
    case KvLmGeometryType::kEllipticArc: {
        KvLmEllipseDataPtr d = kind == KvLmGeometryType::kEllipse
                                   ? gid.openAsEllipse()
                                   : KvLmEllipseDataPtr(gid.openAsEllipticArc());
        if (d.isNull()) {
            return;
        }
        V3 c0(d->getCenter());
        V3 u = V3(d->getMajorPoint()) - c0, v = V3(d->getMinorPoint()) - c0;
        double a0 = 0, a1 = 2 * kPi;
        if (kind == KvLmGeometryType::kEllipticArc) {
            KvLmEllipticArcDataPtr arc = gid.openAsEllipticArc();
            a0 = arc->getStartParam();
            a1 = arc->getEndParam();
            if (a1 < a0) {
                a1 += 2 * kPi;
            }
        }
        std::vector<V3> pts = arcPoints(c0, u, v, a0, a1);
        bool closed = kind == KvLmGeometryType::kEllipse;
        if (closed) {
            pts.pop_back();
        }
        polylineInto(t, pts, closed);
        if (closed && g->getFilled()) {
            uint32_t centre = t.add(c0.x, c0.y, c0.z);
            for (uint32_t i = 0; i < pts.size(); ++i) {
                t.tri(centre, i, uint32_t((i + 1) % pts.size()), 0);
            }
            t.lit = false;
            emit(a, m, t, false);
            return;
        }
        emit(a, m, t, true);
        return;
    }
    case KvLmGeometryType::kText: {
        KvLmTextDataPtr d = gid.openAsText();
        if (d.isNull()) {
            return;
        }
        TextRun run;
        const KvString s = d->getString();
        run.text.assign(s.c_str(), s.length());
        V3 n(d->getNormal());
        V3 u, v;
        if (n.len() == 0) {
            n = V3(0, 0, 1);
        }
        n = n.unit();
        // The baseline follows the world x axis projected into the text plane.
        u = (V3(1, 0, 0) - n * n.x).unit();
        if (u.len() == 0) {
            basis(n, u, v);
        }
        v = n.cross(u);
        double rot = d->getRotation();
        V3 x = u * std::cos(rot) + v * std::sin(rot);
        V3 y = n.cross(x);
        V3 o(d->getPosition());
        run.origin[0] = o.x, run.origin[1] = o.y, run.origin[2] = o.z;
        run.xDir[0] = x.x, run.xDir[1] = x.y, run.xDir[2] = x.z;
        run.yDir[0] = y.x, run.yDir[1] = y.y, run.yDir[2] = y.z;
        run.height = d->getSize() > 0 ? d->getSize() : 1.0;
        run.widthFactor = d->getWidthFactor() > 0 ? d->getWidthFactor() : 1.0;
        KvLmTextStyleId sid = d->getTextStyleDef().getTextStyle();
        if (sid.isNull()) {
            sid = e->getTextStyle().getTextStyle();
        }
        if (KvLmTextStylePtr style = sid.openObject(); !style.isNull()) {
            KvLmTextFont font = style->getFont();
            run.typeface.assign(font.m_typeface.c_str(), font.m_typeface.length());
            run.bold = font.m_bold;
            run.italic = font.m_italic;
            if (d->getWidthFactor() <= 0 && style->getWidthFactor() > 0) {
                run.widthFactor = style->getWidthFactor();
            }
        }
        m_sink.text(a, m, run);
        return;
    }
    case KvLmGeometryType::kShell: {
        KvLmShellDataPtr d = gid.openAsShell();
        if (d.isNull()) {
            return;
        }
        if (fastShell(gid, d, a, m, faces, edges)) {
            return;
        }
        std::vector<KvGePoint3d> verts = d->getVertices();
        std::vector<int32_t> fl = d->getFaceList();
        std::vector<KvLmVisibilityDef> fv;
        const bool hasFv = d->hasFaceVisibilities();
        if (hasFv) {
            fv = d->getFaceVisibilities(0, d->numFaces());
        }
        bool onlyVertices = d->getShowOnlyVertices();
        if (onlyVertices) {
            faceListInto(t, verts, {}, false, false, nullptr);
        } else {
            faceListInto(t, verts, fl, faces, edges, hasFv ? &fv : nullptr);
        }
        t.lit = !d->getDisableLighting();
        if (d->hasFaceColors() && !t.triFace.empty()) {
            std::vector<KvLmColorDef> fc = d->getFaceColors(0, d->numFaces());
            t.triColors.resize(t.triFace.size());
            for (size_t i = 0; i < t.triFace.size(); ++i) {
                uint32_t col = a.color;
                if (t.triFace[i] < fc.size()) {
                    resolve(fc[t.triFace[i]], layer, a.color, col);
                }
                t.triColors[i] = col;
            }
        }
        if (d->hasVertexColors()) {
            std::vector<KvLmRGBColorDef> vc = d->getVertexColors(0, d->numVertices());
            if (vc.size() == verts.size()) {
                t.vertexColors.resize(vc.size());
                for (size_t i = 0; i < vc.size(); ++i) {
                    uint8_t r = 0, gg = 0, b = 0;
                    t.vertexColors[i] =
                        vc[i].getColor(r, gg, b)
                            ? (0xFF000000u | r | uint32_t(gg) << 8 | uint32_t(b) << 16)
                            : a.color;
                }
            }
        }
        bool showVerts = false;
        int32_t vsize = 0;
        d->getShowVertices(showVerts, vsize);
        if (onlyVertices || showVerts) {
            std::vector<float> pts;
            pts.reserve(verts.size() * 3);
            for (const auto& q : verts) {
                pts.push_back(float(q.x - verts[0].x));
                pts.push_back(float(q.y - verts[0].y));
                pts.push_back(float(q.z - verts[0].z));
            }
            if (!pts.empty()) {
                m_sink.points(a, m * Mat::translation(verts[0].x, verts[0].y, verts[0].z),
                              pts.data(), uint32_t(verts.size()), nullptr,
                              float(std::max(vsize, 3)));
            }
            if (onlyVertices) {
                return;
            }
        }
        emit(a, m, t, !faces);
        return;
    }
    case KvLmGeometryType::kMesh: {
        KvLmMeshDataPtr d = gid.openAsMesh();
        if (d.isNull()) {
            return;
        }
        int32_t rows = d->numRows(), cols = d->numColumns();
        std::vector<KvGePoint3d> verts = d->getVertices();
        if (rows < 1 || cols < 1 || size_t(rows) * size_t(cols) != verts.size()) {
            return;
        }
        for (const auto& q : verts) {
            t.add(q);
        }
        uint32_t face = 0;
        for (int32_t r = 0; r + 1 < rows; ++r) {
            for (int32_t cc = 0; cc + 1 < cols; ++cc, ++face) {
                uint32_t k = uint32_t(r * cols + cc);
                if (faces) {
                    t.tri(k, k + 1, k + cols + 1, face);
                    t.tri(k, k + cols + 1, k + cols, face);
                }
            }
        }
        if (edges) {
            for (int32_t r = 0; r < rows; ++r) {
                for (int32_t cc = 0; cc < cols; ++cc) {
                    uint32_t k = uint32_t(r * cols + cc);
                    if (cc + 1 < cols) {
                        t.edge(k, k + 1);
                    }
                    if (r + 1 < rows) {
                        t.edge(k, k + cols);
                    }
                }
            }
        }
        t.lit = !d->getDisableLighting();
        emit(a, m, t, !faces);
        return;
    }
    case KvLmGeometryType::kColoredShape: {
        KvLmColoredShapeDataPtr d = gid.openAsColoredShape();
        if (d.isNull()) {
            return;
        }
        std::vector<KvGePoint3d> verts = d->getVertices();
        faceListInto(t, verts, d->getFaceList(), faces, edges, nullptr);
        std::vector<KvLmRGBColorDef> vc = d->getVertexColors();
        if (vc.size() == verts.size()) {
            t.vertexColors.resize(vc.size());
            for (size_t i = 0; i < vc.size(); ++i) {
                uint8_t r = 0, gg = 0, b = 0;
                t.vertexColors[i] = vc[i].getColor(r, gg, b)
                                        ? (0xFF000000u | r | uint32_t(gg) << 8 | uint32_t(b) << 16)
                                        : a.color;
            }
        }
        t.lit = false;
        emit(a, m, t, !faces);
        return;
    }
    case KvLmGeometryType::kSphere: {
        KvLmSphereDataPtr d = gid.openAsSphere();
        if (d.isNull()) {
            return;
        }
        KvGeVector3d axis, meridian;
        d->getBasis(axis, meridian);
        sphereInto(t, V3(d->getCenter()), d->getRadius(), V3(axis), V3(meridian), 0);
        emit(a, m, t, !faces);
        return;
    }
    case KvLmGeometryType::kCylinder: {
        KvLmCylinderDataPtr d = gid.openAsCylinder();
        if (d.isNull()) {
            return;
        }
        std::vector<V3> pts;
        for (const auto& q : d->getPoints()) {
            pts.push_back(V3(q));
        }
        revolutionInto(t, pts, d->getRadii(), d->getCaps(), 0);
        emit(a, m, t, !faces);
        return;
    }
    case KvLmGeometryType::kBox: {
        KvLmBoxDataPtr d = gid.openAsBox();
        if (d.isNull()) {
            return;
        }
        boxInto(t, V3(d->getCenter()), d->getLength(), d->getWidth(), d->getHeight(),
                V3(d->getBaseNormal()), V3(d->getLengthDirection()));
        emit(a, m, t, !faces);
        return;
    }
    case KvLmGeometryType::kNurbs: {
        KvLmNurbsDataPtr d = gid.openAsNurbs();
        if (d.isNull()) {
            return;
        }
        polylineInto(t,
                     nurbsPoints(d->getDegree(), d->getControlPoints(), d->getWeights(),
                                 d->getKnots(), d->getStartParam(), d->getEndParam()),
                     false);
        emit(a, m, t, true);
        return;
    }
    case KvLmGeometryType::kInfiniteLine: {
        KvLmInfiniteLineDataPtr d = gid.openAsInfiniteLine();
        if (d.isNull()) {
            return;
        }
        V3 p0(d->getFirstPoint()), p1(d->getSecondPoint());
        V3 dir = (p1 - p0).unit();
        if (dir.len() == 0) {
            return;
        }
        double far = m_walk.sceneSize * 100.0;
        V3 s = d->getLineType() == 1 ? p0 - dir * far : p0;
        polylineInto(t, {s, p0 + dir * far}, false);
        emit(a, m, t, true);
        return;
    }
    case KvLmGeometryType::kGrid: {
        KvLmGridDataPtr d = gid.openAsGrid();
        if (d.isNull()) {
            return;
        }
        V3 o(d->getOrigin());
        V3 ax = V3(d->getFirstPoint()) - o, ay = V3(d->getSecondPoint()) - o;
        int32_t nx = std::clamp(d->getFirstCount(), 1, 2000);
        int32_t ny = std::clamp(d->getSecondCount(), 1, 2000);
        for (int32_t i = -nx; i <= nx; ++i) {
            polylineInto(
                t, {o + ax * double(i) - ay * double(ny), o + ax * double(i) + ay * double(ny)},
                false);
        }
        for (int32_t j = -ny; j <= ny; ++j) {
            polylineInto(
                t, {o + ay * double(j) - ax * double(nx), o + ay * double(j) + ax * double(nx)},
                false);
        }
        emit(a, m, t, true);
        return;
    }
    case KvLmGeometryType::kPointCloud:
    case KvLmGeometryType::kRcsPointCloud: {
        KvLmPointCloudDataPtr d = gid.openAsPointCloud();
        if (d.isNull()) {
            d = KvLmPointCloudDataPtr(gid.openAsRcsPointCloud());
        }
        if (d.isNull()) {
            return;
        }
        if (const LmStore::Node* n = LmStore::findNode(gid.serial(), LmStore::Kind::kGeometry)) {
            // The stored floats are drawn as they are, relative to their base point.
            const LmStore::Float3* f = n->get<LmStore::Float3>(LmStore::kPoints);
            if (f && f->count() > 0 && f->count() <= 0x3FFFFFFFu) {
                const std::vector<int32_t>* c = n->get<std::vector<int32_t>>(LmStore::kPointColors);
                const bool colors = c && c->size() == f->count();
                m_sink.points(a, m * Mat::translation(f->base[0], f->base[1], f->base[2]),
                              f->xyz.data(), uint32_t(f->count()),
                              colors ? reinterpret_cast<const uint32_t*>(c->data()) : nullptr,
                              float(std::max(d->getPointSize(), 1)));
            }
            return;
        }
        std::vector<KvGePoint3d> pts = d->getPoints();
        if (pts.empty()) {
            return;
        }
        std::vector<float> pos(pts.size() * 3);
        const KvGePoint3d b = pts[0];
        for (size_t i = 0; i < pts.size(); ++i) {
            pos[3 * i] = float(pts[i].x - b.x);
            pos[3 * i + 1] = float(pts[i].y - b.y);
            pos[3 * i + 2] = float(pts[i].z - b.z);
        }
        std::vector<uint32_t> colors;
        if (d->hasColors()) {
            colors = d->getColors(0, int32_t(pts.size()));
            for (uint32_t& col : colors) {
                col |= 0xFF000000u;
            }
        }
        m_sink.points(a, m * Mat::translation(b.x, b.y, b.z), pos.data(), uint32_t(pts.size()),
                      colors.size() == pts.size() ? colors.data() : nullptr,
                      float(std::max(d->getPointSize(), 1)));
        return;
    }
    case KvLmGeometryType::kRasterImage: {
        KvLmRasterImageDataPtr d = gid.openAsRasterImage();
        if (d.isNull()) {
            return;
        }
        ImageQuad q;
        KvGePoint3d o;
        KvGeVector3d u, v;
        d->getOrientation(o, u, v);
        q.origin[0] = o.x, q.origin[1] = o.y, q.origin[2] = o.z;
        q.u[0] = u.x, q.u[1] = u.y, q.u[2] = u.z;
        q.v[0] = v.x, q.v[1] = v.y, q.v[2] = v.z;
        KvLmRasterImagePtr img = d->getImage().openObject();
        if (!img.isNull()) {
            KvGeVector2d size = img->getSize();
            int w = int(size.x), h = int(size.y);
            std::vector<uint8_t> px = img->getPixelData();
            int fmt = img->getPixelFormat();
            int bpp = (fmt == 1 || fmt == 3) ? 4 : (fmt == 4 ? 2 : 3);
            size_t stride = (size_t(w) * bpp + 3) & ~size_t(3);
            if (w > 0 && h > 0 && w <= 16384 && h <= 16384 && fmt != 4 &&
                px.size() >= stride * size_t(h)) {
                q.width = w;
                q.height = h;
                q.pixels = std::make_shared<std::vector<uint32_t>>(size_t(w) * h);
                for (int y = 0; y < h; ++y) {
                    // Rows are stored bottom-up unless inverted.
                    int src = img->isInverted() ? y : h - 1 - y;
                    const uint8_t* row = px.data() + stride * size_t(src);
                    for (int x = 0; x < w; ++x) {
                        const uint8_t* p = row + size_t(x) * bpp;
                        uint8_t r = p[0], gg = p[1], b = p[2];
                        if (fmt == 2 || fmt == 3) {
                            std::swap(r, b);
                        }
                        uint8_t al = bpp == 4 ? p[3] : 255;
                        (*q.pixels)[size_t(y) * w + x] =
                            r | uint32_t(gg) << 8 | uint32_t(b) << 16 | uint32_t(al) << 24;
                    }
                }
            }
        }
        m_sink.image(a, m, q);
        return;
    }
    default:
        return; // Brep, progressive meshes: nothing to draw here
    }
}

} // namespace

void walkView(Walk& walk, Sink& sink) {
    if (walk.view.isNull()) {
        return;
    }
    Walker(walk, sink).run();
}

} // namespace LmGs
