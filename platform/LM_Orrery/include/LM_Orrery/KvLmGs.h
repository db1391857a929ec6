// Graphics devices and their views, stored as data that a renderer reads.
#pragma once

#include <LM_Orrery/KvLmCollision.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGsImage.h>
#include <LM_Orrery/KvLmObject.h>
#include <LM_Orrery/KvLmSelectionSet.h>
#include <LM_Orrery/KvLmValueDefs.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePlane.h>
#include <BK_Ge/KvGePoint2d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <cstdint>
#include <vector>

/// Device kinds.
namespace KvLmGsDeviceKind {
enum Kind : int32_t {
    kOpenGLES2 = 0,
    kOpenGL = 1,
    kBitmap = 2,
    kDirectX = 3,
    kGDI = 4,
    kCustom = 5
};
} // namespace KvLmGsDeviceKind

/// Render modes.
namespace KvLmRenderMode {
enum Mode : int32_t {
    k2DWireframe = 0,
    kWireframe = 1,
    kHiddenLine = 2,
    kFlatShaded = 3,
    kGouraudShaded = 4,
    kFlatShadedWithWireframe = 5,
    kGouraudShadedWithWireframe = 6
};
} // namespace KvLmRenderMode

/// A camera of a view. Projection 0 parallel, 1 perspective.
struct LM_ORRERY_EXPORT KvLmViewCamera {
    KvGePoint3d m_position{0.0, 0.0, 1.0};
    KvGePoint3d m_target{0.0, 0.0, 0.0};
    KvGeVector3d m_up{0.0, 1.0, 0.0};
    double m_fieldWidth = 1.0;
    double m_fieldHeight = 1.0;
    int32_t m_projection = 0;
    double m_lensLength = 50.0;
    friend bool operator==(const KvLmViewCamera&, const KvLmViewCamera&) = default;
};

/// A device rectangle in pixels: left, right, bottom, top.
struct KvLmGsRect {
    int32_t m_left = 0, m_right = 0, m_bottom = 0, m_top = 0;
    friend bool operator==(const KvLmGsRect&, const KvLmGsRect&) = default;
};

/// Default lighting of a view: type 0 OneLight (a head light from the upper left), 1 TwoLights
/// (that light and a fill light: faces turned away are lit more), 2 BackLight (a light at the
/// viewer's back, along the view: faces are lit as they face the viewer), 3 UserDefined
/// (m_direction, in world space). The renderer scales the direct light by m_intensity (0 to
/// 2); off leaves only the ambient light. m_color tints the direct light (channel / 255: white
/// leaves it as it is); m_ambient scales the ambient light per channel relative to its default
/// (channel / 25: (25, 25, 25) leaves it as it is, black takes it away, (50, 50, 50) doubles
/// it). A colour that is not RGB counts as the default.
struct KvLmDefaultLighting {
    bool m_on = true;
    int32_t m_type = 0;
    KvGeVector3d m_direction{-1.0, -1.0, -1.0};
    double m_intensity = 1.0;
    KvLmColorDef m_color{255, 255, 255};
    KvLmColorDef m_ambient{25, 25, 25};
    friend bool operator==(const KvLmDefaultLighting& a, const KvLmDefaultLighting& b) {
        return a.m_on == b.m_on && a.m_type == b.m_type && a.m_direction == b.m_direction &&
               a.m_intensity == b.m_intensity && a.m_color == b.m_color &&
               a.m_ambient == b.m_ambient;
    }
};

/// How often a device was set up, regenerated and invalidated since it was made (kept for the
/// process, not written to scene streams): for tests and tools that check that a change did
/// not cost a rebuild or a regeneration.
struct KvLmGsDeviceCounters {
    int64_t m_setups = 0;
    int64_t m_regenAll = 0;
    int64_t m_regenVisible = 0;
    int64_t m_regenView = 0;
    int64_t m_invalidations = 0;
    int64_t m_updates = 0;
    /// Calls of the option setters, every option and type.
    int64_t m_optionSets = 0;
    friend bool operator==(const KvLmGsDeviceCounters&, const KvLmGsDeviceCounters&) = default;
};

