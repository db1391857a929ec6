// The measuring tool on a unit cube seen from above, driven by synthetic pointer events: snapped
// clicks, the distance labels, the rubber band, the selectability question, the snap options and
// what the tool leaves behind.
#include "SelectionFixture.h"

#include <ViewerViewport/KvLmUIMeasurementDragger.h>
#include <ViewerViewport/KvLmUISelectionOptions.h>
#include <ViewerViewport/KvLmUISnapOptionsDialog.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

// Reads the string back from the drawn text geometry instead of recomputing it, so a label check
// covers what the tool really put into the drawing.
KvString labelOf(const KvLmUIMeasureText* text) {
    return text->geometry().openAsText()->getString();
}

// Takes any container of object pointers, so one helper serves markers, lines and texts. The tool
// keeps a pending, hidden set besides the finished ones, so a count of visible objects differs
// from the container's size.
int visibleCount(const auto& objects) {
    int n = 0;
    for (const auto* o : objects)
        n += o->isVisible() ? 1 : 0;
    return n;
}

// Walks the model iterator from the start and compares names. The database is opened afresh on
// each call, so the answer reflects the models present at that moment, before or after a tool is
// destroyed.
bool hasModelNamed(const KvLmDatabaseId& db, const KvString& name) {
    KvLmDatabasePtr d = db.openObject(0);
    for (KvLmModelIterator it = d->getModelsIterator(); !it.done(); it.step())
        if (it.current().openObject(0)->getName() == name)
            return true;
    return false;
}

} // namespace

// Tests first make a view with makeCubeView, then start the tool on it with startTool. The pointer
// helpers turn world x, y into pixels of that view, so they need the view to exist.
class MeasureToolTest : public SelectionFixture {
protected:
    // A unit cube alone (no boxes of the selection scene), seen from above.
    void buildScene(const KvLmDatabasePtr&, const KvLmModelPtr& model) override {
        m_cube = model->appendEntity(u"cube");
        m_cubeShell =
            appendBoxShell(m_cube.openObject(1), KvGePoint3d(0, 0, 0), KvGePoint3d(1, 1, 1));
    }
    // The window runs from -0.5 to 1.5 on both axes, which leaves half a unit of empty space
    // around the cube. Tests rely on that margin for pointer positions off every snap.
    KvLmUIBaseView& makeCubeView() {
        return makeView(400, 400, KvGePoint3d(-0.5, -0.5, 0), KvGePoint3d(1.5, 1.5, 1));
    }
    // The cast gives null when another kind of dragger is active, which is how a test sees that
    // the tool has ended.
    KvLmUIMeasurementDragger* tool() const {
        return dynamic_cast<KvLmUIMeasurementDragger*>(m_view->activeDragger().get());
    }
    // Restarts the tool through the view, as opposed to constructing it directly. EXPECT is used
    // because a fatal ASSERT cannot return from a function with a result. The returned reference
    // does not keep the tool alive: a test that looks at the tool after it has ended must hold a
    // KvLmDraggerPtr as well.
    KvLmUIMeasurementDragger& startTool(bool excludeMode2 = false) {
        m_view->restartMeasurementDragger(excludeMode2);
        EXPECT_NE(tool(), nullptr);
        return *tool();
    }
    /// Moves to a few pixels inside the cube's top from a corner and clicks there.
    void clickNear(double x, double y) {
        // Screen y grows downwards while world y grows upwards, so the signs for y are turned
        // round. For corner (0, 0) the offset is (3, -2), right and up; for (1, 1) it is (-3, 2),
        // left and down. Both land inside the top face, near enough for the corner to snap.
        const QPoint p = at(x, y) + QPoint(x < 0.5 ? 3 : -3, y < 0.5 ? -2 : 2);
        moveTo(p);
        click(p);
    }
    // Expects the tool to be waiting for a first point. Two snapped clicks complete one
    // measurement and leave the tool waiting for a first point again, so calls can follow each
    // other.
    void measure(double x0, double y0, double x1, double y1) {
        clickNear(x0, y0);
        clickNear(x1, y1);
    }

    // Both ids are set by buildScene. Pick tests compare candidates with them to tell the shell
    // from other geometry of the same entity.
    KvLmEntityId m_cube;
    KvLmGeometryDataId m_cubeShell;
};

