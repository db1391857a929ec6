// The RCS and point-cloud import options forms and the XYZ preview.
#include <ViewerOptions/KvLmUIImportForms.h>

#include "KvLmUIFormTable.h"

#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmXyzColumns.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {
// Implements the RCS and point-cloud import forms and a preview in which the user gives each text
// column a role. The point-cloud form derives from the RCS form: the base makes, loads and stores
// the shared rows under keys chosen by m_pointCloud, and the derived form adds separator, roles
// and skipped lines. A change of separator or skip count runs fillTable, which scans the file,
// refills the table, asks the toolkit for column roles and rechecks the Ok button. Without a
// preview m_table is null, and fillTable, findBestSeparator and the storing of roles stop at that
// test.
constexpr int kShownLines = KvLmXyzColumns::kShownLines;
constexpr int kColumns = KvLmXyzColumns::kColumns;
constexpr int kMinColumnWidth = 100;

using Table = KvLmUIFormTable;

// States, roles and mark bits cross to the toolkit as plain integers, so the form's constants must
// equal the toolkit's; these four are checked at compile time.
static_assert(int(KvXyzColumn::Assigned) == KvLmXyzColumns::kAssigned &&
              int(KvXyzColumn::Numeric) == KvLmXyzColumns::kNumericColumn &&
              int(KvXyzColumn::kBlue) == KvLmXyzColumns::kBlue &&
              int(KvXyzPreviewScan::kByte) == KvLmXyzColumns::kByte);

std::vector<int32_t> toStd(const QVector<int32_t>& v) {
    return std::vector<int32_t>(v.begin(), v.end());
}
} // namespace

// The scan and the roles are the toolkit's (KvLmXyzColumns, which the command-line tools use
// too), with the numbers of the form's locale.
QStringList KvXyzPreviewScan::split(const QString& line, QChar separator) {
    QStringList out;
    // Text travels as UTF-8 bytes, so characters outside ASCII survive the trip. A separator
    // outside Latin-1 would arrive as character 0.
    for (const std::string& f :
         KvLmXyzColumns::split(line.toUtf8().toStdString(), char(separator.toLatin1())))
        out << QString::fromStdString(f);
    return out;
}

// Divides the file size by the mean length of the scanned data lines, in whole numbers: 50 lines
// with 1500 characters give 30, and a file of 3000000 bytes then gives 100000 points. Without data
// lines, or with a mean below one, the answer is -1.
int64_t KvXyzPreviewScan::estimate() const {
    if (dataLines <= 0)
        return -1;
    const int64_t average = characters / dataLines;
    return average > 0 ? fileSize / average : -1;
}

// Runs the toolkit's scan over a device that is already open and copies the result into Qt types.
// An unreadable device yields a result with opened false and nothing scanned. The device is left
// open for the caller to close.
KvXyzPreviewScan KvXyzPreviewScan::scan(QIODevice& device, QChar separator, bool decimalComma,
                                        int skipLines) {
    KvXyzPreviewScan s;
    s.opened = device.isOpen() && device.isReadable();
    if (!s.opened)
        return s;
    // The locale decides how a text converts to a number: with the decimal comma, 1,5 reads as 1.5
    // under the French locale.
    const QLocale locale(decimalComma ? QLocale::French : QLocale::English);
    const KvLmXyzColumns::Scan scan = KvLmXyzColumns::scan(
        [&](char* buffer, int64_t size) { return int64_t(device.read(buffer, size)); },
        device.size(), char(separator.toLatin1()), decimalComma ? ',' : '.',
        [&](std::string_view text, double& value) {
            bool ok = false;
            // A string view need not end in a zero byte, so its length is passed along.
            value = locale.toDouble(QString::fromUtf8(text.data(), int(text.size())), &ok);
            return ok;
        },
        skipLines);
    s.header = QString::fromStdString(scan.header);
    // bad runs parallel to rows, field for field; fillTable later indexes both with the same pair
    // of numbers.
    for (size_t d = 0; d < scan.rows.size(); ++d) {
        QStringList fields;
        QVector<bool> bad;
        for (size_t j = 0; j < scan.rows[d].size(); ++j) {
            fields << QString::fromStdString(scan.rows[d][j]);
            bad.push_back(scan.bad[d][j]);
        }
        s.rows.push_back(fields);
        s.bad.push_back(bad);
    }
    s.width = scan.width;
    s.marks = QVector<uint8_t>(scan.marks.begin(), scan.marks.end());
    s.dataLines = scan.dataLines;
    s.characters = scan.characters;
    s.fileSize = scan.fileSize;
    return s;
}

