// KvLmUIApplication: the viewer's QApplication; no platform error unwinds through Qt.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <QApplication>

#include <functional>

/// Every event handler and queued slot runs inside notify(); a KvError or KvLmError that
/// escapes one is caught there and shown in a warning box ("Error: " and its text), and the
/// event counts as handled. Anything else is shown as "Unexpected error".
class VIEWERSHELL_EXPORT KvLmUIApplication : public QApplication {
    Q_OBJECT
public:
    KvLmUIApplication(int& argc, char** argv);
    ~KvLmUIApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

/// Shows a platform error caught at a slot or event boundary: a warning box titled "Kestrel
/// Viewer" with "Error: " and the text.
VIEWERSHELL_EXPORT void showPlatformError(QWidget* parent, const QString& description);
/// Runs `body`; a KvError, KvLmError or other exception becomes a warning box. True when it
/// ran through.
VIEWERSHELL_EXPORT bool runGuarded(QWidget* parent, const std::function<void()>& body);
