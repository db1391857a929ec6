// The conversion of a revision through the graphics device module: the devices and their
// properties, palette, background and size, and the naming of the scene devices, views and
// models after the layouts.
#include "PsfTestHistory.h"

#include <ViewerShell/KvRevisionSceneNaming.h>
#include <ViewerShell/Viewer.h>

#include <BK_Root/KvCmPalette.h>
#include <BK_Root/KvVariant.h>
#include <LM_DbCore/KvLmDbGs.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmModel.h>

#include <gtest/gtest.h>

namespace {
// Small revision histories are written to a temporary directory, opened in a Viewer and converted,
// and the result is then examined from two sides: the devices that devicesOf gives for the shown
// database, and the scene database behind currentDatabaseId. The helpers that list devices, scene
// devices and names read whatever m_viewer holds, so a conversion has to come before them. Tests
// of a single revision go through convert(), while those that need two revisions, a stop flag or a
// damaged dictionary set up the viewer themselves. Import parameters are shared by address, so a
// test changes them before it opens the storage.
class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override { m_factory = kvLmInitialize(); }
    // The viewer was given the factory, so it is released while the graphics module is still
    // initialized. Left to the fixture's destructor, it would go after kvLmUninitialize.
    void TearDown() override {
        m_viewer.reset();
        kvLmUninitialize();
    }
    // A storage of one revision showing the drawing, opened and converted.
    int32_t convert(const KvLmDbDrawing& drawing, const KvString& module = kKvOrreryDeviceModule) {
        // One revision with no parents on branch "master" is enough here, since the tests that use
        // this helper look at the conversion and not at the history.
        const std::string file = m_dir.file("d.psf");
        writePsfHistory(file, {{"a", "master", {}, "ann", "first", "2024-01-01", drawing}});
        m_viewer = std::make_unique<Viewer>(module);
        m_viewer->setFactory(m_factory);
        // ASSERT_TRUE needs a function returning void, so a failed open is recorded with
        // EXPECT_TRUE and the conversion is still tried. Callers therefore assert that the
        // returned status is 0 before they look at devices.
        EXPECT_TRUE(m_viewer->openRevisionStorage(KvString::fromUtf8(file), &m_params));
        // The viewer is also the first argument of its own conversion. The null pointer stands
        // where a stop flag can be passed, and m_message receives the text that failing assertions
        // print.
        return m_viewer->convertRevision(*m_viewer, nullptr, &m_message);
    }
    // The list is fetched anew on each call, so it reflects a refresh made in between. Tests rely
    // on its order: the model layout's device first, then the paper layouts.
    std::vector<KvGsDevicePtr> devices() const {
        return m_viewer->devicesOf(m_viewer->database().get());
    }
    // A property that is absent, or is no variant, fails the cast and comes back as a
    // default-constructed KvVariant. Tests recognise an unset property by that variant's type,
    // kVoid.
    KvVariant property(const KvGsDevicePtr& device, const char16_t* name) const {
        auto* v = dynamic_cast<KvRxVariant*>(device->properties()->getAt(KvString(name)).get());
        return v ? v->variant() : KvVariant();
    }
    // Needs a converted revision, because currentDatabaseId is null before one and after a failed
    // one. The ids come in the order of the database's iterator, and tests index them as model
    // first, sheet second.
    std::vector<KvLmGsDeviceId> sceneDevices() const {
        std::vector<KvLmGsDeviceId> out;
        // Objects are opened with 0 where the tests just look at them and with 1 where they add
        // devices, views or models.
        KvLmDatabasePtr scene = m_viewer->currentDatabaseId().openObject(0);
        for (auto it = scene->getDevicesIterator(); !it.done(); it.step())
            out.push_back(it.current());
        return out;
    }
    static std::string nameOf(const KvLmGsViewId& id) {
        return id.openObject(0)->getName().toUtf8();
    }
    // The index selects among the view's models and starts at 0, which is the sole model in most
    // of the views examined here.
    static std::string modelNameOf(const KvLmGsViewId& id, int32_t i = 0) {
        return id.openObject(0)->modelAt(i).openObject(0)->getName().toUtf8();
    }

