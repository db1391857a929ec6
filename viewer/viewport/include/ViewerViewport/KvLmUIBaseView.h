// KvLmUIBaseView: the widget that shows one graphics device of a scene database.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <LM_OrreryTools/KvLmAnimation.h>
#include <LM_OrreryTools/KvLmDragger.h>
#include <LM_OrreryTools/KvLmExtendedView.h>
#include <LM_OrreryTools/KvLmGroundShadow.h>
#include <ViewerViewport/CuttingPlaneFillParams.h>
#include <ViewerViewport/HighlightStyleParams.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>
#include <ViewerOptions/KvLmUIOptionsView.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/AppearanceParams.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class KvLmUIBaseMainWindow;
class KvLmUIBaseMeasureObject;
class QLabel;
class KvLmUISelectDragger;
class QTreeWidgetItem;

/// Binds its device to its native window at the first paint, updates the device on every
/// paint and turns Qt input into dragger operations. Platform errors raised while handling an
/// event reach the application's event boundary (a warning box), never Qt.
class VIEWERVIEWPORT_EXPORT KvLmUIBaseView : public QWidget, public KvLmUIOptionsView {
    Q_OBJECT
public:
    KvLmUIBaseView(const KvLmUIDatabaseInfo& info, const KvLmModelId& model,
                   const KvLmGsDeviceId& device, const PerformanceParams& performance,
                   const GridParams& grid, const AppearanceParams& appearance,
                   const GeneralParams& general, const KvString& appName, QWidget* parent);
    ~KvLmUIBaseView() override;
    /// The screen position of a device pixel of this view (where a context menu opens).
    QPoint globalPointOfDevice(int x, int y) const;

    virtual bool boolQuery() { return false; }
    virtual void refreshGrid();

    // Queries.
    KvLmGsViewId activeViewId() const;
    KvLmGsViewPtr openActiveView() const;
    /// The navigation wrapper of a view of the device, made on first use (null for a null id).
    KvLmExtendedView* extendedView(const KvLmGsViewId& view);
    /// The wrapper of activeViewId(), null without an active view.
    KvLmExtendedView* activeExtendedView();
    /// The animation being played (owned by its extended view), null when none.
    KvLmAnimation* currentAnimation() const { return m_currentAnimation; }
    /// Whether the view draws the view as wireframe (render mode or visual style).
    bool isWireframeView(const KvLmGsViewId& view) const;
    bool rotating() const { return m_rotating; }
    bool wheelZoomAboutCenter() const { return m_wheelZoomAboutCenter; }
    /// While set the wheel zooms about rotationCenter() (the orbit dragger sets it).
    void setWheelZoomAboutCenter(bool on) { m_wheelZoomAboutCenter = on; }
    /// When set, the scene graph is resumed as the animation being played ends.
    void setRestartSceneGraphAfterAnimation(bool on) { m_restartSceneGraphAfterAnimation = on; }
    AppearanceParams appearanceParams() const { return m_appearanceParams; }
    GeneralParams generalParams() const { return m_generalParams; }
    PerformanceParams performanceParams() const { return m_performanceParams; }
    /// A copy; with the grid on and both axis points at the origin, the step is the built grid's.
    GridParams gridParams();
    KvLmUIDatabaseInfo databaseInfo() const { return m_databaseInfo; }
    const KvLmDatabaseId& databaseId() const override { return m_databaseId; }
    const KvLmGsDeviceId& deviceId() const { return m_deviceId; }
    const KvLmModelId& modelId() const { return m_modelId; }
    const KvLmModelId& draggersModelId() const { return m_draggersModelId; }
    const KvLmModelId& gridModelId() const { return m_gridModelId; }
    const KvLmGsViewId& sectioningViewId() const { return m_sectioningViewId; }
    const KvLmModelId& sectioningModelId() const { return m_sectioningModelId; }
    const KvLmModelId& markupsModelId() const { return m_markupsModelId; }
    const KvLmRegAppId& appRegAppId() const { return m_appRegAppId; }
    KvGePoint3d extentsCenter();
    /// Replaces the extents centre (an isolation's box centre, or the one saved before it).
    void setExtentsCenter(const KvGePoint3d& center) {
        m_extentsCenter = center;
        m_extentsCenterValid = true;
    }
    KvGePoint3d& rotationCenter();
    KvLmHighlightStyleId activeHighlightStyle() const override;
    bool isDrawingFile() const { return m_drawingFile; }
    int fileKind() const { return m_fileKind; }
    bool initialized() const { return m_initialized; }
    bool paintBlocked() const { return m_paintBlocked; }
    void setPaintBlocked(bool blocked) { m_paintBlocked = blocked; }
    KvLmUISelectDragger* selectDragger() const { return m_selectDragger; }
    /// The selection made in an object explorer (empty when none).
    const KvLmSelectionSetPtr& selectionSet() const { return m_selectionSet; }
    /// Replaces the explorers' selection (null clears it).
    void setSelectionSet(const KvLmSelectionSetPtr& set) { m_selectionSet = set; }
    /// Tree items an explorer keeps selected for this view (not owned: they belong to the
    /// explorer's tree).
    const QList<QTreeWidgetItem*>& selectedTreeItems() const { return m_selectedTreeItems; }
    /// Appends the item unless it is there already; null is ignored.
    void addSelectedTreeItem(QTreeWidgetItem* item);
    /// Removes the item's first occurrence.
    void removeSelectedTreeItem(QTreeWidgetItem* item) { m_selectedTreeItems.removeOne(item); }
    void clearSelectedTreeItems() { m_selectedTreeItems.clear(); }
    /// While false the explorers ignore current-item changes (collision results are shown).
    bool treeSelection() const { return m_treeSelection; }
    void setTreeSelection(bool on) { m_treeSelection = on; }
    /// Whether a view of the device that passes the view kind test (a wireframe view) shows the
    /// model; `otherKind` is set when a view that does not pass it shows the model. False for a
    /// null model, `otherKind` untouched.
    bool isModelShown(const KvLmModelId& model, bool& otherKind) const;
    /// With a view id and the select dragger active: its target model becomes the view's
    /// first model (after an Escape of the active dragger and escPressedSg when asked).
    void retargetSelectDragger(const KvLmGsViewId& view, bool escapeFirst);
    const KvLmDraggerPtr& activeDragger() const { return m_activeDragger; }
    /// Runs (one 1000 ms shot at a time) while the device reports pending updates.
    const QTimer& autoUpdateTimer() const { return m_autoUpdateTimer; }
    /// File kind of a file name by its suffix (0 for none or an unknown suffix).
    static int fileKindOf(const QString& fileName);

