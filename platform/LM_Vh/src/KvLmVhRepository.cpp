/*
 * Reads revision storages kept in SQLite and shows their revisions in databases. A reference or
 * caller gives a revision digest, which leads to the commit, then to its handle map, then to the
 * object records, and each of these is hashed against the digest that named it. A checked-out
 * database carries an extension object with its repository, branch, shown revision and handle map;
 * later calls find the repository through it and replace only the objects that differ. The
 * repository caches commits, recent handle maps and prepared statements between calls.
 */
#include <LM_Vh/KvLmVhRepository.h>

#include "KvLmVhSqlite.h"
#include "KvLmVhStore.h"

#include <BK_Root/KvRxObjectImpl.h>
#include <LM_DbCore/KvLmDbHostAppServices.h>

#include <filesystem>
#include <list>
#include <set>
#include <unordered_map>

KV_RX_DEFINE_MEMBERS(KvLmVhStorage, KvRxObject, u"KvLmVhStorage")
KV_RX_DEFINE_MEMBERS(KvLmVhRepository, KvLmVhStorage, u"KvLmVhRepository")

KvLmVhStorage::~KvLmVhStorage() = default;

namespace KvLmVhStore {

using KvLmVhSql::Statement;
using KvLmVhSql::storageError;

// An aggregate query gives a row even when nothing matches, so the count is read without testing
// the step.
bool hasTable(const KvLmVhSql::Connection& db, const char* name) {
    Statement st(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    st.bindText(1, name);
    st.step();
    return st.integer(0) == 1;
}

// Runs from the general to the particular, so that the error names the real trouble: not SQLite at
// all, another kind of database, a version too new, then a version that is invalid or lacks its
// table. Returns the version.
int checkFormat(const KvLmVhSql::Connection& db) {
    // A file that is not SQLite fails on its first read.
    {
        Statement probe(db, "SELECT count(*) FROM sqlite_schema");
        probe.step();
    }
    Statement st(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                     "('format', 'refs', 'commits', 'trees', 'objects')");
    st.step();
    // Table names are unique within an SQLite schema, so a count of five means that each of the
    // five is present.
    if (st.integer(0) != 5)
        throw storageError(db.name(), u"the file is an SQLite database of another kind");
    Statement fmt(db, "SELECT magic, version FROM format");
    if (!fmt.step() || fmt.text(0) != kMagic)
        throw storageError(db.name(), u"the file is an SQLite database of another kind");
    const int64_t version = fmt.integer(1);
    if (version > kKvLmVhFormatVersion)
        throw storageError(db.name(),
                           KvString::fromUtf8("format version " + std::to_string(version) +
                                              " is newer than this program reads (" +
                                              std::to_string(kKvLmVhFormatVersion) + ")"));
    if (version < 1)
        throw storageError(db.name(), u"the format version is not valid");
    // Version 1 storages pass without this table, which is why the code below asks hasTable before
    // it names `deltas` in a query.
    if (version >= 2 && !hasTable(db, "deltas"))
        throw storageError(db.name(), u"the table of handle map changes is missing");
    return int(version);
}

std::map<KvString, KvLmVhDigest> references(const KvLmVhSql::Connection& db) {
    std::map<KvString, KvLmVhDigest> refs;
    Statement st(db, "SELECT name, digest FROM refs");
    while (st.step()) {
        KvString name = KvString::fromUtf8(st.text(0));
        auto digest = KvLmVhDigest::fromBytes(st.blob(1));
        // A blob of another length than 20 bytes stops the whole listing; no reference is skipped
        // silently.
        if (!digest)
            throw storageError(db.name(),
                               KvString(u"the reference \"") + name + u"\" does not hold a digest");
        refs[name] = *digest;
    }
    return refs;
}

// commitInfo reads these columns by position, 0 for the tree to 5 for the user data, so the order
// here and the indices there must change together.
const char* const kSelectCommit =
    "SELECT tree, parents, author, description, date, userdata FROM commits WHERE digest = ?1";

// Prepares a statement for this one read; the overload below takes one that the caller keeps for
// many reads.
std::optional<KvLmVhCommitInfo> commitInfo(const KvLmVhSql::Connection& db,
                                           const KvLmVhDigest& digest) {
    Statement st(db, kSelectCommit);
    return commitInfo(st, db, digest);
}

// Tells a missing revision (nothing) from a damaged one (KvError), so each caller can decide what
// absence means.
std::optional<KvLmVhCommitInfo> commitInfo(Statement& st, const KvLmVhSql::Connection& db,
                                           const KvLmVhDigest& digest) {
    // The statement may be a cached one. Resetting it on each way out, throws included, leaves it
    // ready for the next bind and does not hold SQLite's read lock between calls.
    KvLmVhSql::ResetOnExit reset{st};
    st.bind(1, digest.view());
    if (!st.step())
        return std::nullopt;
    const KvString which = KvString::fromUtf8("revision " + digest.hex());
    auto tree = KvLmVhDigest::fromBytes(st.blob(0));
    if (!tree)
        throw storageError(db.name(), which + u": the handle map digest is not valid");
    std::vector<KvLmVhDigest> parents;
    try {
        parents = kvLmVhDecodeParents(st.blob(1));
    } catch (const KvError& e) {
        throw storageError(db.name(), which + u": " + e.description());
    }
    const std::string author = st.text(2), description = st.text(3);
    const int64_t date = st.integer(4);
    const std::string_view userData = st.blob(5);
    // The hash covers all six columns, so an altered tree, parent list or text is found before
    // anything is handed out. The user data is still a view of the current row here, hence the
    // check runs before the statement is reset.
    if (kvLmVhSha1(kvLmVhCommitBytes(*tree, parents, author, description, date, userData)) !=
        digest)
        throw storageError(db.name(), which + u": the stored commit does not match its digest");
    KvLmVhCommitInfo info;
    info.tree = *tree;
    for (const auto& p : parents)
        info.parents.append(p);
    info.digest = digest;
    info.annotation.author = KvString::fromUtf8(author);
    info.annotation.description = KvString::fromUtf8(description);
    info.annotation.date = KvTimeStamp::fromMilliseconds(date);
    // A matching digest proves that the record is unaltered, not that its date can be shown, so
    // the range is tested separately.
    if (!info.annotation.date.inYearRange())
        throw storageError(db.name(),
                           which + KvString::fromUtf8(": its date (" + std::to_string(date) +
                                                      " ms from 1970) is outside the years 1 to "
                                                      "9999"));
    return info;
}

// Goes from the wanted map back through its bases until one is stored whole, then applies the
// collected changes in one step. If map 3 is stored against 2 and 2 against 1, which is whole, the
// chain holds the changes of 3, then of 2, and the base is map 1.
KvLmVhTree tree(const KvLmVhSql::Connection& db, const KvLmVhDigest& hash) {
    const KvString which = KvString::fromUtf8("handle map " + hash.hex());
    // The changes from the map stored whole up to this one, newest first.
    std::vector<KvLmVhTreeDelta> chain;
    std::set<KvLmVhDigest> seen;
    KvLmVhDigest at = hash;
    const bool deltas = hasTable(db, "deltas");
    Statement whole(db, "SELECT map FROM trees WHERE hash = ?1");
    // Optional because SQLite cannot prepare a statement on a table that does not exist.
    std::optional<Statement> changes;
    if (deltas)
        changes.emplace(db, "SELECT base, list FROM deltas WHERE hash = ?1");
    KvLmVhTree base;
    for (;;) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so each round
        // resets first.
        whole.reset();
        whole.bind(1, at.view());
        if (whole.step()) {
            const std::string_view blob = whole.blob(0);
            const KvString whichAt = KvString::fromUtf8("handle map " + at.hex());
            // The whole map is checked against its own digest, so damage is reported under the map
            // that holds it and not under the one asked for.
            if (kvLmVhSha1(blob) != at)
                throw storageError(db.name(), whichAt + u" does not match its digest");
            try {
                base = kvLmVhDecodeTree(blob);
            } catch (const KvError& e) {
                throw storageError(db.name(), whichAt + u": " + e.description());
            }
            break;
        }
        if (!changes)
            throw storageError(db.name(), which + u" is missing");
        changes->reset();
        changes->bind(1, at.view());
        if (!changes->step())
            throw storageError(
                db.name(),
                at == hash ? which + u" is missing"
                           : which + KvString::fromUtf8(": its base " + at.hex() + " is missing"));
        // Without this set, changes whose bases lead back to an earlier map would keep the loop
        // running forever.
        if (!seen.insert(at).second)
            throw storageError(db.name(), which + u": its bases form a loop");
        auto next = KvLmVhDigest::fromBytes(changes->blob(0));
        if (!next)
            throw storageError(db.name(), which + u": a base digest is not valid");
        try {
            chain.push_back(kvLmVhDecodeTreeDelta(changes->blob(1)));
        } catch (const KvError& e) {
            throw storageError(db.name(), which + u": " + e.description());
        }
        at = *next;
    }
    if (!chain.empty()) {
        // One pass over the base: the newest change of each handle wins.
        std::map<KvDbHandle, std::optional<KvLmVhDigest>> merged;
        // emplace keeps an entry that is already there, and the chain runs newest first. If the
        // newest changes take handle 5 away and older ones set it, the removal stays.
        for (const auto& delta : chain)
            for (const auto& [handle, entry] : delta)
                merged.emplace(handle, entry);
        chain.clear();
        base = kvLmVhApplyTreeDelta(base, KvLmVhTreeDelta(merged.begin(), merged.end()));
        // The maps in between are never built, so this one hash vouches for all the changes
        // applied. It works because encoding the result gives the same bytes the digest was taken
        // from; a change to the encoding would break it.
        if (kvLmVhSha1(kvLmVhEncodeTree(base)) != hash)
            throw storageError(db.name(), which + u" does not match its digest");
    }
    return base;
}

// Finds out how a map is stored without reading its entries. Nothing is returned when neither
// table has it.
std::optional<TreeForm> treeForm(const KvLmVhSql::Connection& db, const KvLmVhDigest& hash) {
    {
        Statement st(db, "SELECT length(map) FROM trees WHERE hash = ?1");
        st.bind(1, hash.view());
        if (st.step())
            return TreeForm{(st.integer(0) - 8) / 28, 0};
    }
    if (!hasTable(db, "deltas"))
        return std::nullopt;
    Statement st(db, "SELECT entries, span FROM deltas WHERE hash = ?1");
    st.bind(1, hash.view());
    if (!st.step())
        return std::nullopt;
    return TreeForm{st.integer(0), st.integer(1)};
}

// Appends to `out` in the order of the entries. When it throws, `out` keeps the objects loaded
// before the failing one.
void loadObjects(const KvLmVhSql::Connection& db, const KvLmVhTree& entries,
                 std::vector<KvLmDbObjectData>& out) {
    Statement st(db, "SELECT record FROM objects WHERE hash = ?1");
    for (const auto& [handle, hash] : entries) {
        st.reset();
        st.bind(1, hash.view());
        const KvString which = KvString(u"object ") + handle.ascii();
        if (!st.step())
            throw storageError(db.name(), which + u": its record is missing");
        const std::string_view record = st.blob(0);
        if (kvLmVhSha1(record) != hash)
            throw storageError(db.name(), which + u": its record does not match its hash");
        KvLmDbObjectData data;
        try {
            data = kvLmDbDecodeObject(record);
        } catch (const KvError& e) {
            throw storageError(db.name(), which + u": " + e.description());
        }
        // The hash shows that the record's bytes are intact; this test catches a map entry that
        // points at the intact record of a different object.
        if (data.handle != handle)
            throw storageError(db.name(), which + u": its record carries another handle");
        out.push_back(std::move(data));
    }
}

KvLmDbDrawing drawing(const KvLmVhSql::Connection& db, const KvLmVhTree& tree) {
    KvLmDbDrawing d;
    d.objects.reserve(tree.size());
    loadObjects(db, tree, d.objects);
    return d;
}

} // namespace KvLmVhStore

