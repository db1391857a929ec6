// KestrelViewerMainWindow: the tool panels, the navigation bar, the slide-out menus and the
// recent files, the settings apply slots and the button marks that follow the active view.
#include <ViewerShell/KestrelViewerMainWindow.h>

#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUIMenuToolbar.h>
#include <ViewerShell/KvLmUINavigationHandler.h>
#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/KvLmViewerOpenRecentMenu.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShell/ViewerTasks.h>

#include <ViewerOptions/KvLmUICommonParamsDlg.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <ViewerBrowserPanels/KvLmUIMHBNodesProperties.h>
#include <ViewerBrowserPanels/KvLmUIMHBObjectTreeExplorer.h>
#include <ViewerBrowserPanels/KvLmUIObjectNativeProperties.h>
#include <ViewerBrowserPanels/KvLmUIOrreryObjectExplorer.h>
#include <ViewerBrowserPanels/KvLmUIPalettePanel.h>
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerRevisions/KvqRevTab.h>
#include <ViewerViewport/KvLmUIFreeOrbitDragger.h>
#include <ViewerViewport/KvLmUIOrbitDragger.h>
#include <ViewerViewport/KvLmUIPanDragger.h>
#include <ViewerViewport/KvLmUISelectDragger.h>
#include <ViewerViewport/KvLmUIZoomWindowDragger.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_OrreryTools/KvLmExtendedView.h>
#include <LM_OrreryTools/KvLmGroundShadow.h>

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {
// The record the sending settings page holds, taken and written; false when the sender is no
// such page.
template <class Page, class Params, class Write>
bool takePageParams(QObject* sender, Params& record, Write write) {
    // qobject_cast also yields null for a null sender, so a slot called directly instead of
    // through a signal leaves the record as it was and writes nothing.
    auto* page = qobject_cast<Page*>(sender);
    if (!page)
        return false;
    // The window's own record is replaced before the write, so the stored settings and the record
    // the slots later hand to the view are the same values.
    record = page->params();
    write(record);
    return true;
}
} // namespace

using namespace KvLmUIButtonStyle;

// Expects m_menuToolbar and m_itemPanel to exist already, since both are used here without a
// check. The slider menu is made before the recent menu, because the recent menu takes its first
// list from the slider menu and is then added to it as a sub menu.
void KestrelViewerMainWindow::buildPanelsAndMenus() {
    m_sliderMenu = std::make_unique<KvLmUISliderMenu>(this);
    m_sliderMenu->setPlacement(m_menuToolbar->widget()->height(), m_sliderMenu->width(), 200, 0);
    m_sliderMenu->hideMenu();
    m_recentMenu = std::make_unique<KvLmViewerOpenRecentMenu>(this);
    m_recentMenu->setRecentFiles(m_sliderMenu->recentFiles());
    m_sliderMenu->addSubMenu(m_recentMenu.get());
    // The flag is cleared before the rebuild, not after it: rebuildRecentRows sets it again when
    // it finds the menu still open, and clearing it afterwards would drop that request.
    m_sliderMenu->setClosedHook([this] {
        if (m_recentRowsPending) {
            m_recentRowsPending = false;
            rebuildRecentRows();
        }
    });

    connect(m_menuToolbar->menuButton(), &QPushButton::clicked, this,
            &KestrelViewerMainWindow::onMenuClicked);
    // The mapper passes on a row's text, not a command. sliderMenuClicked lets through only texts
    // found in the recent list; the command rows are wired by connectSliderMenuButtons instead.
    connect(m_sliderMenu->mapper(), &QSignalMapper::mappedString, this,
            &KestrelViewerMainWindow::sliderMenuClicked);
    connectSliderMenuButtons();
    connect(m_recentMenu->mapper(), &QSignalMapper::mappedString, this,
            &KestrelViewerMainWindow::recentFileClick);

    using H = KvLmUINavigationHandler;
    using W = KestrelViewerMainWindow;
    H* h = m_itemPanel->handler();
    connect(h, &H::onChangeVisibleObjectPanel, this, &W::visibleObjectExplorer);
    connect(h, &H::onChangeVisiblePropertiesPanel, this, &W::visibleProperties);
    connect(h, &H::onChangeVisibleRevisionsPanel, this, &W::visibleRevisions);
    connect(h, &H::onChangeAction, this, &W::onChangeAction);
    connect(h, &H::setRenderMode, this, &W::setRenderMode);
    connect(h, &H::onSetRegen, this, &W::onSetRegen);
    connect(h, &H::onZoomExtents, this, &W::onZoomExtents);
    connect(h, &H::onChangeView, this, &W::onChangeView);
    connect(h, &H::onSetProjection, this, &W::onSetProjection);
    connect(h, &H::onSectioningChange, this, &W::onSectioningChangeSl);
    connect(h, &H::onAppearanceChange, this, &W::onChangeAppearanceSl);
    connect(h, &H::onChangeVisualStyle, this, &W::onChangeVisualStyleSl);
    connect(h, &H::onShowLightSettingsDialog, this, &W::showLightSettingsDialog);
    connect(m_menuToolbar->navigationBar(), &KvLmUINavigationBar::onActive, this,
            &W::onItemPanelChoose);
    // Second half of a page change: onItemPanelChoose disables the navigation bar before the
    // slide, and the end of the animation enables it again. Without this connection the bar would
    // stay disabled after the first change of page.
    connect(m_itemPanel->stack(), &KvLmUISlidingStackedWidget::animationFinished, this,
            &W::enableItemPanelBtnSl);
}

