// KestrelViewerMainWindow: what happens when the worker reports.
#include <ViewerShell/KestrelViewerMainWindow.h>

#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShell/ViewerTasks.h>

#include <ViewerRevisions/KvqRevTab.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QStackedWidget>
#include <QStringList>

#include <algorithm>
#include <set>

namespace {
// The models the device's views show, their sibling views' included.
std::set<KvLmModelId> modelsShownBy(const KvLmGsDeviceId& deviceId) {
    std::set<KvLmModelId> models;
    KvLmGsDevicePtr device = deviceId.isNull() ? KvLmGsDevicePtr() : deviceId.openObject(0);
    if (!device)
        return models;
    auto add = [&](const KvLmGsViewId& viewId) {
        if (KvLmGsViewPtr view = viewId.isNull() ? KvLmGsViewPtr() : viewId.openObject(0))
            for (int32_t m = 0; m < view->numModels(); ++m)
                models.insert(view->modelAt(m));
    };
    for (int32_t v = 0; v < device->numViews(); ++v) {
        const KvLmGsViewId viewId = device->viewAt(v);
        add(viewId);
        if (KvLmGsViewPtr view = viewId.isNull() ? KvLmGsViewPtr() : viewId.openObject(0))
            for (KvLmGsViewIterator s = view->getSiblingViews(); !s.done(); s.step())
                add(s.current());
    }
    return models;
}

// Takes a layout's scene device out of the scene with the models that only it showed (its
// sheet): nothing of a layout that went stays to be drawn or saved. The viewer's own "$"
// models (markups among them) stay.
void removeLayoutDevice(const KvLmDatabaseId& scene, const KvLmGsDeviceId& gone) {
    const std::set<KvLmModelId> shown = modelsShownBy(gone);
    KvLmDatabasePtr db = scene.openObject(1);
    if (!db)
        return;
    db->removeDevice(gone);
    std::set<KvLmModelId> kept;
    for (KvLmGsDeviceIterator it = db->getDevicesIterator(); !it.done(); it.step())
        for (const KvLmModelId& m : modelsShownBy(it.current()))
            kept.insert(m);
    for (const KvLmModelId& m : shown) {
        if (kept.count(m))
            continue;
        KvLmModelPtr model = m.openObject(0);
        if (!model || model->getName().getLength() == 0 || model->getName().c_str()[0] == u'$')
            continue;
        model = nullptr;
        db->removeModel(m);
    }
}
} // namespace

void KestrelViewerMainWindow::onDatabaseLoadDone(quint64 id) {
    if (!m_loadTask || m_loadTask->id() != id)
        return;
    FileLoadTaskImpl* task = m_loadTask;
    m_loadTask = nullptr;
    runGuarded(this, [&] { finishLoadWith(task); });
    if (m_worker->isRunning() && m_worker->task() == task)
        m_worker->wait();
    if (m_worker->task() == task)
        m_worker->setTask(nullptr);
    delete task;
    // Failures included: the next waiting request runs now.
    if (!isBusy() && !m_waitingTasks.isEmpty())
        startNextWaitingTask();
}

