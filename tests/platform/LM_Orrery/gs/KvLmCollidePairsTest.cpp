// The three collide operations of a view: pairs of boxes and meshes with known answers at both
// levels, with and without distances, and all with all on a random scene against a brute-force
// reference over every triangle pair.
#include "GsFixture.h"

#include <LM_Orrery/KvLmCollision.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

// A closed box shell [x0, x0 + sx] x ... of twelve triangles.
KvLmGeometryDataId boxShell(const KvLmEntityPtr& e, double x0, double y0, double z0, double sx,
                            double sy, double sz) {
    const double x1 = x0 + sx, y1 = y0 + sy, z1 = z0 + sz;
    const KvGePoint3d v[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                              {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const int32_t faces[] = {4, 0, 3, 2, 1, 4, 0, 1, 5, 4, 4, 1, 2, 6, 5,
                             4, 2, 3, 7, 6, 4, 3, 0, 4, 7, 4, 4, 5, 6, 7};
    return e->appendShell(8, v, 30, faces);
}

KvLmGeometryDataId unitBox(const KvLmEntityPtr& e, double x0, double y0 = 0, double z0 = 0) {
    return boxShell(e, x0, y0, z0, 1, 1, 1);
}

// The objects of one case as the pairs name them at level 0 and at level 2, with the entities
// to put into the sets.
struct Objects {
    KvLmSubItemPath p0, q0, p2, q2;
    KvLmEntityId setP, setQ;
};

using Build = std::function<Objects(const KvLmDatabasePtr&, const KvLmModelPtr&)>;

// A block of a name no other block has (block names are unique in a database).
KvLmBlockId newBlock(const KvLmDatabasePtr& d) {
    static int count = 0;
    return d->createBlock(KvString::fromUtf8("Block" + std::to_string(++count)));
}

// The objects of top-level entities p and q (also the sets' entities), named at level 2 by p2
// and q2.
Objects objectsOf(const KvLmEntityId& p, const KvLmEntityId& q, const KvLmSubItemPath& p2,
                  const KvLmSubItemPath& q2) {
    return {KvLmSubItemPath({p}, {}), KvLmSubItemPath({q}, {}), p2, q2, p, q};
}

// P, a unit box at the origin, and Q, one at (xq, yq, zq).
Objects twoBoxes(const KvLmModelPtr& m, double xq, double yq = 0, double zq = 0) {
    KvLmEntityId p = m->appendEntity(u"P"), q = m->appendEntity(u"Q");
    const KvLmGeometryDataId gp = unitBox(p.openObject(1), 0);
    const KvLmGeometryDataId gq = unitBox(q.openObject(1), xq, yq, zq);
    return objectsOf(p, q, KvLmSubItemPath({p}, {gp}), KvLmSubItemPath({q}, {gq}));
}

// P, a unit box at x = 1.3, and Q, a unit box at the origin placed by a scaling of 10 along y.
Objects stretchedApart(const KvLmModelPtr& m) {
    KvLmEntityId p = m->appendEntity(u"P"), q = m->appendEntity(u"Q");
    const KvLmGeometryDataId gp = unitBox(p.openObject(1), 1.3, 4, 0);
    const KvLmGeometryDataId gq = unitBox(q.openObject(1), 0);
    KvGeMatrix3d stretch;
    stretch.entry[1][1] = 10;
    q.openObject(1)->setModelingMatrix(stretch);
    return objectsOf(p, q, KvLmSubItemPath({p}, {gp}), KvLmSubItemPath({q}, {gq}));
}

// P, a unit box at the origin, and a reference to a block of one unit box about its own
// centre's x and y, placed at (x, 0.5, 0) and turned by 45 degrees about z.
Objects turnedInsertBeside(const KvLmDatabasePtr& d, const KvLmModelPtr& m, double x) {
    KvLmBlockId block = newBlock(d);
    KvLmEntityId inner = block.openObject(1)->appendEntity(u"Cell");
    const auto gi = unitBox(inner.openObject(1), -0.5, -0.5, 0);
    KvLmEntityId p = m->appendEntity(u"P");
    const auto gp = unitBox(p.openObject(1), 0);
    KvLmEntityId ref = m->appendInsert(u"Ref", block);
    KvLmInsertPtr ins = ref.openObjectAsInsert(1);
    ins->setPosition(KvGePoint3d(x, 0.5, 0));
    ins->setRotation(M_PI / 4);
    return objectsOf(p, ref, KvLmSubItemPath({p}, {gp}), KvLmSubItemPath({ref, inner}, {gi}));
}

// A fixture case of BoxAndMeshFixturesAtBothLevelsWithAndWithoutDistances: the objects it
// builds, the collision type and tolerance it is run with, whether they meet, and their minimum
// distance.
struct FixtureCase {
    const char* name;
    Build build;
    int32_t type;
    double tolerance;
    bool meet;
    double distance;
};

std::vector<FixtureCase> fixtureCases() {
    return {
        {"touching", [](auto&, auto& m) { return twoBoxes(m, 1); }, 0, 0, true, 0},
        {"touching at a corner", [](auto&, auto& m) { return twoBoxes(m, 1, 1, 1); }, 0, 0, true,
         0},
        {"overlapping", [](auto&, auto& m) { return twoBoxes(m, 0.5, 0.25, 0.1); }, 0, 0, true, 0},
        {"apart by 0.5", [](auto&, auto& m) { return twoBoxes(m, 1.5); }, 0, 0, false, 0.5},
        {"apart by 0.5, clearance 0.4", [](auto&, auto& m) { return twoBoxes(m, 1.5); }, 1, 0.4,
         false, 0.5},
        {"apart by 0.5, clearance 0.6", [](auto&, auto& m) { return twoBoxes(m, 1.5); }, 1, 0.6,
         true, 0.5},
        {"apart diagonally, clearance 1", [](auto&, auto& m) { return twoBoxes(m, 1.5, 1.5, 0); },
         1, 1, true, std::sqrt(0.5)},
        {"one box inside another",
         [](auto&, auto& m) {
             KvLmEntityId p = m->appendEntity(u"Outer"), q = m->appendEntity(u"Inner");
             const auto gp = boxShell(p.openObject(1), -5, -5, -5, 10, 10, 10);
             const auto gq = unitBox(q.openObject(1), 1, 1, 1);
             return objectsOf(p, q, KvLmSubItemPath({p}, {gp}), KvLmSubItemPath({q}, {gq}));
         },
         0, 0, true, 0},
        // A unit box turned by 45 degrees about z: its corner reaches 1.5 - sqrt(0.5) along x
        // from its centre at x = 1.5 + 0.5, so it overlaps the box at 0..1.
        {"a rotated insert reaching the box",
         [](auto& d, auto& m) { return turnedInsertBeside(d, m, 1.6); }, 1, 0, true, 0},
        {"a rotated insert just apart",
         [](auto& d, auto& m) { return turnedInsertBeside(d, m, 1.0 + std::sqrt(0.5) + 0.25); }, 1,
         0.3, true, 0.25},
        {"nested block references",
         [](auto& d, auto& m) {
             KvLmBlockId leaf = newBlock(d);
             KvLmEntityId cell = leaf.openObject(1)->appendEntity(u"Cell");
             const auto gc = unitBox(cell.openObject(1), 0);
             KvLmBlockId outer = newBlock(d);
             KvLmEntityId mid = outer.openObject(1)->appendInsert(u"Mid", leaf);
             mid.openObjectAsInsert(1)->setPosition(KvGePoint3d(0.5, 0, 0));
             KvLmEntityId ref = m->appendInsert(u"Ref", outer);
             ref.openObjectAsInsert(1)->setPosition(KvGePoint3d(0.25, 0, 0));
             KvLmEntityId p = m->appendEntity(u"P");
             const auto gp = unitBox(p.openObject(1), 0);
             // The cell stands at 0.75..1.75 and overlaps P.
             return objectsOf(ref, p, KvLmSubItemPath({ref, mid, cell}, {gc}),
                              KvLmSubItemPath({p}, {gp}));
         },
         0, 0, true, 0},
        // Q is a unit box stretched ten times along y: 0.3 from P along x, where Q's own
        // coordinates are not stretched.
        {"apart by 0.3 from a stretched box, clearance 0.4",
         [](auto&, auto& m) { return stretchedApart(m); }, 1, 0.4, true, 0.3},
        {"apart by 0.3 from a stretched box, clearance 0.2",
         [](auto&, auto& m) { return stretchedApart(m); }, 1, 0.2, false, 0.3},
        {"a shell shown only as vertices",
         [](auto&, auto& m) {
             Objects o = twoBoxes(m, 0.5);
             o.q2.geometries().front().openAsShell()->setShowOnlyVertices(true);
             return o;
         },
         0, 0, false, 0},
    };
}

class CollidePairsTest : public GsFixture {
protected:
    // Runs an operation on a fresh model the view shows: 0 all within, 1 set against model,
    // 2 set against set.
    KvLmCollidedPairsArray run(int op, const Objects& o, const KvLmModelId& m,
                               const KvLmCollisionOptions& options, int32_t* status = nullptr) {
        KvLmCollidedPairsArray pairs;
        KvLmGsViewPtr v = view.openObject(0);
        KvLmSelectionSetPtr a = KvLmSelectionSet::createObject(),
                            b = KvLmSelectionSet::createObject();
        a->append(o.setP);
        b->append(o.setQ);
        int32_t r = -1;
        if (op == 0)
            r = v->collide(m, pairs, options);
        else if (op == 1)
            r = v->collide(a, m, pairs, options);
        else
            r = v->collide(a, b, pairs, options);
        if (status)
            *status = r;
        else
            EXPECT_EQ(r, 0);
        return pairs;
    }
    KvLmModelId freshModel(const char16_t* name) {
        KvLmModelId m = db.openObject(1)->createModel(name);
        view.openObject(1)->addModel(m);
        return m;
    }
};

TEST_F(CollidePairsTest, BoxAndMeshFixturesAtBothLevelsWithAndWithoutDistances) {
    for (const FixtureCase& c : fixtureCases()) {
        for (int32_t level : {0, 2}) {
            for (bool distance : {false, true}) {
                for (int op = 0; op < 3; ++op) {
                    SCOPED_TRACE(testing::Message()
                                 << c.name << ", level " << level << (distance ? ", distance" : "")
                                 << ", operation " << op);
                    const KvLmModelId m = freshModel(u"Case");
                    const Objects o = c.build(db.openObject(1), m.openObject(1));
                    KvLmCollisionOptions options;
                    options.setType(c.type);
                    options.setLevel(level);
                    options.setTolerance(c.tolerance);
                    options.setCalculateDistance(distance);
                    const KvLmCollidedPairsArray pairs = run(op, o, m, options);
                    if (!c.meet) {
                        EXPECT_TRUE(pairs.isEmpty());
                    } else {
                        ASSERT_EQ(pairs.size(), 1);
                        // All within a model names the earlier object first.
                        EXPECT_EQ(pairs[0].m_first, level == 0 ? o.p0 : o.p2);
                        EXPECT_EQ(pairs[0].m_second, level == 0 ? o.q0 : o.q2);
                        if (distance)
                            EXPECT_NEAR(pairs[0].m_distance, c.distance, 1e-6);
                        else
                            EXPECT_EQ(pairs[0].m_distance, -1.0);
                    }
                    db.openObject(1)->removeModel(m);
                }
            }
        }
    }
}

TEST_F(CollidePairsTest, PairsAreBetweenDifferentEntitiesInModelOrder) {
    const KvLmModelId m = freshModel(u"Order");
    KvLmModelPtr mp = m.openObject(1);
    // One entity with two overlapping shells, and two more entities overlapping both.
    KvLmEntityId twin = mp->appendEntity(u"Twin");
    const auto g1 = unitBox(twin.openObject(1), 0);
    const auto g2 = unitBox(twin.openObject(1), 0.5);
    KvLmEntityId x = mp->appendEntity(u"X"), y = mp->appendEntity(u"Y");
    const auto gx = unitBox(x.openObject(1), 0.75);
    const auto gy = unitBox(y.openObject(1), 0.8);
    KvLmCollisionOptions options;
    options.setLevel(2);
    KvLmCollidedPairsArray pairs;
    ASSERT_EQ(view.openObject(0)->collide(m, pairs, options), 0);
    const std::vector<std::pair<KvLmGeometryDataId, KvLmGeometryDataId>> want = {
        {g1, gx}, {g1, gy}, {g2, gx}, {g2, gy}, {gx, gy}};
    ASSERT_EQ(pairs.size(), int32_t(want.size()));
    for (int32_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].m_first.geometry(), want[size_t(i)].first) << i;
        EXPECT_EQ(pairs[i].m_second.geometry(), want[size_t(i)].second) << i;
    }
    // Appending keeps what the array held; a set against the model names the set's object
    // first and pairs two of its objects once.
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    set->append(y);
    set->append(x);
    options.setLevel(0);
    ASSERT_EQ(view.openObject(0)->collide(set, m, pairs, options), 0);
    ASSERT_EQ(pairs.size(), 8);
    EXPECT_EQ(pairs[5].m_first, KvLmSubItemPath({y}, {}));
    EXPECT_EQ(pairs[5].m_second, KvLmSubItemPath({twin}, {}));
    EXPECT_EQ(pairs[6].m_first, KvLmSubItemPath({y}, {}));
    EXPECT_EQ(pairs[6].m_second, KvLmSubItemPath({x}, {}));
    EXPECT_EQ(pairs[7].m_first, KvLmSubItemPath({x}, {}));
    EXPECT_EQ(pairs[7].m_second, KvLmSubItemPath({twin}, {}));
}

