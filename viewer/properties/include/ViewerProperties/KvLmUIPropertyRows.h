// Row helpers of the property trees: bold captions and read-only text editors.
#pragma once

#include <ViewerProperties/ViewerPropertiesExport.h>

#include <QString>

#include <optional>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace KvLmUIPropertyRows {
/// Makes column `column` of the item bold (weight 75).
VIEWERPROPERTIES_EXPORT void setItemBold(QTreeWidgetItem* item, int column = 0);
/// A "TreeQLineEdit" with the text, white background, cursor at 0, read-only as asked, its font
/// grown with the screen (point size p at a device pixel ratio r > 1: p + p / r).
VIEWERPROPERTIES_EXPORT QLineEdit* createLineEdit(const QString& text, bool readOnly,
                                                  QWidget* parent);
/// Places the widget in the column of the item (the tree owns it). Inside a scope of rows read
/// as text (KvLmUITextRows) the tree keeps it hidden beside the item instead.
VIEWERPROPERTIES_EXPORT void setRowWidget(QTreeWidget* tree, QTreeWidgetItem* item, int column,
                                          QWidget* widget);
/// The widget of the column of the item, placed or kept; null when it has none.
VIEWERPROPERTIES_EXPORT QWidget* rowWidget(const QTreeWidget* tree, QTreeWidgetItem* item,
                                           int column = 1);
/// Makes the column-1 widget of the item a "TreeQLineEdit" with the text (createLineEdit) that
/// nothing else holds. Inside a scope of rows read as text the item keeps the text and the
/// read-only state instead (keptLineEdit reads them).
VIEWERPROPERTIES_EXPORT void setRowLineEdit(QTreeWidget* tree, QTreeWidgetItem* item,
                                            const QString& text, bool readOnly);
/// The line edit an item keeps instead of its widget (rows read as text).
struct KeptLineEdit {
    QString text;
    bool readOnly = true;
};
VIEWERPROPERTIES_EXPORT std::optional<KeptLineEdit> keptLineEdit(const QTreeWidgetItem* item);
/// The number text of the panels: "%1" in the general format, magnitudes up to 1e-16 as 0.
VIEWERPROPERTIES_EXPORT QString numberText(double value);
} // namespace KvLmUIPropertyRows
