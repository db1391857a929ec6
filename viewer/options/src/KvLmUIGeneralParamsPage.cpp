// KvLmUIGeneralParamsPage.
#include <ViewerOptions/KvLmUIGeneralParamsPage.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

KvLmUIGeneralParamsPage::KvLmUIGeneralParamsPage(const GeneralParams& params, QWidget* parent)
    : QWidget(parent)
    , m_params(params) {
    auto* form = new QFormLayout(this);
    auto check = [&](const QString& text, bool on) {
        auto* box = new QCheckBox(this);
        box->setChecked(on);
        form->addRow(text, box);
        return box;
    };
    m_wcs = check(QStringLiteral("Show WCS:"), m_params.enableWcs);
    m_fps = check(QStringLiteral("Show FPS:"), m_params.enableFps);
    m_grid = check(QStringLiteral("Show grid:"), m_params.enableGrid);
    m_viewCube = check(QStringLiteral("Show view cube:"), m_params.enableViewCube);
    m_device = new QComboBox(this);
    const int kinds[] = {0, 1, 3, 4};
    for (int kind : kinds)
        m_device->addItem(deviceNameOfKind(kind), kind);
    m_device->setCurrentIndex(std::max(0, m_device->findData(m_params.device)));
    form->addRow(QStringLiteral("Device:"), m_device);
}

KvLmUIGeneralParamsPage::~KvLmUIGeneralParamsPage() = default;

void KvLmUIGeneralParamsPage::readControls() {
    m_params.enableWcs = m_wcs->isChecked();
    m_params.enableFps = m_fps->isChecked();
    m_params.enableGrid = m_grid->isChecked();
    m_params.enableViewCube = m_viewCube->isChecked();
    m_params.device = m_device->currentData().toInt();
}

void KvLmUIGeneralParamsPage::apply() {
    readControls();
    emit okBtnSg();
}
