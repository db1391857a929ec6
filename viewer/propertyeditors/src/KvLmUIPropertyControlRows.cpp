// The row builder of the property panels for editor controls.
#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>

#include <QTreeWidget>

namespace KvLmUIPropertyControlRows {

QString rowToolTip(const KvLmUINonCOMPropertyControl* control) {
    if (!control)
        return QString();
    const QString type = control->typeName();
    if (control->sourceKind() == KvLmUINonCOMPropertyControl::kEntityAttribute ||
        control->sourceKind() == KvLmUINonCOMPropertyControl::kPlain)
        return control->typeText();
    return type;
}

QTreeWidgetItem* addControlRow(QTreeWidget* tree, QTreeWidgetItem* parent,
                               KvLmUINonCOMPropertyControl* control, bool expanded,
                               QList<QWidget*>* controls) {
    if (!tree || !control)
        return parent;
    if (controls)
        controls->append(control);
    QTreeWidgetItem* row = parent;
    const QString name = control->propertyName();
    if (!name.isEmpty()) {
        row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        row->setText(0, name);
        row->setToolTip(0, rowToolTip(control));
        row->setExpanded(expanded);
        tree->setItemWidget(row, 1, control);
    } else {
        control->hide();
        control->setParent(tree);
    }
    for (KvLmUINonCOMPropertyControl* sub : control->subControls())
        addControlRow(tree, row, sub, true, controls);
    return row;
}

} // namespace KvLmUIPropertyControlRows
