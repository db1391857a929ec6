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

/// Throws a KvError naming the file when the database is not a storage of our format.
void checkFormat(const KvLmVhSql::Connection& db);
std::map<KvString, KvLmVhDigest> references(const KvLmVhSql::Connection& db);
std::optional<KvLmVhCommitInfo> commitInfo(const KvLmVhSql::Connection& db,
                                           const KvLmVhDigest& digest);
/// The handle map stored under a tree hash; KvError when missing or damaged.
KvLmVhTree tree(const KvLmVhSql::Connection& db, const KvLmVhDigest& hash);
/// The drawing of a handle map (each record checked against its hash).
KvLmDbDrawing drawing(const KvLmVhSql::Connection& db, const KvLmVhTree& tree);
/// Decoded objects of some entries of a handle map.
void loadObjects(const KvLmVhSql::Connection& db, const KvLmVhTree& entries,
                 std::vector<KvLmDbObjectData>& out);

} // namespace KvLmVhStore
