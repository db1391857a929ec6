// Databases, ids, opening, user data and the scene objects of the toolkit.
#include "LmTestUtil.h"

#include <LM_Orrery/KvLmWriteCounters.h>
#include <LM_Orrery/LM_Orrery.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

// Gives each test a started toolkit and a new database of its own, and takes both down again
// afterwards, so nothing a test creates in its database reaches the next one.
class LmDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_factory = kvLmInitialize();
        m_db = m_factory.createDatabase();
    }
    void TearDown() override {
        // The database goes first, while the toolkit is still up. The result is ignored on purpose
        // of the tests that have already removed m_db themselves: for them this second removal
        // answers kNullInterface.
        m_factory.removeDatabase(m_db);
        kvLmUninitialize();
    }
    KvLmFactoryId m_factory;
    KvLmDatabaseId m_db;
};

// Walks the ownership chain from database to model to entity to geometry. An id names an object
// and can be kept; opening it gives the pointer through which the object is read or written. A
// typed open doubles as a check of the kind, since it gives null when the object is of another
// one.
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
    // A light can be opened as an entity or as a light, but a plain entity does not open as a
    // light.
    EXPECT_FALSE(e.openObjectAsLight());

    KvLmEntityPtr ent = e.openObject(KvLm::kForWrite);
    const KvGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    KvLmGeometryDataId line = ent->appendPolyline(3, pts);
    // A face list holds, for each face, its corner count followed by that many vertex indices.
    // This one is a single triangle, and the length passed below is the 4 integers of the list,
    // not the number of faces.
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
    // The model's box is gathered from the geometry inside its entities: the points reach x = 1
    // and y = 2, and the light without geometry adds nothing to it.
    EXPECT_EQ(ext.maxPoint(), KvGePoint3d(1, 2, 0));

    // Lights are entities too, so the iterator returns both, in the order they were appended.
    KvLmEntityIterator it = model->getEntitiesIterator();
    std::vector<KvString> names;
    for (; !it.done(); it.step())
        names.push_back(it.current().openObject()->getName());
    EXPECT_EQ(names, (std::vector<KvString>{u"first", u"sun"}));
}

// Hiding and isolating each exist in two scopes, one for the session and one that lasts. Unisolate
// clears both hiding and isolation, but only in the scope it is given; each case sets up a state,
// unisolates one scope and looks at what is left.
TEST_F(LmDatabaseTest, UnisolateShowsWhatItsScopeHidOrIsolated) {
    KvLmModelPtr model = m_db.openObject(KvLm::kForWrite)->createModel(u"Model", 0).openObject(1);
    const KvLmEntityId a = model->appendEntity(u"a"), b = model->appendEntity(u"b"),
                       c = model->appendEntity(u"c");
    struct Case {
        const char* name;
        // Captures the model and the ids by reference and runs later, after the reset in the loop
        // below, so the table itself changes nothing.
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
             // Two layers of state in one scope: c is out because it is not in the isolated set,
             // and a because it is hidden. One unisolate has to undo both.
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
        // Clears what the previous case left, in both scopes, as all cases share one model. A case
        // may leave state behind by design: the last one ends with a still isolated. The empty
        // list with true unhides everything, while the call further down names one entity and
        // passes false.
        for (bool scope : {true, false}) {
            model->unisolate(scope);
            model->unhide({}, true, scope);
        }
        k.state();
        model->unisolate(k.perSession);
        EXPECT_EQ(model->isEntityShown(a), k.shown[0]);
        EXPECT_EQ(model->isEntityShown(b), k.shown[1]);
        EXPECT_EQ(model->isEntityShown(c), k.shown[2]);
        // Checked beside the visibility because it tells the two causes apart: in the second case
        // b is still out although nothing is isolated, while in the last case b and c are out
        // because a is.
        EXPECT_EQ(model->isIsolated(), k.isolated);
    }
    // Unhide of one entity keeps working beside it.
    model->hide({a, b}, true);
    model->unhide({a}, false, true);
    EXPECT_TRUE(model->isEntityShown(a));
    EXPECT_FALSE(model->isEntityShown(b));
}

