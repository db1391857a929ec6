// The scene stream (.lsf): reader and writer.
#pragma once

#include "LmStore.h"

#include <BK_Root/KvStreamBuf.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <vector>

namespace LmStream {

/// Writes the database to a temporary file next to `path`, then renames it over `path`.
int32_t writeFile(const LmStore::Node& db, const KvString& path);
/// Writes the database into a stream at its position.
int32_t writeStream(const LmStore::Node& db, KvStreamBuf* stream);
/// Reads a database from a stream; null with *result set on failure (nothing is registered).
/// What the reader corrected (and read on) is added to `warnings`, one line per kind of
/// correction naming its first case and counting the others.
LmStore::NodePtr readStream(KvStreamBuf* stream, int32_t* result, KvString* message = nullptr,
                            std::vector<KvString>* warnings = nullptr);
/// Reads a database from a file.
LmStore::NodePtr readFile(const KvString& path, int32_t* result, KvString* message = nullptr,
                          std::vector<KvString>* warnings = nullptr);
/// The bytes of a stream beside its sections' payloads: the header and the framing of the
/// "TREE" and "END " sections (a hierarchy section adds its own 20 bytes and payload).
constexpr uint64_t kFramingSize = 24 + 2 * 20;
/// The bytes of the database's "TREE" section payload and framing, the header and "END ": what
/// a write puts into a stream for every object (the hierarchy trees aside). A walk over every
/// written object: the kept statistics (LmTally.h) are measured against it.
uint64_t estimateSize(const LmStore::Node& db);
/// The bytes of one object's record with those of every written descendant, by a walk.
uint64_t walkedTreeSize(const LmStore::Node& n);
/// The bytes of one object's own record (kind, serial, name, values, user data and the count
/// of its children, not their records) in a write of database `db`.
uint64_t recordSize(const LmStore::Node& n, const LmStore::Node& db);
/// True for an object that writes leave out with everything below it (its need-save flag 0).
bool skippedInStreams(const LmStore::Node& n);

} // namespace LmStream
