// Tests of the cutting-plane fill record, cutting planes and their rectangles, the one-time
// geometry check and the cutting-plane dragger, driven through a painted view.
#include "ViewportFixture.h"

#include <ViewerViewport/CuttingPlaneFillParams.h>
#include <ViewerViewport/KvLmUICuttingPlaneDragger.h>
#include <ViewerViewport/KvLmUICuttingPlaneParamsDlg.h>
#include <ViewerViewport/KvLmUIMovableTitle.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerDialogs/KvLmUIApplyButton.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmUserData.h>

#include <BK_Ge/KvGePlane.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>

#include <cstring>
#include <tuple>

namespace {

// Settings paths of the fill values. The tests read them straight from the viewer settings, so a
// value held only in a record in memory can be told from one that was really stored.
const QString kFillKey = QStringLiteral("settings/cuttingplane/fillingenabled");
const QString kColorKey = QStringLiteral("settings/cuttingplane/rgbacolor");
const QString kPatternKey = QStringLiteral("settings/cuttingplane/fillingpatternenabled");
const QString kStyleKey = QStringLiteral("settings/cuttingplane/fillingpatternstyle");
const QString kPatternColorKey = QStringLiteral("settings/cuttingplane/fillingpatternrgbacolor");
// Compared word for word with the message shown, line break included; %1 takes the number of
// candidate entities.
const QString kQuestion =
    QStringLiteral("Models contains %1 entities which potentially may be a reason of artifacts "
                   "\nin section filling. Do you want to check and fix (if it will be possible) "
                   "such entities?");

// Reads the plane index kept as the first four bytes of the entity's byte user data, in the
// machine's own byte order. Missing data, data of another kind or fewer than four bytes give -1,
// which can't be mistaken for a plane, since those count from 0. The copy goes through memcpy
// because the bytes need not be aligned for an int32_t.
int32_t storedIndexOf(const KvLmEntityPtr& e, const KvLmRegAppId& app) {
    const KvLmUserDataPtr data = e->getUserData(app);
    const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
    int32_t index = -1;
    if (bytes && bytes->length() >= 4)
        std::memcpy(&index, bytes->data(), 4);
    return index;
}

} // namespace

// Shared helpers for the sectioning tests. Those that go through m_view or the active view need
// makeView() to have run first. Rectangles live as entities in a sectioning model of their own,
// while the planes belong to the graphics view, so the tests check both sides to see that they
// stay in step.
class SectioningTest : public ViewportFixture {
protected:
    /// The active view's cut-surface fill and fill pattern.
    std::tuple<bool, uint32_t, bool, int32_t, uint32_t> sectionFill() {
        // The tuple's order matters to callers: std::get<0> is filling on or off and std::get<3>
        // is the pattern style. Comparing two whole tuples shows whether anything of the fill
        // changed.
        bool on = false, pattern = false;
        uint32_t color = 0, patternColor = 0;
        int32_t style = 0;
        activeView()->getSectionFill(on, color);
        activeView()->getSectionFillPattern(pattern, style, patternColor);
        return std::make_tuple(on, color, pattern, style, patternColor);
    }
    // Ids in the order the sectioning model iterates them. The tests take element i as the
    // rectangle of plane i, which holds until a plane is deleted; after that the ids must be
    // matched through the stored index.
    std::vector<KvLmEntityId> rectangles() const {
        return m_view->sectioningModelId().openObject(0)->getEntitiesIterator().ids();
    }
    // Returns the points of the first geometry that opens as a polyline, without the entity's
    // modeling matrix. After a drag the caller has to apply that matrix itself to get world
    // positions. An entity without a polyline gives an empty vector.
    std::vector<KvGePoint3d> corners(const KvLmEntityId& rect) const {
        KvLmEntityPtr e = rect.openObject(0);
        for (KvLmGeometryIterator it = e->getGeometriesIterator(); !it.done(); it.step())
            if (KvLmPolylineDataPtr p = it.current().openAsPolyline())
                return p->getPoints();
        return {};
    }
    // Counts by exact title, so the message with the check's results, whose title is longer, is
    // not counted as a question.
    int questions() const {
        int n = 0;
        for (const auto& m : m_prompts.messages)
            n += m.title == QStringLiteral("Cutting plane: Geometry check");
        return n;
    }
    /// The origins of the two planes the dragger tests hover, choose and drag.
    const std::vector<KvGePoint3d> kTwoOrigins = {{-6, 2, 0}, {10, 2, 0}};
    /// A view with planes through kTwoOrigins, painted; their two rectangles into `r`.
    KvLmUICuttingPlaneDragger* twoPlanes(std::vector<KvLmEntityId>& r) {
        makeView();
        KvLmUICuttingPlaneDragger* d = planesAt(kTwoOrigins);
        m_view->repaintNow();
        r = rectangles();
        // Null stands for a wrong number of rectangles as well as for a missing dragger, so a
        // caller's single ASSERT_NE covers both before it indexes r[0] and r[1].
        return r.size() == 2 ? d : nullptr;
    }
    /// Planes through chosen origins with their rectangles, the camera straight down on them.
    KvLmUICuttingPlaneDragger* planesAt(const std::vector<KvGePoint3d>& origins) {
        // Adds the planes directly to the graphics view, which makes no rectangles and asks no
        // geometry question. Switching sectioning on afterwards builds a rectangle for each plane
        // already there and starts the dragger, so that call must come last. The result is null if
        // the active tool is some other one.
        KvLmGsViewPtr v = activeView();
        v->setView(KvGePoint3d(2, 2, 60), KvGePoint3d(2, 2, 0), KvGeVector3d(0, 1, 0), 40, 30, 0);
        // Tilted by 45 degrees, so that seen from above the rectangles are not edge-on and a
        // vertical pointer drag has a part along the normal. Origins that differ only in x, such
        // as (-6, 2, 0) and (10, 2, 0), lie in one and the same plane; their rectangles differ by
        // origin alone.
        const KvGeVector3d n = KvGeVector3d(0, -1, 1).normal();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a return type can't do.
        for (const KvGePoint3d& o : origins)
            EXPECT_EQ(v->addCuttingPlane(KvGePlane(o, n)), 0);
        m_view->setSectioningEnabled(true);
        return dynamic_cast<KvLmUICuttingPlaneDragger*>(active());
    }
    // Depends on the camera at the time of the call, so it has to be called again for a point used
    // after the view changes.
    QPoint at(const KvGePoint3d& world) const {
        const QPointF p = pixelOf(world);
        return widgetPoint(p.x(), p.y());
    }
    static KvLmColorDef colorOf(const KvLmEntityId& e) { return e.openObject(0)->getColor(); }
    static int weightOf(const KvLmEntityId& e) {
        return int(e.openObject(0)->getLineWeight().getValue());
    }
};

