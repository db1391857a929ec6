// KvLmUIBaseView: input, painting, animations, timers and dragger hosting.
#include <ViewerViewport/KvLmUIBaseView.h>
#include <ViewerViewport/KvLmUICollideDragger.h>
#include <ViewerViewport/KvLmUICuttingPlaneDragger.h>
#include <ViewerViewport/KvLmUIMeasureObjects.h>

#include <ViewerViewport/KvLmUIOrbitDragger.h>
#include <ViewerViewport/KvLmUIPanDragger.h>
#include <ViewerViewport/KvLmUISelectDragger.h>
#include <ViewerViewport/KvLmUIViewHelpers.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

using namespace KvLmDraggerResult;

namespace {
// The frame of the active view that a press must hit.
bool viewportHolds(const KvLmGsViewPtr& view, const QPoint& p) {
    const KvLmGsRect r = view->getDeviceRect();
    return p.x() >= std::min(r.m_left, r.m_right) && p.x() <= std::max(r.m_left, r.m_right) &&
           p.y() >= std::min(r.m_top, r.m_bottom) && p.y() <= std::max(r.m_top, r.m_bottom);
}

// Border colour of the active view among several: red 80, green 75, blue 171.
const KvLmColorDef kActiveBorderColor(80, 75, 171);

// While a frame is drawn off the GUI thread, the paints that follow wait this long (ms) for
// the rest of their burst.
constexpr int kSlowFrameMs = 50;
} // namespace

QPoint KvLmUIBaseView::devicePoint(const QPoint& logical) const {
    const qreal ratio = devicePixelRatioF();
    if (ratio > 1.0)
        return QPoint(int(logical.x() * ratio), int(logical.y() * ratio));
    return logical;
}

QPointF KvLmUIBaseView::devicePoint(const QPointF& logical) const {
    const qreal ratio = devicePixelRatioF();
    return ratio > 1.0 ? logical * ratio : logical;
}

QPoint KvLmUIBaseView::globalPointOfDevice(int x, int y) const {
    const qreal ratio = devicePixelRatioF();
    return mapToGlobal(ratio > 1.0 ? QPoint(int(x / ratio), int(y / ratio)) : QPoint(x, y));
}

void KvLmUIBaseView::resizeDevice(const QSize& size) {
    KvLmGsDevicePtr device = m_deviceId.openObject(1);
    if (!device || size.isEmpty())
        return;
    device->resize(devicePixelRect(*this, size));
    if (KvLmExtendedView* ev = activeExtendedView())
        ev->viewResized();
    if (m_activeDragger)
        m_activeDragger->notifyAboutViewChange(8);
}

// ---- draggers ---------------------------------------------------------------------------------

void KvLmUIBaseView::applyDraggerResult(DraggerResult result) {
    if ((result & kCursorChanged) && m_activeDragger) {
        if (auto* base = dynamic_cast<KvLmUIBaseDragger*>(m_activeDragger.get()))
            setCursor(base->cursor());
    }
    if (result & kRedraw)
        update();
    if (result & kFinish)
        finishActiveDragger();
}

void KvLmUIBaseView::startDragger(KvLmDraggerPtr dragger, bool finishCurrent) {
    if (!dragger)
        return;
    DraggerResult result = kNothing;
    if (KvLmDraggerPtr current = m_activeDragger) {
        KvLmDraggerPtr handedOn = current;
        if (current->previousDragger()) {
            DraggerResult finished = kNothing;
            KvLmDraggerPtr returnTo = current->finish(finished);
            // Suspended (finishCurrent) the tool resumes when the new one ends; replaced, the new
            // one returns where the tool would have, so chains never grow.
            if (!finishCurrent && returnTo && returnTo.get() != current.get())
                handedOn = returnTo;
            applyDraggerResult(finished & ~kFinish);
        }
        if (auto* base = dynamic_cast<KvLmUIBaseDragger*>(dragger.get()))
            result = base->startWithCursor(handedOn, cursor(), activeExtendedView());
        else
            result = dragger->start(handedOn, activeExtendedView());
    } else {
        result = dragger->start(KvLmDraggerPtr(), activeExtendedView());
    }
    m_activeDragger = dragger;
    applyDraggerResult(result);
}

