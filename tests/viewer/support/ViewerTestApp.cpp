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
    return new QApplication(argc, argv);
}

namespace {
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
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
[[maybe_unused]] ::testing::Environment* const s_env =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
} // namespace

ScopedSettingsDir::ScopedSettingsDir() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
}

ScopedSettingsDir::~ScopedSettingsDir() = default;

RecordingPrompts::RecordingPrompts()
    : m_previous(KvLmUIPrompts::install(this)) {}

RecordingPrompts::~RecordingPrompts() {
    KvLmUIPrompts::install(m_previous);
}

QMessageBox::StandardButton RecordingPrompts::showMessage(const Message& message) {
    messages.push_back(message);
    if (!messageAnswers.empty()) {
        const QMessageBox::StandardButton b = messageAnswers.front();
        messageAnswers.pop_front();
        return b;
    }
    return message.defaultButton != QMessageBox::NoButton ? message.defaultButton : QMessageBox::Ok;
}

QString RecordingPrompts::getOpenFileName(QWidget*, const QString& caption, const QString&,
                                          const QString&, QString*) {
    openDialogCaptions << caption;
    if (openFileAnswers.empty())
        return QString();
    const QString answer = openFileAnswers.front();
    openFileAnswers.pop_front();
    return answer;
}

QString RecordingPrompts::getSaveFileName(QWidget*, const QString&, const QString& dir,
                                          const QString&, QString*) {
    saveDialogPaths << dir;
    if (saveFileAnswers.empty())
        return QString();
    const QString answer = saveFileAnswers.front();
    saveFileAnswers.pop_front();
    return answer;
}

QString RecordingPrompts::getExistingDirectory(QWidget*, const QString&, const QString& dir,
                                               QFileDialog::Options) {
    directoryDialogStarts << dir;
    if (directoryAnswers.empty())
        return QString();
    const QString answer = directoryAnswers.front();
    directoryAnswers.pop_front();
    return answer;
}

QString RecordingPrompts::getText(QWidget*, const QString&, const QString& label, const QString&,
                                  bool* ok) {
    textPrompts << label;
    std::optional<QString> answer;
    if (!textAnswers.empty()) {
        answer = textAnswers.front();
        textAnswers.pop_front();
    }
    if (ok)
        *ok = answer.has_value();
    return answer.value_or(QString());
}

QColor RecordingPrompts::getColor(const QColor& initial, QWidget*, const QString&) {
    colorInitials.push_back(initial);
    if (colorAnswers.empty())
        return QColor();
    const QColor answer = colorAnswers.front();
    colorAnswers.pop_front();
    return answer;
}

namespace {
void listMenu(const QMenu& menu, const QString& prefix, QStringList& out, const QString& wanted,
              QAction*& found) {
    for (QAction* a : menu.actions()) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        const QString name = prefix + a->text();
        if (a->menu()) {
            listMenu(*a->menu(), name + QLatin1Char('/'), out, wanted, found);
            continue;
        }
        out << (a->isEnabled() ? name : name + QStringLiteral(" (disabled)"));
        if (name == wanted && a->isEnabled())
            found = a;
    }
}
} // namespace

QAction* RecordingPrompts::execMenu(QMenu& menu, const QPoint&) {
    QString wanted;
    if (!menuAnswers.empty()) {
        wanted = menuAnswers.front();
        menuAnswers.pop_front();
    }
    QStringList listed;
    QAction* found = nullptr;
    listMenu(menu, QString(), listed, wanted, found);
    menus.push_back(listed);
    if (found)
        found->trigger();
    return found;
}

int RecordingPrompts::execDialog(QDialog& dialog) {
    ++dialogCount;
    if (onDialog)
        onDialog(dialog);
    if (dialogAnswers.empty())
        return QDialog::Rejected;
    const int answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
}

bool RecordingPrompts::progressCancelled(QProgressDialog&) {
    ++progressChecks;
    return cancelProgressAt > 0 && progressChecks >= cancelProgressAt;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString viewerTestData(const QString& name) {
    // The environment variable when it is set, else the source tree's folder.
    const char* root = std::getenv("KESTREL_TEST_DATA");
    return QString::fromUtf8(root && *root ? root : KESTREL_SOURCE_TEST_DATA) +
           QStringLiteral("/viewer/") + name;
}
