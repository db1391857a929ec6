// KvGiShellTopology: the faces of a face list, its vertices welded within a tolerance, what each
// half-edge meets on its edge, and the connected parts with each face's orientation relative to
// the first face of its part.
#pragma once

#include "KvGiHugePageAllocator.h"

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

    /// What a half-edge meets on its edge (see link): the edge's ends are one vertex, no other
    /// half-edge (a sharp edge), or more than one other (a singular edge).
    static constexpr uint32_t kDegenerate = 0xFFFFFFFFu;
    static constexpr uint32_t kSharp = 0xFFFFFFFEu;
    static constexpr uint32_t kSingular = 0xFFFFFFFDu;

    /// Analyses the list. `merge` welds vertices closer than `pointTol` (0 or less: only equal
    /// points) to the lowest-numbered of the earlier ones within reach; without it only equal
    /// indices are one vertex.
    KvGiShellTopology(const KvGiArray<KvGePoint3d>& vertices, const KvGiArray<int32_t>& list,
                      bool merge, double pointTol);

    const KvGiArray<Face>& faces() const { return m_faces; }
    /// Face f's edge e is half-edge firstHalfEdge(f) + e.
    uint32_t firstHalfEdge(uint32_t face) const { return m_faceHalfEdges[face]; }
    /// For a half-edge whose edge has exactly two half-edges: the other one's face shifted left
    /// by one, plus 1 when both run the edge the same way. Otherwise kDegenerate, kSharp or
    /// kSingular.
    uint32_t link(uint32_t h) const { return m_link[h]; }
    static bool paired(uint32_t link) { return link < kSingular; }
    /// The edge number, within the other face, of the half-edge paired with face f's edge e.
    uint32_t pairedEdge(uint32_t face, uint32_t e) const;
    /// Edges of one half-edge, and of more than two.
    uint32_t numSharpEdges() const { return m_numSharp; }
    uint32_t numSingularEdges() const { return m_numSingular; }

    /// Connected parts over the edges of exactly two faces, walked breadth first from the
    /// lowest face not yet reached: each part's first face, and per face its part and whether
    /// it runs opposite to that first face.
    void computeParts() const;
    const std::vector<uint32_t>& partSeeds() const { return m_seeds; }
    uint32_t partOf(uint32_t face) const { return m_part[face] >> 1; }
    bool flipped(uint32_t face) const { return (m_part[face] & 1) != 0; }

    /// The Newell normal of a face (twice its area); invalid when not longer than `vectorTol`.
    Normal normalOf(uint32_t face, double vectorTol) const;
    const KvGePoint3d& point(uint32_t face, uint32_t k) const {
        return m_vertices[size_t(m_list[m_faces[face].offset + 1 + k])];
    }

private:
    void weld(bool merge, double tol);
    void buildFacesAndEdges();
    uint32_t welded(uint32_t face, uint32_t k) const {
        return m_canon[size_t(m_list[m_faces[face].offset + 1 + k])];
    }

    const KvGiArray<KvGePoint3d>& m_vertices;
    const KvGiArray<int32_t>& m_list;
    KvGiArray<uint32_t> m_canon; // welded vertex per vertex; kDegenerate: not finite
    KvGiArray<Face> m_faces;
    KvGiArray<uint32_t> m_faceHalfEdges; // one more than faces
    KvGiArray<uint32_t> m_link;
    uint32_t m_numWelded = 0;
    uint32_t m_numSharp = 0;
    uint32_t m_numSingular = 0;
    mutable bool m_partsDone = false;
    mutable std::vector<uint32_t> m_seeds;
    mutable KvGiArray<uint32_t> m_part; // part shifted left by one, plus 1 when flipped
};
