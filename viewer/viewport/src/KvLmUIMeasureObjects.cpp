// The measure objects' entities in the measuring tool's model.
#include <ViewerViewport/KvLmUIMeasureObjects.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QGuiApplication>

#include <atomic>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// The lowest byte is red, then green, then blue, and the top byte is dropped. For example 0xFF8000
// gives red 0, green 128, blue 255.
KvLmColorDef rgbOf(uint32_t c) {
    return KvLmColorDef(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
}

// Falls back to 1.0 when there is no application object, so sizes in pixels stay usable.
double pixelRatio() {
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

// Entity numbers count up for the whole program run.
std::atomic<int> g_lineCount{0};
// The counters are shared by all models and never go back, so an entity name is not reused when an
// earlier object is gone.
std::atomic<int> g_snapCount{0};
std::atomic<int> g_textCount{0};

// Labels using each shared text style (by the style's serial): the style goes with the last.
std::mutex g_styleUsersMutex;
std::map<uint64_t, int> g_styleUsers;

/// The world point of a device point, each coordinate truncated to whole pixels.
KvGePoint3d worldAt(double x, double y, const KvLmUIScreenToWorld& toWorld) {
    return toWorld(int(x), int(y));
}

// A null id means the geometry was never created, which makes this a no-op rather than an error.
// The same holds for showGeometry.
void setLine(const KvLmGeometryDataId& id, const KvGePoint3d& a, const KvGePoint3d& b) {
    if (!id.isNull())
        id.openAsPolyline()->setPoints({a, b});
}

void showGeometry(const KvLmGeometryDataId& id, bool shown) {
    if (!id.isNull())
        id.openObject(nullptr)->setVisibility(KvLmVisibilityDef(shown));
}

} // namespace

void KvLmUIBaseMeasureObject::refreshForView(const KvLmGsViewId&) {}

// Tells whether the view, pixel ratio, snap size and matrices are those of the last refresh. When
// it returns false for an open view it has already recorded the new state, so the caller must then
// really refresh: the next call with the same state returns true.
bool KvLmUIBaseMeasureObject::sameAsLastRefresh(const KvLmGsViewId& viewId) {
    KvLmGsViewPtr view = viewId.openObject(0);
    if (!view) {
        m_refreshed = false;
        return false;
    }
    // The matrices the screen-to-world helper reads, compared bit for bit.
    const KvGeMatrix3d matrices[4] = {view->worldToEyeMatrix(), view->eyeToWorldMatrix(),
                                      view->projectionMatrix(), view->screenMatrix()};
    const double ratio = pixelRatio();
    // The same default of 3 is used in shape and refreshForView when there are no options; they
    // have to agree, or the comparison would track a size that is not drawn.
    const int32_t size = m_options ? m_options->snapSize : 3;
    bool same = m_refreshed && m_refreshedView == viewId.serial() && m_refreshedRatio == ratio &&
                m_refreshedSize == size;
    // The loop stops at the first difference. Comparing bits means even a change in the last digit
    // counts, at the cost of one needless refresh.
    for (int i = 0; same && i < 4; ++i)
        same = std::memcmp(matrices[i].entry, m_refreshedMatrices[i].entry,
                           sizeof matrices[i].entry) == 0;
    if (same)
        return true;
    m_refreshed = true;
    m_refreshedView = viewId.serial();
    m_refreshedRatio = ratio;
    m_refreshedSize = size;
    for (int i = 0; i < 4; ++i)
        m_refreshedMatrices[i] = matrices[i];
    return false;
}

KvLmUIBaseMeasureObject::~KvLmUIBaseMeasureObject() = default;

// The flag is kept even without an entity, so isVisible answers with the last request and does not
// read the entity.
void KvLmUIBaseMeasureObject::setVisible(bool visible) {
    m_visible = visible;
    if (!m_entity.isNull())
        m_entity.openObject(1)->setVisibility(KvLmVisibilityDef(visible));
}

bool KvLmUIBaseMeasureObject::isVisible() const {
    return m_visible;
}

// The options are kept as a pointer, so they must outlive this object. In return a later change of
// snapSize is seen without a call, while a colour already given to the entity has to be sent
// through setColor.
void KvLmUIBaseMeasureObject::create(const KvLmModelId&, const KvLmGsViewId* view,
                                     SnapOptions* options) {
    m_view = view ? *view : KvLmGsViewId();
    m_options = options;
}

void KvLmUIBaseMeasureObject::update(const KvGePoint3d*, const KvGePoint3d*) {}

// Shared first half of create for lines and markers: it makes a named, hidden entity, and the
// caller adds the geometry. Null comes back for a null model or a failed append, and then m_entity
// stays unset.
KvLmEntityPtr
KvLmUIBaseMeasureObject::createHiddenEntity(const KvLmModelId& model, const KvLmGsViewId* view,
                                            SnapOptions* options, const char16_t* nameFormat,
                                            std::atomic<int>& counter, uint8_t lineWeight) {
    if (model.isNull())
        return KvLmEntityPtr();
    // The class name switches off virtual dispatch. A plain create call would land in the derived
    // create, which calls this method again without end.
    KvLmUIBaseMeasureObject::create(model, view, options);
    const KvLmEntityId id =
        model.openObject(1)->appendEntity(KvString::format(nameFormat, int(counter++)));
    if (id.isNull())
        return KvLmEntityPtr();
    m_entity = id;
    KvLmEntityPtr e = id.openObject(1);
    // Hidden until the dragger has a position to show, so no object flashes up at its initial
    // coordinates.
    e->setVisibility(KvLmVisibilityDef(false));
    if (options)
        e->setColor(rgbOf(options->color));
    e->setLineWeight(KvLmLineWeightDef(lineWeight));
    return e;
}

void KvLmUIBaseMeasureObject::setColor(uint32_t color) {
    if (!m_entity.isNull())
        m_entity.openObject(1)->setColor(rgbOf(color));
}

KvLmUIMeasureLine::~KvLmUIMeasureLine() = default;

void KvLmUIMeasureLine::create(const KvLmModelId& model, const KvLmGsViewId* view,
                               SnapOptions* options) {
    // The weight follows the pixel ratio and is truncated: ratio 1 gives 4, ratio 1.5 gives 4 and
    // ratio 2 gives 5.
    KvLmEntityPtr e = createHiddenEntity(model, view, options, u"LineEntity_%d", g_lineCount,
                                         uint8_t(pixelRatio() + 3));
    if (!e)
        return;
    e->setTransparency(KvLmTransparencyDef(0.35));
    const KvGePoint3d ends[2];
    m_geometry = e->appendPolyline(2, ends);
}

// Both ends are required. The null geometry test covers a create that stopped early.
void KvLmUIMeasureLine::update(const KvGePoint3d* first, const KvGePoint3d* second) {
    if (!first || !second || m_geometry.isNull())
        return;
    m_geometry.openAsPolyline()->setPoints({*first, *second});
}

KvLmUISnapPoint::~KvLmUISnapPoint() = default;

// Creates all four marker shapes at once, each hidden, and setMarkerKind later reveals one. The
// coordinates and the radius here are placeholders that shape and refreshForView replace.
void KvLmUISnapPoint::create(const KvLmModelId& model, const KvLmGsViewId* view,
                             SnapOptions* options) {
    KvLmEntityPtr e = createHiddenEntity(model, view, options, u"Snap_Entity_%d", g_snapCount,
                                         uint8_t(pixelRatio() + 1));
    if (!e)
        return;
    m_circle = e->appendCircle(KvGePoint3d(), 0.001, KvGeVector3d(0, 0, 1));
    showGeometry(m_circle, false);
    m_circle.openObject(nullptr)->setFilled(true);
    const KvGePoint3d corners[4] = {{-0.1, -0.1, 0}, {-0.1, 0.1, 0}, {0.1, 0.1, 0}, {0.1, -0.1, 0}};
    m_square = e->appendPolygon(4, corners);
    showGeometry(m_square, false);
    const KvGePoint3d ends[2] = {m_position, m_position};
    for (KvLmGeometryDataId& line : m_crossLines) {
        line = e->appendPolyline(2, ends);
        showGeometry(line, false);
    }
    for (KvLmGeometryDataId& line : m_triangleLines) {
        line = e->appendPolyline(2, ends);
        showGeometry(line, false);
    }
}

// Rebuilds the square, cross and triangle around m_position with a fixed size in pixels: the
// centre goes to device space, the corners are offset there, and each corner goes back to world
// space. With snap size 3 and ratio 1 the square reaches 3.6 pixels each way, so around x = 100
// its corners fall on 96 and 103 after truncation. The circle is handled in refreshForView.
void KvLmUISnapPoint::shape(const KvLmGsViewId& viewId) {
    const KvLmUIScreenToWorld view(viewId);
    KvGePoint3d d = m_position;
    d.transformBy(view.worldToDevice());
    const double x = d.x, y = d.y;
    const double s = m_options ? m_options->snapSize : 3;
    const double k = pixelRatio();
    if (!m_square.isNull()) {
        const double r = k * s * 1.2;
        m_square.openAsPolygon()->setPoints(
            {worldAt(x - r, y - r, view), worldAt(x - r, y + r, view), worldAt(x + r, y + r, view),
             worldAt(x + r, y - r, view)});
    }
    const double c = k * s * 1.1;
    setLine(m_crossLines[0], worldAt(x - c, y - c, view), worldAt(x + c, y + c, view));
    setLine(m_crossLines[1], worldAt(x + c, y - c, view), worldAt(x - c, y + c, view));
    const double t = k * s * 1.2;
    const KvGePoint3d a = worldAt(x - t, y - t, view), b = worldAt(x, y + t, view),
                      cc = worldAt(x + t, y - t, view);
    setLine(m_triangleLines[0], a, b);
    setLine(m_triangleLines[1], b, cc);
    setLine(m_triangleLines[2], cc, a);
}

// Only the first point counts. The position is stored before shape runs, because shape reads it.
void KvLmUISnapPoint::update(const KvGePoint3d* first, const KvGePoint3d*) {
    if (m_view.isNull() || !first)
        return;
    m_position = *first;
    // The marker has moved although the view may not have, so the recorded view state must not
    // suppress the next refresh.
    forgetLastRefresh();
    if (!m_circle.isNull())
        m_circle.openAsCircle()->setCenter(m_position);
    shape(m_view);
}

// Keeps the marker's size on screen when the view changes. The null test comes first so that a
// null id never reaches the comparison.
void KvLmUISnapPoint::refreshForView(const KvLmGsViewId& view) {
    if (view.isNull() || sameAsLastRefresh(view))
        return;
    shape(view);
    if (m_circle.isNull())
        return;
    const KvLmViewCamera camera = view.openObject(0)->getCamera();
    const int t = int(pixelRatio() * (m_options ? m_options->snapSize : 3));
    KvLmCircleDataPtr circle = m_circle.openAsCircle();
    // The normal runs from the target to the camera, so the circle faces the viewer and does not
    // shrink to an ellipse.
    circle->setNormal(camera.m_position - camera.m_target);
    const KvLmUIScreenToWorld toWorld(view);
    // The radius is the world length of the diagonal from pixel (0, 0) to (t, t). With t = 3 that
    // is about 4.2 pixels, not 3.
    circle->setRadius(toWorld(0, 0).distanceTo(toWorld(t, t)));
}

// Exactly the matching shape is shown, and a kind that matches none hides them all. The entity's
// own visibility is separate and is switched by setVisible.
void KvLmUISnapPoint::setMarkerKind(int kind) {
    m_markerKind = kind;
    showGeometry(m_circle, kind == SnapMarkerKind::Circle);
    showGeometry(m_square, kind == SnapMarkerKind::Square);
    for (const KvLmGeometryDataId& line : m_crossLines)
        showGeometry(line, kind == SnapMarkerKind::Cross);
    for (const KvLmGeometryDataId& line : m_triangleLines)
        showGeometry(line, kind == SnapMarkerKind::Triangle);
}

KvString KvLmUIMeasureText::distanceText(double distance) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, distance, std::chars_format::fixed, 3);
    return KvString::fromUtf8(std::string_view(buf, size_t(r.ptr - buf)));
}