TEST_F(CollidePairsTest, BadInputGivesACodeOrNoPairs) {
    const KvLmModelId m = freshModel(u"Bad");
    KvLmModelPtr mp = m.openObject(1);
    KvLmEntityId p = mp->appendEntity(u"P"), q = mp->appendEntity(u"Q");
    unitBox(p.openObject(1), 0);
    unitBox(q.openObject(1), 0.5);
    KvLmCollidedPairsArray pairs;
    KvLmCollisionOptions options;
    KvLmGsViewPtr v = view.openObject(0);
    EXPECT_EQ(v->collide(KvLmModelId(), pairs, options), 5);
    EXPECT_EQ(v->collide(KvLmSelectionSetPtr(), m, pairs, options), 5);
    EXPECT_EQ(v->collide(KvLmSelectionSet::createObject(), KvLmSelectionSetPtr(), pairs, options),
              5);
    EXPECT_TRUE(pairs.isEmpty());
    // A not-finite placement, a not-finite vertex and an entity removed before the run.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KvGeMatrix3d bad;
    bad.entry[0][3] = nan;
    p.openObject(1)->setModelingMatrix(bad);
    KvLmEntityId r = mp->appendEntity(u"R");
    const KvGePoint3d pts[3] = {{0.5, 0.5, 0.5}, {nan, 0, 0}, {1, 1, 1}};
    const int32_t tri[] = {3, 0, 1, 2};
    r.openObject(1)->appendShell(3, pts, 4, tri);
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    set->append(p);
    set->append(r);
    KvLmEntityId gone = mp->appendEntity(u"Gone");
    unitBox(gone.openObject(1), 0.25);
    set->append(gone);
    mp->removeEntity(gone);
    EXPECT_EQ(v->collide(set, m, pairs, options), 0);
    EXPECT_EQ(v->collide(m, pairs, options), 0);
    for (const KvLmCollidedPair& pair : pairs) {
        EXPECT_NE(pair.m_first.entities().front(), p);
        EXPECT_NE(pair.m_second.entities().front(), p);
        EXPECT_NE(pair.m_first.entities().front(), gone);
    }
    // An empty model and a view that is gone.
    const KvLmModelId empty = freshModel(u"Empty");
    EXPECT_EQ(v->collide(empty, pairs, options), 0);
    KvLmCollidedPairsArray none;
    EXPECT_EQ(KvLmCollisionDetector::collide(KvLmGsViewId(), m, none, options), 12);
}

