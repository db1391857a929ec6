// KvLmViewerOpenRecentMenu: the slide-out panel of the older recent files.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerShell/KvLmUISliderMenu.h>

/// The older recent files (third entry on), each a row named by its full path.
class VIEWERSHELL_EXPORT KvLmViewerOpenRecentMenu : public KvLmUISliderMenu {
public:
    explicit KvLmViewerOpenRecentMenu(QWidget* parent);
    ~KvLmViewerOpenRecentMenu() override;
    /// Rebuilds the rows from the list; none for fewer than 3 entries.
    void setRecentFiles(const QStringList& list);
};
