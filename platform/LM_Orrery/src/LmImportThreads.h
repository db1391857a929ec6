// The threads of the toolkit's own importers: how many, and a loop over tasks that uses them.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <cstddef>
#include <functional>

namespace LmImport {

/// The threads an import may use: the CPUs the process may run on, or the limit set last.
unsigned importThreads();

/// Sets the threads the importers use: 0 for the CPUs the process may run on (the default).
/// Tests may ask for more threads than CPUs.
LM_ORRERY_EXPORT void setImportThreadLimit(unsigned threads);

/// Whether the importers read every file with their serial readers.
bool serialImportReaders();
/// true: the importers read every file with their serial readers, on one thread (tests compare
/// the chunked readers with them). false, the default: the serial readers take small files, and
/// large ones are read in chunks on the threads there are, one included (the chunks' lists stay
/// in cache where one list of the whole file would not).
LM_ORRERY_EXPORT void setSerialImportReaders(bool serial);

/// Calls fn(task, worker) once for every task in [0, tasks) on up to `threads` threads, the
/// caller's among them (worker 0), the others from threads that wait for loops for the
/// process's life; tasks are taken in rising order. Tasks must not wait for one another: a
/// worker that no thread takes before the caller is done is left out (its tasks go to the
/// others), so a loop inside a task, or loops on several threads at once, never wait for a
/// thread. After an exception no new task starts, and the first exception is thrown again once
/// every thread has stopped. (Exported for tests.)
LM_ORRERY_EXPORT void runTasks(size_t tasks, unsigned threads,
                               const std::function<void(size_t, unsigned)>& fn);

} // namespace LmImport
