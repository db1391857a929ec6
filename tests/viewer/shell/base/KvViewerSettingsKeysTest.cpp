// Every read and write of the viewer's settings names a row of the table: no source file of the
// viewer but the table's own opens the store by itself, uses its path functions or spells a
// stored key.
#include <ViewerShellBase/KvViewerSettings.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace {

const QString kRoot = QStringLiteral(KESTREL_SOURCE_ROOT);
// The table and the store's declaration.
const QStringList kTable = {
    QStringLiteral("viewer/shell/base/src/KvViewerSettings.cpp"),
    QStringLiteral("viewer/shell/base/include/ViewerShellBase/KvViewerSettings.h")};

/// A source text split into its code (string and character literals and comments blanked)
/// and its string literals.
struct Scanned {
    QString code;
    QStringList literals;
};

Scanned scan(const QString& text) {
    Scanned out;
    out.code.reserve(text.size());
    QString literal;
    enum { kCode, kLine, kBlock, kString, kChar } state = kCode;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        switch (state) {
        case kCode:
            if (c == '/' && next == '/') {
                state = kLine;
                ++i;
            } else if (c == '/' && next == '*') {
                state = kBlock;
                ++i;
            } else if (c == '"') {
                state = kString;
                literal.clear();
            } else if (c == '\'') {
                state = kChar;
            } else {
                out.code += c;
                continue;
            }
            out.code += ' ';
            break;
        case kLine:
            if (c == '\n') {
                state = kCode;
                out.code += c;
            }
            break;
        case kBlock:
            if (c == '*' && next == '/') {
                state = kCode;
                ++i;
            }
            break;
        case kString:
            if (c == '\\' && i + 1 < text.size()) {
                literal += c;
                literal += next;
                ++i;
            } else if (c == '"') {
                state = kCode;
                out.literals << literal;
            } else {
                literal += c;
            }
            break;
        case kChar:
            if (c == '\\')
                ++i;
            else if (c == '\'')
                state = kCode;
            break;
        }
    }
    return out;
}

/// What a literal spells of the store: a row's path, its group, a path below the store's
/// groups, or a key of the table's own names (those no other text of the viewer has).
QString spelledKey(const QString& literal, const QSet<QString>& paths, const QSet<QString>& groups,
                   const QSet<QString>& keys) {
    QString text = literal;
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (paths.contains(text) || groups.contains(text) || keys.contains(text) ||
        text.startsWith(QLatin1String("settings/")))
        return text;
    return QString();
}

/// The faults of one source file, "file: what".
QStringList faultsOf(const QString& file, const QString& text, const QSet<QString>& paths,
                     const QSet<QString>& groups, const QSet<QString>& keys) {
    QStringList faults;
    const Scanned s = scan(text);
    for (const char* word :
         {"QSettings", "valueAtPath", "setValueAtPath", "containsPath", "removePath"})
        if (s.code.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))))
            faults << file + QStringLiteral(": uses ") + QLatin1String(word);
    for (const QString& literal : s.literals) {
        const QString key = spelledKey(literal, paths, groups, keys);
        if (!key.isEmpty())
            faults << file + QStringLiteral(": spells the key \"") + key + QLatin1Char('"');
    }
    return faults;
}

struct TableNames {
    QSet<QString> paths, groups, keys;
};

TableNames tableNames() {
    TableNames n;
    for (const KvSettingKey& row : kvViewerSettingKeys()) {
        n.paths << kvSettingPath(row.id);
        if (*row.group)
            n.groups << QLatin1String(row.group);
        QString key = QLatin1String(row.key);
        if (key.endsWith(QLatin1String("/*")))
            key.chop(2);
        n.keys << key;
    }
    // Keys that are also the names of other things of the viewer (the browsers' item kinds, a
    // command word): a literal of these alone is not taken for a key.
    for (const char* word : {"background", "device", "rotationSettings"})
        n.keys.remove(QLatin1String(word));
    return n;
}

