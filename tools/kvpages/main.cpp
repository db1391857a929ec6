// kvpages FILE [KIND] [--editable]; kvpages --demo props ... (see KvPagesProps.h)
#include "KvPages.h"
#include "KvPagesProps.h"

#include <QApplication>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Offscreen unless a window is asked for.
    if (!KvPagesProps::wantsWindow(args))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return KvPages::run(args, stdout, stderr);
}
