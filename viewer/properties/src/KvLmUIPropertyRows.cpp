// Row helpers of the property trees.
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cmath>

namespace KvLmUIPropertyRows {

void setItemBold(QTreeWidgetItem* item, int column) {
    if (!item)
        return;
    QFont f = item->font(column);
    f.setWeight(QFont::Bold);
    item->setFont(column, f);
}

QLineEdit* createLineEdit(const QString& text, bool readOnly, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QStringLiteral("TreeQLineEdit"));
    KvLmUITextRows::setStyleSheet(edit, QStringLiteral("background-color: white;"));
    edit->setReadOnly(readOnly);
    edit->setCursorPosition(0);
    // The text shown, so an apply that nobody typed into writes nothing.
    edit->setProperty("shownText", text);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    if (ratio > 1.0) {
        QFont f = edit->font();
        const int p = f.pointSize();
        if (p > 0) {
            f.setPointSize(p + int(p / ratio));
            edit->setFont(f);
        }
    }
    return edit;
}

namespace {
// The item data role under which a tree keeps the widget of a row read as text.
constexpr int kKeptWidgetRole = Qt::UserRole + 0x4B76;
// The roles under which it keeps the text and the read-only state of a line edit it stands for.
constexpr int kKeptTextRole = kKeptWidgetRole + 1;
constexpr int kKeptReadOnlyRole = kKeptWidgetRole + 2;
} // namespace

void setRowWidget(QTreeWidget* tree, QTreeWidgetItem* item, int column, QWidget* widget) {
    if (!tree || !item)
        return;
    if (!KvLmUITextRows::active()) {
        tree->setItemWidget(item, column, widget);
        return;
    }
    // Placing shows and styles the widget: kept hidden under the tree, it goes with it.
    if (QWidget* old = rowWidget(tree, item, column); old && old != widget)
        old->deleteLater();
    if (widget) {
        widget->hide();
        widget->setParent(tree);
    }
    item->setData(column, kKeptWidgetRole, QVariant::fromValue(QPointer<QWidget>(widget)));
}

QWidget* rowWidget(const QTreeWidget* tree, QTreeWidgetItem* item, int column) {
    if (!tree || !item)
        return nullptr;
    if (QWidget* placed = tree->itemWidget(item, column))
        return placed;
    return item->data(column, kKeptWidgetRole).value<QPointer<QWidget>>().data();
}

void setRowLineEdit(QTreeWidget* tree, QTreeWidgetItem* item, const QString& text, bool readOnly) {
    if (!tree || !item)
        return;
    if (!KvLmUITextRows::active()) {
        tree->setItemWidget(item, 1, createLineEdit(text, readOnly, nullptr));
        return;
    }
    // A line edit lays its text out when it is made, shown or not: the text alone is kept.
    item->setData(1, kKeptTextRole, text);
    item->setData(1, kKeptReadOnlyRole, readOnly);
}

std::optional<KeptLineEdit> keptLineEdit(const QTreeWidgetItem* item) {
    if (!item)
        return std::nullopt;
    const QVariant text = item->data(1, kKeptTextRole);
    if (!text.isValid())
        return std::nullopt;
    return KeptLineEdit{text.toString(), item->data(1, kKeptReadOnlyRole).toBool()};
}

QString numberText(double value) {
    if (std::fabs(value) <= 1e-16)
        value = 0.0;
    return QStringLiteral("%1").arg(value, 0, 'g');
}

} // namespace KvLmUIPropertyRows
