// Helpers the per-item list dialogs share: the row index a sender carries, pending pairs, the
// clean-up when a dialog ends, and the write of pending pairs bounded by the items there are.
#pragma once

#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <QBrush>
#include <QObject>
#include <QString>
#include <QTreeWidgetItem>
#include <QVariant>

class QEvent;
class QProgressDialog;
class QTreeWidget;

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace KvLmUIListDialogs {
using Panel = KvLmUIOrreryObjectProperties;

/// The "index" a row editor carries; none when it carries none (or one that does not convert to
/// an unsigned number).
std::optional<uint32_t> rowIndex(const QObject* sender);
/// The index a list dialog row's button carries when it names one of `size` entries; none for no
/// button, a row without an index or an index past the list (reported as `missing`, %1 the
/// index).
std::optional<uint32_t> listEntry(Panel& panel, const QObject* button, size_t size,
                                  const QString& missing);
/// The "index" property value of a row.
inline QVariant indexValue(uint32_t index) {
    return QVariant::fromValue<ulong>(ulong(index));
}
/// The "name" a button carries.
QString senderName(const QObject* sender);

/// Records the pending pair (index, value): the value of an index recorded before is replaced,
/// another index is appended with its value.
template <class T>
void recordPending(std::vector<uint32_t>& indices, std::vector<T>& values, uint32_t index,
                   const T& value) {
    const auto at = std::find(indices.begin(), indices.end(), index);
    if (at != indices.end()) {
        const size_t j = size_t(at - indices.begin());
        if (j < values.size())
            values[j] = value;
        return;
    }
    indices.push_back(index);
    values.push_back(value);
}

/// A pending-list row's apply: the value `parse(button)` reads from a changed row (none: nothing)
/// is recorded at the row's index, the row's texts then shown.
template <class T, class Parse>
void recordApplied(QObject* sender, std::vector<uint32_t>& indices, std::vector<T>& values,
                   Parse parse) {
    const KvLmQPushButton* b = KvLmUIPageEdits::applyButton(sender);
    const std::optional<uint32_t> i = rowIndex(b);
    if (!b || !i)
        return;
    const auto v = parse(b);
    if (!v)
        return;
    KvLmUIPageEdits::markShown(b);
    recordPending(indices, values, *i, T(*v));
}

/// The pending pairs whose index names one of `count` items, as the toolkit takes them; the
/// number of pairs left out in `dropped`.
template <class T>
std::pair<std::vector<int32_t>, std::vector<T>> pendingWithin(const std::vector<uint32_t>& indices,
                                                              const std::vector<T>& values,
                                                              int64_t count, size_t& dropped) {
    std::pair<std::vector<int32_t>, std::vector<T>> out;
    dropped = 0;
    for (size_t k = 0; k < indices.size() && k < values.size(); ++k) {
        if (int64_t(indices[k]) >= count) {
            ++dropped;
            continue;
        }
        out.first.push_back(int32_t(indices[k]));
        out.second.push_back(values[k]);
    }
    return out;
}

/// Runs `done` when it goes (the lists a dialog empties however it ends).
class AtExit {
public:
    explicit AtExit(std::function<void()> done)
        : m_done(std::move(done)) {}
    ~AtExit() {
        if (m_done)
            m_done();
    }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    std::function<void()> m_done;
};

/// The rows of a list dialog while they are built: the tree's first column is not sized to its
/// contents and the tree not updated until the build ends (each would lay out every row again),
/// and the progress moves about a hundred times over the count (each move runs the event loop);
/// the cancel is asked at every row.
class RowBuild {
public:
    RowBuild(QTreeWidget* tree, QProgressDialog& progress, size_t count);
    ~RowBuild();
    RowBuild(const RowBuild&) = delete;
    RowBuild& operator=(const RowBuild&) = delete;
    /// After row i: true when the user cancelled.
    bool cancelledAfter(size_t i);

private:
    QTreeWidget* m_tree;
    QProgressDialog& m_progress;
    size_t m_step;
    int m_range;
};

/// The editors of a list dialog's top-level rows: a list of up to `kEagerRows` rows gets every
/// editor at once; a longer one gets a row's editors when the row (or one of its children) is
/// first shown in the tree (opened, scrolled to, resized into view) or made current, since an
/// editor costs far more than its row.
class LateEditors : public QObject {
public:
    static constexpr size_t kEagerRows = 1000;
    /// Builds the editors of item i on its row `item`; run once per row.
    using Make = std::function<void(QTreeWidget*, QTreeWidgetItem*, uint32_t)>;
    /// A late build runs through `panel`'s guard (an error is shown, the dialog goes on).
    LateEditors(QTreeWidget* tree, size_t count, Make make, Panel* panel = nullptr);
    /// After the row of item i is added as the last top-level row: builds its editors now in a
    /// short list.
    void rowAdded(uint32_t i);
    /// Builds the editors of the row of `item` (a top-level row or one of its children) unless
    /// they were built.
    void ensure(QTreeWidgetItem* item);
    /// Builds the editors of the rows the viewport shows.
    void ensureShown();
    /// Runs `ensureShown` from the event loop, once however often asked before it runs.
    void scheduleShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_tree;
    QObject* m_viewport = nullptr;
    bool m_late;
    bool m_scheduled = false;
    Make m_make;
    Panel* m_panel;
    /// In a long list: the item of each row, and whether its editors were built.
    std::vector<uint32_t> m_items;
    std::vector<bool> m_built;
};

/// How row i of a list dialog is captioned: no row, a plain caption, a muted one (the item's
/// value is the default).
enum class Caption { None, Plain, Muted };

/// A top-level row of a long list dialog: its caption (prefix, index, suffix) and muted colour
/// are made when asked for and not stored, since such a list has hundreds of thousands of rows.
class CaptionRow : public QTreeWidgetItem {
public:
    CaptionRow(QTreeWidget* tree, const QString& prefix, const QString& suffix, uint32_t index,
               const QBrush& muted);
    QVariant data(int column, int role) const override;

private:
    QString m_prefix, m_suffix; // shared by the rows
    QBrush m_muted;             // shared; none for a plain caption
    uint32_t m_index;
};

/// The caption row `prefix` i `suffix` of a list dialog of `count` rows, muted or not, expanded
/// as asked: the panel's tree item in a short list, a `CaptionRow` in a long one.
QTreeWidgetItem* captionRow(Panel& panel, QTreeWidget* tree, size_t count, const QString& prefix,
                            const QString& suffix, uint32_t i, bool muted, bool expanded);

/// A row builder for `buildListDialog` whose editors come through `LateEditors`. Row i gets the
/// caption `prefix` i `suffix` as `caption(i)` tells; in a short list it is the panel's tree
/// item, expanded; in a long one a `CaptionRow`, expanded only when `expanded` says so (its
/// editors have children to show: an expanded row costs the tree a persistent index). `make`
/// builds the item's editors on it, at once in a short list and later in a long one (so it holds
/// what it reads by value or reads the panel).
std::function<void(QTreeWidget*, uint32_t)> lateRows(Panel& panel, size_t count,
                                                     const QString& prefix, const QString& suffix,
                                                     std::function<Caption(uint32_t)> caption,
                                                     LateEditors::Make make, bool expanded = false);

/// Tells the user how many edits named items the geometry no longer has (nothing for none).
void reportDropped(Panel& panel, size_t dropped);
/// Tells the user the toolkit refused a write (nothing for result 0).
bool reportRefused(Panel& panel, int32_t result, const QString& what);

/// Writes the pending pairs through `set` (index list, value list), bounded by the `count` items
/// there are: pairs past them are dropped with a message, a refusal is reported. True when
/// something was written.
template <class T, class Set>
bool writePending(Panel& panel, const std::vector<uint32_t>& indices, const std::vector<T>& values,
                  int64_t count, Set set, const QString& what) {
    size_t dropped = 0;
    const auto [idx, vals] = pendingWithin(indices, values, count, dropped);
    reportDropped(panel, dropped);
    return !idx.empty() && !reportRefused(panel, set(idx, vals), what);
}
/// The same, written through the object's per-item setter `set`.
template <class T, class Object, class Owner>
bool writePending(Panel& panel, const std::vector<uint32_t>& indices, const std::vector<T>& values,
                  int64_t count, Object& object,
                  int32_t (Owner::*set)(const std::vector<int32_t>&, const std::vector<T>&),
                  const QString& what) {
    return writePending(
        panel, indices, values, count,
        [&](const std::vector<int32_t>& idx, const std::vector<T>& v) {
            return (object.*set)(idx, v);
        },
        what);
}
} // namespace KvLmUIListDialogs
