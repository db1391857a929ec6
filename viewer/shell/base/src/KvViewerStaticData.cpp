// The viewer's program-wide constant lists.
#include <ViewerShellBase/KvViewerStaticData.h>

#include <ViewerShellBase/KvViewerFormats.h>

namespace {
QString patternTextOf(const QString& row) {
    const int open = row.lastIndexOf(QLatin1Char('('));
    const int close = row.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < 0 || open >= close)
        return QString();
    return row.mid(open + 1, close - open - 1);
}

// Computed in this order at first use: the second mask needs the first.
const uint32_t s_maskXyz = 1u | 2u | 4u;
const uint32_t s_maskAll = 8u | s_maskXyz;
} // namespace

const QStringList& openFileFilterRows() {
    static const QStringList s_rows = [] {
        QStringList rows;
        for (const char* row : kvViewerFilterRows())
            rows << QString::fromLatin1(row);
        return rows;
    }();
    return s_rows;
}

const QStringList& colorNameList() {
    static const QStringList s_names = {
        QString(),
        QStringLiteral("ByBlock"),
        QStringLiteral("ByLayer"),
        QStringLiteral("Red"),
        QStringLiteral("Green"),
        QStringLiteral("Blue"),
        QStringLiteral("Gray"),
        QStringLiteral("White"),
        QStringLiteral("Cyan"),
        QStringLiteral("DarkMagenta"),
        QStringLiteral("Yellow"),
        QStringLiteral("Black"),
        QStringLiteral("Select color..."),
    };
    return s_names;
}

const QStringList& hatchNameList() {
    static const QStringList s_names = {
        QStringLiteral("Solid"),           QStringLiteral("Checkerboard"),
        QStringLiteral("Crosshatch"),      QStringLiteral("Diamonds"),
        QStringLiteral("Horizontal bars"), QStringLiteral("Slant left"),
        QStringLiteral("Slant right"),     QStringLiteral("Square dots"),
        QStringLiteral("Vertical bars"),
    };
    return s_names;
}

uint32_t pointCloudColumnMaskXyz() {
    return s_maskXyz;
}

uint32_t pointCloudColumnMaskAll() {
    return s_maskAll;
}

QString supportedPatterns() {
    QString text = QStringLiteral("*.lsf");
    for (const QString& row : openFileFilterRows()) {
        const QString patterns = patternTextOf(row);
        if (!patterns.isEmpty())
            text += QLatin1Char(' ') + patterns;
    }
    return text;
}

QString openFileFilters() {
    QString text = QStringLiteral("Kestrel Orrery Stream Format (*.lsf)");
    for (const QString& row : openFileFilterRows())
        if (!patternTextOf(row).isEmpty())
            text += QStringLiteral(";; ") + row;
    text += QStringLiteral(";; All Supported files(") + supportedPatterns() + QLatin1Char(')');
    return text;
}

bool isSupportedSuffix(const QString& suffix) {
    if (suffix.isEmpty())
        return false;
    // A suffix the import tables route is opened even without a filter row of its own.
    if (const KvViewerFormat* row = kvViewerFormatOf(kvViewerUpperAscii(suffix)))
        if (row->format >= 0)
            return true;
    const QString dotted = QStringLiteral("*.") + suffix;
    const QString plain = QStringLiteral("*") + suffix;
    const QStringList tokens = supportedPatterns().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens)
        if (token.compare(dotted, Qt::CaseInsensitive) == 0 ||
            (!token.startsWith(QStringLiteral("*.")) &&
             token.compare(plain, Qt::CaseInsensitive) == 0))
            return true;
    return false;
}
