// ThreadTask and KvLmViewerError.
#include <ViewerShell/ThreadTask.h>

namespace {
uint64_t nextTaskId() {
    static std::atomic<uint64_t> s_next{1};
    // Ids start at 1, and the atomic add keeps them distinct across threads; it publishes no other
    // data, so relaxed order is enough.
    return s_next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

ThreadTask::ThreadTask()
    : m_id(nextTaskId()) {}
ThreadTask::~ThreadTask() = default;

KvLmViewerError::KvLmViewerError(const KvString& description, int32_t code)
    : KvLmError(code, description) {}

KvLmViewerError::~KvLmViewerError() = default;
