// The PDF export road and Save through the main window.
#include "ShellTestEnvironment.h"

#include "../../support/StalledPipeFile.h"

#include <ViewerShell/KvLmUIItemPanel.h>
#include <ViewerShell/KvLmUIMenuToolbar.h>
#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShell/ViewerTasks.h>

#include <ViewerDialogs/KvLmUIExportParameters.h>
#include <ViewerDialogs/KvLmUIExportStatisticDialog.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <BK_Ge/KvGePlane.h>
#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>
#include <LM_Orrery/KvLmPdfExporter.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Drives the PDF export both through the window's menu and through the export task on its own,
// then checks Save by reading the written file back. Tests that use the menu install scripted
// dialog answers first, start the export, and wait for the window to be idle before they look at
// messages, statistics, cursor and files. Tests that need a certain error or moment build an
// ExportPdfTaskImpl with their own exporter function, and either call run() on the test's thread
// or hand the task to requestTask. The dialog hook fills the recorded path and statistics, so both
// stay empty when no such dialog comes up.
class ExportTest : public ShellFixture {
protected:
    /// Accepts the PDF dialog with the output `path` (the proposed one when empty) and records
    /// the statistics dialogs.
    void answerPdfDialog(const QString& path = QString()) {
        // `path` is captured by value because the hook runs long after this call has returned,
        // when the caller's temporary string is gone.
        m_prompts->onDialog = [this, path](QDialog& d) {
            if (auto* pdf = qobject_cast<KvLmUIPdfExportParameters*>(&d)) {
                // Read before the text is replaced, so this holds what the window proposed even
                // when a test gives its own path.
                m_proposed = pdf->pathEdit()->text();
                if (!path.isEmpty())
                    pdf->pathEdit()->setText(path);
                pdf->accept();
            } else if (auto* stats = qobject_cast<KvLmUIExportStatisticDialog*>(&d)) {
                // One entry per dialog, time before the bar and size after it, so a test can check
                // the time with startsWith and the size with endsWith.
                m_statistics << stats->shownTime() + QLatin1Char('|') + stats->shownSize();
            }
        };
        // A successful export shows two dialogs, parameters and then statistics, so three answers
        // are enough for one export. The list is assigned, not appended to, so a second call
        // starts afresh.
        m_prompts->dialogAnswers = {QDialog::Accepted, QDialog::Accepted, QDialog::Accepted};
    }
    bool navigationEnabled() {
        // The first item of the bar stands for the whole navigation bar here.
        return window().menuToolbar()->navigationBar()->items()[0]->isEnabled();
    }
    QString m_proposed;
    QStringList m_statistics;
};

TEST_F(ExportTest, ARejectedDialogStartsNothing) {
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    // Taken after the file is open, so the comparison at the end sees only what the rejected
    // dialog did to the cursor.
    const Qt::CursorShape cursor = window().cursor().shape();
    // No answer has been queued, and the dialog then counts as rejected; the count of 1 shows that
    // it did come up.
    window().exportToPdf();
    EXPECT_EQ(m_prompts->dialogCount, 1);
    EXPECT_EQ(window().exportTask(), nullptr);
    EXPECT_FALSE(window().isBusy());
    EXPECT_EQ(window().cursor().shape(), cursor);
}

