// KvLmUIAppearanceParamsPage: the appearance page of the Options dialog.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <QWidget>

class QCheckBox;

/// Edits a copy of the appearance record; apply() takes the controls into it and emits okSg().
class VIEWEROPTIONS_EXPORT KvLmUIAppearanceParamsPage : public QWidget {
    Q_OBJECT
public:
    KvLmUIAppearanceParamsPage(const AppearanceParams& params, QWidget* parent);
    ~KvLmUIAppearanceParamsPage() override;

    /// The edited record.
    AppearanceParams& params() { return m_params; }
    /// The controls into the record, then okSg().
    void apply();

signals:
    void okSg();

private:
    void readControls();

    AppearanceParams m_params;
    QCheckBox* m_antialiasing;
};
