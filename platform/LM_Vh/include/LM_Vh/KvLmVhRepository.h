// The revision storage: references, commits, checkouts and differences, and its writer.
#pragma once

#include <LM_Vh/LM_VhExport.h>

#include <LM_Vh/KvLmVhCommitInfo.h>
#include <LM_Vh/KvLmVhDigest.h>

#include <BK_DbRoot/KvDbHandle.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvStreamBuf.h>
#include <LM_DbCore/KvLmDbDatabase.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class KvLmDbHostAppServices;

/// The stored references of a revision storage.
class LM_VH_EXPORT KvLmVhStorage : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvLmVhStorage)
public:
    ~KvLmVhStorage() override;
    /// Fills the map with every reference and the digest it names.
    virtual void getReferences(std::map<KvString, KvLmVhDigest>& references) = 0;
    /// Writer side: points the reference at an existing revision, in one transaction. Never
    /// called by the viewer. KvError for a storage that is not a file, or a missing revision.
    virtual void setReference(const KvString& name, const KvLmVhDigest& digest) = 0;
};

/// A storage opened for reading. The SQLite database is opened read-only, so reading,
/// checking out and comparing leave the file exactly as it was.
class LM_VH_EXPORT KvLmVhRepository : public KvLmVhStorage {
    KV_RX_DECLARE_MEMBERS(KvLmVhRepository)
public:
    /// The storage behind the stream: the file it was opened on, or (for a stream that is no
    /// file) a read-only copy of its bytes. KvError naming the file when it is not a revision
    /// storage of a format this module reads.
    static KvSmartPtr<KvLmVhRepository> createObject(KvStreamBuf* stream,
                                                     KvLmDbHostAppServices* services);
    ~KvLmVhRepository() override;

    /// A new database showing the head of `localBranch` (`remoteBranch` and the flag are
    /// accepted for the usual signature). A branch without a reference gives an empty
    /// database on that branch.
    KvLmDbDatabasePtr checkout(const KvString& localBranch, const KvString& remoteBranch,
                               bool flag);
    /// A new database showing the revision, on `branch`; no reference changes.
    KvLmDbDatabasePtr checkoutAt(const KvLmVhDigest& digest, const KvString& branch);
    /// The commit information of a revision; KvError when it is missing or its stored record
    /// does not match its digest.
    KvLmVhCommitInfo getCommitInfo(const KvLmVhDigest& digest);
    /// The handle map of a revision.
    KvLmVhTree revisionTree(const KvLmVhDigest& digest);

    void getReferences(std::map<KvString, KvLmVhDigest>& references) override;
    void setReference(const KvString& name, const KvLmVhDigest& digest) override;

    const KvString& fileName() const;
    /// Makes `database` (checked out of this repository) show `digest` on `branch`.
    void show(KvLmDbDatabase* database, const KvString& branch, const KvLmVhDigest& digest);

    /// Keeps one read transaction open while it lives (nested scopes share it), so a run of
    /// reads sees one state of the file and takes its lock once. A writer waits meanwhile.
    class LM_VH_EXPORT ReadScope {
    public:
        explicit ReadScope(KvLmVhRepository* repository);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        KvLmVhRepository* m_repository;
    };

    struct Impl;

protected:
    KvLmVhRepository();

private:
    friend class KvLmVhRevisionControl;
    std::unique_ptr<Impl> m_impl;
};
using KvLmVhRepositoryPtr = KvSmartPtr<KvLmVhRepository>;

/// Revision operations on a checked-out database.
class LM_VH_EXPORT KvLmVhRevisionControl {
public:
    enum ChangeType { kAdded = 1, kDeleted = 2, kModified = 3 };

