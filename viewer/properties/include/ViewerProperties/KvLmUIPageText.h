// The rows of a property page as indented text: one line per tree row in tree order (two spaces
// per depth), the caption, the widget kind, the shown text, "ro" or "rw" and "dimmed" or "-",
// tab-separated.
#pragma once

#include <ViewerProperties/ViewerPropertiesExport.h>

#include <QString>
#include <QStringList>

class KvLmUIOrreryObjectProperties;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace KvLmUIPageText {
/// One row without its indentation: caption, kind, text, ro/rw, dimmed/-.
VIEWERPROPERTIES_EXPORT QString rowText(const KvLmUIOrreryObjectProperties* panel,
                                        QTreeWidget* tree, QTreeWidgetItem* item);
/// Every row of the panel's current tree.
VIEWERPROPERTIES_EXPORT QStringList pageRows(const KvLmUIOrreryObjectProperties* panel);
/// The kind of a column-1 widget: label, edit, combo, check, slider, button, colour, image
/// or none.
VIEWERPROPERTIES_EXPORT QString widgetKind(const QWidget* widget);
} // namespace KvLmUIPageText
