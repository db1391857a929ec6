// KvToolPrompts: prompts printed and answered at once.
#include "KvToolPrompts.h"

#include <QDialog>
#include <QMenu>

// Stands in for the interactive prompt layer: each prompt is turned into one log line and given a
// fixed reply without opening a window. Message boxes get their reply from answerOf and show its
// name through buttonName; the other prompts reply as if cancelled, and what is logged goes
// through print. Construction installs the object as the current layer and keeps the one it
// replaces for the destructor. The log stream is borrowed, so it must stay open as long as the
// object lives.
KvToolPrompts::KvToolPrompts(std::string program, std::FILE* log)
    : m_program(std::move(program))
    , m_log(log)
    , m_previous(KvLmUIPrompts::install(this)) {}

// Puts back the layer found at construction, so nested instances must be destroyed in reverse
// order of creation.
KvToolPrompts::~KvToolPrompts() {
    KvLmUIPrompts::install(m_previous);
}

QMessageBox::StandardButton KvToolPrompts::answerOf(const Message& message) {
    // A default counts only if the box also offers that button.
    if (message.defaultButton != QMessageBox::NoButton &&
        message.buttons.testFlag(message.defaultButton))
        return message.defaultButton;
    // The order decides: Yes and No without a default gives No, because Cancel is tried first but
    // not offered.
    for (const QMessageBox::StandardButton b :
         {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close,
          QMessageBox::Ok})
        if (message.buttons.testFlag(b))
            return b;
    return QMessageBox::Ok;
}

namespace {

const char* buttonName(QMessageBox::StandardButton b) {
    switch (b) {
    case QMessageBox::Ok:
        return "OK";
    case QMessageBox::Cancel:
        return "Cancel";
    case QMessageBox::Yes:
        return "Yes";
    case QMessageBox::No:
        return "No";
    case QMessageBox::Abort:
        return "Abort";
    case QMessageBox::Retry:
        return "Retry";
    case QMessageBox::Ignore:
        return "Ignore";
    case QMessageBox::Close:
        return "Close";
    case QMessageBox::Save:
        return "Save";
    case QMessageBox::Discard:
        return "Discard";
    // Reached for a default button outside the list, such as YesToAll.
    default:
        return "answered";
    }
}

} // namespace

void KvToolPrompts::print(const QString& title, const QString& text) {
    QString line = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    // Line breaks become spaces so that one prompt stays one line of the log.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(m_log, "%s: %s\n", m_program.c_str(), line.toUtf8().constData());
    std::fflush(m_log);
}

QMessageBox::StandardButton KvToolPrompts::showMessage(const Message& message) {
    const QMessageBox::StandardButton answer = answerOf(message);
    QString text = message.text;
    if (!message.informativeText.isEmpty())
        text += QLatin1Char(' ') + message.informativeText;
    // A question's answer is part of what happened.
    const QMessageBox::StandardButtons others = message.buttons & ~QMessageBox::Ok;
    // Ok alone leaves nothing after the mask, so a plain notice gets no suffix; Ok with Cancel and
    // default Ok ends in " [OK]".
    if (others != QMessageBox::NoButton)
        text += QStringLiteral(" [%1]").arg(QLatin1String(buttonName(answer)));
    print(message.title, text);
    return answer;
}

QString KvToolPrompts::getOpenFileName(QWidget*, const QString& caption, const QString&,
                                       const QString&, QString*) {
    print(caption, QStringLiteral("no file chosen"));
    return QString();
}

QString KvToolPrompts::getSaveFileName(QWidget*, const QString& caption, const QString&,
                                       const QString&, QString*) {
    print(caption, QStringLiteral("no file chosen"));
    return QString();
}

QString KvToolPrompts::getExistingDirectory(QWidget*, const QString& caption, const QString&,
                                            QFileDialog::Options) {
    print(caption, QStringLiteral("no folder chosen"));
    return QString();
}

QColor KvToolPrompts::getColor(const QColor&, QWidget*, const QString& title) {
    print(title, QStringLiteral("no colour chosen"));
    // An invalid colour is what Qt's own colour dialog returns on cancel.
    return QColor();
}

QString KvToolPrompts::getText(QWidget*, const QString& title, const QString& label, const QString&,
                               bool* ok) {
    print(title, label + QStringLiteral(" [cancelled]"));
    // The flag is optional; it tells a cancelled prompt from an empty text that was accepted.
    if (ok)
        *ok = false;
    return QString();
}

int KvToolPrompts::execDialog(QDialog& dialog) {
    // The dialog is never executed, only its title is read.
    print(dialog.windowTitle(), QStringLiteral("dialog closed"));
    return QDialog::Rejected;
}

QAction* KvToolPrompts::execMenu(QMenu& menu, const QPoint&) {
    print(menu.title(), QStringLiteral("menu closed"));
    return nullptr;
}

bool KvToolPrompts::progressCancelled(QProgressDialog&) {
    return false;
}