TEST_F(MeasureToolTest, SnappedClicksOnCornersGiveTheirDistances) {
    makeCubeView();
    KvLmUIMeasurementDragger& t = startTool();
    ASSERT_FALSE(t.snapView().isNull());
    ASSERT_FALSE(t.snapModel().isNull());
    // The size scales with the pixel ratio and is cut to an integer: ratio 1 gives 5, ratio 1.5
    // gives 7.
    EXPECT_EQ(t.options().pickBoxSize, int(qApp->devicePixelRatio() * 5)) << "10 at ratio 2";

    // The question comes with the first pointer move over the model, not when the tool starts. The
    // fixture's answer accepts it, so the same move goes on to snap.
    moveTo(at(0, 0) + QPoint(3, -2));
    ASSERT_EQ(m_prompts.messages.size(), 1u) << "the model lacked geometry selectability";
    EXPECT_EQ(m_prompts.messages[0].text, "Model selectability should be Geometries!");
    EXPECT_EQ(m_prompts.messages[0].informativeText, "Do you want to change selectability?");
    EXPECT_TRUE(m_model.openObject(0)->getSelectability().getGeometries());
    ASSERT_TRUE(t.currentFirstMarker()->isVisible());
    EXPECT_EQ(t.currentFirstMarker()->markerKind(), SnapMarkerKind::Square);
    // The corners (0, 0, 0) and (0, 0, 1) share a pixel from above; z = 1 shows that the upper one
    // was taken.
    EXPECT_EQ(t.currentFirstMarker()->position(), KvGePoint3d(0, 0, 1));

    click(at(0, 0) + QPoint(3, -2));
    // State 2 means that the first point is set and the second is awaited; state 1 means that a
    // new measurement can begin.
    EXPECT_EQ(t.measureState(), 2);
    clickNear(1, 0);
    EXPECT_EQ(t.measureState(), 1);
    // A finished measurement adds a fresh pending set, so the list holds one entry more than the
    // measurements made. After one measurement the label is at index 0 of two, after the next at
    // index 1 of three.
    ASSERT_EQ(t.texts().size(), 2u);
    EXPECT_EQ(labelOf(t.texts()[0]), KvString(u"1.000"));

    // The diagonal of the unit top face is the square root of 2, shown with three decimals.
    measure(0, 0, 1, 1);
    ASSERT_EQ(t.texts().size(), 3u);
    EXPECT_EQ(labelOf(t.texts()[1]), KvString(u"1.414"));
    EXPECT_EQ(m_prompts.messages.size(), 1u) << "asked once";

    // Over the middle of the top the nearest point on the face snaps, not a far corner.
    moveTo(at(0.5, 0.5));
    ASSERT_TRUE(t.currentFirstMarker()->isVisible());
    EXPECT_EQ(t.currentFirstMarker()->markerKind(), SnapMarkerKind::Circle);
    // Just z is checked, since x and y depend on where the rounded pixel falls on the face.
    EXPECT_NEAR(t.currentFirstMarker()->position().z, 1.0, 1e-9);
}

// A box of 10 x 10 x 10 seen in standard views: where a near corner and a hidden one fall on
// one pixel, the snap is the one the view shows, and a measure along an edge reads 10.000.
class TenBoxMeasureTest : public MeasureToolTest {
protected:
    // Replaces the unit cube but fills the same two ids. The inherited clickNear decides its
    // direction by comparing with 0.5, which fits the unit cube, so the tests on this box work out
    // their pixels themselves.
    void buildScene(const KvLmDatabasePtr&, const KvLmModelPtr& model) override {
        m_cube = model->appendEntity(u"box");
        m_cubeShell =
            appendBoxShell(m_cube.openObject(1), KvGePoint3d(0, 0, 0), KvGePoint3d(10, 10, 10));
    }
    /// The pixel of a world point, unrounded (device pixels).
    QPointF pixel(const KvGePoint3d& p) const {
        // The depth is dropped on purpose: two corners one behind the other then give the same or
        // nearly the same point, and their distance on the screen can be compared.
        double x = 0, y = 0, depth = 0;
        KvLmGsRenderer::worldToDevice(activeViewId(), p, x, y, depth);
        return QPointF(x, y);
    }
};

