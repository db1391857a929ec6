#include <ViewerRevisions/KvRevisionController.h>

#include <BK_Root/KvCodePage.h>
#include <BK_Root/KvError.h>
#include <LM_Vh/KvLmVhRepository.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {
const KvString kMaster(u"master");
const char16_t* const kDateFormat = u"%m/%d/%Y %X";
} // namespace

RevisionRecord::RevisionRecord() {
    commit.annotation =
        KvLmVhCommitAnnotation(KvString(), KvString(), KvTimeStamp(KvTimeStamp::kInitNone));
}

KvString kvRevisionIdOf(const KvLmVhDigest& digest) {
    return KvString(reinterpret_cast<const char*>(digest.bytes.data()), digest.bytes.size(),
                    KvCodePageId::CP_UTF8_46);
}

KvRevisionController::KvRevisionController() = default;

KvRevisionController::~KvRevisionController() {
    m_database = nullptr;
}

void KvRevisionController::close() {
    m_database = nullptr;
}

bool KvRevisionController::openRevisionStorage(const KvString& path, KvLmDwgImportParams* params,
                                               KvString* message) {
    KvRxSystemServices* services = kvLmSystemServices();
    KvStreamBufPtr stream;
    try {
        stream = services->createFile(path, KvFile::kFileRead | KvFile::kFileWrite,
                                      KvFile::kShareDenyNo, KvFile::kOpenExisting);
    } catch (const KvError&) {
        // A file that can't be opened for writing (read-only medium or permissions) is read
        // all the same: the storage is only ever read.
        stream = services->createFile(path, KvFile::kFileRead, KvFile::kShareDenyNo,
                                      KvFile::kOpenExisting);
    }
    if (!stream) {
        if (message)
            *message = KvString(u"Revision storage \"") + path + u"\": there is no stream to read.";
        return false;
    }
    // Everything is prepared on locals first: a storage that fails leaves the controller as
    // it was.
    KvLmVhRepositoryPtr repo = KvLmVhRepository::createObject(stream.get(), &m_hostServices);
    KvLmDbDatabasePtr db = repo->checkout(kMaster, kMaster, true);
    db->disableUndoRecording(false);

    KvLmDbDatabasePtr previous = m_database;
    KvLmDwgImportParams* previousParams = m_importParams;
    m_database = db;
    m_importParams = params;
    try {
        KvArray<KvString> branches;
        KvArray<RevisionRecord> records;
        listRevisions(branches, records);
        if (!records.isEmpty()) {
            const RevisionRecord& newest = records[0];
            bool onMaster = false;
            for (const KvString& b : newest.branches)
                onMaster = onMaster || b == kMaster;
            if (!onMaster)
                switchToRevision(newest);
        }
        auto dictionary = KvSmartPtr<KvLmDbDictionary>(
            db->getLayoutDictionaryId(true).safeOpenObject(KvLmDb::kForRead));
        m_paperLayoutCount = std::max(0, dictionary->numEntries() - 1);
    } catch (...) {
        m_database = previous;
        m_importParams = previousParams;
        throw;
    }
    return true;
}

KvString KvRevisionController::localBranch() const {
    if (!m_database)
        return KvString();
    return KvLmVhRevisionControl::getLocalBranch(m_database.get(), nullptr);
}

KvLmVhDigest KvRevisionController::shownDigest() const {
    KvLmVhDigest digest;
    if (m_database)
        KvLmVhRevisionControl::getLocalBranch(m_database.get(), &digest);
    return digest;
}

bool KvRevisionController::switchToRevision(const RevisionRecord& record, KvString* message) {
    if (message)
        *message = KvString();
    if (!m_database)
        return false;
    try {
        const KvString current = KvLmVhRevisionControl::getLocalBranch(m_database.get(), nullptr);
        KvString branch;
        for (const KvString& b : record.branches)
            if (b == current) {
                branch = b;
                break;
            }
        if (branch.isEmpty()) {
            if (record.branches.isEmpty())
                return false;
            branch = record.branches[0];
        }
        KvLmVhRevisionControl::showRevision(m_database.get(), branch, record.digest);
        m_database->disableUndoRecording(false);
        return true;
    } catch (const KvError& e) {
        if (message)
            *message = e.description();
        return false;
    }
}

