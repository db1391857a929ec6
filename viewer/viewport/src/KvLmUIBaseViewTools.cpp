// KvLmUIBaseView: the tool commands the main window's words reach. The markup tool and the
// cutting-plane rectangles and dragger are not built yet: their commands do nothing. The
// cutting planes themselves are added to and removed from the active view.
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUICollideDragger.h>
#include <ViewerViewport/KvLmUIMeasurementDragger.h>
#include <ViewerViewport/KvLmUISnapOptionsDialog.h>

#include <ViewerShellBase/KvLmUIBaseMainWindow.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <BK_Ge/KvGePlane.h>

bool KvLmUIBaseView::startCollideDragger() {
    if (dynamic_cast<KvLmUICollideDragger*>(m_activeDragger.get()))
        return false;
    resetRotating();
    const KvLmGsViewId active = activeViewId();
    if (!active.isNull() && isWireframeView(active)) {
        KvLmUIPrompts::Message m;
        m.icon = QMessageBox::Warning;
        m.parent = this;
        m.title = tr("Collide: Warning");
        m.text = tr("Collide tool can not work in wireframe mode");
        KvLmUIPrompts::message(m);
        return false;
    }
    auto* collide = new KvLmUICollideDragger(m_deviceId, m_modelId, m_draggersModelId, this);
    KvLmDraggerPtr dragger(collide);
    // Views sit in the window's tabs: the main window is the top-level one.
    auto* mainWindow = qobject_cast<KvLmUIBaseMainWindow*>(window());
    if (QObject* receiver = mainWindow ? mainWindow->collisionResultsReceiver() : nullptr) {
        connect(
            collide, SIGNAL(onDraggerCollideSg(KvLmCollidedResultPtr, KvLmCollidedResultPtr)),
            receiver,
            SLOT(onDraggerCollideSl(const KvLmCollidedResultPtr&, const KvLmCollidedResultPtr&)));
        connect(collide, SIGNAL(clearCollisionResultsSg()), receiver,
                SLOT(onClearCollisionResultsSl()));
    }
    startDragger(dragger, true);
    if (KvLmExtendedView* ev = activeExtendedView())
        ev->setStandardView(-1, true);
    emit updateViewStateSg();
    return true;
}

void KvLmUIBaseView::startMarkupDragger(int) {}

void KvLmUIBaseView::restartMeasurementDragger(bool excludeMode2) {
    if (activeViewId().isNull())
        return;
    if (dynamic_cast<KvLmUIMeasurementDragger*>(m_activeDragger.get())) {
        finishActiveDragger();
        repaintNow();
    }
    auto* measure = new KvLmUIMeasurementDragger(m_deviceId, m_draggersModelId, m_modelId, this);
    KvLmDraggerPtr dragger(measure);
    if (excludeMode2)
        measure->setSnapModeExcluded(2, true);
    startDragger(dragger, false);
}

void KvLmUIBaseView::showSnapOptionsDialog() {
    KvLmUISnapOptionsDialog dialog(this);
    if (KvLmUIPrompts::dialog(dialog) != QDialog::Accepted)
        return;
    if (auto* measure = dynamic_cast<KvLmUIMeasurementDragger*>(m_activeDragger.get()))
        measure->updateSnapOptions();
}

void KvLmUIBaseView::addMeasureObject(KvLmUIBaseMeasureObject* object) {
    m_measureObjects.push_back(object);
}

void KvLmUIBaseView::clearMeasureObjects() {
    m_measureObjects.clear();
}

bool KvLmUIBaseView::addCuttingPlane(const KvGeVector3d& normal, int* result) {
    stopRotation();
    KvLmGsViewPtr view = openActiveView();
    if (!view) {
        if (result)
            *result = 77;
        return false;
    }
    const int32_t planes = view->numCuttingPlanes();
    if (planes >= 5)
        return false;
    if (normal.isZeroLength()) {
        if (result)
            *result = 117;
        return false;
    }
    KvLmExtendedView* extended = activeExtendedView();
    if (!extended)
        return false;
    KvGeExtents3d box;
    if (!extended->getCachedExtents(box)) {
        KvGeExtents3d eye;
        if (view->getEyeExtents(eye) == 0 && eye.isValidExtents()) {
            eye.transformBy(view->worldToEyeMatrix().inverse());
            box = eye;
        }
    }
    view->addCuttingPlane(KvGePlane(box.isValidExtents() ? box.center() : KvGePoint3d(), normal));
    if (planes == 0) {
        const CuttingPlaneFillParams& f = m_cuttingPlaneFillParams;
        view->setSectionFill(f.fillingEnabled(), f.fillingColor());
        view->setSectionFillPattern(f.fillingPatternEnabled(), f.fillingPatternStyle(),
                                    f.fillingPatternColor());
    }
    emit updateStateRemoveCuttingPlanesButtonSg();
    if (KvLmGsDevicePtr d = view->getDevice().openObject(1))
        d->invalidate();
    update();
    return true;
}

bool KvLmUIBaseView::setSectioningEnabled(bool on) {
    stopRotation();
    if (!openActiveView())
        return false;
    m_cuttingPlaneFillParams.setSectioningEnabled(on);
    update();
    return on;
}

void KvLmUIBaseView::removeCuttingPlanes() {
    KvLmGsViewPtr view = openActiveView();
    if (!view)
        return;
    view->removeAllCuttingPlanes();
    emit updateStateRemoveCuttingPlanesButtonSg();
    if (KvLmGsDevicePtr d = view->getDevice().openObject(1))
        d->invalidate();
    update();
}

void KvLmUIBaseView::setCuttingPlaneDraggerActive(bool) {}