// Each row sets a camera, finds a pixel that favours the hidden corner, and checks that the tool
// still snaps to the shown one. It then measures from there along one edge. A tool choosing by
// screen distance alone would fail the tilted rows.
TEST_F(TenBoxMeasureTest, TheSnapIsThePointTheViewShowsAndEdgesMeasureTheirLength) {
    struct Case {
        const char* name;
        int view; // standard view: 0 top, 4 front, 6 SW, 7 SE, 8 NE, 9 NW
        bool perspective;
        KvGePoint3d seen;   // the corner under the pointer that the view shows
        KvGePoint3d hidden; // a corner behind it, about a pixel away on the screen
        KvGePoint3d along;  // a corner one edge away from `seen`, shown too
        // Turned a little off the standard direction, so that `hidden` stands inside the
        // outline, about a pixel from `seen`; else both stand on one spot of the outline.
        bool tilted = true;
    };
    // In each row the line from `hidden` to `seen` runs along the standard viewing direction. For
    // south-east the difference is (10, -10, 10), pointing to the eye; for top it is (0, 0, 10)
    // and for front (0, -10, 0).
    const Case cases[] = {
        {"south-east", 7, false, {10, 0, 10}, {0, 10, 0}, {10, 10, 10}},
        {"south-east, down the front edge", 7, false, {10, 0, 10}, {0, 10, 0}, {10, 0, 0}},
        {"south-east in perspective", 7, true, {10, 0, 10}, {0, 10, 0}, {0, 0, 10}},
        {"south-west", 6, false, {0, 0, 10}, {10, 10, 0}, {10, 0, 10}},
        {"north-east", 8, false, {10, 10, 10}, {0, 0, 0}, {0, 10, 10}},
        {"north-west", 9, false, {0, 10, 10}, {10, 0, 0}, {0, 0, 10}},
        {"top", 0, false, {10, 0, 10}, {10, 0, 0}, {10, 10, 10}, false},
        {"front", 4, false, {0, 0, 10}, {0, 10, 10}, {10, 0, 10}, false},
    };
    makeView(500, 500, KvGePoint3d(-2, -2, -2), KvGePoint3d(12, 12, 12));
    // The selectability question is answered once, before the table.
    KvLmSelectabilityDef geometries;
    geometries.setGeometries(true);
    m_model.openObject(1)->setSelectability(geometries);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->setStandardView(c.view, false);
        m_view->zoomExtents(KvGePoint3d(-2, -2, -2), KvGePoint3d(12, 12, 12));
        // Paints at least once, then for as long as the view still has an animation running, so
        // that the camera is at rest before it is read and changed. The limit of 100 keeps an
        // animation that never ends from hanging the test.
        for (int paints = 0; paints < 100 && (paints == 0 || m_view->currentAnimation()); ++paints)
            m_view->repaintNow();
        if (c.tilted || c.perspective) {
            KvLmGsViewPtr v = m_view->openActiveView();
            KvLmViewCamera cam = v->getCamera();
            // The cross product of the eye direction and the up vector points sideways on the
            // screen, so moving the eye along it turns the view about the target without tipping
            // it up or down.
            KvGeVector3d toEye = cam.m_position - cam.m_target;
            KvGeVector3d side = toEye.crossProduct(cam.m_up);
            side.normalize();
            if (c.tilted)
                cam.m_position += side * (toEye.length() * 0.0025);
            // The camera's projection value is 1 for perspective and 0 for parallel.
            cam.m_projection = c.perspective ? 1 : 0;
            v->setCamera(cam);
        }
        m_view->repaintNow();
        KvLmUIMeasurementDragger& t = startTool();
        // The pointer on a pixel nearer the hidden corner than the shown one, or on the one
        // pixel of both.
        const QPointF a = pixel(c.seen), h = pixel(c.hidden);
        // Checks the setup itself: the tilted corners must be less than two pixels apart, the
        // untilted ones must coincide apart from rounding. Otherwise the row would not put the two
        // corners in competition.
        ASSERT_LT(std::hypot(a.x() - h.x(), a.y() - h.y()), c.tilted ? 2.0 : 1e-6);
        QPoint p(int(std::lround(a.x())), int(std::lround(a.y())));
        // A tilted row starts from a very low margin so that the first pixel tried replaces it. An
        // untilted row has no nearer corner to look for: it keeps the rounded pixel of `seen`, and
        // its margin of 1 passes the check after the loop.
        double margin = c.tilted ? -1e9 : 1;
        // Tries the nine pixels around the hidden corner. With `tilted` in the condition, the loop
        // does not run at all for the untilted rows.
        for (int dy = -1; dy <= 1 && c.tilted; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q(int(std::lround(h.x())) + dx, int(std::lround(h.y())) + dy);
                // The distance to the shown corner minus the distance to the hidden one, positive
                // when the pixel is nearer the hidden corner. With distances of 1.2 and 0.4 the
                // margin is 0.8. It cannot exceed the distance between the two corners.
                const double m = std::hypot(q.x() - a.x(), q.y() - a.y()) -
                                 std::hypot(q.x() - h.x(), q.y() - h.y());
                if (m > margin)
                    margin = m, p = q;
            }
        ASSERT_GT(margin, 0.3) << "the hidden corner is the nearer one";
        moveTo(p);
        ASSERT_TRUE(t.currentFirstMarker()->isVisible());
        EXPECT_EQ(t.currentFirstMarker()->markerKind(), SnapMarkerKind::Square);
        const KvGePoint3d got = t.currentFirstMarker()->position();
        // The tight tolerance demands the corner itself, not a point on a face near it. In the
        // rows seen from a diagonal the hidden corner would be about 17.3 away.
        EXPECT_NEAR((got - c.seen).length(), 0, 1e-9) << got.x << " " << got.y << " " << got.z;
        click(p);
        const QPointF b = pixel(c.along);
        const QPoint q(int(std::lround(b.x())), int(std::lround(b.y())));
        moveTo(q);
        // After the first click the same pointer moves drive the second marker, so the end point
        // is checked here before the click fixes it.
        EXPECT_NEAR((t.currentSecondMarker()->position() - c.along).length(), 0, 1e-9);
        click(q);
        ASSERT_EQ(t.texts().size(), 2u);
        EXPECT_EQ(labelOf(t.texts()[0]), KvString(u"10.000"));
        // Every row ends its tool and the next one starts a new one. The count of two labels above
        // depends on this, since measurements would otherwise add up from row to row.
        m_view->finishActiveDragger();
    }
}