    PsfTempDir m_dir;
    KvLmFactoryId m_factory;
    // Handed to openRevisionStorage by address and declared ahead of m_viewer, so that it outlives
    // the viewer.
    KvLmDwgImportParams m_params;
    std::unique_ptr<Viewer> m_viewer;
    KvString m_message;
};

TEST_F(ConversionTest, AModelLayoutGivesOneDeviceNamedAfterIt) {
    m_params.setBackground(0x000000);
    ASSERT_EQ(convert(psfLineDrawing({{0x10, 1}})), 0) << m_message.toUtf8();
    // Asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(devices().size(), 1u);
    const KvGsDevicePtr device = devices()[0];
    EXPECT_EQ(property(device, u"EnableViewDependentEntities").varType(), KvVariant::kVoid)
        << "set only when the drawing has a paper layout";
    // The link from a device to its scene is the serial number of the scene database's id, held as
    // a 64-bit integer.
    EXPECT_EQ(property(device, u"LmDatabaseID").getInt64(),
              int64_t(m_viewer->currentDatabaseId().serial()));
    EXPECT_EQ(property(device, u"DisplayViaGLES2").varType(), KvVariant::kBool);
    EXPECT_EQ(property(device, u"ModelName").getString(), KvString(u"Model"))
        << "set after the naming gave the model its name";
    EXPECT_EQ(device->size(), kKvGsDefaultDeviceRect) << "an all-zero rectangle keeps the size";

    ASSERT_EQ(sceneDevices().size(), 1u);
    KvLmGsDevicePtr scene = sceneDevices()[0].openObject(0);
    EXPECT_EQ(scene->getName(), KvString(u"Model"));
    EXPECT_TRUE(scene->isActive()) << "the current layout's device";
    EXPECT_TRUE(scene->getOptionBool(12));
    ASSERT_EQ(scene->numViews(), 1);
    EXPECT_EQ(nameOf(scene->viewAt(0)), "Model_View_1");
    EXPECT_EQ(modelNameOf(scene->viewAt(0)), "Model");
    EXPECT_EQ(scene->getActiveView(), scene->viewAt(0));
}

// The sheet drawing yields two devices, the model layout at 0 and the paper layout at 1. A single
// paper layout is enough to set EnableViewDependentEntities on the model's device too.
TEST_F(ConversionTest, PaperLayoutsMarkEveryDeviceAndGetTheirOwnBackground) {
    m_params.setBackground(0x203040);
    ASSERT_EQ(convert(psfSheetDrawing()), 0) << m_message.toUtf8();
    ASSERT_EQ(devices().size(), 2u);
    for (const KvGsDevicePtr& d : devices())
        EXPECT_TRUE(property(d, u"EnableViewDependentEntities").getBool());
    EXPECT_EQ(devices()[0]->getBackgroundColor(), 0x203040u);
    // The import parameter's background reaches the model layout alone; the sheet gets its own
    // grey, 0xADAEAD.
    EXPECT_EQ(devices()[1]->getBackgroundColor(), 0xADAEADu);
    EXPECT_EQ(property(devices()[1], u"ModelName").getString(), KvString(u"Model"))
        << "a later layout gets the model name before its update";
    // The standard palette for the background, entry 0 replaced by it.
    int32_t count = 0;
    const uint32_t* palette = devices()[0]->getLogicalPalette(&count);
    ASSERT_EQ(count, 256);
    EXPECT_EQ(palette[0], 0x203040u);
    EXPECT_EQ(palette[7], kvcmAcadPalette(0x203040)[7]);
    EXPECT_EQ(palette[100], kvcmAcadPalette(0x203040)[100]);
}

