// KvLmUIApplication: the viewer's QApplication; no platform error unwinds through Qt.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerShellBase/KvLmUIGuard.h>

#include <QApplication>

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
