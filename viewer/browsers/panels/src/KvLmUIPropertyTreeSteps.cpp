// KvLmUIPropertyTreeSteps: the steps the browser property panels share around their tree.
#include "KvLmUIPropertyTreeSteps.h"

#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace KvLmUIPropertyTreeSteps {

// Run this before takeDown(): controls set into tree rows are children of the tree and die with
// it, which would leave dangling pointers in the list. Category items are forgotten but not
// deleted, as the tree owns them.
void deleteControls(QList<QWidget*>& controls, QMap<QString, QTreeWidgetItem*>& categories) {
    for (QWidget* w : controls)
        delete w;
    controls.clear();
    categories.clear();
}

QSize takeDown(QWidget* panel, QLayout*& layout, QTreeWidget*& tree) {
    // Deleting a layout leaves its widgets alive, so the tree is still there to be deleted next.
    delete layout;
    layout = nullptr;
    delete tree;
    tree = nullptr;
    // Read before the panel shrinks, for putUp() to restore.
    const QSize size = panel->size();
    panel->resize(1, 1);
    panel->hide();
    return size;
}

QLayout* putUp(QWidget* panel, QTreeWidget* tree, const QSize& size) {
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    if (tree)
        layout->addWidget(tree);
    // Qt refuses a second layout, so takeDown() must have removed the old one.
    panel->setLayout(layout);
    panel->resize(size);
    panel->show();
    return layout;
}

QTreeWidgetItem* categoryItem(QMap<QString, QTreeWidgetItem*>& categories, const QString& name) {
    // A reference into the map: an unknown name inserts null, and the assignment below fills that
    // entry.
    QTreeWidgetItem*& item = categories[name];
    if (!item) {
        item = new QTreeWidgetItem();
        item->setText(0, name);
        KvLmUIPropertyRows::setItemBold(item);
    }
    return item;
}

QStringList addCategoryItems(QTreeWidget* tree, const QMap<QString, QTreeWidgetItem*>& categories) {
    // Size, General, Color come out as General, Color, Size.
    QStringList order = categories.keys();
    order.removeAll(QStringLiteral("General"));
    std::sort(order.begin(), order.end());
    if (categories.contains(QStringLiteral("General")))
        order.prepend(QStringLiteral("General"));
    for (const QString& c : order)
        tree->addTopLevelItem(categories.value(c));
    return order;
}

void expandCategories(QTreeWidget* tree, const QMap<QString, QTreeWidgetItem*>& categories,
                      const QStringList& order) {
    for (const QString& c : order) {
        tree->setUniformRowHeights(false);
        categories.value(c)->setExpanded(true);
    }
}

} // namespace KvLmUIPropertyTreeSteps
