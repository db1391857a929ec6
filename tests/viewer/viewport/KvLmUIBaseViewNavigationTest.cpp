// Navigation actions, zoom extents, standard views, the rotation and its settings dialog, the
// ground shadow commands and the view's construction rules they rely on.
#include "ViewportFixture.h"

#include <ViewerViewport/HighlightStyleParams.h>
#include <ViewerViewport/KvLmUIFreeOrbitDragger.h>
#include <ViewerViewport/KvLmUIOrbitDragger.h>
#include <ViewerViewport/KvLmUIPanDragger.h>
#include <ViewerViewport/KvLmUIZoomWindowDragger.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_OrreryTools/KvLmExtendedView.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>

#include <cmath>
#include <limits>

using ViewNavigationTest = ViewportFixture;

// The settings colour is white and the device black before the view is made, so the colour found
// afterwards shows which of the two won.
TEST_F(ViewNavigationTest, ConstructionTakesClicksHoverAndTheDevicesBackground) {
    // A stored scene's device keeps its black background under a white settings colour.
    const KvLmGsDeviceId device = oneViewDevice(u"Stored", 0x000000u);
    m_appearance.backgroundColor = 0xFFFFFFu;
    KvLmUIBaseView& view = makeView(400, 300, device, KvString(u"/scenes/cubes.lsf"));
    EXPECT_EQ(view.focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(view.hasMouseTracking());
    // The view's own parameters and the device are checked separately, because both have to hold
    // the same colour.
    EXPECT_EQ(view.appearanceParams().backgroundColor, 0x000000u);
    EXPECT_EQ(device.openObject(0)->getBackgroundColor(), 0x000000u);
}

// The device and the settings are the same in all five cases and just the file name differs, so
// the extension alone decides which colour wins. The .stl, .obj and .xyz names take 0x302010 from
// the settings, while .dwg and .lsf keep the device's white.
TEST_F(ViewNavigationTest, AnImportedModelShowsTheStoredBackgroundAndADrawingItsOwn) {
    // An import makes its device with the default white; the colour chosen in the appearance
    // settings (and kept over a restart) is what the view of a model shows.
    struct Case {
        const char16_t* file;
        uint32_t shown;
    } const cases[] = {
        {u"/models/cubes.stl", 0x302010u},  {u"/models/cubes.obj", 0x302010u},
        {u"/clouds/points.xyz", 0x302010u}, {u"/drawings/plan.dwg", 0xFFFFFFu},
        {u"/scenes/cubes.lsf", 0xFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const KvLmGsDeviceId device = oneViewDevice(u"Imported", 0xFFFFFFu);
        // This is set before the view is made, because the appearance parameters are handed to its
        // constructor.
        m_appearance.backgroundColor = 0x302010u;
        KvLmUIBaseView& view = makeView(400, 300, device, KvString(c.file));
        EXPECT_EQ(view.appearanceParams().backgroundColor, c.shown);
        EXPECT_EQ(device.openObject(0)->getBackgroundColor(), c.shown);
        // Drops the view before the next pass makes one on a new device. The reference above must
        // not be used after this.
        m_view.reset();
    }
}

// Gives each dragger class a plain function with the same signature, so the case table can hold
// the check as a pointer. The dynamic_cast also accepts classes derived from T, and a null dragger
// gives false.
template <class T>
bool isDraggerOf(KvLmDragger* d) {
    return dynamic_cast<T*>(d) != nullptr;
}

// Runs each action number on a fresh view. Two things hold for all of them, the unknown numbers
// included: the state signal comes exactly once and the standard view is cleared. After that a
// case checks either the tool it started or its effect on the camera, the animation or the
// dialogs.
TEST_F(ViewNavigationTest, ActionsMakeTheirToolOrChangeTheCameraThenMarkNoStandardView) {
    struct Case {
        unsigned type;
        const char* what;
        bool (*tool)(KvLmDragger*) = nullptr; // the tool the action starts
    };
    // Rows without a function leave the pointer null, which means the action starts no tool.
    // Numbers 9 and 42 stand for no action and must leave the camera exactly as it was.
    const Case cases[] = {{0, "pan", &isDraggerOf<KvLmUIPanDragger>},
                          {1, "orbit", &isDraggerOf<KvLmUIOrbitDragger>},
                          {2, "free orbit", &isDraggerOf<KvLmUIFreeOrbitDragger>},
                          {3, "zoom in"},
                          {4, "zoom out"},
                          {5, "zoom window", &isDraggerOf<KvLmUIZoomWindowDragger>},
                          {6, "extents"},
                          {7, "rotation"},
                          {8, "settings"},
                          {9, "nothing"},
                          {42, "nothing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KvLmUIBaseView& view = makeView();
        KvLmExtendedView* ev = view.activeExtendedView();
        ASSERT_NE(ev, nullptr);
        // A standard view is set first, so that the kNone expected after the action is a real
        // change and not just the starting value.
        ev->setStandardView(KvLmStandardView::kTop, false);
        activeView()->zoom(3.0); // away from the extents
        const KvLmViewCamera before = camera();
        // The spy is made after the set-up calls, so it counts just the signals of the action
        // itself.
        QSignalSpy state(&view, &KvLmUIBaseView::updateViewStateSg);
        const int dialogs = m_prompts.dialogCount;
        view.runNavigationAction(c.type);
        EXPECT_EQ(state.count(), 1);
        EXPECT_EQ(ev->getStandardView(), KvLmStandardView::kNone);
        if (c.tool) {
            // The new tool lies on top of the select dragger, which stays reachable as the
            // previous one.
            EXPECT_EQ(active()->previousDragger().get(), select());
            EXPECT_TRUE(c.tool(active()));
            m_view.reset();
            continue;
        }
        EXPECT_EQ(active(), select());
        switch (c.type) {
        case 3:
        case 4: {
            // One step of the general record's zoom step (2 by default).
            const double factor = c.type == 3 ? 0.5 : 2.0;
            EXPECT_NEAR(camera().m_fieldWidth, before.m_fieldWidth * factor, 1e-9);
            break;
        }
        case 6:
            // Zoom extents is animated, so the camera has its final field just after the animation
            // has been run. The earlier zoom by 3 made the field narrow enough for the fit to more
            // than double it.
            pumpAnimation();
            EXPECT_GT(camera().m_fieldWidth, before.m_fieldWidth * 2.0);
            break;
        case 7:
            EXPECT_TRUE(view.rotating());
            // The view runs the very animation object that the extended view owns, so the two
            // pointers are equal.
            EXPECT_EQ(view.currentAnimation(), ev->getAnimation());
            break;
        case 8:
            // Compared with the count taken before the action, since the counter is a fixture
            // member and is not reset between the cases.
            EXPECT_EQ(m_prompts.dialogCount, dialogs + 1);
            break;
        default:
            expectSameCamera(camera(), before, 0.0);
            break;
        }
        m_view.reset();
    }
}

TEST_F(ViewNavigationTest, WithoutAnActiveViewZoomingEmitsNothing) {
    KvLmUIDatabaseInfo info;
    // Built directly with a null device id, so there is no active view for the actions to work on.
    KvLmUIBaseView view(info, m_model, KvLmGsDeviceId(), m_performance, m_grid, m_appearance,
                        m_general, KvString(u"Kestrel Viewer"), nullptr);
    QSignalSpy state(&view, &KvLmUIBaseView::updateViewStateSg);
    // With an active view each of these numbers emits the signal once. Here they must return
    // without emitting it.
    for (unsigned type : {3u, 4u, 7u})
        view.runNavigationAction(type);
    EXPECT_EQ(state.count(), 0);
    EXPECT_EQ(view.activeExtendedView(), nullptr);
}

// Action 7 is a toggle: the first call starts the rotation and the second ends it. The first half
// follows one start and stop, and the second half restarts the rotation for each command that has
// to end it.
TEST_F(ViewNavigationTest, RotationStartsAndStopsAndEveryCameraCommandStopsIt) {
    KvLmUIBaseView& view = makeView();
    QSignalSpy stopped(&view, &KvLmUIBaseView::resetRotatingBtnSg);
    view.runNavigationAction(7);
    ASSERT_TRUE(view.rotating());
    const KvLmViewCamera start = camera();
    // The rotation moves on with the paints, so the test drives it by repainting and needs no
    // timer.
    view.repaintNow();
    view.repaintNow();
    EXPECT_GT((camera().m_position - start.m_position).length(), 1e-6) << "the paints turn it";
    view.runNavigationAction(7);
    EXPECT_FALSE(view.rotating());
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(view.currentAnimation(), nullptr);
    // The camera stays where the rotation left it. A further paint must not move it at all, hence
    // the tolerance of zero.
    const KvLmViewCamera still = camera();
    view.repaintNow();
    expectSameCamera(camera(), still, 0.0);

    // A command that ends the rotation, kept as a closure so that actions, direct calls and mouse
    // events can go through the same loop.
    struct Stop {
        const char* name;
        std::function<void()> run;
    };
    const Stop stops[] = {
        {"zoom extents", [&] { view.runNavigationAction(6); }},
        {"standard view", [&] { view.setStandardView(3, true); }},
        {"zoom in", [&] { view.runNavigationAction(3); }},
        {"wheel", [&] { wheel(QPoint(100, 100), 120); }},
        {"left press",
         [&] {
             press(Qt::LeftButton, QPoint(100, 100));
             release(Qt::LeftButton, QPoint(100, 100));
         }},
        {"middle press",
         [&] {
             press(Qt::MiddleButton, QPoint(100, 100));
             release(Qt::MiddleButton, QPoint(100, 100));
         }},
        {"right press", [&] { press(Qt::RightButton, QPoint(100, 100)); }},
        {"ground shadow", [&] { view.toggleGroundShadow(); }},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.name);
        view.runNavigationAction(7);
        ASSERT_TRUE(view.rotating());
        // The spy already holds the earlier stops, so the count is taken anew in each pass.
        // Exactly one more is expected: a command that reported the stop twice would fail here as
        // well.
        const int before = stopped.count();
        s.run();
        EXPECT_FALSE(view.rotating());
        EXPECT_EQ(stopped.count(), before + 1);
        // Lets an animation started by the command, such as the zoom to the extents, run out
        // before the next pass starts the rotation again.
        pumpAnimation();
    }
}

TEST_F(ViewNavigationTest, RotationSpeedAndAxisComeFromTheSettings) {
    // The speed is half a degree a frame per unit, limited to 1 to 10. So 1 gives 0.5 degrees and
    // 10 gives 5, while 50 counts as 10 and -3 as 1.
    EXPECT_NEAR(KvLmExtendedView::rotationAnglePerFrame(1), M_PI / 360, 1e-15);
    EXPECT_NEAR(KvLmExtendedView::rotationAnglePerFrame(10), M_PI / 36, 1e-15);
    EXPECT_NEAR(KvLmExtendedView::rotationAnglePerFrame(50), M_PI / 36, 1e-15);
    EXPECT_NEAR(KvLmExtendedView::rotationAnglePerFrame(-3), M_PI / 360, 1e-15);

    // About the stored axis (world z here) through the extents' centre, 5 degrees a frame.
    RotationSettings r;
    // The axis has length 2 on purpose: its length must not change the angle, which comes from the
    // speed alone.
    r.x = 0, r.y = 0, r.z = 2, r.speed = 10;
    writeRotationSettings(r);
    KvLmUIBaseView& view = makeView();
    const KvLmViewCamera start = camera();
    view.runNavigationAction(7);
    view.repaintNow();
    view.repaintNow();
    const KvGeVector3d up = camera().m_up;
    // Two paints at 5 degrees make 10 degrees, or 2 * pi / 36. The up vector shows the whole angle
    // because it is perpendicular to the z axis here.
    EXPECT_NEAR(up.angleTo(start.m_up), 2 * M_PI / 36, 1e-9) << "each paint steps it once";
    // Turning about z cannot change the height of the eye, so a change in z would mean that
    // another axis was used.
    EXPECT_NEAR(camera().m_position.z, start.m_position.z, 1e-9);
    // Action 7 toggles, so the rotation has to be stopped here for the first call in the loop
    // below to start it.
    view.runNavigationAction(7);

    // An axis that cannot be turned about reads as the default one; the rotation never writes
    // a NaN camera.
    const double bad[][3] = {
        {0, 0, 0}, {std::numeric_limits<double>::infinity(), 0, 0}, {std::nan(""), 1, 0}};
    // The default (0, 1, 0) replaces the whole axis and not just the bad component. Mending
    // (infinity, 0, 0) by component would leave (0, 0, 0), which is no axis either.
    for (const auto& axis : bad) {
        RotationSettings stored;
        stored.x = axis[0], stored.y = axis[1], stored.z = axis[2];
        writeRotationSettings(stored);
        const RotationSettings read = readRotationSettings();
        EXPECT_EQ(read.x, 0.0);
        EXPECT_EQ(read.y, 1.0);
        EXPECT_EQ(read.z, 0.0);
        view.runNavigationAction(7);
        view.repaintNow();
        EXPECT_TRUE(std::isfinite(camera().m_position.x));
        view.runNavigationAction(7);
    }
    // The extended view refuses such an axis by itself too, so a caller that does not go through
    // the stored settings gets false and no rotation.
    EXPECT_FALSE(view.activeExtendedView()->startRotation(KvGeVector3d(0, 0, 0), 1, true));
    EXPECT_FALSE(
        view.activeExtendedView()->startRotation(KvGeVector3d(std::nan(""), 0, 1), 1, true));
}

// Opens the dialog through action 8. The onDialog hook plays the user by filling in the edits and
// clicking OK, and the queued answer is what the prompt reports back. The stored settings are then
// read again and compared as a whole.
TEST_F(ViewNavigationTest, RotationSettingsDialog) {
    RotationSettings stored;
    stored.x = 0.5, stored.y = 0, stored.z = 1.25, stored.speed = 3.7;
    stored.centerOfExtentsAsTarget = false;
    writeRotationSettings(stored);
    KvLmUIBaseView& view = makeView();
    struct Case {
        const char* name;
        // Both edits are set together: a null x leaves z alone as well, whatever z holds.
        const char* x; // typed into X and Z (null: unchanged)
        const char* z;
        bool clickOk;
        int answer;
        bool refused; // a message tells the axis is refused
        RotationSettings expect;
    };
    RotationSettings shown = stored;
    // The slider holds whole numbers, so the stored 3.7 is shown as 3. Pressing OK without
    // touching anything therefore still changes the stored speed to 3.0.
    shown.speed = 3.0; // the slider's whole number
    // The order matters, as the cases share the stored settings. Cancel must keep 3.7, the
    // unchanged OK then stores 3.0, and the refused cases after it must leave that result as it
    // is. The stored y is 0, so typing 0 into x and z makes a zero axis, and 1e999 is beyond the
    // range of a double.
    const Case cases[] = {
        {"Cancel", "7", "1", false, QDialog::Rejected, false, stored},
        {"OK unchanged", nullptr, nullptr, true, QDialog::Accepted, false, shown},
        {"zero axis", "0", "0", true, QDialog::Accepted, true, shown},
        {"empty edits", "", "", true, QDialog::Accepted, true, shown},
        {"infinite", "1e999", "1", true, QDialog::Accepted, true, shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts.messages.clear();
        bool acceptedByOk = false;
        m_prompts.onDialog = [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Rotation settings"));
            EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
            auto* x = d.findChild<QLineEdit*>(QStringLiteral("x"));
            auto* z = d.findChild<QLineEdit*>(QStringLiteral("z"));
            auto* speed = d.findChild<QSlider*>(QStringLiteral("speed"));
            // In a lambda a failed ASSERT leaves just the lambda. It keeps the null pointers from
            // being used below, but the test itself goes on.
            ASSERT_TRUE(x && z && speed);
            EXPECT_EQ(speed->minimum(), 1);
            EXPECT_EQ(speed->maximum(), 10);
            EXPECT_EQ(d.findChild<QCheckBox*>()->text(),
                      QStringLiteral("Center of extents as target"));
            if (c.x) {
                x->setText(QString::fromLatin1(c.x));
                z->setText(QString::fromLatin1(c.z));
            }
            if (c.clickOk) {
                auto* box = d.findChild<QDialogButtonBox*>();
                QPushButton* ok = box->button(QDialogButtonBox::Ok);
                EXPECT_EQ(ok->objectName(), QStringLiteral("CommonParamsOkBtn"));
                ok->click();
                // The result is read right after the click, inside the hook, because it shows
                // whether the dialog accepted the input. The queued answer could not tell this.
                acceptedByOk = d.result() == QDialog::Accepted;
            }
        };
        // The refused cases also get Accepted as their answer, so they show that a refused axis is
        // not stored even then.
        m_prompts.dialogAnswers.push_back(c.answer);
        view.runNavigationAction(8);
        EXPECT_EQ(acceptedByOk, c.clickOk && !c.refused);
        EXPECT_EQ(!m_prompts.messages.empty(), c.refused);
        EXPECT_EQ(readRotationSettings(), c.expect);
    }
    // The hook holds references to variables of the loop, which are gone by now, so it must not
    // stay set.
    m_prompts.onDialog = nullptr;
}

// Starts with a rotation centre away from the model and a view zoomed far out, so that the action
// has to correct both.
TEST_F(ViewNavigationTest, ZoomExtentsCentresTheRotationCentre) {
    KvLmUIBaseView& view = makeView();
    view.rotationCenter() = KvGePoint3d(40, -3, 7);
    activeView()->zoom(0.1);
    view.runNavigationAction(6);
    pumpAnimation();
    EXPECT_LT(view.rotationCenter().distanceTo(grid().center()), 1e-9);
    // The fit leaves the tools' and the grid's geometry out: the scene fills 0.9 of the view.
    KvLmGsRect r = activeView()->getDeviceRect();
    const QPointF lo = pixelOf(grid().minPoint()), hi = pixelOf(grid().maxPoint());
    // The larger of the two fractions counts, since the tighter direction limits the fit. A model
    // 270 pixels wide and high in a 400 by 300 view fills 0.675 of the width and 0.9 of the
    // height, which gives 0.9. The absolute values make the result independent of the direction in
    // which the pixel rows run.
    const double filled = std::max(std::abs(hi.x() - lo.x()) / (r.m_right - r.m_left),
                                   std::abs(hi.y() - lo.y()) / (r.m_bottom - r.m_top));
    EXPECT_NEAR(filled, 0.9, 0.02);
}

TEST_F(ViewNavigationTest, StandardViewsAnimateThenHideTheMarkups) {
    KvLmDatabasePtr db = m_db.openObject(1);
    // The markups model and its entity are made before the view, so they are already in the
    // database when the view is constructed.
    const KvLmModelId markups = db->createModel(u"$KESTREL_LMVIEWER_MARKUPS", 1);
    const KvLmEntityId saved = markups.openObject(1)->appendEntity(u"Saved");
    KvLmUIBaseView& view = makeView();
    struct Case {
        int index;
        // The direction from the target to the eye, of any length, as it is normalised before the
        // comparison. Index 0 looks down from above and 4 looks from the negative y side.
        KvGeVector3d towardsEye;
    };
    const Case cases[] = {{0, {0, 0, 1}}, {4, {0, -1, 0}}, {6, {-1, -1, 1}}, {8, {1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The previous pass hid the entity, so it is shown again here. Otherwise the check below
        // would prove nothing from the second case on.
        saved.openObject(1)->setVisibility(KvLmVisibilityDef(true));
        view.setStandardView(c.index, true);
        EXPECT_EQ(view.currentAnimation(), view.activeExtendedView()->getAnimation());
        // The entity is hidden as soon as the command returns, before the first step of the
        // animation has been run.
        EXPECT_EQ(saved.openObject(0)->getVisibility(), KvLmVisibilityDef(false));
        // The pump returns the number of steps it ran, so the animation must take its full length
        // and then end.
        EXPECT_EQ(pumpAnimation(), KvLmExtendedView::animationSteps());
        const KvLmViewCamera cam = camera();
        const KvGeVector3d d = (cam.m_position - cam.m_target).normal();
        EXPECT_NEAR(d.angleTo(c.towardsEye.normal()), 0.0, 1e-9);
        EXPECT_EQ(view.activeExtendedView()->getStandardView(), c.index);
    }
}

// The file name decides the first camera. The .ifc and .h5 names open in the south-west isometric
// view and are marked as such, while .stl looks down from above with no standard view.
TEST_F(ViewNavigationTest, BuildingModelsOpenFromTheSouthWest) {
    struct Case {
        const char16_t* file;
        int standard;
        KvGeVector3d towardsEye;
    };
    const Case cases[] = {{u"/models/house.ifc", KvLmStandardView::kSWIsometric, {-1, -1, 1}},
                          {u"/models/house.h5", KvLmStandardView::kSWIsometric, {-1, -1, 1}},
                          {u"/models/cubes.stl", KvLmStandardView::kNone, {0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(KvString(c.file).toUtf8());
        KvLmUIBaseView& view = makeView(400, 300, KvLmGsDeviceId(), KvString(c.file));
        // The camera is set directly at construction. An animation here would show another
        // direction first.
        EXPECT_EQ(view.currentAnimation(), nullptr) << "the first frame shows it";
        EXPECT_EQ(view.activeExtendedView()->getStandardView(), c.standard);
        const KvLmViewCamera cam = camera();
        EXPECT_NEAR((cam.m_position - cam.m_target).normal().angleTo(c.towardsEye.normal()), 0.0,
                    1e-9);
        m_view.reset();
    }
}

// Two settings follow an animation: the fixed frame rate is on just while it runs, and a paused
// scene graph resumes at its end if this was asked for.
TEST_F(ViewNavigationTest, AnimationsRunUnderTheFixedFrameRateAndResumeTheSceneGraph) {
    m_performance.fixedFrameRate = true;
    m_performance.fps = 15.0;
    KvLmUIBaseView& view = makeView();
    KvLmGsDevicePtr device = view.deviceId().openObject(1);
    constexpr int32_t kSceneGraph = 16, kSceneGraphPaused = 21;
    const int32_t highlight = device->getOptionInt(KvLmDeviceOption::kHighlightColor);
    // Pausing depends on the scene graph being on. With the option off the call must not set the
    // paused flag, and with it on the same call does.
    device->setOptionBool(kSceneGraph, false);
    view.stopSceneGraph();
    EXPECT_FALSE(device->getOptionBool(kSceneGraphPaused)) << "no scene graph: nothing";
    device->setOptionBool(kSceneGraph, true);
    view.stopSceneGraph();
    EXPECT_TRUE(device->getOptionBool(kSceneGraphPaused));

    view.setRestartSceneGraphAfterAnimation(true);
    view.setStandardView(KvLmStandardView::kRight, true);
    // The mode is on as soon as the command returns and stays so until the last step.
    EXPECT_TRUE(activeView()->isFixedFrameRateMode());
    pumpAnimation();
    EXPECT_FALSE(activeView()->isFixedFrameRateMode()) << "the end of the animation ends it";
    EXPECT_FALSE(device->getOptionBool(kSceneGraphPaused)) << "resumed as the animation ended";

    // Without the request an animation leaves a paused scene graph paused.
    view.stopSceneGraph();
    // The flag set above is not cleared by the test, yet this animation leaves the scene graph
    // paused. One request thus serves one animation and has to be made again for the next.
    view.setStandardView(KvLmStandardView::kFront, true);
    pumpAnimation();
    EXPECT_TRUE(device->getOptionBool(kSceneGraphPaused));
    EXPECT_EQ(device->getOptionInt(KvLmDeviceOption::kHighlightColor), highlight)
        << "pausing the scene graph leaves the highlight colour alone";
}

// Option 12 of the device says whether visual styles count. If they do and the view has a style,
// the style decides and the mode is ignored; in the other cases the mode decides.
TEST_F(ViewNavigationTest, IsWireframeViewByModeOrStyle) {
    KvLmUIBaseView& view = makeView();
    const KvLmGsViewId v = view.activeViewId();
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmVisualStyleId style = db->createVisualStyle(u"Mine", KvString());
    struct Case {
        const char* name;
        bool styles;
        bool withStyle;
        int mode;
        double faces;     // style option 0
        double edgesOnly; // style option 23
        bool wireframe;
    };
    // With styles off, mode 4 is not wireframe although the style has faces 0 and option 23 set.
    // With styles on, either of these two options is enough to make the same mode 4 wireframe.
    const Case cases[] = {
        {"mode 1", false, true, 1, 2, 0, true},
        {"mode 0", false, false, 0, 2, 0, true},
        {"mode 4", false, true, 4, 0, 1, false},
        {"styles, no style", true, false, 1, 0, 0, true},
        {"styles, shaded style", true, true, 1, 2, 0, false},
        {"styles, option 23", true, true, 4, 2, 1, true},
        {"styles, faces 0", true, true, 4, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.deviceId().openObject(1)->setOptionBool(12, c.styles);
        KvLmGsViewPtr p = v.openObject(1);
        p->setRenderMode(c.mode);
        // A null id takes the style off the view, which makes the mode decide even while visual
        // styles are on.
        p->setVisualStyle(c.withStyle ? style : KvLmVisualStyleId());
        // All the cases share one style, so both options are written in each pass and nothing
        // carries over from the case before.
        style.openObject(1)->setOption(0, c.faces);
        style.openObject(1)->setOption(23, c.edgesOnly);
        EXPECT_EQ(view.isWireframeView(v), c.wireframe);
    }
    // A null view id gives false and is not an error.
    EXPECT_FALSE(view.isWireframeView(KvLmGsViewId()));
}

// The device kind is checked as well as the way the view draws. A refusal gives exactly one
// message, returns false and leaves the shadow hidden. When a style decides, the message names the
// style, otherwise the mode.
TEST_F(ViewNavigationTest, GroundShadowNeedsTheRightDeviceAndAShadedView) {
    struct Case {
        const char* name;
        int kind;
        int mode;
        bool styles;
        double styleFaces; // -1: no style on the view
        const char* title; // null: no message
        const char* text;
        bool shown;
    };
    const Case cases[] = {
        {"OpenGL ES2, Gouraud", 0, 4, false, -1, nullptr, nullptr, true},
        {"OpenGL ES2, flat with edges", 0, 5, true, -1, nullptr, nullptr, true},
        {"OpenGL", 1, 4, false, -1, "Ground Shadow: wrong device",
         "Ground shadow feture is present only in OpenGL ES2 device", false},
        {"GDI", 4, 4, false, -1, "Ground Shadow: wrong device",
         "Ground shadow feture is present only in OpenGL ES2 device", false},
        {"wireframe", 0, 1, false, -1, "Ground Shadow: wrong view mode",
         "Ground shadow can not be added to the view with 'Wireframe' mode.", false},
        // Visual styles on and no style: the view draws by its mode, and is named by it.
        {"hidden line", 0, 2, true, -1, "Ground Shadow: wrong view mode",
         "Ground shadow can not be added to the view with 'HiddenLine' mode.", false},
        {"wireframe style, visual styles off", 0, 1, false, 0, "Ground Shadow: wrong view mode",
         "Ground shadow can not be added to the view with 'Wireframe' mode.", false},
        {"shaded style", 0, 1, true, 2, nullptr, nullptr, true},
        {"wireframe style", 0, 4, true, 0, "Ground Shadow: wrong view mode",
         "Ground shadow can not be added to the view with 'Lines' visual style.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmUIBaseView& view = makeView();
        KvLmGsDevicePtr device = view.deviceId().openObject(1);
        device->setDeviceKind(c.kind);
        device->setOptionBool(12, c.styles);
        KvLmGsViewPtr v = activeView();
        v->setRenderMode(c.mode);
        KvLmVisualStyleId style;
        // A negative value means that no style is made, which leaves the id null. The checks of
        // the id further down rely on this.
        if (c.styleFaces >= 0) {
            style = m_db.openObject(1)->createVisualStyle(u"Lines", KvString());
            style.openObject(1)->setOption(0, c.styleFaces);
            v->setVisualStyle(style);
        }
        m_prompts.messages.clear();
        // The return value is the state after the call: true if the shadow is now shown, and false
        // if it was refused or removed.
        EXPECT_EQ(view.toggleGroundShadow(), c.shown);
        if (c.title) {
            ASSERT_EQ(m_prompts.messages.size(), 1u);
            EXPECT_EQ(m_prompts.messages[0].title, QString::fromLatin1(c.title));
            EXPECT_EQ(m_prompts.messages[0].text, QString::fromLatin1(c.text));
        } else {
            EXPECT_TRUE(m_prompts.messages.empty());
        }
        if (!style.isNull()) {
            // Faces 2 makes the style shaded, so option 24 is switched on in it. With faces 0 the
            // option stays 0.
            EXPECT_EQ(style.openObject(0)->getOption(24), c.styleFaces == 2 ? 1.0 : 0.0)
                << "a shaded style lets the shadow be drawn, even a refused add";
        }
        EXPECT_EQ(view.getGroundShadow(view.activeViewId())->isShown(), c.shown);
        if (c.shown) {
            EXPECT_FALSE(view.toggleGroundShadow()) << "the second toggle removes it";
            EXPECT_FALSE(view.getGroundShadow(view.activeViewId())->isShown());
        }
        // The view goes first, so that it no longer uses the style when the style is removed. Each
        // case can then make its own style named Lines.
        m_view.reset();
        if (!style.isNull())
            m_db.openObject(1)->removeVisualStyle(style);
    }
}

// The warnings just report and do not hide the shadow, so one view with one shown shadow serves
// all the cases.
TEST_F(ViewNavigationTest, ChangingToAModeWithoutShadowWarns) {
    struct Case {
        const char* name;
        bool styles;
        int mode;
        const char* text; // null: no warning
    };
    // Modes 0 and 1 warn, 3 and 4 do not. Option 12 does not change this for mode 1: it just turns
    // the word mode in the text into visual style.
    const Case cases[] = {
        {"wireframe", false, 1,
         "Ground shadow can not work in the view with newly selected 'Wireframe' mode. \n"
         "Ground shadow will disappear."},
        {"wireframe, visual styles", true, 1,
         "Ground shadow can not work in the view with newly selected 'Wireframe' visual style. \n"
         "Ground shadow will disappear."},
        {"2D wireframe", false, 0,
         "Ground shadow can not work in the view with newly selected '2D Wireframe' mode. \n"
         "Ground shadow will disappear."},
        {"Gouraud", false, 4, nullptr},
        {"flat", false, 3, nullptr},
    };
    KvLmUIBaseView& view = makeView();
    ASSERT_TRUE(view.toggleGroundShadow());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.deviceId().openObject(1)->setOptionBool(12, c.styles);
        m_prompts.messages.clear();
        view.warnGroundShadowRenderMode(c.mode);
        if (!c.text) {
            EXPECT_TRUE(m_prompts.messages.empty());
            continue;
        }
        ASSERT_EQ(m_prompts.messages.size(), 1u);
        EXPECT_EQ(m_prompts.messages[0].title, QStringLiteral("Ground shadow"));
        EXPECT_EQ(m_prompts.messages[0].text, QString::fromLatin1(c.text));
    }
    // A style that lets no shadow be drawn warns with its name.
    const KvLmVisualStyleId style =
        m_db.openObject(1)->createVisualStyle(u"Plain lines", KvString());
    ASSERT_FALSE(style.isNull());
    // The shadow is still shown after all the warnings above, and the view as it stands allows
    // one. The next message can therefore come just from the style that is passed in.
    ASSERT_TRUE(view.getGroundShadow(view.activeViewId())->isShown());
    ASSERT_TRUE(KvLmGroundShadow::isViewAllowGroundShadow(view.activeViewId()));
    m_prompts.messages.clear();
    view.warnGroundShadowVisualStyle(style);
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].text,
              QStringLiteral("Ground shadow can not work in the view with newly selected "
                             "'Plain lines' visual style. \nGround shadow will disappear."));
    // Option 24 is the one that a shaded style gets when a shadow is added. Setting it is enough
    // to silence the warning for the same style.
    style.openObject(1)->setOption(24, 1.0);
    m_prompts.messages.clear();
    view.warnGroundShadowVisualStyle(style);
    EXPECT_TRUE(m_prompts.messages.empty());
    // Without a shown shadow nothing warns.
    view.toggleGroundShadow();
    // Mode 1 did warn above while the shadow was shown, so the silence here comes from the toggle
    // that removed it.
    view.warnGroundShadowRenderMode(1);
    EXPECT_TRUE(m_prompts.messages.empty());
}
