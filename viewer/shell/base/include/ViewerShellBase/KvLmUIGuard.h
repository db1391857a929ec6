// The boundary between platform errors and Qt slots: errors shown in a warning box.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <QString>

#include <functional>

class QWidget;

/// Shows a platform error caught at a slot or event boundary: a warning box titled "Kestrel
/// Viewer" with "Error: " and the text.
VIEWERSHELLBASE_EXPORT void showPlatformError(QWidget* parent, const QString& description);
/// Runs `body`; a KvError, KvLmError or other exception becomes a warning box. True when it
/// ran through.
VIEWERSHELLBASE_EXPORT bool runGuarded(QWidget* parent, const std::function<void()>& body);