namespace {
// What a checked-out database keeps of its storage: the repository, the branch it is on, the
// revision it shows and that revision's handle map.
class KvLmVhCheckout : public KvRxObject {
public:
    static KvRxClass* desc();
    KvRxClass* isA() const override { return desc(); }
    KvRxObject* queryX(const KvRxClass* c) const override { return kvrxQueryX(this, c); }

    // Holds the repository for as long as the database keeps this extension, so a caller may drop
    // its own pointer after a checkout.
    KvLmVhRepositoryPtr repository;
    KvString branch;
    KvLmVhDigest shown;
    // Must describe the objects the database holds now: show computes the next replacement against
    // it, and a stale map would leave wrong objects in place.
    KvLmVhTree tree;
};
KvRxClass* KvLmVhCheckout::desc() {
    static KvRxClass* s_desc = kvrxBuiltinClass(u"KvLmVhCheckout", KvRxObject::desc(), nullptr);
    return s_desc;
}

KvLmVhCheckout* checkoutOf(KvLmDbDatabase* database) {
    if (!database)
        throw KvError(u"There is no revision database.");
    // The cast gives null both for a database without an extension and for one with an extension
    // of another type, so one message covers both.
    auto* c = dynamic_cast<KvLmVhCheckout*>(database->revisionExtension().get());
    if (!c)
        throw KvError(u"The database was not checked out of a revision storage.");
    return c;
}

constexpr size_t kTreeCacheSize = 4;
} // namespace