// The sheet's scene device holds three views in a fixed order that the assertions index: the
// overall view at 0, the active viewport at 1 and the other viewport at 2.
TEST_F(ConversionTest, APaperLayoutNamesItsOverallViewAndTiesItsViewportsToIt) {
    ASSERT_EQ(convert(psfSheetDrawing()), 0) << m_message.toUtf8();
    ASSERT_EQ(sceneDevices().size(), 2u);
    KvLmGsDevicePtr sheet = sceneDevices()[1].openObject(0);
    EXPECT_EQ(sheet->getName(), KvString(u"Sheet1"));
    ASSERT_EQ(sheet->numViews(), 3);
    const KvLmGsViewId overall = sheet->viewAt(0);
    // The overall view and its model take the bare layout name, without the "_View_" suffix that
    // the other views of a device get.
    EXPECT_EQ(nameOf(overall), "Sheet1");
    EXPECT_EQ(modelNameOf(overall), "Sheet1");
    EXPECT_EQ(sheet->getActiveView(), overall);
    // The number is the view's index plus one, so index 1 gives "_View_2", just as index 0 gave
    // "Model_View_1" for the model layout. The viewport looks at model space, hence its model is
    // "Model" and not "Sheet1".
    EXPECT_EQ(nameOf(sheet->viewAt(1)), "Sheet1_View_2");
    EXPECT_EQ(modelNameOf(sheet->viewAt(1)), "Model");
    // The active viewport is a sibling of the overall view, the other a viewport object.
    EXPECT_EQ(sheet->viewAt(1).openObject(0)->getSiblingOwner(), overall);
    EXPECT_TRUE(sheet->viewAt(2).openObject(0)->getSiblingOwner().isNull());
    const std::vector<KvPaperViewportObject> vps = paperViewportsOf(overall);
    ASSERT_EQ(vps.size(), 1u);
    EXPECT_EQ(vps[0].view, sheet->viewAt(2));
    // Back on the sheet: centre (15, 4), size (4, 6).
    EXPECT_NEAR(vps[0].lowerLeft.x, 13, 0.05);
    // Half the size lies on either side of the centre: 15 - 2 = 13 and 15 + 2 = 17 across, 4 - 3 =
    // 1 and 4 + 3 = 7 upwards. The tolerance of 0.05 allows for rounding on the way back to sheet
    // coordinates.
    EXPECT_NEAR(vps[0].lowerLeft.y, 1, 0.05);
    EXPECT_NEAR(vps[0].upperRight.x, 17, 0.05);
    EXPECT_NEAR(vps[0].upperRight.y, 7, 0.05);
    // A single contour of four points is a plain rectangle, so the sizes in contourSizes add up to
    // points.size(). Point 2 lies on its right-hand edge, x = 17.
    ASSERT_EQ(vps[0].contourSizes, std::vector<int32_t>{4});
    ASSERT_EQ(vps[0].points.size(), 4u);
    EXPECT_NEAR(vps[0].points[2].x, 17, 0.05);
}

TEST_F(ConversionTest, TheImportParametersPaletteAndRectangleAreUsedWhenGiven) {
    KvArray<int32_t> palette;
    // Entry i holds 3 * i, so each of the 256 entries is different and a value read back tells
    // which entry it came from.
    for (int i = 0; i < 256; ++i)
        palette.append(i * 3);
    m_params.setPalette(palette);
    m_params.setDCRect(KvLmDCRect{0, 800, 600, 0});
    ASSERT_EQ(convert(psfLineDrawing({{0x10, 1}})), 0) << m_message.toUtf8();
    const uint32_t* entries = devices()[0]->getLogicalPalette();
    EXPECT_EQ(entries[0], 0u);
    // 7 * 3 = 21 shows that the given palette is in use; entry 0 says less, as 0 * 3 is 0.
    EXPECT_EQ(entries[7], 21u);
    EXPECT_EQ(devices()[0]->size(), (KvGsDCRect{0, 800, 600, 0}));
}