TEST_F(ExportTest, AnExportWritesThePdfShowsItsStatisticsAndGivesTheNavigationBack) {
    ASSERT_NE(openAndWait(writeScene(QStringLiteral("scene.lsf"))), nullptr);
    const QString pdf = m_tmp.path() + QStringLiteral("/scene.pdf");
    // Must be stored before the export is started, since the proposed path is built from it: this
    // folder plus the name of scene.lsf gives scene.pdf.
    openViewerSettings()->setValueAtPath(QStringLiteral("settings/export_path"), m_tmp.path());
    answerPdfDialog();
    window().menuToolbar()->menuButton()->click();
    window().sliderMenu()->rowButton(QStringLiteral("ExportPDF"))->click();
    EXPECT_EQ(m_proposed, pdf) << "the proposed path is a .pdf beside the stored folder";
    // This check and the next two come before waitIdle because they look at the state during the
    // export; afterwards the row is enabled and the cursor is an arrow again.
    ASSERT_NE(window().exportTask(), nullptr);
    EXPECT_FALSE(window().sliderMenu()->rowButton(QStringLiteral("ExportPDF"))->isEnabled())
        << "no export is offered while a task runs";
    EXPECT_EQ(window().cursor().shape(), Qt::WaitCursor);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(noMessages());
    ASSERT_EQ(m_statistics.size(), 1);
    EXPECT_TRUE(m_statistics[0].startsWith(QStringLiteral("Time: ")));
    // The expected text comes from the size on disk through the dialog's own formatter, so the
    // test does not depend on how large the PDF turns out.
    EXPECT_TRUE(
        m_statistics[0].endsWith(KvLmUIExportStatisticDialog::sizeText(QFileInfo(pdf).size())));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(navigationEnabled());
    EXPECT_TRUE(window().sliderMenu()->rowButton(QStringLiteral("ExportPDF"))->isEnabled());

    // Its first page shows the model.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // The skip comes this late so that everything that does not need the tool has already been
    // checked.
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const QString png = m_tmp.path() + QStringLiteral("/page");
    // With -singlefile pdftoppm adds no page number to the name, so the prefix "page" becomes
    // page.png, the name loaded below. 30 dpi keeps the image small.
    ASSERT_EQ(
        QProcess::execute(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"),
                                     QStringLiteral("30"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png}),
        0);
    QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    int drawn = 0;
    // Each comparison adds 0 or 1. White paper has a grey value of 255 and a light 220 is not
    // counted either, while a mid grey of 128 is.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            drawn += qGray(page.pixel(x, y)) < 200;
    EXPECT_GT(drawn, 20) << "the model is on the page";
}

TEST_F(ExportTest, ErrorsGoThroughTheErrorBoxAndGiveTheNavigationBack) {
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    // A folder that does not exist: a clear message naming the file; no statistics.
    const QString target = m_tmp.path() + QStringLiteral("/no/such/folder/x.pdf");
    // Answers the dialog with a path whose parent folders were never created, so the failure comes
    // from the export and not from the dialog.
    answerPdfDialog(target);
    window().menuToolbar()->menuButton()->click();
    window().sliderMenu()->rowButton(QStringLiteral("ExportPDF"))->click();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_EQ(m_prompts->messages[0].text,
              QStringLiteral("Error: export to pdf: cannot write ") + target +
                  QStringLiteral(" (the folder is missing or cannot be written)"));
    EXPECT_TRUE(m_statistics.isEmpty());
    EXPECT_TRUE(navigationEnabled());
    // The menu was opened over the tabs to start the export, so the window has to switch back
    // after an error too.
    EXPECT_EQ(window().centralStack()->currentWidget(), window().fileTabs())
        << "a file is open: back to its tabs";
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);

    // A database that does not open.
    m_prompts->messages.clear();
    // Only the reader's current database is replaced. The tab stays open, so the export can still
    // be started from the menu and fails on the id.
    window().reader().setCurrentDatabase(KvLmDatabaseId::fromSerial(0x7fffffff));
    // The folder exists this time, so the path cannot be the cause of the error.
    answerPdfDialog(m_tmp.path() + QStringLiteral("/x.pdf"));
    window().menuToolbar()->menuButton()->click();
    window().sliderMenu()->rowButton(QStringLiteral("ExportPDF"))->click();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(m_prompts->messages.size(), 1u);
    EXPECT_EQ(m_prompts->messages[0].text, QStringLiteral("Error: KvLmDatabase is NULL"));
    EXPECT_TRUE(m_statistics.isEmpty()) << "no statistics";
    EXPECT_TRUE(navigationEnabled());
}

