// Snap queries per geometry kind: the point of a mode nearest the pick point on screen.
#include <LM_Orrery/LM_Orrery.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Make = std::function<KvLmGeometryDataId(KvLmEntity&, const KvLmDatabaseId&)>;

// An open L of three vertices. Its ends are (0,0,0) and (10,10,0), and (10,0,0) is the one inner
// vertex, which lets the cases tell mode 0 from mode 1.
KvLmGeometryDataId polyline(KvLmEntity& e, const KvLmDatabaseId&) {
    const KvGePoint3d p[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    return e.appendPolyline(3, p);
}
KvLmGeometryDataId circle(KvLmEntity& e, const KvLmDatabaseId&) {
    // Centre at the origin, radius 2, in the z = 0 plane, so (2,0,0) is one of its quadrant
    // points.
    return e.appendCircle({0, 0, 0}, 2, {0, 0, 1});
}
KvLmGeometryDataId arc(KvLmEntity& e, const KvLmDatabaseId&) {
    // Half a circle of radius 2 through three points: the ends are (2,0,0) and (-2,0,0), and the
    // centre, which is not passed in, comes out as the origin.
    return e.appendCircularArc({2, 0, 0}, {0, 2, 0}, {-2, 0, 0});
}
KvLmGeometryDataId polygon(KvLmEntity& e, const KvLmDatabaseId&) {
    // The first corner is not repeated at the end. The edge from (0,2,0) back to (0,0,0) is
    // implied, and its midpoint (0,1,0) is one of the expected answers.
    const KvGePoint3d p[] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}};
    return e.appendPolygon(4, p);
}
// A 2 x 2 x 2 box about the origin.
KvLmGeometryDataId box(KvLmEntity& e, const KvLmDatabaseId&) {
    return e.appendBox({0, 0, 0}, 2, 2, 2, {0, 0, 1}, {1, 0, 0});
}
// The unit square at z = 0 as two triangles.
KvLmGeometryDataId shell(KvLmEntity& e, const KvLmDatabaseId&) {
    const KvGePoint3d v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Each face is a vertex count followed by that many indices, so two triangles take 2 x 4 = 8
    // entries.
    const int32_t f[] = {3, 0, 1, 2, 3, 0, 2, 3};
    return e.appendShell(4, v, 8, f);
}
// A 40 x 40 grid of unit squares at z = 0 from the origin: big enough that the queries go
// through the shell's box trees.
KvLmGeometryDataId bigShell(KvLmEntity& e, const KvLmDatabaseId&) {
    // Gives 41 x 41 = 1681 vertices and 1600 square faces.
    constexpr int n = 40;
    std::vector<KvGePoint3d> v;
    // Rows run along x, so the vertex (x, y) lands at index y * 41 + x, which the face loop below
    // relies on.
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            v.emplace_back(x, y, 0);
    std::vector<int32_t> f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Index of the square's lower left corner. The loop goes right, up and back left: for
            // x = 1, y = 0 it is 1, 2, 43, 42, and 43 is the vertex (2, 1) because 41 + 2 = 43.
            const int32_t k = y * (n + 1) + x;
            f.insert(f.end(), {4, k, k + 1, k + n + 2, k + n + 1});
        }
    return e.appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data());
}
KvLmGeometryDataId cloud(KvLmEntity& e, const KvLmDatabaseId&) {
    // The last two points share x and y and differ in z, so seen along z they fall on one spot and
    // depth has to decide between them.
    const KvGePoint3d p[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 5}, {0, 1, -5}};
    return e.appendPointCloud(4, p);
}
// 300 x 300 points on the unit grid at z = 0 and one above (10, 10): big enough that the query
// goes through the cloud's cells.
KvLmGeometryDataId bigCloud(KvLmEntity& e, const KvLmDatabaseId&) {
    std::vector<KvGePoint3d> p;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            p.emplace_back(x, y, 0);
    // Seen along z this point covers (10, 10, 0), so a query there has to compare depths. It
    // brings the cloud to 90001 points.
    p.emplace_back(10, 10, 5);
    return e.appendPointCloud(int32_t(p.size()), p.data());
}
KvLmGeometryDataId text(KvLmEntity& e, const KvLmDatabaseId& db) {
    // The style is made in the same database as the entity, which is why the makers take the
    // database id as well.
    KvLmTextStyleId style = db.openObject(1)->createTextStyle(u"Snap");
    return e.appendText({0, 0, 0}, u"1.000", 1, style);
}
KvLmGeometryDataId raster(KvLmEntity& e, const KvLmDatabaseId& db) {
    KvLmRasterImageId image = db.openObject(1)->createRasterImage(u"Snap");
    return e.appendRasterImage(image, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
}
KvLmGeometryDataId grid(KvLmEntity& e, const KvLmDatabaseId&) {
    return e.appendGrid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 5, 5, 0);
}

