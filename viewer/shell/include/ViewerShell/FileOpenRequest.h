// FileOpenRequest: what the open road is asked to do with one path.
#pragma once

#include <QString>

/// The default request (open menu, recent list, command line) is true, true, false.
struct FileOpenRequest {
    QString filePath;
    /// False: the options forms are not shown (IFC excepted).
    bool mayAskImportOptions = true;
    /// False: the toolkit's choose and warning callbacks are cleared (IFC and DWF excepted).
    bool interactiveImport = true;
    /// True: the first file through the options step clears mayAskImportOptions.
    bool shareFirstFileOptions = false;
};
