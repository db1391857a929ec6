// The viewer's settings store.
#include <ViewerShellBase/KvViewerSettings.h>

std::unique_ptr<QSettings> openViewerSettings() {
    return std::make_unique<QSettings>(QStringLiteral("Kestrel Group"),
                                       QStringLiteral("Kestrel Viewer"));
}
