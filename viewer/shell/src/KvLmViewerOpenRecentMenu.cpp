// KvLmViewerOpenRecentMenu.
#include <ViewerShell/KvLmViewerOpenRecentMenu.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

KvLmViewerOpenRecentMenu::KvLmViewerOpenRecentMenu(QWidget* parent)
    : KvLmUISliderMenu(parent, false) {}

KvLmViewerOpenRecentMenu::~KvLmViewerOpenRecentMenu() = default;

void KvLmViewerOpenRecentMenu::setRecentFiles(const QStringList& list) {
    // A list grown shorter (a file gone from it) leaves no row of its own here.
    clearRows();
    if (list.size() < 3)
        return;
    setScaledFixedHeight(widget(), (int(list.size()) - 2) * 40);
    for (int i = 2; i < list.size(); ++i)
        addRecentRow(list[i]);
    placeAfterRebuild();
}
