// Databases, ids, opening, user data and the scene objects of the toolkit.
#include <LM_Orrery/LM_Orrery.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

class LmDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_factory = kvLmInitialize();
        m_db = m_factory.createDatabase();
    }
    void TearDown() override {
        m_factory.removeDatabase(m_db);
        kvLmUninitialize();
    }
    KvLmFactoryId m_factory;
    KvLmDatabaseId m_db;
};

TEST_F(LmDatabaseTest, ModelsEntitiesAndGeometryOpenByKind) {
    KvLmDatabasePtr db = m_db.openObject(KvLm::kForWrite);
    ASSERT_FALSE(db.isNull());
    KvLmModelId modelId = db->createModel(u"Model", 0, true);
    KvLmModelPtr model = modelId.openObject(KvLm::kForWrite);
    ASSERT_TRUE(model);
    KvLmEntityId e = model->appendEntity(u"first");
    KvLmEntityId light = model->appendLight(u"sun");
    EXPECT_EQ(e.getType(), KvLmEntityId::kEntity);
    EXPECT_EQ(light.getType(), KvLmEntityId::kLight);
    EXPECT_EQ(e.getOwnerModel(), modelId);
    EXPECT_TRUE(light.openObjectAsLight());
    EXPECT_FALSE(e.openObjectAsLight());

    KvLmEntityPtr ent = e.openObject(KvLm::kForWrite);
    const KvGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    KvLmGeometryDataId line = ent->appendPolyline(3, pts);
    const int32_t faces[] = {3, 0, 1, 2};
    KvLmGeometryDataId shell = ent->appendShell(3, pts, 4, faces);
    EXPECT_EQ(line.getType(), KvLmGeometryType::kPolyline);
    EXPECT_EQ(shell.getType(), KvLmGeometryType::kShell);
    EXPECT_TRUE(line.openAsPolyline());
    EXPECT_FALSE(line.openAsShell()); // a typed open of another kind is null
    KvLmShellDataPtr sh = shell.openAsShell();
    ASSERT_TRUE(sh);
    EXPECT_EQ(sh->numVertices(), 3);
    EXPECT_EQ(sh->numFaces(), 1);
    EXPECT_EQ(sh->getVertices()[2], KvGePoint3d(1, 2, 0));
    EXPECT_EQ(shell.getParentEntity(), e);

    KvGeExtents3d ext;
    ASSERT_EQ(model->getExtents(ext), 0);
    EXPECT_EQ(ext.maxPoint(), KvGePoint3d(1, 2, 0));

    KvLmEntityIterator it = model->getEntitiesIterator();
    std::vector<KvString> names;
    for (; !it.done(); it.step())
        names.push_back(it.current().openObject()->getName());
    EXPECT_EQ(names, (std::vector<KvString>{u"first", u"sun"}));
}