void KvLmUIBaseView::finishActiveDragger() {
    if (!m_activeDragger || !m_activeDragger->previousDragger() || !m_activeDragger->canFinish())
        return;
    const KvLmDraggerPtr finishing = m_activeDragger;
    DraggerResult r = kNothing;
    KvLmDraggerPtr returned = finishing->finish(r);
    applyDraggerResult(r & ~kFinish);
    if (returned.get() != m_activeDragger.get())
        m_activeDragger = returned;
    setCursor(Qt::ArrowCursor);
    if (m_activeDragger) {
        DraggerResult s;
        if (auto* base = dynamic_cast<KvLmUIBaseDragger*>(m_activeDragger.get()))
            s = base->startWithCursor(KvLmDraggerPtr(), cursor(), activeExtendedView());
        else
            s = m_activeDragger->start(KvLmDraggerPtr(), activeExtendedView());
        applyDraggerResult(s & ~kFinish);
    }
    delete m_paintTimer;
    m_paintTimer = nullptr;
}

void KvLmUIBaseView::drawInvalidateDragger() {
    // A disabled view's scene may be another thread's (a revision refresh).
    if (m_activeDragger && isEnabled())
        m_activeDragger->drawInvalidate();
}

int KvLmUIBaseView::endToolDraggerForViewSwitch() {
    if (dynamic_cast<KvLmUICollideDragger*>(m_activeDragger.get())) {
        m_activeDragger->processEscape();
        finishActiveDragger();
        return 1;
    }
    if (auto* cutting = dynamic_cast<KvLmUICuttingPlaneDragger*>(m_activeDragger.get())) {
        cutting->processEscape();
        cutting->finishRequested = true;
        finishActiveDragger();
        return 2;
    }
    return 0;
}

void KvLmUIBaseView::retargetSelectDragger(const KvLmGsViewId& viewId, bool escapeFirst) {
    if (viewId.isNull() || !m_selectDragger || m_activeDragger.get() != m_selectDragger)
        return;
    KvLmGsViewPtr view = viewId.openObject(0);
    if (!view || view->numModels() == 0)
        return;
    const KvLmModelId model = view->modelAt(0);
    if (model.isNull())
        return;
    if (escapeFirst) {
        m_activeDragger->processEscape();
        emit escPressedSg();
    }
    m_selectDragger->setModelId(model);
}

// ---- animations -------------------------------------------------------------------------------

bool KvLmUIBaseView::startAnimation(KvLmAnimation* animation) {
    if (!animation)
        return false;
    // A big model's frames are drawn off this thread, each one replacing the one before: the
    // steps of a camera move would all be dropped, so the move goes to its end at once (at a
    // fixed frame rate the steps are quick frames, which show).
    if (animation->isRunning() && animation->kind() == 1 && !m_performanceParams.fixedFrameRate &&
        KvLmGsRenderer::drawsOnFrameThread(m_deviceId)) {
        animation->reset();
        return false;
    }
    if (!animation->isRunning() && !animation->start())
        return false;
    m_currentAnimation = animation;
    if (m_performanceParams.fixedFrameRate) {
        KvLmGsViewPtr view = openActiveView();
        if (view && !view->isFixedFrameRateMode())
            view->beginFixedFrameRate(fixedFrameRateFps(m_performanceParams));
    }
    return true;
}

void KvLmUIBaseView::playAnimationOrNotify(KvLmExtendedView* view, unsigned kind) {
    KvLmAnimation* animation = view ? view->getAnimation() : nullptr;
    if (!(animation && animation->isRunning() && startAnimation(animation)) && m_activeDragger)
        m_activeDragger->notifyAboutViewChange(kind);
}

void KvLmUIBaseView::finishAnimation() {
    if (m_activeDragger)
        m_activeDragger->notifyAboutViewChange(4);
    finishFixedFrameRate();
    m_currentAnimation = nullptr;
    if (m_restartSceneGraphAfterAnimation)
        startSceneGraph();
    m_restartSceneGraphAfterAnimation = false;
}

void KvLmUIBaseView::stepAnimation() {
    KvLmExtendedView* ev = m_currentAnimation ? activeExtendedView() : nullptr;
    if (!ev)
        return;
    if (m_currentAnimation != ev->getAnimation()) {
        finishAnimation();
        return;
    }
    // Stopped by another camera change (an orbit drag sets its own camera): over all the same.
    if (!m_currentAnimation->isRunning()) {
        finishAnimation();
        return;
    }
    // A big model's frame is drawn off this thread: a step now would replace the frame in the
    // making (none would ever show), so the rotation moves on when it has ended, as fast as
    // frames are drawn, and the event loop turns meanwhile.
    if (m_currentAnimation->kind() == 2 && KvLmGsRenderer::framesInFlight(m_deviceId) > 0) {
        stepRotationAfterFrame();
        return;
    }
    m_currentAnimation->step();
    if (!m_currentAnimation->isRunning())
        finishAnimation();
    update();
}

