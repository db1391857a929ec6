// Rows read as text: the scope and the kept style sheets.
#include <ViewerShellBase/KvLmUITextRows.h>

#include <QVariant>
#include <QWidget>

namespace KvLmUITextRows {
namespace {

int& depth() {
    static int d = 0; // GUI thread only, like the widgets themselves
    return d;
}

constexpr const char* kKeptSheet = "kvKeptStyleSheet";

} // namespace

Scope::Scope() {
    ++depth();
}

Scope::~Scope() {
    --depth();
}

bool active() {
    return depth() > 0;
}

void setStyleSheet(QWidget* widget, const QString& sheet) {
    if (!widget)
        return;
    if (active())
        widget->setProperty(kKeptSheet, sheet);
    else
        widget->setStyleSheet(sheet);
}

QString styleSheet(const QWidget* widget) {
    if (!widget)
        return QString();
    const QString applied = widget->styleSheet();
    if (!applied.isEmpty())
        return applied;
    return widget->property(kKeptSheet).toString();
}

} // namespace KvLmUITextRows
