// The XYZ preview of the point-cloud form: the separator it proposes, the column roles, OK's
// state, what it hands to the parameter object, the estimate and files it must survive.
#include "ImportFormsFixture.h"

#include <ViewerOptions/ImportParamsSet.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmXyzColumns.h>

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// Small files are written to a temporary directory, the point-cloud form is opened on them, and
// its table, role lists, title and OK button are checked. Row 0 of the table holds the role lists,
// so data starts at row 1 and row counts are one higher than the data lines shown. The fixture's
// open() stores the path in m_params before it builds the form, and pressing OK writes the choices
// back to the same object. The last test skips the form and runs the scan directly on a device
// that never ends.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Columns without a combo box in row 0 are left out, so the list can be shorter than columnCount()
// and a comparison with it also catches a missing role list.
QStringList roles(const KvLmUIPointCloudImportParameters& form) {
    QStringList out;
    for (uint32_t i = 0; i < form.columnCount(); ++i)
        if (auto* list = qobject_cast<QComboBox*>(form.table()->cellWidget(0, int(i))))
            out << list->currentText();
    return out;
}

// Gives null when the cell holds no combo box; the tests dereference the result directly, so they
// must ask for a column that exists.
QComboBox* roleList(const KvLmUIPointCloudImportParameters& form, int column) {
    return qobject_cast<QComboBox*>(form.table()->cellWidget(0, column));
}

bool okEnabled(KvLmUIImportParameters& form) {
    return form.buttonBox()->button(QDialogButtonBox::Ok)->isEnabled();
}

QByteArray lines(const char* line, int n) {
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += QByteArray(line) + '\n';
    return out;
}

// A device of endless bytes without line ends that counts what is read.
class EndlessDevice : public QIODevice {
public:
    // Counts what readData was asked for, which includes bytes QIODevice buffers ahead of its
    // caller; it can therefore exceed what the scan consumed.
    qint64 served = 0;
    bool isSequential() const override { return true; }
    qint64 size() const override { return qint64(1) << 40; }

protected:
    qint64 readData(char* data, qint64 max) override {
        std::fill(data, data + max, '7');
        served += max;
        return max;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

} // namespace

class XyzPreviewTest : public ImportFormsTest {
protected:
    // As fixture members, the directory and the parameters outlive the forms, which are locals of
    // the test bodies.
    QTemporaryDir m_files;
    ImportParamsSet m_params;

