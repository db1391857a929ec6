// KvLmUIGeneralParamsPage: the general page of the Options dialog.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <QWidget>

class QCheckBox;
class QComboBox;

/// Edits a copy of the general record; apply() takes the controls into it and emits okBtnSg().
class VIEWEROPTIONS_EXPORT KvLmUIGeneralParamsPage : public QWidget {
    Q_OBJECT
public:
    KvLmUIGeneralParamsPage(const GeneralParams& params, QWidget* parent);
    ~KvLmUIGeneralParamsPage() override;

    /// The edited record.
    GeneralParams& params() { return m_params; }
    /// The controls into the record, then okBtnSg().
    void apply();

signals:
    void okBtnSg();

private:
    void readControls();

    GeneralParams m_params;
    QCheckBox* m_wcs;
    QCheckBox* m_fps;
    QCheckBox* m_grid;
    QCheckBox* m_viewCube;
    QComboBox* m_device;
};
