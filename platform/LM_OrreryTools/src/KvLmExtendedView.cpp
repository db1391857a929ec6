// KvLmExtendedView: navigation of one scene view.
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <LM_Orrery/KvLmGsRenderer.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Computes camera changes for one view and carries them out at once or as an animation. Box zooms
// and standard views build their camera with fitted, window zooms with applyZoom, and both end in
// apply, which loads a transition or sets the camera. The single zoom steps, setCamera and roll
// reset the animation and act on the view directly. Extents come from the cache while it is set,
// else from the view's models. m_standard holds the standard view last set; applyZoom, setCamera,
// roll and the rotations clear it.
struct Axes {
    KvGeVector3d x, y, z; // z towards the viewer
};

// Builds right-handed unit axes and has a way out for degenerate cameras. A position equal to the
// target looks along world z. An up vector along the viewing direction is replaced by world y, and
// if that is parallel too, x becomes world x.
Axes axesOf(const KvLmViewCamera& c) {
    Axes a;
    a.z = c.m_position - c.m_target;
    if (a.z.isZeroLength())
        a.z = KvGeVector3d(0, 0, 1);
    a.z.normalize();
    a.x = c.m_up.crossProduct(a.z);
    if (a.x.isZeroLength()) {
        a.x = KvGeVector3d(0, 1, 0).crossProduct(a.z);
        if (a.x.isZeroLength())
            a.x = KvGeVector3d(1, 0, 0);
    }
    a.x.normalize();
    a.y = a.z.crossProduct(a.x);
    return a;
}

// The camera that shows the box from the camera's direction, filling `fit` of the view.
KvLmViewCamera fitted(const KvLmViewCamera& cam, const KvGeExtents3d& box, double fit) {
    Axes a = axesOf(cam);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300, minZ = 1e300, maxZ = -1e300;
    // Bits 0, 1 and 2 of i choose the maximum in x, y and z, so i = 5 is the corner with max x,
    // min y, max z. The box is measured along the camera's axes, since its own sides need not be
    // parallel to the screen.
    for (int i = 0; i < 8; ++i) {
        KvGePoint3d p((i & 1) ? box.maxPoint().x : box.minPoint().x,
                      (i & 2) ? box.maxPoint().y : box.minPoint().y,
                      (i & 4) ? box.maxPoint().z : box.minPoint().z);
        KvGeVector3d d = p - KvGePoint3d::kOrigin;
        double ex = d.dotProduct(a.x), ey = d.dotProduct(a.y), ez = d.dotProduct(a.z);
        minX = std::min(minX, ex), maxX = std::max(maxX, ex);
        minY = std::min(minY, ey), maxY = std::max(maxY, ey);
        minZ = std::min(minZ, ez), maxZ = std::max(maxZ, ez);
    }
    KvLmViewCamera c = cam;
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2, cz = (minZ + maxZ) / 2;
    c.m_target = KvGePoint3d::kOrigin + a.x * cx + a.y * cy + a.z * cz;
    // The floor of 1e-9 keeps a flat or point-like box from giving a field of zero size. With a
    // fit of 0.9, a box 9 units wide gets a field 10 wide.
    double w = std::max(maxX - minX, 1e-9) / fit, h = std::max(maxY - minY, 1e-9) / fit;
    double depth = std::max(maxZ - minZ, std::max(w, h));
    double dist = (c.m_position - cam.m_target).length();
    if (cam.m_projection == 1) {
        // Keep the angle of view: the field at the target grows with the distance.
        double ratio = cam.m_fieldHeight > 0 && dist > 0 ? dist / cam.m_fieldHeight : 1.0;
        // The height needed is the larger of h and the height that goes with w at the old field's
        // proportions. With an old field of 4 x 3 at distance 6, w = 8 and h = 3 need a height of
        // max(3, 6) = 6; the ratio 6 / 3 = 2 then gives distance 12 and a field of 8 x 6.
        double need = std::max(h, w * (cam.m_fieldHeight / std::max(cam.m_fieldWidth, 1e-12)));
        dist = need * ratio;
        c.m_fieldHeight = need;
        c.m_fieldWidth = need * cam.m_fieldWidth / std::max(cam.m_fieldHeight, 1e-12);
    } else {
        // Without perspective the distance does not affect the size shown. It only grows, if
        // needed, to the depth of the box, which puts the eye outside it, as the target is the
        // box's centre.
        dist = std::max(dist, depth);
        c.m_fieldWidth = w;
        c.m_fieldHeight = h;
    }
    c.m_position = c.m_target + a.z * std::max(dist, 1e-6);
    // The up vector is made perpendicular to the viewing direction, whatever slant it had before.
    c.m_up = a.y;
    return c;
}

} // namespace

