// The view widget: construction, first paint with device set-up, stored records.
#include "ViewportFixture.h"

#include <ViewerViewport/HighlightStyleParams.h>
#include <ViewerViewport/KvLmUIBaseDragger.h>
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUISelectDragger.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerShellBase/RxSystemServicesImpl.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QKeyEvent>

#include <cmath>

namespace {
// Holds the toolkit open for the whole test program. gtest calls SetUp once before the first test
// and TearDown once after the last, so single tests neither initialize the toolkit nor shut it
// down.
class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { kvLmInitialize(); }
    void TearDown() override { kvLmUninitialize(); }
};
// Registered from a static initializer so that it is in place before the tests start. gtest takes
// ownership of the object, so nothing here deletes it, and the variable exists only to run the
// call.
[[maybe_unused]] ::testing::Environment* const s_toolkit =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Adds one entity to the fixture's model, so each test that uses it paints a model that isn't
// empty.
class ViewFixture : public ViewDatabaseFixture {
protected:
    // The base set-up has to come first, because m_model is opened straight after it. Open mode 1
    // is used throughout for changes and 0 for reading.
    void SetUp() override {
        ViewDatabaseFixture::SetUp();
        m_model.openObject(1)->appendEntity(u"box");
    }

    // The .stl suffix gives these views file kind 4. The view comes back with painting still
    // blocked and without a device, so a test that needs one calls setPaintBlocked(false) and then
    // repaintNow(). ScreenToWorldOfTheCentreIsTheTarget relies on the width of 320.
    std::unique_ptr<KvLmUIBaseView> makeView(const KvLmGsDeviceId& device = KvLmGsDeviceId()) {
        KvLmUIDatabaseInfo info;
        info.setFileName(u"/models/part.stl");
        auto view = newView(info, device);
        view->resize(320, 240);
        return view;
    }
};

TEST_F(ViewFixture, ConstructionFindsServiceModelsAndWaitsForItsTab) {
    auto view = makeView();
    EXPECT_EQ(view->fileKind(), 4);
    EXPECT_FALSE(view->isDrawingFile());
    EXPECT_TRUE(view->paintBlocked());
    KvLmDatabasePtr db = m_db.openObject(0);
    // The ids the view hands out have to be the models the database finds under these names, so a
    // lookup by name and the view's accessors can't drift apart.
    EXPECT_EQ(db->findModel(u"$Draggers"), view->draggersModelId());
    EXPECT_EQ(db->findModel(u"$KESTREL_LMVIEWER_BGGRID"), view->gridModelId());
    // Section planes must leave the dragger graphics and the grid whole, so both models opt out of
    // sectioning.
    EXPECT_FALSE(view->draggersModelId().openObject(0)->getSectionable());
    EXPECT_FALSE(view->gridModelId().openObject(0)->getSectionable());
    // A blocked paint does nothing: no device yet.
    view->repaintNow();
    EXPECT_FALSE(view->initialized());
    EXPECT_TRUE(view->deviceId().isNull());
}

TEST_F(ViewFixture, FirstPaintCreatesDeviceViewAndSelectDragger) {
    auto first = makeView();
    // Without this the repaint would return with no device, as the construction test shows.
    first->setPaintBlocked(false);
    first->repaintNow();
    ASSERT_TRUE(first->initialized());
    KvLmGsDevicePtr device = first->deviceId().openObject(0);
    ASSERT_TRUE(device);
    const QString deviceName = toQString(device->getName());
    EXPECT_TRUE(deviceName.startsWith(QStringLiteral("Window_"))) << deviceName.toStdString();
    KvLmGsViewPtr active = device->getActiveView().openObject(0);
    ASSERT_TRUE(active);
    EXPECT_TRUE(toQString(active->getName()).startsWith(QStringLiteral("View_")));
    EXPECT_TRUE(active->hasModel(m_model));
    // The view's render mode comes from the general settings record, not from a constant in the
    // paint code.
    EXPECT_EQ(active->getRenderMode(), m_general.renderMode);
    EXPECT_FALSE(first->sectioningViewId().isNull());
    EXPECT_TRUE(toQString(first->sectioningViewId().openObject(0)->getName())
                    .startsWith(QStringLiteral("$KESTREL_LMVIEWER_SECTIONING_VIEW_")));
    ASSERT_NE(first->selectDragger(), nullptr);
    // The cast brings both sides to the same base pointer type before they are compared.
    EXPECT_EQ(first->activeDragger().get(), static_cast<KvLmDragger*>(first->selectDragger()));
    EXPECT_TRUE(m_prompts.messages.empty());

    // The next view of the program takes the next numbers, whatever its database.
    auto second = makeView();
    second->setPaintBlocked(false);
    second->repaintNow();
    // "Window_" has 7 characters, so mid(7) leaves the number: "Window_12" gives 12 and the second
    // view must then be "Window_13". The first view is still alive here.
    const int n1 = deviceName.mid(7).toInt();
    const int n2 = toQString(second->deviceId().openObject(0)->getName()).mid(7).toInt();
    EXPECT_EQ(n2, n1 + 1);
}

