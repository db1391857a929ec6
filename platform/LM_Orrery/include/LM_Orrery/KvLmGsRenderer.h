// KvLmGsRenderer: draws graphics devices and views with the toolkit's software renderer.
#pragma once

#include <LM_Orrery/KvLmGsImage.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Ge/KvGePoint3d.h>

#include <atomic>
#include <cstdint>

/// Drawing of devices and views. Frames are z-buffered, drawn on all cores and deterministic:
/// the same scene at the same size gives the same pixels.
///
/// What is drawn: every view added to the device, in index order, into its viewport (each view
/// gets a fresh depth buffer, so later views overlay earlier ones); per view its models with
/// their entities, inserts and sub-entities in order, honouring visibility, layers, isolate and
/// hide, the views an entity is tied to, colours (RGB, indexed, by layer, by block),
/// transparency, line weights, the render mode (0 and 1 wireframe, 2 hidden line, 3 and 5 flat,
/// 4 and 6 Gouraud, 5 and 6 with edges), highlighting with the device's highlight style and the
/// view's cutting planes. A cutting plane keeps the half space its normal points into; models or
/// entities marked not sectionable are not clipped; with section filling on, the inside of a cut
/// solid shows in the fill colour. Device options honoured: 5 discards back faces, 7 highlights
/// sub-entities (off: a highlighted part lights its whole entity), 28 anti-aliasing (2x2
/// supersampling); the frame-rate display draws the last frame time in the top left corner.
class LM_ORRERY_EXPORT KvLmGsRenderer {
public:
    /// Draws the device's views off screen into an image of width x height pixels.
    /// 0; 12 when the device is gone; 5 for a size outside 1..16384.
    static int32_t renderDevice(const KvLmGsDeviceId& device, int32_t width, int32_t height,
                                KvLmGsImage& image);
    /// Draws one view (its viewport ignored: the view fills the image) on the background of its
    /// device. Same results as renderDevice.
    static int32_t renderView(const KvLmGsViewId& view, int32_t width, int32_t height,
                              KvLmGsImage& image);
    /// Draws the device at its device rectangle into its frame buffer and presents the frame to
    /// the native window the device was set up on (X11 windows; elsewhere, for instance under
    /// Qt's offscreen platform, the frame is only kept). 0; 12 when the device is gone; 5 when
    /// the device has no rectangle. Called on the GUI thread of a Qt application, a big frame
    /// (about a million triangles, segments and points or more, none of them read from the
    /// scene's own memory) is recorded here and drawn on the renderer's frame thread: the call
    /// returns at once, and the GUI thread presents the frame from its event loop when it is
    /// done. A newer update of the device stops such a frame (it is dropped, not finished).
    /// The queries below of the device's last frame wait for the one being drawn.
    static int32_t updateDevice(const KvLmGsDeviceId& device);
    /// 1 while a frame of the device is being drawn on the frame thread, else 0.
    static int32_t framesInFlight(const KvLmGsDeviceId& device);
    /// How many of the device's frames a newer one replaced before they were done.
    static int64_t droppedFrames(const KvLmGsDeviceId& device);
    /// Stops the frame thread (frames being drawn are dropped, and so are those being recorded
    /// a part at a time); kvLmUninitialize calls it.
    static void finishFrames();
    /// The last frame updateDevice drew; false (image untouched) when there is none.
    static bool getLastFrame(const KvLmGsDeviceId& device, KvLmGsImage& image);
    /// Milliseconds the last updateDevice frame took (0 before the first one).
    static double getLastFrameTime(const KvLmGsDeviceId& device);
    /// Whether the last frame was put into a native window.
    static bool wasPresented(const KvLmGsDeviceId& device);
    /// The quality of the last updateDevice frame: 0 full; 1 without anti-aliasing and big
    /// shells simplified; 2 the same at half size; 3 at a quarter.
    static int32_t getLastFrameQuality(const KvLmGsDeviceId& device);
    /// Marks the device as wanting a new frame (KvLmGsDevice::invalidate).
    static void invalidateDevice(const KvLmGsDeviceId& device);
    /// Whether a frame is due: none drawn yet, the device invalidated since, or the last one
    /// was of reduced quality (KvLmGsDevice::hasPendingUpdates).
    static bool hasPendingFrame(const KvLmGsDeviceId& device);
    /// Forgets the frame buffer and the window binding of a device (release of its graphics).
    static void releaseDevice(const KvLmGsDeviceId& device);

    /// Makes what the first frames of the database's shells need (their triangles, shading,
    /// edges and, for big ones, their simplified forms) on the import threads, and the bounds of
    /// its models (what the first camera fits) on the calling thread, for a caller
    /// that is about to show the database and still owns it (the viewer's worker after a load).
    /// Frames made afterwards are the same as without. Stops early when `cancel` is set.
    /// 0; 12 when the database is gone.
    static int32_t prepareDatabase(const KvLmDatabaseId& database,
                                   const std::atomic<bool>* cancel = nullptr);

    /// Fixed-frame-rate mode of a view: while on, frames of the view leave out text and thin
    /// out point clouds, and device frames keep within 1 / framesPerSecond: when a
    /// full-quality frame took longer, they are drawn without anti-aliasing, with big shells
    /// simplified (vertices merged on a grid) and at half or a quarter of the size, finer again
    /// while frames stay well within the budget. The first frame after the mode ends is full
    /// quality again.
    static void beginFixedFrameRate(const KvLmGsViewId& view, double framesPerSecond);
    static void endFixedFrameRate(const KvLmGsViewId& view);
    static bool isFixedFrameRate(const KvLmGsViewId& view);

    /// The world point under a device pixel of the view (x right, y down, in the device
    /// rectangle), on the plane through the camera target parallel to the screen, with the
    /// projection the renderer draws with (the field is widened to the viewport's aspect).
    /// False when the view is gone or has no pixels.
    static bool deviceToWorld(const KvLmGsViewId& view, double x, double y, KvGePoint3d& world);
    /// The device pixel of a world point and its depth (0 near .. 1 far); false when the view
    /// is gone or the point lies behind the eye.
    static bool worldToDevice(const KvLmGsViewId& view, const KvGePoint3d& world, double& x,
                              double& y, double& depth);

    /// View decorations drawn over the view: the world axes in the lower left corner and a
    /// view cube in the upper right corner (kViewCubeMargin + kViewCubeSize pixels in).
    static void setViewDecorations(const KvLmGsViewId& view, bool axes, bool viewCube);
    static void getViewDecorations(const KvLmGsViewId& view, bool& axes, bool& viewCube);
    /// The view cube face under a device pixel: 0 top (+z), 1 bottom, 2 left (-x), 3 right,
    /// 4 front (-y), 5 back; -1 when the pixel misses the cube (or it is not shown).
    static int32_t viewCubeFaceAt(const KvLmGsViewId& view, double x, double y);
    /// Half the cube's size and its centre's distance from the view's top and right edges,
    /// in pixels.
    static constexpr int32_t kViewCubeSize = 28;
    static constexpr int32_t kViewCubeMargin = 48;
    /// The frame-rate line a device shows (setShowFrameRate) starts at this device pixel of
    /// the frame and stays within its top kFrameRateBand rows.
    static constexpr int32_t kFrameRateLeft = 6;
    static constexpr int32_t kFrameRateTop = 4;
    static constexpr int32_t kFrameRateBand = 24;
};
