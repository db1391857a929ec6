// Screen scale, style sheet, icons, confirmation, string conversions and the static lists.
#include "../../support/ViewerTestApp.h"

#include <ViewerResources/ViewerResources.h>
#include <ViewerShellBase/AppearanceParams.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerStaticData.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {
// Sets the start-up state for one case and forgets the cached factor around it.
class ScaleState {
public:
    // Both values must be above 110, so 144 x 110 counts as an ordinary screen and is set to 96.
    // In high DPI mode only the horizontal value is kept. The cache is cleared last, so that the
    // next call works from the new state.
    ScaleState(int hdpi, int vdpi) {
        highDpiMode = hdpi > 110 && vdpi > 110;
        screenDpi = highDpiMode ? hdpi : 96;
        resetScreenScaleFactorCache();
    }
    // Puts the ordinary state back and clears the cache again; otherwise a later test would see
    // this case's factor.
    ~ScaleState() {
        highDpiMode = false;
        screenDpi = 96;
        resetScreenScaleFactorCache();
    }
};

QList<int> styleNumbers() {
    // %1 .. %6 appear first in the order 5, 2, 3, 5, 1 ... : pick each by a marker.
    const QString s = scaledStyleSheet();
    auto px = [&](const char* pattern) {
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(s);
        // A rule that is missing from the sheet gives -1, which matches no expected size.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    // The order here is the order of the style lists in the test table below.
    return {px("QLabel \\{ font-size: (\\d+)px"),   px("padding: (\\d+)px"),
            px("padding: \\d+px (\\d+)px"),         px("indicator \\{ width: (\\d+)px"),
            px("QTreeView\\{ font-size: (\\d+)px"), px("QComboBox \\{ font-size: (\\d+)px")};
}
} // namespace

