// KvLmUIPropertyEditorErrors: where the property editors report an error they caught (a source
// object's accessor that threw, a member of the wrong class), so that a whole build of rows
// shows its first error once.
#pragma once

#include <ViewerPropertyEditors/ViewerPropertyEditorsExport.h>

#include <QString>

#include <exception>
#include <functional>

class QWidget;

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyEditorErrors {
public:
    /// Collects the errors reported while it lives (scopes nest: the innermost collects). When
    /// it ends, the first error goes to the handler, or, without one, to a warning notice of the
    /// prompt layer under `parent`.
    class VIEWERPROPERTYEDITORS_EXPORT Scope {
    public:
        explicit Scope(QWidget* parent = nullptr,
                       std::function<void(const QString&)> handler = nullptr);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        int count() const { return m_count; }
        const QString& first() const { return m_first; }

    private:
        friend class KvLmUIPropertyEditorErrors;
        QWidget* m_parent;
        std::function<void(const QString&)> m_handler;
        Scope* m_outer;
        int m_count = 0;
        QString m_first;
    };

    /// Reports an error: to the innermost scope, or shown at once when none is open.
    static void report(const QString& text, QWidget* parent = nullptr);
    /// The text of the exception being handled (call inside a catch block).
    static QString currentExceptionText();
    /// Runs `work`, reporting whatever it throws; true when it returned normally.
    static bool guard(const std::function<void()>& work, QWidget* parent = nullptr);
};
