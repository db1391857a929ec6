// KvLmExtendedView: navigation of one scene view: zoom, standard views, camera, roll, rotation
// animation, cached extents, world axes and view cube.
#pragma once

#include <LM_OrreryTools/KvLmAnimation.h>
#include <LM_OrreryTools/LM_OrreryToolsExport.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmIds.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <cstdint>

/// Standard views, the indices of setStandardView.
namespace KvLmStandardView {
enum Index : int32_t {
    kNone = -1,
    kTop = 0,
    kBottom = 1,
    kLeft = 2,
    kRight = 3,
    kFront = 4,
    kBack = 5,
    kSWIsometric = 6,
    kSEIsometric = 7,
    kNEIsometric = 8,
    kNWIsometric = 9
};
} // namespace KvLmStandardView

/// Navigation of a view. Camera changes are animated (a transition of animationSteps() frames
/// that the caller advances through getAnimation()) when animation is enabled, else applied at
/// once. Every operation on a view that is gone does nothing (and answers false or -1).
class LM_ORRERYTOOLS_EXPORT KvLmExtendedView {
public:
    /// `zoomScale` is the factor of one zoom step (values <= 1 become 1.2); `fitFactor` is the
    /// part of the view the scene fills after a zoom to extents (clamped to 0.1..1).
    KvLmExtendedView(const KvLmGsViewId& view, bool animationEnabled = true, double zoomScale = 1.2,
                     double fitFactor = 0.9);
    ~KvLmExtendedView();
    KvLmExtendedView(const KvLmExtendedView&) = delete;
    KvLmExtendedView& operator=(const KvLmExtendedView&) = delete;

    const KvLmGsViewId& getViewId() const { return m_view; }

    // Cached extents: used instead of the models' extents while set.
    void setViewExtentsForCaching(const KvGeExtents3d* extents = nullptr);
    void setViewExtentsForCaching(const KvGeExtents3d& extents) {
        setViewExtentsForCaching(&extents);
    }
    bool getCachedExtents(KvGeExtents3d& extents) const;
    void clearCachedExtents() { m_hasCache = false; }
    /// The extents navigation uses: the cached ones, else the view's models' (false: none).
    bool getExtents(KvGeExtents3d& extents) const;

    // World axes and view cube.
    void showWcs(bool on);
    bool isWcsShown() const { return m_wcs; }
    void showViewCube(bool on);
    bool isViewCubeShown() const { return m_cube; }
    /// A click on the view cube at a device point: sets the standard view of the face and
    /// returns its index; -1 (nothing done) when the point misses the cube.
    int32_t viewCubeClickTest(int x, int y);
    /// The standard view of the cube face under the point, -1 when none.
    int32_t viewCubeHoverTest(int x, int y) const;

    double getZoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale);
    bool isAnimationEnabled() const { return m_animationEnabled; }
    void setAnimationEnabled(bool on) { m_animationEnabled = on; }
    static constexpr int32_t animationSteps() { return 12; }

    void zoomIn();
    void zoomOut();
    /// Fits the view to its extents; false when there are none.
    bool zoomToExtents();
    bool zoomToBox(const KvGePoint3d& minPoint, const KvGePoint3d& maxPoint);
    /// Fits the view to the rectangle between two device points. A window narrower or lower
    /// than kMinZoomWindow pixels is one zoom-in step that keeps its centre where it is.
    bool zoomToWindow(int x0, int y0, int x1, int y1);
    static constexpr int32_t kMinZoomWindow = 4;

    /// Index 0-9 (KvLmStandardView); -1 (kNone) only marks that the camera matches no standard
    /// view any more. False for other indices. `animate` false forces an immediate change.
    bool setStandardView(int32_t index, bool animate = true);
    /// The standard view last set, -1 once the camera was changed otherwise.
    int32_t getStandardView() const { return m_standard; }

    void setCamera(const KvGePoint3d& position, const KvGePoint3d& target, const KvGeVector3d& up,
                   double fieldWidth, double fieldHeight, bool perspective);
    /// Turns the camera about its viewing direction through `pivot` by `angle` radians.
    void roll(double angle, const KvGePoint3d& pivot);
    /// Starts a continuous rotation about the world axis 0 x, 1 y, 2 z at `speed` radians per
    /// frame, about the centre of the extents (or the camera target).
    bool startRotation(int32_t axis, double speed, bool centreOfExtents = true);
    /// Starts a continuous rotation about `axis` at the rotation tool's speed 1-10 (clamped;
    /// rotationAnglePerFrame gives the angle), about the centre of the extents or the camera
    /// target. False (nothing started) for a zero-length or non-finite axis or speed.
    bool startRotation(const KvGeVector3d& axis, double speed, bool centreOfExtents);
    /// Radians per frame of the rotation tool's speed: half a degree per step of the speed.
    static double rotationAnglePerFrame(double speed);

    /// Sets the render mode (which clears a visual style); true when the drawing changed.
    bool setRenderMode(int32_t mode);
    void setVisualStyle(const KvLmVisualStyleId& style);
    /// The device was resized: nothing to recompute here (the renderer fits the field).
    void viewResized() {}

    /// The current animation (running or not), never null.
    KvLmAnimation* getAnimation() { return &m_animation; }

private:
    void apply(const KvLmViewCamera& camera, bool animate);
    /// Moves the camera by `shift` and scales its field by `scale` (animated).
    void applyZoom(KvLmViewCamera camera, const KvGeVector3d& shift, double scale);

    KvLmGsViewId m_view;
    bool m_animationEnabled;
    double m_zoomScale;
    double m_fitFactor;
    bool m_hasCache = false;
    KvGeExtents3d m_cache;
    bool m_wcs = false;
    bool m_cube = false;
    int32_t m_standard = KvLmStandardView::kNone;
    KvLmAnimation m_animation;
};