TEST(ScreenScale, FactorAndStyleSheetByDpi) {
    struct Case {
        const char* name;
        int hdpi, vdpi;
        float factor;
        QList<int> style;
    };
    // The high DPI rows fit base sizes of 12, 2, 5, 15, 13 and 11 times the factor, rounded up. At
    // 0.8 the 13 becomes 10.4 and so 11. Ordinary screens start from 11 instead of 12 for the
    // first size. The row for 400 shows that the factor does not fall below the 0.6 already
    // reached at 336.
    const Case cases[] = {
        {"96 x 96", 96, 96, 1.0f, {11, 2, 5, 15, 13, 11}},
        {"144 x 110 is not high DPI", 144, 110, 1.0f, {11, 2, 5, 15, 13, 11}},
        {"120 x 120: factor 1 but high DPI", 120, 120, 1.0f, {12, 2, 5, 15, 13, 11}},
        {"144 x 144", 144, 144, 0.9f, {11, 2, 5, 14, 12, 10}},
        {"192 x 192", 192, 192, 0.8f, {10, 2, 4, 12, 11, 9}},
        {"336 x 336", 336, 336, 0.6f, {8, 2, 3, 9, 8, 7}},
        {"400 x 400", 400, 400, 0.6f, {8, 2, 3, 9, 8, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one turn of the loop, so each row starts with an empty cache.
        ScaleState state(c.hdpi, c.vdpi);
        EXPECT_FLOAT_EQ(screenScaleFactor(), c.factor);
        EXPECT_EQ(styleNumbers(), c.style);
    }
    ScaleState state(192, 192);
    // 32 x 0.8 is 25.6, which becomes 26.
    EXPECT_EQ(scaledSize(32, 32), QSize(26, 26));
    screenDpi = 96; // a later change does not move the cached factor
    EXPECT_FLOAT_EQ(screenScaleFactor(), 0.8f);
}

TEST(ScreenScale, SnapRatio) {
    struct Case {
        float ratio, snapped;
    };
    // The results fit rounding down to a half step and keeping within 1.0 and 3.5: 2.9 gives 2.5,
    // 0.5 is raised to 1.0 and 4.0 is cut to 3.5.
    const Case cases[] = {{0.5f, 1.0f}, {1.5f, 1.5f}, {2.1f, 2.0f}, {2.9f, 2.5f},
                          {3.4f, 3.0f}, {3.5f, 3.5f}, {4.0f, 3.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(snapScreenRatio(c.ratio), c.snapped) << c.ratio;
    EXPECT_EQ(screenScaleTable().size(), 9u);
}

TEST(UiHelpers, IconsAndPixmaps) {
    // The images are compiled-in resources and have to be registered before any of them is loaded.
    initViewerResources();
    // Valid ids run from 1 to 92; 0 and 93 lie just outside and give a null pixmap, not an error.
    EXPECT_TRUE(iconPixmap(0, QSize(16, 16)).isNull());
    EXPECT_TRUE(iconPixmap(93, QSize()).isNull());
    // An empty size asks for the image at its own size.
    const QPixmap orbit = iconPixmap(12, QSize());
    ASSERT_FALSE(orbit.isNull());
    EXPECT_EQ(orbit.size(), QPixmap(QStringLiteral(":/images/orbit.png")).size());
    // The square icon is fitted into 24 x 16, so the smaller side decides.
    EXPECT_EQ(iconPixmap(12, QSize(24, 16)).size(), QSize(16, 16)) << "aspect kept";
    for (int id = 1; id <= 92; ++id)
        EXPECT_FALSE(iconPixmap(id, QSize()).isNull()) << iconPath(id).toStdString();
    // Resource names are case-sensitive in Qt, so the capital suffix matters.
    EXPECT_EQ(iconPath(30), QStringLiteral(":images/isometric.PNG"));
    EXPECT_EQ(
        scaledPixmap(QStringLiteral(":/images/splash.png"), QSize(768, 432), Qt::KeepAspectRatio)
            .size(),
        QSize(768, 432));
    // A missing image stays null and is not turned into a blank 5 x 5 pixmap.
    EXPECT_TRUE(scaledPixmap(QStringLiteral(":/images/none.png"), QSize(5, 5), Qt::KeepAspectRatio)
                    .isNull());
}

TEST(UiHelpers, ConfirmObjectCount) {
    RecordingPrompts prompts;
    // Below 500 there is no question, and the answer is yes.
    EXPECT_TRUE(confirmObjectCount(499));
    EXPECT_TRUE(prompts.messages.empty());
    // The answers are used up in order: Cancel for 500, Ok for 501.
    prompts.messageAnswers = {QMessageBox::Cancel, QMessageBox::Ok};
    EXPECT_FALSE(confirmObjectCount(500));
    EXPECT_TRUE(confirmObjectCount(501));
    // Two boxes for three calls: the one for 499 showed none. Checked with ASSERT because the
    // entries are read by index next.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Count of objects is 500"));
    EXPECT_EQ(prompts.messages[0].informativeText, QStringLiteral("Do you want to continue?"));
    EXPECT_EQ(prompts.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(prompts.messages[0].defaultButton, QMessageBox::Ok);
}

TEST(UiHelpers, StringConversions) {
    // Five characters with a zero in the middle; the conversion stops at the zero and keeps "ab".
    const QString withZero = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    EXPECT_EQ(toKvString(withZero), KvString(u"ab"));
    // The last character needs a surrogate pair in UTF-16 and four bytes in UTF-8. The expected
    // text is spelled in bytes, so it does not depend on the encoding of the source file.
    EXPECT_EQ(toQString(KvString(u"\u00e9t\u00e9 \U0001F600")),
              QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80"));
    // 0xdc80 is the second half of a pair without its first. A detour through UTF-8 could not
    // carry it, so the round trip shows that the code units are kept as they are.
    EXPECT_EQ(toKvString(toQString(KvString(u"x\xdc80y"))), KvString(u"x\xdc80y"))
        << "lone surrogates pass unchanged";
}

TEST(StaticData, Lists) {
    EXPECT_EQ(openFileFilterRows().size(), 33);
    const QString patterns = supportedPatterns();
    EXPECT_TRUE(patterns.startsWith(QStringLiteral("*.lsf *.dwg *.dxf *.dgn")));
    // Not every pattern has a dot before the suffix: this one and *pwd are matched as plain
    // endings.
    EXPECT_TRUE(patterns.contains(QStringLiteral(" *xmt_txt ")));
    EXPECT_TRUE(patterns.contains(QStringLiteral(" *pwd")));
    // The entry for all files comes last and must repeat the very same pattern list.
    EXPECT_TRUE(openFileFilters().endsWith(QStringLiteral(";; All Supported files(") + patterns +
                                           QStringLiteral(")")));
    EXPECT_TRUE(openFileFilters().startsWith(
        QStringLiteral("Kestrel Orrery Stream Format (*.lsf);; Plinth files(*.dwg *.dxf);; ")));
    EXPECT_EQ(colorNameList().size(), 13);
    EXPECT_TRUE(colorNameList().first().isEmpty());
    EXPECT_EQ(colorNameList().last(), QStringLiteral("Select color..."));
    EXPECT_EQ(hatchNameList().size(), 9);
    EXPECT_EQ(hatchNameList()[8], QStringLiteral("Vertical bars"));
    // 7 is the lowest three bits, one per coordinate; 15 adds a fourth.
    EXPECT_EQ(pointCloudColumnMaskXyz(), 7u);
    EXPECT_EQ(pointCloudColumnMaskAll(), 15u);
}

TEST(StaticData, SupportedSuffixIsWholeTokenAndIgnoresCase) {
    struct Case {
        const char* suffix;
        bool supported;
    };
    // The rejected rows are mostly pieces of the pattern list: "dw" and "wg" are parts of dwg,
    // "txt" is part of xmt_txt, and "lsf dwg" spans two entries. A plain substring search could
    // accept them, and the empty suffix too.
    const Case cases[] = {{"dwg", true},  {"DWG", true},     {"Stl", true},      {"lsf", true},
                          {"xyz", true},  {"xmt_txt", true}, {"xar", true},      {"", false},
                          {"dw", false},  {"wg", false},     {"lsf dwg", false}, {"x", false},
                          {"txt", false}, {"pd", false},     {"drw", true},      {"FBX", true},
                          {"bim", false}, {"h5", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isSupportedSuffix(QString::fromLatin1(c.suffix)), c.supported) << c.suffix;
}

TEST(AppearanceParams, DefaultsAndCopy) {
    AppearanceParams p;
    initAppearanceParams(p);
    EXPECT_EQ(p.backgroundColor, 0xffffffu);
    EXPECT_EQ(p.highlightColor, 0x8000e300u);
    EXPECT_EQ(p.shadowParameters, 31);
    EXPECT_EQ(p.ssaoBlurRadius, 6);
    // The copy constructor is used here and the assignment operator below, so both ways of copying
    // are covered.
    AppearanceParams q = p;
    q.shadowSoftnessOverride = 7;
    q.shadowMapSizeOverride = 512;
    AppearanceParams r;
    r = q;
    EXPECT_EQ(r, q);
    // Checked apart from the comparison above, so a field left out of both the copy and operator==
    // would still be noticed.
    EXPECT_EQ(r.shadowMapSizeOverride, 512);
}
