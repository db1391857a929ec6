// lmtool: information about scene files and conversion to scene streams.
#include "LmToolCommands.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    LmTool::setEndProcessAfterPicture(true);
    return LmTool::run(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