TEST_F(ExportTest, TheTaskReportsTheToolkitsExceptionsAndTimesWithAMonotonicClock) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    // One way in which an exporter can fail, with the full description that the task's own
    // exception must then carry.
    struct Case {
        const char* name;
        ExportPdfTaskImpl::Exporter exporter;
        const char* text;
    };
    // Two exporters throw and one returns a nonzero code, yet the caller sees a KvError each time.
    // Code 5 reads "Invalid input" and code 50 reads "File write error".
    const Case cases[] = {
        {"toolkit error",
         [](const KvLmDatabaseId&, const KvLmPdfExportParams&) -> int32_t { throw KvLmError(5); },
         "export to pdf KvLm... exception: Invalid input"},
        {"platform error",
         [](const KvLmDatabaseId&, const KvLmPdfExportParams&) -> int32_t {
             // The text begins "Kv..." here and "KvLm..." for the toolkit's own error, which shows
             // that the task handles the two exception types separately.
             throw KvError(eOutOfMemory);
         },
         "export to pdf Kv... exception: Out of memory"},
        {"result", [](const KvLmDatabaseId&, const KvLmPdfExportParams&) { return int32_t(50); },
         "export to pdf error: File write error"},
    };
    KvLmPdfExportParams params;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportPdfTaskImpl task(&window().reader(), params, c.exporter);
        try {
            // Called directly on this thread, so the exception reaches the catch below; a task run
            // by the window ends in the error box instead.
            task.run();
            // Reached only when run() returns normally. ADD_FAILURE does not leave the test, so
            // the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const KvError& e) {
            EXPECT_EQ(toQString(e.description()), QString::fromLatin1(c.text));
        }
    }
    // The task's time lies between the exporter's own and the whole run's, all three read from
    // the one monotonic clock in whole milliseconds (the exporter takes some, whatever the load).
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;
    // Written by the exporter during run() and read only after run() has returned on the same
    // thread, so it needs no lock.
    Clock::duration inside{};
    ExportPdfTaskImpl timed(&window().reader(), params,
                            [&](const KvLmDatabaseId& id, const KvLmPdfExportParams&) {
                                const Clock::time_point from = Clock::now();
                                std::this_thread::sleep_for(Ms(20));
                                inside = Clock::now() - from;
                                // A database that does not open gives a nonzero code, which makes
                                // run() throw; the test therefore also shows that the task passes
                                // on a usable id.
                                return id.openObject(0) ? int32_t(0) : int32_t(12);
                            });
    EXPECT_EQ(timed.elapsed(), 0) << "before it has run";
    const Clock::time_point before = Clock::now();
    timed.run();
    const Clock::duration around = Clock::now() - before;
    // Cutting to whole milliseconds keeps the order. For example, 20.9 inside, 21.2 for the task
    // and 21.6 around become 20, 21 and 21, so the comparisons must allow equality.
    EXPECT_GE(timed.elapsed(), std::chrono::duration_cast<Ms>(inside).count());
    EXPECT_LE(timed.elapsed(), std::chrono::duration_cast<Ms>(around).count());
    EXPECT_EQ(timed.databaseId(), view->databaseId());
}

TEST_F(ExportTest, APageSideOfZeroAndAnUnwritableFolderAreRefusedWithAClearMessage) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    // The dialog's validator lets a paper side of 0 through; the export refuses it
    // and writes nothing.
    KvLmPdfExportParams params;
    const QString out = m_tmp.path() + QStringLiteral("/zero.pdf");
    params.setOutputFileName(toKvString(out));
    params.deviceNames().append(KvString(u"ignored"));
    params.paperSizes().append(0.0);
    // The sizes are a flat list of width and height for each device, so 0 and 297 belong to the
    // one device above, and the message names the width of device 1.
    params.paperSizes().append(297.0);
    // Stays false only if the task refuses the size before it calls the exporter, which is why
    // nothing can have been written.
    bool called = false;
    ExportPdfTaskImpl zero(&window().reader(), params,
                           [&](const KvLmDatabaseId&, const KvLmPdfExportParams&) {
                               called = true;
                               return int32_t(0);
                           });
    try {
        zero.run();
        ADD_FAILURE() << "no error";
    } catch (const KvError& e) {
        EXPECT_EQ(toQString(e.description()),
                  QStringLiteral("export to pdf: the paper width of device 1 is 0 mm; a page "
                                 "side must be more than 0 mm"));
    }
    EXPECT_FALSE(called);
    EXPECT_FALSE(QFileInfo::exists(out));
    // A folder that cannot be written: the toolkit's code becomes a message with the path.
    KvLmPdfExportParams missing;
    const QString nowhere = m_tmp.path() + QStringLiteral("/no/such/folder/x.pdf");
    missing.setOutputFileName(toKvString(nowhere));
    // No exporter is passed, so the default one runs and meets the missing folder itself.
    ExportPdfTaskImpl unwritable(&window().reader(), missing);
    try {
        unwritable.run();
        ADD_FAILURE() << "no error";
    } catch (const KvError& e) {
        EXPECT_EQ(toQString(e.description()),
                  QStringLiteral("export to pdf: cannot write ") + nowhere +
                      QStringLiteral(" (the folder is missing or cannot be written)"));
    }
}