// Follows one record through three stages: setting equal values, setting new ones, and setting
// with persistence off. A second record then shows what can be read back.
TEST_F(SectioningTest, RecordWritesOnlyChangedValuesWhilePersistent) {
    CuttingPlaneFillParams p;
    readCuttingPlaneFillParams(p);
    EXPECT_TRUE(p.persistent());
    EXPECT_TRUE(p.fillingEnabled());
    // Colours are packed with alpha in the top byte, then blue, green and red: 0xff0000ff is
    // opaque red. The pattern colour below has no alpha, so 0xff0000 is blue.
    EXPECT_EQ(p.fillingColor(), 0xff0000ffu);
    EXPECT_TRUE(p.fillingPatternEnabled());
    EXPECT_EQ(p.fillingPatternStyle(), 1);
    EXPECT_EQ(p.fillingPatternColor(), 0xff0000u);
    auto settings = openViewerSettings();
    // The current values write nothing.
    p.setFillingEnabled(true);
    p.setFillingColor(0xff0000ffu);
    p.setFillingPatternStyle(1);
    EXPECT_FALSE(settings->containsPath(kFillKey));
    EXPECT_FALSE(settings->containsPath(kColorKey));
    EXPECT_FALSE(settings->containsPath(kStyleKey));
    // Changed values write their keys; colours go as unsigned 64-bit.
    p.setFillingColor(0x8000ff00u);
    p.setFillingPatternEnabled(false);
    p.setFillingPatternStyle(6);
    // 0x8000ff00 is 2147548928, above the largest signed 32-bit value, so it is read back as an
    // unsigned 64-bit number.
    EXPECT_EQ(openViewerSettings()->valueAtPath(kColorKey).toULongLong(), 0x8000ff00ull);
    EXPECT_FALSE(openViewerSettings()->valueAtPath(kPatternKey).toBool());
    EXPECT_EQ(openViewerSettings()->valueAtPath(kStyleKey).toInt(), 6);
    // Without persistent nothing is written.
    p.setPersistent(false);
    p.setFillingPatternColor(0x123456u);
    EXPECT_FALSE(openViewerSettings()->containsPath(kPatternColorKey));
    // A stored colour comes back as its low 32 bits.
    openViewerSettings()->setValueAtPath(kPatternColorKey, qulonglong(0x1ff00aa55ull));
    // A new record, so its values come from the settings and not from the setters called above.
    // The stored 0x1ff00aa55 has 33 bits; dropping the top one leaves 0xff00aa55.
    CuttingPlaneFillParams back;
    readCuttingPlaneFillParams(back);
    EXPECT_EQ(back.fillingPatternColor(), 0xff00aa55u);
    EXPECT_EQ(back.fillingColor(), 0x8000ff00u);
    EXPECT_EQ(back.fillingPatternStyle(), 6);
}

TEST_F(SectioningTest, AddCuttingPlaneRefusals) {
    // No active view yet (never painted): 77.
    KvLmUIDatabaseInfo info;
    // Built directly and never painted, unlike the views from makeView(), so it has no active
    // graphics view to put a plane in.
    KvLmUIBaseView unpainted(info, m_model, KvLmGsDeviceId(), m_performance, m_grid, m_appearance,
                             m_general, KvString(u"Kestrel Viewer"), nullptr);
    int result = 0;
    EXPECT_FALSE(unpainted.addCuttingPlane(KvGeVector3d::kXAxis, &result));
    EXPECT_EQ(result, 77);

    makeView();
    result = 0;
    // A normal of zero length gives no plane. It is refused before anything is added and before
    // the geometry question could come up, as the two checks below show.
    EXPECT_FALSE(m_view->addCuttingPlane(KvGeVector3d(0, 0, 0), &result));
    EXPECT_EQ(result, 117);
    EXPECT_EQ(activeView()->numCuttingPlanes(), 0);
    EXPECT_EQ(questions(), 0);
    // Five planes is the limit. The sixth is refused without touching the five planes or their
    // rectangles. The result pointer may be null, as here, when the caller has no use for the
    // code.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
    result = 5;
    EXPECT_FALSE(m_view->addCuttingPlane(KvGeVector3d::kYAxis, &result));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(activeView()->numCuttingPlanes(), 5);
    EXPECT_EQ(rectangles().size(), 5u);
}

