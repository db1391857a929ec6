// KvqBranchTree: the revisions tree, with a slice of the revision graph beside each row.
#pragma once

#include <ViewerRevisions/ViewerRevisionsExport.h>

#include <ViewerRevisions/RevisionRecord.h>

#include <BK_Root/KvArray.h>

#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QTreeWidget>

#include <memory>

class QGraphicsScene;

class VIEWERREVISIONS_EXPORT KvqBranchTree : public QTreeWidget {
public:
    explicit KvqBranchTree(QWidget* parent = nullptr);
    ~KvqBranchTree() override;

    QPoint pressedPoint() const { return m_pressedPoint; }
    /// Lays out and paints the graph of the rows shown (each row's record is the one at the
    /// position stored under Qt::UserRole in column 0); every row then has its slice of it.
    /// A row's slice is painted straight from the graph's items each time the row is drawn,
    /// each edge cut to the slice first, so no image of the graph is kept. When the grab folder
    /// (home + "/Kestrel/grab") exists, the whole graph and each slice are written there as PNG
    /// files; the folder is never created.
    void updateGraph(const KvArray<RevisionRecord>* revisions);

    /// The number of rows the last graph covers (one slice each).
    int sliceCount() const { return m_sliceCount; }
    /// Row i's slice as an image (its white background transparent), made now; null for a row
    /// the last graph does not cover.
    QPixmap rowPixmap(int row) const;
    /// The size of row i's slice (without making it).
    QSize sliceSize(int row) const;
    /// The slice of row i of an image `height` pixels tall cut into `rows` rows: top and
    /// bottom pixel rows, both included.
    static QPair<int, int> sliceRows(int i, int rows, int height);
    /// The grab folder, with native separators.
    static QString grabFolder();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    /// Paints row i's slice into the target rectangle (scaled to it).
    void paintSlice(QPainter& painter, int row, const QRectF& target) const;

private:
    QPoint m_pressedPoint;
    const KvArray<RevisionRecord>* m_revisions = nullptr;
    // The painted graph of the last update, its extent and the rows it covers.
    std::unique_ptr<QGraphicsScene> m_scene;
    QRectF m_sceneRect;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_sliceCount = 0;
};
