// The graphics device module: its devices, their properties, the layout helpers of the drawing
// database and what an update writes into the scene database.
#include <PsfTestHistory.h>

#include <LM_DbCore/KvLmDbDatabase.h>
#include <LM_DbCore/KvLmDbGs.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <BK_Root/KvCmPalette.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvVariant.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace {
constexpr char16_t kModule[] = u"ExOrreryDevice.qpv";

class OrreryDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_factory = kvLmInitialize();
        KvRxModulePtr module = kvrxDynamicLinker()->loadModule(KvString(kModule), true);
        ASSERT_TRUE(module) << kvrxDynamicLinker()->lastError().toUtf8();
        m_module = KvGsModulePtr(dynamic_cast<KvGsModule*>(module.get()));
        ASSERT_TRUE(m_module) << "the module object is a graphics module";
        m_scene = m_factory.createDatabase();
        m_db = KvLmDbDatabase::createObject();
    }
    void TearDown() override {
        m_helpers.clear();
        m_module = nullptr;
        kvrxDynamicLinker()->unloadModule(KvString(kModule));
        m_factory.removeDatabase(m_scene);
        kvLmUninitialize();
    }
    // A device drawing into the scene database, set up with the layout of that handle.
    KvLmGsLayoutHelperPtr setUp(uint64_t layoutHandle, bool writeUserData = false) {
        KvGsDevicePtr device = m_module->createDevice();
        KvRxDictionaryPtr props = device->properties();
        props->putAt(
            KvString(u"LmDatabaseID"),
            KvRxVariant::createObject(KvVariant::fromInt64(int64_t(m_scene.serial()))).get());
        props->putAt(KvString(u"WriteUserData"),
                     KvRxVariant::createObject(KvVariant::fromBool(writeUserData)).get());
        KvRxClass* cls = kvrxFindClass(KvString(u"KvLmGiContextForDbDatabase"));
        EXPECT_TRUE(cls) << "loading the module registers the drawing context";
        auto context = KvLmGiContextForDbDatabasePtr(
            dynamic_cast<KvLmGiContextForDbDatabase*>(cls->create().get()));
        context->enableGsModel(true);
        context->setDatabase(m_db.get(), true);
        KvLmGsLayoutHelperPtr helper = KvLmDbGsManager::setupLayoutViews(
            m_db->getKvLmDbObjectId(KvDbHandle(layoutHandle)), device, context);
        m_helpers.push_back(helper);
        return helper;
    }
    std::vector<KvLmGsDeviceId> sceneDevices() const {
        std::vector<KvLmGsDeviceId> out;
        KvLmDatabasePtr scene = m_scene.openObject(0);
        for (auto it = scene->getDevicesIterator(); !it.done(); it.step())
            out.push_back(it.current());
        return out;
    }
    // The entity names of the model of view `view` of scene device `device`.
    std::vector<std::string> entityNames(size_t device, int32_t view) const {
        std::vector<std::string> out;
        KvLmGsDevicePtr d = sceneDevices().at(device).openObject(0);
        KvLmGsViewPtr v = d->viewAt(view).openObject(0);
        KvLmModelPtr m = v->modelAt(0).openObject(0);
        for (auto it = m->getEntitiesIterator(); !it.done(); it.step())
            out.push_back(it.current().openObject(0)->getName().toUtf8());
        return out;
    }
    KvLmFactoryId m_factory;
    KvGsModulePtr m_module;
    KvLmDatabaseId m_scene;
    KvLmDbDatabasePtr m_db;
    std::vector<KvLmGsLayoutHelperPtr> m_helpers;
};

KvLmDbDrawing sheetDrawing() {
    KvLmDbDrawing d = psfSheetDrawing();
    KvLmDbObjectData title;
    title.handle = KvDbHandle(0x30);
    title.kind = KvLmDbObjectKind::kText;
    title.layout = u"Sheet1";
    title.center = {1, 0, 0};
    title.height = 0.5;
    title.text = u"Plan";
    d.objects.push_back(title);
    return d;
}

TEST(StandardPaletteTest, TheFirstSevenEntriesAreTheBaseColoursAndAForegroundThatContrasts) {
    const uint32_t* dark = kvcmAcadPalette(0x000000);
    EXPECT_EQ(dark[1], 0x0000FFu); // red
    EXPECT_EQ(dark[2], 0x00FFFFu); // yellow
    EXPECT_EQ(dark[3], 0x00FF00u); // green
    EXPECT_EQ(dark[4], 0xFFFF00u); // cyan
    EXPECT_EQ(dark[5], 0xFF0000u); // blue
    EXPECT_EQ(dark[6], 0xFF00FFu); // magenta
    EXPECT_EQ(dark[7], 0xFFFFFFu);
    const uint32_t* light = kvcmAcadPalette(0xF0F0F0);
    EXPECT_EQ(light[7], 0x000000u);
    EXPECT_EQ(light[1], dark[1]);
    // The hues are all different from one another at full value.
    for (int a = 10; a < 250; a += 10)
        for (int b = a + 10; b < 250; b += 10)
            EXPECT_NE(dark[a], dark[b]) << a << " " << b;
}

