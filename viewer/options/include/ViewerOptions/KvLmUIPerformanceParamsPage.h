// KvLmUIPerformanceParamsPage: the Performance page of the Options dialog.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUIRecordCopies.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;

/// Edits a working copy of the Performance record; okSl() commits it and emits okBtnDownSg()
/// when a stored field changed.
class VIEWEROPTIONS_EXPORT KvLmUIPerformanceParamsPage
    : public QWidget,
      public KvLmUIRecordCopies<PerformanceParams> {
    Q_OBJECT
public:
    KvLmUIPerformanceParamsPage(const PerformanceParams& params, QWidget* parent);
    ~KvLmUIPerformanceParamsPage() override;

    /// Enables and checks the rows the device supports; the fields keep their values.
    void applyDeviceRules(const QString& name);

signals:
    void okBtnDownSg();

public slots:
    void okSl();
    void resetSl();
    void wrBlocksCache();
    void wrEnableMultithread();
    void wrMaxRegenThreads(int count);
    void wrDiscardBackFaces();
    void wrUseTTFCache();
    void wrUseCompositeMetafiles();
    void wrGeometryShaderUsage();
    void wrFixedFrameRate();
    void wrFixedFrameRateValue(int value);

private:
    void fillRows();
    void updateThreadsRow();
    void enableFpsRow(bool on);

    bool m_perFormatVectorization;
    bool m_ready = false;

    QCheckBox* m_blocksCache = nullptr;
    QCheckBox* m_ttfCache = nullptr;
    QCheckBox* m_metafiles;
    QCheckBox* m_multithread;
    QLabel* m_threadsLabel;
    QSpinBox* m_threads;
    QCheckBox* m_backFaces;
    QCheckBox* m_shaders;
    QCheckBox* m_fixedFrameRate;
    QLabel* m_fpsLabel;
    QSlider* m_fpsSlider;
    QLineEdit* m_fpsText;
};
