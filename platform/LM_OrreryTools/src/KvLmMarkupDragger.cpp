// Markup draggers: rectangles, circles, freehand handles, clouds and texts.
#include <LM_OrreryTools/KvLmMarkupDragger.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmUserData.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

using namespace KvLmDraggerResult;

KvLmMarkupDragger::KvLmMarkupDragger(const KvLmGsDeviceId& device, const KvLmModelId& markupsModel,
                                     const KvLmRegAppId& regApp, const KvLmColorDef& color,
                                     uint8_t weight)
    : KvLmDragger(device, markupsModel)
    , m_markupsModel(markupsModel)
    , m_regApp(regApp)
    , m_color(color)
    , m_weight(weight) {}

KvLmMarkupDragger::~KvLmMarkupDragger() = default;

DraggerResult KvLmMarkupDragger::start(KvLmDraggerPtr previous, KvLmExtendedView* view) {
    DraggerResult r = KvLmDragger::start(std::move(previous), view);
    KvLmGsViewPtr v = getActiveLmViewPtr();
    if (!v.isNull())
        showMarkupsOver(v->getId(), m_markupsModel);
    return r;
}

KvLmGsViewId KvLmMarkupDragger::showMarkupsOver(const KvLmGsViewId& view,
                                                const KvLmModelId& markupsModel) {
    KvLmGsViewPtr v = view.isNull() ? KvLmGsViewPtr() : view.openObject(1);
    if (v.isNull() || markupsModel.isNull())
        return KvLmGsViewId();
    // Markups lie on the eye plane through the target: in the view itself whatever stands in
    // front of that plane would cover them.
    if (v->hasModel(markupsModel))
        v->removeModel(markupsModel);
    for (KvLmGsViewIterator it = v->getSiblingViews(); !it.done(); it.step()) {
        KvLmGsViewPtr s = it.current().openObject(0);
        if (!s.isNull() && s->hasModel(markupsModel))
            return it.current();
    }
    const KvLmGsViewId overlay = v->addSiblingView(KvString(overlayName()));
    KvLmGsViewPtr s = overlay.isNull() ? KvLmGsViewPtr() : overlay.openObject(1);
    if (s.isNull())
        return KvLmGsViewId();
    s->addModel(markupsModel);
    return overlay;
}

KvLmDraggerPtr KvLmMarkupDragger::finish(DraggerResult& result) {
    endOnFinish();
    KvLmDraggerPtr p = KvLmDragger::finish(result);
    result |= kRedraw;
    return p;
}

DraggerResult KvLmMarkupDragger::processEscape() {
    discard();
    return reset() | kRedraw;
}

KvLmEntityId KvLmMarkupDragger::targetEntity(const KvLmModelId& markupsModel,
                                             const KvLmColorDef& color, uint8_t weight) {
    KvLmModelPtr m = markupsModel.isNull() ? KvLmModelPtr() : markupsModel.openObject(1);
    if (m.isNull())
        return KvLmEntityId();
    KvLmEntityId temp;
    for (KvLmEntityIterator it = m->getEntitiesIterator(); !it.done(); it.step()) {
        KvLmEntityPtr e = it.current().openObject(0);
        if (e.isNull())
            continue;
        if (e->getName() == KvString(entityName())) {
            if (temp.isNull())
                temp = it.current();
        } else if (e->getVisibility().getType() != KvLmVisibilityDef::kInvisible) {
            return it.current();
        }
    }
    if (!temp.isNull())
        return temp;
    temp = m->appendEntity(KvString(entityName()));
    if (KvLmEntityPtr e = temp.openObject(1); !e.isNull()) {
        e->setColor(color);
        e->setLineWeight(KvLmLineWeightDef(weight));
        e->setSectionable(false);
    }
    return temp;
}