void KvLmUIMeasureText::create(const KvLmModelId& model, const KvLmGsViewId* view,
                               SnapOptions* options) {
    if (model.isNull())
        return;
    KvLmUIBaseMeasureObject::create(model, view, options);
    KvLmModelPtr m = model.openObject(1);
    m_database = m->getDatabaseId();
    KvLmDatabasePtr db = m_database.openObject(1);
    // Labels share one named text style, so it is looked up before it is created. The null test
    // keeps a repeated create on one label from being counted as a second user.
    if (m_textStyle.isNull()) {
        KvLmTextStyleId style = db->findTextStyle(u"$SnapTextStyle");
        if (style.isNull()) {
            style = db->createTextStyle(u"$SnapTextStyle");
            KvLmTextStylePtr ts = style.openObject(1);
            KvLmTextFont font;
            font.m_typeface = u"Arial";
            font.m_pitchAndFamily = 34;
            ts->setFont(font);
            ts->setAlignmentMode(13);
        }
        m_textStyle = style;
        std::lock_guard<std::mutex> lock(g_styleUsersMutex);
        // A serial not yet in the map starts at 0, so the first label brings the count to 1. The
        // destructor takes the same step back.
        ++g_styleUsers[m_textStyle.serial()];
    }
    m_entity = m->appendEntity(KvString::format(u"TextEntity_%d", g_textCount++));
    KvLmEntityPtr e = m_entity.openObject(1);
    if (options)
        e->setColor(rgbOf(options->color));
    e->setAutoRegen(true);
    e->setVisibility(KvLmVisibilityDef(false));
    const KvGePoint3d corners[4];
    m_background = e->appendPolygon(4, corners);
    KvLmGeometryDataPtr bg = m_background.openObject(nullptr);
    bg->setFilled(true);
    bg->setColor(KvLmColorDef(210, 210, 210));
    bg->setTransparency(KvLmTransparencyDef(0.8));
    // The text starts empty with size 1.0. update fills in the string and position, and
    // refreshForView sets the size to suit the view.
    m_geometry = e->appendText(KvGePoint3d(), KvString(), 1.0, m_textStyle, true);
}

