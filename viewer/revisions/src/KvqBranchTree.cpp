/*
 * Shows revisions as tree rows and paints beside each row its own horizontal slice of one revision
 * graph. updateGraph lays the tree's current rows out into a private scene and stores the scene's
 * size and the row count; drawRow, paintSlice and rowPixmap later cut that scene by row number.
 * The rows must therefore be in the tree before updateGraph runs, and it has to run again whenever
 * they change. The revision array is held by pointer and has to outlive its use here.
 */
#include <ViewerRevisions/KvqBranchTree.h>

#include <ViewerRevisions/KvqRevisionPainter.h>

#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

KvqBranchTree::KvqBranchTree(QWidget* parent)
    : QTreeWidget(parent) {
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAutoScroll(false);
}

KvqBranchTree::~KvqBranchTree() = default;

void KvqBranchTree::mousePressEvent(QMouseEvent* event) {
    // Stored before the base class handles the event, because the base emits itemPressed from
    // inside its handler and a slot may already ask for the point. It is in viewport coordinates.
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
    const QSize slice = sliceSize(row);
    // A row the last updateGraph didn't count has no slice and keeps just its text.
    if (slice.isEmpty())
        return;
    // The slice is painted straight from the graph's items: no image of it is kept.
    QRect target = option.rect;
    // Starting at the first section's viewport position makes the slice move with horizontal
    // scrolling.
    target.setLeft(header()->sectionViewportPosition(0));
    const int h = rowHeight(index);
    target.setHeight(h);
    // Keeps the slice's proportions at the row's real height, multiplying before the integer
    // division: a 60 x 30 slice in a row 36 high becomes 36 * 60 / 30 = 72 wide. The height is at
    // least 1 here, see sliceSize.
    target.setWidth(h * slice.width() / slice.height());
    paintSlice(*painter, row, QRectF(target.normalized()));
}

// Gives the first and last pixel line of slice i, both inclusive. The step stays fractional so
// rounding doesn't add up down the list. A height of 90 with 3 rows gives 0-30, 30-60 and 60-89:
// neighbours may share a line but leave no gap, and the last slice is held inside the image.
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

namespace {
// The line's part inside the rectangle (Liang-Barsky); false when none is.
bool clipLine(QLineF& line, const QRectF& r) {
    const double dx = line.dx(), dy = line.dy();
    double t0 = 0, t1 = 1;
    // Each index is one side of the rectangle, in the order left, right, top, bottom; the point at
    // parameter t is inside that side while p * t <= q. For a line from (0, 0) to (0, 1000) and a
    // rectangle from y 300 to 330, the top gives t0 = 0.3 and the bottom t1 = 0.33, which leaves y
    // 300 to 330.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1() - r.left(), r.right() - line.x1(), line.y1() - r.top(),
                         r.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        // The line runs parallel to this side, so it is wholly inside or outside of it, and the
        // division below must be skipped.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the line enters through this side, a positive one that it leaves.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF a = line.p1();
    line = QLineF(a + QPointF(dx, dy) * t0, a + QPointF(dx, dy) * t1);
    return true;
}

// Paints the part `source` of the scene at the painter's origin, as rendering the scene's part
// would, but with each straight edge cut to the part first: an edge that runs down thousands
// of rows costs no more than its piece in view.
void paintPart(QPainter& p, const QGraphicsScene& scene, const QRectF& source) {
    p.translate(-source.topLeft());
    // Ascending order paints the lowest items first, so nodes and edges overlap as they do in the
    // scene.
    const QList<QGraphicsItem*> items =
        scene.items(source, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder);
    QStyleOptionGraphicsItem option;
    for (QGraphicsItem* item : items) {
        if (auto* lineItem = qgraphicsitem_cast<QGraphicsLineItem*>(item)) {
            // The cut is made this far outside the part, so a line whose pen merely reaches in is
            // kept and the cut ends stay out of sight. With a pen 3 wide the margin is 4, while a
            // cap extends 1.5.
            const double margin = lineItem->pen().widthF() + 1;
            // Only the item's position is applied, so line items must have no rotation or scale of
            // their own.
            QLineF line = lineItem->line().translated(lineItem->scenePos());
            if (!clipLine(line, source.adjusted(-margin, -margin, margin, margin)))
                continue;
            p.setPen(lineItem->pen());
            p.drawLine(line);
            continue;
        }
        p.save();
        // Combining keeps the caller's offset and scale; replacing the transform would lose both.
        p.setTransform(item->sceneTransform(), true);
        option.exposedRect = item->boundingRect();
        item->paint(&p, &option, nullptr);
        p.restore();
    }
}
} // namespace

