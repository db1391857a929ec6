// Measure objects: the view refreshes the registered ones at every paint; the measured segment
// keeps its entity in the tool's model.
#include "ViewportFixture.h"

#include <ViewerViewport/KvLmUIMeasureObjects.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmGeometry.h>

#include <QGuiApplication>

#include <clocale>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

/// Logs every refresh as "<name>@<view serial>".
class RecordingObject : public KvLmUIBaseMeasureObject {
public:
    RecordingObject(std::string name, std::vector<std::string>& log, int32_t index = 0)
        : m_name(std::move(name))
        , m_log(log) {
        // Set in the body because the member belongs to the base class and cannot appear in this
        // constructor's initializer list.
        m_viewIndex = index;
    }
    void refreshForView(const KvLmGsViewId& view) override {
        m_log.push_back(m_name + "@" + of(view));
    }
    // Static, so that a test can build the expected log text from a view id without an object. A
    // null id has its own text and cannot be mistaken for a serial number.
    static std::string of(const KvLmGsViewId& view) {
        return view.isNull() ? "null" : std::to_string(view.serial());
    }

private:
    std::string m_name;
    // Held by reference: the log has to outlive the objects that write to it, so declare it before
    // them.
    std::vector<std::string>& m_log;
};

} // namespace

using MeasureObjectsTest = ViewportFixture;

// Uses the log to check both the order of the calls and their number. The marker is registered
// twice on purpose: the view keeps duplicates, so one paint gives marker, label, marker.
TEST_F(MeasureObjectsTest, EveryPaintRefreshesTheRegisteredObjectsInOrder) {
    KvLmUIBaseView& view = makeView();
    std::vector<std::string> log;
    RecordingObject marker("marker", log), label("label", log);
    view.addMeasureObject(&marker);
    view.addMeasureObject(&label);
    view.addMeasureObject(&marker);
    ASSERT_EQ(view.measureObjects().size(), 3u);
    view.repaintNow();
    const std::string active = RecordingObject::of(view.activeViewId());
    EXPECT_EQ(
        log, (std::vector<std::string>{"marker@" + active, "label@" + active, "marker@" + active}));
    log.clear();
    view.repaintNow();
    EXPECT_EQ(log.size(), 3u) << "again at the next paint";

    // The view is given plain pointers to locals of this test, and the view itself outlives them.
    // Clearing the list before they go out of scope keeps a later paint from calling a destroyed
    // object.
    view.clearMeasureObjects();
    EXPECT_TRUE(view.measureObjects().empty());
    log.clear();
    view.repaintNow();
    EXPECT_TRUE(log.empty()) << "the view does not keep what it was told to forget";
}