// Runs once when the menus are built and again after each rebuild of the rows, so it must stand
// being repeated. Rows are looked up by name, and a name the menu has no button for is skipped.
void KestrelViewerMainWindow::connectSliderMenuButtons() {
    const struct {
        const char* row;
        void (KestrelViewerMainWindow::*slot)();
    } rows[] = {
        {"Open", &KestrelViewerMainWindow::onOpenMenuClick},
        {"Save", &KestrelViewerMainWindow::onSave},
        {"SaveAs", &KestrelViewerMainWindow::onSaveAs},
        {"ExportPDF", &KestrelViewerMainWindow::exportToPdf},
        {"Options", &KestrelViewerMainWindow::onPreferenceMenuClick},
        {"Exit", &KestrelViewerMainWindow::onExitMenuClick},
        {"OpenRecent", &KestrelViewerMainWindow::onRecentExpand},
    };
    // UniqueConnection matters for a button that is still there on a later call: a second plain
    // connection would make one click run its slot twice, for example opening two file dialogs in
    // a row.
    for (const auto& r : rows)
        if (QPushButton* b = m_sliderMenu->rowButton(QString::fromLatin1(r.row)))
            connect(b, &QPushButton::clicked, this, r.slot, Qt::UniqueConnection);
}

// Save and SaveAs need both an active view and scenes that are not held; Options needs only the
// latter, so the settings can be opened with no file loaded. rebuildRecentRows calls this too, so
// that rebuilt rows get their enabled state back.
void KestrelViewerMainWindow::updateMenuRows() {
    if (!m_sliderMenu)
        return;
    for (const char* row : {"Save", "SaveAs"})
        if (QPushButton* b = m_sliderMenu->rowButton(QString::fromLatin1(row)))
            b->setEnabled(activeView() != nullptr && !m_scenesHeld);
    if (QPushButton* b = m_sliderMenu->rowButton(QStringLiteral("Options")))
        b->setEnabled(!m_scenesHeld);
    updateExportRow();
}

QWidget* KestrelViewerMainWindow::findButton(const QString& name) const {
    return m_itemPanel ? m_itemPanel->findButton(name) : nullptr;
}

void KestrelViewerMainWindow::markButtonActive(QWidget* button) {
    setState(button, kActive);
}

// ---- marks ------------------------------------------------------------------------------------

void KestrelViewerMainWindow::updateUiState() {
    // The full refresh of everything that depends on the active view. It does nothing until the
    // item panel, the toolbar and the slider menu all exist, so an early call has no effect and a
    // later one has to do the work.
    if (!m_itemPanel || !m_menuToolbar || !m_sliderMenu)
        return;
    KvLmUIBaseView* view = activeView();
    if (view)
        m_menuToolbar->enableNavigation();
    else
        m_menuToolbar->disableNavigation();
    // Must come before the next test: this call sets m_draggerButtonsReset once the view has an
    // active dragger. While the flag is still false and the view is not initialized, the window
    // watches the view's events and eventFilter repeats the refresh. Installing the same filter
    // again does not stack it, so repeated calls are fine.
    resetDraggerButtonStateSl();
    if (view && !m_draggerButtonsReset && !view->initialized())
        view->installEventFilter(this); // the marks are refreshed after its first paint
    m_itemPanel->setVisible(view != nullptr);
    m_menuToolbar->navigationBar()->slider()->setVisible(view != nullptr);
    updateMenuRows();
    if (!view && m_sliderMenu->isOpened())
        m_sliderMenu->hideMenu();
    m_fileTabs->setVisible(view != nullptr);
    updateStandardViewButtons();
    if (view) {
        // Perspective and Isometric exclude each other, so both marks are dropped before one is
        // set. With no scene view neither is marked.
        m_itemPanel->handler()->resetProjectionButtons();
        if (KvLmGsViewPtr scene = view->openActiveView())
            markButtonActive(findButton(scene->isPerspective() ? QStringLiteral("Perspective")
                                                               : QStringLiteral("Isometric")));
    }
    updateRenderModeButtons();
    updateToggleButtons();
    updatePanelButtons();
    updateCuttingPlaneButtons();
    updateWindowTitle();
}