void KvXyzColumn::assignRoles(const KvXyzPreviewScan& scan, QChar separator, QString& header,
                              QVector<int32_t>& states, QVector<int32_t>& roles) {
    // The toolkit works on standard containers and changes header, states and roles in place, so
    // copies go in and are brought back into the caller's arguments afterwards.
    std::string text = header.toUtf8().toStdString();
    std::vector<int32_t> s = toStd(states), r = toStd(roles);
    KvLmXyzColumns::assignRoles(std::vector<uint8_t>(scan.marks.begin(), scan.marks.end()),
                                scan.width, char(separator.toLatin1()), text, s, r);
    header = QString::fromStdString(text);
    states = QVector<int32_t>(s.begin(), s.end());
    roles = QVector<int32_t>(r.begin(), r.end());
}

// ---- RCS form ----

struct KvLmUIRcsImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIRcsImportParameters, KvLmRcsImportParams> {
    static inline const Flag flags[] = {
        {1, "Import as RCS point cloud", &D::m_asRcs, &P::getImportAsRcsPointCloud,
         &P::setImportAsRcsPointCloud,
         More{.follow = &D::onImportAsRcsPointCloudChanged,
              .changed = &D::onImportAsRcsPointCloudChanged}},
        {2, "Use spatial tree for selection", &D::m_spatialTree, &P::getUseSpatialTreeForSelection,
         &P::setUseSpatialTreeForSelection, More{.given = &D::spatialTreeGiven}},
        dontShow(0),
    };
    static inline const Colour rcsColour = defaultColour(S::kImportRcsDefaultColor);
    static inline const Colour upcColour = defaultColour(S::kImportUpcDefaultColor);
    // The family's keys: "upc" for a point cloud, else "rcs".
    static const Colour& colour(bool cloud) { return cloud ? upcColour : rcsColour; }
    static KvSetting flag(bool cloud) { return cloud ? S::kImportUpcFlag : S::kImportRcsFlag; }
    static KvSetting pointSize(bool cloud) {
        return cloud ? S::kImportUpcPointsize : S::kImportRcsPointsize;
    }
};

// Finishes the form after the constructor below has built the rows. The point-cloud form uses that
// one directly and so does its own loading and layout.
KvLmUIRcsImportParameters::KvLmUIRcsImportParameters(KvLmRcsImportParams& params, bool hide,
                                                     QWidget* parent)
    : KvLmUIRcsImportParameters(params, false, hide, parent) {
    updateParams();
    endWithRows(m_rows, hide);
    setWindowTitle(QStringLiteral("Rcs import parameters"));
    Table::finish(*this);
}

KvLmUIRcsImportParameters::KvLmUIRcsImportParameters(KvLmRcsImportParams& params, bool pointCloud,
                                                     bool hide, QWidget* parent)
    : KvLmUIImportParameters(parent)
    , m_params(params)
    , m_pointCloud(pointCloud)
    , m_hide(hide) {
    keepParams(params, false, nullptr);
    buildRows();
}

// Names the format under which updateParams and applyParams read and write the general settings,
// here for the sake of the selectability.
QString KvLmUIRcsImportParameters::generalName() const {
    return m_pointCloud ? QStringLiteral("upc") : QStringLiteral("Rcs");
}

