// The toolkit's own importers: STL and OBJ.
#pragma once

#include "LmStore.h"

#include <LM_Orrery/KvLmImportParams.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LmImport {

/// One entity an import made, for the hierarchy tree: its node's serial, its class ("Object",
/// "Group" or "Solid") and the material the file names for it (may be empty).
struct TreeEntity {
    uint64_t serial = 0;
    KvString className;
    KvString material;
};

/// The outcome of an import: a database (not registered) or an error code with a text.
struct Result {
    LmStore::NodePtr database;
    int32_t code = 0;
    KvString message;
    std::vector<TreeEntity> entities;
};

/// With params' NeedMHBTree: one tree storage named after the file (`fileName`, `format`): the
/// top node (kind 0), one model node (kind 1, the model's name and id, grouping when several),
/// one entity node (kind 4) per entity of `entities`. With NeedCollectPropertiesInMHB the nodes
/// get "General" records; otherwise only the category-less "ClassName".
void buildImportTree(const KvLmDatabaseId& db, const KvString& fileName, const KvString& format,
                     const std::vector<TreeEntity>& entities, const KvLmBaseImportParams& params);

/// Reads STL (ASCII or binary) from a memory block; `name` names the model.
Result readStl(const uint8_t* data, size_t size, const KvString& name,
               const KvLmStlImportParams& params);
/// Reads OBJ text (with MTL colours looked up next to `path`).
Result readObj(const uint8_t* data, size_t size, const KvString& name, const KvString& path,
               const KvLmObjImportParams& params);
/// What openRegularFile says for a path that does not exist.
inline constexpr const char16_t* kNoSuchFile = u"no such file";

/// Opens a file for reading only when it is a regular file: a directory, FIFO, socket or device
/// is refused before anything is read, and opening a FIFO never blocks. The descriptor, or -1
/// with `why` (when given) saying what the path is instead.
int openRegularFile(const KvString& path, KvString* why = nullptr);

/// A file mapped read-only into memory (an empty file maps to no bytes).
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    /// False when the file is not a regular file or cannot be mapped (`why` says why).
    bool open(const KvString& path, KvString* why = nullptr);
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

/// The whole of a regular file in memory, sized from the file before reading; false when it is
/// not a regular file or cannot be read (`why` says why).
bool readWholeFile(const KvString& path, std::vector<uint8_t>& out, KvString* why = nullptr);

} // namespace LmImport
