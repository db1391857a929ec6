// What a view shows as PDF page primitives: the model cut by the view's planes with the caps of
// its closed solids, faces in an order that paints each visible part last (split where they
// overlap in depth), and edges, lines and points without their hidden parts.
#pragma once

#include "LmGsCamera.h"
#include "LmGsDraw.h"
#include "LmGsScene.h"

#include <LM_Orrery/LM_OrreryExport.h>

#include <LM_OrreryRaster/KvLmRasterFrame.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace LmGs {

/// The primitives a page takes at most (16 million: its memory, a few gigabytes, and the
/// minutes a viewer takes for it); past them its export fails. Lowered by tests.
LM_ORRERY_EXPORT std::atomic<size_t>& pagePrimitiveLimit();

/// A point of the page, in points from its top-left corner.
struct PagePoint {
    double x = 0, y = 0;
};

/// One thing to draw on the page.
struct PagePrim {
    enum Kind { kTriangles, kPolygon, kSegment, kPoint, kText };
    /// Drawn after the faces by layer, then far to near: 1 what shows over them (edges, lines,
    /// points and text whose hidden parts are removed), 2 what is translucent. Faces (and the
    /// hatch over caps) are 0 and come first, in their own order.
    int layer = 0;
    double depth = 0;
    Kind kind = kTriangles;
    /// A segment's ends, a point, where a text starts, the corners of a lone triangle.
    PagePoint p[3];
    /// kTriangles: three corners a triangle (of one face, drawn as one shape), empty for one
    /// triangle (in p); kPolygon: the corners of a convex polygon.
    std::vector<PagePoint> corners;
    uint32_t color = 0;
    float opacity = 1;
    float width = 0;
    std::u16string text;
    double textHeight = 0, angle = 0;
};

/// Projects what a view shows into page coordinates: device unit (x, y) of the camera's
/// viewport is the page point (ox + x scale, oy + y scale).
class PdfSink : public Sink {
public:
    PdfSink(const Camera& cam, double ox, double oy, double scale, int mode);

    /// The view's cut, as its frames draw it.
    SectionLook section;
    /// Back faces of the solids known to be closed left out (the device's back-face culling).
    bool cullBack = false;
    /// The background the hidden-line mode paints its faces with (RGBA).
    uint32_t background = 0xFFFFFFFFu;
    /// Device units per pixel of the section hatch.
    double hatchPixel = 1.0;
    /// The depth of the view's opaque faces (DrawRequest::facesOnly) at `depthScale` frame pixels
    /// per device unit; null: nothing is hidden (wireframe modes).
    const KvLmRasterFrame* depth = nullptr;
    double depthScale = 1.0;

    /// Stops the sink taking more when set (an export being stopped); may be null.
    const std::atomic<bool>* cancel = nullptr;

    std::vector<PagePrim> prims;
    /// More primitives than a page takes (pagePrimitiveLimit): the page cannot hold what the
    /// view shows.
    bool overflow = false;

    /// Faces (triangles) that the page takes as vectors; past them, or when their splits pass
    /// kMaxFacePieces, the faces are left to the depth frame's picture (facesAsImage).
    size_t maxVectorFaces = 60000;
    static constexpr size_t kMaxFacePieces = 400000;
    /// The faces are too many for vectors: the page shows them as the picture of the depth
    /// frame (which holds their colours), the faces' primitives are not made.
    bool facesAsImage = false;

    /// The indices of `prims` in drawing order: the faces back to front (split where they
    /// overlap in depth) with the hatch over each piece of a cap, then the rest by layer and
    /// far to near. Made by sort().
    std::vector<uint32_t> order;
    /// Makes `order`; false (the order left undone) when the cancel flag stopped it.
    bool sort();

    bool needsFaces() const override { return m_mode >= 2; }
    bool needsEdges() const override { return m_mode <= 2 || m_mode >= 5; }
    bool needsClosedness() const override { return section.fill; }