void KvLmUIBaseView::stepRotationAfterFrame() {
    if (!m_stepTimer) {
        m_stepTimer = new QTimer(this);
        m_stepTimer->setInterval(5);
        connect(m_stepTimer, &QTimer::timeout, this, [this] {
            if (KvLmGsRenderer::framesInFlight(m_deviceId) > 0)
                return;
            m_stepTimer->stop();
            if (m_rotating && m_currentAnimation)
                stepAnimation();
        });
    }
    if (!m_stepTimer->isActive())
        m_stepTimer->start();
}

void KvLmUIBaseView::stopRotation() {
    if (m_stepTimer)
        m_stepTimer->stop();
    if (!m_rotating)
        return;
    if (KvLmExtendedView* ev = activeExtendedView())
        ev->getAnimation()->reset();
    m_currentAnimation = nullptr;
    emit resetRotatingBtnSg();
    m_rotating = false;
}

void KvLmUIBaseView::resetRotating() {
    if (m_rotating && activeExtendedView())
        stopRotation();
}

// ---- painting ---------------------------------------------------------------------------------

bool KvLmUIBaseView::eventFilter(QObject* watched, QEvent* event) {
    // While the first paint runs (its dialogs spin nested loops), further paints are dropped.
    if (watched == this && event->type() == QEvent::Paint)
        return true;
    return QWidget::eventFilter(watched, event);
}

void KvLmUIBaseView::paintEvent(QPaintEvent* event) {
    if (!isEnabled() || m_paintBlocked || m_closed)
        return;
    // What a paint shows after a stroke, an edit or a hide may be work no file keeps.
    if (m_initialized)
        noteUnsavedWork();
    const bool first = !m_initialized;
    // Qt's paints (updates, and each expose of the window system: a resize gives two in a row)
    // are drawn from the event loop, those that come together once; while a big model's frame
    // is drawn off this thread they wait a little longer for the rest of a burst.
    if (!first && event && event->spontaneous()) {
        if (!m_exposePending) {
            m_exposePending = true;
            // (Asking for the last frame's time would wait for a frame drawn off this thread.)
            const int wait = KvLmGsRenderer::framesInFlight(m_deviceId) > 0 ? kSlowFrameMs : 0;
            QTimer::singleShot(wait, this, [this] {
                m_exposePending = false;
                repaintNow();
            });
        }
        return;
    }
    if (first) {
        installEventFilter(this);
        m_inFirstPaint = true;
        try {
            initializeOnFirstPaint();
        } catch (...) {
            m_initialized = true;
            m_inFirstPaint = false;
            removeEventFilter(this);
            throw;
        }
        m_initialized = true;
    } else {
        setAttribute(Qt::WA_NoSystemBackground);
    }
    KvLmGsDevicePtr device = m_deviceId.openObject(0);
    if (!device) {
        if (first) {
            m_inFirstPaint = false;
            removeEventFilter(this);
        }
        return;
    }
    if (m_activeDragger) {
        if (m_activeDragger->redrawValue() == 0) {
            m_activeDragger->drawInvalidate();
        } else if (m_activeDragger->redrawValue() > 0 && !m_paintTimer) {
            m_paintTimer = new QTimer(this);
            connect(m_paintTimer, &QTimer::timeout, this, &KvLmUIBaseView::drawInvalidateDragger);
            m_paintTimer->start(400);
        }
    }
    if (!m_measureObjects.empty()) {
        const KvLmGsViewId active = device->getActiveView();
        for (KvLmUIBaseMeasureObject* object : m_measureObjects)
            object->refreshForView(active.isNull() ? device->viewAt(object->viewIndex()) : active);
    }
    if (m_measureFirstRender)
        m_firstFrameClock.start();
    try {
        device->update(false);
    } catch (const KvError& e) {
        // (the toolkit's KvLmError among them)
        kvPromptWarning(this, toQString(m_appName),
                        tr("Rendering aborted.\n (%2).").arg(toQString(e.description())));
    } catch (...) {
        kvPromptWarning(
            this, toQString(m_appName),
            tr("Rendering aborted.\n (%1).").arg(QStringLiteral("Unknown exception is caught...")));
    }
    if (m_measureFirstRender) {
        m_databaseInfo.setVectorizationTime(m_firstFrameClock.elapsed());
        if (KvLmDatabasePtr db = m_databaseId.openObject(1))
            db->setProgress(nullptr);
        m_measureFirstRender = false;
        if (KvLmGsRenderer::framesInFlight(m_deviceId))
            timeFirstFrameToItsEnd();
        else
            emit databaseInfoChangedSg();
    }
    if (first) {
        m_inFirstPaint = false;
        removeEventFilter(this);
    }
    stepAnimation();
    if (device->hasPendingUpdates())
        m_autoUpdateTimer.start(1000);
}

