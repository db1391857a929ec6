// The benchmarks' view of the process's own memory: lines of /proc/self/status and the reset of
// the peak resident size.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

/// The value in kB of a /proc/self/status line ("VmRSS:", "VmHWM:"); 0 when there is none.
inline long benchStatusKb(const char* key) {
    long kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0)
                kb = std::atol(line + n);
        std::fclose(f);
    }
    return kb;
}

/// Resets the peak resident size (VmHWM) to the current one.
inline void benchResetPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