KvLmUIMeasureText::~KvLmUIMeasureText() {
    if (m_database.isNull() || m_textStyle.isNull())
        return;
    {
        std::lock_guard<std::mutex> lock(g_styleUsersMutex);
        auto it = g_styleUsers.find(m_textStyle.serial());
        // With two labels, the first destructor lowers the count from 2 to 1 and leaves, and the
        // second reaches 0, drops the entry and goes on to remove the style.
        if (it != g_styleUsers.end() && --it->second > 0)
            return;
        if (it != g_styleUsers.end())
            g_styleUsers.erase(it);
    }
    // Destructors must not throw: a database already gone has nothing left to remove.
    if (KvLmDatabasePtr db = m_database.openObject(1))
        db->removeTextStyle(m_textStyle);
}

// Sizes the backing rectangle from the text's character count, not its real width: 10 pixels per
// character and 20 in height at ratio 1. For "12.345" it spans 30 pixels to either side of the
// text position.
void KvLmUIMeasureText::placeBackground(const KvLmUIScreenToWorld& view) {
    if (m_background.isNull() || m_geometry.isNull())
        return;
    KvLmTextDataPtr text = m_geometry.openAsText();
    KvGePoint3d d = text->getPosition();
    d.transformBy(view.worldToDevice());
    const double k = pixelRatio();
    const int w = int(k * 5 * text->getString().getLength()), h = int(k * 20);
    m_background.openAsPolygon()->setPoints(
        {worldAt(d.x - w, d.y - h, view), worldAt(d.x - w, d.y, view), worldAt(d.x + w, d.y, view),
         worldAt(d.x + w, d.y - h, view)});
}