TEST_F(MeasureObjectsTest, TheLineKeepsAHiddenSegmentEntityNumberedForTheRun) {
    SnapOptions options;
    options.color = 0x00FF00; // green
    // A null view id is enough to create a line, because its two points are in world coordinates
    // and need no pixel size.
    const KvLmGsViewId noView;
    KvLmUIMeasureLine a, b;
    a.create(m_model, &noView, &options);
    b.create(m_model, &noView, &options);
    ASSERT_FALSE(a.entity().isNull());
    ASSERT_FALSE(b.entity().isNull());
    KvLmEntityPtr ea = a.entity().openObject(0), eb = b.entity().openObject(0);
    const std::string nameA = ea->getName().toUtf8(), nameB = eb->getName().toUtf8();
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the name
    // starts with this prefix.
    ASSERT_EQ(nameA.rfind("LineEntity_", 0), 0u) << nameA;
    // The prefix is 11 characters long, so substr(11) leaves just the number. Only the step of one
    // between the two lines is checked, since the first number depends on how many were created
    // earlier in the run.
    EXPECT_EQ(std::stoi(nameB.substr(11)), std::stoi(nameA.substr(11)) + 1);
    EXPECT_EQ(ea->getVisibility(), KvLmVisibilityDef(false));
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(ea->getColor(), KvLmColorDef(0, 255, 0));
    EXPECT_EQ(ea->getTransparency(), KvLmTransparencyDef(0.35));

    // Opened once and read again after each update, so the checks below see changes made to the
    // same polyline.
    KvLmPolylineDataPtr line = a.geometry().openAsPolyline();
    ASSERT_FALSE(line.isNull());
    EXPECT_EQ(line->getPoints(), (std::vector<KvGePoint3d>{KvGePoint3d(), KvGePoint3d()}));
    const KvGePoint3d p(1, 2, 3), q(4, 6, 3);
    // Both points are needed; with a null second point the line keeps its two default points.
    a.update(&p, nullptr);
    EXPECT_EQ(line->getPoints(), (std::vector<KvGePoint3d>{KvGePoint3d(), KvGePoint3d()}))
        << "one point moves nothing";
    a.update(&p, &q);
    EXPECT_EQ(line->getPoints(), (std::vector<KvGePoint3d>{p, q}));

    a.setVisible(true);
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(ea->getVisibility(), KvLmVisibilityDef(true));
    // The low byte is red and the high byte blue: in 0x4800F0, F0 gives red 240, 00 gives green 0
    // and 48 gives blue 72. The green used at creation looks the same in either byte order, so
    // this is the value that tells them apart.
    a.setColor(0x4800F0);
    EXPECT_EQ(ea->getColor(), KvLmColorDef(240, 0, 72));

    // Without a model the object has no entity: the flag is kept and nothing else happens.
    KvLmUIMeasureLine none;
    none.create(KvLmModelId(), &noView, &options);
    EXPECT_TRUE(none.entity().isNull());
    none.setVisible(true);
    none.setColor(0);
    // With no entity behind it, each of these calls has to return without touching any geometry.
    none.update(&p, &q);
    EXPECT_TRUE(none.isVisible());
}

TEST_F(MeasureObjectsTest, MarkerShapesKeepTheirPixelSizeAndOneShows) {
    KvLmUIBaseView& view = makeView();
    // The pixel distances below are written for a ratio of 1, so the test stops here if the view
    // is scaled.
    ASSERT_EQ(view.devicePixelRatioF(), 1.0);
    SnapOptions options; // size 3
    const KvLmGsViewId viewId = view.activeViewId();
    KvLmUISnapPoint marker;
    marker.create(m_model, &viewId, &options);
    ASSERT_FALSE(marker.entity().isNull());
    EXPECT_EQ(marker.entity().openObject(0)->getName().toUtf8().rfind("Snap_Entity_", 0), 0u);
    const KvGePoint3d p(2.3, 2.1, 0.5);
    marker.update(&p);
    EXPECT_EQ(marker.position(), p);

    const KvGeMatrix3d toDevice = view.openActiveView()->worldToDeviceMatrix();
    // Takes the point by value because transformBy changes it in place; p is needed unchanged
    // later.
    auto device = [&](KvGePoint3d q) { return q.transformBy(toDevice); };
    const KvGePoint3d c = device(p);
    // Corners are truncated to whole pixels after the half side is added.
    auto expectCorner = [&](const KvGePoint3d& world, double dx, double dy) {
        const KvGePoint3d d = device(world);
        // int() cuts the fraction off after the offset is added. With a centre at 100.7, an offset
        // of -3.6 gives 97.1 and so 97, and +3.6 gives 104.3 and so 104, which is why the two
        // sides need not be equally far from the centre.
        EXPECT_NEAR(d.x, double(int(c.x + dx)), 1e-6);
        EXPECT_NEAR(d.y, double(int(c.y + dy)), 1e-6);
    };
    const std::vector<KvGePoint3d> square = marker.square().openAsPolygon()->getPoints();
    ASSERT_EQ(square.size(), 4u);
    // At size 3 the half side of the square is 3.6 pixels, and a cross stroke reaches 3.3 pixels
    // each way. The corners run in order round the square, starting where both offsets are
    // negative.
    expectCorner(square[0], -3.6, -3.6);
    expectCorner(square[1], -3.6, 3.6);
    expectCorner(square[2], 3.6, 3.6);
    expectCorner(square[3], 3.6, -3.6);
    const std::vector<KvGePoint3d> stroke = marker.crossLine(0).openAsPolyline()->getPoints();
    ASSERT_EQ(stroke.size(), 2u);
    expectCorner(stroke[0], -3.3, -3.3);
    expectCorner(stroke[1], 3.3, 3.3);

    // The circle's radius is kept in world units, so it has to be worked out for a view before it
    // can be compared.
    marker.refreshForView(viewId);
    KvLmCircleDataPtr circle = marker.circle().openAsCircle();
    EXPECT_EQ(circle->getCenter(), p);
    // The radius is the world length of the diagonal from pixel (0, 0) to pixel (3, 3), which is 3
    // times the square root of 2, or about 4.24 pixels, and not 3.
    EXPECT_NEAR(circle->getRadius(),
                screenToWorld(0, 0, viewId).distanceTo(screenToWorld(3, 3, viewId)), 1e-9);

    auto shown = [](const KvLmGeometryDataId& id) {
        // Whatever is not explicitly switched off counts as shown, including geometry that never
        // had a visibility of its own.
        return id.openObject(nullptr)->getVisibility() != KvLmVisibilityDef(false);
    };
    // The kinds are 0 circle, 1 square, 2 cross and 3 triangle. Each round checks all four shapes,
    // so a shape left on from the round before is noticed.
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        marker.setMarkerKind(kind);
        EXPECT_EQ(marker.markerKind(), kind);
        EXPECT_EQ(shown(marker.circle()), kind == 0);
        EXPECT_EQ(shown(marker.square()), kind == 1);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(shown(marker.crossLine(i)), kind == 2);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shown(marker.triangleLine(i)), kind == 3);
    }
}

