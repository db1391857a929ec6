// The viewer's settings store: organisation "Kestrel Group", application "Kestrel Viewer".
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <QSettings>

#include <memory>

/// A fresh handle on the settings store; every read or write opens one.
VIEWERSHELLBASE_EXPORT std::unique_ptr<QSettings> openViewerSettings();
