// KvLmUIGeneralParamsPage: the General page of the Options dialog.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUIRecordCopies.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <QWidget>

#include <span>

class KvLmUIAppearanceParamsPage;
class KvLmUIPerformanceParamsPage;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QPushButton;
struct ImportParamsSet;

/// Edits a working copy of the General record; okSl() commits it and emits okBtnSg() when a
/// stored field changed. The chosen device decides which device rows of this page and of the
/// linked Performance and Appearance pages can be used.
class VIEWEROPTIONS_EXPORT KvLmUIGeneralParamsPage : public QWidget,
                                                     public KvLmUIRecordCopies<GeneralParams> {
    Q_OBJECT
public:
    KvLmUIGeneralParamsPage(const GeneralParams& params, ImportParamsSet* importParams,
                            QWidget* parent);
    ~KvLmUIGeneralParamsPage() override;

    /// The pages whose device rows follow the device combo (not owned).
    void setLinkedPages(KvLmUIPerformanceParamsPage* performance,
                        KvLmUIAppearanceParamsPage* appearance);
    /// The "..." button that opens the import options dialog (disabled without parameters).
    QPushButton* importButton() const { return m_importButton; }

signals:
    void okBtnSg();

public slots:
    void okSl();
    void resetSl();
    void checkDeviceOptions(const QString& name);
    void wrMtOpenSl();
    void wrIsolateHideSl();
    void wrCreateLsfSl();
    void wrSelectability(const QString& text);
    void wrPartialIndexes();
    void wrPartialOpen();
    void wrUseAnimationSl();
    void wrUseGPUForSelectionSl();
    void wrZoomStepSl();
    void wrEnableGrid();
    void wrEnableWcs();
    void wrEnableFps();
    void wrEnableViewCube();
    void importBtnDownSl();
    void wrDoubleBufferEnabled();
    void wrEnableSoftwareHLR();
    void wrUseVisualStyles();
    void wrUseOverlayBuffers();
    void wrUseSceneGraph();
    void checkPropertiesTypeOptions(int index);

private:
    /// A check box of the page: its caption, the box, the field it edits and the slot that
    /// writes it.
    struct Box {
        const char* caption;
        QCheckBox* KvLmUIGeneralParamsPage::*box;
        bool GeneralParams::*field;
        void (KvLmUIGeneralParamsPage::*slot)();
        /// Left out while the import forms carry the option.
        bool perFormatHides = false;
    };
    /// The boxes group by group, in the order they stand.
    struct Rows;
    QGroupBox* addGroup(QGridLayout* grid, const QString& title, int row, int column);
    void addBoxes(std::span<const Box> rows, QWidget* group, QBoxLayout* layout);
    void buildDisplayGroup(QGroupBox* display);
    void buildCommonGroup(QGroupBox* common);
    void buildNavigationGroup(QGroupBox* navigation);
    void buildRenderGroup(QGroupBox* render);
    void buildPropertiesGroup(QGroupBox* properties);
    void fillRows();

    ImportParamsSet* m_importParams;
    KvLmUIPerformanceParamsPage* m_performancePage = nullptr;
    KvLmUIAppearanceParamsPage* m_appearancePage = nullptr;
    bool m_perFormatVectorization;
    bool m_ready = false;

    QComboBox* m_device;
    QCheckBox* m_doubleBuffer;
    QCheckBox* m_softwareHlr;
    QCheckBox* m_visualStyles;
    QCheckBox* m_overlayBuffers;
    QCheckBox* m_sceneGraph = nullptr;
    QCheckBox* m_isolateHide;
    QCheckBox* m_gpuSelection;
    QComboBox* m_selectability = nullptr;
    QPushButton* m_importButton;
    QCheckBox* m_animation;
    QDoubleSpinBox* m_zoomStep;
    QCheckBox* m_partialIndexes;
    QCheckBox* m_partialOpen;
    QCheckBox* m_mtOpen;
    QCheckBox* m_wcs;
    QCheckBox* m_fps;
    QCheckBox* m_viewCube;
    QCheckBox* m_grid;
    QComboBox* m_propertiesType;
};