// Collects the widgets in m_rows without placing them; the constructor that lays out the form does
// that. The order of the size texts matters: entry 0 is size 1, and updateParams and applyParams
// convert by taking or adding 1.
void KvLmUIRcsImportParameters::buildRows() {
    m_pointSize = new QComboBox(this);
    m_pointSize->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    Table::makeBoxes(
        *this, Rows::flags,
        {&KvLmUIRcsImportParameters::m_asRcs, &KvLmUIRcsImportParameters::m_spatialTree});
    m_selectabilityLabel = new QLabel(QStringLiteral("Selectability:"), this);
    m_selectability = new QComboBox(this);
    // These texts are themselves the stored values: updateParams looks the setting up by text and
    // applyParams writes the text shown.
    m_selectability->addItems(
        {QStringLiteral("Entity"), QStringLiteral("Geometries"), QStringLiteral("Points")});
    m_rows = new QVBoxLayout();
    auto* size = new QHBoxLayout();
    size->addWidget(new QLabel(QStringLiteral("Point size:"), this));
    size->addWidget(m_pointSize);
    m_rows->addLayout(size);
    m_rows->addWidget(m_asRcs);
    m_rows->addWidget(m_spatialTree);
    auto* selectability = new QHBoxLayout();
    selectability->addWidget(m_selectabilityLabel);
    selectability->addWidget(m_selectability);
    m_rows->addLayout(selectability);
}

// A ticked box bars the spatial tree and selectability rows; their values are left as they are.
void KvLmUIRcsImportParameters::onImportAsRcsPointCloudChanged(int state) {
    const bool on = state != Qt::Checked;
    m_spatialTree->setEnabled(on);
    m_selectability->setEnabled(on);
    m_selectabilityLabel->setEnabled(on);
}

QVector<KvLmUIFormOption> KvLmUIRcsImportParameters::options() const {
    // The point size is a list and not a flag row, so its entry has to be put in front separately.
    QVector<KvLmUIFormOption> out = Table::options(Rows::flags, Rows::colour(m_pointCloud));
    out.prepend({QStringLiteral("Point size:"), -1, Table::keyName(Rows::pointSize(m_pointCloud))});
    return out;
}

bool KvLmUIRcsImportParameters::spatialTreeGiven(bool shown) const {
    // An RCS point cloud gets no spatial tree; the bit keeps the box's state.
    return shown && !m_asRcs->isChecked();
}

void KvLmUIRcsImportParameters::updateParams() {
    KvLmRcsImportParams fresh;
    // Done before fresh is used below, so the default flag of a point cloud is made from a record
    // with the RCS option off.
    if (m_pointCloud)
        fresh.setImportAsRcsPointCloud(false);
    m_flag = Table::readFlag(Rows::flag(m_pointCloud),
                             Table::defaultFlag(Rows::flags, fresh, false), 0xFF);
    const qlonglong stored = openViewerSettings()
                                 ->valueOr(Rows::pointSize(m_pointCloud), int(fresh.getPointSize()))
                                 .toLongLong();
    // Clamped before narrowing: cast directly, a stored 257 would turn into 1, while here it
    // becomes 3.
    const uint8_t size = uint8_t(std::clamp<qlonglong>(stored, 1, 3));
    if (m_params.getPointSize() != size)
        m_params.setPointSize(size);
    m_pointSize->setCurrentIndex(size - 1);
    Table::loadFlags(*this, m_params, Rows::flags, m_flag);
    GeneralParams general;
    initGeneralParams(general);
    readGeneralSettings(general, generalName(), false);
    // A stored text that is not in the list, such as the initial value Default, leaves the list
    // where it stands.
    const int index = m_selectability->findText(general.selectability);
    if (index >= 0)
        m_selectability->setCurrentIndex(index);
    Table::load(*this, m_params, Rows::colour(m_pointCloud), fresh);
}

