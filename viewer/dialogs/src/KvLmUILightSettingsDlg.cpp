// KvLmUILightSettingsDlg.
#include <ViewerDialogs/KvLmUILightSettingsDlg.h>

#include <QDialogButtonBox>
#include <QVBoxLayout>

KvLmUILightSettingsDlg::KvLmUILightSettingsDlg(const KvLmGsViewId& view, QWidget* parent)
    : QDialog(parent)
    , m_view(view) {
    setWindowTitle(QStringLiteral("Default lighting parameters"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

KvLmUILightSettingsDlg::~KvLmUILightSettingsDlg() = default;
