// Broken files given to the viewer: each gets a clear message that says where reading stopped,
// the files beside it still open, prompts take turns, and a close stops a running import.
#include "ShellTestEnvironment.h"

#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShell/ViewerTasks.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmModel.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

namespace {

// True only when the whole text was written: write gives the number of bytes taken, or -1 on an
// error, so a short write fails too. The file is closed, and with that flushed, as f goes out of
// scope, so a caller may open the path at once.
bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// A block that inserts itself, written through the writer (which lets a caller build it).
QString writeCyclicScene(const QString& path) {
    KvLmFactoryId factory = kvLmGetFactory();
    const KvLmDatabaseId id = factory.createDatabase();
    KvLmDatabasePtr db = id.openObject(1);
    // The block is created empty first, since inserting it into itself needs its id. The model
    // inserts it as well, so the loop can be reached from what would be drawn.
    KvLmBlockId block = db->createBlock(u"Loop");
    block.openObject(1)->appendInsert(u"again", block);
    db->createModel(u"Model", 0).openObject(1)->appendInsert(u"loop", block);
    db->writeFile(toKvString(path));
    // The pointer is let go before the database is removed; it would otherwise last until the
    // function returns, past the end of the database it points to.
    db = nullptr;
    factory.removeDatabase(id);
    return path;
}

} // namespace

TEST_F(ShellFixture, BrokenFilesOnOneCommandLineEachGetAnErrorAndTheGoodOneOpens) {
    const QString dir = m_tmp.path();
    const QString cyclic = writeCyclicScene(dir + QStringLiteral("/cyclic.lsf"));
    const QString fifo = dir + QStringLiteral("/fifo.stl");
    // A pipe that nobody writes to: a blocking open for reading would wait for a writer. The
    // refusal has to come from the kind of file, not from its contents.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString mtlDot = dir + QStringLiteral("/mtldot.obj");
    ASSERT_TRUE(writeText(mtlDot, "mtllib .\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl x\nf 1 2 3\n"));
    const QString garbage = dir + QStringLiteral("/garbage.xyz");
    ASSERT_TRUE(writeText(garbage, "<html><body>not points at all</body></html>\nabc def ghi\n"));
    // Counted after the cyclic scene was written, when the database used to write it is already
    // removed, so the difference at the end comes from the opened files alone.
    const size_t before = databaseCount();

    // All five are asked for with no wait between them, so the later ones are requested without
    // regard to how the earlier ones end. The indexed checks below also need the errors to come in
    // this order.
    for (const QString& path : {cyclic, fifo, mtlDot, garbage, data("pass-tetra.stl")})
        window().openFilePath(path);
    ASSERT_TRUE(waitIdle());

    // Three errors, and the OBJ whose material library is a folder opens with a warning.
    const QStringList texts = messageTexts();
    ASSERT_EQ(texts.size(), 4) << texts.join('\n').toStdString();
    QStringList errors;
    for (const QString& t : texts)
        if (t.startsWith(QStringLiteral("Error: ")))
            errors << t;
    ASSERT_EQ(errors.size(), 3) << texts.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(cyclic)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\"Loop\" inserts \"Loop\"")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(fifo)) << errors[1].toStdString();
    EXPECT_TRUE(errors[1].contains(QStringLiteral("not a regular file")))
        << errors[1].toStdString();
    EXPECT_TRUE(errors[2].contains(garbage)) << errors[2].toStdString();
    EXPECT_TRUE(
        texts.contains(QStringLiteral("The file \"%1\" was opened with warnings:\n"
                                      "Material library \".\" can't be read: it is a folder\n"
                                      "OBJ: line 5 uses the material \"x\", which no material "
                                      "library defines: its faces keep the default colour")
                           .arg(mtlDot)))
        << texts.join('\n').toStdString();

    QStringList tabs;
    for (int i = 0; i < window().fileTabs()->count(); ++i)
        tabs << window().fileTabs()->tabText(i);
    EXPECT_EQ(tabs, QStringList({"mtldot.obj", "pass-tetra.stl"}));
    // One database each for the OBJ with warnings and the good STL; the three refused files leave
    // none behind.
    EXPECT_EQ(databaseCount(), before + 2);
}

