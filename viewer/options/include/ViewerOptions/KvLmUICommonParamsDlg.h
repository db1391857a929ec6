// KvLmUICommonParamsDlg: the Options dialog: General, Appearance, Performance and Grid pages.
#pragma once

#include <ViewerOptions/ViewerOptionsExport.h>

#include <ViewerOptions/KvLmUIAppearanceParamsPage.h>
#include <ViewerOptions/KvLmUIGeneralParamsPage.h>
#include <ViewerOptions/KvLmUIGridParamsPage.h>
#include <ViewerOptions/KvLmUIPerformanceParamsPage.h>
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <QDialog>

#include <set>
#include <type_traits>

class KvLmUIOptionsView;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
struct ImportParamsSet;

/// Shows one page at a time from the icon list and remembers it in
/// "settings/common_params/lastpage". "Ok" and "Apply" commit every page shown so far, "Reset"
/// puts their working records back to the defaults, "Close" rejects.
class VIEWEROPTIONS_EXPORT KvLmUICommonParamsDlg : public QDialog {
    Q_OBJECT
public:
    KvLmUICommonParamsDlg(const PerformanceParams& performance, const GridParams& grid,
                          const AppearanceParams& appearance, const GeneralParams& general,
                          ImportParamsSet* importParams, KvLmUIOptionsView* activeView,
                          QWidget* parent);
    ~KvLmUICommonParamsDlg() override;

    KvLmUIPerformanceParamsPage* performancePage() const { return m_performance; }
    KvLmUIGridParamsPage* gridPage() const { return m_grid; }
    KvLmUIAppearanceParamsPage* appearancePage() const { return m_appearance; }
    KvLmUIGeneralParamsPage* generalPage() const { return m_general; }
    KvLmUIOptionsView* activeView() const { return m_activeView; }
    QListWidget* pageList() const { return m_list; }
    QStackedWidget* pageStack() const { return m_stack; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* closeButton() const { return m_close; }

public slots:
    void changePage(QListWidgetItem* current, QListWidgetItem* previous);

private:
    void createPageList();
    void onOk();
    void connectPage(int kind);

    QListWidget* m_list;
    QStackedWidget* m_stack;
    KvLmUIGeneralParamsPage* m_general;
    KvLmUIAppearanceParamsPage* m_appearance;
    KvLmUIPerformanceParamsPage* m_performance;
    KvLmUIGridParamsPage* m_grid;
    QPushButton* m_ok;
    QPushButton* m_apply;
    QPushButton* m_reset;
    QPushButton* m_close;
    KvLmUIOptionsView* m_activeView;
    int m_pageKind = 0;
    /// The pages shown so far, in kind order: the ones "Ok", "Apply" and "Reset" reach.
    std::set<int> m_shownPages;
};
