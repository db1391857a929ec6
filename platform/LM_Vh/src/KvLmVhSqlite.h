// Thin owners of SQLite connections and statements; every failure is a KvError that names
// the storage file.
#pragma once

#include <BK_Root/KvError.h>
#include <BK_Root/KvString.h>

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace KvLmVhSql {

/// The text of an error about a storage: "Revision storage "FILE": WHAT".
KvError storageError(const KvString& file, const KvString& what);

class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    /// Opens the file read-only (URI mode=ro): nothing is ever written beside it.
    void openReadOnly(const std::string& utf8Path, const KvString& name);
    /// Opens the file for writing; `create` makes it when missing.
    void openReadWrite(const std::string& utf8Path, const KvString& name, bool create);
    /// A read-only database over a copy of the bytes.
    void openBytes(std::string bytes, const KvString& name);

    sqlite3* handle() const { return m_db; }
    const KvString& name() const { return m_name; }
    /// Runs statements without parameters (schema and transaction control only).
    void exec(const char* sql);
    [[noreturn]] void fail(const char16_t* what) const;

private:
    void configure();
    sqlite3* m_db = nullptr;
    KvString m_name;
};

class Statement {
public:
    Statement(const Connection& db, const char* sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    void bind(int index, std::string_view blob);
    void bindText(int index, std::string_view utf8);
    void bind(int index, int64_t value);
    /// True while there is a row; false at the end.
    bool step();
    void reset();

    std::string_view blob(int column) const;
    std::string text(int column) const;
    int64_t integer(int column) const;
    bool isNull(int column) const;

private:
    const Connection& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

/// Resets a statement when the scope ends: a statement left on a row would hold the file's read
/// lock.
struct ResetOnExit {
    Statement& st;
    ~ResetOnExit() { st.reset(); }
};

/// The statement in `slot`, prepared from `sql` on its first use.
inline Statement& prepared(std::unique_ptr<Statement>& slot, const Connection& db,
                           const char* sql) {
    if (!slot)
        slot = std::make_unique<Statement>(db, sql);
    return *slot;
}

} // namespace KvLmVhSql