TEST_F(ShellFixture, ErrorTextsSayWhereReadingStopped) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* where;
    };
    // A binary STL has an 80-byte header, then a 32-bit little-endian triangle count, so byte 80
    // is the low byte of that count. Five triangles of 50 bytes each would make the file 334 bytes
    // long, but it ends at 84.
    QByteArray shortStl(84, '\0');
    shortStl[80] = 5; // five triangles announced, none follow
    // In the OBJ the face on the fourth line names vertex 9 where three exist, so a text format is
    // expected to give a line and a binary one a byte position.
    const Case cases[] = {
        {"index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "line 4"},
        {"short.stl", shortStl, "byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded messages add up over the cases; without this the second case would find
        // two.
        m_prompts->messages.clear();
        const QString path = m_tmp.path() + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(writeText(path, c.bytes));
        window().openFilePath(path);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(m_prompts->messages.size(), 1u);
        EXPECT_TRUE(m_prompts->messages[0].text.contains(QLatin1String(c.where)))
            << m_prompts->messages[0].text.toStdString();
    }
}

TEST_F(ShellFixture, ATextFileNamedStlIsRefusedWithoutATabOrARecentRow) {
    const QString path = m_tmp.path() + QStringLiteral("/x.stl");
    QByteArray text;
    // Twenty lines of 50 characters make 1000 bytes, long enough for a binary STL's header and
    // count. Bytes 80 to 83 are ", ty", which read as a count would announce about two billion
    // triangles.
    for (int i = 0; i < 20; ++i)
        text += "Minutes of the Tuesday meeting, typed in a hurry.\n";
    ASSERT_TRUE(writeText(path, text));
    // With its options form shown: the file is told about before the form.
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/import_params/stl/flag"), 3);
    const QStringList recentBefore = window().sliderMenu()->recentFiles();
    const size_t before = databaseCount();
    window().openFilePath(path);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(m_prompts->dialogCount, 0) << "no options form";
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    const QString said = m_prompts->messages[0].text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Error: "))) << said.toStdString();
    EXPECT_TRUE(said.contains(path)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("not an STL file"))) << said.toStdString();
    EXPECT_EQ(window().fileTabs()->count(), 0);
    EXPECT_EQ(databaseCount(), before);
    EXPECT_EQ(window().sliderMenu()->recentFiles(), recentBefore);
    // The comparison above would also hold if the path had been in the list from the start; this
    // rules that out.
    EXPECT_FALSE(window().sliderMenu()->recentFiles().contains(QFileInfo(path).absoluteFilePath()));
}

TEST_F(ShellFixture, AnImportWithNothingToShowSaysSoInsteadOfAnEmptyTab) {
    // A solid without facets, an OBJ of groups only: the importers refuse what holds nothing
    // to draw, saying so.
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"nothing.stl", "solid nothing\nendsolid nothing\n",
         "Invalid geometry data: STL: the file holds no triangles: nothing to draw"},
        {"nothing.obj", "g one\ng two\n",
         "Invalid geometry data: OBJ: the file holds no faces, lines or points: nothing to draw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_tmp.path() + QStringLiteral("/") + QString::fromLatin1(c.name);
        ASSERT_TRUE(writeText(path, c.text));
        const size_t before = databaseCount();
        m_prompts->messages.clear();
        window().openFilePath(path);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(m_prompts->messages.size(), 1u) << messageTexts().join('\n').toStdString();
        // The whole text is compared, so the wording around the importer's reason counts too.
        // Giving both arguments to one arg call fills them in a single pass: a "%2" inside the
        // path would stay as it is.
        EXPECT_EQ(m_prompts->messages[0].text,
                  QStringLiteral("Error: Importing of file \"%1\" was failed due to following "
                                 "error: %2")
                      .arg(path, QString::fromLatin1(c.says)));
        EXPECT_EQ(window().fileTabs()->count(), 0);
        EXPECT_EQ(databaseCount(), before);
    }
}

TEST_F(ShellFixture, UnknownTypesGetOneMessageFromTheCommandLineAsFromADrop) {
    window().openFilePath(data("fail-unknown.qqq"));
    // Checked without waiting: the type is refused within the call, before a load starts, so the
    // message can be read at once.
    EXPECT_FALSE(window().isBusy());
    ASSERT_EQ(messageTexts(), QStringList({QStringLiteral("Format of file \"%1\" is not supported.")
                                               .arg(data("fail-unknown.qqq"))}));
}