void KestrelViewerMainWindow::finishLoadWith(FileLoadTaskImpl* task) {
    if (m_worker->isRunning())
        m_worker->wait();
    const KvLmDatabaseId databaseId = task->takeDatabaseId();
    m_loadStatistics = task->statistics();
    m_reader.setFilePath(task->filePath());
    m_reader.setCurrentDatabase(databaseId);
    clearAllTask();
    const bool more = !m_waitingTasks.isEmpty();

    if (databaseId.isNull()) {
        if (!more) {
            m_loadingMovie->stop();
            showIdlePage();
            setCursor(Qt::ArrowCursor);
        }
        return;
    }
    KvLmDatabasePtr db = databaseId.openObject(0);
    KvLmGsDeviceIterator devices = db ? db->getDevicesIterator() : KvLmGsDeviceIterator();
    if (devices.done()) {
        db = nullptr;
        forgetDatabase(databaseId);
        reportOpenFailure();
        return;
    }
    const DeviceTabs shown = addDatabaseFileTab(db, databaseId, true);
    if (!shown.tabs) {
        // No device had a view to show: the file counts as failed.
        reportOpenFailure();
        return;
    }
    if (!task->warnings().empty()) {
        // What an import that asked nobody lost (a material library, ...) is still told.
        QStringList lines;
        for (const KvString& w : task->warnings())
            lines << toQString(w);
        kvPromptWarning(this, QStringLiteral("Kestrel Viewer"),
                        QStringLiteral("The file \"%1\" was opened with warnings:\n%2")
                            .arg(toQString(task->filePath()), lines.join(QLatin1Char('\n'))));
    }

    if (!more) {
        if (KvLmUIBaseView* view = selectFileTab(shown))
            takeViewParams(*view);
        // The file shown has no revisions: the revisions panel goes until asked for. Only now:
        // a request that fails leaves the panels as they were.
        if (m_revisionsShown)
            setRevisionsShown(false);
        updateUiState();
        bindActiveViewPanels();
        setCursor(Qt::ArrowCursor);
        m_loadingMovie->stop();
    }
}

void KestrelViewerMainWindow::onStorageOpenDone(quint64 id) {
    if (!m_revisionTask || m_revisionTask->id() != id)
        return;
    const bool converted = m_revisionTask->converted();
    // The tab is named after the storage, whatever load ended in between.
    if (!m_revisionTask->storagePath().isEmpty())
        m_reader.setFilePath(m_revisionTask->storagePath());
    // The views of a storage's conversion take its request's statistics (its file kind).
    if (m_revisionTask->statistics().sourceKind() == KvViewerLoadKind::kRevisionStorage)
        m_loadStatistics = m_revisionTask->statistics();
    clearAllTask();
    m_loadingMovie->stop();
    setCursor(Qt::ArrowCursor);
    const KvLmDatabaseId databaseId = m_reader.currentDatabaseId();
    if (!converted) {
        // A refresh: the views of the revision's file tab show the scene brought up to date.
        if (m_fileTabs->count() > 0)
            m_centralStack->setCurrentWidget(m_fileTabs);
        else
            showIdlePage();
        runGuarded(this, [&] { followRevisionLayouts(); });
        if (KvLmUIBaseView* view = activeView())
            view->update();
        enableRevisionTab();
        startNextWaitingTask();
        return;
    }
    runGuarded(this, [&] { showRevisionScene(databaseId); });
    enableRevisionTab();
    startNextWaitingTask();
}

void KestrelViewerMainWindow::enableRevisionTab() {
    KvqRevTab* tab = revisionTab();
    if (!tab)
        return;
    KvLmUIBaseView* view = activeView();
    tab->setEnabled(view && m_reader.hasRevisionDatabase(view->databaseId()));
    applyPanelVisibility();
}

void KestrelViewerMainWindow::showRevisionScene(const KvLmDatabaseId& databaseId) {
    KvLmDatabasePtr db = databaseId.isNull() ? KvLmDatabasePtr() : databaseId.openObject(0);
    if (!db) {
        showIdlePage();
        return;
    }
    // The views know their storage (its kind keeps the layouts' own backgrounds).
    const DeviceTabs shown = addDatabaseFileTab(db, databaseId, false);
    if (!shown.tabs) {
        showIdlePage();
        return;
    }
    if (KvLmUIBaseView* view = selectFileTab(shown)) {
        view->resizeDevice(view->size());
        takeViewParams(*view);
    }
    updateUiState();
    bindActiveViewPanels();
}