KvLmEntityPtr KvLmMarkupDragger::stroke() {
    if (!m_stroke.isNull()) {
        if (KvLmEntityPtr s = m_stroke.openAsSubEntity(1); !s.isNull())
            return s;
        m_stroke = KvLmGeometryDataId();
    }
    m_entity = targetEntity(m_markupsModel, m_color, m_weight);
    KvLmEntityPtr e = m_entity.isNull() ? KvLmEntityPtr() : m_entity.openObject(1);
    if (e.isNull())
        return KvLmEntityPtr();
    m_stroke = e->appendSubEntity(KvString());
    KvLmEntityPtr s = m_stroke.isNull() ? KvLmEntityPtr() : m_stroke.openAsSubEntity(1);
    if (!s.isNull()) {
        s->setColor(m_color);
        s->setLineWeight(KvLmLineWeightDef(m_weight));
    }
    return s;
}

void KvLmMarkupDragger::mark(const KvLmGeometryDataId& g) {
    KvLmGeometryDataPtr geo = g.openObject(nullptr);
    if (geo.isNull() || m_regApp.isNull())
        return;
    const uint8_t unsaved = 0;
    geo->appendUserData(KvLmByteUserData(&unsaved, 1), m_regApp);
}

void KvLmMarkupDragger::discard() {
    if (!m_stroke.isNull()) {
        if (KvLmEntityPtr e = m_entity.openObject(1); !e.isNull())
            e->removeGeometry(m_stroke);
    }
    m_stroke = KvLmGeometryDataId();
    m_current = KvLmGeometryDataId();
    m_state = 0;
}

void KvLmMarkupDragger::commit() {
    if (!m_current.isNull())
        m_done.push_back(m_current);
    m_stroke = KvLmGeometryDataId();
    m_current = KvLmGeometryDataId();
    m_state = 0;
}

void KvLmMarkupDragger::showPolyline(const std::vector<KvGePoint3d>& points, bool closed) {
    KvLmEntityPtr s = stroke();
    if (s.isNull())
        return;
    if (!m_current.isNull())
        s->removeGeometry(m_current);
    m_current = KvLmGeometryDataId();
    if (points.empty())
        return;
    std::vector<KvGePoint3d> pts = points;
    if (closed && pts.size() > 2)
        pts.push_back(pts.front());
    m_current = s->appendPolyline(int32_t(pts.size()), pts.data());
    mark(m_current);
}

void KvLmMarkupDragger::showText(const KvGePoint3d& position, const KvString& text, double height) {
    KvLmEntityPtr s = stroke();
    if (s.isNull())
        return;
    if (!m_current.isNull())
        s->removeGeometry(m_current);
    m_current = s->appendText(position, text.isEmpty() ? KvString(u"|") : text, height,
                              KvLmTextStyleId(), true);
    mark(m_current);
}

double KvLmMarkupDragger::unitsPerPixel() const {
    KvGePoint3d a = at(0, 0), b = at(100, 0);
    double d = (b - a).length() / 100.0;
    return d > 0 && std::isfinite(d) ? d : 1.0;
}

// Two clicks: rectangle and circle.
void KvLmTwoClickMarkupDragger::update(int x, int y) {
    m_x = x, m_y = y;
    const std::vector<KvGePoint3d> points = outline(m_x0, m_y0, x, y);
    if (!points.empty())
        showPolyline(points, true);
}
DraggerResult KvLmTwoClickMarkupDragger::end(int x, int y) {
    m_pressed = false;
    if (isShape(m_x0, m_y0, x, y)) {
        update(x, y);
        commit();
    } else {
        discard();
    }
    return reset() | kRedraw | kFinish;
}
DraggerResult KvLmTwoClickMarkupDragger::nextpoint(int x, int y) {
    // The second click ends the outline where the pointer last was.
    if (strokeOpen())
        return end(m_x, m_y);
    m_x0 = x, m_y0 = y;
    update(x, y);
    m_state = strokeOpen() ? 1 : 0;
    m_freeMove = 1;
    m_pressed = strokeOpen();
    return kRedraw;
}
DraggerResult KvLmTwoClickMarkupDragger::processMouseRelease(int x, int y) {
    if (!m_pressed || !strokeOpen())
        return kNothing;
    m_pressed = false;
    // Released at the press it was a click: the outline follows the pointer to the next one.
    if (std::max(std::abs(x - m_x0), std::abs(y - m_y0)) < kMinShapePixels)
        return kNothing;
    return end(x, y);
}
DraggerResult KvLmTwoClickMarkupDragger::processMouseMove(int x, int y) {
    if (!strokeOpen())
        return kNothing;
    update(x, y);
    return kRedraw;
}

