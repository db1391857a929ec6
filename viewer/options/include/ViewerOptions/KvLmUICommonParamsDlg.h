// KvLmUICommonParamsDlg: the Options dialog: General, Appearance, Performance and Grid pages.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUIAppearanceParamsPage.h>
#include <ViewerOptions/KvLmUIGeneralParamsPage.h>
#include <ViewerOptions/KvLmUIGridParamsPage.h>
#include <ViewerOptions/KvLmUIPerformanceParamsPage.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <QDialog>

class KvLmBaseImportParams;
class KvLmUIBaseView;
class QTabWidget;

/// Each page edits a copy of its record. OK hands every page's controls to its record and
/// emits the pages' OK signals (general, appearance, performance, grid), then accepts.
class VIEWEROPTIONS_EXPORT KvLmUICommonParamsDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUICommonParamsDlg(const PerformanceParams& performance, const GridParams& grid,
                          const AppearanceParams& appearance, const GeneralParams& general,
                          KvLmBaseImportParams* importParams, bool modelHub,
                          KvLmUIBaseView* activeView, QWidget* parent);
    ~KvLmUICommonParamsDlg() override;

    KvLmUIPerformanceParamsPage* performancePage() const { return m_performance; }
    KvLmUIGridParamsPage* gridPage() const { return m_grid; }
    KvLmUIAppearanceParamsPage* appearancePage() const { return m_appearance; }
    KvLmUIGeneralParamsPage* generalPage() const { return m_general; }
    KvLmUIBaseView* activeView() const { return m_activeView; }

public slots:
    void onOk();

private:
    QTabWidget* m_tabs;
    KvLmUIPerformanceParamsPage* m_performance;
    KvLmUIGridParamsPage* m_grid;
    KvLmUIAppearanceParamsPage* m_appearance;
    KvLmUIGeneralParamsPage* m_general;
    KvLmBaseImportParams* m_importParams;
    bool m_modelHub;
    KvLmUIBaseView* m_activeView;
};