KvLmUIBaseView* KestrelViewerMainWindow::addRevisionView(KvLmUIDeviceTabBar* tabs,
                                                         const KvLmGsDeviceId& deviceId,
                                                         const KvLmUIDatabaseInfo& info,
                                                         int index) {
    KvLmGsDevicePtr device = deviceId.isNull() ? KvLmGsDevicePtr() : deviceId.openObject(0);
    KvLmUIBaseView* view = device ? newDeviceView(info, deviceId, *device) : nullptr;
    if (view)
        showInDeviceTab(tabs, index, view, device->getName());
    return view;
}

KestrelViewerMainWindow::DeviceTabs
KestrelViewerMainWindow::addDatabaseFileTab(KvLmDatabasePtr& db, const KvLmDatabaseId& databaseId,
                                            bool tuneBimViews) {
    m_loadStatistics.setFileName(m_reader.filePath());
    const QString fileName = QFileInfo(toQString(m_reader.filePath())).fileName();
    DeviceTabs shown;
    shown.fileIndex = addDeviceTabBar(m_fileTabs, fileName);
    KvLmUIDeviceTabBar* deviceTabs = deviceTabBarAt(m_fileTabs, shown.fileIndex);
    if (!m_fileTabSignalConnected) {
        connect(m_fileTabs, &KvLmUIFileTabBar::fileTabChangedSg, this,
                &KestrelViewerMainWindow::fileTabChangedSl);
        m_fileTabSignalConnected = true;
    }
    const int created = addDeviceViews(*db, deviceTabs, tuneBimViews, shown.activeIndex);
    db = nullptr;
    if (created == 0) {
        // The empty tab goes.
        m_fileTabs->removeTab(m_fileTabs->indexOf(deviceTabs));
        deviceTabs->deleteLater();
        forgetDatabase(databaseId);
        return {};
    }
    connect(deviceTabs, &KvLmUIDeviceTabBar::deviceTabChangeSg, this,
            &KestrelViewerMainWindow::tabChangedSl);
    refreshRecentAndMenu(toQString(m_reader.filePath()));
    shown.tabs = deviceTabs;
    return shown;
}

void KestrelViewerMainWindow::forgetDatabase(const KvLmDatabaseId& databaseId) {
    // A database the viewer cannot show is not kept.
    m_reader.removeDatabase(databaseId);
    m_reader.factory().removeDatabase(databaseId);
}

int KestrelViewerMainWindow::addDeviceViews(const KvLmDatabase& db, KvLmUIDeviceTabBar* tabs,
                                            bool tuneBimViews, int& activeIndex) {
    int created = 0;
    for (KvLmGsDeviceIterator devices = db.getDevicesIterator(); !devices.done(); devices.step()) {
        const KvLmGsDeviceId deviceId = devices.current();
        KvLmGsDevicePtr device = deviceId.openObject(0);
        if (!device)
            continue;
        if (device->isActive())
            activeIndex = created;
        KvLmUIBaseView* view = newDeviceView(m_loadStatistics, deviceId, *device);
        if (!view)
            continue;
        m_activeView = view;
        if (tuneBimViews && view->fileKind() == 8) {
            // A BIM model drawn without the scene graph navigates at a fixed 45 fps: its views'
            // own rate, not the window's, which the files opened later start from.
            GeneralParams bim = m_generalParams;
            readGeneralSettings(bim, QStringLiteral("Bim"), false);
            if (!bim.useSceneGraph) {
                PerformanceParams fixed = view->performanceParams();
                fixed.fixedFrameRate = true;
                fixed.fps = 45.0;
                view->setPerformanceParams(fixed);
            }
        }
        showInDeviceTab(tabs, -1, view, device->getName());
        ++created;
    }
    return created;
}