struct KvLmVhRepository::Impl {
    // Declared before the statements so that it is destroyed after them: SQLite wants statements
    // finalized before their connection closes.
    KvLmVhSql::Connection db;
    KvString path;
    KvLmDbHostAppServices* services = nullptr;
    // Entries cannot go stale, as the digest fixes the content, and nothing here removes them. Map
    // nodes do not move, so the references info hands out stay valid while further commits are
    // read.
    std::map<KvLmVhDigest, KvLmVhCommitInfo> commits;
    // The last handle maps read, newest first: listing compares each revision with its
    // parents, which are the next ones compared.
    std::list<std::pair<KvLmVhDigest, std::shared_ptr<const KvLmVhTree>>> trees;
    // Statements of the frequent reads, prepared once.
    std::unique_ptr<KvLmVhSql::Statement> selectCommit;
    std::unique_ptr<KvLmVhSql::Statement> selectChanges;
    std::unique_ptr<KvLmVhSql::Statement> selectTreeLength;
    bool hasChanges = false;
    bool hasDeltas = false;
    // The number of live ReadScope objects; the transaction begins when it leaves 0 and ends when
    // it returns there.
    int readScopes = 0;

    // Runs once the format has been checked and before any other read. While the flags are false,
    // stored change lists are ignored and maps stored as changes count as missing in treeEntries.
    void opened() {
        hasChanges = KvLmVhStore::hasTable(db, "changes");
        hasDeltas = KvLmVhStore::hasTable(db, "deltas");
    }