// Sweeps a ring of points along a profile and checks the resulting shell by its geometry and its
// topology, not against stored vertices, so the order in which vertices are produced may change
// without breaking the test.
TEST_F(LmDatabaseTest, ShellsOfRevolutionFollowTheirProfile) {
    KvLmModelPtr model = m_db.openObject(KvLm::kForWrite)->createModel(u"Model").openObject(1);
    KvLmEntityPtr e = model->appendEntity(u"e").openObject(1);
    struct Case {
        const char* name;
        std::vector<KvGePoint3d> pts;
        // May be shorter than the points; the last radius then holds for the rest of the profile.
        std::vector<double> radii;
        // The caps are bits: 1 closes the start, 2 closes the end, 3 both. The divisions are the
        // points on one ring.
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
                // The tilted tube has two points and one radius, so for k = 1 this stays at index
                // 0 and gives 2 for both rings.
                const double r = c.radii[std::min(k, c.radii.size() - 1)];
                const KvGeVector3d d = q - c.pts[k];
                // A ring is square to the segment that leaves its point; the last point has none,
                // so it takes the segment that arrives.
                KvGeVector3d axis =
                    k + 1 < c.pts.size() ? c.pts[k + 1] - c.pts[k] : c.pts[k] - c.pts[k - 1];
                // A repeated point has no outgoing direction. In the arrow the segment from point
                // 1 to point 2 has length zero, so point 1 falls back to the shaft that leads to
                // it; dividing by that zero length would spoil the test below.
                if (axis.length() == 0)
                    axis = c.pts[k] - c.pts[k - 1];
                axis = axis.normal();
                // The first part accepts a cap's centre and the tip of the arrow, which lie on the
                // profile itself. The second asks for the right distance from the profile point
                // and for no offset along the axis.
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
        // Steps over one face at a time: the corner count plus the entry that holds it. A triangle
        // therefore moves i by 4 and a quad by 5.
        for (size_t i = 0; i < fl.size(); i += size_t(fl[i]) + 1) {
            sides += fl[i] == 4 || fl[i] == 3;
            // A cap is one polygon with as many corners as the ring has points. This tells caps
            // from sides only while the divisions differ from 3 and 4, so a new case must not use
            // those two numbers.
            capFaces += fl[i] == c.divisions;
            // Records each edge with its direction, the last corner joining back to the first: the
            // face 3, 0, 1, 2 adds 0 to 1, 1 to 2 and 2 to 0.
            for (int32_t k = 0; k < fl[i]; ++k)
                ++directed[{fl[i + 1 + k], fl[i + 1 + (k + 1) % fl[i]]}];
        }
        // The arrow has 4 points, so 3 segments of 50 faces make 150. The segment of length zero
        // counts as well: it is the flat step from radius 1 out to radius 6.
        EXPECT_EQ(sides, int(c.pts.size() - 1) * c.divisions);
        // A cap that was asked for is left out where the radius is 0, since there is nothing to
        // close. The arrow asks for both and gets one: its start has radius 1 and its tip radius
        // 0.
        EXPECT_EQ(capFaces,
                  int((c.caps & 1) && c.radii.front() > 0) +
                      int((c.caps & 2) && c.radii[std::min(c.pts.size(), c.radii.size()) - 1] > 0));
        // Only a closed shell can pass this, as the open end of a tube has edges with a face on
        // one side only. Neighbouring faces that wind the same way run along their common edge in
        // opposite directions, hence one use each way.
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
    // In turn: one point only, no direction, no radius, a radius that is not a number, a negative
    // radius, and no points at all. Each call must answer a null id.
    EXPECT_TRUE(e->appendShellOfRevolution(1, two, 1, &one, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, same, 1, &one, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, two, 0, &one, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, two, 2, bad, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, two, 1, &negative, 3).isNull());
    EXPECT_TRUE(e->appendShellOfRevolution(2, nullptr, 1, &one, 3).isNull());
}

// Covers the three ways to reach a removed object: opening its id again, using a pointer opened
// earlier, and asking for a checked pointer. The first gives null with a result code, the second
// answers defaults, and only the third throws.
TEST_F(LmDatabaseTest, RemovedObjectsOpenToNullAndThrow12) {
    KvLmDatabasePtr db = m_db.openObject(KvLm::kForWrite);
    KvLmModelId modelId = db->createModel(u"M");
    KvLmModelPtr model = modelId.openObject(KvLm::kForWrite);
    KvLmEntityId e = model->appendEntity(u"e");
    const KvGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}};
    KvLmGeometryDataId g = e.openObject(1)->appendPolyline(2, pts);
    // Opened before the removal and kept on purpose, to see what a pointer does once its object is
    // gone.
    KvLmEntityPtr held = e.openObject(KvLm::kForWrite);

    EXPECT_EQ(model->removeEntity(e), 0);
    int32_t result = -1;
    EXPECT_TRUE(e.openObject(0, &result).isNull());
    EXPECT_EQ(result, KvLmResult::kNullInterface);
    // The geometry was never removed by itself; it went with the entity that owned it.
    EXPECT_TRUE(g.openAsPolyline().isNull());
    EXPECT_FALSE(g.isValid());
    // The held interface answers defaults and ignores writes.
    EXPECT_FALSE(held->isAlive());
    EXPECT_EQ(held->getName(), KvString());
    EXPECT_EQ(held->setName(u"late"), KvLmResult::kNullInterface);
    EXPECT_EQ(held->numGeometries(), 0u);

    try {
        KvLmEntityPtr p = e.openObject();
        // Opening does not throw, it just returns a null pointer; checked() turns that null into
        // the error. FAIL() is reached only if it does not.
        p.checked();
        FAIL() << "no error";
    } catch (const KvLmError& err) {
        EXPECT_EQ(err.code(), KvLmResult::kNullInterface);
    }

    // Removing the whole database: every id opens to null, releasing is safe.
    KvLmGsDeviceId dev = db->createDevice(u"Device");
    KvLmGsViewId view = dev.openObject(1)->createView(u"View", true);
    // Another pointer held across a removal, this time of everything: the view sits two levels
    // below the database that is about to go.
    KvLmGsViewPtr heldView = view.openObject();
    EXPECT_EQ(m_factory.removeDatabase(m_db), 0);
    EXPECT_TRUE(modelId.openObject().isNull());
    EXPECT_TRUE(view.openObject().isNull());
    EXPECT_EQ(heldView->numModels(), 0);
    EXPECT_EQ(heldView->setRenderMode(3), KvLmResult::kNullInterface);
    EXPECT_FALSE(db->isAlive());
    // Releasing only clears the id in hand, so it works although the model it named no longer
    // exists.
    modelId.release();
    EXPECT_TRUE(modelId.isNull());
    // The id still holds its old value but names nothing now. TearDown makes the same call once
    // more.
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
    // The lambdas below use these pointers without looking at them, so a failed creation has to
    // stop the test here.
    ASSERT_TRUE(model && block && device && view && layer && linetype && style && background &&
                raster && material && camera);
    // The calls are kept as functions because the list runs twice on the same pointers: once while
    // the objects live, when each must answer kOk, and once after the database is removed, when
    // each must answer kNullInterface. The values are all acceptable, so the second answer can
    // only come from the missing object.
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
    // The first number past the last option, the nearest one that must be refused.
    EXPECT_EQ(device->setOptionBool(KvLmGsDevice::kMaxDeviceOption + 1, true),
              KvLmResult::kInvalidInput);
    const std::vector<uint32_t> six(6, 0);
    EXPECT_EQ(device->setLogicalPalette(six.data(), 6), KvLmResult::kInvalidInput);

    // Removes every object in the list with one call, the device and the view included, since the
    // database owns them all.
    EXPECT_EQ(m_factory.removeDatabase(m_db), 0);
    for (const auto& [what, set] : setters)
        EXPECT_EQ(set(), KvLmResult::kNullInterface) << what;
}

