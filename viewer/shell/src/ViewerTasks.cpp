// The worker's tasks.
#include <ViewerShell/ViewerTasks.h>

#include <ViewerShell/Viewer.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmPdfExporter.h>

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

void FileLoadTaskImpl::run() {
    if (isCancelled())
        return;
    m_params->setProfiling(&m_statistics);
    m_params->setFilePath(m_filePath);
    if (m_statistics.fileKind() == 2) {
        QElapsedTimer timer;
        timer.start();
        int32_t result = 0;
        m_databaseId = m_factory.readFile(m_filePath, m_multithreadedRead, m_partialRead, &result);
        m_statistics.setTiming(0, timer.elapsed());
        if (m_databaseId.isNull()) {
            // A stream that cannot be read is reported like a failed import, never silently.
            // The format arguments refer to their strings: both must outlive the call.
            const KvString reason =
                kvLmGetResultCodeDescription(result ? result : KvLmResult::kBadStream);
            const KvFormatArg args[] = {KvFormatArg(m_filePath), KvFormatArg(reason)};
            throw KvLmViewerError(
                KvString::formatList(
                    u"Importing of file \"%s\" was failed due to following error: %s", args, 2),
                result ? result : KvLmResult::kBadStream);
        }
        return;
    }
    int32_t result = 0;
    KvLmDatabaseId id = m_factory.importFile(*m_params, &result);
    if (KvLmResult::isSuccess(result) && !id.isNull()) {
        m_databaseId = id;
        return;
    }
    // Any other result is a failure: what the toolkit returned is released and never used.
    if (!id.isNull())
        m_factory.removeDatabase(id);
    const KvFormatArg path(m_params->getFilePath());
    if (result == KvLmResult::kNoImportModule) {
        throw KvLmViewerError(
            KvString::formatList(u"Importing of file \"%s\" was failed. The import module or "
                                 u"some of the modules which are need for the import module "
                                 u"is missed.",
                                 &path, 1),
            KvLmResult::kNoImportModule);
    }
    const KvString reason = KvLmResult::isSuccess(result)
                                ? kvLmGetResultCodeDescription(KvLmResult::kNullInterface)
                                : kvLmGetResultCodeDescription(result);
    const KvFormatArg args[] = {path, KvFormatArg(reason)};
    throw KvLmViewerError(
        KvString::formatList(u"Importing of file \"%s\" was failed due to following error: %s",
                             args, 2),
        KvLmResult::kNoImportModule);
}

RevisionImportTaskImpl::RevisionImportTaskImpl(Viewer* reader)
    : m_reader(reader) {}

RevisionImportTaskImpl::~RevisionImportTaskImpl() = default;

void RevisionImportTaskImpl::run() {
    const KvRxObjectPtr revision = m_reader->currentRevisionDatabase();
    m_converted = m_reader->databaseIdOf(revision.get()).isNull();
    if (m_converted)
        convertRevisionToOrrery(*m_reader);
    else
        m_reader->updateDevices();
}

ExportPdfTaskImpl::ExportPdfTaskImpl(Viewer* reader, const KvLmPdfExportParams& params,
                                     Exporter exporter)
    : m_reader(reader)
    , m_databaseId(reader ? reader->currentDatabaseId() : KvLmDatabaseId())
    , m_snapshot(std::make_unique<KvLmDatabaseSnapshot>(m_databaseId))
    , m_params(params)
    , m_exporter(exporter ? std::move(exporter) : Exporter(&KvLmPdfExporter::exportDatabase)) {}

ExportPdfTaskImpl::~ExportPdfTaskImpl() = default;

void ExportPdfTaskImpl::run() {
    KvLmDatabasePtr db = m_snapshot->id().openObject(0);
    if (!db)
        throw KvError(u"KvLmDatabase is NULL");
    db = nullptr;
    QElapsedTimer timer;
    timer.start();
    int32_t result = 0;
    try {
        result = m_exporter(m_snapshot->id(), m_params);
    } catch (const KvLmError&) {
        throw KvError(u"export to pdf KvLm... exception");
    } catch (const KvError&) {
        throw KvError(u"export to pdf Kv... exception");
    }
    if (result != 0)
        throw KvError(u"export to pdf error");
    m_elapsed = int32_t(timer.elapsed());
}