// The label sits at the midpoint of the two points. String and position are set before
// placeBackground, which reads both back from the text.
void KvLmUIMeasureText::update(const KvGePoint3d* first, const KvGePoint3d* second) {
    if (m_geometry.isNull() || !first || !second)
        return;
    forgetLastRefresh();
    KvLmTextDataPtr text = m_geometry.openAsText();
    text->setString(distanceText(first->distanceTo(*second)));
    text->setPosition(KvGePoint3d((first->x + second->x) / 2, (first->y + second->y) / 2,
                                  (first->z + second->z) / 2));
    if (!m_view.isNull())
        placeBackground(KvLmUIScreenToWorld(m_view));
}

void KvLmUIMeasureText::refreshForView(const KvLmGsViewId& view) {
    if (view.isNull() || m_geometry.isNull() || sameAsLastRefresh(view))
        return;
    const int t = int(8 * pixelRatio());
    const KvLmUIScreenToWorld toWorld(view);
    // The text size is the world length of an 8 by 8 pixel diagonal at ratio 1, about 11 pixels.
    // It is recomputed per view so that the label neither grows nor shrinks with zooming.
    m_geometry.openAsText()->setSize(toWorld(0, 0).distanceTo(toWorld(t, t)));
    placeBackground(toWorld);
}