std::vector<KvGePoint3d> KvLmRectangleMarkupDragger::outline(int x0, int y0, int x, int y) const {
    return {at(x0, y0), at(x, y0), at(x, y), at(x0, y)};
}

bool KvLmRectangleMarkupDragger::isShape(int x0, int y0, int x, int y) const {
    return std::abs(x - x0) >= kMinShapePixels && std::abs(y - y0) >= kMinShapePixels;
}

bool KvLmCircleMarkupDragger::isShape(int x0, int y0, int x, int y) const {
    return std::hypot(double(x - x0), double(y - y0)) >= kMinShapePixels;
}

std::vector<KvGePoint3d> KvLmCircleMarkupDragger::outline(int x0, int y0, int x, int y) const {
    KvGePoint3d c = at(x0, y0);
    double r = (at(x, y) - c).length();
    KvGePoint3d px = at(x0 + 1, y0), py = at(x0, y0 - 1);
    KvGeVector3d u = px - c, v = py - c;
    if (u.isZeroLength() || v.isZeroLength())
        return {};
    u.normalize();
    v.normalize();
    std::vector<KvGePoint3d> pts;
    for (int i = 0; i < 72; ++i) {
        double a = 2 * std::numbers::pi * i / 72;
        pts.push_back(c + u * (r * std::cos(a)) + v * (r * std::sin(a)));
    }
    return pts;
}

// Freehand.
DraggerResult KvLmHandleMarkupDragger::nextpoint(int x, int y) {
    m_x0 = x, m_y0 = y;
    m_reach = 0;
    m_points = {at(x, y)};
    showPolyline(m_points, false);
    m_state = strokeOpen() ? 1 : 0;
    return kRedraw;
}
bool KvLmHandleMarkupDragger::extend(int x, int y) {
    if (m_state != 1 || !strokeOpen())
        return false;
    m_reach = std::max({m_reach, std::abs(x - m_x0), std::abs(y - m_y0)});
    m_points.push_back(at(x, y));
    showPolyline(m_points, false);
    return true;
}
DraggerResult KvLmHandleMarkupDragger::processMouseMove(int x, int y) {
    return extend(x, y) ? kRedraw : kNothing;
}
DraggerResult KvLmHandleMarkupDragger::processMouseRelease(int x, int y) {
    if (!extend(x, y))
        return kNothing;
    if (m_reach >= kMinShapePixels)
        commit();
    else
        discard();
    m_points.clear();
    return reset() | kRedraw;
}

