// What a command-line tool says when memory runs out.
#pragma once

#include <cstdio>
#include <new>
#include <string>
#include <vector>

/// Tells on `err` that memory ran out: "PROGRAM: not enough memory to run "ARGUMENTS"" (the
/// command line after the program's name, what was printed before flushed first). The tool then
/// ends with exit status 1; its writers remove or keep under their temporary names what they had
/// begun.
inline int kvToolOutOfMemory(std::FILE* err, const char* program,
                             const std::vector<std::string>& arguments) {
    std::fflush(stdout);
    std::string line;
    for (const std::string& a : arguments)
        line += (line.empty() ? "" : " ") + a;
    std::fprintf(err, "%s: not enough memory to run \"%s\"\n", program, line.c_str());
    return 1;
}

/// Runs a generator's `run(argc, argv)`; when memory runs out, removes the output named by
/// `begun` (what it had begun writing, empty when nothing) and tells as kvToolOutOfMemory does.
template <class Run>
int kvToolRunRemovingOnOutOfMemory(const char* program, int argc, char** argv,
                                   const std::string& begun, Run run) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        if (!begun.empty())
            std::remove(begun.c_str());
        return kvToolOutOfMemory(stderr, program, std::vector<std::string>(argv + 1, argv + argc));
    }
}