void KvLmUIRcsImportParameters::applyParams() {
    const auto settings = openViewerSettings();
    if (Table::storeFlags(*this, m_params, Rows::flags, m_flag, false))
        Table::writeFlag<Rows::D, Rows::P>(*this, Rows::flags, m_flag, *settings,
                                           Rows::flag(m_pointCloud));
    // Saving writes a whole general record, so it is read afresh first to carry along the settings
    // this form does not show.
    GeneralParams general;
    initGeneralParams(general);
    readGeneralSettings(general, generalName(), false);
    if (m_selectability->currentText() != general.selectability) {
        // While the cloud comes in as an RCS point cloud the stored choice stays.
        if (!m_asRcs->isChecked())
            general.selectability = m_selectability->currentText();
        writeGeneralSettings(general, generalName());
    }
    Table::store(*this, m_params, Rows::colour(m_pointCloud), *settings);
    // A list without a selection has index -1 and would otherwise be stored as size 0.
    if (m_pointSize->currentIndex() >= 0 &&
        uint8_t(m_pointSize->currentIndex() + 1) != m_params.getPointSize()) {
        m_params.setPointSize(uint8_t(m_pointSize->currentIndex() + 1));
        settings->setValue(Rows::pointSize(m_pointCloud), int(m_params.getPointSize()));
    }
    applyTransform(m_params);
}

void KvLmUIRcsImportParameters::resetImportParams() {
    removeImportSettings(Rows::flag(m_pointCloud));
}

// ---- point-cloud form ----

KvLmUIPointCloudImportParameters::KvLmUIPointCloudImportParameters(
    KvLmPointCloudImportParams& params, bool preview, bool hide, QWidget* parent)
    : KvLmUIRcsImportParameters(params, true, hide, parent)
    , m_cloud(params) {
    m_object = &params;
    // The base constructor used here only builds the rows, so their values are loaded now.
    updateParams();
    auto* outer = new QVBoxLayout(this);
    if (!preview) {
        outer->addLayout(m_rows);
        addCommonRows(outer, false, hide, false);
    } else {
        buildPreview();
        auto* row = new QHBoxLayout();
        row->addWidget(m_table, 1);
        auto* side = new QVBoxLayout();
        side->addLayout(m_rows);
        auto* colour = new QHBoxLayout();
        colour->addWidget(m_colourLabel);
        colour->addStretch();
        colour->addWidget(m_colourButton);
        side->addLayout(colour);
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        side->addWidget(line);
        auto* separators = new QGroupBox(QStringLiteral("Separator"), this);
        auto* radios = new QVBoxLayout(separators);
        // Radio buttons exclude each other among those with the same parent, and the group box
        // becomes that parent for the three.
        m_whitespace->setParent(separators);
        m_comma->setParent(separators);
        m_semicolon->setParent(separators);
        radios->addWidget(m_whitespace);
        radios->addWidget(m_comma);
        radios->addWidget(m_semicolon);
        side->addWidget(separators);
        auto* skip = new QHBoxLayout();
        skip->addWidget(new QLabel(QStringLiteral("Skip lines:"), this));
        skip->addWidget(m_skipLines);
        side->addLayout(skip);
        side->addWidget(m_decimalComma);
        side->addStretch();
        row->addLayout(side);
        outer->addLayout(row);
        outer->addWidget(m_separator);
        if (!hide)
            outer->addWidget(m_dontShow);
        outer->addWidget(m_buttonBox);
        const std::initializer_list<QAbstractButton*> choices = {m_whitespace, m_comma, m_semicolon,
                                                                 m_decimalComma};
        // These connections have to exist before findBestSeparator, which works by clicking the
        // buttons and needs each click to reach separatorChanged.
        for (QAbstractButton* b : choices)
            connect(b, &QAbstractButton::clicked, this,
                    &KvLmUIPointCloudImportParameters::separatorChanged);
        connect(m_skipLines, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &KvLmUIPointCloudImportParameters::skipLinesChanged);
        // Comes before the sizing and the title, since the fills it triggers set m_columnCount and
        // m_approx.
        findBestSeparator();
        setMinimumSize(450, 500);
        // Asks for 100 pixels per column, counting at least three columns, plus 230: seven columns
        // give a width of 930, one column gives 530.
        resize(int(std::max<uint32_t>(m_columnCount, 3) * kMinColumnWidth + 230), 500);
    }
    m_dontShow->setVisible(false);
    if (preview)
        setWindowTitle(QStringLiteral("XYZ import parameters") + m_approx);
    else
        setWindowTitle(QStringLiteral("PTS import parameters"));
    Table::finish(*this);
}

