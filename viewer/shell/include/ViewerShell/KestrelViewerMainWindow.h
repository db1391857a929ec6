// KestrelViewerMainWindow: the viewer's single top-level window.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerShell/FileOpenRequest.h>
#include <ViewerShell/Viewer.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/AppearanceParams.h>
#include <ViewerShellBase/KvLmUIBaseMainWindow.h>

#include <LM_Orrery/KvLmImportParams.h>
#include <ViewerOptions/ImportParamsSet.h>

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class ExportPdfTaskImpl;
class FileLoadTaskImpl;
class KvLmUIBaseView;
class KvLmUIDeviceTabBar;
class KvLmUIFileTabBar;
class KvLmUIItemPanel;
class KvLmUIMenuToolbar;
class KvLmUISliderMenu;
class KvLmViewerOpenRecentMenu;
class KvGeVector3d;
class KvGePoint3d;
class QLabel;
class QMovie;
class QSplitter;
class KvLmUIBaseObjectExplorer;
class KvLmUIMHBObjectTreeExplorer;
class KvLmUIOrreryObjectExplorer;
class KvLmUIOrreryObjectProperties;
class KvLmUIPalettePanel;
class KvqRevTab;
class QStackedWidget;
class QVBoxLayout;
class RevisionImportTaskImpl;
class ThreadTask;
class ThreadWorker;

/// The main window: background, loading and file-tab pages, the worker thread with its task
/// slots and the queue of waiting tasks, the settings records and the database reader.
class VIEWERSHELL_EXPORT KestrelViewerMainWindow : public KvLmUIBaseMainWindow {
    Q_OBJECT
public:
    explicit KestrelViewerMainWindow(int mode = 0, QWidget* parent = nullptr);
    ~KestrelViewerMainWindow() override;

    /// How long closing waits for the running task to stop, and the exit code of the program
    /// when it has not stopped by then.
    static constexpr unsigned long kStopWaitMs = 800;
    static constexpr int kExitTaskNotStopped = 3;
    /// Panel widths of a first start (pixels, the least of them) and the least width of the
    /// properties panel beside the views (its captions and a readable value column), as far as
    /// half of what the views leave (fitPanelSizes).
    static constexpr int kRevisionsFirstWidth = 240;
    static constexpr int kExplorerFirstWidth = 220;
    static constexpr int kPropertiesFirstWidth = 420;
    static constexpr int kPropertiesLeastWidth = 320;
    /// The least width of the revisions list beside the views (its graph and descriptions).
    static constexpr int kRevisionsLeastWidth = 220;

    // KvLmUIBaseMainWindow.
    /// The scene explorer when it is shown (it relays the results), else the scene-object panel.
    QObject* collisionResultsReceiver() override;
    /// The scene explorer (null until first shown).
    KvLmUIOrreryObjectExplorer* objectExplorer() const { return m_objectExplorer; }
    KvLmUIMHBObjectTreeExplorer* hierarchyExplorer() const { return m_hierarchyExplorer; }
    /// The explorer shown in the dock panel.
    KvLmUIBaseObjectExplorer* shownExplorer() const;
    KvLmUIOrreryObjectProperties* objectProperties() const;
    KvLmUIPalettePanel* dockPanel() const { return m_dockPanel.get(); }
    /// The dock panel's revision tab.
    KvqRevTab* revisionTab() const;
    int mode() override { return m_mode; }
    /// "All" and "Active View" are enabled exactly when the active view is not isolated.
    void updateIsolationButtons() override;
    const AppearanceParams* appearanceParams() override { return &m_appearanceParams; }
    virtual bool hasModelHubTree(const KvString& fileName, const KvLmDatabaseId& database);
    virtual void reportOpenFailure();

    // The open road.
    void openFilePath(const QString& path);
    void openFile(FileOpenRequest& request);
    /// The family's parameter object (after its options form, when one is asked), or null for
    /// an unknown suffix or a cancelled form.
    KvLmBaseImportParams* selectImportParams(const QString& suffix, bool ask, bool interactive);
    /// Runs the options form of that name modally: 1 accepted, 0 cancelled or no such form.
    int runImportOptionsForm(const QString& formName);
    /// Runs a family's update step without showing its form, once a run, so that the stored
    /// options reach the parameter object when the form is not shown.
    void loadStoredImportOptions(int32_t format);
    /// In mode 0 the STL and OBJ imports (form names "STL", "OBJ") build their hierarchy tree
    /// with its properties: the same whether the form runs or the stored options stand in.
    void chooseHierarchyTree(const QString& formName);
    /// The upper-case text after the last "." of the path's file name; empty without one.
    static QString upperSuffixOf(const QString& path);
    /// The family text of an upper-case suffix ("Stl", "Dwg", ...; empty for none).
    static QString importFamilyOf(const QString& upperSuffix);
    /// Opens the dropped local files (at most 20) whose suffixes are supported.
    void openDroppedUrls(const QList<QUrl>& urls);
    static QString applicationDisplayName();