// Unusable arguments are replaced, not refused: a NaN or infinite zoomScale becomes 1.2, a NaN or
// infinite fitFactor 0.9, while a finite fitFactor such as 3 is clamped to 1.
KvLmExtendedView::KvLmExtendedView(const KvLmGsViewId& view, bool animationEnabled,
                                   double zoomScale, double fitFactor)
    : m_view(view)
    , m_animationEnabled(animationEnabled)
    , m_zoomScale(zoomScale > 1.0 && std::isfinite(zoomScale) ? zoomScale : 1.2)
    , m_fitFactor(std::isfinite(fitFactor) ? std::clamp(fitFactor, 0.1, 1.0) : 0.9) {}

// The decorations belong to the renderer's state of the view, so they are switched off here when
// this object had switched one on.
KvLmExtendedView::~KvLmExtendedView() {
    if (m_wcs || m_cube)
        KvLmGsRenderer::setViewDecorations(m_view, false, false);
}

// There are three cases: valid extents are stored, a null pointer takes a snapshot of what the
// models span now, and invalid extents clear the cache. A snapshot does not follow later changes
// of the models; it must be taken again or cleared.
void KvLmExtendedView::setViewExtentsForCaching(const KvGeExtents3d* extents) {
    if (extents && extents->isValidExtents()) {
        m_cache = *extents;
        m_hasCache = true;
        return;
    }
    if (!extents) {
        // None given: cache what the view's models span now.
        KvLmGsViewPtr v = m_view.openObject();
        KvGeExtents3d e;
        m_hasCache = !v.isNull() && v->getModelsExtents(e) == 0 && e.isValidExtents();
        if (m_hasCache)
            m_cache = e;
        return;
    }
    m_hasCache = false;
}

bool KvLmExtendedView::getCachedExtents(KvGeExtents3d& extents) const {
    if (!m_hasCache)
        return false;
    extents = m_cache;
    return true;
}

bool KvLmExtendedView::getExtents(KvGeExtents3d& extents) const {
    if (getCachedExtents(extents))
        return true;
    KvLmGsViewPtr v = m_view.openObject();
    return !v.isNull() && v->getModelsExtents(extents) == 0 && extents.isValidExtents();
}

// The renderer call sets both decorations together, so the flag of the view cube is passed along;
// otherwise showing the axes would change the cube.
void KvLmExtendedView::showWcs(bool on) {
    m_wcs = on;
    KvLmGsRenderer::setViewDecorations(m_view, m_wcs, m_cube);
}

void KvLmExtendedView::showViewCube(bool on) {
    m_cube = on;
    KvLmGsRenderer::setViewDecorations(m_view, m_wcs, m_cube);
}

int32_t KvLmExtendedView::viewCubeHoverTest(int x, int y) const {
    if (!m_cube)
        return -1;
    // Faces are numbered as the first six standard views.
    return KvLmGsRenderer::viewCubeFaceAt(m_view, x, y);
}

int32_t KvLmExtendedView::viewCubeClickTest(int x, int y) {
    int32_t face = viewCubeHoverTest(x, y);
    if (face < 0)
        return -1;
    setStandardView(face, true);
    return face;
}

