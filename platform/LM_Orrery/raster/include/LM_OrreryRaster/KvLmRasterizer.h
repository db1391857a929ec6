// KvLmRasterizer: the z-buffered, multi-threaded software renderer of the scene toolkit.
#pragma once

#include <LM_OrreryRaster/KvLmRasterFrame.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class KvLmRasterThreadPool;

/// How a triangle is lit.
enum class KvLmRasterShading : int32_t {
    kUnlit = 0,  ///< the colour as given
    kFlat = 1,   ///< one light value per triangle, from its face normal
    kGouraud = 2 ///< light values at the vertices, interpolated
};

/// Whether a hatch style covers pixel (x, y): 0 solid, 1 checkerboard, 2 crosshatch, 3 diamonds,
/// 4 horizontal bars, 5 slant left, 6 slant right, 7 square dots, 8 vertical bars, on an 8-pixel
/// pitch; any other style covers nothing.
inline bool kvLmRasterHatchCovers(int32_t style, int x, int y) {
    const int px = x & 7, py = y & 7;
    const int d = (x + y) & 7, a = (x - y) & 7;
    switch (style) {
    case 0:
        return true;
    case 1:
        return ((x >> 2) ^ (y >> 2)) & 1;
    case 2:
        return px == 0 || py == 0;
    case 3:
        return d == 0 || a == 0;
    case 4:
        return py == 0;
    case 5:
        return a == 0;
    case 6:
        return d == 0;
    case 7:
        return px < 2 && py < 2;
    case 8:
        return px == 0;
    default:
        return false;
    }
}

/// The drawing state of one batch.
struct KvLmRasterStyle {
    uint32_t color = kvLmRasterRgba(0, 0, 0); ///< RGBA; the alpha byte is ignored (see opacity)
    float opacity = 1.0f;                     ///< 1 opaque .. 0 invisible
    int32_t stipple = 0;    ///< 0 solid, 1 every other pixel (checker), 2 one pixel in four
    float lineWidth = 1.0f; ///< lines, in pixels
    float pointSize = 1.0f; ///< points, in pixels (squares)
    KvLmRasterShading shading = KvLmRasterShading::kUnlit;
    bool depthTest = true;
    /// With depthTest: draw only where something nearer is drawn already (the hidden parts)
    /// instead of in front of it.
    bool depthHidden = false;
    bool depthWrite = true;
    bool colorWrite = true; ///< false: depth (and pick) only, as for hidden-line removal
    float depthBias = 0.0f; ///< added to the window depth; negative draws in front
    /// Triangles: pushed back by the depth they change over this many pixels (the larger of
    /// their depth steps along x and y), so that lines drawn along them with a small depthBias
    /// stay in front even where the triangle is seen at a glancing angle.
    float depthSlopeBias = 0.0f;
    bool cullBack = false;      ///< skip triangles that face away from the viewer
    bool clipped = true;        ///< the user clip planes apply
    bool fillBackFaces = false; ///< back faces get backFaceColor, unlit (section caps)
    uint32_t backFaceColor = kvLmRasterRgba(255, 0, 0);
    /// A screen-space hatch over filled back faces (kvLmRasterHatchCovers), -1 for none.
    int32_t backFaceHatch = -1;
    uint32_t backFaceHatchColor = kvLmRasterRgba(0, 0, 255);
    bool textureIsMask = false; ///< textured: the texture's alpha masks `color` (text)
    uint32_t pickId = 0;        ///< written to the pick buffer when not 0
    uint32_t pickSubFlags = 0;  ///< ORed into the sub-item index written with pickId
    /// The solid a face or line belongs to (0: none). Where faces of two owners or more are
    /// drawn, a line of an owner is hidden by another owner's face that is nearer than the
    /// line, or within a rounding of it (their biases left out): an edge lying in another
    /// solid's face shows only where its own solid's face is the one seen.
    uint32_t owner = 0;
};

/// An RGBA8 image for textured triangles, row 0 at the top.
struct KvLmRasterTexture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgba;
};

/// The triangles of one batch. Arrays are read during the draw call only.
struct KvLmRasterMesh {
    const float* positions = nullptr; ///< xyz per vertex
    uint32_t vertexCount = 0;
    const uint32_t* indices = nullptr; ///< three vertex indices per triangle
    uint32_t triangleCount = 0;
    const float* normals = nullptr;           ///< optional xyz per vertex (Gouraud)
    const uint32_t* vertexColors = nullptr;   ///< optional RGBA per vertex
    const uint32_t* triangleColors = nullptr; ///< optional RGBA per triangle
    const uint32_t* triangleSub = nullptr;    ///< optional pick sub-item per triangle
    const float* uvs = nullptr;               ///< uv per vertex (textured triangles)
};

