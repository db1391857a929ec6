// The scene stream: a round trip of every object kind, safe saving and refused files, also
// those whose bytes are intact and whose content makes no sense.
#include "LmStreamCodec.h"
#include "LmTestUtil.h"

#include "LmStore.h"

#include <BK_Root/KvMemoryStream.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace LmTest;

/// A text dump of what a database holds, through the public interface, for comparisons.
std::string dump(const KvLmDatabaseId& id) {
    // Two dumps are compared as plain strings, so what goes in must not depend on which database
    // it came from: objects appear by name, never by id. The handle is the one number of identity
    // printed, so equal dumps also mean that handles survive a round trip. Doubles use the
    // stream's default of six significant digits, so differences smaller than that do not show.
    std::ostringstream out;
    KvLmDatabasePtr db = id.openObject();
    // Asks for the object's data under each registered application in turn. The cast gives null
    // where there is none, or where it is not byte data, and then nothing is printed. The length
    // is passed explicitly because the bytes need not end in a zero.
    auto ud = [&](KvLmObject* o) {
        for (KvLmRegAppIterator r = db->getRegAppsIterator(); !r.done(); r.step()) {
            const KvLmByteUserData* b = KvLmByteUserData::cast(o->getUserData(r.current()).get());
            if (b)
                out << " ud[" << r.current().openObject()->getName().toUtf8()
                    << "]=" << std::string(reinterpret_cast<const char*>(b->data()), b->length());
        }
    };
    auto ext = [&](const KvGeExtents3d& e) {
        out << " ext(" << e.minPoint().x << "," << e.minPoint().y << "," << e.minPoint().z << ":"
            << e.maxPoint().x << "," << e.maxPoint().y << "," << e.maxPoint().z << ")";
    };
    ud(db.get());
    out << "\n";
    for (KvLmLayerIterator it = db->getLayersIterator(); !it.done(); it.step()) {
        KvLmLayerPtr l = it.current().openObject();
        out << "layer " << l->getName().toUtf8() << " " << l->getColor().packed() << " "
            << l->isVisible() << "\n";
    }
    for (KvLmMaterialIterator it = db->getMaterialsIterator(); !it.done(); it.step()) {
        KvLmMaterialPtr m = it.current().openObject();
        out << "material " << m->getName().toUtf8() << " " << m->getOpacity() << " "
            << m->getDiffuse().getColor().packed() << "\n";
    }
    for (KvLmTextStyleIterator it = db->getTextStylesIterator(); !it.done(); it.step()) {
        KvLmTextStylePtr t = it.current().openObject();
        out << "textstyle " << t->getName().toUtf8() << " " << t->getFont().m_typeface.toUtf8()
            << " " << t->getFont().m_bold << " " << t->getAlignmentMode() << "\n";
    }
    for (KvLmHighlightStyleIterator it = db->getHighlightStylesIterator(); !it.done(); it.step()) {
        KvLmHighlightStylePtr h = it.current().openObject();
        // The cast makes the weight print as a number even if the field is a character-sized
        // integer, which a stream would print as a character.
        out << "highlight " << h->getName().toUtf8() << " " << h->isBuiltIn() << " "
            << int(h->getEntry(4).m_edgesLineWeight) << "\n";
    }
    for (KvLmVisualStyleIterator it = db->getVisualStylesIterator(); !it.done(); it.step()) {
        KvLmVisualStylePtr v = it.current().openObject();
        out << "visualstyle " << v->getName().toUtf8() << " " << v->getOption(4) << "\n";
    }
    // Just the names of the tree storages are listed. What a tree holds is checked by the
    // hierarchy test, which reads the nodes themselves.
    for (KvLmMHBTreeStorageIterator it = db->getMHBTreeStoragesIterator(); !it.done(); it.step())
        out << "tree " << it.current().openObject()->getName().toUtf8() << "\n";
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
        KvLmModelPtr model = m.current().openObject();
        out << "model " << model->getName().toUtf8() << " " << model->getSectionable();
        ud(model.get());
        out << "\n";
        for (KvLmEntityIterator e = model->getEntitiesIterator(); !e.done(); e.step()) {
            KvLmEntityPtr ent = e.current().openObject();
            // The layer is tested for null before it is opened, and "-" stands for an entity
            // without one. Losing a layer reference therefore changes the text instead of ending
            // the dump.
            out << " entity " << ent->getType() << " " << ent->getName().toUtf8() << " "
                << ent->getHandle() << " c" << ent->getColor().packed() << " l"
                << (ent->getLayer().getLayer().isNull()
                        ? std::string("-")
                        : ent->getLayer().getLayer().openObject()->getName().toUtf8());
            ud(ent.get());
            out << "\n";
            for (KvLmGeometryIterator g = ent->getGeometriesIterator(); !g.done(); g.step()) {
                KvLmGeometryDataPtr geom = g.current().openObject();
                out << "  " << KvString(KvLmGeometryType::name(geom->getType())).toUtf8();
                KvGeExtents3d x;
                // A result of 0 means that the extents were filled in. A geometry that has none
                // prints no "ext" at all, so gaining or losing extents shows as a difference too.
                if (geom->getExtents(x) == 0)
                    ext(x);
                out << " c" << geom->getColor().packed();
                ud(geom.get());
                out << "\n";
            }
        }
    }
    for (KvLmGsDeviceIterator d = db->getDevicesIterator(); !d.done(); d.step()) {
        KvLmGsDevicePtr dev = d.current().openObject();
        out << "device " << dev->getName().toUtf8() << " " << dev->isActive() << " "
            << dev->numViews() << " bg" << dev->getBackgroundColor() << "\n";
        // The views are printed in the order of the device's list, so a changed order is a
        // difference. The last value is the link back from the view to its device, printed as the
        // outcome of a comparison because the ids themselves belong to one database.
        for (int i = 0; i < dev->numViews(); ++i) {
            KvLmGsViewPtr v = dev->viewAt(i).openObject();
            const KvLmViewCamera c = v->getCamera();
            out << " view " << v->getName().toUtf8() << " " << v->getRenderMode() << " "
                << v->numModels() << " " << c.m_position.z << " " << c.m_fieldWidth << " "
                << v->numCuttingPlanes() << " " << (v->getDevice() == dev->getId()) << "\n";
        }
    }
    return out.str();
}

