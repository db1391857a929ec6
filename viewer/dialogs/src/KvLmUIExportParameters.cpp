// KvLmUIExportParameters and KvLmUIPdfExportParameters.
#include <ViewerDialogs/KvLmUIExportParameters.h>

#include <ViewerDialogs/KvLmUIApplyButton.h>

#include <ViewerShellBase/KvLmUIGuard.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Collects the options of an export: the base dialog gives a path row, a folder chooser and a
// content area, and the PDF dialog fills that area. updateParams copies the viewer settings into
// the widgets and the caller's parameter record; on Ok, applyParams writes the widgets back to the
// record and saves what differs. Reset clears stored settings and has updateParams run again. The
// lists m_choices, m_paperSizes and m_deviceBoxes run in parallel, tied together by index. The
// record is not owned here and may be null.
constexpr KvSetting kExportPathKey = KvSetting::kExportPath;
constexpr KvSetting kPublishKey = KvSetting::kExportPdfIspublish;
constexpr KvSetting kZoomKey = KvSetting::kExportPdfZoomToExtents;
constexpr KvSetting kDeviceKey = KvSetting::kExportPdfDevice;
constexpr KvSetting kBackgroundKey = KvSetting::kExportPdfBackground;

// Red is in the low byte: 0x0000ff is pure red and 0xff0000 pure blue. Bits above the lowest 24
// are ignored.
QColor qColorOf(uint32_t c) {
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

QString number(double v) {
    return QStringLiteral("%1").arg(v, 0, 'g', -1);
}
} // namespace

// Builds the shared frame, with m_content above the path row so that a derived dialog can add its
// own rows there. Ok is connected here; Reset is left for the derived dialog to connect.
KvLmUIExportParameters::KvLmUIExportParameters(const KvLmDatabaseId& database, QWidget* parent)
    : QDialog(parent)
    , m_database(database) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pathEdit = new QLineEdit(this);
    m_browse = new QPushButton(QStringLiteral("Browse"), this);
    connect(m_browse, &QPushButton::clicked, this, &KvLmUIExportParameters::onBrowseClick);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Reset, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    // Has no parent until addLayout below hands it to the main layout, which then owns it.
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
    // The file name is kept aside because the chooser returns only a folder: with /a/b.pdf in the
    // field and /c chosen, the field becomes /c/b.pdf.
    if (!text.isEmpty()) {
        const QFileInfo info(text);
        start = info.absolutePath();
        fileName = info.fileName();
    } else {
        start = QDir::currentPath();
    }
    const QString folder = KvLmUIPrompts::current().getExistingDirectory(
        this, tr("Choose directory..."), start, QFileDialog::ShowDirsOnly);
    // An empty result leaves the path as it was.
    if (!folder.isEmpty())
        m_pathEdit->setText(folder + QLatin1Char('/') + fileName);
}

