// ThreadTask and KvLmViewerError: the work units of the worker thread and the error they throw.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <BK_Root/KvString.h>
#include <LM_Orrery/KvLmError.h>

#include <QObject>

#include <atomic>
#include <cstdint>

class ThreadWorker;

/// One piece of work run on the worker thread. Cancellation is cooperative: cancel() sets a
/// flag that run() checks between its steps; a cancelled run reports nothing.
class VIEWERSHELL_EXPORT ThreadTask : public QObject {
    Q_OBJECT
public:
    ThreadTask();
    ~ThreadTask() override;

    /// The work; throws KvLmError, KvError or anything else on failure.
    virtual void run() = 0;
    /// What the task does, as the worker's message names it when memory runs out ("Not enough
    /// memory to ...").
    virtual KvString purpose() const { return KvString(u"finish the task"); }

    ThreadWorker* worker() const { return m_worker; }
    void setWorker(ThreadWorker* worker) { m_worker = worker; }
    /// Asks the task to stop at its next check (any thread).
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    /// The flag cancel() sets, for readers that check it themselves.
    const std::atomic<bool>* cancelFlag() const { return &m_cancelled; }
    /// The task's number, unique in the process (never 0): the worker's signals name it, so a
    /// report that arrives late is never taken for a later task's (whatever address it has).
    uint64_t id() const { return m_id; }

private:
    const uint64_t m_id;
    ThreadWorker* m_worker = nullptr;
    std::atomic<bool> m_cancelled{false};
};

/// The viewer's own error: a toolkit result code and a description.
class VIEWERSHELL_EXPORT KvLmViewerError : public KvLmError {
public:
    KvLmViewerError(const KvString& description, int32_t code);
    ~KvLmViewerError() override;
};