// The view's record and the graphics view hold the fill separately. The first plane copies the
// record into the graphics view; changes made to the record after that are not picked up when
// another plane is added.
TEST_F(SectioningTest, FirstPlaneSetsTheFillingLaterOnesLeaveIt) {
    // The settings are written while no view exists, so the new view's record starts from them:
    // filling off, colour opaque green.
    m_view.reset();
    openViewerSettings()->setValueAtPath(kFillKey, false);
    openViewerSettings()->setValueAtPath(kColorKey, qulonglong(0xff00ff00u));
    makeView();
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
    EXPECT_EQ(questions(), 0); // filling off: no check
    // Starts as the opposite of the expected value, so the check passes only if the call really
    // writes it.
    bool on = true;
    uint32_t color = 0;
    activeView()->getSectionFill(on, color);
    EXPECT_FALSE(on);
    EXPECT_EQ(color, 0xff00ff00u);
    // These change the record only. The second plane must still find filling off, green and style
    // 1 in the graphics view, and although the record now has filling on, a plane that isn't the
    // first asks no question.
    m_view->cuttingPlaneFillParams()->setFillingEnabled(true);
    m_view->cuttingPlaneFillParams()->setFillingColor(0xff0000ffu);
    m_view->cuttingPlaneFillParams()->setFillingPatternStyle(5);
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kYAxis, nullptr));
    activeView()->getSectionFill(on, color);
    EXPECT_FALSE(on);
    EXPECT_EQ(color, 0xff00ff00u);
    int32_t style = 0;
    activeView()->getSectionFillPattern(on, style, color);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(questions(), 0);
}

TEST_F(SectioningTest, RectanglesSpanTheSceneBox) {
    // The model spans (0, 0, 0)-(10, 4, 2).
    KvLmModelPtr model = m_model.openObject(1);
    // A single diagonal line is enough to give the model the extents wanted, as only the bounding
    // box counts here.
    model->removeAllEntities();
    const KvGePoint3d diagonal[2] = {{0, 0, 0}, {10, 4, 2}};
    model->appendEntity(u"slab").openObject(1)->appendPolyline(2, diagonal);
    makeView();
    KvLmGsViewPtr v = activeView();
    struct Case {
        const char* name;
        KvGeVector3d normal;
        KvGePoint3d first;
    };
    const Case cases[] = {{"x", KvGeVector3d(1, 0, 0), KvGePoint3d(5, 4, 0)},
                          {"-x", KvGeVector3d(-1, 0, 0), KvGePoint3d(5, 0, 2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the old plane and its rectangle have to go before the next case: the new plane then
        // has index 0 and the new rectangle is the only one in the model.
        v->removeAllCuttingPlanes();
        ASSERT_EQ(v->addCuttingPlane(KvGePlane(KvGePoint3d(5, 2, 1), c.normal)), 0);
        m_view->sectioningModelId().openObject(1)->removeAllEntities();
        // The plane was added straight to the graphics view, so its rectangle is built here by
        // hand from the plane's index.
        m_view->createCuttingPlaneEntity(0);
        const std::vector<KvGePoint3d> pts = corners(rectangles().at(0));
        ASSERT_EQ(pts.size(), 5u);
        EXPECT_TRUE(pts[0].isEqualTo(c.first));
        const KvGePoint3d all[4] = {{5, 4, 0}, {5, 4, 2}, {5, 0, 2}, {5, 0, 0}};
        // Both normals give the same loop of corners, entered at opposite ones. For -x the start
        // is 2, so the last point checked, i = 3, is all[(2 + 3) % 4] = all[1] = (5, 4, 2).
        const int start = c.first == all[0] ? 0 : 2;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(pts[size_t(i)].isEqualTo(all[(start + i) % 4])) << i;
    }
    // An oblique normal on a (3, 4, 0) box: the plane's own axes times 0.25 * 5.
    model->removeAllEntities();
    const KvGePoint3d flat[4] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 0}};
    model->appendEntity(u"flat").openObject(1)->appendPolyline(4, flat);
    // Service models ("$...") never widen the rectangles.
    KvLmModelId service = m_db.openObject(1)->createModel(u"$Service", 0);
    // If this box were counted, its diagonal alone, about 173, would make the axes at least 43
    // long instead of 1.25.
    service.openObject(1)->appendEntity(u"big").openObject(1)->appendBox(
        KvGePoint3d(0, 0, 0), 100, 100, 100, KvGeVector3d::kZAxis, KvGeVector3d::kXAxis);
    KvGeVector3d u(1, 0, 0), w(0, 1, 0);
    // The two axes go in as unit vectors and are scaled in place, so they must be set anew before
    // each call.
    m_view->sizeCuttingPlaneAxes(u, w, KvGeVector3d(1, 1, 1).normal());
    EXPECT_NEAR(u.length(), 1.25, 1e-9);
    EXPECT_NEAR(w.length(), 1.25, 1e-9);
    // Without extents: half the field width, never the empty box.
    model->removeAllEntities();
    u = KvGeVector3d(1, 0, 0);
    w = KvGeVector3d(0, 1, 0);
    m_view->sizeCuttingPlaneAxes(u, w, KvGeVector3d::kXAxis);
    EXPECT_NEAR(u.length(), 0.5 * v->getCamera().m_fieldWidth, 1e-9);
    EXPECT_NEAR(w.length(), 0.5 * v->getCamera().m_fieldWidth, 1e-9);
}

TEST_F(SectioningTest, PlaneWithoutExtentsPassesThroughTheTarget) {
    m_model.openObject(1)->removeAllEntities();
    makeView();
    // Read before the plane is added, as the plane is expected to pass through this very point
    // when there is no box whose centre could be used.
    const KvGePoint3d target = camera().m_target;
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kZAxis, nullptr));
    KvGePlane plane;
    ASSERT_EQ(activeView()->getCuttingPlane(0, plane), 0);
    EXPECT_NEAR(plane.distanceTo(target), 0.0, 1e-9);
    const std::vector<KvGePoint3d> pts = corners(rectangles().at(0));
    ASSERT_EQ(pts.size(), 5u);
    // The distance between opposite corners. The bound is loose on purpose: it only shows that the
    // rectangle was sized from the view and not from the extents of an empty model.
    EXPECT_LT((pts[2] - pts[0]).length(), 10.0 * camera().m_fieldWidth);
}