    // State, for the panels and for tests.
    KvLmUIFileTabBar* fileTabs() const { return m_fileTabs; }
    QStackedWidget* centralStack() const { return m_centralStack; }
    QWidget* backgroundPage() const;
    QWidget* loadingPage() const;
    KvLmUIBaseView* activeView() const;
    ThreadWorker* worker() const { return m_worker; }
    FileLoadTaskImpl* loadTask() const { return m_loadTask; }
    RevisionImportTaskImpl* revisionTask() const { return m_revisionTask; }
    ExportPdfTaskImpl* exportTask() const { return m_exportTask; }
    int waitingTaskCount() const { return m_waitingTasks.size(); }
    /// True while a task runs or sits in a task slot.
    bool isBusy() const;
    /// Runs the task now, or queues it behind the running one.
    void requestTask(ThreadTask* task);
    Viewer& reader() { return m_reader; }
    ImportParamsSet& importParams() { return m_importParams; }
    const KvLmUIDatabaseInfo& loadStatistics() const { return m_loadStatistics; }
    const GeneralParams& generalParams() const { return m_generalParams; }
    const GridParams& gridParams() const { return m_gridParams; }
    const PerformanceParams& performanceParams() const { return m_performanceParams; }
    KvLmUIItemPanel* itemPanel() const { return m_itemPanel.get(); }
    KvLmUIMenuToolbar* menuToolbar() const { return m_menuToolbar.get(); }
    KvLmUISliderMenu* sliderMenu() const { return m_sliderMenu.get(); }
    KvLmViewerOpenRecentMenu* recentMenu() const { return m_recentMenu.get(); }
    bool explorerShown() const { return m_explorerShown; }
    bool propertiesShown() const { return m_propertiesShown; }
    bool revisionsShown() const { return m_revisionsShown; }
    /// The databases whose last view closed while an export of them ran; they go when it ends.
    int pendingDatabaseRemovals() const { return m_pendingRemovals.size(); }