// A reference triangle distance written apart from the toolkit's: 0 when an edge of one
// crosses the other (Moller-Trumbore), else the least vertex-triangle and edge-edge distance
// by plain projection and clamping.
using V3 = std::array<double, 3>;
V3 sub(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 lerp(const V3& a, const V3& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
double len(const V3& a) {
    return std::sqrt(dot(a, a));
}
double pointSegment(const V3& p, const V3& a, const V3& b) {
    const V3 ab = sub(b, a);
    const double l2 = dot(ab, ab);
    const double t = l2 > 0 ? std::clamp(dot(sub(p, a), ab) / l2, 0.0, 1.0) : 0.0;
    return len(sub(p, lerp(a, b, t)));
}
bool edgeHits(const V3& p, const V3& q, const std::array<V3, 3>& t) {
    const V3 d = sub(q, p), e1 = sub(t[1], t[0]), e2 = sub(t[2], t[0]);
    const V3 h = cross(d, e2);
    const double det = dot(e1, h);
    if (std::fabs(det) < 1e-14)
        return false;
    const V3 s = sub(p, t[0]);
    const double u = dot(s, h) / det;
    const V3 qv = cross(s, e1);
    const double v = dot(d, qv) / det, w = dot(e2, qv) / det;
    return u >= 0 && v >= 0 && u + v <= 1 && w >= 0 && w <= 1;
}
double pointTriangle(const V3& p, const std::array<V3, 3>& t) {
    const V3 n = cross(sub(t[1], t[0]), sub(t[2], t[0]));
    const double nl = len(n);
    if (nl > 0) {
        const double h = dot(sub(p, t[0]), n) / nl;
        const V3 f = {p[0] - n[0] / nl * h, p[1] - n[1] / nl * h, p[2] - n[2] / nl * h};
        bool inside = true;
        for (int i = 0; i < 3; ++i)
            inside = inside && dot(cross(sub(t[(i + 1) % 3], t[i]), sub(f, t[i])), n) >= 0;
        if (inside)
            return std::fabs(h);
    }
    return std::min(
        {pointSegment(p, t[0], t[1]), pointSegment(p, t[1], t[2]), pointSegment(p, t[2], t[0])});
}
// Edge to edge by a fine search along one edge (the distance to a segment is convex).
double segmentSegment(const V3& a, const V3& b, const V3& c, const V3& d) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 48; ++i) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (pointSegment(lerp(a, b, m1), c, d) < pointSegment(lerp(a, b, m2), c, d))
            hi = m2;
        else
            lo = m1;
    }
    return pointSegment(lerp(a, b, (lo + hi) / 2), c, d);
}
std::pair<V3, double> sphereOf(const std::array<V3, 3>& t) {
    const V3 c = {(t[0][0] + t[1][0] + t[2][0]) / 3, (t[0][1] + t[1][1] + t[2][1]) / 3,
                  (t[0][2] + t[1][2] + t[2][2]) / 3};
    return {c, std::max({len(sub(t[0], c)), len(sub(t[1], c)), len(sub(t[2], c))})};
}
double triangleDistance(const std::array<V3, 3>& t, const std::array<V3, 3>& u) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        if (edgeHits(t[i], t[(i + 1) % 3], u) || edgeHits(u[i], u[(i + 1) % 3], t))
            return 0;
        best = std::min({best, pointTriangle(t[i], u), pointTriangle(u[i], t)});
        for (int j = 0; j < 3; ++j)
            best = std::min(best, segmentSegment(t[i], t[(i + 1) % 3], u[j], u[(j + 1) % 3]));
    }
    return best;
}