/// A view of a device: camera, models shown, render mode, viewport and cutting planes.
class LM_ORRERY_EXPORT KvLmGsView : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmGsView)
public:
    virtual KvLmGsViewId getId() const = 0;
    virtual KvLmGsDeviceId getDevice() const = 0;
    virtual bool isActive() const = 0;

    // Models.
    virtual int32_t numModels() const = 0;
    virtual KvLmModelId modelAt(int32_t index) const = 0;
    /// 0; adding a model twice keeps one entry.
    virtual int32_t addModel(const KvLmModelId& model) = 0;
    virtual int32_t removeModel(const KvLmModelId& model) = 0;
    virtual bool hasModel(const KvLmModelId& model) const = 0;

    // Camera.
    virtual KvLmViewCamera getCamera() const = 0;
    virtual int32_t setCamera(const KvLmViewCamera& camera) = 0;
    /// Sets the camera from its parts (projection 0 parallel, 1 perspective).
    virtual int32_t setView(const KvGePoint3d& position, const KvGePoint3d& target,
                            const KvGeVector3d& up, double fieldWidth, double fieldHeight,
                            int32_t projection = 0) = 0;
    virtual bool isPerspective() const = 0;
    /// Fits the camera to a box (both corners equal: keeps the camera); `animate` is ignored.
    virtual void zoomExtents(const KvGePoint3d& minPoint, const KvGePoint3d& maxPoint,
                             bool animate = false) = 0;
    virtual void zoom(double factor) = 0;
    /// Moves camera and target by an eye-space vector.
    virtual void dolly(const KvGeVector3d& eyeVector) = 0;
    /// World-to-eye and eye-to-world from the camera; projection from the field.
    virtual KvGeMatrix3d worldToEyeMatrix() const = 0;
    virtual KvGeMatrix3d eyeToWorldMatrix() const = 0;
    virtual KvGeMatrix3d projectionMatrix() const = 0;
    /// Normalised device coordinates (-1..1) to the device rectangle.
    virtual KvGeMatrix3d screenMatrix() const = 0;
    /// screen * projection * world-to-eye.
    virtual KvGeMatrix3d worldToDeviceMatrix() const = 0;
    virtual KvGeMatrix3d viewingMatrix() const = 0;
    /// Extents of the view's models; 6 when empty.
    virtual int32_t getModelsExtents(KvGeExtents3d& extents) const = 0;
    /// The same in eye coordinates.
    virtual int32_t getEyeExtents(KvGeExtents3d& extents) const = 0;

    KV_LM_PROP(int32_t, getRenderMode, setRenderMode)
    /// A visual style (null: none) decides how the view draws instead of its render mode.
    KV_LM_PROP(KvLmVisualStyleId, getVisualStyle, setVisualStyle)
    KV_LM_PROP(KvLmGsViewBackgroundId, getBackground, setBackground)
    /// Lineweight mode 0-2 and scale.
    KV_LM_PROP(int32_t, getLineWeightMode, setLineWeightMode)
    KV_LM_PROP(double, getLineWeightScale, setLineWeightScale)
    /// Viewport in relative device coordinates (lower-left, upper-right), (0,0)-(1,1) by default.
    virtual void getViewport(KvGePoint2d& lowerLeft, KvGePoint2d& upperRight) const = 0;
    virtual int32_t setViewport(const KvGePoint2d& lowerLeft, const KvGePoint2d& upperRight) = 0;
    virtual bool viewportContains(const KvGePoint2d& relativePoint) const = 0;
    /// The viewport in device pixels (from the device's rectangle).
    virtual KvLmGsRect getDeviceRect() const = 0;
    /// Pixels per world unit at a point (parallel: field height over pixel height).
    virtual double pixelsPerUnit(const KvGePoint3d& point) const = 0;
    virtual bool isOutsideView(const KvGePoint3d& point) const = 0;
    virtual void getFrontClip(bool& on, double& distance) const = 0;
    virtual int32_t setFrontClip(bool on, double distance) = 0;
    virtual void getBackClip(bool& on, double& distance) const = 0;
    virtual int32_t setBackClip(bool on, double distance) = 0;

    /// Regenerates the models of this view (see KvLmGsDevice::regenAll).
    virtual void regen() = 0;

    // Borders.
    KV_LM_PROP(bool, getBorderVisible, setBorderVisible)
    KV_LM_PROP(KvLmColorDef, getBorderColor, setBorderColor)
    KV_LM_PROP(int32_t, getBorderWidth, setBorderWidth)

    // Cutting planes (models marked not sectionable are not clipped).
    /// The clip planes the renderer applies; a view holds no more.
    static constexpr int32_t kMaxCuttingPlanes = 6;
    virtual int32_t numCuttingPlanes() const = 0;
    /// 0; 4 (nothing stored) when the view holds kMaxCuttingPlanes already, 5 for a plane with
    /// a zero or non-finite normal or origin.
    virtual int32_t addCuttingPlane(const KvGePlane& plane) = 0;
    /// 0, or 75 for an index out of range.
    virtual int32_t getCuttingPlane(int32_t index, KvGePlane& plane) const = 0;
    /// 0, 75 for an index out of range, 5 (nothing changed) for a plane addCuttingPlane refuses.
    virtual int32_t replaceCuttingPlane(int32_t index, const KvGePlane& plane) = 0;
    virtual int32_t removeCuttingPlane(int32_t index) = 0;
    virtual void removeAllCuttingPlanes() = 0;
    virtual void getSectionFill(bool& on, uint32_t& rgba) const = 0;
    virtual int32_t setSectionFill(bool on, uint32_t rgba) = 0;
    /// The hatch drawn over the fill in `rgba` (alpha ignored): style 0 solid, 1 checkerboard,
    /// 2 crosshatch, 3 diamonds, 4 horizontal bars, 5 slant left, 6 slant right, 7 square dots,
    /// 8 vertical bars; other styles draw no hatch.
    virtual void getSectionFillPattern(bool& on, int32_t& style, uint32_t& rgba) const = 0;
    virtual int32_t setSectionFillPattern(bool on, int32_t style, uint32_t rgba) = 0;

    // Lighting.
    KV_LM_PROP(KvLmDefaultLighting, getDefaultLighting, setDefaultLighting)

    // Layers hidden in this view.
    virtual std::vector<KvLmLayerId> getHiddenLayers() const = 0;
    virtual bool isLayerHidden(const KvLmLayerId& layer) const = 0;
    virtual int32_t hideLayer(const KvLmLayerId& layer) = 0;
    virtual int32_t showLayer(const KvLmLayerId& layer) = 0;

    // Overlays.
    virtual KvLmGsViewIterator getSiblingViews() const = 0;
    /// A new view of the same device drawn right after this one, over it, with this view's
    /// camera and viewport and a depth buffer of its own.
    virtual KvLmGsViewId addSiblingView(const KvString& name) = 0;
    /// Makes an existing view of the same device a sibling of this one; 6 when it is not one.
    virtual int32_t addSiblingView(const KvLmGsViewId& view) = 0;
    virtual int32_t removeSiblingView(const KvLmGsViewId& view) = 0;
    /// The view this one is a sibling of (null for none).
    virtual KvLmGsViewId getSiblingOwner() const = 0;
    /// The camera entity assigned to the view (null for none).
    KV_LM_PROP(KvLmEntityId, getAssignedCamera, setAssignedCamera)
    /// The viewport in device pixels when one was set; false (rect untouched) otherwise.
    virtual bool getPixelViewport(KvLmGsRect& rect) const = 0;
    virtual int32_t setPixelViewport(const KvLmGsRect& rect) = 0;

    // Picking, highlighting and the fixed-frame-rate mode, served by the renderer
    // (KvLmGsSelector, KvLmGsHighlighter and KvLmGsRenderer say how they behave).
    /// Selects with one point or two corners in device pixels; null for a bad point count.
    KvLmSelectionSetPtr select(int32_t numPoints, const KvGePoint2d* points,
                               const KvLmSelectionOptions& options,
                               const KvLmModelId& model = KvLmModelId()) const;
    /// Highlights (on) or unhighlights an entity or the item a path leads to; 0, or 5 for a
    /// null entity.
    int32_t highlight(const KvLmEntityId& entity, const KvLmSubItemPath& path = KvLmSubItemPath(),
                      bool on = true, int32_t styleIndex = 0) const;
    int32_t unhighlight(const KvLmEntityId& entity,
                        const KvLmSubItemPath& path = KvLmSubItemPath()) const;
    bool isHighlighted(const KvLmEntityId& entity,
                       const KvLmSubItemPath& path = KvLmSubItemPath()) const;
    /// The objects of `model` that the items of `moving` meet (KvLmCollisionDetector::detect):
    /// fills `who` and returns the with-whom result; `status` 0 on success.
    KvLmCollidedResultPtr collisionDetection(const KvLmSelectionSetPtr& moving,
                                             const KvLmModelId& model,
                                             const KvLmCollidedResultPtr& who, int32_t level,
                                             bool flag, double tolerance,
                                             int32_t* status = nullptr) const;
    /// The three collide operations (KvLmCollisionDetector::collide): all within a model, a
    /// set against a model, a set against a set; each appends to `pairs` and returns 0 or a
    /// result code (kvLmGetResultCodeDescription gives its text).
    /// `pairs` holds at most the options' bound; `cut`, when given, says what a run that met
    /// it left out.
    int32_t collide(const KvLmModelId& model, KvLmCollidedPairsArray& pairs,
                    const KvLmCollisionOptions& options, KvLmCollisionCut* cut = nullptr) const;
    int32_t collide(const KvLmSelectionSetPtr& set, const KvLmModelId& model,
                    KvLmCollidedPairsArray& pairs, const KvLmCollisionOptions& options,
                    KvLmCollisionCut* cut = nullptr) const;
    int32_t collide(const KvLmSelectionSetPtr& first, const KvLmSelectionSetPtr& second,
                    KvLmCollidedPairsArray& pairs, const KvLmCollisionOptions& options,
                    KvLmCollisionCut* cut = nullptr) const;
    void beginFixedFrameRate(double framesPerSecond) const;
    void endFixedFrameRate() const;
    bool isFixedFrameRateMode() const;
};