    // The path must be set before the form is built, as the form gets only the parameter object.
    // The skip count goes in through the spin box afterwards, so a non-zero skip also tests that
    // the form updates its preview when the value changes. It relies on the first spin box found
    // being the one for skipped lines.
    std::unique_ptr<KvLmUIPointCloudImportParameters> open(const QString& path, int skip = 0) {
        m_params.pointCloud.setFilePath(toKvString(path));
        auto form = std::make_unique<KvLmUIPointCloudImportParameters>(m_params.pointCloud, true,
                                                                       false, nullptr);
        if (skip)
            form->findChild<QSpinBox*>()->setValue(skip);
        return form;
    }
};

TEST_F(XyzPreviewTest, ProposesSeparatorAndRoles) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int skip;
        QChar separator;
        QStringList roles;
        bool ok;
        int rows; ///< table rows below the role row
    };
    // The preview stops at 20 data lines, hence 30 lines give 20 rows. Integers and decimals steer
    // the roles: "17 1.5 2.5 3.5 10 20 255" reads as number, coordinates, colours, while decimals
    // beyond the first three stay Number. A skipped title can reorder the roles, as "//Z Y X"
    // does. An unskipped title takes a row, giving 4 with three data lines. Empty lines take none,
    // but a line of blanks does.
    const Case cases[] = {
        {"whitespace", lines("1.5 2.5 3.5", 30), 0, ' ', {"X", "Y", "Z"}, true, 20},
        {"comma", lines("1.5,2.5,3.5", 5), 0, ',', {"X", "Y", "Z"}, true, 5},
        {"semicolon", lines("1.5;2.5;3.5", 5), 0, ';', {"X", "Y", "Z"}, true, 5},
        {"number and colours",
         lines("17 1.5 2.5 3.5 10 20 255", 4),
         0,
         ' ',
         {"Number", "X", "Y", "Z", "Red", "Green", "Blue"},
         true,
         4},
        {"seven decimals",
         lines("1.5 2.5 3.5 4.5 5.5 6.5 7.5", 3),
         0,
         ' ',
         {"X", "Y", "Z", "Number", "Number", "Number", "Number"},
         true,
         3},
        {"title skipped",
         "X Y Z RED GREEN BLUE\n" + lines("1.5 2.5 3.5 1 2 3", 3),
         1,
         ' ',
         {"X", "Y", "Z", "Red", "Green", "Blue"},
         true,
         3},
        {"title with slashes",
         "//Z Y X\n" + lines("1.5 2.5 3.5", 3),
         1,
         ' ',
         {"Z", "Y", "X"},
         true,
         3},
        {"title as first data line",
         "x y z\n" + lines("1.5 2.5 3.5", 3),
         0,
         ' ',
         {"X", "Y", "Z"},
         true,
         4},
        {"comments and empty lines",
         "// a\n\n1.5 2.5 3.5\n\n// b\n1.5 2.5 3.5\n",
         0,
         ' ',
         {"X", "Y", "Z"},
         true,
         2},
        {"a line of blanks", "1.5 2.5 3.5\n   \n1.5 2.5 3.5\n", 0, ' ', {"X", "Y", "Z"}, true, 3},
        {"semicolons and title",
         "X;Y;Z;RED;GREEN;BLUE\n" + lines("1.5;2.5;3.5;1;2;3", 3),
         1,
         ';',
         {"X", "Y", "Z", "Red", "Green", "Blue"},
         true,
         3},
        // Lines the import passes over are no data lines here either.
        {"comment lines of #",
         "# x, y, z\n  # scanner 7\n" + lines("1.5,2.5,3.5", 3),
         0,
         ',',
         {"X", "Y", "Z"},
         true,
         3},
        {"a byte-order mark",
         "\xEF\xBB\xBF" + lines("1.5;2.5;3.5", 3),
         0,
         ';',
         {"X", "Y", "Z"},
         true,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so it must be unique and valid in a path.
        auto form = open(writeFile(m_files, QString::fromLatin1(c.name), c.bytes), c.skip);
        EXPECT_EQ(form->currentSeparator(), c.separator);
        EXPECT_EQ(roles(*form), c.roles);
        EXPECT_EQ(okEnabled(*form), c.ok);
        // One more than the data lines, for the role row: the first case expects 20 + 1 = 21.
        EXPECT_EQ(form->table()->rowCount(), c.rows + 1);
        EXPECT_TRUE(form->table()->isEnabled());
        EXPECT_TRUE(form->windowTitle().startsWith("XYZ import parameters (approx. number of "
                                                   "points = "))
            << form->windowTitle().toStdString();
    }
}

TEST_F(XyzPreviewTest, TheToolsPickTheSeparatorTheFormPicks) {
    // One detector: lmtool's (the toolkit's, by the platform's number rule) and the form's.
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // No separator is spelled out here: the test holds the two callers to the same answer,
    // including the fallback for files with no numbers or no bytes. A change that alters both
    // alike passes here and has to be caught by ProposesSeparatorAndRoles.
    const Case cases[] = {
        {"blanks", lines("1.5 2.5 3.5", 3)},
        {"tabs", lines("1.5\t2.5\t3.5\t7", 3)},
        {"commas", lines("1.5,2.5,3.5", 3)},
        {"commas and blanks", lines("1.5, 2.5, 3.5", 3)},
        {"semicolons", lines("1;2;3;200;100;50", 3)},
        {"a title first", "x,y,z\n" + lines("1,2,3", 3)},
        {"comments and a byte-order mark", "\xEF\xBB\xBF# scan\n" + lines("1;2;3", 3)},
        {"two columns of each", lines("1,2;3 4", 3)},
        {"no numbers", lines("a b c", 3)},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(m_files, QString::fromLatin1(c.name), c.bytes);
        auto form = open(path);
        EXPECT_EQ(form->currentSeparator(),
                  QChar(QLatin1Char(KvLmXyzColumns::detectSeparator(toKvString(path)))));
    }
}

