// The toolkit's own importers: STL and OBJ.
#pragma once

#include "LmStore.h"

#include <LM_Orrery/KvLmImportParams.h>

#include <cstddef>
#include <cstdint>

namespace LmImport {

/// The outcome of an import: a database (not registered) or an error code with a text.
struct Result {
    LmStore::NodePtr database;
    int32_t code = 0;
    KvString message;
};

/// Reads STL (ASCII or binary) from a memory block; `name` names the model.
Result readStl(const uint8_t* data, size_t size, const KvString& name,
               const KvLmStlImportParams& params);
/// Reads OBJ text (with MTL colours looked up next to `path`).
Result readObj(const uint8_t* data, size_t size, const KvString& name, const KvString& path,
               const KvLmObjImportParams& params);
/// A file mapped read-only into memory (an empty file maps to no bytes).
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    /// False when the file cannot be opened or mapped.
    bool open(const KvString& path);
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

/// The whole file in memory; false when it cannot be read.
bool readWholeFile(const KvString& path, std::vector<uint8_t>& out);

} // namespace LmImport
