// Start-up computations: splash box, version placement and the high-DPI rule.
#include <ViewerShell/KvLmUIStartupHelpers.h>

#include <gtest/gtest.h>

TEST(Startup, SplashBoxFollowsTheHeight) {
    EXPECT_EQ(splashSizeFor(QSize(1920, 1080)), QSize(768, 432));
    EXPECT_EQ(splashSizeFor(QSize(1920, 1200)), QSize(853, 480));
    EXPECT_EQ(versionTargetAdvance(768), 74);
    EXPECT_EQ(versionTargetAdvance(853), 82);
}

TEST(Startup, VersionMessageTakesTheNearestSpaceCount) {
    // Five pixels per space: 74 lies between 70 (14 spaces) and 75 (15 spaces).
    auto five = [](const QString& text) { return 5 * text.size(); };
    EXPECT_EQ(splashMessage(768, five), QString(15, QLatin1Char(' ')) + QStringLiteral("22.3.0"));
    // Eight pixels: 72 (9) and 80 (10) around 74: nine.
    auto eight = [](const QString& text) { return 8 * text.size(); };
    EXPECT_EQ(splashMessage(768, eight), QString(9, QLatin1Char(' ')) + QStringLiteral("22.3.0"));
    // A tie takes the longer run: 4 px per space around 74 is exact at... 76 vs 72: tie.
    auto four = [](const QString& text) { return 4 * text.size(); };
    EXPECT_EQ(splashMessage(768, four), QString(19, QLatin1Char(' ')) + QStringLiteral("22.3.0"));
    // Even the empty text too wide: no spaces.
    auto wide = [](const QString&) { return 1000; };
    EXPECT_EQ(splashMessage(768, wide), QStringLiteral("22.3.0"));
}

TEST(Startup, HighDpiNeedsBothAxesAbove110) {
    EXPECT_FALSE(isHighDpi(96, 96));
    EXPECT_FALSE(isHighDpi(110, 200));
    EXPECT_FALSE(isHighDpi(144, 110));
    EXPECT_TRUE(isHighDpi(111, 111));
}
