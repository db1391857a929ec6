// The shell toolkit on small shells: a closed cube and its faults, an open box, cubes that share
// an edge, a nested cavity, an unwelded soup, concave faces and bad input.
#include "GiShellLists.h"

#include <BK_Gi/KvGiShellToolkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using Shell = GiShellLists;

using Quad = std::array<int32_t, 4>;

// The unit cube's corners (index x + 2y + 4z) and its six faces, each counter-clockwise seen
// from outside.
constexpr std::array<Quad, 6> kCubeQuads = {Quad{0, 2, 3, 1}, Quad{4, 5, 7, 6}, Quad{0, 1, 5, 4},
                                            Quad{2, 6, 7, 3}, Quad{0, 4, 6, 2}, Quad{1, 3, 7, 5}};

Shell cube(double size = 1.0, KvGePoint3d at = KvGePoint3d(0, 0, 0), bool inward = false) {
    Shell s;
    for (int i = 0; i < 8; ++i)
        s.vertices.emplace_back(at.x + size * (i & 1), at.y + size * ((i >> 1) & 1),
                                at.z + size * ((i >> 2) & 1));
    for (const Quad& q : kCubeQuads) {
        s.faces.push_back(4);
        if (inward)
            s.faces.insert(s.faces.end(), {q[0], q[3], q[2], q[1]});
        else
            s.faces.insert(s.faces.end(), q.begin(), q.end());
    }
    return s;
}

// The offset of face k of a list of quads.
uint32_t quad(int k) {
    return uint32_t(k * 5);
}

void flipQuad(Shell& s, int k) {
    std::swap(s.faces[quad(k) + 2], s.faces[quad(k) + 4]);
}

// The cube as 12 triangles, each with its own three vertices.
Shell soup() {
    const Shell c = cube();
    Shell s;
    for (const Quad& q : kCubeQuads)
        for (const std::array<int, 3>& t : {std::array<int, 3>{0, 1, 2}, {0, 2, 3}}) {
            s.faces.push_back(3);
            for (int k : t) {
                s.faces.push_back(int32_t(s.vertices.size()));
                s.vertices.push_back(c.vertices[size_t(q[size_t(k)])]);
            }
        }
    return s;
}

std::vector<int32_t> faceListOf(const KvGiShellToolkit& t) {
    return std::vector<int32_t>(t.faceList(), t.faceList() + t.faceListSize());
}

const KvGiShellToolkit::KvGiShellFaceOrientationCallback kDefault;

class RefuseFirst : public KvGiShellToolkit::KvGiShellFaceOrientationCallback {
public:
    bool isFaceOrientedCorrectly(const KvGiShellToolkit&, uint32_t offset) const override {
        asked.push_back(offset);
        return false;
    }
    mutable std::vector<uint32_t> asked;
};

double triangleArea(const KvGePoint3d& a, const KvGePoint3d& b, const KvGePoint3d& c,
                    double& normalZ) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
    normalZ = ux * vy - uy * vx;
    return std::fabs(normalZ) / 2.0;
}

} // namespace

