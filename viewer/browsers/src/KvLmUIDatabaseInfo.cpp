// KvLmUIDatabaseInfo: the load statistics record.
#include <ViewerBrowsers/KvLmUIDatabaseInfo.h>

// Returns a used record to zero times and an empty file name for reuse.
KvLmUIDatabaseInfo::KvLmUIDatabaseInfo() = default;
KvLmUIDatabaseInfo::~KvLmUIDatabaseInfo() = default;

void KvLmUIDatabaseInfo::reset() {
    for (int64_t& t : m_times)
        t = 0;
    m_fileName = KvString();
}
