// Start-up computations.
#include <ViewerShell/KvLmUIStartupHelpers.h>

#include <QFontMetrics>
#include <QSplashScreen>

#include <cmath>
#include <cstdlib>

// Sizes the splash screen from the desktop height and writes the version text on it. The text is
// shifted right by leading spaces, whose number is found by measuring. The font must be set first,
// because the measuring uses its metrics.
QSize splashSizeFor(const QSize& desktop) {
    const int height = qRound(0.4 * desktop.height());
    const int width = static_cast<int>(height * 16.0 / 9.0);
    return QSize(width, height);
}

// A width of 768 gives -73.39, cut to -73, so the target is 74.
int versionTargetAdvance(int width) {
    return 1 - static_cast<int>(std::trunc(-0.09555555555555556 * width));
}

QString viewerVersionText() {
    return QStringLiteral("%1.%2.%3").arg(22).arg(3).arg(0);
}

QString splashMessage(int width, const std::function<int(const QString&)>& advance) {
    const int target = versionTargetAdvance(width);
    QString spaces;
    if (advance(spaces) <= target) {
        int previous = advance(spaces);
        // The bound ends the loop even if added spaces never widen the text.
        for (int guard = 0; guard < 10000; ++guard) {
            spaces += QLatin1Char(' ');
            const int current = advance(spaces);
            if (current > target) {
                // With 7-pixel spaces and target 74, 77 beats 70, so the eleventh space stays; a
                // tie keeps it too.
                if (std::abs(current - target) > std::abs(previous - target))
                    spaces.chop(1);
                break;
            }
            previous = current;
        }
    }
    return spaces + viewerVersionText();
}

void showSplashVersion(QSplashScreen& splash) {
    QFont font = splash.font();
    font.setPixelSize(25);
    font.setFamily(QStringLiteral("Open Sans Light"));
    splash.setFont(font);
    const QFontMetrics metrics(font);
    const QString message = splashMessage(
        splash.width(), [&](const QString& text) { return metrics.horizontalAdvance(text); });
    splash.showMessage(message, Qt::AlignLeft | Qt::AlignVCenter, Qt::white);
}

bool isHighDpi(int horizontalDpi, int verticalDpi) {
    return horizontalDpi > 110 && verticalDpi > 110;
}