// Takes the check through its answers in turn: suppressed by the setting, No, Yes, and finally
// already done. Removing the planes between the steps makes the next one a first plane again,
// which is when the question can come.
TEST_F(SectioningTest, GeometryCheckAsksUntilAnsweredYes) {
    // Three candidates, one of them an open shell.
    KvLmModelPtr model = m_model.openObject(1);
    model->removeAllEntities();
    // Two closed tetrahedra, and a box primitive that is no candidate.
    const int32_t tetFaces[16] = {3, 0, 2, 1, 3, 0, 1, 3, 3, 1, 2, 3, 3, 0, 3, 2};
    // The face list holds a corner count followed by that many indices, four triangles in 16
    // numbers. Each edge is used by two faces in opposite directions, which closes the shell. The
    // second tetrahedron stands 3 units along x, clear of the first.
    for (int i = 0; i < 2; ++i) {
        const KvGePoint3d tet[4] = {
            {3.0 * i, 0, 0}, {3.0 * i + 1, 0, 0}, {3.0 * i, 1, 0}, {3.0 * i, 0, 1}};
        model->appendEntity(u"tet").openObject(1)->appendShell(4, tet, 16, tetFaces);
    }
    model->appendEntity(u"box").openObject(1)->appendBox(
        KvGePoint3d(8, 0, 0), 1, 1, 1, KvGeVector3d::kZAxis, KvGeVector3d::kXAxis);
    const KvGePoint3d quad[4] = {{0, 3, 0}, {1, 3, 0}, {1, 4, 0}, {0, 4, 0}};
    // One quad on its own: its four edges each belong to a single face, so the shell is open. This
    // is the entity the check has to find.
    const int32_t face[5] = {4, 0, 1, 2, 3};
    KvLmEntityId open = model->appendEntity(u"open");
    open.openObject(1)->appendShell(4, quad, 5, face);
    makeView();
    // Key set: no question, counted as No.
    openViewerSettings()->setValueAtPath(
        QStringLiteral("settings/donshowdlgs/CuttingPlaneFillGeometryCheck"), 1);
    // The suppressed question must not mark the model as checked, or the next step would see no
    // question at all.
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
    EXPECT_EQ(questions(), 0);
    m_view->removeCuttingPlanes();
    openViewerSettings()->setValueAtPath(
        QStringLiteral("settings/donshowdlgs/CuttingPlaneFillGeometryCheck"), 0);
    // No: asked again at the next first plane.
    m_prompts.messageAnswers = {QMessageBox::No};
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
    ASSERT_EQ(questions(), 1);
    // Three are counted: the two tetrahedra and the open shell. The box primitive is left out.
    EXPECT_EQ(m_prompts.messages.back().text, kQuestion.arg(3));
    EXPECT_TRUE(open.openObject(0)->getSectionFilled());
    m_view->removeCuttingPlanes();
    // Yes: the progress runs and the open shell is taken out of filling.
    std::vector<int> shown;
    // The progress dialog is created and run inside addCuttingPlane, where the test can't reach
    // it. A filter on the application sees its Show event and connects to its bar in time to
    // record the values. The connection holds the watcher's address without a context object, so
    // the watcher must outlive the bar's signals.
    struct Watcher : QObject {
        std::vector<int>* values;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show)
                if (auto* d = qobject_cast<KvLmUIProgressDialog*>(o))
                    QObject::connect(d->bar(), &QProgressBar::valueChanged,
                                     [this](int v) { values->push_back(v); });
            // False lets the event go on to its receiver; true would swallow events throughout the
            // application.
            return false;
        }
    } watcher;
    // Has to be set before the filter is installed, as the pointer has no initial value and is
    // used as soon as the bar moves.
    watcher.values = &shown;
    qApp->installEventFilter(&watcher);
    m_prompts.messageAnswers = {QMessageBox::Yes};
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
    qApp->removeEventFilter(&watcher);
    ASSERT_EQ(questions(), 2);
    EXPECT_EQ(m_prompts.messages.back().title,
              QStringLiteral("Cutting plane: Geometry check results"));
    EXPECT_EQ(m_prompts.messages.back().text,
              QStringLiteral("1 out of 3 entities were identified as having problems with "
                             "topology and removed from sections filling."));
    // One step for each candidate, as a whole percentage rounded down: 100 / 3 = 33, 200 / 3 = 66,
    // 300 / 3 = 100.
    EXPECT_EQ(shown, (std::vector<int>{33, 66, 100}));
    EXPECT_FALSE(open.openObject(0)->getSectionFilled());
    // Marked: never asked again.
    m_view->removeCuttingPlanes();
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
    EXPECT_EQ(questions(), 2);
}