void KestrelViewerMainWindow::updateToggleButtons() {
    KvLmUIBaseView* view = activeView();
    if (!view || !m_itemPanel)
        return;
    // The marks tell what the active view shows: another tab may have been switched alone.
    m_itemPanel->handler()->resetViewSettingsButtons();
    // Read from the view, not from m_generalParams and m_appearanceParams, which hold the window's
    // records and may differ from what this view shows.
    const GeneralParams general = view->generalParams();
    const AppearanceParams appearance = view->appearanceParams();
    if (general.enableWcs)
        markButtonActive(findButton(QStringLiteral("WCS")));
    if (general.enableFps)
        markButtonActive(findButton(QStringLiteral("FPS")));
    if (general.enableGrid)
        markButtonActive(findButton(QStringLiteral("Grid")));
    if (appearance.antialiasing)
        markButtonActive(findButton(QStringLiteral("Anti-aliasing")));
    // The shadow object may be missing for this view; that counts as not shown, and the button
    // stays unmarked after the reset above.
    const KvLmGroundShadow* shadow = view->getGroundShadow(view->activeViewId());
    if (shadow && shadow->isShown())
        markButtonActive(findButton(QStringLiteral("Ground Shadow")));
    if (QWidget* b = findButton(QStringLiteral("Background"))) {
        // The colour is packed with red in the lowest byte, then green, then blue; higher bits are
        // ignored. For example 0x00FF8040 gives rgb(64, 128, 255). The button is not marked
        // active: its bottom border shows the colour itself.
        const uint32_t c = appearance.backgroundColor;
        setState(b, QStringLiteral("border-bottom: 2px solid rgb(%1, %2, %3); border-top: "
                                   "0px; border-right: 0px; border-left: 0px; ")
                        .arg(c & 0xff)
                        .arg((c >> 8) & 0xff)
                        .arg((c >> 16) & 0xff));
    }
}

void KestrelViewerMainWindow::updateRenderModeButtons() {
    KvLmUIBaseView* view = activeView();
    if (!view || !m_itemPanel)
        return;
    m_itemPanel->handler()->resetVisualStyleButtons();
    KvLmGsViewPtr scene = view->openActiveView();
    // -1 stands for no scene view and fails the range test below. The test also guards the index
    // into kRenderModes: modes 0 to 6 mark a button, while 7 or more leaves all the visual style
    // buttons unmarked.
    const int mode = scene ? scene->getRenderMode() : -1;
    if (mode >= 0 && mode < 7)
        markButtonActive(findButton(QString::fromLatin1(KvLmUIButtonNames::kRenderModes[mode])));
}

void KestrelViewerMainWindow::updateStandardViewButtons() {
    KvLmUIBaseView* view = activeView();
    if (!view || !m_itemPanel)
        return;
    KvLmExtendedView* extended = view->activeExtendedView();
    if (!extended)
        return;
    m_itemPanel->handler()->resetViewButtons();
    // Values 0 to 9 index kStandardViews; anything outside, such as -1 or 10, marks no button, so
    // after the reset no standard view appears chosen.
    const int index = extended->getStandardView();
    if (index >= 0 && index < 10)
        markButtonActive(findButton(QString::fromLatin1(KvLmUIButtonNames::kStandardViews[index])));
}

void KestrelViewerMainWindow::updatePanelButtons() {
    if (!m_itemPanel)
        return;
    // The marks follow the three flags, that is what the user switched on, not whether a panel can
    // be seen. With no file open applyPanelVisibility hides the explorer although m_explorerShown
    // is true, and its button stays marked.
    m_itemPanel->handler()->resetPanelButtons();
    if (m_explorerShown)
        markButtonActive(findButton(QStringLiteral("Object")));
    if (m_propertiesShown)
        markButtonActive(findButton(QStringLiteral("Properties")));
    if (m_revisionsShown)
        markButtonActive(findButton(QStringLiteral("Revisions")));
}

// Besides the buttons this also refreshes the view's fill record from the scene, so it is more
// than a repaint of marks. The Show button is reset first, even without a view, so that no mark is
// left over from the file shown before.
void KestrelViewerMainWindow::updateCuttingPlaneButtons() {
    QWidget* show = findButton(QStringLiteral("Show cutting planes"));
    if (m_itemPanel)
        m_itemPanel->handler()->resetButton(show);
    KvLmUIBaseView* view = activeView();
    if (!view)
        return;
    CuttingPlaneFillParams* fill = view->cuttingPlaneFillParams();
    if (fill->sectioningEnabled()) {
        markButtonActive(show);
        if (auto* b = qobject_cast<QToolButton*>(show))
            b->setIcon(QIcon(QStringLiteral(":/images/CuttingPlane.png")));
    }
    KvLmGsViewPtr scene = view->openActiveView();
    if (!scene)
        return;
    const int32_t planes = scene->numCuttingPlanes();
    // With at least one plane the scene's section fill is the source, and the view's record is
    // overwritten with it. With none the record keeps its values, so the fill chosen earlier is
    // not lost when the last plane goes.
    if (planes > 0) {
        bool on = false, patternOn = false;
        uint32_t color = 0, patternColor = 0;
        int32_t style = 1;
        scene->getSectionFill(on, color);
        scene->getSectionFillPattern(patternOn, style, patternColor);
        fill->setFillingEnabled(on);
        fill->setFillingColor(color);
        fill->setFillingPatternEnabled(patternOn);
        fill->setFillingPatternStyle(style);
        fill->setFillingPatternColor(patternColor);
    }
    // At most five planes can be added through these buttons: with 4 planes all three axis buttons
    // are still enabled, with 5 they are disabled until one is removed.
    for (const char* name : {"Add cutting plane by X axis", "Add cutting plane by Y axis",
                             "Add cutting plane by Z axis"})
        if (QWidget* b = findButton(QString::fromLatin1(name)))
            b->setEnabled(planes < 5);
    if (QWidget* b = findButton(QStringLiteral("Remove cutting planes")))
        b->setEnabled(planes > 0);
}