// Cloud.
std::vector<KvGePoint3d> KvLmCloudMarkupDragger::cloud(const std::vector<KvGePoint3d>& corners,
                                                       bool closed) const {
    std::vector<KvGePoint3d> out;
    if (corners.size() < 2)
        return corners;
    const double arc = unitsPerPixel() * 16; // one scallop every 16 pixels
    const size_t n = closed ? corners.size() : corners.size() - 1;
    KvGePoint3d p0 = at(0, 0), px = at(1, 0), py = at(0, 1);
    KvGeVector3d normal = (px - p0).crossProduct(py - p0);
    normal.normalize();
    for (size_t i = 0; i < n; ++i) {
        const KvGePoint3d& a = corners[i];
        const KvGePoint3d& b = corners[(i + 1) % corners.size()];
        KvGeVector3d d = b - a;
        double len = d.length();
        int k = std::max(1, int(std::ceil(len / arc)));
        KvGeVector3d side = normal.crossProduct(d);
        if (!side.isZeroLength())
            side.normalize();
        for (int j = 0; j < k; ++j) {
            KvGePoint3d s = a + d * (double(j) / k);
            double seg = len / k;
            for (int t = 0; t < 8; ++t) {
                double f = t / 8.0;
                out.push_back(s + d * (f / k) +
                              side * (std::sin(f * std::numbers::pi) * seg * 0.35));
            }
        }
    }
    out.push_back(closed ? corners.front() : corners.back());
    return out;
}
void KvLmCloudMarkupDragger::close() {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    for (size_t i = 0; i < m_pixels.size(); ++i) {
        const auto [x, y] = m_pixels[i];
        if (i == 0 || x < x0)
            x0 = x;
        if (i == 0 || x > x1)
            x1 = x;
        if (i == 0 || y < y0)
            y0 = y;
        if (i == 0 || y > y1)
            y1 = y;
    }
    if (m_corners.size() >= 2 && std::max(x1 - x0, y1 - y0) >= kMinShapePixels) {
        showPolyline(cloud(m_corners, true), false);
        commit();
    } else {
        discard();
    }
    m_corners.clear();
    m_pixels.clear();
}
void KvLmCloudMarkupDragger::endOnFinish() {
    if (strokeOpen())
        close();
    else
        discard();
}
DraggerResult KvLmCloudMarkupDragger::nextpoint(int x, int y) {
    m_pressX = x, m_pressY = y;
    // A click on the first corner closes the cloud on its start point.
    if (m_corners.size() >= 3 && std::abs(x - m_pixels.front().first) <= kClosePixels &&
        std::abs(y - m_pixels.front().second) <= kClosePixels) {
        close();
        return reset() | kRedraw | kFinish;
    }
    m_pixels.emplace_back(x, y);
    m_corners.push_back(at(x, y));
    showPolyline(cloud(m_corners, false), false);
    m_state = strokeOpen() ? 1 : 0;
    m_freeMove = 1;
    return kRedraw;
}
DraggerResult KvLmCloudMarkupDragger::processMouseMove(int x, int y) {
    if (m_corners.empty())
        return kNothing;
    std::vector<KvGePoint3d> c = m_corners;
    c.push_back(at(x, y));
    showPolyline(cloud(c, false), false);
    return kRedraw;
}
DraggerResult KvLmCloudMarkupDragger::processMouseRelease(int x, int y) {
    // Corners are collected without holding a button; a drag adds the corner it ends at. The
    // stroke stays under way.
    DraggerResult r = kNothing;
    if (strokeOpen() && !m_corners.empty() &&
        std::max(std::abs(x - m_pressX), std::abs(y - m_pressY)) >= kMinShapePixels) {
        m_pixels.emplace_back(x, y);
        m_corners.push_back(at(x, y));
        showPolyline(cloud(m_corners, false), false);
        r = kRedraw;
    }
    m_pressX = x, m_pressY = y;
    m_state = strokeOpen() ? 1 : 0;
    m_freeMove = 1;
    return r;
}
DraggerResult KvLmCloudMarkupDragger::processEnter() {
    close();
    return reset() | kRedraw | kFinish;
}
DraggerResult KvLmCloudMarkupDragger::processBackspace() {
    if (m_corners.empty())
        return kNothing;
    m_corners.pop_back();
    m_pixels.pop_back();
    if (m_corners.empty())
        discard();
    else
        showPolyline(cloud(m_corners, false), false);
    m_state = strokeOpen() ? 1 : 0;
    return kRedraw;
}

// Text.
void KvLmTextMarkupDragger::update() {
    showText(m_position, m_text, unitsPerPixel() * 18);
}
DraggerResult KvLmTextMarkupDragger::nextpoint(int x, int y) {
    m_position = at(x, y);
    m_placed = true;
    update();
    m_state = strokeOpen() ? 1 : 0;
    return kRedraw;
}
DraggerResult KvLmTextMarkupDragger::processTextInput(const KvString& text) {
    if (!m_placed)
        return kNothing;
    m_text += text;
    update();
    return kRedraw;
}
DraggerResult KvLmTextMarkupDragger::processBackspace() {
    if (!m_placed || m_text.isEmpty())
        return kNothing;
    m_text = KvString(m_text.c_str(), m_text.length() - 1);
    update();
    return kRedraw;
}
void KvLmTextMarkupDragger::endOnFinish() {
    if (m_placed && !m_text.isEmpty()) {
        update();
        commit();
    } else {
        discard();
    }
    m_placed = false;
    m_text = KvString();
}
DraggerResult KvLmTextMarkupDragger::processEnter() {
    endOnFinish();
    return reset() | kRedraw | kFinish;
}
