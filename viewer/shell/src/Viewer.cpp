// Viewer and the revision controllers.
#include <ViewerShell/Viewer.h>

#include <ViewerShell/ThreadTask.h>

#include <BK_Root/KvMemoryStream.h>
#include <BK_Root/KvRxSystemServices.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmUserData.h>

#include <cstring>

bool openRevisionStorage(Viewer& reader, const KvString& path, KvLmBaseImportParams* params) {
    KvString message;
    // The conversions read a copy of their own: a request for another file, made while one
    // runs, never changes what it reads; they keep no timings.
    auto* dwg = dynamic_cast<KvLmDwgImportParams*>(params);
    // Null params, or params of another kind, give a null copy, and the storage is then opened
    // without any.
    std::unique_ptr<KvLmDwgImportParams> own(dwg ? dwg->clone() : nullptr);
    if (own)
        own->setProfiling(nullptr);
    // The open road shows its own message for a storage that gives no stream.
    if (!reader.openRevisionStorage(path, own.get(), &message))
        return false;
    // The open got only a raw pointer; ownership passes to the reader here, so the copy outlives
    // this call. A failed open has returned before this, with the file path not yet replaced.
    reader.keepRevisionParams(std::move(own));
    reader.setFilePath(path);
    return true;
}

void convertRevisionToOrrery(Viewer& reader, const std::atomic<bool>* cancel) {
    KvString message;
    const int32_t status = reader.convertRevision(reader, cancel, &message);
    // A stopped conversion returns normally, like a finished one, so the caller tells them apart
    // by its own cancel flag. Any other status becomes an exception carrying the message and the
    // status as its code.
    if (status != KvRevision2OrreryController::kDone &&
        status != KvRevision2OrreryController::kStopped)
        throw KvLmViewerError(message, status);
}

Viewer::Viewer(const KvString& deviceModule)
    : KvRevision2OrreryController(deviceModule) {}

Viewer::~Viewer() {
    delete m_nativeCache;
}

void Viewer::setCurrentDatabase(const KvLmDatabaseId& id) {
    m_databaseId = id;
    auto it = m_revisionDatabases.find(id);
    // An id without a revision database leaves the previous one current, and one that is already
    // current is not set again.
    if (!id.isNull() && it != m_revisionDatabases.end() && it->second.get() != m_database.get())
        setCurrentRevisionDatabase(it->second);
}

KvRxObjectPtr Viewer::revisionDatabaseOf(const KvLmDatabaseId& id) const {
    if (id.isNull())
        return KvRxObjectPtr();
    auto it = m_revisionDatabases.find(id);
    return it == m_revisionDatabases.end() ? KvRxObjectPtr() : it->second;
}

bool Viewer::hasRevisionDatabase(const KvLmDatabaseId& id) const {
    return !id.isNull() && m_revisionDatabases.count(id) != 0;
}

// Searches by value, since the map is keyed the other way. RevisionImportTaskImpl::run takes a
// null id as the sign that the revision needs a full conversion.
KvLmDatabaseId Viewer::databaseIdOf(const KvRxObject* revisionDatabase) const {
    for (const auto& [id, db] : m_revisionDatabases)
        if (db.get() == revisionDatabase)
            return id;
    return KvLmDatabaseId();
}

void Viewer::addRevisionDatabase(const KvLmDatabaseId& id, const KvRxObjectPtr& revisionDatabase) {
    // An id that is already present gets its revision database replaced.
    m_revisionDatabases[id] = revisionDatabase;
}

void Viewer::removeDatabase(const KvLmDatabaseId& id) {
    if (id == m_databaseId)
        m_databaseId = KvLmDatabaseId();
    auto it = m_revisionDatabases.find(id);
    if (it != m_revisionDatabases.end()) {
        // The devices go first, while the map entry still holds a reference to their revision
        // database.
        dropDevices(it->second);
        m_revisionDatabases.erase(it);
    }
}

void Viewer::readFile(const KvString& path, bool multithreaded, bool partial, int32_t* result) {
    // Sets the id directly, not through setCurrentDatabase, so the current revision database is
    // not switched here.
    m_databaseId = m_factory.readFile(path, multithreaded, partial, result);
}

void Viewer::readFromStream(KvStreamBuf* stream) {
    m_databaseId = m_factory.readStream(stream, true, false, nullptr);
}

void Viewer::readFromMemory(uint64_t size, const void* data) {
    KvSmartPtr<KvFlatMemStream> stream = KvFlatMemStream::createNew(data, size, 0);
    readFromStream(stream.get());
}

void Viewer::readFromFile(const KvString& path) {
    // The file must already exist, and other writers are kept out while it is open.
    KvStreamBufPtr stream = kvrxSystemServices()->createFile(
        path, KvFile::kFileRead, KvFile::kShareDenyWrite, KvFile::kOpenExisting);
    readFromStream(stream.get());
}

int32_t Viewer::writeToFile(const KvString& path) {
    KvLmDatabasePtr db = m_databaseId.openObject(1);
    // With no database to open, the caller gets kNullInterface; otherwise the result is what
    // writeFile returns.
    if (!db)
        return KvLmResult::kNullInterface;
    return db->writeFile(path);
}

QMap<QString, QString> Viewer::nativeObjectOf(const KvLmObject* object) {
    // Native properties come with the source-format modules; without a cache there are none.
    if (!m_nativeCache || !object || m_databaseId.isNull())
        return QMap<QString, QString>();
    KvLmDatabasePtr db = m_databaseId.openObject(0);
    // A database that does not open gives a null app id too, so the one test below covers both
    // cases.
    const KvLmRegAppId app = db ? db->findRegApp(u"ExGsOrreryDevice") : KvLmRegAppId();
    if (app.isNull())
        return QMap<QString, QString>();
    const KvLmUserDataPtr data = object->getUserData(app);
    const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
    // The user data must be exactly 8 bytes, the size of the uint64_t handle it is copied into;
    // any other length yields no properties.
    if (!bytes || !bytes->data() || bytes->length() != 8)
        return QMap<QString, QString>();
    uint64_t handle = 0;
    // Copied bytewise because the buffer need not be aligned for a uint64_t.
    std::memcpy(&handle, bytes->data(), sizeof handle);
    // A handle not seen before gets an empty entry in the cache, and the caller receives a copy of
    // the map.
    return (*m_nativeCache)[handle];
}

void Viewer::setNativeObject(uint64_t handle, const QMap<QString, QString>& properties) {
    // The cache is made on the first call, and until then nativeObjectOf returns nothing. Setting
    // a handle again replaces its properties; the destructor frees the cache.
    if (!m_nativeCache)
        m_nativeCache = new std::map<uint64_t, QMap<QString, QString>>;
    (*m_nativeCache)[handle] = properties;
}