TEST_F(LmDatabaseTest, UnisolateShowsWhatItsScopeHidOrIsolated) {
    KvLmModelPtr model = m_db.openObject(KvLm::kForWrite)->createModel(u"Model", 0).openObject(1);
    const KvLmEntityId a = model->appendEntity(u"a"), b = model->appendEntity(u"b"),
                       c = model->appendEntity(u"c");
    struct Case {
        const char* name;
        std::function<void()> state;
        bool perSession; ///< the scope unisolate is given
        bool shown[3];   ///< a, b, c afterwards
        bool isolated;
    };
    const Case cases[] = {
        {"hidden in the session", [&] { model->hide({b}, true); }, true, {true, true, true}, false},
        {"hidden for good, session unisolated",
         [&] { model->hide({b}, false); },
         true,
         {true, false, true},
         false},
        {"hidden for good, unisolated for good",
         [&] { model->hide({b}, false); },
         false,
         {true, true, true},
         false},
        {"isolated and hidden in the session",
         [&] {
             model->isolate({a, b}, true);
             model->hide({a}, true);
         },
         true,
         {true, true, true},
         false},
        {"isolated in the session, unisolated for good",
         [&] { model->isolate({a}, true); },
         false,
         {true, false, false},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (bool scope : {true, false}) {
            model->unisolate(scope);
            model->unhide({}, true, scope);
        }
        k.state();
        model->unisolate(k.perSession);
        EXPECT_EQ(model->isEntityShown(a), k.shown[0]);
        EXPECT_EQ(model->isEntityShown(b), k.shown[1]);
        EXPECT_EQ(model->isEntityShown(c), k.shown[2]);
        EXPECT_EQ(model->isIsolated(), k.isolated);
    }
    // Unhide of one entity keeps working beside it.
    model->hide({a, b}, true);
    model->unhide({a}, false, true);
    EXPECT_TRUE(model->isEntityShown(a));
    EXPECT_FALSE(model->isEntityShown(b));
}

TEST_F(LmDatabaseTest, ShellsOfRevolutionFollowTheirProfile) {
    KvLmModelPtr model = m_db.openObject(KvLm::kForWrite)->createModel(u"Model").openObject(1);
    KvLmEntityPtr e = model->appendEntity(u"e").openObject(1);
    struct Case {
        const char* name;
        std::vector<KvGePoint3d> pts;
        std::vector<double> radii;
        int32_t caps, divisions;
    };
    const std::vector<Case> cases = {
        // An arrow: shaft, a step out at the end (the point given twice), the cone to the tip.
        {"arrow", {{0, 0, 0}, {0, 0, 75}, {0, 0, 75}, {0, 0, 90}}, {1, 1, 6, 0}, 3, 50},
        {"tilted tube", {{1, 2, 3}, {4, 6, 3}}, {2}, 0, 8},
        {"bent, one radius", {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, {0.5}, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmGeometryDataId id =
            e->appendShellOfRevolution(int32_t(c.pts.size()), c.pts.data(), int32_t(c.radii.size()),
                                       c.radii.data(), c.caps, c.divisions);
        ASSERT_EQ(id.getType(), KvLmGeometryType::kShell);
        KvLmShellDataPtr sh = id.openAsShell();
        const std::vector<KvGePoint3d> v = sh->getVertices();
        // Every point lies on the ring of one profile point: at its radius, square to the axis
        // there (or it is a cap's centre); shells keep their points as floats.
        constexpr double kTol = 1e-4;
        for (const KvGePoint3d& q : v) {
            bool onRing = false;
            for (size_t k = 0; k < c.pts.size() && !onRing; ++k) {
                const double r = c.radii[std::min(k, c.radii.size() - 1)];
                const KvGeVector3d d = q - c.pts[k];
                KvGeVector3d axis =
                    k + 1 < c.pts.size() ? c.pts[k + 1] - c.pts[k] : c.pts[k] - c.pts[k - 1];
                if (axis.length() == 0)
                    axis = c.pts[k] - c.pts[k - 1];
                axis = axis.normal();
                onRing = d.length() < kTol ||
                         (std::fabs(d.length() - r) < kTol && std::fabs(d.dotProduct(axis)) < kTol);
            }
            EXPECT_TRUE(onRing) << q.x << " " << q.y << " " << q.z;
        }
        // One side face (a quad, a triangle at a point of radius 0) per ring point and segment,
        // one polygon per cap of a ring that is not a point; with both caps every edge is met
        // once each way (closed, one winding).
        const std::vector<int32_t> fl = sh->getFaceList();
        int sides = 0, capFaces = 0;
        std::map<std::pair<int32_t, int32_t>, int> directed;
        for (size_t i = 0; i < fl.size(); i += size_t(fl[i]) + 1) {
            sides += fl[i] == 4 || fl[i] == 3;
            capFaces += fl[i] == c.divisions;
            for (int32_t k = 0; k < fl[i]; ++k)
                ++directed[{fl[i + 1 + k], fl[i + 1 + (k + 1) % fl[i]]}];
        }
        EXPECT_EQ(sides, int(c.pts.size() - 1) * c.divisions);
        EXPECT_EQ(capFaces,
                  int((c.caps & 1) && c.radii.front() > 0) +
                      int((c.caps & 2) && c.radii[std::min(c.pts.size(), c.radii.size()) - 1] > 0));
        if (c.caps == 3) {
            for (const auto& [edge, count] : directed) {
                EXPECT_EQ(count, 1);
                EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
            }
        }
    }
    // Bad profiles give nothing.
    const KvGePoint3d same[2] = {{1, 1, 1}, {1, 1, 1}}, two[2] = {{0, 0, 0}, {0, 0, 1}};
    const double one = 1, bad[2] = {1, std::nan("")}, negative = -1;
    EXPECT_TRUE(e->appendShellOfRevolution(1, two, 1, &one, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, same, 1, &one, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, two, 0, &one, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, two, 2, bad, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, two, 1, &negative, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, nullptr, 1, &one, 3).isNull());
}

TEST_F(LmDatabaseTest, RemovedObjectsOpenToNullAndThrow12) {
    KvLmDatabasePtr db = m_db.openObject(KvLm::kForWrite);
    KvLmModelId modelId = db->createModel(u"M");
    KvLmModelPtr model = modelId.openObject(KvLm::kForWrite);
    KvLmEntityId e = model->appendEntity(u"e");
    const KvGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}};
    KvLmGeometryDataId g = e.openObject(1)->appendPolyline(2, pts);
    KvLmEntityPtr held = e.openObject(KvLm::kForWrite);

    EXPECT_EQ(model->removeEntity(e), 0);
    int32_t result = -1;
    EXPECT_TRUE(e.openObject(0, &result).isNull());
    EXPECT_EQ(result, KvLmResult::kNullInterface);
    EXPECT_TRUE(g.openAsPolyline().isNull());
    EXPECT_FALSE(g.isValid());
    // The held interface answers defaults and ignores writes.
    EXPECT_FALSE(held->isAlive());
    EXPECT_EQ(held->getName(), KvString());
    EXPECT_EQ(held->setName(u"late"), KvLmResult::kNullInterface);
    EXPECT_EQ(held->numGeometries(), 0u);

    try {
        KvLmEntityPtr p = e.openObject();
        p.checked();
        FAIL() << "no error";
    } catch (const KvLmError& err) {
        EXPECT_EQ(err.code(), KvLmResult::kNullInterface);
    }

    // Removing the whole database: every id opens to null, releasing is safe.
    KvLmGsDeviceId dev = db->createDevice(u"Device");
    KvLmGsViewId view = dev.openObject(1)->createView(u"View", true);
    KvLmGsViewPtr heldView = view.openObject();
    EXPECT_EQ(m_factory.removeDatabase(m_db), 0);
    EXPECT_TRUE(modelId.openObject().isNull());
    EXPECT_TRUE(view.openObject().isNull());
    EXPECT_EQ(heldView->numModels(), 0);
    EXPECT_EQ(heldView->setRenderMode(3), KvLmResult::kNullInterface);
    EXPECT_FALSE(db->isAlive());
    modelId.release();
    EXPECT_TRUE(modelId.isNull());
    EXPECT_EQ(m_factory.removeDatabase(m_db), KvLmResult::kNullInterface);
}

// The setters the scene-object pages write through answer 0 when they store the value and a
// non-zero code when they refuse it: 12 for an object that is gone.
TEST_F(LmDatabaseTest, PageSettersAnswerZeroOrTheirRefusal) {
    KvLmDatabasePtr db = m_db.openObject(KvLm::kForWrite);
    KvLmModelPtr model = db->createModel(u"M").openObject(1);
    KvLmBlockPtr block = db->createBlock(u"B").openObject(1);
    KvLmGsDevicePtr device = db->createDevice(u"D").openObject(1);
    KvLmGsViewPtr view = device->createView(u"V", true).openObject(1);
    const KvLmLayerId layerId = db->createLayer(u"L");
    KvLmLayerPtr layer = layerId.openObject(1);
    KvLmLinetypePtr linetype = db->createLinetype(u"T").openObject(1);
    KvLmTextStylePtr style = db->createTextStyle(u"S").openObject(1);
    KvLmGsViewBackgroundPtr background = db->createBackground(u"G", 1).openObject(1);
    KvLmRasterImagePtr raster = db->createRasterImage(u"R").openObject(1);
    KvLmMaterialPtr material = db->createMaterial(u"Mat").openObject(1);
    KvLmCameraPtr camera = model->appendCamera(u"").openObjectAsCamera(1);
    ASSERT_TRUE(model && block && device && view && layer && linetype && style && background &&
                raster && material && camera);
    const std::vector<std::pair<const char*, std::function<int32_t()>>> setters = {
        {"database", [&] { return db->setPartialIndexing(true); }},
        {"model selectability",
         [&] { return model->setSelectability(KvLmSelectabilityDef(), true); }},
        {"model matrix", [&] { return model->setModelingMatrix(KvGeMatrix3d(), 0); }},
        {"model sectionable", [&] { return model->setSectionable(false); }},
        {"block selectability",
         [&] { return block->setSelectability(KvLmSelectabilityDef(), true); }},
        {"device colour", [&] { return device->setBackgroundColor(0x123456); }},
        {"device lineweight", [&] { return device->setLineWeightConfig(1, 2); }},
        {"view camera", [&] { return view->setCamera(view->getCamera()); }},
        {"view clip", [&] { return view->setFrontClip(true, 1.0); }},
        {"view lighting", [&] { return view->setDefaultLighting(view->getDefaultLighting()); }},
        {"view hidden layer", [&] { return view->hideLayer(layerId); }},
        {"layer", [&] { return layer->setColor(KvLmColorDef(1, 2, 3)); }},
        {"linetype", [&] { return linetype->setScaledToFit(true); }},
        {"text style flag", [&] { return style->setUnderlined(true); }},
        {"text style size", [&] { return style->setTextSize(2.0); }},
        {"background", [&] { return background->setHeight(0.5); }},
        {"raster image", [&] { return raster->setPixelFormat(1); }},
        {"material", [&] { return material->setOpacity(0.5); }},
        {"camera", [&] { return camera->setField(2.0, 1.0, true); }},
    };
    for (const auto& [what, set] : setters)
        EXPECT_EQ(set(), KvLmResult::kOk) << what;
    // Values a setter does not take.
    EXPECT_EQ(device->setLineWeightConfig(3, 0), KvLmResult::kIndexOutOfRange);
    EXPECT_EQ(device->setOptionBool(KvLmGsDevice::kMaxDeviceOption + 1, true),
              KvLmResult::kInvalidInput);
    const std::vector<uint32_t> six(6, 0);
    EXPECT_EQ(device->setLogicalPalette(six.data(), 6), KvLmResult::kInvalidInput);

    EXPECT_EQ(m_factory.removeDatabase(m_db), 0);
    for (const auto& [what, set] : setters)
        EXPECT_EQ(set(), KvLmResult::kNullInterface) << what;
}

TEST_F(LmDatabaseTest, UserDataIsKeptPerRegisteredApplication) {
    KvLmDatabasePtr db = m_db.openObject(KvLm::kForWrite);
    KvLmRegAppId a = db->registerApp(u"ExGsOrreryDevice");
    KvLmRegAppId b = db->registerApp(u"Import to Orrery - name for save");
    EXPECT_EQ(db->registerApp(u"ExGsOrreryDevice"), a);
    EXPECT_NE(a, b);

    KvLmModelPtr model = db->createModel(u"M").openObject(1);
    KvLmEntityPtr ent = model->appendEntity(u"e").openObject(1);
    const KvGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}};
    KvLmGeometryDataPtr geom = ent->appendPolyline(2, pts).openObject(1);

    struct Case {
        const char* name;
        KvLmObject* object;
    };
    const Case cases[] = {{"database", db.get()},
                          {"model", model.get()},
                          {"entity", ent.get()},
                          {"geometry", geom.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t handle = 0x1122334455667788;
        {
            uint8_t buffer[8];
            std::memcpy(buffer, &handle, 8);
            KvLmByteUserData data(buffer, 8, KvLmByteUserData::kCopyOwnership, false);
            std::memset(buffer, 0, 8); // the object must not need the buffer any more
            ASSERT_EQ(c.object->appendUserData(&data, a), 0);
        }
        KvLmByteUserData marker("\x01", 1);
        ASSERT_EQ(c.object->appendUserData(marker, b), 0);

        const KvLmByteUserData* got = KvLmByteUserData::cast(c.object->getUserData(a).get());
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->length(), 8u);
        int64_t back = 0;
        std::memcpy(&back, got->data(), 8);
        EXPECT_EQ(back, handle);
        EXPECT_EQ(KvLmByteUserData::cast(c.object->getUserData(b).get())->length(), 1u);

        EXPECT_EQ(c.object->removeUserData(a), 0);
        EXPECT_TRUE(c.object->getUserData(a).isNull());
        EXPECT_FALSE(c.object->getUserData(b).isNull());
        EXPECT_EQ(c.object->removeUserData(a), KvLmResult::kNotFound);
    }
    EXPECT_EQ(db->appendUserData(nullptr, a), KvLmResult::kInvalidInput);
    EXPECT_EQ(db->appendUserData(KvLmByteUserData("x", 1), KvLmRegAppId()),
              KvLmResult::kInvalidInput);
}