// The pointer stands on a hidden edge's midpoint, where a tool blind to depth would offer a snap
// on that edge. The expected result is a nearest-point snap on the face that covers it.
TEST_F(TenBoxMeasureTest, OverAHiddenEdgeThePointerSnapsToTheFaceInFrontOfIt) {
    struct Case {
        const char* name;
        int view;
        KvGePoint3d under; // the pointer is on this point's pixel: a hidden midpoint
        KvGePoint3d snap;  // where the view's front face is on that pixel
        int32_t marker;
    };
    // The two points of a row differ by a vector along the viewing direction: (5, -5, 5) for
    // south-east and (5, 5, 5) for north-east. Each `snap` is the centre of a front face, y = 0 in
    // the first row and x = 10 in the second.
    const Case cases[] = {
        {"south-east: the midpoint of the back edge x = 0, z = 0",
         7,
         {0, 5, 0},
         {5, 0, 5},
         SnapMarkerKind::Circle},
        {"north-east: the midpoint of the back edge y = 0, z = 0",
         8,
         {5, 0, 0},
         {10, 5, 5},
         SnapMarkerKind::Circle},
    };
    makeView(500, 500, KvGePoint3d(-2, -2, -2), KvGePoint3d(12, 12, 12));
    KvLmSelectabilityDef geometries;
    geometries.setGeometries(true);
    m_model.openObject(1)->setSelectability(geometries);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->setStandardView(c.view, false);
        m_view->zoomExtents(KvGePoint3d(-2, -2, -2), KvGePoint3d(12, 12, 12));
        m_view->repaintNow();
        KvLmUIMeasurementDragger& t = startTool();
        const QPointF a = pixel(c.under), f = pixel(c.snap);
        // No tilt is needed here, because the hidden point and the face point may share one pixel;
        // the check makes sure that they do.
        ASSERT_LT(std::hypot(a.x() - f.x(), a.y() - f.y()), 0.5) << "one pixel";
        moveTo(QPoint(int(std::lround(a.x())), int(std::lround(a.y()))));
        ASSERT_TRUE(t.currentFirstMarker()->isVisible());
        EXPECT_EQ(t.currentFirstMarker()->markerKind(), c.marker);
        // The hidden midpoint is about 8.66 from the expected point, so the limit below clearly
        // separates the two.
        const KvGePoint3d got = t.currentFirstMarker()->position();
        // On the front face, within the pixel's reach of the point in front of the pointer.
        EXPECT_LT((got - c.snap).length(), 0.1) << got.x << " " << got.y << " " << got.z;
        m_view->finishActiveDragger();
    }
}

TEST_F(MeasureToolTest, ClicksOffEverySnapDoNothingAndTheBandFollowsTheRawPointer) {
    makeCubeView();
    KvLmUIMeasurementDragger& t = startTool();
    // A pixel near the top left of the window, in the empty margin and far from the cube.
    const QPoint empty(5, 5);
    moveTo(empty);
    EXPECT_FALSE(t.currentFirstMarker()->isVisible());
    click(empty);
    EXPECT_EQ(t.measureState(), 1) << "a click off every snap does nothing";
    // Calling nextpoint directly in this unsnapped state yields 0 as well, in line with the
    // ignored click.
    EXPECT_EQ(t.nextpoint(0, 0), 0u);

    clickNear(0, 0);
    ASSERT_EQ(t.measureState(), 2);
    // With the first point set, leaving every snap hides the second marker, but the line and its
    // label stay and follow the pointer.
    moveTo(empty);
    EXPECT_FALSE(t.currentSecondMarker()->isVisible());
    EXPECT_TRUE(t.currentLine()->isVisible());
    EXPECT_TRUE(t.currentText()->isVisible());
    // Pointer events use logical pixels while deviceToWorld takes device pixels. The factor is at
    // least 1, so at ratio 2 the pixel (5, 5) becomes (10, 10).
    const double r = m_view->devicePixelRatioF() > 1.0 ? m_view->devicePixelRatioF() : 1.0;
    KvGePoint3d raw;
    KvLmGsRenderer::deviceToWorld(activeViewId(), empty.x() * r, empty.y() * r, raw);
    const std::vector<KvGePoint3d> band = t.currentLine()->geometry().openAsPolyline()->getPoints();
    ASSERT_EQ(band.size(), 2u);
    EXPECT_EQ(band[0], KvGePoint3d(0, 0, 1));
    EXPECT_TRUE(band[1].isEqualTo(raw)) << "the line ends at the raw pointer point";
    click(empty);
    // The ignored click leaves the first point in place, so the user can still go on to a valid
    // second point. The single text is the pending one.
    EXPECT_EQ(t.measureState(), 2);
    EXPECT_EQ(t.texts().size(), 1u) << "no measurement was kept";
}

