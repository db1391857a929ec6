// KvqRevisionPainter: paints the laid-out revision graph into a QGraphicsScene.
#pragma once

#include <ViewerRevisions/ViewerRevisionsExport.h>

#include <ViewerRevisions/RevisionPainter.h>

#include <QColor>
#include <QList>

class QGraphicsScene;

class VIEWERREVISIONS_EXPORT KvqRevisionPainter : public RevisionPainter {
public:
    explicit KvqRevisionPainter(QGraphicsScene* scene);

    /// The extent line (white, from (laneWidth, 0) down to the last row), then the graph.
    void paint() override;
    void drawNode(const RevisionNode& node) override;
    void drawEdge(const RevisionNode& child, const RevisionNode& parent) override;

    QColor laneColor(int lane) const;
    const QList<QColor>& palette() const { return m_palette; }

private:
    QList<QColor> m_palette;
    QGraphicsScene* m_scene;
};
