// The scene stream (.lsf): reader and writer.
#pragma once

#include "LmStore.h"

#include <BK_Root/KvStreamBuf.h>
#include <BK_Root/KvString.h>

#include <cstdint>

namespace LmStream {

/// Writes the database to a temporary file next to `path`, then renames it over `path`.
int32_t writeFile(const LmStore::Node& db, const KvString& path);
/// Writes the database into a stream at its position.
int32_t writeStream(const LmStore::Node& db, KvStreamBuf* stream);
/// Reads a database from a stream; null with *result set on failure (nothing is registered).
LmStore::NodePtr readStream(KvStreamBuf* stream, int32_t* result, KvString* message = nullptr);
/// Reads a database from a file.
LmStore::NodePtr readFile(const KvString& path, int32_t* result, KvString* message = nullptr);
/// The bytes the database would take in a stream (an estimate of its size).
uint64_t estimateSize(const LmStore::Node& db);

} // namespace LmStream