void KvLmUIBaseView::timeFirstFrameToItsEnd() {
    if (!m_firstFrameTimer) {
        m_firstFrameTimer = new QTimer(this);
        m_firstFrameTimer->setInterval(10);
        connect(m_firstFrameTimer, &QTimer::timeout, this, [this] {
            if (KvLmGsRenderer::framesInFlight(m_deviceId))
                return;
            m_firstFrameTimer->stop();
            m_databaseInfo.setVectorizationTime(m_firstFrameClock.elapsed());
            emit databaseInfoChangedSg();
        });
    }
    m_firstFrameTimer->start();
}

void KvLmUIBaseView::autoUpdateTimeout() {
    m_autoUpdateTimer.stop();
    if (!isEnabled()) {
        m_autoUpdateTimer.start(1000);
        return;
    }
    KvLmGsDevicePtr device = m_deviceId.openObject(1);
    if (!device)
        return;
    device->update(true);
    if (device->hasPendingUpdates())
        m_autoUpdateTimer.start(1000);
}

void KvLmUIBaseView::finishFixedFrameRate() {
    if (!m_performanceParams.fixedFrameRate)
        return;
    KvLmGsViewPtr view = openActiveView();
    if (view && view->isFixedFrameRateMode())
        view->endFixedFrameRate();
}

// ---- input ------------------------------------------------------------------------------------

void KvLmUIBaseView::startNavigationDragger(KvLmDraggerPtr dragger, bool finishCurrent) {
    if (auto* base = dynamic_cast<KvLmUIBaseDragger*>(dragger.get()))
        base->setPerformanceParams(&m_performanceParams);
    startDragger(std::move(dragger), finishCurrent);
}

void KvLmUIBaseView::markNoStandardView() {
    if (KvLmExtendedView* ev = activeExtendedView())
        ev->setStandardView(KvLmStandardView::kNone);
}

void KvLmUIBaseView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = devicePoint(event->pos());
    if (KvLmGsViewPtr view = openActiveView()) {
        if (!viewportHolds(view, p))
            return;
    }
    const Qt::MouseButton button = event->button();
    if (button == Qt::MiddleButton && !(event->buttons() & Qt::LeftButton)) {
        m_middlePressSpent = false;
        resetRotating();
        if (!m_activeDragger)
            return;
        // A temporary pan, or with a modifier an orbit, over the tool that runs.
        KvLmDraggerPtr tool;
        if (event->modifiers() != Qt::NoModifier && hasMarkupsToLose()) {
            // The question takes the pointer, so this press orbits nothing: the markups are
            // saved or dropped as answered (the next drag orbits), or stay with Cancel. Its
            // moves and release must not reach the tool that runs.
            m_middlePressSpent = true;
            if (mayClearMarkups())
                clearMarkups();
            else
                emit cameraChangeRefusedSg();
            return;
        }
        if (event->modifiers() != Qt::NoModifier) {
            tool = KvLmDraggerPtr(
                new KvLmUIOrbitDragger(m_deviceId, m_modelId, m_draggersModelId, this));
            // Before the orbit starts: clearing ends the tool that runs, never the orbit.
            clearMarkups();
            startNavigationDragger(tool, true);
        } else {
            tool = KvLmDraggerPtr(new KvLmUIPanDragger(m_deviceId, m_draggersModelId));
            startNavigationDragger(tool, true);
        }
        if (m_activeDragger)
            applyDraggerResult(m_activeDragger->activate());
        if (m_activeDragger)
            applyDraggerResult(m_activeDragger->nextpoint(p.x(), p.y()));
        markNoStandardView();
        emit updateViewStateSg();
        return;
    }
    if (button == Qt::RightButton) {
        resetRotating();
        if (m_activeDragger)
            m_activeDragger->processMouseRightBtn(event->x(), event->y());
        return;
    }
    if (button == Qt::LeftButton && !(event->buttons() & Qt::MiddleButton)) {
        resetRotating();
        if (!m_activeDragger)
            return;
        const bool isSelect = m_activeDragger.get() == m_selectDragger;
        if (isSelect) {
            KvLmExtendedView* ev = activeExtendedView();
            if (ev && ev->viewCubeClickTest(p.x(), p.y()) >= 0) {
                startAnimation(ev->getAnimation());
                update();
                return;
            }
        }
        // While a panel shows collision results the select tool gets no left presses.
        if (isSelect && !m_treeSelection)
            return;
        if (m_selectOnClick || !isSelect) {
            applyDraggerResult(m_activeDragger->activate());
            if (m_activeDragger)
                applyDraggerResult(m_activeDragger->nextpoint(p.x(), p.y()));
        }
    }
}

