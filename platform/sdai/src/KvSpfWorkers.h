// KvSpfWorkers: the parts of a physical-file read or write run on threads of their own.
#pragma once

#include <cstddef>
#include <functional>

namespace KvDAI {

/// The threads a read or write may use: the CPUs of the process's affinity mask (at least 1).
unsigned kvSpfThreads();

/// Calls task(i) for every i in [0, count) on up to `threads` threads, the caller one of them,
/// each taking the next part as it finishes one, and returns when all are done. With `bulk` each
/// thread runs inside a bulk scope of the platform allocator (what the tasks build lives on).
/// The first exception a task throws is thrown here once every thread stopped; the parts not
/// begun by then are not run.
void kvSpfRunParts(size_t count, unsigned threads, bool bulk,
                   const std::function<void(size_t)>& task);

} // namespace KvDAI
