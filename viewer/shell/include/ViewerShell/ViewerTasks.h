// The worker's tasks: loading a file, importing a revision and exporting PDF.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerShell/ThreadTask.h>

#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>

#include <BK_Root/KvString.h>
#include <LM_Orrery/KvLmDatabaseSnapshot.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmPdfExportParams.h>

#include <functional>
#include <memory>
#include <vector>

class KvLmBaseImportParams;
class Viewer;

/// Loads one file. The task owns copies of its import parameters and load statistics, so a
/// request queued behind it never changes what it reads; its result (database id and path) is
/// handed to the reader on the GUI thread when the task completes.
class VIEWERSHELL_EXPORT FileLoadTaskImpl : public ThreadTask {
    Q_OBJECT
public:
    FileLoadTaskImpl(Viewer* reader, const KvLmBaseImportParams& params,
                     const KvLmUIDatabaseInfo& statistics, const KvString& filePath,
                     bool multithreadedRead, bool partialRead);
    ~FileLoadTaskImpl() override;

    /// Scene streams are read; every other file is imported. A failing import releases what
    /// the toolkit returned and throws KvLmViewerError (code 67) with the message text, which
    /// names where reading stopped; so does an import that gives nothing to show. The task's
    /// cancel flag stops the read, which then reports nothing.
    void run() override;
    /// The toolkit's result of the run (0 before it).
    int32_t result() const { return m_result; }
    /// The import's warnings when its parameters ask nobody (no warning callback), and what
    /// the scene stream reader corrected.
    const std::vector<KvString>& warnings() const { return m_warnings; }

    const KvString& filePath() const { return m_filePath; }
    KvString purpose() const override {
        return KvString(u"open \"") + m_filePath + KvString(u"\"");
    }
    const KvLmBaseImportParams& params() const { return *m_params; }
    const KvLmUIDatabaseInfo& statistics() const { return m_statistics; }
    /// The database the run produced (null before the run, or after a failed stream read).
    const KvLmDatabaseId& databaseId() const { return m_databaseId; }
    /// The produced database leaves the task (the caller owns it from now on).
    KvLmDatabaseId takeDatabaseId();
    bool multithreadedRead() const { return m_multithreadedRead; }
    bool partialRead() const { return m_partialRead; }

private:
    /// Makes what the first frames of the database need, on the worker's import threads.
    void prepareForFrames(const KvLmDatabaseId& id);

    Viewer* m_reader;
    std::unique_ptr<KvLmBaseImportParams> m_params;
    KvLmUIDatabaseInfo m_statistics;
    KvString m_filePath;
    bool m_multithreadedRead;
    bool m_partialRead;
    KvLmFactoryId m_factory;
    KvLmDatabaseId m_databaseId;
    int32_t m_result = 0;
    std::vector<KvString> m_warnings;
};

/// Converts the reader's current revision into a scene database, or refreshes its devices.
class VIEWERSHELL_EXPORT RevisionImportTaskImpl : public ThreadTask {
    Q_OBJECT
public:
    /// The task keeps the reader's file path of now: the storage's, which a load that ends
    /// before the task runs replaces with its own.
    explicit RevisionImportTaskImpl(Viewer* reader);
    /// A task that opens the storage at `storageToOpen` first, on the GUI thread when its turn
    /// comes (the worker idle), with the drawing family's parameters and load statistics of
    /// the request.
    RevisionImportTaskImpl(Viewer* reader, const KvString& storageToOpen,
                           const KvLmBaseImportParams& params,
                           const KvLmUIDatabaseInfo& statistics);
    ~RevisionImportTaskImpl() override;
    void run() override;
    bool converted() const { return m_converted; }
    const KvString& storagePath() const { return m_storagePath; }
    KvString purpose() const override {
        return KvString(u"open the revisions of \"") + m_storagePath + KvString(u"\"");
    }
    /// Whether the storage is still to be opened before the run (see the constructor).
    bool opensStorage() const { return m_opensStorage; }
    /// Opens the storage into the reader (GUI thread, worker idle); false when it gives no
    /// stream, KvError when it can't be read.
    bool openStorage();
    /// The load statistics of the storage's request (its file kind, 5).
    const KvLmUIDatabaseInfo& statistics() const { return m_statistics; }

private:
    Viewer* m_reader;
    KvString m_storagePath;
    bool m_converted = false;
    bool m_opensStorage = false;
    std::unique_ptr<KvLmBaseImportParams> m_params;
    KvLmUIDatabaseInfo m_statistics;
};

/// Exports the reader's current database to PDF with its own copy of the parameters. The task
/// is made on the GUI thread and takes a snapshot of the database then, so the worker reads a
/// copy that painting and editing do not touch.
class VIEWERSHELL_EXPORT ExportPdfTaskImpl : public ThreadTask {
    Q_OBJECT
public:
    /// The writer the task runs on the snapshot (KvLmPdfExporter::exportDatabase by default).
    using Exporter = std::function<int32_t(const KvLmDatabaseId&, const KvLmPdfExportParams&)>;
    ExportPdfTaskImpl(Viewer* reader, const KvLmPdfExportParams& params,
                      Exporter exporter = Exporter());
    ~ExportPdfTaskImpl() override;
    /// Throws KvError "KvLmDatabase is NULL" without a database, "export to pdf error: " and the
    /// toolkit's text of the result (with where and why the toolkit's own export stopped) when
    /// the export fails, "export to pdf Kv... exception: " / "export to pdf KvLm... exception: "
    /// and the error's description for a platform or toolkit error during it. The exporter gets the
    /// task's cancel flag (KvLmPdfExportParams::setCancelFlag): a cancelled export stops soon,
    /// writes no file and reports nothing.
    void run() override;
    KvString outputFile() const { return m_params.getOutputFileName(); }
    KvString purpose() const override {
        return KvString(u"export to PDF \"") + outputFile() + KvString(u"\"");
    }
    /// The database the task was made for.
    const KvLmDatabaseId& databaseId() const { return m_databaseId; }
    /// Milliseconds the export took (a monotonic clock), 0 before it has run.
    int32_t elapsed() const { return m_elapsed; }

private:
    Viewer* m_reader;
    KvLmDatabaseId m_databaseId;
    std::unique_ptr<KvLmDatabaseSnapshot> m_snapshot;
    KvLmPdfExportParams m_params;
    Exporter m_exporter;
    KvString m_failure; ///< the toolkit export's detail of its failure
    int32_t m_elapsed = 0;
};
