// lmtool: information about scene files and conversion to scene streams.
#include "LmToolCommands.h"

#include "../common/KvToolMemory.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    LmTool::setEndProcessAfterPicture(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return LmTool::run(args, stdout, stderr);
    } catch (const std::bad_alloc&) {
        return kvToolOutOfMemory(stderr, "lmtool", args);
    }
}