// An object keeps one piece of user data per registered application. The test stores data for two
// applications on four levels of the object tree and shows that reading or removing one leaves the
// other alone.
TEST_F(LmDatabaseTest, UserDataIsKeptPerRegisteredApplication) {
    KvLmDatabasePtr db = m_db.openObject(KvLm::kForWrite);
    KvLmRegAppId a = db->registerApp(u"ExGsOrreryDevice");
    KvLmRegAppId b = db->registerApp(u"Import to Orrery - name for save");
    // Registering a name again gives back the id it already has, so separate parts of a program
    // can share data by name.
    EXPECT_EQ(db->registerApp(u"ExGsOrreryDevice"), a);
    EXPECT_NE(a, b);

    KvLmModelPtr model = db->createModel(u"M").openObject(1);
    KvLmEntityPtr ent = model->appendEntity(u"e").openObject(1);
    const KvGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}};
    KvLmGeometryDataPtr geom = ent->appendPolyline(2, pts).openObject(1);

    struct Case {
        const char* name;
        // The common base lets one loop cover all four types. These are bare pointers, so the
        // smart pointers above must live as long as the table.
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
            // The buffer and the data object both end with this block. What is read back after it
            // can therefore not depend on either of them.
            uint8_t buffer[8];
            std::memcpy(buffer, &handle, 8);
            KvLmByteUserData data(buffer, 8, KvLmByteUserData::kCopyOwnership, false);
            std::memset(buffer, 0, 8); // the object must not need the buffer any more
            ASSERT_EQ(c.object->appendUserData(&data, a), 0);
        }
        KvLmByteUserData marker("\x01", 1);
        ASSERT_EQ(c.object->appendUserData(marker, b), 0);

        // The cast gives the byte data back in its own type; the null check matters because the
        // next lines read through the pointer.
        const KvLmByteUserData* got = KvLmByteUserData::cast(c.object->getUserData(a).get());
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->length(), 8u);
        int64_t back = 0;
        std::memcpy(&back, got->data(), 8);
        EXPECT_EQ(back, handle);
        EXPECT_EQ(KvLmByteUserData::cast(c.object->getUserData(b).get())->length(), 1u);

        // Removal works by application: the data of b must still be there, and a second removal
        // for a has nothing left to find.
        EXPECT_EQ(c.object->removeUserData(a), 0);
        EXPECT_TRUE(c.object->getUserData(a).isNull());
        EXPECT_FALSE(c.object->getUserData(b).isNull());
        EXPECT_EQ(c.object->removeUserData(a), KvLmResult::kNotFound);
    }
    // Both missing data and a null application id are refused as bad input, before anything is
    // stored.
    EXPECT_EQ(db->appendUserData(nullptr, a), KvLmResult::kInvalidInput);
    EXPECT_EQ(db->appendUserData(KvLmByteUserData("x", 1), KvLmRegAppId()),
              KvLmResult::kInvalidInput);
}

// Appends a cloud by reading it from a source, checks points, colours and settings, then lets a
// source fail to see that the entity is left as it was.
TEST_F(LmDatabaseTest, PointCloudAppendReadsTheSourceAndKeepsColors) {
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmEntityPtr ent = db->createModel(u"scan").openObject(1)->appendEntity(u"").openObject(1);
    ent->setColor(KvLmColorDef(191, 191, 191), KvLm::kAll);
    std::vector<KvSourcePoint> pts = {{1e6 + 0.25, 2e6, 3.5, 0xFF0000FFu, 0.5f},
                                      {1e6 + 1.25, 2e6 + 1, 4.5, 0xFF00FF00u, 0.0f}};
    // Starts at a value that is not a success code, so the 0 below must have been written by the
    // call.
    int32_t result = -1;
    KvLmGeometryDataId g =
        ent->appendPointCloud(KvPointCloudDataSourcePtr(new LmTest::ListSource(pts)), &result);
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
    // The source gave 0xFF00FF00; the top byte is dropped and only the RGB bits come back.
    EXPECT_EQ(color, 0x00FF00u);
    // There are two points, so index 2 is the first one out of range.
    EXPECT_EQ(pc->getPointColor(2, color), KvLmResult::kIndexOutOfRange);
    EXPECT_EQ(pc->getPointSize(), 3);
    EXPECT_TRUE(pc->getSpatialTreeFlag());

    // A source that fails part way leaves no geometry behind and its error passes through.
    EXPECT_THROW(
        ent->appendPointCloud(KvPointCloudDataSourcePtr(new LmTest::ListSource(pts, 1)), &result),
        KvError_InvalidIndex);
    // Still only the cloud from the first call, although the second call had begun to read points
    // when it failed.
    EXPECT_EQ(ent->numGeometries(), 1u);
    // Colours per point do not touch the entity's own colour set at the start.
    EXPECT_EQ(ent->getColor(KvLm::kAll), KvLmColorDef(191, 191, 191));
}

