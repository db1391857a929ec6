// The threads of the toolkit's own importers: how many, and a loop over tasks that uses them.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <cstddef>
#include <functional>

namespace LmImport {

/// The threads an import may use: the CPUs the process may run on, or the limit set last.
unsigned importThreads();

/// Sets the threads the importers use: 0 for the CPUs the process may run on (the default), 1
/// for the serial readers. Tests compare the two and may ask for more threads than CPUs.
LM_ORRERY_EXPORT void setImportThreadLimit(unsigned threads);

/// Calls fn(task, worker) once for every task in [0, tasks) on up to `threads` threads, the
/// caller's among them (worker 0); tasks are taken in rising order. After an exception no new
/// task starts, and the first exception is thrown again once every thread has stopped.
void runTasks(size_t tasks, unsigned threads, const std::function<void(size_t, unsigned)>& fn);

} // namespace LmImport
