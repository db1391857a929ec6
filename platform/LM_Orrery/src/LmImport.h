// The toolkit's own importers: STL and OBJ.
#pragma once

#include "LmStore.h"

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmImportParams.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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

class InputFile;
/// Reads STL (ASCII or binary); `name` names the model.
Result readStl(const InputFile& file, const KvString& name, const KvLmStlImportParams& params);
/// Reads OBJ text (with MTL colours looked up next to `path`).
Result readObj(const InputFile& file, const KvString& name, const KvString& path,
               const KvLmObjImportParams& params);
/// What openRegularFile says for a path that does not exist.
inline constexpr const char16_t* kNoSuchFile = u"no such file";

/// Opens a file for reading only when it is a regular file: a directory, FIFO, socket or device
/// is refused before anything is read, and opening a FIFO never blocks. The descriptor, or -1
/// with `why` (when given) saying what the path is instead.
int openRegularFile(const KvString& path, KvString* why = nullptr);

/// A regular file open for reading, in pieces on any thread or whole. It is read rather than
/// mapped: on virtual machines mapping a file's pages costs several times copying them.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
    /// False when the file is not a regular file or cannot be opened (`why` says why).
    bool open(const KvString& path, KvString* why = nullptr);
    /// The length when opened.
    uint64_t size() const { return m_size; }
    /// Reads the n bytes at `offset` into `out`; false when they cannot all be read (a read
    /// error, or a file that has shrunk). Safe on several threads at once.
    bool read(uint64_t offset, void* out, size_t n) const;
    /// The bytes [from, to) in `out`, sized to them; false when they cannot all be read.
    bool readRange(uint64_t from, uint64_t to, std::vector<char>& out) const;
    /// The whole file; false when it cannot all be read.
    bool readAll(std::vector<uint8_t>& out) const;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

/// How a parallel read of a file's chunks ended.
struct ChunkRun {
    /// kOk, or what stopped the read: kTruncated (a chunk could not be read) or kAborted.
    int32_t stop = KvLmResult::kOk;
    /// False when a chunk did not stand alone (the caller reads the file serially instead).
    bool alone = true;
};

/// Reads the chunks [start[k], start[k + 1]) of the file on up to `threads` threads and hands
/// each to parse(chunk, worker, bytes), which answers kOk, kAborted to stop the read, or
/// anything else when the chunk does not stand alone. No chunk starts once the read has
/// stopped, a chunk did not stand alone or the import is cancelled (kAborted).
ChunkRun
parseChunks(const InputFile& file, const std::vector<uint64_t>& start, unsigned threads,
            const KvLmBaseImportParams& params,
            const std::function<int32_t(size_t, unsigned, const std::vector<char>&)>& parse);

/// The whole of a regular file in memory, sized from the file before reading; false when it is
/// not a regular file or cannot be read (`why` says why).
bool readWholeFile(const KvString& path, std::vector<uint8_t>& out, KvString* why = nullptr);

} // namespace LmImport