    /// The main window the view was made for (its constructor's parent): the view stays its
    /// own when the device tabs take it as their child. Null for a view made without one.
    KvLmUIBaseMainWindow* ownerMainWindow() const;

    // Commands.
    /// Set or clear the isolated mark, then refresh the owner main window's isolation buttons.
    void markIsolated();
    void markUnIsolated();
    void activateView();
    /// Sends a paint event for the whole widget synchronously.
    void repaintNow();
    /// Resizes the device to a widget size (in widget units, scaled to device pixels) and tells
    /// the active extended view and the active dragger.
    void resizeDevice(const QSize& size);
    /// Makes `dragger` the active one. An active temporary tool (one with a previous dragger)
    /// is finished first: with `finishCurrent` the tool itself becomes the new dragger's
    /// previous one (it resumes when the new one ends), without it the dragger the tool would
    /// have returned to does (the new dragger takes the tool's place).
    void startDragger(KvLmDraggerPtr dragger, bool finishCurrent);
    /// Finishes the active dragger when it has a previous one and may finish; the previous one
    /// becomes active again.
    void finishActiveDragger();
    void applyDraggerResult(DraggerResult result);
    /// Ends a tool that cannot follow the user to another view: 1 the collide tool, 2 the
    /// cutting-plane tool, 0 none.
    int endToolDraggerForViewSwitch();
    /// Plays an animation (null: false). Starts it unless it runs; false (nothing kept) when it
    /// does not run then. Enters the fixed-frame-rate mode when the performance record asks.
    bool startAnimation(KvLmAnimation* animation);