void KestrelViewerMainWindow::updateIsolationButtons() {
    KvLmUIBaseView* view = activeView();
    // Also true when there is no view: the two buttons are disabled only while the active view is
    // isolated.
    const bool enabled = !(view && view->isIsolated());
    for (const char* name : {"All", "Active View"})
        if (QWidget* b = findButton(QString::fromLatin1(name)))
            b->setEnabled(enabled);
}

void KestrelViewerMainWindow::resetDraggerButtonStateSl() {
    KvLmUIBaseView* view = activeView();
    // Without a dragger the flag m_draggerButtonsReset stays as it is. That is how updateUiState
    // and eventFilter can tell that the marks still have to be set for a view not yet painted.
    if (!view || !view->activeDragger() || !m_itemPanel)
        return;
    m_itemPanel->handler()->resetDraggerButtons();
    m_draggerButtonsReset = true;
    // The type of the active dragger decides the mark. A dragger of none of the four types below
    // leaves all the dragger buttons unmarked, which is the normal look while nothing but
    // selecting is active.
    KvLmDragger* d = view->activeDragger().get();
    if (dynamic_cast<KvLmUIPanDragger*>(d))
        markButtonActive(findButton(QStringLiteral("Pan")));
    else if (dynamic_cast<KvLmUIOrbitDragger*>(d))
        markButtonActive(findButton(QStringLiteral("Orbit")));
    else if (dynamic_cast<KvLmUIFreeOrbitDragger*>(d))
        markButtonActive(findButton(QStringLiteral("Free Orbit")));
    else if (dynamic_cast<KvLmUIZoomWindowDragger*>(d))
        markButtonActive(findButton(QStringLiteral("Zoom window")));
}

bool KestrelViewerMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == m_splitter)
        applyPanelSizes();
    // The dragger marks start from the view's select dragger, which its first paint makes.
    if (event->type() == QEvent::Paint) {
        // The filter sees the paint event before the view handles it, so the check is put off to
        // the next turn of the event loop, when the paint is over. The view may be deleted in
        // between: QPointer then turns null and the callback returns. A watched object that is no
        // view gives null as well.
        QPointer<KvLmUIBaseView> view(qobject_cast<KvLmUIBaseView*>(watched));
        QTimer::singleShot(0, this, [this, view] {
            // A view still not initialized keeps the filter, so its next paint tries again.
            if (!view || !view->initialized())
                return;
            // From here on the view's paints no longer pass through this window. The refresh below
            // is skipped for a view that has gone to the background, since updateUiState only
            // deals with the active one.
            view->removeEventFilter(this);
            if (view == activeView() && !m_draggerButtonsReset)
                updateUiState();
        });
    }
    // The event is only observed, never consumed here: without passing it on the base class would
    // miss it.
    return KvLmUIBaseMainWindow::eventFilter(watched, event);
}

void KestrelViewerMainWindow::updateViewStateSl() {
    updateStandardViewButtons();
}

void KestrelViewerMainWindow::resetRotationBtnSl() {
    if (m_itemPanel)
        m_itemPanel->handler()->resetButton(findButton(QStringLiteral("Rotation")));
}

// A narrow update for when only the number of planes matters: unlike updateCuttingPlaneButtons it
// neither reads the section fill nor touches the axis buttons.
void KestrelViewerMainWindow::updateStateRemoveCuttingPlanesButtonSl() {
    KvLmUIBaseView* view = activeView();
    if (!view)
        return;
    KvLmGsViewPtr scene = view->openActiveView();
    if (!scene)
        return;
    if (QWidget* b = findButton(QStringLiteral("Remove cutting planes")))
        b->setEnabled(scene->numCuttingPlanes() > 0);
}

// ---- panels -----------------------------------------------------------------------------------

void KestrelViewerMainWindow::visibleObjectExplorer() {
    // The flag has to change first, because both calls below read it: one to show or hide the
    // panel, the other to mark its button.
    m_explorerShown = !m_explorerShown;
    applyPanelVisibility();
    updatePanelButtons();
}

void KestrelViewerMainWindow::visibleProperties() {
    m_propertiesShown = !m_propertiesShown;
    applyPanelVisibility();
    updatePanelButtons();
}

void KestrelViewerMainWindow::visibleRevisions() {
    setRevisionsShown(!m_revisionsShown);
}

void KestrelViewerMainWindow::setRevisionsShown(bool shown) {
    m_revisionsShown = shown;
    applyPanelVisibility();
    updatePanelButtons();
}

KvqRevTab* KestrelViewerMainWindow::revisionTab() const {
    return m_dockPanel ? m_dockPanel->revisionTab() : nullptr;
}