// The order of the steps matters. buildDeviceTree puts its edits into m_paperGroup and
// m_paperLayout, so both must exist by then. updateParams changes the check boxes, whose slots use
// m_pdfGroup and m_paperGroup, so it has to come after those too.
KvLmUIPdfExportParameters::KvLmUIPdfExportParameters(const KvLmDatabaseId& database,
                                                     KvLmPdfExportParams* params, QWidget* parent)
    : KvLmUIExportParameters(database, parent)
    , m_params(params) {
    if (m_params)
        m_background = m_params->getBackground();
    // 1. "Publish 3D:".
    auto* publishRow = new QHBoxLayout;
    publishRow->addWidget(new QLabel(tr("Publish 3D:"), this));
    m_publish = new QCheckBox(this);
    publishRow->addWidget(m_publish);
    publishRow->addStretch(1);
    contentLayout()->addLayout(publishRow);
    connect(m_publish, &QCheckBox::stateChanged, this,
            &KvLmUIPdfExportParameters::isPublishChangedSl);
    // 2.-3. "PDF export" with its option rows.
    m_pdfGroup = new QGroupBox(tr("PDF export"), this);
    auto* pdfLayout = new QVBoxLayout(m_pdfGroup);
    contentLayout()->addWidget(m_pdfGroup);
    auto* options = new QHBoxLayout;
    auto* labels = new QVBoxLayout;
    auto* controls = new QVBoxLayout;
    labels->addWidget(new QLabel(tr("Zoom to extents:"), m_pdfGroup));
    labels->addWidget(new QLabel(tr("Device:"), m_pdfGroup));
    labels->addWidget(new QLabel(tr("Background color:"), m_pdfGroup));
    m_zoomToExtents = new QCheckBox(m_pdfGroup);
    connect(m_zoomToExtents, &QCheckBox::stateChanged, this,
            &KvLmUIPdfExportParameters::zoomToExtentsSl);
    m_device = new QComboBox(m_pdfGroup);
    // The index in this list is what the record and the settings hold, 0 for OpenGL up to 2 for
    // Bitmap, so reordering the names would change the meaning of stored values.
    m_device->addItems(
        {QStringLiteral("OpenGL"), QStringLiteral("OpenGLES2"), QStringLiteral("Bitmap")});
    m_backgroundButton = new QPushButton(m_pdfGroup);
    m_backgroundButton->setFixedWidth(100);
    connect(m_backgroundButton, &QPushButton::clicked, this,
            &KvLmUIPdfExportParameters::chooseBackgroundColor);
    controls->addWidget(m_zoomToExtents);
    controls->addWidget(m_device);
    controls->addWidget(m_backgroundButton);
    options->addLayout(labels);
    options->addLayout(controls);
    pdfLayout->addLayout(options);
    // 4. "Devices for export" and "Paper size".
    auto* devicesGroup = new QGroupBox(tr("Devices for export"), m_pdfGroup);
    // The group box takes ownership of the layout, and layout() fetches it again below to add the
    // tree.
    new QHBoxLayout(devicesGroup);
    pdfLayout->addWidget(devicesGroup);
    m_paperGroup = new QGroupBox(tr("Paper size"), m_pdfGroup);
    m_paperLayout = new QHBoxLayout(m_paperGroup);
    pdfLayout->addWidget(m_paperGroup);
    // 5. The device tree and the paper row, the settings, the paper group's state.
    buildDeviceTree();
    devicesGroup->layout()->addWidget(m_deviceTree);
    updateParams();
    // stateChanged fires only on a change, so a box that starts and stays unchecked never runs
    // zoomToExtentsSl. This line sets the paper group in that case as well.
    m_paperGroup->setEnabled(m_zoomToExtents->isChecked());
    // 6.
    setWindowTitle(tr("PDF export parameters"));
    // Reset comes back through this signal, so the widgets are reloaded the same way as at the
    // start.
    connect(this, &KvLmUIExportParameters::needUpdateDialog, this,
            &KvLmUIPdfExportParameters::updateParams);
    connect(this, &QDialog::accepted, this, &KvLmUIPdfExportParameters::applyParams);
    if (QPushButton* reset = buttonBox()->button(QDialogButtonBox::Reset))
        connect(reset, &QPushButton::clicked, this, &KvLmUIPdfExportParameters::resetImportParams);
    resize(300, height());
}

// The tree items keep these records as bare pointers and do not own them, so they are freed here.
KvLmUIPdfExportParameters::~KvLmUIPdfExportParameters() {
    for (DevicePaperSize* p : m_paperSizes)
        delete p;
}

