// KvToolPrompts: the prompt layer of a command-line tool: every prompt printed and answered at
// once, so that no run ever waits on a dialog.
#pragma once

#include <ViewerShellBase/KvLmUIPrompts.h>

#include <cstdio>
#include <string>

/// Installed for its lifetime (the layer before it back after). Each message box, file, colour
/// and text dialog, modal dialog and menu is printed to `log` as one line,
/// "PROGRAM: TITLE: TEXT" (with the informative text, and the answer given to a question), and
/// answered as a user who closes it would: a notice with Ok, a question with its default button
/// or else Cancel, No, Abort or Close (the first it has), a file, colour or text with nothing
/// chosen, a dialog with Rejected, a menu with no action; a progress dialog is never cancelled.
class KvToolPrompts : public KvLmUIPrompts {
public:
    KvToolPrompts(std::string program, std::FILE* log);
    ~KvToolPrompts() override;
    KvToolPrompts(const KvToolPrompts&) = delete;
    KvToolPrompts& operator=(const KvToolPrompts&) = delete;

    /// The answer a box gets (see the class).
    static QMessageBox::StandardButton answerOf(const Message& message);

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
    QAction* execMenu(QMenu& menu, const QPoint& globalPos) override;
    bool progressCancelled(QProgressDialog& progress) override;

private:
    void print(const QString& title, const QString& text);

    std::string m_program;
    std::FILE* m_log;
    KvLmUIPrompts* m_previous;
};
