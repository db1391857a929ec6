// KvLmUIExportParameters and KvLmUIPdfExportParameters.
#include <ViewerDialogs/KvLmUIExportParameters.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kExportPathKey = QStringLiteral("settings/export_path");
const QString kZoomKey = QStringLiteral("settings/export_params/pdf/zoom_to_extents");
} // namespace

KvLmUIExportParameters::KvLmUIExportParameters(const KvLmDatabaseId& database, QWidget* parent)
    : QDialog(parent)
    , m_database(database) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pathEdit = new QLineEdit(this);
    m_browse = new QPushButton(QStringLiteral("Browse"), this);
    connect(m_browse, &QPushButton::clicked, this, &KvLmUIExportParameters::onBrowseClick);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_content = new QVBoxLayout;
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathEdit);
    pathRow->addWidget(m_browse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_content);
    layout->addLayout(pathRow);
    layout->addWidget(m_separator);
    layout->addWidget(m_buttons);
    resize(250, height());
}

KvLmUIExportParameters::~KvLmUIExportParameters() = default;

void KvLmUIExportParameters::onBrowseClick() {
    QString start;
    QString fileName;
    const QString text = m_pathEdit->text();
    if (!text.isEmpty()) {
        const QFileInfo info(text);
        start = info.absolutePath();
        fileName = info.fileName();
    } else {
        start = QDir::currentPath();
    }
    const QString folder = KvLmUIPrompts::current().getExistingDirectory(
        this, tr("Choose directory..."), start, QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        m_pathEdit->setText(folder + QLatin1Char('/') + fileName);
}

KvLmUIPdfExportParameters::KvLmUIPdfExportParameters(const KvLmDatabaseId& database,
                                                     KvLmPdfExportParams* params, QWidget* parent)
    : KvLmUIExportParameters(database, parent)
    , m_params(params) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Zoom to extents:"), this));
    m_zoomToExtents = new QCheckBox(this);
    row->addWidget(m_zoomToExtents);
    row->addStretch(1);
    contentLayout()->addLayout(row);
    updateParams();
    setWindowTitle(QStringLiteral("PDF export parameters"));
    connect(this, &KvLmUIExportParameters::needUpdateDialog, this,
            &KvLmUIPdfExportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIPdfExportParameters::applyParams);
    resize(300, height());
}

KvLmUIPdfExportParameters::~KvLmUIPdfExportParameters() = default;

void KvLmUIPdfExportParameters::updateParams() {
    const auto s = openViewerSettings();
    const QString folder = s->value(kExportPathKey, QDir::currentPath()).toString();
    const QString source = m_params ? toQString(m_params->getFilePath()) : QString();
    pathEdit()->setText(folder + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                        QStringLiteral(".pdf"));
    const bool zoom = s->value(kZoomKey, true).toBool();
    if (zoom != m_zoomToExtentsValue)
        m_zoomToExtentsValue = zoom;
    m_zoomToExtents->setChecked(m_zoomToExtentsValue);
    if (m_params && m_params->getZoomToExtents() != zoom)
        m_params->setZoomToExtents(zoom);
}

void KvLmUIPdfExportParameters::applyParams() {
    if (!m_params)
        return;
    const QString path = pathEdit()->text();
    const auto s = openViewerSettings();
    if (!path.isEmpty()) {
        m_params->setFilePath(toKvString(path));
        s->setValue(kExportPathKey, QFileInfo(path).absolutePath());
    }
    m_zoomToExtentsValue = m_zoomToExtents->isChecked();
    if (m_zoomToExtentsValue != m_params->getZoomToExtents()) {
        m_params->setZoomToExtents(m_zoomToExtentsValue);
        s->setValue(kZoomKey, m_zoomToExtentsValue);
    }
}