// Follows a view from its creation to a device with a window. The order counts: a view has to be
// added to its device before it is numbered there, and the device needs its window set up before
// the view has a rectangle.
TEST_F(LmDatabaseTest, DevicesAndViewsAreStoredForTheRenderer) {
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmModelId model = db->createModel(u"M");
    KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
    EXPECT_TRUE(dev->isActive());
    KvLmGsViewId viewId = dev->createView(u"View", true);
    // Creating a view only ties it to the device; addView puts it in the list, and as the first
    // one there it becomes active.
    EXPECT_EQ(dev->numViews(), 0);
    EXPECT_EQ(dev->addView(viewId), 0);
    EXPECT_EQ(dev->getActiveView(), viewId);
    KvLmGsViewPtr view = viewId.openObject(1);
    EXPECT_EQ(view->addModel(model), 0);
    // Adding the same model again succeeds but changes nothing, so the count below stays 1.
    EXPECT_EQ(view->addModel(model), 0);
    EXPECT_EQ(view->numModels(), 1);
    view->setRenderMode(KvLmRenderMode::kWireframe);
    view->setView({0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 1.0, 1.0, 0);
    view->zoomExtents({-2, -2, -2}, {2, 2, 2}, false);
    const KvLmViewCamera cam = view->getCamera();
    EXPECT_EQ(cam.m_target, KvGePoint3d(0, 0, 0));
    // The box is 4 high, so the field must be larger than that to leave some room around it.
    EXPECT_GT(cam.m_fieldHeight, 4.0);
    EXPECT_EQ(view->getDevice(), dev->getId());
    EXPECT_EQ(dev->setupWindow(7, {0, 100, 0, 50}, KvLmGsDeviceKind::kDirectX),
              KvLmResult::kDeviceSetupFailed);
    // The refused kind has left the device usable: the same call with a supported kind succeeds.
    EXPECT_EQ(dev->setupWindow(7, {0, 100, 0, 50}, KvLmGsDeviceKind::kOpenGLES2), 0);
    // With a single view its rectangle is the whole window, which is why the point (10, 10) is
    // found in it on the next line.
    EXPECT_EQ(view->getDeviceRect(), (KvLmGsRect{0, 100, 0, 50}));
    EXPECT_EQ(dev->viewAtPoint(10, 10), viewId);
    // Impossible limits, so that a write by the getter would show.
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
    // Only the device from the start of the test; the refused one has not been added.
    EXPECT_EQ(db->getDevicesIterator().count(), 1u);
    KvLmGsDeviceId win =
        db->createDevice(u"Window_2", 42, {0, 640, 0, 480}, KvLmGsDeviceKind::kOpenGLES2, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(win.openObject()->getNativeWindow(), 42);
    // The earlier device is the active one, and a later one does not take over by being created.
    EXPECT_FALSE(win.openObject()->isActive());
}

// Colours and normals of a cloud are optional lists that do not exist until a write succeeds. The
// test first makes writes that must fail without creating them, then checks how the first good
// write fills them and how ranges are read.
TEST_F(LmDatabaseTest, PointListsAreMadeOnTheFirstWriteAndCheckedBeforeIt) {
    KvLmEntityPtr ent =
        m_db.openObject(1)->createModel(u"M").openObject(1)->appendEntity(u"E").openObject(1);
    const KvGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    KvLmGeometryDataId id = ent->appendPointCloud(4, pts);
    KvLmPointCloudDataPtr cloud = id.openAsPointCloud();
    ASSERT_TRUE(cloud);
    // Switched on before the refused writes, because the totals checked near the end include them.
    KvLmWriteCounters::enable(true);
    EXPECT_FALSE(cloud->hasColors());
    EXPECT_FALSE(cloud->hasNormals());

    struct Case {
        const char* name;
        std::vector<int32_t> indices;
        // How many values to pass; their content does not matter, as the call is to be refused for
        // the count or the index.
        size_t values;
        int32_t result;
    };
    const Case refused[] = {
        {"fewer values than indices", {0, 1}, 1, KvLmResult::kInvalidInput},
        {"index past the last point", {4}, 1, KvLmResult::kIndexOutOfRange},
        {"negative index", {-1}, 1, KvLmResult::kIndexOutOfRange},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cloud->setColors(c.indices, std::vector<uint32_t>(c.values, 0x010203u)),
                  c.result);
        EXPECT_EQ(cloud->setNormals(c.indices, std::vector<KvGeVector3d>(c.values, {0, 0, 1})),
                  c.result);
        // Checking comes before creating: a refused write must not leave a list of default values
        // behind.
        EXPECT_FALSE(cloud->hasColors());
        EXPECT_FALSE(cloud->hasNormals());
    }

    // The first write fills the points it does not name: colours grey, normals zero; colours keep
    // their RGB bits only.
    EXPECT_EQ(cloud->setColors({1, 3}, {0xFF123456u, 0x00ABCDEFu}), 0);
    EXPECT_EQ(cloud->getColors(0, -1),
              (std::vector<uint32_t>{0xBFBFBFu, 0x123456u, 0xBFBFBFu, 0xABCDEFu}));
    // The arguments are a start and a count, so this reads points 1 and 2. A count of -1, as
    // above, means up to the end.
    EXPECT_EQ(cloud->getColors(1, 2), (std::vector<uint32_t>{0x123456u, 0xBFBFBFu}));
    // A count that runs past the end is cut to what is there: from point 3 only one of the ten is
    // left. A bad start, by contrast, gives an empty list.
    EXPECT_EQ(cloud->getColors(3, 10), (std::vector<uint32_t>{0xABCDEFu}));
    EXPECT_TRUE(cloud->getColors(-1, 2).empty());
    EXPECT_TRUE(cloud->getColors(5, 1).empty());
    uint32_t color = 0;
    EXPECT_EQ(cloud->getPointColor(3, color), 0);
    EXPECT_EQ(color, 0xABCDEFu);
    EXPECT_EQ(cloud->getPointColor(4, color), KvLmResult::kIndexOutOfRange);
    EXPECT_EQ(cloud->getPointColor(-1, color), KvLmResult::kIndexOutOfRange);
    // The two failed reads above have not changed the variable.
    EXPECT_EQ(color, 0xABCDEFu);
    EXPECT_EQ(cloud->setColors({1}, {0x000001u}), 0); // a second write keeps the others
    EXPECT_EQ(cloud->getColors(0, -1),
              (std::vector<uint32_t>{0xBFBFBFu, 0x000001u, 0xBFBFBFu, 0xABCDEFu}));

    EXPECT_EQ(cloud->setNormals({2}, {KvGeVector3d(0.5, -0.25, 1)}), 0);
    EXPECT_EQ(cloud->getNormals(0, -1),
              (std::vector<KvGeVector3d>{{0, 0, 0}, {0, 0, 0}, {0.5, -0.25, 1}, {0, 0, 0}}));
    EXPECT_EQ(cloud->getNormals(2, 1), (std::vector<KvGeVector3d>{{0.5, -0.25, 1}}));
    EXPECT_TRUE(cloud->getNormals(-2, 1).empty());

    // Every call counts as a write, refused or not.
    EXPECT_EQ(KvLmWriteCounters::count(id, "setColors"), 5);
    // Three refused calls and one that stored give 4 here; the colours had one more good write,
    // hence 5.
    EXPECT_EQ(KvLmWriteCounters::count(id, "setNormals"), 4);
    // The switch is static, not tied to this database, so it would stay on for the tests that
    // follow.
    KvLmWriteCounters::enable(false);

    // New points drop both lists.
    EXPECT_EQ(cloud->setPoints(2, pts), 0);
    EXPECT_FALSE(cloud->hasColors());
    EXPECT_FALSE(cloud->hasNormals());
}

// A shell can carry optional lists per face, edge and vertex. Moving vertices keeps them, since
// the items stay the same; replacing the vertices and faces drops them, since old indices would
// point at other items. Mesh and coloured shape are then checked for the same rule.
TEST_F(LmDatabaseTest, FacetedItemListsFollowTheirItemsAndVertexWritesAreChecked) {
    KvLmEntityPtr ent =
        m_db.openObject(1)->createModel(u"M").openObject(1)->appendEntity(u"E").openObject(1);
    const KvGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const int32_t faces[] = {3, 0, 1, 2, 3, 0, 2, 3};
    KvLmShellDataPtr shell = ent->appendShell(4, pts, 8, faces).openAsShell();
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->numFaces(), 2);
    // Edges are counted per face, 3 + 3. The diagonal from 0 to 2 belongs to both triangles and
    // counts twice; as separate lines there would be 5.
    EXPECT_EQ(shell->numEdges(), 6);
    EXPECT_EQ(shell->getFaceList(), std::vector<int32_t>(faces, faces + 8));

    EXPECT_EQ(shell->setFaceColors({1}, {KvLmColorDef(1, 2, 3)}), 0);
    // Only face 1 was named, so face 0 holds the default colour that the first write filled in.
    EXPECT_EQ(shell->getFaceColors(0, -1),
              (std::vector<KvLmColorDef>{KvLmColorDef(), KvLmColorDef(1, 2, 3)}));
    EXPECT_EQ(shell->setFaceColors({2}, {KvLmColorDef(1, 2, 3)}), KvLmResult::kIndexOutOfRange);
    // Both edge indices are valid, 5 being the last of the six, so the refusal comes from having
    // one value for two indices.
    EXPECT_EQ(shell->setEdgeLayers({0, 5}, {KvLmLayerDef()}), KvLmResult::kInvalidInput);
    KvLmRGBColorDef rgb;
    EXPECT_EQ(shell->getVertexColor(0, rgb), KvLmResult::kIndexOutOfRange); // no list yet
    EXPECT_EQ(shell->setVertexColors({2}, {KvLmRGBColorDef(9, 8, 7)}), 0);
    EXPECT_EQ(shell->getVertexColor(2, rgb), 0);
    EXPECT_EQ(rgb, KvLmRGBColorDef(9, 8, 7));
    // Once the list exists, a vertex that was not named reads successfully and gives the default
    // colour; before, the same call was out of range.
    EXPECT_EQ(shell->getVertexColor(0, rgb), 0);
    EXPECT_TRUE(rgb.isDefault());
    EXPECT_EQ(shell->getVertexColor(4, rgb), KvLmResult::kIndexOutOfRange);
    EXPECT_EQ(shell->getVertexColor(-1, rgb), KvLmResult::kIndexOutOfRange);

    struct Case {
        const char* name;
        std::vector<int32_t> indices;
        std::vector<KvGePoint3d> values;
        int32_t result;
    };
    const double nan = std::nan("");
    const Case refused[] = {
        {"more values than indices", {1}, {{5, 5, 5}, {6, 6, 6}}, KvLmResult::kInvalidInput},
        {"a coordinate not finite", {1}, {{nan, 0, 0}}, KvLmResult::kInvalidInput},
        {"index past the last vertex", {4}, {{5, 5, 5}}, KvLmResult::kIndexOutOfRange},
        {"negative index", {-1}, {{5, 5, 5}}, KvLmResult::kIndexOutOfRange},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell->setVertices(c.indices, c.values), c.result);
        // The whole list is compared, to show that a refused write has moved none of the vertices.
        EXPECT_EQ(shell->getVertices(), std::vector<KvGePoint3d>(pts, pts + 4));
    }
    EXPECT_EQ(shell->setVertices({2}, {{4, 4, 2}}), 0);
    EXPECT_EQ(shell->getVertices()[2], KvGePoint3d(4, 4, 2));
    KvGeExtents3d ext;
    ASSERT_EQ(shell->getExtents(ext), 0);
    // The box follows the moved vertex: its corner was (1, 1, 0) before and is that vertex now.
    EXPECT_EQ(ext.maxPoint(), KvGePoint3d(4, 4, 2));
    EXPECT_TRUE(shell->hasFaceColors()); // the items stay

    // New vertices and faces drop every per-item list.
    EXPECT_EQ(shell->setVerticesAndFaces(3, pts, 4, faces), 0);
    EXPECT_FALSE(shell->hasFaceColors());
    EXPECT_FALSE(shell->hasVertexColors());
    EXPECT_EQ(shell->numFaces(), 1);

    // Four points in a 2 by 2 grid make one face, so 0 is the only index the colour below can use.
    KvLmMeshDataPtr mesh = ent->appendMesh(2, 2, pts).openAsMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->setFaceColors({0}, {KvLmColorDef(4, 5, 6)}), 0);
    EXPECT_EQ(mesh->setVertices({3}, {{0, 2, 0}}), 0);
    EXPECT_EQ(mesh->getVertices()[3], KvGePoint3d(0, 2, 0));
    EXPECT_TRUE(mesh->hasFaceColors());
    EXPECT_EQ(mesh->setMesh(1, 4, pts), 0);
    EXPECT_FALSE(mesh->hasFaceColors());
    // A 1 by 4 grid is a single row of points, which encloses no face: (1 - 1) * (4 - 1) = 0.
    EXPECT_EQ(mesh->numFaces(), 0);

    KvLmColoredShapeDataPtr shape =
        ent->appendColoredShape(4, pts, 8, faces, nullptr).openAsColoredShape();
    ASSERT_TRUE(shape);
    shape->setVertexColors(std::vector<KvLmRGBColorDef>(4, KvLmRGBColorDef(1, 1, 1)));
    EXPECT_EQ(shape->setVerticesAndFaces(3, pts, 4, faces), 0);
    EXPECT_TRUE(shape->getVertexColors().empty());
    EXPECT_EQ(shape->getFaceList(), std::vector<int32_t>(faces, faces + 4));
    // The second half of the list is 3, 0, 2, 3. It names vertex 3, but only three vertices are
    // given, so the last valid index is 2.
    EXPECT_EQ(shape->setVerticesAndFaces(3, pts, 4, faces + 4), KvLmResult::kInvalidInput);
}