    void mesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) override;
    void lines(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
               const uint32_t* idx, uint32_t segs) override;
    void points(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t n,
                const uint32_t* colors, float size) override;
    void text(const Attr& a, const KvGeMatrix3d& m, const TextRun& run) override;
    void image(const Attr& a, const KvGeMatrix3d& m, const ImageQuad& q) override;

private:
    /// A projected corner: page point, depth in clip space (-1 near .. 1 far) and world point.
    struct Corner {
        PagePoint p;
        double z = 0;
        double w[3] = {0, 0, 0};
    };

    bool room();
    /// Projects the corners; false when the cancel flag stopped it (the corners left unmade).
    bool project(const KvGeMatrix3d& m, const float* pos, uint32_t n);
    bool projectWorld(const double w[3], Corner& out) const;
    bool cutAway(const Attr& a, const double w[3]) const;
    /// The part of the polygon (world corners) the planes keep.
    void clipToPlanes(std::vector<Corner>& poly) const;
    /// Whether a page point at clip depth z is in front of the view's opaque faces.
    bool visibleAt(const PagePoint& p, double z) const;
    void triangle(const Attr& a, const MeshView& v, uint32_t t, bool solidCut);
    /// Keeps a face's piece (a convex polygon) for the faces' order, unless the faces are too
    /// many for vectors.
    void addPiece(uint64_t face, std::vector<Corner>&& poly, uint32_t color, float opacity,
                  bool cap);
    /// The faces' pieces back to front as primitives, their indices in `out`; false when they
    /// need more pieces than the page takes (or the cancel flag stopped it).
    bool orderFaces(std::vector<uint32_t>& out);
    void hatch(const std::vector<Corner>& poly, double depth, float opacity, int layer);
    void segment(const Attr& a, Corner c0, Corner c1, uint32_t color);
    void segments(const uint32_t* idx, uint32_t segs, uint32_t n, uint32_t color, const Attr& a);
    void normalOf(const uint32_t* i, double n[3]) const;

    /// A piece of a face: its corners and how it is painted.
    struct FacePiece {
        std::vector<Corner> poly;
        uint64_t face = 0; ///< the mesh (counted) and its face
        uint32_t color = 0;
        float opacity = 1;
        bool cap = false;
    };
    std::vector<FacePiece> m_faces;
    size_t m_faceTriangles = 0;
    uint64_t m_meshes = 0;
    /// The solid whose edges are drawn (its opaque faces counted as the depth frame counts its
    /// faces' owners), 0 for what is not a solid's; and the solids whose edge is tested (the
    /// edge shows where the face seen is one of theirs, or is behind it).
    uint32_t m_owner = 0, m_owners = 0;
    std::vector<uint32_t> m_edgeOwners;

    /// Solids' edges that lie on each other (coincident solids, solids sharing an edge): one
    /// edge with the solids it belongs to, its visible parts found once (flushSharedEdges).
    struct SharedEdge {
        Corner c0, c1;
        uint32_t color = 0;
        Attr attr;
        std::vector<uint32_t> owners;
    };
    struct EdgeKey {
        double w[6];
        uint32_t color;
        float width, opacity;
        bool operator==(const EdgeKey& o) const;
    };
    struct EdgeKeyHash {
        size_t operator()(const EdgeKey& k) const;
    };
    std::vector<SharedEdge> m_shared;
    std::unordered_map<EdgeKey, uint32_t, EdgeKeyHash> m_sharedIndex;
    /// Edges kept for that at most (past them they are drawn as they come).
    static constexpr size_t kMaxSharedEdges = 1u << 20;
    /// Keeps a solid's edge for flushSharedEdges; false when it is drawn as it comes.
    bool share(const Attr& a, const Corner& c0, const Corner& c1, uint32_t color);
    void flushSharedEdges();

    const Camera& m_cam;
    double m_ox, m_oy, m_scale;
    int m_mode;
    std::vector<Corner> m_corner;
    std::vector<double> m_eye;
    std::vector<uint8_t> m_ok;
};

} // namespace LmGs