TEST_F(OrreryDeviceTest, ADeviceHasTheNamedPropertiesAndTheDefaultSize) {
    KvGsDevicePtr device = m_module->createDevice();
    KvRxDictionaryPtr props = device->properties();
    ASSERT_TRUE(props);
    for (const char16_t* name :
         {u"LmDatabaseID", u"DisplayViaGLES2", u"AllowNonPersistentObjects", u"ReuseEmptyEntities",
          u"WriteUserData", u"GenerateEntityNames", u"ModelName", u"DisableEntitiesRemoving",
          u"EnableViewDependentEntities"})
        EXPECT_TRUE(props->has(KvString(name))) << KvString(name).toUtf8();
    EXPECT_FALSE(props->has(KvString(u"Other")));
    EXPECT_EQ(device->size(), kKvGsDefaultDeviceRect);
    device->onSize(KvGsDCRect{0, 640, 480, 0});
    EXPECT_EQ(device->size(), (KvGsDCRect{0, 640, 480, 0}));
}

TEST_F(OrreryDeviceTest, AModelLayoutBecomesOneSceneDeviceWithOneViewOfItsObjects) {
    m_db->showDrawing(psfLineDrawing({{0x10, 1}, {0x11, 2}}));
    KvLmGsLayoutHelperPtr helper = setUp(1, true);
    EXPECT_EQ(helper->isA(), KvLmGsLayoutHelper::desc());
    ASSERT_EQ(helper->numViews(), 1);
    EXPECT_EQ(helper->activeView(), helper->viewAt(0));
    helper->setBackgroundColor(0x102030);
    helper->update();
    ASSERT_EQ(sceneDevices().size(), 1u);
    KvLmGsDevicePtr device = sceneDevices()[0].openObject(0);
    EXPECT_EQ(device->numViews(), 1);
    EXPECT_EQ(device->getBackgroundColor(), 0x102030u);
    EXPECT_EQ(entityNames(0, 0), (std::vector<std::string>{"10", "11"}));
    // The source handle as user data.
    KvLmDatabasePtr scene = m_scene.openObject(0);
    const KvLmRegAppId app = scene->findRegApp(KvString(u"KvDbHandle"));
    ASSERT_FALSE(app.isNull());
    KvLmModelPtr model = device->viewAt(0).openObject(0)->modelAt(0).openObject(0);
    KvLmUserDataPtr data = model->getFirstEntity().openObject(0)->getUserData(app);
    const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->length(), 8u);
    EXPECT_EQ(bytes->data()[0], 0x10);
    // A second update without an invalidate changes nothing.
    helper->update();
    EXPECT_EQ(sceneDevices().size(), 1u);
}

TEST_F(OrreryDeviceTest, AnInvalidateAndUpdateFollowsWhatTheDatabaseShowsNow) {
    m_db->showDrawing(psfLineDrawing({{0x10, 1}, {0x11, 2}}));
    KvLmGsLayoutHelperPtr helper = setUp(1);
    helper->setBackgroundColor(0xFFFFFF);
    helper->update();
    const KvLmGsViewId view = sceneDevices()[0].openObject(0)->viewAt(0);
    KvLmModelPtr model = view.openObject(0)->modelAt(0).openObject(0);
    const KvLmEntityId kept = model->getFirstEntity();
    // The viewer gives the scene device its own background once it shows it.
    sceneDevices()[0].openObject(KvLm::kForWrite)->setBackgroundColor(0x203040);

    // In place: one changed, one removed, one added.
    KvLmDbObjectData changed =
        dynamic_cast<const KvLmDbEntity*>(m_db->objectAt(KvDbHandle(0x10)).get())->data();
    changed.points[1].x = 7;
    KvLmDbObjectData added = changed;
    added.handle = KvDbHandle(0x12);
    m_db->applyChanges({KvDbHandle(0x11)}, {changed, added});
    helper->invalidate();
    helper->update();
    EXPECT_EQ(sceneDevices().size(), 1u) << "the same scene device";
    EXPECT_EQ(sceneDevices()[0].openObject(0)->viewAt(0), view);
    EXPECT_EQ(entityNames(0, 0), (std::vector<std::string>{"10", "12"}));
    EXPECT_EQ(model->getFirstEntity(), kept) << "a changed object is redrawn in place";
    KvGeExtents3d ext;
    ASSERT_EQ(model->getExtents(ext), 0);
    EXPECT_DOUBLE_EQ(ext.maxPoint().x, 7);
    EXPECT_EQ(sceneDevices()[0].openObject(0)->getBackgroundColor(), 0x203040u)
        << "a refresh keeps the colours the scene device was given since";

    // A whole new drawing; a background set on the device meanwhile reaches the scene device.
    m_db->showDrawing(psfLineDrawing({{0x13, 1}}));
    helper->setBackgroundColor(0x000000);
    helper->invalidate();
    helper->update();
    EXPECT_EQ(entityNames(0, 0), (std::vector<std::string>{"13"}));
    EXPECT_EQ(sceneDevices()[0].openObject(0)->getBackgroundColor(), 0x000000u);
}

