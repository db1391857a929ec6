/*
 * Writes drawings as revisions into an SQLite storage where objects, handle maps and commits are
 * rows keyed by their SHA-1. Both ways to commit, from a whole drawing or from a list of changes,
 * build a Revision and pass it to store(), which writes it in one transaction. Between commits the
 * last revision stays in memory as Working, so a follow-up commit on it need not read its parent
 * back. Working must match a stored revision whenever it is marked valid; failures and dropped
 * batches therefore clear it. Inside a batch the transactions become savepoints, and nothing lasts
 * until the batch ends.
 */
#include <LM_Vh/KvLmVhRepository.h>

#include "KvLmVhSqlite.h"
#include "KvLmVhStore.h"

#include <filesystem>
#include <set>

using KvLmVhSql::Statement;
using KvLmVhSql::storageError;

namespace {
// What the writer keeps of the revision it wrote or read last, so that a revision given as
// changes costs what the changes cost.
struct Working {
    // The layout name stays empty for layout objects; for the others it tells remove() which
    // counter to lower.
    struct Entry {
        KvLmVhDigest hash;
        KvLmDbObjectKind kind = KvLmDbObjectKind::kLine;
        std::u16string layout;
    };
    // clear() leaves `revision` and `treeHash` as they were, so they mean something only while
    // this is true.
    bool valid = false;
    KvLmVhDigest revision;
    KvLmVhDigest treeHash;
    std::map<KvDbHandle, Entry> entries;
    // The stored form of the handle map, kept in step with `entries`: a change moves bytes
    // instead of encoding the map again.
    std::string blob = kvLmVhEncodeTree({});
    // Layout objects are kept whole, because commitChanges() needs their names and model flags to
    // check changes without reading the storage.
    std::map<KvDbHandle, KvLmDbObjectData> layouts;
    // Objects and viewports per layout name.
    std::map<std::u16string, int64_t> objectsIn, viewportsIn;

    void clear() {
        valid = false;
        entries.clear();
        blob = kvLmVhEncodeTree({});
        layouts.clear();
        objectsIn.clear();
        viewportsIn.clear();
    }

    // The blob is a head with the entry count in its bytes 4 to 7, then one entry per handle: 8
    // bytes of handle and 20 of SHA-1. Three entries make 8 + 3 * 28 = 92 bytes.
    static constexpr size_t kHead = 8, kEntry = 28;

    // Little-endian: the bytes 2C 01 followed by zeros give 300. The cast to uint8_t keeps a char
    // above 0x7F from being sign-extended into the higher bytes.
    static uint64_t handleAt(const std::string& blob, size_t offset) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(uint8_t(blob[offset + size_t(i)])) << (8 * i);
        return v;
    }

    // The offset of the handle's entry in the blob, or of where it would go.
    size_t offsetOf(const KvDbHandle& handle) const {
        // Binary search for the first entry not below the handle, which needs the entries in
        // ascending order. With handles 5, 9 and 12, looking for 9 ends at index 1 and returns 8 +
        // 28 = 36; looking for 10 ends at index 2 and returns 64, the place before 12.
        size_t lo = 0, hi = (blob.size() - kHead) / kEntry;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (handleAt(blob, kHead + mid * kEntry) < handle.value())
                lo = mid + 1;
            else
                hi = mid;
        }
        return kHead + lo * kEntry;
    }

    // Takes the count from `entries`, so it has to run after the map has changed.
    void setCount() {
        const uint32_t n = uint32_t(entries.size());
        for (int i = 0; i < 4; ++i)
            blob[4 + size_t(i)] = char(uint8_t(n >> (8 * i)));
    }

    // Undoes what set() did for the handle in the blob, the counters and the maps; an unknown
    // handle is ignored.
    void remove(const KvDbHandle& handle) {
        auto it = entries.find(handle);
        if (it == entries.end())
            return;
        blob.erase(offsetOf(handle), kEntry);
        if (it->second.kind == KvLmDbObjectKind::kLayout) {
            layouts.erase(handle);
        } else {
            auto& counts = it->second.kind == KvLmDbObjectKind::kViewport ? viewportsIn : objectsIn;
            // A counter that reaches zero is dropped, since commitChanges() takes any name left in
            // these maps as a layout still in use.
            if (--counts[it->second.layout] == 0)
                counts.erase(it->second.layout);
        }
        // Last, because the lines above still read the entry through `it`.
        entries.erase(it);
        setCount();
    }

    void set(const KvLmDbObjectData& o, const KvLmVhDigest& hash) {
        // Setting a handle again is a replacement. Without this the blob would hold it twice, and
        // an object moved from one layout to another would stay counted on the old one.
        remove(o.handle);
        if (o.kind == KvLmDbObjectKind::kLayout)
            layouts[o.handle] = o;
        else
            ++(o.kind == KvLmDbObjectKind::kViewport ? viewportsIn : objectsIn)[o.layout];
        entries[o.handle] =
            Entry{hash, o.kind, o.kind == KvLmDbObjectKind::kLayout ? std::u16string() : o.layout};
        std::string entry(kEntry, '\0');
        for (int i = 0; i < 8; ++i)
            entry[size_t(i)] = char(uint8_t(o.handle.value() >> (8 * i)));
        entry.replace(8, 20, hash.view());
        // Inserting at the search position keeps the blob sorted, which the next search depends
        // on.
        blob.insert(offsetOf(o.handle), entry);
        setCount();
    }

    // Follows the order of the std::map, so the result ascends by handle as compareTrees() needs.
    KvLmVhTree tree() const {
        KvLmVhTree t;
        t.reserve(entries.size());
        for (const auto& [handle, e] : entries)
            t.emplace_back(handle, e.hash);
        return t;
    }
};
} // namespace

