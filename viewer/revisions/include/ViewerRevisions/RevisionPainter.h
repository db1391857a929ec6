// RevisionPainter: lays a revision list (newest first) out in lanes and paints it as a graph.
#pragma once

#include <ViewerRevisions/ViewerRevisionsExport.h>

#include <ViewerRevisions/RevisionRecord.h>

#include <BK_Root/KvArray.h>
#include <BK_Root/KvString.h>

#include <map>

/// One laid-out revision.
struct VIEWERREVISIONS_EXPORT RevisionNode {
    const RevisionRecord* revision = nullptr;
    int lane = -1;
    int row = 0;
    /// Node indices of parents and children (the branch-set layout fills them).
    KvArray<int> parents;
    KvArray<int> children;
};

class VIEWERREVISIONS_EXPORT RevisionPainter {
public:
    RevisionPainter();
    virtual ~RevisionPainter();

    /// Lane width and row height; the corner radius is kept at most half the row height.
    void setSpacing(int laneWidth, int rowHeight);
    /// Node size; the corner radius becomes the smaller of half the row height and `radius`.
    void setNodeSize(int nodeSize, int radius);
    void setPenWidth(int width);
    /// Lays the records out: mode 0 or 1 by first parents, any other by branch sets. The
    /// records must outlive the painter's use of them.
    void setData(const KvArray<RevisionRecord>& revisions, int mode);

    virtual void paint() = 0;
    virtual void drawNode(const RevisionNode& node) = 0;
    virtual void drawEdge(const RevisionNode& child, const RevisionNode& parent) = 0;
    /// Edges of each node to its parents in the graph, then the node.
    void paintGraph();

    const KvArray<RevisionNode>& nodes() const { return m_nodes; }
    int laneWidth() const { return m_laneWidth; }
    int rowHeight() const { return m_rowHeight; }
    int nodeSize() const { return m_nodeSize; }
    int cornerRadius() const { return m_cornerRadius; }
    int penWidth() const { return m_penWidth; }

protected:
    void layoutByFirstParent(const KvArray<RevisionRecord>& revisions);
    void layoutByBranchSets(const KvArray<RevisionRecord>& revisions);

    KvArray<RevisionNode> m_nodes;
    std::map<KvString, int> m_nodeIndex;
    int m_laneWidth = 20;
    int m_rowHeight = 30;
    int m_nodeSize = 16;
    int m_cornerRadius = 0;
    int m_penWidth = 6;

private:
    int walkLane(int start, int lane, int* laneCounter, const KvArray<int>* within,
                 const KvArray<int>* previous);
};

/// The palette index of a lane.
VIEWERREVISIONS_EXPORT int kvRevisionLaneColorIndex(int lane);
/// The branch-set key of a revision ("+master+", "+a+b+", "+label+", "+").
VIEWERREVISIONS_EXPORT KvString kvRevisionBranchSetKey(const RevisionRecord& record);
