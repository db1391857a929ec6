// Rows read as text: the row widgets of pages that a tool prints and never shows.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <QString>

class QWidget;

/// While a scope is open, the row widgets that pages build are only read, never shown: their
/// style sheets are kept beside them instead of applied (styling a widget costs more than
/// making it) and the property trees keep them beside their items instead of placing them.
/// What a row reads as (its texts, states, object name and style sheet) stays the same.
namespace KvLmUITextRows {

/// Opens a scope for its lifetime; scopes nest.
class VIEWERSHELLBASE_EXPORT Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

/// True inside a scope.
VIEWERSHELLBASE_EXPORT bool active();
/// Gives the widget its style sheet: applied outside a scope, kept beside it inside one.
VIEWERSHELLBASE_EXPORT void setStyleSheet(QWidget* widget, const QString& sheet);
/// The style sheet given to the widget, applied or kept.
VIEWERSHELLBASE_EXPORT QString styleSheet(const QWidget* widget);

} // namespace KvLmUITextRows