TEST_F(MeasureToolTest, MeasurementsStayThroughFinishAndGoWithTheTool) {
    // The option is stored before the view is made, and the assertion after makeCubeView confirms
    // that the view took it up. The highlight style checks below depend on hover highlighting
    // being on.
    KvLmUISelectionOptions hover;
    hover.hoverHighlightFlag = true;
    KvLmUISelectionOptions::write(KvSetting::kSelectionOptSelDragger, hover);
    makeCubeView();
    ASSERT_TRUE(m_view->isHoverHighlightEnabled());
    KvLmDraggerPtr held = m_view->activeDragger();
    KvLmUIMeasurementDragger& t = startTool();
    // From here on this pointer keeps the measuring tool alive. Without it, Escape could destroy
    // the tool and `t` would refer to a dead object in the checks that follow.
    held = m_view->activeDragger();
    EXPECT_TRUE(t.hoverStyleAdded()) << "the device listed no highlight style";
    EXPECT_EQ(t.hoverStyleIndex(), 0);
    measure(0, 0, 1, 0);
    measure(1, 0, 1, 1);
    measure(0, 1, 1, 1);
    // The pending fourth set is hidden and so does not count: three measurements give three lines,
    // three texts and three markers of each kind.
    EXPECT_EQ(visibleCount(t.lines()), 3);
    EXPECT_EQ(visibleCount(t.texts()), 3);
    EXPECT_EQ(visibleCount(t.firstMarkers()) + visibleCount(t.secondMarkers()), 6);

    key(Qt::Key_Escape);
    EXPECT_NE(m_view->activeDragger().get(), held.get()) << "Escape ended the tool";
    EXPECT_EQ(visibleCount(t.lines()), 3) << "finish keeps everything";
    // The ids are copied while the tool still exists, because `t` must not be used once `held` is
    // released.
    const KvLmGsDeviceId device = m_view->deviceId();
    const KvLmGsViewId snapView = t.snapView();
    EXPECT_TRUE(hasModelNamed(m_db, u"$Snap_Model"));
    EXPECT_EQ(device.openObject(0)->getHighlightStyles().size(), 1u);

    // Releases the last reference, so the tool's destructor runs here. It is this step, not the
    // end of the dragger, that removes the snap model, the snap view, the added highlight style
    // and the view's measure objects.
    held = KvLmDraggerPtr();
    EXPECT_FALSE(hasModelNamed(m_db, u"$Snap_Model"));
    EXPECT_TRUE(snapView.openObject(0).isNull()) << "the snap view went with the tool";
    EXPECT_TRUE(device.openObject(0)->getHighlightStyles().empty());
    EXPECT_TRUE(m_view->measureObjects().empty());
}

TEST_F(MeasureToolTest, AListedDefaultHighlightStyleIsLeftAlone) {
    KvLmUISelectionOptions hover;
    hover.hoverHighlightFlag = true;
    KvLmUISelectionOptions::write(KvSetting::kSelectionOptSelDragger, hover);
    makeCubeView();
    KvLmGsDevicePtr device = m_view->deviceId().openObject(1);
    const KvLmHighlightStyleId stipple = m_db.openObject(0)->findHighlightStyle(u"Stipple");
    const KvLmHighlightStyleId def = m_db.openObject(0)->findHighlightStyle(u"Default");
    // "Default" is put second so that the index found, 1, differs from the 0 that a newly added
    // style gets in an empty list.
    device->setHighlightStyles({stipple, def});
    {
        // The tool is built directly and held in this block alone, so it is destroyed at the
        // closing brace. The comparison after it then shows that a style the tool did not add
        // survives its destructor, in the same order.
        KvLmDraggerPtr t(new KvLmUIMeasurementDragger(m_view->deviceId(), m_view->draggersModelId(),
                                                      m_model, m_view.get()));
        auto* m = static_cast<KvLmUIMeasurementDragger*>(t.get());
        EXPECT_EQ(m->hoverStyleIndex(), 1);
        EXPECT_FALSE(m->hoverStyleAdded());
    }
    EXPECT_EQ(device->getHighlightStyles(), (std::vector<KvLmHighlightStyleId>{stipple, def}));
}