// Some settings set several values in one call. For each, the test reads the default, writes,
// reads back every part, and checks that the call was counted as one write and not as one per
// value.
TEST_F(LmDatabaseTest, GroupedDisplaySettingsReadBackAsWrittenAndCountOnce) {
    KvLmEntityPtr ent =
        m_db.openObject(1)->createModel(u"M").openObject(1)->appendEntity(u"E").openObject(1);
    const KvGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const int32_t faces[] = {3, 0, 1, 2};
    KvLmGeometryDataId shellId = ent->appendShell(3, pts, 4, faces);
    KvLmShellDataPtr shell = shellId.openAsShell();
    ASSERT_TRUE(shell);
    KvLmWriteCounters::enable(true);

    // These start different from the defaults expected below, so a getter that leaves its output
    // alone fails the checks.
    bool on = true;
    int32_t size = 0;
    double length = 0;
    uint8_t weight = 0;
    KvLmRGBColorDef c(1, 1, 1);
    shell->getShowVertices(on, size);
    EXPECT_FALSE(on);
    EXPECT_EQ(size, 1);
    shell->getShowNormals(on, length, c);
    EXPECT_FALSE(on);
    EXPECT_EQ(length, 1.0);
    EXPECT_TRUE(c.isDefault());
    shell->getShowSharpEdges(on, weight, c);
    EXPECT_FALSE(on);
    EXPECT_EQ(weight, 1);

    shell->setShowVertices(true, 7);
    shell->setVertexColorOverride(true, KvLmRGBColorDef(3, 4, 5));
    shell->setShowNormals(true, 2.5, KvLmRGBColorDef(6, 7, 8));
    shell->setShowSharpEdges(true, 3, KvLmRGBColorDef(9, 10, 11));
    shell->getShowVertices(on, size);
    EXPECT_TRUE(on);
    EXPECT_EQ(size, 7);
    // Cleared before each read, as it would otherwise still be true from the one before.
    on = false;
    shell->getVertexColorOverride(on, c);
    EXPECT_TRUE(on);
    EXPECT_EQ(c, KvLmRGBColorDef(3, 4, 5));
    on = false;
    shell->getShowNormals(on, length, c);
    EXPECT_TRUE(on);
    EXPECT_EQ(length, 2.5);
    EXPECT_EQ(c, KvLmRGBColorDef(6, 7, 8));
    on = false;
    shell->getShowSharpEdges(on, weight, c);
    EXPECT_TRUE(on);
    EXPECT_EQ(weight, 3);
    EXPECT_EQ(c, KvLmRGBColorDef(9, 10, 11));
    for (const char* setter :
         {"setShowVertices", "setVertexColorOverride", "setShowNormals", "setShowSharpEdges"}) {
        SCOPED_TRACE(setter);
        EXPECT_EQ(KvLmWriteCounters::count(shellId, setter), 1);
    }
    // The four setter calls and nothing else: reading is not a write, and the shell was appended
    // before counting began.
    EXPECT_EQ(KvLmWriteCounters::count(shellId), 4);

    KvLmGridDataPtr grid = ent->appendGrid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, 4, 0).openAsGrid();
    ASSERT_TRUE(grid);
    // Again not the default, so that the default has to come from the getter.
    KvLmColorDef minorColor(1, 2, 3);
    int32_t x = 0, y = 0;
    grid->getMinor(on, minorColor, x, y);
    EXPECT_FALSE(on);
    EXPECT_EQ(minorColor, KvLmColorDef());
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    grid->setMinor(true, KvLmColorDef(20, 30, 40), 5, 6);
    grid->getMinor(on, minorColor, x, y);
    EXPECT_TRUE(on);
    EXPECT_EQ(minorColor, KvLmColorDef(20, 30, 40));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);

    // The last two vectors given here are the axis and the meridian, in the order in which
    // getBasis returns them.
    KvLmSphereDataPtr sphere = ent->appendSphere({0, 0, 0}, 1, {0, 1, 0}, {0, 0, 1}).openAsSphere();
    ASSERT_TRUE(sphere);
    KvGeVector3d axis, meridian;
    sphere->getBasis(axis, meridian);
    EXPECT_EQ(axis, KvGeVector3d(0, 1, 0));
    EXPECT_EQ(meridian, KvGeVector3d(0, 0, 1));
    sphere->setBasis({1, 0, 0}, {0, 1, 0});
    sphere->getBasis(axis, meridian);
    EXPECT_EQ(axis, KvGeVector3d(1, 0, 0));
    EXPECT_EQ(meridian, KvGeVector3d(0, 1, 0));

    KvLmProgressiveMeshDataPtr pm =
        ent->appendProgressiveMesh(3, pts, 4, faces, 2).openAsProgressiveMesh();
    ASSERT_TRUE(pm);
    // Non-zero at first, because the default thresholds are both 0.
    double lo = 1, hi = 1;
    pm->getPixelThreshold(lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    pm->setPixelThreshold(0.25, 8);
    pm->getPixelThreshold(lo, hi);
    EXPECT_EQ(lo, 0.25);
    EXPECT_EQ(hi, 8.0);
    KvLmWriteCounters::enable(false);
}

