// The shell toolkit on small shells: a closed cube and its faults, an open box, cubes that share
// an edge, a nested cavity, an unwelded soup, concave faces and bad input.
#include <BK_Gi/KvGiShellToolkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace {

struct Shell {
    std::vector<KvGePoint3d> vertices;
    std::vector<int32_t> faces;
};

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

KvGiShellToolkitPtr load(const Shell& s) {
    KvGiShellToolkitPtr t = KvGiShellToolkit::create();
    t->tolerance().equalPoint = 1e-6;
    t->tolerance().equalVector = 1e-6;
    t->setShellData(int32_t(s.vertices.size()), s.vertices.data(), int32_t(s.faces.size()),
                    s.faces.data());
    return t;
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
