// KestrelViewer: the program entry.
#include "KvViewerStartup.h"

int main(int argc, char** argv) {
    return runKestrelViewer(argc, argv);
}
