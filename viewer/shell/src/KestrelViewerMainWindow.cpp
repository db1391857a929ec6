// KestrelViewerMainWindow: construction, destruction, pages, views and closing.
#include <ViewerShell/KestrelViewerMainWindow.h>

#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUIMenuToolbar.h>
#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/KvLmViewerOpenRecentMenu.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShell/ViewerTasks.h>

#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerDialogs/KvLmUIExportParameters.h>
#include <ViewerDialogs/KvLmUIExportStatisticDialog.h>
#include <ViewerOptions/KvLmUIViewsChooseDialog.h>
#include <ViewerResources/ViewerResources.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/HighlightStyleParams.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmFactory.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMovie>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerBrowserPanels/KvLmUIObjectNativeProperties.h>
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>
#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerRevisions/KvqRevTab.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
KestrelViewerMainWindow* s_mainWindow = nullptr;
} // namespace

namespace {
// Emits the main window's `signal` with the feedback on the window's thread and waits for the
// answer. True when the load was stopped before the window answered; without a window nothing
// is asked.
template <class Feedback>
bool stoppedBeforeAnswer(void (KestrelViewerMainWindow::*signal)(Feedback*), Feedback& feedback) {
    KestrelViewerMainWindow* window = s_mainWindow;
    if (!window)
        return false;
    return !KvImportHandOff::instance().askAndWait([&] { emit(window->*signal)(&feedback); });
}
} // namespace

void chooseObjectsCallback(KvLmFilerFeedbackForChooseObject& feedback) {
    if (stoppedBeforeAnswer(&KestrelViewerMainWindow::createDialogSg, feedback))
        feedback.getFilerFeedbackItemForChooseArrayPtr()->clear(); // choose nothing
}

void warningCallback(KvLmFilerFeedbackForWarning& feedback) {
    if (stoppedBeforeAnswer(&KestrelViewerMainWindow::showWarningSg, feedback))
        feedback.setAbort(true);
}

KestrelViewerMainWindow::KestrelViewerMainWindow(int mode, QWidget* parent)
    : KvLmUIBaseMainWindow(parent)
    , m_mode(mode) {
    initViewerResources();
    applyScaledStyleSheet();
    qRegisterMetaType<KvLmFilerFeedbackForChooseObject*>("KvLmFilerFeedbackForChooseObject*");
    qRegisterMetaType<KvLmFilerFeedbackForWarning*>("KvLmFilerFeedbackForWarning*");
    initGridParams(m_gridParams);
    initPerformanceParams(m_performanceParams);
    initAppearanceParams(m_appearanceParams);
    initGeneralParams(m_generalParams);
    s_mainWindow = this;

    auto shortcut = [this](const QKeySequence& keys, const char* slot) {
        connect(new QShortcut(keys, this), SIGNAL(activated()), this, slot);
    };
    shortcut(QKeySequence(QStringLiteral("Ctrl+O")), SLOT(onOpenMenuClick()));
    shortcut(QKeySequence(QStringLiteral("Ctrl+S")), SLOT(onSave()));
    shortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), SLOT(onSaveAs()));
    shortcut(QKeySequence(Qt::Key_F5), SLOT(onRegen()));
    shortcut(QKeySequence(QStringLiteral("Ctrl+Backspace")), SLOT(onZoomExtents()));

    m_generalParams.perFormatVectorization = mode == 0;
    m_performanceParams.perFormatVectorization = mode == 0;
    registerStoredSettingsTypes();
    readPerformanceSettings(m_performanceParams, QString());
    readAppearanceSettings(m_appearanceParams);
    readGridSettings(m_gridParams);
    readGeneralSettings(m_generalParams, QString(), false);

    m_worker = new ThreadWorker;
    connect(m_worker, &ThreadWorker::resultReady, this, &KestrelViewerMainWindow::onStorageOpenDone,
            Qt::QueuedConnection);
    connect(m_worker, &ThreadWorker::resultReady, this,
            &KestrelViewerMainWindow::onDatabaseLoadDone, Qt::QueuedConnection);
    connect(m_worker, &ThreadWorker::resultReady, this, &KestrelViewerMainWindow::onExportDone,
            Qt::QueuedConnection);
    connect(m_worker, &ThreadWorker::error, this, &KestrelViewerMainWindow::onErrorHandle,
            Qt::QueuedConnection);
    connect(m_worker, &ThreadWorker::unexpectedError, this,
            &KestrelViewerMainWindow::onUnexpectedError, Qt::QueuedConnection);
    // A stopped run reports nothing: an export stopped too late for its tab's close ends here.
    connect(
        m_worker, &QThread::finished, this, [this] { finishStoppedExport(); },
        Qt::QueuedConnection);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(1400, 800);
    QCoreApplication::setApplicationName(QStringLiteral("KestrelViewer"));
    updateWindowTitle();

    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("CentralWidget"));
    setCentralWidget(m_centralWidget);
    m_centralStack = new QStackedWidget(m_centralWidget);
    m_centralStack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    buildDockAndSplitter();

    m_fileTabs = new KvLmUIFileTabBar(m_centralStack);
    m_fileTabs->setStyleSheet(QStringLiteral("font: %1px;").arg(scaledBaseFontSize()));
    m_fileTabs->setCloseGuard([this](int index) { return mayCloseFileTab(index); });
    m_centralStack->addWidget(m_fileTabs);

    m_menuToolbar = std::make_unique<KvLmUIMenuToolbar>(m_centralWidget);
    m_itemPanel = std::make_unique<KvLmUIItemPanel>(m_centralWidget);
    if (m_generalParams.device == 0 && m_generalParams.useVisualStyles)
        m_itemPanel->addVisualStyleButtons();
    m_layout = new QVBoxLayout(m_centralWidget);
    m_layout->addWidget(m_menuToolbar->widget());
    m_layout->addWidget(m_itemPanel->widget());
    m_layout->addSpacing(2);
    m_layout->addWidget(m_splitter);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);

    QFile style(QStringLiteral(":/images/style.txt"));
    if (style.open(QIODevice::ReadOnly | QIODevice::Text))
        m_styleText = QString::fromUtf8(style.readAll());
    addDropShadow(m_menuToolbar->widget());
    addDropShadow(m_itemPanel->widget());
    addDropShadow(m_dockPanel->propertiesItem()->widget());
    addDropShadow(m_dockPanel->explorerItem()->widget());
    setStyleSheet(m_styleText);

    buildPanelsAndMenus();
    m_importParams.dwg.setBackground(0xffffff);
    m_menuToolbar->disableNavigation();
    m_reader.setFactory(kvLmGetFactory());

    m_loadingLabel = new QLabel(m_centralWidget);
    m_loadingLabel->setAlignment(Qt::AlignCenter);
    m_loadingMovie = new QMovie(QStringLiteral(":/images/loading.gif"), QByteArray(), this);
    m_loadingLabel->setMovie(m_loadingMovie);
    m_centralStack->addWidget(m_loadingLabel);
    m_backgroundLabel = new QLabel(m_centralWidget);
    m_backgroundLabel->setAlignment(Qt::AlignCenter);
    m_backgroundPicture = QPixmap(QStringLiteral(":/images/background.png"));
    m_centralStack->addWidget(m_backgroundLabel);
    m_centralStack->setCurrentWidget(m_backgroundLabel);
    m_centralStack->setMinimumWidth(int(width() * 0.05));

    connect(this, &KestrelViewerMainWindow::createDialogSg, this,
            &KestrelViewerMainWindow::createDialogSl, Qt::AutoConnection);
    connect(this, &KestrelViewerMainWindow::showWarningSg, this,
            &KestrelViewerMainWindow::showWarningSl, Qt::AutoConnection);

    updateUiState();
    showMaximized();
    m_dockPanel->setWidthLimits(width());
    applyPanelVisibility();

    restoreSplitterSizes();
    setAcceptDrops(true);
}