// Gives each test a newly built scene in m_db and clears the factory afterwards. The tests either
// read back what the scene writes or decode it with LmStreamCodec, change one thing and encode it
// again, so they depend on the names, order and counts that build() sets up.
class LmStreamTest : public ::testing::Test {
protected:
    // The library is initialised before the factory is asked for a database, and build() needs
    // that database. If an assertion in build() fails, GoogleTest skips the test body, so no test
    // runs on half a scene.
    void SetUp() override {
        kvLmInitialize();
        m_db = kvLmGetFactory().createDatabase();
        build();
    }
    void TearDown() override {
        // Removes whatever the factory still lists, so a test may leave a database behind, or stop
        // at a failed assertion, without disturbing the next one. The iterator is stepped after
        // its current database is gone and has to tolerate that. This must come before
        // kvLmUninitialize().
        for (KvLmDatabaseIterator it = kvLmGetFactory().getDatabasesIterator(); !it.done();
             it.step())
            kvLmGetFactory().removeDatabase(it.current());
        kvLmUninitialize();
    }
    /// The database written to a stream, decoded: its sections and its scene section's tree.
    void decodeWritten(std::optional<LmStreamCodec::Stream>& stream,
                       std::optional<LmStreamCodec::Node>& tree) {
        // The results come back through references because ASSERT macros need a function that
        // returns void. A failed ASSERT leaves this helper only, which is why callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE; without it they would go on to use empty optionals.
        KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
        ASSERT_EQ(m_db.openObject()->writeStream(mem.get()), 0);
        stream = LmStreamCodec::decode(mem->bytes());
        ASSERT_TRUE(stream);
        ASSERT_FALSE(stream->sections.empty());
        tree = LmStreamCodec::decodeTree(stream->sections[0].payload);
        ASSERT_TRUE(tree);
    }
    /// One database with every object kind and one entity holding every geometry kind.
    void build() {
        // Tests look things up here by fixed facts: the layer "Walls", the text style
        // "$SnapTextStyle", the block "Bolt" with an entity as its first child, one device with
        // one view that shows one model. Changing any of them means changing the tests that count
        // or name them.
        KvLmDatabasePtr db = m_db.openObject(1);
        KvLmRegAppId app = db->registerApp(u"Import to Orrery - name for save");
        db->appendUserData(KvLmByteUserData("scan", 4), app);
        KvLmLayerId layer = db->createLayer(u"Walls");
        layer.openObject(1)->setColor(KvLmColorDef(1, 2, 3));
        KvLmMaterialPtr mat = db->createMaterial(u"Steel").openObject(1);
        mat->setOpacity(0.5);
        KvLmMaterialColor diffuse;
        diffuse.setColor(KvLmColorDef(9, 8, 7));
        mat->setDiffuse(diffuse);
        KvLmTextStyleId ts = db->createTextStyle(u"$SnapTextStyle");
        KvLmTextFont font;
        font.m_typeface = u"Arial", font.m_bold = true, font.m_pitchAndFamily = 34;
        ts.openObject(1)->setFont(font);
        ts.openObject(1)->setAlignmentMode(13);
        // The new style is based on "Default", which is looked up in a database created a moment
        // ago, so this relies on a new database already holding that style.
        KvLmHighlightStyleId hs =
            db->createHighlightStyle(u"Mine", db->findHighlightStyle(u"Default"));
        KvLmHighlightEntry entry;
        entry.m_edgesLineWeight = 7;
        hs.openObject(1)->setEntry(5, entry);
        db->createVisualStyle(u"$X-Ray_for_collide", u"X-Ray").openObject(1)->setOption(4, 0.25);
        db->createLinetype(u"Dashed");
        db->createMHBTreeStorage(u"Spatial structure");
        db->createBackground(u"Sky", 1);
        KvLmRasterImageId img = db->createRasterImage(u"logo");
        img.openObject(1)->setPixelData({1, 2, 3, 4});
        KvLmBlockId block = db->createBlock(u"Bolt");
        const KvGePoint3d p3[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        block.openObject(1)->appendEntity(u"b").openObject(1)->appendPolyline(2, p3);

        KvLmModelId modelId = db->createModel(u"Model", 0, true);
        KvLmModelPtr model = modelId.openObject(1);
        model->setSectionable(false);
        model->appendUserData(KvLmByteUserData("m", 1), app);
        KvLmEntityPtr e = model->appendEntity(u"all kinds").openObject(1);
        e->setColor(KvLmColorDef(10, 20, 30));
        e->setLayer(KvLmLayerDef(layer));
        e->appendUserData(KvLmByteUserData("e", 1), app);
        // A face list is a vertex count followed by that many indices into the points: {3, 0, 1,
        // 2} is one triangle over points 0, 1 and 2. The cases with senseless face lists are
        // variations of this one.
        const int32_t faces[] = {3, 0, 1, 2};
        const double radii[] = {0.5, 0.5};
        // A curve of degree 2 over 3 control points needs 2 + 3 + 1 = 6 knots. The threefold 0 and
        // 1 at the ends make it start and end on its outer control points.
        const double knots[] = {0, 0, 0, 1, 1, 1};
        const KvLmRGBColorDef colors[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        const KvGePoint3d mesh[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        // The order is part of the scene. Below, ids[0] is used as the polyline, ids[8] as the
        // shell and ids[12] as the sub-entity, and the round trip test steps eight times to reach
        // the shell again, so new kinds belong at the end.
        std::vector<KvLmGeometryDataId> ids = {
            e->appendPolyline(3, p3),
            e->appendCircle({0, 0, 0}, 2, {0, 0, 1}),
            e->appendCircleWedge({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}),
            e->appendCircularArc({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}),
            e->appendEllipse({0, 0, 0}, {3, 0, 0}, {0, 1, 0}),
            e->appendEllipticArc({0, 0, 0}, {3, 0, 0}, {0, 1, 0}, 0, 1),
            e->appendPolygon(3, p3),
            e->appendText({5, 5, 5}, u"Label", 2.0, ts, true),
            e->appendShell(3, p3, 4, faces),
            e->appendSphere({0, 0, 9}, 1, {0, 0, 1}, {1, 0, 0}, 20),
            e->appendCylinder(2, p3, 2, radii, 3, 50),
            e->appendInsertGeometry(block),
            e->appendSubEntity(u"nested"),
            e->appendNurbs(2, 3, p3, nullptr, 6, knots),
            e->appendRasterImage(img, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}),
            e->appendInfiniteLine({0, 0, 0}, {1, 1, 1}, 1),
            e->appendMesh(2, 2, mesh),
            e->appendPointCloud(3, p3, nullptr, nullptr),
            e->appendGrid({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, 10, 10, 0),
            e->appendColoredShape(3, p3, 4, faces, colors),
            e->appendBox({0, 0, 0}, 1, 2, 3, {0, 0, 1}, {1, 0, 0}),
            e->appendBrep(0.1),
            e->appendRcsPointCloud(
                KvPointCloudDataSourcePtr(new ListSource({{1, 2, 3, 0xFF010203u, 0.f}})),
                u"scan.rcs"),
        };
        // A kind that could not be appended would drop out of both sides of a comparison
        // unnoticed, so a null id ends the set-up here, before the ids are used by position.
        for (const KvLmGeometryDataId& id : ids)
            ASSERT_FALSE(id.isNull());
        // The shell has a single face, so one colour for face 0 is a complete list. The case that
        // writes two colours for the same shell relies on this count.
        ids[8].openAsShell()->setFaceColors({0}, {KvLmColorDef(4, 5, 6)});
        ids[0].openObject(1)->appendUserData(KvLmByteUserData("g", 1), app);
        ids[12].openAsSubEntity(1)->appendPolyline(2, p3);
        // The insert, the light and the camera come after "all kinds", which therefore stays the
        // first entity of the model, where the round trip test looks for it. This is the scene's
        // one insert entity, and several cases find it by its kind.
        model->appendInsert(u"bolt1", block).openObjectAsInsert(1)->setPosition({7, 7, 7});
        model->appendLight(u"sun").openObjectAsLight(1)->setIntensity(0.7);
        model->appendCamera(u"").openObjectAsCamera(1)->setView({0, 0, 5}, {0, 0, 0}, {0, 1, 0});

        KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
        dev->setBackgroundColor(0x00112233);
        KvLmGsViewId view = dev->createView(u"View", true);
        dev->addView(view);
        KvLmGsViewPtr v = view.openObject(1);
        v->addModel(modelId);
        v->setRenderMode(4);
        v->setView({0, 0, 3}, {0, 0, 0}, {0, 1, 0}, 4, 3, 0);
        v->addCuttingPlane(KvGePlane({0, 0, 0}, {0, 0, 1}));
        v->addSiblingView(u"overlay"); // not written: overlays belong to the session
        // Made after "Model" on purpose of order: tests take the first model of the decoded tree
        // and expect it to be "Model", with an entity below it. This one is empty and no view
        // shows it.
        db->createModel(u"$Markups", 0, true);
    }
    KvLmDatabaseId m_db;
};

TEST_F(LmStreamTest, RoundTripKeepsEveryObjectKind) {
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    ASSERT_EQ(m_db.openObject()->writeStream(mem.get()), 0);
    // Writing leaves the stream's position behind the last byte, so it is set back before the same
    // stream is read.
    mem->rewind();
    // Runs only when the environment variable holds a path, and then leaves the scene there as a
    // file. The outcome of this write is not part of the test.
    if (const char* seed = std::getenv("LM_STREAM_SEED")) // a fuzzing seed with every kind
        m_db.openObject()->writeFile(KvString::fromUtf8(seed));
    // Starts at a value that is not the expected one, so a reader that never sets the result fails
    // the check below instead of passing by chance.
    int32_t result = -1;
    KvLmDatabaseId back = kvLmGetFactory().readStream(mem.get(), true, false, &result);
    ASSERT_EQ(result, 0);
    ASSERT_FALSE(back.isNull());
    const std::string a = dump(m_db), b = dump(back);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("RcsPointCloud"), std::string::npos); // the dump lists kinds by name
    EXPECT_NE(a.find("Brep"), std::string::npos);
    // The dump says nothing about blocks, linetypes, backgrounds or raster images, so the total
    // from the database's own statistic is compared as well.
    EXPECT_EQ(m_db.openObject()->getStatistic().getObjectsSize(),
              back.openObject()->getStatistic().getObjectsSize());

    // Details a dump does not show.
    KvLmDatabasePtr db = back.openObject();
    KvLmEntityPtr e = db->findModel(u"Model").openObject()->getFirstEntity().openObject();
    KvLmGeometryIterator g = e->getGeometriesIterator();
    // Eight steps from the first geometry lead to index 8, the shell in the list of build(). If
    // the reader reordered the geometries, the cast below would not give a shell and the assertion
    // would stop the test before it is used.
    for (int i = 0; i < 8; ++i)
        g.step();
    KvLmShellDataPtr shell = g.current().openAsShell();
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->getFaceColors(0, 1)[0], KvLmColorDef(4, 5, 6));
    EXPECT_FALSE(shell->hasFaceNormals());
    // The text is found by its type, not by position, and the pointer stays null if the reader
    // lost it. The assertion after the loop catches that before the string is read.
    KvLmTextDataPtr text;
    for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step())
        if (it.current().getType() == KvLmGeometryType::kText)
            text = it.current().openAsText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getString(), KvString(u"Label"));
    // References follow the objects: the text style id names the re-read style.
    EXPECT_EQ(text->getTextStyleDef().getTextStyle(), db->findTextStyle(u"$SnapTextStyle"));
    EXPECT_EQ(e->getLayer().getLayer(), db->findLayer(u"Walls"));
    KvLmGsViewPtr view =
        db->getDevicesIterator().current().openObject()->getActiveView().openObject();
    // The expected ids are looked up in the database that was read, not taken from m_db: a
    // reference carried over unchanged from the written database would fail here.
    EXPECT_EQ(view->modelAt(0), db->findModel(u"Model"));
    EXPECT_EQ(view->getSiblingViews().count(), 0u);
}

