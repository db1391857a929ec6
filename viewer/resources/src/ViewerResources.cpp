// Registration of the viewer's compiled-in resources.
#include <ViewerResources/ViewerResources.h>

#include <QtGlobal>

static void registerViewerResources() {
    Q_INIT_RESOURCE(viewer);
}

void initViewerResources() {
    static const bool s_done = (registerViewerResources(), true);
    (void)s_done;
}
