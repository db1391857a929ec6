// KvLmUISelectDragger: the view's default dragger: picking, the selection frame, hover
// highlight and the context menu with the selection level and isolate / hide / unisolate.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <ViewerViewport/KvLmUIAxisControl.h>
#include <ViewerViewport/KvLmUIBaseDragger.h>

#include <LM_Orrery/KvLmSelectionSet.h>

#include <QMenu>
#include <QObject>
#include <QString>

class KvLmUIBaseView;
class QAction;

/// Frame states: 0 none, 1 window (dragged left to right), 2 crossing (right to left).
class VIEWERVIEWPORT_EXPORT KvLmUISelectDragger : public QObject, public KvLmUIBaseDragger {
    Q_OBJECT
public:
    /// `checkNestedLevelOnMenu` is true when the main window's mode is 0.
    KvLmUISelectDragger(const KvLmGsDeviceId& device, const KvLmModelId& model,
                        const KvLmModelId& draggersModel, KvLmUIBaseView* view,
                        bool checkNestedLevelOnMenu, bool isolatePerSession);
    ~KvLmUISelectDragger() override;

    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processEscape() override;
    DraggerResult processDelete() override;
    DraggerResult processMouseRightBtn(int x, int y) override;
    bool updateCursor() override;

    /// Merges a picked set into the selection (Ctrl adds) or replaces it; nothing for null.
    virtual void applySelection(KvLmSelectionSetPtr set);
    /// The options level, then the level menu refreshed.
    void setSelectLevel(int32_t level);
    /// Nothing when unchanged; with hover highlighting on, device option 36 follows it.
    void setUseGpuSelection(bool on);

    const KvLmModelId& modelId() const { return m_modelId; }
    void setModelId(const KvLmModelId& model) { m_modelId = model; }
    bool checkNestedLevelOnMenu() const { return m_checkNestedLevelOnMenu; }
    bool isolatePerSession() const { return m_isolatePerSession; }
    void setIsolatePerSession(bool on) { m_isolatePerSession = on; }
    bool hoverHighlight() const { return m_hoverHighlight; }
    bool needActionsWithModel() const { return m_needActionsWithModel; }
    bool gpuHoverSelection() const { return m_gpuHoverSelection; }
    const KvLmSelectionOptions& options() const { return m_options; }
    const KvLmSelectionSetPtr& selectionSet() const { return m_selectionSet; }
    const KvLmSelectionSetPtr& hoverSet() const { return m_hoverSet; }
    int32_t frameState() const { return m_frameState; }
    const KvLmEntityId& frameEntityId() const { return m_frameEntityId; }
    const KvLmGsViewId& selectorViewId() const { return m_selectorViewId; }
    const KvLmLinetypeId& selectorLinetypeId() const { return m_selectorLinetypeId; }
    KvSetting settingsKey() const { return m_settingsKey; }
    QMenu& contextMenu() { return m_contextMenu; }
    QMenu* levelMenu() const { return m_levelMenu; }
    KvLmUIAxisControl& axisControl() { return m_axisControl; }

signals:
    void resetBrowserSg();
    void selectSg(KvLmSelectionSetPtr pSSet, bool isMultiselect, bool bNeedUnhighlight,
                  KvLmModelId modelId);
    void selectMultipleSg(KvLmSelectionSetPtr pSSet, bool isMultiselect, bool bForceClearSelected);
    void deleteSelectedSg(KvLmModelId modelId);
    void isolateSg();
    void hideSg();
    void unIsolateSg();

private slots:
    void isolateSelectedObjects();
    void hideSelectedObjects();
    void unisolateSelectedObjects();
    void deleteSelectedObjects();
    void showSelectionOutput();
    void enableHoverHighlight();

public slots:
    virtual void releaseSelectionSet();
    void setEntitySelectLevel();
    void setNestedEntitySelectLevel();
    void setGeometrySelectLevel();
    void setSubGeometrySelectLevel();
    void setNeedActionsWithModelSl(bool bNeed);

protected:
    void highlightSelection(const KvLmSelectionSetPtr& set, bool on);
    void highlightItem(const KvLmSelectionItem& item, bool on);
    void highlightHoverSet(const KvLmGsViewPtr& view, bool on);
    void removeSelectionFrame();
    void updateSelectionFrame(bool create, int x, int y);
    void updateLevelMenu();
    /// Blocks cache on and a drawing file: the nested-entity level is offered.
    bool nestedLevelAvailable() const;
    void setLevelFromMenu(int32_t level);
    void writeOptions() const;
    void clearCachedExtents();
    /// Marks the view isolated (isolate, hide) or not (unisolate).
    void markView(bool isolated);
    void updateDevice();
    void repaintView();

    KvLmSelectionOptions m_options;
    KvLmModelId m_modelId;
    QAction* m_isolateAction = nullptr;
    QAction* m_hideAction = nullptr;
    QAction* m_unisolateAction = nullptr;
    QMenu m_contextMenu;
    QMenu* m_levelMenu = nullptr;
    QAction* m_entityLevelAction = nullptr;
    QAction* m_nestedEntityLevelAction = nullptr;
    QAction* m_geometryLevelAction = nullptr;
    QAction* m_subGeometryLevelAction = nullptr;
    QAction* m_hoverHighlightAction = nullptr;
    KvLmUIBaseView* m_view;
    KvSetting m_settingsKey = KvSetting::kSelectionOptSelDragger;
    KvLmUIAxisControl m_axisControl;
    bool m_emitSelection = true;
    bool m_hoverHighlight = false;
    KvLmSelectionSetPtr m_selectionSet;
    KvLmSelectionSetPtr m_hoverSet;
    int32_t m_frameState = 0;
    int32_t m_firstPoint[2] = {0, 0};
    KvLmGsViewId m_selectorViewId;
    KvLmLinetypeId m_selectorLinetypeId;
    KvLmEntityId m_frameEntityId;
    KvLmGeometryDataId m_frameFillId;
    KvLmGeometryDataId m_frameOutlineId;
    bool m_isolatePerSession;
    bool m_checkNestedLevelOnMenu;
    bool m_gpuHoverSelection = false;
    bool m_needActionsWithModel = true;

private:
    KvGePoint3d toSelectorWorld(int x, int y) const;
    /// Isolates or hides (as `change` does) the selected entities in the model, then clears the
    /// selection and refreshes the view and the browsers.
    void changeSelectedVisibility(void (KvLmModel::*change)(const std::vector<KvLmEntityId>&,
                                                            bool));
};

Q_DECLARE_METATYPE(KvLmSelectionSetPtr)
Q_DECLARE_METATYPE(KvLmModelId)