void KvLmUIBaseView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = devicePoint(event->pos());
    if (m_activeDragger && m_activeDragger.get() == m_selectDragger && !m_currentAnimation) {
        if (KvLmExtendedView* ev = activeExtendedView())
            ev->viewCubeHoverTest(p.x(), p.y());
    }
    if (!m_activeDragger)
        return;
    if (m_middlePressSpent && (event->buttons() & Qt::MiddleButton))
        return;
    const bool held = event->buttons() & (Qt::LeftButton | Qt::MiddleButton);
    if (!held && !m_activeDragger->freeMove())
        return;
    // Grabbing the scene stops a camera animation where it is.
    if (m_currentAnimation && m_currentAnimation->isRunning() &&
        dynamic_cast<KvLmUIPanDragger*>(m_activeDragger.get())) {
        if (KvLmExtendedView* ev = activeExtendedView())
            ev->getAnimation()->reset();
        m_currentAnimation = nullptr;
    }
    applyDraggerResult(m_activeDragger->processMouseMove(p.x(), p.y()));
}

void KvLmUIBaseView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // A drag goes on outside the view (the view has the mouse grab): only a hover ends here.
    if (auto* tool = dynamic_cast<KvLmUIBaseDragger*>(m_activeDragger.get());
        tool && !(QApplication::mouseButtons() & (Qt::LeftButton | Qt::MiddleButton)))
        applyDraggerResult(tool->processPointerLeft());
}

void KvLmUIBaseView::mouseReleaseEvent(QMouseEvent* event) {
    if (!(event->x() <= 0 && event->y() <= 345))
        emit hideSliderMenuSg();
    const QPoint p = devicePoint(event->pos());
    if (event->button() == Qt::LeftButton && !(event->buttons() & Qt::MiddleButton)) {
        if (m_activeDragger)
            applyDraggerResult(m_activeDragger->processMouseRelease(p.x(), p.y()));
    } else if (event->button() == Qt::MiddleButton && !(event->buttons() & Qt::LeftButton)) {
        if (m_middlePressSpent) {
            m_middlePressSpent = false;
            return;
        }
        if (m_activeDragger)
            applyDraggerResult(m_activeDragger->processMouseRelease(p.x(), p.y()));
        finishActiveDragger();
    }
}

void KvLmUIBaseView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    activateViewAt(devicePoint(event->pos()));
}

void KvLmUIBaseView::activateViewAt(const QPoint& p) {
    KvLmGsDevicePtr device = m_deviceId.openObject(1);
    if (!device)
        return;
    const KvLmGsViewId clicked = device->viewAtPoint(p.x(), p.y());
    const KvLmGsViewId old = device->getActiveView();
    if (clicked.isNull() || clicked == old)
        return;
    KvLmGsViewPtr clickedView = clicked.openObject(1);
    KvLmGsViewPtr oldView = old.isNull() ? KvLmGsViewPtr() : old.openObject(1);
    if (clickedView && oldView && clickedView->getBorderVisible() && oldView->getBorderVisible()) {
        oldView->setBorderColor(KvLmColorDef(0, 0, 0));
        oldView->setBorderWidth(1);
        clickedView->setBorderColor(kActiveBorderColor);
        clickedView->setBorderWidth(3);
        device->invalidate();
    }
    if (KvLmExtendedView* oldEv = extendedView(old)) {
        if (oldEv->isWcsShown())
            oldEv->showWcs(false);
        if (oldEv->isViewCubeShown())
            oldEv->showViewCube(false);
    }
    const int ended = endToolDraggerForViewSwitch();
    if (m_activeDragger && m_activeDragger.get() == m_selectDragger && clickedView &&
        clickedView->numModels() > 0) {
        m_activeDragger->processEscape();
        emit escPressedSg();
        m_selectDragger->setModelId(clickedView->modelAt(0));
    }
    device->setActiveView(clicked);
    if (KvLmExtendedView* ev = extendedView(clicked)) {
        ev->showWcs(m_generalParams.enableWcs);
        ev->showViewCube(m_generalParams.enableViewCube);
    }
    emit updateStateRemoveCuttingPlanesButtonSg();
    emit activeViewChangedSg(clicked);
    // A cutting-plane tool ended for the switch restarts in the new view when it has planes.
    if (ended == 2 && m_cuttingPlaneFillParams.sectioningEnabled() && clickedView &&
        clickedView->numCuttingPlanes() > 0) {
        KvLmDraggerPtr dragger(new KvLmUICuttingPlaneDragger(m_deviceId, m_draggersModelId, this));
        startDragger(dragger, true);
    }
    update();
}

