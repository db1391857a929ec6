// KvGiShellToolkitImpl: the shell toolkit over one copy of the shell data, with its analysis
// kept until the data change.
#pragma once

#include <BK_Gi/KvGiShellToolkit.h>

#include "KvGiShellTopology.h"

#include <memory>

// Edge and orientation queries work on a connectivity analysis built on demand from the stored
// vertices and face list. Faces are named by the position of their count in that list, so offsets
// survive a flip but not triangulate(), which rewrites the list. Each repair call runs the
// matching query for wrong faces and passes the result to flipFaces().
class KvGiShellToolkitImpl : public KvGiShellToolkit {
public:
    Tolerance& tolerance() override;
    void setShellData(int32_t numVertices, const KvGePoint3d* vertices, int32_t faceListSize,
                      const int32_t* faceList, bool append) override;
    uint32_t numSharpEdges(bool merge) const override;
    uint32_t numSingularEdges(bool merge) const override;
    void getSharpEdges(std::vector<EdgeRef>& edges, bool merge) const override;
    bool isOrientationCorrect() const override;
    void getWrongOrientedFacesByRays(std::vector<uint32_t>& faceOffsets, bool merge) const override;
    void repairOrientationByRays(bool merge) override;
    bool isOrientationConsistent(const KvGiShellFaceOrientationCallback& callback) const override;
    void getWrongOrientedFaces(const KvGiShellFaceOrientationCallback& callback,
                               std::vector<uint32_t>& faceOffsets, bool merge) const override;
    void makeOrientationConsistent(const KvGiShellFaceOrientationCallback& callback,
                                   bool merge) override;
    void getCreaseEdges(std::vector<EdgeRef>& edges, double angle) const override;
    uint32_t numFacesToTriangulate() const override;
    void triangulate() override;
    int32_t numVertices() const override { return int32_t(m_vertices.size()); }
    const KvGePoint3d* vertices() const override {
        return m_vertices.empty() ? nullptr : m_vertices.data();
    }
    int32_t faceListSize() const override { return int32_t(m_faceList.size()); }
    // Null when the list is empty. setShellData() and triangulate() can move the storage, so fetch
    // the pointer again after them.
    const int32_t* faceList() const override {
        return m_faceList.empty() ? nullptr : m_faceList.data();
    }

private:
    /// The analysis with or without welding, made when first asked (and again after the
    /// tolerance changed).
    const KvGiShellTopology& topology(bool merge) const;
    // Every method that alters the vertices or the face list has to call this, or queries would
    // answer from the old data.
    void changed();
    void flipFaces(const std::vector<uint32_t>& faceOffsets);

    Tolerance m_tolerance;
    KvGiArray<KvGePoint3d> m_vertices;
    KvGiArray<int32_t> m_faceList;
    // Slot 0 keeps vertices as given, slot 1 welds them; null means not built yet.
    mutable std::unique_ptr<KvGiShellTopology> m_topology[2];
    mutable double m_topologyTol[2] = {0.0, 0.0};
};
