#include <ViewerRevisions/KvDbHostAppServicesViewer.h>

#include <BK_Root/KvError.h>

KvDbHostAppServicesViewer::KvDbHostAppServicesViewer() = default;
KvDbHostAppServicesViewer::~KvDbHostAppServicesViewer() = default;

KvLmDbDatabasePtr KvDbHostAppServicesViewer::readFile(const KvString& fileName, bool allowCp,
                                                      bool partial, uint32_t shareMode,
                                                      const KvString& password) {
    KvStreamBufPtr stream = kvLmSystemServices()->createFile(fileName, KvFile::kFileRead, shareMode,
                                                             KvFile::kOpenExisting);
    return readFile(stream.get(), allowCp, partial, password);
}

void KvDbHostAppServicesViewer::warning(const KvString& group, const KvError& error) {
    warning(group, error.description());
}

void KvDbHostAppServicesViewer::warning(const KvError& error) {
    warning(KvString(), error.description());
}

void KvDbHostAppServicesViewer::warning(int32_t code, const KvLmDbObjectId& object) {
    KvLmDbHostAppServices::warning(code, object);
}