TEST_F(OrreryDeviceTest, APaperLayoutHasItsOverallViewAndOneViewPerViewportOnTheSheet) {
    m_db->showDrawing(sheetDrawing());
    KvLmGsLayoutHelperPtr model = setUp(1);
    model->update();
    KvLmGsLayoutHelperPtr paper = setUp(2);
    EXPECT_EQ(paper->isA(), KvLmGsPaperLayoutHelper::desc());
    ASSERT_EQ(paper->numViews(), 3);
    KvGsClientViewInfo overall;
    paper->viewAt(0)->clientViewInfo(overall);
    EXPECT_EQ(overall.flags, 4u);
    KvGsClientViewInfo first;
    paper->viewAt(1)->clientViewInfo(first);
    EXPECT_EQ(first.flags, 0u);
    EXPECT_EQ(first.viewportNumber, 2);
    EXPECT_EQ(paper->activeView(), paper->viewAt(1)) << "the first viewport is active";
    // The matrix maps the sheet onto the device; the viewport's rectangle lies where the
    // viewport lies on the sheet.
    const KvGeMatrix3d& m = paper->viewAt(0)->worldToDeviceMatrix();
    int32_t xmin, ymin, xmax, ymax;
    paper->viewAt(1)->getViewport(xmin, ymin, xmax, ymax);
    KvGePoint3d lowerLeft(1, 1, 0); // viewport centre (5, 4), size (8, 6)
    lowerLeft.transformBy(m);
    EXPECT_NEAR(lowerLeft.x, xmin, 1.0);
    EXPECT_NEAR(lowerLeft.y, ymin, 1.0);
    EXPECT_GT(ymin, ymax) << "device y grows downwards";

    paper->update();
    ASSERT_EQ(sceneDevices().size(), 2u);
    KvLmGsDevicePtr device = sceneDevices()[1].openObject(0);
    ASSERT_EQ(device->numViews(), 3);
    EXPECT_EQ(entityNames(1, 0), (std::vector<std::string>{"30"})) << "the sheet's own objects";
    // The viewports show the model space's model, the one the model layout's view shows.
    const KvLmModelId modelSpace =
        sceneDevices()[0].openObject(0)->viewAt(0).openObject(0)->modelAt(0);
    EXPECT_EQ(device->viewAt(1).openObject(0)->modelAt(0), modelSpace);
    EXPECT_EQ(device->viewAt(2).openObject(0)->modelAt(0), modelSpace);
    KvGePoint2d ll, ur;
    device->viewAt(1).openObject(0)->getViewport(ll, ur);
    EXPECT_GT(ll.x, 0.0);
    EXPECT_LT(ur.x, 1.0);
}

TEST_F(OrreryDeviceTest, ADeviceWithoutItsSceneDatabaseIsAnError) {
    m_db->showDrawing(psfLineDrawing({{0x10, 1}}));
    KvLmGsLayoutHelperPtr helper = setUp(1);
    m_factory.removeDatabase(m_scene);
    EXPECT_THROW(helper->update(), KvError);
    KvGsDevicePtr bare = m_module->createDevice();
    EXPECT_THROW(bare->update(), KvError) << "no LmDatabaseID";
}

TEST_F(OrreryDeviceTest, TheAbortFlagOfTheContextStopsADrawing) {
    m_db->showDrawing(psfLineDrawing({{0x10, 1}, {0x11, 2}}));
    KvLmGsLayoutHelperPtr helper = setUp(1);
    std::atomic<bool> stop{true};
    helper->context()->setAbortFlag(&stop);
    EXPECT_THROW(helper->update(), KvError);
    stop = false;
    helper->update();
    EXPECT_EQ(entityNames(0, 0).size(), 2u);
}

