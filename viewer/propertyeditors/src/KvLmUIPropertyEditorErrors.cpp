// KvLmUIPropertyEditorErrors: the innermost open scope collects; the first error is shown once.
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Root/KvError.h>

#include <new>

namespace {
// Head of the chain of open scopes, linked through m_outer; null when none is open. It is one
// variable for all threads, so scopes and reports must stay on a single thread.
KvLmUIPropertyEditorErrors::Scope* s_innermost = nullptr;

void show(const QString& text, QWidget* parent) {
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Warning;
    m.parent = parent;
    m.title = QStringLiteral("Properties");
    m.text = QStringLiteral("Error: ") + text;
    KvLmUIPrompts::message(m);
}
} // namespace

// Scopes must close in the reverse order of their opening, since each one restores the head it
// found.
KvLmUIPropertyEditorErrors::Scope::Scope(QWidget* parent,
                                         std::function<void(const QString&)> handler)
    : m_parent(parent)
    , m_handler(std::move(handler))
    , m_outer(s_innermost) {
    s_innermost = this;
}

KvLmUIPropertyEditorErrors::Scope::~Scope() {
    // Unlinked before the error is handed on, so that a report made by the handler reaches the
    // outer scope and not this closing one.
    s_innermost = m_outer;
    if (m_count == 0)
        return;
    try {
        if (m_handler)
            m_handler(m_first);
        else
            show(m_first, m_parent);
    } catch (...) {
        // Showing the error failed too; nothing more can be told.
    }
}

void KvLmUIPropertyEditorErrors::report(const QString& text, QWidget* parent) {
    if (Scope* scope = s_innermost) {
        // Three reports in one scope give a count of 3 and one message, with the first text.
        if (scope->m_count++ == 0)
            scope->m_first = text;
        return;
    }
    show(text, parent);
}

// Call it only inside a catch block: rethrowing without a current exception ends the program. The
// specific types are caught before std::exception, which would otherwise take bad_alloc as well.
QString KvLmUIPropertyEditorErrors::currentExceptionText() {
    try {
        throw;
    } catch (const KvError& e) {
        return toQString(e.description());
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unexpected error");
    }
}

// False means the error has been reported already, to the innermost scope or directly to the user.
bool KvLmUIPropertyEditorErrors::guard(const std::function<void()>& work, QWidget* parent) {
    try {
        work();
        return true;
    } catch (...) {
        report(currentExceptionText(), parent);
        return false;
    }
}
