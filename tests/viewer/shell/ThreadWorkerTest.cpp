// The worker thread: one signal per run, cooperative stops and the import hand-off.
#include "ShellTestEnvironment.h"

#include <ViewerShell/ThreadTask.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShell/Viewer.h>
#include <ViewerShell/ViewerTasks.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmImportParams.h>

#include <QFileInfo>
#include <QSignalSpy>

#include <atomic>
#include <functional>
#include <new>

namespace {
// Checks a worker thread that runs one task at a time and reports how the run ended through a
// result, an error or an unexpected-error signal. Most tests script the task body with a lambda,
// start the worker and count the signals with spies. Plain runs are waited for by blocking, while
// runs that need an answer from the GUI thread are waited for by polling a condition. Tasks are
// locals of the tests, so a worker must be done with one before it goes out of scope.
class FunctionTask : public ThreadTask {
public:
    explicit FunctionTask(std::function<void(FunctionTask&)> body)
        : m_body(std::move(body)) {}
    // The body gets the task itself so that it can poll isCancelled(). Whatever it throws leaves
    // run() uncaught, and the worker has to sort it into a signal.
    void run() override { m_body(*this); }

private:
    std::function<void(FunctionTask&)> m_body;
};

// Listens to the three signals of one worker. It must be created before the run starts, or a
// signal could be missed.
struct Spies {
    explicit Spies(ThreadWorker& w)
        : result(&w, &ThreadWorker::resultReady)
        , error(&w, &ThreadWorker::error)
        , unexpected(&w, &ThreadWorker::unexpectedError) {}
    int total() const { return result.count() + error.count() + unexpected.count(); }
    QSignalSpy result, error, unexpected;
};

// Blocks the calling thread until the run ends, so it does not suit a task that waits for an
// answer from that thread. The task must stay alive until this returns.
void runToEnd(ThreadWorker& worker, ThreadTask& task) {
    worker.setTask(&task);
    worker.start();
    ASSERT_TRUE(worker.wait(20000));
    // Handles what was queued for this thread while wait() blocked it.
    QCoreApplication::processEvents();
}
} // namespace

TEST(ThreadWorker, ExactlyOneSignalPerRun) {
    struct Case {
        const char* name;
        std::function<void(FunctionTask&)> body;
        int result, error, unexpected;
        const char* text;
    };
    // Each row pairs a body with the expected number of result, error and unexpected signals. The
    // last one throws an int, which is no exception class, so it is reported as unexpected and has
    // no text. One worker runs all rows, which also shows that a thrown error does not stop it
    // from running again.
    const Case cases[] = {
        {"returns", [](FunctionTask&) {}, 1, 0, 0, nullptr},
        {"viewer error", [](FunctionTask&) { throw KvLmViewerError(u"load failed", 67); }, 0, 1, 0,
         "load failed"},
        {"platform error", [](FunctionTask&) { throw KvError(u"KvLmDatabase is NULL"); }, 0, 1, 0,
         "KvLmDatabase is NULL"},
        {"memory run out", [](FunctionTask&) { throw std::bad_alloc(); }, 0, 1, 0,
         "Not enough memory to finish the task."},
        {"anything else", [](FunctionTask&) { throw 42; }, 0, 0, 1, nullptr},
    };
    ThreadWorker worker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh spies for each row start the counts at zero.
        Spies spies(worker);
        FunctionTask task(c.body);
        runToEnd(worker, task);
        EXPECT_EQ(spies.result.count(), c.result);
        EXPECT_EQ(spies.error.count(), c.error);
        EXPECT_EQ(spies.unexpected.count(), c.unexpected);
        // Argument 1 of the error signal is the text; argument 0 is the task id.
        if (c.text)
            EXPECT_EQ(spies.error.at(0).at(1).toString(), QString::fromLatin1(c.text));
        // The one signal names the task it reports.
        for (const QSignalSpy* spy : {&spies.result, &spies.error, &spies.unexpected})
            if (spy->count() == 1)
                EXPECT_EQ(spy->at(0).at(0).toULongLong(), task.id());
    }
}

TEST(ThreadWorker, TerminateIsCooperativeAndSilentThenTheNextTaskReports) {
    ThreadWorker worker;
    Spies spies(worker);
    std::atomic<bool> started{false};
    FunctionTask looping([&](FunctionTask& self) {
        started = true;
        // The stop is only a request: the body has to look at isCancelled() itself and return.
        while (!self.isCancelled())
            QThread::msleep(1);
    });
    worker.setTask(&looping);
    worker.start();
    // Makes sure that the stop meets a body that is already running, not a thread that has yet to
    // enter it.
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    EXPECT_TRUE(worker.terminateTask(20000));
    EXPECT_FALSE(worker.isRunning());
    // Lets a late signal arrive before the count is checked, so that zero really means silence.
    QCoreApplication::processEvents();
    EXPECT_EQ(spies.total(), 0) << "a stopped run sends no result";

    FunctionTask next([](FunctionTask&) {});
    // The spies are still those of the stopped run, so a count of 1 belongs to this task alone.
    runToEnd(worker, next);
    EXPECT_EQ(spies.result.count(), 1);
}

