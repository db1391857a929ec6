#include <ViewerRevisions/KvRevisionController.h>

#include <BK_Root/KvCodePage.h>
#include <BK_Root/KvError.h>
#include <LM_Vh/KvLmVhRepository.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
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
    dropKeptList();
    m_database = nullptr;
}

void KvRevisionController::dropKeptList() {
    m_listKept = false;
    m_keptBranches = KvArray<KvString>();
    m_keptRecords = KvArray<RevisionRecord>();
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
    dropKeptList();
    m_database = db;
    m_importParams = params;
    try {
        KvArray<KvString> branches;
        KvArray<RevisionRecord> records;
        readRevisionList(branches, records);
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
        // Showing the newest revision moved no reference: the list still holds.
        m_keptBranches = branches;
        m_keptRecords = records;
        m_listKept = true;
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
    dropKeptList();
    try {
        KvLmVhRevisionControl::switchBranch(m_database.get(), name, true);
    } catch (const KvError& e) {
        text = e.description();
        return false;
    }
    return true;
}

KvRxObjectPtr KvRevisionController::checkoutRevision(const RevisionRecord& record,
                                                     KvString* message) {
    if (message)
        *message = KvString();
    try {
        return checkoutOrThrow(record);
    } catch (const KvError& e) {
        if (message)
            *message = e.description();
        return KvRxObjectPtr();
    }
}

KvRxObjectPtr KvRevisionController::checkoutOrThrow(const RevisionRecord& record) {
    if (!m_database || record.branches.isEmpty())
        return KvRxObjectPtr();
    dropKeptList(); // a checkout moves the reference of the record's first branch
    KvLmVhRepositoryPtr repo = KvLmVhRevisionControl::getRepository(m_database.get());
    return KvRxObjectPtr(repo->checkoutAt(record.digest, record.branches[0]));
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

namespace {

// Records of one time stamp (a script's commits, say) are put children first, so the graph
// draws a line of history as a line: within each run of equal dates, a record comes only after
// every record of the run it is a parent of, and otherwise keeps its place.
void childrenFirstAmongEqualDates(std::vector<RevisionRecord>& list) {
    for (size_t begin = 0; begin < list.size();) {
        const auto date = list[begin].commit.annotation.date.packedValue();
        size_t end = begin + 1;
        while (end < list.size() && list[end].commit.annotation.date.packedValue() == date)
            ++end;
        if (end - begin > 1) {
            std::map<KvLmVhDigest, size_t> at;
            for (size_t i = begin; i < end; ++i)
                at.emplace(list[i].digest, i - begin);
            // children[k]: how many records of the run have record k as a parent.
            std::vector<size_t> children(end - begin, 0);
            for (size_t i = begin; i < end; ++i)
                for (const KvLmVhDigest& parent : list[i].commit.parents)
                    if (auto it = at.find(parent); it != at.end())
                        ++children[it->second];
            std::set<size_t> ready;
            for (size_t k = 0; k < children.size(); ++k)
                if (children[k] == 0)
                    ready.insert(k);
            std::vector<size_t> order;
            order.reserve(end - begin);
            while (!ready.empty()) {
                const size_t k = *ready.begin();
                ready.erase(ready.begin());
                order.push_back(k);
                for (const KvLmVhDigest& parent : list[begin + k].commit.parents)
                    if (auto it = at.find(parent); it != at.end() && --children[it->second] == 0)
                        ready.insert(it->second);
            }
            // A history is acyclic, so every record is placed; were one not, the run stays.
            if (order.size() == end - begin) {
                std::vector<RevisionRecord> ordered;
                ordered.reserve(order.size());
                for (size_t k : order)
                    ordered.push_back(std::move(list[begin + k]));
                std::move(ordered.begin(), ordered.end(), list.begin() + std::ptrdiff_t(begin));
            }
        }
        begin = end;
    }
}

} // namespace

void KvRevisionController::listRevisions(KvArray<KvString>& branches,
                                         KvArray<RevisionRecord>& records) {
    if (m_listKept && m_database) {
        branches = m_keptBranches;
        records = m_keptRecords;
        dropKeptList();
        return;
    }
    readRevisionList(branches, records);
}

void KvRevisionController::readRevisionList(KvArray<KvString>& branches,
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
    struct DigestHash {
        size_t operator()(const KvLmVhDigest& d) const {
            size_t h;
            std::memcpy(&h, d.bytes.data(), sizeof h); // a SHA-1's bytes are well mixed
            return h;
        }
    };
    std::unordered_map<KvLmVhDigest, int32_t, DigestHash> listed;
    std::vector<RevisionRecord> list;
    // The references are walked one after another, so a record holds the name of the one being
    // walked exactly when that walk gave it: the record keeps the number of the last reference
    // it got, and the walk of each reference is linear in the revisions it adds its name to.
    std::vector<int32_t> lastReference;
    int32_t reference = -1;
    auto addBranch = [&](int32_t at, const KvString& name) {
        if (lastReference[size_t(at)] == reference)
            return false;
        lastReference[size_t(at)] = reference;
        list[size_t(at)].branches.append(name);
        return true;
    };
    for (const auto& [name, head] : references) {
        ++reference;
        branches.append(name);
        const KvLmVhCommitInfo headInfo = repo->getCommitInfo(head);
        auto found = listed.find(head);
        int32_t headRecord = 0;
        if (found != listed.end()) {
            headRecord = found->second;
            addBranch(headRecord, name);
        } else {
            headRecord = int32_t(list.size());
            listed.emplace(head, headRecord);
            list.push_back(makeRevisionRecord(repo, head, headInfo, name, true));
            lastReference.push_back(reference);
        }
        // Parent links are followed with a list of revisions still to visit, not by
        // recursion: a long history must not grow the stack. The order of visits is the
        // recursive walk's (each parent's ancestors before the next parent). Each entry is a
        // record (whose commit holds the parents) and the next parent to follow.
        std::vector<std::pair<int32_t, int32_t>> stack;
        stack.emplace_back(headRecord, 0);
        while (!stack.empty()) {
            auto& [record, next] = stack.back();
            const KvArray<KvLmVhDigest>& parents = list[size_t(record)].commit.parents;
            if (next >= parents.size()) {
                stack.pop_back();
                continue;
            }
            const KvLmVhDigest parent = parents[next++];
            auto it = listed.find(parent);
            if (it != listed.end()) {
                if (addBranch(it->second, name))
                    stack.emplace_back(it->second, 0);
            } else {
                const int32_t made = int32_t(list.size());
                listed.emplace(parent, made);
                list.push_back(
                    makeRevisionRecord(repo, parent, repo->getCommitInfo(parent), name, false));
                lastReference.push_back(reference);
                stack.emplace_back(made, 0);
            }
        }
    }
    std::stable_sort(
        list.begin(), list.end(), [](const RevisionRecord& a, const RevisionRecord& b) {
            return a.commit.annotation.date.packedValue() > b.commit.annotation.date.packedValue();
        });
    childrenFirstAmongEqualDates(list);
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
        // A revision the storage can't check out is its error, not an "Undefined" object.
        if (!obj) {
            if (olderSlot.isNull())
                olderSlot = checkoutOrThrow(older);
            obj = openIn(olderSlot, handle);
        }
        if (!obj) {
            if (newerSlot.isNull())
                newerSlot = checkoutOrThrow(newer);
            obj = openIn(newerSlot, handle);
        }
        classNames.append(obj ? listedClassName(obj->isA()->name()) : KvString(u"Undefined"));
        changes.append(KvString(kind == KvLmVhRevisionControl::kAdded      ? u"Added"
                                : kind == KvLmVhRevisionControl::kModified ? u"Modified"
                                                                           : u"Deleted"));
    }
}
