// The base classes of import modules: the filer that imports or appends one file, and the
// module object that creates filers.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvSharedPtr.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvStreamBuf.h>
#include <BK_Root/KvString.h>

#include <cstdint>

/// A filer of an import module. The toolkit sets the filer's properties by name through
/// filerProperties(), then calls importDatabase (new database) or appendModel (existing one).
/// The operations up to appendModel are abstract; the rest have the defaults shown.
class LM_ORRERY_EXPORT KvLmOrreryFiler {
public:
    virtual ~KvLmOrreryFiler();
    /// The filer's property dictionary.
    virtual KvRxDictionaryPtr filerProperties() = 0;
    /// Import forms: from a stream, from parameters, from a path, from a path with a choice.
    virtual KvLmDatabaseId importDatabaseFromStream(KvStreamBuf* stream,
                                                    KvLmFilerTimeProfiling* profiling,
                                                    int32_t* result) = 0;
    virtual KvLmDatabaseId importDatabaseFromParams(const KvLmBaseImportParams& params,
                                                    int32_t* result) = 0;
    /// Imports the file into a new database; *result 0 on success.
    virtual KvLmDatabaseId importDatabase(const KvString& path, KvLmFilerTimeProfiling* profiling,
                                          int32_t* result) = 0;
    virtual KvLmDatabaseId importDatabaseWithChoice(const KvString& path,
                                                    KvLmFilerFeedbackForChooseObject* choice,
                                                    int32_t* result) = 0;
    /// Append forms: from a stream, from parameters, from a path.
    virtual KvLmModelId appendModelFromStream(const KvLmDatabaseId& database, KvStreamBuf* stream,
                                              KvLmFilerTimeProfiling* profiling,
                                              int32_t* result) = 0;
    virtual KvLmModelId appendModelFromParams(const KvLmDatabaseId& database,
                                              const KvLmBaseAppendParams& params,
                                              int32_t* result) = 0;
    /// Appends the file as a new model of the database; *result 0 on success.
    virtual KvLmModelId appendModel(const KvLmDatabaseId& database, const KvString& path,
                                    KvLmFilerTimeProfiling* profiling, int32_t* result) = 0;
    /// Defaults of the base.
    virtual bool supportsStreams() const;
    virtual int32_t streamVersion() const;
    virtual bool supportsPartialImport() const;
    virtual int32_t partialImportMode() const;
    virtual KvLmDatabaseId importDatabasePartially(const KvString& path, int32_t* result);
    virtual KvString queryInfo(const KvString& key, int32_t* result);
    virtual KvLmModelId appendModelPartially(const KvLmDatabaseId& database, const KvString& path,
                                             int32_t* result);
    virtual int32_t finishImport();
    virtual void* nativeDatabase(int32_t* result);
};

using KvLmOrreryFilerPtr = KvSharedPtr<KvLmOrreryFiler>;

/// The module object of an import module.
class LM_ORRERY_EXPORT KvLmOrreryFilerModule : public KvRxModule {
    KV_RX_DECLARE_MEMBERS(KvLmOrreryFilerModule)
public:
    /// A new filer with default properties (count 1), or empty.
    virtual KvLmOrreryFilerPtr createFiler() = 0;
    /// A further operation of import modules (an export filer); modules may refuse it.
    virtual KvLmOrreryFilerPtr createExportFiler() = 0;
};
