/*
 * Turns laid-out revisions into Qt scene items: a filled circle for a revision, and a line, curve
 * or rounded elbow for a parent link. paint() hands control to RevisionPainter's paintGraph(),
 * which comes back through drawEdge and drawNode. Both put a revision's centre at x = lane width *
 * lane and y = (row + 0.5) * row height, so a change to one formula must be made in the other.
 */
#include <ViewerRevisions/KvqRevisionPainter.h>

#include <QGraphicsScene>
#include <QPainterPath>
#include <QPen>

KvqRevisionPainter::KvqRevisionPainter(QGraphicsScene* scene)
    : m_palette{QColor(44, 62, 80),   QColor(39, 174, 96),   QColor(230, 126, 34),
                QColor(41, 128, 185), QColor(231, 76, 60),   QColor(142, 68, 173),
                QColor(255, 140, 0),  QColor(149, 165, 166), QColor(192, 57, 43),
                QColor(127, 140, 141)}
    , m_scene(scene) {}

QColor KvqRevisionPainter::laneColor(int lane) const {
    return m_palette[kvRevisionLaneColorIndex(lane)];
}

void KvqRevisionPainter::paint() {
    // Invisible on the white image; it makes the scene cover every row from y = 0.
    m_scene->addLine(m_laneWidth, 0, m_laneWidth + m_nodeSize / 2, m_rowHeight * m_nodes.size(),
                     QPen(Qt::white, 1));
    paintGraph();
}

void KvqRevisionPainter::drawNode(const RevisionNode& node) {
    const QColor c = laneColor(node.lane);
    // addEllipse takes the top left corner of the bounding box, so half the node size comes off
    // the centre.
    const double x = double(m_laneWidth * node.lane) - m_nodeSize / 2;
    const double y = (node.row + 0.5) * m_rowHeight - m_nodeSize / 2;
    m_scene->addEllipse(x, y, m_nodeSize, m_nodeSize, QPen(c, 1), QBrush(c));
}

void KvqRevisionPainter::drawEdge(const RevisionNode& child, const RevisionNode& parent) {
    // The higher lane gives the colour, so a side lane keeps its colour both where it forks and
    // where it merges.
    const QColor c = laneColor(std::max(child.lane, parent.lane));
    const QPen pen(c, m_penWidth, Qt::SolidLine);
    const double cx = double(m_laneWidth * child.lane);
    const double cy = (child.row + 0.5) * m_rowHeight;
    const double px = double(m_laneWidth * parent.lane);
    const double py = (parent.row + 0.5) * m_rowHeight;
    const double w = m_laneWidth, h = m_rowHeight, r = m_cornerRadius;
    if (child.lane == parent.lane) {
        m_scene->addLine(cx, cy, px, py, pen);
        return;
    }
    if (child.lane < parent.lane) {
        if (r <= 0.0000001) {
            QPainterPath path(QPointF(cx, cy));
            path.cubicTo(QPointF(cx - 10, cy + 15),
                         QPointF(w * (child.lane + 1) + 5, (child.row + 1) * h), QPointF(px, py));
            m_scene->addPath(path, pen);
            return;
        }
        // With lane width 20, row height 24 and r 6, child lane 0 row 0 and parent lane 1 row 1:
        // up x = 20 from y 36 to 18, an arc to (14, 12), then left to x 0.
        m_scene->addLine(px, py, px, cy + r, pen);
        QPainterPath arc(QPointF(px, cy + r));
        arc.arcTo(QRectF(px - 2 * r, cy, 2 * r, 2 * r), 0, 90);
        m_scene->addPath(arc, pen);
        if (cx < px - r)
            m_scene->addLine(px - r, cy, cx, cy, pen);
        return;
    }
    if (r <= 0.0000001) {
        QPainterPath path(QPointF(cx, cy));
        path.cubicTo(QPointF(cx + 10, cy + 12),
                     QPointF(w * (child.lane - 1) - 5, (child.row + 1) * h), QPointF(px, py));
        m_scene->addPath(path, pen);
        return;
    }
    // The mirror case turns at the parent's height instead: the vertical stays in the child's lane
    // and ends r above the parent.
    m_scene->addLine(cx, cy, cx, py - r, pen);
    QPainterPath arc(QPointF(cx, py - r));
    arc.arcTo(QRectF(cx - 2 * r, py - 2 * r, 2 * r, 2 * r), 0, -90);
    m_scene->addPath(arc, pen);
    if (px < cx - r)
        m_scene->addLine(cx - r, py, px, py, pen);
}