// An unusable scale leaves the present one in force, unlike in the constructor, which falls back
// to 1.2.
void KvLmExtendedView::setZoomScale(double scale) {
    if (scale > 1.0 && std::isfinite(scale))
        m_zoomScale = scale;
}

// When animated, the view does not change here: the camera moves only as the caller steps the
// animation. The transition starts from the camera the view has now, so a new one begun halfway
// through another does not jump.
void KvLmExtendedView::apply(const KvLmViewCamera& camera, bool animate) {
    KvLmGsViewPtr v = m_view.openObject(1);
    if (v.isNull())
        return;
    if (animate && m_animationEnabled) {
        m_animation.setTransition(m_view, v->getCamera(), camera, animationSteps());
        m_animation.start();
        return;
    }
    // This must come before setCamera: reset writes the end camera of a running transition into
    // the view and would overwrite the new one.
    m_animation.reset();
    v->setCamera(camera);
}

void KvLmExtendedView::zoomIn() {
    KvLmGsViewPtr v = m_view.openObject(1);
    if (!v.isNull()) {
        // Completes a running transition first, so the step zooms from its end camera and no later
        // frame undoes it.
        m_animation.reset();
        v->zoom(m_zoomScale);
    }
}

void KvLmExtendedView::zoomOut() {
    KvLmGsViewPtr v = m_view.openObject(1);
    if (!v.isNull()) {
        m_animation.reset();
        v->zoom(1.0 / m_zoomScale);
    }
}

bool KvLmExtendedView::zoomToExtents() {
    KvGeExtents3d e;
    return getExtents(e) && zoomToBox(e.minPoint(), e.maxPoint());
}

// The standard view stays recorded, because fitted keeps the viewing direction and changes only
// target, distance and field.
bool KvLmExtendedView::zoomToBox(const KvGePoint3d& minPoint, const KvGePoint3d& maxPoint) {
    KvLmGsViewPtr v = m_view.openObject();
    KvGeExtents3d box;
    box.comparingSet(minPoint, maxPoint);
    if (v.isNull() || !box.isValidExtents())
        return false;
    apply(fitted(v->getCamera(), box, m_fitFactor), true);
    return true;
}

bool KvLmExtendedView::zoomToWindow(int x0, int y0, int x1, int y1) {
    KvLmGsViewPtr v = m_view.openObject();
    if (v.isNull())
        return false;
    // The differences are taken in 64 bits, so that far apart int coordinates cannot overflow.
    if (std::abs(int64_t(x1) - x0) < kMinZoomWindow ||
        std::abs(int64_t(y1) - y0) < kMinZoomWindow) {
        // Two clicks on (nearly) one pixel: one step in, the window's centre staying put.
        KvGePoint3d centre;
        if (!KvLmGsRenderer::deviceToWorld(m_view, (double(x0) + x1) / 2, (double(y0) + y1) / 2,
                                           centre))
            return false;
        const KvLmViewCamera c = v->getCamera();
        const double s = 1.0 / m_zoomScale;
        // Moving the target by the part 1 - s of its way to the centre keeps the centre in place
        // on the screen. With a zoom scale of 1.2, s is 0.833: a centre 6 units from the target in
        // a field of 10 ends up 5 units away in a field of 8.33, again 0.6 of the field.
        applyZoom(c, (centre - c.m_target) * (1.0 - s), s);
        return true;
    }
    KvGePoint3d a, b;
    if (!KvLmGsRenderer::deviceToWorld(m_view, x0, y0, a) ||
        !KvLmGsRenderer::deviceToWorld(m_view, x1, y1, b))
        return false;
    KvLmViewCamera c = v->getCamera();
    Axes ax = axesOf(c);
    KvGeVector3d d = b - a;
    double w = std::fabs(d.dotProduct(ax.x)), h = std::fabs(d.dotProduct(ax.y));
    const KvGeVector3d shift = (a + d * 0.5) - c.m_target;
    // Against the field the view shows (the camera's widened to the viewport's shape), so the
    // window fills the view in its tighter direction.
    double shownW = c.m_fieldWidth, shownH = c.m_fieldHeight;
    const KvLmGsRect r = v->getDeviceRect();
    KvGePoint3d lo, hi;
    // Two opposite corners of the viewport are mapped to world points to measure the field really
    // shown. If either cannot be mapped, the camera's own field is used.
    if (KvLmGsRenderer::deviceToWorld(m_view, std::min(r.m_left, r.m_right),
                                      std::max(r.m_top, r.m_bottom), lo) &&
        KvLmGsRenderer::deviceToWorld(m_view, std::max(r.m_left, r.m_right),
                                      std::min(r.m_top, r.m_bottom), hi)) {
        shownW = std::fabs((hi - lo).dotProduct(ax.x));
        shownH = std::fabs((hi - lo).dotProduct(ax.y));
    }
    // The larger ratio wins so that the whole window stays visible. A window of 200 x 50 pixels in
    // a view of 800 x 400 gives 0.25 and 0.125, so the field shrinks to a quarter.
    applyZoom(c, shift, std::max(w / std::max(shownW, 1e-12), h / std::max(shownH, 1e-12)));
    return true;
}

