// lmtool: information about scene files and conversion to scene streams.
#include "LmToolCommands.h"

#include <LM_Orrery/KvLmFactory.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void usage() {
    std::fprintf(stderr, "usage: lmtool info FILE\n"
                         "       lmtool convert IN OUT.lsf\n"
                         "       lmtool render FILE OUT.png [--size WxH] [--mode 0-6]\n"
                         "       lmtool pdf IN OUT.pdf\n"
                         "       lmtool demo OUT.lsf\n");
}

// render FILE OUT.png [--size WxH] [--mode M]; 2 for bad options.
int renderCommand(int argc, char** argv) {
    int w = 800, h = 600, mode = -1;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 16384 ||
                h > 16384) {
                std::fprintf(stderr, "lmtool: bad size %s\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long m = std::strtol(argv[++i], &end, 10);
            if (!end || *end || m < 0 || m > 6) {
                std::fprintf(stderr, "lmtool: bad render mode %s\n", argv[i]);
                return 2;
            }
            mode = int(m);
        } else {
            usage();
            return 2;
        }
    }
    return LmTool::render(argv[2], argv[3], w, h, mode, stderr);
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
    else if (cmd == "render" && argc >= 4)
        rc = renderCommand(argc, argv);
    else if (cmd == "pdf" && argc == 4)
        rc = LmTool::pdf(argv[2], argv[3], stderr);
    else if (cmd == "demo" && argc == 3)
        rc = LmTool::demo(argv[2], stderr);
    else
        usage();
    kvLmUninitialize();
    return rc;
}