using Triangles = std::vector<std::array<V3, 3>>;

// The least distance of two triangle lists where it is within reach of the tolerance: pairs of
// triangles whose bounding spheres lie farther apart than the best distance so far, or than
// the tolerance, cannot make a pair nearer.
double leastTriangleDistance(const Triangles& a, const Triangles& b, double tolerance) {
    double d = 1e300;
    for (const auto& t : a)
        for (const auto& u : b) {
            const auto& [ct, rt] = sphereOf(t);
            const auto& [cu, ru] = sphereOf(u);
            if (len(sub(ct, cu)) - rt - ru < std::min(d, tolerance + 1e-6))
                d = std::min(d, triangleDistance(t, u));
        }
    return d;
}

// All with all over a model at a tolerance, with distances, against the wanted pairs (indices
// into `entities` in model order, with their distance); at least `atLeast` of them.
void expectAllWithAll(const KvLmGsViewId& view, const KvLmModelId& m, double tolerance,
                      const std::vector<std::tuple<size_t, size_t, double>>& want,
                      const std::vector<KvLmEntityId>& entities, size_t atLeast) {
    KvLmCollisionOptions options;
    options.setType(tolerance > 0 ? 1 : 0);
    options.setTolerance(tolerance);
    options.setCalculateDistance(true);
    KvLmCollidedPairsArray pairs;
    ASSERT_EQ(view.openObject(0)->collide(m, pairs, options), 0);
    EXPECT_GT(want.size(), atLeast) << "a scene with many pairs";
    ASSERT_EQ(pairs.size(), int32_t(want.size()));
    for (int32_t k = 0; k < pairs.size(); ++k) {
        const auto& [i, j, d] = want[size_t(k)];
        EXPECT_EQ(pairs[k].m_first, KvLmSubItemPath({entities[i]}, {})) << k;
        EXPECT_EQ(pairs[k].m_second, KvLmSubItemPath({entities[j]}, {})) << k;
        EXPECT_NEAR(pairs[k].m_distance, d, 1e-5) << k;
    }
}