void KestrelViewerMainWindow::buildDockAndSplitter() {
    m_splitter = new QSplitter(m_centralWidget);
    m_splitter->setOpaqueResize(false);
    // Mode 0: the dock panel with hierarchy support, the hierarchy explorer shown first; mode 1:
    // the scene explorer only.
    m_dockPanel = std::make_unique<KvLmUIPalettePanel>(m_centralWidget, m_mode == 0);
    if (m_mode == 0) {
        m_hierarchyExplorer = m_dockPanel->createMHBExplorer(QStringLiteral("ObjectExplorer"));
        connect(m_hierarchyExplorer, &KvLmUIMHBObjectTreeExplorer::openOrreryObjectExplorerSg, this,
                &KestrelViewerMainWindow::openOrreryObjectExplorerSl);
    } else {
        m_objectExplorer = m_dockPanel->createOrreryExplorer(QStringLiteral("ObjectExplorer"));
    }
    m_splitter->addWidget(m_dockPanel->revisionsItem()->widget());
    m_splitter->addWidget(m_dockPanel->explorerItem()->widget());
    m_splitter->addWidget(m_centralStack);
    m_splitter->addWidget(m_dockPanel->propertiesItem()->widget());
    const int stretch[] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        m_splitter->setStretchFactor(i, stretch[i]);
        m_splitter->setCollapsible(i, i != 2);
    }
    // A new width of the splitter (the window's) keeps the panels' widths (eventFilter).
    m_splitter->installEventFilter(this);
    m_dockPanel->setPropertiesType(m_generalParams.propertiesType);
    connect(m_dockPanel->revisionTab(), &KvqRevTab::revisionChanged, this,
            &KestrelViewerMainWindow::onRevisionChanged);
    m_dockPanel->revisionTab()->setSwitchGuard([this] { return maySwitchRevision(); });
    shownExplorer()->setIsolateHidePerSession(m_generalParams.isolateHidePerSession);
    // The panels ask for their item back after hiding it for a rebuild.
    connect(m_dockPanel->propertiesItem(), &KvLmUIPanelItem::restorePaletteStateSg, this,
            [this] { applyPanelVisibility(); });
    connect(m_dockPanel->objectProperties(), &KvLmUIOrreryObjectProperties::updateViewer, this,
            &KestrelViewerMainWindow::onUpdateViewer);
    connect(m_dockPanel->objectProperties(), &KvLmUIOrreryObjectProperties::repaintViewer, this,
            &KestrelViewerMainWindow::onUpdateViewer);
    // The panel signals after an edit it wrote into the scene: the scene is no longer the one
    // last written.
    auto edited = [this] {
        if (KvLmUIBaseView* view = activeView())
            view->markSceneEdited();
    };
    connect(m_dockPanel->objectProperties(), &KvLmUIOrreryObjectProperties::updateViewer, this,
            edited);
    connect(m_dockPanel->objectProperties(), &KvLmUIOrreryObjectProperties::regenViewer, this,
            edited);
    // Device edits of the panel regenerate what the views show, then repaint.
    connect(m_dockPanel->objectProperties(), &KvLmUIOrreryObjectProperties::regenViewer, this,
            [this] {
                if (KvLmUIBaseView* view = activeView()) {
                    view->regen(1);
                    view->update();
                }
            });
}

