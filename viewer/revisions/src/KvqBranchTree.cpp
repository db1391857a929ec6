#include <ViewerRevisions/KvqBranchTree.h>

#include <ViewerRevisions/KvqRevisionPainter.h>

#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

KvqBranchTree::KvqBranchTree(QWidget* parent)
    : QTreeWidget(parent) {
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAutoScroll(false);
}

KvqBranchTree::~KvqBranchTree() = default;

void KvqBranchTree::mousePressEvent(QMouseEvent* event) {
    m_pressedPoint = event->pos();
    QTreeWidget::mousePressEvent(event);
}

void KvqBranchTree::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
}

void KvqBranchTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem copy = option;
    copy.decorationAlignment = Qt::AlignLeft;
    copy.decorationPosition = QStyleOptionViewItem::Right;
    QTreeWidget::drawRow(painter, copy, index);
    const int row = index.row();
    if (row < 0 || row >= m_rowPixmaps.size())
        return;
    const QPixmap& pixmap = m_rowPixmaps[row];
    if (pixmap.height() == 0)
        return;
    QRect target = option.rect;
    target.setLeft(header()->sectionViewportPosition(0));
    const int h = rowHeight(index);
    target.setHeight(h);
    target.setWidth(h * pixmap.width() / pixmap.height());
    painter->drawPixmap(target.normalized(), pixmap);
}

QPair<int, int> KvqBranchTree::sliceRows(int i, int rows, int height) {
    const double step = rows > 0 ? double(height) / rows : 0.0;
    const int top = int(i * step);
    int bottom = top + int(step);
    if (bottom >= height)
        bottom = height - 1;
    return {top, bottom};
}

QString KvqBranchTree::grabFolder() {
    return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Kestrel/grab"));
}

void KvqBranchTree::updateGraph(const KvArray<RevisionRecord>* revisions) {
    if (revisions)
        m_revisions = revisions;
    if (!m_revisions)
        return;
    QGraphicsScene scene;
    KvqRevisionPainter painter(&scene);
    KvArray<RevisionRecord> shown;
    const int rows = topLevelItemCount();
    shown.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const int at = topLevelItem(i)->data(0, Qt::UserRole).toInt();
        if (at >= 0 && at < m_revisions->size())
            shown.append((*m_revisions)[at]);
        else
            shown.append(RevisionRecord());
    }
    painter.setPenWidth(3);
    painter.setSpacing(15, 30);
    painter.setNodeSize(10, 15);
    painter.setData(shown, 1);
    painter.paint();

    const QRectF sceneRect = scene.sceneRect();
    const int width = int(sceneRect.width());
    const int height = int(sceneRect.height());
    const QString folder = grabFolder();
    auto grabExists = [&] { return QFileInfo(folder).isDir(); };
    auto render = [&](const QRectF& source, int w, int h) {
        QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB888);
        image.fill(Qt::white);
        QPainter p(&image);
        scene.render(&p, QRectF(0, 0, w, h), source, Qt::KeepAspectRatio);
        return image;
    };
    if (grabExists() && width > 0 && height > 0)
        render(sceneRect, width, height)
            .save(QDir::toNativeSeparators(folder + QStringLiteral("/graph_tig.png")));

    m_rowPixmaps.clear();
    for (int i = 0; i < rows; ++i) {
        // Each slice is rendered on its own from the scene's rows it covers, so no image of
        // the whole history's height is ever made.
        const auto [top, bottom] = sliceRows(i, rows, height);
        const int sliceHeight = bottom - top + 1;
        const QRectF source(sceneRect.left(), sceneRect.top() + top, width, sliceHeight);
        QImage slice = render(source, width, sliceHeight);
        if (grabExists())
            slice.save(
                QDir::toNativeSeparators(folder + QStringLiteral("/graph_tig_%1.png").arg(i)));
        QPixmap pixmap = QPixmap::fromImage(slice);
        pixmap.setMask(pixmap.createHeuristicMask(true));
        m_rowPixmaps.append(pixmap);
        QImage white(slice.size(), QImage::Format_RGB888);
        white.fill(Qt::white);
        QPixmap placeholder = QPixmap::fromImage(white);
        placeholder.setMask(placeholder.createHeuristicMask(true));
        QTreeWidgetItem* item = topLevelItem(i);
        auto* label = qobject_cast<QLabel*>(itemWidget(item, 0));
        if (!label) {
            label = new QLabel();
            setItemWidget(item, 0, label);
        }
        // The dock panel's style sheet would paint the label over the slice.
        label->setStyleSheet(QStringLiteral("background: transparent;"));
        label->setAlignment(Qt::AlignLeft);
        label->setIndent(0);
        label->setMargin(0);
        label->setPixmap(placeholder);
    }
}
