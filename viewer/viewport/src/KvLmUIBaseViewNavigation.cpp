// KvLmUIBaseView: navigation actions, the rotation settings and
// the ground shadow.
#include <ViewerViewport/KvLmUIBaseView.h>

#include <ViewerViewport/KvLmUIFreeOrbitDragger.h>
#include <ViewerViewport/KvLmUIOrbitDragger.h>
#include <ViewerViewport/KvLmUIPanDragger.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>
#include <ViewerViewport/KvLmUIZoomWindowDragger.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmModel.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

using namespace KvLmDraggerResult;

// Drives the camera of the active view and lets the user set the rotation axis and toggle the
// ground shadow. A numeric action code either starts a dragger, which then takes over the mouse
// work, or moves the camera at once through the extended view and plays the resulting animation.
// The fits share one cached extents box, which also supplies m_zoomCenter. Continuous rotation is
// tracked by m_rotating and takes its axis and speed from the stored settings that the dialog
// writes. The shadow code checks the device, the view and its style before it changes the shadow,
// and warns when a new mode or style would hide it.
void KvLmUIBaseView::runNavigationAction(unsigned type) {
    switch (type) {
    case 0:
        startNavigationDragger(KvLmDraggerPtr(new KvLmUIPanDragger(m_deviceId, m_draggersModelId)),
                               false);
        break;
    case 1:
    case 2: {
        // Orbiting clears the markups: what that would drop is asked about first.
        if (!mayClearMarkups()) {
            // A refusal leaves before the markups, the dragger or the view state are touched. Only
            // this signal tells listeners that the camera stays where it was.
            emit cameraChangeRefusedSg();
            return;
        }
        KvLmDraggerPtr orbit =
            type == 1 ? KvLmDraggerPtr(
                            new KvLmUIOrbitDragger(m_deviceId, m_modelId, m_draggersModelId, this))
                      : KvLmDraggerPtr(new KvLmUIFreeOrbitDragger(m_deviceId, m_draggersModelId));
        clearMarkups();
        startNavigationDragger(orbit, false);
        break;
    }
    case 3:
    case 4: {
        resetRotating();
        KvLmExtendedView* ev = activeExtendedView();
        // Without an active view the action ends here, so neither the standard view mark nor the
        // view state signal below is reached.
        if (!ev)
            return;
        if (type == 3)
            ev->zoomIn();
        else
            ev->zoomOut();
        refreshGrid();
        playAnimationOrNotify(ev, 1);
        update();
        break;
    }
    case 5:
        resetRotating();
        startNavigationDragger(
            KvLmDraggerPtr(new KvLmUIZoomWindowDragger(m_deviceId, m_draggersModelId, this)),
            false);
        break;
    case 6:
        zoomExtents();
        break;
    case 7:
        // The same action code switches rotation on and off, and m_rotating decides which. The
        // view is checked before the start because startOrStopRotation() uses it without a check
        // of its own.
        if (m_rotating) {
            finishFixedFrameRate();
            resetRotating();
        } else if (!activeExtendedView()) {
            return;
        } else {
            startOrStopRotation();
        }
        break;
    case 8:
        finishFixedFrameRate();
        resetRotating();
        runRotationSettingsDialog();
        break;
    default:
        break;
    }
    // Reached by the cases that break, not by those that return early. After a zoom or a dragger
    // start the camera can no longer be assumed to match a standard view.
    markNoStandardView();
    emit updateViewStateSg();
}

// Starts rotation from the stored settings; stopping is done by the caller. An active extended
// view must exist, as the pointer is used unchecked. m_rotating is set last, so a start that the
// view refuses leaves the flag as it was and the next action 7 tries to start again.
void KvLmUIBaseView::startOrStopRotation() {
    KvLmExtendedView* ev = activeExtendedView();
    const RotationSettings r = readRotationSettings();
    if (!ev->startRotation(KvGeVector3d(r.x, r.y, r.z), r.speed, r.centerOfExtentsAsTarget))
        return;
    startAnimation(ev->getAnimation());
    update();
    m_rotating = true;
}

