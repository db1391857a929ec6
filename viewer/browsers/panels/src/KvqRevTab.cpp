// KvqRevTab: the empty revision tab.
#include <ViewerBrowserPanels/KvqRevTab.h>

KvqRevTab::KvqRevTab(QWidget* parent)
    : QWidget(parent) {}

void KvqRevTab::setupUi() {}