bool KvRevisionController::switchToBranch(const KvString& name, KvString* message) {
    KvString local;
    KvString& text = message ? *message : local;
    text = KvString();
    if (!m_database || name.isEmpty())
        return false;
    const KvString current = KvLmVhRevisionControl::getLocalBranch(m_database.get(), nullptr);
    if (current.isEmpty())
        return false;
    if (current == name) {
        text = KvString(u"There is nothing to switch");
        return false;
    }
    try {
        KvLmVhRevisionControl::switchBranch(m_database.get(), name, true);
    } catch (const KvError& e) {
        text = e.description();
        return false;
    }
    return true;
}

KvRxObjectPtr KvRevisionController::checkoutRevision(const RevisionRecord& record) {
    if (!m_database || record.branches.isEmpty())
        return KvRxObjectPtr();
    try {
        KvLmVhRepositoryPtr repo = KvLmVhRevisionControl::getRepository(m_database.get());
        return KvRxObjectPtr(repo->checkoutAt(record.digest, record.branches[0]));
    } catch (const KvError&) {
        return KvRxObjectPtr();
    }
}

RevisionRecord KvRevisionController::makeRevisionRecord(const KvLmVhRepositoryPtr& repo,
                                                        const KvLmVhDigest& digest,
                                                        const KvLmVhCommitInfo& info,
                                                        const KvString& name, bool isHead) {
    RevisionRecord r;
    r.date = info.annotation.date.strftime(kDateFormat);
    r.digest = repo->getCommitInfo(digest).digest;
    r.id = kvRevisionIdOf(r.digest);
    r.isHead = isHead;
    r.author = info.annotation.author;
    r.description = info.annotation.description;
    r.branches.append(name);
    std::map<KvDbHandle, KvLmVhRevisionControl::ChangeType> changes;
    for (const KvLmVhDigest& parent : info.parents) {
        const KvLmVhDigest parentDigest = repo->getCommitInfo(parent).digest;
        r.parents.append(kvRevisionIdOf(parentDigest));
        KvLmVhRevisionControl::getRevisionDifference(m_database.get(), r.digest, parentDigest,
                                                     changes);
    }
    r.changes = std::move(changes);
    r.commit = info;
    return r;
}