void KvLmUIPointCloudImportParameters::buildPreview() {
    m_table = new QTableWidget(this);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    // Stays disabled until fillTable has found data to show.
    m_table->setEnabled(false);
    m_whitespace = new QRadioButton(QStringLiteral("Whitespace( )"), this);
    m_comma = new QRadioButton(QStringLiteral("Comma(,)"), this);
    m_semicolon = new QRadioButton(QStringLiteral("Semicolon(;)"), this);
    // setChecked does not emit clicked, the signal the constructor connects, so no fill starts
    // from here.
    m_whitespace->setChecked(true);
    m_skipLines = new QSpinBox(this);
    m_skipLines->setMinimum(0);
    m_decimalComma = new QCheckBox(QStringLiteral("Use comma as decimal character"), this);
}

// Gives a blank when neither of the other buttons is ticked, which also covers a form without a
// preview, where the buttons are not made.
QChar KvLmUIPointCloudImportParameters::currentSeparator() const {
    if (m_comma && m_comma->isChecked())
        return QLatin1Char(',');
    if (m_semicolon && m_semicolon->isChecked())
        return QLatin1Char(';');
    return QLatin1Char(' ');
}

// Setting the column count to zero also removes the role lists, so the user's choices in them are
// gone afterwards.
void KvLmUIPointCloudImportParameters::clearTable() {
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setColumnCount(0);
    m_states.clear();
}

// Row 0 of the table holds the role lists and data starts in row 1. The result is null without a
// preview, for a column outside the table and for a cell without a list, so callers have to test
// it.
QComboBox* KvLmUIPointCloudImportParameters::roleList(int column) const {
    return m_table ? qobject_cast<QComboBox*>(m_table->cellWidget(0, column)) : nullptr;
}

// Rescans the file with the current separator, decimal character and skip count. Role lists of
// columns that survive are reused, and their present choices go into the next role assignment as
// its starting values. A file that cannot be opened, or one without data lines, leaves an empty
// table.
void KvLmUIPointCloudImportParameters::fillTable() {
    if (!m_table)
        return;
    const QString path = toQString(m_cloud.getFilePath());
    if (path.isEmpty())
        return;
    m_table->setEnabled(false);
    m_header.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        clearTable();
        return;
    }
    const QChar separator = currentSeparator();
    const KvXyzPreviewScan scan =
        KvXyzPreviewScan::scan(file, separator, m_decimalComma->isChecked(), m_skipLines->value());
    file.close();
    // After a fill with fewer than three columns the table starts empty; otherwise cells and role
    // lists carry over into this one.
    if (m_columnCount < 3) {
        clearTable();
        m_columnCount = 0;
    }
    m_table->setRowCount(kShownLines + 1);
    int o = 0;
    for (int d = 0; d < scan.rows.size(); ++d) {
        const QStringList& fields = scan.rows[d];
        const int n = fields.size();
        if (n > o) {
            if (m_table->columnCount() < n)
                m_table->setColumnCount(n);
            o = n;
        } else {
            // A refill can meet cells of the last one, so a row no wider than those before it
            // clears what lies to the right of its own fields. takeItem hands the item over to the
            // caller, hence the delete.
            for (int j = n; j < m_table->columnCount(); ++j)
                delete m_table->takeItem(d + 1, j);
        }
        for (int j = 0; j < n; ++j) {
            auto* item = new QTableWidgetItem(fields[j]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (scan.bad[d][j])
                item->setBackground(QColor(255, 160, 160));
            // The table owns the item from here on and deletes the one it replaces. Data row d
            // sits one lower because of the role row.
            m_table->setItem(d + 1, j, item);
        }
    }
    m_header = scan.header;
    if (scan.dataLines > 0 && scan.width >= 1) {
        m_approx = QStringLiteral(" (approx. number of points = %1)").arg(scan.estimate());
        buildRoleRow(scan.width, scan.dataLines, scan);
        // Columns without a list count as Number; for the others the choice now shown is the
        // starting point.
        QVector<int32_t> roles(scan.width, KvXyzColumn::kNumber);
        for (int i = 0; i < scan.width; ++i)
            if (QComboBox* list = roleList(i))
                roles[i] = list->currentIndex();
        KvXyzColumn::assignRoles(scan, separator, m_header, m_states, roles);
        for (int i = 0; i < scan.width; ++i)
            if (QComboBox* list = roleList(i)) {
                // Without the blocker each change of index would run columnTypeChanged, which on X
                // or Red goes on to set the next two columns.
                const QSignalBlocker block(list);
                list->setCurrentIndex(roles[i]);
            }
        // Set before validate, which goes through this many columns.
        m_columnCount = uint32_t(scan.width);
        validate();
        m_table->setEnabled(true);
    } else {
        clearTable();
    }
}