    /// The stored changes of `revision` against its parent at `position`; nothing when the
    /// storage keeps none for it. KvError when the stored list is damaged.
    std::optional<KvLmVhChangeList> storedChanges(const KvLmVhDigest& revision, int64_t position) {
        if (!hasChanges)
            return std::nullopt;
        KvLmVhSql::Statement& st = KvLmVhSql::prepared(
            selectChanges, db, "SELECT hash, list FROM changes WHERE digest = ?1 AND parent = ?2");
        KvLmVhSql::ResetOnExit reset{st};
        st.bind(1, revision.view());
        st.bind(2, position);
        if (!st.step())
            return std::nullopt;
        const KvString which =
            KvString::fromUtf8("revision " + revision.hex() + ": the change list against parent " +
                               std::to_string(position + 1));
        const std::string_view list = st.blob(1);
        // A hash column of the wrong length gives an empty optional, which equals no digest, so it
        // fails here too.
        if (KvLmVhDigest::fromBytes(st.blob(0)) != kvLmVhSha1(list))
            throw KvLmVhSql::storageError(db.name(), which + u" does not match its hash");
        KvLmVhChangeList changes;
        try {
            changes = kvLmVhDecodeChanges(list);
        } catch (const KvError& e) {
            throw KvLmVhSql::storageError(db.name(), which + u": " + e.description());
        }
        // `position` must be an index into the revision's parents; getRevisionDifference takes it
        // from its loop over them.
        checkChanges(changes, revision, info(revision).parents[position], which);
        return changes;
    }

    /// The number of entries of a stored handle map, from its length or its stored count
    /// alone; -1 when missing.
    int64_t treeEntries(const KvLmVhDigest& hash) {
        KvLmVhSql::Statement& st = KvLmVhSql::prepared(
            selectTreeLength, db,
            hasDeltas ? "SELECT (length(map) - 8) / 28 FROM trees WHERE hash = ?1 UNION ALL "
                        "SELECT entries FROM deltas WHERE hash = ?1"
                      : "SELECT (length(map) - 8) / 28 FROM trees WHERE hash = ?1");
        KvLmVhSql::ResetOnExit reset{st};
        st.bind(1, hash.view());
        // An empty map has 0 entries, so a missing one needs a negative value.
        return st.step() ? st.integer(0) : -1;
    }