// Fills box with the view's cached extents, or computes and caches them on a miss. Returns false,
// with nothing newly cached, when the scene yields no valid extents; callers then keep their old
// zoom centre.
bool KvLmUIBaseView::ensureCachedExtents(KvLmExtendedView* view, KvGeExtents3d& box) {
    if (view->getCachedExtents(box))
        return true;
    // Called for what it leaves behind, not for its result: the validity flag and m_extents are
    // read straight after it.
    extentsCenter();
    if (!m_extentsCenterValid)
        return false;
    box = m_extents;
    view->setViewExtentsForCaching(box);
    return true;
}

void KvLmUIBaseView::zoomExtents() {
    stopRotation();
    KvLmExtendedView* ev = activeExtendedView();
    if (!ev)
        return;
    // The extents are cached first, so the fit leaves the service models (grid, tools) out.
    KvGeExtents3d box;
    // m_zoomCenter changes only when extents were found, so an empty scene keeps the previous
    // centre.
    if (ensureCachedExtents(ev, box))
        m_zoomCenter = box.center();
    ev->zoomToExtents();
    refreshGrid();
    playAnimationOrNotify(ev, 1);
    update();
}

// Hands the view null extents before the ordinary fit, so that the box is taken afresh from the
// scene and not from an earlier cached one. Use it when the scene's size may have changed.
void KvLmUIBaseView::zoomToSceneExtents() {
    if (KvLmExtendedView* ev = activeExtendedView())
        ev->setViewExtentsForCaching(nullptr);
    zoomExtents();
}

// Fits the given box, but m_zoomCenter still comes from the cached extents of the scene and not
// from the middle of that box. Zooming to a small detail therefore does not move the stored centre
// to the detail.
void KvLmUIBaseView::zoomExtents(const KvGePoint3d& minPoint, const KvGePoint3d& maxPoint) {
    stopRotation();
    KvLmExtendedView* ev = activeExtendedView();
    if (!ev)
        return;
    ev->zoomToBox(minPoint, maxPoint);
    KvGeExtents3d box;
    if (ensureCachedExtents(ev, box))
        m_zoomCenter = box.center();
    refreshGrid();
    playAnimationOrNotify(ev, 1);
    update();
}

void KvLmUIBaseView::setStandardView(int index, bool animate) {
    if (!activeExtendedView())
        return;
    // The markups are cleared after the move: what that would drop is asked about before it.
    if (!mayClearMarkups()) {
        emit cameraChangeRefusedSg();
        return;
    }
    // Fetched again after the markup question instead of being kept from the first check, since
    // the active view may differ once the user has answered.
    KvLmExtendedView* ev = activeExtendedView();
    if (!ev)
        return;
    resetRotating();
    KvGeExtents3d box;
    // Called for its caching effect; the box and the result are not needed here, and the move goes
    // ahead even when there are no extents.
    ensureCachedExtents(ev, box);
    ev->setStandardView(index, animate);
    if (animate)
        playAnimationOrNotify(ev, 4);
    clearMarkups();
    update();
}

// ---- rotation settings ------------------------------------------------------------------------