bool KestrelViewerMainWindow::revisionPanelApplies() const {
    // While a revision task runs the worker owns the reader: nothing of it is read here.
    if (m_revisionTask)
        return true;
    // Without a loaded database there is nothing to show revisions of. With one, the panel applies
    // only if the active view's database belongs to the reader, so switching to an unrelated file
    // tab hides it.
    if (!m_reader.database())
        return false;
    KvLmUIBaseView* view = activeView();
    return view && m_reader.hasRevisionDatabase(view->databaseId());
}

void KestrelViewerMainWindow::bindRevisionTab(KvLmUIBaseView* view) {
    KvqRevTab* tab = revisionTab();
    if (!tab || m_revisionTask)
        return; // (the worker owns the reader; the task's end binds the tab)
    // The tab is kept disabled while a revision import runs: no switch overlaps it.
    const bool shows = view && m_reader.hasRevisionDatabase(view->databaseId());
    // A tab for a file without revisions is disabled but still gets the controller, so it never
    // keeps showing an earlier state as if it could be used.
    tab->setEnabled(shows && !m_revisionTask);
    runGuarded(this, [&] { tab->setRevisionController(&m_reader); });
}

void KestrelViewerMainWindow::applyPanelVisibility() {
    if (!m_dockPanel)
        return;
    // The explorer and the properties need at least one file tab; the revisions panel has its own
    // test in revisionPanelApplies. The flags are not changed here, so a panel hidden because the
    // last file closed comes back with the next file.
    const bool files = m_fileTabs && m_fileTabs->count() > 0;
    m_dockPanel->explorerItem()->widget()->setVisible(files && m_explorerShown);
    m_dockPanel->propertiesItem()->widget()->setVisible(files && m_propertiesShown);
    m_dockPanel->revisionsItem()->widget()->setVisible(m_revisionsShown && revisionPanelApplies());
    // Comes last, since the sizes depend on which panels are visible by now.
    applyPanelSizes();
}

KvLmUIBaseObjectExplorer* KestrelViewerMainWindow::shownExplorer() const {
    return m_dockPanel ? m_dockPanel->currentExplorer() : nullptr;
}

KvLmUIOrreryObjectProperties* KestrelViewerMainWindow::objectProperties() const {
    return m_dockPanel ? m_dockPanel->objectProperties() : nullptr;
}

void KestrelViewerMainWindow::showHierarchyExplorer() {
    // Already shown means nothing to do; in particular its tree is not cleared, so callers can
    // call this on every view change.
    if (shownExplorer() == m_hierarchyExplorer)
        return;
    // The explorer being replaced is emptied as well as hidden, so that a hidden tree does not go
    // on referring to a file that may be closed meanwhile.
    if (m_objectExplorer) {
        m_objectExplorer->clearExplorer();
        m_objectExplorer->hide();
    }
    m_dockPanel->setCurrentExplorer(m_hierarchyExplorer);
    m_hierarchyExplorer->show();
}

void KestrelViewerMainWindow::showSceneExplorer() {
    // The null test is needed before the comparison: while neither explorer exists both sides
    // would be null and equal, and the function would return without creating one.
    if (m_objectExplorer && shownExplorer() == m_objectExplorer)
        return;
    if (m_hierarchyExplorer) {
        m_hierarchyExplorer->clearExplorer();
        m_hierarchyExplorer->hide();
    }
    // The scene explorer is made on first use and then kept. It takes the isolate setting here
    // because setGeneral passes a change only to the explorer shown at that moment.
    if (!m_objectExplorer) {
        m_objectExplorer = m_dockPanel->createOrreryExplorer(QStringLiteral("ObjectExplorer"));
        m_objectExplorer->setIsolateHidePerSession(m_generalParams.isolateHidePerSession);
    } else {
        m_dockPanel->setCurrentExplorer(m_objectExplorer);
    }
    m_objectExplorer->show();
}

// Points the panels at the active view. With fill true the tree is always built again; with false
// it is built only if empty, so returning to a tab can keep a tree that is still there.
void KestrelViewerMainWindow::bindActiveViewPanels(bool fill) {
    if (!m_dockPanel)
        return;
    KvLmUIBaseView* view = activeView();
    runGuarded(this, [&] {
        // The properties panels are given the view even when it is null, so that they let go of
        // the previous one before the early return below.
        m_dockPanel->objectProperties()->setActiveView(view);
        if (KvLmUIMHBNodesProperties* node = m_dockPanel->nodeProperties())
            node->setActiveView(view);
        m_dockPanel->nativeProperties()->setActiveView(view);
        applyPanelVisibility();
        if (!view) {
            if (KvLmUIBaseObjectExplorer* e = shownExplorer())
                e->clearExplorer();
            return;
        }
        const KvLmDatabaseId db = view->databaseId();
        // Mode 1 keeps its scene explorer for every file.
        if (m_mode == 0 && hasModelHubTree(view->databaseInfo().fileName(), db)) {
            showHierarchyExplorer();
            m_dockPanel->setPropertiesType(m_generalParams.propertiesType);
        } else if (m_mode == 0) {
            showSceneExplorer();
            m_dockPanel->setPropertiesType(0);
        }
        // Taken after the choice above, which may just have switched the explorer. The view is set
        // before the fill, so the new tree is built for the right view.
        KvLmUIBaseObjectExplorer* explorer = shownExplorer();
        explorer->setView(view);
        if (fill || explorer->isEmpty())
            explorer->fillFromDatabase(db);
    });
}