KestrelViewerMainWindow::~KestrelViewerMainWindow() {
    stopAllWork();
    if (s_mainWindow == this)
        s_mainWindow = nullptr;
    // The views go before the toolkit objects they name.
    if (m_fileTabs)
        closeAllViews(m_fileTabs);
    delete m_centralWidget;
    m_centralWidget = nullptr;
    m_fileTabs = nullptr;
    delete m_worker;
}

QWidget* KestrelViewerMainWindow::backgroundPage() const {
    return m_backgroundLabel;
}

QWidget* KestrelViewerMainWindow::loadingPage() const {
    return m_loadingLabel;
}

void KestrelViewerMainWindow::stopAllWork() {
    // Cooperative: the running task is cancelled and waited for; nothing it produces is used.
    // A task still running after the wait holds databases the window would free under it: the
    // program ends at once instead (settings are written as they change).
    if (m_worker && m_worker->isRunning() && !m_worker->terminateTask(kStopWaitMs)) {
        std::fputs("Kestrel Viewer: the running task did not stop; the program ends without "
                   "waiting for it.\n",
                   stderr);
        std::fflush(nullptr);
        std::_Exit(kExitTaskNotStopped);
    }
    qDeleteAll(m_waitingTasks);
    m_waitingTasks.clear();
    clearAllTask();
}

bool KestrelViewerMainWindow::holdsTask(quint64 id) const {
    for (const ThreadTask* t :
         {static_cast<const ThreadTask*>(m_loadTask), static_cast<const ThreadTask*>(m_exportTask),
          static_cast<const ThreadTask*>(m_revisionTask)})
        if (t && t->id() == id)
            return true;
    return false;
}

bool KestrelViewerMainWindow::isBusy() const {
    return m_loadTask || m_exportTask || m_revisionTask || (m_worker && m_worker->isRunning());
}

bool KestrelViewerMainWindow::openStorageOf(RevisionImportTaskImpl* task) {
    // The worker is idle: the reader takes the storage, the revision tab lists it at once and
    // waits, disabled, for the conversion, and the revisions panel is shown.
    bool opened = false;
    if (!runGuarded(this, [&] { opened = task->openStorage(); }))
        return false; // the guard told the storage's own error
    if (!opened) {
        kvPromptWarning(this, QStringLiteral("Kestrel Viewer"),
                        QStringLiteral("Revision storage \"%1\" can't be opened.")
                            .arg(toQString(task->storagePath())));
        return false;
    }
    if (KvqRevTab* tab = revisionTab()) {
        runGuarded(this, [&] { tab->setRevisionController(&m_reader); });
        tab->setEnabled(false);
    }
    return true;
}

void KestrelViewerMainWindow::startTask(ThreadTask* task) {
    if (auto* storage = qobject_cast<RevisionImportTaskImpl*>(task);
        storage && storage->opensStorage() && !openStorageOf(storage)) {
        // Told why; the requests after it go on.
        delete task;
        if (!m_waitingTasks.isEmpty()) {
            startNextWaitingTask();
            return;
        }
        m_loadingMovie->stop();
        showIdlePage();
        setCursor(Qt::ArrowCursor);
        updateUiState();
        return;
    }
    if (auto* load = qobject_cast<FileLoadTaskImpl*>(task)) {
        m_loadTask = load;
    } else if (auto* revision = qobject_cast<RevisionImportTaskImpl*>(task)) {
        m_revisionTask = revision;
        holdScenes(true);
        // A storage's revisions are shown beside its conversion (set before the worker runs).
        if (revision->statistics().sourceKind() == KvViewerLoadKind::kRevisionStorage &&
            !m_revisionsShown)
            setRevisionsShown(true);
    } else if (auto* pdf = qobject_cast<ExportPdfTaskImpl*>(task)) {
        m_exportTask = pdf;
    }
    m_worker->setTask(task);
    m_worker->start(QThread::InheritPriority);
    updateExportRow();
}

void KestrelViewerMainWindow::holdScenes(bool held) {
    // A revision task brings the shown scene up to date on the worker: until it ends no view
    // draws or takes input and no panel walks or edits the scene.
    if (held && m_centralStack && m_loadingLabel)
        m_centralStack->setCurrentWidget(m_loadingLabel);
    if (m_fileTabs)
        m_fileTabs->setEnabled(!held);
    if (m_dockPanel) {
        m_dockPanel->explorerItem()->widget()->setEnabled(!held);
        m_dockPanel->propertiesItem()->widget()->setEnabled(!held);
    }
    // The options pages read and set the active view; saving writes its scene.
    m_scenesHeld = held;
    updateMenuRows();
}

void KestrelViewerMainWindow::updateExportRow() {
    // One worker: no export is offered while a task runs.
    if (!m_sliderMenu)
        return;
    if (QPushButton* b = m_sliderMenu->rowButton(QStringLiteral("ExportPDF")))
        b->setEnabled(activeView() != nullptr && !isBusy());
}

