// KvLmUISelectDragger: the view's default dragger; this stage builds what device set-up needs
// (creation, start, the signal and slot surface). Picking comes with the selection work.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmUIBaseDragger.h>

#include <LM_Orrery/KvLmSelectionSet.h>

#include <QObject>

class KvLmUIBaseView;

class VIEWERVIEWPORT_EXPORT KvLmUISelectDragger : public QObject, public KvLmUIBaseDragger {
    Q_OBJECT
public:
    /// `mainMode` is true when the main window's mode is 0.
    KvLmUISelectDragger(const KvLmGsDeviceId& device, const KvLmModelId& model,
                        const KvLmModelId& draggersModel, KvLmUIBaseView* view, bool mainMode,
                        bool isolatePerSession);
    ~KvLmUISelectDragger() override;

    DraggerResult processEscape() override;
    bool updateCursor() override;

    const KvLmModelId& modelId() const { return m_modelId; }
    void setModelId(const KvLmModelId& model) { m_modelId = model; }
    bool mainMode() const { return m_mainMode; }
    bool isolatePerSession() const { return m_isolatePerSession; }
    void setIsolatePerSession(bool on) { m_isolatePerSession = on; }
    bool hoverHighlight() const { return m_hoverHighlight; }
    bool needActionsWithModel() const { return m_needActionsWithModel; }
    bool gpuHoverSelection() const { return m_gpuHoverSelection; }
    /// Nothing when unchanged; with hover highlighting on, device option 36 follows it.
    void setUseGpuSelection(bool on);

signals:
    void resetBrowserSg();
    void selectMultipleSg(KvLmSelectionSetPtr pSSet, bool isMultiselect, bool bForceClearSelected);
    void selectSg(KvLmSelectionSetPtr pSSet, bool isMultiselect, bool bNeedUnhighlight,
                  KvLmModelId modelId);
    void deleteSelectedSg(KvLmModelId modelId);
    void isolateSg();
    void hideSg();
    void unIsolateSg();

public slots:
    virtual void releaseSelectionSet();
    void setNeedActionsWithModelSl(bool bNeed);

private:
    KvLmModelId m_modelId;
    KvLmUIBaseView* m_view;
    bool m_mainMode;
    bool m_isolatePerSession;
    bool m_hoverHighlight = false;
    bool m_needActionsWithModel = true;
    bool m_gpuHoverSelection = false;
    KvLmSelectionSetPtr m_selectionSet;
};

Q_DECLARE_METATYPE(KvLmSelectionSetPtr)
Q_DECLARE_METATYPE(KvLmModelId)
