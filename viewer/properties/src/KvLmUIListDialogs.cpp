// The frame of the per-item list dialogs and the helpers they share.
#include "KvLmUIListDialogs.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace KvLmUIListDialogs {

// Builds dialogs with one row per list item and keeps them quick for long lists. buildListDialog
// runs a row callback for each index under a RowBuild, which reports progress and notices a
// cancel. The callback from lateRows adds caption rows, in batches when the list is long, and
// registers each with a LateEditors, which makes the editors at once for a short list and
// otherwise when a row comes into view. Tree rows and registered indices must stay in the same
// order, as an editor is found by its row position. The remaining helpers read the index back from
// a clicked widget and report problems to the panel.
std::optional<uint32_t> rowIndex(const QObject* sender) {
    if (!sender)
        return std::nullopt;
    bool ok = false;
    const qulonglong v = sender->property("index").toULongLong(&ok);
    if (!ok || v > 0xFFFFFFFFull)
        return std::nullopt;
    return uint32_t(v);
}

// A null sender and a sender without a "name" property both give an empty string.
QString senderName(const QObject* sender) {
    return sender ? sender->property("name").toString() : QString();
}

// Reports once with the total, and stays silent when nothing was dropped.
void reportDropped(Panel& panel, size_t dropped) {
    if (dropped == 0)
        return;
    panel.reportProblem(
        QObject::tr("%1 edits named items the geometry no longer has; they were not written.")
            .arg(qulonglong(dropped)));
}

// Prepares the tree for a mass insert. The progress bar moves about a hundred times whatever the
// size: 5000 rows give a step of 50, while 30 rows give 30 / 100 = 0, raised to 1 so that the
// modulo in cancelledAfter stays valid.
RowBuild::RowBuild(QTreeWidget* tree, QProgressDialog& progress, size_t count)
    : m_tree(tree)
    , m_progress(progress)
    , m_step(std::max<size_t>(1, count / 100))
    , m_range(progress.maximum()) {
    m_tree->setUpdatesEnabled(false);
    // With ResizeToContents the column could be measured again as rows arrive; the destructor
    // turns it back on for one measurement at the end.
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
}

// Runs on a cancel as well, so the tree has to be alive still: the object must be destroyed before
// the dialog that holds the tree.
RowBuild::~RowBuild() {
    m_progress.setValue(m_range);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->setUpdatesEnabled(true);
}

// Call once after each row. The bar is moved only on whole steps, but the cancel state is asked
// for every row, so a cancel takes effect at the next row.
bool RowBuild::cancelledAfter(size_t i) {
    if (i % m_step == 0)
        m_progress.setValue(int(std::min<size_t>(i, size_t(m_range))));
    return KvLmUIPrompts::current().progressCancelled(m_progress);
}

// Creates the widgets of a long list row by row on demand. As a child of the tree it goes when the
// tree goes. With kEagerRows rows or fewer it watches nothing and rowAdded makes the widgets
// directly.
LateEditors::LateEditors(QTreeWidget* tree, size_t count, Make make, Panel* panel)
    : QObject(tree)
    , m_tree(tree)
    , m_late(count > kEagerRows)
    , m_make(std::move(make))
    , m_panel(panel) {
    if (!m_late)
        return;
    m_items.reserve(count);
    m_built.reserve(count);
    m_viewport = m_tree->viewport();
    m_viewport->installEventFilter(this);
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &LateEditors::scheduleShown);
    // The current item is served at once and not through the timer, so its editor exists by the
    // time this handler returns.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { ensure(item); });
}

// Call once per row, in tree order. In the short case the row must already be the last one in the
// tree; in the long case it may still wait in a batch, since only its index is noted.
void LateEditors::rowAdded(uint32_t i) {
    if (!m_late) {
        m_make(m_tree, m_tree->topLevelItem(m_tree->topLevelItemCount() - 1), i);
        return;
    }
    // The position in this list is the tree row and the value is the list index. If items 0, 2 and
    // 5 have rows, tree row 1 maps to item 2.
    m_items.push_back(i);
    m_built.push_back(false);
}

