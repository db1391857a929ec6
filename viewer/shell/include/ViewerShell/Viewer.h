// Viewer: the main window's database reader and revision controller.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerShell/KvRevision2OrreryController.h>

#include <BK_Root/KvStreamBuf.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmObject.h>

#include <QMap>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

/// Keeps the current scene database id, the revision databases of converted scene databases
/// and the native-properties cache; reads and writes whole scene databases.
class VIEWERSHELL_EXPORT Viewer : public KvRevision2OrreryController {
public:
    /// Loads the graphics device module of that name for the conversion of revisions.
    explicit Viewer(const KvString& deviceModule = kKvOrreryDeviceModule);
    ~Viewer() override;

    const KvLmFactoryId& factory() const { return m_factory; }
    void setFactory(const KvLmFactoryId& factory) { m_factory = factory; }
    const KvLmDatabaseId& currentDatabaseId() const { return m_databaseId; }
    const KvString& filePath() const { return m_filePath; }
    void setFilePath(const KvString& path) { m_filePath = path; }

    /// Makes `id` current; its revision database, when it has one, becomes the current one.
    void setCurrentDatabase(const KvLmDatabaseId& id);
    KvRxObjectPtr revisionDatabaseOf(const KvLmDatabaseId& id) const;
    bool hasRevisionDatabase(const KvLmDatabaseId& id) const;
    KvLmDatabaseId databaseIdOf(const KvRxObject* revisionDatabase) const;
    void addRevisionDatabase(const KvLmDatabaseId& id, const KvRxObjectPtr& revisionDatabase);
    /// Forgets the database (current id and revision entry).
    void removeDatabase(const KvLmDatabaseId& id);
    /// Reads a scene stream file and makes it current (null on failure, *result its code).
    void readFile(const KvString& path, bool multithreaded, bool partial, int32_t* result);

    virtual void readFromMemory(uint64_t size, const void* data);
    virtual void readFromStream(KvStreamBuf* stream);
    virtual void readFromFile(const KvString& path);
    /// Writes the current database as a scene stream; 0 or the toolkit's code (12 without one).
    virtual int32_t writeToFile(const KvString& path);

    /// The native property list of the source object behind a scene object: the cache entry of
    /// the 8-byte native handle in its "ExGsOrreryDevice" byte user data (an absent handle gets
    /// an empty entry first). Empty while there is no cache, without a current database, or
    /// for user data that is not exactly 8 bytes.
    QMap<QString, QString> nativeObjectOf(const KvLmObject* object);
    /// Stores the native property list of a handle, creating the cache on first use.
    void setNativeObject(uint64_t handle, const QMap<QString, QString>& properties);
    bool hasNativeCache() const { return m_nativeCache != nullptr; }
    /// Keeps the parameters the open storage was opened with (the controller reads them).
    void keepRevisionParams(std::unique_ptr<KvLmDwgImportParams> params) {
        m_revisionParams = std::move(params);
    }

private:
    KvLmFactoryId m_factory;
    std::map<uint64_t, QMap<QString, QString>>* m_nativeCache = nullptr;
    KvLmDatabaseId m_databaseId;
    std::map<KvLmDatabaseId, KvRxObjectPtr> m_revisionDatabases;
    KvString m_filePath;
    std::unique_ptr<KvLmDwgImportParams> m_revisionParams;
};
