// KvLmUIAppearanceParamsPage.
#include <ViewerOptions/KvLmUIAppearanceParamsPage.h>

#include <QCheckBox>
#include <QFormLayout>

KvLmUIAppearanceParamsPage::KvLmUIAppearanceParamsPage(const AppearanceParams& params,
                                                       QWidget* parent)
    : QWidget(parent)
    , m_params(params) {
    auto* form = new QFormLayout(this);
    m_antialiasing = new QCheckBox(this);
    m_antialiasing->setChecked(m_params.antialiasing);
    form->addRow(QStringLiteral("Anti-aliasing:"), m_antialiasing);
}

KvLmUIAppearanceParamsPage::~KvLmUIAppearanceParamsPage() = default;

void KvLmUIAppearanceParamsPage::readControls() {
    m_params.antialiasing = m_antialiasing->isChecked();
}

void KvLmUIAppearanceParamsPage::apply() {
    readControls();
    emit okSg();
}
