// KvLmUIApplication: the last boundary between platform errors and Qt.
#include <ViewerShell/KvLmUIApplication.h>

KvLmUIApplication::KvLmUIApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

KvLmUIApplication::~KvLmUIApplication() = default;

bool KvLmUIApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    const bool ran = runGuarded(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return ran ? handled : true;
}