TEST_F(XyzPreviewTest, FirstTitleLineIsShownRedButColumnsStayNumeric) {
    auto form = open(writeFile(m_files, "t.xyz", "x y z\n" + lines("1.5 2.5 3.5", 3)));
    // Row 1 is the title, the first data line, since nothing was skipped. The columns still get
    // state 3, not the 2 that a real text column gets in XCompletesYAndZAndUnassignedDisablesOk,
    // so one title line does not outweigh the numeric lines below it.
    EXPECT_EQ(form->table()->item(1, 0)->background().color(), QColor(255, 160, 160));
    EXPECT_EQ(form->columnStates(), (QVector<int32_t>{3, 3, 3}));
}

TEST_F(XyzPreviewTest, DecimalCommaUnderEachSeparator) {
    auto form = open(writeFile(m_files, "dc.xyz", lines("1,5 2,5 3,5", 3)));
    auto* comma = checkBox(form.get(), "Use comma as decimal character");
    comma->click();
    auto* ws = byText<QRadioButton>(form.get(), "Whitespace( )");
    ws->click();
    EXPECT_EQ(roles(*form), (QStringList{"X", "Y", "Z"}));
    // The cell shows the text as it stands in the file; the decimal comma is not rewritten to a
    // point.
    EXPECT_EQ(form->table()->item(1, 0)->text(), QStringLiteral("1,5"));
    byText<QRadioButton>(form.get(), "Comma(,)")->click();
    // Cut at commas, "1,5 2,5 3,5" becomes "1", "5 2", "5 3" and "5", so the first cell holds just
    // "1".
    EXPECT_EQ(form->table()->item(1, 0)->text(), QStringLiteral("1")) << "two fields under comma";
}

TEST_F(XyzPreviewTest, EstimateUsesTheAverageLine) {
    // 24 characters plus the line end per line, 2,000,000 bytes in all.
    QByteArray line = "1.0000000 2.0000000 3.00";
    ASSERT_EQ(line.size(), 24);
    QByteArray bytes;
    // Each pass adds 25 bytes, and 80000 passes fill the 2,000,000 exactly, so the padding below
    // is zero bytes long. If the line end were left out of the average, the estimate would be
    // 2,000,000 / 24, about 83333, and the title would differ.
    while (bytes.size() + 25 <= 2000000)
        bytes += line + '\n';
    bytes += QByteArray(2000000 - bytes.size(), ' ');
    auto form = open(writeFile(m_files, "big.xyz", bytes));
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("XYZ import parameters (approx. number of points = 80000)"));
}

TEST_F(XyzPreviewTest, XCompletesYAndZAndUnassignedDisablesOk) {
    auto form = open(writeFile(m_files, "a.xyz", lines("a 1.5 2.5 3.5", 3)));
    EXPECT_EQ(form->columnStates().value(0), 2) << "a text column is left unassigned";
    // All three numeric columns are cleared first, so the Y and Z expected below can only come
    // from choosing X in column 1.
    roleList(*form, 1)->setCurrentIndex(0);
    roleList(*form, 2)->setCurrentIndex(0);
    roleList(*form, 3)->setCurrentIndex(0);
    roleList(*form, 1)->setCurrentIndex(1);
    EXPECT_EQ(roles(*form), (QStringList{"Number", "X", "Y", "Z"}));
    EXPECT_TRUE(okEnabled(*form));
    // Moving column 0 to index 1 turns OK off and moving it back turns it on, so the button has to
    // be worked out again after a role changes, not just when the form opens.
    roleList(*form, 0)->setCurrentIndex(1);
    EXPECT_FALSE(okEnabled(*form));
    roleList(*form, 0)->setCurrentIndex(0);
    EXPECT_TRUE(okEnabled(*form));
}