TEST(SettingsKeysTest, NoSourceOfTheViewerSpellsAKeyOutsideTheTable) {
    const TableNames n = tableNames();
    QStringList faults;
    int files = 0;
    for (const char* dir : {"viewer", "tools"}) {
        QDirIterator it(kRoot + QLatin1Char('/') + QLatin1String(dir),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(kRoot).relativeFilePath(path);
            if (kTable.contains(relative))
                continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
            ++files;
            faults << faultsOf(relative, QString::fromUtf8(f.readAll()), n.paths, n.groups, n.keys);
        }
    }
    EXPECT_GT(files, 100) << "the viewer's sources were not found under " << kRoot.toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(SettingsKeysTest, TheScanFindsEachFormOfAKeyOutsideTheTable) {
    const TableNames n = tableNames();
    struct Case {
        const char* text;
        bool fault;
    };
    const Case cases[] = {
        {"s->value(QStringLiteral(\"settings/general/flag\"), 1118);", true},
        {"const QString kGroup = \"settings/import_params/dwg/\";", true},
        {"group + \"bg_color\"", true},
        {"s->setValue(\"default_save_dir\", dir);", true},
        {"QSettings s(\"Kestrel Group\", \"Kestrel Viewer\");", true},
        {"store->valueAtPath(path);", true},
        {"s->value(KvSetting::kGeneralFlag);", false},
        {"// the key \"settings/general/flag\" in a comment", false},
        {"/* \"bg_color\" */ x = 'a';", false},
        {"box->setText(\"Background color:\");", false},
        {"action->setObjectName(\"device\");", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            !faultsOf(QStringLiteral("x.cpp"), QLatin1String(c.text), n.paths, n.groups, n.keys)
                 .isEmpty(),
            c.fault);
    }
}

TEST(SettingsKeysTest, EachRowNamesTheKeyItIsStoredUnder) {
    // The paths as the files of earlier versions hold them, written out here.
    struct Case {
        KvSetting row;
        const char* format;
        const char* path;
    };
    const Case cases[] = {
        {KvSetting::kDefaultSaveDir, "", "default_save_dir"},
        {KvSetting::kExportPath, "", "settings/export_path"},
        {KvSetting::kPerformanceflag, "", "settings/performanceflag"},
        {KvSetting::kPerformanceflag, "Dwg", "settings/performanceflag/Dwg"},
        {KvSetting::kFilesRecent, "", "settings/files/recent"},
        {KvSetting::kAppearanceHighlightColor, "", "settings/appearance/highlight/color"},
        {KvSetting::kAppearanceSsaopower2, "", "settings/appearance/ssaopower_2"},
        {KvSetting::kCommonLastpage, "", "settings/common_params/lastpage"},
        {KvSetting::kDonshowdlgsCuttingPlaneFill, "", "settings/donshowdlgs/CuttingPlaneFill"},
        {KvSetting::kExportPdfZoomToExtents, "", "settings/export_params/pdf/zoom_to_extents"},
        {KvSetting::kGeneralFlagDevice, "IFC", "settings/general/flag_device/IFC"},
        {KvSetting::kGeneralSelectability, "", "settings/general/selectability"},
        {KvSetting::kImportNwDefaultNwColor, "", "settings/import_params/nw/default_nw_color"},
        {KvSetting::kImportUpcPointsize, "", "settings/import_params/upc/pointsize"},
        {KvSetting::kRotationRotationSettings, "", "settings/rotation/rotationSettings"},
        {KvSetting::kSnapOptSnapColor, "", "settings/snap_opt/snap_color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(kvSettingPath(c.row, QLatin1String(c.format)), QLatin1String(c.path));
        EXPECT_EQ(kvViewerSettingOf(QLatin1String(c.path)), &kvSettingRow(c.row));
    }
    // Each row is found again by its own path, and no two rows share one.
    QSet<QString> seen;
    for (const KvSettingKey& row : kvViewerSettingKeys()) {
        const QString path = kvSettingPath(row.id);
        EXPECT_EQ(kvViewerSettingOf(path), &row) << path.toStdString();
        EXPECT_FALSE(seen.contains(path)) << path.toStdString();
        seen << path;
    }
    EXPECT_EQ(seen.size(), int(KvSetting::kCount));
}

} // namespace
