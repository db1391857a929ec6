// The import options form frame, its Deviation group, the Transform dialog and DcRect.
#include <ViewerOptions/KvLmUIImportParameters.h>

#include "KvLmUIFormTable.h"

#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Takes the state of `box`, when there is one, into `field`; true when that changed the field.
bool take(const QCheckBox* box, bool& field) {
    if (!box || box->isChecked() == field)
        return false;
    field = box->isChecked();
    return true;
}

// The box while it is enabled, else null.
const QCheckBox* enabledBox(const QCheckBox* box) {
    return box && box->isEnabled() ? box : nullptr;
}

// Compares the 16 entries exactly, with no tolerance, so even a change in the last digit counts as
// a different matrix.
bool sameEntries(const KvGeMatrix3d& a, const KvGeMatrix3d& b) {
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            if (a(r, c) != b(r, c))
                return false;
    return true;
}
} // namespace

DcRect::~DcRect() = default;

// The y ends trade places: m_min_y takes m_maxY and m_max_y takes m_minY. A rectangle with m_maxY
// 600 and m_minY 0 gives m_min_y 600 and m_max_y 0.
KvLmDCRect DcRect::toKvLmDCRect() const {
    KvLmDCRect r;
    r.m_min_x = m_minX;
    r.m_max_x = m_maxX;
    r.m_min_y = m_maxY;
    r.m_max_y = m_minY;
    return r;
}

int DcRect::metaTypeId() {
    // The static local registers the type on the first call only; later calls return the same id.
    static const int id = registerStoredType<DcRect>("DcRect");
    return id;
}

// A value that cannot be read as a DcRect gives a default-constructed one, so callers need no
// failure path.
DcRect DcRect::fromVariant(const QVariant& value) {
    return storedValueAs<DcRect>(value, metaTypeId()).value_or(DcRect());
}

// Writes four 32-bit integers in the order min x, max x, max y, min y. The reading operator relies
// on this order, and changing it would make rectangles already in the settings read back wrongly.
QDataStream& operator<<(QDataStream& out, const DcRect& rect) {
    out << qint32(rect.m_minX) << qint32(rect.m_maxX) << qint32(rect.m_maxY) << qint32(rect.m_minY);
    return out;
}

QDataStream& operator>>(QDataStream& in, DcRect& rect) {
    qint32 v[4] = {};
    in >> v[0] >> v[1] >> v[2] >> v[3];
    // The numbers go through a local array first, so a short or damaged stream leaves a default
    // rectangle and not a half-filled one.
    if (in.status() != QDataStream::Ok)
        rect = DcRect();
    else
        rect = DcRect(v[0], v[1], v[2], v[3]);
    return in;
}

// Reads the number in `edit`, and gives false for a null edit, text its validator does not fully
// accept, or text that is no number. `value` is meaningful only on true: the early returns leave
// it alone, while a failed conversion sets it to 0.
bool kvAcceptedNumber(const QLineEdit* edit, double& value) {
    if (!edit)
        return false;
    QString text = edit->text();
    const QValidator* validator = edit->validator();
    if (validator) {
        int pos = 0;
        // Intermediate text, such as a lone minus sign, is refused as well, since only Acceptable
        // passes.
        if (validator->validate(text, pos) != QValidator::Acceptable)
            return false;
    }
    bool ok = false;
    // The text is read in the validator's own locale, so "1,5" under a German validator gives 1.5.
    // The C locale is tried second, for text with a decimal point that the first reading refuses.
    const QLocale locale = validator ? validator->locale() : QLocale::c();
    value = locale.toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    return ok;
}

// Creates the widgets shared by the forms but places none of them: addCommonRows later puts them
// into a layout or hides them. They are children of the form, so Qt deletes them with it.
KvLmUIImportParameters::KvLmUIImportParameters(QWidget* parent)
    : QDialog(parent)
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Reset, this))
    , m_dontShow(new QCheckBox(QStringLiteral("Don't show this dialog again"), this))
    , m_separator(new QFrame(this))
    , m_colourLabel(new QLabel(QStringLiteral("Default color:"), this))
    , m_colourButton(new QPushButton(QString(), this))
    , m_transform(KvGeMatrix3d::kIdentity) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_colourButton->setFixedWidth(m_buttonWidth);
    connect(m_colourButton, &QPushButton::clicked, this, &KvLmUIImportParameters::chooseColor);
}

