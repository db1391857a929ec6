// The boundary between platform errors and Qt slots.
#include <ViewerShellBase/KvLmUIGuard.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmError.h>

#include <new>

// Shows errors as warning boxes and keeps exceptions from leaving a callback, since Qt does not
// support exceptions thrown through its signal and slot calls. runGuarded runs the body and passes
// a caught description to showPlatformError.
void showPlatformError(QWidget* parent, const QString& description) {
    kvPromptWarning(parent, QStringLiteral("Kestrel Viewer"),
                    QStringLiteral("Error: ") + description);
}

// True only when the body ran to its end; false means that a warning was raised.
bool runGuarded(QWidget* parent, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const KvError& e) {
        // (the toolkit's KvLmError among them)
        showPlatformError(parent, toQString(e.description()));
    } catch (const std::bad_alloc&) {
        showPlatformError(parent, QStringLiteral("Out of memory"));
    } catch (...) {
        kvPromptWarning(parent, QStringLiteral("Kestrel Viewer"),
                        QStringLiteral("Unexpected error"));
    }
    return false;
}