struct KvLmVhWriter::Impl {
    KvLmVhSql::Connection db;
    int version = 1;
    std::function<void(const char*)> hook;
    Working working;
    // An open batch: writes are savepoints inside its transaction.
    bool inBatch = false;

    // Runs inside a transaction body, so an exception thrown by the hook rolls the write back just
    // as a failing statement would.
    void step(const char* name) {
        if (hook)
            hook(name);
    }

    // Runs `body` as one transaction (a savepoint within a batch); anything thrown undoes it.
    template <class F>
    void transaction(F&& body) {
        // IMMEDIATE takes the write lock at the start, so what the body reads can't be changed by
        // another writer before it writes.
        db.exec(inBatch ? "SAVEPOINT write" : "BEGIN IMMEDIATE");
        try {
            body();
            // Inside the try block, so that a commit that fails is rolled back as well.
            db.exec(inBatch ? "RELEASE write" : "COMMIT");
        } catch (...) {
            // Called directly instead of through exec(), which could throw and replace the
            // exception under way. ROLLBACK TO undoes the work but leaves the savepoint open, so
            // it needs the RELEASE after it.
            sqlite3_exec(db.handle(), inBatch ? "ROLLBACK TO write; RELEASE write" : "ROLLBACK",
                         nullptr, nullptr, nullptr);
            throw;
        }
    }

    KvLmVhCommitInfo parentInfo(const KvLmVhDigest& p) {
        auto info = KvLmVhStore::commitInfo(db, p);
        if (!info)
            throw storageError(db.name(),
                               KvString::fromUtf8("parent revision " + p.hex() + " is missing"));
        return *info;
    }

    // Makes the working revision the stored one (or the empty drawing for a null digest).
    void load(const KvLmVhDigest& revision) {
        if (working.valid && working.revision == revision)
            return;
        // Cleared first and marked valid last: if reading the storage throws in between, the
        // half-filled state is not taken for a revision.
        working.clear();
        if (!revision.isNull()) {
            const KvLmVhCommitInfo info = parentInfo(revision);
            const KvLmVhTree tree = KvLmVhStore::tree(db, info.tree);
            std::vector<KvLmDbObjectData> objects;
            KvLmVhStore::loadObjects(db, tree, objects);
            // Pairs by position: objects[i] has to be the object of tree[i].
            for (size_t i = 0; i < objects.size(); ++i)
                working.set(objects[i], tree[i].second);
            working.treeHash = info.tree;
        }
        working.revision = revision;
        working.valid = true;
    }
};

