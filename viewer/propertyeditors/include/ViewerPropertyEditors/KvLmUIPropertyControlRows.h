// The row builder of the property panels for editor controls: a control's row, then its
// sub-controls' rows beneath it, recursively.
#pragma once

#include <ViewerPropertyEditors/ViewerPropertyEditorsExport.h>

#include <QList>

class KvLmUINonCOMPropertyControl;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace KvLmUIPropertyControlRows {
/// A child row of `parent` (the tree's top level for null) captioned by the control's name,
/// holding the control in column 1 (the tree owns it then), expanded as asked; a control with an
/// empty name gets no row: it is kept hidden by the tree and its sub-controls go under `parent`.
/// Then the same for every sub-control, expanded. Every control met is appended to `controls`
/// (may be null) and the row item of the control is returned (`parent` for a row-less one).
VIEWERPROPERTYEDITORS_EXPORT QTreeWidgetItem*
addControlRow(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmUINonCOMPropertyControl* control,
              bool expanded, QList<QWidget*>* controls);
/// The caption shown for a control's row in column 0 tool tips: its type name, else its type
/// text.
VIEWERPROPERTYEDITORS_EXPORT QString rowToolTip(const KvLmUINonCOMPropertyControl* control);
} // namespace KvLmUIPropertyControlRows
