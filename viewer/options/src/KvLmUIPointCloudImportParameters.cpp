// The RCS and point-cloud import options forms and the XYZ preview.
#include <ViewerOptions/KvLmUIImportForms.h>

#include "KvLmUIFormTable.h"

#include <ViewerOptions/KvLmUISettingsRecords.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmImportParams.h>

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
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {
constexpr int kShownLines = 20;
constexpr int kScannedLines = 200;
constexpr int kColumns = 7;
constexpr int kMinColumnWidth = 100;
constexpr qint64 kLineKeep = 64 * 1024;
constexpr qint64 kScanLimit = 64ll * 1024 * 1024;

using Table = KvLmUIFormTable;

// Reads lines of a device in 1 MiB blocks, keeping at most kLineKeep bytes of each and
// reading kScanLimit in all.
class BoundedLines {
public:
    explicit BoundedLines(QIODevice& device)
        : m_device(device)
        , m_block(1 << 20, Qt::Uninitialized) {}
    // False at the end or past the limit. `length` counts the whole line without its end.
    bool next(QByteArray& kept, qint64& length) {
        kept.clear();
        length = 0;
        bool any = false;
        while (true) {
            if (m_pos == m_size && !refill())
                break;
            any = true;
            const char* start = m_block.constData() + m_pos;
            const char* end =
                static_cast<const char*>(std::memchr(start, '\n', size_t(m_size - m_pos)));
            const qint64 body = end ? end - start : m_size - m_pos;
            length += body;
            if (kept.size() < kLineKeep)
                kept.append(start, int(std::min<qint64>(body, kLineKeep - kept.size())));
            m_pos += body + (end ? 1 : 0);
            if (end)
                break;
        }
        if (kept.endsWith('\r'))
            kept.chop(1), --length;
        return any;
    }

private:
    bool refill() {
        if (m_read >= kScanLimit)
            return false;
        const qint64 n =
            m_device.read(m_block.data(), std::min<qint64>(m_block.size(), kScanLimit - m_read));
        if (n <= 0)
            return false;
        m_read += n;
        m_pos = 0;
        m_size = n;
        return true;
    }

    QIODevice& m_device;
    QByteArray m_block;
    qint64 m_pos = 0;
    qint64 m_size = 0;
    qint64 m_read = 0;
};
} // namespace

QStringList KvXyzPreviewScan::split(const QString& line, QChar separator) {
    return line.simplified().split(separator, Qt::SkipEmptyParts);
}

int64_t KvXyzPreviewScan::estimate() const {
    if (dataLines <= 0)
        return -1;
    const int64_t average = characters / dataLines;
    return average > 0 ? fileSize / average : -1;
}

KvXyzPreviewScan KvXyzPreviewScan::scan(QIODevice& device, QChar separator, bool decimalComma,
                                        int skipLines) {
    KvXyzPreviewScan s;
    s.opened = device.isOpen() && device.isReadable();
    if (!s.opened)
        return s;
    s.fileSize = device.size();
    BoundedLines lines(device);
    QByteArray raw;
    qint64 length = 0;
    bool headerTaken = false;
    for (int skipped = 0; skipped < skipLines && lines.next(raw, length);) {
        if (raw.isEmpty() && length == 0)
            continue;
        if (!headerTaken) {
            s.header = QString::fromUtf8(raw);
            headerTaken = true;
        }
        ++skipped;
    }
    const QLocale locale(decimalComma ? QLocale::French : QLocale::English);
    const QChar decimal = decimalComma ? QLatin1Char(',') : QLatin1Char('.');
    while (s.dataLines < kScannedLines && lines.next(raw, length)) {
        if ((raw.isEmpty() && length == 0) || raw.startsWith("//"))
            continue;
        const int64_t d = s.dataLines++;
        if (d < kShownLines) {
            const QStringList all = split(QString::fromUtf8(raw), separator);
            const int n = std::min<int>(all.size(), kColumns);
            const bool wider = n > s.width;
            if (wider) {
                s.marks.resize(n);
                for (int j = s.width; j < n; ++j)
                    s.marks[j] = kNumeric | kInteger | kByte;
                s.width = n;
            }
            QStringList fields = all.mid(0, n);
            QVector<bool> bad(n, false);
            for (int j = 0; j < n; ++j) {
                bool ok = false;
                const double v = locale.toDouble(fields[j], &ok);
                if (!ok) {
                    s.marks[j] = 0;
                    bad[j] = true;
                    continue;
                }
                if (wider || (d == 1 && !(s.marks[j] & kNumeric)))
                    s.marks[j] = kNumeric | kInteger | kByte;
                if (fields[j].contains(decimal))
                    s.marks[j] &= uint8_t(~kInteger);
                if (!(s.marks[j] & kInteger) || v < 0 || v > 255)
                    s.marks[j] &= uint8_t(~kByte);
            }
            s.rows.push_back(fields);
            s.bad.push_back(bad);
        }
        s.characters += length + 1;
    }
    QString h = s.header.trimmed();
    int slashes = 0;
    while (slashes < h.size() && h[slashes] == QLatin1Char('/'))
        ++slashes;
    s.header = h.mid(slashes);
    return s;
}