void KestrelViewerMainWindow::requestTask(ThreadTask* task) {
    if (!task)
        return;
    if (isBusy())
        m_waitingTasks.append(task);
    else
        startTask(task);
}

void KestrelViewerMainWindow::startNextWaitingTask() {
    if (m_closing || m_waitingTasks.isEmpty() || isBusy())
        return;
    ThreadTask* next = m_waitingTasks.takeFirst();
    if (!qobject_cast<FileLoadTaskImpl*>(next)) {
        m_centralStack->setCurrentWidget(m_loadingLabel);
        m_loadingMovie->start();
    }
    startTask(next);
}

void KestrelViewerMainWindow::clearAllTask() {
    // The worker has finished with these (the completion slots run after its run).
    if (m_worker && m_worker->isRunning())
        m_worker->wait();
    if (m_worker)
        m_worker->setTask(nullptr);
    delete m_loadTask;
    m_loadTask = nullptr;
    delete m_exportTask;
    m_exportTask = nullptr;
    if (m_revisionTask)
        holdScenes(false);
    delete m_revisionTask;
    m_revisionTask = nullptr;
    removePendingDatabases();
    updateExportRow();
}

void KestrelViewerMainWindow::showIdlePage() {
    if (m_fileTabs->count() > 0)
        m_centralStack->setCurrentWidget(m_fileTabs);
    else
        m_centralStack->setCurrentWidget(m_backgroundLabel);
}

int KestrelViewerMainWindow::addDeviceTabBar(KvLmUIFileTabBar* fileTabs, const QString& title) {
    auto* devices = new KvLmUIDeviceTabBar(fileTabs);
    devices->setTabPosition(QTabWidget::South);
    QObject::connect(devices, &QTabWidget::currentChanged, devices,
                     &KvLmUIDeviceTabBar::tabSelected);
    return fileTabs->addTab(devices, title);
}

KvLmUIDeviceTabBar* KestrelViewerMainWindow::deviceTabBarAt(KvLmUIFileTabBar* fileTabs, int index) {
    return qobject_cast<KvLmUIDeviceTabBar*>(fileTabs->widget(index));
}

void KestrelViewerMainWindow::closeAllViews(KvLmUIFileTabBar* fileTabs) {
    for (int f = 0; f < fileTabs->count(); ++f) {
        KvLmUIDeviceTabBar* devices = deviceTabBarAt(fileTabs, f);
        if (!devices)
            continue;
        for (int d = devices->count() - 1; d >= 0; --d)
            if (auto* view = qobject_cast<KvLmUIBaseView*>(devices->widget(d)))
                view->close();
    }
}

void KestrelViewerMainWindow::attachView(KvLmUIBaseView* view) {
    view->resize(m_centralStack->size() * devicePixelRatioF());
    m_viewCounts[view->databaseId()] = m_viewCounts.value(view->databaseId()) + 1;
    connect(view, &KvLmUIBaseView::closeBrowserModel, this,
            &KestrelViewerMainWindow::clearObjectExplorer);
    connect(view, &KvLmUIBaseView::closeView, this, &KestrelViewerMainWindow::onCloseBaseView);
    connect(view, &KvLmUIBaseView::escPressedSg, this,
            &KestrelViewerMainWindow::resetDraggerButtonStateSl);
    connect(view, &KvLmUIBaseView::updateViewStateSg, this,
            &KestrelViewerMainWindow::updateViewStateSl);
    connect(view, &KvLmUIBaseView::hideSliderMenuSg, this,
            &KestrelViewerMainWindow::hideSliderMenuSl);
    connect(view, &KvLmUIBaseView::resetRotatingBtnSg, this,
            &KestrelViewerMainWindow::resetRotationBtnSl);
    // The button just pressed shows what did not happen: the buttons show the view again.
    connect(view, &KvLmUIBaseView::cameraChangeRefusedSg, this, [this] {
        updateViewStateSl();
        resetDraggerButtonStateSl();
    });
    // One view wrote the database: every view of it shows the scene as written, and the file
    // written is the document from now on.
    connect(view, &KvLmUIBaseView::sceneSavedSg, this,
            [this, view](const KvLmDatabaseId& database) { takeSavedFile(view, database); });
    connect(view, &KvLmUIBaseView::unsavedWorkChangedSg, this,
            &KestrelViewerMainWindow::updateWindowTitle);
}

void KestrelViewerMainWindow::takeSavedFile(KvLmUIBaseView* saver, const KvLmDatabaseId& database) {
    const QString written = saver->streamFileName();
    // A revision's scene stays the storage's (its revisions are still switched to); a scene
    // stream written from any other file is that file from now on.
    const bool asDocument = !m_reader.hasRevisionDatabase(database);
    for (int f = 0; f < m_fileTabs->count(); ++f) {
        bool ofFile = false;
        for (KvLmUIBaseView* v : fileViews(f))
            if (v->databaseId() == database) {
                v->takeWrittenFile(written, asDocument);
                ofFile = true;
            }
        if (ofFile && asDocument)
            m_fileTabs->setTabText(f, QFileInfo(written).fileName());
    }
    if (asDocument) {
        refreshRecentAndMenu(written);
        // The panels name the file written (the database page, the hierarchy's root): the
        // explorer is filled again from the scene.
        if (KvLmUIBaseView* view = activeView(); view && view->databaseId() == database) {
            if (KvLmUIBaseObjectExplorer* explorer = shownExplorer())
                runGuarded(this, [&] { explorer->clearExplorer(); });
            bindActiveViewPanels();
        }
    }
    updateWindowTitle();
}