/// Renders batches of triangles, lines and points into a frame. A frame is made by begin(),
/// any number of draw calls (each transformed, lit, clipped and binned into bands of rows at
/// once, on all threads for large batches) and finish(), which rasterises the bands in
/// parallel. Each band draws the batches in the order they were given and each pixel belongs
/// to one band, so the picture is the same for the same calls whatever the thread count.
///
/// A triangle covers the pixels whose centres lie inside it, its corners taken to the nearest
/// 1/256 of a pixel (halves to even) and tested in exact integers: a centre on a side belongs to
/// the triangle on the side's +x side or, for a side along x, to the one above it (-y), so that
/// triangles that share a side cover every centre along it once, and a triangle of no area
/// covers nothing. A side that the near plane or a clip plane cuts gets its new corner from its
/// end on the kept side, so that both triangles beside it cut it at the same point.
class KvLmRasterizer {
public:
    /// Uses the given pool, or the shared one when null.
    explicit KvLmRasterizer(KvLmRasterThreadPool* pool = nullptr);
    ~KvLmRasterizer();
    KvLmRasterizer(const KvLmRasterizer&) = delete;
    KvLmRasterizer& operator=(const KvLmRasterizer&) = delete;

    /// Starts a frame into `frame` (which the caller clears). Resets the camera to the
    /// identity, the model transform to the identity, removes the clip planes and restores the
    /// default light.
    void begin(KvLmRasterFrame& frame);
    /// Sets the camera for the following draws: worldToClip maps world points to clip space
    /// (OpenGL convention, x, y and z within -w..w are visible); worldToEye maps them to eye
    /// space (the viewer looks down -z), used for lighting. Row-major 4x4, column vectors.
    void setCamera(const double worldToClip[16], const double worldToEye[16]);
    /// Sets the object-to-world transform of the following draws (row-major 4x4).
    void setModelTransform(const double objectToWorld[16]);
    /// Clip planes in world space, four numbers (a, b, c, d) each: a point is kept where
    /// a·x + b·y + c·z + d >= 0 for every plane. At most kMaxClipPlanes are used.
    void setClipPlanes(const double* planes, int count);
    /// The light for lit batches: a direction in eye space towards the light, and the ambient
    /// and diffuse shares. Lighting is two-sided.
    void setLight(const double direction[3], float ambient, float diffuse);
    /// The light's colours: factors per channel (R, G, B) of the ambient and the diffuse share.
    /// White (1, 1, 1) by default and after begin().
    void setLightColors(const float ambient[3], const float diffuse[3]);

    void drawTriangles(const KvLmRasterStyle& style, const KvLmRasterMesh& mesh);
    /// Triangles and the sides they own as lines: bit k (0, 1, 2) of ownedSides[t] stands for
    /// the side of triangle t from its corner k to corner k + 1 (mod 3). The picture is that of
    /// drawTriangles(*faces, mesh) (none when faces is null) followed by drawLines(edges, ...)
    /// over those sides. Lines of one or two pixels, opaque and depth-tested are drawn from the
    /// triangles' own bins, after the triangles of each band.
    void drawTriangleSides(const KvLmRasterStyle* faces, const KvLmRasterMesh& mesh,
                           const KvLmRasterStyle& edges, const uint8_t* ownedSides);
    /// drawTriangleSides with every side of every triangle owned: a side that two triangles
    /// share is drawn twice, which draws the same pixels as once when the lines are opaque and
    /// of one colour (they need no list of each side once).
    void drawEveryTriangleSide(const KvLmRasterStyle* faces, const KvLmRasterMesh& mesh,
                               const KvLmRasterStyle& edges);
    /// Segments between pairs of indices into positions (xyz); colors (RGBA per vertex) optional.
    void drawLines(const KvLmRasterStyle& style, const float* positions, uint32_t vertexCount,
                   const uint32_t* indices, uint32_t segmentCount,
                   const uint32_t* colors = nullptr);
    /// A polyline through all points, closed back to the first when `closed`.
    void drawPolyline(const KvLmRasterStyle& style, const float* positions, uint32_t count,
                      bool closed);
    /// Points as squares of style.pointSize; colors (RGBA per point) optional.
    void drawPoints(const KvLmRasterStyle& style, const float* positions, uint32_t count,
                    const uint32_t* colors = nullptr);
    /// Triangles coloured by a texture looked up at the interpolated uv (nearest texel).
    void drawTexturedTriangles(const KvLmRasterStyle& style, const KvLmRasterMesh& mesh,
                               std::shared_ptr<const KvLmRasterTexture> texture);

    /// Rasterises everything drawn since begin() into the frame.
    void finish();
    /// A flag that, once set, ends the frame's work early: the triangles and lines of a draw
    /// call are then no longer binned and finish() leaves the bands still to draw, so the frame
    /// is incomplete. Null (the default, also after begin()): the frame is always finished.
    void setCancelFlag(const std::atomic<bool>* cancel);
    /// Lines and points drawn after the faces of the depth-tested, opaque batches around them
    /// (until the frame's next translucent, undepth-tested or hidden-part batch): each line is
    /// tested against all those faces, whichever order they came in. Until the next begin().
    void setLinesAfterFaces(bool on);

    static constexpr int kMaxClipPlanes = 6;
    /// Rows per band.
    static constexpr int kBandHeight = 16;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