TEST_F(ViewFixture, SelectabilityPointsSwitchesVertices) {
    // The setting is changed before the view exists, so the first paint already sees it.
    m_general.selectability = QStringLiteral("Points");
    auto view = makeView();
    view->setPaintBlocked(false);
    view->repaintNow();
    // Read from the model, not from the view: the first paint has to carry the setting over into
    // the model's own selectability.
    KvLmSelectabilityDef s = m_model.openObject(0)->getSelectability();
    EXPECT_TRUE(s.getVertices());
    EXPECT_FALSE(s.getFaces());
}

TEST_F(ViewFixture, HighlightStyleRecordRoundTrip) {
    auto view = makeView();
    HighlightStyleParams read;
    // Starts at the opposite of the expected value, so a read that leaves the record untouched
    // fails the test. The same reset is repeated before the second read.
    read.useDefault = false;
    view->readHighlightStyleParams(read);
    EXPECT_TRUE(read.useDefault) << "no stored record gives the default";

    // A string list sits at the path where the record is expected. The read has to notice the
    // different type and fall back to the default.
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/highlight/parameters"),
                                         QVariant::fromValue(QStringList{"foreign"}));
    read.useDefault = false;
    view->readHighlightStyleParams(read);
    EXPECT_TRUE(read.useDefault) << "a foreign stored type gives the default";

    view->setPaintBlocked(false);
    view->repaintNow();
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmHighlightStyleId style = db->createHighlightStyle(u"Mine", KvLmHighlightStyleId());
    {
        KvLmHighlightStylePtr s = style.openObject(1);
        KvLmHighlightEntry e;
        e.m_facesColor.setColor(10, 20, 30);
        e.m_edgesLineWeight = 5;
        // The entry is stored under the value 8 and read back below at index 3, since 8 is 1 << 3.
        s->setEntry(8, e);
        s->setOnTopOfDepth(true);
    }
    view->setHighlightStyle(style);
    EXPECT_EQ(view->activeHighlightStyle(), style);
    // Nothing is saved explicitly between setting the style and this read, so setHighlightStyle
    // itself has to write the record.
    view->readHighlightStyleParams(read);
    EXPECT_FALSE(read.useDefault);
    EXPECT_EQ(read.name, QStringLiteral("Mine"));
    EXPECT_TRUE(read.onTopOfDepth);
    // Red is in the lowest byte: 10 + 20 * 256 + 30 * 65536 = 1971210, or 0x1E140A.
    EXPECT_EQ(read.entries[3].facesColor, 10u | 20u << 8 | 30u << 16);
    EXPECT_EQ(read.entries[3].edgesLineweight, 5);
}

TEST(ViewRecords, StoredFormsAndDefaults) {
    registerViewRecordTypes();
    HighlightStyleParams p;
    p.useDefault = false;
    p.name = QStringLiteral("A");
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << p;
    }
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes[0], char(0)) << "the first byte is useDefault";
    // One byte for useDefault, a 4-byte length and one 2-byte UTF-16 unit for the name "A", one
    // more byte, then four entries of 16 bytes: 1 + 6 + 1 + 64 = 72. A change of this sum means
    // records stored earlier no longer read back.
    EXPECT_EQ(bytes.size(), 1 + (4 + 2) + 1 + 4 * 16);
    HighlightStyleParams back;
    QDataStream in(bytes);
    in >> back;
    EXPECT_EQ(back, p);

    const RotationSettings r;
    EXPECT_EQ(r.x, 0.0);
    EXPECT_EQ(r.y, 1.0);
    EXPECT_EQ(r.speed, 1.0);
    EXPECT_TRUE(r.centerOfExtentsAsTarget);
}