    /// A stored change list is covered by its own hash only, which anyone can make again: it is
    /// held against what the commit digests cover, as far as that costs no handle map read.
    /// The same maps give no changes and different ones some; the entries added, removed and
    /// modified fit both maps' entry counts. A list forged to keep those counts passes: it shows
    /// other changes in the revision list, while every drawing shown is still built from the
    /// maps themselves.
    void checkChanges(const KvLmVhChangeList& changes, const KvLmVhDigest& revision,
                      const KvLmVhDigest& parent, const KvString& which) {
        const KvLmVhDigest next = info(revision).tree, base = info(parent).tree;
        int64_t added = 0, removed = 0, modified = 0;
        // The conditional picks the counter to raise. Kinds other than 1 to 3 were already refused
        // by the decoder.
        for (const auto& [handle, kind] : changes)
            (kind == 1 ? added : kind == 2 ? removed : modified) += 1;
        bool agrees = (next == base) == changes.empty();
        if (agrees && next != base) {
            const int64_t n = treeEntries(next), b = treeEntries(base);
            // From 10 entries to 11 with 3 added, 2 removed and 4 modified fits: 11 = 10 + 3 - 2,
            // 3 + 4 <= 11 and 2 + 4 <= 10. Without both counts the sums mean nothing, so they are
            // left out.
            agrees = n < 0 || b < 0 ||
                     (n == b + added - removed && added + modified <= n && removed + modified <= b);
        }
        if (!agrees)
            throw KvLmVhSql::storageError(
                db.name(), which + KvString::fromUtf8(" (" + std::to_string(added) + " added, " +
                                                      std::to_string(removed) + " removed, " +
                                                      std::to_string(modified) +
                                                      " modified) does not fit the handle maps "
                                                      "of the two revisions"));
    }

    // Returns a reference into the cache. A commit that is missing or damaged throws before the
    // insertion, so no failed read is remembered.
    const KvLmVhCommitInfo& info(const KvLmVhDigest& digest) {
        auto it = commits.find(digest);
        if (it != commits.end())
            return it->second;
        auto info = KvLmVhStore::commitInfo(
            KvLmVhSql::prepared(selectCommit, db, KvLmVhStore::kSelectCommit), db, digest);
        if (!info)
            throw KvLmVhSql::storageError(
                db.name(), KvString::fromUtf8("revision " + digest.hex() + " is missing"));
        return commits.emplace(digest, std::move(*info)).first->second;
    }

    // The cache goes by the map's digest, not the revision's, so revisions with the same drawing
    // share one entry.
    std::shared_ptr<const KvLmVhTree> treeOf(const KvLmVhDigest& revision) {
        const KvLmVhDigest hash = info(revision).tree;
        for (auto it = trees.begin(); it != trees.end(); ++it)
            if (it->first == hash) {
                // Moves the node to the front without copying the map, which keeps the list in
                // order of last use.
                trees.splice(trees.begin(), trees, it);
                return trees.front().second;
            }
        auto t = std::make_shared<const KvLmVhTree>(KvLmVhStore::tree(db, hash));
        trees.emplace_front(hash, t);
        // The map used longest ago is dropped. Callers hold shared pointers, so a map they still
        // use outlives its place in the cache.
        if (trees.size() > kTreeCacheSize)
            trees.pop_back();
        return t;
    }
};

KvLmVhRepository::KvLmVhRepository()
    : m_impl(std::make_unique<Impl>()) {}

KvLmVhRepository::~KvLmVhRepository() = default;

KvSmartPtr<KvLmVhRepository> KvLmVhRepository::createObject(KvStreamBuf* stream,
                                                            KvLmDbHostAppServices* services) {
    if (!stream)
        throw KvError(u"There is no revision storage stream.");
    auto repo = KvRxObjectImpl<KvLmVhRepository>::newObject();
    Impl& impl = *repo->m_impl;
    impl.services = services;
    impl.path = stream->fileName();
    const std::string utf8 = impl.path.toUtf8();
    std::error_code ec;
    // With an error code the test returns false instead of throwing, so a name that is no readable
    // file falls through to copying the stream.
    if (!utf8.empty() && std::filesystem::is_regular_file(std::filesystem::path(utf8), ec)) {
        impl.db.openReadOnly(utf8, impl.path);
    } else {
        const int64_t length = stream->totalLength();
        // Refuses a negative length and more than 2 GiB (2^31 bytes) before the length is cast to
        // an unsigned size and allocated.
        if (length < 0 || length > (int64_t(1) << 31))
            throw KvLmVhSql::storageError(impl.path, u"the stream is too large");
        std::string bytes(size_t(length), '\0');
        // The stream may have been read before, and the copy must start at its first byte.
        stream->rewind();
        if (length)
            stream->getBytes(bytes.data(), uint64_t(length));
        impl.db.openBytes(std::move(bytes), impl.path);
    }
    KvLmVhStore::checkFormat(impl.db);
    impl.opened();
    return repo;
}

