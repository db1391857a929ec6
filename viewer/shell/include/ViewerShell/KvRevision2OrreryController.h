// The revision controller of the viewer with the scene databases made from its revisions.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerRevisions/KvRevisionController.h>

#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class KvLmBaseImportParams;
class Viewer;

/// Adds the scene databases and their devices made for each revision database.
class VIEWERSHELL_EXPORT KvRevision2OrreryController : public KvRevisionController {
public:
    /// Results of convertRevision.
    enum Status : int32_t { kDone = 0, kFailed = 1, kNoRevisionDatabase = 12, kStopped = 2 };

    KvRevision2OrreryController();
    ~KvRevision2OrreryController() override;

    /// Forgets the scenes made, then releases the revision database.
    void close() override;

    /// Converts the checked-out revision into a new scene database of the reader: one device
    /// per layout in tab order (named after it), one view per model view and paper viewport,
    /// one entity per drawing object. The scene becomes the reader's current database. On any
    /// failure, or when `cancel` is set, the new scene database and its table entry are
    /// removed and `message` tells why; the multi-threading mode is restored on every path.
    int32_t convertRevision(Viewer& reader, const std::atomic<bool>* cancel, KvString* message);
    /// Brings the scene made for the current revision database in line with what it shows
    /// now (objects added, removed or changed by a switch). False when there is none.
    bool updateDevices(const std::atomic<bool>* cancel = nullptr);
    /// True when a scene was made for the revision database.
    bool hasDevices(const KvRxObject* database) const;

    /// The drawing database of the current checkout, or null.
    KvRxObjectPtr currentRevisionDatabase() const { return KvRxObjectPtr(m_database); }
    /// Makes a revision database (one made by this controller) the current one.
    void setCurrentRevisionDatabase(const KvRxObjectPtr& database);

    /// Drops the devices kept for a drawing database.
    virtual void dropDevices(const KvRxObjectPtr& database);

private:
    struct SceneEntry;
    std::map<const KvRxObject*, std::shared_ptr<SceneEntry>> m_scenes;
};

/// Opens a revision storage into the reader (the drawing family's parameters). False with a
/// warning when the storage gives no stream; KvError with the file and the problem when it
/// can't be read.
VIEWERSHELL_EXPORT bool openRevisionStorage(Viewer& reader, const KvString& path,
                                            KvLmBaseImportParams* params);
/// Builds a scene database from the current checkout; throws KvLmViewerError with the status
/// and its text when the conversion fails (nothing of it stays); returns quietly when stopped.
VIEWERSHELL_EXPORT void convertRevisionToOrrery(Viewer& reader,
                                                const std::atomic<bool>* cancel = nullptr);
