// The row builder of the property panels for editor controls.
#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>

#include <QAbstractItemModel>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>

#include <vector>

namespace KvLmUIPropertyControlRows {

namespace {

/// The column-1 role of a row whose control waits to be placed.
constexpr int kKeptControlRole = Qt::UserRole + 0x4b50;
/// The rows of a tree that get their control at once (about a screenful).
constexpr int kRowsPlacedAtOnce = 64;
// RowPlacer::of finds a tree's placer again under this object name, so no separate table of trees
// and placers is kept.
const char* const kPlacerName = "KvLmUIPropertyRowPlacer";

using ControlPointer = QPointer<QWidget>;

/// Keeps the controls of a tree's rows beyond the first until the rows come into view. A kept
/// control has no parent; the placer deletes it when its row leaves the tree or the tree goes.
class RowPlacer : public QObject {
public:
    // The tree is the parent, so the placer goes with it. The connections cover what can bring a
    // row into view: scrolling, a new scroll range, an expanded item, and a shown or resized
    // viewport.
    explicit RowPlacer(QTreeWidget* tree)
        : QObject(tree)
        , m_tree(tree) {
        setObjectName(QLatin1String(kPlacerName));
        tree->viewport()->installEventFilter(this);
        const QScrollBar* bar = tree->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &RowPlacer::placeVisibleRows);
        connect(bar, &QScrollBar::rangeChanged, this, &RowPlacer::placeVisibleRows);
        connect(tree, &QTreeWidget::itemExpanded, this, &RowPlacer::placeVisibleRows);
        const QAbstractItemModel* model = tree->model();
        // Both model signals come before the change, while dropRows can still read the controls
        // from the rows' data.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RowPlacer::dropAll);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &RowPlacer::dropRows);
    }

    // A control with a parent belongs to that parent, and one deleted elsewhere reads as null;
    // only the rest are deleted here.
    ~RowPlacer() override {
        for (const ControlPointer& c : m_kept)
            if (c && !c->parentWidget())
                delete c.data();
    }

    // RowPlacer has no Q_OBJECT, so findChild can't look for its type: the search is for a plain
    // QObject by name, and the cast confirms the class.
    static RowPlacer* of(QTreeWidget* tree) {
        if (auto* p = dynamic_cast<RowPlacer*>(
                tree->findChild<QObject*>(QLatin1String(kPlacerName), Qt::FindDirectChildrenOnly)))
            return p;
        return new RowPlacer(tree);
    }

    // The row must already be in the tree, as setItemWidget needs its index. The first 64 calls
    // set the control at once; the 65th and later ones store it for placeVisibleRows.
    void place(QTreeWidgetItem* row, QWidget* control) {
        if (m_placed < kRowsPlacedAtOnce) {
            ++m_placed;
            m_tree->setItemWidget(row, 1, control);
            return;
        }
        // Having no parent is the mark of a kept control: the destructor, dropAll and dropRows
        // delete by it.
        if (control->parentWidget())
            control->setParent(nullptr);
        row->setData(1, kKeptControlRole, QVariant::fromValue(ControlPointer(control)));
        m_kept.push_back(control);
        // The row may be in view already, with no scroll or resize to follow, so a pass is queued.
        schedule();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
            placeVisibleRows();
        return false;
    }

private:
    // Many calls before the event loop runs give one pass: 500 kept rows added in a loop queue a
    // single call.
    void schedule() {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the pass, so that the pass can queue the next one.
                m_scheduled = false;
                placeVisibleRows();
            },
            Qt::QueuedConnection);
    }

    void placeVisibleRows() {
        // Placing a control can change the scroll range, whose signal leads back here; the flag
        // stops that nested pass.
        if (m_placing)
            return;
        m_placing = true;
        bool placed = false;
        // The guard catches what the pass throws, so m_placing is reset in that case too.
        KvLmUIPropertyEditorErrors::guard(
            [&] {
                placed = visitRowsInView(m_tree, [this](QTreeWidgetItem* row) {
                    const ControlPointer c = row->data(1, kKeptControlRole).value<ControlPointer>();
                    if (!c)
                        return false;
                    // Emptied before placing, so that a later pass does not take the row again.
                    row->setData(1, kKeptControlRole, QVariant());
                    if (m_tree->itemWidget(row, 1))
                        return false;
                    m_tree->setItemWidget(row, 1, c);
                    return true;
                });
            },
            m_tree);
        // A pass reports true only after using up a kept control, so the chain of queued passes
        // comes to an end.
        m_placing = false;
        // The rows that came into view as placed ones grew get theirs next.
        if (placed)
            schedule();
    }

    void dropAll() {
        // Kept in the list until they are gone: the tree may go before the event loop runs.
        std::vector<ControlPointer> kept;
        for (const ControlPointer& c : m_kept)
            if (c && !c->parentWidget()) {
                c->deleteLater();
                kept.push_back(c);
            }
        m_kept.swap(kept);
        // The refilled tree gets its first 64 controls at once again.
        m_placed = 0;
    }

    // The signal names only the top rows, first to last inclusive, so their descendants are walked
    // with a stack. Removing rows 2 to 4 starts with three indexes and adds the children of each.
    void dropRows(const QModelIndex& parent, int first, int last) {
        const QAbstractItemModel* model = m_tree->model();
        std::vector<QModelIndex> pending;
        for (int r = first; r <= last; ++r)
            pending.push_back(model->index(r, 0, parent));
        while (!pending.empty()) {
            const QModelIndex index = pending.back();
            pending.pop_back();
            // Children hang on the column 0 index, while the control is stored in column 1 of the
            // same row.
            const ControlPointer c =
                index.siblingAtColumn(1).data(kKeptControlRole).value<ControlPointer>();
            if (c && !c->parentWidget())
                c->deleteLater();
            for (int r = 0, n = model->rowCount(index); r < n; ++r)
                pending.push_back(model->index(r, 0, index));
        }
    }

    QTreeWidget* m_tree;
    // Entries stay after placing; the parent they have by then keeps them from being deleted here.
    std::vector<ControlPointer> m_kept;
    int m_placed = 0;
    bool m_placing = false;
    bool m_scheduled = false;
};

} // namespace

