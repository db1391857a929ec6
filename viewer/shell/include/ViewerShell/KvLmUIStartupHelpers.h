// Start-up computations: splash size, version placement and the high-DPI decision.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <QSize>
#include <QString>

#include <functional>

class QSplashScreen;

/// The splash box: 40 % of the desktop height, 16:9.
VIEWERSHELL_EXPORT QSize splashSizeFor(const QSize& desktop);
/// The target advance of the version text for a splash `width` pixels wide.
VIEWERSHELL_EXPORT int versionTargetAdvance(int width);
/// The splash message: the number of spaces whose advance is nearest the target (a tie takes
/// the longer), then the version "22.3.0". `advance` measures a text.
VIEWERSHELL_EXPORT QString splashMessage(int width,
                                         const std::function<int(const QString&)>& advance);
/// Gives the splash its font (25 pixels, "Open Sans Light") and shows the version message on
/// it, white, at the left and vertically centred.
VIEWERSHELL_EXPORT void showSplashVersion(QSplashScreen& splash);
/// "22.3.0".
VIEWERSHELL_EXPORT QString viewerVersionText();
/// True when both physical DPIs are above 110.
VIEWERSHELL_EXPORT bool isHighDpi(int horizontalDpi, int verticalDpi);