void KvLmUIImportParameters::keepParams(KvLmBaseImportParams& object, bool modelHubOptions,
                                        const KvLmUIFormWalks* walks) {
    // Only the address is kept, so the parameter object must outlive the form's use of it. The
    // same goes for `walks`, which may be null; the table calls below then do nothing.
    m_object = &object;
    m_modelHubOptions = modelHubOptions;
    m_walks = walks;
    if (const char* caption = walks ? walks->colourCaption() : nullptr)
        m_colourLabel->setText(QString::fromUtf8(caption));
    DcRect::metaTypeId();
}

KvLmUIImportParameters::~KvLmUIImportParameters() = default;

void KvLmUIImportParameters::runTableUpdate() {
    if (m_walks)
        m_walks->update(*this);
}

void KvLmUIImportParameters::runTableApply() {
    if (m_walks)
        m_walks->apply(*this);
}

// Drops the stored settings through removeImportSettings, whose signal announces it. The controls
// are not touched here.
void KvLmUIImportParameters::runTableReset() {
    if (m_walks)
        removeImportSettings(m_walks->flag());
}

// Gives the shortest text that reads back as the same double, so 0.1 shows as "0.1".
// QString::number ignores the user's locale, which matches the C-locale parsing in showTransform.
QString KvLmUIImportParameters::numberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QVector<KvLmUIFormOption> KvLmUIImportParameters::options() const {
    return m_walks ? m_walks->options() : QVector<KvLmUIFormOption>();
}

uint32_t KvLmUIImportParameters::readColour(KvSetting key, uint32_t def) {
    // The mask keeps the low 32 bits, so a stored 0x1000000FF comes back as 0xFF. A stored value
    // that does not convert to a number gives 0, not `def`.
    return uint32_t(openViewerSettings()->valueOr(key, qulonglong(def)).toULongLong() &
                    0xFFFFFFFFu);
}

// Ends a form with its common rows, in this order: colour, advanced, separator, "Don't show" box,
// buttons. With a null layout nothing is placed or hidden.
void KvLmUIImportParameters::addCommonRows(QBoxLayout* layout, bool noColourRow, bool noDontShow,
                                           bool advancedRow) {
    if (!layout)
        return;
    if (!noColourRow) {
        auto* row = new QHBoxLayout();
        row->addWidget(m_colourLabel);
        row->addStretch();
        row->addWidget(m_colourButton);
        layout->addLayout(row);
    } else {
        // These widgets already exist as children of the form. Left visible without a layout, they
        // would sit in its top left corner over other controls.
        m_colourLabel->hide();
        m_colourButton->hide();
    }
    if (advancedRow) {
        auto* row = new QHBoxLayout();
        row->addWidget(new QLabel(QStringLiteral("Advanced:"), this));
        row->addStretch();
        auto* more = new QPushButton(QStringLiteral("..."), this);
        more->setFixedWidth(m_buttonWidth);
        connect(more, &QPushButton::clicked, this, [this] { showAdvDlg(); });
        row->addWidget(more);
        layout->addLayout(row);
    }
    layout->addWidget(m_separator);
    if (!noDontShow)
        layout->addWidget(m_dontShow);
    else
        m_dontShow->hide();
    layout->addWidget(m_buttonBox);
}