    // The command words, as tables (-1 for a word not in the table).
    /// "2dWireframe" 0 ... "GouraudWithEdges" 6.
    static int renderModeOfWord(const QString& word);
    /// "Top" 0 ... "NW" 9.
    static int standardViewOfWord(const QString& word);
    /// "Regen All" 0, "Regen Active View" 2, any other text 1.
    static int regenKindOfWord(const QString& text);
    /// The name of the visual style a style word selects ("X-ray" gives "X-Ray"); empty for
    /// other words.
    static QString visualStyleOfWord(const QString& word);
    /// The normal of a cutting plane along an axis (0 x, 1 y, 2 z) for a camera: along the
    /// axis away from the camera's side, the negative axis when it looks straight across.
    static KvGeVector3d cuttingPlaneNormal(const KvGePoint3d& position, const KvGePoint3d& target,
                                           int axis);
    int viewCount(const KvLmDatabaseId& database) const { return m_viewCounts.value(database); }
    static int addDeviceTabBar(KvLmUIFileTabBar* fileTabs, const QString& title);
    static KvLmUIDeviceTabBar* deviceTabBarAt(KvLmUIFileTabBar* fileTabs, int index);
    static void closeAllViews(KvLmUIFileTabBar* fileTabs);
    /// The views of file tab `fileIndex`, or of every file tab for -1.
    QList<KvLmUIBaseView*> fileViews(int fileIndex) const;
    /// Before file tab `fileIndex` closes: when its scene holds unsaved markups or changes, asks
    /// whether to save it (Save, Discard, Cancel). True when it may close: nothing to lose,
    /// discarded, or saved; false for Cancel or a save that did not happen.
    bool mayCloseFileTab(int fileIndex);
    /// Before the revision tab shows another revision: asks as mayCloseFileTab does about the
    /// unsaved markups or changes of the shown revision's scene, then takes its markups off its
    /// layouts. False for Cancel (or a save that did not happen): nothing changes.
    bool maySwitchRevision();

signals:
    void createDialogSg(KvLmFilerFeedbackForChooseObject* feedback);
    void showWarningSg(KvLmFilerFeedbackForWarning* feedback);

public slots:
    void updateStateRemoveCuttingPlanesButtonSl();
    void resetRotationBtnSl();
    void openOrreryObjectExplorerSl(KvLmDatabaseId lmDatabaseId);
    void createDialogSl(KvLmFilerFeedbackForChooseObject* feedback);
    void showWarningSl(KvLmFilerFeedbackForWarning* feedback);
    void onMenuClicked();
    void onOpenMenuClick();
    void sliderMenuClicked(const QString& text);
    /// Shows the file's tab when the file is open (it is not loaded again), else opens it.
    void recentFileClick(const QString& filePath);
    void onRecentExpand();
    void onSave();
    void onSaveAs();
    void onExitMenuClick();
    void onPreferenceMenuClick();
    void onChangeAction(const QString& name);
    void onChangeView(const QString& posName);
    void setRenderMode(const QString& text);
    void onSetProjection(const QString& projectionStr);
    void onSetRegen(const QString& text);
    void onSectioningChangeSl(const QString& text);
    void onChangeAppearanceSl(const QString& text);
    void onZoomExtents();
    void onUpdateViewer();
    void onRegen();
    /// The completion slots: each acts only on the report of the task in its own slot (by the
    /// task id the worker's signal carries) and drops any other.
    void onDatabaseLoadDone(quint64 task);
    void onErrorHandle(quint64 task, const QString& text);
    void onUnexpectedError(quint64 task);
    void onItemPanelChoose(int index);
    void visibleObjectExplorer();
    void visibleProperties();
    void visibleRevisions();
    void exportToPdf();
    void clearAllTask();
    void showLoadingMessage(const QString& text);
    void onStorageOpenDone(quint64 task);
    /// Shows a converted revision's scene database in a new file tab named after the storage.
    void showRevisionScene(const KvLmDatabaseId& databaseId);
    void onRevisionChanged();
    void onExportDone(quint64 task);
    void enableItemPanelBtnSl();
    void clearObjectExplorer();
    void onCloseBaseView(KvLmUIBaseView* view);
    void tabChangedSl(KvLmUIBaseView* view);
    void fileTabChangedSl(KvLmUIBaseView* view);
    void setPerformance();
    void setGrid();
    void setAppearance();
    void setGeneral();
    void onChangeVisualStyleSl(const QString& text);
    void showLightSettingsDialog();
    void resetDraggerButtonStateSl();
    void updateViewStateSl();
    void hideSliderMenuSl();

