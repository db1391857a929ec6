// Saving the view's database as a scene stream: names, failures and what they leave.
#include "ViewportFixture.h"

#include <ViewerDialogs/KvLmUIExportStatisticDialog.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvRxSystemServices.h>
#include <LM_Orrery/KvLmUserData.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Runs as user and group nobody (65534) while it lives when the process is root, keeping root
// as the saved ids to go back to; otherwise changes nothing. ok() is false when the ids could
// not be taken.
class Unprivileged {
public:
    Unprivileged() {
        if (::geteuid() != 0)
            return;
        m_dropped = ::setresgid(65534, 65534, 0) == 0;
        m_ok = m_dropped && ::setresuid(65534, 65534, 0) == 0;
    }
    ~Unprivileged() {
        if (!m_dropped)
            return;
        [[maybe_unused]] const int u = ::setresuid(0, 0, 0);
        [[maybe_unused]] const int g = ::setresgid(0, 0, 0);
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_dropped = false;
    bool m_ok = true;
};
// A written file stream that fails after `limit` bytes, as a full disk does.
class FailingStream : public KvStreamBuf {
public:
    FailingStream(KvStreamBufPtr inner, uint64_t limit)
        : m_inner(std::move(inner))
        , m_limit(limit) {}
    KvString fileName() override { return m_inner->fileName(); }
    int64_t currentPosition() override { return m_inner->currentPosition(); }
    int64_t totalLength() override { return m_inner->totalLength(); }
    void putByte(uint8_t value) override { putBytes(&value, 1); }
    void putBytes(const void* buffer, uint64_t count) override {
        if (m_written + count > m_limit)
            throw KvError(eFileWriteError);
        m_written += count;
        m_inner->putBytes(buffer, count);
    }

private:
    KvStreamBufPtr m_inner;
    uint64_t m_limit;
    uint64_t m_written = 0;
};

// Services whose written files fail half way.
class FullDisk : public KvRxDefaultSystemServices {
public:
    KvStreamBufPtr createFile(const KvString& path, uint32_t access, uint32_t share,
                              uint32_t disposition) override {
        KvStreamBufPtr file =
            KvRxDefaultSystemServices::createFile(path, access, share, disposition);
        if (!(access & KvFile::kFileWrite) || !file)
            return file;
        return KvStreamBufPtr(KvRxObjectImpl<FailingStream>::createObject(file, 200));
    }
};

class ViewSaveTest : public ViewportFixture {
protected:
    QString tmp(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void setCaption(const QByteArray& caption) {
        KvLmDatabasePtr db = m_db.openObject(1);
        const KvLmRegAppId app = db->registerApp(u"Import to Orrery - name for save");
        KvLmByteUserData data(caption.constData(), uint32_t(caption.size()));
        db->appendUserData(&data, app);
    }
    QTemporaryDir m_dir;
};

TEST_F(ViewSaveTest, TheFirstSaveAsksTheNextWritesSilently) {
    openViewerSettings()->setValueAtPath(QStringLiteral("default_save_dir"), m_dir.path());
    KvLmUIBaseView& view = makeView();
    const QString path = tmp(QStringLiteral("scene.lsf"));
    m_prompts.saveFileAnswers = {path};
    QStringList shown;
    m_prompts.onDialog = [&](QDialog& d) {
        if (auto* stats = qobject_cast<KvLmUIExportStatisticDialog*>(&d))
            shown << stats->shownTime() << stats->shownSize();
    };
    EXPECT_TRUE(view.saveNeedsName());
    ASSERT_TRUE(view.save());
    ASSERT_EQ(m_prompts.saveDialogPaths.size(), 1);
    // The view's own file's name as a scene stream; its folder is gone: the last save's.
    EXPECT_EQ(m_prompts.saveDialogPaths[0], m_dir.path() + QStringLiteral("/cubes.lsf"));
    EXPECT_FALSE(view.saveNeedsName());
    EXPECT_EQ(view.streamFileName(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(m_prompts.dialogCount, 1) << "the statistics";
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Time: ")));
    EXPECT_EQ(shown[1], KvLmUIExportStatisticDialog::sizeText(QFileInfo(path).size()));

    // The next save writes silently to the same file, then shows the statistics again.
    m_model.openObject(1)->appendEntity(u"later");
    ASSERT_TRUE(view.save());
    EXPECT_EQ(m_prompts.saveDialogPaths.size(), 1);
    EXPECT_EQ(m_prompts.dialogCount, 2);
    int32_t result = -1;
    const KvLmDatabaseId back = kvLmGetFactory().readFile(toKvString(path), false, false, &result);
    ASSERT_EQ(result, 0);
    KvLmModelPtr model = back.openObject(0)->findModel(u"Model").openObject(0);
    EXPECT_EQ(model->numEntities(), 10u) << "the second save holds the later entity";
    kvLmGetFactory().removeDatabase(back);

    // The folder of the last Save As is offered next, and a cancelled dialog does nothing.
    EXPECT_EQ(openViewerSettings()->valueAtPath(QStringLiteral("default_save_dir")).toString(),
              m_dir.path());
    EXPECT_FALSE(view.saveAs());
    EXPECT_EQ(view.streamFileName(), QFileInfo(path).canonicalFilePath());
}

TEST_F(ViewSaveTest, TheOfferedNameIsTheImportersCaptionMadeSafe) {
    KvLmUIBaseView& view = makeView();
    struct Case {
        const char* name;
        QByteArray caption;
        QString offered;
    };
    const Case cases[] = {
        {"caption", QByteArray("scan\0", 5), QStringLiteral("scan")},
        {"no NUL", QByteArray("plant"), QStringLiteral("plant")},
        {"stops at the NUL", QByteArray("ab\0cd", 5), QStringLiteral("ab")},
        {"a separator", QByteArray("../up/x"), QStringLiteral(".._up_x")},
        {"control characters", QByteArray("a\tb\nc"), QStringLiteral("a_b_c")},
        {"dots only", QByteArray(".."), QStringLiteral("__")},
        {"UTF-8", QByteArray("\xc3\xa9t\xc3\xa9"), QString::fromUtf8("\xc3\xa9t\xc3\xa9")},
        {"empty", QByteArray(), QStringLiteral("OrreryStream_1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCaption(c.caption);
        EXPECT_EQ(view.offeredSaveName(QStringLiteral("/dir")),
                  QStringLiteral("/dir//") + c.offered);
    }
    // Bytes past the user data's length are never read.
    const char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(KvLmUIBaseView::saveCaptionOf(reinterpret_cast<const uint8_t*>(buffer), 2),
              QStringLiteral("ab"));
    EXPECT_TRUE(KvLmUIBaseView::saveCaptionOf(nullptr, 5).isEmpty());
}

TEST_F(ViewSaveTest, FailuresWarnAndKeepWhatWasThere) {
    KvLmUIBaseView& view = makeView();
    const QString good = tmp(QStringLiteral("good.lsf"));
    ASSERT_TRUE(view.writeStream(good));
    const QByteArray saved = bytes(good);
    m_prompts.messages.clear();

    // A folder that does not exist: the toolkit's text, the last file kept.
    const QString missing = tmp(QStringLiteral("no/such/folder/x.lsf"));
    m_prompts.saveFileAnswers = {missing};
    EXPECT_FALSE(view.saveAs());
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_TRUE(m_prompts.messages[0].text.startsWith(
        QStringLiteral("Saving of file \"%1\" was failed (").arg(missing)))
        << m_prompts.messages[0].text.toStdString();
    EXPECT_EQ(m_prompts.messages[0].title, QStringLiteral("Kestrel Viewer"));
    EXPECT_EQ(view.streamFileName(), QFileInfo(good).canonicalFilePath());
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A disk that fills up half way: the old file is intact and no partial file is left.
    FullDisk full;
    kvrxSetSystemServices(&full);
    EXPECT_FALSE(view.save());
    kvrxSetSystemServices(nullptr);
    ASSERT_EQ(m_prompts.messages.size(), 2u);
    EXPECT_TRUE(m_prompts.messages[1].text.startsWith(
        QStringLiteral("Saving of file \"%1\" was failed (").arg(view.streamFileName())));
    // With the stream's own reason.
    EXPECT_TRUE(m_prompts.messages[1].text.contains(
        QStringLiteral("the scene can't be written: File write error")))
        << m_prompts.messages[1].text.toStdString();
    EXPECT_EQ(bytes(good), saved);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"good.lsf"});
    EXPECT_TRUE(view.save()) << "the next save writes the same file again";

    // An empty name and a file the process may not write: the access warning, nothing written.
    EXPECT_FALSE(view.writeStream(QString()));
    EXPECT_EQ(m_prompts.messages.back().text,
              QStringLiteral("File \"\" is not accessible to write"));
    const QString locked = tmp(QStringLiteral("locked.lsf"));
    QFile::copy(good, locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    const QByteArray lockedBytes = bytes(locked);
    {
        // Root writes read-only files: as root, the case runs as user nobody (the folder open
        // to it).
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther);
        const Unprivileged nobody;
        ASSERT_TRUE(nobody.ok()) << "cannot take the user nobody";
        ASSERT_FALSE(QFileInfo(locked).isWritable());
        const size_t shown = m_prompts.messages.size();
        EXPECT_FALSE(view.writeStream(locked));
        ASSERT_EQ(m_prompts.messages.size(), shown + 1);
        EXPECT_EQ(m_prompts.messages.back().text,
                  QStringLiteral("File \"%1\" is not accessible to write").arg(locked));
    }
    EXPECT_EQ(bytes(locked), lockedBytes);
}

TEST_F(ViewSaveTest, SaveAsOntoTheStreamTheViewCameFrom) {
    // A database read from a stream, shown by a view, saved over that stream.
    const QString path = tmp(QStringLiteral("source.lsf"));
    ASSERT_EQ(m_db.openObject(0)->writeFile(toKvString(path)), 0);
    int32_t result = -1;
    const KvLmDatabaseId read = kvLmGetFactory().readFile(toKvString(path), false, false, &result);
    ASSERT_EQ(result, 0);
    const KvLmModelId model = read.openObject(0)->findModel(u"Model");
    KvLmUIDatabaseInfo info;
    info.setFileName(toKvString(path));
    KvLmUIBaseView view(info, model, KvLmGsDeviceId(), m_performance, m_grid, m_appearance,
                        m_general, KvString(u"Kestrel Viewer"), nullptr);
    model.openObject(1)->appendEntity(u"added");
    m_prompts.saveFileAnswers = {path};
    ASSERT_TRUE(view.saveAs());
    const KvLmDatabaseId again = kvLmGetFactory().readFile(toKvString(path), false, false, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(again.openObject(0)->findModel(u"Model").openObject(0)->numEntities(), 10u);
    kvLmGetFactory().removeDatabase(again);

    // A failing write onto it leaves it as it was.
    const QByteArray before = bytes(path);
    FullDisk full;
    kvrxSetSystemServices(&full);
    m_prompts.saveFileAnswers = {path};
    EXPECT_FALSE(view.saveAs());
    kvrxSetSystemServices(nullptr);
    EXPECT_EQ(bytes(path), before);
    kvLmGetFactory().removeDatabase(read);
}

} // namespace
