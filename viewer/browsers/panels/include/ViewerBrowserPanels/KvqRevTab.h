// KvqRevTab: the revision tab of the dock panel; it stays empty until revision control fills
// it.
#pragma once

#include <ViewerBrowserPanels/ViewerBrowserPanelsExport.h>

#include <QWidget>

class VIEWERBROWSERPANELS_EXPORT KvqRevTab : public QWidget {
    Q_OBJECT
public:
    explicit KvqRevTab(QWidget* parent = nullptr);
    /// Builds (or rebuilds) the child widgets: none yet.
    void setupUi();
};