// Entity attributes and plain values show typeText, other sources typeName; a null control gives
// an empty text.
QString rowToolTip(const KvLmUINonCOMPropertyControl* control) {
    if (!control)
        return QString();
    const QString type = control->typeName();
    if (control->sourceKind() == KvLmUINonCOMPropertyControl::kEntityAttribute ||
        control->sourceKind() == KvLmUINonCOMPropertyControl::kPlain)
        return control->typeText();
    return type;
}

// Goes from the topmost visible row down to the first whose top lies below the viewport: at a
// height of 300 a row starting at 290 is visited, one at 301 ends the walk. Returns whether a
// visit reported a change.
bool visitRowsInView(QTreeWidget* tree, const std::function<bool(QTreeWidgetItem*)>& visit) {
    if (!tree || !tree->viewport()->isVisible())
        return false;
    const QScrollBar* bar = tree->verticalScrollBar();
    // Taken before the visits, since rows may grow in them. The test for a value above 0 keeps a
    // tree that does not scroll from counting as being at its end.
    const bool atEnd = bar->value() > 0 && bar->value() == bar->maximum();
    const int height = tree->viewport()->height();
    bool changed = false;
    for (QTreeWidgetItem* it = tree->itemAt(0, 0); it; it = tree->itemBelow(it)) {
        if (tree->visualItemRect(it).top() > height)
            break;
        // The visit stands first in the condition: after one change the other order would skip the
        // remaining rows.
        changed = visit(it) || changed;
    }
    if (changed && atEnd)
        tree->scrollToBottom();
    return changed;
}

void placeControl(QTreeWidget* tree, QTreeWidgetItem* row, QWidget* control) {
    if (tree && row && control)
        RowPlacer::of(tree)->place(row, control);
}

// Callers need this instead of itemWidget, which does not know a control that still waits for its
// row to come into view.
QWidget* rowControl(const QTreeWidget* tree, QTreeWidgetItem* row) {
    if (!tree || !row)
        return nullptr;
    if (QWidget* placed = tree->itemWidget(row, 1))
        return placed;
    return row->data(1, kKeptControlRole).value<ControlPointer>().data();
}

// Adds the control and, recursively, its sub-controls. A control without a name gets no row: its
// sub-controls go under the given parent, or to the top level when that is null, and the parent is
// returned. The list receives each control before its sub-controls, nameless ones included.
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
        // Captioned before it joins the tree: a row in the tree reports every change to it.
        row = new QTreeWidgetItem();
        row->setText(0, name);
        row->setToolTip(0, rowToolTip(control));
        if (parent)
            parent->addChild(row);
        else
            tree->addTopLevelItem(row);
        // Expanding works only on an item that is in a tree, so it follows the insertion.
        row->setExpanded(expanded);
        placeControl(tree, row, control);
    } else {
        // With no row to hold it, the control is hidden and handed to the tree, which deletes it.
        control->hide();
        control->setParent(tree);
    }
    for (KvLmUINonCOMPropertyControl* sub : control->subControls())
        addControlRow(tree, row, sub, true, controls);
    return row;
}

} // namespace KvLmUIPropertyControlRows
