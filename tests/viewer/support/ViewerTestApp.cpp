// Test support: the QApplication of a test binary, settings and recording prompts.
#include "ViewerTestApp.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

#include <cstdlib>

/// The application of the test binary; a binary may define its own (a KvLmUIApplication).
__attribute__((weak)) QApplication* createTestApplication(int& argc, char** argv) {
    // A normal definition in the test binary replaces this weak one at link time. QApplication
    // keeps references to argc and argv, so the caller's variables must outlive it.
    return new QApplication(argc, argv);
}

namespace {
// Ties the application's life to the test run: it is created before the first test and deleted
// after the last, rather than during static destruction.
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt reads the platform name while the application is constructed, so this must come
        // first. A value already set is kept; an unset or empty one becomes offscreen.
        qputenv("QT_QPA_PLATFORM",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        // Static, because the application goes on using these after SetUp() has returned.
        static int argc = 1;
        static char name[] = "ViewerTests";
        static char* argv[] = {name, nullptr};
        m_app = createTestApplication(argc, argv);
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const s_env =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
} // namespace

ScopedSettingsDir::ScopedSettingsDir() {
    // setPath() acts only on QSettings objects created afterwards, so this object must exist
    // before the code under test opens its settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

ScopedSettingsDir::~ScopedSettingsDir() = default;

namespace {
/// The next scripted answer, taken off its queue; `none` when the queue is empty.
template <class T>
T takeAnswer(std::deque<T>& answers, T none = T()) {
    if (answers.empty())
        return none;
    // Copied before the pop, which destroys the element that front() refers to.
    T answer = answers.front();
    answers.pop_front();
    return answer;
}
} // namespace

RecordingPrompts::RecordingPrompts()
    : m_previous(KvLmUIPrompts::install(this)) {}

RecordingPrompts::~RecordingPrompts() {
    // Puts back what was installed before, so nested recorders must be destroyed in reverse order
    // of construction.
    KvLmUIPrompts::install(m_previous);
}

QMessageBox::StandardButton RecordingPrompts::showMessage(const Message& message) {
    messages.push_back(message);
    // Without a scripted answer the message gets its default button, or Ok when it names none.
    return takeAnswer(messageAnswers, message.defaultButton != QMessageBox::NoButton
                                          ? message.defaultButton
                                          : QMessageBox::Ok);
}

QString RecordingPrompts::getOpenFileName(QWidget*, const QString& caption, const QString&,
                                          const QString&, QString*) {
    openDialogCaptions << caption;
    // An empty queue gives a null string, which is also what a cancelled file dialog returns.
    return takeAnswer(openFileAnswers);
}

QString RecordingPrompts::getSaveFileName(QWidget*, const QString&, const QString& dir,
                                          const QString&, QString*) {
    saveDialogPaths << dir;
    return takeAnswer(saveFileAnswers);
}

QString RecordingPrompts::getExistingDirectory(QWidget*, const QString&, const QString& dir,
                                               QFileDialog::Options) {
    directoryDialogStarts << dir;
    return takeAnswer(directoryAnswers);
}

QString RecordingPrompts::getText(QWidget*, const QString&, const QString& label, const QString&,
                                  bool* ok) {
    textPrompts << label;
    const std::optional<QString> answer = takeAnswer(textAnswers);
    // An answer without a value plays a cancelled dialog: ok becomes false and the text is empty.
    // An accepted empty text is still a value and sets ok to true.
    if (ok)
        *ok = answer.has_value();
    return answer.value_or(QString());
}

QColor RecordingPrompts::getColor(const QColor& initial, QWidget*, const QString&) {
    colorInitials.push_back(initial);
    return takeAnswer(colorAnswers);
}

namespace {
void listMenu(const QMenu& menu, const QString& prefix, QStringList& out, const QString& wanted,
              QAction*& found) {
    for (QAction* a : menu.actions()) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        const QString name = prefix + a->text();
        // A submenu is not listed itself; it only adds its name to the path of its entries, as in
        // "View/Zoom".
        if (a->menu()) {
            listMenu(*a->menu(), name + QLatin1Char('/'), out, wanted, found);
            continue;
        }
        out << (a->isEnabled() ? name : name + QStringLiteral(" (disabled)"));
        // A disabled entry is listed but cannot be chosen. If two enabled entries share a path,
        // the later one wins.
        if (name == wanted && a->isEnabled())
            found = a;
    }
}
} // namespace

QAction* RecordingPrompts::execMenu(QMenu& menu, const QPoint&) {
    const QString wanted = takeAnswer(menuAnswers);
    QStringList listed;
    QAction* found = nullptr;
    listMenu(menu, QString(), listed, wanted, found);
    menus.push_back(listed);
    // QMenu::exec() triggers the chosen action and returns it, and this does the same. The list is
    // recorded first, so a menu opened by the action's handler comes after this one in menus.
    if (found)
        found->trigger();
    return found;
}

int RecordingPrompts::execDialog(QDialog& dialog) {
    ++dialogCount;
    // The dialog is not run here; the hook works on it in place of a user. It is called before the
    // answer is taken, so it can still queue one.
    if (onDialog)
        onDialog(dialog);
    return takeAnswer(dialogAnswers, int(QDialog::Rejected));
}

bool RecordingPrompts::progressCancelled(QProgressDialog&) {
    ++progressChecks;
    // The threshold counts checks from 1: with 3, the first two checks return false and the third
    // and later ones true. With 0 nothing is cancelled.
    return cancelProgressAt > 0 && progressChecks >= cancelProgressAt;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // handling events. The timeout is checked between passes, so a slow handler can overrun it.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when nothing is pending; the short sleep keeps the loop
        // from spinning and gives worker threads time.
        QThread::msleep(2);
    }
    return true;
}

QString viewerTestData(const QString& name) {
    // The environment variable when it is set, else the source tree's folder.
    const char* root = std::getenv("KESTREL_TEST_DATA");
    // A variable that is set but empty counts as unset.
    return QString::fromUtf8(root && *root ? root : KESTREL_SOURCE_TEST_DATA) +
           QStringLiteral("/viewer/") + name;
}