// Brings the table to the scanned width and gives each column a role list and a state. Lists
// already there keep their choice and connection, while states start over from the scan's numeric
// mark. The caller makes sure of at least one column, which the width division needs.
void KvLmUIPointCloudImportParameters::buildRoleRow(int columns, int64_t lines,
                                                    const KvXyzPreviewScan& scan) {
    while (m_table->columnCount() > columns)
        m_table->removeColumn(m_table->columnCount() - 1);
    if (m_states.size() > columns)
        m_states.resize(columns);
    // With fewer data lines than the preview can show the spare rows go; one extra row stays for
    // the role lists.
    const int keep = int(std::min<int64_t>(lines, kShownLines));
    while (m_table->rowCount() > keep + 1)
        m_table->removeRow(m_table->rowCount() - 1);
    // Shares nine tenths of the table's width among the columns, with a floor of 100 pixels: in a
    // table 1000 wide, 5 columns get 180 each and 20 columns get 100 instead of 45.
    const int width = std::max(m_table->width() * 9 / (10 * columns), kMinColumnWidth);
    for (int i = 0; i < columns; ++i) {
        if (!roleList(i)) {
            auto* list = new QComboBox();
            // The position of a text is its role number, which applyParams and columnTypeChanged
            // rely on: 0 for Number, 1 to 3 for X, Y and Z, 4 to 6 for the colours.
            list->addItems({QStringLiteral("Number"), QStringLiteral("X"), QStringLiteral("Y"),
                            QStringLiteral("Z"), QStringLiteral("Red"), QStringLiteral("Green"),
                            QStringLiteral("Blue")});
            list->setMaxVisibleItems(kColumns);
            list->setCurrentIndex(0);
            // Made once, when the list is created, so reusing a list adds no second connection.
            connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &KvLmUIPointCloudImportParameters::columnTypeChanged);
            m_table->setCellWidget(0, i, list);
        }
        if (m_states.size() <= i)
            m_states.push_back(KvXyzColumn::NotNumeric);
        m_table->setColumnWidth(i, width);
        // value gives 0 for a column beyond the marks, which makes that column NotNumeric.
        m_states[i] = (scan.marks.value(i) & KvXyzPreviewScan::kNumeric) ? KvXyzColumn::Numeric
                                                                         : KvXyzColumn::NotNumeric;
    }
}