TEST_F(CollidePairsTest, AllWithAllOnARandomSceneMatchesEveryTrianglePair) {
    const KvLmModelId m = freshModel(u"Random");
    KvLmModelPtr mp = m.openObject(1);
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> pos(0, 10), size(0.2, 1.0), angle(0, 2 * M_PI);
    const int n = 200;
    std::vector<KvLmEntityId> entities;
    std::vector<std::vector<std::array<V3, 3>>> tris(n);
    std::vector<V3> centres(n);
    std::vector<double> radii(n);
    std::vector<KvGeMatrix3d> places(n);
    std::vector<V3> sides(n);
    for (int i = 0; i < n; ++i) {
        entities.push_back(mp->appendEntity(u"Cell"));
        const double sx = size(rng), sy = size(rng), sz = size(rng);
        boxShell(entities.back().openObject(1), 0, 0, 0, sx, sy, sz);
        const KvGeMatrix3d place =
            KvGeMatrix3d::translation(KvGeVector3d(pos(rng), pos(rng), pos(rng) / 4)) *
            KvGeMatrix3d::rotation(angle(rng), KvGeVector3d(1, 2, 3).normal());
        entities.back().openObject(1)->setModelingMatrix(place);
        places[size_t(i)] = place;
        sides[size_t(i)] = {sx, sy, sz};
        const V3 corner[8] = {{0, 0, 0},  {sx, 0, 0},  {sx, sy, 0},  {0, sy, 0},
                              {0, 0, sz}, {sx, 0, sz}, {sx, sy, sz}, {0, sy, sz}};
        V3 w[8];
        for (int k = 0; k < 8; ++k) {
            const KvGePoint3d p =
                KvGePoint3d(corner[k][0], corner[k][1], corner[k][2]).transformBy(place);
            w[k] = {p.x, p.y, p.z};
        }
        const int q[6][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5},
                             {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
        for (const auto& f : q) {
            tris[size_t(i)].push_back({w[f[0]], w[f[1]], w[f[2]]});
            tris[size_t(i)].push_back({w[f[0]], w[f[2]], w[f[3]]});
        }
        const KvGePoint3d c = KvGePoint3d(sx / 2, sy / 2, sz / 2).transformBy(place);
        centres[size_t(i)] = {c.x, c.y, c.z};
        radii[size_t(i)] = len({sx / 2, sy / 2, sz / 2});
    }
    // One box inside another counts as colliding: its centre lies inside the other.
    auto inside = [&](int outer, const V3& p) {
        const KvGePoint3d local =
            KvGePoint3d(p[0], p[1], p[2]).transformBy(places[size_t(outer)].inverse());
        const V3& s = sides[size_t(outer)];
        return local.x >= 0 && local.x <= s[0] && local.y >= 0 && local.y <= s[1] && local.z >= 0 &&
               local.z <= s[2];
    };
    for (const double tolerance : {0.0, 0.3}) {
        SCOPED_TRACE(tolerance);
        std::vector<std::tuple<size_t, size_t, double>> want;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if (len(sub(centres[size_t(i)], centres[size_t(j)])) >
                    radii[size_t(i)] + radii[size_t(j)] + tolerance + 1e-9)
                    continue;
                double d = leastTriangleDistance(tris[size_t(i)], tris[size_t(j)], tolerance);
                if (d > 0 && (inside(i, centres[size_t(j)]) || inside(j, centres[size_t(i)])))
                    d = 0;
                if (d <= tolerance + 1e-9)
                    want.emplace_back(i, j, d);
            }
        expectAllWithAll(view, m, tolerance, want, entities, tolerance > 0 ? 200u : 80u);
    }
}

