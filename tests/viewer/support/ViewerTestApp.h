// Test support: one QApplication for the whole test binary, a temporary settings store and
// prompts that tests answer.
#pragma once

#include <ViewerShellBase/KvLmUIPrompts.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

/// Points the settings store at a fresh temporary folder for the life of the object.
class ScopedSettingsDir {
public:
    ScopedSettingsDir();
    ~ScopedSettingsDir();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

/// Records every prompt and answers from queues (default: the box's default or Ok, Cancel for
/// file dialogs, Rejected for dialogs).
class RecordingPrompts : public KvLmUIPrompts {
public:
    RecordingPrompts();
    ~RecordingPrompts() override;

    QMessageBox::StandardButton showMessage(const Message& message) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter, QString* selectedFilter) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter, QString* selectedFilter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                 QFileDialog::Options options) override;
    QColor getColor(const QColor& initial, QWidget* parent, const QString& title) override;
    QString getText(QWidget* parent, const QString& title, const QString& label,
                    const QString& text, bool* ok) override;
    int execDialog(QDialog& dialog) override;
    /// Records the menu and triggers the action whose text is the next answer (none: null).
    QAction* execMenu(QMenu& menu, const QPoint& globalPos) override;
    /// Counts the checks; answers true from check `cancelProgressAt` on (1 the first; 0 never).
    bool progressCancelled(QProgressDialog& progress) override;

    std::vector<Message> messages;
    QStringList openDialogCaptions;
    std::deque<QMessageBox::StandardButton> messageAnswers;
    std::deque<QString> openFileAnswers;
    /// The save dialogs asked (the offered path each) and their answers.
    QStringList saveDialogPaths;
    std::deque<QString> saveFileAnswers;
    QStringList directoryDialogStarts;
    std::deque<QString> directoryAnswers;
    std::vector<QColor> colorInitials;
    std::deque<QColor> colorAnswers;
    std::deque<int> dialogAnswers;
    /// The text prompts asked (their labels) and their answers (none: cancelled; an empty
    /// queue cancels).
    QStringList textPrompts;
    std::deque<std::optional<QString>> textAnswers;
    /// Called with each dialog before it is answered.
    std::function<void(QDialog&)> onDialog;
    int dialogCount = 0;
    /// The menus run (the visible, enabled actions' texts each, submenus as "title/text") and
    /// the texts of the actions to choose ("Selection level/Geometry" reaches a submenu).
    std::vector<QStringList> menus;
    std::deque<QString> menuAnswers;
    int progressChecks = 0;
    int cancelProgressAt = 0;

private:
    KvLmUIPrompts* m_previous;
};

/// Processes events until `done` holds or `timeoutMs` passed; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);
/// The test data folder tests/data/viewer.
QString viewerTestData(const QString& name);
