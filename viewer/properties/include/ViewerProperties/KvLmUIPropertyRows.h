// Row helpers of the property trees: bold captions and read-only text editors.
#pragma once

#include <ViewerProperties/ViewerPropertiesExport.h>

#include <QString>

class QLineEdit;
class QTreeWidgetItem;
class QWidget;

namespace KvLmUIPropertyRows {
/// Makes column `column` of the item bold (weight 75).
VIEWERPROPERTIES_EXPORT void setItemBold(QTreeWidgetItem* item, int column = 0);
/// A "TreeQLineEdit" with the text, white background, cursor at 0, read-only as asked, its font
/// grown with the screen (point size p at a device pixel ratio r > 1: p + p / r).
VIEWERPROPERTIES_EXPORT QLineEdit* createLineEdit(const QString& text, bool readOnly,
                                                  QWidget* parent);
/// The number text of the panels: "%1" in the general format, magnitudes up to 1e-16 as 0.
VIEWERPROPERTIES_EXPORT QString numberText(double value);
} // namespace KvLmUIPropertyRows