    /// Refreshes the panels, menus and marks after a window, file, tab or command change.
    void updateUiState();
    /// The window title names the active file ("name[*] - Kestrel Viewer"), marked modified
    /// while its scene holds unsaved work.
    void updateWindowTitle();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Makes the tab of the open file at `filePath` (by its full path) current; false when the
    /// file is not open.
    bool showOpenFile(const QString& filePath);
    /// True for a file that exists; else tells so (and takes it out of the recent list).
    bool existsOrSay(const QString& path);
    void attachView(KvLmUIBaseView* view);
    void showIdlePage();
    /// After `saver` wrote the scene stream of `database`: its views count as saved and go by
    /// the written file (their file tab, the title, the panels, the next Save's target).
    void takeSavedFile(KvLmUIBaseView* saver, const KvLmDatabaseId& database);
    /// When a view of `views` holds unsaved work, asks (named `name`) whether to save it:
    /// Save, Discard, Cancel with `question`, or Discard, Cancel with `unsavableQuestion` while
    /// the scenes are held. True when nothing is lost, or it was discarded or saved.
    bool mayLoseUnsavedWork(const QList<KvLmUIBaseView*>& views, const QString& name,
                            const QString& question, const QString& unsavableQuestion);
    /// The views of the scene the reader's current revision was converted into.
    QList<KvLmUIBaseView*> revisionSceneViews() const;
    /// Starts the task on the idle worker; a storage's task opens its storage first, and one
    /// that can't be opened is told and dropped (the next waiting task starts).
    void startTask(ThreadTask* task);
    /// Opens the storage of the task into the reader and lists it in the revision tab; false
    /// (told) when it can't be opened.
    bool openStorageOf(RevisionImportTaskImpl* task);
    /// Whether a task slot holds the task with this id (the one the worker runs or ran last).
    bool holdsTask(quint64 task) const;
    void startNextWaitingTask();
    void finishLoadWith(FileLoadTaskImpl* task);
    /// Hands the active view to the panels and the explorer (choosing the explorer for its
    /// database); `fill` also fills the explorer from the view's database.
    void bindActiveViewPanels(bool fill = true);
    void showHierarchyExplorer();
    void showSceneExplorer();
    void applyPanelVisibility();
    /// Sets the revisions switch, shows or hides its panel item and refreshes the marks.
    void setRevisionsShown(bool shown);
    /// True while a revision storage is open and either its import runs or the active view
    /// shows its converted revision: the revisions item may be shown.
    bool revisionPanelApplies() const;
    /// Gives the revision tab the reader for the view's file tab (enabled exactly when the
    /// view shows the reader's converted revision).
    void bindRevisionTab(KvLmUIBaseView* view);
    /// Enables the revision tab when the active view shows the converted revision.
    void enableRevisionTab();
    /// After a refresh: the device tabs of the revision's file tab follow the scene devices
    /// the revision has (a tab for each new one, none for a layout that went, whose scene
    /// device then leaves the scene).
    void followRevisionLayouts();
    /// A view of a device of a revision's scene, shown as tab `index` of the device tabs.
    KvLmUIBaseView* addRevisionView(KvLmUIDeviceTabBar* tabs, const KvLmGsDeviceId& device,
                                    const KvLmUIDatabaseInfo& info, int index);
    /// The device tabs of a file tab, the file tab's index and the tab of the active device.
    struct DeviceTabs {
        KvLmUIDeviceTabBar* tabs = nullptr;
        int fileIndex = 0;
        int activeIndex = 0;
    };
    /// A file tab named after the reader's file, with a view for each device of the database
    /// that has one (addDeviceViews), then releases `db`. Without any view the tab goes again,
    /// the database leaves the reader and the result has no tabs.
    DeviceTabs addDatabaseFileTab(KvLmDatabasePtr& db, const KvLmDatabaseId& databaseId,
                                  bool tuneBimViews);
    /// Drops a database the viewer cannot show from the reader and its factory.
    void forgetDatabase(const KvLmDatabaseId& databaseId);
    /// A view and a device tab for each device of the database that has an active view;
    /// `activeIndex` becomes the tab of the active device. `tuneBimViews` gives BIM views
    /// the fixed frame rate when the scene graph is off. Returns how many views it made.
    int addDeviceViews(const KvLmDatabase& db, KvLmUIDeviceTabBar* tabs, bool tuneBimViews,
                       int& activeIndex);
    /// A view of the device's active view, attached to the window; null without one.
    KvLmUIBaseView* newDeviceView(const KvLmUIDatabaseInfo& info, const KvLmGsDeviceId& deviceId,
                                  KvLmGsDevice& device);
    /// Shows the view as tab `index` of the device tabs (-1 appends) without tab signals.
    void showInDeviceTab(KvLmUIDeviceTabBar* tabs, int index, KvLmUIBaseView* view,
                         const KvString& name);
    /// Makes the file tab and its active device's tab current; the view shown there becomes
    /// the active view, which it returns.
    KvLmUIBaseView* selectFileTab(const DeviceTabs& shown);
    /// The appearance (but its background) and grid records take the view's; the performance
    /// and general records stay the window's.
    void takeViewParams(KvLmUIBaseView& view);
    /// Stops the running task and drops the waiting ones. A task that has not stopped after
    /// kStopWaitMs ends the program with kExitTaskNotStopped (Exit never waits on a load).
    void stopAllWork();
    /// Removes a database whose last view closed. A running export of it is stopped first; one
    /// that does not stop within kStopWaitMs keeps it until it ends.
    void removeClosedDatabase(const KvLmDatabaseId& database);
    void removePendingDatabases();
    /// Ends an export that was stopped (it reports nothing) once the worker is done with it.
    void finishStoppedExport();
    void updateExportRow();
    /// While a revision task runs the views, the explorer and properties panels and the menu's
    /// scene rows are disabled and the loading page is shown.
    void holdScenes(bool held);
    void refreshRecentAndMenu(const QString& path);
    /// The menus' rows after a change of the recent list.
    void rebuildRecentRows();
    void connectSliderMenuButtons();
    /// Save and Save As need an active view, Export to PDF also an idle worker; none of them, nor
    /// Options, while the scenes are held.
    void updateMenuRows();
    void buildPanelsAndMenus();
    /// The dock panel with its first explorer, and the splitter of its items and the views.
    void buildDockAndSplitter();
    QWidget* findButton(const QString& name) const;
    void markButtonActive(QWidget* button);
    void updateToggleButtons();
    void updateRenderModeButtons();
    void updateStandardViewButtons();
    void updatePanelButtons();
    void updateCuttingPlaneButtons();
    /// The stored splitter sizes (the defaults for a missing or unusable list); each move of
    /// the splitter stores them again.
    void restoreSplitterSizes();
    void storeSplitterSizes();
    /// The splitter sizes of a first start: the revisions list and the explorer 16 % of the
    /// window width (at least kRevisionsFirstWidth, kExplorerFirstWidth), the properties 28 %
    /// (at least kPropertiesFirstWidth), the views the rest (fitted when applied).
    QList<int> defaultSplitterSizes() const;
    /// The sizes with the shown panels (the revisions panel when `withRevisions`) narrowed in
    /// proportion while they would leave the views less than half the window width.
    QList<int> fitPanelSizes(QList<int> sizes, bool withRevisions) const;
    /// Gives the shown panels their widths (m_panelSizes, fitted to the window by
    /// fitPanelSizes; a panel with no width its last or default one), the views the rest.
    void applyPanelSizes();
    /// The least width of the views beside the panels: half the window, or what a stored
    /// layout left them (`storedViews`) when that is less, but at least a third of it.
    int viewsLeastWidth(int storedViews) const;
    /// The width the panels and the views share: the splitter's (the window's before layout).
    int panelsWidth() const;
    /// The stored sizes with every entry that would hide its panel replaced by its default.
    QList<int> usableSplitterSizes(const QList<int>& stored) const;
    void saveActiveView(bool askName);
    /// Runs `body` on the active view under runGuarded; nothing without an active view.
    void onActiveView(const std::function<void(KvLmUIBaseView*)>& body);