TEST_F(OrreryDeviceTest, ALayoutHelperNeedsALayoutOfTheContextsDatabase) {
    m_db->showDrawing(psfLineDrawing({{0x10, 1}}));
    KvGsDevicePtr device = m_module->createDevice();
    KvRxClass* cls = kvrxFindClass(KvString(u"KvLmGiContextForDbDatabase"));
    auto context = KvLmGiContextForDbDatabasePtr(
        dynamic_cast<KvLmGiContextForDbDatabase*>(cls->create().get()));
    context->setDatabase(m_db.get(), true);
    EXPECT_THROW(KvLmDbGsManager::setupLayoutViews(m_db->getKvLmDbObjectId(KvDbHandle(0x10)),
                                                   device, context),
                 KvError);
    KvLmDbDatabasePtr other = KvLmDbDatabase::createObject();
    other->showDrawing(psfLineDrawing({}));
    EXPECT_THROW(
        KvLmDbGsManager::setupLayoutViews(other->getKvLmDbObjectId(KvDbHandle(1)), device, context),
        KvError);
}

TEST_F(OrreryDeviceTest, AnArcRunsFromItsStartToItsEndAngleWhateverTheirSize) {
    // The angles of the arc's three points in degrees, from integer arithmetic where the angle
    // is a whole number (2^62 leaves 184 of a turn).
    struct Case {
        const char* name;
        double start, end;
        double first, middle, last;
    };
    const Case cases[] = {
        {"a quarter", 0, 90, 0, 45, 90},
        {"over the zero", 350, 10, 350, 360, 370},
        {"equal angles give a full circle", 30, 30, 30, 210, 390},
        {"negative angles", -90, 0, 270, 315, 360},
        {"turns over", 720 + 45, -720 + 135, 45, 90, 135},
        {"a start of 2^62", 4611686018427387904.0, 10, 184, 184 + 93, 370},
        {"an end of -2^62", 10, -4611686018427387904.0, 10, 10 + 83, 176},
    };
    KvLmDbDrawing d = psfLineDrawing({});
    for (size_t i = 0; i < std::size(cases); ++i) {
        KvLmDbObjectData arc;
        arc.handle = KvDbHandle(0x20 + i);
        arc.kind = KvLmDbObjectKind::kArc;
        arc.layout = u"Model";
        arc.center = {1, 2, 3};
        arc.radius = 2;
        arc.startAngle = cases[i].start;
        arc.endAngle = cases[i].end;
        d.objects.push_back(arc);
    }
    m_db->showDrawing(d);
    KvLmGsLayoutHelperPtr helper = setUp(1);
    helper->update();
    KvLmModelPtr model =
        sceneDevices().at(0).openObject(0)->viewAt(0).openObject(0)->modelAt(0).openObject(0);
    auto at = [](double deg) {
        const double a = deg * M_PI / 180;
        return KvGePoint3d(1 + 2 * std::cos(a), 2 + 2 * std::sin(a), 3);
    };
    size_t i = 0;
    for (auto it = model->getEntitiesIterator(); !it.done(); it.step(), ++i) {
        ASSERT_LT(i, std::size(cases));
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        KvLmEntityPtr e = it.current().openObject(0);
        KvLmGeometryDataPtr g = e->getGeometriesIterator().current().openObject();
        auto* data = dynamic_cast<KvLmCircleArcData*>(g.get());
        ASSERT_TRUE(data);
        for (const auto& [got, deg] :
             {std::pair{data->getStart(), c.first}, std::pair{data->getMiddle(), c.middle},
              std::pair{data->getEnd(), c.last}}) {
            EXPECT_NEAR(got.x, at(deg).x, 1e-9) << deg;
            EXPECT_NEAR(got.y, at(deg).y, 1e-9) << deg;
            EXPECT_DOUBLE_EQ(got.z, 3);
        }
    }
    EXPECT_EQ(i, std::size(cases));
}

TEST(OrreryDrawingTest, NonFiniteAnglesAreRefusedNamingTheObjectAndTheAngle) {
    for (const bool start : {true, false}) {
        KvLmDbDrawing d = psfLineDrawing({});
        KvLmDbObjectData arc;
        arc.handle = KvDbHandle(0x2A);
        arc.kind = KvLmDbObjectKind::kArc;
        arc.layout = u"Model";
        arc.radius = 1;
        (start ? arc.startAngle : arc.endAngle) = std::numeric_limits<double>::infinity();
        d.objects.push_back(arc);
        try {
            d.validate();
            ADD_FAILURE() << "an infinite angle passed";
        } catch (const KvError& e) {
            EXPECT_EQ(e.description().toUtf8(), start ? "drawing object 2A: the start angle is "
                                                        "not finite"
                                                      : "drawing object 2A: the end angle is not "
                                                        "finite");
        }
    }
}

} // namespace