void KestrelViewerMainWindow::updateWindowTitle() {
    KvLmUIBaseView* view = activeView();
    const int f = m_fileTabs ? m_fileTabs->currentIndex() : -1;
    if (!view || f < 0) {
        setWindowTitle(QStringLiteral("Kestrel Viewer"));
        setWindowModified(false);
        return;
    }
    setWindowTitle(m_fileTabs->tabText(f) + QStringLiteral("[*] - Kestrel Viewer"));
    bool unsaved = false;
    runGuarded(this, [&] {
        for (KvLmUIBaseView* v : fileViews(f))
            unsaved = unsaved || v->hasUnsavedWork();
    });
    setWindowModified(unsaved);
}

QList<KvLmUIBaseView*> KestrelViewerMainWindow::fileViews(int fileIndex) const {
    QList<KvLmUIBaseView*> views;
    if (!m_fileTabs)
        return views;
    for (int f = 0; f < m_fileTabs->count(); ++f) {
        if (fileIndex >= 0 && f != fileIndex)
            continue;
        KvLmUIDeviceTabBar* devices = deviceTabBarAt(m_fileTabs, f);
        for (int d = 0; devices && d < devices->count(); ++d)
            if (auto* view = qobject_cast<KvLmUIBaseView*>(devices->widget(d)))
                views.append(view);
    }
    return views;
}

bool KestrelViewerMainWindow::mayCloseFileTab(int fileIndex) {
    return mayLoseUnsavedWork(fileViews(fileIndex), m_fileTabs->tabText(fileIndex),
                              QStringLiteral("Do you want to save the scene before it closes?"),
                              QStringLiteral("Close it without saving?"));
}

bool KestrelViewerMainWindow::mayLoseUnsavedWork(const QList<KvLmUIBaseView*>& views,
                                                 const QString& name, const QString& question,
                                                 const QString& unsavableQuestion) {
    // The views of a file share its scene: one question for the file, one save writes it all.
    KvLmUIBaseView* unsaved = nullptr;
    runGuarded(this, [&] {
        for (KvLmUIBaseView* view : views)
            if (!unsaved && view->hasUnsavedWork())
                unsaved = view;
    });
    if (!unsaved)
        return true;
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Warning;
    m.parent = this;
    m.title = QStringLiteral("Kestrel Viewer");
    m.text = QStringLiteral("\"%1\" has markups or changes that are not saved.").arg(name);
    // While a revision task brings the scene up to date on the worker, nothing may write it.
    if (m_scenesHeld) {
        m.informativeText =
            QStringLiteral(
                "The scene is being brought up to date and can be saved when that ends. ") +
            unsavableQuestion;
        m.buttons = QMessageBox::Discard | QMessageBox::Cancel;
        m.defaultButton = QMessageBox::Cancel;
    } else {
        m.informativeText = question;
        m.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
        m.defaultButton = QMessageBox::Save;
    }
    const QMessageBox::StandardButton answer = KvLmUIPrompts::current().showMessage(m);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save || m_scenesHeld)
        return false;
    // The scene stream keeps the markups; a save that did not happen keeps everything as it was.
    bool saved = false;
    runGuarded(this, [&] { saved = unsaved->save(); });
    return saved;
}

QObject* KestrelViewerMainWindow::collisionResultsReceiver() {
    if (m_objectExplorer && shownExplorer() == m_objectExplorer)
        return m_objectExplorer;
    // Beside another explorer the collisions go to the properties panel that is shown (a
    // file's hierarchy tree shows its node panel, not the scene object panel).
    if (m_dockPanel)
        if (KvLmUIBaseObjectProperties* shown = m_dockPanel->activePropertiesWidget())
            return shown;
    return objectProperties();
}

void KestrelViewerMainWindow::clearObjectExplorer() {
    if (KvLmUIBaseObjectExplorer* e = shownExplorer())
        runGuarded(
            this, [&] { e->clearExplorer(); });
}

void KestrelViewerMainWindow::onCloseBaseView(KvLmUIBaseView* view) {
    if (!view)
        return;
    if (m_activeView == view)
        m_activeView = nullptr;
    const KvLmDatabaseId db = view->databaseId();
    if (m_viewCounts.contains(db)) {
        m_reader.removeDatabase(db);
        const int count = m_viewCounts.value(db);
        if (count > 1) {
            m_viewCounts[db] = count - 1;
        } else {
            m_viewCounts.remove(db);
            removeClosedDatabase(db);
        }
    }
    // A view that closed by itself (device dialog Cancel) takes its tab with it, and the file
    // tab goes when it held no other view.
    KvLmUIDeviceTabBar* devices = nullptr;
    for (QWidget* w = view->parentWidget(); w && !devices; w = w->parentWidget())
        devices = qobject_cast<KvLmUIDeviceTabBar*>(w);
    if (!devices)
        return;
    const int index = devices->indexOf(view);
    if (index >= 0) {
        devices->removeTab(index);
        view->deleteLater();
    }
    if (devices->count() == 0) {
        QPointer<KvLmUIDeviceTabBar> guard(devices);
        QTimer::singleShot(0, this, [this, guard] {
            if (!guard || !m_fileTabs)
                return;
            const int fileIndex = m_fileTabs->indexOf(guard.data());
            if (fileIndex >= 0)
                m_fileTabs->tabClose(fileIndex);
        });
    }
}

