// The viewer's format tables: consistent in themselves and with the toolkit's import table.
#include <ViewerShellBase/KvViewerFormats.h>
#include <ViewerShellBase/KvViewerStaticData.h>

#include <LM_Orrery/KvLmFactory.h>

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace {
QString upper(const char16_t* lower) {
    return kvViewerUpperAscii(QString::fromUtf16(lower));
}

QStringList patternTokens(const QString& row) {
    const int open = row.lastIndexOf(QLatin1Char('('));
    const int close = row.lastIndexOf(QLatin1Char(')'));
    return row.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

TEST(ViewerFormats, ToolkitAndViewerAgreeOnEverySuffix) {
    // Every toolkit suffix opens in the viewer through the same family.
    for (const KvLmImportFormatRow& t : KvLmFactoryId::importFormats()) {
        const QString suffix = upper(t.suffix);
        SCOPED_TRACE(suffix.toStdString());
        const KvViewerFormat* v = kvViewerFormatOf(suffix);
        ASSERT_NE(v, nullptr) << "the viewer does not know a suffix the toolkit imports";
        EXPECT_EQ(v->format, t.family);
        EXPECT_EQ(v->loadKind == KvViewerLoadKind::kStream, t.family == KvLmImportFormat::kStream);
    }
    // Every suffix the viewer imports reaches the toolkit with its family; revision storages go
    // their own way and the rows the viewer does not open have no family.
    for (const KvViewerFormat& v : kvViewerFormats()) {
        SCOPED_TRACE(v.suffix);
        const KvLmImportFormatRow* t =
            KvLmFactoryId::importFormatOf(KvString(v.suffix, CP_UTF8_45));
        if (v.format < 0 || v.loadKind == KvViewerLoadKind::kRevisionStorage) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr) << "the toolkit does not know a suffix the viewer imports";
        EXPECT_EQ(t->family, v.format);
    }
}

TEST(ViewerFormats, RowsFamiliesAndFilterRowsAreConsistent) {
    QSet<QString> suffixes;
    for (const KvViewerFormat& v : kvViewerFormats()) {
        SCOPED_TRACE(v.suffix);
        const QString s = QString::fromLatin1(v.suffix);
        EXPECT_EQ(s, kvViewerUpperAscii(s));
        EXPECT_FALSE(suffixes.contains(s)) << "one row per suffix";
        suffixes.insert(s);
        EXPECT_EQ(kvViewerFormatOf(s), &v);
        if (v.format >= 0)
            EXPECT_NE(kvViewerFamilyOf(v.format), nullptr);
        // The suffix stands in the pattern text of its filter row, and only there.
        for (int i = 0; i < int(kvViewerFilterRows().size()); ++i) {
            const QStringList tokens = patternTokens(openFileFilterRows().at(i));
            const bool listed = tokens.contains(QStringLiteral("*.") + s, Qt::CaseInsensitive) ||
                                tokens.contains(QStringLiteral("*") + s, Qt::CaseInsensitive);
            EXPECT_EQ(listed, i == v.filterRow) << "filter row " << i;
        }
        // Supported: listed in a filter row, or routed to an import family (DRW, FBX).
        EXPECT_EQ(isSupportedSuffix(s.toLower()),
                  v.filterRow >= 0 || v.format >= 0 || s == QLatin1String("LSF"));
    }
    // Every pattern of every filter row belongs to a suffix row.
    for (const QString& row : openFileFilterRows()) {
        for (const QString& token : patternTokens(row)) {
            const QString s = kvViewerUpperAscii(token.mid(token.startsWith("*.") ? 2 : 1));
            EXPECT_TRUE(suffixes.contains(s)) << token.toStdString();
        }
    }
    QSet<int32_t> formats;
    for (const KvViewerFamily& f : kvViewerFamilies()) {
        EXPECT_FALSE(formats.contains(f.format)) << "one row per family";
        formats.insert(f.format);
        EXPECT_EQ(kvViewerFamilyOf(f.format), &f);
        for (const char* form : f.forms)
            if (form)
                EXPECT_EQ(kvViewerFamilyOfForm(QString::fromLatin1(form)), &f) << form;
    }
}

TEST(ViewerFormats, FormNamesByFileAndByName) {
    struct Case {
        const char* suffix;
        const char* form; ///< what a file of the suffix asks ("" none)
        bool isFormName;  ///< the suffix is itself an options form name
    };
    const Case cases[] = {
        {"LSF", "", false},    {"STL", "STL", true}, {"DWG", "DRW", false}, {"DRW", "DRW", true},
        {"PSF", "DRW", false}, {"U3D", "PRC", true}, {"DWFX", "DWF", true}, {"RVT", "BIM", false},
        {"NWD", "NW", false},  {"RCP", "RCP", true}, {"XYZ", "XYZ", true},  {"STP", "STP", true},
        {"FBX", "FBX", true},  {"IFC", "IFC", true}, {"H5", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        const KvViewerFormat* row = kvViewerFormatOf(QString::fromLatin1(c.suffix));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(kvViewerFormNameOf(*row), QString::fromLatin1(c.form));
        EXPECT_EQ(kvViewerFamilyOfForm(QString::fromLatin1(c.suffix)) != nullptr, c.isFormName);
    }
    EXPECT_EQ(kvViewerFamilyOfForm(QStringLiteral("stl")), nullptr) << "form names are exact";
    EXPECT_EQ(kvViewerFormatOf(QStringLiteral("stl")), nullptr) << "suffixes are upper case";
}