// Eye axes as rows: looking from +x at the origin, eye x along world y, eye y along world z.
KvGeMatrix3d fromPlusX() {
    // A world point (x, y, z) becomes (y, z, x) for the eye, so world x is the depth and a larger
    // x is nearer the eye. The point (40, 6, 0), for instance, is seen at (6, 0) with depth 40.
    // The loops replace the upper 3 x 3 part alone.
    KvGeMatrix3d m;
    const double rows[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.entry[r][c] = rows[r][c];
    return m;
}

// One query and its answer. The last two fields have defaults, so a row that looks along z and
// moves nothing can leave them out; a row that gives just a transform writes {} for the viewing
// matrix.
struct Case {
    const char* name;
    Make make;
    int32_t mode;
    KvGePoint3d pick;
    std::optional<KvGePoint3d> expected; // none: nothing is appended
    KvGeMatrix3d viewing = KvGeMatrix3d();
    // Left empty, it makes the query get a null pointer instead of an identity matrix.
    std::optional<KvGeMatrix3d> transform = std::nullopt;
};

// Starts the toolkit and shuts it down around each test. The shapes of all cases in a test pile up
// in one entity, which does no harm because a query is put to a single geometry and not to the
// entity.
class KvLmSnapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The toolkit has to be initialised before the factory can create a database.
        m_factory = kvLmInitialize();
        m_db = m_factory.createDatabase();
        KvLmModelId model = m_db.openObject(1)->createModel(u"Model");
        m_entity = model.openObject(1)->appendEntity(u"Entity");
    }
    void TearDown() override {
        // The reverse order of SetUp: the database goes while the toolkit is still up.
        m_factory.removeDatabase(m_db);
        kvLmUninitialize();
    }
    KvLmGeometryDataPtr make(const Make& m) {
        KvLmEntityPtr e = m_entity.openObject(1);
        KvLmGeometryDataId id = m(*e, m_db);
        // ASSERT macros return without a value and so cannot stand in a function that returns one.
        // The callers check the pointer for null themselves.
        EXPECT_FALSE(id.isNull());
        return id.openObject(nullptr);
    }

    KvLmFactoryId m_factory;
    KvLmDatabaseId m_db;
    KvLmEntityId m_entity;
};

