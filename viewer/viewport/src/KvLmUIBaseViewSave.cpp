// KvLmUIBaseView: saving the scene database as a scene stream.
#include <ViewerViewport/KvLmUIBaseView.h>

#include <ViewerDialogs/KvLmUIExportStatisticDialog.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmUserData.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {
const char16_t* const kSaveNameApp = u"Import to Orrery - name for save";

void warn(QWidget* parent, const KvString& title, const QString& text) {
    kvPromptWarning(parent, toQString(title), text);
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
    const QString folder = openViewerSettings()
                               ->value(QStringLiteral("default_save_dir"), QDir::currentPath())
                               .toString();
    const QString offered = offeredSaveName(folder);
    const QString filter = tr("Kestrel Orrery Stream (*.lsf)");
    QString selected = filter;
    const QString chosen =
        KvLmUIPrompts::current().getSaveFileName(this, tr("Save As"), offered, filter, &selected);
    if (chosen.isEmpty())
        return false;
    openViewerSettings()->setValue(QStringLiteral("default_save_dir"),
                                   QFileInfo(chosen).absolutePath());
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
        warn(this, m_appName,
             tr("Saving of file \"%1\" was failed (%2).").arg(fileName, toQString(reason)));
        return false;
    }
    m_streamFileName = QFileInfo(fileName).canonicalFilePath();
    m_saveNeedsName = false;
    markSceneSaved();
    emit sceneSavedSg(m_databaseId);
    KvLmUIExportStatisticDialog statistics(toKvString(m_streamFileName), elapsed, nullptr);
    KvLmUIPrompts::current().execDialog(statistics);
    return true;
}