TEST_F(MeasureToolTest, SelectabilityQuestion) {
    // Both extra models start without geometry selectability; the leading "$" in the name is what
    // sets this one apart.
    KvLmModelId service = m_db.openObject(1)->createModel(u"$Service", 0);
    KvLmModelId second = m_db.openObject(1)->createModel(u"Second", 0);
    makeCubeView();
    KvLmGsViewPtr active = m_view->openActiveView();
    // The models are added to the active view because the tool's question concerns the models
    // shown there.
    active->addModel(service);
    active->addModel(second);
    KvLmUIMeasurementDragger& t = startTool();
    ASSERT_TRUE(t.checkModelSelectability());
    EXPECT_EQ(m_prompts.messages.size(), 1u) << "one Ok changes the others silently";
    EXPECT_TRUE(m_model.openObject(0)->getSelectability().getGeometries());
    EXPECT_TRUE(second.openObject(0)->getSelectability().getGeometries());
    EXPECT_FALSE(service.openObject(0)->getSelectability().getGeometries()) << "\"$\" never asks";

    // A tool on a fresh model: Cancel posts Escape and the tool ends.
    KvLmModelPtr fresh = m_db.openObject(1)->createModel(u"Fresh", 0).openObject(1);
    active->addModel(fresh->getId());
    // A new tool is needed to ask about the new model. The restart replaces the former one, so `t`
    // is not used after this point and the active tool is fetched through tool().
    m_view->restartMeasurementDragger(false);
    m_prompts.messageAnswers = {QMessageBox::Cancel};
    EXPECT_FALSE(tool()->checkModelSelectability());
    EXPECT_FALSE(fresh->getSelectability().getGeometries());
    // The Escape is posted, not handled inside the check, so the tool is still active until the
    // event queue has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(tool(), nullptr) << "the posted Escape ended the tool";
}

TEST_F(MeasureToolTest, ExcludingTheNearestModeOffersEveryGeometryOfTheEntity) {
    KvLmEntityPtr cube = m_cube.openObject(1);
    // Runs along the edge y = 0 of the top face, half a unit from the pointer position used below.
    // It belongs to the same entity as the shell, which makes it the second geometry to be
    // offered.
    const KvGePoint3d edge[2] = {{0, 0, 1}, {1, 0, 1}};
    cube->appendPolyline(2, edge);
    makeCubeView();
    m_model.openObject(1)->setSelectability([] {
        KvLmSelectabilityDef s;
        s.setGeometries(true);
        return s;
    }());
    // The flag puts mode 2 into the tool's excluded modes.
    KvLmUIMeasurementDragger& t = startTool(true);
    EXPECT_EQ(t.excludedModes(), (std::set<int>{2}));
    const QPoint p = at(0.5, 0.5);
    const double r = m_view->devicePixelRatioF() > 1.0 ? m_view->devicePixelRatioF() : 1.0;
    const std::vector<SnapCandidate> all = t.pickCandidates(int(p.x() * r), int(p.y() * r));
    // The polyline is not under the pointer, yet it is listed: without mode 2 a hit on the entity
    // brings in all its geometries. With the mode back, the same pixel gives one candidate.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].geometry, m_cubeShell);
    EXPECT_EQ(all[1].path.entities(), std::vector<KvLmEntityId>{m_cube});

    m_view->restartMeasurementDragger(false);
    EXPECT_EQ(tool()->pickCandidates(int(p.x() * r), int(p.y() * r)).size(), 1u);
}

