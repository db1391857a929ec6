// The viewer's compiled-in pictures, splash, loading animation and style sheet (":/images/").
#pragma once

#include <ViewerResources/ViewerResourcesExport.h>

/// Registers the resources with Qt (safe to call more than once).
VIEWERRESOURCES_EXPORT void initViewerResources();