TEST_F(ShellFixture, HandOffShowsDialogsOnTheGuiThreadWhileTheWorkerWaits) {
    window();
    struct Case {
        const char* name;
        int dialogAnswer;
        int itemsAfter;
    };
    // Accepting keeps both items; cancelling empties the list, which is how the importer learns
    // that nothing was chosen.
    const Case chooseCases[] = {{"accepted", QDialog::Accepted, 2}, {"cancelled", 0, 0}};
    for (const Case& c : chooseCases) {
        SCOPED_TRACE(c.name);
        KvLmFilerFeedbackForChooseObject feedback(u"Views");
        feedback.getFilerFeedbackItemForChooseArrayPtr()->append({u"Model", true});
        feedback.getFilerFeedbackItemForChooseArrayPtr()->append({u"Layout1", false});
        Qt::HANDLE dialogThread = nullptr;
        // Records which thread shows the dialog; the callback that asks for it runs on the worker.
        m_prompts->onDialog = [&](QDialog&) { dialogThread = QThread::currentThreadId(); };
        m_prompts->dialogAnswers = {c.dialogAnswer};
        FunctionTask task([&](FunctionTask&) { chooseObjectsCallback(feedback); });
        window().worker()->setTask(&task);
        window().worker()->start();
        // Not runToEnd(): the worker waits for an answer from this thread, so a blocking wait()
        // here would leave both threads waiting for each other.
        ASSERT_TRUE(waitUntil([&] { return window().worker()->isFinished(); }));
        // currentThreadId() is static and gives the id of its caller, which is the thread this
        // test body runs on.
        EXPECT_EQ(dialogThread, QCoreApplication::instance()->thread()->currentThreadId());
        EXPECT_EQ(feedback.items().length(), c.itemsAfter);
        // The task is a local of this loop turn, so the worker must not keep its address.
        window().worker()->setTask(nullptr);
    }

    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        bool aborted;
    } warningCases[] = {{"abort", QMessageBox::Abort, true},
                        {"ignore", QMessageBox::Ignore, false}};
    // The answer comes back through the feedback object: Abort sets its flag and Ignore leaves it
    // clear. The feedback text is what the message box shows.
    for (const auto& c : warningCases) {
        SCOPED_TRACE(c.name);
        KvLmFilerFeedbackForWarning feedback(u"Missing font");
        m_prompts->messageAnswers = {c.answer};
        FunctionTask task([&](FunctionTask&) { warningCallback(feedback); });
        window().worker()->setTask(&task);
        window().worker()->start();
        ASSERT_TRUE(waitUntil([&] { return window().worker()->isFinished(); }));
        EXPECT_EQ(feedback.getAbort(), c.aborted);
        EXPECT_EQ(m_prompts->messages.back().title, QStringLiteral("Warning"));
        EXPECT_EQ(m_prompts->messages.back().text, QStringLiteral("Missing font"));
        window().worker()->setTask(nullptr);
    }
}

TEST(ThreadWorker, AStopWakesAWaitingHandOff) {
    // No GUI answers: the worker waits until the stop wakes it, and then reports nothing.
    ThreadWorker worker;
    Spies spies(worker);
    std::atomic<bool> asked{false};
    // Starts as true, so the false expected below can only come from askAndWait().
    bool answered = true;
    FunctionTask task([&](FunctionTask&) {
        answered = KvImportHandOff::instance().askAndWait([&] { asked = true; });
    });
    worker.setTask(&task);
    worker.start();
    // The flag alone is not enough, as it may be set before the worker has gone to sleep;
    // isWaiting() confirms that there is a wait to be woken.
    ASSERT_TRUE(waitUntil([&] { return asked.load() && KvImportHandOff::instance().isWaiting(); }));
    EXPECT_TRUE(worker.terminateTask(20000));
    EXPECT_FALSE(answered);
    QCoreApplication::processEvents();
    EXPECT_EQ(spies.total(), 0);
}

TEST_F(ShellFixture, ExportTaskWritesThePdfOrReportsWhy) {
    window().openFilePath(data("pass-tetra.stl"));
    ASSERT_TRUE(waitIdle());
    // A worker of its own runs the export, so its signals are not mixed with those of the window's
    // worker.
    ThreadWorker worker;
    Spies spies(worker);
    KvLmPdfExportParams params;
    const QString pdf = m_tmp.path() + QStringLiteral("/out.pdf");
    params.setOutputFileName(toKvString(pdf));
    ExportPdfTaskImpl task(&window().reader(), params);
    runToEnd(worker, task);
    EXPECT_EQ(spies.result.count(), 1);
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);

    // A viewer that has loaded nothing has no database to export, so the run ends in an error
    // signal.
    Viewer empty;
    ExportPdfTaskImpl nothing(&empty, params);
    runToEnd(worker, nothing);
    ASSERT_EQ(spies.error.count(), 1);
    EXPECT_EQ(spies.error.at(0).at(1).toString(), QStringLiteral("KvLmDatabase is NULL"));

    params.setOutputFileName(KvString());
    ExportPdfTaskImpl noFile(&window().reader(), params);
    runToEnd(worker, noFile);
    // The spies add up over the three runs, so the second failure is entry 1.
    ASSERT_EQ(spies.error.count(), 2);
    EXPECT_EQ(spies.error.at(1).at(1).toString(),
              QStringLiteral("export to pdf error: Invalid input"));
}