void KvXyzColumn::assignRoles(const KvXyzPreviewScan& scan, QChar separator, QString& header,
                              QVector<int32_t>& states, QVector<int32_t>& roles) {
    const int columns = std::min<int>(scan.width, roles.size());
    bool given[7] = {};
    const QStringList fields = KvXyzPreviewScan::split(header, separator);
    if (fields.size() < columns) {
        header.clear();
        for (int i = 0; i < columns; ++i) {
            const uint8_t marks = scan.marks.value(i);
            if (states[i] != Numeric || columns < 2) {
                states[i] = Unassigned;
                continue;
            }
            roles[i] = kNone;
            int role = kNumber;
            if (!(given[kX] && given[kY] && given[kZ])) {
                const bool leadingNumber = columns > 3 && i == 0 &&
                                           (scan.marks.value(0) & KvXyzPreviewScan::kInteger) &&
                                           !(scan.marks.value(1) & KvXyzPreviewScan::kInteger);
                role = leadingNumber ? kNumber : (!given[kX] ? kX : !given[kY] ? kY : kZ);
            } else {
                const int c = int(given[kRed]) + int(given[kGreen]) + int(given[kBlue]);
                if ((marks & KvXyzPreviewScan::kByte) && c < 3 && i + 2 - c < columns) {
                    const bool nextBytes = (scan.marks.value(i + 1) & KvXyzPreviewScan::kByte) &&
                                           (scan.marks.value(i + 2) & KvXyzPreviewScan::kByte);
                    if (c == 0 && !nextBytes)
                        role = kNumber;
                    else
                        role = !given[kRed] ? kRed : !given[kGreen] ? kGreen : kBlue;
                }
            }
            roles[i] = role;
            if (role != kNumber)
                given[role] = true;
            states[i] = Assigned;
        }
        return;
    }
    for (int i = 0; i < columns; ++i) {
        if (states[i] != Numeric && states[i] != Unassigned)
            continue;
        const QString f = fields[i].toUpper();
        int role = kNone;
        const auto may = [&](int r) { return !given[r]; };
        if (f.startsWith(QLatin1Char('X')) && may(kX))
            role = kX;
        else if (f.startsWith(QLatin1Char('Y')) && may(kY))
            role = kY;
        else if (f.startsWith(QLatin1Char('Z')) && may(kZ))
            role = kZ;
        else if ((f == QLatin1String("R") || f.contains(QLatin1String("RED"))) && may(kRed))
            role = kRed;
        else if ((f == QLatin1String("G") || f.contains(QLatin1String("GREEN"))) && may(kGreen))
            role = kGreen;
        else if ((f == QLatin1String("B") || f.contains(QLatin1String("BLUE"))) && may(kBlue))
            role = kBlue;
        else if (f.contains(QLatin1String("NUMBER")))
            role = kNumber;
        if (role == kNone)
            continue;
        roles[i] = role;
        if (role != kNumber)
            given[role] = true;
        states[i] = Assigned;
    }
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
    static inline const Colour colour = defaultColour();
};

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

QString KvLmUIRcsImportParameters::shortName() const {
    return m_pointCloud ? QStringLiteral("upc") : QStringLiteral("rcs");
}

QString KvLmUIRcsImportParameters::generalName() const {
    return m_pointCloud ? QStringLiteral("upc") : QStringLiteral("Rcs");
}