// Makes one row, one paper record and one check box for each device that opens. A skipped device
// gets none of the three, so their indices stay equal, which applyParams relies on.
void KvLmUIPdfExportParameters::buildDeviceTree() {
    m_deviceTree = new QTreeWidget(this);
    m_deviceTree->setColumnCount(2);
    m_deviceTree->setHeaderHidden(true);
    fitTwoColumnTree(m_deviceTree, false);
    m_deviceTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_deviceTree->setFocusPolicy(Qt::NoFocus);
    connect(m_deviceTree, &QTreeWidget::currentItemChanged, this,
            &KvLmUIPdfExportParameters::browserItemChanged);
    runGuarded(this, [&] {
        // This return leaves only the lambda. The paper row below is still built, so the edits
        // exist even when the tree is empty.
        if (databaseId().isNull())
            return;
        KvLmDatabasePtr db = databaseId().openObject(0);
        if (!db)
            return;
        for (KvLmGsDeviceIterator it = db->getDevicesIterator(); !it.done(); it.step()) {
            KvLmGsDevicePtr device = it.current().openObject(0);
            if (!device)
                continue;
            // An active device starts ticked. From then on the check box decides, as applyParams
            // asks the box and not the stored choice.
            const bool active = device->isActive();
            m_choices.append(KvLmFilerFeedbackItemForChoose(device->getName(), active));
            auto* item = new QTreeWidgetItem(m_deviceTree);
            item->setText(0, toQString(device->getName()));
            auto* paper = new DevicePaperSize;
            paper->deviceId = it.current();
            paper->position = int(m_paperSizes.size());
            m_paperSizes.push_back(paper);
            // QVariant holds a void* without any registration of DevicePaperSize as a metatype.
            // Whoever reads the role must cast back to exactly this type, as currentPaper and
            // browserItemChanged do.
            item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(paper)));
            auto* box = new QCheckBox(m_deviceTree);
            box->setChecked(active);
            m_deviceTree->setItemWidget(item, 1, box);
            m_deviceBoxes.append(box);
        }
    });
    // The paper row: labels, edits sharing one validator, apply buttons.
    auto* validator = new QDoubleValidator(this);
    validator->setBottom(0);
    auto* labels = new QVBoxLayout;
    auto* edits = new QVBoxLayout;
    auto* buttons = new QVBoxLayout;
    labels->addWidget(new QLabel(tr("Paper width, mm:"), m_paperGroup));
    labels->addWidget(new QLabel(tr("Paper height, mm:"), m_paperGroup));
    m_paperWidth = new QLineEdit(m_paperGroup);
    m_paperHeight = new QLineEdit(m_paperGroup);
    m_paperWidth->setValidator(validator);
    m_paperHeight->setValidator(validator);
    edits->addWidget(m_paperWidth);
    edits->addWidget(m_paperHeight);
    m_paperWidthButton = new KvLmUIApplyButton(m_paperWidth, m_paperGroup);
    m_paperHeightButton = new KvLmUIApplyButton(m_paperHeight, m_paperGroup);
    connect(m_paperWidthButton, &QPushButton::clicked, this,
            &KvLmUIPdfExportParameters::editPaperWidth);
    connect(m_paperHeightButton, &QPushButton::clicked, this,
            &KvLmUIPdfExportParameters::editPaperHeight);
    buttons->addWidget(m_paperWidthButton);
    buttons->addWidget(m_paperHeightButton);
    m_paperLayout->addLayout(labels);
    m_paperLayout->addLayout(edits);
    m_paperLayout->addLayout(buttons);
    // Comes last because making a row current runs browserItemChanged, which writes into the two
    // paper edits created above.
    if (m_deviceTree->topLevelItemCount() > 0)
        m_deviceTree->setCurrentItem(m_deviceTree->topLevelItem(0));
}

// Gives null when no row is current, and the two paper slots then store nothing.
DevicePaperSize* KvLmUIPdfExportParameters::currentPaper() const {
    QTreeWidgetItem* item = m_deviceTree ? m_deviceTree->currentItem() : nullptr;
    return item ? static_cast<DevicePaperSize*>(item->data(0, Qt::UserRole).value<void*>())
                : nullptr;
}

void KvLmUIPdfExportParameters::browserItemChanged(QTreeWidgetItem* current,
                                                   QTreeWidgetItem* previous) {
    if (!current || current == previous)
        return;
    const auto* paper =
        static_cast<DevicePaperSize*>(current->data(0, Qt::UserRole).value<void*>());
    if (!paper || paper->deviceId.isNull())
        return;
    // Text typed for the previous device but not confirmed with its apply button is replaced here,
    // since only those buttons write into a paper record.
    m_paperWidth->setText(number(paper->width));
    m_paperHeight->setText(number(paper->height));
}

// Works only as a slot of an apply button, because the text is found through sender(). Called
// directly, it would find no such button and set the width to 0.
void KvLmUIPdfExportParameters::editPaperWidth() {
    if (DevicePaperSize* paper = currentPaper())
        paper->width = KvLmUIApplyButton::boundText(sender()).toDouble();
}

void KvLmUIPdfExportParameters::editPaperHeight() {
    if (DevicePaperSize* paper = currentPaper())
        paper->height = KvLmUIApplyButton::boundText(sender()).toDouble();
}

// Publishing in 3D disables the whole PDF group, including the device tree and the paper row. The
// values in it are kept, and applyParams still writes them.
void KvLmUIPdfExportParameters::isPublishChangedSl(int state) {
    m_pdfGroup->setEnabled(state != Qt::Checked);
}

// Only the controls are switched. Sizes already stored for the devices stay and are still passed
// on by applyParams.
void KvLmUIPdfExportParameters::zoomToExtentsSl(int state) {
    m_paperGroup->setEnabled(state == Qt::Checked);
}

// name() gives the #rrggbb form that style sheets accept, so a packed 0x0000ff appears as #ff0000.
void KvLmUIPdfExportParameters::showBackground() {
    m_backgroundButton->setStyleSheet(
        QStringLiteral("background-color: %1").arg(qColorOf(m_background).name()));
}

