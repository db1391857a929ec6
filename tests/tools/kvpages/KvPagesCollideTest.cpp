// kvpages FILE collide: the collision panel's runs on a file, printed as the title and rows.
#include "../../viewer/support/ViewerTestApp.h"

#include "KvPagesRun.h"

#include <LM_Orrery/LM_Orrery.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A unit cube shell centred on (x, 0, 0).
void cubeShell(const KvLmModelPtr& m, const char* name, double x) {
    // Corners 0 to 3 run counter-clockwise round the bottom at z = -0.5, and 4 to 7 repeat that
    // order at z = 0.5, so corner i + 4 stands above corner i.
    const KvGePoint3d v[8] = {{x - 0.5, -0.5, -0.5}, {x + 0.5, -0.5, -0.5}, {x + 0.5, 0.5, -0.5},
                              {x - 0.5, 0.5, -0.5},  {x - 0.5, -0.5, 0.5},  {x + 0.5, -0.5, 0.5},
                              {x + 0.5, 0.5, 0.5},   {x - 0.5, 0.5, 0.5}};
    // Each triangle is its vertex count, 3, and then three indices: 12 triangles of 4 numbers make
    // the 48 passed below. The winding turns each normal outward, for example 0, 2, 1 points down
    // from the bottom.
    const int32_t faces[] = {3, 0, 2, 1, 3, 0, 3, 2, 3, 4, 5, 6, 3, 4, 6, 7,
                             3, 0, 1, 5, 3, 0, 5, 4, 3, 1, 2, 6, 3, 1, 6, 5,
                             3, 2, 3, 7, 3, 2, 7, 6, 3, 3, 0, 4, 3, 3, 4, 7};
    m->appendEntity(KvString::fromUtf8(name)).openObject(1)->appendShell(8, v, 48, faces);
}

class KvPagesCollideTest : public KvPagesFileTest {
protected:
    void SetUp() override {
        m_file = path("boxes.lsf");
        kvLmInitialize();
        KvLmDatabaseId id = kvLmGetFactory().createDatabase();
        {
            // The inner block ends the life of the database and model pointers before the database
            // is removed and the library shut down below.
            KvLmDatabasePtr db = id.openObject(1);
            KvLmModelPtr row = db->createModel(u"Row").openObject(1);
            // Cubes 1 wide at steps of 0.9 overlap their neighbours by 0.1, while Box0 and Box2
            // stay 0.8 apart. The row therefore has exactly three colliding pairs.
            for (int i = 0; i < 4; ++i)
                cubeShell(row, ("Box" + std::to_string(i)).c_str(), 0.9 * i);
            KvLmModelPtr other = db->createModel(u"Other").openObject(1);
            // Post spans 0.85 to 1.85 in x: it cuts into Box1 (0.4 to 1.4) and Box2 (1.3 to 2.3)
            // and stays 0.35 clear of Box0 and Box3.
            cubeShell(other, "Post", 1.35);
            ASSERT_EQ(db->writeFile(KvString::fromUtf8(m_file)), 0);
        }
        kvLmGetFactory().removeDatabase(id);
        kvLmUninitialize();
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(KvPagesCollideTest, AllWithAllPrintsTheTitleAndEveryRow) {
    const PagesRun r = kvpages({m_file, "collide"});
    ASSERT_EQ(r.rc, 0) << r.err;
    // rfind with position 0 can match only at the start, so this tests a prefix: the title has to
    // come before any row.
    EXPECT_EQ(r.out.rfind("title\tResults", 0), 0u) << r.out;
    EXPECT_TRUE(has(r.out, "row\tCollision 1\tBox0\tBox1\t-\n")) << r.out;
    EXPECT_TRUE(has(r.out, "row\tCollision 2\tBox1\tBox2\t-\n")) << r.out;
    EXPECT_TRUE(has(r.out, "row\tCollision 3\tBox2\tBox3\t-\n")) << r.out;
    // Post overlaps Box1 and Box2, so a fourth collision would mean that the default run had
    // reached into the second model.
    EXPECT_FALSE(has(r.out, "Collision 4")) << r.out;
    // Geometry level with distances; the second model alone meets nothing.
    const PagesRun g = kvpages({m_file, "collide", "--level", "1", "--distance"});
    // At this level the names carry the shell as well. The last column, "-" in the runs above,
    // holds the distance, which is 0 for overlapping boxes.
    EXPECT_TRUE(has(g.out, "row\tCollision 1\tBox0/Shell\tBox1/Shell\t0\n")) << g.out;
    // Model indices count from zero: 1 is "Other", which holds Post alone. Finding no collision is
    // still a success.
    const PagesRun other = kvpages({m_file, "collide", "--model", "1"});
    EXPECT_EQ(other.rc, 0);
    EXPECT_FALSE(has(other.out, "row\t")) << other.out;
}

TEST_F(KvPagesCollideTest, SidesAndClearance) {
    // Naming the sides pairs entities across models: Post is in "Other" and the boxes are in
    // "Row". Box1 and Box2 also overlap each other but share a side, so that pair is not expected.
    const PagesRun r =
        kvpages({m_file, "collide", "--side-a", "Post", "--side-b", "Box1,Box2,Box3"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(has(r.out, "row\tCollision 1\tPost\tBox1\t-\n")) << r.out;
    EXPECT_TRUE(has(r.out, "row\tCollision 2\tPost\tBox2\t-\n")) << r.out;
    EXPECT_FALSE(has(r.out, "Box3")) << r.out;
    // Clearance: Post and Box3 are 0.35 apart, within 0.5 and not within 0.3.
    const PagesRun c = kvpages({m_file, "collide", "--side-a", "Post", "--side-b", "Box3", "--type",
                                "1", "--tolerance", "0.5", "--distance"});
    ASSERT_EQ(c.rc, 0) << c.err;
    // The expected text stops after 0.35 with no newline, so further digits of the computed
    // distance do not fail the test.
    EXPECT_TRUE(has(c.out, "row\tCollision 1\tPost\tBox3\t0.35")) << c.out;
    const PagesRun near = kvpages({m_file, "collide", "--side-a", "Post", "--side-b", "Box3",
                                   "--type", "1", "--tolerance", "0.3"});
    EXPECT_FALSE(has(near.out, "row\t")) << near.out;
    // Bad input: usage (2), unknown entity names (1).
    EXPECT_EQ(kvpages({m_file, "collide", "--level", "2"}).rc, 2);
    // One side without the other is a usage error, not a run against everything.
    EXPECT_EQ(kvpages({m_file, "collide", "--side-a", "Post"}).rc, 2);
    const PagesRun none = kvpages({m_file, "collide", "--side-a", "Nope", "--side-b", "Box0"});
    EXPECT_EQ(none.rc, 1);
    EXPECT_TRUE(has(none.err, "Nope")) << none.err;
}

} // namespace
