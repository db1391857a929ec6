// Revision controllers as far as the shell uses them. Revision storages need the revision
// module, which is not part of this build: opening one fails cleanly.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

class KvLmBaseImportParams;
class Viewer;

/// The controller of one open revision storage; keeps the drawing database of the checkout.
class VIEWERSHELL_EXPORT KvRevisionController {
public:
    KvRevisionController();
    virtual ~KvRevisionController();

    /// The drawing database of the current checkout, or null.
    const KvRxObjectPtr& currentRevisionDatabase() const { return m_revisionDatabase; }
    void setCurrentRevisionDatabase(KvRxObjectPtr database) {
        m_revisionDatabase = std::move(database);
    }

protected:
    KvRxObjectPtr m_revisionDatabase;
};

/// Adds the graphics devices made for each drawing database.
class VIEWERSHELL_EXPORT KvRevision2OrreryController : public KvRevisionController {
public:
    KvRevision2OrreryController();
    /// Drops the devices kept for a drawing database.
    virtual void dropDevices(const KvRxObjectPtr& database);
    ~KvRevision2OrreryController() override;
    /// Refreshes the devices kept for the current revision database (worker thread).
    void updateDevices();
};

/// Opens a revision storage into the reader; false when it cannot be opened (always, while the
/// revision module is missing).
VIEWERSHELL_EXPORT bool openRevisionStorage(Viewer& reader, const KvString& path,
                                            KvLmBaseImportParams* params);
/// Builds a scene database from the current checkout; throws KvLmViewerError when there is
/// none.
VIEWERSHELL_EXPORT void convertRevisionToOrrery(Viewer& reader);
