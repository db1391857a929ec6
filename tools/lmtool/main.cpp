// lmtool: information about scene files and conversion to scene streams.
#include "LmToolCommands.h"

#include <LM_Orrery/KvLmFactory.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
void usage() {
    std::fprintf(stderr, "usage: lmtool info FILE\n"
                         "       lmtool convert IN OUT.lsf\n");
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    const std::string cmd = argv[1];
    kvLmInitialize();
    int rc = 2;
    if (cmd == "info" && argc == 3)
        rc = LmTool::info(argv[2], stdout);
    else if (cmd == "convert" && argc == 4)
        rc = LmTool::convert(argv[2], argv[3], stderr);
    else
        usage();
    kvLmUninitialize();
    return rc;
}
