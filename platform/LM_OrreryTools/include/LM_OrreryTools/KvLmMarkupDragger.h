// Markup draggers: rectangles, circles, freehand handles, clouds and texts drawn on the eye
// plane into the markup a view shows: a visible saved markup of the markups model, else the
// entity "$MarkupTempEntity".
#pragma once

#include <LM_OrreryTools/KvLmDragger.h>
#include <LM_OrreryTools/LM_OrreryToolsExport.h>

#include <LM_Orrery/KvLmValueDefs.h>

#include <BK_Ge/KvGePoint3d.h>

#include <cstdint>
#include <utility>
#include <vector>

/// The common part: the markups model, the registered application, the colour and the line
/// weight. Each stroke is a sub-entity of the markup entity; the geometry of a stroke carries
/// byte user data under the registered application whose first byte is 0 (drawn since the
/// markup was last saved: saving strips it). The geometry of the stroke being made is replaced
/// on every move. The platform state is 1 while a stroke is under way, and only then.
///
/// A stroke is kept once its gesture ends, and a gesture smaller than kMinShapePixels on the
/// screen is no shape: it is dropped. Finishing the dragger (another tool) keeps what the user
/// finished (a cloud's corners, a typed text) and drops only an outline still following the
/// pointer.
class LM_ORRERYTOOLS_EXPORT KvLmMarkupDragger : public KvLmDragger {
public:
    KvLmMarkupDragger(const KvLmGsDeviceId& device, const KvLmModelId& markupsModel,
                      const KvLmRegAppId& regApp, const KvLmColorDef& color, uint8_t weight);
    ~KvLmMarkupDragger() override;

    /// Starts the dragger and shows the markups model over the active view (showMarkupsOver).
    DraggerResult start(KvLmDraggerPtr previous, KvLmExtendedView* view) override;
    KvLmDraggerPtr finish(DraggerResult& result) override;
    /// Abandons the markup in progress.
    DraggerResult processEscape() override;

    /// The least extent, in device pixels, of a gesture that makes a shape.
    static constexpr int kMinShapePixels = 3;

    /// The name of the unsaved markup entity.
    static const char16_t* entityName() { return u"$MarkupTempEntity"; }
    /// The entity the last stroke went into (null before the first stroke).
    KvLmEntityId markupEntity() const { return m_entity; }
    /// The drawn geometries of completed strokes (inside their sub-entities), oldest first.
    const std::vector<KvLmGeometryDataId>& markups() const { return m_done; }
    /// Shows the markups model over a view: in an overlay (a sibling view, drawn after the view
    /// with its camera and a depth buffer of its own, so that no geometry covers a markup),
    /// made when the view has none that shows the model; the model leaves the view itself.
    /// The overlay; null without a view or a model.
    static KvLmGsViewId showMarkupsOver(const KvLmGsViewId& view, const KvLmModelId& markupsModel);
    /// The name of the overlay.
    static const char16_t* overlayName() { return u"$MarkupsOverlay"; }
    /// The entity a new stroke goes into: the first saved markup (any name but entityName())
    /// that is not invisible, else entityName(), made when missing. Null without a model.
    static KvLmEntityId targetEntity(const KvLmModelId& markupsModel, const KvLmColorDef& color,
                                     uint8_t weight);

protected:
    /// Replaces the geometry in progress by a polyline (closed when asked) through the points.
    void showPolyline(const std::vector<KvGePoint3d>& points, bool closed);
    /// Replaces it by a text.
    void showText(const KvGePoint3d& position, const KvString& text, double height);
    /// Keeps the stroke in progress; back to state 0.
    void commit();
    /// Removes the stroke in progress (its sub-entity); back to state 0.
    void discard();
    /// Whether a stroke is under way.
    bool strokeOpen() const { return !m_stroke.isNull(); }
    /// The view's eye plane point under a device pixel.
    KvGePoint3d at(int x, int y) const { return toEyeToWorld(x, y); }
    /// World units per device pixel at the view's target.
    double unitsPerPixel() const;
    /// What finishing the dragger does with the stroke under way: drops it.
    virtual void endOnFinish() { discard(); }

    KvLmModelId m_markupsModel;
    KvLmRegAppId m_regApp;
    KvLmColorDef m_color;
    uint8_t m_weight;
    KvLmEntityId m_entity;
    /// The sub-entity of the stroke under way and its drawn geometry.
    KvLmGeometryDataId m_stroke;
    KvLmGeometryDataId m_current;
    std::vector<KvLmGeometryDataId> m_done;

private:
    /// The stroke's sub-entity, begun in the target entity when none is open.
    KvLmEntityPtr stroke();
    void mark(const KvLmGeometryDataId& g);
};