// The graphics databases are counted before and after, because a conversion that gives up must not
// leave a new one behind in the factory.
TEST_F(ConversionTest, WithoutTheDeviceModuleAConversionAnswers73AndChangesNothing) {
    // A lambda called on the spot lets the count be const although it is gathered in a loop. It
    // runs before convert(), so the viewer's own setup falls between the two counts.
    const size_t before = [&] {
        size_t n = 0;
        for (auto it = m_factory.getDatabasesIterator(); !it.done(); it.step())
            ++n;
        return n;
    }();
    EXPECT_EQ(convert(psfLineDrawing({{0x10, 1}}), KvString(u"NoSuchDevice.qpv")), 73);
    EXPECT_FALSE(m_viewer->deviceModule());
    EXPECT_FALSE(m_message.isEmpty());
    size_t after = 0;
    for (auto it = m_factory.getDatabasesIterator(); !it.done(); it.step())
        ++after;
    EXPECT_EQ(after, before);
    EXPECT_TRUE(m_viewer->currentDatabaseId().isNull());
}

// A drawing of "Model" with `modelLines` lines and paper layouts of the given names, tab orders
// and numbers of lines.
struct Sheet {
    std::u16string name;
    // Decides the place among the converted layouts, independently of the position in the vector
    // passed to sheetsDrawing.
    int32_t tab;
    int lines;
};
KvLmDbDrawing sheetsDrawing(int modelLines, const std::vector<Sheet>& sheets) {
    KvLmDbDrawing d;
    std::map<uint64_t, double> lines;
    // Handles run from 0x10 upwards, one for each line, and the values 1, 2, 3 and so on keep the
    // lines apart.
    for (int i = 0; i < modelLines; ++i)
        lines[0x10 + uint64_t(i)] = 1 + i;
    d = psfLineDrawing(lines);
    for (size_t i = 0; i < sheets.size(); ++i) {
        // The numbers are derived from the index so that sheets do not collide: sheet 0 gets 2,
        // 0x1F0 and 0x100, sheet 1 gets 3, 0x1F1 and 0x110. The last ones are 16 apart, which
        // leaves room for the few lines a sheet has here.
        psfAddPaperLayout(d, sheets[i].name, 2 + i, 0x1F0 + i, sheets[i].tab);
        psfAddLayoutLines(d, sheets[i].name, 0x100 + 0x10 * i, sheets[i].lines);
    }
    return d;
}