void KestrelViewerMainWindow::removeClosedDatabase(const KvLmDatabaseId& database) {
    // An export of the file whose tab closes is stopped (it writes no file); one that does not
    // stop in time still reads the database on the worker, which then goes when it has ended.
    if (m_exportTask && m_exportTask->databaseId() == database) {
        if (!m_worker || !m_worker->terminateTask(kStopWaitMs)) {
            m_pendingRemovals.append(database);
            return;
        }
        finishStoppedExport();
    }
    m_reader.factory().removeDatabase(database);
}

void KestrelViewerMainWindow::finishStoppedExport() {
    if (!m_exportTask || !m_exportTask->isCancelled() || (m_worker && m_worker->isRunning()))
        return;
    // As a finished export ends, without its statistics.
    clearAllTask();
    setCursor(Qt::ArrowCursor);
    updateUiState();
    startNextWaitingTask();
}

void KestrelViewerMainWindow::removePendingDatabases() {
    if (m_exportTask)
        return;
    const QList<KvLmDatabaseId> pending = m_pendingRemovals;
    m_pendingRemovals.clear();
    for (const KvLmDatabaseId& database : pending)
        if (!m_viewCounts.contains(database))
            m_reader.factory().removeDatabase(database);
}

void KestrelViewerMainWindow::tabChangedSl(KvLmUIBaseView* view) {
    m_activeView = view;
    bindActiveViewPanels(false);
    updateUiState();
}

void KestrelViewerMainWindow::fileTabChangedSl(KvLmUIBaseView* view) {
    m_activeView = view;
    bindActiveViewPanels();
    if (m_fileTabs->count() == 0) {
        if (!isBusy())
            m_centralStack->setCurrentWidget(m_backgroundLabel);
        if (m_menuToolbar) {
            m_menuToolbar->navigationBar()->parkSlider(9);
            m_menuToolbar->navigationBar()->deactivate();
        }
        if (m_itemPanel)
            m_itemPanel->stack()->slideInIdx(KvLmUIItemPanel::kPanelsPage,
                                             KvLmUISlidingStackedWidget::Automatic);
        if (m_revisionsShown) {
            if (KvqRevTab* tab = revisionTab())
                tab->setRevisionController(nullptr);
            setRevisionsShown(false);
        }
    }
    // (While a revision task runs the worker owns the reader: its end makes its scene current.)
    if (view && !m_revisionTask) {
        m_reader.setCurrentDatabase(view->databaseId());
        bindRevisionTab(view);
        applyPanelVisibility();
    }
    updateUiState();
}

void KestrelViewerMainWindow::createDialogSl(KvLmFilerFeedbackForChooseObject* feedback) {
    KvImportHandOff& handOff = KvImportHandOff::instance();
    if (feedback && handOff.isWaiting()) {
        // The dialog edits a copy: a load stopped meanwhile may take the original with it.
        KvLmFilerFeedbackForChooseObject copy = *feedback;
        KvLmUIViewsChooseDialog dialog(copy, nullptr);
        const int result = KvLmUIPrompts::current().execDialog(dialog);
        QApplication::restoreOverrideCursor();
        if (result == 0)
            copy.getFilerFeedbackItemForChooseArrayPtr()->clear();
        if (handOff.isWaiting())
            *feedback = copy;
    }
    handOff.answer();
}

void KestrelViewerMainWindow::showWarningSl(KvLmFilerFeedbackForWarning* feedback) {
    KvImportHandOff& handOff = KvImportHandOff::instance();
    if (feedback && handOff.isWaiting()) {
        const QString text = toQString(feedback->getDisplayString());
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        KvLmUIPrompts::Message m;
        m.icon = QMessageBox::Warning;
        m.title = QStringLiteral("Warning");
        m.text = text;
        m.buttons = QMessageBox::Abort | QMessageBox::Ignore;
        const bool abort = KvLmUIPrompts::current().showMessage(m) == QMessageBox::Abort;
        QApplication::restoreOverrideCursor();
        if (abort && handOff.isWaiting())
            feedback->setAbort(true);
    }
    handOff.answer();
}

void KestrelViewerMainWindow::onExitMenuClick() {
    // A question about unsaved work is asked over the views, not beside the open menu.
    if (m_sliderMenu && m_sliderMenu->isOpened())
        m_sliderMenu->hideMenu();
    close();
}

void KestrelViewerMainWindow::onZoomExtents() {
    onActiveView([](KvLmUIBaseView* view) { view->runNavigationAction(6); });
}

void KestrelViewerMainWindow::onUpdateViewer() {
    if (KvLmUIBaseView* view = activeView())
        view->update();
}

