// The module object of PointCloud2Orrery: starts the scene toolkit and makes filers.
#pragma once

#include <LM_Orrery/KvLmOrreryFiler.h>

/// The import module of .pts and .xyz files. Wrapped by KvRxWin32Module, which supplies the
/// reference count (that never deletes), the module handle, unloading and the file name.
class KvLmOrreryPointCloudFilerModule : public KvLmOrreryFilerModule {
public:
    /// Initialises the scene toolkit.
    void initApp() override;
    /// Shuts the scene toolkit down.
    void uninitApp() override;
    /// A new filer with default properties. Throws std::bad_alloc when no memory is left.
    KvLmOrreryFilerPtr createFiler() override;
    /// Not supported: throws KvError "Not implemented".
    KvLmOrreryFilerPtr createExportFiler() override;
};
