// KvqBranchTree: the revisions tree, with a slice of the revision graph beside each row.
#pragma once

#include <ViewerRevisions/ViewerRevisionsExport.h>

#include <ViewerRevisions/RevisionRecord.h>

#include <BK_Root/KvArray.h>

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QTreeWidget>

class VIEWERREVISIONS_EXPORT KvqBranchTree : public QTreeWidget {
public:
    explicit KvqBranchTree(QWidget* parent = nullptr);
    ~KvqBranchTree() override;

    QPoint pressedPoint() const { return m_pressedPoint; }
    /// Lays out and paints the graph of the rows shown (each row's record is the one at the
    /// position stored under Qt::UserRole in column 0) and gives every row its slice. The
    /// slices are rendered one by one, so memory follows the rows, not one image of the whole
    /// history. When the grab folder (home + "/Kestrel/grab") exists, the whole graph and each
    /// slice are written there as PNG files; the folder is never created.
    void updateGraph(const KvArray<RevisionRecord>* revisions);

    const QList<QPixmap>& rowPixmaps() const { return m_rowPixmaps; }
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

private:
    QPoint m_pressedPoint;
    const KvArray<RevisionRecord>* m_revisions = nullptr;
    QList<QPixmap> m_rowPixmaps;
};