TEST_F(SectioningTest, SectioningOffAndOnRenumbersTheRectangles) {
    makeView();
    for (const KvGeVector3d& n : {KvGeVector3d::kXAxis, KvGeVector3d::kYAxis, KvGeVector3d::kZAxis})
        ASSERT_TRUE(m_view->addCuttingPlane(n, nullptr));
    ASSERT_TRUE(m_view->isSectioningViewAttached());
    // Switching off removes the rectangles and detaches the sectioning view but keeps the planes,
    // so switching on again can rebuild everything from them. The call returns the state it was
    // asked for here, false and later true.
    EXPECT_FALSE(m_view->setSectioningEnabled(false));
    EXPECT_TRUE(rectangles().empty());
    EXPECT_FALSE(m_view->isSectioningViewAttached());
    EXPECT_EQ(activeView()->numCuttingPlanes(), 3);
    EXPECT_TRUE(m_view->setSectioningEnabled(true));
    const std::vector<KvLmEntityId> r = rectangles();
    ASSERT_EQ(r.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        KvLmEntityPtr e = r[size_t(i)].openObject(0);
        // The name and the stored index both carry the plane's number and have to agree, counting
        // from 0 in plane order.
        EXPECT_EQ(e->getName(), KvString::format(u"$_CUTTINGPLANE_ENTITY%d", i));
        EXPECT_EQ(storedIndexOf(e, m_view->appRegAppId()), i);
    }
    EXPECT_NE(dynamic_cast<KvLmUICuttingPlaneDragger*>(active()), nullptr);
    // Shown again over the active view.
    ASSERT_TRUE(m_view->isSectioningViewAttached());
    EXPECT_EQ(m_view->sectioningViewId().openObject(0)->getSiblingOwner(), m_view->activeViewId());
    m_view->removeCuttingPlanes();
    EXPECT_TRUE(rectangles().empty());
    EXPECT_FALSE(m_view->isSectioningViewAttached());
    // The next first plane shows it again.
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
    ASSERT_TRUE(m_view->isSectioningViewAttached());
    EXPECT_EQ(m_view->sectioningViewId().openObject(0)->getSiblingOwner(), m_view->activeViewId());
    EXPECT_EQ(rectangles().size(), 1u);
}

TEST_F(SectioningTest, DraggerHoversChoosesAndDragsAPlane) {
    std::vector<KvLmEntityId> r;
    KvLmUICuttingPlaneDragger* d = twoPlanes(r);
    ASSERT_NE(d, nullptr);
    const std::vector<KvGePoint3d>& origins = kTwoOrigins;
    // The looks used throughout: grey 175 with weight 3 is normal, orange with weight 5 is hovered
    // and red is chosen. At most one rectangle is hovered, so moving to the second gives the first
    // its normal look back.
    move(at(origins[0]));
    EXPECT_EQ(d->hoverEntity(), r[0]);
    EXPECT_EQ(colorOf(r[0]), KvLmColorDef(255, 128, 0));
    EXPECT_EQ(weightOf(r[0]), 5);
    move(at(origins[1]));
    EXPECT_EQ(colorOf(r[0]), KvLmColorDef(175, 175, 175));
    EXPECT_EQ(weightOf(r[0]), 3);
    EXPECT_EQ(colorOf(r[1]), KvLmColorDef(255, 128, 0));
    // A point off both rectangles but still inside the 40 by 30 field around (2, 2), whose upper
    // edge is at y = 17.
    move(at(KvGePoint3d(2, 14, 0)));
    EXPECT_TRUE(d->hoverEntity().isNull());
    EXPECT_EQ(colorOf(r[1]), KvLmColorDef(175, 175, 175));
    // A click chooses: red, the control at the plane's origin. It comes with no move onto its
    // rectangle (a tablet's tap): the hovered one gets its normal look back.
    move(at(origins[0]));
    ASSERT_EQ(d->hoverEntity(), r[0]);
    press(Qt::LeftButton, at(origins[1]));
    release(Qt::LeftButton, at(origins[1]));
    EXPECT_EQ(d->chosenEntity(), r[1]);
    EXPECT_TRUE(d->hoverEntity().isNull());
    EXPECT_EQ(colorOf(r[0]), KvLmColorDef(175, 175, 175));
    EXPECT_EQ(weightOf(r[0]), 3);
    EXPECT_EQ(colorOf(r[1]), KvLmColorDef(255, 0, 0));
    EXPECT_EQ(d->cuttingState(), 1);
    ASSERT_TRUE(d->axisControl().created());
    EXPECT_TRUE(d->axisControl().origin().isEqualTo(origins[1]));
    // Dragging the ball moves plane and rectangle along the normal.
    m_view->repaintNow();
    const QPoint ball = at(origins[1]);
    move(ball);
    ASSERT_EQ(d->axisControl().highlighted(), d->axisControl().partNamed(QStringLiteral("Origin")));
    // Taken before the drag, in the entity's own coordinates. The drag changes the modeling matrix
    // and not these points, so the old corners put through the new matrix must land on the moved
    // plane.
    const std::vector<KvGePoint3d> before = corners(r[1]);
    drag(Qt::LeftButton, ball, ball + QPoint(0, 40));
    EXPECT_EQ(d->cuttingState(), 1);
    KvGePlane moved;
    ASSERT_EQ(activeView()->getCuttingPlane(1, moved), 0);
    const KvGeVector3d n = KvGeVector3d(0, -1, 1).normal();
    EXPECT_TRUE(moved.normal().isEqualTo(n));
    // The distance from the moved plane to the old origin, that is, how far the plane went along
    // its normal. Only the size is checked, not the direction.
    const double shift = moved.signedDistanceTo(origins[1]);
    EXPECT_GT(std::fabs(shift), 0.1);
    // The rectangle went with it: its corners lie on the moved plane.
    KvGeMatrix3d m = r[1].openObject(0)->getModelingMatrix();
    for (KvGePoint3d p : before) {
        p.transformBy(m);
        EXPECT_NEAR(moved.distanceTo(p), 0.0, 1e-6);
    }
    // Escape hides the control; the dragger stays.
    key(Qt::Key_Escape);
    EXPECT_FALSE(d->axisControl().created());
    EXPECT_EQ(colorOf(r[1]), KvLmColorDef(175, 175, 175));
    EXPECT_EQ(active(), d);
}

