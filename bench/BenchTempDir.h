// The benchmarks' scratch folder: a private folder per process (mkdtemp under $TMPDIR or /tmp),
// removed with its files when the process ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

/// The process's own scratch folder (created at first use; the program stops when it cannot be).
inline const std::string& benchTempDir() {
    struct Dir {
        std::string path;
        Dir() {
            const char* base = std::getenv("TMPDIR");
            path = std::string(base && *base ? base : "/tmp") + "/kestrel-bench-XXXXXX";
            if (!::mkdtemp(path.data())) {
                std::perror("benchmark scratch folder");
                std::exit(1);
            }
        }
        ~Dir() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Dir s_dir;
    return s_dir.path;
}