// Each case stores an older and a newer drawing, reaches one of them by its road and compares
// names and entity counts in order. The counts show that a device not only bears the layout's name
// but also displays that layout's content.
TEST_F(ConversionTest, EveryLayoutOfTheConvertedRevisionIsDrawnInTabOrder) {
    // Each scene device as its name and the entities of its main view's model.
    auto shown = [](const std::vector<KvLmGsDeviceId>& ids) {
        std::vector<std::string> out;
        for (const KvLmGsDeviceId& id : ids) {
            KvLmGsDevicePtr device = id.openObject(0);
            // A null device or one without views gets a placeholder entry, so the list keeps its
            // length and a mismatch is reported in place of a crash on viewAt(0).
            if (!device || device->numViews() == 0) {
                out.push_back("(no device)");
                continue;
            }
            KvLmGsViewPtr view = device->viewAt(0).openObject(0);
            const size_t n =
                view->numModels() > 0 ? view->modelAt(0).openObject(0)->numEntities() : size_t(0);
            out.push_back(device->getName().toUtf8() + " " + std::to_string(n));
        }
        return out;
    };
    const KvLmDbDrawing oneSheet = sheetsDrawing(1, {{u"Sheet1", 1, 1}});
    // Two lines in the model, one on the first sheet and two on the second give "Model 2", "Sheet1
    // 1" and "sheet two 2", the list that several cases expect.
    const KvLmDbDrawing twoSheets = sheetsDrawing(2, {{u"Sheet1", 1, 1}, {u"sheet two", 2, 2}});
    // Three layouts in all, yet one has tab order 5: code that walks tab orders 0 to 2 would miss
    // it.
    const KvLmDbDrawing tabGap = sheetsDrawing(2, {{u"Sheet1", 1, 1}, {u"sheet two", 5, 2}});
    // By name Sheet1 comes first, by tab order it comes last (4 after 1), so the expected list
    // tells the two orderings apart.
    const KvLmDbDrawing againstNames = sheetsDrawing(1, {{u"Sheet1", 4, 1}, {u"sheet two", 1, 2}});
    // Both sheets have tab order 1 and "sheet two" is added first. The expected result still lists
    // Sheet1 ahead of it, so a tie is not settled by the order of adding.
    const KvLmDbDrawing oneTab = sheetsDrawing(1, {{u"sheet two", 1, 2}, {u"Sheet1", 1, 1}});
    const KvLmDbDrawing modelOnly = sheetsDrawing(3, {});
    // How the converted revision is reached: the newest shown at open; the older one checked
    // out on its own (as kvrev convert --rev does), switched to before the first conversion, or
    // switched to after it (a refresh).
    enum Road { kShown, kCheckedOut, kSwitched, kRefreshed };
    struct Case {
        const char* name;
        // The drawings are held by reference; they are locals of the test declared before the
        // cases and outlive them.
        const KvLmDbDrawing& older;
        const KvLmDbDrawing& newer;
        Road road;
        std::vector<std::string> layouts;
    };
    const std::vector<std::string> both{"Model 2", "Sheet1 1", "sheet two 2"};
    const Case cases[] = {
        {"an older revision with a sheet more, checked out", twoSheets, oneSheet, kCheckedOut,
         both},
        {"an older revision with a sheet more, switched to", twoSheets, oneSheet, kSwitched, both},
        {"the newest revision with fewer layouts",
         twoSheets,
         oneSheet,
         kShown,
         {"Model 1", "Sheet1 1"}},
        {"an older revision with fewer layouts, checked out",
         oneSheet,
         twoSheets,
         kCheckedOut,
         {"Model 1", "Sheet1 1"}},
        {"a tab order past the layout count", modelOnly, tabGap, kShown, both},
        {"tab orders against the names' order",
         modelOnly,
         againstNames,
         kShown,
         {"Model 1", "sheet two 2", "Sheet1 1"}},
        {"two layouts of one tab order",
         modelOnly,
         oneTab,
         kShown,
         {"Model 1", "Sheet1 1", "sheet two 2"}},
        {"a refresh to a sheet past the layout count", tabGap, modelOnly, kRefreshed, both},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's viewer is gone before the next one is set up, while the factory is
        // shared by the whole loop. The counter n gives each case a storage file of its own.
        m_viewer.reset();
        const std::string file = m_dir.file("c" + std::to_string(n++) + ".psf");
        writePsfHistory(file, {{"a", "master", {}, "ann", "older", "2024-01-01", c.older},
                               {"b", "master", {}, "ann", "newer", "2024-01-02", c.newer}});
        // Taken once the history is complete, and compared at the end of the case after opening,
        // switching, converting and refreshing.
        const std::string hash = psfFileHash(file);
        m_viewer = std::make_unique<Viewer>();
        m_viewer->setFactory(m_factory);
        ASSERT_TRUE(m_viewer->openRevisionStorage(KvString::fromUtf8(file), &m_params));
        KvArray<KvString> branches;
        KvArray<RevisionRecord> records;
        m_viewer->listRevisions(branches, records);
        // Records are listed newest first, so records[1] is the older revision.
        ASSERT_EQ(records.size(), 2);
        if (c.road == kCheckedOut) {
            // Checking out just returns a database; it has to be made the current one before
            // convertRevision works on it.
            KvRxObjectPtr older = m_viewer->checkoutRevision(records[1]);
            ASSERT_TRUE(older);
            m_viewer->setCurrentRevisionDatabase(older);
        } else if (c.road == kSwitched) {
            ASSERT_TRUE(m_viewer->switchToRevision(records[1]));
        }
        // On the kRefreshed road this converts the newer revision, and the older one arrives only
        // afterwards through switchToRevision and updateDevices.
        ASSERT_EQ(m_viewer->convertRevision(*m_viewer, nullptr, &m_message), 0)
            << m_message.toUtf8();
        if (c.road == kRefreshed) {
            ASSERT_TRUE(m_viewer->switchToRevision(records[1]));
            EXPECT_TRUE(m_viewer->updateDevices());
        } else {
            // The scene database is compared where a conversion alone built it. After a refresh
            // the comparison rests on the viewer's own list of scene devices.
            EXPECT_EQ(shown(sceneDevices()), c.layouts) << "the scene database";
        }
        // Fetched after the switch or checkout, since the device lists are looked up by the
        // database that is now shown.
        const KvRxObject* db = m_viewer->database().get();
        EXPECT_EQ(shown(m_viewer->sceneDevicesOf(db)), c.layouts);
        EXPECT_EQ(m_viewer->devicesOf(db).size(), c.layouts.size());
        EXPECT_EQ(psfFileHash(file), hash) << "the storage is never written";
    }
}