void KvRevisionController::listRevisions(KvArray<KvString>& branches,
                                         KvArray<RevisionRecord>& records) {
    branches = KvArray<KvString>();
    records = KvArray<RevisionRecord>();
    if (!m_database)
        return;
    KvLmVhRepositoryPtr repo = KvLmVhRevisionControl::getRepository(m_database.get());
    // One read transaction for the whole walk: the file's lock is taken once.
    KvLmVhRepository::ReadScope scope(repo.get());
    std::map<KvString, KvLmVhDigest> references;
    repo->getReferences(references);

    // The listed digests with their record's index: each revision is recorded once however
    // many references and merge paths reach it.
    std::map<KvLmVhDigest, int32_t> listed;
    std::vector<RevisionRecord> list;
    auto addBranch = [](RevisionRecord& r, const KvString& name) {
        for (const KvString& b : r.branches)
            if (b == name)
                return false;
        r.branches.append(name);
        return true;
    };
    for (const auto& [name, head] : references) {
        branches.append(name);
        const KvLmVhCommitInfo headInfo = repo->getCommitInfo(head);
        auto found = listed.find(head);
        if (found != listed.end()) {
            addBranch(list[size_t(found->second)], name);
        } else {
            listed.emplace(head, int32_t(list.size()));
            list.push_back(makeRevisionRecord(repo, head, headInfo, name, true));
        }
        // Parent links are followed with a list of revisions still to visit, not by
        // recursion: a long history must not grow the stack. The order of visits is the
        // recursive walk's (each parent's ancestors before the next parent).
        std::vector<std::pair<KvLmVhCommitInfo, int32_t>> stack;
        stack.emplace_back(headInfo, 0);
        while (!stack.empty()) {
            auto& [info, next] = stack.back();
            if (next >= info.parents.size()) {
                stack.pop_back();
                continue;
            }
            const KvLmVhDigest parent = info.parents[next++];
            auto it = listed.find(parent);
            if (it != listed.end()) {
                RevisionRecord& r = list[size_t(it->second)];
                if (!addBranch(r, name))
                    continue;
                KvLmVhCommitInfo copy = r.commit;
                stack.emplace_back(std::move(copy), 0);
            } else {
                listed.emplace(parent, int32_t(list.size()));
                KvLmVhCommitInfo parentInfo = repo->getCommitInfo(parent);
                list.push_back(makeRevisionRecord(repo, parent, parentInfo, name, false));
                stack.emplace_back(std::move(parentInfo), 0);
            }
        }
    }
    std::sort(list.begin(), list.end(), [](const RevisionRecord& a, const RevisionRecord& b) {
        return a.commit.annotation.date.packedValue() > b.commit.annotation.date.packedValue();
    });
    records.reserve(int32_t(list.size()));
    for (auto& r : list)
        records.append(std::move(r));
}

KvString KvRevisionController::listedClassName(const KvString& className) {
    if (className.view().substr(0, 4) == u"AcDb")
        return KvString(className.view().substr(4));
    return className;
}

void KvRevisionController::revisionDifferences(
    const RevisionRecord& older, const RevisionRecord& newer, KvArray<KvString>& classNames,
    KvArray<KvString>& changes, KvArray<KvString>* handles, KvRxObjectPtr* olderDatabase,
    KvRxObjectPtr* newerDatabase) {
    classNames = KvArray<KvString>();
    changes = KvArray<KvString>();
    if (handles)
        *handles = KvArray<KvString>();
    if (!m_database || localBranch().isEmpty())
        return;
    std::map<KvDbHandle, KvLmVhRevisionControl::ChangeType> map;
    KvLmVhRevisionControl::getRevisionDifference(m_database.get(), newer.digest, older.digest, map);
    KvRxObjectPtr localOlder, localNewer;
    KvRxObjectPtr& olderSlot = olderDatabase ? *olderDatabase : localOlder;
    KvRxObjectPtr& newerSlot = newerDatabase ? *newerDatabase : localNewer;
    auto openIn = [](const KvRxObjectPtr& holder, KvDbHandle handle) -> KvLmDbObjectPtr {
        auto* db = dynamic_cast<KvLmDbDatabase*>(holder.get());
        if (!db)
            return KvLmDbObjectPtr();
        return KvLmDbObjectId(db, handle).openObject(KvLmDb::kForRead, true);
    };
    for (const auto& [handle, kind] : map) {
        if (handles)
            handles->append(handle.ascii());
        KvLmDbObjectPtr obj =
            m_database->getKvLmDbObjectId(handle, false, 0).openObject(KvLmDb::kForRead, true);
        if (!obj) {
            if (olderSlot.isNull())
                olderSlot = checkoutRevision(older);
            obj = openIn(olderSlot, handle);
        }
        if (!obj) {
            if (newerSlot.isNull())
                newerSlot = checkoutRevision(newer);
            obj = openIn(newerSlot, handle);
        }
        classNames.append(obj ? listedClassName(obj->isA()->name()) : KvString(u"Undefined"));
        changes.append(KvString(kind == KvLmVhRevisionControl::kAdded      ? u"Added"
                                : kind == KvLmVhRevisionControl::kModified ? u"Modified"
                                                                           : u"Deleted"));
    }
}