KvLmUIBaseView* KestrelViewerMainWindow::newDeviceView(const KvLmUIDatabaseInfo& info,
                                                       const KvLmGsDeviceId& deviceId,
                                                       KvLmGsDevice& device) {
    const KvLmGsViewId activeViewId = device.getActiveView();
    if (activeViewId.isNull())
        return nullptr;
    KvLmGsViewPtr activeView = activeViewId.openObject(0);
    const KvLmModelId model =
        activeView && activeView->numModels() > 0 ? activeView->modelAt(0) : KvLmModelId();
    auto* view =
        new KvLmUIBaseView(info, model, deviceId, m_performanceParams, m_gridParams,
                           m_appearanceParams, m_generalParams, KvString(u"Kestrel Viewer"), this);
    attachView(view);
    return view;
}

void KestrelViewerMainWindow::showInDeviceTab(KvLmUIDeviceTabBar* tabs, int index,
                                              KvLmUIBaseView* view, const KvString& name) {
    // Frameless and maximized before it goes in, without being shown: a change of window flags
    // hides a widget, and a view shown by hand stays shown over the current tab's view (a native
    // window that the tab widget never shows again is never painted either). The tab widget
    // shows the view when its tab is current.
    view->setWindowFlags(Qt::FramelessWindowHint);
    view->setWindowState(view->windowState() | Qt::WindowMaximized);
    tabs->blockSignals(true);
    tabs->insertTab(index, view, toQString(name));
    tabs->blockSignals(false);
}

KvLmUIBaseView* KestrelViewerMainWindow::selectFileTab(const DeviceTabs& shown) {
    m_fileTabs->resize(m_centralStack->size());
    m_centralStack->setCurrentWidget(m_fileTabs);
    if (m_fileTabs->currentIndex() == shown.fileIndex)
        m_fileTabs->tabSelected(shown.fileIndex);
    else
        m_fileTabs->setCurrentIndex(shown.fileIndex);
    if (shown.tabs->currentIndex() == shown.activeIndex)
        shown.tabs->tabSelected(shown.activeIndex);
    else
        shown.tabs->setCurrentIndex(shown.activeIndex);
    m_activeView = qobject_cast<KvLmUIBaseView*>(shown.tabs->currentWidget());
    return activeView();
}

void KestrelViewerMainWindow::takeViewParams(KvLmUIBaseView& view) {
    // A file's background belongs to its views (a drawing's or a sheet's own colour): the
    // window keeps the stored one, which every new file starts from. So do its performance and
    // general records (a BIM model's fixed frame rate, a view's fallback to the default device
    // and its default performance options): the window keeps its own.
    const uint32_t background = m_appearanceParams.backgroundColor;
    m_appearanceParams = view.appearanceParams();
    m_appearanceParams.backgroundColor = background;
    m_gridParams = view.gridParams();
}