TEST_F(MeasureObjectsTest, LabelShowsTheDistanceWithADotOverItsBackground) {
    // printf's "%.3f" would follow a comma locale; the label never does.
    const char* const old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string before the next setlocale call, because that call may overwrite the
    // text the pointer refers to.
    const std::string saved = old ? old : "C";
    // French is tried only if the German locale is not installed. If neither is there, setlocale
    // leaves the locale as it was and the texts are still checked, and the failure message prints
    // which case it was.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
                       std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
    const struct {
        double distance;
        const char* text;
    } texts[] = {{3.0, "3.000"},
                 {1.0 / 3.0, "0.333"},
                 {1.0, "1.000"},
                 {std::sqrt(2.0), "1.414"},
                 {1234.5678, "1234.568"}};
    // The texts have three decimals, rounded and without digit grouping: 1234.5678 becomes
    // 1234.568.
    for (const auto& t : texts)
        EXPECT_EQ(KvLmUIMeasureText::distanceText(t.distance).toUtf8(), t.text) << comma;
    // The locale belongs to the whole process, so it is put back before the rest of this test and
    // the tests after it.
    std::setlocale(LC_NUMERIC, saved.c_str());

    KvLmUIBaseView& view = makeView();
    // 1 here; 2 where the test runs again with QT_SCALE_FACTOR=2.
    const double k = qApp->devicePixelRatio();
    SnapOptions options;
    const KvLmGsViewId viewId = view.activeViewId();
    KvLmUIMeasureText label;
    label.create(m_model, &viewId, &options);
    ASSERT_FALSE(label.geometry().isNull());
    EXPECT_EQ(label.entity().openObject(0)->getName().toUtf8().rfind("TextEntity_", 0), 0u);
    const KvGePoint3d a(1, 1, 0.5), b(4, 1, 0.5);
    label.update(&a, &b);
    KvLmTextDataPtr text = label.geometry().openAsText();
    EXPECT_EQ(text->getString().toUtf8(), "3.000");
    // The label sits midway between the two points: x is (1 + 4) / 2 = 2.5, and y and z are the
    // same at both ends.
    EXPECT_EQ(text->getPosition(), KvGePoint3d(2.5, 1, 0.5));

    const KvGeMatrix3d toDevice = view.openActiveView()->worldToDeviceMatrix();
    KvGePoint3d c = text->getPosition();
    c.transformBy(toDevice);
    std::vector<KvGePoint3d> corners = label.background().openAsPolygon()->getPoints();
    ASSERT_EQ(corners.size(), 4u);
    for (KvGePoint3d& q : corners)
        q.transformBy(toDevice);
    // "3.000" has 5 characters and the background is 50 pixels wide at ratio 1, so a longer text
    // gets a wider background. Half of that width is the 25 * k used for the left edge below.
    EXPECT_NEAR(corners[2].x - corners[0].x, 50.0 * k, 1e-6) << "5 characters";
    EXPECT_NEAR(corners[1].y - corners[0].y, 20.0 * k, 1e-6);
    // Corner 1 lies on the text's own y and corner 0 is 20 * k less, so the background extends to
    // one side of that line and is not centred on it.
    EXPECT_NEAR(corners[1].y, double(int(c.y)), 1e-6) << "from the text's device y";
    EXPECT_NEAR(corners[0].x, double(int(c.x - 25 * k)), 1e-6);

    label.refreshForView(viewId);
    // The text height follows the pixel ratio too, 8 pixels at ratio 1 and 16 at ratio 2, and it
    // is measured along the diagonal like the circle's radius.
    const int t = int(8 * k);
    EXPECT_NEAR(text->getSize(),
                screenToWorld(0, 0, viewId).distanceTo(screenToWorld(t, t, viewId)), 1e-9);
}