// A ball of `segments` rings and segments about (c, r) without its south cap (an open shell),
// appended to an entity; its triangles in world coordinates go to `tris`.
void openBallShell(const KvLmEntityPtr& e, const V3& c, double r, int segments, Triangles& tris) {
    std::vector<KvGePoint3d> points;
    std::vector<V3> at;
    auto add = [&](const V3& p) {
        points.emplace_back(p[0], p[1], p[2]);
        // The shell keeps its points as floats: the reference takes them so too.
        at.push_back({double(float(p[0])), double(float(p[1])), double(float(p[2]))});
    };
    add({c[0], c[1], c[2] + r});
    for (int i = 1; i <= segments; ++i) {
        const double polar = M_PI * i / (segments + 1);
        for (int k = 0; k < segments; ++k) {
            const double around = 2 * M_PI * k / segments;
            add({c[0] + r * std::sin(polar) * std::cos(around),
                 c[1] + r * std::sin(polar) * std::sin(around), c[2] + r * std::cos(polar)});
        }
    }
    auto ring = [&](int i, int k) { return int32_t(1 + (i - 1) * segments + k % segments); };
    std::vector<int32_t> list;
    auto triangle = [&](int32_t a, int32_t b, int32_t d) {
        list.insert(list.end(), {3, a, b, d});
        tris.push_back({at[size_t(a)], at[size_t(b)], at[size_t(d)]});
    };
    for (int k = 0; k < segments; ++k)
        triangle(0, ring(1, k), ring(1, k + 1));
    for (int i = 1; i < segments; ++i)
        for (int k = 0; k < segments; ++k) {
            triangle(ring(i, k), ring(i + 1, k), ring(i + 1, k + 1));
            triangle(ring(i, k), ring(i + 1, k + 1), ring(i, k + 1));
        }
    e->appendShell(int32_t(points.size()), points.data(), int32_t(list.size()), list.data());
}

