// KvLmUIPerformanceParamsPage.
#include <ViewerOptions/KvLmUIPerformanceParamsPage.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>

KvLmUIPerformanceParamsPage::KvLmUIPerformanceParamsPage(const PerformanceParams& params,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_params(params) {
    auto* form = new QFormLayout(this);
    m_threads = new QSpinBox(this);
    m_threads->setRange(1, 64);
    m_threads->setValue(m_params.maxRegenThreads);
    form->addRow(QStringLiteral("Max regeneration threads:"), m_threads);
    m_discardBackFaces = new QCheckBox(this);
    m_discardBackFaces->setChecked(m_params.discardBackFaces);
    form->addRow(QStringLiteral("Discard back faces:"), m_discardBackFaces);
}

KvLmUIPerformanceParamsPage::~KvLmUIPerformanceParamsPage() = default;

void KvLmUIPerformanceParamsPage::readControls() {
    m_params.maxRegenThreads = static_cast<uint16_t>(m_threads->value());
    m_params.discardBackFaces = m_discardBackFaces->isChecked();
}

void KvLmUIPerformanceParamsPage::apply() {
    readControls();
    emit okBtnDownSg();
}
