// KvLmUIAxisControl and KvLmUIRotationAxisControl: manipulators in an overlay view.
#include <ViewerViewport/KvLmUIAxisControl.h>

#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <BK_Ge/KvGePoint2d.h>

#include <QStringList>

#include <algorithm>

namespace {

// Draws a manipulator in an overlay view next to a parent view and turns mouse drags on its parts
// into matrices. show() makes or reuses the overlay view and its model, and buildPart() adds one
// entity per name; drag() later tells the parts apart by those names. highlightAt() picks the
// part, beginDrag() fixes the start, drag() hands out the step since its last call, and
// commitTransform() moves the geometry for good. Sizes are pixel counts divided by the parent
// view's pixel density, and updateScale() keeps them constant on screen. The rotation control
// replaces the parts and the drag matrices.
constexpr double kLength = 75.0;
constexpr double kTip = 15.0;

KvString toKv(const QString& s) {
    // Both string classes hold UTF-16, so the text passes over unit by unit with its length.
    return KvString(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
QString toQ(const KvString& s) {
    return QString::fromUtf16(s.c_str(), int(s.length()));
}

// The second geometry item of an entity: the hidden guide of a part.
KvLmGeometryDataId guideOf(const KvLmEntityPtr& e) {
    // Relies on buildPart() appending the visible shape first and the guide second. An entity with
    // fewer than two items gives a null id, which setGuide() receives like any other.
    KvLmGeometryIterator it = e->getGeometriesIterator();
    if (it.done())
        return KvLmGeometryDataId();
    it.step();
    return it.done() ? KvLmGeometryDataId() : it.current();
}

// Without a colour only the visibility changes; that is how highlighting switches a guide that was
// coloured when it was built.
void setGuide(const KvLmGeometryDataId& id, bool visible, const KvLmColorDef* color = nullptr) {
    if (KvLmGeometryDataPtr g = id.openObject()) {
        g->setVisibility(KvLmVisibilityDef(visible));
        if (color)
            g->setColor(*color);
    }
}

} // namespace

KvLmUIAxisControl::KvLmUIAxisControl() = default;

KvLmUIAxisControl::~KvLmUIAxisControl() {
    // Comes first, while the ids still open: it detaches the view and empties the model. What
    // hide() keeps for reuse, the model and the view themselves, is then removed for good.
    hide();
    if (KvLmModelPtr model = m_model.openObject(0)) {
        if (KvLmDatabasePtr db = model->getDatabaseId().openObject(1))
            db->removeModel(m_model);
    }
    if (KvLmGsViewPtr view = m_axisView.openObject(0)) {
        if (KvLmGsDevicePtr device = view->getDevice().openObject(1))
            device->eraseView(m_axisView);
    }
}

bool KvLmUIAxisControl::createAt(const KvGePoint3d& origin) {
    return show(origin, {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
}

// Appends parts without clearing the model, so a control already shown has to go through hide()
// first or its parts would be there twice. Returns false at the first object that does not open or
// part that cannot be built; what was set up before that stays.
bool KvLmUIAxisControl::show(const KvGePoint3d& origin, const QStringList& names) {
    m_origin = origin;
    if (m_parentView.isNull())
        return false;
    KvLmGsViewPtr parent = m_parentView.openObject(1);
    if (!parent)
        return false;
    KvLmGsDevicePtr device = parent->getDevice().openObject(1);
    if (!device)
        return false;
    const QString parentName = toQ(parent->getName());
    KvLmGsViewPtr view = m_axisView.isNull() ? KvLmGsViewPtr() : m_axisView.openObject(1);
    if (view) {
        // hide() took the view off the device but kept it, so it only has to be attached again.
        // Render mode, camera and viewport are set just once, in the branch that creates it.
        device->addView(m_axisView);
        parent->addSiblingView(m_axisView);
    } else {
        // The name follows the parent's: for "View_1" it is "$View_1_AXISCONTROLVIEW".
        m_axisView =
            device->createView(toKv(QStringLiteral("$") + parentName + "_AXISCONTROLVIEW"));
        view = m_axisView.isNull() ? KvLmGsViewPtr() : m_axisView.openObject(1);
        if (!view)
            return false;
        device->addView(m_axisView);
        view->setRenderMode(KvLmRenderMode::kFlatShaded);
        view->setCamera(parent->getCamera());
        KvGePoint2d ll, ur;
        parent->getViewport(ll, ur);
        view->setViewport(ll, ur);
        parent->addSiblingView(m_axisView);
    }
    // The model outlives hide(); a new one is made only when there is none yet or its id no longer
    // opens.
    if (m_model.isNull() || !m_model.openObject(0)) {
        KvLmDatabasePtr db = device->getDatabaseId().openObject(1);
        m_model = db ? db->createModel(toKv(QStringLiteral("$") + parentName + "_AXISCONTROLMODEL"))
                     : KvLmModelId();
        KvLmModelPtr model = m_model.isNull() ? KvLmModelPtr() : m_model.openObject(1);
        if (!model)
            return false;
        model->setSectionable(false);
    }
    view->addModel(m_model);
    m_created = true;
    // A control shown again starts from its own geometry: no drag and no scale left over.
    m_transform = KvGeMatrix3d::kIdentity;
    m_scale = 1.0;
    applyTransform();
    for (const QString& name : names)
        if (!buildPart(name))
            return false;
    return true;
}

double KvLmUIAxisControl::currentPixelsPerUnit() const {
    KvLmGsViewPtr parent = m_parentView.isNull() ? KvLmGsViewPtr() : m_parentView.openObject(0);
    return parent ? parent->pixelsPerUnit(m_origin) : 0.0;
}

// Adds the arrow of one axis, named after it. Any name but X, Y and Z fails, and show() fails with
// it.
bool KvLmUIAxisControl::buildPart(const QString& name) {
    KvLmModelPtr model = m_model.isNull() ? KvLmModelPtr() : m_model.openObject(1);
    if (!model || m_parentView.isNull() || !m_parentView.openObject(0))
        return false;
    KvGeVector3d axis;
    KvLmColorDef color;
    if (name == QLatin1String("X"))
        axis = KvGeVector3d::kXAxis, color = KvLmColorDef(234, 47, 47);
    else if (name == QLatin1String("Y"))
        axis = KvGeVector3d::kYAxis, color = KvLmColorDef(40, 240, 50);
    else if (name == QLatin1String("Z"))
        axis = KvGeVector3d::kZAxis, color = KvLmColorDef(35, 72, 245);
    else
        return false;
    // The density is 0 when the parent view does not open, and the lengths below are divided by
    // it; the floor keeps them finite.
    const double p = std::max(1e-10, currentPixelsPerUnit());
    // The density the geometry is built for. updateScale() compares the current one with it.
    m_pixelDensity = p;
    KvLmEntityPtr e = model->appendEntity(toKv(name)).openObject(1);
    if (!e)
        return false;
    e->setColor(color);
    // With p = 2 pixels per unit the shaft is 75 / 2 = 37.5 units long and the head 15 / 2 = 7.5,
    // which is 75 and 15 pixels on screen.
    const KvGePoint3d end = m_origin + axis * (kLength / p);
    const KvGePoint3d tip = end + axis * (kTip / p);
    // The arrow is a shell of revolution: shaft, the step out to the head, the cone.
    const KvGePoint3d pts[4] = {m_origin, end, end, tip};
    // Each radius belongs to the point of the same index. `end` stands twice in pts with radii of
    // 1 and 6 pixels, which forms the flat step; the final 0 closes the cone to a point.
    const double radii[4] = {1.0 / p, 1.0 / p, 6.0 / p, 0.0};
    e->appendShellOfRevolution(4, pts, 4, radii, 3, 50);
    setGuide(e->appendInfiniteLine(m_origin, end, 1), false, &color);
    return true;
}

// Searches the model in order and returns the first match, or a null id when there is none.
KvLmEntityId KvLmUIAxisControl::partNamed(const QString& name) const {
    KvLmModelPtr model = m_model.isNull() ? KvLmModelPtr() : m_model.openObject(0);
    if (!model)
        return KvLmEntityId();
    for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step()) {
        KvLmEntityPtr e = it.current().openObject(0);
        if (e && toQ(e->getName()) == name)
            return it.current();
    }
    return KvLmEntityId();
}

void KvLmUIAxisControl::applyTransform() {
    // The scaling acts first and the drag second. m_origin stays at its place from before the drag
    // until commitTransform(), so scaling after the move would be about the wrong point.
    if (KvLmModelPtr model = m_model.isNull() ? KvLmModelPtr() : m_model.openObject(1))
        model->setModelingMatrix(m_transform * KvGeMatrix3d::scaling(m_scale, m_origin));
}

void KvLmUIAxisControl::updateScale() {
    if (m_parentView.isNull() || !m_parentView.openObject(0) || m_model.isNull() ||
        !m_model.openObject(0))
        return;
    // Built at 2 pixels per unit and now seen at 4, the scale is 2 / 4 = 0.5: the shaft of 37.5
    // units becomes 18.75, again 75 pixels.
    m_scale = m_pixelDensity / std::max(1e-10, currentPixelsPerUnit());
    applyTransform();
}

KvGePoint3d KvLmUIAxisControl::toParentWorld(int x, int y) const {
    if (m_parentView.isNull() || !m_parentView.openObject(0))
        return KvGePoint3d();
    return screenToWorld(x, y, m_parentView);
}

KvGePoint3d KvLmUIAxisControl::beginDrag(int x, int y) {
    // Every drag is measured from its own start, so a motion that is to stay has to be committed
    // before the next drag begins.
    m_transform = KvGeMatrix3d::kIdentity;
    m_dragStart = toParentWorld(x, y);
    return m_dragStart;
}

bool KvLmUIAxisControl::highlightAt(int x, int y) {
    if (m_axisView.isNull())
        return false;
    KvLmGsViewPtr view = m_axisView.openObject(0);
    if (!view)
        return false;
    KvLmSelectionOptions options;
    options.setMode(KvLmSelectionOptions::kPoint);
    const KvGePoint2d point(x, y);
    KvLmSelectionSetPtr set = view->select(1, &point, options, m_model);
    // Moves the mark from the old part to the part under the cursor, calling setHighlighted()
    // through the lambda. The device is invalidated only when this returns true, so most hover
    // moves need no redraw.
    if (!moveHoverMark(m_highlighted, set.get(),
                       [this](const KvLmEntityId& e, bool on) { setHighlighted(e, on); }))
        return false;
    if (KvLmGsDevicePtr d = view->getDevice().openObject(1))
        d->invalidate();
    return true;
}

void KvLmUIAxisControl::setHighlighted(const KvLmEntityId& entity, bool on) {
    if (entity.isNull())
        return;
    KvLmEntityPtr e = entity.openObject(1);
    if (!e)
        return;
    const KvLmGeometryDataId guide = guideOf(e);
    if (on) {
        // One saved colour serves the whole control. The marked part has to be unmarked before
        // another is marked, or its own colour would be overwritten here and lost.
        m_savedColor = e->getColor();
        e->setColor(highlightColor());
    } else {
        e->setColor(m_savedColor);
    }
    setGuide(guide, on);
}

void KvLmUIAxisControl::clearHighlight() {
    setHighlighted(m_highlighted, false);
    m_highlighted = KvLmEntityId();
}

void KvLmUIAxisControl::takeStep(const KvGeMatrix3d& next, KvGeMatrix3d& step) {
    // The step leads from the last position to the new one: with a translation of 3 along X
    // applied and 5 wanted, it is a translation of 2. Since `next` counts from the start of the
    // drag, rounding does not add up in m_transform.
    step = next * m_transform.inverse();
    m_transform = next;
    applyTransform();
}

bool KvLmUIAxisControl::drag(int x, int y, KvGeMatrix3d& step) {
    if (m_highlighted.isNull())
        return false;
    const KvGeVector3d d = toParentWorld(x, y) - m_dragStart;
    KvLmEntityPtr e = m_highlighted.openObject(0);
    // If the entity does not open, the name is empty and the move stays zero, so the control
    // returns to where the drag began.
    const QString name = e ? toQ(e->getName()) : QString();
    // Only the part of the offset along the grabbed axis counts: (3, 5, 1) on the Y arrow gives
    // (0, 5, 0).
    KvGeVector3d move;
    if (name == QLatin1String("X"))
        move.x = d.x;
    else if (name == QLatin1String("Y"))
        move.y = d.y;
    else if (name == QLatin1String("Z"))
        move.z = d.z;
    takeStep(KvGeMatrix3d::translation(move), step);
    return true;
}

void KvLmUIAxisControl::commitTransform() {
    // The origin and the entities take on the drag matrix, which is then reset. The picture does
    // not jump, because scaling about the moved origin equals scaling about the old one followed
    // by the move.
    m_origin.transformBy(m_transform);
    if (KvLmModelPtr model = m_model.isNull() ? KvLmModelPtr() : m_model.openObject(1)) {
        for (KvLmEntityIterator it = model->getEntitiesIterator(); !it.done(); it.step()) {
            if (it.current().getType() != KvLmEntityId::kEntity)
                continue;
            if (KvLmEntityPtr e = it.current().openObject(1))
                e->transformBy(m_transform);
        }
    }
    // The start point is gone after a commit, so the next drag needs beginDrag(); otherwise its
    // offset would count from the world origin.
    m_dragStart = KvGePoint3d();
    m_transform = KvGeMatrix3d::kIdentity;
    applyTransform();
}

void KvLmUIAxisControl::hide() {
    // Cleared before the checks, so the control counts as not created even when there is nothing
    // to take down.
    m_created = false;
    if (m_axisView.isNull() || m_model.isNull() || m_parentView.isNull())
        return;
    KvLmGsViewPtr parent = m_parentView.openObject(0);
    if (parent) {
        if (KvLmGsDevicePtr device = parent->getDevice().openObject(1))
            device->removeView(m_axisView);
    }
    if (KvLmModelPtr model = m_model.openObject(1))
        model->removeAllEntities();
    // The mark is dropped without restoring a colour, since the entity it named has just been
    // removed with the others.
    m_highlighted = KvLmEntityId();
}

// ---- rotation control ----------------------------------------------------------------------

bool KvLmUIRotationAxisControl::createRotationAt(const KvGePoint3d& origin,
                                                 const KvGeVector3d& axisU,
                                                 const KvGeVector3d& axisV) {
    // The axes have to be in place before show(), as buildPart() shapes the arms and guides from
    // them.
    m_axisU = axisU;
    m_axisV = axisV;
    return show(origin, {QStringLiteral("Origin"), QStringLiteral("U"), QStringLiteral("V")});
}

bool KvLmUIRotationAxisControl::buildPart(const QString& name) {
    KvLmModelPtr model = m_model.isNull() ? KvLmModelPtr() : m_model.openObject(1);
    if (!model || m_parentView.isNull() || !m_parentView.openObject(0))
        return false;
    KvLmColorDef color;
    if (name == QLatin1String("Origin"))
        color = KvLmColorDef(234, 47, 47);
    else if (name == QLatin1String("U"))
        color = KvLmColorDef(40, 240, 50);
    else if (name == QLatin1String("V"))
        color = KvLmColorDef(35, 72, 245);
    else
        return false;
    const double p = std::max(1e-10, currentPixelsPerUnit());
    m_pixelDensity = p;
    // The ring radius in world units, which dragMatrix() uses to turn a distance into an angle.
    m_ringRadius = kLength / p;
    KvLmEntityPtr e = model->appendEntity(toKv(name)).openObject(1);
    if (!e)
        return false;
    e->setColor(color);
    KvLmGeometryDataId guide;
    if (name == QLatin1String("Origin")) {
        e->appendSphere(m_origin, 10.0 / p, KvGeVector3d::kYAxis, KvGeVector3d::kXAxis, 20);
        // The guide runs along U x V, the direction in which dragging the origin part moves the
        // control.
        guide = e->appendInfiniteLine(m_origin, m_origin + m_axisU.crossProduct(m_axisV), 1);
    } else {
        const KvGeVector3d along = name == QLatin1String("U") ? m_axisU : m_axisV;
        // Dragging the U arm turns the control about V, so its guide circle has V as normal; the V
        // arm has U.
        const KvGeVector3d normal = name == QLatin1String("U") ? m_axisV : m_axisU;
        const KvGePoint3d pts[2] = {m_origin, m_origin + along * (kLength / p)};
        const double radius = 1.0 / p;
        e->appendCylinder(2, pts, 1, &radius, 3, 50);
        guide = e->appendCircle(m_origin, kLength / p, normal);
    }
    setGuide(guide, false, &color);
    return true;
}

void KvLmUIRotationAxisControl::updateScale() {
    KvLmUIAxisControl::updateScale();
    // Has to follow the base call, which refreshes m_scale. At a built density of 2 and a scale of
    // 0.5 the radius is 75 / 2 * 0.5 = 18.75.
    m_ringRadius = kLength / m_pixelDensity * m_scale;
}

bool KvLmUIRotationAxisControl::dragMatrix(const QString& part, const KvGeVector3d& w,
                                           const KvGeVector3d& eye, KvGeMatrix3d& out) const {
    const KvGeVector3d n = m_axisU.crossProduct(m_axisV).normal();
    const KvGeVector3d e = eye.normal();
    // Removes the part of the offset that points along the line of sight, leaving the movement
    // seen on screen. The sign of `eye` does not matter, as it enters twice.
    const KvGeVector3d q = w - e * w.dotProduct(e);
    // Without a ring radius 1.0 is used, to keep the divisions below finite.
    const double radius = m_ringRadius > 0.0 ? m_ringRadius : 1.0;
    // The origin part slides along the normal n only. For the arms the angle is arc over radius: a
    // movement of 20 along n at radius 40 turns by 0.5 radians. The U arm takes the minus sign
    // because a positive turn about V carries U away from n, while a positive turn about U carries
    // V towards it.
    if (part == QLatin1String("Origin"))
        out = KvGeMatrix3d::translation(n * n.dotProduct(w));
    else if (part == QLatin1String("U"))
        out = KvGeMatrix3d::rotation(-q.dotProduct(n) / radius, m_axisV, m_origin);
    else if (part == QLatin1String("V"))
        out = KvGeMatrix3d::rotation(q.dotProduct(n) / radius, m_axisU, m_origin);
    else
        return false;
    return true;
}

bool KvLmUIRotationAxisControl::drag(int x, int y, KvGeMatrix3d& step) {
    if (m_highlighted.isNull())
        return false;
    const KvGeVector3d w = toParentWorld(x, y) - m_dragStart;
    KvLmEntityPtr e = m_highlighted.openObject(0);
    KvLmGsViewPtr view = m_axisView.isNull() ? KvLmGsViewPtr() : m_axisView.openObject(0);
    // Stands in as line of sight when the overlay view does not open.
    KvGeVector3d eye = KvGeVector3d::kZAxis;
    if (view) {
        const KvLmViewCamera c = view->getCamera();
        eye = c.m_position - c.m_target;
    }
    KvGeMatrix3d next;
    // On failure neither m_transform nor `step` is touched, so the control stays where the last
    // move left it.
    if (!e || !dragMatrix(toQ(e->getName()), w, eye, next))
        return false;
    takeStep(next, step);
    return true;
}

void KvLmUIRotationAxisControl::transformAxes() {
    // Needs the matrix of the finished drag, so this has to run before commitTransform(), which
    // resets it to identity.
    m_axisU.transformBy(m_transform);
    m_axisV.transformBy(m_transform);
}