    // Navigation.
    /// 0 pan, 1 orbit, 2 free orbit, 3 zoom in, 4 zoom out, 5 zoom window, 6 zoom extents,
    /// 7 rotation on or off, 8 rotation settings; other types only mark "no standard view".
    void runNavigationAction(unsigned type);
    void zoomExtents();
    /// Zooms to the extents of what the scene shows now (the cached extents taken again: the
    /// scene changed under the view).
    void zoomToSceneExtents();
    /// Zooms to a box (minimum and maximum corner).
    void zoomExtents(const KvGePoint3d& minPoint, const KvGePoint3d& maxPoint);
    /// Standard view 0-9 (top, bottom, left, right, front, back, SW, SE, NE, NW).
    void setStandardView(int index, bool animate);
    /// Removes the unsaved markup and hides the saved ones before the camera changes.
    void clearMarkups();
    /// Whether clearMarkups would drop markup work: strokes of the unsaved markup, or strokes
    /// drawn into a shown saved markup since it was last saved.
    bool hasMarkupsToLose() const;

    // Ground shadow of the active view.
    /// Switches the shadow on or off; true when it is shown afterwards. A view that cannot
    /// show one is named in the "wrong view mode" warning by its visual style ("'name' visual
    /// style.") when visual styles are on (device option 12) and the view has a style, else
    /// by its render mode ("'GouraudShaded' mode."): a view without a style draws by its mode.
    bool toggleGroundShadow();
    /// Warns that a shown shadow will disappear under the new render mode.
    void warnGroundShadowRenderMode(int mode);
    /// Warns that a shown shadow will disappear under the new visual style.
    void warnGroundShadowVisualStyle(const KvLmVisualStyleId& style);

    // Highlight styles and stored records.
    void readHighlightStyleParams(HighlightStyleParams& params) const;
    void fillHighlightStyleParams(HighlightStyleParams& params,
                                  const KvLmHighlightStyleId& style) const;
    void setHighlightStyle(const KvLmHighlightStyleId& style) override;
    /// Runs KvLmUIHighlightStylesDlg on the style (through the prompts).
    bool showHighlightStylesDialog(const KvLmHighlightStyleId& style, bool apply,
                                   KvLmHighlightStyleId* chosen) override;
    void scheduleRepaint() override { update(); }

    /// Device set-up; false when the user declined the default device, a second set-up failed
    /// or a toolkit error stopped it.
    bool setupDevice(const KvLmGsRect& rect, bool keepSectioning);
    /// Device rectangle of the widget in device pixels.
    KvLmGsRect deviceRect() const;

    QPaintEngine* paintEngine() const override { return nullptr; }

    // Settings application: each compares before it writes to the device.
    void setAppearanceParams(const AppearanceParams& params, bool keepBackground);
    /// A change of the device kind or of options 0, 4, 12, 13, 16 or 37 rebuilds the device on
    /// its rectangle (keeping the sectioning view); the toggles act on their own object only.
    void setGeneralParams(const GeneralParams& params);
    /// A change of options 1, 5, 6 or 17 regenerates the scene; nothing else does.
    void setPerformanceParams(const PerformanceParams& params);
    void setGridParams(const GridParams& params);
    /// The "GRID" entity of the grid model made, updated or removed as `enableGrid` says.
    void rebuildGrid();
    void setRenderMode(int mode);
    void setVisualStyle(const KvLmVisualStyleId& style);
    /// 0 everything, 1 the visible views, 2 the active view; then the device is invalidated.
    void regen(int kind);

    // Saving a scene stream.
    /// Save As while no save succeeded, else writes to the file of the last save.
    bool save();
    /// Asks for a ".lsf" file (offering the import's save caption) and writes it.
    bool saveAs();
    /// Writes the database to the file; a warning and false when it fails, the file of the
    /// last save and any existing target untouched.
    bool writeStream(const QString& fileName);
    const QString& streamFileName() const { return m_streamFileName; }
    bool saveNeedsName() const { return m_saveNeedsName; }
    /// True when the scene holds what the user made and no file keeps: markups drawn, named or
    /// deleted since the file was opened or last written, or objects deleted from the scene.
    bool hasUnsavedWork() const;
    /// The scene as it is now counts as written (after any view of the database wrote it).
    void markSceneSaved();
    /// An edit that the scene stream keeps was written into the scene (the properties panel).
    void markSceneEdited() { m_sceneEdited = true; }
    /// Emits unsavedWorkChangedSg when hasUnsavedWork differs from what it told last.
    void noteUnsavedWork();
    /// The file name the save dialog offers in `folder`.
    QString offeredSaveName(const QString& folder);
    /// What Save As offers: the view's file under its own name as a scene stream in its own
    /// folder (the importer's save caption, when it left one, as the name); for a scene of no
    /// file the offered name in the folder of the last save.
    QString offeredSavePath();
    /// The scene stream at `path`, written by this or another view of the scene, is the file
    /// the next Save writes; with `asDocument` the view's file is that scene stream from now on.
    /// The scene counts as saved.
    void takeWrittenFile(const QString& path, bool asDocument);
    /// The save caption an importer left (UTF-8 up to the first NUL within `length` bytes) as a
    /// file name: "/" and control characters become "_", and so do the dots of "." or "..".
    static QString saveCaptionOf(const uint8_t* data, uint32_t length);

