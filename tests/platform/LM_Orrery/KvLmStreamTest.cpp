// The scene stream: a round trip of every object kind, safe saving and refused files.
#include "LmTestUtil.h"

#include <BK_Root/KvMemoryStream.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

using namespace LmTest;

/// A text dump of what a database holds, through the public interface, for comparisons.
std::string dump(const KvLmDatabaseId& id) {
    std::ostringstream out;
    KvLmDatabasePtr db = id.openObject();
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
        out << "highlight " << h->getName().toUtf8() << " " << h->isBuiltIn() << " "
            << int(h->getEntry(4).m_edgesLineWeight) << "\n";
    }
    for (KvLmVisualStyleIterator it = db->getVisualStylesIterator(); !it.done(); it.step()) {
        KvLmVisualStylePtr v = it.current().openObject();
        out << "visualstyle " << v->getName().toUtf8() << " " << v->getOption(4) << "\n";
    }
    for (KvLmMHBTreeStorageIterator it = db->getMHBTreeStoragesIterator(); !it.done(); it.step())
        out << "tree " << it.current().openObject()->getName().toUtf8() << "\n";
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
        KvLmModelPtr model = m.current().openObject();
        out << "model " << model->getName().toUtf8() << " " << model->getSectionable();
        ud(model.get());
        out << "\n";
        for (KvLmEntityIterator e = model->getEntitiesIterator(); !e.done(); e.step()) {
            KvLmEntityPtr ent = e.current().openObject();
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

class LmStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvLmInitialize();
        m_db = kvLmGetFactory().createDatabase();
        build();
    }
    void TearDown() override {
        for (KvLmDatabaseIterator it = kvLmGetFactory().getDatabasesIterator(); !it.done();
             it.step())
            kvLmGetFactory().removeDatabase(it.current());
        kvLmUninitialize();
    }
    /// One database with every object kind and one entity holding every geometry kind.
    void build() {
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
        const int32_t faces[] = {3, 0, 1, 2};
        const double radii[] = {0.5, 0.5};
        const double knots[] = {0, 0, 0, 1, 1, 1};
        const KvLmRGBColorDef colors[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        const KvGePoint3d mesh[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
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
        for (const KvLmGeometryDataId& id : ids)
            ASSERT_FALSE(id.isNull());
        ids[8].openAsShell()->setFaceColors({0}, {KvLmColorDef(4, 5, 6)});
        ids[0].openObject(1)->appendUserData(KvLmByteUserData("g", 1), app);
        ids[12].openAsSubEntity(1)->appendPolyline(2, p3);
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
        db->createModel(u"$Markups", 0, true);
    }
    KvLmDatabaseId m_db;
};

TEST_F(LmStreamTest, RoundTripKeepsEveryObjectKind) {
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    ASSERT_EQ(m_db.openObject()->writeStream(mem.get()), 0);
    mem->rewind();
    if (const char* seed = std::getenv("LM_STREAM_SEED")) // a fuzzing seed with every kind
        m_db.openObject()->writeFile(KvString::fromUtf8(seed));
    int32_t result = -1;
    KvLmDatabaseId back = kvLmGetFactory().readStream(mem.get(), true, false, &result);
    ASSERT_EQ(result, 0);
    ASSERT_FALSE(back.isNull());
    const std::string a = dump(m_db), b = dump(back);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("RcsPointCloud"), std::string::npos); // the dump lists kinds by name
    EXPECT_NE(a.find("Brep"), std::string::npos);
    EXPECT_EQ(m_db.openObject()->getStatistic().getObjectsSize(),
              back.openObject()->getStatistic().getObjectsSize());

    // Details a dump does not show.
    KvLmDatabasePtr db = back.openObject();
    KvLmEntityPtr e = db->findModel(u"Model").openObject()->getFirstEntity().openObject();
    KvLmGeometryIterator g = e->getGeometriesIterator();
    for (int i = 0; i < 8; ++i)
        g.step();
    KvLmShellDataPtr shell = g.current().openAsShell();
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->getFaceColors(0, 1)[0], KvLmColorDef(4, 5, 6));
    EXPECT_FALSE(shell->hasFaceNormals());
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
    EXPECT_EQ(view->modelAt(0), db->findModel(u"Model"));
    EXPECT_EQ(view->getSiblingViews().count(), 0u);
}

TEST_F(LmStreamTest, SavingWritesAFileThatOpensAgainAndFailuresKeepTheOldFile) {
    const std::string path = tempPath("scene.lsf");
    ASSERT_EQ(m_db.openObject()->writeFile(KvString::fromUtf8(path)), 0);
    const std::vector<uint8_t> saved = readFile(path);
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
    const std::vector<uint8_t> good = mem->bytes();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, KvLmResult::kTruncated});
    cases.push_back({"foreign", std::vector<uint8_t>(good.size(), 'x'), KvLmResult::kBadStream});
    {
        std::vector<uint8_t> b = good;
        b[8] = 9; // version 9, header checksum fixed up below
        cases.push_back({"header checksum", b, KvLmResult::kChecksumMismatch});
    }
    {
        std::vector<uint8_t> b = good;
        b[8] = 2;
        const uint32_t crc = [&] {
            // CRC-32C of the first 20 bytes, computed here independently.
            uint32_t c = ~0u;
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
        b[b.size() / 2] ^= 0x01;
        cases.push_back({"flipped byte in the scene section", b, KvLmResult::kChecksumMismatch});
    }
    {
        std::vector<uint8_t> b = good;
        b.resize(b.size() / 2);
        cases.push_back({"truncated", b, KvLmResult::kTruncated});
    }
    {
        std::vector<uint8_t> b = good;
        b.resize(30);
        cases.push_back({"truncated in the section header", b, KvLmResult::kTruncated});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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

} // namespace