// A refresh skips its work while the view is as before; after any change of the camera or
// the marker size, markers and labels are what a new object would show.
TEST_F(MeasureObjectsTest, ARefreshAfterAViewChangeShowsWhatANewObjectWould) {
    KvLmUIBaseView& view = makeView();
    const KvLmGsViewId viewId = view.activeViewId();
    const KvGePoint3d p(2.3, 2.1, 0.5), q(0.4, 1.2, 0.5);
    struct Objects {
        KvLmUISnapPoint marker;
        KvLmUIMeasureText label;
    };
    // The options are taken by reference because the objects go on reading them after create: the
    // "marker size" case changes them later and expects the next refresh to notice. They have to
    // outlive the objects.
    auto make = [&](Objects& o, SnapOptions& options) {
        o.marker.create(m_model, &viewId, &options);
        o.marker.update(&p);
        o.label.create(m_model, &viewId, &options);
        o.label.update(&p, &q);
        o.marker.refreshForView(viewId);
        o.label.refreshForView(viewId);
    };
    auto points = [](const KvLmGeometryDataId& id) { return id.openAsPolyline()->getPoints(); };
    // Compares with exact equality where it can, since an old and a new object should reach their
    // values by the same calculation. The circle normals are scaled to unit length first, so only
    // their direction counts.
    auto expectSame = [&](const Objects& a, const Objects& b) {
        EXPECT_EQ(a.marker.square().openAsPolygon()->getPoints(),
                  b.marker.square().openAsPolygon()->getPoints());
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(points(a.marker.crossLine(i)), points(b.marker.crossLine(i)));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(points(a.marker.triangleLine(i)), points(b.marker.triangleLine(i)));
        KvLmCircleDataPtr ca = a.marker.circle().openAsCircle();
        KvLmCircleDataPtr cb = b.marker.circle().openAsCircle();
        EXPECT_EQ(ca->getRadius(), cb->getRadius());
        EXPECT_EQ(ca->getNormal().normal(), cb->getNormal().normal());
        EXPECT_EQ(a.label.geometry().openAsText()->getSize(),
                  b.label.geometry().openAsText()->getSize());
        EXPECT_EQ(a.label.background().openAsPolygon()->getPoints(),
                  b.label.background().openAsPolygon()->getPoints());
    };
    using Shown = std::tuple<std::vector<KvGePoint3d>, std::vector<KvGePoint3d>, double, double>;
    // Copies the values out, so the result stays as it was when the objects are refreshed later.
    auto shownOf = [](const Objects& o) {
        return Shown(o.marker.square().openAsPolygon()->getPoints(),
                     o.label.background().openAsPolygon()->getPoints(),
                     o.marker.circle().openAsCircle()->getRadius(),
                     o.label.geometry().openAsText()->getSize());
    };
    const KvLmViewCamera start = view.openActiveView()->getCamera();
    const struct {
        const char* change;
        std::function<void(SnapOptions&)> apply;
    } changes[] = {
        {"zoom", [&](SnapOptions&) { view.openActiveView()->zoom(2.0); }},
        {"pan", [&](SnapOptions&) { view.openActiveView()->dolly(KvGeVector3d(0.7, -0.4, 0)); }},
        {"turn",
         [&](SnapOptions&) {
             // Keeps the field width and height of the starting camera, so the direction of view
             // changes and not the scale.
             view.openActiveView()->setView(KvGePoint3d(6, -4, 5), KvGePoint3d(1.5, 1.5, 0.5),
                                            KvGeVector3d(0, 0, 1), start.m_fieldWidth,
                                            start.m_fieldHeight);
         }},
        {"perspective",
         [&](SnapOptions&) {
             KvLmViewCamera c = start;
             c.m_projection = 1;
             view.openActiveView()->setCamera(c);
         }},
        {"marker size", [](SnapOptions& options) { options.snapSize = 5; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        // Each case starts from the same camera; without this the zoom would still be in effect
        // during the pan and the cases after it.
        view.openActiveView()->setCamera(start);
        view.repaintNow();
        SnapOptions kept;
        Objects before;
        make(before, kept);
        const Shown old = shownOf(before);
        c.apply(kept);
        view.repaintNow();
        // make() does not register these objects with the view, so a repaint alone is not relied
        // on to update them, and the test refreshes them itself.
        before.marker.refreshForView(viewId);
        before.label.refreshForView(viewId);
        // The second set gets its own copy of the changed options, so both sets work with the same
        // size, 5 in the last case.
        SnapOptions fresh = kept;
        Objects after;
        make(after, fresh);
        expectSame(before, after);
        // Without this check, a change that had no effect would pass the comparison above. One
        // differing value out of the four is enough, as the marker size need not affect the label.
        EXPECT_NE(shownOf(before), old) << "the change shows";
    }
}

// Two measuring tools on one database share "$SnapTextStyle": the first label that goes leaves
// it to the other, the last removes it.
TEST_F(MeasureObjectsTest, TheSharedTextStyleGoesWithTheLastLabel) {
    SnapOptions options;
    const KvLmGsViewId noView;
    // Held by unique_ptr so that each label can be destroyed at a chosen point in the test.
    auto first = std::make_unique<KvLmUIMeasureText>();
    auto second = std::make_unique<KvLmUIMeasureText>();
    first->create(m_model, &noView, &options);
    second->create(m_model, &noView, &options);
    KvLmDatabasePtr db = m_db.openObject(0);
    const KvLmTextStyleId style = db->findTextStyle(u"$SnapTextStyle");
    ASSERT_FALSE(style.isNull());
    EXPECT_EQ(first->textStyle(), style);
    EXPECT_EQ(second->textStyle(), style);
    KvLmTextFont font = style.openObject(0)->getFont();
    EXPECT_EQ(font.m_typeface, KvString(u"Arial"));
    EXPECT_EQ(font.m_pitchAndFamily, 34);
    EXPECT_EQ(style.openObject(0)->getAlignmentMode(), 13);

    first.reset();
    EXPECT_FALSE(db->findTextStyle(u"$SnapTextStyle").isNull());
    const KvGePoint3d a(0, 0, 0), b(0, 2, 0);
    // The remaining label must still work after the first has gone: the points are 2 apart, and
    // its text still refers to the shared style.
    second->update(&a, &b);
    EXPECT_EQ(second->geometry().openAsText()->getString().toUtf8(), "2.000");
    EXPECT_EQ(second->geometry().openAsText()->getTextStyleDef(), KvLmTextStyleDef(style));
    second.reset();
    EXPECT_TRUE(db->findTextStyle(u"$SnapTextStyle").isNull());
}