// Grids of overlapping and of touching boxes with open balls among them, some of more
// triangles than a box walk takes (both trees are then walked in step): every pair a triangle
// pair or a box holding a ball gives, in model order, with its distance.
TEST_F(CollidePairsTest, AllWithAllOverGridsAndBallsMatchesEveryTrianglePair) {
    const KvLmModelId m = freshModel(u"GridsAndBalls");
    KvLmModelPtr mp = m.openObject(1);
    struct Shape {
        KvLmEntityId entity;
        Triangles tris;
        V3 lo, hi;
        bool box = false;
        V3 pole; // a ball's first point
    };
    std::vector<Shape> shapes;
    auto addBox = [&](double x, double y, double z) {
        Shape s;
        s.entity = mp->appendEntity(u"Box");
        boxShell(s.entity.openObject(1), x, y, z, 1, 1, 1);
        s.box = true;
        s.lo = {x, y, z};
        s.hi = {x + 1, y + 1, z + 1};
        const V3 w[8] = {
            {x, y, z},     {x + 1, y, z},     {x + 1, y + 1, z},     {x, y + 1, z},
            {x, y, z + 1}, {x + 1, y, z + 1}, {x + 1, y + 1, z + 1}, {x, y + 1, z + 1}};
        const int q[6][4] = {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5},
                             {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
        for (const auto& f : q) {
            s.tris.push_back({w[f[0]], w[f[1]], w[f[2]]});
            s.tris.push_back({w[f[0]], w[f[2]], w[f[3]]});
        }
        shapes.push_back(std::move(s));
    };
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            addBox(0.98 * i, 0.98 * j, 0); // overlapping: side and corner neighbours
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            addBox(6.0 + i, j, 0); // touching along faces and edges
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> x(-0.5, 10.5), y(-0.5, 5.5), z(-0.4, 1.4),
        radius(0.1, 0.45);
    std::uniform_int_distribution<int> segments(5, 13);
    for (int b = 0; b < 30; ++b) {
        Shape s;
        s.entity = mp->appendEntity(u"Ball");
        const V3 c = {x(rng), y(rng), z(rng)};
        const double r = radius(rng);
        openBallShell(s.entity.openObject(1), c, r, segments(rng), s.tris);
        s.lo = {c[0] - r, c[1] - r, c[2] - r};
        s.hi = {c[0] + r, c[1] + r, c[2] + r};
        s.pole = s.tris.front()[0];
        shapes.push_back(std::move(s));
    }
    const size_t n = shapes.size();
    std::vector<KvLmEntityId> entities;
    for (const Shape& shape : shapes)
        entities.push_back(shape.entity);
    for (const double tolerance : {0.0, 0.2}) {
        SCOPED_TRACE(tolerance);
        std::vector<std::tuple<size_t, size_t, double>> want;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                const Shape &p = shapes[i], &q = shapes[j];
                bool apart = false;
                for (int k = 0; k < 3; ++k)
                    apart = apart || p.lo[k] > q.hi[k] + tolerance + 1e-6 ||
                            q.lo[k] > p.hi[k] + tolerance + 1e-6;
                if (apart)
                    continue;
                double d = leastTriangleDistance(p.tris, q.tris, tolerance);
                // A closed box holds a ball whose surface it does not meet when the ball's
                // first point lies inside it (balls are open: they hold nothing).
                auto holdsBall = [](const Shape& box, const Shape& ball) {
                    if (!box.box || ball.box)
                        return false;
                    for (int k = 0; k < 3; ++k)
                        if (ball.pole[k] < box.lo[k] || ball.pole[k] > box.hi[k])
                            return false;
                    return true;
                };
                if (d > 0 && (holdsBall(p, q) || holdsBall(q, p)))
                    d = 0;
                if (d <= tolerance + 1e-9)
                    want.emplace_back(i, j, d);
            }
        expectAllWithAll(view, m, tolerance, want, entities, 100u);
    }
}