void KvLmUIRcsImportParameters::buildRows() {
    m_pointSize = new QComboBox(this);
    m_pointSize->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    Table::makeBoxes(
        *this, Rows::flags,
        {&KvLmUIRcsImportParameters::m_asRcs, &KvLmUIRcsImportParameters::m_spatialTree});
    m_selectabilityLabel = new QLabel(QStringLiteral("Selectability:"), this);
    m_selectability = new QComboBox(this);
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

void KvLmUIRcsImportParameters::onImportAsRcsPointCloudChanged(int state) {
    const bool on = state != Qt::Checked;
    m_spatialTree->setEnabled(on);
    m_selectability->setEnabled(on);
    m_selectabilityLabel->setEnabled(on);
}

QVector<KvLmUIFormOption> KvLmUIRcsImportParameters::options() const {
    QVector<KvLmUIFormOption> out = Table::options(Rows::flags, Rows::colour);
    out.prepend({QStringLiteral("Point size:"), -1, QStringLiteral("pointsize")});
    return out;
}

bool KvLmUIRcsImportParameters::spatialTreeGiven(bool shown) const {
    // An RCS point cloud gets no spatial tree; the bit keeps the box's state.
    return shown && !m_asRcs->isChecked();
}

void KvLmUIRcsImportParameters::updateParams() {
    const QString group = groupOf(shortName());
    KvLmRcsImportParams fresh;
    if (m_pointCloud)
        fresh.setImportAsRcsPointCloud(false);
    m_flag = Table::readFlag(group + "flag", Table::defaultFlag(Rows::flags, fresh, false), 0xFF);
    const qlonglong stored =
        openViewerSettings()->value(group + "pointsize", int(fresh.getPointSize())).toLongLong();
    const uint8_t size = uint8_t(std::clamp<qlonglong>(stored, 1, 3));
    if (m_params.getPointSize() != size)
        m_params.setPointSize(size);
    m_pointSize->setCurrentIndex(size - 1);
    Table::loadFlags(*this, m_params, Rows::flags, m_flag, group);
    GeneralParams general;
    initGeneralParams(general);
    readGeneralSettings(general, generalName(), false);
    const int index = m_selectability->findText(general.selectability);
    if (index >= 0)
        m_selectability->setCurrentIndex(index);
    Table::load(*this, m_params, Rows::colour, fresh, group);
}

void KvLmUIRcsImportParameters::applyParams() {
    const QString group = groupOf(shortName());
    const auto settings = openViewerSettings();
    if (Table::storeFlags(*this, m_params, Rows::flags, m_flag, false))
        Table::writeFlag<Rows::D, Rows::P>(*this, Rows::flags, m_flag, *settings, group);
    GeneralParams general;
    initGeneralParams(general);
    readGeneralSettings(general, generalName(), false);
    if (m_selectability->currentText() != general.selectability) {
        // While the cloud comes in as an RCS point cloud the stored choice stays.
        if (!m_asRcs->isChecked())
            general.selectability = m_selectability->currentText();
        writeGeneralSettings(general, generalName());
    }
    Table::store(*this, m_params, Rows::colour, *settings, group);
    if (m_pointSize->currentIndex() >= 0 &&
        uint8_t(m_pointSize->currentIndex() + 1) != m_params.getPointSize()) {
        m_params.setPointSize(uint8_t(m_pointSize->currentIndex() + 1));
        settings->setValue(group + "pointsize", int(m_params.getPointSize()));
    }
    applyTransform(m_params);
}

void KvLmUIRcsImportParameters::resetImportParams() {
    removeImportSettings(shortName());
}

// ---- point-cloud form ----

KvLmUIPointCloudImportParameters::KvLmUIPointCloudImportParameters(
    KvLmPointCloudImportParams& params, bool preview, bool hide, QWidget* parent)
    : KvLmUIRcsImportParameters(params, true, hide, parent)
    , m_cloud(params) {
    m_object = &params;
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
        for (QAbstractButton* b : choices)
            connect(b, &QAbstractButton::clicked, this,
                    &KvLmUIPointCloudImportParameters::separatorChanged);
        connect(m_skipLines, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &KvLmUIPointCloudImportParameters::skipLinesChanged);
        findBestSeparator();
        setMinimumSize(450, 500);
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
    m_table->setEnabled(false);
    m_whitespace = new QRadioButton(QStringLiteral("Whitespace( )"), this);
    m_comma = new QRadioButton(QStringLiteral("Comma(,)"), this);
    m_semicolon = new QRadioButton(QStringLiteral("Semicolon(;)"), this);
    m_whitespace->setChecked(true);
    m_skipLines = new QSpinBox(this);
    m_skipLines->setMinimum(0);
    m_decimalComma = new QCheckBox(QStringLiteral("Use comma as decimal character"), this);
}

QChar KvLmUIPointCloudImportParameters::currentSeparator() const {
    if (m_comma && m_comma->isChecked())
        return QLatin1Char(',');
    if (m_semicolon && m_semicolon->isChecked())
        return QLatin1Char(';');
    return QLatin1Char(' ');
}

void KvLmUIPointCloudImportParameters::clearTable() {
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setColumnCount(0);
    m_states.clear();
}

QComboBox* KvLmUIPointCloudImportParameters::roleList(int column) const {
    return m_table ? qobject_cast<QComboBox*>(m_table->cellWidget(0, column)) : nullptr;
}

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
            for (int j = n; j < m_table->columnCount(); ++j)
                delete m_table->takeItem(d + 1, j);
        }
        for (int j = 0; j < n; ++j) {
            auto* item = new QTableWidgetItem(fields[j]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (scan.bad[d][j])
                item->setBackground(QColor(255, 160, 160));
            m_table->setItem(d + 1, j, item);
        }
    }
    m_header = scan.header;
    if (scan.dataLines > 0 && scan.width >= 1) {
        m_approx = QStringLiteral(" (approx. number of points = %1)").arg(scan.estimate());
        buildRoleRow(scan.width, scan.dataLines, scan);
        QVector<int32_t> roles(scan.width, KvXyzColumn::kNumber);
        for (int i = 0; i < scan.width; ++i)
            if (QComboBox* list = roleList(i))
                roles[i] = list->currentIndex();
        KvXyzColumn::assignRoles(scan, separator, m_header, m_states, roles);
        for (int i = 0; i < scan.width; ++i)
            if (QComboBox* list = roleList(i)) {
                const QSignalBlocker block(list);
                list->setCurrentIndex(roles[i]);
            }
        m_columnCount = uint32_t(scan.width);
        validate();
        m_table->setEnabled(true);
    } else {
        clearTable();
    }
}