// Red is in the low byte, then green, then blue: 0x00C08040 splits into red 0x40, green 0x80 and
// blue 0xC0, and the button turns #4080c0. The top byte stays in m_colourValue but does not affect
// the button.
void KvLmUIImportParameters::setColourValue(uint32_t value) {
    m_colourValue = value;
    const QColor c(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    m_colourButton->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

void KvLmUIImportParameters::chooseColor() {
    const uint32_t v = m_colourValue;
    const QColor initial(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    const QColor c = KvLmUIPrompts::current().getColor(initial, this, QString());
    // An invalid colour means the user cancelled, so the old value and the button's look stay.
    if (!c.isValid())
        return;
    m_colourButton->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
    // Packs the colour back in the byte order that setColourValue unpacks. The top byte becomes 0
    // after a pick, whatever it was before.
    m_colourValue = uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

// The "..." button of the advanced row ends up here, and at this level the click has no effect.
void KvLmUIImportParameters::showAdvDlg() {}

// Lets the user edit m_transform in a 4x4 table. The table works on text copies, so cancelling
// leaves the matrix as it was, and accepting changes only m_transform; applyTransform carries it
// to the import parameters.
void KvLmUIImportParameters::showTransform() {
    QDialog dialog(this);
    dialog.setFixedSize(430, 180);
    dialog.setWindowTitle(QStringLiteral("Transform"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* table = new QTableWidget(4, 4, &dialog);
    table->setObjectName(QStringLiteral("TransformTable"));
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const double v = m_transform(r, c);
            // Rounding residue up to 1e-16 in size is shown as "0". If the dialog is then
            // accepted, the entry is read back from that text and becomes an exact 0.
            table->setItem(
                r, c,
                new QTableWidgetItem(std::fabs(v) <= 1e-16 ? QStringLiteral("0") : numberText(v)));
        }
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (KvLmUIPrompts::dialog(dialog) != QDialog::Accepted)
        return;
    KvGeMatrix3d m = KvGeMatrix3d::kIdentity;
    // Only the first three rows are read back. The fourth is set to 0 0 0 1 below, which keeps the
    // matrix affine, so anything typed in that row is ignored.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            bool ok = false;
            const double v = item ? QLocale::c().toDouble(item->text().trimmed(), &ok) : 0.0;
            // An empty cell or text that is no number counts as 0, and the rest of the table is
            // still accepted.
            m(r, c) = ok ? v : 0.0;
        }
    m(3, 0) = 0, m(3, 1) = 0, m(3, 2) = 0, m(3, 3) = 1;
    if (!sameEntries(m, m_transform))
        m_transform = m;
}

// Shared by the label and the spin box, which exist only on a page that offers multithreading; on
// other pages this does nothing.
void KvLmUIImportParameters::enableVectMTChanged(int state) {
    if (m_maxThreadsLabel && m_maxThreads) {
        m_maxThreadsLabel->setEnabled(state == Qt::Checked);
        m_maxThreads->setEnabled(state == Qt::Checked);
    }
}

// Each "in Scene Graph" option makes sense only with both the scene graph and its own cache on, so
// all three boxes feed this slot. It reads their states afresh and ignores the argument, which
// tells only what the sender did.
void KvLmUIImportParameters::sgOptionChanged(int) {
    const auto on = [](QCheckBox* b) { return b && b->isChecked(); };
    if (m_blockCacheInSg)
        m_blockCacheInSg->setEnabled(on(m_useSceneGraph) && on(m_blockCache));
    if (m_ttfCacheInSg)
        m_ttfCacheInSg->setEnabled(on(m_useSceneGraph) && on(m_useTtfCache));
}

void KvLmUIImportParameters::selectabilityChanged(int index) {
    // Index 0 is "Default", the entry the warning is about; "Geometries" passes silently.
    if (index != 0)
        return;
    kvPromptWarning(this, tr("Entities selectability"),
                    tr("In this mode it will be impossible to select a separate geometries."));
}

void KvLmUIImportParameters::enableMhbCacheProperties(int state) {
    // Until m_constructed is set, ticking the box raises no warning, so it can be filled from the
    // settings while the form is being built.
    if (state != Qt::Checked || !m_constructed)
        return;
    kvPromptWarning(
        this, tr("MHB cache properties"),
        tr("If this option is enabled, the import time and memory resources may increase."));
}

// Shows the size that belongs to the chosen radio button and lets only the custom one be edited.
// With an application width of 800 and a stored one of 1024, "From application" shows 800 greyed
// out and "Custom" shows 1024 open for editing.
void KvLmUIImportParameters::deviationType() {
    if (!m_deviationGroup)
        return;
    const bool custom = m_custom->isChecked();
    m_widthEdit->setText(QStringLiteral("%1").arg(custom ? m_customWidth : m_applicationWidth));
    m_heightEdit->setText(QStringLiteral("%1").arg(custom ? m_customHeight : m_applicationHeight));
    m_widthLabel->setEnabled(custom);
    m_widthEdit->setEnabled(custom);
    m_heightLabel->setEnabled(custom);
    m_heightEdit->setEnabled(custom);
}

// The page and the Deviation group must exist before runTableUpdate, because the loading helpers
// skip controls that are still null. The group is created hidden and is put into no layout here.
void KvLmUIImportParameters::endWithAdvancedDeviation(QBoxLayout* main, int pageCode) {
    addVectorizationPage(main, pageCode, true);
    createDeviationGroup();
    m_deviationGroup->hide();
    runTableUpdate();
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(m_spacing);
    outer->addLayout(main);
    addCommonRows(outer, false, false, true);
}

void KvLmUIImportParameters::endWithRectAndPage(QBoxLayout* outer, QGroupBox* rect, int pageCode,
                                                bool noColourRow) {
    outer->addWidget(rect);
    addVectorizationPage(outer, pageCode, true);
    addCommonRows(outer, noColourRow, false, false);
    runTableUpdate();
}

// `hide` reaches addCommonRows as noDontShow, so it removes the "Don't show" box but keeps the
// colour row. The stretch holds the form's rows at the top when the dialog is taller than they
// need.
void KvLmUIImportParameters::endWithRows(QBoxLayout* rows, bool hide) {
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(rows);
    outer->addStretch();
    addCommonRows(outer, false, hide, false);
}

void KvLmUIImportParameters::endWithPageAndRows(QBoxLayout* rows, int pageCode, bool hide) {
    // Without the page its controls stay null, and loading and saving the vectorization settings
    // then pass over them.
    if (!hide)
        addVectorizationPage(rows, pageCode, true);
    runTableUpdate();
    endWithRows(rows, hide);
}

void KvLmUIImportParameters::createDeviationGroup() {
    // A second call keeps the existing group, so the sizes and text in it are not cleared.
    if (m_deviationGroup)
        return;
    m_customWidth = m_customHeight = m_applicationWidth = m_applicationHeight = 0;
    m_deviationGroup = new QGroupBox(QStringLiteral("Deviation"), this);
    m_widthLabel = new QLabel(QStringLiteral("Width:"), m_deviationGroup);
    m_widthEdit = new QLineEdit(m_deviationGroup);
    m_widthEdit->setFixedWidth(70);
    m_heightLabel = new QLabel(QStringLiteral("Height:"), m_deviationGroup);
    m_heightEdit = new QLineEdit(m_deviationGroup);
    m_heightEdit->setFixedWidth(70);
    m_fromApplication = new QRadioButton(QStringLiteral("From application"), m_deviationGroup);
    m_custom = new QRadioButton(QStringLiteral("Custom"), m_deviationGroup);
    // Connected before either button is checked, so the first setChecked in loadDcRect runs
    // deviationType and fills the two edits.
    connect(m_fromApplication, &QRadioButton::toggled, this,
            &KvLmUIImportParameters::deviationType);
    connect(m_custom, &QRadioButton::toggled, this, &KvLmUIImportParameters::deviationType);
    auto* widthRow = new QHBoxLayout();
    widthRow->addWidget(m_widthLabel, 0, Qt::AlignRight);
    widthRow->addWidget(m_widthEdit, 1);
    auto* heightRow = new QHBoxLayout();
    heightRow->addWidget(m_heightLabel, 0, Qt::AlignRight);
    heightRow->addWidget(m_heightEdit, 1);
    auto* radios = new QVBoxLayout();
    radios->addWidget(m_fromApplication);
    radios->addWidget(m_custom);
    auto* sizes = new QVBoxLayout();
    sizes->addLayout(widthRow);
    sizes->addLayout(heightRow);
    auto* row = new QHBoxLayout(m_deviationGroup);
    row->setSpacing(m_spacing);
    row->addLayout(radios);
    row->addSpacing(15);
    row->addLayout(sizes);
}

// Reads the stored rectangle with the application's as the default, so until something is stored
// both choices show the same size. The stored rectangle is returned whichever button `custom`
// selects.
KvLmDCRect KvLmUIImportParameters::loadDcRect(KvSetting key, const KvLmDCRect& application,
                                              bool custom) {
    m_applicationWidth = DcRect(application).width();
    m_applicationHeight = DcRect(application).height();
    const QVariant def = QVariant::fromValue(DcRect(application));
    const DcRect stored = DcRect::fromVariant(openViewerSettings()->valueOr(key, def));
    m_customWidth = stored.width();
    m_customHeight = stored.height();
    // Must come after the four sizes are set: checking a button fires deviationType, which copies
    // them into the edits.
    if (m_deviationGroup)
        (custom ? m_custom : m_fromApplication)->setChecked(true);
    return stored.toKvLmDCRect();
}

KvLmDCRect KvLmUIImportParameters::deviationRect() const {
    if (!m_deviationGroup)
        return KvLmDCRect();
    // toInt gives 0 for empty text or text that is no whole number, so such an edit counts as size
    // 0.
    return DcRect(0, m_widthEdit->text().toInt(), m_heightEdit->text().toInt(), 0).toKvLmDCRect();
}

bool KvLmUIImportParameters::deviationCustom() const {
    return m_custom && m_custom->isChecked();
}

namespace {
// True means that the parameters are of type P, even when the matrix was equal and the setter was
// not called. That is what lets the chain in applyTransform stop.
template <class P>
bool applyTransformTo(KvLmBaseImportParams& params, const KvGeMatrix3d& m) {
    auto* p = dynamic_cast<P*>(&params);
    if (!p)
        return false;
    if (!sameEntries(p->getAppendTransform(), m))
        p->setAppendTransform(m);
    return true;
}
} // namespace

void KvLmUIImportParameters::applyTransform(KvLmBaseImportParams& params) {
    // The || chain tries the types in turn and stops at the first that fits. Parameters of none of
    // these types are left unchanged, without any message.
    applyTransformTo<KvLmBaseAppendParams>(params, m_transform) ||
        applyTransformTo<KvLmStlImportParams>(params, m_transform) ||
        applyTransformTo<KvLmObjImportParams>(params, m_transform) ||
        applyTransformTo<KvLmRcsImportParams>(params, m_transform);
}

void KvLmUIImportParameters::removeImportSettings(KvSetting flag) {
    // The settings go before the signal, so a listener that reloads at once no longer finds the
    // old values.
    openViewerSettings()->removeGroupOf(flag);
    emit needUpdateDialog();
}

// ---- Vectorization page ----

QBoxLayout* KvLmUIImportParameters::indentedRow(QWidget* widget, int indent) {
    // The row is returned without a parent; the caller must pass it to addLayout, which takes
    // ownership.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(indent);
    row->addWidget(widget);
    return row;
}

// Creates the vectorization controls that `code` calls for and leaves the other members null. The
// slots and the load and save methods test for null, so they work with any code. Without a group
// box the controls belong to the form itself and the columns go straight into `layout`.
void KvLmUIImportParameters::addVectorizationPage(QBoxLayout* layout, int code, bool groupBox) {
    if (!layout)
        return;
    QGroupBox* box = groupBox ? new QGroupBox(QStringLiteral("Vectorization"), this) : nullptr;
    QWidget* owner = box ? static_cast<QWidget*>(box) : this;
    const bool sceneGraph =
        code == 4 || code == 5 || code == 7 || code == 8 || code == 9 || code == 11;
    if (sceneGraph) {
        m_useSceneGraph = new QCheckBox(QStringLiteral("Use Scene Graph"), owner);
        connect(m_useSceneGraph, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::sgOptionChanged);
    }
    if (code == 4) {
        m_blockCache = new QCheckBox(QStringLiteral("Block Cache"), owner);
        m_useTtfCache = new QCheckBox(QStringLiteral("Use TTF Cache"), owner);
        connect(m_blockCache, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::sgOptionChanged);
        connect(m_useTtfCache, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::sgOptionChanged);
        m_blockCacheInSg =
            new QCheckBox(QStringLiteral("Support Block Cache in Scene Graph"), owner);
        m_ttfCacheInSg = new QCheckBox(QStringLiteral("Support TTF Cache in Scene Graph"), owner);
    }
    // Made for every code, even those that never show it, and hidden further down in that case.
    // Code 11, for example, gets the scene graph box but a hidden selectability row.
    m_selectabilityLabel = new QLabel(QStringLiteral("Selectability:"), owner);
    m_selectability = new QComboBox(owner);
    m_selectability->addItems({QStringLiteral("Default"), QStringLiteral("Geometries")});
    // Caps the width at 1.2 times the smallest hint, so a hint of 100 pixels allows 120.
    m_selectability->setMaximumWidth(int(1.2 * m_selectability->minimumSizeHint().width()));
    // `activated` fires only on a choice by the user, so setting the text while loading does not
    // raise the warning.
    connect(m_selectability, QOverload<int>::of(&QComboBox::activated), this,
            &KvLmUIImportParameters::selectabilityChanged);
    if (code == 4) {
        m_vectMultithread = new QCheckBox(QStringLiteral("Enable multithreading"), owner);
        connect(m_vectMultithread, &QCheckBox::stateChanged, this,
                &KvLmUIImportParameters::enableVectMTChanged);
        m_maxThreadsLabel = new QLabel(QStringLiteral("Max. Threads:"), owner);
        m_maxThreads = new QSpinBox(owner);
        // The spin box clamps what it is given: a stored count of 150 shows as 99, and a save with
        // multithreading on then writes 99.
        m_maxThreads->setRange(0, 99);
        m_maxThreads->setFixedWidth(m_spinBoxWidth);
    }
    auto* outer = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    outer->addLayout(left);
    outer->addLayout(right);
    if (code == 4) {
        left->addWidget(m_blockCache);
        left->addWidget(m_useTtfCache);
        left->addWidget(m_vectMultithread);
        // indentedRow takes a single widget, so the label and the spin box are wrapped in one to
        // be indented together.
        auto* threads = new QWidget(owner);
        auto* threadsRow = new QHBoxLayout(threads);
        threadsRow->setContentsMargins(0, 0, 0, 0);
        threadsRow->addWidget(m_maxThreadsLabel);
        threadsRow->addWidget(m_maxThreads);
        left->addLayout(indentedRow(threads, 10));
        right->addWidget(m_useSceneGraph);
        right->addLayout(indentedRow(m_blockCacheInSg, 10));
        right->addLayout(indentedRow(m_ttfCacheInSg, 10));
        m_selectabilityLabel->hide();
        m_selectability->hide();
    } else {
        if (m_useSceneGraph)
            left->addWidget(m_useSceneGraph);
        auto selectabilityRow = [this] {
            auto* row = new QHBoxLayout();
            row->addWidget(m_selectabilityLabel);
            row->addWidget(m_selectability);
            return row;
        };
        if (code == 9)
            left->addLayout(selectabilityRow());
        else if (code == 5 || code == 7 || code == 8)
            right->addLayout(selectabilityRow());
        else if (code == 1 || code == 2) {
            left->addWidget(m_selectabilityLabel);
            right->addWidget(m_selectability);
        } else {
            m_selectabilityLabel->hide();
            m_selectability->hide();
        }
    }
    outer->setSpacing(m_spacing);
    if (box) {
        box->setLayout(outer);
        layout->addWidget(box);
    } else {
        layout->addLayout(outer);
    }
    // Runs last because the tips go only to controls that exist by now.
    setVectorizationTooltips();
}

void KvLmUIImportParameters::setVectorizationTooltips() {
    if (m_useSceneGraph)
        m_useSceneGraph->setToolTip(
            QStringLiteral("Enable scene graph usage to optimize geometry and speed up work. The "
                           "work of the scene graph may require significant memory resources."));
    if (m_blockCache)
        m_blockCache->setToolTip(QStringLiteral(
            "The option enables caching of a hierarchical block structure. It will allow to speed "
            "up the vectorization process, gives ability to select/highlight entities inside "
            "blocks but may reduce a little bit the rendering speed."));
    if (m_useTtfCache)
        m_useTtfCache->setToolTip(QStringLiteral(
            "TrueType fonts cache is useful for rendering drawings that contain a lot of text."));
    if (m_selectabilityLabel && m_selectability) {
        const QString tip =
            QStringLiteral("This option defines the appropriate selectability level.");
        m_selectabilityLabel->setToolTip(tip);
        m_selectability->setToolTip(tip);
    }
    if (m_vectMultithread && m_maxThreads && m_maxThreadsLabel) {
        m_vectMultithread->setToolTip(
            QStringLiteral("The option enables vectorization multithreading."));
        const QString tip = QStringLiteral("This property can be used to specify the number of "
                                           "threads for multithread vectorization.");
        m_maxThreads->setToolTip(tip);
        m_maxThreadsLabel->setToolTip(tip);
    }
}

// Fills the page from the settings stored under `suffix`. Both records are initialised before they
// are read, and controls the page lacks are skipped.
void KvLmUIImportParameters::loadVectorizationSettings(const QString& suffix) {
    GeneralParams general;
    initGeneralParams(general);
    readGeneralSettings(general, suffix, true);
    if (m_useSceneGraph)
        m_useSceneGraph->setChecked(general.useSceneGraph);
    QString selectability = general.selectability;
    // Any other stored name becomes "Geometries", because setCurrentText ignores text that is not
    // in the list and would leave the previous choice standing. A later save then stores
    // "Geometries" in its place.
    if (selectability != QLatin1String("Default") && selectability != QLatin1String("Geometries"))
        selectability = QStringLiteral("Geometries");
    if (m_selectability)
        m_selectability->setCurrentText(selectability);
    PerformanceParams performance;
    initPerformanceParams(performance);
    readPerformanceSettings(performance, suffix);
    if (m_blockCache)
        m_blockCache->setChecked(performance.blocksCache);
    if (m_useTtfCache)
        m_useTtfCache->setChecked(performance.useTTFCache);
    if (m_vectMultithread && m_maxThreads) {
        m_vectMultithread->setChecked(performance.enableMultithread);
        // Set directly and not left to enableVectMTChanged: stateChanged does not fire when the
        // box already has the loaded state, and the spin box would then stay enabled.
        m_maxThreads->setEnabled(performance.enableMultithread);
        if (m_maxThreadsLabel)
            m_maxThreadsLabel->setEnabled(performance.enableMultithread);
        m_maxThreads->setValue(performance.maxRegenThreads);
    }
    const auto on = [](QCheckBox* b) { return b && b->isChecked(); };
    if (m_blockCacheInSg) {
        // Depends on the scene graph and cache boxes, so it must follow their setChecked calls
        // above. The tick itself is loaded even when the box is disabled.
        m_blockCacheInSg->setEnabled(on(m_useSceneGraph) && on(m_blockCache));
        m_blockCacheInSg->setChecked(general.blockCacheInSceneGraph);
    }
    if (m_ttfCacheInSg) {
        m_ttfCacheInSg->setEnabled(on(m_useSceneGraph) && on(m_useTtfCache));
        m_ttfCacheInSg->setChecked(general.ttfCacheInSceneGraph);
    }
}

// Reads the stored records again and changes only the fields this page has controls for, so the
// other settings under `suffix` keep their values. Each record is written only if one of its
// fields changed.
void KvLmUIImportParameters::saveVectorizationSettings(const QString& suffix) {
    GeneralParams general;
    initGeneralParams(general);
    readGeneralSettings(general, suffix, false);
    bool changed = take(m_useSceneGraph, general.useSceneGraph);
    if (m_selectability && m_selectability->currentText() != general.selectability) {
        general.selectability = m_selectability->currentText();
        changed = true;
    }
    // A disabled box is passed as null, so with the scene graph off its stored choice survives.
    // The |= matters too: with || the first change would keep the later take calls from running.
    changed |= take(enabledBox(m_blockCacheInSg), general.blockCacheInSceneGraph);
    changed |= take(enabledBox(m_ttfCacheInSg), general.ttfCacheInSceneGraph);
    if (changed)
        writeGeneralSettings(general, suffix);
    PerformanceParams performance;
    initPerformanceParams(performance);
    readPerformanceSettings(performance, suffix);
    changed = take(m_blockCache, performance.blocksCache);
    changed |= take(m_useTtfCache, performance.useTTFCache);
    changed |= take(m_vectMultithread, performance.enableMultithread);
    // The thread count is saved only while multithreading is ticked; otherwise the stored count
    // stays. The cast loses nothing, as the spin box ends at 99.
    if (m_vectMultithread && m_vectMultithread->isChecked() && m_maxThreads &&
        m_maxThreads->value() != performance.maxRegenThreads) {
        performance.maxRegenThreads = int16_t(m_maxThreads->value());
        changed = true;
    }
    if (changed)
        writePerformanceSettings(performance, suffix);
}
