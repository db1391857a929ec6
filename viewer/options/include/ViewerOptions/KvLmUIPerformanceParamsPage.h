// KvLmUIPerformanceParamsPage: the performance page of the Options dialog.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <QWidget>

class QCheckBox;
class QSpinBox;

/// Edits a copy of the performance record; apply() takes the controls into it and emits
/// okBtnDownSg().
class VIEWEROPTIONS_EXPORT KvLmUIPerformanceParamsPage : public QWidget {
    Q_OBJECT
public:
    KvLmUIPerformanceParamsPage(const PerformanceParams& params, QWidget* parent);
    ~KvLmUIPerformanceParamsPage() override;

    /// The edited record.
    PerformanceParams& params() { return m_params; }
    /// The controls into the record, then okBtnDownSg().
    void apply();

signals:
    void okBtnDownSg();

private:
    void readControls();

    PerformanceParams m_params;
    QSpinBox* m_threads;
    QCheckBox* m_discardBackFaces;
};