void KvLmUIPointCloudImportParameters::buildRoleRow(int columns, int64_t lines,
                                                    const KvXyzPreviewScan& scan) {
    while (m_table->columnCount() > columns)
        m_table->removeColumn(m_table->columnCount() - 1);
    if (m_states.size() > columns)
        m_states.resize(columns);
    const int keep = int(std::min<int64_t>(lines, kShownLines));
    while (m_table->rowCount() > keep + 1)
        m_table->removeRow(m_table->rowCount() - 1);
    const int width = std::max(m_table->width() * 9 / (10 * columns), kMinColumnWidth);
    for (int i = 0; i < columns; ++i) {
        if (!roleList(i)) {
            auto* list = new QComboBox();
            list->addItems({QStringLiteral("Number"), QStringLiteral("X"), QStringLiteral("Y"),
                            QStringLiteral("Z"), QStringLiteral("Red"), QStringLiteral("Green"),
                            QStringLiteral("Blue")});
            list->setMaxVisibleItems(kColumns);
            list->setCurrentIndex(0);
            connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &KvLmUIPointCloudImportParameters::columnTypeChanged);
            m_table->setCellWidget(0, i, list);
        }
        if (m_states.size() <= i)
            m_states.push_back(KvXyzColumn::NotNumeric);
        m_table->setColumnWidth(i, width);
        m_states[i] = (scan.marks.value(i) & KvXyzPreviewScan::kNumeric) ? KvXyzColumn::Numeric
                                                                         : KvXyzColumn::NotNumeric;
    }
}

void KvLmUIPointCloudImportParameters::validate() {
    bool ok = true;
    for (uint32_t i = 0; i < m_columnCount && int(i) < m_states.size(); ++i) {
        const QComboBox* list = roleList(int(i));
        if (m_states[int(i)] != KvXyzColumn::Assigned && !(list && list->currentIndex() == 0))
            ok = false;
    }
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

int KvLmUIPointCloudImportParameters::assignedCount() const {
    return int(std::count(m_states.begin(), m_states.end(), int32_t(KvXyzColumn::Assigned)));
}

void KvLmUIPointCloudImportParameters::columnTypeChanged(int index) {
    auto* list = qobject_cast<QComboBox*>(sender());
    if (m_columnCount == 0 || !list)
        return;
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
            const QSignalBlocker blockA(a);
            const QSignalBlocker blockB(b);
            a->setCurrentIndex(index + 1);
            b->setCurrentIndex(index + 2);
        }
    }
    validate();
}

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
    QRadioButton* const buttons[] = {m_whitespace, m_comma, m_semicolon};
    QRadioButton* best = nullptr;
    int most = 0;
    for (QRadioButton* b : buttons) {
        b->click();
        const int n = assignedCount();
        if (n >= 3)
            return;
        if (n > most) {
            most = n;
            best = b;
        }
    }
    (best ? best : m_whitespace)->click();
}

void KvLmUIPointCloudImportParameters::applyParams() {
    KvLmUIRcsImportParameters::applyParams();
    if (!m_table)
        return;
    int found[7] = {-1, -1, -1, -1, -1, -1, -1};
    for (uint32_t i = 0; i < m_columnCount; ++i)
        if (const QComboBox* list = roleList(int(i)))
            if (list->currentIndex() > 0)
                found[list->currentIndex()] = int(i);
    m_cloud.setSeparator(toKvString(QString(currentSeparator())));
    m_cloud.setSkipLinesCount(uint32_t(m_skipLines->value()));
    if (found[1] >= 0 && found[2] >= 0 && found[3] >= 0)
        m_cloud.setXYZIndexes(found[1], found[2], found[3]);
    if (found[4] >= 0 && found[5] >= 0 && found[6] >= 0)
        m_cloud.setRGBIndexes(found[4], found[5], found[6]);
}
