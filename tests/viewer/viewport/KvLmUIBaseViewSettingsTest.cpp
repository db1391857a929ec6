// Settings application against the device's counters: what rebuilds, what regenerates, what
// acts on its own object; the grid; render modes and visual styles.
#include "../../support/GsImagePixels.h"
#include "ViewportFixture.h"

#include <ViewerViewport/KvLmUIMovableTitle.h>

#include <LM_Orrery/KvLmGeometry.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// Judges settings records by their effects: snapshots of the device's counters, options read back
// from the device, entities in the scene and rendered frames. A typical test copies a record from
// the view, changes a field, hands it back and compares counters before and after, so a needless
// rebuild fails as surely as a missing one. The helpers open the device and the grid model from
// their ids at each call, so they look at what the view has now, also after a rebuild.
class ViewSettingsTest : public ViewportFixture {
protected:
    // Returned by value: a stored result stays a fixed snapshot while the device goes on counting.
    KvLmGsDeviceCounters counters() const {
        KvLmGsDevicePtr d = m_view->deviceId().openObject(0);
        return d ? d->getCounters() : KvLmGsDeviceCounters();
    }
    KvLmGsDevicePtr device() const { return m_view->deviceId().openObject(0); }
    // 99 stands for a missing model. The tests expect 0 or 1, so a view without a grid model can't
    // pass for one whose model is empty.
    uint32_t gridEntities() const {
        KvLmModelPtr m = m_view->gridModelId().openObject(0);
        return m ? m->numEntities() : 99u;
    }
};

TEST_F(ViewSettingsTest, UnchangedRecordsRebuildAndRegenerateNothing) {
    KvLmUIBaseView& view = makeView();
    const KvLmGsDeviceCounters before = counters();
    // Making the view accounts for exactly one set-up, so the equalities below are measured on a
    // device that is really there.
    ASSERT_EQ(before.m_setups, 1);
    view.setGeneralParams(view.generalParams());
    view.setPerformanceParams(view.performanceParams());
    // The flag is keepBackground. The record carries the colour the view already has, so neither
    // value of the flag may lead to any work.
    view.setAppearanceParams(view.appearanceParams(), true);
    view.setAppearanceParams(view.appearanceParams(), false);
    const KvLmGsDeviceCounters after = counters();
    EXPECT_EQ(after.m_setups, before.m_setups);
    EXPECT_EQ(after.m_regenAll, before.m_regenAll);
    EXPECT_EQ(after.m_regenVisible, before.m_regenVisible);
    // Even a mere request to redraw counts as a reaction here.
    EXPECT_EQ(after.m_invalidations, before.m_invalidations);
    EXPECT_TRUE(m_prompts.messages.empty());
}

TEST_F(ViewSettingsTest, AViewWhoseSceneIsGoneSaysSoOnItsFirstPaint) {
    m_view = newView(KvLmUIDatabaseInfo());
    // The database goes after the view is constructed and before painting is unblocked, so the
    // first paint is where the set-up meets the missing scene.
    kvLmGetFactory().removeDatabase(m_db);
    m_view->resize(200, 100);
    m_view->setPaintBlocked(false);
    m_view->repaintNow();
    // Asserted, not expected, because the next lines index the first message.
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].title, QStringLiteral("Kestrel Viewer"));
    EXPECT_EQ(m_prompts.messages[0].text,
              QStringLiteral("The view can't be set up.\n (") +
                  toQString(kvLmGetResultCodeDescription(KvLmResult::kNullInterface)) +
                  QStringLiteral(")."));
}