void KvLmUIBaseView::wheelEvent(QWheelEvent* event) {
    // Horizontal and touchpad phase events carry no vertical turn.
    if (event->angleDelta().y() == 0)
        return;
    resetRotating();
    KvLmGsViewPtr view = openActiveView();
    if (!view)
        return;
    // Keep the world point under the cursor: pan it to the target, zoom, pan back.
    QPointF zoomPoint = devicePoint(QPointF(mapFromGlobal(event->globalPosition().toPoint())));
    if (m_wheelZoomAboutCenter) {
        KvGePoint3d c = rotationCenter();
        c.transformBy(view->worldToDeviceMatrix());
        zoomPoint = QPointF(c.x, c.y);
    }
    KvGePoint3d target = view->getCamera().m_target;
    target.transformBy(view->worldToDeviceMatrix());
    const double dx = std::floor(zoomPoint.x() + 0.5) - std::floor(target.x + 0.5);
    const double dy = std::floor(zoomPoint.y() + 0.5) - std::floor(target.y + 0.5);
    // Pixels to an eye-space vector with the view's matrices of the moment.
    auto eyeShift = [&view](double x, double y) {
        KvGeVector3d v(x, y, 0.0);
        v.transformBy((view->screenMatrix() * view->projectionMatrix()).inverse());
        return v;
    };
    view->dolly(eyeShift(dx, dy));
    view->zoom(event->angleDelta().y() >= 1 ? 1.0 / 0.9 : 0.9);
    view->dolly(eyeShift(-dx, -dy));
    refreshGrid();
    if (m_activeDragger)
        m_activeDragger->notifyAboutViewChange(1);
    update();
    markNoStandardView();
    emit updateViewStateSg();
}

void KvLmUIBaseView::keyPressEvent(QKeyEvent* event) {
    DraggerResult result = kNothing;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_activeDragger)
            m_activeDragger->processEscape();
        finishActiveDragger();
        update();
        emit escPressedSg();
        return;
    case Qt::Key_Delete:
        if (m_activeDragger)
            result = m_activeDragger->processDelete();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_activeDragger)
            result = m_activeDragger->processEnter();
        if (result & kFinish)
            finishActiveDragger();
        break;
    case Qt::Key_Backspace:
        if (m_activeDragger)
            result = m_activeDragger->processBackspace();
        break;
    default:
        if (m_activeDragger && !event->text().isEmpty())
            result = m_activeDragger->processTextInput(
                KvString::fromUtf8(event->text().toUtf8().toStdString()));
        break;
    }
    if (result & kRedraw)
        update();
}

void KvLmUIBaseView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToolPrompt();
    if (!m_initialized || m_deviceId.isNull() || size().isEmpty())
        return;
    resizeDevice(size());
}

void KvLmUIBaseView::closeEvent(QCloseEvent* event) {
    m_closed = true;
    // Nothing may fire into what goes next: the timers, the rotation, the animation.
    delete m_paintTimer;
    m_paintTimer = nullptr;
    m_autoUpdateTimer.stop();
    stopRotation();
    m_currentAnimation = nullptr;
    while (m_activeDragger) {
        DraggerResult ignored = kNothing;
        const KvLmDraggerPtr finishing = m_activeDragger;
        m_activeDragger = finishing->finish(ignored);
        if (m_activeDragger.get() == finishing.get())
            m_activeDragger = KvLmDraggerPtr();
    }
    m_selectDragger = nullptr;
    m_extendedViews.clear();
    m_groundShadows.clear();
    emit clearHiddenNodesMapSg(m_databaseId);
    emit closeBrowserModel();
    emit closeView(this);
    event->accept();
}