TEST_F(KvLmSnapTest, EachQueryAppendsTheNearestPointOfItsMode) {
    // With a transform, pick and answer are both in moved coordinates: the stored end (0,0,0) is
    // answered as (10,0,0) for a pick at (18,-1,0).
    const KvGeMatrix3d shift = KvGeMatrix3d::translation({10, 0, 0});
    // Distance is measured on screen, among the points of the mode alone. For "polyline ends" the
    // inner vertex (10,0,0) is closest to the pick (8,-1), but mode 0 weighs just the ends:
    // squared distances 65 and 125, so (0,0,0) wins. Points on one spot are settled by depth, as
    // with the box corners at z = 1 and z = -1. In the end-on case the vertical edge at (1,1)
    // would be nearer than (1,0), yet it shows as a dot and gives no midpoint.
    const Case cases[] = {
        {"polyline ends", polyline, 0, {8, -1, 0}, KvGePoint3d(0, 0, 0)},
        {"polyline far end", polyline, 0, {9, 9, 0}, KvGePoint3d(10, 10, 0)},
        {"polyline inner vertex", polyline, 1, {1, 1, 0}, KvGePoint3d(10, 0, 0)},
        {"polyline nearest", polyline, 2, {5, 2, 0}, KvGePoint3d(5, 0, 0)},
        {"polyline nearest past the end", polyline, 2, {-3, 1, 0}, KvGePoint3d(0, 0, 0)},
        {"polyline midpoint", polyline, 4, {9, 6, 0}, KvGePoint3d(10, 5, 0)},
        {"polyline moved", polyline, 0, {18, -1, 0}, KvGePoint3d(10, 0, 0), {}, shift},
        {"polyline moved, pick at the stored end",
         polyline,
         0,
         {1, 0, 0},
         KvGePoint3d(10, 0, 0),
         {},
         shift},
        {"circle centre", circle, 3, {1, 1, 0}, KvGePoint3d(0, 0, 0)},
        {"circle quadrant", circle, 1, {1.9, 0.3, 0}, KvGePoint3d(2, 0, 0)},
        {"circle nearest", circle, 2, {3, 0, 0}, KvGePoint3d(2, 0, 0)},
        {"arc ends", arc, 0, {-1.5, 0.2, 0}, KvGePoint3d(-2, 0, 0)},
        {"arc centre", arc, 3, {5, 5, 0}, KvGePoint3d(0, 0, 0)},
        {"polygon corner", polygon, 0, {3.8, 1.9, 0}, KvGePoint3d(4, 2, 0)},
        {"polygon centre", polygon, 3, {0, 0, 0}, KvGePoint3d(2, 1, 0)},
        {"polygon closing edge midpoint", polygon, 4, {0.2, 1.1, 0}, KvGePoint3d(0, 1, 0)},
        {"polygon face", polygon, 2, {1, 1, 0}, KvGePoint3d(1, 1, 0)},
        {"box corner nearest the eye", box, 0, {0.9, 0.8, 0}, KvGePoint3d(1, 1, 1)},
        {"box corner seen from +x", box, 0, {0, 0.9, 0.8}, KvGePoint3d(1, 1, 1), fromPlusX()},
        {"box centre", box, 3, {0.5, 0.5, 0}, KvGePoint3d(0, 0, 0)},
        {"box edge midpoint", box, 4, {0.1, 0.9, 0}, KvGePoint3d(0, 1, 1)},
        {"box edge seen end-on offers no midpoint", box, 4, {0.95, 0.7, 0}, KvGePoint3d(1, 0, 1)},
        {"box top face", box, 2, {0.2, 0.3, 0}, KvGePoint3d(0.2, 0.3, 1)},
        {"box moved", box, 0, {10.9, 0.8, 0}, KvGePoint3d(11, 1, 1), {}, shift},
        {"shell vertex", shell, 0, {0.9, 0.8, 0}, KvGePoint3d(1, 1, 0)},
        {"shell face", shell, 2, {0.3, 0.4, 0}, KvGePoint3d(0.3, 0.4, 0)},
        {"shell off the faces", shell, 2, {0.5, -2, 0}, KvGePoint3d(0.5, 0, 0)},
        {"shell edge midpoint", shell, 4, {0.45, -0.1, 0}, KvGePoint3d(0.5, 0, 0)},
        {"shell moved", shell, 0, {10.1, 0.1, 0}, KvGePoint3d(10, 0, 0), {}, shift},
        {"big shell vertex", bigShell, 0, {3.2, 5.9, 0}, KvGePoint3d(3, 6, 0)},
        {"big shell face", bigShell, 2, {12.3, 7.4, 0}, KvGePoint3d(12.3, 7.4, 0)},
        {"big shell off the faces", bigShell, 2, {20.4, -3, 0}, KvGePoint3d(20.4, 0, 0)},
        {"big shell edge midpoint", bigShell, 4, {7.45, 9.1, 0}, KvGePoint3d(7.5, 9, 0)},
        {"big shell vertex nearest the eye",
         bigShell,
         0,
         {0, 5.9, 0.1},
         KvGePoint3d(40, 6, 0),
         fromPlusX()},
        {"big shell moved", bigShell, 0, {13.2, 5.9, 0}, KvGePoint3d(13, 6, 0), {}, shift},
        {"cloud point", cloud, 0, {0.9, 0.2, 0}, KvGePoint3d(1, 0, 0)},
        {"cloud point nearest the eye", cloud, 0, {0.1, 0.9, 0}, KvGePoint3d(0, 1, 5)},
        {"cloud moved", cloud, 0, {10.9, 0.2, 0}, KvGePoint3d(11, 0, 0), {}, shift},
        {"big cloud point", bigCloud, 0, {100.3, 57.8, 0}, KvGePoint3d(100, 58, 0)},
        {"big cloud point nearest the eye", bigCloud, 0, {10.1, 9.9, 0}, KvGePoint3d(10, 10, 5)},
        {"big cloud off its side", bigCloud, 0, {-40, 123.2, 0}, KvGePoint3d(0, 123, 0)},
        {"big cloud moved", bigCloud, 0, {110.3, 57.8, 0}, KvGePoint3d(110, 58, 0), {}, shift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmGeometryDataPtr g = make(c.make);
        ASSERT_FALSE(g.isNull());
        EXPECT_TRUE(g->supportsSnapMode(c.mode));
        // The vector starts with a point far from the shapes, so the checks can tell appending
        // from overwriting or clearing.
        std::vector<KvGePoint3d> points = {KvGePoint3d(-99, -99, -99)};
        const int32_t rc = g->getSnapPoints(c.mode, c.pick, c.viewing, points,
                                            c.transform ? &*c.transform : nullptr);
        // A fatal check, like the size check after it, because points[1] is read below.
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(points.size(), 2u); // one point appended, what was there kept
        EXPECT_EQ(points[0], KvGePoint3d(-99, -99, -99));
        // The answer is computed, hence the tolerance; the seeded point must come back exactly.
        EXPECT_NEAR(points[1].x, c.expected->x, 1e-6);
        EXPECT_NEAR(points[1].y, c.expected->y, 1e-6);
        EXPECT_NEAR(points[1].z, c.expected->z, 1e-6);
    }
}

// A mode the kind does not offer answers 4; a supported mode that finds nothing answers 6. In
// neither case is anything appended.
TEST_F(KvLmSnapTest, ModesWithoutPointsAppendNothing) {
    struct Offer {
        const char* name;
        Make make;
        std::vector<int32_t> modes;
    };
    // The modes each kind offers. Kinds with an empty list must refuse every number tried below.
    const Offer offers[] = {
        {"polyline", polyline, {0, 1, 2, 4}},
        {"circle", circle, {1, 2, 3}},
        {"arc", arc, {0, 2, 3}},
        {"polygon", polygon, {0, 2, 3, 4}},
        {"box", box, {0, 2, 3, 4}},
        {"shell", shell, {0, 2, 4}},
        {"cloud", cloud, {0}},
        {"text", text, {}},
        {"raster image", raster, {}},
        {"grid", grid, {}},
    };
    for (const Offer& o : offers) {
        SCOPED_TRACE(o.name);
        KvLmGeometryDataPtr g = make(o.make);
        ASSERT_FALSE(g.isNull());
        // -1 and 5 lie on either side of the numbers that some kind offers and are in no list, so
        // each kind has to refuse them.
        for (int32_t mode : {-1, 0, 1, 2, 3, 4, 5}) {
            SCOPED_TRACE(mode);
            const bool offered = std::find(o.modes.begin(), o.modes.end(), mode) != o.modes.end();
            EXPECT_EQ(g->supportsSnapMode(mode), offered);
            std::vector<KvGePoint3d> points;
            // The transform argument is left out, and the pick at the origin is enough for each
            // offered mode of these shapes to find one point.
            const int32_t rc = g->getSnapPoints(mode, {0, 0, 0}, KvGeMatrix3d(), points);
            EXPECT_EQ(rc, offered ? 0 : 4);
            EXPECT_EQ(points.size(), offered ? 1u : 0u);
        }
    }
    // A polyline of one point has no inner vertex.
    KvLmEntityPtr e = m_entity.openObject(1);
    // Both vertices are ends, so nothing is left for mode 1, which found (10,0,0) on the
    // three-vertex polyline. The kind still supports the mode, so the answer is 6 and not 4.
    const KvGePoint3d one[] = {{1, 1, 1}, {2, 2, 2}};
    KvLmGeometryDataPtr line = e->appendPolyline(2, one).openObject(nullptr);
    std::vector<KvGePoint3d> points;
    EXPECT_EQ(line->getSnapPoints(1, {0, 0, 0}, KvGeMatrix3d(), points), 6);
    EXPECT_TRUE(points.empty());
}

} // namespace
