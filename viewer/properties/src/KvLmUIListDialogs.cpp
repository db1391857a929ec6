// The frame of the per-item list dialogs and the helpers they share.
#include "KvLmUIListDialogs.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <QDialog>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace KvLmUIListDialogs {

std::optional<uint32_t> rowIndex(const QObject* sender) {
    if (!sender)
        return std::nullopt;
    bool ok = false;
    const qulonglong v = sender->property("index").toULongLong(&ok);
    if (!ok || v > 0xFFFFFFFFull)
        return std::nullopt;
    return uint32_t(v);
}

QString senderName(const QObject* sender) {
    return sender ? sender->property("name").toString() : QString();
}

void reportDropped(Panel& panel, size_t dropped) {
    if (dropped == 0)
        return;
    panel.reportProblem(
        QObject::tr("%1 edits named items the geometry no longer has; they were not written.")
            .arg(qulonglong(dropped)));
}

RowBuild::RowBuild(QTreeWidget* tree, QProgressDialog& progress, size_t count)
    : m_tree(tree)
    , m_progress(progress)
    , m_step(std::max<size_t>(1, count / 100))
    , m_range(progress.maximum()) {
    m_tree->setUpdatesEnabled(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
}

RowBuild::~RowBuild() {
    m_progress.setValue(m_range);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->setUpdatesEnabled(true);
}

bool RowBuild::cancelledAfter(size_t i) {
    if (i % m_step == 0)
        m_progress.setValue(int(std::min<size_t>(i, size_t(m_range))));
    return KvLmUIPrompts::current().progressCancelled(m_progress);
}

bool reportRefused(Panel& panel, int32_t result, const QString& what) {
    if (result == 0)
        return false;
    panel.reportProblem(
        QObject::tr("%1 was refused (error %2); nothing was written.").arg(what).arg(result));
    return true;
}

} // namespace KvLmUIListDialogs

QDialog* KvLmUIOrreryObjectProperties::buildListDialog(
    const QString& title, size_t count, int minWidth, QTreeWidget*& tree,
    const std::function<void(QTreeWidget*, uint32_t)>& row, bool ask) {
    tree = nullptr;
    if (count > 0xFFFFFFFFull || (ask && !confirmObjectCount(unsigned(count))))
        return nullptr;
    auto* layout = new QVBoxLayout();
    auto* t = new QTreeWidget();
    initTreeWidget(t);
    layout->addWidget(t);
    std::unique_ptr<QDialog> dialog(
        KvLmUIPropertyFactory::createScrollDialog(this, title, minWidth, 260, layout));
    const int range = int(std::min<size_t>(count, size_t(INT32_MAX)));
    QProgressDialog progress(QStringLiteral("Loading..."), QStringLiteral("Cancel"), 0, range,
                             this);
    progress.setWindowModality(Qt::WindowModal);
    {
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