TEST_F(MeasureToolTest, SnapOptionsDialogStoresOnOkAndRecoloursTheRunningTool) {
    makeCubeView();
    KvLmUIMeasurementDragger& t = startTool();
    measure(0, 0, 1, 0);
    // The id is kept for the whole test, since the tool runs on through all three dialogs and its
    // first line must stay the same entity.
    const KvLmEntityId line = t.lines()[0]->entity();
    auto colorOf = [](const KvLmEntityId& e) { return e.openObject(0)->getColor(); };
    ASSERT_EQ(colorOf(line), KvLmColorDef(240, 0, 72));

    // Reset shows the defaults without storing; Cancel stores nothing.
    {
        // The stored values are out of range on purpose: 9 lies above the slider's limit of 5, and
        // the colour has its top byte set. Dropping that byte leaves 0x00FF00, which is green.
        const auto s = openViewerSettings();
        s->setValueAtPath(QStringLiteral("settings/snap_opt/snap_size"), 9u);
        s->setValueAtPath(QStringLiteral("settings/snap_opt/snap_color"), 0xFF00FF00u);
    }
    // The callback works on the dialog's widgets, while dialogAnswers gives the result that the
    // view sees.
    m_prompts.onDialog = [](QDialog& d) {
        auto& dialog = static_cast<KvLmUISnapOptionsDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), "Snap options");
        EXPECT_EQ(dialog.sizeSlider()->value(), 5) << "a stored size is clamped into 1-5";
        EXPECT_EQ(dialog.colorCombo()->colorDef(), KvLmColorDef(0, 255, 0))
            << "the stored colour keeps its low 24 bits";
        dialog.buttons()->button(QDialogButtonBox::Reset)->click();
        EXPECT_EQ(dialog.sizeSlider()->value(), 3);
        EXPECT_EQ(dialog.sizeEdit()->text(), "3");
        EXPECT_EQ(dialog.colorCombo()->colorDef(), KvLmColorDef(240, 0, 72));
    };
    m_prompts.dialogAnswers = {QDialog::Rejected};
    m_view->showSnapOptionsDialog();
    // The setting is still 9, neither the clamped 5 nor the default 3, so showing or resetting the
    // dialog has not written anything.
    EXPECT_EQ(
        openViewerSettings()->valueAtPath(QStringLiteral("settings/snap_opt/snap_size")).toUInt(),
        9u);

    // Ok with green and size 5: stored, and the running tool recolours at once.
    m_prompts.onDialog = [](QDialog& d) {
        auto& dialog = static_cast<KvLmUISnapOptionsDialog&>(d);
        KvLmUIColorComboBox* combo = dialog.colorCombo();
        combo->setCurrentIndex(combo->findText("Green"));
        // The slot is called by hand with the colour's name, so the choice takes effect whichever
        // signal the combo box is connected to.
        combo->colorChangedSl("Green");
        dialog.sizeSlider()->setValue(5);
        EXPECT_EQ(dialog.sizeEdit()->text(), "5");
        dialog.accept();
    };
    m_prompts.dialogAnswers = {QDialog::Accepted};
    m_view->showSnapOptionsDialog();
    const QColor green("Green");
    const KvLmColorDef stored(uint8_t(green.red()), uint8_t(green.green()), uint8_t(green.blue()));
    EXPECT_EQ(
        openViewerSettings()->valueAtPath(QStringLiteral("settings/snap_opt/snap_size")).toUInt(),
        5u);
    // Red is in the lowest byte, then green, then blue. Qt's "Green" is (0, 128, 0), so the stored
    // number is 128 * 256 = 32768.
    EXPECT_EQ(
        openViewerSettings()->valueAtPath(QStringLiteral("settings/snap_opt/snap_color")).toUInt(),
        uint32_t(green.red()) + uint32_t(green.green()) * 256u + uint32_t(green.blue()) * 65536u);
    EXPECT_EQ(t.options().snapSize, 5);
    // One object of each kind from the finished measurement, so the new colour must reach what is
    // already drawn. The casts give the braced list a single element type, which the loop needs.
    for (const KvLmUIBaseMeasureObject* o :
         {static_cast<const KvLmUIBaseMeasureObject*>(t.firstMarkers()[0]),
          static_cast<const KvLmUIBaseMeasureObject*>(t.secondMarkers()[0]),
          static_cast<const KvLmUIBaseMeasureObject*>(t.texts()[0]),
          static_cast<const KvLmUIBaseMeasureObject*>(t.lines()[0])})
        EXPECT_EQ(colorOf(o->entity()), stored);

    // "ByLayer" carries no RGB colour: the stored colour stays.
    m_prompts.onDialog = [](QDialog& d) {
        auto& dialog = static_cast<KvLmUISnapOptionsDialog&>(d);
        dialog.colorCombo()->colorChangedSl("ByLayer");
        dialog.accept();
    };
    m_prompts.dialogAnswers = {QDialog::Accepted};
    m_view->showSnapOptionsDialog();
    // Accepting with "ByLayer" must neither repaint the line nor overwrite the setting, so both
    // are compared with the green from before.
    EXPECT_EQ(colorOf(line), stored);
    EXPECT_EQ(
        openViewerSettings()->valueAtPath(QStringLiteral("settings/snap_opt/snap_color")).toUInt(),
        uint32_t(green.red()) + uint32_t(green.green()) * 256u + uint32_t(green.blue()) * 65536u);
}