QSize KvqBranchTree::sliceSize(int row) const {
    if (row < 0 || row >= m_sliceCount || !m_scene)
        return QSize();
    const auto [top, bottom] = sliceRows(row, m_sliceCount, m_imageHeight);
    return QSize(std::max(m_imageWidth, 1), std::max(bottom - top + 1, 1));
}

void KvqBranchTree::paintSlice(QPainter& painter, int row, const QRectF& target) const {
    const QSize size = sliceSize(row);
    if (size.isEmpty())
        return;
    const int top = sliceRows(row, m_sliceCount, m_imageHeight).first;
    painter.save();
    // Items that only touch the slice are painted whole, so the clip keeps them out of
    // neighbouring rows. It is set before the transform because the target is in the caller's
    // coordinates.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    painter.scale(target.width() / size.width(), target.height() / size.height());
    paintPart(painter, *m_scene,
              QRectF(m_sceneRect.left(), m_sceneRect.top() + top, m_imageWidth, size.height()));
    painter.restore();
}

QPixmap KvqBranchTree::rowPixmap(int row) const {
    const QSize size = sliceSize(row);
    if (size.isEmpty())
        return QPixmap();
    // On a transparent image: what the white background's heuristic mask would leave.
    QImage slice(size, QImage::Format_ARGB32_Premultiplied);
    slice.fill(Qt::transparent);
    {
        // The painter must end with this block, before the image is moved into the pixmap.
        QPainter p(&slice);
        paintSlice(p, row, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return QPixmap::fromImage(std::move(slice));
}

// A null argument rebuilds the graph from the array given last.
void KvqBranchTree::updateGraph(const KvArray<RevisionRecord>* revisions) {
    if (revisions)
        m_revisions = revisions;
    if (!m_revisions)
        return;
    auto scene = std::make_unique<QGraphicsScene>();
    KvqRevisionPainter painter(scene.get());
    KvArray<RevisionRecord> shown;
    const int rows = topLevelItemCount();
    shown.reserve(rows);
    // Column 0 carries each row's index in the revision array. A bad index still gets an empty
    // record, so graph row i stays beside tree row i.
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
    // The painter's nodes point into these records, so the array has to stay untouched until paint
    // is done.
    painter.setData(shown, 1);
    painter.paint();

    m_sceneRect = scene->sceneRect();
    m_imageWidth = int(m_sceneRect.width());
    m_imageHeight = int(m_sceneRect.height());
    m_scene = std::move(scene);
    m_sliceCount = rows;

    const QString folder = grabFolder();
    auto grabExists = [&] { return QFileInfo(folder).isDir(); };
    // Nothing is written unless the folder already exists. The loop asks again for each slice, so
    // removing the folder stops it.
    if (grabExists() && m_imageWidth > 0 && m_imageHeight > 0) {
        // The whole graph on white, and every slice of it, for inspection.
        QImage image(m_imageWidth, m_imageHeight, QImage::Format_RGB888);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            m_scene->render(&p, QRectF(0, 0, m_imageWidth, m_imageHeight), m_sceneRect,
                            Qt::KeepAspectRatio);
        }
        image.save(QDir::toNativeSeparators(folder + QStringLiteral("/graph_tig.png")));
        for (int i = 0; i < rows && grabExists(); ++i) {
            QImage slice(sliceSize(i), QImage::Format_RGB888);
            slice.fill(Qt::white);
            {
                QPainter p(&slice);
                paintSlice(p, i, QRectF(QPointF(0, 0), QSizeF(slice.size())));
            }
            slice.save(
                QDir::toNativeSeparators(folder + QStringLiteral("/graph_tig_%1.png").arg(i)));
        }
    }
    // Each row is as tall as its slice (the tree's rows are uniform: the first one counts);
    // drawRow paints the slice itself.
    for (int i = 0; i < rows; ++i)
        topLevelItem(i)->setSizeHint(0, sliceSize(i));
}
