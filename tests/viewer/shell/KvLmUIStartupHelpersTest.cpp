// Start-up computations: splash box, version placement and the high-DPI rule.
#include <ViewerShell/KvLmUIStartupHelpers.h>

#include <ViewerResources/ViewerResources.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QSplashScreen>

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

// The splash as the start-up builds it: the version's glyphs fall on the picture's empty
// background, never on its drawing (the name beside them).
TEST(Startup, TheVersionOnTheSplashCoversNothingOfThePicture) {
    initViewerResources();
    for (const QSize desktop : {QSize(1920, 1080), QSize(1920, 1200), QSize(1366, 768),
                                QSize(2560, 1440), QSize(1280, 1024)}) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(desktop.width()).arg(desktop.height()).toStdString());
        const QPixmap picture = scaledPixmap(QStringLiteral(":/images/splash.png"),
                                             splashSizeFor(desktop), Qt::KeepAspectRatio);
        ASSERT_FALSE(picture.isNull());
        QSplashScreen splash(picture);
        showSplashVersion(splash);
        const QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage plain = picture.toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), plain.size());
        // The message is where the two differ; around it (3 pixels more) the picture is black.
        QRect message;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != plain.pixel(x, y))
                    message |= QRect(x, y, 1, 1);
        ASSERT_FALSE(message.isEmpty()) << "the version is drawn";
        const QRect around = message.adjusted(-3, -3, 3, 3).intersected(plain.rect());
        int covered = 0;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (qGray(plain.pixel(x, y)) > 16)
                    ++covered;
        EXPECT_EQ(covered, 0);
    }
}