/// A graphics device: views, options, background and window binding.
class LM_ORRERY_EXPORT KvLmGsDevice : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmGsDevice)
public:
    virtual KvLmGsDeviceId getId() const = 0;
    virtual bool isActive() const = 0;
    /// Makes this the database's active device.
    virtual void setActive() = 0;
    virtual int32_t numViews() const = 0;
    virtual KvLmGsViewId viewAt(int32_t index) const = 0;
    virtual KvLmGsViewId getActiveView() const = 0;
    /// 0, or 6 when the view is not one of this device's.
    virtual int32_t setActiveView(const KvLmGsViewId& view) = 0;
    /// A new view; it is not shown until added (addView). The first added view becomes active.
    virtual KvLmGsViewId createView(const KvString& name, bool flag = true) = 0;
    virtual int32_t addView(const KvLmGsViewId& view) = 0;
    /// Takes a view out of the views the device shows (an overlay also leaves its owner); the
    /// view stays and may be added again. 0, or 6 when it is not one of the device's.
    virtual int32_t removeView(const KvLmGsViewId& view) = 0;
    /// Removes the view (and its sibling views) from the device and the database.
    virtual int32_t eraseView(const KvLmGsViewId& view) = 0;
    /// KvLmGsDeviceKind.
    KV_LM_PROP(int32_t, getDeviceKind, setDeviceKind)
    /// Background colour 0x00BBGGRR.
    KV_LM_PROP(uint32_t, getBackgroundColor, setBackgroundColor)
    /// Options by number, 0 to kMaxDeviceOption. A getter stores 0 (kOk) in `result`, 5 for a
    /// number outside that range and 4 for an option the device was told it lacks
    /// (setOptionSupported); those read 0 and their setters do nothing. An option never set
    /// reads 0. Every setter call counts (getOptionSetCount), whether it changes the value or not.
    static constexpr int32_t kMaxDeviceOption = 40;
    virtual bool getOptionBool(int32_t option, int32_t* result = nullptr) const = 0;
    virtual int32_t setOptionBool(int32_t option, bool value) = 0;
    virtual int32_t getOptionInt(int32_t option, int32_t* result = nullptr) const = 0;
    virtual int32_t setOptionInt(int32_t option, int32_t value) = 0;
    virtual int16_t getOptionInt16(int32_t option, int32_t* result = nullptr) const = 0;
    virtual int32_t setOptionInt16(int32_t option, int16_t value) = 0;
    virtual double getOptionDouble(int32_t option, int32_t* result = nullptr) const = 0;
    virtual int32_t setOptionDouble(int32_t option, double value) = 0;
    /// Whether the device offers an option (all of 0 to kMaxDeviceOption do until told otherwise).
    virtual int32_t setOptionSupported(int32_t option, bool supported) = 0;
    /// Setter calls for one option since the device was made.
    virtual int64_t getOptionSetCount(int32_t option) const = 0;
    /// The device's own 2D anti-aliasing: `effective` false gives the setting, true whether it is
    /// in use (the setting on a device bound to a window).
    virtual bool getAntiAliasing2d(bool effective) const = 0;
    virtual int32_t setAntiAliasing2d(bool on) = 0;
    /// Line weight configuration 0 point weight, 1 cap style, 2 join style.
    virtual uint8_t getLineWeightConfig(int32_t which) const = 0;
    virtual int32_t setLineWeightConfig(int32_t which, uint8_t value) = 0;
    /// Palette entries (R bits 0-7, G 8-15, B 16-23); 0, or 5 for a count other than 256.
    virtual std::vector<uint32_t> getLogicalPalette() const = 0;
    virtual int32_t setLogicalPalette(const uint32_t* entries, int32_t count) = 0;

    /// Binds the device to a native window; 0 on success, 78 for a kind without a device here
    /// (DirectX, GDI).
    virtual int32_t setupWindow(int64_t nativeHandle, const KvLmGsRect& rect, int32_t kind) = 0;
    virtual int64_t getNativeWindow() const = 0;
    virtual void releaseGraphics() = 0;
    virtual void resize(const KvLmGsRect& rect) = 0;
    /// xmin, xmax, ymin, ymax; false when no rectangle was set (arguments untouched).
    virtual bool getDeviceRect(KvLmGsRect& rect) const = 0;
    virtual void invalidate() = 0;
    /// Marks the device drawn.
    virtual void update(bool all = true) = 0;
    virtual bool hasPendingUpdates() const = 0;
    KV_LM_PROP(bool, getShowFrameRate, setShowFrameRate)
    /// Regeneration: what the renderer keeps of the scene (tessellations, extents) is dropped
    /// for every model of the database, for the models the device's views show, or (on the
    /// view) for the models of one view; the next frame builds it again.
    virtual void regenAll() = 0;
    virtual void regenVisible() = 0;
    virtual KvLmGsDeviceCounters getCounters() const = 0;
    /// Highlight style in use and the list of styles.
    virtual KvLmHighlightStyleId getHighlightStyle() const = 0;
    virtual int32_t setHighlightStyle(const KvLmHighlightStyleId& style, bool flag = true) = 0;
    KV_LM_PROP(std::vector<KvLmHighlightStyleId>, getHighlightStyles, setHighlightStyles)
    /// The view whose viewport holds the device point (null when none).
    virtual KvLmGsViewId viewAtPoint(int32_t x, int32_t y) const = 0;

    /// Draws the device off screen into an image (KvLmGsRenderer::renderDevice).
    int32_t renderToImage(int32_t width, int32_t height, KvLmGsImage& image) const;
    /// The last frame update() drew (KvLmGsRenderer::getLastFrame).
    bool getLastFrame(KvLmGsImage& image) const;
};