TEST_F(CollidePairsTest, TheBoundListsTheFirstPairsAndSaysWhatItLeftOut) {
    // 70 unit boxes, each a little further along x: all overlap, so every pair of the 70
    // collides, 2415 in all; 70 objects take two chunks of the search.
    const KvLmModelId m = freshModel(u"Bounded");
    KvLmModelPtr mp = m.openObject(1);
    const int n = 70;
    std::vector<KvLmEntityId> boxes;
    for (int i = 0; i < n; ++i) {
        boxes.push_back(mp->appendEntity(KvString::fromUtf8("B" + std::to_string(i))));
        unitBox(boxes.back().openObject(1), 0.01 * i);
    }
    const size_t all = size_t(n) * (n - 1) / 2;
    KvLmCollisionOptions unbounded;
    unbounded.setMaxPairs(0);
    KvLmCollidedPairsArray full;
    KvLmCollisionCut cut;
    ASSERT_EQ(view.openObject(0)->collide(m, full, unbounded, &cut), 0);
    ASSERT_EQ(size_t(full.size()), all);
    EXPECT_FALSE(cut.cut);
    // The pair at place k of the full list is (i, j): its first object's place is i.
    auto firstOf = [&](size_t k) {
        return size_t(
            std::find(boxes.begin(), boxes.end(), full[int32_t(k)].m_first.entities()[0]) -
            boxes.begin());
    };
    const struct {
        const char* name;
        uint32_t bound;
        uint32_t held; ///< pairs the array holds before the call
    } cases[] = {
        {"the default bound is above these pairs", KvLmCollisionOptions::kDefaultMaxPairs, 0},
        {"one pair", 1, 0},
        {"within the first object's pairs", 50, 0},
        {"just after the first object's pairs", 69, 0},
        {"inside the second chunk", 2100, 0},
        {"one short of all", uint32_t(all) - 1, 0},
        {"exactly all", uint32_t(all), 0},
        {"more than all", uint32_t(all) + 1, 0},
        {"an array that already holds pairs", 100, 60},
        {"an array already full", 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmCollisionOptions options;
        options.setMaxPairs(c.bound);
        KvLmCollidedPairsArray pairs;
        for (uint32_t k = 0; k < c.held; ++k)
            pairs.append(full[int32_t(k)]);
        cut = KvLmCollisionCut();
        ASSERT_EQ(view.openObject(0)->collide(m, pairs, options, &cut), 0);
        // What is listed is the start of the full list; the array never holds more than the
        // bound.
        const size_t room = c.bound - c.held;
        const size_t listed = std::min(room, all);
        ASSERT_EQ(size_t(pairs.size()), c.held + listed);
        for (size_t k = 0; k < listed; ++k)
            ASSERT_EQ(pairs[int32_t(c.held + k)], full[int32_t(k)]) << k;
        EXPECT_EQ(cut.cut, room < all);
        if (room < all) {
            EXPECT_EQ(cut.objects, uint64_t(n));
            EXPECT_EQ(cut.compared, firstOf(room));
            EXPECT_EQ(cut.at, full[int32_t(room)].m_first);
        }
    }
    // The other operations stop at the bound too: a set of all boxes against the model.
    KvLmSelectionSetPtr set = KvLmSelectionSet::createObject();
    for (const KvLmEntityId& b : boxes)
        set->append(b);
    KvLmCollisionOptions options;
    options.setMaxPairs(10);
    for (int op = 1; op <= 2; ++op) {
        SCOPED_TRACE(op);
        KvLmCollidedPairsArray pairs;
        cut = KvLmCollisionCut();
        KvLmGsViewPtr v = view.openObject(0);
        ASSERT_EQ(op == 1 ? v->collide(set, m, pairs, options, &cut)
                          : v->collide(set, set, pairs, options, &cut),
                  0);
        EXPECT_EQ(pairs.size(), 10);
        EXPECT_TRUE(cut.cut);
        EXPECT_EQ(cut.at, KvLmSubItemPath({boxes[0]}, {}));
    }
}

} // namespace