void KestrelViewerMainWindow::onItemPanelChoose(int index) {
    if (!m_itemPanel)
        return;
    KvLmUISlidingStackedWidget* stack = m_itemPanel->stack();
    // Choosing the current page again only shows the panel. This is also the way back after a
    // negative index hid it: the stack keeps its page, so the same index arrives here.
    if (index == stack->currentIndex()) {
        m_itemPanel->setVisible(true);
        return;
    }
    if (index < 0) {
        m_itemPanel->setVisible(false);
        return;
    }
    // The bar stays disabled during the slide so that a second choice cannot start while the first
    // is moving; enableItemPanelBtnSl ends this.
    m_menuToolbar->disableNavigation();
    stack->slideInIdx(index, KvLmUISlidingStackedWidget::Automatic);
    if (KvLmUIBaseView* view = activeView()) {
        // The index is wrapped to the number of pages, so with 3 pages index 4 means page 1; max
        // keeps an empty stack from dividing by zero. The cutting plane dragger is switched on
        // only for the sectioning page, and off when leaving it.
        QWidget* target = stack->widget(index % std::max(stack->count(), 1));
        runGuarded(this, [&] {
            view->setCuttingPlaneDraggerActive(target == m_itemPanel->sectioningPage());
        });
    }
}

void KestrelViewerMainWindow::enableItemPanelBtnSl() {
    // If the last file was closed during the slide there is no active view, and the bar rightly
    // stays disabled.
    if (activeView() && m_menuToolbar)
        m_menuToolbar->enableNavigation();
}

void KestrelViewerMainWindow::openOrreryObjectExplorerSl(KvLmDatabaseId lmDatabaseId) {
    if (!m_dockPanel)
        return;
    // Asked for from inside the hierarchy explorer's fill: it is cleared after that returns.
    // By then the file asked for may be closed, or another file shown: that request is over.
    QTimer::singleShot(0, this, [this, lmDatabaseId] {
        KvLmUIBaseView* view = activeView();
        if (!view || view->databaseId() != lmDatabaseId)
            return;
        runGuarded(this, [&] {
            // Must come first: it creates m_objectExplorer if there is none yet, and the lines
            // below use it unchecked.
            showSceneExplorer();
            m_dockPanel->setPropertiesType(0);
            m_objectExplorer->setView(activeView());
            m_objectExplorer->fillFromDatabase(lmDatabaseId);
        });
    });
}

void KestrelViewerMainWindow::showLoadingMessage(const QString& text) {
    if (!m_menuToolbar)
        return;
    if (QLabel* indicator = m_menuToolbar->indicator())
        indicator->setText(text);
}

// ---- menus ------------------------------------------------------------------------------------

void KestrelViewerMainWindow::onMenuClicked() {
    if (!m_sliderMenu)
        return;
    if (m_sliderMenu->isOpened()) {
        m_sliderMenu->hideMenu();
        return;
    }
    m_sliderMenu->showMenu();
    if (KvLmUIBaseView* view = activeView()) {
        view->finishFixedFrameRate();
        view->resetRotating();
    }
}

void KestrelViewerMainWindow::hideSliderMenuSl() {
    if (m_sliderMenu && m_sliderMenu->isOpened())
        m_sliderMenu->hideMenu();
}

void KestrelViewerMainWindow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the corner area closes the menu: x = 300, y = 50 closes it, and so does x
    // = 100, y = 200, while x = 100, y = 100 leaves it open. At the edges x = 256 closes and y =
    // 160 does not.
    if ((event->x() >= 256 || event->y() > 160) && m_sliderMenu && m_sliderMenu->isOpened())
        m_sliderMenu->hideMenu();
    KvLmUIBaseMainWindow::mouseReleaseEvent(event);
}

void KestrelViewerMainWindow::onRecentExpand() {
    if (!m_recentMenu || !m_sliderMenu)
        return;
    if (m_recentMenu->isOpened()) {
        m_recentMenu->hideMenu();
        return;
    }
    // Places the list beside the slider menu, level with the clicked row: the toolbar's height
    // plus the row's top gives its upper edge, the slider menu's width its left offset. When no
    // button sent the signal the last placement stays.
    if (auto* button = qobject_cast<QPushButton*>(sender()))
        m_recentMenu->setPlacement(m_menuToolbar->widget()->height() + button->geometry().top(),
                                   m_recentMenu->width(), 200, m_sliderMenu->width());
    // Must come before showMenu: the recent menu is itself one of the sub menus, and the other
    // order would hide it again at once.
    m_sliderMenu->hideSubMenus();
    m_recentMenu->showMenu();
}

void KestrelViewerMainWindow::sliderMenuClicked(const QString& text) {
    if (!m_sliderMenu || !m_sliderMenu->recentFiles().contains(text))
        return;
    recentFileClick(text);
}