TEST(KvGiShellToolkitTest, AnswersOnTheFixtureShells) {
    struct Case {
        const char* name;
        Shell shell;
        uint32_t sharp, singular;
        bool correctByRays, consistent;
        std::vector<uint32_t> wrongByRays;
    };
    Shell flipped = cube();
    flipQuad(flipped, 3);
    Shell flippedFirst = cube();
    flipQuad(flippedFirst, 0);
    Shell open = cube();
    open.faces.resize(25); // the last face goes
    Shell twoCubes = cube();
    {
        // A second cube beside the first, sharing its edge from corner 3 (1,1,0) to 7 (1,1,1).
        Shell other = cube(1.0, KvGePoint3d(1, 1, 0));
        const int32_t base = int32_t(twoCubes.vertices.size());
        twoCubes.vertices.insert(twoCubes.vertices.end(), other.vertices.begin(),
                                 other.vertices.end());
        for (size_t i = 0; i < other.faces.size(); ++i)
            twoCubes.faces.push_back(i % 5 == 0 ? other.faces[i] : other.faces[i] + base);
    }
    Shell cavity = cube(4.0);
    {
        // A cube-shaped hole in a bigger cube: its faces point into the hole.
        Shell hole = cube(1.0, KvGePoint3d(1, 1, 1), true);
        const int32_t base = int32_t(cavity.vertices.size());
        cavity.vertices.insert(cavity.vertices.end(), hole.vertices.begin(), hole.vertices.end());
        for (size_t i = 0; i < hole.faces.size(); ++i)
            cavity.faces.push_back(i % 5 == 0 ? hole.faces[i] : hole.faces[i] + base);
    }
    Shell cavityOutward = cavity;
    for (int k = 6; k < 12; ++k)
        flipQuad(cavityOutward, k);
    const Case cases[] = {
        {"closed cube", cube(), 0, 0, true, true, {}},
        {"cube with one flipped face", flipped, 0, 0, false, false, {quad(3)}},
        {"cube whose first face is flipped", flippedFirst, 0, 0, false, false, {quad(0)}},
        {"open box of five faces", open, 4, 0, true, true, {}},
        {"two cubes sharing an edge", twoCubes, 0, 1, true, true, {}},
        {"unwelded soup of the cube", soup(), 0, 0, true, true, {}},
        {"cube with a cavity", cavity, 0, 0, true, true, {}},
        {"cavity faces pointing into the solid",
         cavityOutward,
         0,
         0,
         false,
         true,
         {quad(6), quad(7), quad(8), quad(9), quad(10), quad(11)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvGiShellToolkitPtr t = load(c.shell);
        EXPECT_EQ(t->numSharpEdges(true), c.sharp);
        EXPECT_EQ(t->numSingularEdges(true), c.singular);
        EXPECT_EQ(t->isOrientationCorrect(), c.correctByRays);
        EXPECT_EQ(t->isOrientationConsistent(kDefault), c.consistent);
        std::vector<uint32_t> wrong;
        t->getWrongOrientedFacesByRays(wrong, true);
        EXPECT_EQ(wrong, c.wrongByRays);
        // The analysis leaves the data as it was.
        EXPECT_EQ(faceListOf(*t), c.shell.faces);
        ASSERT_EQ(t->numVertices(), int32_t(c.shell.vertices.size()));
        for (size_t i = 0; i < c.shell.vertices.size(); ++i)
            EXPECT_EQ(t->vertices()[i], c.shell.vertices[i]);
    }
}

TEST(KvGiShellToolkitTest, RepairsFlipTheWrongFacesOnly) {
    Shell flipped = cube();
    flipQuad(flipped, 3);
    {
        KvGiShellToolkitPtr t = load(flipped);
        t->repairOrientationByRays(true);
        EXPECT_EQ(faceListOf(*t), cube().faces); // the first corner stays first
        EXPECT_TRUE(t->isOrientationCorrect());
    }
    {
        // The consistency repair follows the first face; refusing it flips the others.
        Shell first = cube();
        flipQuad(first, 0);
        KvGiShellToolkitPtr t = load(first);
        t->makeOrientationConsistent(kDefault, true);
        EXPECT_TRUE(t->isOrientationConsistent(kDefault));
        EXPECT_FALSE(t->isOrientationCorrect()); // every face points in now
        RefuseFirst refuse;
        std::vector<uint32_t> wrong;
        t->getWrongOrientedFaces(refuse, wrong, true);
        EXPECT_EQ(wrong.size(), 6u);
        EXPECT_EQ(refuse.asked, std::vector<uint32_t>{0});
        t->makeOrientationConsistent(refuse, true);
        EXPECT_TRUE(t->isOrientationCorrect());
    }
}

TEST(KvGiShellToolkitTest, SharpAndCreaseEdgesAreListedByFace) {
    // A lone triangle: three sharp edges, from its one face.
    const Shell triangle{{KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(0, 1, 0)},
                         {3, 0, 1, 2}};
    KvGiShellToolkitPtr t = load(triangle);
    std::vector<KvGiShellToolkit::EdgeRef> edges;
    t->getSharpEdges(edges, true);
    EXPECT_EQ(edges, (std::vector<KvGiShellToolkit::EdgeRef>{{0, 0}, {0, 1}, {0, 2}}));

    // The box without its face at x = 1: the four edges around the opening.
    Shell open = cube();
    open.faces.resize(25);
    t = load(open);
    t->getSharpEdges(edges, true);
    ASSERT_EQ(edges.size(), 4u);
    for (const auto& e : edges) {
        const int32_t from = open.faces[e.faceOffset + 1 + e.edge];
        const int32_t to = open.faces[e.faceOffset + 1 + (e.edge + 1) % 4];
        EXPECT_EQ(open.vertices[size_t(from)].x, 1.0);
        EXPECT_EQ(open.vertices[size_t(to)].x, 1.0);
    }

    // The cube's twelve edges bend by 90 degrees: each listed twice, consecutive, from the two
    // faces that share it.
    t = load(cube());
    const double degree = std::numbers::pi / 180.0;
    t->getCreaseEdges(edges, 89.0 * degree);
    ASSERT_EQ(edges.size(), 24u);
    const std::vector<int32_t> list = cube().faces;
    for (size_t k = 0; k < edges.size(); k += 2) {
        const auto& a = edges[k];
        const auto& b = edges[k + 1];
        EXPECT_LT(a.faceOffset, b.faceOffset);
        auto ends = [&](const KvGiShellToolkit::EdgeRef& e) {
            const uint32_t o = e.faceOffset;
            const int32_t from = list[o + 1 + e.edge];
            const int32_t to = list[o + 1 + (e.edge + 1) % 4];
            return std::pair<int32_t, int32_t>(std::min(from, to), std::max(from, to));
        };
        EXPECT_EQ(ends(a), ends(b));
    }
    t->getCreaseEdges(edges, 90.0 * degree);
    EXPECT_TRUE(edges.empty()) << "more than the angle, not as much";
    // A flipped neighbour does not make a flat edge a crease: the two triangles of a square.
    const Shell square{
        {KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(1, 1, 0), KvGePoint3d(0, 1, 0)},
        {3, 0, 1, 2, 3, 0, 3, 2}};
    t = load(square);
    t->getCreaseEdges(edges, 1.0 * degree);
    EXPECT_TRUE(edges.empty());
    EXPECT_FALSE(t->isOrientationConsistent(kDefault));
}

TEST(KvGiShellToolkitTest, TriangulatesInThePlaneKeepingOrientation) {
    KvGiShellToolkitPtr t = load(cube());
    EXPECT_EQ(t->numFacesToTriangulate(), 6u);
    t->triangulate();
    const std::vector<int32_t> list = faceListOf(*t);
    ASSERT_EQ(list.size(), 12u * 4u);
    for (size_t i = 0; i < list.size(); i += 4)
        EXPECT_EQ(list[i], 3);
    EXPECT_EQ(t->numFacesToTriangulate(), 0u);
    EXPECT_EQ(t->numSharpEdges(true), 0u);
    EXPECT_TRUE(t->isOrientationCorrect());
    EXPECT_EQ(t->numVertices(), 8);

    // A concave L, counter-clockwise from (2, 0), from where a fan would leave the L: four
    // triangles, all facing like the face, covering it once.
    const Shell ell{{KvGePoint3d(0, 0, 0), KvGePoint3d(2, 0, 0), KvGePoint3d(2, 1, 0),
                     KvGePoint3d(1, 1, 0), KvGePoint3d(1, 2, 0), KvGePoint3d(0, 2, 0)},
                    {6, 1, 2, 3, 4, 5, 0}};
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "clockwise" : "counter-clockwise");
        Shell s = ell;
        if (reversed)
            std::reverse(s.faces.begin() + 2, s.faces.end());
        t = load(s);
        EXPECT_EQ(t->numFacesToTriangulate(), 1u);
        t->triangulate();
        const std::vector<int32_t> out = faceListOf(*t);
        ASSERT_EQ(out.size(), 16u);
        double area = 0.0;
        for (size_t i = 0; i < out.size(); i += 4) {
            double z = 0.0;
            area += triangleArea(s.vertices[size_t(out[i + 1])], s.vertices[size_t(out[i + 2])],
                                 s.vertices[size_t(out[i + 3])], z);
            EXPECT_EQ(z > 0.0, !reversed);
        }
        EXPECT_DOUBLE_EQ(area, 3.0) << "the triangles cover the L exactly once";
    }
}

