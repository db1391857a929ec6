// KvLmUIBaseView: the widget that shows one graphics device of a scene database.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <LM_OrreryTools/KvLmDragger.h>
#include <ViewerViewport/HighlightStyleParams.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/AppearanceParams.h>

#include <BK_Ge/KvGePoint3d.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <QMainWindow>
#include <QTimer>
#include <QWidget>

class KvLmUISelectDragger;

/// Binds its device to its native window at the first paint, updates the device on every
/// paint and turns Qt input into dragger operations. Platform errors raised while handling an
/// event reach the application's event boundary (a warning box), never Qt.
class VIEWERVIEWPORT_EXPORT KvLmUIBaseView : public QWidget {
    Q_OBJECT
public:
    KvLmUIBaseView(const KvLmUIDatabaseInfo& info, const KvLmModelId& model,
                   const KvLmGsDeviceId& device, const PerformanceParams& performance,
                   const GridParams& grid, const AppearanceParams& appearance,
                   const GeneralParams& general, const KvString& appName, QWidget* parent);
    ~KvLmUIBaseView() override;

    virtual bool boolQuery() { return false; }
    virtual void refreshGrid();

    // Queries.
    KvLmGsViewId activeViewId() const;
    KvLmGsViewPtr openActiveView() const;
    KvLmExtendedView* activeExtendedView() const { return nullptr; }
    AppearanceParams appearanceParams() const { return m_appearanceParams; }
    GeneralParams generalParams() const { return m_generalParams; }
    PerformanceParams performanceParams() const { return m_performanceParams; }
    GridParams gridParams() const { return m_gridParams; }
    KvLmUIDatabaseInfo databaseInfo() const { return m_databaseInfo; }
    const KvLmDatabaseId& databaseId() const { return m_databaseId; }
    const KvLmGsDeviceId& deviceId() const { return m_deviceId; }
    const KvLmModelId& modelId() const { return m_modelId; }
    const KvLmModelId& draggersModelId() const { return m_draggersModelId; }
    const KvLmModelId& gridModelId() const { return m_gridModelId; }
    const KvLmGsViewId& sectioningViewId() const { return m_sectioningViewId; }
    KvGePoint3d extentsCenter();
    KvGePoint3d& rotationCenter();
    KvLmHighlightStyleId activeHighlightStyle() const;
    bool isDrawingFile() const { return m_drawingFile; }
    int fileKind() const { return m_fileKind; }
    bool initialized() const { return m_initialized; }
    bool paintBlocked() const { return m_paintBlocked; }
    void setPaintBlocked(bool blocked) { m_paintBlocked = blocked; }
    KvLmUISelectDragger* selectDragger() const { return m_selectDragger; }
    const KvLmDraggerPtr& activeDragger() const { return m_activeDragger; }
    /// File kind of a file name by its suffix (0 for none or an unknown suffix).
    static int fileKindOf(const QString& fileName);

    // Commands.
    void setPerformanceParams(const PerformanceParams& params);
    void markIsolated();
    void markUnIsolated();
    void activateView();
    /// Sends a paint event for the whole widget synchronously.
    void repaintNow();
    /// Resizes the device to the widget's size in device pixels.
    void resizeDevice();
    /// Starts a dragger: with one active, it becomes the new one's previous dragger.
    void startDragger(KvLmDraggerPtr dragger, bool finishCurrent, bool temporary = false);
    /// Finishes the active dragger when it has a previous one and may finish.
    void finishActiveDragger();
    void applyDraggerResult(DraggerResult result);

    // Highlight styles and stored records.
    void readHighlightStyleParams(HighlightStyleParams& params) const;
    void fillHighlightStyleParams(HighlightStyleParams& params,
                                  const KvLmHighlightStyleId& style) const;
    void setHighlightStyle(const KvLmHighlightStyleId& style);

    /// Device set-up; false when the user declined the default device, a second set-up failed
    /// or a toolkit error stopped it.
    bool setupDevice(const KvLmGsRect& rect, bool keepSectioning);
    /// Device rectangle of the widget in device pixels.
    KvLmGsRect deviceRect() const;

    QPaintEngine* paintEngine() const override { return nullptr; }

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void initializeOnFirstPaint();
    int setupOrCreateDevice(const KvLmGsRect& rect, int kind, bool& created);
    void applyStoredHighlightStyle(const HighlightStyleParams& params);
    QPoint devicePoint(const QPoint& logical) const;
    KvLmModelId findOrCreateServiceModel(const KvString& name, int32_t kind);

    bool m_initialized = false;
    KvLmDatabaseId m_databaseId;
    KvLmGsDeviceId m_deviceId;
    KvLmModelId m_modelId;
    KvLmDraggerPtr m_activeDragger;
    KvGePoint3d m_extentsCenter;
    bool m_extentsCenterValid = false;
    KvGePoint3d m_zoomCenter;
    bool m_wheelZoomAboutCenter = false;
    QTimer* m_paintTimer = nullptr;
    KvLmModelId m_draggersModelId;
    KvLmModelId m_markupsModelId;
    KvLmModelId m_gridModelId;
    KvLmRegAppId m_appRegAppId;
    KvLmUISelectDragger* m_selectDragger = nullptr;
    KvLmSelectionSetPtr m_selectionSet;
    KvLmUIDatabaseInfo m_databaseInfo;
    QString m_streamFileName;
    bool m_saveNeedsName = true;
    QMainWindow* m_mainWindow = nullptr;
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
    KvString m_appName;
    bool m_selectOnClick = true;
    bool m_measureFirstRender = true;
    bool m_inFirstPaint = false;
    bool m_closed = false;
};