void KestrelViewerMainWindow::recentFileClick(const QString& filePath) {
    if (m_sliderMenu)
        m_sliderMenu->hideMenu();
    // An empty path opens nothing. A file already open is only brought to the front by
    // showOpenFile, so it is never loaded a second time from here.
    if (filePath.isEmpty() || showOpenFile(filePath))
        return;
    openFilePath(filePath);
}

bool KestrelViewerMainWindow::showOpenFile(const QString& filePath) {
    // The open file is recognised by its full path: two files of one name in two folders are
    // two files.
    const QString wanted = QFileInfo(filePath).absoluteFilePath();
    for (int f = 0; f < m_fileTabs->count(); ++f) {
        // A file tab without a device tab bar gives null, and the loop condition then skips it.
        KvLmUIDeviceTabBar* devices = deviceTabBarAt(m_fileTabs, f);
        for (int d = 0; devices && d < devices->count(); ++d) {
            auto* view = qobject_cast<KvLmUIBaseView*>(devices->widget(d));
            if (view && QFileInfo(toQString(view->databaseInfo().fileName())).absoluteFilePath() ==
                            wanted) {
                // A Qt tab widget reports no change when told to select the tab it already shows,
                // so for the current tab the selection handler is called directly.
                if (m_fileTabs->currentIndex() == f)
                    m_fileTabs->tabSelected(f);
                else
                    m_fileTabs->setCurrentIndex(f);
                return true;
            }
        }
    }
    return false;
}

void KestrelViewerMainWindow::refreshRecentAndMenu(const QString& path) {
    // A path given relative to the working folder is kept whole, so the row still opens the
    // file after a start from another folder.
    if (m_sliderMenu && m_sliderMenu->addRecentFile(QFileInfo(path).absoluteFilePath()))
        rebuildRecentRows();
}

void KestrelViewerMainWindow::rebuildRecentRows() {
    // An open menu keeps its rows where they are under the pointer (a click meant for one row
    // never hits another): it shows the new list when it opens next.
    if (m_sliderMenu->isOpened()) {
        // The closed hook set in buildPanelsAndMenus picks this up. Several files added while the
        // menu is open lead to a single rebuild when it closes.
        m_recentRowsPending = true;
        return;
    }
    // The order matters: the rows are rebuilt first, then the recent menu gets the new list, and
    // only then can the buttons be connected and enabled or disabled, since both look them up
    // among the new rows.
    m_sliderMenu->rebuild();
    m_recentMenu->setRecentFiles(m_sliderMenu->recentFiles());
    connectSliderMenuButtons();
    updateMenuRows();
}

void KestrelViewerMainWindow::onPreferenceMenuClick() {
    if (m_sliderMenu)
        m_sliderMenu->hideMenu();
    KvLmUIBaseView* view = activeView();
    // The pages edit the values stored for every file, which their Ok writes back: not the
    // family's copies that the last load read into the window (nor the BIM frame rate), which
    // would be written over the stored ones unasked.
    PerformanceParams performance = m_performanceParams;
    readPerformanceSettings(performance, QString());
    GeneralParams general = m_generalParams;
    readGeneralSettings(general, QString(), false);
    // Has to follow the read above, which would otherwise replace the toggles with the stored
    // ones.
    general.enableWcs = m_generalParams.enableWcs; // the toolbar's toggles of this run
    general.enableFps = m_generalParams.enableFps;
    general.enableGrid = m_generalParams.enableGrid;
    // The performance and general pages work on the local copies, so cancelling leaves the
    // window's records alone. The import record is passed by address instead.
    KvLmUICommonParamsDlg dialog(performance, m_gridParams, m_appearanceParams, general,
                                 &m_importParams, view, this);
    // These must be real signal connections from the pages: each slot finds its page through
    // sender(). They are made before the dialog runs, and the slots do their work while the page
    // still exists.
    connect(dialog.performancePage(), &KvLmUIPerformanceParamsPage::okBtnDownSg, this,
            &KestrelViewerMainWindow::setPerformance);
    connect(dialog.gridPage(), &KvLmUIGridParamsPage::okBtnSg, this,
            &KestrelViewerMainWindow::setGrid);
    connect(dialog.appearancePage(), &KvLmUIAppearanceParamsPage::okSg, this,
            &KestrelViewerMainWindow::setAppearance);
    connect(dialog.generalPage(), &KvLmUIGeneralParamsPage::okBtnSg, this,
            &KestrelViewerMainWindow::setGeneral);
    KvLmUIPrompts::current().execDialog(dialog);
}

// ---- settings apply slots ---------------------------------------------------------------------

void KestrelViewerMainWindow::setAppearance() {
    // Kept before takePageParams, which overwrites m_appearanceParams; afterwards the old
    // background could no longer be compared.
    const uint32_t storedBackground = m_appearanceParams.backgroundColor;
    if (!takePageParams<KvLmUIAppearanceParamsPage>(sender(), m_appearanceParams,
                                                    writeAppearanceSettings))
        return;
    // The page shows the stored background: the active view takes it when it was changed
    // there; otherwise the view keeps its own (a drawing's, a sheet's, one picked for it).
    onActiveView([this, storedBackground](KvLmUIBaseView* view) {
        // Say the stored background is white and the view's is black. If the page still says
        // white, the flag is true and the view stays black. If the page now says grey, it is false
        // and the view turns grey. If the page says black, there is nothing to change and the flag
        // is true.
        const uint32_t chosen = m_appearanceParams.backgroundColor;
        view->setAppearanceParams(m_appearanceParams,
                                  chosen == storedBackground ||
                                      chosen == view->appearanceParams().backgroundColor);
    });
    updateToggleButtons();
}