TEST_F(ShellFixture, ANoticeRaisedWhileAFormIsOpenWaitsForItToClose) {
    // An error arriving while a form runs (a load failing behind an options form) must not
    // take the keys meant for the form: it is shown once the form has closed.
    QStringList seenDuringForm;
    // Runs while the form is open. "late" is raised first but must be shown last, and "ask" is
    // shown at once because it has Yes and No buttons. The list is copied here to tell what was
    // shown during the form from what came after it.
    m_prompts->onDialog = [&](QDialog&) {
        kvPromptWarning(nullptr, QStringLiteral("Kestrel Viewer"), QStringLiteral("late"));
        EXPECT_EQ(KvLmUIPrompts::waitingCount(), 1);
        // A question cannot wait: its caller needs the answer.
        kvPromptWarning(nullptr, QStringLiteral("Kestrel Viewer"), QStringLiteral("ask"),
                        QMessageBox::Yes | QMessageBox::No);
        seenDuringForm = messageTexts();
    };
    QDialog form;
    KvLmUIPrompts::dialog(form);
    EXPECT_EQ(seenDuringForm, QStringList({"ask"}));
    // No events are processed between the form's return and this check, so the waiting notice has
    // to be shown before the dialog call returns.
    EXPECT_EQ(messageTexts(), QStringList({"ask", "late"}));
    EXPECT_EQ(KvLmUIPrompts::waitingCount(), 0);
    EXPECT_EQ(KvLmUIPrompts::openCount(), 0);
}

TEST_F(ShellFixture, ACancelledLoadStopsItsImportAndLeavesNoDatabase) {
    // The task's flag is the import's: the warning of the missing material library on the
    // first line cancels the task, and the reader stops within the next 100,000 lines.
    const QString path = m_tmp.path() + QStringLiteral("/long.obj");
    QByteArray text = "mtllib missing.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // The faces all repeat one triangle; it is their number that matters. With 300,004 lines and
    // the cancel on the first, a reader that stops within 100,000 lines leaves about two thirds of
    // the file unread.
    for (int i = 0; i < 300000; ++i)
        text += "f 1 2 3\n";
    ASSERT_TRUE(writeText(path, text));
    // Static so that the callback can reach the task without capturing anything. It is set once
    // the task exists and before run, as the callback uses it unchecked.
    static FileLoadTaskImpl* s_task = nullptr;
    KvLmObjImportParams params;
    params.setFeedbackForWarningCallback([](KvLmFilerFeedbackForWarning&) { s_task->cancel(); });
    KvLmUIDatabaseInfo statistics;
    statistics.setSourceKind(KvViewerLoadKind::kImport);
    const size_t before = databaseCount();
    FileLoadTaskImpl task(&window().reader(), params, statistics, toKvString(path), false, false);
    // The task was given a copy or a reference of params that had no flag set here; this checks
    // that its import parameters lead to its own flag, without which cancel would not reach the
    // reader.
    EXPECT_EQ(task.params().getCancelFlag(), task.cancelFlag());
    s_task = &task;
    // Called directly, on the test's own thread, so the result can be read as soon as it returns.
    task.run(); // a cancelled run reports nothing
    s_task = nullptr;
    EXPECT_EQ(task.result(), KvLmResult::kAborted);
    EXPECT_TRUE(task.databaseId().isNull());
    EXPECT_EQ(databaseCount(), before);
}

TEST_F(ShellFixture, ClosingDuringASlowImportStopsIt) {
    window().openFilePath(writeLargeStl(400000));
    ASSERT_TRUE(window().isBusy());
    ASSERT_NE(window().loadTask(), nullptr);
    window().close();
    // Nothing is waited for after close, so the import's thread must have ended by the time close
    // returns.
    EXPECT_FALSE(window().worker()->isRunning());
    EXPECT_TRUE(noMessages());
    EXPECT_EQ(window().fileTabs()->count(), 0);
}

namespace {
// A task that never looks at its stop flag.
class DeafTask : public ThreadTask {
public:
    // Never returns, so no wait for this task could end; the sleep keeps the loop from taking a
    // whole core.
    void run() override {
        for (;;)
            QThread::msleep(10);
    }
};
} // namespace

TEST_F(ShellFixture, ClosingWhileATaskIgnoresItsStopEndsTheProgramWithoutWaitingForIt) {
    // In this style the child starts the test program anew and runs this test from its beginning
    // up to the EXPECT_EXIT, fixture included, instead of going on from a fork of a process with
    // several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends without destructors: its temporary folders go inside this test's, which
    // the fixture removes.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // Set before the child starts, since it takes over the environment as it is then.
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    // The process is expected to end inside close. The lines after it run only if close returns:
    // they then print how long it took and exit with 0, which is not the expected code. The last
    // argument is matched against what the child wrote to stderr.
    EXPECT_EXIT(
        {
            window().requestTask(new DeafTask);
            QElapsedTimer clock;
            clock.start();
            window().close();
            std::fprintf(stderr, "close returned after %lld ms\n", (long long)clock.elapsed());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(KestrelViewerMainWindow::kExitTaskNotStopped),
        "the running task did not stop; the program ends without waiting for it");
    // An unset variable reads as empty, so it is unset again instead of being left as an empty
    // string.
    if (tmpdir.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
}