// The conversion merely provides a scene database to build in. The views are made by hand and
// passed straight to nameSceneView, which covers three models, one model with flags 2, and no
// model.
TEST_F(ConversionTest, AViewOfThreeModelsNamesThemAfterItself) {
    ASSERT_EQ(convert(psfLineDrawing({{0x10, 1}})), 0) << m_message.toUtf8();
    KvLmDatabasePtr scene = m_viewer->currentDatabaseId().openObject(1);
    KvLmGsDevicePtr device = scene->createDevice(KvString(u"D")).openObject(1);
    const KvLmGsViewId viewId = device->createView(KvString(u"Three"), true);
    device->addView(viewId);
    KvLmGsViewPtr view = viewId.openObject(1);
    // The three models start with the same name "m", so distinct names afterwards can come only
    // from the naming.
    for (int i = 0; i < 3; ++i)
        view->addModel(scene->createModel(KvString(u"m")));
    KvString modelName;
    nameSceneView(viewId, KvString(u"Dev"), KvGsClientViewInfo{3, 0}, &modelName);
    EXPECT_EQ(nameOf(viewId), "Three");
    // With several models the view keeps its own name and each model gets that name plus its index
    // counted from 1: index 0 is "Three_1", index 2 is "Three_3". The device name "Dev" is not
    // used, and no model name is handed back.
    EXPECT_EQ(modelNameOf(viewId, 0), "Three_1");
    EXPECT_EQ(modelNameOf(viewId, 2), "Three_3");
    EXPECT_TRUE(modelName.isEmpty());
    // One model, flags 2: device name and "_Paper".
    const KvLmGsViewId paperId = device->createView(KvString(u"P"), true);
    paperId.openObject(1)->addModel(scene->createModel(KvString(u"m")));
    nameSceneView(paperId, KvString(u"Dev"), KvGsClientViewInfo{1, 2}, &modelName);
    EXPECT_EQ(nameOf(paperId), "Dev_Paper");
    EXPECT_EQ(modelNameOf(paperId), "Dev_Paper");
    // A view without models is left unnamed.
    const KvLmGsViewId emptyId = device->createView(KvString(u"E"), true);
    // The name "Dev" is offered here too, but with no model the naming leaves the view as "E".
    nameSceneView(emptyId, KvString(u"Dev"), KvGsClientViewInfo{1, 0}, &modelName);
    EXPECT_EQ(nameOf(emptyId), "E");
}