TEST_F(SectioningTest, ThePointerLeavingTheViewFromAPlaneTakesItsHoverMarkAlong) {
    std::vector<KvLmEntityId> r;
    KvLmUICuttingPlaneDragger* d = twoPlanes(r);
    ASSERT_NE(d, nullptr);
    const std::vector<KvGePoint3d>& origins = kTwoOrigins;
    auto leave = [&] {
        // sendEvent delivers at once and doesn't take ownership, so an event on the stack is
        // enough and the effect can be checked right after the call.
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(m_view.get(), &e);
    };
    // Straight out of the view from the hovered rectangle: no move outside it reaches the view.
    move(at(origins[0]));
    ASSERT_EQ(d->hoverEntity(), r[0]);
    leave();
    EXPECT_TRUE(d->hoverEntity().isNull());
    EXPECT_EQ(colorOf(r[0]), KvLmColorDef(175, 175, 175));
    EXPECT_EQ(weightOf(r[0]), 3);
    // So does the hovered part of the control of a chosen plane.
    press(Qt::LeftButton, at(origins[1]));
    release(Qt::LeftButton, at(origins[1]));
    ASSERT_EQ(d->cuttingState(), 1);
    m_view->repaintNow();
    move(at(origins[1]));
    // Makes sure a part really is highlighted first; otherwise the check after leaving would pass
    // without showing anything.
    ASSERT_FALSE(d->axisControl().highlighted().isNull());
    leave();
    EXPECT_TRUE(d->axisControl().highlighted().isNull());
    EXPECT_EQ(colorOf(r[1]), KvLmColorDef(255, 0, 0)) << "still chosen";
}

// Deleting plane 1 of 0, 1, 2 moves plane 2 down to index 1. The dragger's map, the index stored
// with the entity and the entity's name all have to follow, or later edits would reach the wrong
// plane.
TEST_F(SectioningTest, DeleteShiftsTheRemainingPlanes) {
    makeView();
    const std::vector<KvGePoint3d> origins = {{-8, 2, 0}, {2, 2, 0}, {12, 2, 0}};
    KvLmUICuttingPlaneDragger* d = planesAt(origins);
    ASSERT_NE(d, nullptr);
    m_view->repaintNow();
    // Read before the deletion, so that r[2] still names the third rectangle afterwards, when its
    // plane has become number 1.
    const std::vector<KvLmEntityId> r = rectangles();
    ASSERT_EQ(r.size(), 3u);
    press(Qt::LeftButton, at(origins[1]));
    release(Qt::LeftButton, at(origins[1]));
    ASSERT_EQ(d->chosenEntity(), r[1]);
    key(Qt::Key_Delete);
    EXPECT_EQ(activeView()->numCuttingPlanes(), 2);
    EXPECT_EQ(d->planeByEntity(), (std::map<KvLmEntityId, int32_t>{{r[0], 0}, {r[2], 1}}));
    KvLmEntityPtr last = r[2].openObject(0);
    EXPECT_EQ(storedIndexOf(last, m_view->appRegAppId()), 1);
    EXPECT_EQ(last->getName(), KvString(u"$_CUTTINGPLANE_ENTITY1"));
    // A new dragger rebuilds the same map and works on the right plane.
    m_view->setCuttingPlaneDraggerActive(false);
    m_view->setCuttingPlaneDraggerActive(true);
    auto* again = dynamic_cast<KvLmUICuttingPlaneDragger*>(active());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->planeByEntity(), (std::map<KvLmEntityId, int32_t>{{r[0], 0}, {r[2], 1}}));
    m_view->repaintNow();
    // The rectangle at origins[2] now belongs to plane 1. Its old index 2 would lie outside the
    // two planes left, so a control at the right origin proves that the new number is used.
    press(Qt::LeftButton, at(origins[2]));
    release(Qt::LeftButton, at(origins[2]));
    ASSERT_TRUE(again->axisControl().created());
    EXPECT_TRUE(again->axisControl().origin().isEqualTo(origins[2]));
    // Deleting the remaining planes removes the sectioning view.
    key(Qt::Key_Delete);
    m_view->repaintNow();
    press(Qt::LeftButton, at(origins[0]));
    release(Qt::LeftButton, at(origins[0]));
    key(Qt::Key_Delete);
    EXPECT_EQ(activeView()->numCuttingPlanes(), 0);
    EXPECT_FALSE(m_view->isSectioningViewAttached());
}

TEST_F(SectioningTest, ViewChangesOfKinds1_4And8RescaleTheControl) {
    makeView();
    const std::vector<KvGePoint3d> origins = {{2, 2, 0}};
    KvLmUICuttingPlaneDragger* d = planesAt(origins);
    ASSERT_NE(d, nullptr);
    m_view->repaintNow();
    press(Qt::LeftButton, at(origins[0]));
    release(Qt::LeftButton, at(origins[0]));
    ASSERT_TRUE(d->axisControl().created());
    const struct {
        unsigned kind;
        bool rescales;
    } cases[] = {{1, true}, {4, true}, {8, true}, {2, false}, {16, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Read anew for each case, since the field grows by half every time and the scales that
        // did follow have already changed.
        const double before = d->axisControl().scale();
        KvLmViewCamera cam = camera();
        activeView()->setView(cam.m_position, cam.m_target, cam.m_up, cam.m_fieldWidth * 1.5,
                              cam.m_fieldHeight * 1.5, 0);
        // Called directly with a single kind. The camera was changed just before in each case, so
        // for kinds 2 and 16 an unchanged scale shows that neither the camera change nor the
        // notification rescaled the control.
        d->notifyAboutViewChange(c.kind);
        EXPECT_EQ(d->axisControl().scale() != before, c.rescales);
    }
}

TEST_F(SectioningTest, DoubleClickOntoAnotherViewRestartsTheDraggerWhereThereArePlanes) {
    for (const bool planesThere : {true, false}) {
        SCOPED_TRACE(planesThere);
        const auto [device, left, right] = twoViews();
        // Added directly to the right view, with no rectangle and before the viewer widget exists.
        // It is the only difference between the two passes.
        if (planesThere)
            right.openObject(1)->addCuttingPlane(
                KvGePlane(KvGePoint3d(2, 2, 0), KvGeVector3d::kYAxis));
        makeView(400, 300, device);
        ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
        m_view->setCuttingPlaneDraggerActive(true);
        auto* before = dynamic_cast<KvLmUICuttingPlaneDragger*>(active());
        ASSERT_NE(before, nullptr);
        // At x = 300 of 400 the double click falls in the right half, which makes the right view
        // the active one. The dragger is then expected only if that view has planes of its own.
        mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(300, 150), Qt::LeftButton);
        ASSERT_EQ(m_view->activeViewId(), right);
        auto* after = dynamic_cast<KvLmUICuttingPlaneDragger*>(active());
        EXPECT_EQ(after != nullptr, planesThere);
        if (after)
            EXPECT_EQ(after->axisControl().parentView(), right);
        m_view.reset();
    }
}

