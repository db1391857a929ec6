#include <LM_Vh/KvLmVhRepository.h>

#include "KvLmVhSqlite.h"
#include "KvLmVhStore.h"

#include <filesystem>

using KvLmVhSql::Statement;
using KvLmVhSql::storageError;

struct KvLmVhWriter::Impl {
    KvLmVhSql::Connection db;
    std::function<void(const char*)> hook;

    void step(const char* name) {
        if (hook)
            hook(name);
    }

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT; anything thrown rolls it back.
    template <class F>
    void transaction(F&& body) {
        db.exec("BEGIN IMMEDIATE");
        try {
            body();
            db.exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

namespace {
void useRollbackJournal(KvLmVhSql::Connection& db) {
    // A read-only open of a rollback-journal file creates nothing beside it (WAL would).
    db.exec("PRAGMA journal_mode = DELETE");
}
} // namespace

void KvLmVhWriter::init(const KvString& path) {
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
        Statement st(db, "INSERT INTO format (magic, version) VALUES (?1, ?2)");
        st.bindText(1, KvLmVhStore::kMagic);
        st.bind(2, int64_t(kKvLmVhFormatVersion));
        st.step();
        db.exec("COMMIT");
    } catch (...) {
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
    KvLmVhStore::checkFormat(m_impl->db);
    useRollbackJournal(m_impl->db);
}

KvLmVhWriter::~KvLmVhWriter() = default;

void KvLmVhWriter::setDurable(bool durable) {
    m_impl->db.exec(durable ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
}

void KvLmVhWriter::setFaultHook(std::function<void(const char*)> hook) {
    m_impl->hook = std::move(hook);
}

KvLmVhDigest KvLmVhWriter::commit(const std::vector<KvLmVhDigest>& parents,
                                  const KvLmVhCommitAnnotation& annotation,
                                  const KvLmDbDrawing& drawing) {
    if (!annotation.date.inYearRange())
        throw storageError(m_impl->db.name(), u"a commit date lies in the years 1 to 9999");
    KvLmDbDrawing sorted = drawing;
    sorted.validate();
    sorted.sortByHandle();
    std::vector<std::pair<KvLmVhDigest, std::string>> records;
    KvLmVhTree tree;
    records.reserve(sorted.objects.size());
    tree.reserve(sorted.objects.size());
    for (const auto& o : sorted.objects) {
        std::string record = kvLmDbEncodeObject(o);
        KvLmVhDigest hash = kvLmVhSha1(record);
        tree.emplace_back(o.handle, hash);
        records.emplace_back(hash, std::move(record));
    }
    const std::string treeBlob = kvLmVhEncodeTree(tree);
    const KvLmVhDigest treeHash = kvLmVhSha1(treeBlob);
    std::string userData;
    if (annotation.userData) {
        const int64_t n = annotation.userData->totalLength();
        userData.resize(size_t(n > 0 ? n : 0));
        annotation.userData->rewind();
        if (n > 0)
            annotation.userData->getBytes(userData.data(), uint64_t(n));
    }
    const std::string author = annotation.author.toUtf8();
    const std::string description = annotation.description.toUtf8();
    const int64_t date = annotation.date.packedValue();
    std::string parentBlob;
    for (const auto& p : parents)
        parentBlob.append(p.view());
    const KvLmVhDigest digest =
        kvLmVhSha1(kvLmVhCommitBytes(treeHash, parents, author, description, date, userData));

    m_impl->transaction([&] {
        // The changes against each parent are kept beside the commit, so a listing reads
        // them instead of comparing whole handle maps. Storages written before lack some;
        // readers compare the maps then.
        std::vector<std::string> changeLists;
        for (const auto& p : parents) {
            auto info = KvLmVhStore::commitInfo(m_impl->db, p);
            if (!info)
                throw storageError(m_impl->db.name(), KvString::fromUtf8("parent revision " +
                                                                         p.hex() + " is missing"));
            changeLists.push_back(kvLmVhEncodeChanges(
                kvLmVhTreeChanges(tree, KvLmVhStore::tree(m_impl->db, info->tree))));
        }
        m_impl->db.exec(KvLmVhStore::kCreateChanges);
        Statement obj(m_impl->db, "INSERT OR IGNORE INTO objects (hash, record) VALUES (?1, ?2)");
        for (const auto& [hash, record] : records) {
            obj.reset();
            obj.bind(1, hash.view());
            obj.bind(2, std::string_view(record));
            obj.step();
        }
        m_impl->step("objects");
        Statement tr(m_impl->db, "INSERT OR IGNORE INTO trees (hash, map) VALUES (?1, ?2)");
        tr.bind(1, treeHash.view());
        tr.bind(2, std::string_view(treeBlob));
        tr.step();
        m_impl->step("tree");
        Statement cm(m_impl->db,
                     "INSERT OR IGNORE INTO commits (digest, tree, parents, author, description, "
                     "date, userdata) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        cm.bind(1, digest.view());
        cm.bind(2, treeHash.view());
        cm.bind(3, std::string_view(parentBlob));
        cm.bindText(4, author);
        cm.bindText(5, description);
        cm.bind(6, date);
        cm.bind(7, std::string_view(userData));
        cm.step();
        m_impl->step("commit");
        Statement ch(m_impl->db, "INSERT OR IGNORE INTO changes (digest, parent, hash, list) "
                                 "VALUES (?1, ?2, ?3, ?4)");
        for (size_t i = 0; i < changeLists.size(); ++i) {
            ch.reset();
            ch.bind(1, digest.view());
            ch.bind(2, int64_t(i));
            ch.bind(3, kvLmVhSha1(changeLists[i]).view());
            ch.bind(4, std::string_view(changeLists[i]));
            ch.step();
            m_impl->step("changes");
        }
    });
    return digest;
}

void KvLmVhWriter::setReference(const KvString& name, const KvLmVhDigest& digest) {
    if (name.isEmpty())
        throw storageError(m_impl->db.name(), u"a reference needs a name");
    m_impl->transaction([&] {
        if (!KvLmVhStore::commitInfo(m_impl->db, digest))
            throw storageError(m_impl->db.name(),
                               KvString::fromUtf8("revision " + digest.hex() + " is missing"));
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

KvLmDbDrawing KvLmVhWriter::drawingOf(const KvLmVhDigest& digest) {
    auto info = KvLmVhStore::commitInfo(m_impl->db, digest);
    if (!info)
        throw storageError(m_impl->db.name(),
                           KvString::fromUtf8("revision " + digest.hex() + " is missing"));
    return KvLmVhStore::drawing(m_impl->db, KvLmVhStore::tree(m_impl->db, info->tree));
}
