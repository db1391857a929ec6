// KvLmUIPrompts: the default prompts call Qt's own dialogs.
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>

#include <cstdio>
#include <deque>
#include <vector>

namespace {
// Sends the viewer's questions and notices through one replaceable object and keeps notices from
// piling up over an open prompt. The static message and dialog functions hold a Turn while they
// call the current object; a notice that arrives meanwhile waits in a queue, unless it belongs to
// the innermost dialog. When the last Turn ends, it shows what waited. The counters and queues are
// plain statics without locks, so all of this belongs on the GUI thread.
KvLmUIPrompts s_defaultPrompts;
// Null means that the default prompts are in use; the pointer is not owned.
KvLmUIPrompts* s_installed = nullptr;

// Notices waiting for the open prompt to close; their parent may go meanwhile.
struct WaitingNotice {
    KvLmUIPrompts::Message message;
    // Becomes null when the widget is destroyed, unlike the raw parent pointer inside message,
    // which must not be used after waiting.
    QPointer<QWidget> parent;
};
// Counts the living Turn objects, nested ones included; above 0 a notice may have to wait.
int s_open = 0;
std::deque<WaitingNotice> s_waiting;
// The open prompts, innermost last: the dialog, or null for a message box.
std::vector<QPointer<QDialog>> s_openDialogs;

// One open prompt; the last to close shows the notices that waited.
class Turn {
public:
    // Each Turn adds one entry to s_openDialogs and its destructor removes the last, so Turns must
    // end in reverse order, as local variables do.
    explicit Turn(QDialog* dialog = nullptr) {
        ++s_open;
        s_openDialogs.emplace_back(dialog);
    }
    ~Turn() {
        s_openDialogs.pop_back();
        if (--s_open > 0)
            return;
        // Only the outermost Turn gets here. Notices are shown in order of arrival, including
        // those added while an earlier one is on screen.
        while (!s_waiting.empty()) {
            // Taken off the queue before it is shown, because the box runs an event loop in which
            // the queue can change.
            WaitingNotice next = std::move(s_waiting.front());
            s_waiting.pop_front();
            // Replaces the stored raw pointer with the tracked one: a parent destroyed meanwhile
            // gives null, and the notice appears without a parent.
            next.message.parent = next.parent.data();
            // Counts the notice as an open prompt, so others wait behind it. With A and B waiting,
            // A is shown here, then this inner Turn drops the count to 0 and shows B itself; the
            // outer loop finds the queue empty.
            Turn turn;
            KvLmUIPrompts::current().showMessage(next.message);
        }
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
};

// A notice of the innermost open dialog (parented to it or to one of its widgets) answers
// what the user just did there: it is shown over that dialog at once.
bool ofInnermostDialog(const QWidget* parent) {
    if (!parent || s_openDialogs.empty())
        return false;
    const QDialog* innermost = s_openDialogs.back().data();
    // innermost is null for a message box or a destroyed dialog; a notice then waits like any
    // other.
    return innermost && (parent == innermost || innermost->isAncestorOf(parent));
}

// Without a widgets application, or on a platform that shows nothing (a command-line tool
// runs offscreen), nobody can answer a prompt: showing one would wait for ever.
bool nobodyToAsk() {
    // The cast fails both without an application object and with one that is not a QApplication,
    // and widgets can be shown in neither case.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The answer that changes least: Cancel where offered, else Ok, else the default button.
QMessageBox::StandardButton unattendedAnswer(const KvLmUIPrompts::Message& m) {
    // The order of this list decides: Ok | Cancel gives Cancel, Ok alone gives Ok, and Yes | No
    // falls through to the default button.
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::Ok})
        if (m.buttons & b)
            return b;
    return m.defaultButton != QMessageBox::NoButton ? m.defaultButton : QMessageBox::NoButton;
}
} // namespace

KvLmUIPrompts::~KvLmUIPrompts() = default;

