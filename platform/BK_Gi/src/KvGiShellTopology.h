// KvGiShellTopology: the faces of a face list, its vertices welded within a tolerance, the edges
// with the faces that use them, and the connected parts with each face's orientation relative
// to the first face of its part.
#pragma once

#include <BK_Ge/KvGePoint3d.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class KvGiShellTopology {
public:
    /// One face of the list: its offset and vertex count.
    struct Face {
        uint32_t offset = 0;
        uint32_t count = 0;
    };
    /// A normal (not unit) and whether it exists.
    struct Normal {
        double x = 0.0, y = 0.0, z = 0.0;
        bool valid = false;
    };

    /// Analyses the list. `merge` welds vertices closer than `pointTol` (0 or less: only equal
    /// points); without it only equal indices are one vertex.
    KvGiShellTopology(const std::vector<KvGePoint3d>& vertices, const std::vector<int32_t>& list,
                      bool merge, double pointTol);

    const std::vector<Face>& faces() const { return m_faces; }
    /// The edge of half-edge h (face f's edge e is h = firstHalfEdge(f) + e); -1 for an edge
    /// whose ends are one vertex.
    int32_t edgeOf(uint32_t h) const { return m_edgeOf[h]; }
    uint32_t firstHalfEdge(uint32_t face) const { return m_faceHalfEdges[face]; }
    uint32_t faceOf(uint32_t h) const { return m_heFace[h]; }
    /// The half-edges of an edge.
    uint32_t edgeUses(int32_t edge) const {
        return m_edgeStart[size_t(edge) + 1] - m_edgeStart[size_t(edge)];
    }
    const uint32_t* edgeHalfEdges(int32_t edge) const {
        return m_edgeHalfEdges.data() + m_edgeStart[size_t(edge)];
    }
    uint32_t numEdges() const { return uint32_t(m_edgeStart.size() - 1); }
    /// The welded vertex a half-edge starts at.
    uint32_t startVertex(uint32_t h) const;

    /// Connected parts over the edges of exactly two faces, walked breadth first from the
    /// lowest face not yet reached: each part's first face, and per face its part and whether
    /// it runs opposite to that first face.
    void computeParts() const;
    const std::vector<uint32_t>& partSeeds() const { return m_seeds; }
    uint32_t partOf(uint32_t face) const { return m_part[face]; }
    bool flipped(uint32_t face) const { return m_flip[face] != 0; }

    /// The Newell normal of a face (twice its area); invalid when not longer than `vectorTol`.
    Normal normalOf(uint32_t face, double vectorTol) const;
    const KvGePoint3d& point(uint32_t face, uint32_t k) const {
        return m_vertices[size_t(m_list[m_faces[face].offset + 1 + k])];
    }

private:
    void weld(bool merge, double tol);
    void parseFaces();
    void buildEdges();

    const std::vector<KvGePoint3d>& m_vertices;
    const std::vector<int32_t>& m_list;
    std::vector<uint32_t> m_canon;
    std::vector<Face> m_faces;
    std::vector<uint32_t> m_faceHalfEdges; // one more than faces
    std::vector<uint32_t> m_heFace;
    std::vector<int32_t> m_edgeOf;
    std::vector<uint32_t> m_edgeStart;
    std::vector<uint32_t> m_edgeHalfEdges;
    mutable bool m_partsDone = false;
    mutable std::vector<uint32_t> m_seeds;
    mutable std::vector<uint32_t> m_part;
    mutable std::vector<uint8_t> m_flip;
};