void KvLmExtendedView::applyZoom(KvLmViewCamera c, const KvGeVector3d& shift, double scale) {
    c.m_target += shift;
    c.m_position += shift;
    // In perspective the distance shrinks along with the field, which keeps the angle of view.
    if (c.m_projection == 1)
        c.m_position = c.m_target + (c.m_position - c.m_target) * scale;
    c.m_fieldWidth *= scale;
    c.m_fieldHeight *= scale;
    apply(c, true);
    m_standard = KvLmStandardView::kNone;
}

// The rows of kDirs point from the target to the eye and are in the order of KvLmStandardView; the
// two must change together. The isometric rows are not unit vectors, hence the normalize below.
bool KvLmExtendedView::setStandardView(int32_t index, bool animate) {
    static const double kDirs[10][3] = {{0, 0, 1}, {0, 0, -1},  {-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                        {0, 1, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    KvLmGsViewPtr v = m_view.openObject();
    if (v.isNull() || index < KvLmStandardView::kNone || index > 9)
        return false;
    if (index == KvLmStandardView::kNone) {
        m_standard = KvLmStandardView::kNone;
        return true;
    }
    KvLmViewCamera c = v->getCamera();
    KvGeVector3d toEye(kDirs[index][0], kDirs[index][1], kDirs[index][2]);
    toEye.normalize();
    // Top and bottom look along z, so z cannot be their up direction and y takes its place.
    KvGeVector3d up = (index == 0 || index == 1) ? KvGeVector3d(0, 1, 0) : KvGeVector3d(0, 0, 1);
    double dist = std::max((c.m_position - c.m_target).length(), 1e-6);
    KvLmViewCamera n = c;
    n.m_position = c.m_target + toEye * dist;
    n.m_up = up;
    KvGeExtents3d e;
    // Without extents the view only turns about its present target, keeping distance and field.
    if (getExtents(e))
        n = fitted(n, e, m_fitFactor);
    apply(n, animate);
    m_standard = index;
    return true;
}

void KvLmExtendedView::setCamera(const KvGePoint3d& position, const KvGePoint3d& target,
                                 const KvGeVector3d& up, double fieldWidth, double fieldHeight,
                                 bool perspective) {
    KvLmGsViewPtr v = m_view.openObject(1);
    if (v.isNull())
        return;
    // Ends any animation first, or its next frame would replace the camera set here.
    m_animation.reset();
    v->setView(position, target, up, fieldWidth, fieldHeight, perspective ? 1 : 0);
    m_standard = KvLmStandardView::kNone;
}

void KvLmExtendedView::roll(double angle, const KvGePoint3d& pivot) {
    KvLmGsViewPtr v = m_view.openObject(1);
    if (v.isNull() || !std::isfinite(angle))
        return;
    // The camera is read before the reset, so a roll during a transition starts from the frame on
    // show and not from the transition's end.
    KvLmViewCamera c = v->getCamera();
    KvGeVector3d axis = c.m_position - c.m_target;
    // With position and target in one point there is no axis to turn about, and the view and its
    // animation are left alone.
    if (axis.isZeroLength())
        return;
    KvGeMatrix3d r = KvGeMatrix3d::rotation(angle, axis, pivot);
    c.m_position.transformBy(r);
    c.m_target.transformBy(r);
    c.m_up.transformBy(r);
    m_animation.reset();
    v->setCamera(c);
    m_standard = KvLmStandardView::kNone;
}

// Here speed is the angle per frame itself, not clamped, and a negative one turns the other way.
// The overload with a vector axis takes the tool's speed 1-10 instead, so the two are not
// interchangeable.
bool KvLmExtendedView::startRotation(int32_t axis, double speed, bool centreOfExtents) {
    KvLmGsViewPtr v = m_view.openObject();
    if (v.isNull() || axis < 0 || axis > 2 || !std::isfinite(speed))
        return false;
    KvGePoint3d centre = v->getCamera().m_target;
    KvGeExtents3d e;
    if (centreOfExtents && getExtents(e))
        centre = e.center();
    KvGeVector3d ax(axis == 0 ? 1 : 0, axis == 1 ? 1 : 0, axis == 2 ? 1 : 0);
    // Replaces a running transition without finishing it; the rotation goes on from the camera the
    // view has at that moment.
    m_animation.setRotation(m_view, ax, centre, speed);
    m_standard = KvLmStandardView::kNone;
    return m_animation.start();
}

// Speed 5 gives 2.5 degrees, about 0.0436 radians, or 144 frames a turn. Speeds below 1 count as
// 1, so 0 and negative values still turn, by half a degree.
double KvLmExtendedView::rotationAnglePerFrame(double speed) {
    return std::clamp(speed, 1.0, 10.0) * 0.5 * std::numbers::pi / 180.0;
}

bool KvLmExtendedView::startRotation(const KvGeVector3d& axis, double speed, bool centreOfExtents) {
    KvLmGsViewPtr v = m_view.openObject();
    const double length = axis.length();
    // The length is infinite or NaN when a component is, so this one test covers all three
    // components.
    if (v.isNull() || !std::isfinite(length) || length == 0.0 || !std::isfinite(speed))
        return false;
    KvGePoint3d centre = v->getCamera().m_target;
    KvGeExtents3d e;
    if (centreOfExtents && getExtents(e))
        centre = e.center();
    // Dividing by the length first keeps setRotation from taking a very short axis for zero and
    // turning about z instead.
    m_animation.setRotation(m_view, axis / length, centre, rotationAnglePerFrame(speed));
    m_standard = KvLmStandardView::kNone;
    return m_animation.start();
}

// False means that nothing was changed: the view is gone, the mode is outside 0-6, or the mode is
// set already and no visual style hides it.
bool KvLmExtendedView::setRenderMode(int32_t mode) {
    KvLmGsViewPtr v = m_view.openObject(1);
    // A render mode replaces a visual style, also when the mode itself stays.
    if (v.isNull() || mode < 0 || mode > 6 ||
        (v->getRenderMode() == mode && v->getVisualStyle().isNull()))
        return false;
    v->setVisualStyle(KvLmVisualStyleId());
    v->setRenderMode(mode);
    return true;
}

void KvLmExtendedView::setVisualStyle(const KvLmVisualStyleId& style) {
    KvLmGsViewPtr v = m_view.openObject(1);
    if (!v.isNull())
        v->setVisualStyle(style);
}
