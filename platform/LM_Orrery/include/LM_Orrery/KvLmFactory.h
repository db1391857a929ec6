// The toolkit's lifecycle and factory: create, import, read and remove scene databases.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmIterator.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvStreamBuf.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <span>

using KvLmDatabaseIterator = KvLmIdIterator<KvLmDatabaseId>;

/// What the toolkit knows of one file suffix it imports.
struct KvLmImportFormatRow {
    const char16_t* suffix; ///< lower case, without the dot
    int32_t family;         ///< the KvLmImportFormat of its import parameters
    const char16_t* module; ///< the import module that reads it; null when none is known
    bool builtIn;           ///< read by the toolkit itself (scene streams, STL, OBJ)
};

/// What a successful import gives: the new database and its result code (0 or 127).
struct KvLmImportResult {
    KvLmDatabaseId id;
    int32_t code = 0;
};

/// The factory. Every operation is safe to call from any thread; one database is used by one
/// thread at a time.
class LM_ORRERY_EXPORT KvLmFactoryId {
public:
    KvLmFactoryId() = default;
    bool isNull() const { return !m_valid; }
    void release() { m_valid = false; }

    /// An empty database.
    KvLmDatabaseId createDatabase() const;
    /// Imports the file of the parameters into a new database, which always has a device with
    /// an active view; the result says 0, or 127 when the import corrected or skipped something
    /// (each told to the parameters' warning callback). A failure throws, once the databases the
    /// import made are removed: KvLmError with the toolkit's code (67 when no importer or import
    /// module exists for the format, 48 when the file can't be opened, ...) and its text
    /// followed by where and why reading stopped (KvLmError::detail()); an import module's own
    /// exception (a KvError kind, such as KvError_CantOpenFile, or std::bad_alloc) as it was
    /// thrown.
    KvLmImportResult importFile(const KvLmBaseImportParams& params) const;
    /// Appends the file of the parameters as a new model of the parameters' database. *result:
    /// 0 (or 127) on success; 12 when the parameters name no database; 67 when no import module
    /// exists for the format; another code on failure (the id is then null and the database is
    /// as it was). An exception of the import module reaches the caller as it was thrown, once
    /// what the append added is taken back; *result is then left as it was.
    KvLmModelId appendFile(const KvLmBaseAppendParams& params, int32_t* result = nullptr) const;
    /// Reads a scene stream file. A failed read gives the null id and *result its code.
    KvLmDatabaseId readFile(const KvString& path, bool multithreaded = true, bool partial = false,
                            int32_t* result = nullptr) const;
    /// Reads a scene stream from a stream (from its current position).
    KvLmDatabaseId readStream(KvStreamBuf* stream, bool multithreaded = true, bool partial = false,
                              int32_t* result = nullptr) const;
    /// Removes the database and everything in it; its ids then open to null. 0, or 12 when it
    /// does not exist.
    int32_t removeDatabase(const KvLmDatabaseId& id) const;
    /// The live databases in creation order.
    KvLmDatabaseIterator getDatabasesIterator() const;
    /// The name of the import module that handles a file suffix ("pts" -> "PointCloud2Orrery"),
    /// empty when the toolkit imports it itself or knows no module.
    static KvString importModuleName(const KvString& suffix);
    /// Every suffix the toolkit imports, one row each; a suffix in no row answers 67.
    static std::span<const KvLmImportFormatRow> importFormats();
    /// The row of a suffix (any case, without the dot), or null.
    static const KvLmImportFormatRow* importFormatOf(const KvString& suffix);

private:
    friend LM_ORRERY_EXPORT KvLmFactoryId kvLmGetFactory();
    bool m_valid = false;
};

/// Initialises the toolkit (counted; every call needs an uninitialise) and gives the factory.
LM_ORRERY_EXPORT KvLmFactoryId kvLmInitialize();
/// Undoes one initialise; the last one removes every database. 0, or 77 when not initialised.
LM_ORRERY_EXPORT int32_t kvLmUninitialize();
/// The factory (usable once initialised; a null id before).
LM_ORRERY_EXPORT KvLmFactoryId kvLmGetFactory();
