// KvLmUIPropertyTreeSteps: the steps the browser property panels share around their tree.
#pragma once

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

class QLayout;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace KvLmUIPropertyTreeSteps {
/// Deletes the row controls and forgets the category items.
void deleteControls(QList<QWidget*>& controls, QMap<QString, QTreeWidgetItem*>& categories);
/// Empties the panel for a rebuild: its layout and tree are deleted (both become null), the
/// panel shrinks to 1 x 1 and hides. Returns the size it had.
QSize takeDown(QWidget* panel, QLayout*& layout, QTreeWidget*& tree);
/// Lays the tree (when there is one) into the panel without margins, gives the panel the size
/// and shows it. Returns the new layout.
QLayout* putUp(QWidget* panel, QTreeWidget* tree, const QSize& size);
/// The bold category item of that name, made (outside any tree) on first use.
QTreeWidgetItem* categoryItem(QMap<QString, QTreeWidgetItem*>& categories, const QString& name);
/// Adds the category items to the tree, "General" first, then the others by name; returns
/// that order. The items join the tree before their rows: a row widget needs its item there.
QStringList addCategoryItems(QTreeWidget* tree, const QMap<QString, QTreeWidgetItem*>& categories);
/// Expands the category items of the order.
void expandCategories(QTreeWidget* tree, const QMap<QString, QTreeWidgetItem*>& categories,
                      const QStringList& order);
} // namespace KvLmUIPropertyTreeSteps
