// Row helpers of the property trees.
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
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
    edit->setStyleSheet(QStringLiteral("background-color: white;"));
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

QString numberText(double value) {
    if (std::fabs(value) <= 1e-16)
        value = 0.0;
    return QStringLiteral("%1").arg(value, 0, 'g');
}

} // namespace KvLmUIPropertyRows