void KestrelViewerMainWindow::setGeneral() {
    if (!takePageParams<KvLmUIGeneralParamsPage>(
            sender(), m_generalParams,
            [](const GeneralParams& p) { writeGeneralSettings(p, QString()); }))
        return;
    if (KvLmUIBaseObjectExplorer* e = shownExplorer())
        if (e->isolateHidePerSession() != m_generalParams.isolateHidePerSession)
            e->setIsolateHidePerSession(m_generalParams.isolateHidePerSession);
    onActiveView([this](KvLmUIBaseView* view) {
        // Set before the toggle marks are refreshed, because updateToggleButtons reads the
        // parameters back from the view.
        view->setGeneralParams(m_generalParams);
        updateToggleButtons();
        if (KvLmUISelectDragger* select = view->selectDragger()) {
            select->setIsolatePerSession(m_generalParams.isolateHidePerSession);
            select->setUseGpuSelection(m_generalParams.useGpuForSelection);
        }
        // The properties panel follows the record only for a file with a hierarchy tree.
        if (m_dockPanel && hasModelHubTree(view->databaseInfo().fileName(), view->databaseId()))
            m_dockPanel->setPropertiesType(m_generalParams.propertiesType);
    });
}

void KestrelViewerMainWindow::setGrid() {
    // The record is taken and stored before any view is asked for, so settings changed with no
    // file open are kept too.
    if (!takePageParams<KvLmUIGridParamsPage>(sender(), m_gridParams, writeGridSettings))
        return;
    onActiveView([this](KvLmUIBaseView* view) { view->setGridParams(m_gridParams); });
}

void KestrelViewerMainWindow::setPerformance() {
    if (!takePageParams<KvLmUIPerformanceParamsPage>(
            sender(), m_performanceParams,
            [](const PerformanceParams& p) { writePerformanceSettings(p, QString()); }))
        return;
    onActiveView([this](KvLmUIBaseView* view) { view->setPerformanceParams(m_performanceParams); });
}

QList<KvLmUIBaseView*> KestrelViewerMainWindow::revisionSceneViews() const {
    // The id is null when the reader has no current revision, and the list then stays empty.
    // Otherwise it holds each view on that scene, since several layouts can show the same
    // database.
    const KvLmDatabaseId scene = m_reader.databaseIdOf(m_reader.currentRevisionDatabase().get());
    QList<KvLmUIBaseView*> views;
    for (KvLmUIBaseView* view : fileViews(-1))
        if (!scene.isNull() && view->databaseId() == scene)
            views.append(view);
    return views;
}

bool KestrelViewerMainWindow::maySwitchRevision() {
    // Another revision replaces what the layouts show: the markups and edits of the one shown
    // are asked about first, and Cancel keeps the revision, its camera and its markups.
    const QList<KvLmUIBaseView*> views = revisionSceneViews();
    // No view shows the current revision, so nothing can be lost and no question is asked.
    if (views.isEmpty())
        return true;
    // Only finds a name for the question: the text of the file tab that holds the first of these
    // views, or the database's file name if no tab does.
    int fileIndex = -1;
    for (int f = 0; f < m_fileTabs->count() && fileIndex < 0; ++f)
        if (KvLmUIDeviceTabBar* devices = deviceTabBarAt(m_fileTabs, f))
            if (devices->indexOf(views.first()) >= 0)
                fileIndex = f;
    const QString name = fileIndex >= 0 ? m_fileTabs->tabText(fileIndex)
                                        : toQString(views.first()->databaseInfo().fileName());
    if (!mayLoseUnsavedWork(
            views, name,
            QStringLiteral("Showing another revision replaces them. Do you want to save the scene "
                           "first?"),
            QStringLiteral("Show another revision without saving?")))
        return false;
    // A markup belongs to the layout it was drawn on as the revision shows it: none stays over
    // another revision's layout (the saved markup views are hidden, the unsaved one goes).
    runGuarded(this, [&] {
        // Runs only after the user has agreed. On a refusal the function has already returned, and
        // the markups are still there.
        for (KvLmUIBaseView* view : views)
            view->clearMarkups();
    });
    return true;
}

void KestrelViewerMainWindow::onRevisionChanged() {
    // Disabled before the task is requested, so that a second revision cannot be chosen while the
    // first is being imported.
    if (KvqRevTab* tab = revisionTab())
        tab->setEnabled(false);
    auto* task = new RevisionImportTaskImpl(&m_reader);
    requestTask(task);
    // A started task holds the scenes and shows the loading page; its picture moves.
    if (m_revisionTask == task)
        m_loadingMovie->start();
}
