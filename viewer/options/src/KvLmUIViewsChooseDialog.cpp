// KvLmUIViewsChooseDialog: the choose-objects dialog of interactive imports.
#include <ViewerOptions/KvLmUIViewsChooseDialog.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Root/KvError.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Lets the user tick which named items of an import feedback are taken. The constructor builds a
// tree from the item array, splitting names at backslashes into folders, with one check box per
// item. The boxes are held in item order, and that shared index is how Ok writes each state back
// into the array. The dialog is accepted only if at least one box is ticked.
KvLmUIViewsChooseDialog::KvLmUIViewsChooseDialog(KvLmFilerFeedbackForChooseObject& feedback,
                                                 QWidget* parent)
    : QDialog(parent)
    , m_items(feedback.getFilerFeedbackItemForChooseArrayPtr())
    , m_ok(new QPushButton(QStringLiteral("Ok"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_caption(feedback.caption()) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(toQString(m_caption));
    setMinimumSize(300, 500);
    auto* layout = new QVBoxLayout(this);
    m_tree = fillViewsTree(this, *m_items);
    m_tree->header()->hide();
    fitTwoColumnTree(m_tree, false);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_tree);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::released, this, &KvLmUIViewsChooseDialog::submitChanges);
    connect(m_cancel, &QPushButton::released, this, &KvLmUIViewsChooseDialog::cancelChanges);
}

KvLmUIViewsChooseDialog::~KvLmUIViewsChooseDialog() = default;

QTreeWidget*
KvLmUIViewsChooseDialog::fillViewsTree(QWidget* parent,
                                       const KvLmFilerFeedbackItemForChooseArray& items) {
    auto* tree = new QTreeWidget(parent);
    tree->setColumnCount(2);
    for (int32_t i = 0; i < items.length(); ++i) {
        // The name "A\B\C" gives folders A and B and the row "<C>"; a name without a backslash
        // becomes a top-level row. An empty name still splits into one part, so last() is valid.
        const QStringList parts = toQString(items[i].name()).split(QLatin1Char('\\'));
        QTreeWidgetItem* current = nullptr;
        for (int p = 0; p + 1 < parts.size(); ++p) {
            QTreeWidgetItem* found = nullptr;
            const int n = current ? current->childCount() : tree->topLevelItemCount();
            for (int c = 0; c < n && !found; ++c) {
                QTreeWidgetItem* child = current ? current->child(c) : tree->topLevelItem(c);
                // Only children of the current folder are compared, so equal folder names under
                // different parents stay apart.
                if (child->text(0) == parts[p])
                    found = child;
            }
            if (!found) {
                found = new QTreeWidgetItem(QStringList{parts[p]});
                if (current)
                    current->addChild(found);
                else
                    tree->addTopLevelItem(found);
                // Expansion is kept by the tree, so the item must already be inserted or the call
                // has no effect.
                found->setExpanded(true);
            }
            current = found;
        }
        auto* box = new QCheckBox();
        // Appended once per item without skipping, duplicates included, so box i belongs to item i
        // in submitChanges.
        m_boxes.append(box);
        box->setChecked(items[i].isActive());
        auto* entry =
            new QTreeWidgetItem(QStringList{QLatin1Char('<') + parts.last() + QLatin1Char('>')});
        if (current)
            current->addChild(entry);
        else
            tree->addTopLevelItem(entry);
        // The entry must be in the tree by now; the tree then takes ownership of the box.
        tree->setItemWidget(entry, 1, box);
    }
    return tree;
}

void KvLmUIViewsChooseDialog::submitChanges() {
    bool any = false;
    for (int i = 0; i < m_boxes.size(); ++i) {
        // A box without a matching item throws, after earlier items have already been updated.
        if (i >= m_items->length())
            throw KvError_InvalidIndex();
        (*m_items)[i].setActive(m_boxes[i]->isChecked());
        any = any || m_boxes[i]->isChecked();
    }
    // With nothing ticked, the message appears and the dialog stays open for another try.
    if (any) {
        accept();
        return;
    }
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Critical;
    m.parent = this;
    m.title = tr("Empty choise");
    m.text = tr("It is need to choose at least one view.\nPlease choose view(s) which should be "
                "imported.");
    KvLmUIPrompts::message(m);
}

// Closing a visible QDialog rejects it, so exec() returns Rejected.
void KvLmUIViewsChooseDialog::cancelChanges() {
    close();
}