TEST_F(ViewSettingsTest, ADeviceChangeRebuildsOnTheSameRectangleAndKeepsTheSectioningView) {
    KvLmUIBaseView& view = makeView(420, 260);
    KvLmGsRect rect;
    ASSERT_TRUE(device()->getDeviceRect(rect));
    // The ids are taken before the rebuild: a device rebuilt with fresh views in place of the old
    // ones would show up as different ids below.
    const KvLmGsViewId sectioning = view.sectioningViewId();
    const KvLmGsViewId active = view.activeViewId();
    const int64_t setups = counters().m_setups;

    // "OpenGLES2" to "GDI": the device cannot be set up here, the fall-back dialog is
    // answered OK and the default device is set up again, once.
    GeneralParams g = view.generalParams();
    g.device = 4;
    view.setGeneralParams(g);
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].text, QStringLiteral("GS device can't be loaded."));
    // Only the successful fall-back adds to the count; the attempt with the refused device does
    // not. The count also carries on across the rebuild instead of starting again.
    EXPECT_EQ(counters().m_setups, setups + 1);
    KvLmGsRect after;
    ASSERT_TRUE(device()->getDeviceRect(after));
    EXPECT_EQ(after, rect);
    EXPECT_EQ(view.sectioningViewId(), sectioning);
    EXPECT_EQ(view.activeViewId(), active);

    // Each of the device-level options rebuilds once; the kind that took is kept.
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything; all they
        // need comes in through the record.
        void (*change)(GeneralParams&);
    };
    // Each entry flips the current value instead of setting a fixed one, so the cases hold
    // whatever the defaults are.
    const Case cases[] = {
        {"double buffer", [](GeneralParams& p) { p.doubleBufferEnabled = !p.doubleBufferEnabled; }},
        {"software hidden lines",
         [](GeneralParams& p) { p.enableSoftwareHLR = !p.enableSoftwareHLR; }},
        {"visual styles", [](GeneralParams& p) { p.useVisualStyles = !p.useVisualStyles; }},
        {"overlay buffers", [](GeneralParams& p) { p.useOverlayBuffers = !p.useOverlayBuffers; }},
        {"scene graph", [](GeneralParams& p) { p.useSceneGraph = !p.useSceneGraph; }},
        {"option 37", [](GeneralParams& p) { p.ttfCacheInSceneGraph = !p.ttfCacheInSceneGraph; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read afresh for each case: it includes the changes of the earlier cases and differs from
        // the view's state in one field only.
        GeneralParams p = view.generalParams();
        c.change(p);
        const int64_t n = counters().m_setups;
        view.setGeneralParams(p);
        EXPECT_EQ(counters().m_setups, n + 1);
        view.setGeneralParams(p);
        EXPECT_EQ(counters().m_setups, n + 1) << "the same record again: nothing";
    }
    // An absolute zero, not a difference: over the whole test no rebuild was counted as a full
    // regeneration.
    EXPECT_EQ(counters().m_regenAll, 0);
}

TEST_F(ViewSettingsTest, OnlyCachesAndCompositeMetafilesRegenerate) {
    KvLmUIBaseView& view = makeView();
    struct Case {
        const char* name;
        void (*change)(PerformanceParams&);
        // The number under which the device holds the setting, used to read it back.
        int32_t option;
        bool regenerates;
    };
    // The thread count is the only entry with a fixed value: 11 has to differ from the view's
    // current setting, or the check that the option changed fails.
    const Case cases[] = {
        {"blocks cache", [](PerformanceParams& p) { p.blocksCache = !p.blocksCache; }, 1, true},
        {"back faces", [](PerformanceParams& p) { p.discardBackFaces = !p.discardBackFaces; }, 5,
         true},
        {"font cache", [](PerformanceParams& p) { p.useTTFCache = !p.useTTFCache; }, 6, true},
        {"metafiles",
         [](PerformanceParams& p) { p.useCompositeMetafiles = !p.useCompositeMetafiles; }, 17,
         true},
        {"threads", [](PerformanceParams& p) { p.maxRegenThreads = 11; }, 3, false},
        {"multithreading", [](PerformanceParams& p) { p.enableMultithread = !p.enableMultithread; },
         2, false},
        {"geometry shaders",
         [](PerformanceParams& p) { p.geometryShaderUsage = !p.geometryShaderUsage; }, 18, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PerformanceParams p = view.performanceParams();
        c.change(p);
        const KvLmGsDeviceCounters before = counters();
        // Read before the record is applied. The comparison shows that the device's value changed,
        // not which value it got.
        const int32_t was = device()->getOptionInt(c.option);
        view.setPerformanceParams(p);
        EXPECT_NE(device()->getOptionInt(c.option), was) << "the option is written";
        EXPECT_EQ(counters().m_regenAll, before.m_regenAll + (c.regenerates ? 1 : 0));
        EXPECT_EQ(counters().m_setups, before.m_setups);
    }
}

TEST_F(ViewSettingsTest, AppearanceChangesReachTheirObjectOnly) {
    // A markup model with one markup exists before the view is made.
    {
        // The inner scope drops these pointers before the view is made; the test later finds the
        // model again by name and opens it with 0.
        KvLmDatabasePtr db = m_db.openObject(1);
        KvLmModelPtr m = db->createModel(u"$KESTREL_LMVIEWER_MARKUPS", 1).openObject(1);
        KvLmEntityPtr markup = m->appendEntity(u"markup").openObject(1);
        KvLmEntityPtr sub = markup->appendSubEntity(u"shape").openAsSubEntity(1);
        const KvGePoint3d line[2] = {{0, 0, 0}, {1, 1, 0}};
        sub->appendPolyline(2, line);
    }
    KvLmUIBaseView& view = makeView();
    KvLmModelPtr markups =
        m_db.openObject(0)->findModel(u"$KESTREL_LMVIEWER_MARKUPS").openObject(0);
    KvLmEntityPtr markup = markups->getFirstEntity().openObject(0);

    AppearanceParams a = view.appearanceParams();
    a.markupColor = 0x00336699u;
    a.markupWeight = 7;
    const KvLmGsDeviceCounters before = counters();
    view.setAppearanceParams(a, true);
    KvLmColorDef c = markup->getColor();
    // The record keeps the first colour component in its lowest byte: 0x336699 arrives as 0x99,
    // 0x66, 0x33. The mask limits the comparison to these 24 bits, so whatever else packed() holds
    // plays no part.
    EXPECT_EQ(c.packed() & 0xffffffu, KvLmColorDef(0x99, 0x66, 0x33).packed() & 0xffffffu);
    // The colour is checked on the markup entity, but the weight two levels further down, on the
    // polyline inside its sub-entity.
    KvLmEntityPtr sub = markup->getGeometriesIterator().current().openAsSubEntity(0);
    KvLmGeometryDataPtr line = sub->getGeometriesIterator().current().openObject(0);
    EXPECT_EQ(line->getLineWeight(), KvLmLineWeightDef(7));
    EXPECT_EQ(counters().m_regenAll, before.m_regenAll);

    // Sub-entity highlighting regenerates once; anti-aliasing only invalidates.
    a.highlightSubEntities = !a.highlightSubEntities;
    // The same record is carried on, so this call differs from the last one in a single field.
    view.setAppearanceParams(a, true);
    EXPECT_EQ(counters().m_regenAll, before.m_regenAll + 1);
    EXPECT_EQ(device()->getOptionBool(7), a.highlightSubEntities);
    const int64_t invalidations = counters().m_invalidations;
    a.antialiasing = !a.antialiasing;
    view.setAppearanceParams(a, true);
    // Still counted from the first snapshot: the one regeneration is that of the highlighting.
    EXPECT_EQ(counters().m_regenAll, before.m_regenAll + 1);
    EXPECT_EQ(counters().m_invalidations, invalidations + 1);

    // A background object on the view goes even when the colour stays.
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmGsViewBackgroundId bg = db->createBackground(u"solid", 0);
    activeView()->setBackground(bg);
    // The record equals the view's own, so a shortcut for unchanged records must not skip the
    // removal of the background object.
    view.setAppearanceParams(view.appearanceParams(), false);
    EXPECT_TRUE(activeView()->getBackground().isNull());
    // keepBackground keeps the view's colour whatever the record says.
    AppearanceParams other = view.appearanceParams();
    const uint32_t kept = other.backgroundColor;
    // Has to differ from the kept colour, or the checks below could not tell keeping from
    // overwriting.
    other.backgroundColor = 0x123456u;
    view.setAppearanceParams(other, true);
    EXPECT_EQ(view.appearanceParams().backgroundColor, kept);
    EXPECT_EQ(device()->getBackgroundColor(), kept);
}

TEST_F(ViewSettingsTest, TogglesActOnTheirOwnObject) {
    KvLmUIBaseView& view = makeView();
    const KvLmGsDeviceCounters before = counters();
    GeneralParams g = view.generalParams();
    g.enableFps = !g.enableFps;
    g.enableWcs = !g.enableWcs;
    g.enableViewCube = !g.enableViewCube;
    view.setGeneralParams(g);
    EXPECT_EQ(device()->getShowFrameRate(), g.enableFps);
    // This pointer is used again after the second record. Neither record may rebuild the device,
    // which the set-up count at the end confirms.
    KvLmExtendedView* extended = view.activeExtendedView();
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->isWcsShown(), g.enableWcs);
    EXPECT_EQ(extended->isViewCubeShown(), g.enableViewCube);
    g.zoomStep = 3.5;
    g.useAnimation = !g.useAnimation;
    view.setGeneralParams(g);
    // An exact comparison works because 3.5 has an exact binary representation.
    EXPECT_EQ(extended->getZoomScale(), 3.5);
    EXPECT_EQ(extended->isAnimationEnabled(), g.useAnimation);
    const KvLmGsDeviceCounters after = counters();
    EXPECT_EQ(after.m_setups, before.m_setups);
    EXPECT_EQ(after.m_regenAll, before.m_regenAll);
}

TEST_F(ViewSettingsTest, TheGridIsBuiltWithAStepOfItsOwnAndRemoved) {
    KvLmUIBaseView& view = makeView();
    // Zero and not 99: the grid model exists from the start and is merely empty.
    EXPECT_EQ(gridEntities(), 0u);
    GeneralParams g = view.generalParams();
    g.enableGrid = true;
    view.setGeneralParams(g);
    ASSERT_EQ(gridEntities(), 1u);
    KvLmModelPtr model = view.gridModelId().openObject(0);
    KvLmEntityPtr grid = model->getFirstEntity().openObject(0);
    EXPECT_EQ(grid->getName(), KvString(u"GRID"));
    KvLmGridDataPtr data = grid->getGeometriesIterator().current().openAsGrid();
    ASSERT_TRUE(data);
    // Axis points at the origin: the grid chooses a round step that covers the cubes (0..5).
    EXPECT_DOUBLE_EQ(data->getStep(), 0.5);
    EXPECT_DOUBLE_EQ(view.gridParams().gridStep, 0.5) << "the step of the built grid";
    GridParams given = view.gridParams();
    // The copied record still says a step of 0.5, but axis points two units out take precedence,
    // so the grid ends up with a step of 2.0.
    given.firstPoint = KvGePoint3d(2, 0, 0);
    given.secondPoint = KvGePoint3d(0, 2, 0);
    given.firstCount = 3;
    given.majorColor = KvLmColorDef(1, 2, 3);
    view.setGridParams(given);
    // The data and grid pointers were fetched before the change, so these checks also show that
    // the existing grid is altered in place, not replaced.
    EXPECT_DOUBLE_EQ(data->getStep(), 2.0);
    EXPECT_EQ(data->getFirstCount(), 3);
    EXPECT_EQ(grid->getColor(), KvLmColorDef(1, 2, 3));

    g.enableGrid = false;
    view.setGeneralParams(g);
    // Only the entity goes; the model stays, otherwise the helper would return 99.
    EXPECT_EQ(gridEntities(), 0u);
    g.enableGrid = true;
    view.setGeneralParams(g);
    EXPECT_EQ(gridEntities(), 1u) << "on again: a new grid";
}

TEST_F(ViewSettingsTest, RenderModesAndVisualStylesDrawAsTheySay) {
    KvLmUIBaseView& view = makeView(400, 300);
    QSignalSpy changed(&view, &KvLmUIBaseView::renderModeChangedSg);
    // Renders at the view's own size, so that pixel positions computed from the view can be used
    // in the image.
    auto frame = [&] {
        KvLmGsImage image;
        device()->renderToImage(400, 300, image);
        return image;
    };
    view.setRenderMode(1);
    EXPECT_EQ(changed.count(), 1);
    const KvLmGsImage wireframe = frame();
    view.setRenderMode(1);
    // No visual style is set at this point. With one in place, repeating the mode does have an
    // effect, as the end of the test shows.
    EXPECT_EQ(changed.count(), 1) << "the same mode is no change";
    view.setRenderMode(5);
    const KvLmGsImage flatEdges = frame();
    view.setRenderMode(4);
    const KvLmGsImage gouraud = frame();

    KvLmDatabasePtr db = m_db.openObject(0);
    struct Case {
        const char* style;
        // Points at frames held by the test, which outlive the loop.
        const KvLmGsImage* looksLike;
    };
    for (const Case c : {Case{"Sketchy", &wireframe}, Case{"Conceptual", &flatEdges}}) {
        SCOPED_TRACE(c.style);
        view.setVisualStyle(db->findVisualStyle(KvString::fromUtf8(c.style)));
        EXPECT_TRUE(samePixels(frame(), *c.looksLike, true));
    }
    // X-Ray: translucent faces, the background shows through the cubes.
    view.setVisualStyle(db->findVisualStyle(u"X-Ray"));
    const KvLmGsImage xray = frame();
    EXPECT_FALSE(samePixels(xray, gouraud, true));
    const uint32_t bg = device()->getBackgroundColor() & 0xffffffu;
    const QPointF centre = pixelOf(cube(4).center());
    // Sum of the differences in the three colour bytes, from 0 to 765. Against a background of
    // 0x000000, 0x646464 gives 100 + 100 + 100 = 300. The casts to int come before the subtraction
    // because unsigned values would wrap when the background is the brighter one.
    auto distance = [&](uint32_t c) {
        int d = 0;
        for (int shift : {0, 8, 16})
            d += std::abs(int((c >> shift) & 0xff) - int((bg >> shift) & 0xff));
        return d;
    };
    const int x = int(centre.x()), y = int(centre.y());
    // Being different is not enough: at the centre of a cube, the translucent picture must lie
    // nearer to the background than the opaque one.
    EXPECT_LT(distance(xray.pixelRGB(x, y)), distance(gouraud.pixelRGB(x, y)));
    EXPECT_FALSE(view.isWireframeView(view.activeViewId()));
    view.setVisualStyle(db->findVisualStyle(u"Sketchy"));
    // The render mode was not touched in between, so it is the style that decides the answer.
    EXPECT_TRUE(view.isWireframeView(view.activeViewId()));

    // A render mode replaces the style, also the mode the view already has.
    view.setRenderMode(4);
    // Mode 4 was also the last mode set before the styles, so comparing mode numbers alone would
    // wrongly skip this call and leave the style in place.
    EXPECT_TRUE(activeView()->getVisualStyle().isNull());
    EXPECT_TRUE(samePixels(frame(), gouraud, true));
}

TEST_F(ViewSettingsTest, AStyleWithoutAnActiveViewStillReportsTheChange) {
    KvLmUIDatabaseInfo info;
    // Built with a null device id, so there is no active view to take the style.
    KvLmUIBaseView view(info, m_model, KvLmGsDeviceId(), m_performance, m_grid, m_appearance,
                        m_general, KvString(u"Kestrel Viewer"), nullptr);
    QSignalSpy changed(&view, &KvLmUIBaseView::renderModeChangedSg);
    view.setVisualStyle(m_db.openObject(0)->findVisualStyle(u"X-Ray"));
    EXPECT_EQ(changed.count(), 1);
    view.regen(0); // no device: nothing, no crash
    view.setRenderMode(3);
    // Unlike the style, a render mode without an active view reports nothing, so the count stays
    // at 1.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ViewSettingsTest, RegenerationKindsDropWhatTheRendererKeeps) {
    KvLmUIBaseView& view = makeView();
    const KvLmGsDeviceCounters before = counters();
    view.regen(0);
    view.regen(1);
    view.regen(2);
    view.regen(7); // no such kind: only the invalidation
    const KvLmGsDeviceCounters after = counters();
    EXPECT_EQ(after.m_regenAll, before.m_regenAll + 1);
    EXPECT_EQ(after.m_regenVisible, before.m_regenVisible + 1);
    EXPECT_EQ(after.m_regenView, before.m_regenView + 1);
    // Four calls give four invalidations but only three regenerations, one of each sort.
    EXPECT_EQ(after.m_invalidations, before.m_invalidations + 4);
    // The next frame is drawn from the regenerated scene, the same picture.
    KvLmGsImage a, b;
    device()->renderToImage(100, 80, a);
    view.regen(0);
    device()->renderToImage(100, 80, b);
    // Samples every seventh pixel both ways: 15 columns by 12 rows, 180 comparisons for 100 by 80.
    // The assertion stops at the first difference, which avoids a flood of messages.
    for (int y = 0; y < a.height(); y += 7)
        for (int x = 0; x < a.width(); x += 7)
            ASSERT_EQ(a.pixelRGB(x, y), b.pixelRGB(x, y));
}

TEST(MovableTitle, MovesItsWindowWithTheLeftButtonOnly) {
    KvLmUIMovableTitle bare(QStringLiteral("t"), nullptr, true);
    EXPECT_EQ(bare.layout(), nullptr) << "without a window: an empty widget";
    EXPECT_NE(bare.maximumHeight(), 30);

    // Declared before the title so that it is destroyed after it; the title refers to this window.
    QDialog window;
    KvLmUIMovableTitle title(QStringLiteral("Title"), &window, true);
    EXPECT_EQ(title.objectName(), QStringLiteral("MovableTitleWidget"));
    EXPECT_EQ(title.height(), 30);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    ASSERT_NE(title.findChild<QLabel*>(QStringLiteral("MovableTitleLabel")), nullptr);
    auto* close = title.findChild<QPushButton*>(QStringLiteral("MovableTitleCloseButton"));
    ASSERT_NE(close, nullptr);
    window.move(100, 100);
    const QPoint start = window.frameGeometry().topLeft();
    // Only the global position varies; the local one is always (5, 5). One argument is the button
    // that caused the event, the other the set held down during it. Delivery is synchronous, so
    // the event can live on the stack.
    auto send = [&](QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held, QPoint global) {
        QMouseEvent e(type, QPointF(5, 5), QPointF(global), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&title, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, start + QPoint(10, 10));
    // The offset is the press position minus the window's corner.
    EXPECT_EQ(title.dragOffset(), QPoint(10, 10));
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, start + QPoint(50, 50));
    EXPECT_EQ(title.dragOffset(), QPoint(10, 10)) << "a right press leaves the offset";
    // A move is caused by no button, so the held set alone tells whether a drag is going on.
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, start + QPoint(90, 90));
    EXPECT_EQ(window.pos(), QPoint(100, 100)) << "two buttons held do not move it";
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, start + QPoint(40, 30));
    // (40, 30) minus the offset (10, 10) gives (30, 20). Had the right press replaced the offset
    // with (50, 50), the window would have gone to (-10, -20).
    EXPECT_EQ(window.frameGeometry().topLeft(), start + QPoint(30, 20));

    KvLmUIProgressDialog progress(QStringLiteral("Checking"), 7, nullptr);
    EXPECT_EQ(progress.minimumWidth(), 300);
    EXPECT_TRUE(progress.isModal());
    EXPECT_EQ(progress.bar()->objectName(), QStringLiteral("KvLmUIProgressBar"));
    // The bar's range ends at 100 although the total is 7: the number of steps is kept apart from
    // what the bar shows.
    EXPECT_EQ(progress.bar()->maximum(), 100);
    EXPECT_EQ(progress.total(), 7);
    EXPECT_EQ(progress.done(), 0);
}

} // namespace
