// Runs kvpages inside the test process: its exit code, standard output and standard error.
#pragma once

#include "KvPages.h"

#include <cstdio>
#include <string>
#include <vector>

/// Everything a file of the stream holds, from its start.
inline std::string readAll(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;)
        s += char(c);
    return s;
}

struct PagesRun {
    int rc = 0;
    std::string out, err;
};

/// kvpages with the arguments (no program name), its output streams caught in temporary files.
inline PagesRun kvpages(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    PagesRun r;
    r.rc = KvPages::run(args, out, err);
    r.out = readAll(out);
    r.err = readAll(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}