TEST_F(SectioningTest, OptionsDialogAppliesStoresAndRestores) {
    makeView();
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
    const auto stored = sectionFill();
    {
        // Apply changes the scene only; Close puts it back from the view's record.
        KvLmUICuttingPlaneParamsDlg dlg(m_view.get(), nullptr);
        EXPECT_FALSE(dlg.params().persistent());
        // 128 is 0x80, which turns the opaque red 0xff0000ff into 0x800000ff. Setting the text
        // alone changes nothing in the parameters, so the slot is called next.
        dlg.alphaEdit()->setText(QStringLiteral("128"));
        dlg.alphaEdited();
        dlg.patternStyleCombo()->setCurrentIndex(4);
        dlg.fillingPatternStyleSl(QStringLiteral("Horizontal bars"));
        dlg.fillingPatternEnable(Qt::Unchecked);
        dlg.onApplyBtn();
        EXPECT_EQ(sectionFill(), std::make_tuple(true, 0x800000ffu, false, 4, 0xff0000u));
        EXPECT_FALSE(openViewerSettings()->containsPath(kStyleKey));
        // The dialog works on a copy that isn't persistent. Cancelling therefore only has to put
        // the graphics view back; the view's record and the settings still hold their old values.
        dlg.onCancelBtn();
        EXPECT_EQ(sectionFill(), stored);
        EXPECT_EQ(m_view->cuttingPlaneFillParams()->fillingPatternStyle(), 1);
    }
    {
        // Ok applies and stores the five values in the view's record and the settings.
        KvLmUICuttingPlaneParamsDlg dlg(m_view.get(), nullptr);
        dlg.fillingPatternStyleSl(QStringLiteral("Square dots"));
        dlg.fillingEnable(Qt::Unchecked);
        EXPECT_FALSE(dlg.patternGroup()->isEnabled());
        dlg.onOkBtn();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(std::get<0>(sectionFill()), false);
        EXPECT_EQ(std::get<3>(sectionFill()), 7);
        EXPECT_FALSE(m_view->cuttingPlaneFillParams()->fillingEnabled());
        EXPECT_EQ(m_view->cuttingPlaneFillParams()->fillingPatternStyle(), 7);
        EXPECT_EQ(openViewerSettings()->valueAtPath(kStyleKey).toInt(), 7);
        EXPECT_FALSE(openViewerSettings()->valueAtPath(kFillKey).toBool());
    }
    // Filling switched on shows the notice unless its key is set.
    const size_t before = m_prompts.messages.size();
    KvLmUICuttingPlaneParamsDlg dlg(m_view.get(), nullptr);
    // The slot is called directly, so it runs on both calls whatever the check box shows. The
    // second call shows no notice only because of the key.
    dlg.fillingEnable(Qt::Checked);
    ASSERT_EQ(m_prompts.messages.size(), before + 1);
    EXPECT_EQ(m_prompts.messages.back().title, QStringLiteral("Cutting plane: Filling"));
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/donshowdlgs/CuttingPlaneFill"),
                                         1);
    dlg.fillingEnable(Qt::Checked);
    EXPECT_EQ(m_prompts.messages.size(), before + 1);
}

TEST_F(SectioningTest, DraggingTheHandlesTiltsPlaneAndRectangle) {
    for (const char* part : {"U", "V"}) {
        SCOPED_TRACE(part);
        makeView();
        const KvGePoint3d origin(2, 2, 0);
        KvLmUICuttingPlaneDragger* d = planesAt({origin});
        ASSERT_NE(d, nullptr);
        m_view->repaintNow();
        const KvLmEntityId rect = rectangles().at(0);
        press(Qt::LeftButton, at(origin));
        release(Qt::LeftButton, at(origin));
        ASSERT_TRUE(d->axisControl().created());
        m_view->repaintNow();
        // Each handle lies on its own axis of the control, here at 0.7 of the ring's radius. The
        // highlight check that follows makes sure the drag takes hold of this handle and not
        // another part.
        const KvGeVector3d along = QLatin1String(part) == QLatin1String("U")
                                       ? d->axisControl().axisU()
                                       : d->axisControl().axisV();
        const KvGePoint3d handle = origin + along * (0.7 * d->axisControl().ringRadius());
        move(at(handle));
        ASSERT_EQ(d->axisControl().highlighted(),
                  d->axisControl().partNamed(QString::fromLatin1(part)));
        const std::vector<KvGePoint3d> before = corners(rect);
        // Copied before the drag for comparison afterwards. It is enough that one of the two
        // differs, since a turn about one axis leaves that axis where it was.
        const KvGeVector3d oldU = d->axisControl().axisU(), oldV = d->axisControl().axisV();
        drag(Qt::LeftButton, at(handle), at(handle) + QPoint(0, 30));
        KvGePlane tilted;
        ASSERT_EQ(activeView()->getCuttingPlane(0, tilted), 0);
        const KvGeVector3d n = KvGeVector3d(0, -1, 1).normal();
        // The length of the difference between two unit vectors; 0.05 is a turn of a little under
        // 3 degrees.
        EXPECT_GT((tilted.normal() - n).length(), 0.05);   // turned
        EXPECT_NEAR(tilted.distanceTo(origin), 0.0, 1e-6); // about the plane's origin
        const KvGeMatrix3d m = rect.openObject(0)->getModelingMatrix();
        for (KvGePoint3d p : before) {
            p.transformBy(m);
            EXPECT_NEAR(tilted.distanceTo(p), 0.0, 1e-6);
        }
        // The control's axes followed the committed turn.
        EXPECT_TRUE(!d->axisControl().axisU().isEqualTo(oldU) ||
                    !d->axisControl().axisV().isEqualTo(oldV));
        m_view.reset();
    }
}

