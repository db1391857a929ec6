// Kept statistics: after every step of a table of add / change / remove / load / copy sequences
// the counts and sizes a database, model or block keeps equal those of a walk over everything it
// holds, and the objects size equals the bytes the scene stream writer writes.
#include "LmTestUtil.h"

#include <BK_Root/KvMemoryStream.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace LmTest;

/// What one sequence works on: the database and the objects its steps made.
struct StatisticScene {
    // The scene holds ids, not open pointers. Each step opens what it needs and lets go of it, so
    // no object stays open while the figures are compared.
    KvLmDatabaseId db;
    KvLmModelId model;
    KvLmBlockId block;
    KvLmEntityId entity;
    KvLmGeometryDataId shell, cloud, mesh;
    KvLmRegAppId app;
};

using StatisticStep = std::function<void(StatisticScene&)>;

// The steps run in order on one scene, each on top of what the earlier ones left, and the figures
// are compared after each. An empty list still checks the new and the built scene.
struct StatisticCase {
    const char* name;
    std::vector<StatisticStep> steps;
};

// Serves as polyline, polygon, shell vertices and cloud points alike, so each of these has three
// points.
const KvGePoint3d kStatTriangle[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
// One face: the count 3 and then its three vertex indices, four entries in all.
const int32_t kFaces[] = {3, 0, 1, 2};

/// A model with one entity holding a shell, a point cloud and a mesh, a block with a polyline
/// inserted into the model, a layer, a material, a device with a view.
void buildStatisticScene(StatisticScene& s) {
    KvLmDatabasePtr db = s.db.openObject(1);
    s.app = db->registerApp(u"Statistic test");
    db->createLayer(u"Walls").openObject(1)->setColor(KvLmColorDef(1, 2, 3));
    db->createMaterial(u"Steel").openObject(1)->setOpacity(0.5);
    // Made before the model because appendInsert below needs the id of the block.
    s.block = db->createBlock(u"Bolt");
    s.block.openObject(1)->appendEntity(u"b").openObject(1)->appendPolyline(3, kStatTriangle);
    s.model = db->createModel(u"Model", 0, true);
    KvLmModelPtr model = s.model.openObject(1);
    s.entity = model->appendEntity(u"e");
    KvLmEntityPtr e = s.entity.openObject(1);
    // The order shell, cloud, mesh matters: reloadFromStream finds the three again by their
    // position in the entity.
    s.shell = e->appendShell(3, kStatTriangle, 4, kFaces);
    s.cloud = e->appendPointCloud(3, kStatTriangle, nullptr, nullptr);
    // Two rows of three points, which makes 1 x 2 cells. Together with the shell's triangle that
    // gives the three faces CountsAreThoseOfTheScene expects.
    const KvGePoint3d grid[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    s.mesh = e->appendMesh(2, 3, grid);
    model->appendInsert(u"bolt1", s.block);
    model->appendLight(u"sun");
    KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
    KvLmGsViewId view = dev->createView(u"View", true);
    // Creating a view does not yet show it on the device; it has to be added, and it gets the
    // model separately.
    dev->addView(view);
    view.openObject(1)->addModel(s.model);
}

/// Bytes the writer puts into a stream for the database.
uint64_t writtenBytes(const KvLmDatabaseId& id) {
    // A fresh stream for each call, so its length is the size of this one writing. It does not use
    // the kept figures and can therefore check them.
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    EXPECT_EQ(id.openObject()->writeStream(mem.get()), 0);
    return mem->bytes().size();
}

void expectGeometryKeptEqualsWalked(const KvLmGeometryStatistic& kept,
                                    const KvLmGeometryStatistic& walked, const std::string& what) {
    // Counts are compared kind by kind, so a failure names the kind that went wrong instead of a
    // differing total.
    for (int32_t t = 0; t < KvLmGeometryStatistic::kTypeCount; ++t)
        EXPECT_EQ(kept.getCount(t), walked.getCount(t)) << what << " kind " << t;
    EXPECT_EQ(kept.getObjectsSize(), walked.getObjectsSize()) << what;
}

/// Kept figures against the walk and the writer, for the database and each model and block.
void expectKeptEqualsWalked(const KvLmDatabaseId& id, const std::string& where) {
    KvLmDatabasePtr db = id.openObject();
    // Leaves just this function on failure; the calling test goes on with its next step.
    ASSERT_TRUE(db) << where;
    // Read before the walk and the writing below, so neither of them can have touched the
    // database's kept figures first.
    const KvLmDatabaseStatistic kept = db->getStatistic();
    const KvLmDatabaseStatistic walked = kvLmWalkDatabaseStatistic(id);
    for (int32_t t = 0; t < 10; ++t)
        EXPECT_EQ(kept.getCount(t), walked.getCount(t)) << where << " kind " << t;
    EXPECT_EQ(kept.getObjectsSize(), walked.getObjectsSize()) << where;
    EXPECT_EQ(kept.getInitialSize(), walked.getInitialSize()) << where;
    EXPECT_EQ(kept.getAttributesSize(), 0u) << where;
    // Holds as long as the database has no hierarchy trees. Their section is written too but is
    // not part of the objects size, as CountsAreThoseOfTheScene shows.
    EXPECT_EQ(kept.getObjectsSize(), writtenBytes(id)) << where;
    // The database total could still be right with an amount booked to the wrong owner, so each
    // model and block is compared on its own as well.
    for (KvLmModelIterator it = db->getModelsIterator(); !it.done(); it.step())
        expectGeometryKeptEqualsWalked(it.current().openObject()->getGeometryStatistic(),
                                       kvLmWalkGeometryStatistic(it.current()), where + " model");
    for (KvLmBlockIterator it = db->getBlocksIterator(); !it.done(); it.step())
        expectGeometryKeptEqualsWalked(it.current().openObject()->getGeometryStatistic(),
                                       kvLmWalkGeometryStatistic(it.current()), where + " block");
}

class LmStatisticTest : public ToolkitTest {};

// Reads the database back from its stream; the steps after it work on the read one.
void reloadFromStream(StatisticScene& s) {
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    ASSERT_EQ(s.db.openObject()->writeStream(mem.get()), 0);
    // Writing leaves the position at the end of the stream. Without going back there would be
    // nothing to read.
    mem->rewind();
    int32_t result = -1;
    KvLmDatabaseId back = kvLmGetFactory().readStream(mem.get(), true, false, &result);
    ASSERT_EQ(result, 0);
    // Compares the loaded figures with those of the source before the scene lets go of the source
    // id.
    EXPECT_EQ(back.openObject()->getStatistic().getObjectsSize(),
              s.db.openObject()->getStatistic().getObjectsSize());
    // From here the scene means the loaded database. The other ids still belong to the old one, so
    // each has to be looked up again, or later steps would change a database that is no longer
    // compared.
    s.db = back;
    KvLmDatabasePtr db = back.openObject();
    s.model = db->findModel(u"Model");
    // The scene has one block, so the first is Bolt; in the same way the first entity of the model
    // is "e".
    s.block = db->getBlocksIterator().current();
    s.entity = s.model.openObject()->getFirstEntity();
    // Relies on the stream keeping the order in which buildStatisticScene appended the geometries.
    KvLmGeometryIterator g = s.entity.openObject()->getGeometriesIterator();
    s.shell = g.current();
    g.step();
    s.cloud = g.current();
    g.step();
    s.mesh = g.current();
    s.app = db->registerApp(u"Statistic test");
}

// The sequences: each starts from buildStatisticScene.
const std::vector<StatisticCase> kStatisticCases = {
    {"empty database", {}},
    {"names and values change",
     {[](StatisticScene& s) { s.entity.openObject(1)->setName(u"a much longer name"); },
      [](StatisticScene& s) { s.entity.openObject(1)->setColor(KvLmColorDef(7, 8, 9)); },
      [](StatisticScene& s) {
          s.model.openObject(1)->setModelingMatrix(KvGeMatrix3d::translation({1, 2, 3}), 0);
      },
      [](StatisticScene& s) { s.db.openObject(1)->setPartialIndexing(true); },
      [](StatisticScene& s) {
          // The first layer is Walls, the one layer the scene makes.
          s.db.openObject(1)->getLayersIterator().current().openObject(1)->setDescription(
              u"outer walls");
      },
      [](StatisticScene& s) { s.entity.openObject(1)->setName(u""); }}},
    {"geometry grows and shrinks",
     {[](StatisticScene& s) {
          // The cloud goes from 3 points to 1000 here and down to 1 in the last step, so both the
          // point count and the size have to follow in both directions.
          std::vector<KvGePoint3d> pts(1000, KvGePoint3d(1, 2, 3));
          s.cloud.openAsPointCloud()->setPoints(int32_t(pts.size()), pts.data());
      },
      [](StatisticScene& s) {
          const KvGePoint3d quad[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
          // Two triangles and then a loop with a negative count, which marks a hole in the face
          // before it: 4 + 4 + 5 = 13 entries.
          const int32_t faces[] = {3, 0, 1, 2, 3, 0, 2, 3, -4, 0, 1, 2, 3};
          s.shell.openAsShell()->setVerticesAndFaces(4, quad, 13, faces);
      },
      [](StatisticScene& s) {
          // Colours faces 0 and 1, so it has to come after the step that gave the shell a second
          // face.
          s.shell.openAsShell()->setFaceColors({0, 1},
                                               {KvLmColorDef(1, 1, 1), KvLmColorDef(2, 2, 2)});
      },
      [](StatisticScene& s) { s.cloud.openAsPointCloud()->setColors({0}, {0x123456u}); },
      [](StatisticScene& s) { s.cloud.openAsPointCloud()->setPoints(1, kStatTriangle); }}},
    {"objects added",
     {[](StatisticScene& s) {
          KvLmEntityPtr e = s.model.openObject(1)->appendEntity(u"more").openObject(1);
          e->appendCircle({0, 0, 0}, 2, {0, 0, 1});
          // The null style id shows that a text can be appended without a text style.
          e->appendText({5, 5, 5}, u"Label", 2.0, KvLmTextStyleId(), true);
          // Geometry one level deeper, so the change has to reach the model through the nested
          // entity and its parent.
          e->appendSubEntity(u"nested").openAsSubEntity(1)->appendPolyline(3, kStatTriangle);
      },
      [](StatisticScene& s) {
          // Apart from the second model, these are kinds of object the built scene does not
          // create, so further counts of the database begin to move.
          KvLmDatabasePtr db = s.db.openObject(1);
          db->createLinetype(u"Dashed");
          db->createTextStyle(u"Notes");
          db->createBackground(u"Sky", 1);
          db->createRasterImage(u"logo").openObject(1)->setPixelData({1, 2, 3, 4});
          db->createVisualStyle(u"Mine", u"Shaded");
          db->createModel(u"Second", 0, true);
      },
      [](StatisticScene& s) {
          // The model inserts this block but is not touched by the step; model and block are each
          // compared with their own walk.
          s.block.openObject(1)->appendEntity(u"b2").openObject(1)->appendPolygon(3, kStatTriangle);
      }}},
    {"objects removed",
     {[](StatisticScene& s) { s.entity.openObject(1)->removeGeometry(s.cloud); },
      [](StatisticScene& s) { s.model.openObject(1)->removeEntity(s.entity); },
      [](StatisticScene& s) { s.model.openObject(1)->removeAllEntities(); },
      [](StatisticScene& s) { s.db.openObject(1)->removeBlock(s.block); },
      [](StatisticScene& s) { s.db.openObject(1)->removeModel(s.model); }}},
    {"changed then removed before a statistic", {[](StatisticScene& s) {
         // All of this is one step, with no statistic asked for in between. The removal must take
         // out what was booked for the entity, whether or not the 500 points and the new name have
         // been counted yet, or a remainder would stay in the totals.
         std::vector<KvGePoint3d> pts(500, KvGePoint3d(4, 5, 6));
         s.cloud.openAsPointCloud()->setPoints(int32_t(pts.size()), pts.data());
         s.entity.openObject(1)->setName(u"renamed");
         s.model.openObject(1)->removeEntity(s.entity);
     }}},
    {"left out of the stream and back",
     {[](StatisticScene& s) { s.entity.openObject(1)->setNeedSaveInFile(false); },
      [](StatisticScene& s) {
          // Changes below an object that is not written leave the written size as it is.
          std::vector<KvGePoint3d> pts(64, KvGePoint3d(1, 1, 1));
          // The 64 points stay out of the size for now, but the next step puts the entity back
          // into the stream and they have to appear then.
          s.cloud.openAsPointCloud()->setPoints(int32_t(pts.size()), pts.data());
      },
      [](StatisticScene& s) { s.entity.openObject(1)->setNeedSaveInFile(true); },
      [](StatisticScene& s) { s.model.openObject(1)->setNeedSaveInFile(false); },
      [](StatisticScene& s) { s.mesh.openObject(1)->setNeedSaveInFile(false); },
      [](StatisticScene& s) { s.model.openObject(1)->setNeedSaveInFile(true); }}},
    {"user data and its application",
     {[](StatisticScene& s) {
          // Eight bytes on the entity and one on the model under one application, so the later
          // steps that switch the application's saving off and on concern data in two places.
          s.entity.openObject(1)->appendUserData(KvLmByteUserData("handle!!", 8), s.app);
          s.model.openObject(1)->appendUserData(KvLmByteUserData("m", 1), s.app);
      },
      [](StatisticScene& s) {
          // Data for an application the entity already has data of, with 13 bytes instead of 8.
          s.entity.openObject(1)->appendUserData(KvLmByteUserData("longer handle", 13), s.app);
      },
      [](StatisticScene& s) { s.app.openObject(1)->setNeedSaveInFile(false); },
      [](StatisticScene& s) { s.app.openObject(1)->setNeedSaveInFile(true); },
      [](StatisticScene& s) { s.entity.openObject(1)->removeUserData(s.app); },
      [](StatisticScene& s) {
          // Data of an application made after the others.
          const KvLmRegAppId other = s.db.openObject(1)->registerApp(u"Other");
          s.shell.openObject(1)->appendUserData(KvLmByteUserData("x", 1), other);
      }}},
    {"loaded from a stream, then changed",
     {reloadFromStream, [](StatisticScene& s) { s.entity.openObject(1)->setName(u"after load"); },
      [](StatisticScene& s) { s.entity.openObject(1)->removeGeometry(s.mesh); }}},
    {"changes undone",
     {[](StatisticScene& s) {
          // There and back within one step: the size must end where it began, with nothing left
          // over from the longer name.
          s.entity.openObject(1)->setName(u"temporary");
          s.entity.openObject(1)->setName(u"e");
      },
      [](StatisticScene& s) {
          const KvLmEntityId copy = s.model.openObject(1)->appendEntity(u"copy");
          // The copy takes over the entity's content and is then removed, so what the copying
          // added must be taken away in full.
          copy.openObject(1)->copyContentFrom(s.entity);
          s.model.openObject(1)->removeEntity(copy);
      },
      [](StatisticScene& s) {
          const KvLmEntityId other = s.model.openObject(1)->appendEntity(u"other");
          other.openObject(1)->copyGeometry(s.shell);
          // Copies in the other direction, onto an entity that already holds a shell, a cloud and
          // a mesh, from one that got just a copied shell.
          s.entity.openObject(1)->copyContentFrom(other);
      }}},
};

TEST_F(LmStatisticTest, KeptFiguresEqualTheWalkAfterEveryStep) {
    for (const StatisticCase& c : kStatisticCases) {
        StatisticScene s;
        s.db = kvLmGetFactory().createDatabase();
        // A new database is not empty, since it comes with built-in visual styles, so the figures
        // have to agree before anything is added.
        expectKeptEqualsWalked(s.db, std::string(c.name) + ", new");
        buildStatisticScene(s);
        expectKeptEqualsWalked(s.db, std::string(c.name) + ", built");
        for (size_t i = 0; i < c.steps.size(); ++i) {
            c.steps[i](s);
            // Steps are numbered from 0 in the message, which matches their place in the table.
            expectKeptEqualsWalked(s.db, std::string(c.name) + ", step " + std::to_string(i));
        }
    }
}

// Fixed numbers for the built scene. The other test compares two ways of counting and would not
// notice if both were wrong alike.
TEST_F(LmStatisticTest, CountsAreThoseOfTheScene) {
    StatisticScene s;
    s.db = kvLmGetFactory().createDatabase();
    buildStatisticScene(s);
    KvLmDatabasePtr db = s.db.openObject();
    const KvLmDatabaseStatistic st = db->getStatistic();
    EXPECT_EQ(st.getCount(0), 1u); // models
    EXPECT_EQ(st.getCount(1), 1u); // blocks
    EXPECT_EQ(st.getCount(3), 1u); // layers
    EXPECT_EQ(st.getCount(5), 1u); // materials
    EXPECT_EQ(st.getCount(7), 1u); // devices
    EXPECT_EQ(st.getCount(8), 8u); // the built-in visual styles
    // Counts for the model alone: the polyline inside the block is not among them, although the
    // model inserts that block.
    const KvLmGeometryStatistic m = s.model.openObject()->getGeometryStatistic();
    EXPECT_EQ(m.getCount(0), 1u);  // entities
    EXPECT_EQ(m.getCount(1), 1u);  // lights
    EXPECT_EQ(m.getCount(2), 1u);  // inserts
    EXPECT_EQ(m.getCount(11), 1u); // shells
    EXPECT_EQ(m.getCount(20), 1u); // meshes
    EXPECT_EQ(m.getCount(21), 1u); // point clouds
    // Adding up the vertices of cloud, shell and mesh would give 3 + 3 + 6 = 12, so this count
    // does not take in all three.
    EXPECT_EQ(m.getCount(26), 3u); // points
    EXPECT_EQ(m.getCount(27), 3u); // faces: the triangle and the 1 x 2 cells of the mesh
    EXPECT_GT(m.getObjectsSize(), 0u);
    // The model is one part of the database, which also holds the block, the layer, the material
    // and the device.
    EXPECT_LT(m.getObjectsSize(), st.getObjectsSize());

    // A stream of the database and its hierarchy trees: the objects size leaves the hierarchy
    // section (20 bytes of framing and its payload) out.
    const KvLmMHBTreeStorageId storage = KvLmMHBTreeBuilder::createStorage(s.db, u"Spatial");
    KvLmMHBTreeNodePtr root = KvLmMHBTreeBuilder::createNode(1, u"Site");
    // The child is tied to the tree by the parent list, so its own pointer need not be kept. This
    // has to happen before setTree is given the root.
    KvLmMHBTreeBuilder::createNode(2, u"Storey", {root.get()});
    ASSERT_TRUE(KvLmMHBTreeBuilder::setTree(storage, root));
    // Read after the tree is set; if the trees counted as objects, it would differ from the walk.
    const uint64_t objects = db->getStatistic().getObjectsSize();
    EXPECT_EQ(objects, kvLmWalkDatabaseStatistic(s.db).getObjectsSize());
    // More than the 20 bytes of framing, because the section also carries the nodes.
    EXPECT_GT(writtenBytes(s.db), objects + 20);
}

// Face lists with runs of triangles broken by other loops and holes: the kept face count of
// the model and the triangles of the shell (a face with holes after it is not counted).
TEST_F(LmStatisticTest, FacesAndTrianglesOfMixedLoops) {
    struct Case {
        const char* name;
        std::vector<int32_t> faces;
        // Loops count holes as well as outer loops.
        uint64_t loops;
        // Triangles are those the faces without holes split into, so a quad gives two. A face
        // followed by a hole goes to uncounted as one face, whatever its size.
        int64_t triangles, uncounted;
    };
    // In "a hole after the last of a run" the entries form four loops. The -3 belongs to the
    // second triangle, which becomes uncounted, and the first and last triangles remain: loops 4,
    // triangles 2, uncounted 1. In "triangles then a quad" the two triangles and the quad's two
    // make 4.
    const Case cases[] = {
        {"one triangle", {3, 0, 1, 2}, 1, 1, 0},
        {"triangles", {3, 0, 1, 2, 3, 0, 2, 3, 3, 1, 2, 3}, 3, 3, 0},
        {"triangles then a quad", {3, 0, 1, 2, 3, 0, 2, 3, 4, 0, 1, 2, 3}, 3, 4, 0},
        {"a quad then triangles", {4, 0, 1, 2, 3, 3, 0, 1, 2, 3, 1, 2, 3}, 3, 4, 0},
        {"a hole after the last of a run",
         {3, 0, 1, 2, 3, 0, 2, 3, -3, 0, 1, 2, 3, 1, 2, 3},
         4,
         2,
         1},
        {"a hole after a quad", {4, 0, 1, 2, 3, -3, 0, 1, 2, 3, 0, 1, 2}, 3, 1, 1},
        {"a hole after a lone triangle", {3, 0, 1, 2, -3, 1, 2, 3}, 2, 0, 1},
    };
    const KvGePoint3d square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        // Each case has a database of its own, so the model's face count comes from this one
        // shell.
        KvLmDatabaseId db = kvLmGetFactory().createDatabase();
        KvLmModelId model = db.openObject(1)->createModel(u"Model", 0, true);
        KvLmGeometryDataId shell =
            model.openObject(1)->appendEntity(u"e").openObject(1)->appendShell(
                4, square, int32_t(c.faces.size()), c.faces.data());
        ASSERT_FALSE(shell.isNull()) << c.name;
        EXPECT_EQ(model.openObject()->getGeometryStatistic().getCount(27), c.loops) << c.name;
        // Preset to -1 so that an expected 0 proves numTriangles wrote it.
        int64_t uncounted = -1;
        EXPECT_EQ(shell.openAsShell()->numTriangles(&uncounted), c.triangles) << c.name;
        EXPECT_EQ(uncounted, c.uncounted) << c.name;
        kvLmGetFactory().removeDatabase(db);
    }
}

} // namespace
