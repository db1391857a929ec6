// KvGiShellToolkit: analysis and repair of shells (a vertex list and a face list): sharp,
// singular and crease edges, face orientation, triangulation.
#pragma once

#include <BK_Gi/BK_GiExport.h>

#include <BK_Ge/KvGePoint3d.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>

#include <cstdint>
#include <vector>

/// The toolkit holds its own copy of one shell (or of several shells added one after another)
/// and answers questions about it. A face list is a run of faces, each its vertex count n and n
/// vertex indices; a face is named by its offset, the position of its count in the list. A
/// run with a negative count (a hole of the scene's face lists) or one that is not a face (fewer
/// than three vertices, an index outside the vertices, a coordinate that is not finite) is kept
/// as it is and takes no part in the analysis; a run longer than the rest of the list ends the
/// faces (the rest is kept too).
///
/// Vertices closer than the point tolerance count as one for adjacency when an operation's
/// `merge` flag is set (the default): an unwelded triangle soup analyses like the welded mesh.
/// Taken in order, a vertex is one with the lowest-numbered earlier vertex within the tolerance
/// that is not itself one with another, so equal points are always one. The vertex list itself
/// is never changed.
///
/// Edge e of a face runs from the vertex at face-list position offset + 1 + e to the one at
/// offset + 2 + e, the last edge wrapping to offset + 1. An edge whose two ends are one vertex
/// takes no part in the analysis.
class BK_GI_EXPORT KvGiShellToolkit : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvGiShellToolkit)
public:
    /// One edge of one face.
    struct EdgeRef {
        uint32_t faceOffset = 0;
        uint32_t edge = 0;
        friend bool operator==(const EdgeRef&, const EdgeRef&) = default;
    };
    /// Points closer than `equalPoint` are one vertex; a face whose normal (the Newell vector,
    /// twice the area) is not longer than `equalVector` has no normal.
    struct Tolerance {
        double equalPoint = 1e-10;
        double equalVector = 1e-10;
    };

    /// Says which orientation the first face of each connected part of the shell should have.
    class BK_GI_EXPORT KvGiShellFaceOrientationCallback {
    public:
        virtual ~KvGiShellFaceOrientationCallback();
        /// True when the face at `faceOffset` (the first face of a connected part) is oriented
        /// as wanted: the faces that disagree with it are then the wrong ones; false: the face
        /// and those that agree with it are. The default object answers true.
        virtual bool isFaceOrientedCorrectly(const KvGiShellToolkit& toolkit,
                                             uint32_t faceOffset) const;
    };

    /// A new toolkit without data, tolerances 1e-10.
    static KvSmartPtr<KvGiShellToolkit> create();

    /// The tolerances, for reading and writing.
    virtual Tolerance& tolerance() = 0;

    /// Replaces the data by a copy of the shell (append false) or adds the shell after the data
    /// held (append true: its vertex indices are moved past the vertices already held). Null
    /// pointers stand for empty lists; negative counts for none.
    virtual void setShellData(int32_t numVertices, const KvGePoint3d* vertices,
                              int32_t faceListSize, const int32_t* faceList,
                              bool append = false) = 0;

    /// Edges used by exactly one face (open boundaries), each counted once.
    virtual uint32_t numSharpEdges(bool merge = true) const = 0;
    /// Edges used by more than two faces.
    virtual uint32_t numSingularEdges(bool merge = true) const = 0;
    /// The sharp edges, each from the one face that uses it, in face order.
    virtual void getSharpEdges(std::vector<EdgeRef>& edges, bool merge = true) const = 0;

    /// For closed shells: true when no face's normal points into the solid (see
    /// getWrongOrientedFacesByRays).
    virtual bool isOrientationCorrect() const = 0;
    /// The faces whose normal points into the solid, in face order. Within a connected part
    /// (faces joined by edges of exactly two faces) the faces are oriented alike or not; rays
    /// from the part's vertices through the other parts tell how deep the part is nested, and
    /// the signed volume of the part, oriented like its first face, tells whether that face
    /// points out of the solid (a part at an even depth bounds the solid from outside, at an odd
    /// depth a cavity). A part without volume takes its first face as right.
    virtual void getWrongOrientedFacesByRays(std::vector<uint32_t>& faceOffsets,
                                             bool merge = true) const = 0;
    /// Flips the faces getWrongOrientedFacesByRays lists.
    virtual void repairOrientationByRays(bool merge = true) = 0;

    /// True when no face is wrong against the callback (with the default callback: every face
    /// runs each edge it shares opposite to its neighbour's run).
    virtual bool
    isOrientationConsistent(const KvGiShellFaceOrientationCallback& callback) const = 0;
    /// The faces that disagree with the first face of their connected part (walked breadth
    /// first over the edges of exactly two faces) when the callback accepts that face; the faces
    /// that agree with it when it does not. In face order.
    virtual void getWrongOrientedFaces(const KvGiShellFaceOrientationCallback& callback,
                                       std::vector<uint32_t>& faceOffsets,
                                       bool merge = true) const = 0;
    /// Flips the faces getWrongOrientedFaces lists.
    virtual void makeOrientationConsistent(const KvGiShellFaceOrientationCallback& callback,
                                           bool merge = true) = 0;

    /// Edges of exactly two faces whose normals make more than `angle` radians (the second
    /// normal reversed when the faces run the edge the same way). Each crease is listed twice,
    /// as consecutive entries: from the face that comes first, then from the other.
    virtual void getCreaseEdges(std::vector<EdgeRef>& edges, double angle) const = 0;

    /// Faces with more than three vertices.
    virtual uint32_t numFacesToTriangulate() const = 0;
    /// Splits those faces into triangles in their plane (ear clipping, so concave faces come out
    /// right; a face without a plane is split as a fan), keeping their orientation. The vertex
    /// list is kept; only the toolkit's copy changes.
    virtual void triangulate() = 0;

    /// The data held (the face list after repairs and triangulation).
    virtual int32_t numVertices() const = 0;
    virtual const KvGePoint3d* vertices() const = 0;
    virtual int32_t faceListSize() const = 0;
    virtual const int32_t* faceList() const = 0;
};

using KvGiShellToolkitPtr = KvSmartPtr<KvGiShellToolkit>;