    // Sectioning and tool commands; the tools that are not built yet do nothing.
    CuttingPlaneFillParams* cuttingPlaneFillParams() { return &m_cuttingPlaneFillParams; }
    bool isIsolated() const { return m_isolated; }
    bool startCollideDragger();
    /// A line in the upper left corner of the view, under the frame-rate line and clear of the
    /// view cube (wrapped in a narrow view), telling what the active tool waits for; an empty
    /// text hides it.
    void setToolPrompt(const QString& text);
    /// The text shown by setToolPrompt (empty while none is shown).
    QString toolPrompt() const;
    void startMarkupDragger(int type);
    void restartMeasurementDragger(bool excludeMode2);
    void showSnapOptionsDialog();
    /// Measure objects refreshed for the device's view at every paint (not owned).
    void addMeasureObject(KvLmUIBaseMeasureObject* object);
    void clearMeasureObjects();
    const std::vector<KvLmUIBaseMeasureObject*>& measureObjects() const { return m_measureObjects; }
    /// A plane through the centre of the scene (5 at most per view): false when refused, with
    /// *result 77 without an active view and 117 for a zero normal.
    bool addCuttingPlane(const KvGeVector3d& normal, int* result);
    /// Shows or hides the sectioning view and its rectangles; true only when switched on.
    bool setSectioningEnabled(bool on);
    void removeCuttingPlanes();
    void setCuttingPlaneDraggerActive(bool on);
    /// The fill pattern of the active view (nothing without one).
    void applyCuttingPlaneFillPattern(bool enabled, int32_t style, uint32_t color);
    /// The one-time check of the main model for geometry that spoils section filling.
    void checkSectionFillGeometry();
    /// The rectangle entity of a plane of the active view in the sectioning model.
    void createCuttingPlaneEntity(int32_t index);
    /// Half-extents of a plane's rectangle from the extents of the models not named "$...".
    void sizeCuttingPlaneAxes(KvGeVector3d& u, KvGeVector3d& v, const KvGeVector3d& normal);
    /// Removes a rectangle; the sectioning view goes when the active view has no plane left.
    void removeCuttingPlaneEntity(const KvLmEntityId& entity);
    /// After plane `removed` went: the rectangles of higher planes get their index and name
    /// lowered by one.
    void renumberCuttingPlaneEntities(int32_t removed);
    /// Whether the sectioning view is one of the device's views.
    bool isSectioningViewAttached() const;