// A visual style holds options by number. Names are unique in the database, a new style can start
// from the options of a named one, and styles that are built in cannot be removed.
TEST_F(LmDatabaseTest, VisualStyleOptionsAreReplacedInPlaceAndCopiedToNewStyles) {
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmVisualStyleId mineId = db->createVisualStyle(u"Mine");
    KvLmVisualStylePtr mine = mineId.openObject(1);
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine->hasOption(7));
    // An option that was never set reads as 0, so only hasOption tells it from one that was stored
    // as 0.
    EXPECT_EQ(mine->getOption(7), 0.0);
    EXPECT_EQ(mine->setOption(7, 2.5), 0);
    EXPECT_EQ(mine->setOption(3, 1.0), 0);
    // The second write to 7 must replace the first, and option 3, set between the two, must keep
    // its value.
    EXPECT_EQ(mine->setOption(7, 4.0), 0);
    EXPECT_TRUE(mine->hasOption(7));
    EXPECT_TRUE(mine->hasOption(3));
    EXPECT_FALSE(mine->hasOption(4));
    EXPECT_EQ(mine->getOption(7), 4.0);
    EXPECT_EQ(mine->getOption(3), 1.0);

    KvLmVisualStylePtr copy = db->createVisualStyle(u"Copy", u"Mine").openObject(1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getOption(7), 4.0);
    EXPECT_EQ(copy->getOption(3), 1.0);
    EXPECT_TRUE(db->createVisualStyle(u"Mine").isNull()); // names are unique
    EXPECT_EQ(db->removeVisualStyle(copy->getId()), 0);
    KvLmVisualStyleId shaded = db->findVisualStyle(u"Shaded");
    ASSERT_FALSE(shaded.isNull());
    EXPECT_EQ(db->removeVisualStyle(shaded), KvLmResult::kInvalidInput); // built in
    // The refused removal has left the style in place under the same id.
    EXPECT_EQ(db->findVisualStyle(u"Shaded"), shaded);
}

