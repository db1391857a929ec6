// The point-cloud filer: imports a .pts or .xyz file into a new database or appends it as a
// new model of an existing one.
#pragma once

#include "KvLmOrreryPointCloudFilerProperties.h"
#include "KvModuleAllocation.h"

#include <LM_Orrery/KvLmOrreryFiler.h>

namespace PointCloud2Orrery {
class KvLmPointCloudDataSource;
}

/// The filer of PointCloud2Orrery. Its properties are read at the start of every import or
/// append.
class KvLmOrreryPointCloudFiler : public KvLmOrreryFiler {
public:
    KV_PC_MODULE_ALLOCATION

    KvLmOrreryPointCloudFiler();
    ~KvLmOrreryPointCloudFiler() override;

    KvRxDictionaryPtr filerProperties() override;
    KvLmDatabaseId importDatabaseFromStream(KvStreamBuf*, KvLmFilerTimeProfiling*,
                                            int32_t*) override {
        return KvLmDatabaseId();
    }
    KvLmDatabaseId importDatabaseFromParams(const KvLmBaseImportParams&, int32_t*) override {
        return KvLmDatabaseId();
    }
    /// A new database with the model, entity, point cloud, device "Device" and view "View".
    /// *result: 0, or the toolkit's result when the point cloud could not be made. Throws
    /// KvError_CantOpenFile for a file that cannot be read and KvError_InvalidIndex for a bad
    /// point line.
    KvLmDatabaseId importDatabase(const KvString& path, KvLmFilerTimeProfiling* profiling,
                                  int32_t* result) override;
    KvLmDatabaseId importDatabaseWithChoice(const KvString&, KvLmFilerFeedbackForChooseObject*,
                                            int32_t*) override {
        return KvLmDatabaseId();
    }
    KvLmModelId appendModelFromStream(const KvLmDatabaseId&, KvStreamBuf*, KvLmFilerTimeProfiling*,
                                      int32_t*) override {
        return KvLmModelId();
    }
    KvLmModelId appendModelFromParams(const KvLmDatabaseId&, const KvLmBaseAppendParams&,
                                      int32_t*) override {
        return KvLmModelId();
    }
    /// A new model "<base>_Model<N>" in the database, shown in its active device's view and
    /// placed by AppendTransform. Results and errors as importDatabase.
    KvLmModelId appendModel(const KvLmDatabaseId& database, const KvString& path,
                            KvLmFilerTimeProfiling* profiling, int32_t* result) override;

    /// The property object itself.
    PointCloud2Orrery::KvLmOrreryPointCloudFilerProperties& properties() const;

private:
    struct Build;
    int32_t buildPointCloud(Build& build);

    KvRxDictionaryPtr m_properties;
};
