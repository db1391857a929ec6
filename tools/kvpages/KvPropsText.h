// The text form of a runtime-property tree: one line per row with its indentation, caption,
// control kind, shown text and whether it can be edited.
#pragma once

#include <QString>
#include <QStringList>

class KvLmUINonCOMPropertyControl;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace KvPropsText {
/// The control's class name without its "KvLmUINonCOMProperty", "KvLmUINonCOM" or "KvLmUI"
/// prefix and "Control" suffix ("LineEdit", "SubPropertiesOnly", "PropertyLayer").
QString controlKind(const QWidget* control);
/// What the cell shows: a line edit's text, "checked" or "unchecked", a combo box's text, the
/// method and alpha of a transparency ("By alpha 0.501961"), "Identity" and a button's text, a
/// label's text.
QString shownText(const QWidget* control);
/// Whether the cell takes edits.
bool isEditable(const QWidget* control);
/// "row<TAB>INDENT CAPTION<TAB>KIND<TAB>TEXT<TAB>editable|read-only" for every row of the tree
/// (two spaces of indentation per level); rows without a control show "-" as kind.
QStringList treeRows(const QTreeWidget* tree);
/// The row whose caption is `caption` (first in tree order), or null.
QTreeWidgetItem* findRow(const QTreeWidget* tree, const QString& caption);
} // namespace KvPropsText