TEST_F(XyzPreviewTest, OkHandsTheChoicesOver) {
    auto form = open(
        writeFile(m_files, "s.xyz", "X;Y;Z;RED;GREEN;BLUE\n" + lines("1.5;2.5;3.5;1;2;3", 3)), 1);
    // The parameters are read only after this, because OK is what hands the choices over. Indexes
    // count from 0: X, Y, Z are columns 0 to 2 and the colours 3 to 5.
    pressOk(*form);
    EXPECT_EQ(toQString(m_params.pointCloud.getSeparator()), QStringLiteral(";"));
    EXPECT_EQ(m_params.pointCloud.getSkipLinesCount(), 1u);
    EXPECT_EQ(m_params.pointCloud.getXYZIndexes(), (KvArray<int32_t>{0, 1, 2}));
    EXPECT_EQ(m_params.pointCloud.getRGBIndexes(), (KvArray<int32_t>{3, 4, 5}));
}

TEST_F(XyzPreviewTest, BadFilesLeaveAnEmptyDisabledTable) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray wide;
    for (int i = 0; i < 10000; ++i)
        wide += "1.5 ";
    // The NUL case is built with a length, since a plain string literal would end at its first
    // NUL. With one line skipped below, "only a header" has no data left.
    const Case cases[] = {
        {"empty", ""},
        {"nul bytes", QByteArray(5000, '\0')},
        {"binary", QByteArray::fromHex("ff00fe01fdfcfbfa0a0b0c0d0e0f")},
        {"invalid utf8", "\xc3\x28 \xa0\xa1 \xe2\x28\xa1\n"},
        {"only a header", "X Y Z\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open(writeFile(m_files, QString::fromLatin1(c.name), c.bytes), 1);
        // The check fails only if all four hold at once: an enabled table, three columns or more,
        // OK enabled and an X role. A file may thus be turned down at whichever point it fails.
        EXPECT_FALSE(form->table()->isEnabled() && form->columnCount() >= 3 && okEnabled(*form) &&
                     roles(*form).contains("X"));
    }
    // 10000 fields per line must not become 10000 columns; the table stops at 7.
    auto form = open(writeFile(m_files, "wide", wide + "\n" + wide + "\n"));
    EXPECT_LE(form->table()->columnCount(), 7);
    // This file is never written. The table must then lack even the role row, hence 0 rows and not
    // 1.
    auto gone = open(m_files.filePath("vanished.xyz"));
    EXPECT_FALSE(gone->table()->isEnabled());
    EXPECT_EQ(gone->table()->rowCount(), 0);
}

TEST_F(XyzPreviewTest, ScanOfAnEndlessLineStopsAtItsBound) {
    EndlessDevice device;
    device.open(QIODevice::ReadOnly);
    const KvXyzPreviewScan scan = KvXyzPreviewScan::scan(device, ' ', false, 0);
    // The scan may take 64 MiB, and the extra 64 KiB leaves room for read-ahead: 67,174,400 bytes
    // at most.
    EXPECT_LE(device.served, 64ll * 1024 * 1024 + 64 * 1024);
    ASSERT_EQ(scan.rows.size(), 1);
    // The unfinished line still makes one row, but its stored text is cut to 64 Ki characters,
    // while the character count goes on over everything read. Counting just the stored part would
    // make the average line too short and the estimated number of points too high.
    EXPECT_LE(scan.rows[0].join("").size(), 64 * 1024);
    EXPECT_EQ(scan.dataLines, 1);
    EXPECT_GE(scan.characters, 64ll * 1024 * 1024) << "the whole read counts in the average";
}