namespace {
void useRollbackJournal(KvLmVhSql::Connection& db) {
    // A read-only open of a rollback-journal file creates nothing beside it (WAL would).
    db.exec("PRAGMA journal_mode = DELETE");
}

// What the writer stores of a revision.
struct Revision {
    // Each record with its SHA-1, which is its key in the objects table.
    std::vector<std::pair<KvLmVhDigest, std::string>> records;
    // The stored form of the handle map and its entry count.
    std::string treeBlob;
    int64_t entries = 0;
    // Against the first parent: the changes of the map and the change list, when known.
    std::optional<KvLmVhTreeDelta> delta;
    // Both stay unset for a commit without parents; store() then writes the map whole.
    std::optional<KvLmVhChangeList> firstChanges;
};
} // namespace

void KvLmVhWriter::init(const KvString& path, int version) {
    if (version < 1 || version > kKvLmVhFormatVersion)
        throw storageError(path, KvString::fromUtf8("format version " + std::to_string(version) +
                                                    " is not one this program writes"));
    const std::string utf8 = path.toUtf8();
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(utf8), ec))
        throw storageError(path, u"the file exists already");
    KvLmVhSql::Connection db;
    db.openReadWrite(utf8, path, true);
    // Large pages keep a revision's handle map in few pages (it is read whole).
    db.exec("PRAGMA page_size = 65536");
    useRollbackJournal(db);
    db.exec("BEGIN IMMEDIATE");
    try {
        db.exec(
            "CREATE TABLE format (magic TEXT NOT NULL, version INTEGER NOT NULL);"
            "CREATE TABLE refs (name TEXT PRIMARY KEY, digest BLOB NOT NULL);"
            "CREATE TABLE commits (digest BLOB PRIMARY KEY, tree BLOB NOT NULL,"
            " parents BLOB NOT NULL, author TEXT NOT NULL, description TEXT NOT NULL,"
            " date INTEGER NOT NULL, userdata BLOB NOT NULL) WITHOUT ROWID;"
            "CREATE TABLE trees (hash BLOB PRIMARY KEY, map BLOB NOT NULL) WITHOUT ROWID;"
            "CREATE TABLE objects (hash BLOB PRIMARY KEY, record BLOB NOT NULL) WITHOUT ROWID;");
        db.exec(KvLmVhStore::kCreateChanges);
        // store() writes to this table only from version 2 on, so a version 1 storage does without
        // it.
        if (version >= 2)
            db.exec(KvLmVhStore::kCreateDeltas);
        Statement st(db, "INSERT INTO format (magic, version) VALUES (?1, ?2)");
        st.bindText(1, KvLmVhStore::kMagic);
        st.bind(2, int64_t(version));
        st.step();
        db.exec("COMMIT");
    } catch (...) {
        // The result is ignored so that the first error is the one reported.
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

KvLmVhWriter::KvLmVhWriter(const KvString& path)
    : m_impl(std::make_unique<Impl>()) {
    const std::string utf8 = path.toUtf8();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(utf8), ec))
        throw storageError(path, u"the file does not exist");
    m_impl->db.openReadWrite(utf8, path, false);
    m_impl->version = KvLmVhStore::checkFormat(m_impl->db);
    useRollbackJournal(m_impl->db);
}