void KvLmUIPdfExportParameters::chooseBackgroundColor() {
    QColor start = qColorOf(m_background);
    start.setAlpha(255);
    const QColor c = KvLmUIPrompts::current().getColor(start, nullptr, QString());
    if (!c.isValid())
        return;
    // Packs the channels the way qColorOf unpacks them: red 255, green 128 and blue 0 give
    // 0x0080ff. The record and the settings get the colour only in applyParams.
    m_background = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
    showBackground();
}

// The settings take precedence over the record: what they hold goes into the widgets and, where it
// differs, into the record. This lets applyParams compare widget with record to find what the user
// changed.
void KvLmUIPdfExportParameters::updateParams() {
    const auto s = openViewerSettings();
    const bool publish = s->value(kPublishKey).toBool();
    m_publishValue = publish;
    m_publish->setChecked(publish);
    if (m_params && m_params->getPublish3D() != publish)
        m_params->setPublish3D(publish);

    // The folder comes from the settings and the name from the record: /data/plan.dwg with the
    // folder /out gives /out/plan.pdf. completeBaseName drops only the last suffix, so a.b.dwg
    // becomes a.b.pdf.
    const QString folder = s->valueOr(kExportPathKey, QDir::currentPath()).toString();
    const QString source = m_params ? toQString(m_params->getFilePath()) : QString();
    pathEdit()->setText(folder + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                        QStringLiteral(".pdf"));

    const bool zoom = s->value(kZoomKey).toBool();
    m_zoomToExtentsValue = zoom;
    m_zoomToExtents->setChecked(zoom);
    if (m_params && m_params->getZoomToExtents() != zoom)
        m_params->setZoomToExtents(zoom);

    const int device = s->value(kDeviceKey).toInt();
    if (m_device->currentIndex() != device)
        m_device->setCurrentIndex(device);
    if (m_params && m_params->getDevice() != device)
        m_params->setDevice(device);

    // Used when no colour is stored: the record's own, or white without a record.
    const qulonglong recordBackground = m_params ? m_params->getBackground() : 0xffffffu;
    const auto background = uint32_t(s->valueOr(kBackgroundKey, recordBackground).toULongLong());
    if (m_params && m_params->getBackground() != background)
        m_params->setBackground(background);
    m_background = background & 0xffffffu;
    showBackground();
}

void KvLmUIPdfExportParameters::applyParams() {
    // Without a record nothing is saved to the settings either.
    if (!m_params)
        return;
    const auto s = openViewerSettings();
    const QString path = pathEdit()->text();
    // An empty field keeps both the record's file path and the stored folder.
    if (!path.isEmpty()) {
        m_params->setFilePath(toKvString(path));
        // Only the folder is stored, because updateParams takes the name from the record each
        // time.
        s->setValue(kExportPathKey, QFileInfo(path).absolutePath());
    }
    m_publishValue = m_publish->isChecked();
    if (m_publishValue != m_params->getPublish3D()) {
        m_params->setPublish3D(m_publishValue);
        s->setValue(kPublishKey, m_publishValue);
    }
    m_zoomToExtentsValue = m_zoomToExtents->isChecked();
    if (m_zoomToExtentsValue != m_params->getZoomToExtents()) {
        m_params->setZoomToExtents(m_zoomToExtentsValue);
        s->setValue(kZoomKey, m_zoomToExtentsValue);
    }
    if (m_device->currentIndex() != m_params->getDevice()) {
        m_params->setDevice(m_device->currentIndex());
        s->setValue(kDeviceKey, m_device->currentIndex());
    }
    if (m_background != m_params->getBackground()) {
        m_params->setBackground(m_background);
        s->setValue(kBackgroundKey, qulonglong(m_background));
    }
    // One index serves the box, the name and the paper record. Each ticked device appends one name
    // and two numbers, width before height, so ticking the first and third of three devices adds
    // two names and four numbers. The lists are not cleared here, so name n matches sizes 2n and
    // 2n + 1 only if they start empty.
    for (int i = 0; i < m_deviceBoxes.size(); ++i) {
        if (!m_deviceBoxes[i]->isChecked() || i >= m_choices.size() ||
            i >= int(m_paperSizes.size()))
            continue;
        m_params->deviceNames().append(m_choices[i].name());
        m_params->paperSizes().append(m_paperSizes[size_t(i)]->width);
        m_params->paperSizes().append(m_paperSizes[size_t(i)]->height);
    }
}

// The settings have to be removed before the signal, because updateParams runs during the emit and
// reads them again. It also updates the record, so a reset reaches the record without Ok.
void KvLmUIPdfExportParameters::resetImportParams() {
    openViewerSettings()->removeGroupOf(kPublishKey);
    emit needUpdateDialog();
}