// A highlight style has one entry per kind, addressed by the bits 1, 2, 4 and 8. The test writes
// some of them, checks that the others are unchanged, and then copies the style.
TEST_F(LmDatabaseTest, HighlightEntriesKeepEveryFieldPerKind) {
    KvLmDatabasePtr db = m_db.openObject(1);
    int32_t result = -1;
    // A null source id means the style starts from the default entries rather than from another
    // style.
    KvLmHighlightStyleId mineId =
        db->createHighlightStyle(u"Mine", KvLmHighlightStyleId(), &result);
    EXPECT_EQ(result, 0);
    KvLmHighlightStylePtr mine = mineId.openObject(1);
    ASSERT_TRUE(mine);
    // What an entry reads before it is written: yellow, faces half transparent.
    KvLmHighlightEntry unset;
    unset.m_facesColor.setColor(255, 255, 0);
    unset.m_edgesColor.setColor(255, 255, 0);
    unset.m_facesTransparency = 128;
    unset.m_edgesLineWeight = 1;
    EXPECT_EQ(mine->getEntry(2), unset);

    // Faces and edges get different numbers, so a value that ends up in the other group shows in
    // the comparison.
    KvLmHighlightEntry e;
    e.m_facesVisible = false;
    e.m_facesColor.setColor(10, 20, 30);
    e.m_facesTransparency = 40;
    e.m_facesStipple = true;
    e.m_edgesVisible = false;
    e.m_edgesColor.setColor(50, 60, 70);
    e.m_edgesTransparency = 80;
    e.m_edgesStipple = true;
    e.m_edgesLineWeight = 9;
    e.m_edgesDrawMode = 2;
    // The kinds are bits, so one call can write several: 2 | 8 fills both of those entries and
    // leaves 1 and 4 unset.
    mine->setEntry(2 | 8, e);
    EXPECT_EQ(mine->getEntry(2), e);
    EXPECT_EQ(mine->getEntry(8), e);
    EXPECT_EQ(mine->getEntry(1), unset);
    EXPECT_EQ(mine->getEntry(4), unset);
    KvLmHighlightEntry other;
    other.m_edgesDrawMode = 1;
    mine->setEntry(1, other);
    EXPECT_EQ(mine->getEntry(1), other);
    EXPECT_EQ(mine->getEntry(2), e);
    EXPECT_EQ(mine->getEntry(8), e);

    KvLmHighlightStylePtr copy = db->createHighlightStyle(u"Copy", mineId).openObject(1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getEntry(8), e);
    EXPECT_EQ(copy->getEntry(1), other);
    EXPECT_FALSE(copy->isBuiltIn());
    // The name is already taken, so this creation must report an error.
    db->createHighlightStyle(u"Copy", mineId, &result);
    EXPECT_NE(result, 0);
    EXPECT_EQ(db->removeHighlightStyle(copy->getId()), 0);
    KvLmHighlightStyleId builtIn = db->findHighlightStyle(u"Default");
    ASSERT_FALSE(builtIn.isNull());
    EXPECT_EQ(db->removeHighlightStyle(builtIn), KvLmResult::kInvalidInput);
}