// Upper-case "DWG" must be recognised like lower case. Several suffixes may share a kind (dwg and
// dxf give 2, ifc and h5 give 9), and an empty name or an unknown suffix gives 0.
TEST(ViewFileKinds, BySuffix) {
    struct Case {
        const char* name;
        int kind;
    };
    const Case cases[] = {{"", 0},      {"a.lsf", 1}, {"a.DWG", 2},  {"a.dxf", 2},  {"a.dgn", 3},
                          {"a.stl", 4}, {"a.obj", 5}, {"a.prc", 6},  {"a.u3d", 7},  {"a.rfa", 8},
                          {"a.ifc", 9}, {"a.h5", 9},  {"a.rcs", 10}, {"a.psf", 11}, {"a.xyz", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(KvLmUIBaseView::fileKindOf(QString::fromLatin1(c.name)), c.kind) << c.name;
}

TEST_F(ViewFixture, ResizeFollowsTheDeviceAndDecorationsFollowTheGeneralRecord) {
    m_general.enableViewCube = false;
    auto view = makeView();
    view->setPaintBlocked(false);
    view->repaintNow();
    KvLmGsDevicePtr device = view->deviceId().openObject(0);
    ASSERT_TRUE(device);
    // Both flags start at the opposite of what is expected, so a call that writes neither of them
    // can't pass.
    bool axes = false, cube = true;
    KvLmGsRenderer::getViewDecorations(device->getActiveView(), axes, cube);
    EXPECT_TRUE(axes);
    EXPECT_FALSE(cube);
    view->show();
    view->resize(400, 300);
    // No event loop runs in the test, so queued events, among them any pending resize, are
    // delivered by hand before the device is asked for its size.
    QCoreApplication::sendPostedEvents();
    KvLmGsRect rect;
    ASSERT_TRUE(device->getDeviceRect(rect));
    // The device rectangle is in device pixels and the widget size in logical ones: a width of 400
    // at a ratio of 1.5 has to give 600.
    EXPECT_EQ(rect.m_right, int(400 * view->devicePixelRatioF()));
    EXPECT_EQ(rect.m_bottom, int(300 * view->devicePixelRatioF()));
}

TEST_F(ViewFixture, ScreenToWorldOfTheCentreIsTheTarget) {
    auto view = makeView();
    view->setPaintBlocked(false);
    view->repaintNow();
    const KvLmGsViewId active = view->activeViewId();
    KvLmGsViewPtr v = active.openObject(0);
    ASSERT_TRUE(v);
    KvGePoint3d target = v->getCamera().m_target;
    KvGePoint3d device = target;
    // Projects the target to the screen, so the way back through screenToWorld starts from a pixel
    // whose world point is known.
    device.transformBy(v->worldToDeviceMatrix());
    const KvGePoint3d back =
        screenToWorld(int(std::lround(device.x)), int(std::lround(device.y)), active);
    // Rounding to whole pixels shifts the point by up to half a pixel. fieldWidth / 320 is the
    // world width of one pixel in this view, so two pixels are allowed.
    const double tolerance = 2.0 * v->getCamera().m_fieldWidth / 320.0 + 1e-9;
    EXPECT_NEAR(back.x, target.x, tolerance);
    EXPECT_NEAR(back.y, target.y, tolerance);
    EXPECT_THROW(screenToWorld(0, 0, KvLmGsViewId()), KvLmError);
}

// An entity is visited itself, a block reference visits its block's entities (nested references
// followed); other kinds and null ids visit nothing. Both open modes walk alike.
TEST_F(ViewFixture, TheBlockWalkVisitsTheEntitiesBehindReferences) {
    // Outer holds first, a reference to Inner, and last, while Inner holds deep. The walk must
    // therefore give first, deep, last, with the nested entity in the place of its reference.
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmBlockId inner = db->createBlock(u"Inner");
    const KvLmEntityId deep = inner.openObject(1)->appendEntity(u"deep");
    const KvLmBlockId outer = db->createBlock(u"Outer");
    KvLmEntityId first, last;
    {
        KvLmBlockPtr block = outer.openObject(1);
        first = block->appendEntity(u"first");
        block->appendInsert(u"innerRef", inner);
        last = block->appendEntity(u"last");
    }
    KvLmModelPtr model = m_model.openObject(1);
    const KvLmEntityId plain = model->appendEntity(u"plain");
    const KvLmEntityId reference = model->appendInsert(u"outerRef", outer);
    const KvLmEntityId lamp = model->appendLight(u"lamp");
    // Lets go of the pointers opened for change, so the walk below can open the same objects in
    // either mode.
    model = nullptr;
    db = nullptr;
    struct Case {
        const char* name;
        KvLmEntityId start;
        std::vector<KvLmEntityId> visited;
    };
    const Case cases[] = {
        {"a plain entity", plain, {plain}},
        {"a reference: its block's entities in order, the nested one followed",
         reference,
         {first, deep, last}},
        {"a light", lamp, {}},
        {"a null id", KvLmEntityId(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t mode : {0, 1}) {
            std::vector<KvLmEntityId> seen;
            forEachBlockEntity(c.start, mode,
                               [&seen](const KvLmEntityId& id) { seen.push_back(id); });
            EXPECT_EQ(seen, c.visited) << "open mode " << mode;
        }
    }
}

// getColor has to succeed, which shows that each entry holds an RGB colour. Channels without a
// check are free to change.
TEST(ViewHelpers, OrbitColours) {
    uint8_t r = 0, g = 0, b = 0;
    ASSERT_TRUE(orbitGuideColors()[0].getColor(r, g, b));
    EXPECT_EQ(g, 200);
    ASSERT_TRUE(orbitGuideColors()[1].getColor(r, g, b));
    EXPECT_EQ(r, 100);
    EXPECT_EQ(g, 255);
    ASSERT_TRUE(orbitGuideRed().getColor(r, g, b));
    EXPECT_EQ(r, 200);
}

TEST_F(ViewFixture, EscapeKeepsTheSelectDraggerAndReportsIt) {
    auto view = makeView();
    view->setPaintBlocked(false);
    view->repaintNow();
    int escapes = 0;
    QObject::connect(view.get(), &KvLmUIBaseView::escPressedSg, [&] { ++escapes; });
    // sendEvent delivers at once and doesn't take ownership, so an event on the stack is enough
    // and the counter can be read on the next line.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(view->activeDragger().get(), static_cast<KvLmDragger*>(view->selectDragger()))
        << "a dragger without a previous one stays active";
    QKeyEvent text(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(view.get(), &text); // the base ignores typed text
    EXPECT_EQ(view->activeDragger().get(), static_cast<KvLmDragger*>(view->selectDragger()));
}

// Follows the mode through two drags of one dragger: the first move begins it, later moves keep
// it, and release ends it, even when the view has already left the mode by itself.
TEST_F(ViewFixture, FixedFrameRateIsBegunOncePerDragAndEndedAtRelease) {
    auto view = makeView();
    view->setPaintBlocked(false);
    view->repaintNow();
    struct Case {
        const char* name;
        bool option;
        double fps;
        bool begins;
        bool endedElsewhere; // the view's own end comes before the release
    };
    const Case cases[] = {{"on at 15", true, 15.0, true, false},
                          {"ended by the view first", true, 15.0, true, true},
                          // A hand-edited rate of 0 navigates at the slowest rate, 1.
                          {"rate zero", true, 0.0, true, false},
                          {"option off", false, 15.0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerformanceParams p;
        // Fills in the defaults first, so the cases differ only in the option and the rate.
        initPerformanceParams(p);
        p.fixedFrameRate = c.option;
        p.fps = c.fps;
        KvLmUIBaseDragger dragger(view->deviceId(), view->draggersModelId());
        // The dragger is given the address of p. As p is declared before the dragger, it is
        // destroyed after it.
        dragger.setPerformanceParams(&p);
        KvLmGsViewPtr active = view->openActiveView();
        dragger.processMouseMove(10, 10);
        EXPECT_EQ(active->isFixedFrameRateMode(), c.begins);
        dragger.processMouseMove(20, 20);
        EXPECT_EQ(dragger.fixedFrameRateBegun(), c.begins);
        // Ends the mode behind the dragger's back. Its own flag is still set, and the release has
        // to clear it and leave the view out of the mode.
        if (c.endedElsewhere)
            active->endFixedFrameRate();
        dragger.processMouseRelease(20, 20);
        EXPECT_FALSE(active->isFixedFrameRateMode());
        EXPECT_FALSE(dragger.fixedFrameRateBegun());
        // The next drag of the same dragger uses the mode again.
        dragger.processMouseMove(30, 30);
        EXPECT_EQ(active->isFixedFrameRateMode(), c.begins);
        dragger.processMouseRelease(30, 30);
        EXPECT_FALSE(active->isFixedFrameRateMode());
    }
}

} // namespace
