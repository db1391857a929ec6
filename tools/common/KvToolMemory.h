// What a command-line tool says when memory runs out.
#pragma once

#include <cstdio>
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
