// The row builder of the property panels for editor controls: a control's row, then its
// sub-controls' rows beneath it, recursively.
#pragma once

#include <ViewerPropertyEditors/ViewerPropertyEditorsExport.h>

#include <QList>

#include <functional>

class KvLmUINonCOMPropertyControl;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace KvLmUIPropertyControlRows {
/// A child row of `parent` (the tree's top level for null) captioned by the control's name,
/// holding the control in column 1 (see `placeControl`), expanded as asked; a control with an
/// empty name gets no row: it is kept hidden by the tree and its sub-controls go under `parent`.
/// Then the same for every sub-control, expanded. Every control met is appended to `controls`
/// (may be null) and the row item of the control is returned (`parent` for a row-less one).
VIEWERPROPERTYEDITORS_EXPORT QTreeWidgetItem*
addControlRow(QTreeWidget* tree, QTreeWidgetItem* parent, KvLmUINonCOMPropertyControl* control,
              bool expanded, QList<QWidget*>* controls);
/// Puts `control` in column 1 of `row`, which must be in the tree. The first rows of a tree get
/// their control at once; the rows beyond keep it hidden in the tree until they come into view
/// (shown, resized, scrolled, expanded, rows added), so that a long tree costs items, not shown
/// widgets. A kept control is deleted later when its row leaves the tree, as a placed one is.
VIEWERPROPERTYEDITORS_EXPORT void placeControl(QTreeWidget* tree, QTreeWidgetItem* row,
                                               QWidget* control);
/// Calls `visit` for each row of the tree in view, top to bottom (none while the tree is hidden);
/// `visit` returns whether it changed its row. A tree scrolled to its end stays there when the
/// changed rows grew. Returns whether any row changed.
VIEWERPROPERTYEDITORS_EXPORT bool
visitRowsInView(QTreeWidget* tree, const std::function<bool(QTreeWidgetItem*)>& visit);
/// The control of column 1 of `row`: the placed one, else the one kept for it, else null.
VIEWERPROPERTYEDITORS_EXPORT QWidget* rowControl(const QTreeWidget* tree, QTreeWidgetItem* row);
/// The caption shown for a control's row in column 0 tool tips: its type name, else its type
/// text.
VIEWERPROPERTYEDITORS_EXPORT QString rowToolTip(const KvLmUINonCOMPropertyControl* control);
} // namespace KvLmUIPropertyControlRows