    /// The repository the database was checked out of; KvError for any other database.
    static KvLmVhRepositoryPtr getRepository(KvLmDbDatabase* database);
    /// The branch the database is on (empty when none); `digest`, when given, receives the
    /// revision it shows (null digest when the branch has no revision).
    static KvString getLocalBranch(KvLmDbDatabase* database, KvLmVhDigest* digest);
    /// Shows the head of the branch; KvError when the storage has no such reference.
    static void switchBranch(KvLmDbDatabase* database, const KvString& branch, bool flag);
    /// Shows the revision on the branch without moving any reference.
    static void showRevision(KvLmDbDatabase* database, const KvString& branch,
                             const KvLmVhDigest& digest);
    /// Adds to `changes` how `digest` differs from `base`, by handle: added, deleted or
    /// modified (another object record under the handle). No drawing is loaded. Against a
    /// parent the change list stored with the commit is read; it is covered by its own hash
    /// only, so it is held against the two handle maps as far as their sizes tell (KvError
    /// when it cannot fit them): a list forged to fit them is shown as stored.
    static void getRevisionDifference(KvLmDbDatabase* database, const KvLmVhDigest& digest,
                                      const KvLmVhDigest& base,
                                      std::map<KvDbHandle, ChangeType>& changes);
};

/// Format of the storage files this module writes by default and the newest it reads: 1 keeps
/// each revision's handle map whole, 2 mostly as its changes against the first parent's.
constexpr int kKvLmVhFormatVersion = 2;

/// Writes revision storages (tools and tests). Every write is one transaction: a failure
/// leaves the file as it was. A storage is written in the form of its format version.
class LM_VH_EXPORT KvLmVhWriter {
public:
    /// Opens an existing storage for writing; KvError when it is not one.
    explicit KvLmVhWriter(const KvString& path);
    ~KvLmVhWriter();
    KvLmVhWriter(const KvLmVhWriter&) = delete;
    KvLmVhWriter& operator=(const KvLmVhWriter&) = delete;

    /// Makes an empty storage (no references) of the format version (1 for programs that read
    /// only that); KvError when the file exists already.
    static void init(const KvString& path, int version = kKvLmVhFormatVersion);
    int formatVersion() const;

    /// Stores a revision with the parents (which must exist), the annotation and the whole
    /// drawing; returns its digest. The same content and parents give the same digest.
    KvLmVhDigest commit(const std::vector<KvLmVhDigest>& parents,
                        const KvLmVhCommitAnnotation& annotation, const KvLmDbDrawing& drawing);
    /// The same for a revision given as its first parent's drawing (an empty one without
    /// parents) with the handles of `removed` taken away (those it lacks change nothing), then
    /// the objects of `set` (distinct handles) added or put in place of the object of their
    /// handle. KvError when the result is no valid drawing. The writer keeps the drawing it
    /// wrote last, so a run of such commits each costs about what its changes cost.
    KvLmVhDigest commitChanges(const std::vector<KvLmVhDigest>& parents,
                               const KvLmVhCommitAnnotation& annotation,
                               const std::vector<KvLmDbObjectData>& set,
                               const std::vector<KvDbHandle>& removed);
    /// The layouts of a stored revision (none for a null digest).
    std::vector<KvLmDbObjectData> layoutsOf(const KvLmVhDigest& revision);
    void setReference(const KvString& name, const KvLmVhDigest& digest);
    /// The reference, or nothing.
    std::optional<KvLmVhDigest> reference(const KvString& name);
    std::map<KvString, KvLmVhDigest> references();
    /// The drawing of a stored revision.
    KvLmDbDrawing drawingOf(const KvLmVhDigest& digest);

    /// Durable writes (the default) wait for the disk at each transaction's end; without, a
    /// write stays atomic for the program but not against a power loss (tests, benchmarks).
    void setDurable(bool durable);

    /// A batch makes the writes until its end one transaction (each write stays undone alone
    /// when it fails): endBatch keeps them, abandonBatch (and a writer destroyed meanwhile)
    /// undoes them. KvError for a batch begun inside another.
    void beginBatch();
    void endBatch();
    void abandonBatch();

    /// Test aid: called between the inserts of a write with the step's name; what it throws
    /// aborts the write.
    void setFaultHook(std::function<void(const char* step)> hook);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
