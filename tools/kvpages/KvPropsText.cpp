// The text form of a runtime-property tree.
#include "KvPropsText.h"

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace KvPropsText {
namespace {

// Turns the cells of a property tree into plain text. cellWidgets flattens a cell into its leaf
// fields, and both shownText and isEditable work from that list, so a widget kind left out of it
// shows no text and doesn't count as editable. treeRows walks the items from the top, asks
// KvLmUIPropertyControlRows for each item's control and joins kind, text and editability into one
// line. findRow makes the same parent-before-children walk, so its match is the earliest row
// treeRows would print with that caption.
template <class W>
QList<W*> directWidgets(const QWidget* w) {
    return w ? w->findChildren<W*>(QString(), Qt::FindDirectChildrenOnly) : QList<W*>();
}

/// The widgets of a cell in layout order (the control's own row layout, else its children).
QList<QWidget*> cellWidgets(const QWidget* cell) {
    QList<QWidget*> out;
    if (!cell)
        return out;
    // These kinds end the walk. What lies inside one, such as the line edit of an editable combo
    // box, isn't listed, so its text doesn't show twice.
    auto isLeaf = [](const QWidget* w) {
        return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
               qobject_cast<const QCheckBox*>(w) || qobject_cast<const QPushButton*>(w) ||
               qobject_cast<const QLabel*>(w);
    };
    if (isLeaf(cell)) {
        // A bare widget of its own (a values dialog's cell).
        out << const_cast<QWidget*>(cell);
        return out;
    }
    // A control not shown yet makes its fields when asked.
    if (auto* control = qobject_cast<const KvLmUINonCOMPropertyControl*>(cell))
        control->ensureWidgets();
    std::function<void(const QWidget*)> walk = [&](const QWidget* w) {
        for (QObject* o : w->children())
            if (auto* child = qobject_cast<QWidget*>(o)) {
                // A dialog or popup parented to the control isn't part of what the cell shows.
                if (child->isWindow())
                    continue;
                if (isLeaf(child))
                    out << child;
                else
                    walk(child);
            }
    };
    walk(cell);
    return out;
}

} // namespace

QString controlKind(const QWidget* control) {
    if (!control)
        return QStringLiteral("-");
    QString name = QString::fromLatin1(control->metaObject()->className());
    // The longest prefix comes first because the shorter ones match the same names. With "KvLmUI"
    // in front, "KvLmUINonCOMPropertyLineEditControl" would end as "NonCOMPropertyLineEdit"
    // instead of "LineEdit".
    for (const char* prefix : {"KvLmUINonCOMProperty", "KvLmUINonCOM", "KvLmUI"})
        if (name.startsWith(QLatin1String(prefix))) {
            name = name.mid(int(qstrlen(prefix)));
            break;
        }
    if (name.endsWith(QLatin1String("Control")))
        name.chop(7);
    return name;
}

// A null control gives an empty text. An empty line edit still adds its part, so a field ""
// followed by "a" reads " a".
QString shownText(const QWidget* control) {
    QStringList parts;
    for (QWidget* w : cellWidgets(control))
        if (auto* e = qobject_cast<QLineEdit*>(w))
            parts << e->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            parts << c->currentText();
        else if (auto* b = qobject_cast<QCheckBox*>(w))
            parts << (b->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"));
        else if (auto* p = qobject_cast<QPushButton*>(w); p && !p->text().isEmpty())
            parts << p->text(); // an apply button shows only its icon
        else if (auto* l = qobject_cast<QLabel*>(w))
            parts << l->text();
    return parts.join(QLatin1Char(' '));
}

// One field that takes input is enough. Buttons and labels don't count, and a null control is not
// editable.
bool isEditable(const QWidget* control) {
    for (QWidget* w : cellWidgets(control)) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (!e->isReadOnly())
                return true;
        } else if (auto* colour = qobject_cast<KvLmUIColorComboBox*>(w)) {
            // The colour box is tested ahead of the general combo case because its own read-only
            // flag decides, not its enabled state.
            if (!colour->isReadOnly())
                return true;
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (!qobject_cast<KvLmUIReadOnlyComboBox*>(c) && c->isEnabled())
                return true;
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            // A box that lets mouse events through can be enabled and still not react to a click,
            // so it counts as read-only.
            if (b->isEnabled() && !b->testAttribute(Qt::WA_TransparentForMouseEvents))
                return true;
        }
    }
    return false;
}

QStringList treeRows(const QTreeWidget* tree) {
    QStringList rows;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        const QWidget* cell = KvLmUIPropertyControlRows::rowControl(tree, item);
        // All arguments go into one arg() call, which fills the places in a single pass: a caption
        // holding "%3" stays as it is. Depth 2 gives four spaces.
        rows << QStringLiteral("row\t%1%2\t%3\t%4\t%5")
                    .arg(QString(depth * 2, QLatin1Char(' ')), item->text(0),
                         cell ? controlKind(cell) : QStringLiteral("-"), shownText(cell),
                         isEditable(cell) ? QStringLiteral("editable")
                                          : QStringLiteral("read-only"));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return rows;
}

// The caption must match column 0 exactly, case included. The item returned still belongs to the
// tree.
QTreeWidgetItem* findRow(const QTreeWidget* tree, const QString& caption) {
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> walk =
        [&](QTreeWidgetItem* item) -> QTreeWidgetItem* {
        if (item->text(0) == caption)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            if (QTreeWidgetItem* found = walk(item->child(i)))
                return found;
        return nullptr;
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = walk(tree->topLevelItem(i)))
            return found;
    return nullptr;
}

} // namespace KvPropsText
