// The worker's tasks.
#include <ViewerShell/ViewerTasks.h>

#include <ViewerShell/Viewer.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmPdfExporter.h>

#include <cmath>

#include <QElapsedTimer>

FileLoadTaskImpl::FileLoadTaskImpl(Viewer* reader, const KvLmBaseImportParams& params,
                                   const KvLmUIDatabaseInfo& statistics, const KvString& filePath,
                                   bool multithreadedRead, bool partialRead)
    : m_reader(reader)
    , m_params(params.clone())
    , m_statistics(statistics)
    , m_filePath(filePath)
    , m_multithreadedRead(multithreadedRead)
    , m_partialRead(partialRead)
    , m_factory(reader ? reader->factory() : KvLmFactoryId()) {
    m_params->setProfiling(&m_statistics);
    m_params->setFilePath(m_filePath);
    m_params->setCancelFlag(cancelFlag());
}

FileLoadTaskImpl::~FileLoadTaskImpl() {
    // A database the GUI never took (the run was stopped) goes with the task.
    if (!m_databaseId.isNull())
        m_factory.removeDatabase(m_databaseId);
}

KvLmDatabaseId FileLoadTaskImpl::takeDatabaseId() {
    KvLmDatabaseId id = m_databaseId;
    m_databaseId = KvLmDatabaseId();
    return id;
}

namespace {
// `reason`: the toolkit's text of the result, and where reading stopped when the reader said so.
[[noreturn]] void throwFailed(const KvString& path, const KvString& reason, int32_t code) {
    // The format arguments refer to their strings: both must outlive the call.
    const KvFormatArg args[] = {KvFormatArg(path), KvFormatArg(reason)};
    throw KvLmViewerError(
        KvString::formatList(u"Importing of file \"%s\" was failed due to following error: %s",
                             args, 2),
        code);
}

// The warnings of an import that asks nobody, kept for the message once the file is open.
thread_local std::vector<KvString>* t_warnings = nullptr;

void keepWarning(KvLmFilerFeedbackForWarning& warning) {
    if (t_warnings)
        t_warnings->push_back(warning.getDisplayString());
}

// Whether any model of the database has something to show.
bool showsAnything(const KvLmDatabaseId& id) {
    KvLmDatabasePtr db = id.openObject(0);
    if (!db)
        return false;
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
        KvLmModelPtr model = m.current().openObject(0);
        KvGeExtents3d ext;
        if (model && model->getExtents(ext) == 0 && ext.isValidExtents())
            return true;
    }
    return false;
}
} // namespace

void FileLoadTaskImpl::prepareForFrames(const KvLmDatabaseId& id) {
    // The first frames find their shells' triangles, shading and edges made here, on the
    // import threads, while the GUI thread is free (a task that is stopped stops it too).
    if (!id.isNull() && !isCancelled())
        KvLmGsRenderer::prepareDatabase(id, cancelFlag());
}

void FileLoadTaskImpl::run() {
    if (isCancelled())
        return;
    m_params->setProfiling(&m_statistics);
    m_params->setFilePath(m_filePath);
    if (m_statistics.sourceKind() == KvViewerLoadKind::kStream) {
        QElapsedTimer timer;
        timer.start();
        int32_t result = 0;
        {
            const KvLmImportCancelScope cancel(cancelFlag());
            m_databaseId =
                m_factory.readFile(m_filePath, m_multithreadedRead, m_partialRead, &result);
        }
        m_result = result;
        m_warnings = kvLmGetLastResultWarnings();
        prepareForFrames(m_databaseId);
        m_statistics.setTiming(0, timer.elapsed());
        // A stream that cannot be read is reported like a failed import, never silently.
        if (m_databaseId.isNull() && !isCancelled()) {
            const int32_t code = result ? result : KvLmResult::kBadStream;
            throwFailed(m_filePath,
                        KvLmError::withDetail(code, kvLmGetLastResultDetail()).description(), code);
        }
        return;
    }
    if (!m_params->getFeedbackForWarningCallback())
        m_params->setFeedbackForWarningCallback(&keepWarning);
    struct KeptWarnings {
        explicit KeptWarnings(std::vector<KvString>* to) { t_warnings = to; }
        ~KeptWarnings() { t_warnings = nullptr; }
    };
    KvLmImportResult imported;
    try {
        const KeptWarnings kept(&m_warnings);
        imported = m_factory.importFile(*m_params);
    } catch (const KvLmError& e) {
        // The import left nothing behind. (A module's own KvError reaches the worker as it is.)
        m_result = e.code();
        if (isCancelled())
            return;
        const KvFormatArg path(m_params->getFilePath());
        if (e.code() == KvLmResult::kNoImportModule) {
            throw KvLmViewerError(
                KvString::formatList(u"Importing of file \"%s\" was failed. The import module or "
                                     u"some of the modules which are need for the import module "
                                     u"is missed.",
                                     &path, 1),
                KvLmResult::kNoImportModule);
        }
        throwFailed(m_params->getFilePath(), e.description(), KvLmResult::kNoImportModule);
    }
    m_result = imported.code;
    if (!showsAnything(imported.id)) {
        // A file that reads without error but holds nothing is not a silent empty tab.
        m_factory.removeDatabase(imported.id);
        const KvFormatArg path(m_params->getFilePath());
        throw KvLmViewerError(
            KvString::formatList(u"The file \"%s\" was read, but it holds no geometry to show.",
                                 &path, 1),
            KvLmResult::kNotFound);
    }
    prepareForFrames(imported.id);
    m_databaseId = imported.id;
}