// The devices in the order a reorder gives them, each listed one first and the others after as
// they were, in the database and in a stream read back (the models between them keep their
// places); a reorder that names a device twice or an id that is no device of the database
// changes nothing.
TEST_F(LmStreamTest, DevicesKeepTheOrderTheyAreGivenInAStreamReadBack) {
    // Each case is a list handed to reorderDevices, the result it returns and the device order
    // afterwards. A short list is allowed: {"B"} gives B, A, C, and an empty one leaves A, B, C.
    // In the refused cases a valid "C" comes first, so moving devices before the whole list is
    // checked would show.
    struct Case {
        const char* name;
        std::vector<const char*> order; // device names; "other" a device of another database
        int32_t result;
        std::vector<const char*> devices;
    } const cases[] = {
        {"as made", {}, 0, {"A", "B", "C"}},
        {"all three", {"C", "A", "B"}, 0, {"C", "A", "B"}},
        {"one first", {"B"}, 0, {"B", "A", "C"}},
        {"the last two swapped", {"A", "C", "B"}, 0, {"A", "C", "B"}},
        {"one named twice", {"C", "C"}, KvLmResult::kNotFound, {"A", "B", "C"}},
        {"another database's", {"C", "other"}, KvLmResult::kNotFound, {"A", "B", "C"}},
    };
    auto names = [](const KvLmDatabaseId& id) {
        std::vector<std::string> out;
        for (KvLmGsDeviceIterator it = id.openObject()->getDevicesIterator(); !it.done(); it.step())
            out.push_back(it.current().openObject()->getName().toUtf8());
        return out;
    };
    auto models = [](const KvLmDatabaseId& id) {
        std::vector<std::string> out;
        for (KvLmModelIterator it = id.openObject()->getModelsIterator(); !it.done(); it.step())
            out.push_back(it.current().openObject()->getName().toUtf8());
        return out;
    };
    // The foreign device is also called "C", like one of the case's own. A lookup by name would
    // accept it, so the refusal shows that the id itself is checked.
    const KvLmDatabaseId other = kvLmGetFactory().createDatabase();
    const KvLmGsDeviceId otherDevice = other.openObject(1)->createDevice(u"C");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvLmDatabaseId id = kvLmGetFactory().createDatabase();
        KvLmDatabasePtr db = id.openObject(1);
        std::map<std::string, KvLmGsDeviceId> devices;
        // Makes a device with one view, so the dumps compared at the end of a case contain view
        // lines and links from view to device as well.
        auto device = [&](const char16_t* name) {
            const KvLmGsDeviceId made = db->createDevice(name);
            KvLmGsDevicePtr d = made.openObject(1);
            d->addView(d->createView(u"View", true));
            return made;
        };
        // Models are created between the devices, so the order of devices among the database's
        // objects is not one unbroken run. Writing them in their new order must leave M1 before
        // M2.
        devices["A"] = device(u"A");
        db->createModel(u"M1");
        devices["B"] = device(u"B");
        db->createModel(u"M2");
        devices["C"] = device(u"C");
        devices["other"] = otherDevice;
        std::vector<KvLmGsDeviceId> order;
        // The subscript of a map adds a null id for a name it does not know, so a misspelt name in
        // the table would not be reported as such. Names used in a case have to be put into the
        // map above.
        for (const char* name : c.order)
            order.push_back(devices[name]);
        EXPECT_EQ(db->reorderDevices(order), c.result);
        const std::vector<std::string> expected(c.devices.begin(), c.devices.end());
        // Checked before writing and again after reading. In the refused cases this shows that the
        // database still has its old order, and that a refused reorder leaves it fit for writing.
        EXPECT_EQ(names(id), expected);
        KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
        ASSERT_EQ(db->writeStream(mem.get()), 0);
        mem->rewind();
        int32_t result = -1;
        const KvLmDatabaseId back = kvLmGetFactory().readStream(mem.get(), true, false, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(names(back), expected);
        EXPECT_EQ(models(back), (std::vector<std::string>{"M1", "M2"}));
        EXPECT_EQ(dump(back), dump(id));
        kvLmGetFactory().removeDatabase(back);
        // The pointer to the open database is let go before the database is removed from the
        // factory.
        db = nullptr;
        kvLmGetFactory().removeDatabase(id);
    }
}