// Accepts an item at any depth and climbs to its top-level row, as that is the row the editors
// were registered for. Rows unknown or already built are left alone.
void LateEditors::ensure(QTreeWidgetItem* item) {
    while (item && item->parent())
        item = item->parent();
    if (!item || !m_late)
        return;
    const int row = m_tree->indexOfTopLevelItem(item);
    if (row < 0 || size_t(row) >= m_items.size() || m_built[size_t(row)])
        return;
    // Marked before the call, so that a nested ensure for the same row, set off while the widgets
    // are made, does not build them twice.
    m_built[size_t(row)] = true;
    const uint32_t i = m_items[size_t(row)];
    if (m_panel)
        m_panel->guarded([&] { m_make(m_tree, item, i); });
    else
        m_make(m_tree, item, i);
}

void LateEditors::ensureShown() {
    const int bottom = m_tree->viewport()->height();
    // Walks down from the topmost visible row and stops at the first that begins below the
    // viewport. An empty tree gives no item at all and ends the loop at once.
    for (QTreeWidgetItem* item = m_tree->itemAt(0, 0);
         item && m_tree->visualItemRect(item).top() < bottom; item = m_tree->itemBelow(item))
        ensure(item);
}

void LateEditors::scheduleShown() {
    // Run from the event loop: a scroll or resize can come in the middle of the tree's layout,
    // which a new row widget would start again.
    if (m_scheduled)
        return;
    // Many scroll or resize events before the timer fires lead to a single pass.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass, so that a scroll or resize caused by the new widgets can
        // schedule another one.
        m_scheduled = false;
        ensureShown();
    });
}

bool LateEditors::eventFilter(QObject* watched, QEvent* event) {
    // The viewport as it was when watched: the tree can be half destroyed when its viewport
    // gets its last events.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Resize) && watched == m_viewport)
        scheduleShown();
    return QObject::eventFilter(watched, event);
}

CaptionRow::CaptionRow(QTreeWidget* tree, const QString& prefix, const QString& suffix,
                       uint32_t index, const QBrush& muted)
    : QTreeWidgetItem(tree)
    , m_prefix(prefix)
    , m_suffix(suffix)
    , m_muted(muted)
    , m_index(index) {}

// Composes the caption when asked instead of storing it per row: prefix "Face ", index 7 and an
// empty suffix give "Face 7". Everything else, and a row without a muted brush, falls back to the
// stored item data.
QVariant CaptionRow::data(int column, int role) const {
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        return QString(m_prefix + QString::number(m_index) + m_suffix);
    if (column == 0 && role == Qt::ForegroundRole && m_muted.style() != Qt::NoBrush)
        return m_muted;
    return QTreeWidgetItem::data(column, role);
}

namespace {
// The muted caption colour of the panel's factories (none in read-only mode), one brush for
// every row.
QBrush mutedBrush(const Panel& panel) {
    // Kept between calls so that rows share one brush; it is made anew only when the panel's
    // colour differs from the cached one.
    static QBrush brush;
    if (panel.readOnly())
        return QBrush();
    if (brush.style() == Qt::NoBrush || brush.color() != panel.unsetRowColor())
        brush = QBrush(panel.unsetRowColor());
    return brush;
}
} // namespace

// Short lists use the factory's ordinary items and long ones the lighter CaptionRow. Expansion is
// set after construction, when the row is already in the tree.
QTreeWidgetItem* captionRow(Panel& panel, QTreeWidget* tree, size_t count, const QString& prefix,
                            const QString& suffix, uint32_t i, bool muted, bool expanded) {
    if (count <= LateEditors::kEagerRows)
        return KvLmUIPropertyFactory::createTreeItem(
            &panel, tree, nullptr, prefix + QString::number(i) + suffix, muted, expanded);
    auto* row = new CaptionRow(tree, prefix, suffix, i, muted ? mutedBrush(panel) : QBrush());
    if (expanded)
        row->setExpanded(true);
    return row;
}

namespace {
// The rows of a long list not yet in the tree: they join it a batch at a time, since every
// insertion tells the tree's model, views and selection once. Rows left when the build is
// cancelled go with it.
class PendingRows {
public:
    static constexpr size_t kBatch = 4096;
    // Deletes only rows still waiting, because add empties the list after handing a batch to the
    // tree.
    ~PendingRows() { qDeleteAll(m_rows); }
    /// Adds `row` (none: nothing) and, after the last row or a full batch, puts them in the tree.
    void add(QTreeWidget* tree, QTreeWidgetItem* row, bool last) {
        if (row)
            m_rows.append(row);
        if (last || size_t(m_rows.size()) >= kBatch) {
            // The tree owns the rows from here on. The list must be cleared right after, or the
            // destructor would delete rows that the tree still holds.
            tree->addTopLevelItems(m_rows);
            m_rows.clear();
        }
    }

private:
    QList<QTreeWidgetItem*> m_rows;
};
} // namespace