KvLmVhWriter::~KvLmVhWriter() {
    // A batch that was never ended is dropped with everything written in it.
    if (m_impl && m_impl->inBatch)
        sqlite3_exec(m_impl->db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

int KvLmVhWriter::formatVersion() const {
    return m_impl->version;
}

void KvLmVhWriter::setDurable(bool durable) {
    // FULL makes SQLite flush to disk at the critical points of a commit. OFF leaves that to the
    // system, so a power loss can damage the file. SQLite refuses this change inside a
    // transaction, so it can't be made during a batch.
    m_impl->db.exec(durable ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
}

void KvLmVhWriter::setFaultHook(std::function<void(const char*)> hook) {
    // The hook gets "objects", "tree", "commit" and, once per parent, "changes" during a commit,
    // and "reference" when a reference is set.
    m_impl->hook = std::move(hook);
}

void KvLmVhWriter::beginBatch() {
    if (m_impl->inBatch)
        throw storageError(m_impl->db.name(), u"a batch of writes is open already");
    m_impl->db.exec("BEGIN IMMEDIATE");
    // Set only after BEGIN has succeeded; otherwise later writes would open savepoints outside the
    // batch's transaction.
    m_impl->inBatch = true;
}

void KvLmVhWriter::endBatch() {
    if (!m_impl->inBatch)
        return;
    m_impl->inBatch = false;
    try {
        m_impl->db.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_impl->db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        // Working may describe a revision that was written in this batch and is now gone, so it
        // can't serve as a parent any more.
        m_impl->working.clear();
        throw;
    }
}

void KvLmVhWriter::abandonBatch() {
    if (!m_impl->inBatch)
        return;
    m_impl->inBatch = false;
    sqlite3_exec(m_impl->db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    // As in endBatch(): load() would otherwise accept a revision that the rollback has just
    // removed.
    m_impl->working.clear();
}

namespace {
// The changes of `next` against `base`: the delta of the maps and the change list.
void compareTrees(const KvLmVhTree& next, const KvLmVhTree& base, Revision& rev) {
    // Walks both maps side by side, so both must ascend by handle. Marks are 1 for a handle only
    // in `next`, 2 for one only in `base`, 3 for a different hash. With base 1:a 2:b 3:c and next
    // 1:a 2:x 4:d, handle 1 is skipped, 2 gets mark 3, 3 gets mark 2 and 4 gets mark 1.
    KvLmVhTreeDelta delta;
    KvLmVhChangeList changes;
    auto a = next.begin(), b = base.begin();
    while (a != next.end() || b != base.end()) {
        if (b == base.end() || (a != next.end() && a->first < b->first)) {
            delta.emplace_back(a->first, a->second);
            changes.emplace_back(a->first, uint8_t(1));
            ++a;
        } else if (a == next.end() || b->first < a->first) {
            // A delta entry without a hash stands for a removed handle.
            delta.emplace_back(b->first, std::nullopt);
            changes.emplace_back(b->first, uint8_t(2));
            ++b;
        } else {
            if (a->second != b->second) {
                delta.emplace_back(a->first, a->second);
                changes.emplace_back(a->first, uint8_t(3));
            }
            ++a;
            ++b;
        }
    }
    rev.delta = std::move(delta);
    rev.firstChanges = std::move(changes);
}

// Works out the digests first, then writes objects, map, commit and change lists in one
// transaction. The rows are keyed by digest and inserted with OR IGNORE, so storing the same
// revision twice returns the same digest and adds no second row. The delta and change list in
// `rev` must be against parents[0].
KvLmVhDigest store(KvLmVhWriter::Impl& impl, const std::vector<KvLmVhDigest>& parents,
                   const KvLmVhCommitAnnotation& annotation, const Revision& rev) {
    if (!annotation.date.inYearRange())
        throw storageError(impl.db.name(), u"a commit date lies in the years 1 to 9999");
    const std::string& treeBlob = rev.treeBlob;
    const KvLmVhDigest treeHash = kvLmVhSha1(treeBlob);
    std::string userData;
    if (annotation.userData) {
        const int64_t n = annotation.userData->totalLength();
        userData.resize(size_t(n > 0 ? n : 0));
        // The stream may have been read before; the bytes are taken from its start.
        annotation.userData->rewind();
        if (n > 0)
            annotation.userData->getBytes(userData.data(), uint64_t(n));
    }
    const std::string author = annotation.author.toUtf8();
    const std::string description = annotation.description.toUtf8();
    const int64_t date = annotation.date.packedValue();
    // The digests follow each other without separators, in the caller's order; the `parent` column
    // of the change lists counts positions in this order.
    std::string parentBlob;
    for (const auto& p : parents)
        parentBlob.append(p.view());
    const KvLmVhDigest digest =
        kvLmVhSha1(kvLmVhCommitBytes(treeHash, parents, author, description, date, userData));
    KvLmVhSql::Connection& db = impl.db;

    impl.transaction([&] {
        // The changes against each parent are kept beside the commit, so a listing reads
        // them instead of comparing whole handle maps. Storages written before lack some;
        // readers compare the maps then.
        std::vector<std::string> changeLists;
        KvLmVhDigest firstTree;
        for (size_t i = 0; i < parents.size(); ++i) {
            const KvLmVhCommitInfo info = impl.parentInfo(parents[i]);
            if (i == 0)
                firstTree = info.tree;
            // The caller's list covers only the first parent. For any other parent of a merge both
            // maps are built and compared whole.
            changeLists.push_back(kvLmVhEncodeChanges(
                i == 0 && rev.firstChanges ? *rev.firstChanges
                                           : kvLmVhTreeChanges(kvLmVhDecodeTree(treeBlob),
                                                               KvLmVhStore::tree(db, info.tree))));
        }
        // Has to run before the insert into this table is prepared below, since preparing fails on
        // a storage that lacks it.
        db.exec(KvLmVhStore::kCreateChanges);
        // Objects that an earlier revision already stored are skipped by their hash, so unchanged
        // ones take no new space.
        Statement obj(db, "INSERT OR IGNORE INTO objects (hash, record) VALUES (?1, ?2)");
        for (const auto& [hash, record] : rev.records) {
            // SQLite refuses to bind to a statement that has been stepped and not reset.
            obj.reset();
            obj.bind(1, hash.view());
            obj.bind(2, std::string_view(record));
            obj.step();
        }
        impl.step("objects");
        // Format 2 keeps a map as its changes against the first parent's while the changes
        // from the last map stored whole stay within the map's size.
        std::optional<KvLmVhStore::TreeForm> baseForm;
        // A map that is stored already keeps its form: a commit that returns to an earlier drawing
        // finds its hash here and adds no map row.
        if (impl.version >= 2 && !parents.empty() && rev.delta &&
            !KvLmVhStore::treeForm(db, treeHash))
            baseForm = KvLmVhStore::treeForm(db, firstTree);
        // With a base span of 30 and 25 changes the span is 55. A map of 60 entries is then stored
        // as changes, one of 50 is stored whole and counts as span 0 for the maps built on it.
        const int64_t span = baseForm ? baseForm->span + int64_t(rev.delta->size()) : 0;
        if (baseForm && span <= rev.entries) {
            Statement tr(db, "INSERT OR IGNORE INTO deltas (hash, base, entries, span, list) "
                             "VALUES (?1, ?2, ?3, ?4, ?5)");
            const std::string list = kvLmVhEncodeTreeDelta(*rev.delta);
            tr.bind(1, treeHash.view());
            tr.bind(2, firstTree.view());
            tr.bind(3, rev.entries);
            tr.bind(4, span);
            tr.bind(5, std::string_view(list));
            tr.step();
        } else if (impl.version < 2 || !KvLmVhStore::treeForm(db, treeHash)) {
            // Reached for every map in format 1, where OR IGNORE takes care of repeats, and in
            // format 2 for a new map that has no usable base or too long a span.
            Statement tr(db, "INSERT OR IGNORE INTO trees (hash, map) VALUES (?1, ?2)");
            tr.bind(1, treeHash.view());
            tr.bind(2, std::string_view(treeBlob));
            tr.step();
        }
        impl.step("tree");
        Statement cm(db, "INSERT OR IGNORE INTO commits (digest, tree, parents, author, "
                         "description, date, userdata) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        cm.bind(1, digest.view());
        cm.bind(2, treeHash.view());
        cm.bind(3, std::string_view(parentBlob));
        cm.bindText(4, author);
        cm.bindText(5, description);
        cm.bind(6, date);
        cm.bind(7, std::string_view(userData));
        cm.step();
        impl.step("commit");
        Statement ch(db, "INSERT OR IGNORE INTO changes (digest, parent, hash, list) "
                         "VALUES (?1, ?2, ?3, ?4)");
        for (size_t i = 0; i < changeLists.size(); ++i) {
            ch.reset();
            ch.bind(1, digest.view());
            ch.bind(2, int64_t(i));
            // The digest is a temporary that ends with this statement; bind() has SQLite copy its
            // bytes.
            ch.bind(3, kvLmVhSha1(changeLists[i]).view());
            ch.bind(4, std::string_view(changeLists[i]));
            ch.step();
            impl.step("changes");
        }
    });
    // Only after the transaction has succeeded. This names the new revision but doesn't touch
    // `valid`: commitChanges() has brought the contents up to date by now, while commit() fills
    // them in afterwards.
    impl.working.revision = digest;
    impl.working.treeHash = treeHash;
    return digest;
}

KvError layoutProblem(const std::u16string& name, const char16_t* what) {
    return KvError(KvString(u"layout \"") + KvString(name) + u"\": " + what);
}
} // namespace

// Takes the whole drawing: encodes and hashes every object, compares the resulting map with the
// first parent's, stores the revision and keeps it as the working one.
KvLmVhDigest KvLmVhWriter::commit(const std::vector<KvLmVhDigest>& parents,
                                  const KvLmVhCommitAnnotation& annotation,
                                  const KvLmDbDrawing& drawing) {
    // A copy, because it gets sorted. Handle order is what the map comparison needs, and
    // validating first stops a bad drawing before anything is written.
    KvLmDbDrawing sorted = drawing;
    sorted.validate();
    sorted.sortByHandle();
    Revision rev;
    KvLmVhTree tree;
    rev.records.reserve(sorted.objects.size());
    tree.reserve(sorted.objects.size());
    for (const auto& o : sorted.objects) {
        std::string record = kvLmDbEncodeObject(o);
        KvLmVhDigest hash = kvLmVhSha1(record);
        tree.emplace_back(o.handle, hash);
        rev.records.emplace_back(hash, std::move(record));
    }
    rev.treeBlob = kvLmVhEncodeTree(tree);
    rev.entries = int64_t(tree.size());
    Impl& impl = *m_impl;
    if (!parents.empty()) {
        // When the first parent is the working revision, its map is at hand and need not be
        // rebuilt from the storage.
        if (impl.working.valid && impl.working.revision == parents[0]) {
            compareTrees(tree, impl.working.tree(), rev);
        } else {
            const KvLmVhCommitInfo info = impl.parentInfo(parents[0]);
            compareTrees(tree, KvLmVhStore::tree(impl.db, info.tree), rev);
        }
    }
    // Cleared only after the comparison above has used it, and before store(), so that a failed
    // write leaves nothing marked valid.
    impl.working.clear();
    const KvLmVhDigest digest = store(impl, parents, annotation, rev);
    for (size_t i = 0; i < sorted.objects.size(); ++i)
        impl.working.set(sorted.objects[i], tree[i].second);
    impl.working.valid = true;
    return digest;
}

// Edits the working revision in place, so the cost follows the number of changes once the parent
// is loaded. Removals are applied before `set`, so a handle in both lists ends up set.
KvLmVhDigest KvLmVhWriter::commitChanges(const std::vector<KvLmVhDigest>& parents,
                                         const KvLmVhCommitAnnotation& annotation,
                                         const std::vector<KvLmDbObjectData>& set,
                                         const std::vector<KvDbHandle>& removed) {
    Impl& impl = *m_impl;
    // Without parents the changes apply to an empty drawing.
    impl.load(parents.empty() ? KvLmVhDigest() : parents[0]);
    Working& w = impl.working;
    // The layouts after the changes, with the changed objects: the checks of a whole drawing
    // that concern them.
    std::map<KvDbHandle, KvLmDbObjectData> layouts = w.layouts;
    for (const auto& h : removed)
        layouts.erase(h);
    // An object of another kind that takes over a layout's handle removes that layout.
    for (const auto& o : set)
        if (o.kind == KvLmDbObjectKind::kLayout)
            layouts[o.handle] = o;
        else
            layouts.erase(o.handle);
    {
        // A small drawing of all layouts and the changed objects stands in for the whole one.
        // Unchanged objects are not in it; the counters are checked for them further down.
        KvLmDbDrawing check;
        check.objects.reserve(layouts.size() + set.size());
        for (const auto& [h, l] : layouts)
            check.objects.push_back(l);
        for (const auto& o : set)
            if (o.kind != KvLmDbObjectKind::kLayout)
                check.objects.push_back(o);
        // Working has not been touched yet, so a throw here leaves it usable for the next commit.
        check.validate();
    }
    // Before the changes, each handle they touch.
    std::map<KvDbHandle, std::optional<KvLmVhDigest>> before;
    // The old hashes must be taken before Working is edited. emplace keeps the first value, so a
    // handle named twice does no harm.
    for (const auto& h : removed) {
        auto it = w.entries.find(h);
        before.emplace(h, it == w.entries.end() ? std::nullopt
                                                : std::optional<KvLmVhDigest>(it->second.hash));
    }
    for (const auto& o : set) {
        auto it = w.entries.find(o.handle);
        before.emplace(o.handle, it == w.entries.end()
                                     ? std::nullopt
                                     : std::optional<KvLmVhDigest>(it->second.hash));
    }
    Revision rev;
    try {
        // From here on Working is changed step by step; anything thrown leads to the catch block,
        // which clears it.
        for (const auto& h : removed)
            w.remove(h);
        for (const auto& o : set) {
            std::string record = kvLmDbEncodeObject(o);
            const KvLmVhDigest hash = kvLmVhSha1(record);
            w.set(o, hash);
            rev.records.emplace_back(hash, std::move(record));
        }
        // Layout names with their model flag. This finds what validation of the changed objects
        // can't: if a layout with three untouched objects is removed, its counter still stands at
        // 3 and the commit is refused.
        std::map<std::u16string, bool> names;
        for (const auto& [h, l] : w.layouts)
            names.emplace(l.name, l.model);
        for (const auto& [name, n] : w.objectsIn)
            if (!names.count(name))
                throw layoutProblem(name, u"objects remain on a layout the drawing no longer has");
        for (const auto& [name, n] : w.viewportsIn) {
            auto it = names.find(name);
            if (it == names.end())
                throw layoutProblem(name,
                                    u"viewports remain on a layout the drawing no longer has");
            if (it->second)
                throw layoutProblem(name, u"a viewport belongs in a paper layout");
        }
        KvLmVhTreeDelta delta;
        KvLmVhChangeList changes;
        // `before` ascends by handle, so the lists come out in the same order as those from
        // compareTrees().
        for (const auto& [h, was] : before) {
            auto it = w.entries.find(h);
            const std::optional<KvLmVhDigest> now =
                it == w.entries.end() ? std::nullopt : std::optional<KvLmVhDigest>(it->second.hash);
            // Covers an object set to the content it had and the removal of a handle that didn't
            // exist, where both sides are empty.
            if (now == was)
                continue;
            delta.emplace_back(h, now);
            changes.emplace_back(h, uint8_t(!was ? 1 : !now ? 2 : 3));
        }
        // These bytes must equal what kvLmVhEncodeTree() gives for the same entries; otherwise one
        // drawing would get two map hashes, depending on the way it was committed.
        rev.treeBlob = w.blob;
        rev.entries = int64_t(w.entries.size());
        // Without a parent there is no base map to store changes against.
        if (!parents.empty()) {
            rev.delta = std::move(delta);
            rev.firstChanges = std::move(changes);
        }
        return store(impl, parents, annotation, rev);
    } catch (...) {
        // The edits are in memory but not in the storage, so the next load() has to read the
        // parent again.
        w.clear();
        throw;
    }
}

// Loads the revision as the working one, so a commitChanges() on top of it needs no second read. A
// null digest gives an empty list.
std::vector<KvLmDbObjectData> KvLmVhWriter::layoutsOf(const KvLmVhDigest& revision) {
    m_impl->load(revision);
    std::vector<KvLmDbObjectData> out;
    for (const auto& [h, l] : m_impl->working.layouts)
        out.push_back(l);
    return out;
}

void KvLmVhWriter::setReference(const KvString& name, const KvLmVhDigest& digest) {
    if (name.isEmpty())
        throw storageError(m_impl->db.name(), u"a reference needs a name");
    // The check and the write share one transaction, so the revision can't disappear between them.
    m_impl->transaction([&] {
        if (!KvLmVhStore::commitInfo(m_impl->db, digest))
            throw storageError(m_impl->db.name(),
                               KvString::fromUtf8("revision " + digest.hex() + " is missing"));
        // An existing reference of that name is moved to the new revision.
        Statement st(m_impl->db, "INSERT OR REPLACE INTO refs (name, digest) VALUES (?1, ?2)");
        st.bindText(1, name.toUtf8());
        st.bind(2, digest.view());
        st.step();
        m_impl->step("reference");
    });
}

std::optional<KvLmVhDigest> KvLmVhWriter::reference(const KvString& name) {
    auto refs = references();
    auto it = refs.find(name);
    if (it == refs.end())
        return std::nullopt;
    return it->second;
}

std::map<KvString, KvLmVhDigest> KvLmVhWriter::references() {
    return KvLmVhStore::references(m_impl->db);
}

// Reads from the storage and leaves Working alone, so looking at another revision doesn't cost the
// next commit its loaded parent.
KvLmDbDrawing KvLmVhWriter::drawingOf(const KvLmVhDigest& digest) {
    auto info = KvLmVhStore::commitInfo(m_impl->db, digest);
    if (!info)
        throw storageError(m_impl->db.name(),
                           KvString::fromUtf8("revision " + digest.hex() + " is missing"));
    return KvLmVhStore::drawing(m_impl->db, KvLmVhStore::tree(m_impl->db, info->tree));
}
