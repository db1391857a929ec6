// ThreadWorker: the one worker thread of the viewer and the import-feedback hand-off.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <climits>
#include <functional>

class KvLmFilerFeedbackForChooseObject;
class KvLmFilerFeedbackForWarning;
class ThreadTask;

/// Runs one ThreadTask per start and reports through exactly one of resultReady, error or
/// unexpectedError, delivered queued to the GUI thread; a run that was stopped reports
/// nothing. Each signal carries the id of the task it reports (ThreadTask::id): a receiver acts
/// only on its own task's. Reused for every task.
class VIEWERSHELL_EXPORT ThreadWorker : public QThread {
    Q_OBJECT
public:
    ThreadWorker();
    ~ThreadWorker() override;

    /// The task of the next start; clears the terminated flag. Only while the thread is idle.
    void setTask(ThreadTask* task);
    ThreadTask* task() const { return m_task.load(); }
    /// Stops the current run cooperatively: the task is cancelled, a waiting hand-off is woken
    /// and the thread is waited for up to `timeoutMs`. The run reports nothing. True when the
    /// thread has finished.
    bool terminateTask(unsigned long timeoutMs = ULONG_MAX);
    bool isTerminated() const { return m_terminated.load(); }

signals:
    void resultReady(quint64 task);
    void error(quint64 task, const QString& err);
    void unexpectedError(quint64 task);

protected:
    void run() override;

private:
    /// Set by the GUI thread while the thread is idle, read by the run (ordered by the start
    /// and the wait, which Qt makes through locks of its own).
    std::atomic<ThreadTask*> m_task{nullptr};
    std::atomic<bool> m_terminated{false};
};

/// The hand-off between the worker and the GUI thread for import callbacks: the worker asks
/// and waits until the GUI has answered (or the run is cancelled); the answer is a flag, so no
/// wake-up is lost or spurious.
class VIEWERSHELL_EXPORT KvImportHandOff {
public:
    static KvImportHandOff& instance();

    /// Worker side: runs `ask` (which emits the request to the GUI thread) and waits for the
    /// answer. Returns false when the run was cancelled instead.
    bool askAndWait(const std::function<void()>& ask);
    /// GUI side: records that the question was answered and wakes the worker.
    void answer();
    /// Wakes a waiting worker for good (its run is being stopped).
    void cancel();
    /// Clears the cancellation before a new run.
    void reset();
    /// True while a worker waits for an answer (and its run is not being stopped).
    bool isWaiting();

private:
    QMutex m_mutex;
    QWaitCondition m_condition;
    bool m_answered = false;
    bool m_waiting = false;
    bool m_cancelled = false;
};

/// The toolkit's choose-objects callback (worker thread): the main window shows the choose
/// dialog; a cancelled dialog, or a stopped run, leaves nothing chosen.
VIEWERSHELL_EXPORT void chooseObjectsCallback(KvLmFilerFeedbackForChooseObject& feedback);
/// The toolkit's warning callback (worker thread): Abort in the box (or a stopped run) sets
/// the feedback's abort flag, Ignore goes on.
VIEWERSHELL_EXPORT void warningCallback(KvLmFilerFeedbackForWarning& feedback);