void KestrelViewerMainWindow::followRevisionLayouts() {
    const KvRxObjectPtr revision = m_reader.currentRevisionDatabase();
    const KvLmDatabaseId scene = m_reader.databaseIdOf(revision.get());
    if (scene.isNull())
        return;
    const std::vector<KvLmGsDeviceId> wanted = m_reader.sceneDevicesOf(revision.get());
    KvLmUIDeviceTabBar* tabs = nullptr;
    for (int i = 0; i < m_fileTabs->count() && !tabs; ++i) {
        KvLmUIDeviceTabBar* t = deviceTabBarAt(m_fileTabs, i);
        auto* first = t ? qobject_cast<KvLmUIBaseView*>(t->widget(0)) : nullptr;
        if (first && first->databaseId() == scene)
            tabs = t;
    }
    if (!tabs)
        return;
    const KvLmUIDatabaseInfo info = qobject_cast<KvLmUIBaseView*>(tabs->widget(0))->databaseInfo();
    // The views of layouts that went: their tab and view go, then their scene device.
    for (int i = tabs->count() - 1; i >= 0; --i) {
        auto* view = qobject_cast<KvLmUIBaseView*>(tabs->widget(i));
        if (!view || std::find(wanted.begin(), wanted.end(), view->deviceId()) != wanted.end())
            continue;
        const KvLmGsDeviceId gone = view->deviceId();
        const KvLmModelId sectioning = view->sectioningModelId();
        if (m_activeView == view)
            m_activeView = nullptr;
        tabs->blockSignals(true);
        tabs->removeTab(i);
        tabs->blockSignals(false);
        m_viewCounts[scene] = std::max(0, m_viewCounts.value(scene) - 1);
        // Not closed: a view's close ends its file's revision scene (onCloseBaseView).
        disconnect(view, nullptr, this, nullptr);
        delete view;
        removeLayoutDevice(scene, gone);
        // The view's own model for section caps goes with it.
        if (KvLmDatabasePtr db = sectioning.isNull() ? KvLmDatabasePtr() : scene.openObject(1))
            db->removeModel(sectioning);
    }
    // A tab for each new layout, where its layout is in the tab order.
    for (size_t k = 0; k < wanted.size(); ++k) {
        bool shown = false;
        for (int i = 0; i < tabs->count() && !shown; ++i)
            if (auto* view = qobject_cast<KvLmUIBaseView*>(tabs->widget(i)))
                shown = view->deviceId() == wanted[k];
        if (!shown)
            addRevisionView(tabs, wanted[k], info, int(std::min(k, size_t(tabs->count()))));
    }
    // A layout kept across the switch takes its place in the shown revision's tab order.
    for (size_t k = 0; k < wanted.size() && int(k) < tabs->count(); ++k)
        for (int i = int(k) + 1; i < tabs->count(); ++i)
            if (auto* view = qobject_cast<KvLmUIBaseView*>(tabs->widget(i));
                view && view->deviceId() == wanted[k]) {
                tabs->blockSignals(true);
                tabs->tabBar()->moveTab(i, int(k));
                tabs->blockSignals(false);
                break;
            }
    // Each tab goes by its layout's name in the revision shown (a layout kept across the
    // switch may be called otherwise there) and shows the whole of what the revision has on it
    // (a larger sheet is not cut off by the camera of the revision before). The scene as the
    // revision is drawn is what the storage keeps: nothing of it is unsaved work.
    for (int i = 0; i < tabs->count(); ++i) {
        auto* view = qobject_cast<KvLmUIBaseView*>(tabs->widget(i));
        if (!view)
            continue;
        if (KvLmGsDevicePtr device =
                view->deviceId().isNull() ? KvLmGsDevicePtr() : view->deviceId().openObject(0))
            tabs->setTabText(i, toQString(device->getName()));
        view->zoomToSceneExtents();
        view->markSceneSaved();
    }
    if (!m_activeView) {
        m_activeView = qobject_cast<KvLmUIBaseView*>(tabs->currentWidget());
        tabs->tabSelected(tabs->currentIndex());
    }
    // The explorer lists the scene as the revision shown has it (its names, its entities).
    bindActiveViewPanels();
}

void KestrelViewerMainWindow::onErrorHandle(quint64 id, const QString& text) {
    if (!holdsTask(id))
        return;
    clearAllTask();
    const bool more = !m_waitingTasks.isEmpty();
    if (!more)
        m_loadingMovie->stop();
    setCursor(Qt::ArrowCursor);
    kvPromptWarning(this, QStringLiteral("Kestrel Viewer"), QStringLiteral("Error: ") + text);
    if (more)
        startNextWaitingTask();
    else
        showIdlePage();
    // An export that failed gives the navigation back as a finished one does.
    updateUiState();
}

void KestrelViewerMainWindow::onUnexpectedError(quint64 id) {
    if (!holdsTask(id))
        return;
    clearAllTask();
    const bool more = !m_waitingTasks.isEmpty();
    if (!more)
        m_loadingMovie->stop();
    setCursor(Qt::ArrowCursor);
    kvPromptWarning(this, QStringLiteral("Kestrel Viewer"), QStringLiteral("Unexpected error"));
    if (more)
        startNextWaitingTask();
    else
        showIdlePage();
    // An export that failed gives the navigation back as a finished one does.
    updateUiState();
}