/// A markup of one drag or two clicks: a press fixes a point and pointer moves reshape the
/// outline; a release away from the press ends it there (press, drag, release), a release at
/// the press leaves it following the pointer (free move) until the next click, which ends it at
/// the last pointer position. An outline too small to be a shape is dropped at its end.
class LM_ORRERYTOOLS_EXPORT KvLmTwoClickMarkupDragger : public KvLmMarkupDragger {
public:
    using KvLmMarkupDragger::KvLmMarkupDragger;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;

protected:
    /// The closed outline from the first click (x0, y0) to the pointer (x, y); empty when there
    /// is none to show (the outline shown stays).
    virtual std::vector<KvGePoint3d> outline(int x0, int y0, int x, int y) const = 0;
    /// Whether the outline from (x0, y0) to (x, y) is big enough to be a shape.
    virtual bool isShape(int x0, int y0, int x, int y) const = 0;

private:
    void update(int x, int y);
    /// Keeps the outline ending at (x, y), or drops it when it is no shape.
    DraggerResult end(int x, int y);
    int m_x0 = 0, m_y0 = 0;
    int m_x = 0, m_y = 0;
    bool m_pressed = false;
};

/// An axis-parallel rectangle on the screen from the first click to the second; a shape when
/// both sides span kMinShapePixels.
class LM_ORRERYTOOLS_EXPORT KvLmRectangleMarkupDragger : public KvLmTwoClickMarkupDragger {
public:
    using KvLmTwoClickMarkupDragger::KvLmTwoClickMarkupDragger;

protected:
    std::vector<KvGePoint3d> outline(int x0, int y0, int x, int y) const override;
    bool isShape(int x0, int y0, int x, int y) const override;
};

/// A circle about the first click through the second; a shape when its radius spans
/// kMinShapePixels.
class LM_ORRERYTOOLS_EXPORT KvLmCircleMarkupDragger : public KvLmTwoClickMarkupDragger {
public:
    using KvLmTwoClickMarkupDragger::KvLmTwoClickMarkupDragger;

protected:
    std::vector<KvGePoint3d> outline(int x0, int y0, int x, int y) const override;
    bool isShape(int x0, int y0, int x, int y) const override;
};

/// Freehand: press, draw, release; a stroke that stays within kMinShapePixels of its press is
/// dropped.
class LM_ORRERYTOOLS_EXPORT KvLmHandleMarkupDragger : public KvLmMarkupDragger {
public:
    using KvLmMarkupDragger::KvLmMarkupDragger;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;

private:
    /// Adds the pointer's point to the stroke under way and shows it; false without one.
    bool extend(int x, int y);
    std::vector<KvGePoint3d> m_points;
    int m_x0 = 0, m_y0 = 0;
    int m_reach = 0; ///< the farthest the pointer went from the press, in pixels (larger axis)
};

/// A revision cloud: each click adds a corner (a release dragged away from its press adds one
/// more there), moves preview the next one; Enter, a click on the first corner (within
/// kClosePixels, three corners at least) or finishing the dragger closes the cloud (scalloped
/// arcs along the outline); Backspace drops the last corner. Corners that span less than
/// kMinShapePixels make no cloud.
class LM_ORRERYTOOLS_EXPORT KvLmCloudMarkupDragger : public KvLmMarkupDragger {
public:
    using KvLmMarkupDragger::KvLmMarkupDragger;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;
    DraggerResult processEnter() override;
    DraggerResult processBackspace() override;

    /// How near the first corner a click closes the cloud, in device pixels.
    static constexpr int kClosePixels = 8;

protected:
    void endOnFinish() override;

private:
    std::vector<KvGePoint3d> cloud(const std::vector<KvGePoint3d>& corners, bool closed) const;
    /// Closes and keeps the cloud when its corners make a shape, else drops it.
    void close();
    std::vector<KvGePoint3d> m_corners;
    /// The corners' device pixels, in step with m_corners.
    std::vector<std::pair<int, int>> m_pixels;
    int m_pressX = 0, m_pressY = 0;
};

/// A click places the text, typing fills it, Backspace deletes, Enter finishes.
class LM_ORRERYTOOLS_EXPORT KvLmTextMarkupDragger : public KvLmMarkupDragger {
public:
    using KvLmMarkupDragger::KvLmMarkupDragger;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processTextInput(const KvString& text) override;
    DraggerResult processBackspace() override;
    DraggerResult processEnter() override;
    const KvString& text() const { return m_text; }

protected:
    /// A typed text is kept, an empty one dropped.
    void endOnFinish() override;

private:
    void update();
    bool m_placed = false;
    KvGePoint3d m_position;
    KvString m_text;
};