TEST_F(ConversionTest, ASceneDeviceWithoutAViewAtTheMainIndexIsLeftUnnamed) {
    ASSERT_EQ(convert(psfLineDrawing({{0x10, 1}})), 0) << m_message.toUtf8();
    KvLmDatabasePtr scene = m_viewer->currentDatabaseId().openObject(1);
    // Created without adding a view, so the main view index that the layout helper supplies has
    // nothing to refer to.
    const KvLmGsDeviceId bare = scene->createDevice(KvString(u"Bare"));
    KvString modelName;
    auto* helper = dynamic_cast<KvLmGsLayoutHelper*>(devices()[0].get());
    // Layout and helper are those of the converted model layout, so a naming that went ahead would
    // have replaced "Bare" with "Model".
    nameSceneDevice(helper->layoutId(), *helper, bare, 0xFFFFFF, modelName);
    EXPECT_EQ(bare.openObject(0)->getName(), KvString(u"Bare"));
}

// One viewer and one opened storage go through three attempts that end early at different points:
// before the first layout, after the model layout, and on a dictionary entry of the wrong kind.
TEST_F(ConversionTest, AFailedOrStoppedConversionLeavesNoSceneAndRestoresTheMode) {
    auto databases = [&] {
        size_t n = 0;
        for (auto it = m_factory.getDatabasesIterator(); !it.done(); it.step())
            ++n;
        return n;
    };
    const std::string file = m_dir.file("d.psf");
    writePsfHistory(file, {{"a", "master", {}, "ann", "first", "2024-01-01", psfSheetDrawing()}});
    m_viewer = std::make_unique<Viewer>();
    m_viewer->setFactory(m_factory);
    ASSERT_TRUE(m_viewer->openRevisionStorage(KvString::fromUtf8(file), &m_params));
    // Counted after the storage is open, so that whatever opening adds belongs to the baseline.
    // The mode of the host services is noted at the same point, for a conversion must put it back
    // on its way out.
    const size_t before = databases();
    const uint16_t mode = m_viewer->hostServices().getMtMode();
    KvLmDbDatabase* db = m_viewer->database().get();
    // Shared by the three attempts; the trace names the one that failed.
    auto leftNothing = [&](const char* which) {
        SCOPED_TRACE(which);
        EXPECT_EQ(databases(), before) << "the partial scene database is removed";
        EXPECT_TRUE(m_viewer->currentDatabaseId().isNull());
        EXPECT_FALSE(m_viewer->hasDevices(db));
        EXPECT_EQ(m_viewer->hostServices().getMtMode(), mode);
    };

    // Stopped: the task's flag is set before the first layout.
    std::atomic<bool> stop{true};
    EXPECT_EQ(m_viewer->convertRevision(*m_viewer, &stop, &m_message),
              KvRevision2OrreryController::kStopped);
    leftNothing("stopped");

    // Failed after the model layout was drawn: the paper layout's entry names a layout of
    // another database, which no device of this one can show (status 1, its text).
    auto dictionary = KvSmartPtr<KvLmDbDictionary>(db->getLayoutDictionaryId().safeOpenObject());
    KvLmDbDatabasePtr other = KvLmDbDatabase::createObject();
    other->showDrawing(psfSheetDrawing());
    // Entries are taken by reference, so the assignment changes the dictionary itself. The model
    // layout's entry stays as it was, which lets its drawing succeed before the sheet fails. The
    // change also remains for the next attempt.
    for (auto& [name, id] : dictionary->entries())
        if (name == KvString(u"Sheet1"))
            id = other->getKvLmDbObjectId(KvDbHandle(2));
    EXPECT_EQ(m_viewer->convertRevision(*m_viewer, nullptr, &m_message),
              KvRevision2OrreryController::kFailed);
    EXPECT_FALSE(m_message.isEmpty());
    leftNothing("failed after a layout");

    // Failed before: a layout dictionary entry that is not a layout.
    dictionary->entries().emplace_back(KvString(u"Line"), db->getKvLmDbObjectId(KvDbHandle(0x10)));
    EXPECT_EQ(m_viewer->convertRevision(*m_viewer, nullptr, &m_message),
              KvRevision2OrreryController::kFailed);
    EXPECT_FALSE(m_message.isEmpty());
    leftNothing("failed before any layout");
}