TEST_F(LmDatabaseTest, ZoomingToABoxBeyondTheNumberRangeLeavesTheCameraAsItWas) {
    // The camera that fits a box holds its centre, its diagonal and its field: a box near the
    // ends of the doubles overflows one of them, and a scene stream holds finite values only.
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
    KvLmGsViewId viewId = dev->createView(u"View", true);
    dev->addView(viewId);
    KvLmGsViewPtr view = viewId.openObject(1);
    // The largest double is about 1.8e308. A box from -1e308 to 1e308 is 2e308 wide, the corners
    // at 1e308 and 1.7e308 add up to 2.7e308 before halving, and a cube with sides of 1.7e308 has
    // a diagonal of about 2.9e308; each becomes infinite although every coordinate is finite.
    const double big = 1e308;
    const struct {
        const char* name;
        KvGePoint3d lo, hi;
        bool zooms;
    } cases[] = {
        {"wide but within the range", {-1e300, 0, 0}, {1e300, 1, 0}, true},
        {"a width beyond the range", {-big, 0, 0}, {big, 1, 0}, false},
        {"a centre beyond the range", {big, big, 0}, {1.7e308, 1.7e308, 0}, false},
        {"a diagonal beyond the range", {0, 0, 0}, {1.7e308, 1.7e308, 1.7e308}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the camera back to a known state for each case. The field height of 1.0 serves as
        // the mark: if it is still 1.0 afterwards, the zoom was refused.
        view->setView({0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 2.0, 1.0, 0);
        view->zoomExtents(c.lo, c.hi, false);
        const KvLmViewCamera cam = view->getCamera();
        EXPECT_EQ(cam.m_fieldHeight != 1.0, c.zooms);
        for (double v : {cam.m_position.x, cam.m_position.y, cam.m_position.z, cam.m_target.x,
                         cam.m_target.y, cam.m_target.z, cam.m_fieldWidth, cam.m_fieldHeight})
            EXPECT_TRUE(std::isfinite(v));
        // What the view holds, its writer writes and its reader takes back.
        const std::string path = LmTest::tempPath("zoomed.lsf");
        ASSERT_EQ(db->writeFile(KvString::fromUtf8(path)), 0);
        const KvLmDatabaseId back = kvLmGetFactory().readFile(KvString::fromUtf8(path));
        EXPECT_FALSE(back.isNull()) << kvLmGetLastResultDetail().toUtf8();
        // Reading creates a second database beside the fixture's, which TearDown does not know
        // about.
        if (!back.isNull())
            kvLmGetFactory().removeDatabase(back);
        std::remove(path.c_str());
    }
}

TEST_F(LmDatabaseTest, AValueItsReaderWouldRefuseIsNotWritten) {
    // A caller may set what no stream may hold; the writer refuses the save, naming the object,
    // and leaves no file (its reader would refuse it, and the earlier file stays).
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmGsDevicePtr dev = db->createDevice(u"Device").openObject(1);
    KvLmGsViewId viewId = dev->createView(u"Tall", true);
    dev->addView(viewId);
    const std::string path = LmTest::tempPath("refused.lsf");
    std::remove(path.c_str());
    // A good save comes first, so that there is an earlier file for the refused saves to leave
    // alone.
    ASSERT_EQ(db->writeFile(KvString::fromUtf8(path)), 0);
    const auto written = std::filesystem::file_size(path);
    for (double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(bad);
        // The setter takes the bad field height without complaint; it is the save that must catch
        // it.
        viewId.openObject(1)->setView({0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 1.0, bad, 0);
        EXPECT_EQ(db->writeFile(KvString::fromUtf8(path)), KvLmResult::kStreamNotFinite);
        // The detail gives the type and name of the object, so a user can find the one that blocks
        // the save.
        EXPECT_NE(kvLmGetLastResultDetail().toUtf8().find("view \"Tall\": property"),
                  std::string::npos)
            << kvLmGetLastResultDetail().toUtf8();
        // An unchanged size shows that the refused save has neither emptied nor partly overwritten
        // the file.
        EXPECT_EQ(std::filesystem::file_size(path), written);
    }
    // With a finite value back in the view the same database saves again, so a refused save leaves
    // no lasting error.
    viewId.openObject(1)->setView({0, 0, 1}, {0, 0, 0}, {0, 1, 0}, 1.0, 1.0, 0);
    EXPECT_EQ(db->writeFile(KvString::fromUtf8(path)), 0);
    std::remove(path.c_str());
}

} // namespace
