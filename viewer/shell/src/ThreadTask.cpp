// ThreadTask and KvLmViewerError.
#include <ViewerShell/ThreadTask.h>

ThreadTask::ThreadTask() = default;
ThreadTask::~ThreadTask() = default;

KvLmViewerError::KvLmViewerError(const KvString& description, int32_t code)
    : KvLmError(code, description)
    , m_resultCode(code)
    , m_text(description) {}

KvLmViewerError::~KvLmViewerError() = default;

int32_t KvLmViewerError::code() const {
    return m_resultCode;
}

KvString KvLmViewerError::description() const {
    return m_text;
}