TEST_F(LmStreamTest, SavingWritesAFileThatOpensAgainAndFailuresKeepTheOldFile) {
    const std::string path = tempPath("scene.lsf");
    ASSERT_EQ(m_db.openObject()->writeFile(KvString::fromUtf8(path)), 0);
    const std::vector<uint8_t> saved = readFile(path);
    // Rules out an empty or stub file. Without it, the comparison after the failed save could hold
    // between two files with nothing in them.
    ASSERT_GT(saved.size(), 100u);
    int32_t result = -1;
    KvLmDatabaseId back = kvLmGetFactory().readFile(KvString::fromUtf8(path), true, false, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(dump(back), dump(m_db));
    // A save into a folder that does not exist fails and leaves nothing; the old file stays.
    EXPECT_NE(m_db.openObject()->writeFile(KvString::fromUtf8(path + ".d/x.lsf")), 0);
    EXPECT_EQ(readFile(path), saved);
    std::remove(path.c_str());
}

TEST_F(LmStreamTest, CorruptTruncatedAndForeignStreamsAreRefused) {
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    ASSERT_EQ(m_db.openObject()->writeStream(mem.get()), 0);
    // A copy of the valid bytes. Each case below changes its own copy in one place, so the
    // expected result can be put down to that change.
    const std::vector<uint8_t> good = mem->bytes();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<Case> cases;
    // With no bytes at all the answer is "truncated", not "bad stream": there is nothing yet that
    // could be recognised as foreign. The next case has the full length, so there the content
    // alone decides.
    cases.push_back({"empty", {}, KvLmResult::kTruncated});
    cases.push_back({"foreign", std::vector<uint8_t>(good.size(), 'x'), KvLmResult::kBadStream});
    {
        std::vector<uint8_t> b = good;
        // In this case the checksum stored at byte 20 stays as it was. The version is wrong as
        // well, so the expected result fixes an order: the header's checksum is judged before its
        // version.
        b[8] = 9; // version 9, header checksum fixed up below
        cases.push_back({"header checksum", b, KvLmResult::kChecksumMismatch});
    }
    {
        std::vector<uint8_t> b = good;
        // The same byte is changed, but now the checksum over bytes 0 to 19 is computed again and
        // stored in the four bytes after them. The header is consistent, and the version is all
        // that is left to refuse.
        b[8] = 2;
        const uint32_t crc = [&] {
            // CRC-32C of the first 20 bytes, computed here independently.
            uint32_t c = ~0u;
            // The bits are taken lowest first, with the polynomial in its reflected form, starting
            // from all ones and inverted at the end. Written out here so that an error in the
            // library's own checksum could not hide itself.
            for (int i = 0; i < 20; ++i) {
                c ^= b[size_t(i)];
                for (int k = 0; k < 8; ++k)
                    c = c & 1 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            }
            return ~c;
        }();
        std::memcpy(b.data() + 20, &crc, 4);
        cases.push_back({"wrong version", b, KvLmResult::kUnsupportedVersion});
    }
    {
        std::vector<uint8_t> b = good;
        // One bit in the middle of the stream changes and the length stays the same, so this must
        // be reported as a checksum mismatch and not as truncation. The scene section makes up
        // nearly the whole stream, which puts the middle inside it.
        b[b.size() / 2] ^= 0x01;
        cases.push_back({"flipped byte in the scene section", b, KvLmResult::kChecksumMismatch});
    }
    {
        std::vector<uint8_t> b = good;
        // The headers are whole and still announce the full size, so the reader has to compare
        // what is announced with what is there.
        b.resize(b.size() / 2);
        cases.push_back({"truncated", b, KvLmResult::kTruncated});
    }
    {
        std::vector<uint8_t> b = good;
        // The stream header takes 24 bytes, 20 and the checksum of 4, so 30 leaves 6 bytes of the
        // section header that follows.
        b.resize(30);
        cases.push_back({"truncated in the section header", b, KvLmResult::kTruncated});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before and after the read: a refused stream must not leave a partly filled
        // database registered with the factory, even when the null id suggests that nothing was
        // made.
        const size_t before = databaseCount();
        KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(c.bytes.data(), c.bytes.size());
        int32_t result = -1;
        KvLmDatabaseId id = kvLmGetFactory().readStream(in.get(), true, false, &result);
        EXPECT_TRUE(id.isNull());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(databaseCount(), before);
        EXPECT_FALSE(kvLmGetResultCodeDescription(result).isEmpty());
    }
}

namespace C = LmStreamCodec;
namespace K = LmStore;

// The codec's nodes carry kinds and value types as plain bytes, so the enumerators are converted
// once here and used by that name below.
constexpr uint8_t kBlockKind = uint8_t(K::Kind::kBlock);
constexpr uint8_t kModelKind = uint8_t(K::Kind::kModel);
constexpr uint8_t kEntityKind = uint8_t(K::Kind::kEntity);
constexpr uint8_t kGeometryKind = uint8_t(K::Kind::kGeometry);
constexpr uint8_t kDeviceKind = uint8_t(K::Kind::kDevice);
constexpr uint8_t kViewKind = uint8_t(K::Kind::kView);
constexpr uint8_t kRefType = uint8_t(K::ValueType::kRef);
constexpr uint8_t kIntType = uint8_t(K::ValueType::kInt);

/// Sets a property, keeping the keys in order as the writer does.
void setProp(C::Node& n, uint16_t key, uint8_t type, std::vector<uint8_t> value) {
    // An existing property gets both a new type and a new value, so a case may also change its
    // type. A new one goes before the first larger key: with keys 2, 5 and 9, key 7 is put before
    // 9. An unordered list would be a second oddity beside the one a case is about.
    if (C::Property* p = n.prop(key)) {
        p->type = type;
        p->value = std::move(value);
        return;
    }
    auto at = n.props.begin();
    while (at != n.props.end() && at->key < key)
        ++at;
    n.props.insert(at, C::Property{key, type, std::move(value)});
}

/// An insert entity of a block, as the writer writes one.
C::Node insertOf(uint64_t serial, uint64_t block) {
    // Only the block reference is set. The cases that use this node expect the reader to get as
    // far as the insert cycle, so leaving out the name and the other properties must not be
    // refused earlier.
    C::Node e;
    e.kind = kEntityKind;
    e.subKind = KvLmEntityId::kInsert;
    e.serial = serial;
    setProp(e, K::kBlock, kRefType, C::scalar(block));
    return e;
}

// 2 to the power of 50, far above the serials of the small scene. Cases use it and the next two
// numbers for added objects without repeating a serial, and also as a reference to an object that
// does not exist.
constexpr uint64_t kFreeSerial = uint64_t(1) << 50;

// Returns a pointer into the tree. Adding children to a node on the way to it may move the nodes,
// so the cases call this again rather than keep the pointer across such a change.
C::Node* shellOf(C::Node& db) {
    return db.find(kGeometryKind, KvLmGeometryType::kShell);
}

C::Node* blockOf(C::Node& db) {
    return db.find(kBlockKind);
}

std::function<void(C::Node&)> facesAre(std::vector<int32_t> f) {
    // The list is captured by copy because the function runs much later, from the table below,
    // when the argument is gone. It replaces the whole face list of the shell, which has three
    // points, so 0 to 2 are the indices in range.
    return [f](C::Node& db) { setProp(*shellOf(db), K::kFaces, 9, C::list(f)); };
}

// A change to the written scene (its tree, or the sections around it) and the result a read
// of the changed stream gives.
struct SenselessCase {
    // A case sets one of the two functions and leaves the other empty, which the test checks
    // before calling. The stream is encoded anew after the change, so lengths and checksums fit
    // the changed content and the reader has to refuse the meaning itself.
    const char* name;
    std::function<void(C::Node&)> tree;
    std::function<void(C::Stream&)> stream;
    int32_t result;
};

const SenselessCase kSenselessCases[] = {
    {"a block inserting itself",
     [](C::Node& db) {
         // The shortest cycle there is: the block gets a child that inserts the same block, under
         // a serial that is not in use.
         blockOf(db)->children.push_back(insertOf(kFreeSerial, blockOf(db)->serial));
     },
     {},
     KvLmResult::kStreamInsertCycle},
    {"two blocks inserting each other",
     [](C::Node& db) {
         // The second block starts as a copy, and its children are replaced as a whole, since
         // copied ones would repeat the serials of the first block. Bolt then inserts Nut and Nut
         // inserts Bolt, with three unused serials, so the cycle is all that is wrong. The push
         // into db.children comes last because it may move the first block.
         C::Node other = *blockOf(db);
         other.serial = kFreeSerial;
         other.name = u"Nut";
         other.children = {insertOf(kFreeSerial + 1, blockOf(db)->serial)};
         blockOf(db)->children.push_back(insertOf(kFreeSerial + 2, kFreeSerial));
         db.children.push_back(other);
     },
     {},
     KvLmResult::kStreamInsertCycle},
    {"an insert geometry naming its own block",
     [](C::Node& db) {
         // Here the block is reached through a geometry inside its own entity and not through an
         // insert entity. The search for cycles has to follow both ways of inserting.
         C::Node g;
         g.kind = kGeometryKind;
         g.subKind = KvLmGeometryType::kSubInsert;
         g.serial = kFreeSerial;
         setProp(g, K::kInsertBlock, kRefType, C::scalar(blockOf(db)->serial));
         blockOf(db)->children[0].children.push_back(g);
     },
     {},
     KvLmResult::kStreamInsertCycle},
    {"a face index beyond the vertices", facesAre({3, 0, 1, 7}), {}, KvLmResult::kStreamBadIndex},
    {"a negative face index", facesAre({3, 0, -1, 2}), {}, KvLmResult::kStreamBadIndex},
    {"a face count of INT_MIN", facesAre({INT_MIN, 0, 1, 2}), {}, KvLmResult::kStreamBadCount},
    {"a face count beyond the list", facesAre({9, 0, 1, 2}), {}, KvLmResult::kStreamBadCount},
    {"face colours for more faces than there are",
     [](C::Node& db) {
         // The shell has one face and gets two colours. Both values are valid in themselves; only
         // the comparison with the number of faces can refuse them.
         setProp(*shellOf(db), K::kFaceColors, 9, C::list<int32_t>({1, 2}));
     },
     {},
     KvLmResult::kStreamBadCount},
    {"a mesh of 65536 x 65536 from 4 points",
     [](C::Node& db) {
         // 65536 times 65536 is 4294967296, which wraps to 0 in 32 bits, and 0 is not more than
         // the 4 points present. The product has to be formed in a wider type, or checked before
         // multiplying, to be refused here.
         C::Node* mesh = db.find(kGeometryKind, KvLmGeometryType::kMesh);
         setProp(*mesh, K::kRows, kIntType, C::scalar<int64_t>(65536));
         setProp(*mesh, K::kColumns, kIntType, C::scalar<int64_t>(65536));
     },
     {},
     KvLmResult::kStreamBadCount},
    {"a NaN point",
     [](C::Node& db) {
         // One coordinate of the list is replaced and the list keeps its length, so counts and
         // sizes agree and just a check of the values themselves can find it.
         C::Node* line = db.find(kGeometryKind, KvLmGeometryType::kPolyline);
         C::Property* pts = line->prop(K::kPoints);
         std::vector<double> v = C::elements<double>(*pts);
         v[1] = std::numeric_limits<double>::quiet_NaN();
         pts->value = C::list(v);
     },
     {},
     KvLmResult::kStreamNotFinite},
    {"an infinite insert position",
     [](C::Node& db) {
         // The position is three doubles, 24 bytes. The vector starts out as zeros and the
         // infinity goes into the first 8 bytes, so one infinite component out of three has to be
         // enough.
         C::Node* insert = db.find(kEntityKind, KvLmEntityId::kInsert);
         const double inf = std::numeric_limits<double>::infinity();
         std::vector<uint8_t> v(24);
         std::memcpy(v.data(), &inf, 8);
         setProp(*insert, K::kPosition, uint8_t(K::ValueType::kVec3), v);
     },
     {},
     KvLmResult::kStreamNotFinite},
    {"an infinite modelling matrix",
     [](C::Node& db) {
         // An identity matrix except for one element, written as 16 doubles of 8 bytes. Looking at
         // the diagonal alone would miss it.
         double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         m[3] = std::numeric_limits<double>::infinity();
         std::vector<uint8_t> v(128);
         std::memcpy(v.data(), m, 128);
         setProp(*db.find(kModelKind), K::kModelingMatrix, uint8_t(K::ValueType::kMatrix), v);
     },
     {},
     KvLmResult::kStreamNotFinite},
    {"a NaN box length",
     [](C::Node& db) {
         // A single number instead of a list, matrix or position: the check for finite values must
         // cover scalar properties too.
         setProp(*db.find(kGeometryKind, KvLmGeometryType::kBox), K::kLength,
                 uint8_t(K::ValueType::kDouble),
                 C::scalar(std::numeric_limits<double>::quiet_NaN()));
     },
     {},
     KvLmResult::kStreamNotFinite},
    {"a view showing a model that is not there",
     [](C::Node& db) {
         // No object has this serial. A reference of 0 is different: it counts as null and reads
         // without an error, as the test with a view's repeated models shows.
         setProp(*db.find(kViewKind), K::kModels, uint8_t(K::ValueType::kRefs),
                 C::list<uint64_t>({kFreeSerial}));
     },
     {},
     KvLmResult::kStreamBadReference},
    {"an insert of a model",
     [](C::Node& db) {
         // The serial belongs to an object that exists, but a model is not a block. A reference
         // must be checked for the kind it points to and not only for being found.
         setProp(*db.find(kEntityKind, KvLmEntityId::kInsert), K::kBlock, kRefType,
                 C::scalar(db.find(kModelKind)->serial));
     },
     {},
     KvLmResult::kStreamBadReference},
    {"a device whose active view is another device's",
     [](C::Node& db) {
         // What is written as the active view is the serial of a model, so the refusal comes from
         // the kind of the object that the reference leads to.
         setProp(*db.find(kDeviceKind), K::kActiveView, kRefType,
                 C::scalar(db.find(kModelKind)->serial));
     },
     {},
     KvLmResult::kStreamBadReference},
    {"an unknown geometry kind",
     [](C::Node& db) { db.find(kGeometryKind)->subKind = 99; },
     {},
     KvLmResult::kBadStream},
    {"more children announced than follow",
     {},
     [](C::Stream& s) {
         // The last four bytes are the child count of the last object.
         s.sections[0].payload.back() = 1;
     },
     KvLmResult::kStreamBadCount},
    {"bytes left over in the scene section",
     {},
     [](C::Stream& s) { s.sections[0].payload.push_back(0); },
     KvLmResult::kStreamBadCount},
    {"no END section",
     {},
     [](C::Stream& s) { s.sections.pop_back(); },
     KvLmResult::kStreamBadSections},
    {"a section count that does not match",
     {},
     [](C::Stream& s) { s.sectionCount = 3; },
     KvLmResult::kStreamBadSections},
    {"bytes after the end",
     {},
     [](C::Stream& s) {
         // Four bytes follow the last section while the section count is unchanged, so the reader
         // has to look past the last section to notice them.
         s.trailing = {0, 0, 0, 0};
     },
     KvLmResult::kStreamBadSections},
    {"two scene sections",
     {},
     [](C::Stream& s) {
         // The count is raised to 3 along with the copy. Left at 2, the stream would be refused
         // for its count, and the repeated scene section would go untested.
         s.sections.insert(s.sections.begin(), s.sections[0]);
         s.sectionCount = 3;
     },
     KvLmResult::kStreamBadSections},
    {"an END section with content",
     {},
     [](C::Stream& s) { s.sections[1].payload = {1}; },
     KvLmResult::kStreamBadSections},
};

TEST_F(LmStreamTest, StreamsWhoseContentMakesNoSenseAreRefused) {
    std::optional<C::Stream> good;
    std::optional<C::Node> tree;
    ASSERT_NO_FATAL_FAILURE(decodeWritten(good, tree));
    // The cases address the sections by position: 0 is the scene and 1 the END section. A scene
    // that also wrote other sections would make them change the wrong one.
    ASSERT_EQ(good->sections.size(), 2u);
    for (const SenselessCase& c : kSenselessCases) {
        SCOPED_TRACE(c.name);
        // Stream and tree are copied afresh for each case, so no change carries over to the next.
        // The tree is decoded once and encoded again only where a case alters it; the others keep
        // the written payload.
        C::Stream stream = *good;
        if (c.tree) {
            C::Node root = *tree;
            c.tree(root);
            stream.sections[0].payload = C::encodeTree(root);
        }
        if (c.stream)
            c.stream(stream);
        const std::vector<uint8_t> bytes = C::encode(stream);
        const size_t before = databaseCount();
        KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(bytes.data(), bytes.size());
        int32_t result = -1;
        KvLmDatabaseId id = kvLmGetFactory().readStream(in.get(), true, false, &result);
        EXPECT_TRUE(id.isNull());
        EXPECT_EQ(result, c.result) << kvLmGetLastResultDetail().toUtf8();
        EXPECT_EQ(databaseCount(), before);
        // The text says where reading stopped.
        EXPECT_NE(kvLmGetLastResultDetail().toUtf8().find("at byte "), std::string::npos)
            << kvLmGetLastResultDetail().toUtf8();
    }
    // The untouched parts put together again read as before.
    const std::vector<uint8_t> again = C::encode(*good);
    KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(again.data(), again.size());
    int32_t result = -1;
    EXPECT_FALSE(kvLmGetFactory().readStream(in.get(), true, false, &result).isNull());
    EXPECT_EQ(result, 0);
    // The details of the last refusal in the loop must not outlive a successful read.
    EXPECT_TRUE(kvLmGetLastResultDetail().isEmpty());
}

TEST_F(LmStreamTest, ACycleBuiltInMemoryIsWrittenButNotReadBack) {
    // The interface lets a caller make a block insert itself; the stream of it is refused.
    KvLmDatabasePtr db = m_db.openObject(1);
    // The same block is container and content. The writer follows references without looking for
    // cycles, so the save returns 0 and the refusal is left to the reader.
    KvLmBlockId bolt = db->findBlock(u"Bolt");
    bolt.openObject(1)->appendInsert(u"self", bolt);
    const std::string path = tempPath("cycle.lsf");
    ASSERT_EQ(db->writeFile(KvString::fromUtf8(path)), 0);
    int32_t result = -1;
    EXPECT_TRUE(kvLmGetFactory().readFile(KvString::fromUtf8(path), true, false, &result).isNull());
    EXPECT_EQ(result, KvLmResult::kStreamInsertCycle);
    // The message names both ends of the insert that closes the cycle, which here are the same
    // block.
    EXPECT_NE(kvLmGetLastResultDetail().toUtf8().find("\"Bolt\" inserts \"Bolt\""),
              std::string::npos)
        << kvLmGetLastResultDetail().toUtf8();
    std::remove(path.c_str());
}

TEST_F(LmStreamTest, BlocksThatExpandBeyondTheBoundAreRefusedAndFanOutReads) {
    // Blocks each inserting the next `fanOut` times: a few bytes a level, fanOut^levels objects
    // for a walk. The reader weighs the expansion once per block, so the refusal is quick.
    struct Case {
        const char* name;
        int levels;
        int fanOut;
        int32_t result;
    };
    // With 30 levels of 2, the first block stands for 2 to the power of 29, or 536870912, copies
    // of the last one. With 4 levels of 3 it is 3 * 3 * 3 = 27 copies, which must still read:
    // inserting a block many times is not wrong in itself.
    const Case cases[] = {
        {"30 levels doubling", 30, 2, KvLmResult::kStreamInsertExpansion},
        {"a block inserted 3 times over 4 levels", 4, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmDatabaseId id = kvLmGetFactory().createDatabase();
        KvLmDatabasePtr db = id.openObject(1);
        std::vector<KvLmBlockId> blocks;
        // The blocks are all created before any insert is added, because block i refers to block i
        // + 1.
        for (int i = 0; i < c.levels; ++i)
            blocks.push_back(db->createBlock(KvString::format(u"B%d", i)));
        const KvGePoint3d pts[] = {{0, 0, 0}, {1, 1, 0}};
        blocks.back().openObject(1)->appendEntity(u"e").openObject(1)->appendPolyline(2, pts);
        // The loop ends one block early: the last one inserts nothing and holds the polyline, so
        // the chain comes to an end and is no cycle.
        for (int i = 0; i + 1 < c.levels; ++i)
            for (int k = 0; k < c.fanOut; ++k)
                blocks[size_t(i)].openObject(1)->appendInsert(u"i", blocks[size_t(i) + 1]);
        // The model's insert is what makes the chain count for something to draw. The refusal
        // names the model, which the check at the end looks for.
        db->createModel(u"Model", 0, true).openObject(1)->appendInsert(u"top", blocks[0]);
        KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
        ASSERT_EQ(db->writeStream(mem.get()), 0);
        db = nullptr;
        // The source is removed before the read, which works from the bytes in memory, so nothing
        // can be found in the old database by accident.
        kvLmGetFactory().removeDatabase(id);
        const std::vector<uint8_t> bytes = mem->bytes();
        KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(bytes.data(), bytes.size());
        int32_t result = -1;
        KvLmDatabaseId back = kvLmGetFactory().readStream(in.get(), true, false, &result);
        EXPECT_EQ(result, c.result) << kvLmGetLastResultDetail().toUtf8();
        EXPECT_EQ(back.isNull(), c.result != 0);
        if (c.result)
            EXPECT_NE(kvLmGetLastResultDetail().toUtf8().find("\"Model\""), std::string::npos)
                << kvLmGetLastResultDetail().toUtf8();
        else
            kvLmGetFactory().removeDatabase(back);
    }
}

TEST_F(LmStreamTest, ReferencesToObjectsNotWrittenBecomeNull) {
    // A removed model stays in the view's list and a view left out of the file stays in its
    // device's: both are written as null references, so the file reads back.
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmModelId gone = db->createModel(u"Gone", 0, true);
    KvLmGsDevicePtr dev = db->getDevicesIterator().current().openObject(1);
    KvLmGsViewPtr view = dev->getActiveView().openObject(1);
    // The order matters: the view must list the model before it is removed, as the point is an
    // entry that outlives its object. The hidden view is likewise added to the device first and
    // then excluded from saving.
    view->addModel(gone);
    KvLmGsViewId hidden = dev->createView(u"Hidden", true);
    dev->addView(hidden);
    hidden.openObject(1)->setNeedSaveInFile(false);
    db->removeModel(gone);
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    ASSERT_EQ(db->writeStream(mem.get()), 0);
    const std::vector<uint8_t> bytes = mem->bytes();
    KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(bytes.data(), bytes.size());
    int32_t result = -1;
    KvLmDatabaseId back = kvLmGetFactory().readStream(in.get(), true, false, &result);
    ASSERT_EQ(result, 0) << kvLmGetLastResultDetail().toUtf8();
    KvLmGsDevicePtr backDev = back.openObject()->getDevicesIterator().current().openObject();
    KvLmGsViewPtr backView = backDev->getActiveView().openObject();
    // Two entries and not one: the missing model keeps its place as a null at index 1, so
    // positions in the list still match those in the database that was written. The device's view
    // list below follows the same rule.
    ASSERT_EQ(backView->numModels(), 2);
    EXPECT_TRUE(backView->modelAt(1).isNull());
    ASSERT_EQ(backDev->numViews(), 2);
    EXPECT_TRUE(backDev->viewAt(1).isNull());
}

TEST_F(LmStreamTest, SpecialFilesAreRefusedBeforeAnyRead) {
    const std::string dir = tempPath("special");
    std::filesystem::create_directories(dir + "/folder.lsf");
    // Opening a fifo for reading waits until something opens it for writing, and /dev/zero never
    // comes to an end. A reader that opened or read them first would hang this test, so the kind
    // of file has to be checked beforehand.
    ASSERT_EQ(::mkfifo((dir + "/fifo.lsf").c_str(), 0600), 0);
    for (const std::string& path :
         {dir + "/folder.lsf", dir + "/fifo.lsf", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        int32_t result = -1;
        EXPECT_TRUE(
            kvLmGetFactory().readFile(KvString::fromUtf8(path), true, false, &result).isNull());
        EXPECT_EQ(result, KvLmResult::kCantOpenFile);
        EXPECT_FALSE(kvLmGetLastResultDetail().isEmpty());
    }
    std::filesystem::remove_all(dir);
}

TEST_F(LmStreamTest, ACancelScopeStopsTheReaderAndLeavesNothing) {
    const std::string path = tempPath("cancel.lsf");
    ASSERT_EQ(m_db.openObject()->writeFile(KvString::fromUtf8(path)), 0);
    // Already set before the read starts, so the outcome does not depend on timing. The scope is
    // given its address, and it is declared outside the block so that it outlives the scope.
    std::atomic<bool> cancel{true};
    const size_t before = databaseCount();
    int32_t result = -1;
    {
        const KvLmImportCancelScope scope(&cancel);
        EXPECT_TRUE(kvLmImportCancelled());
        EXPECT_TRUE(
            kvLmGetFactory().readFile(KvString::fromUtf8(path), true, false, &result).isNull());
        EXPECT_EQ(result, KvLmResult::kAborted);
        EXPECT_EQ(databaseCount(), before);
        {
            // Scopes nest: an inner scope without a flag reads.
            const KvLmImportCancelScope inner(nullptr);
            // The outer flag is still set during this read. Its success shows that the innermost
            // scope alone decides, not a combination of the open ones.
            EXPECT_FALSE(
                kvLmGetFactory().readFile(KvString::fromUtf8(path), true, false, &result).isNull());
            EXPECT_EQ(result, 0);
        }
        // The end of the inner scope brings the outer one back, flag included. After the outer
        // scope, the flag is still true, but no scope points to it, so nothing counts as
        // cancelled.
        EXPECT_TRUE(kvLmImportCancelled());
    }
    EXPECT_FALSE(kvLmImportCancelled());
    std::remove(path.c_str());
}

TEST_F(LmStreamTest, ConcurrentSavesToOnePathLeaveOneWholeFile) {
    // Two processes save two versions of one database (same object serials, as two viewers
    // have) to the same file at once: whenever the file is read it is one of them, whole.
    const std::string dir = tempPath("saves");
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/scene.lsf";
    auto save = [&](const std::string& to) {
        return m_db.openObject()->writeFile(KvString::fromUtf8(to));
    };
    // Returns the dump of the file, or an empty string if it was refused. Each database is removed
    // right after its dump, so the repeated reads do not pile up.
    auto readBack = [&](const std::string& from, int32_t* result) {
        KvLmDatabaseId back =
            kvLmGetFactory().readFile(KvString::fromUtf8(from), true, false, result);
        const std::string text = back.isNull() ? std::string() : dump(back);
        kvLmGetFactory().removeDatabase(back);
        return text;
    };
    int32_t result = -1;
    // The file exists before the second process starts, so a read in the loop below always has
    // something to open and a failure there means a damaged file.
    ASSERT_EQ(save(path), 0);
    const std::string first = readBack(path, &result);
    // The child begins with a copy of this process's memory, including m_db. That is how both get
    // the same serials without passing anything between them.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The second version: one model more, saved alone first for the comparison.
        std::vector<KvGePoint3d> pts(50000);
        // 50000 points of three doubles are 1200000 bytes, so the second file is far larger than
        // the first. A mixture of the two, or the tail of one behind the other, would not pass as
        // either.
        for (size_t i = 0; i < pts.size(); ++i)
            pts[i] = KvGePoint3d(double(i), 1, 2);
        m_db.openObject(1)
            ->createModel(u"Extra", 0, true)
            .openObject(1)
            ->appendEntity(u"e")
            .openObject(1)
            ->appendPointCloud(int32_t(pts.size()), pts.data(), nullptr, nullptr);
        // The file saved alone is the reference for the second content. The failed saves are
        // counted because an expectation that fails in the child would not reach the parent's
        // report.
        int failures = save(dir + "/second.lsf") != 0;
        for (int i = 0; i < 40; ++i)
            failures += save(path) != 0;
        // Leaves at once, without destructors or exit handlers, and keeps the child from carrying
        // on with this test and the ones after it. The exit status tells the parent whether its
        // saves succeeded.
        std::_Exit(failures ? 1 : 0);
    }
    std::vector<std::string> seen;
    // Between this save and the read the child may have replaced the file, so either content is
    // right. The texts are only collected here: what the second one looks like is known once the
    // child has finished.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(save(path), 0);
        seen.push_back(readBack(path, &result));
        ASSERT_EQ(result, 0) << kvLmGetLastResultDetail().toUtf8();
    }
    int status = -1;
    // Waiting comes before reading second.lsf, so the child is certain to have written it and to
    // make no more saves.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string second = readBack(dir + "/second.lsf", &result);
    // If both contents gave the same dump, the comparison below would pass whatever happened.
    ASSERT_NE(first, second);
    seen.push_back(readBack(path, &result));
    for (const std::string& got : seen)
        EXPECT_TRUE(got == first || got == second);
    std::filesystem::remove(dir + "/second.lsf");

    // A failed save (the target is a folder) leaves neither a file nor a temporary one.
    std::filesystem::create_directories(dir + "/taken.lsf");
    // A file cannot take the place of a folder, so this save gets as far as the target and fails
    // there, the point at which a temporary file could be left behind.
    EXPECT_NE(m_db.openObject()->writeFile(KvString::fromUtf8(dir + "/taken.lsf")), 0);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++files;
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
    EXPECT_EQ(files, 2u); // scene.lsf and the folder taken.lsf
    std::filesystem::remove_all(dir);
}

// A hierarchy section of one tree for the storage `storage`, its nodes given as a table: a
// scene node (class 1) with model, view and entity serials, or a plain one, and children by
// index.
struct TableNode {
    // A plain row of test data, in which nothing is checked. Model, view, linked and entities are
    // written for a scene node only. A serial of 0 means none, and linked is one more than the
    // index so that 0 can mean none there too. Children may name rows that do not exist or lead
    // back up, which is what the cases are for.
    bool scene = false;
    uint64_t model = 0, view = 0;
    uint32_t linked = 0; // index + 1
    std::vector<uint64_t> entities{};
    std::vector<uint32_t> children{};
};

std::vector<uint8_t> hierarchySection(uint64_t storage, const std::vector<TableNode>& nodes) {
    // Writes the tree count, the storage's serial and the node count, then the nodes in the order
    // of the table. A child is written as its index, so it can refer to a later node without a
    // second pass.
    C::Writer w;
    w.put(uint32_t(1));
    w.put(storage);
    w.put(uint32_t(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TableNode& n = nodes[i];
        w.put(uint8_t(n.scene));
        // The names run from n0 to n9 and then repeat, so they do not identify a node in a long
        // table. The length is written in UTF-16 units and the data as two bytes for each.
        const std::u16string name = u"n" + std::u16string(1, char16_t(u'0' + i % 10));
        w.put(uint32_t(name.size()));
        w.raw(name.data(), name.size() * 2);
        if (n.scene) {
            w.put(int32_t(i == 0 ? 0 : 1));
            w.put(uint32_t(0));
            w.put(uint64_t(0));
            w.put(n.model);
            w.put(n.view);
            w.put(n.linked);
            w.put(uint32_t(0));
            w.put(uint32_t(n.entities.size()));
            for (uint64_t e : n.entities)
                w.put(e);
            w.put(uint32_t(0));
        }
        w.put(uint32_t(0)); // records
        w.put(uint32_t(n.children.size()));
        for (uint32_t c : n.children)
            w.put(c);
    }
    return w.out;
}

// The bytes from the lowest up are 48 54 52 45 in hexadecimal, which spell H, T, R, E; the number
// itself reads backwards.
constexpr uint32_t kHierarchyTag = 0x45525448; // "HTRE"

TEST_F(LmStreamTest, HierarchyTablesAreCheckedOnceForMissingRepeatedCyclicAndMisnamedLinks) {
    KvLmMHBTreeBuilder::createStorage(m_db, u"Tree");
    std::optional<C::Stream> good;
    std::optional<C::Node> tree;
    ASSERT_NO_FATAL_FAILURE(decodeWritten(good, tree));
    // The first storage of the scene is taken here, and the check of the trees opens the first one
    // the iterator gives. Both have to be the same storage.
    const uint64_t storage = tree->find(uint8_t(K::Kind::kMHBTreeStorage))->serial;
    const uint64_t model = tree->find(kModelKind)->serial, view = tree->find(kViewKind)->serial;
    // Looked up below the model and not in the whole tree, where an entity inside a block could be
    // found first.
    const uint64_t entity = tree->find(kModelKind)->find(kEntityKind)->serial;
    // A chain deep enough that a walk of each node's ancestors would take minutes.
    std::vector<TableNode> chain(200000);
    // Node i has node i + 1 as its child and the last has none. Going up from each node would take
    // about 200000 * 200000 / 2, or 20 billion, steps, while one pass over the links takes 200000.
    for (uint32_t i = 0; i + 1 < chain.size(); ++i)
        chain[i].children = {i + 1};
    struct Case {
        const char* name;
        std::vector<TableNode> nodes;
        const char* says; // empty: reads
    };
    // Sharing is not a cycle: in "shared children" node 2 stands below both 0 and 1, and that
    // reads. In the linked case, node 0 has child 1, whose linked value of 1 means index 0, so the
    // way back runs through a link and not a child.
    const Case cases[] = {
        {"a chain 200000 deep", chain, ""},
        {"shared children", {{.children = {1, 2}}, {.children = {2}}, {}}, ""},
        {"a child listed twice", {{.children = {1, 1}}, {}}, "it is listed there twice"},
        {"a missing child",
         {{.children = {1, 5}}, {}},
         "hierarchy node 5 cannot stand below node 0 (there is no such node)"},
        {"a cycle of children",
         {{.children = {1}}, {.children = {2}}, {.children = {1}}},
         "refers to itself through its children, linked or reference nodes"},
        {"a node below itself", {{.children = {0}}}, "hierarchy node 0 refers to itself"},
        {"a cycle through a linked node",
         {{.scene = true, .children = {1}}, {.scene = true, .linked = 1}},
         "refers to itself"},
        {"a view named as the model",
         {{.scene = true, .model = view}},
         "as its model, but it is a view"},
        {"a model named as the view",
         {{.scene = true, .view = model}},
         "as its view, but it is a model"},
        {"a model named as an entity",
         {{.scene = true, .entities = {entity, model}}},
         "as its entity, but it is a model"},
        {"the right kinds",
         {{.scene = true, .model = model, .view = view, .entities = {entity}}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C::Stream s = *good;
        // The new section goes between the scene and the END section, since it refers to serials
        // of the scene. The count is brought up to date, so a refusal can only come from the
        // table.
        s.sections.insert(s.sections.begin() + 1,
                          C::Section{kHierarchyTag, 0, hierarchySection(storage, c.nodes)});
        s.sectionCount = uint32_t(s.sections.size());
        const std::vector<uint8_t> bytes = C::encode(s);
        KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(bytes.data(), bytes.size());
        int32_t result = -1;
        const KvLmDatabaseId id = kvLmGetFactory().readStream(in.get(), true, false, &result);
        // Taken right after the read, before any further call to the factory could replace it.
        const std::string detail = kvLmGetLastResultDetail().toUtf8();
        if (!*c.says) {
            ASSERT_FALSE(id.isNull()) << detail;
            KvLmDatabasePtr db = id.openObject();
            KvLmMHBTreeStoragePtr st = db->getMHBTreeStoragesIterator().current().openObject();
            // Down the first children: as deep as the table says.
            size_t depth = 0;
            // Both counts follow the first child from the root and include the root. For "shared
            // children" the way is 0, 1, 2, so each gives 3. They are loops and not recursion,
            // which the chain of 200000 nodes would make very deep.
            for (const KvRxModelTreeBaseNode* n = st->getTree().get(); n;
                 n = n->numChildren() ? n->childAt(0) : nullptr)
                ++depth;
            size_t expected = 1;
            for (size_t at = 0; !c.nodes[at].children.empty(); at = c.nodes[at].children[0])
                ++expected;
            EXPECT_EQ(depth, expected);
            db = nullptr;
            kvLmGetFactory().removeDatabase(id);
            continue;
        }
        EXPECT_TRUE(id.isNull());
        EXPECT_NE(detail.find(c.says), std::string::npos) << detail;
    }
}

TEST_F(LmStreamTest, AViewListingAModelManyTimesKeepsItOnceAndSaysSo) {
    std::optional<C::Stream> s;
    std::optional<C::Node> tree;
    ASSERT_NO_FATAL_FAILURE(decodeWritten(s, tree));
    const uint64_t model = tree->find(kModelKind)->serial;
    C::Node* view = tree->find(kViewKind);
    // Six entries: the model four times and the null reference twice. Nulls are repeated too, to
    // see that they are also reduced to one.
    setProp(*view, K::kModels, uint8_t(K::ValueType::kRefs),
            C::list<uint64_t>({model, model, 0, model, 0, model}));
    s->sections[0].payload = C::encodeTree(*tree);
    const std::string path = tempPath("views.lsf");
    writeFile(path, C::encode(*s));
    int32_t result = -1;
    const KvLmDatabaseId id =
        kvLmGetFactory().readFile(KvString::fromUtf8(path), true, false, &result);
    // The id decides whether the read worked. The result is not 0 here although there is a
    // database, so a caller that treats anything but 0 as a failure would be wrong.
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(result, KvLmResult::kSuccessWithWarnings);
    const std::vector<KvString> warnings = kvLmGetLastResultWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    // The two fours count different things. The model is listed 4 times; the dropped entries are 3
    // repeats of the model and 1 of the null, which leaves 6 - 4 = 2.
    EXPECT_NE(warnings[0].toUtf8().find("view \"View\" lists model \"Model\" 4 times; each model "
                                        "is kept once: 4 repeated entries dropped (in 1 view)"),
              std::string::npos)
        << warnings[0].toUtf8();
    {
        // The block around these pointers ends their life before the database is removed below.
        KvLmGsDevicePtr dev = id.openObject()->getDevicesIterator().current().openObject();
        KvLmGsViewPtr v = dev->getActiveView().openObject();
        // The model and one null entry (of a model the writer left out) stay.
        ASSERT_EQ(v->numModels(), 2);
        EXPECT_EQ(v->modelAt(0).openObject()->getName().toUtf8(), "Model");
        EXPECT_TRUE(v->modelAt(1).isNull());
    }
    kvLmGetFactory().removeDatabase(id);
    // An import of the stream hands the same line to its warning callback.
    static std::vector<std::string> s_seen;
    // The list is static so that the callback can reach it without capturing anything. It
    // therefore outlasts the test and is emptied here, or a repeated run would find the lines of
    // the one before.
    s_seen.clear();
    KvLmBaseImportParams params;
    params.setFilePath(KvString::fromUtf8(path));
    params.setFeedbackForWarningCallback(
        [](KvLmFilerFeedbackForWarning& w) { s_seen.push_back(w.getDisplayString().toUtf8()); });
    const KvLmDatabaseId imported = importOrCode(params, &result);
    ASSERT_FALSE(imported.isNull());
    EXPECT_EQ(s_seen, std::vector<std::string>{warnings[0].toUtf8()});
    kvLmGetFactory().removeDatabase(imported);
    // A clean read leaves no warning behind.
    ASSERT_EQ(m_db.openObject()->writeFile(KvString::fromUtf8(path)), 0);
    const KvLmDatabaseId clean =
        kvLmGetFactory().readFile(KvString::fromUtf8(path), true, false, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(kvLmGetLastResultWarnings().empty());
    kvLmGetFactory().removeDatabase(clean);
    std::remove(path.c_str());
}

TEST_F(LmStreamTest, TheWorkInsertsAddIsBoundedByTheFileSize) {
    // Blocks each inserting the next twice, the last holding `leaf`; with `padding` triangles of
    // the model's own the file is larger.
    auto write = [&](const std::string& path, int levels, bool text, int padding) {
        KvLmDatabaseId id = kvLmGetFactory().createDatabase();
        KvLmDatabasePtr db = id.openObject(1);
        KvLmModelId model = db->createModel(u"Model", 0, true);
        KvLmBlockId next;
        // Counts down so that the block to insert already exists. In the first pass next is null,
        // which marks the innermost block, the one that gets the geometry; after the last pass
        // next is B0, which the model inserts.
        for (int i = levels - 1; i >= 0; --i) {
            KvLmBlockId b = db->createBlock(KvString::format(u"B%d", i));
            // Each block gets this entity, although only the innermost puts a geometry into it. It
            // is the 1 for an entity in the sum that work() forms for each level.
            KvLmEntityPtr e = b.openObject(1)->appendEntity(u"e").openObject(1);
            if (!next.isNull()) {
                b.openObject(1)->appendInsert(u"a", next);
                b.openObject(1)->appendInsert(u"b", next);
            } else if (text) {
                e->appendText({0, 0, 0}, u"label", 1.0, KvLmTextStyleId(), true);
            } else {
                const KvGePoint3d pts[] = {{0, 0, 0}, {1, 1, 0}};
                e->appendPolyline(2, pts);
            }
            next = b;
        }
        model.openObject(1)->appendInsert(u"top", next);
        std::vector<KvGePoint3d> pts;
        std::vector<int32_t> faces;
        // Each triangle has three points of its own, so triangle t uses indices 3t to 3t + 2.
        // 100000 of them are 300000 points of three doubles, about 7 MB, and being the model's own
        // they enlarge the file without adding to the inserts' work.
        for (int t = 0; t < padding; ++t) {
            pts.insert(pts.end(), {{double(t), 0, 0}, {t + 1.0, 0, 0}, {double(t), 1, 0}});
            faces.insert(faces.end(), {3, 3 * t, 3 * t + 1, 3 * t + 2});
        }
        if (padding)
            model.openObject(1)->appendEntity(u"pad").openObject(1)->appendShell(
                int32_t(pts.size()), pts.data(), int32_t(faces.size()), faces.data());
        ASSERT_EQ(db->writeFile(KvString::fromUtf8(path)), 0);
        db = nullptr;
        kvLmGetFactory().removeDatabase(id);
    };
    // Each block holds its entity "e" (1) and two inserts (1 each); the last block's entity also
    // its geometry: a polyline 1, a text 256. The levels' work is summed from the last up.
    auto work = [](int levels, uint64_t leaf) {
        // Each level adds 3 for its entity and two inserts, and twice the level below, which comes
        // to (leaf + 4) * 2^(levels - 1) - 3. With lines, 16 levels give 163837 and 17 give
        // 327677; with texts, 11 levels give 266237 and 12 give 532477. The model's insert "top"
        // is not counted.
        uint64_t w = 1 + leaf;
        for (int i = 1; i < levels; ++i)
            w = 3 + 2 * w;
        return w;
    };
    struct Case {
        const char* name;
        int levels;
        bool text;
        int padding;
        bool refused;
    };
    // The cases stand in pairs on either side of the limit of 300000 for a small file. The third
    // has the work of the second, 327677, and is allowed because its file is larger.
    const Case cases[] = {
        {"16 levels of lines in a small file", 16, false, 0, false},
        {"17 levels of lines in a small file", 17, false, 0, true},
        {"17 levels of lines in a file of some MB", 17, false, 100000, false},
        {"12 levels of lines", 12, false, 0, false},
        {"12 levels of texts", 12, true, 0, true},
        {"11 levels of texts", 11, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("work.lsf");
        write(path, c.levels, c.text, c.padding);
        const uint64_t size = std::filesystem::file_size(path);
        const uint64_t expected = work(c.levels, c.text ? 256 : 1);
        // 300000 for each whole MiB of the file and never less than one such share, so a file just
        // under 2 MiB still gets 300000 and one of 2 MiB gets 600000.
        const uint64_t bound = 300000 * std::max<uint64_t>(1, size >> 20);
        // Tests the table against the formula first. If the file's size or the counting changed,
        // this line would tell a wrong case from a wrong reader.
        EXPECT_EQ(expected > bound, c.refused) << expected << " against " << bound;
        int32_t result = -1;
        const KvLmDatabaseId id =
            kvLmGetFactory().readFile(KvString::fromUtf8(path), true, false, &result);
        EXPECT_EQ(id.isNull(), c.refused);
        if (c.refused) {
            EXPECT_EQ(result, KvLmResult::kStreamInsertExpansion);
            // The message must carry the exact sum, limit and file size. Comparing the numbers
            // shows that the reader counts as work() does, and not just that it refuses.
            EXPECT_NE(kvLmGetLastResultDetail().toUtf8().find(
                          "model \"Model\": its inserts expand to " + std::to_string(expected) +
                          " objects to draw (a text counted as 256, a surface as 64, each KB of "
                          "data as one more), more than the " +
                          std::to_string(bound) + " that a file of " + std::to_string(size) +
                          " bytes may add"),
                      std::string::npos)
                << kvLmGetLastResultDetail().toUtf8();
        } else {
            kvLmGetFactory().removeDatabase(id);
        }
        std::remove(path.c_str());
    }
}

TEST_F(LmStreamTest, ASaveRemovesTheTemporariesOfKilledSavesToTheSameTarget) {
    const std::string dir = tempPath("strays");
    std::filesystem::create_directories(dir);
    // A child that ends at once supplies the number of a process that is no longer running. It has
    // to be waited for, since a finished process keeps its number in use until then.
    const pid_t gone = ::fork();
    if (gone == 0)
        std::_Exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), live = std::to_string(::getpid());
    struct Stray {
        std::string name;
        bool stays;
    };
    // Each row that stays differs from a removable name in one respect: a running process, another
    // target, a digit that is not hexadecimal, a longer ending, or a process number with a letter
    // before it. The first two rows show that hexadecimal digits count in either case.
    const Stray strays[] = {
        {"scene.lsf." + dead + ".0123456789abcdef.tmp", false},
        {"scene.lsf." + dead + ".0123456789ABCDEF.tmp", false},
        {"scene.lsf." + live + ".0123456789abcdef.tmp", true}, // a save of a running process
        {"other.lsf." + dead + ".0123456789abcdef.tmp", true}, // another target's
        {"scene.lsf." + dead + ".0123456789abcdeg.tmp", true}, // not of the pattern
        {"scene.lsf." + dead + ".0123456789abcdef.tmpx", true},
        {"scene.lsf.x" + dead + ".0123456789abcdef.tmp", true},
    };
    for (const Stray& s : strays)
        writeFile(dir + "/" + s.name, {1, 2, 3});
    // The name fits the pattern and the process is gone, so being a folder is all that keeps it.
    std::filesystem::create_directories(dir + "/scene.lsf." + dead + ".1111111111111111.tmp");
    ASSERT_EQ(m_db.openObject()->writeFile(KvString::fromUtf8(dir + "/scene.lsf")), 0);
    for (const Stray& s : strays) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(std::filesystem::exists(dir + "/" + s.name), s.stays);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/scene.lsf." + dead + ".1111111111111111.tmp"))
        << "only files are removed";
    // The clean-up happens as part of a save, so the file that was saved is read as well, to see
    // that it was not swept away with the strays.
    int32_t result = -1;
    const KvLmDatabaseId back =
        kvLmGetFactory().readFile(KvString::fromUtf8(dir + "/scene.lsf"), true, false, &result);
    EXPECT_FALSE(back.isNull());
    kvLmGetFactory().removeDatabase(back);
    std::filesystem::remove_all(dir);
}

} // namespace
