// KvPerfTimerBase: a monotonic stopwatch; kvStrToD: locale-independent text to double.
#pragma once

#include <BK_Root/BK_RootExport.h>

#include <cstdint>

/// A stopwatch over the monotonic clock.
class BK_ROOT_EXPORT KvPerfTimerBase {
public:
    static KvPerfTimerBase* createTiming();
    static void destroyTiming(KvPerfTimerBase* pTimer);
    virtual ~KvPerfTimerBase();
    virtual void start();
    virtual void stop();
    /// Seconds between start and stop (or now, while running).
    virtual double countedSec() const;

protected:
    KvPerfTimerBase() = default;

private:
    int64_t m_start = 0;
    int64_t m_stop = 0;
    bool m_running = false;
};

/// Parses a double in the C locale ("1.5", "-2e3"); *pEnd (when given) points past the parsed
/// text, or at `text` when nothing was parsed (the result is then 0).
BK_ROOT_EXPORT double kvStrToD(const char* text, const char** pEnd = nullptr);
