// Drawing one view with the software rasteriser (frames for the screen and for picking).
#pragma once

#include "LmGsCamera.h"
#include "LmGsScene.h"

#include <LM_OrreryRaster/KvLmRasterFrame.h>

#include <LM_Orrery/KvLmGs.h>

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

namespace LmGs {

/// What a view frame is drawn for.
struct DrawRequest {
    /// View v of device d (may be null), drawn w x h pixels.
    DrawRequest(const KvLmGsViewPtr& v, const KvLmGsDevicePtr& d, int w, int h)
        : view(v)
        , device(d)
        , width(w)
        , height(h) {}

    KvLmGsViewPtr view;
    KvLmGsDevicePtr device;    ///< may be null (options then take their defaults)
    int width = 0, height = 0; ///< the view's pixel size
    /// Frame pixels per screen pixel along each axis (2 when supersampling): line widths, point
    /// sizes and decorations grow with it, so they cover the same screen area.
    int pixelScale = 1;
    bool pick = false;     ///< fill the frame's pick buffers, one pass, no highlight looks
    bool simplify = false; ///< a quick frame: big shells simplified
    KvLmModelId onlyModel;
    /// Draw only this part of the view (pixels, top-left origin) into a frame of its size;
    /// width 0 for the whole view.
    int regionX = 0, regionY = 0, regionWidth = 0, regionHeight = 0;
    std::vector<PickRecord>* picks = nullptr;
    /// Only these top-level entities of the models it names (Walk::entityFilter); null: all.
    const std::unordered_map<uint64_t, std::vector<uint64_t>>* entityFilter = nullptr;
    /// Drawn with this camera instead of the view's (null: the view's at the request's size).
    const Camera* camera = nullptr;
    /// Only the opaque faces, without highlights or decorations: the depth that hides edges,
    /// lines and points in the view's mode.
    bool facesOnly = false;
    /// With facesOnly: the translucent faces too, blended over the opaque ones as the view's
    /// frames blend them (they write no depth).
    bool translucentFaces = false;
};

/// How a view draws its cut: its valid cutting planes (a, b, c, d each; a point is kept where
/// a x + b y + c z + d >= 0) and, while there are planes, the fill of the cut faces of closed
/// solids and the hatch over it (kvLmRasterHatchCovers style, -1 for none).
struct SectionLook {
    std::vector<double> planes;
    bool fill = false;
    uint32_t fillColor = 0xFF0000FFu;
    int32_t hatch = -1;
    uint32_t hatchColor = 0xFFFF0000u;
};

/// The views a device draws, in drawing order: its views in index order, each followed by its
/// sibling views that the device does not list itself.
std::vector<KvLmGsViewId> viewsToDraw(const KvLmGsDevicePtr& dev);

/// The section look of a view.
SectionLook sectionLookOf(const KvLmGsViewPtr& view);

/// The camera a view is drawn with at that size.
Camera cameraOf(const KvLmGsViewPtr& view, int width, int height);

/// Draws the view into `frame` (already cleared, width x height of the request), on top of what
/// is there; false when `cancel` stopped it.
bool drawView(const DrawRequest& request, KvLmRasterFrame& frame,
              const std::atomic<bool>* cancel = nullptr);

/// A view's frame recorded on the calling thread (what drawView walks), to be drawn on any
/// thread while the recording lives.
struct RecordedView;
std::shared_ptr<RecordedView> recordView(const DrawRequest& request);
/// A recording made a part at a time: each step walks on until `goOn` answers false (asked
/// between top-level entities of the scene); the recording is that of recordView, however
/// many steps make it. What the request names must outlive it.
class ViewRecorder {
public:
    explicit ViewRecorder(const DrawRequest& request);
    ~ViewRecorder();
    ViewRecorder(const ViewRecorder&) = delete;
    ViewRecorder& operator=(const ViewRecorder&) = delete;
    /// True when the recording is complete (`goOn` null: it is completed now).
    bool step(const std::function<bool()>& goOn);
    /// The recording, completed first.
    std::shared_ptr<RecordedView> take();

private:
    struct Passes;
    std::shared_ptr<RecordedView> m_view;
    std::unique_ptr<Passes> m_passes;
};
/// Whether the recording reads the scene's own memory (it must then be drawn before the scene
/// changes, on the thread that owns it).
bool recordBorrows(const RecordedView& view);
/// Roughly what drawing it costs, in primitives: its triangles, segments and points, and its
/// calls.
size_t recordPrimitives(const RecordedView& view);
/// Draws a recording as drawView draws the request; false when `cancel` stopped it (the frame
/// is then left as it is).
bool replayView(const RecordedView& view, KvLmRasterFrame& frame, const std::atomic<bool>* cancel);

/// The view cube face under (u, v), the pixel relative to the cube's centre in units of its
/// half size (v up): 0 top, 1 bottom, 2 left, 3 right, 4 front, 5 back, or -1.
int viewCubeHit(const Camera& cam, double u, double v);

/// The scene size of a view's models (the diagonal of their extents, 1 when empty).
double sceneSizeOf(const KvLmGsViewPtr& view);

} // namespace LmGs
