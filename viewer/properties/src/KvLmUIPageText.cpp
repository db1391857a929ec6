// Property pages as text.
#include <ViewerProperties/KvLmUIPageText.h>

#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTreeWidget>

#include <functional>

namespace KvLmUIPageText {
namespace {

// The widget that stands for a composite row widget (a line edit with its apply button, the
// "Identity" text with its "..." button): its first line edit, else its first child widget.
const QWidget* mainWidget(const QWidget* w) {
    // A tree item with no row widget arrives here as null, and null goes back so that callers can
    // report "none" and empty text.
    if (!w)
        return nullptr;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QSlider*>(w) || qobject_cast<const QAbstractButton*>(w) ||
        qobject_cast<const QLabel*>(w))
        return w;
    // The line edit is looked for before the button, so a row built as edit plus apply button is
    // read through its edit. The search stops at direct children, which keeps widgets nested
    // deeper from being picked up.
    if (const QLineEdit* e = w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        return e;
    // A combo with its "..." button stands for the combo.
    if (const QComboBox* c = w->findChild<QComboBox*>(QString(), Qt::FindDirectChildrenOnly))
        return c;
    // This is reached by the apply row of a point, which holds an empty label and a button; labels
    // are not searched for, so the button stands for that row.
    if (const QAbstractButton* b =
            w->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        return b;
    // A container with none of these children stands for itself; it then reads as kind "none",
    // with empty text and read-only.
    return w;
}

// A composite row that carries an apply button.
QString shownText(const QWidget* w) {
    // The colour combo is tested ahead of the plain combo so that its value comes out as numbers:
    // red gives "255,0,0". The RGB definition is asked when the first one yields no colour, and if
    // both fail the combo's own text is used.
    if (const auto* c = qobject_cast<const KvLmUIColorComboBox*>(w)) {
        uint8_t r = 0, g = 0, b = 0;
        if (c->colorDef().getColor(r, g, b) || c->rgbColorDef().getColor(r, g, b))
            return QStringLiteral("%1,%2,%3").arg(r).arg(g).arg(b);
        return c->currentText();
    }
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* s = qobject_cast<const QSlider*>(w))
        return QStringLiteral("%1 of %2..%3").arg(s->value()).arg(s->minimum()).arg(s->maximum());
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    // A check box is also a QAbstractButton, so this test must come before the next one, which
    // would give its caption instead of its state.
    if (const auto* b = qobject_cast<const QCheckBox*>(w))
        return b->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return QString();
}

bool readOnlyWidget(const QWidget* w) {
    if (const auto* c = qobject_cast<const KvLmUIColorComboBox*>(w))
        return c->isReadOnly();
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly();
    // The object name is the mark that the KvLmUIReadOnlyComboBox constructor sets. Renaming it
    // there without changing this test would make such combos read as "rw".
    if (qobject_cast<const QComboBox*>(w))
        return w->objectName() == QLatin1String("ReadOnlyComboBox");
    // createCheckBox makes a box read-only by letting mouse events pass through it, not by
    // disabling it, so that attribute is what gets tested.
    if (qobject_cast<const QCheckBox*>(w))
        return w->testAttribute(Qt::WA_TransparentForMouseEvents);
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QSlider*>(w))
        return false;
    return true;
}

} // namespace

// Subclasses are tested before their bases here too: the colour combo before the combo, the check
// box before the button.
QString widgetKind(const QWidget* widget) {
    const QWidget* w = mainWidget(widget);
    if (!w)
        return QStringLiteral("none");
    if (qobject_cast<const KvLmUIColorComboBox*>(w))
        return QStringLiteral("colour");
    if (qobject_cast<const QLineEdit*>(w))
        return QStringLiteral("edit");
    if (qobject_cast<const QComboBox*>(w))
        return QStringLiteral("combo");
    if (qobject_cast<const QCheckBox*>(w))
        return QStringLiteral("check");
    if (qobject_cast<const QSlider*>(w))
        return QStringLiteral("slider");
    // A colour button has no class of its own. It is known by the start of the style sheet that
    // addColorButtonEditor sets, such as "background-color: #ff0000"; the sheet from
    // createPushButton starts with a selector, so that button stays "button".
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return KvLmUITextRows::styleSheet(b).startsWith(QLatin1String("background-color: #"))
                   ? QStringLiteral("colour")
                   : QStringLiteral("button");
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->pixmap(Qt::ReturnByValue).isNull() ? QStringLiteral("label")
                                                     : QStringLiteral("image");
    return QStringLiteral("none");
}

// Gives five fields joined by tabs: caption, kind, text, "ro" or "rw", and "dimmed" or "-". An
// editable name row could read "Name", "edit", "Wall", "rw", "-".
QString rowText(const KvLmUIOrreryObjectProperties* panel, QTreeWidget* tree,
                QTreeWidgetItem* item) {
    const QWidget* row = KvLmUIPropertyRows::rowWidget(tree, item);
    const QWidget* w = mainWidget(row);
    // A caption whose colour was never set has a default brush with style NoBrush. The style test
    // keeps it from counting as dimmed if its default colour happens to equal the unset colour.
    const bool dimmed = panel && item->foreground(0).color() == panel->unsetRowColor() &&
                        item->foreground(0).style() != Qt::NoBrush;
    QString kind = widgetKind(row);
    QString text = w ? shownText(w) : QString();
    bool readOnly = !w || readOnlyWidget(w);
    // A row read as text keeps its line edit's text and state in the item.
    if (!row)
        if (const auto kept = KvLmUIPropertyRows::keptLineEdit(item)) {
            kind = QStringLiteral("edit");
            text = kept->text;
            readOnly = kept->readOnly;
        }
    // Tabs and line feeds inside the value would break the one-line, tab-separated form, so they
    // become spaces.
    text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringList{item->text(0), kind, text,
                       readOnly ? QStringLiteral("ro") : QStringLiteral("rw"),
                       dimmed ? QStringLiteral("dimmed") : QStringLiteral("-")}
        .join(QLatin1Char('\t'));
}

// Walks the tree depth first, each item before its children, so rows come out in page order
// whether or not they are expanded. A null panel or tree gives an empty list.
QStringList pageRows(const KvLmUIOrreryObjectProperties* panel) {
    QStringList out;
    QTreeWidget* tree = panel ? panel->propertyTree() : nullptr;
    if (!tree)
        return out;
    // The type is spelled out as std::function because the lambda calls itself by name, which it
    // could not do if declared with auto.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        // Depth shows as two spaces per level in front of the caption, so an item at depth 2
        // starts with four spaces.
        out << QString(depth * 2, QLatin1Char(' ')) + rowText(panel, tree, item);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

} // namespace KvLmUIPageText
