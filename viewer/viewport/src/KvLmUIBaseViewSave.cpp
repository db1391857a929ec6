// KvLmUIBaseView: saving the scene database as a scene stream.
#include <ViewerViewport/KvLmUIBaseView.h>

#include <ViewerDialogs/KvLmUIExportStatisticDialog.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmMHBTreeNode.h>
#include <LM_Orrery/KvLmUserData.h>
#include <RxModelHub/KvRxModelTreeBaseNode.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {
const char16_t* const kSaveNameApp = u"Import to Orrery - name for save";

void warn(QWidget* parent, const KvString& title, const QString& text) {
    kvPromptWarning(parent, toQString(title), text);
}

// The roots of the scene's hierarchy trees as they were before a write relabelled them.
struct RootLabel {
    KvRxModelTreeBaseNodePtr root;
    KvString name;
    std::vector<KvLmModelTreePropertyRecord> records;
};

// A hierarchy tree's root names the file it describes (its name, the import's "File" and
// "Format"): a scene stream written under another name describes itself. Returns what to put
// back should the write fail.
std::vector<RootLabel> relabelTreeRoots(KvLmDatabase& db, const QString& written,
                                        const QString& before) {
    std::vector<RootLabel> old;
    const KvString path = toKvString(written);
    const KvString name = toKvString(QFileInfo(written).fileName());
    for (KvLmMHBTreeStorageIterator it = db.getMHBTreeStoragesIterator(); !it.done(); it.step()) {
        KvLmMHBTreeStoragePtr storage = it.current().openObject(0);
        KvRxModelTreeBaseNodePtr root = storage ? storage->getTree() : KvRxModelTreeBaseNodePtr();
        if (!root || !root->findProperty(KvString(u"File")))
            continue;
        old.push_back({root, root->getName(), root->getProperties()});
        std::vector<KvLmModelTreePropertyRecord> records = root->getProperties();
        for (KvLmModelTreePropertyRecord& r : records)
            if (r.name == KvString(u"File"))
                r.value = KvRxPropertyVariant(path);
            else if (r.name == KvString(u"Format"))
                r.value = KvRxPropertyVariant(KvString(u"LSF"));
        root->setProperties(std::move(records));
        if (root->getName() == toKvString(QFileInfo(before).fileName()))
            root->setName(name);
    }
    return old;
}
} // namespace

QString KvLmUIBaseView::saveCaptionOf(const uint8_t* data, uint32_t length) {
    if (!data)
        return QString();
    // Only the bytes the user data holds, up to the first NUL within them.
    uint32_t n = 0;
    while (n < length && data[n] != 0)
        ++n;
    QString caption =
        toQString(KvString(reinterpret_cast<const char*>(data), size_t(n), CP_UTF8_45));
    // The caption becomes a file name in the chosen folder: no separator, no control
    // character, and not a name that means a folder.
    for (QChar& c : caption)
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    if (caption == QLatin1String(".") || caption == QLatin1String(".."))
        caption.fill(QLatin1Char('_'));
    return caption;
}

QString KvLmUIBaseView::offeredSavePath() {
    // A file the view shows is offered under its own name, as a scene stream, in its own
    // folder; the importer's save caption, when it left one, names it.
    const QString source = toQString(m_databaseInfo.fileName());
    const QString lastFolder =
        openViewerSettings()->valueOr(KvSetting::kDefaultSaveDir, QDir::currentPath()).toString();
    if (source.isEmpty())
        return offeredSaveName(lastFolder);
    // (A folder that went meanwhile gives way to the folder of the last save.)
    const QFileInfo file(source);
    const QString folder =
        QFileInfo(file.absolutePath()).isDir() ? file.absolutePath() : lastFolder;
    const QString offered = offeredSaveName(folder);
    if (!offered.endsWith(tr("//OrreryStream_%1").arg(1)))
        return offered;
    return QDir(folder).filePath(file.completeBaseName() + QStringLiteral(".lsf"));
}

QString KvLmUIBaseView::offeredSaveName(const QString& folder) {
    QString caption;
    if (KvLmDatabasePtr db = m_databaseId.openObject(1)) {
        const KvLmRegAppId app = db->registerApp(KvString(kSaveNameApp));
        if (const KvLmByteUserData* bytes = KvLmByteUserData::cast(db->getUserData(app).get()))
            caption = saveCaptionOf(bytes->data(), bytes->length());
    }
    if (!caption.isEmpty())
        return folder + QStringLiteral("//") + caption;
    return folder + tr("//OrreryStream_%1").arg(1);
}

bool KvLmUIBaseView::save() {
    if (m_saveNeedsName)
        return saveAs();
    return writeStream(m_streamFileName);
}

bool KvLmUIBaseView::saveAs() {
    const QString offered = offeredSavePath();
    const QString filter = tr("Kestrel Orrery Stream (*.lsf)");
    QString selected = filter;
    const QString chosen =
        KvLmUIPrompts::current().getSaveFileName(this, tr("Save As"), offered, filter, &selected);
    if (chosen.isEmpty())
        return false;
    openViewerSettings()->setValue(KvSetting::kDefaultSaveDir, QFileInfo(chosen).absolutePath());
    return writeStream(chosen);
}

bool KvLmUIBaseView::writeStream(const QString& fileName) {
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || (info.exists() && !info.isWritable())) {
        warn(this, m_appName, tr("File \"%1\" is not accessible to write").arg(fileName));
        return false;
    }
    KvLmDatabasePtr db = m_databaseId.openObject(1);
    if (!db) {
        warn(this, m_appName, tr("There is no database for the save"));
        return false;
    }
    if (!m_databaseId.isNull() && m_generalParams.partialIndexes)
        db->setPartialIndexing(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer timer;
    timer.start();
    KvString reason;
    int32_t result = 0;
    const std::vector<RootLabel> labels =
        relabelTreeRoots(*db, fileName, toQString(m_databaseInfo.fileName()));
    try {
        result = db->writeFile(toKvString(fileName), KvLmStreamOptions{2, 2});
        if (result != 0)
            reason = KvLmError::withDetail(result, kvLmGetLastResultDetail()).description();
    } catch (const KvLmError& e) {
        result = e.code() ? e.code() : KvLmResult::kWriteError;
        reason = e.description();
    }
    const int elapsed = int(timer.elapsed());
    QApplication::restoreOverrideCursor();
    if (result != 0) {
        // A failed write is never reported as a save: the names stay as they were.
        for (const RootLabel& l : labels) {
            l.root->setName(l.name);
            l.root->setProperties(l.records);
        }
        warn(this, m_appName,
             tr("Saving of file \"%1\" was failed (%2).").arg(fileName, toQString(reason)));
        return false;
    }
    takeWrittenFile(QFileInfo(fileName).canonicalFilePath(), true);
    emit sceneSavedSg(m_databaseId);
    KvLmUIExportStatisticDialog statistics(toKvString(m_streamFileName), elapsed, nullptr);
    KvLmUIPrompts::current().execDialog(statistics);
    return true;
}

void KvLmUIBaseView::takeWrittenFile(const QString& path, bool asDocument) {
    m_streamFileName = path;
    m_saveNeedsName = false;
    if (asDocument) {
        m_databaseInfo.setFileName(toKvString(path));
        m_databaseInfo.setSourceKind(KvViewerLoadKind::kStream);
    }
    markSceneSaved();
}
