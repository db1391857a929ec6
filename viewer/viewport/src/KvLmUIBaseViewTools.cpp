// KvLmUIBaseView: the collide, measurement and snap commands the main window's words reach.
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUICollideDragger.h>
#include <ViewerViewport/KvLmUIMeasurementDragger.h>
#include <ViewerViewport/KvLmUISnapOptionsDialog.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerShellBase/KvLmUIBaseMainWindow.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

bool KvLmUIBaseView::startCollideDragger() {
    if (dynamic_cast<KvLmUICollideDragger*>(m_activeDragger.get()))
        return false;
    resetRotating();
    const KvLmGsViewId active = activeViewId();
    if (!active.isNull() && isWireframeView(active)) {
        showViewWarning(this, tr("Collide: Warning"),
                        tr("Collide tool can not work in wireframe mode"));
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