class VectorSource : public KvPointCloudDataSource {
public:
    explicit VectorSource(std::vector<KvSourcePoint> pts, bool failAt = false)
        : m_points(std::move(pts))
        , m_fail(failAt) {}
    uint64_t pointCount() const override { return m_points.size(); }
    int32_t constructionValue() const override { return 2; }
    KvSourcePointIteratorPtr createPointIterator() override {
        struct It : KvSourcePointIterator {
            const VectorSource* src;
            size_t i = 0;
            void rewindPoints() override { i = 0; }
            bool isExhausted() const override { return i >= src->m_points.size(); }
            bool readNextPoint(KvSourcePoint& p) override {
                if (src->m_fail && i == 1)
                    throw KvError_InvalidIndex();
                p = src->m_points[i++];
                return true;
            }
        };
        auto* it = new It();
        it->src = this;
        return KvSourcePointIteratorPtr(it);
    }
    std::vector<KvSourcePoint> m_points;
    bool m_fail;
};

TEST_F(LmDatabaseTest, PointCloudAppendReadsTheSourceAndKeepsColors) {
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmEntityPtr ent = db->createModel(u"scan").openObject(1)->appendEntity(u"").openObject(1);
    ent->setColor(KvLmColorDef(191, 191, 191), KvLm::kAll);
    std::vector<KvSourcePoint> pts = {{1e6 + 0.25, 2e6, 3.5, 0xFF0000FFu, 0.5f},
                                      {1e6 + 1.25, 2e6 + 1, 4.5, 0xFF00FF00u, 0.0f}};
    int32_t result = -1;
    KvLmGeometryDataId g =
        ent->appendPointCloud(KvPointCloudDataSourcePtr(new VectorSource(pts)), &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(g.getType(), KvLmGeometryType::kPointCloud);
    KvLmPointCloudDataPtr pc = g.openAsPointCloud();
    ASSERT_TRUE(pc);
    pc->setPointSize(3);
    pc->setSpatialTreeFlag(true);
    EXPECT_EQ(pc->numPoints(), 2);
    EXPECT_EQ(pc->getPoints()[1], KvGePoint3d(1e6 + 1.25, 2e6 + 1, 4.5)); // exact near the base
    uint32_t color = 0;
    EXPECT_EQ(pc->getPointColor(1, color), 0);
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_EQ(pc->getPointColor(2, color), KvLmResult::kIndexOutOfRange);
    EXPECT_EQ(pc->getPointSize(), 3);
    EXPECT_TRUE(pc->getSpatialTreeFlag());

    // A source that fails part way leaves no geometry behind and its error passes through.
    EXPECT_THROW(
        ent->appendPointCloud(KvPointCloudDataSourcePtr(new VectorSource(pts, true)), &result),
        KvError_InvalidIndex);
    EXPECT_EQ(ent->numGeometries(), 1u);
    EXPECT_EQ(ent->getColor(KvLm::kAll), KvLmColorDef(191, 191, 191));
}

TEST_F(LmDatabaseTest, DevicesAndViewsAreStoredForTheRenderer) {
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmModelId model = db->createModel(u"M");
    KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
    EXPECT_TRUE(dev->isActive());
    KvLmGsViewId viewId = dev->createView(u"View", true);
    EXPECT_EQ(dev->numViews(), 0);
    EXPECT_EQ(dev->addView(viewId), 0);
    EXPECT_EQ(dev->getActiveView(), viewId);
    KvLmGsViewPtr view = viewId.openObject(1);
    EXPECT_EQ(view->addModel(model), 0);
    EXPECT_EQ(view->addModel(model), 0);
    EXPECT_EQ(view->numModels(), 1);
    view->setRenderMode(KvLmRenderMode::kWireframe);
    view->setView({0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 1.0, 1.0, 0);
    view->zoomExtents({-2, -2, -2}, {2, 2, 2}, false);
    const KvLmViewCamera cam = view->getCamera();
    EXPECT_EQ(cam.m_target, KvGePoint3d(0, 0, 0));
    EXPECT_GT(cam.m_fieldHeight, 4.0);
    EXPECT_EQ(view->getDevice(), dev->getId());
    EXPECT_EQ(dev->setupWindow(7, {0, 100, 0, 50}, KvLmGsDeviceKind::kDirectX),
              KvLmResult::kDeviceSetupFailed);
    EXPECT_EQ(dev->setupWindow(7, {0, 100, 0, 50}, KvLmGsDeviceKind::kOpenGLES2), 0);
    EXPECT_EQ(view->getDeviceRect(), (KvLmGsRect{0, 100, 0, 50}));
    EXPECT_EQ(dev->viewAtPoint(10, 10), viewId);
    KvLmGsRect pixels{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    EXPECT_FALSE(view->getPixelViewport(pixels));
    EXPECT_EQ(pixels.m_left, INT32_MAX); // left untouched while unset
    view->setPixelViewport({1, 2, 3, 4});
    ASSERT_TRUE(view->getPixelViewport(pixels));
    EXPECT_EQ(pixels, (KvLmGsRect{1, 2, 3, 4}));

    // A device made on a native window: kinds without a device here are refused and not kept.
    int32_t result = -1;
    EXPECT_TRUE(db->createDevice(u"Window_1", 42, {0, 640, 0, 480}, KvLmGsDeviceKind::kGDI, &result)
                    .isNull());
    EXPECT_EQ(result, KvLmResult::kDeviceSetupFailed);
    EXPECT_EQ(db->getDevicesIterator().count(), 1u);
    KvLmGsDeviceId win =
        db->createDevice(u"Window_2", 42, {0, 640, 0, 480}, KvLmGsDeviceKind::kOpenGLES2, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(win.openObject()->getNativeWindow(), 42);
    EXPECT_FALSE(win.openObject()->isActive());
}

} // namespace