void KestrelViewerMainWindow::exportToPdf() {
    if (m_sliderMenu)
        m_sliderMenu->hideMenu();
    auto refuseWhileBusy = [this] {
        if (!isBusy())
            return false;
        // One worker: an export never goes to a thread that is still loading.
        kvPromptWarning(this, QStringLiteral("Kestrel Viewer"),
                        QStringLiteral("Please wait until the file is loaded."));
        return true;
    };
    if (refuseWhileBusy())
        return;
    KvLmPdfExportParams params;
    if (m_fileTabs)
        params.setOutputFileName(
            toKvString(m_fileTabs->tabText(m_fileTabs->property("activeTab").toInt())));
    bool accepted = false;
    runGuarded(this, [&] {
        KvLmUIPdfExportParameters dialog(m_reader.currentDatabaseId(), &params, this);
        accepted = KvLmUIPrompts::current().execDialog(dialog) == QDialog::Accepted;
    });
    if (!accepted || refuseWhileBusy())
        return;
    auto* task = new ExportPdfTaskImpl(&m_reader, params);
    m_menuToolbar->disableNavigation();
    setCursor(Qt::WaitCursor);
    startTask(task);
}

void KestrelViewerMainWindow::onExportDone(quint64 id) {
    if (!m_exportTask || m_exportTask->id() != id)
        return;
    runGuarded(this, [&] {
        KvLmUIExportStatisticDialog statistics(m_exportTask->outputFile(), m_exportTask->elapsed(),
                                               nullptr);
        KvLmUIPrompts::current().execDialog(statistics);
    });
    clearAllTask();
    setCursor(Qt::ArrowCursor);
    updateUiState();
    startNextWaitingTask();
}

void KestrelViewerMainWindow::keyPressEvent(QKeyEvent* event) {
    if (KvLmUIBaseView* view = activeView())
        QCoreApplication::sendEvent(view, event);
}

