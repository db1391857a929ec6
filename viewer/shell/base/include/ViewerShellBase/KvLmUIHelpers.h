// Screen scale, icons and small UI helpers shared by the viewer's windows, panels and dialogs.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <BK_Root/KvString.h>

#include <QPixmap>
#include <QSize>
#include <QString>

#include <map>

class QBoxLayout;
class QTreeWidget;
class QWidget;

/// True when start-up found both physical DPIs above 110 and switched on Qt's high-DPI scaling.
VIEWERSHELLBASE_EXPORT extern bool highDpiMode;
/// The desktop's physical horizontal DPI, set by start-up in high-DPI mode (96 otherwise).
VIEWERSHELLBASE_EXPORT extern int screenDpi;

/// The screen ratio -> factor table (1.0 1.0, 1.25 1.0, 1.5 0.9, ... 3.5 0.6).
VIEWERSHELLBASE_EXPORT const std::map<float, float>& screenScaleTable();
/// The largest table key not above `ratio` (1.0 below 1.0 or for an empty table).
VIEWERSHELLBASE_EXPORT float snapScreenRatio(float ratio);
/// The factor by which design pixel sizes are scaled; computed at the first call, then cached.
VIEWERSHELLBASE_EXPORT float screenScaleFactor();
/// Forgets the cached factor so that the next call computes it again (for tests).
VIEWERSHELLBASE_EXPORT void resetScreenScaleFactorCache();

/// ceil(factor * n).
VIEWERSHELLBASE_EXPORT int scaledLength(int n);
VIEWERSHELLBASE_EXPORT QSize scaledSize(int width, int height);
/// scaledLength(13): the file tab bar's font size.
VIEWERSHELLBASE_EXPORT int scaledBaseFontSize();
/// Adds a scaled spacing; a null layout is ignored.
VIEWERSHELLBASE_EXPORT void addScaledSpacing(QBoxLayout* layout, int n);
/// Fixes the height or width to the scaled size; a null widget is ignored.
VIEWERSHELLBASE_EXPORT void setScaledFixedHeight(QWidget* widget, int n);
VIEWERSHELLBASE_EXPORT void setScaledFixedWidth(QWidget* widget, int n);
/// Rows of one height and the two columns as wide as their contents, the last one stretched
/// to the tree's width only when `stretchLast`.
VIEWERSHELLBASE_EXPORT void fitTwoColumnTree(QTreeWidget* tree, bool stretchLast);
/// The application style sheet with the scaled font sizes filled in.
VIEWERSHELLBASE_EXPORT QString scaledStyleSheet();
/// Sets scaledStyleSheet() as the application's style sheet.
VIEWERSHELLBASE_EXPORT void applyScaledStyleSheet();

/// The resource path of an icon id (1 to 92), empty for other ids.
VIEWERSHELLBASE_EXPORT QString iconPath(int iconId);
/// The icon's picture, scaled into `size` keeping its aspect (as loaded for an empty size);
/// null for an unknown id or a missing picture.
VIEWERSHELLBASE_EXPORT QPixmap iconPixmap(int iconId, const QSize& size);
/// The picture at `path`, scaled to `size` with `mode` and smooth scaling unless the size is
/// empty.
VIEWERSHELLBASE_EXPORT QPixmap scaledPixmap(const QString& path, const QSize& size,
                                            Qt::AspectRatioMode mode);
/// True to go on: counts below 500 at once, larger ones after the user confirms with Ok.
VIEWERSHELLBASE_EXPORT bool confirmObjectCount(unsigned int count);

/// The same UTF-16 text, up to the first 0 code unit.
VIEWERSHELLBASE_EXPORT KvString toKvString(const QString& text);
VIEWERSHELLBASE_EXPORT QString toQString(const KvString& text);