void KvLmUIBaseView::runRotationSettingsDialog() {
    const RotationSettings stored = readRotationSettings();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("RotationSettingsDialog"));
    dialog.setWindowTitle(QStringLiteral("Rotation settings"));
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* labels = new QVBoxLayout;
    for (const char* text : {"X:", "Y:", "Z:", "Speed:"})
        labels->addWidget(new QLabel(QString::fromLatin1(text), &dialog));
    auto* fields = new QVBoxLayout;
    // The validator limits what can be typed, yet a half-typed entry such as a lone minus sign can
    // stay in a field. The final decision is therefore made by readBack when OK is pressed.
    auto* validator = new QDoubleValidator(&dialog);
    QLineEdit* edits[3];
    const double values[3] = {stored.x, stored.y, stored.z};
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        edits[i] = new QLineEdit(QStringLiteral("%1").arg(values[i]), &dialog);
        edits[i]->setObjectName(QString::fromLatin1(names[i]));
        edits[i]->setValidator(validator);
        fields->addWidget(edits[i]);
    }
    auto* speed = new QSlider(Qt::Horizontal, &dialog);
    speed->setObjectName(QStringLiteral("speed"));
    speed->setRange(1, 10);
    speed->setSingleStep(1);
    speed->setPageStep(1);
    speed->setTickInterval(1);
    speed->setTickPosition(QSlider::TicksAbove);
    // The slider holds whole steps from 1 to 10, so a stored 2.7 is shown as 2, and a stored 0 is
    // raised to 1.
    speed->setValue(int(stored.speed));
    fields->addWidget(speed);
    auto* row = new QHBoxLayout;
    row->addLayout(labels);
    row->addLayout(fields);
    auto* centre = new QCheckBox(QStringLiteral("Center of extents as target"), &dialog);
    centre->setChecked(stored.centerOfExtentsAsTarget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CommonParamsOkBtn"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(centre);
    layout->addWidget(buttons);

    // The axis as typed; false (and a message) when it cannot be turned about.
    auto readBack = [&](RotationSettings& out) {
        bool ok[3] = {false, false, false};
        out.x = edits[0]->text().toDouble(&ok[0]);
        out.y = edits[1]->text().toDouble(&ok[1]);
        out.z = edits[2]->text().toDouble(&ok[2]);
        out.speed = speed->value();
        out.centerOfExtentsAsTarget = centre->isChecked();
        return ok[0] && ok[1] && ok[2] && isUsableRotationAxis(out.x, out.y, out.z);
    };
    // OK closes the dialog only when the axis is usable; otherwise the message is shown and the
    // typed values stay for correction. The lambda refers to locals of this function, which holds
    // because the dialog is run and finished within it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        RotationSettings r;
        if (readBack(r)) {
            dialog.accept();
            return;
        }
        showViewWarning(&dialog, QStringLiteral("Rotation settings"),
                        QStringLiteral("The rotation axis needs finite coordinates that are not "
                                       "all 0."));
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (KvLmUIPrompts::dialog(dialog) != QDialog::Accepted)
        return;
    RotationSettings r;
    // The fields are read once more, as the accepted handler kept its values to itself. The
    // widgets still exist here because the dialog lives until the function ends.
    if (readBack(r))
        writeRotationSettings(r);
}

// ---- ground shadow ----------------------------------------------------------------------------

QString KvLmUIBaseView::renderModeName(int mode) {
    static const char* const kNames[] = {"'2D Wireframe'",
                                         "'Wireframe'",
                                         "'HiddenLine'",
                                         "'FlatShaded'",
                                         "'GouraudShaded'",
                                         "'FlatShadedWithWireframe'",
                                         "'GouraudShadedWithWireframe'"};
    // Modes outside 0 to 6 give an empty string; toggleGroundShadow() passes -1 when the view
    // cannot be opened.
    return mode >= 0 && mode <= 6 ? QString::fromLatin1(kNames[mode]) : QString();
}

bool KvLmUIBaseView::useVisualStyles() const {
    KvLmGsDevicePtr device = m_deviceId.openObject(0);
    return device && device->getOptionBool(KvLmDeviceOption::kUseVisualStyles);
}

namespace {
QString styleName(const KvLmVisualStyleId& id) {
    KvLmVisualStylePtr style = id.isNull() ? KvLmVisualStylePtr() : id.openObject(0);
    return style ? toQString(style->getName()) : QString();
}

// The boolean style option that lets a shown ground shadow be drawn.
constexpr int32_t kStyleShadowOption = 24;
} // namespace