// A null repository makes the scope do nothing, so a caller need not branch.
KvLmVhRepository::ReadScope::ReadScope(KvLmVhRepository* repository)
    : m_repository(repository) {
    if (!m_repository)
        return;
    Impl& impl = *m_repository->m_impl;
    // A plain BEGIN is deferred in SQLite: the lock and the view of the file come with the first
    // read. The count is raised afterwards, so a BEGIN that throws leaves it unchanged.
    if (impl.readScopes == 0)
        impl.db.exec("BEGIN");
    ++impl.readScopes;
}

KvLmVhRepository::ReadScope::~ReadScope() {
    if (!m_repository)
        return;
    Impl& impl = *m_repository->m_impl;
    // The result is ignored because an exception leaving a destructor would end the program.
    if (--impl.readScopes == 0)
        sqlite3_exec(impl.db.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

const KvString& KvLmVhRepository::fileName() const {
    return m_impl->path;
}

KvLmVhCommitInfo KvLmVhRepository::getCommitInfo(const KvLmVhDigest& digest) {
    return m_impl->info(digest);
}

KvLmVhTree KvLmVhRepository::revisionTree(const KvLmVhDigest& digest) {
    return *m_impl->treeOf(digest);
}

// Overwrites names the storage has and leaves other entries of the caller's map alone.
void KvLmVhRepository::getReferences(std::map<KvString, KvLmVhDigest>& references) {
    for (auto& [name, digest] : KvLmVhStore::references(m_impl->db))
        references[name] = digest;
}

void KvLmVhRepository::setReference(const KvString& name, const KvLmVhDigest& digest) {
    // The reader never writes: the writer opens the file on its own connection.
    KvLmVhWriter writer(m_impl->path);
    writer.setReference(name, digest);
}

// Reads everything first, then changes the database, then records the new state, so a failed read
// leaves the old revision shown and still described correctly.
void KvLmVhRepository::show(KvLmDbDatabase* database, const KvString& branch,
                            const KvLmVhDigest& digest) {
    KvLmVhCheckout* c = checkoutOf(database);
    if (c->repository.get() != this)
        throw KvError(u"The database belongs to another revision storage.");
    // A null digest stands for a branch without a revision. Clearing the map makes the next call
    // take the full path.
    if (digest.isNull()) {
        database->showDrawing(KvLmDbDrawing());
        c->branch = branch;
        c->shown = digest;
        c->tree.clear();
        return;
    }
    // One read transaction for the map and the records.
    ReadScope scope(this);
    auto tree = m_impl->treeOf(digest);
    std::vector<KvDbHandle> removed;
    std::vector<KvLmDbObjectData> objects;
    // An empty map means that nothing is shown yet or that the shown revision has no objects; in
    // both cases the whole drawing is loaded.
    const bool incremental = !c->tree.empty();
    if (incremental) {
        // Only what differs from the shown revision is read and replaced.
        KvLmVhTree changed;
        auto a = tree->cbegin();
        auto b = c->tree.cbegin();
        // With {1:A, 2:B, 3:C} shown and {1:A, 2:X, 4:D} wanted, objects 2 and 4 are read, 3 is
        // removed and 1 stays untouched.
        while (a != tree->cend() || b != c->tree.cend()) {
            if (b == c->tree.cend() || (a != tree->cend() && a->first < b->first)) {
                changed.push_back(*a++);
            } else if (a == tree->cend() || b->first < a->first) {
                removed.push_back((b++)->first);
            } else {
                if (a->second != b->second)
                    changed.push_back(*a);
                ++a;
                ++b;
            }
        }
        KvLmVhStore::loadObjects(m_impl->db, changed, objects);
    } else {
        KvLmVhStore::loadObjects(m_impl->db, *tree, objects);
    }
    try {
        if (incremental) {
            database->applyChanges(removed, objects);
        } else {
            KvLmDbDrawing next;
            next.objects = std::move(objects);
            database->showDrawing(next);
        }
    } catch (const KvError& e) {
        // Errors from the database know nothing of the storage, so the file and revision are added
        // to the message.
        throw KvLmVhSql::storageError(m_impl->path, KvString::fromUtf8("revision " + digest.hex()) +
                                                        u": " + e.description());
    }
    // Set last: had the drawing failed to change, these values would name a revision that is not
    // shown.
    c->branch = branch;
    c->shown = digest;
    c->tree = *tree;
}

KvLmDbDatabasePtr KvLmVhRepository::checkoutAt(const KvLmVhDigest& digest, const KvString& branch) {
    KvLmDbDatabasePtr db = KvLmDbDatabase::createObject(m_impl->services);
    auto c = KvRxObjectImpl<KvLmVhCheckout>::newObject();
    c->repository = KvLmVhRepositoryPtr(this);
    // The extension has to be attached before show, which looks it up in the database and throws
    // without it.
    db->setRevisionExtension(KvRxObjectPtr(c));
    show(db.get(), branch, digest);
    return db;
}

// References are read from the file at each call, not cached, so a branch moved by a writer is
// seen. An unknown name turns into a null digest here, while switchBranch refuses it.
KvLmDbDatabasePtr KvLmVhRepository::checkout(const KvString& localBranch, const KvString&, bool) {
    std::map<KvString, KvLmVhDigest> refs;
    getReferences(refs);
    auto it = refs.find(localBranch);
    return checkoutAt(it == refs.end() ? KvLmVhDigest() : it->second, localBranch);
}

KvLmVhRepositoryPtr KvLmVhRevisionControl::getRepository(KvLmDbDatabase* database) {
    return checkoutOf(database)->repository;
}

KvString KvLmVhRevisionControl::getLocalBranch(KvLmDbDatabase* database, KvLmVhDigest* digest) {
    KvLmVhCheckout* c = checkoutOf(database);
    if (digest)
        *digest = c->shown;
    return c->branch;
}

void KvLmVhRevisionControl::switchBranch(KvLmDbDatabase* database, const KvString& branch, bool) {
    KvLmVhCheckout* c = checkoutOf(database);
    std::map<KvString, KvLmVhDigest> refs;
    c->repository->getReferences(refs);
    auto it = refs.find(branch);
    // Thrown before anything is shown, so the database stays on its present branch and revision.
    if (it == refs.end())
        throw KvLmVhSql::storageError(c->repository->fileName(),
                                      KvString(u"there is no branch \"") + branch + u"\"");
    c->repository->show(database, branch, it->second);
}

void KvLmVhRevisionControl::showRevision(KvLmDbDatabase* database, const KvString& branch,
                                         const KvLmVhDigest& digest) {
    checkoutOf(database)->repository->show(database, branch, digest);
}

void KvLmVhRevisionControl::getRevisionDifference(KvLmDbDatabase* database,
                                                  const KvLmVhDigest& digest,
                                                  const KvLmVhDigest& base,
                                                  std::map<KvDbHandle, ChangeType>& changes) {
    KvLmVhRepository::Impl& impl = *checkoutOf(database)->repository->m_impl;
    // A parent's changes are usually stored with the commit; other pairs compare the maps.
    std::optional<KvLmVhChangeList> list;
    const KvArray<KvLmVhDigest>& parents = impl.info(digest).parents;
    for (int32_t i = 0; i < parents.size(); ++i)
        if (parents[i] == base) {
            // The index is also the parent position under which the list is stored. The search
            // ends at the first match, even when nothing is stored for it.
            list = impl.storedChanges(digest, i);
            break;
        }
    // Tests for an absent list, not an empty one: a stored list without entries is an answer,
    // namely no changes. The temporary shared pointers keep both maps alive until the comparison
    // returns.
    if (!list)
        list = kvLmVhTreeChanges(*impl.treeOf(digest), *impl.treeOf(base));
    // Kinds are 1 to 3 from either source, so the cast gives a named value. Handles already in
    // `changes` are overwritten when listed and kept otherwise.
    for (const auto& [handle, kind] : *list)
        changes[handle] = ChangeType(kind);
}