// Both tools use the text style "$SnapTextStyle" of the one database. The test closes them one
// after the other to show that the style lasts as long as a tool still needs it.
TEST_F(MeasureToolTest, TwoViewsOfOneDatabaseKeepTheirLabelsWorking) {
    makeCubeView();
    KvLmUIDatabaseInfo info;
    info.setFileName(u"/models/cube.stl");
    // Shares the model with the fixture's view, and so its database, but has an active dragger of
    // its own.
    auto second = std::make_unique<KvLmUIBaseView>(info, m_model, KvLmGsDeviceId(), m_performance,
                                                   m_grid, m_appearance, m_general,
                                                   KvString(u"Kestrel Viewer"), nullptr);
    second->resize(300, 300);
    second->setPaintBlocked(false);
    second->repaintNow();
    m_view->restartMeasurementDragger(false);
    second->restartMeasurementDragger(false);
    auto* other = dynamic_cast<KvLmUIMeasurementDragger*>(second->activeDragger().get());
    ASSERT_NE(other, nullptr);
    measure(0, 0, 1, 0);
    m_view.reset(); // closes the first view and its tool
    const KvGePoint3d a(0, 0, 1), b(0, 3, 1);
    // Updates the label after the first tool is gone. The points differ by 3 in y alone, so the
    // text reads 3.000.
    other->currentText()->update(&a, &b);
    EXPECT_EQ(labelOf(other->currentText()), KvString(u"3.000"));
    EXPECT_FALSE(m_db.openObject(0)->findTextStyle(u"$SnapTextStyle").isNull());
    // The last tool goes with this view, and the shared style is removed with it.
    second.reset();
    EXPECT_TRUE(m_db.openObject(0)->findTextStyle(u"$SnapTextStyle").isNull());
}

// The way to a geometry multiplies, in order, the entities' matrices (an insert's placement
// too) and the geometry items' matrices (a nested entity's own as well).
TEST_F(MeasureToolTest, PathTransformThroughEntitiesInsertsAndNestedEntities) {
    using M = KvGeMatrix3d;
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmModelPtr model = m_model.openObject(1);
    const KvGePoint3d seg[2] = {{0, 0, 0}, {1, 0, 0}};

    const KvLmEntityId plain = model->appendEntity(u"plain");
    plain.openObject(1)->setModelingMatrix(M::translation({1, 0, 0}));
    const KvLmGeometryDataId line = plain.openObject(1)->appendPolyline(2, seg);
    // The geometry's matrix acts before the entity's: (1, 1, 1) is scaled to (2, 2, 2), then moved
    // to (3, 2, 2). The opposite order would give (4, 2, 2), so the case tells the two apart.
    line.openObject(nullptr)->setModelingMatrix(M::scaling(2));

    const KvLmBlockId block = db->createBlock(u"Block");
    const KvLmEntityId inner = block.openObject(1)->appendEntity(u"inner");
    inner.openObject(1)->setModelingMatrix(M::scaling(3));
    const KvLmGeometryDataId innerLine = inner.openObject(1)->appendPolyline(2, seg);
    const KvLmEntityId ref = model->appendInsert(u"ref", block);
    // The block's entity scales first, to (3, 3, 3), and the insert then moves the point to (3, 5,
    // 3). In the opposite order y would be 9.
    ref.openObjectAsInsert(1)->setPosition(KvGePoint3d(0, 2, 0));

    const KvLmEntityId holder = model->appendEntity(u"holder");
    const KvLmGeometryDataId sub = holder.openObject(1)->appendSubEntity(u"nested");
    sub.openAsSubEntity(1)->setModelingMatrix(M::translation({0, 0, 5}));
    const KvLmGeometryDataId subLine = sub.openAsSubEntity(1)->appendPolyline(2, seg);

    struct Case {
        const char* name;
        // The first list holds the entities from the outside in, the second the geometry items in
        // the same order. A nested entity therefore stands in the second list, ahead of its own
        // geometry.
        KvLmSubItemPath path;
        KvGePoint3d expected; // where (1, 1, 1) goes
    };
    const Case cases[] = {
        {"identity for an empty path", KvLmSubItemPath(), {1, 1, 1}},
        {"entity, then geometry", KvLmSubItemPath({plain}, {line}), {3, 2, 2}},
        {"insert placement, then the block's entity",
         KvLmSubItemPath({ref, inner}, {innerLine}),
         {3, 5, 3}},
        {"nested entity", KvLmSubItemPath({holder}, {sub, subLine}), {1, 1, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvGePoint3d p(1, 1, 1);
        p.transformBy(KvLmUISnap::pathTransform(c.path));
        EXPECT_NEAR(p.x, c.expected.x, 1e-12);
        EXPECT_NEAR(p.y, c.expected.y, 1e-12);
        EXPECT_NEAR(p.z, c.expected.z, 1e-12);
    }
}
