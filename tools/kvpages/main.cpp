// kvpages FILE [KIND] [--editable]
#include "KvPages.h"

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    return KvPages::run(args, stdout, stderr);
}
