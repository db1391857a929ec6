// KvLmUIBaseMainWindow: the interface through which views and panels reach the main window.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <ViewerShellBase/AppearanceParams.h>

#include <QMainWindow>

/// The main window as views and explorers see it, without knowing its class.
class VIEWERSHELLBASE_EXPORT KvLmUIBaseMainWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
    ~KvLmUIBaseMainWindow() override;

    /// The object that receives a collide dragger's results; null means no connection.
    virtual QObject* collisionResultsReceiver() = 0;
    /// The mode given to the window (0 or 1).
    virtual int mode() = 0;
    /// Refreshes the isolation buttons after a view isolated or unisolated objects.
    virtual void updateIsolationButtons() = 0;
    /// The window's own appearance record.
    virtual const AppearanceParams* appearanceParams() = 0;
};
