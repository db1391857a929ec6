// ThreadWorker: runs tasks and turns their outcome into one signal.
#include <ViewerShell/ThreadWorker.h>

#include <ViewerShell/ThreadTask.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmError.h>

#include <new>

ThreadWorker::ThreadWorker()
    : QThread(nullptr) {}

// A QThread must not be destroyed while it runs, so a live run is told to stop and then waited for
// without a time limit.
ThreadWorker::~ThreadWorker() {
    if (isRunning()) {
        if (ThreadTask* task = m_task.load())
            task->cancel();
        // Wakes a task blocked in askAndWait, which could otherwise leave the wait below hanging.
        KvImportHandOff::instance().cancel();
        wait();
    }
}

void ThreadWorker::setTask(ThreadTask* task) {
    m_task.store(task);
    if (task)
        task->setWorker(this);
    m_terminated.store(false);
    // A cancelled hand-off stays cancelled until reset; the next askAndWait would return false
    // without asking.
    KvImportHandOff::instance().reset();
}

bool ThreadWorker::terminateTask(unsigned long timeoutMs) {
    // Set before the cancels, so that run() already sees the stop when they wake it.
    m_terminated.store(true);
    if (ThreadTask* task = m_task.load())
        task->cancel();
    KvImportHandOff::instance().cancel();
    if (!isRunning())
        return true;
    // False means the task still runs after timeoutMs, so it must not be deleted yet.
    return wait(timeoutMs);
}

void ThreadWorker::run() {
    ThreadTask* task = m_task.load();
    if (!task)
        return;
    // Asked at every outcome, failures included: a stopped task ends without a signal.
    auto stopped = [&] { return m_terminated.load() || task->isCancelled(); };
    try {
        task->run();
        if (!stopped())
            emit resultReady(task->id());
    } catch (const KvError& e) {
        // The toolkit's KvLmError (and the viewer's own) among them.
        if (!stopped())
            emit error(task->id(), toQString(e.description()));
    } catch (const std::bad_alloc&) {
        // What the task had made is let go as the exception left it: the viewer goes on.
        if (!stopped())
            emit error(task->id(),
                       QStringLiteral("Not enough memory to %1.").arg(toQString(task->purpose())));
    } catch (...) {
        // An exception that escaped run() would end the program.
        if (!stopped())
            emit unexpectedError(task->id());
    }
}

KvImportHandOff& KvImportHandOff::instance() {
    static KvImportHandOff s_handOff;
    return s_handOff;
}

bool KvImportHandOff::askAndWait(const std::function<void()>& ask) {
    QMutexLocker lock(&m_mutex);
    if (m_cancelled)
        return false;
    m_answered = false;
    m_waiting = true;
    // Called with the mutex held: answer() from another thread blocks until the wait releases it,
    // so its wake-up cannot be lost. `ask` must not answer on this thread.
    ask();
    while (!m_answered && !m_cancelled)
        m_condition.wait(&m_mutex);
    m_waiting = false;
    return m_answered;
}

void KvImportHandOff::answer() {
    QMutexLocker lock(&m_mutex);
    m_answered = true;
    m_condition.wakeAll();
}

void KvImportHandOff::cancel() {
    QMutexLocker lock(&m_mutex);
    m_cancelled = true;
    m_condition.wakeAll();
}

void KvImportHandOff::reset() {
    QMutexLocker lock(&m_mutex);
    m_cancelled = false;
    m_answered = false;
}

bool KvImportHandOff::isWaiting() {
    QMutexLocker lock(&m_mutex);
    return m_waiting && !m_cancelled;
}