    QString m_styleText;
    FileLoadTaskImpl* m_loadTask = nullptr;
    ExportPdfTaskImpl* m_exportTask = nullptr;
    RevisionImportTaskImpl* m_revisionTask = nullptr;
    bool m_scenesHeld = false; // by holdScenes
    QWidget* m_centralWidget = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QSplitter* m_splitter = nullptr;
    std::unique_ptr<KvLmUIPalettePanel> m_dockPanel;
    KvLmUIMHBObjectTreeExplorer* m_hierarchyExplorer = nullptr;
    KvLmUIOrreryObjectExplorer* m_objectExplorer = nullptr;
    QStackedWidget* m_centralStack = nullptr;
    KvLmUIFileTabBar* m_fileTabs = nullptr;
    ImportParamsSet m_importParams;
    /// Families whose stored options have reached their parameter object in this run.
    QSet<int32_t> m_importOptionsLoaded;
    KvLmUIDatabaseInfo m_loadStatistics;
    GridParams m_gridParams;
    PerformanceParams m_performanceParams;
    AppearanceParams m_appearanceParams;
    GeneralParams m_generalParams;
    QPointer<KvLmUIBaseView> m_activeView;
    Viewer m_reader;
    QMap<KvLmDatabaseId, int> m_viewCounts;
    QLabel* m_loadingLabel = nullptr;
    QMovie* m_loadingMovie = nullptr;
    QLabel* m_backgroundLabel = nullptr;
    QPixmap m_backgroundPicture;
    QList<ThreadTask*> m_waitingTasks;
    int m_mode;
    bool m_fileTabSignalConnected = false;
    ThreadWorker* m_worker = nullptr;
    bool m_closing = false;
    std::unique_ptr<KvLmUIMenuToolbar> m_menuToolbar;
    std::unique_ptr<KvLmUIItemPanel> m_itemPanel;
    std::unique_ptr<KvLmUISliderMenu> m_sliderMenu;
    std::unique_ptr<KvLmViewerOpenRecentMenu> m_recentMenu;
    bool m_explorerShown = true;
    bool m_propertiesShown = true;
    bool m_revisionsShown = false;
    QList<KvLmDatabaseId> m_pendingRemovals;
    bool m_draggerButtonsReset = false;
    /// The recent list changed while the slide-out menu was open: its rows follow on closing.
    bool m_recentRowsPending = false;
    /// Each panel's own width (the last the user gave it, stored or dragged), which the window
    /// fits when narrow.
    QList<int> m_panelSizes;
    /// The splitter sizes applyPanelSizes set last (or a drag left).
    QList<int> m_appliedSizes;
};

/// Gives the widget a soft drop shadow (offset 0, blur 7, black at alpha 120).
VIEWERSHELL_EXPORT void addDropShadow(QWidget* widget);