// Switching to the older revision must add a device for the sheet, and switching back must remove
// it, with the model layout's device staying the same object throughout.
TEST_F(ConversionTest, ARefreshFollowsTheLayoutsOfTheShownRevision) {
    // Newest: the model layout only; older: a sheet more.
    const std::string file = m_dir.file("two.psf");
    KvLmDbDrawing older = psfLineDrawing({{0x10, 1}});
    psfAddPaperLayout(older, u"Sheet1", 2, 0x1F0, 1);
    writePsfHistory(
        file, {{"a", "master", {}, "ann", "first", "2024-01-01", older},
               {"b", "master", {}, "ann", "second", "2024-01-02", psfLineDrawing({{0x10, 2}})}});
    m_viewer = std::make_unique<Viewer>();
    m_viewer->setFactory(m_factory);
    ASSERT_TRUE(m_viewer->openRevisionStorage(KvString::fromUtf8(file), &m_params));
    ASSERT_EQ(m_viewer->convertRevision(*m_viewer, nullptr, &m_message), 0) << m_message.toUtf8();
    // This pointer is used for lookups after both switches, so the test also relies on the viewer
    // keeping one database object while its revision changes.
    const KvRxObject* db = m_viewer->database().get();
    ASSERT_EQ(devices().size(), 1u);
    // Held by smart pointer, so that comparing addresses later proves the device was kept and not
    // replaced by a similar one.
    const KvGsDevicePtr model = devices()[0];
    const KvLmGsDeviceId modelScene = m_viewer->sceneDevicesOf(db)[0];
    EXPECT_EQ(sceneDevices(), std::vector<KvLmGsDeviceId>{modelScene});
    KvArray<KvString> branches;
    KvArray<RevisionRecord> records;
    m_viewer->listRevisions(branches, records);
    ASSERT_EQ(records.size(), 2);

    ASSERT_TRUE(m_viewer->switchToRevision(records[1]));
    EXPECT_TRUE(m_viewer->updateDevices());
    ASSERT_EQ(devices().size(), 2u);
    EXPECT_EQ(devices()[0].get(), model.get()) << "the model layout's device is kept";
    const std::vector<KvLmGsDeviceId> shown = m_viewer->sceneDevicesOf(db);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], modelScene);
    EXPECT_EQ(sceneDevices(), shown) << "the sheet's scene device joins the scene";
    KvLmGsDevicePtr sheet = shown[1].openObject(0);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->getName(), KvString(u"Sheet1"));
    EXPECT_EQ(sheet->getBackgroundColor(), 0xADAEADu);
    // A device added by a refresh gets the same properties as one made by a conversion, including
    // the model name.
    EXPECT_TRUE(property(devices()[1], u"EnableViewDependentEntities").getBool());
    EXPECT_EQ(property(devices()[1], u"ModelName").getString(), KvString(u"Model"));

    ASSERT_TRUE(m_viewer->switchToRevision(records[0]));
    EXPECT_TRUE(m_viewer->updateDevices());
    ASSERT_EQ(devices().size(), 1u);
    EXPECT_EQ(devices()[0].get(), model.get());
    // The two lists differ at this point: the viewer's list drops the sheet at once, while the
    // scene database still counts two devices.
    EXPECT_EQ(m_viewer->sceneDevicesOf(db), std::vector<KvLmGsDeviceId>{modelScene});
    EXPECT_EQ(sceneDevices().size(), 2u) << "the viewer takes the sheet's scene device out";
}

} // namespace