RevisionImportTaskImpl::RevisionImportTaskImpl(Viewer* reader)
    : m_reader(reader)
    , m_storagePath(reader ? reader->filePath() : KvString()) {}

RevisionImportTaskImpl::RevisionImportTaskImpl(Viewer* reader, const KvString& storageToOpen,
                                               const KvLmBaseImportParams& params,
                                               const KvLmUIDatabaseInfo& statistics)
    : m_reader(reader)
    , m_storagePath(storageToOpen)
    , m_opensStorage(true)
    , m_params(params.clone())
    , m_statistics(statistics) {}

RevisionImportTaskImpl::~RevisionImportTaskImpl() = default;

bool RevisionImportTaskImpl::openStorage() {
    m_opensStorage = false;
    return m_reader && openRevisionStorage(*m_reader, m_storagePath, m_params.get());
}

void RevisionImportTaskImpl::run() {
    const KvRxObjectPtr revision = m_reader->currentRevisionDatabase();
    m_converted =
        m_reader->databaseIdOf(revision.get()).isNull() || !m_reader->hasDevices(revision.get());
    if (m_converted)
        convertRevisionToOrrery(*m_reader, cancelFlag());
    else
        m_reader->updateDevices(cancelFlag());
}

ExportPdfTaskImpl::ExportPdfTaskImpl(Viewer* reader, const KvLmPdfExportParams& params,
                                     Exporter exporter)
    : m_reader(reader)
    , m_databaseId(reader ? reader->currentDatabaseId() : KvLmDatabaseId())
    , m_snapshot(std::make_unique<KvLmDatabaseSnapshot>(m_databaseId))
    , m_params(params)
    , m_exporter(exporter
                     ? std::move(exporter)
                     : Exporter([this](const KvLmDatabaseId& id, const KvLmPdfExportParams& p) {
                           // Where and why the toolkit's export stopped, for the message.
                           const int32_t result = KvLmPdfExporter::exportDatabase(id, p);
                           if (result != 0)
                               m_failure = kvLmGetLastResultDetail();
                           return result;
                       })) {}

ExportPdfTaskImpl::~ExportPdfTaskImpl() = default;

void ExportPdfTaskImpl::run() {
    KvLmDatabasePtr db = m_snapshot->id().openObject(0);
    if (!db)
        throw KvError(u"KvLmDatabase is NULL");
    db = nullptr;
    // A page side of 0 mm or less (the dialog's validator lets 0 through) makes no page.
    const KvArray<double>& sizes = m_params.getPaperSizes();
    for (int32_t i = 0; i < sizes.size(); ++i)
        if (!(sizes[i] > 0.0) || !std::isfinite(sizes[i]))
            throw KvError(KvString::format(
                u"export to pdf: the paper %ls of device %d is %g mm; a page side must be more "
                u"than 0 mm",
                i % 2 == 0 ? u"width" : u"height", int(i / 2) + 1, sizes[i]));
    QElapsedTimer timer;
    timer.start();
    int32_t result = 0;
    // Exit and closing the file's tab stop the export through the task's flag.
    m_params.setCancelFlag(cancelFlag());
    try {
        result = m_exporter(m_snapshot->id(), m_params);
    } catch (const KvLmError& e) {
        // The task's own words first, then the toolkit's reason.
        throw KvError(KvString(u"export to pdf KvLm... exception: ") + e.description());
    } catch (const KvError& e) {
        throw KvError(KvString(u"export to pdf Kv... exception: ") + e.description());
    }
    if (isCancelled())
        return; // (reports nothing)
    if (result == KvLmResult::kCantOpenFile)
        throw KvError(KvString(u"export to pdf: cannot write ") + m_params.getFilePath() +
                      KvString(u" (the folder is missing or cannot be written)"));
    if (result != 0)
        throw KvError(KvString(u"export to pdf error: ") +
                      KvLmError::withDetail(result, m_failure).description());
    m_elapsed = int32_t(timer.elapsed());
}
