// The viewer's settings store.
#include <ViewerShellBase/KvViewerSettings.h>

#include <QDataStream>
#include <QList>
#include <QMetaType>

std::unique_ptr<QSettings> openViewerSettings() {
    // The store decodes every value of a group when the first of them is read: a user type
    // that is not registered yet by then is lost for the whole run ("settings/splitter_values").
    static const int registered = registerStoredType<QList<int>>("QList<int>");
    (void)registered;
    return std::make_unique<QSettings>(QStringLiteral("Kestrel Group"),
                                       QStringLiteral("Kestrel Viewer"));
}