    // Markups.
    void saveMarkupView();
    void loadMarkupView();
    /// Ends a markup stroke under way before saving or loading.
    void completeMarkupDragger();
    /// Modal "Error" box: the empty-model text, or the no-markup text.
    void showMarkupWarning(bool modelEmpty);

signals:
    void escPressedSg();
    void updateViewStateSg();
    void hideSliderMenuSg();
    void closeBrowserModel();
    void closeView(KvLmUIBaseView* view);
    void updateStateRemoveCuttingPlanesButtonSg();
    void activeViewChangedSg(KvLmGsViewId viewId);
    void resetBrowserSg();
    void selectSg(KvLmSelectionSetPtr pSSet, bool isMultiselect, bool bNeedUnhighlight,
                  KvLmModelId modelId);
    void selectMultipleSg(KvLmSelectionSetPtr pSSet, bool isMultiselect, bool bForceClearSelected);
    void deleteSelectedSg(KvLmModelId modelId);
    void releaseSelectionSetSg();
    void clearHiddenNodesMapSg(KvLmDatabaseId lmDbId);
    void isolateSg();
    void hideSg();
    void unIsolateSg();
    void setNeedActionsWithModelSg(bool bNeed);
    void renderModeChangedSg();
    void resetRotatingBtnSg();
    /// The view wrote its scene database (Save, Save As).
    void sceneSavedSg(const KvLmDatabaseId& database);
    /// hasUnsavedWork changed (noticed when the view paints or its scene was saved).
    void unsavedWorkChangedSg(bool unsaved);
    /// A camera change asked for did not happen: the user kept the markups it would have
    /// dropped (the tool and the camera are as they were).
    void cameraChangeRefusedSg();
    /// databaseInfo() changed after the load: the first frame's time is known (a big model's
    /// first frame is done after the paint that started it).
    void databaseInfoChangedSg();

protected slots:
    void drawInvalidateDragger();
    void autoUpdateTimeout();

public slots:
    void selectMultipleSl(KvLmSelectionSetPtr pSSet, bool isMultiselect, bool bForceClearSelected);
    void selectSl(KvLmSelectionSetPtr pSSet, bool isMultiselect, bool bNeedUnhighlight,
                  KvLmModelId modelId);
    void deleteSelectedSl(KvLmModelId modelId);
    void resetBrowserSl();
    void releaseSelectionSetSl();
    void resetRotating();
    void finishFixedFrameRate();
    void isolateSl();
    void hideSl();
    void unIsolateSl();
    void setNeedActionsWithModelSl(bool bNeed);
    void startSceneGraph();
    void stopSceneGraph();
    /// The ground shadow of a view, made on first use.
    KvLmGroundShadow* getGroundShadow(KvLmGsViewId viewId);
    /// True when the select dragger exists and highlights what lies under the pointer.
    bool isHoverHighlightEnabled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    /// The active tool is told the pointer left (a hover mark goes).
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    /// The markups model, write-open, for a save or a load (the markup being drawn completed
    /// first); null, after the warning of the save or the load, without any markup.
    KvLmModelPtr openStoredMarkups(bool loading);
    /// The save dialog on one markup; when accepted the markup gets the name and the camera.
    /// False when the dialog was cancelled or the markup is gone.
    bool saveMarkupEntity(const KvLmEntityId& candidate);
    /// Before a camera change that clears the markups: when it would drop markup work, asks
    /// whether to save it as a markup view (Save, Discard, Cancel). True when the change may go
    /// on: nothing to drop, discarded, or saved; false for Cancel or a save dialog cancelled.
    bool mayClearMarkups();
    /// The first markup, in model order, whose strokes clearMarkups would drop; null for none.
    KvLmEntityId firstMarkupToLose() const;
    /// A stroke geometry drawn since its markup was last saved (byte data beginning with 0).
    bool drawnSinceSave(const KvLmGeometryDataId& geometry) const;
    /// Places the tool prompt under the frame-rate line, left of the view cube.
    void placeToolPrompt();
    void attachSectioningView(const KvLmGsViewPtr& view);
    void detachSectioningView(const KvLmGsViewPtr& view);
    void initializeOnFirstPaint();
    int setupOrCreateDevice(const KvLmGsRect& rect, int kind, bool& created);
    void applyStoredHighlightStyle(const HighlightStyleParams& params);
    QPoint devicePoint(const QPoint& logical) const;
    QPointF devicePoint(const QPointF& logical) const;
    KvLmModelId findOrCreateServiceModel(const KvString& name, int32_t kind);
    void stopRotation();
    void finishAnimation();
    void stepAnimation();
    /// Steps the rotation once the frame in the making has ended (looked for from a timer).
    void stepRotationAfterFrame();
    /// The first frame is still being drawn off the GUI thread: its time is taken when it ends.
    void timeFirstFrameToItsEnd();
    /// Plays the extended view's running animation; else tells the dragger (`kind`).
    void playAnimationOrNotify(KvLmExtendedView* view, unsigned kind);
    /// Gives the extended view the view's extents when it caches none; false when there are
    /// none. The box comes back in `box`.
    bool ensureCachedExtents(KvLmExtendedView* view, KvGeExtents3d& box);
    void markNoStandardView();
    void startNavigationDragger(KvLmDraggerPtr dragger, bool finishCurrent);
    void runRotationSettingsDialog();
    void startOrStopRotation();
    void activateViewAt(const QPoint& devicePixel);
    /// The render mode's name as the ground-shadow texts show it.
    static QString renderModeName(int mode);
    bool useVisualStyles() const;
    /// The device is bound to a window.
    bool deviceIsSetUp() const;
    /// The selectability a name switches on ("Points" only when accepted, as device set-up
    /// does); none for "Default" and unknown names.
    static KvLmSelectabilityDef selectabilityOfName(const QString& name, bool acceptPoints);

