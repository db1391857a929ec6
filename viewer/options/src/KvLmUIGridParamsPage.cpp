// KvLmUIGridParamsPage.
#include <ViewerOptions/KvLmUIGridParamsPage.h>

#include <QFormLayout>
#include <QSpinBox>

KvLmUIGridParamsPage::KvLmUIGridParamsPage(const GridParams& params, QWidget* parent)
    : QWidget(parent)
    , m_params(params) {
    auto* form = new QFormLayout(this);
    auto count = [&](const QString& text, int value) {
        auto* box = new QSpinBox(this);
        box->setRange(1, 1000);
        box->setValue(value);
        form->addRow(text, box);
        return box;
    };
    m_firstCount = count(QStringLiteral("Lines along the first axis:"), m_params.firstCount);
    m_secondCount = count(QStringLiteral("Lines along the second axis:"), m_params.secondCount);
}

KvLmUIGridParamsPage::~KvLmUIGridParamsPage() = default;

void KvLmUIGridParamsPage::readControls() {
    m_params.firstCount = m_firstCount->value();
    m_params.secondCount = m_secondCount->value();
}

void KvLmUIGridParamsPage::apply() {
    readControls();
    emit okBtnSg();
}