QMessageBox::StandardButton KvLmUIPrompts::showMessage(const Message& m) {
    if (nobodyToAsk()) {
        const QMessageBox::StandardButton answer = unattendedAnswer(m);
        QString text = m.title + QLatin1String(": ") + m.text;
        if (!m.informativeText.isEmpty())
            text += QLatin1Char(' ') + m.informativeText;
        // The text and the chosen answer go to stderr, so an unattended run leaves a trace of what
        // was asked.
        std::fprintf(stderr, "%s [answered %s: nobody to ask]\n", text.toLocal8Bit().constData(),
                     answer == QMessageBox::Cancel ? "Cancel"
                     : answer == QMessageBox::Ok   ? "Ok"
                                                   : "its default");
        return answer;
    }
    QMessageBox box(m.icon, m.title, m.text, m.buttons, m.parent);
    if (!m.informativeText.isEmpty())
        box.setInformativeText(m.informativeText);
    if (m.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(m.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString KvLmUIPrompts::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter, QString* selectedFilter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

QString KvLmUIPrompts::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter, QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

QString KvLmUIPrompts::getExistingDirectory(QWidget* parent, const QString& caption,
                                            const QString& dir, QFileDialog::Options options) {
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

QColor KvLmUIPrompts::getColor(const QColor& initial, QWidget* parent, const QString& title) {
    return QColorDialog::getColor(initial, parent, title);
}

QString KvLmUIPrompts::getText(QWidget* parent, const QString& title, const QString& label,
                               const QString& text, bool* ok) {
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, ok);
}

int KvLmUIPrompts::execDialog(QDialog& dialog) {
    if (nobodyToAsk()) {
        std::fprintf(stderr, "%s [cancelled: nobody to ask]\n",
                     dialog.windowTitle().toLocal8Bit().constData());
        // Rejected matches what a user's cancel returns, so callers need no separate case for
        // unattended runs.
        return QDialog::Rejected;
    }
    return dialog.exec();
}

bool KvLmUIPrompts::progressCancelled(QProgressDialog& progress) {
    return progress.wasCanceled();
}

QMessageBox::StandardButton KvLmUIPrompts::message(const Message& m) {
    // True when no button besides Ok is offered. Such a box has one possible answer, so it can be
    // given before the box is seen; Ok | Cancel is a real question and is shown at once.
    const bool notice = (m.buttons & ~QMessageBox::StandardButtons(QMessageBox::Ok)) == 0;
    if (notice && s_open > 0 && !ofInnermostDialog(m.parent)) {
        s_waiting.push_back({m, m.parent});
        // The caller goes on before the user has read the text, so Ok here does not mean that it
        // was seen.
        return QMessageBox::Ok;
    }
    Turn turn;
    return current().showMessage(m);
}

int KvLmUIPrompts::dialog(QDialog& d) {
    // Registering the dialog lets notices parented to it or its widgets appear over it. Notices
    // that waited are shown as turn is destroyed, before the caller receives the result.
    Turn turn(&d);
    return current().execDialog(d);
}

int KvLmUIPrompts::openCount() {
    return s_open;
}

int KvLmUIPrompts::waitingCount() {
    return int(s_waiting.size());
}

QAction* KvLmUIPrompts::execMenu(QMenu& menu, const QPoint& globalPos) {
    return menu.exec(globalPos);
}

KvLmUIPrompts& KvLmUIPrompts::current() {
    return s_installed ? *s_installed : s_defaultPrompts;
}

// Null brings back the default prompts. The returned pointer is never null and can be passed in
// again to restore the earlier state; an installed object must outlive its use, as nothing here
// takes ownership.
KvLmUIPrompts* KvLmUIPrompts::install(KvLmUIPrompts* prompts) {
    KvLmUIPrompts* previous = s_installed ? s_installed : &s_defaultPrompts;
    s_installed = prompts;
    return previous;
}

QMessageBox::StandardButton kvPromptWarning(QWidget* parent, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) {
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Warning;
    m.parent = parent;
    m.title = title;
    m.text = text;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return KvLmUIPrompts::message(m);
}