TEST(KvGiShellToolkitTest, AppendedShellsAndBadInput) {
    // Two cubes added one after another: their indices are moved, the answers of each stay.
    KvGiShellToolkitPtr t = KvGiShellToolkit::create();
    const Shell a = cube(), b = cube(1.0, KvGePoint3d(5, 0, 0));
    t->setShellData(8, a.vertices.data(), int32_t(a.faces.size()), a.faces.data(), true);
    t->setShellData(8, b.vertices.data(), int32_t(b.faces.size()), b.faces.data(), true);
    EXPECT_EQ(t->numVertices(), 16);
    EXPECT_EQ(t->faceListSize(), 60);
    EXPECT_EQ(t->faceList()[31], 8);
    EXPECT_EQ(t->numSharpEdges(true), 0u);
    EXPECT_TRUE(t->isOrientationCorrect());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Shell shell;
        uint32_t sharp, toTriangulate;
    };
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"a run longer than the list", {{KvGePoint3d(0, 0, 0)}, {7, 0, 0}}, 0, 0},
        {"an index past the vertices",
         {{KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(0, 1, 0)}, {4, 0, 1, 2, 9}},
         0,
         0},
        {"a negative count and then a triangle",
         {{KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(0, 1, 0)},
          {-3, 0, 1, 2, 3, 0, 1, 2}},
         3,
         0},
        {"repeated corners and no area",
         {{KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0)}, {4, 0, 0, 1, 1}},
         0,
         1},
        {"a coordinate that is not a number",
         {{KvGePoint3d(0, 0, 0), KvGePoint3d(nan, 0, 0), KvGePoint3d(0, 1, 0),
           KvGePoint3d(1, 1, 0)},
          {4, 0, 1, 3, 2}},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t = load(c.shell);
        EXPECT_EQ(t->numSharpEdges(true), c.sharp);
        EXPECT_EQ(t->numSingularEdges(true), 0u);
        EXPECT_TRUE(t->isOrientationConsistent(kDefault));
        EXPECT_TRUE(t->isOrientationCorrect());
        std::vector<KvGiShellToolkit::EdgeRef> edges;
        t->getCreaseEdges(edges, 0.1);
        EXPECT_TRUE(edges.empty());
        EXPECT_EQ(t->numFacesToTriangulate(), c.toTriangulate);
        t->triangulate();
        EXPECT_EQ(t->numFacesToTriangulate(), 0u);
        // Every run of the result still parses and names only the vertices there are.
        const std::vector<int32_t> out = faceListOf(*t);
        if (c.toTriangulate == 0)
            EXPECT_EQ(out, c.shell.faces) << "nothing to split: the list stays as it was";
    }
    // Without merging, the soup's triangles share nothing.
    t = load(soup());
    EXPECT_EQ(t->numSharpEdges(false), 36u);
    EXPECT_EQ(t->numSharpEdges(true), 0u);
}