    bool m_initialized = false;
    KvLmDatabaseId m_databaseId;
    KvLmGsDeviceId m_deviceId;
    KvLmModelId m_modelId;
    KvLmDraggerPtr m_activeDragger;
    KvGePoint3d m_extentsCenter;
    bool m_extentsCenterValid = false;
    KvGeExtents3d m_extents;
    KvGePoint3d m_zoomCenter;
    bool m_wheelZoomAboutCenter = false;
    QTimer* m_paintTimer = nullptr;
    KvLmModelId m_draggersModelId;
    KvLmModelId m_markupsModelId;
    KvLmModelId m_gridModelId;
    KvLmRegAppId m_appRegAppId;
    KvLmUISelectDragger* m_selectDragger = nullptr;
    KvLmSelectionSetPtr m_selectionSet;
    QList<QTreeWidgetItem*> m_selectedTreeItems;
    bool m_treeSelection = true;
    KvLmUIDatabaseInfo m_databaseInfo;
    QString m_streamFileName;
    bool m_saveNeedsName = true;
    QMainWindow* m_mainWindow = nullptr;
    /// The constructor's parent.
    QPointer<QWidget> m_owner;
    GridParams m_gridParams;
    PerformanceParams m_performanceParams;
    AppearanceParams m_appearanceParams;
    GeneralParams m_generalParams;
    QTimer m_autoUpdateTimer;
    KvLmGsViewId m_sectioningViewId;
    KvLmModelId m_sectioningModelId;
    bool m_rotating = false;
    int m_fileKind = 0;
    bool m_drawingFile = false;
    bool m_isolated = false;
    KvLmGsViewId m_initialViewId;
    bool m_paintBlocked = true;
    /// An expose of the window system waits to be drawn from the event loop.
    bool m_exposePending = false;
    KvString m_appName;
    bool m_selectOnClick = true;
    bool m_measureFirstRender = true;
    /// A first frame drawn off the GUI thread: when its paint began, and the timer that looks
    /// for its end.
    QElapsedTimer m_firstFrameClock;
    QTimer* m_firstFrameTimer = nullptr;
    /// The rotation's next step waits for the frame of the last one, drawn off the GUI thread:
    /// this timer looks for its end.
    QTimer* m_stepTimer = nullptr;
    std::vector<KvLmUIBaseMeasureObject*> m_measureObjects;
    KvLmAnimation* m_currentAnimation = nullptr;
    bool m_restartSceneGraphAfterAnimation = false;
    std::map<KvLmGsViewId, std::unique_ptr<KvLmExtendedView>> m_extendedViews;
    std::map<KvLmGsViewId, std::unique_ptr<KvLmGroundShadow>> m_groundShadows;
    CuttingPlaneFillParams m_cuttingPlaneFillParams;
    bool m_inFirstPaint = false;
    bool m_closed = false;
    QPointer<QLabel> m_toolPrompt;
    /// The middle press that raised the markups question: its moves and release go nowhere.
    bool m_middlePressSpent = false;
    /// markupsState() when the scene was opened or last written.
    QByteArray m_savedMarkupsState;
    /// The stored isolate and hide lists of the scene's models as last loaded or written.
    QByteArray m_savedVisibilityState;
    bool m_sceneEdited = false;
    bool m_unsavedTold = false;

    /// What the markups model holds, as far as a file keeps it: each markup's name and strokes
    /// (not whether it is shown); empty without markups.
    QByteArray markupsState() const;
    /// The stored (not per-session) isolate and hide lists of the scene's models: what a scene
    /// stream keeps of what is shown. Hiding and unhiding again gives the same state.
    QByteArray visibilityState() const;
};
