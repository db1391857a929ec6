// KvLmUICommonParamsDlg.
#include <ViewerOptions/KvLmUICommonParamsDlg.h>

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

KvLmUICommonParamsDlg::KvLmUICommonParamsDlg(const PerformanceParams& performance,
                                             const GridParams& grid,
                                             const AppearanceParams& appearance,
                                             const GeneralParams& general,
                                             KvLmBaseImportParams* importParams, bool modelHub,
                                             KvLmUIBaseView* activeView, QWidget* parent)
    : QDialog(parent)
    , m_importParams(importParams)
    , m_modelHub(modelHub)
    , m_activeView(activeView) {
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_general = new KvLmUIGeneralParamsPage(general, m_tabs);
    m_appearance = new KvLmUIAppearanceParamsPage(appearance, m_tabs);
    m_performance = new KvLmUIPerformanceParamsPage(performance, m_tabs);
    m_grid = new KvLmUIGridParamsPage(grid, m_tabs);
    m_tabs->addTab(m_general, QStringLiteral("General"));
    m_tabs->addTab(m_appearance, QStringLiteral("Appearance"));
    m_tabs->addTab(m_performance, QStringLiteral("Performance"));
    m_tabs->addTab(m_grid, QStringLiteral("Grid"));
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &KvLmUICommonParamsDlg::onOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

KvLmUICommonParamsDlg::~KvLmUICommonParamsDlg() = default;

void KvLmUICommonParamsDlg::onOk() {
    m_general->apply();
    m_appearance->apply();
    m_performance->apply();
    m_grid->apply();
    accept();
}