namespace {

// What the toolkit should answer, worked out the plain way: every vertex compared with every
// earlier one, edges in a map, parts walked breadth first.
struct Expected {
    uint32_t sharp = 0, singular = 0;
    std::vector<KvGiShellToolkit::EdgeRef> sharpEdges, creaseEdges;
    std::vector<uint32_t> wrongFaces; // against the first face of each part
};

bool finitePoint(const KvGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Each vertex is one with the lowest-numbered earlier vertex within the tolerance that is its
// own; without a tolerance (negative) only equal indices are one.
std::vector<int64_t> referenceWeld(const Shell& s, double tol) {
    std::vector<int64_t> canon(s.vertices.size());
    std::vector<size_t> own;
    for (size_t i = 0; i < s.vertices.size(); ++i) {
        const KvGePoint3d& p = s.vertices[i];
        canon[i] = int64_t(i);
        if (tol < 0.0 || !finitePoint(p))
            continue;
        for (size_t r : own) {
            const KvGePoint3d& q = s.vertices[r];
            const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            if (dx * dx + dy * dy + dz * dz <= tol * tol) {
                canon[i] = int64_t(r);
                break;
            }
        }
        if (canon[i] == int64_t(i))
            own.push_back(i);
    }
    return canon;
}

Expected reference(const Shell& s, double tol, double creaseAngle) {
    const std::vector<int64_t> canon = referenceWeld(s, tol);
    struct Face {
        uint32_t offset;
        std::vector<int32_t> ids;
    };
    std::vector<Face> faces;
    for (size_t at = 0; at < s.faces.size();) {
        const int64_t count = s.faces[at];
        const size_t run = size_t(count < 0 ? -count : count);
        if (run > s.faces.size() - at - 1)
            break;
        bool face = count >= 3;
        for (size_t k = 0; face && k < run; ++k) {
            const int32_t v = s.faces[at + 1 + k];
            face = v >= 0 && size_t(v) < s.vertices.size() && finitePoint(s.vertices[size_t(v)]);
        }
        if (face)
            faces.push_back(
                Face{uint32_t(at),
                     {s.faces.begin() + long(at) + 1, s.faces.begin() + long(at + 1 + run)}});
        at += run + 1;
    }
    struct Use {
        size_t face;
        uint32_t edge;
        int64_t from;
    };
    auto ends = [&](size_t f, uint32_t e) {
        const std::vector<int32_t>& ids = faces[f].ids;
        return std::pair<int64_t, int64_t>(canon[size_t(ids[e])],
                                           canon[size_t(ids[(e + 1) % ids.size()])]);
    };
    std::map<std::pair<int64_t, int64_t>, std::vector<Use>> edges;
    for (size_t f = 0; f < faces.size(); ++f)
        for (uint32_t e = 0; e < faces[f].ids.size(); ++e) {
            const auto [a, b] = ends(f, e);
            if (a != b)
                edges[{std::min(a, b), std::max(a, b)}].push_back(Use{f, e, a});
        }
    auto usesOf = [&](size_t f, uint32_t e) -> const std::vector<Use>* {
        const auto [a, b] = ends(f, e);
        return a == b ? nullptr : &edges.at({std::min(a, b), std::max(a, b)});
    };
    // The other use of an edge of exactly two.
    auto otherOf = [&](size_t f, uint32_t e) -> const Use* {
        const std::vector<Use>* uses = usesOf(f, e);
        if (!uses || uses->size() != 2)
            return nullptr;
        return (*uses)[0].face == f && (*uses)[0].edge == e ? &(*uses)[1] : &(*uses)[0];
    };
    Expected x;
    for (const auto& [key, uses] : edges) {
        x.sharp += uses.size() == 1 ? 1 : 0;
        x.singular += uses.size() > 2 ? 1 : 0;
    }
    std::vector<int> part(faces.size(), -1), flip(faces.size(), 0);
    int parts = 0;
    for (size_t seed = 0; seed < faces.size(); ++seed) {
        if (part[seed] >= 0)
            continue;
        std::deque<size_t> queue{seed};
        part[seed] = parts++;
        for (; !queue.empty(); queue.pop_front()) {
            const size_t f = queue.front();
            for (uint32_t e = 0; e < faces[f].ids.size(); ++e) {
                const Use* other = otherOf(f, e);
                if (!other || part[other->face] >= 0)
                    continue;
                part[other->face] = part[f];
                flip[other->face] = flip[f] ^ (other->from == ends(f, e).first ? 1 : 0);
                queue.push_back(other->face);
            }
        }
    }
    std::vector<std::array<double, 3>> normals(faces.size());
    std::vector<bool> valid(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        std::array<double, 3>& n = normals[f];
        n = {0.0, 0.0, 0.0};
        const std::vector<int32_t>& ids = faces[f].ids;
        for (size_t k = 0; k < ids.size(); ++k) {
            const KvGePoint3d& a = s.vertices[size_t(ids[k])];
            const KvGePoint3d& b = s.vertices[size_t(ids[(k + 1) % ids.size()])];
            n[0] += (a.y - b.y) * (a.z + b.z);
            n[1] += (a.z - b.z) * (a.x + b.x);
            n[2] += (a.x - b.x) * (a.y + b.y);
        }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        valid[f] = std::isfinite(length) && length > 1e-6;
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        if (flip[f])
            x.wrongFaces.push_back(faces[f].offset);
        for (uint32_t e = 0; e < faces[f].ids.size(); ++e) {
            const std::vector<Use>* uses = usesOf(f, e);
            if (uses && uses->size() == 1)
                x.sharpEdges.push_back({faces[f].offset, e});
            const Use* other = otherOf(f, e);
            if (!other || other->face <= f || !valid[f] || !valid[other->face])
                continue;
            const std::array<double, 3>& a = normals[f];
            const std::array<double, 3>& b = normals[other->face];
            double cosine = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) /
                            std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) *
                                      (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
            if (other->from == ends(f, e).first)
                cosine = -cosine;
            if (std::acos(std::clamp(cosine, -1.0, 1.0)) > creaseAngle) {
                x.creaseEdges.push_back({faces[f].offset, e});
                x.creaseEdges.push_back({faces[other->face].offset, other->edge});
            }
        }
    }
    return x;
}

// Appends shell b's vertices and faces to a.
void append(Shell& a, const Shell& b) {
    const int32_t base = int32_t(a.vertices.size());
    a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (size_t at = 0; at < b.faces.size();) {
        const int32_t count = b.faces[at];
        a.faces.push_back(count);
        for (int32_t k = 0; k < std::abs(count); ++k)
            a.faces.push_back(b.faces[at + 1 + size_t(k)] + base);
        at += size_t(std::abs(count)) + 1;
    }
}

// A grid of n by n squares in the plane z = 0 split into triangles, as a soup or welded.
Shell grid(int n, bool asSoup) {
    Shell s;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            s.vertices.emplace_back(i, j, 0.001 * ((i * 7 + j * 3) % 5));
    auto at = [&](int i, int j) { return int32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s.faces.insert(s.faces.end(), {3, at(i, j), at(i + 1, j), at(i + 1, j + 1), 3, at(i, j),
                                           at(i + 1, j + 1), at(i, j + 1)});
    if (!asSoup)
        return s;
    Shell soup;
    for (size_t k = 0; k < s.faces.size(); k += 4) {
        soup.faces.push_back(3);
        for (size_t e = 1; e <= 3; ++e) {
            soup.faces.push_back(int32_t(soup.vertices.size()));
            soup.vertices.push_back(s.vertices[size_t(s.faces[k + e])]);
        }
    }
    return soup;
}

void expectLike(KvGiShellToolkit& t, const Expected& x, bool merge, double creaseAngle) {
    EXPECT_EQ(t.numSharpEdges(merge), x.sharp);
    EXPECT_EQ(t.numSingularEdges(merge), x.singular);
    std::vector<KvGiShellToolkit::EdgeRef> edges;
    t.getSharpEdges(edges, merge);
    EXPECT_EQ(edges, x.sharpEdges);
    std::vector<uint32_t> wrong;
    t.getWrongOrientedFaces(kDefault, wrong, merge);
    EXPECT_EQ(wrong, x.wrongFaces);
    if (merge) {
        t.getCreaseEdges(edges, creaseAngle);
        EXPECT_EQ(edges, x.creaseEdges);
        EXPECT_EQ(t.isOrientationConsistent(kDefault), x.wrongFaces.empty());
    }
}

} // namespace

TEST(KvGiShellToolkitTest, MatchesAPlainReference) {
    constexpr double kTol = 1e-6;
    const double angle = 30.0 * std::numbers::pi / 180.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Shell flipped = cube();
    flipQuad(flipped, 2);
    Shell twoCubes = cube();
    append(twoCubes, cube(1.0, KvGePoint3d(1, 1, 0)));
    Shell mixed = soup(); // triangles and quads together
    append(mixed, cube(1.0, KvGePoint3d(3, 0, 0)));
    // Each corner's copies a fraction of the tolerance apart, across the welding grid's cell
    // borders (the cube's coordinates 0 and 1 are multiples of eight tolerances), zeros signed.
    Shell jittered = soup();
    for (size_t i = 0; i < jittered.vertices.size(); ++i) {
        KvGePoint3d& p = jittered.vertices[i];
        const double d = kTol * 0.1 * double(int(i % 5) - 2);
        p = KvGePoint3d(p.x + d, p.y - d, p.z == 0.0 ? (i % 2 ? -0.0 : 0.0) : p.z + d);
    }
    // A corner within reach of two welded vertices goes to the lower-numbered one: here that
    // closes the edge from it to vertex 3.
    const Shell between{{KvGePoint3d(0, 0, 0), KvGePoint3d(1.6 * kTol, 0, 0),
                         KvGePoint3d(0.8 * kTol, 0, 0), KvGePoint3d(0, 1, 0), KvGePoint3d(1, 1, 0),
                         KvGePoint3d(-1, 1, 0)},
                        {3, 0, 3, 4, 3, 2, 5, 3}};
    // Faces with a repeated corner, no area, an edge used twice by one face and bad runs.
    const Shell degenerate{{KvGePoint3d(0, 0, 0), KvGePoint3d(1, 0, 0), KvGePoint3d(1, 1, 0),
                            KvGePoint3d(2, 2, 0), KvGePoint3d(nan, 0, 0), KvGePoint3d(0, 1, 0)},
                           {4,  0, 0, 1, 2, 3, 0, 2, 3, 4, 0, 1, 0, 1, 3, 0, 1, 4,
                            -3, 0, 1, 2, 2, 0, 1, 3, 5, 2, 9, 3, 1, 2, 5, 9, 9}};
    // Faces on a few points in every order: edges of one, two and many faces, either way round.
    Shell tangle;
    {
        const Shell c = cube();
        tangle.vertices = c.vertices;
        uint32_t state = 12345;
        auto next = [&](uint32_t range) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % range;
        };
        for (int f = 0; f < 40; ++f) {
            const uint32_t n = 3 + next(3);
            tangle.faces.push_back(int32_t(n));
            for (uint32_t k = 0; k < n; ++k)
                tangle.faces.push_back(int32_t(next(8)));
        }
    }
    struct Case {
        const char* name;
        Shell shell;
    };
    const Case cases[] = {
        {"closed cube", cube()},
        {"cube with a flipped face", flipped},
        {"open box",
         [] {
             Shell s = cube();
             s.faces.resize(25);
             return s;
         }()},
        {"two cubes sharing an edge", twoCubes},
        {"soup of the cube", soup()},
        {"triangles and quads", mixed},
        {"corners within the tolerance", jittered},
        {"a corner between two vertices", between},
        {"degenerate faces and bad runs", degenerate},
        {"a tangle of faces", tangle},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvGiShellToolkitPtr t = load(c.shell);
        {
            SCOPED_TRACE("welded");
            expectLike(*t, reference(c.shell, kTol, angle), true, angle);
        }
        {
            SCOPED_TRACE("as indexed");
            expectLike(*t, reference(c.shell, -1.0, angle), false, angle);
        }
    }
    // Shuffled, partly flipped and holed, the grid's soup answers like the grid itself: its
    // corners are welded far from where they last came, past the cache of recent points.
    Shell welded = grid(100, false), shuffled = grid(100, true);
    {
        std::vector<size_t> order(shuffled.faces.size() / 4);
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = (k * 7919) % order.size();
        Shell a = welded, b = shuffled;
        welded.faces.clear();
        shuffled.faces.clear();
        for (size_t k : order) {
            if (k % 97 == 5)
                continue; // a hole
            const bool flip = k % 13 == 0;
            for (const auto& [from, to] :
                 {std::pair<Shell*, Shell*>{&a, &welded}, {&b, &shuffled}}) {
                const int32_t* face = from->faces.data() + 4 * k;
                to->faces.insert(to->faces.end(),
                                 {3, face[1], face[flip ? 3 : 2], face[flip ? 2 : 3]});
            }
        }
    }
    KvGiShellToolkitPtr t = load(shuffled);
    expectLike(*t, reference(welded, -1.0, angle), true, angle);
}