// Removes a shown shadow or adds one to the active view, and returns whether it is shown
// afterwards. Both the device kind and the view must allow it; each refusal of that sort is
// explained in a message, while a missing device or view just returns false.
bool KvLmUIBaseView::toggleGroundShadow() {
    resetRotating();
    KvLmGsDevicePtr device = m_deviceId.openObject(1);
    if (!device)
        return false;
    if (device->getDeviceKind() != KvLmGsDeviceKind::kOpenGLES2) {
        showViewWarning(
            this, QStringLiteral("Ground Shadow: wrong device"),
            QStringLiteral("Ground shadow feture is present only in OpenGL ES2 device"));
        return false;
    }
    const KvLmGsViewId active = activeViewId();
    if (active.isNull())
        return false;
    KvLmGroundShadow* shadow = getGroundShadow(active);
    KvLmGsViewPtr view = active.openObject(1);
    // A null id stands for both a view that did not open and a view without a style, so the code
    // below needs one test for the two.
    const KvLmVisualStyleId styleId = view ? view->getVisualStyle() : KvLmVisualStyleId();
    if (KvLmVisualStylePtr style =
            styleId.isNull() ? KvLmVisualStylePtr() : styleId.openObject(1)) {
        // The option is set to the state the shadow is about to have: 0 when a shown one will be
        // removed, 1 when one will be added. It has to happen before the check below, which then
        // sees the view with its style already adjusted.
        if (style->getOption(0) == 2.0)
            style->setOption(kStyleShadowOption, shadow->isShown() ? 0.0 : 1.0, 1);
    }
    if (shadow->isShown()) {
        shadow->remove();
    } else if (!KvLmGroundShadow::isViewAllowGroundShadow(active)) {
        // A view without a style is described by its render mode.
        const QString what =
            useVisualStyles() && !styleId.isNull()
                ? QStringLiteral("'%1'").arg(styleName(styleId)) + QStringLiteral(" visual style.")
                : renderModeName(view ? view->getRenderMode() : -1) + QStringLiteral(" mode.");
        showViewWarning(this, QStringLiteral("Ground Shadow: wrong view mode"),
                        QStringLiteral("Ground shadow can not be added to the view with ") + what);
        return shadow->isShown();
    } else {
        shadow->add(m_modelId, active, 0, 0.25);
    }
    device->invalidate();
    update();
    return shadow->isShown();
}

void KvLmUIBaseView::warnGroundShadowRenderMode(int mode) {
    const KvLmGsViewId active = activeViewId();
    if (m_deviceId.isNull() || active.isNull() || !getGroundShadow(active)->isShown())
        return;
    const QString what = renderModeName(mode) + (useVisualStyles() ? QStringLiteral(" visual style")
                                                                   : QStringLiteral(" mode"));
    // Modes 0 to 2, the two wireframes and hidden line, cannot carry the shadow. The current view
    // must still allow it, so going from mode 3 to 1 warns, but going from 3 to 4 does not.
    if (KvLmGroundShadow::isViewAllowGroundShadow(active) && mode >= 0 && mode <= 2)
        showViewWarning(this, QStringLiteral("Ground shadow"),
                        QStringLiteral("Ground shadow can not work in the view with newly selected "
                                       "%1. \nGround shadow will disappear.")
                            .arg(what));
}

void KvLmUIBaseView::warnGroundShadowVisualStyle(const KvLmVisualStyleId& styleId) {
    const KvLmGsViewId active = activeViewId();
    if (m_deviceId.isNull() || active.isNull() || styleId.isNull() ||
        !getGroundShadow(active)->isShown())
        return;
    KvLmVisualStylePtr style = styleId.openObject(0);
    if (!style)
        return;
    // Warns only on a change from a view that allows the shadow to a style whose shadow option is
    // off, so it must be called before the new style is applied to the view.
    if (KvLmGroundShadow::isViewAllowGroundShadow(active) &&
        style->getOption(kStyleShadowOption) == 0.0)
        showViewWarning(this, QStringLiteral("Ground shadow"),
                        QStringLiteral("Ground shadow can not work in the view with newly selected "
                                       "'%1' visual style. \nGround shadow will disappear.")
                            .arg(toQString(style->getName())));
}