void KestrelViewerMainWindow::resizeEvent(QResizeEvent* event) {
    KvLmUIBaseMainWindow::resizeEvent(event);
    if (m_dockPanel)
        m_dockPanel->setWidthLimits(width());
    if (m_backgroundLabel && !m_backgroundPicture.isNull()) {
        const QSize target(qRound(width() * 0.6), qRound(height() * 0.6));
        m_backgroundLabel->setPixmap(
            m_backgroundPicture.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void KestrelViewerMainWindow::closeEvent(QCloseEvent* event) {
    // What the user made is not lost without a question; cancel keeps everything as it was.
    if (!m_closing && m_fileTabs)
        for (int f = 0; f < m_fileTabs->count(); ++f)
            if (!mayCloseFileTab(f)) {
                event->ignore();
                return;
            }
    // A running load or export is stopped and waited for before any view or database goes.
    m_closing = true;
    stopAllWork();
    closeAllViews(m_fileTabs);
    event->accept();
}

void KestrelViewerMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void KestrelViewerMainWindow::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasUrls())
        openDroppedUrls(event->mimeData()->urls());
}

QString KestrelViewerMainWindow::applicationDisplayName() {
    static QString s_name;
    if (!s_name.isEmpty())
        return s_name;
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    if (base.startsWith(QStringLiteral("Kestrel Viewer"))) {
        s_name = tr("Kestrel Viewer");
        const QString rest = base.mid(19).trimmed();
        if (!rest.isEmpty())
            s_name += QLatin1Char(' ') + rest;
        QCoreApplication::setApplicationName(s_name);
    } else {
        s_name = base;
    }
    return s_name;
}

void KestrelViewerMainWindow::reportOpenFailure() {
    m_loadingMovie->stop();
    showIdlePage();
    setCursor(Qt::ArrowCursor);
    kvPromptWarning(this, applicationDisplayName(), tr("Error during open file."));
}

KvLmUIBaseView* KestrelViewerMainWindow::activeView() const {
    return m_activeView.data();
}

QList<int> KestrelViewerMainWindow::defaultSplitterSizes() const {
    // Wide enough at the first start for the names of the revisions list and the explorer and
    // for the properties' captions beside whole values ("..." buttons in sight); the views
    // keep the rest, at least half the window (fitPanelSizes).
    const int w = width();
    const int revisions = std::max(kRevisionsFirstWidth, int(w * 0.16));
    const int explorer = std::max(kExplorerFirstWidth, int(w * 0.16));
    const int properties = std::max(kPropertiesFirstWidth, int(w * 0.28));
    return {revisions, explorer, std::max(1, w - explorer - properties), properties};
}

int KestrelViewerMainWindow::panelsWidth() const {
    // The splitter's width once it is laid out, else the window's.
    return m_splitter && m_splitter->isVisible() && m_splitter->width() > 0 ? m_splitter->width()
                                                                            : width();
}

int KestrelViewerMainWindow::viewsLeastWidth(int storedViews) const {
    // Half the window, or what the stored layout left the views when the user made them
    // narrower, but never less than a third.
    const int w = panelsWidth();
    return std::min(w / 2, std::max(storedViews, w / 3));
}

QList<int> KestrelViewerMainWindow::fitPanelSizes(QList<int> sizes, bool withRevisions) const {
    // The panels shown give way in proportion when they would leave the views less than their
    // least width, each down to its minimum; the properties panel keeps room for its value
    // column beside its captions.
    if (sizes.size() != 4)
        return sizes;
    const int w = panelsWidth();
    // (Each shown panel's splitter handle takes room too.)
    const int handles = m_splitter ? m_splitter->handleWidth() * (withRevisions ? 3 : 2) : 0;
    const int room = w - viewsLeastWidth(sizes[2]) - handles;
    const bool shown[4] = {withRevisions, true, false, true};
    int panels = 0;
    for (int i : {0, 1, 3})
        if (shown[i])
            panels += sizes[i];
    if (panels > room) {
        // Each shown panel its share of the room, but the properties room for a value column
        // beside their captions and the revisions list for its description column; what that
        // leaves over the room comes off the explorer first.
        // (The dock's items are at least a tenth of the window wide, KvLmUIPalettePanel.)
        int least[4] = {};
        for (int i : {0, 1, 3}) {
            QWidget* item = m_splitter ? m_splitter->widget(i) : nullptr;
            least[i] = std::max({1, item ? item->minimumWidth() : 1, int(w * 0.1)});
        }
        least[3] = std::max(least[3], std::min(kPropertiesLeastWidth, room * 9 / 20));
        least[0] = std::max(least[0], std::min(kRevisionsLeastWidth, room * 3 / 10));
        int sum = 0;
        for (int i : {0, 1, 3}) {
            if (!shown[i])
                continue;
            const int share = int(double(sizes[i]) * room / panels);
            sizes[i] = std::max(std::min(sizes[i], least[i]), share);
            sum += sizes[i];
        }
        for (int i : {1, 0, 3}) {
            if (!shown[i] || sum <= room)
                continue;
            const int give = std::min(sum - room, std::max(0, sizes[i] - least[i]));
            sizes[i] -= give;
            sum -= give;
        }
    }
    // (The views' entry stays: the splitter gives them the rest, their stretch.)
    return sizes;
}

void KestrelViewerMainWindow::applyPanelSizes() {
    // The shown panels take their widths (fitted to the window), the views the rest.
    if (!m_splitter || m_splitter->count() != 4 || m_panelSizes.size() != 4)
        return;
    bool shown[4];
    for (int i = 0; i < 4; ++i)
        shown[i] = i == 2 || !m_splitter->widget(i)->isHidden();
    const QList<int> usable = usableSplitterSizes(m_panelSizes);
    QList<int> sizes = usable;
    for (int i : {0, 1, 3})
        if (!shown[i])
            sizes[i] = 0;
    sizes = fitPanelSizes(sizes, shown[0]);
    const QList<int> now = m_splitter->sizes();
    bool same = true;
    int panels = 0;
    for (int i : {0, 1, 3}) {
        if (!shown[i]) {
            sizes[i] = usable[i];
            continue;
        }
        panels += sizes[i];
        same = same && now[i] == sizes[i];
    }
    if (same)
        return;
    sizes[2] = std::max(1, m_splitter->width() - panels);
    m_splitter->setSizes(sizes);
    m_appliedSizes = m_splitter->sizes();
}

QList<int> KestrelViewerMainWindow::usableSplitterSizes(const QList<int>& stored) const {
    // One entry per position (revisions, explorer, the view area, properties). A list of
    // another length is no layout; an entry that would leave its panel invisible (0, negative,
    // or less than its minimum width) takes its default.
    const QList<int> defaults = defaultSplitterSizes();
    if (stored.size() != defaults.size())
        return defaults;
    QList<int> sizes = stored;
    for (int i = 0; i < sizes.size(); ++i) {
        QWidget* w = m_splitter ? m_splitter->widget(i) : nullptr;
        const int least = std::max(1, w ? w->minimumWidth() : 1);
        if (sizes[i] < least)
            sizes[i] = defaults[i];
    }
    return sizes;
}

void KestrelViewerMainWindow::restoreSplitterSizes() {
    qRegisterMetaTypeStreamOperators<QList<int>>("QList<int>");
    const QList<int> defaults = defaultSplitterSizes();
    const QVariant stored =
        openViewerSettings()->valueOr(KvSetting::kSplitterValues, QVariant::fromValue(defaults));
    m_panelSizes = usableSplitterSizes(stored.canConvert<QList<int>>() ? stored.value<QList<int>>()
                                                                       : defaults);
    applyPanelSizes();
    connect(m_splitter, &QSplitter::splitterMoved, this,
            &KestrelViewerMainWindow::storeSplitterSizes);
}

void KestrelViewerMainWindow::storeSplitterSizes() {
    // A hidden panel reports 0: it keeps the size it had when it was last shown. A panel the
    // user dragged shut is switched off, so that its button tells what is shown. A panel the
    // drag left alone keeps its own width, whatever a narrow window fits it to now; the store
    // keeps what the screen shows.
    const QList<int> sizes = m_splitter->sizes();
    QList<int> stored = m_panelSizes;
    bool collapsed[4] = {};
    for (int i = 0; i < sizes.size() && i < m_panelSizes.size(); ++i) {
        QWidget* w = m_splitter->widget(i);
        if (!w || w->isHidden())
            continue;
        if (sizes[i] <= 0) {
            collapsed[i] = true;
            continue;
        }
        stored[i] = sizes[i];
        if (i >= m_appliedSizes.size() || sizes[i] != m_appliedSizes[i] || i == 2)
            m_panelSizes[i] = sizes[i];
    }
    m_appliedSizes = sizes;
    openViewerSettings()->setValue(KvSetting::kSplitterValues, QVariant::fromValue(stored));
    if (collapsed[0] && m_revisionsShown)
        setRevisionsShown(false);
    if (collapsed[1] && m_explorerShown)
        visibleObjectExplorer();
    if (collapsed[3] && m_propertiesShown)
        visibleProperties();
}

void addDropShadow(QWidget* widget) {
    if (!widget)
        return;
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setOffset(0, 0);
    effect->setBlurRadius(7);
    effect->setColor(QColor(0, 0, 0, 120));
    widget->setGraphicsEffect(effect);
}
