// KvLmUIBaseView: the collide, measurement and snap commands the main window's words reach.
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUICollideDragger.h>
#include <ViewerViewport/KvLmUIMeasurementDragger.h>
#include <ViewerViewport/KvLmUISnapOptionsDialog.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerShellBase/KvLmUIBaseMainWindow.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_OrreryTools/KvLmExtendedView.h>

#include <QLabel>

#include <algorithm>
#include <cmath>

// Starts the collide and measurement tools, opens the snap options dialog and keeps the label in
// which a running tool shows its prompt. A starter builds a dragger and hands it to startDragger;
// afterwards m_activeDragger, tested by cast or by address, tells which tool is running. The
// collide starter refuses a second collide tool and a wireframe view, and connects the result
// signals before the tool starts, so that none is missed.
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
    // The smart pointer holds the tool for startDragger; the raw pointer stays in use for the
    // connections and for adoptPreselection.
    KvLmDraggerPtr dragger(collide);
    // Views sit in the window's tabs: the main window is the top-level one.
    auto* mainWindow = qobject_cast<KvLmUIBaseMainWindow*>(window());
    if (QObject* receiver = mainWindow ? mainWindow->collisionResultsReceiver() : nullptr) {
        // These connections are matched by text at run time, so a renamed signal or slot still
        // compiles and fails only when this runs. Qt normalises const references, which lets the
        // by-value signal fit the slot.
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
    // Select, then act: what was selected before the tool started is moved at once.
    if (collide == m_activeDragger.get() && collide->adoptPreselection())
        update();
    emit updateViewStateSg();
    return true;
}

void KvLmUIBaseView::setToolPrompt(const QString& text) {
    // An empty text hides the label and keeps it for the next prompt, so toolPrompt() has to test
    // for hidden as well as for null.
    if (text.isEmpty()) {
        if (m_toolPrompt)
            m_toolPrompt->hide();
        return;
    }
    if (!m_toolPrompt) {
        m_toolPrompt = new QLabel(this);
        m_toolPrompt->setObjectName(QStringLiteral("ToolPrompt"));
        // A window of its own: the device draws the view's window and leaves its children.
        m_toolPrompt->setAttribute(Qt::WA_NativeWindow);
        // Mouse events pass through the label to the view, so the prompt does not block picking
        // beneath it.
        m_toolPrompt->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_toolPrompt->setStyleSheet(
            QStringLiteral("QLabel { background-color: rgb(255, 255, 225); color: rgb(45, 50, 82); "
                           "border: 1px solid rgb(134, 132, 130); padding: 3px 6px; }"));
    }
    m_toolPrompt->setText(text);
    // Placed after the text is set, because the size and the wrapping depend on it.
    placeToolPrompt();
    m_toolPrompt->show();
    m_toolPrompt->raise();
}

void KvLmUIBaseView::placeToolPrompt() {
    if (!m_toolPrompt)
        return;
    // Under the frame-rate line in the upper left corner, and clear of the view cube in the
    // upper right one (its centre kViewCubeMargin device pixels in from both edges).
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    // The renderer's constants are in device pixels and the label moves in logical ones: 15 device
    // pixels at a ratio of 2 give ceil(7.5) + 2 = 10.
    const int left = int(std::ceil(KvLmGsRenderer::kFrameRateLeft / ratio)) + 2;
    const int top = int(std::ceil(KvLmGsRenderer::kFrameRateBand / ratio)) + 4;
    const int cube = int(std::ceil(2 * KvLmGsRenderer::kViewCubeMargin / ratio)) + 8;
    // The prompt keeps at least 120 logical pixels in a narrow view: a width of 200 with left 10
    // and cube 98 leaves 92, so 120 is used.
    const int room = std::max(120, width() - left - cube);
    // Wrapping is switched off first so that adjustSize measures the text on one line; a label
    // wrapped by an earlier call would otherwise stay wrapped.
    m_toolPrompt->setWordWrap(false);
    m_toolPrompt->adjustSize();
    if (m_toolPrompt->width() > room) {
        m_toolPrompt->setWordWrap(true);
        m_toolPrompt->resize(room, m_toolPrompt->heightForWidth(room));
    }
    m_toolPrompt->move(left, top);
}

// isHidden() is used because a label that was shown counts as not hidden even while its view is in
// a background tab, so the text is still reported there.
QString KvLmUIBaseView::toolPrompt() const {
    return m_toolPrompt && !m_toolPrompt->isHidden() ? m_toolPrompt->text() : QString();
}

void KvLmUIBaseView::restartMeasurementDragger(bool excludeMode2) {
    if (activeViewId().isNull())
        return;
    // A running measurement tool is finished and its traces repainted before the new one is built;
    // another tool is left to startDragger.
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
    // Only a running measurement tool has to be told about accepted options; with another tool
    // active nothing more happens here.
    if (auto* measure = dynamic_cast<KvLmUIMeasurementDragger*>(m_activeDragger.get()))
        measure->updateSnapOptions();
}

void KvLmUIBaseView::addMeasureObject(KvLmUIBaseMeasureObject* object) {
    m_measureObjects.push_back(object);
}

void KvLmUIBaseView::clearMeasureObjects() {
    m_measureObjects.clear();
}