// Returns the row callback for buildListDialog. Its state sits behind shared pointers because
// std::function may copy the callback, and the copies must fill the same batch and use the same
// LateEditors. The panel is captured by reference and has to outlive the callback.
std::function<void(QTreeWidget*, uint32_t)> lateRows(Panel& panel, size_t count,
                                                     const QString& prefix, const QString& suffix,
                                                     std::function<Caption(uint32_t)> caption,
                                                     LateEditors::Make make, bool expanded) {
    // The helper is the tree's: made with the first row, gone with the tree.
    auto editors = std::make_shared<LateEditors*>(nullptr);
    auto pending = std::make_shared<PendingRows>();
    const bool late = count > LateEditors::kEagerRows;
    const QBrush muted = mutedBrush(panel);
    return [=, &panel, caption = std::move(caption), make = std::move(make)](QTreeWidget* t,
                                                                             uint32_t i) {
        if (!*editors)
            *editors = new LateEditors(t, count, make, &panel);
        const Caption c = caption(i);
        // The indices must run from 0 to count - 1 in order, as the last one flushes the batch:
        // with 5 items that is index 4.
        const bool last = size_t(i) + 1 >= count;
        if (c != Caption::None) {
            if (!late || expanded) {
                // Expanded in the tree only: these rows go in one by one.
                captionRow(panel, t, count, prefix, suffix, i, c == Caption::Muted, true);
            } else {
                pending->add(t,
                             new CaptionRow(nullptr, prefix, suffix, i,
                                            c == Caption::Muted ? muted : QBrush()),
                             last);
            }
            (*editors)->rowAdded(i);
        } else if (last && late) {
            // The final item may have no caption, yet the rows gathered before it still have to
            // reach the tree.
            pending->add(t, nullptr, true);
        }
    };
}

// Turns a clicked button into a valid list index. The size is compared now because the list may be
// shorter than when the row was built; index 4 in a list of 4 is reported, with the index put into
// the %1 of the message.
std::optional<uint32_t> listEntry(Panel& panel, const QObject* button, size_t size,
                                  const QString& missing) {
    const std::optional<uint32_t> i = rowIndex(button);
    if (!button || !i)
        return std::nullopt;
    if (*i >= size) {
        panel.reportProblem(missing.arg(*i));
        return std::nullopt;
    }
    return i;
}

// Returns true when the result is an error, so a caller can leave at once; 0 means success and
// reports nothing.
bool reportRefused(Panel& panel, int32_t result, const QString& what) {
    if (result == 0)
        return false;
    panel.reportProblem(
        QObject::tr("%1 was refused (error %2); nothing was written.").arg(what).arg(result));
    return true;
}

} // namespace KvLmUIListDialogs

// Returns a finished dialog that the caller takes over, or null when the count is too large, the
// user declines or the build is cancelled. The tree argument is set only on success.
QDialog* KvLmUIOrreryObjectProperties::buildListDialog(
    const QString& title, size_t count, int minWidth, QTreeWidget*& tree,
    const std::function<void(QTreeWidget*, uint32_t)>& row, bool ask) {
    tree = nullptr;
    // Rows are addressed by 32-bit indices, so a larger count is turned down before the question
    // is asked.
    if (count > 0xFFFFFFFFull || (ask && !confirmObjectCount(unsigned(count))))
        return nullptr;
    QTreeWidget* t = nullptr;
    std::unique_ptr<QDialog> dialog(
        KvLmUIPropertyFactory::createTreeDialog(this, title, minWidth, 260, t));
    // The progress bar counts in int; a longer list is capped here and cancelledAfter caps its
    // values to match.
    const int range = int(std::min<size_t>(count, size_t(INT32_MAX)));
    QProgressDialog progress(QStringLiteral("Loading..."), QStringLiteral("Cancel"), 0, range,
                             this);
    progress.setWindowModality(Qt::WindowModal);
    {
        // The inner block ends the build, and with it restores the tree's updates and column
        // sizing, before the dialog is handed out.
        KvLmUIListDialogs::RowBuild build(t, progress, count);
        for (size_t i = 0; i < count; ++i) {
            row(t, uint32_t(i));
            if (build.cancelledAfter(i))
                return nullptr; // the dialog and its rows go; nothing was written
        }
    }
    tree = t;
    return dialog.release();
}
