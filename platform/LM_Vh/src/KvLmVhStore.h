// Reading the tables of a storage, shared by the repository and the writer.
#pragma once

#include "KvLmVhSqlite.h"

#include <LM_Vh/KvLmVhCommitInfo.h>

#include <LM_DbCore/KvLmDbDrawing.h>

#include <map>
#include <memory>
#include <optional>

namespace KvLmVhStore {

constexpr const char* kMagic = "KestrelRevisionStorage";
/// The change lists of each commit against each of its parents (by parent position), with
/// the SHA-1 of the list. Optional: storages written before it have none.
constexpr const char* kCreateChanges =
    "CREATE TABLE IF NOT EXISTS changes (digest BLOB NOT NULL, parent INTEGER NOT NULL,"
    " hash BLOB NOT NULL, list BLOB NOT NULL, PRIMARY KEY (digest, parent)) WITHOUT ROWID;";

/// Format 2: handle maps stored as their changes against a base map (the first parent's),
/// with the entry count of the map they make and `span`, the number of change entries from the
/// nearest map stored whole up to this one (the writer stores a map whole again when the span
/// would pass its entry count, so rebuilding one reads no more than about twice its size).
constexpr const char* kCreateDeltas =
    "CREATE TABLE deltas (hash BLOB PRIMARY KEY, base BLOB NOT NULL, entries INTEGER NOT NULL,"
    " span INTEGER NOT NULL, list BLOB NOT NULL) WITHOUT ROWID;";

bool hasTable(const KvLmVhSql::Connection& db, const char* name);
/// Throws a KvError naming the file when the database is not a storage of our format; returns
/// its format version (1 or 2).
int checkFormat(const KvLmVhSql::Connection& db);
std::map<KvString, KvLmVhDigest> references(const KvLmVhSql::Connection& db);
std::optional<KvLmVhCommitInfo> commitInfo(const KvLmVhSql::Connection& db,
                                           const KvLmVhDigest& digest);
/// The same through a statement prepared on "SELECT tree, parents, author, description, date,
/// userdata FROM commits WHERE digest = ?1" (reset when it returns).
std::optional<KvLmVhCommitInfo>
commitInfo(KvLmVhSql::Statement& st, const KvLmVhSql::Connection& db, const KvLmVhDigest& digest);
extern const char* const kSelectCommit;
/// The handle map stored under a tree hash, whole or as changes along its bases (checked
/// against the hash either way); KvError when missing or damaged.
KvLmVhTree tree(const KvLmVhSql::Connection& db, const KvLmVhDigest& hash);
/// How a handle map is stored: whole (span 0) or as changes (its span); nothing when missing.
struct TreeForm {
    int64_t entries = 0;
    int64_t span = 0;
};
std::optional<TreeForm> treeForm(const KvLmVhSql::Connection& db, const KvLmVhDigest& hash);
/// The drawing of a handle map (each record checked against its hash).
KvLmDbDrawing drawing(const KvLmVhSql::Connection& db, const KvLmVhTree& tree);
/// Decoded objects of some entries of a handle map.
void loadObjects(const KvLmVhSql::Connection& db, const KvLmVhTree& entries,
                 std::vector<KvLmDbObjectData>& out);

} // namespace KvLmVhStore
