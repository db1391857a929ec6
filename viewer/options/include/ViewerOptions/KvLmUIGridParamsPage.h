// KvLmUIGridParamsPage: the grid page of the Options dialog.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <QWidget>

class QSpinBox;

/// Edits a copy of the grid record; apply() takes the controls into it and emits okBtnSg().
class VIEWEROPTIONS_EXPORT KvLmUIGridParamsPage : public QWidget {
    Q_OBJECT
public:
    KvLmUIGridParamsPage(const GridParams& params, QWidget* parent);
    ~KvLmUIGridParamsPage() override;

    /// The edited record.
    GridParams& params() { return m_params; }
    /// The controls into the record, then okBtnSg().
    void apply();

signals:
    void okBtnSg();

private:
    void readControls();

    GridParams m_params;
    QSpinBox* m_firstCount;
    QSpinBox* m_secondCount;
};
