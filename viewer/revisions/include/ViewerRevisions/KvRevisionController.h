// KvRevisionController: keeps one revision storage open for the viewer; lists, switches and
// compares its revisions. It never writes the storage.
#pragma once

#include <ViewerRevisions/ViewerRevisionsExport.h>

#include <ViewerRevisions/KvDbHostAppServicesViewer.h>
#include <ViewerRevisions/RevisionRecord.h>

#include <BK_Root/KvArray.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>
#include <LM_DbCore/KvLmDbDatabase.h>

class KvLmDwgImportParams;

class VIEWERREVISIONS_EXPORT KvRevisionController {
public:
    KvRevisionController();
    virtual ~KvRevisionController();
    KvRevisionController(const KvRevisionController&) = delete;
    KvRevisionController& operator=(const KvRevisionController&) = delete;

    /// Releases the checked-out database.
    virtual void close();

    /// Opens the storage read-only, checks out "master", lists the revisions, shows the newest
    /// when it is not on "master" and counts the layouts. False with `message` set when the
    /// services give no stream (nothing changes then); KvError (naming the file and the
    /// problem) for a storage that can't be read, after which the controller is as before.
    bool openRevisionStorage(const KvString& path, KvLmDwgImportParams* params,
                             KvString* message = nullptr);
    /// The branch the database is on; empty without a database.
    virtual KvString localBranch() const;
    /// The revision the database shows (null digest without one).
    virtual KvLmVhDigest shownDigest() const;
    /// Shows the record's revision on the current branch when the record is on it, else on
    /// the record's first branch. No reference moves. False without a database, for a record
    /// without branches or when the storage refuses, with the storage's reason in `message`
    /// (may be null; emptied first, and left empty in the other cases).
    virtual bool switchToRevision(const RevisionRecord& record, KvString* message = nullptr);
    /// Shows the head of the branch; false with the reason in `message` (may be null).
    virtual bool switchToBranch(const KvString& name, KvString* message);
    /// A second database showing the record's revision on its first branch; null without a
    /// database or for a record without branches, and when the storage refuses, with the
    /// storage's reason in `message` (may be null; emptied first).
    KvRxObjectPtr checkoutRevision(const RevisionRecord& record, KvString* message = nullptr);

    /// Every branch name and every revision reachable from them, newest first. The first
    /// listing after openRevisionStorage gives the list the opening made (unless a branch
    /// switch or a checkout came between); any later one reads the storage again.
    virtual void listRevisions(KvArray<KvString>& branches, KvArray<RevisionRecord>& records);
    /// How the newer revision differs from the older one, object by object in handle order:
    /// class names and change texts ("Added", "Modified", "Deleted"), and the handles. An object
    /// the shown revision lacks is read in a checkout of the older or newer one; a checkout the
    /// storage refuses throws its KvError.
    virtual void revisionDifferences(const RevisionRecord& older, const RevisionRecord& newer,
                                     KvArray<KvString>& classNames, KvArray<KvString>& changes,
                                     KvArray<KvString>* handles = nullptr,
                                     KvRxObjectPtr* olderDatabase = nullptr,
                                     KvRxObjectPtr* newerDatabase = nullptr);

    /// The class name as the comparison lists it ("AcDb" at the start dropped).
    static KvString listedClassName(const KvString& className);

    const KvLmDbDatabasePtr& database() const { return m_database; }
    /// The layouts of the revision shown at the last open, less one (never below 0); a switch
    /// does not change it.
    int32_t paperLayoutCount() const { return m_paperLayoutCount; }
    KvLmDwgImportParams* importParams() const { return m_importParams; }
    KvDbHostAppServicesViewer& hostServices() { return m_hostServices; }

protected:
    KvStaticRxObject<KvDbHostAppServicesViewer> m_hostServices;
    int32_t m_paperLayoutCount = 1;
    KvLmDwgImportParams* m_importParams = nullptr;
    KvLmDbDatabasePtr m_database;

private:
    /// Reads the list from the storage (linear in the records and their branch names).
    void readRevisionList(KvArray<KvString>& branches, KvArray<RevisionRecord>& records);
    RevisionRecord makeRevisionRecord(const KvLmVhRepositoryPtr& repo, const KvLmVhDigest& digest,
                                      const KvLmVhCommitInfo& info, const KvString& name,
                                      bool isHead);
    /// checkoutRevision, the storage's refusal thrown as its KvError.
    KvRxObjectPtr checkoutOrThrow(const RevisionRecord& record);

    /// The list the opening made, until the first listing takes it or something moves a
    /// reference.
    bool m_listKept = false;
    KvArray<KvString> m_keptBranches;
    KvArray<RevisionRecord> m_keptRecords;
    void dropKeptList();
};