TEST_F(ExportTest, ClosingTheFileStopsItsExportAtOnce) {
    // An exporter that stops when its cancel flag is set (as the toolkit's checks it): closing
    // the file's tab stops it, the database goes at once, no statistics are shown, the
    // navigation comes back and no file is written.
    answerPdfDialog();
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    const KvLmDatabaseId db = view->databaseId();
    // Counted with the file already open, so removing its database must give exactly one less.
    const size_t before = databaseCount();
    // Atomic because the worker thread sets them while the test's thread reads them.
    std::atomic<bool> running{false}, sawCancel{false};
    KvLmPdfExportParams params;
    const QString pdf = m_tmp.path() + QStringLiteral("/stopped.pdf");
    params.setOutputFileName(toKvString(pdf));
    auto* task = new ExportPdfTaskImpl(
        &window().reader(), params, [&](const KvLmDatabaseId& id, const KvLmPdfExportParams& p) {
            running = true;
            // The limit keeps the test from hanging if the flag is never set: the loop then ends
            // after 60 seconds with sawCancel false, and the check below fails.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!p.cancelled() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            sawCancel = p.cancelled();
            // The real export is still called, now with the cancel flag set, so the missing files
            // below show that it honours the flag too.
            return KvLmPdfExporter::exportDatabase(id, p);
        });
    window().requestTask(task);
    // Without this wait the tab could close before the worker has entered the exporter, and
    // nothing would be stopped midway.
    ASSERT_TRUE(waitUntil([&] { return running.load(); }, 10000));
    window().fileTabs()->tabClose(0);
    QCoreApplication::processEvents();
    // The checks from here to the database come before waitIdle on purpose: closing the tab and
    // one pass of events must be enough to end the export.
    EXPECT_TRUE(sawCancel.load());
    EXPECT_FALSE(window().isBusy());
    EXPECT_EQ(window().pendingDatabaseRemovals(), 0);
    EXPECT_EQ(databaseCount(), before - 1);
    EXPECT_FALSE(db.openObject(0));
    ASSERT_TRUE(waitIdle());
    // This means something only because the hook installed at the start would have recorded a
    // statistics dialog.
    EXPECT_TRUE(m_statistics.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_FALSE(QFileInfo::exists(pdf + QStringLiteral(".part")));
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ExportTest, ClosingTheFileDuringItsExportRemovesTheDatabaseAfterTheExport) {
    KvLmUIBaseView* view = openAndWait(data("pass-tetra.stl"));
    ASSERT_NE(view, nullptr);
    const KvLmDatabaseId db = view->databaseId();
    const size_t before = databaseCount();
    // Holds the exporter back until the test has looked at the window with the tab closed and the
    // export still running.
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    KvLmPdfExportParams params;
    params.setOutputFileName(toKvString(m_tmp.path() + QStringLiteral("/late.pdf")));
    auto* task = new ExportPdfTaskImpl(
        &window().reader(), params, [&](const KvLmDatabaseId& id, const KvLmPdfExportParams& p) {
            running = true;
            // Unlike an exporter that watches its cancel flag, this loop looks only at `release`,
            // so closing the tab cannot end it.
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return KvLmPdfExporter::exportDatabase(id, p);
        });
    window().requestTask(task);
    ASSERT_TRUE(waitUntil([&] { return running.load(); }, 10000));
    window().fileTabs()->tabClose(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window().fileTabs()->count(), 0) << "the tab goes at once";
    // The tab and the database part ways here: the tab has gone, but the export still reads the
    // database, so its removal is queued.
    EXPECT_EQ(window().pendingDatabaseRemovals(), 1);
    EXPECT_EQ(databaseCount(), before) << "the database waits for the export";
    EXPECT_TRUE(db.openObject(0)) << "still there";
    // Lets the exporter go on to the real export, which still needs the database; the queued
    // removal may run only after that.
    release = true;
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(window().pendingDatabaseRemovals(), 0);
    EXPECT_EQ(databaseCount(), before - 1);
    EXPECT_FALSE(db.openObject(0));
    // Closing the file stopped its export (this exporter noticed only at its end): no file.
    EXPECT_FALSE(QFileInfo::exists(m_tmp.path() + QStringLiteral("/late.pdf")));
}

TEST_F(ExportTest, ClosingTheFileWhileItsExportEndsThePageStopsItAndTheWindowGoesOn) {
    // The export's last step, Qt compressing the page, cannot be stopped; here it cannot end
    // either (its temporary file is a pipe nobody reads). Closing the file's tab leaves that
    // step to end by itself: the export is over at once, the database goes, the old file
    // stays, no temporary file is left, and the window loads and exports again.
    KvLmUIBaseView* view = openAndWait(writeLargeStl(50000));
    ASSERT_NE(view, nullptr);
    const KvLmDatabaseId db = view->databaseId();
    const size_t before = databaseCount();
    const QString pdf = m_tmp.path() + QStringLiteral("/ending.pdf");
    {
        // The inner scope closes the file, so its three bytes are on disk before the export
        // starts.
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The pipe takes the path of the export's temporary file and has to exist before the task
    // starts. A pipe holds only a limited amount, so with a model this large the writer blocks
    // until somebody reads.
    StalledPipeFile part((pdf + QStringLiteral(".part")).toStdString());
    ASSERT_TRUE(part.ok());
    KvLmPdfExportParams params;
    params.setOutputFileName(toKvString(pdf));
    // Uses the default exporter, since the test is about how the real one ends its page.
    window().requestTask(new ExportPdfTaskImpl(&window().reader(), params));
    // The page's data flows only as the page ends (the file's start is a few hundred bytes).
    ASSERT_TRUE(part.waitForBytes(4096, 60000));
    window().fileTabs()->tabClose(0);
    QCoreApplication::processEvents();
    // The writer is still blocked at this point, so these checks show that the window does not
    // wait for it.
    EXPECT_FALSE(window().isBusy());
    EXPECT_EQ(window().pendingDatabaseRemovals(), 0);
    EXPECT_EQ(databaseCount(), before - 1);
    EXPECT_FALSE(db.openObject(0));
    EXPECT_FALSE(QFileInfo::exists(pdf + QStringLiteral(".part")));
    // The one writing left behind is counted here, although the window is idle and the database
    // has already gone.
    EXPECT_EQ(KvLmPdfExporter::unfinishedWritings(), 1);
    // Reading the pipe empty is what lets the blocked writer finish, so it must come before the
    // wait for the count to reach 0.
    ASSERT_TRUE(part.drain(60000));
    ASSERT_TRUE(waitUntil([] { return KvLmPdfExporter::unfinishedWritings() == 0; }, 30000));
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The abandoned writing has ended by now, and still it must not have replaced the earlier
    // file.
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    // Checked a second time because the late end of the writing could have brought the temporary
    // file back.
    EXPECT_FALSE(QFileInfo::exists(pdf + QStringLiteral(".part")));
    // The window goes on: a file loads and exports.
    answerPdfDialog(m_tmp.path() + QStringLiteral("/again.pdf"));
    ASSERT_NE(openAndWait(data("pass-tetra.stl")), nullptr);
    window().menuToolbar()->menuButton()->click();
    window().sliderMenu()->rowButton(QStringLiteral("ExportPDF"))->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(QFileInfo::exists(m_tmp.path() + QStringLiteral("/again.pdf")));
}

TEST_F(ExportTest, SaveThroughTheWindowAndReopenGivesTheSameScene) {
    KvLmUIBaseView* view = openAndWait(writeScene(QStringLiteral("orig.lsf"), 2));
    ASSERT_NE(view, nullptr);
    const QString saved = m_tmp.path() + QStringLiteral("/saved.lsf");
    // A single answer is queued, for the one time that Save may ask.
    m_prompts->saveFileAnswers = {saved};
    window().onSave(); // the first Save asks for a name
    EXPECT_EQ(m_prompts->saveDialogPaths.size(), 1);
    ASSERT_TRUE(QFileInfo::exists(saved));
    // The view keeps the canonical path, so the expected one is resolved as well; a temporary
    // folder reached through a symbolic link would otherwise compare unequal.
    EXPECT_EQ(view->streamFileName(), QFileInfo(saved).canonicalFilePath());
    window().onSave();
    EXPECT_EQ(m_prompts->saveDialogPaths.size(), 1) << "then it writes silently";

    // What the file holds is what the view showed: counts, extents and cameras.
    auto describe = [](const KvLmDatabaseId& id) {
        // Opened for reading only, so describing a database does not change it.
        KvLmDatabasePtr db = id.openObject(0);
        QStringList out;
        // Models whose names begin with "$" are left out of the comparison.
        for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
            KvLmModelPtr model = m.current().openObject(0);
            if (model->getName().left(1) == KvString(u"$"))
                continue;
            KvGeExtents3d e;
            model->getExtents(e);
            // arg() prints a double with six significant digits, so 1.2345678 becomes 1.23457 and
            // smaller differences after reading back do not count.
            out << QStringLiteral("%1 %2 %3,%4,%5 %6,%7,%8")
                       .arg(toQString(model->getName()))
                       .arg(model->numEntities())
                       .arg(e.minPoint().x)
                       .arg(e.minPoint().y)
                       .arg(e.minPoint().z)
                       .arg(e.maxPoint().x)
                       .arg(e.maxPoint().y)
                       .arg(e.maxPoint().z);
        }
        for (KvLmGsDeviceIterator d = db->getDevicesIterator(); !d.done(); d.step()) {
            KvLmGsDevicePtr device = d.current().openObject(0);
            KvLmGsViewPtr v = device->getActiveView().openObject(0);
            // A device without an active view gets a default camera, so it still adds a line and a
            // lost view shows up as a difference.
            const KvLmViewCamera c = v ? v->getCamera() : KvLmViewCamera();
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(toQString(device->getName()))
                       .arg(device->numViews())
                       .arg(c.m_position.z)
                       .arg(c.m_target.x)
                       .arg(c.m_fieldWidth)
                       .arg(c.m_projection);
        }
        return out;
    };
    const QStringList shown = describe(view->databaseId());
    // Starts at -1 so that the 0 checked below can only have been set by readFile.
    int32_t result = -1;
    const KvLmDatabaseId back = kvLmGetFactory().readFile(toKvString(saved), false, false, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(describe(back), shown);
    // This database was read by the test and belongs to no tab, so the test removes it itself.
    kvLmGetFactory().removeDatabase(back);
}

TEST_F(ExportTest, TheViewKeepsPaintingAndChangingWhileItsDatabaseIsExported) {
    // The export reads a snapshot on the worker; the GUI thread meanwhile paints, moves the
    // camera, switches render modes, cuts and edits the live database. (Run under
    // ThreadSanitizer this shows the two never share what one of them writes.)
    KvLmUIBaseView* view = openAndWait(writeLargeStl(40000));
    ASSERT_NE(view, nullptr);
    const QString pdf = m_tmp.path() + QStringLiteral("/busy.pdf");
    answerPdfDialog(pdf);
    window().exportToPdf();
    ASSERT_NE(window().exportTask(), nullptr);
    int rounds = 0;
    // At least three rounds run even if the export ends early, so both render modes and both
    // cutting branches are used: round 0 adds a plane in mode 1, round 1 removes it in mode 3.
    while (window().isBusy() || rounds < 3) {
        {
            // The block releases the view, opened here for changing, before the repaint below
            // needs it.
            KvLmGsViewPtr scene = view->activeViewId().openObject(1);
            KvLmViewCamera c = scene->getCamera();
            // Small steps keep the model in sight over many rounds: after 100 of them the camera
            // has moved by 1 in x and the field is about 1.105 times as wide.
            scene->setView(c.m_position + KvGeVector3d(0.01, 0, 0), c.m_target, c.m_up,
                           c.m_fieldWidth * 1.001, c.m_fieldHeight * 1.001, c.m_projection);
            scene->setRenderMode(rounds % 2 ? 3 : 1);
            if (rounds % 3 == 0)
                scene->addCuttingPlane(KvGePlane(c.m_target, KvGeVector3d(0, 0, 1)));
            else
                scene->removeAllCuttingPlanes();
        }
        // Changes the model's own list of entities while the worker may still be exporting, which
        // is why the export has to read a snapshot.
        KvLmModelPtr(view->modelId().openObject(1))->appendEntity(u"added");
        view->repaintNow();
        // The end of the task reaches the window through the event loop; without this call
        // isBusy() could stay true and the loop would not end.
        QCoreApplication::processEvents();
        ++rounds;
    }
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(noMessages());
    EXPECT_EQ(m_statistics.size(), 1);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(pdf + QStringLiteral(".part"))) << "no partial file is left";
}

} // namespace
