// The viewer's settings store: organisation "Kestrel Group", application "Kestrel Viewer".
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <QSettings>

#include <memory>

/// A fresh handle on the settings store; every read or write opens one. The stored user types
/// of the store's own (QList<int>) are registered before the first one opens.
VIEWERSHELLBASE_EXPORT std::unique_ptr<QSettings> openViewerSettings();
