// KvLmUIPrompts: the replaceable layer behind every modal prompt of the viewer.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <QColor>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QProgressDialog;
class QWidget;

/// Message boxes, file and colour dialogs and modal dialog runs go through the installed
/// instance; the default one calls Qt's own. Tests install a subclass that answers them.
/// With nobody to ask (no QApplication, or the "offscreen" or "minimal" platform, as a
/// command-line tool runs) the default one shows no message box and runs no dialog: a message
/// is written to stderr and answered Cancel where offered, else Ok, else its default button; a
/// dialog is rejected.
class VIEWERSHELLBASE_EXPORT KvLmUIPrompts {
public:
    /// One message box: icon, parent, title, text, informative text, buttons and default.
    struct Message {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget* parent = nullptr;
        QString title;
        QString text;
        QString informativeText;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    virtual ~KvLmUIPrompts();

    /// Shows the box modally; returns the button that closed it (nobody to ask: see above).
    virtual QMessageBox::StandardButton showMessage(const Message& message);
    /// QFileDialog::getOpenFileName; an empty text when cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter, QString* selectedFilter);
    /// QFileDialog::getSaveFileName; an empty text when cancelled.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter, QString* selectedFilter);
    /// QFileDialog::getExistingDirectory; an empty text when cancelled.
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& dir, QFileDialog::Options options);
    /// QColorDialog::getColor; an invalid colour when cancelled.
    virtual QColor getColor(const QColor& initial, QWidget* parent, const QString& title);
    /// QInputDialog::getText (normal echo); *ok false when cancelled.
    virtual QString getText(QWidget* parent, const QString& title, const QString& label,
                            const QString& text, bool* ok);
    /// Runs a dialog modally (QDialog::exec) and returns its result (nobody to ask: Rejected).
    virtual int execDialog(QDialog& dialog);
    /// Runs a menu modally at a global position (QMenu::exec); the chosen action, or null.
    virtual QAction* execMenu(QMenu& menu, const QPoint& globalPos);
    /// Whether the user cancelled a progress dialog whose value was just set
    /// (QProgressDialog::wasCanceled).
    virtual bool progressCancelled(QProgressDialog& progress);

    /// Prompts take turns through these two. A notice (a box whose only button is Ok) raised
    /// while another prompt is open waits, and is shown when that one has closed, in the order
    /// raised, so a key meant for the open prompt never answers it; a notice that waits
    /// returns Ok at once. A notice whose parent is the innermost open dialog, or a widget in
    /// it, is that dialog's own answer to the user and is shown at once, modal to it.
    /// Questions are shown at once: their callers need the answer.
    static QMessageBox::StandardButton message(const Message& message);
    static int dialog(QDialog& dialog);
    /// Prompts open through message() and dialog(), and notices waiting their turn.
    static int openCount();
    static int waitingCount();

    /// The installed prompts (the default ones until a replacement is installed).
    static KvLmUIPrompts& current();
    /// Installs `prompts` (not owned; null restores the default); returns the previous one.
    static KvLmUIPrompts* install(KvLmUIPrompts* prompts);
};

/// A modal warning box through the installed prompts.
VIEWERSHELLBASE_EXPORT QMessageBox::StandardButton
kvPromptWarning(QWidget* parent, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
