// KvLmUIApplication: the last boundary between platform errors and Qt.
#include <ViewerShell/KvLmUIApplication.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmError.h>

KvLmUIApplication::KvLmUIApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

KvLmUIApplication::~KvLmUIApplication() = default;

void showPlatformError(QWidget* parent, const QString& description) {
    kvPromptWarning(parent, QStringLiteral("Kestrel Viewer"),
                    QStringLiteral("Error: ") + description);
}

bool runGuarded(QWidget* parent, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const KvLmError& e) {
        showPlatformError(parent, toQString(e.description()));
    } catch (const KvError& e) {
        showPlatformError(parent, toQString(e.description()));
    } catch (const std::bad_alloc&) {
        showPlatformError(parent, QStringLiteral("Out of memory"));
    } catch (...) {
        kvPromptWarning(parent, QStringLiteral("Kestrel Viewer"),
                        QStringLiteral("Unexpected error"));
    }
    return false;
}

bool KvLmUIApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    const bool ran = runGuarded(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return ran ? handled : true;
}
