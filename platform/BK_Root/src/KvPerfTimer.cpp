// KvPerfTimerBase over std::chrono::steady_clock, and kvStrToD over std::from_chars.
#include <BK_Root/KvPerfTimer.h>

#include <charconv>
#include <chrono>
#include <cstring>

namespace {
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

KvPerfTimerBase* KvPerfTimerBase::createTiming() {
    return new KvPerfTimerBase;
}
void KvPerfTimerBase::destroyTiming(KvPerfTimerBase* pTimer) {
    delete pTimer;
}
KvPerfTimerBase::~KvPerfTimerBase() = default;
void KvPerfTimerBase::start() {
    m_start = nowNs();
    m_running = true;
}
void KvPerfTimerBase::stop() {
    m_stop = nowNs();
    m_running = false;
}
double KvPerfTimerBase::countedSec() const {
    return double((m_running ? nowNs() : m_stop) - m_start) * 1e-9;
}

double kvStrToD(const char* text, const char** pEnd) {
    if (!text) {
        if (pEnd)
            *pEnd = text;
        return 0.0;
    }
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+')
        ++p;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(p, p + std::strlen(p), value);
    if (ec != std::errc() && ec != std::errc::result_out_of_range) {
        if (pEnd)
            *pEnd = text;
        return 0.0;
    }
    if (pEnd)
        *pEnd = end;
    return value;
}
