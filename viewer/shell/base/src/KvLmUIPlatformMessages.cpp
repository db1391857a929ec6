// KvLmUIPlatformMessages: platform messages handed to the GUI thread as notices.
#include <ViewerShellBase/KvLmUIPlatformMessages.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <QCoreApplication>
#include <QMetaObject>

namespace {
void handOver(KvMessageLevel level, const KvString& text) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const QString shown = toQString(text);
    // Queued even on the GUI thread: a message reported while a frame is drawn waits for it.
    QMetaObject::invokeMethod(
        app, [level, shown] { KvLmUIPlatformMessages::show(level, shown); }, Qt::QueuedConnection);
}
} // namespace

KvLmUIPlatformMessages::KvLmUIPlatformMessages()
    : m_scope(&handOver) {}

KvLmUIPlatformMessages::~KvLmUIPlatformMessages() = default;

void KvLmUIPlatformMessages::show(KvMessageLevel level, const QString& text) {
    KvLmUIPrompts::Message m;
    m.icon = level == KvMessageLevel::kNote ? QMessageBox::Information : QMessageBox::Warning;
    m.title = QStringLiteral("Kestrel Viewer");
    m.text = text;
    m.buttons = QMessageBox::Ok;
    KvLmUIPrompts::message(m);
}
