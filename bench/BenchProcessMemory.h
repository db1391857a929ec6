// The benchmarks' view of the process's own memory: lines of /proc/self/status, the reset of
// the peak resident size and the heap the C library's allocator has handed out.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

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

/// Bytes the C library's allocator has handed out and not had back (a benchmark keeps that
/// allocator): a leak grows it, fragmentation does not.
inline size_t benchHeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

/// benchHeapInUse in MB.
inline double benchHeapInUseMb() {
    return double(benchHeapInUse()) / (1024.0 * 1024.0);
}
