// KvLmUISnapOptionsDialog: colour and snap point size of the measuring tool.
#include <ViewerViewport/KvLmUISnapOptionsDialog.h>

#include <ViewerViewport/KvLmUIMeasurementDragger.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

// Lets the user choose a colour and a snap point size from 1 to 5 and stores both when the dialog
// is accepted. The constructor builds the widgets, fills them from the loaded options and then
// connects the signals. Until OK the choices live only in the widgets: Cancel writes nothing, and
// Reset merely shows the default options, which still need OK to be stored.
KvLmUISnapOptionsDialog::KvLmUISnapOptionsDialog(QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Snap options"));
    setMinimumWidth(250);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setTickInterval(1);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setRange(1, 5);
    m_slider->setTickPosition(QSlider::TicksBelow);

    m_sizeEdit = new QLineEdit(this);
    m_sizeEdit->setReadOnly(true);
    m_sizeEdit->setFixedWidth(35);
    m_sizeEdit->setAlignment(Qt::AlignRight);

    KvLmUISnap::loadSnapOptions(m_options);
    m_colorCombo = new KvLmUIColorComboBox(KvLmGsDeviceId(), KvLmColorDef(), false, this);
    m_colorCombo->setStyleSheet(QString());
    // Has to follow the creation of the slider, the edit and the colour combo, since it writes to
    // all three.
    showSnapOptions(m_options);
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int value) { m_sizeEdit->setText(QStringLiteral("%1").arg(value, 0, 10)); });

    auto* layout = new QGridLayout;
    layout->addWidget(new QLabel(tr("Color:"), this), 0, 0);
    layout->addWidget(m_colorCombo, 0, 1, 1, 2);
    layout->addWidget(new QLabel(tr("Snap point size:"), this), 1, 0);
    layout->addWidget(m_slider, 1, 1);
    layout->addWidget(m_sizeEdit, 1, 2);
    m_buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, this);
    layout->addWidget(m_buttons, 2, 0, 1, 3);
    setLayout(layout);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button with the reset role triggers neither accepted nor rejected of the button box, so it
    // needs its own connection.
    connect(m_buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &KvLmUISnapOptionsDialog::resetSl);
    connect(this, &QDialog::accepted, this, &KvLmUISnapOptionsDialog::onOkSl);
}

KvLmUISnapOptionsDialog::~KvLmUISnapOptionsDialog() = default;

void KvLmUISnapOptionsDialog::showSnapOptions(const SnapOptions& options) {
    m_slider->setValue(options.snapSize);
    // The text is set directly because the slider signals only a changed value, and during
    // construction it is not connected yet. A stored size of 1 equals the slider's starting value
    // and would otherwise leave the edit empty.
    m_sizeEdit->setText(QStringLiteral("%1").arg(options.snapSize, 0, 10));
    // Red sits in the lowest byte, then green, then blue: 0x00C800 unpacks to 0, 200, 0. onOkSl
    // packs in the same order, so both must change together.
    const uint32_t c = options.color;
    m_colorCombo->addColorDefItem(
        KvLmColorDef(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF)));
}

void KvLmUISnapOptionsDialog::resetSl() {
    showSnapOptions(SnapOptions());
}

void KvLmUISnapOptionsDialog::onOkSl() {
    const auto settings = openViewerSettings();
    settings->setValue(KvSetting::kSnapOptSnapSize, uint32_t(m_slider->value()));
    uint8_t r = 0, g = 0, b = 0;
    // The colour is written only if the combo can give its components; otherwise the stored colour
    // stays while the size is still updated. Green 200 alone packs to 200 * 256 = 51200.
    if (m_colorCombo->colorDef().getColor(r, g, b))
        settings->setValue(KvSetting::kSnapOptSnapColor,
                           uint32_t(r) + uint32_t(g) * 256u + uint32_t(b) * 65536u);
}