void KvLmUIPointCloudImportParameters::validate() {
    bool ok = true;
    for (uint32_t i = 0; i < m_columnCount && int(i) < m_states.size(); ++i) {
        const QComboBox* list = roleList(int(i));
        // A column passes if its state is Assigned or its list stands at Number; one failing
        // column disables Ok.
        if (m_states[int(i)] != KvXyzColumn::Assigned && !(list && list->currentIndex() == 0))
            ok = false;
    }
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

// Serves findBestSeparator as the score of a separator.
int KvLmUIPointCloudImportParameters::assignedCount() const {
    return int(std::count(m_states.begin(), m_states.end(), int32_t(KvXyzColumn::Assigned)));
}

// Picking X or Red also sets the two columns to the right, provided both still stand at Number: X
// in column 2 gives Y in column 3 and Z in column 4. Other choices are thus not overwritten, and
// with fewer than two columns to the right nothing is added.
void KvLmUIPointCloudImportParameters::columnTypeChanged(int index) {
    auto* list = qobject_cast<QComboBox*>(sender());
    if (m_columnCount == 0 || !list)
        return;
    // The signal carries the new index but not the column, so the sender is looked up among the
    // role lists.
    int c = -1;
    for (int i = 0; i < m_table->columnCount(); ++i)
        if (roleList(i) == list)
            c = i;
    if (c < 0)
        return;
    if ((index == KvXyzColumn::kX || index == KvXyzColumn::kRed) &&
        c + 2 < m_table->columnCount()) {
        QComboBox* a = roleList(c + 1);
        QComboBox* b = roleList(c + 2);
        if (a && b && a->currentIndex() == 0 && b->currentIndex() == 0) {
            // Blocked, so that setting the neighbours does not enter this slot again.
            const QSignalBlocker blockA(a);
            const QSignalBlocker blockB(b);
            a->setCurrentIndex(index + 1);
            b->setCurrentIndex(index + 2);
        }
    }
    validate();
}

// Also runs for the decimal comma box. The old states belong to columns cut by the former
// settings, and dropping them makes assignedCount give 0 if the fill finds nothing.
void KvLmUIPointCloudImportParameters::separatorChanged() {
    m_header.clear();
    m_states.clear();
    fillTable();
}

void KvLmUIPointCloudImportParameters::skipLinesChanged(int lines) {
    if (lines >= 0)
        fillTable();
}

void KvLmUIPointCloudImportParameters::findBestSeparator() {
    if (!m_table)
        return;
    auto button = [this](char s) {
        return s == ',' ? m_comma : s == ';' ? m_semicolon : m_whitespace;
    };
    // Each try shows its scan; the table ends showing the one picked.
    QRadioButton* shown = nullptr;
    const char picked = KvLmXyzColumns::pickSeparator([&](char s) {
        shown = button(s);
        // The click runs separatorChanged, and with it fillTable, before it returns, so the count
        // can be taken right after it.
        shown->click();
        return assignedCount();
    });
    // Another scan is needed only if the last separator tried is not the one picked.
    if (button(picked) != shown)
        button(picked)->click();
}

void KvLmUIPointCloudImportParameters::applyParams() {
    KvLmUIRcsImportParameters::applyParams();
    if (!m_table)
        return;
    // Indexed by role number, with -1 for a role that no column has. If two columns carry the same
    // role, the one further right wins.
    int found[7] = {-1, -1, -1, -1, -1, -1, -1};
    for (uint32_t i = 0; i < m_columnCount; ++i)
        if (const QComboBox* list = roleList(int(i)))
            if (list->currentIndex() > 0)
                found[list->currentIndex()] = int(i);
    m_cloud.setSeparator(toKvString(QString(currentSeparator())));
    m_cloud.setSkipLinesCount(uint32_t(m_skipLines->value()));
    // Columns are handed over in complete triples only: with Red and Green but no Blue,
    // setRGBIndexes is not called and the record keeps the colour columns it had.
    if (found[1] >= 0 && found[2] >= 0 && found[3] >= 0)
        m_cloud.setXYZIndexes(found[1], found[2], found[3]);
    if (found[4] >= 0 && found[5] >= 0 && found[6] >= 0)
        m_cloud.setRGBIndexes(found[4], found[5], found[6]);
}
