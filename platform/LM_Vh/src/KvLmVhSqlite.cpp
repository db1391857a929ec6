/*
 * Wraps SQLite handles so that they are released with their owners and a failed open, prepare,
 * bind or step is thrown as a KvError. An open call comes first: it stores the name used in
 * messages, opens the handle and applies the shared settings. A Statement keeps a reference to its
 * Connection and reports through it, so the Connection has to outlive it.
 */
#include "KvLmVhSqlite.h"

#include <cstring>

namespace KvLmVhSql {

KvError storageError(const KvString& file, const KvString& what) {
    return KvError(KvString(u"Revision storage \"") + file + u"\": " + what);
}

namespace {
// Percent-encodes a path for a file: URI.
std::string uriOf(const std::string& path) {
    // Works byte by byte: a space becomes %20 and the byte 0xE9 becomes %E9. A '?' or '#' in a
    // name has to be encoded, or SQLite would end the path there.
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(char(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 0xF]);
        }
    }
    return uri + "?mode=ro";
}
} // namespace

Connection::~Connection() {
    // sqlite3_open_v2 can leave a handle even when it fails, so a failed open is closed here too.
    if (m_db)
        sqlite3_close_v2(m_db);
}

namespace {
// A reader may not roll back what a killed writer left: SQLite's own text for it ("attempt to
// write a readonly database") would not say what happened.
KvError errorOf(sqlite3* db, const KvString& name, const KvString& text) {
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_OK;
    if (code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY)
        return storageError(name, KvString(u"an interrupted write was found (its journal lies "
                                           u"beside the file); \"psftool refs ") +
                                      name +
                                      u"\" rolls it back, and the storage then opens as it was "
                                      u"before that write");
    return storageError(name, text);
}
} // namespace

void Connection::fail(const char16_t* what) const {
    KvString text(what);
    if (m_db)
        text = text + u" (" + KvString::fromUtf8(sqlite3_errmsg(m_db)) + u")";
    throw errorOf(m_db, m_name, text);
}

void Connection::configure() {
    sqlite3_extended_result_codes(m_db, 1);
    // Damaged files may hold hostile schema: keep triggers and views from running code.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_busy_timeout(m_db, 2000);
}

void Connection::openReadOnly(const std::string& utf8Path, const KvString& name) {
    m_name = name;
    const std::string uri = uriOf(utf8Path);
    if (sqlite3_open_v2(uri.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK)
        fail(u"the file can't be opened as an SQLite database");
    configure();
    // Reads through a memory map instead of a read call per page (nothing is written).
    exec("PRAGMA mmap_size = 4294967296");
    // A negative size counts KiB: 16384 KiB is a page cache of 16 MiB.
    exec("PRAGMA cache_size = -16384");
}

void Connection::openReadWrite(const std::string& utf8Path, const KvString& name, bool create) {
    m_name = name;
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(utf8Path.c_str(), &m_db, flags, nullptr) != SQLITE_OK)
        fail(u"the file can't be opened for writing");
    configure();
}

void Connection::openBytes(std::string bytes, const KvString& name) {
    m_name = name;
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(u"no memory database");
    configure();
    const sqlite3_int64 n = sqlite3_int64(bytes.size());
    // FREEONCLOSE hands the buffer to SQLite, so it must come from SQLite's allocator; it is freed
    // even if sqlite3_deserialize fails. A request for 0 bytes would return null and read as out
    // of memory, hence the 1.
    auto* buf = static_cast<unsigned char*>(sqlite3_malloc64(bytes.empty() ? 1 : bytes.size()));
    if (!buf)
        fail(u"out of memory");
    std::memcpy(buf, bytes.data(), bytes.size());
    if (sqlite3_deserialize(m_db, "main", buf, n, n,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK)
        fail(u"the stream is not an SQLite database");
}

void Connection::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        KvString text = KvString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw errorOf(m_db, m_name, text);
    }
}

Statement::Statement(const Connection& db, const char* sql)
    : m_db(db) {
    // A missing table or column already fails here, which is why the message speaks of the format.
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        db.fail(u"the file is not a revision storage of this format");
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, std::string_view blob) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a view of a temporary may be passed.
    // Indexes start at 1. A null data pointer would bind NULL instead of an empty blob.
    if (sqlite3_bind_blob(m_stmt, index, blob.data(), int(blob.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        m_db.fail(u"a value can't be bound");
}

void Statement::bindText(int index, std::string_view utf8) {
    if (sqlite3_bind_text(m_stmt, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        m_db.fail(u"a value can't be bound");
}

void Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_db.fail(u"a value can't be bound");
}

bool Statement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.fail(u"the storage can't be read or written");
}

void Statement::reset() {
    // The return value only repeats the error of the last step, which step() has thrown already.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::string_view Statement::blob(int column) const {
    // The view points into SQLite's memory and ends with the next step or reset. NULL and an empty
    // blob both give an empty view; isNull() tells them apart.
    const void* p = sqlite3_column_blob(m_stmt, column);
    int n = sqlite3_column_bytes(m_stmt, column);
    return p ? std::string_view(static_cast<const char*>(p), size_t(n)) : std::string_view();
}

std::string Statement::text(int column) const {
    // The text is fetched before its length, since the fetch may convert the value and change its
    // byte count.
    const unsigned char* p = sqlite3_column_text(m_stmt, column);
    int n = sqlite3_column_bytes(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(n)) : std::string();
}

int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace KvLmVhSql