TEST_F(SectioningTest, OptionsDialogRestoresTheSceneOnEveryWayOut) {
    makeView();
    ASSERT_TRUE(m_view->addCuttingPlane(KvGeVector3d::kXAxis, nullptr));
    const auto stored = sectionFill();
    // Esc and the window's close button undo the applied state, as Close does.
    for (const char* way : {"Esc", "close button", "reject"}) {
        SCOPED_TRACE(way);
        KvLmUICuttingPlaneParamsDlg dlg(m_view.get(), nullptr);
        dlg.fillingPatternStyleSl(QStringLiteral("Diamonds"));
        dlg.onApplyBtn();
        // Proves that the applied style reached the scene. Without a visible change first, the
        // comparison with the stored state at the end of the pass would mean nothing.
        ASSERT_EQ(std::get<3>(sectionFill()), 3);
        if (QLatin1String(way) == QLatin1String("Esc")) {
            dlg.show();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &esc);
        } else if (QLatin1String(way) == QLatin1String("close button")) {
            // QDialog turns a close into a reject only while it is visible, so it has to be shown
            // first.
            dlg.show();
            dlg.close();
        } else {
            dlg.reject();
        }
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(sectionFill(), stored);
    }
    // Ok keeps what it applied; a later destruction restores nothing.
    {
        // The inner block destroys the dialog before the checks below, so they would catch a
        // destructor that undid an accepted change.
        KvLmUICuttingPlaneParamsDlg dlg(m_view.get(), nullptr);
        dlg.fillingPatternStyleSl(QStringLiteral("Diamonds"));
        dlg.onOkBtn();
    }
    EXPECT_EQ(std::get<3>(sectionFill()), 3);
    EXPECT_EQ(m_view->cuttingPlaneFillParams()->fillingPatternStyle(), 3);
}

TEST_F(SectioningTest, OptionsDialogPacksColoursAndAlphaApart) {
    makeView();
    KvLmUICuttingPlaneParamsDlg dlg(m_view.get(), nullptr);
    // No planes: the values of the view's record (first run: filling on, opaque red, the
    // pattern on, "Checkerboard", blue).
    EXPECT_TRUE(dlg.fillingCheck()->isChecked());
    EXPECT_EQ(dlg.params().fillingColor(), 0xff0000ffu);
    EXPECT_EQ(dlg.alphaEdit()->text(), QStringLiteral("255"));
    EXPECT_EQ(dlg.patternStyleCombo()->currentText(), QStringLiteral("Checkerboard"));
    EXPECT_EQ(dlg.params().fillingPatternColor(), 0xff0000u);
    EXPECT_EQ(dlg.objectName(), QStringLiteral("CuttingPlanesParamDlg"));
    EXPECT_EQ(dlg.fillingColorCombo()->objectName(), QStringLiteral("TreeQComboBox"));
    // A colour keeps the alpha; the alpha keeps the colour; the pattern colour has no alpha.
    emit dlg.fillingColorCombo()->colorChanged(KvLmColorDef(1, 2, 3));
    // Red 1, green 2 and blue 3 fill the low three bytes as 0x030201, and the alpha byte 0xff
    // stays as it was.
    EXPECT_EQ(dlg.params().fillingColor(), 0xff030201u);
    dlg.alphaEdit()->setText(QStringLiteral("16"));
    dlg.alphaButton()->click();
    EXPECT_EQ(dlg.params().fillingColor(), 0x10030201u);
    // Return in the edit applies as the button does; an empty text reads 0.
    dlg.alphaEdit()->setText(QStringLiteral("32"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the edit, so the key arrives without the dialog being shown or having the
    // focus. 32 is 0x20 in the alpha byte.
    QApplication::sendEvent(dlg.alphaEdit(), &enter);
    EXPECT_EQ(dlg.params().fillingColor(), 0x20030201u);
    dlg.alphaEdit()->clear();
    dlg.alphaButton()->click();
    EXPECT_EQ(dlg.params().fillingColor(), 0x00030201u) << "empty alpha text reads 0";
    emit dlg.patternColorCombo()->colorChanged(KvLmColorDef(200, 100, 50));
    // 200, 100 and 50 are 0xc8, 0x64 and 0x32; with red in the lowest byte they read 0x3264c8, and
    // the top byte stays 0.
    EXPECT_EQ(dlg.params().fillingPatternColor(), 0x003264c8u);
    // Unticking filling disables the pattern group and keeps the pattern's on/off.
    dlg.fillingCheck()->setChecked(false);
    EXPECT_FALSE(dlg.patternGroup()->isEnabled());
    // Disabling the group is a matter of the widgets only, so ticking filling again brings the
    // pattern back as it was set.
    EXPECT_TRUE(dlg.params().fillingPatternEnabled());
}
