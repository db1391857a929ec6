/*
 * Passes the viewer's host services on to the drawing library's base class: opening by name and
 * coded warnings go through with unchanged arguments, while a warning that carries an error is
 * first cut down to the error's description text.
 */
#include <ViewerRevisions/KvDbHostAppServicesViewer.h>

#include <BK_Root/KvError.h>

KvDbHostAppServicesViewer::KvDbHostAppServicesViewer() = default;
KvDbHostAppServicesViewer::~KvDbHostAppServicesViewer() = default;

KvLmDbDatabasePtr KvDbHostAppServicesViewer::readFile(const KvString& fileName, bool allowCp,
                                                      bool partial, uint32_t shareMode,
                                                      const KvString& password) {
    // The drawing library's own opening by name: a read stream through the system services.
    return KvLmDbHostAppServices::readFile(fileName, allowCp, partial, shareMode, password);
}

void KvDbHostAppServicesViewer::warning(const KvString& group, const KvError& error) {
    warning(group, error.description());
}

// An error that comes without a group is reported under an empty group name.
void KvDbHostAppServicesViewer::warning(const KvError& error) {
    warning(KvString(), error.description());
}

void KvDbHostAppServicesViewer::warning(int32_t code, const KvLmDbObjectId& object) {
    KvLmDbHostAppServices::warning(code, object);
}
