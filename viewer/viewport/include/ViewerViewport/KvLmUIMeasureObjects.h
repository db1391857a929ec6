// The drawn parts of a measurement: the snap options they share and their common base, and the
// measured segment. Each object owns one entity of the measuring tool's model.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <LM_Orrery/KvLmIds.h>

#include <atomic>
#include <cstdint>

class KvLmUIScreenToWorld;

/// Marker size and colour of the measuring tool, with its snap distances in device pixels.
struct SnapOptions {
    double aperture = 30.0;
    int32_t pickBoxSize = 5;
    int32_t snapSize = 3;
    /// Red + green * 256 + blue * 65536.
    uint32_t color = 0x4800F0;
};

/// One drawn part of a measurement, sized for the screen of a view.
class VIEWERVIEWPORT_EXPORT KvLmUIBaseMeasureObject {
public:
    KvLmUIBaseMeasureObject() = default;
    KvLmUIBaseMeasureObject(const KvLmUIBaseMeasureObject&) = delete;
    KvLmUIBaseMeasureObject& operator=(const KvLmUIBaseMeasureObject&) = delete;

    /// Keeps on-screen sizes for the view's camera; the base does nothing.
    virtual void refreshForView(const KvLmGsViewId& view);
    virtual ~KvLmUIBaseMeasureObject();
    /// Stores the flag and shows or hides the entity.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    /// Stores the view and the options (not owned); the classes make their entity.
    virtual void create(const KvLmModelId& model, const KvLmGsViewId* view, SnapOptions* options);
    /// Moves the object to one or two points; the base does nothing.
    virtual void update(const KvGePoint3d* first, const KvGePoint3d* second = nullptr);
    /// Colours the entity (red + green * 256 + blue * 65536).
    virtual void setColor(uint32_t color);

    /// The device view refreshed when the device has no active view.
    int32_t viewIndex() const { return m_viewIndex; }
    const KvLmEntityId& entity() const { return m_entity; }
    const KvLmGeometryDataId& geometry() const { return m_geometry; }

protected:
    /// True when the view, its matrices, the pixel ratio and the marker size are those of the
    /// last call; otherwise remembers them and answers false.
    bool sameAsLastRefresh(const KvLmGsViewId& view);
    /// Makes the next refresh redo its work.
    void forgetLastRefresh() { m_refreshed = false; }
    /// The create of the classes: nothing for a null model; else the base's, then a new hidden
    /// entity of the model in the options' colour and the line weight, named by the format with
    /// the counter's next number, as m_entity, open for writing (null when the model refuses
    /// it).
    KvLmEntityPtr createHiddenEntity(const KvLmModelId& model, const KvLmGsViewId* view,
                                     SnapOptions* options, const char16_t* nameFormat,
                                     std::atomic<int>& counter, uint8_t lineWeight);

    int32_t m_viewIndex = 0;
    KvLmEntityId m_entity;
    KvLmGeometryDataId m_geometry;
    bool m_visible = false;
    SnapOptions* m_options = nullptr;
    KvLmGsViewId m_view;

private:
    bool m_refreshed = false;
    uint64_t m_refreshedView = 0;
    double m_refreshedRatio = 0.0;
    int32_t m_refreshedSize = 0;
    KvGeMatrix3d m_refreshedMatrices[4];
};

/// The measured segment: a two-point polyline of entity "LineEntity_<n>".
class VIEWERVIEWPORT_EXPORT KvLmUIMeasureLine : public KvLmUIBaseMeasureObject {
public:
    ~KvLmUIMeasureLine() override;
    void create(const KvLmModelId& model, const KvLmGsViewId* view, SnapOptions* options) override;
    /// Sets the segment from the first to the second point.
    void update(const KvGePoint3d* first, const KvGePoint3d* second = nullptr) override;
};

/// Marker shapes: 0 `Circle`, 1 `Square`, 2 `Cross`, 3 `Triangle`.
namespace SnapMarkerKind {
enum Kind : int32_t { Circle = 0, Square = 1, Cross = 2, Triangle = 3 };
}

/// The marker of a snapped point, entity "Snap_Entity_<n>": a disc, a square, a cross or a
/// triangle of constant size on screen; one shape shows at a time.
class VIEWERVIEWPORT_EXPORT KvLmUISnapPoint : public KvLmUIBaseMeasureObject {
public:
    ~KvLmUISnapPoint() override;
    void refreshForView(const KvLmGsViewId& view) override;
    void create(const KvLmModelId& model, const KvLmGsViewId* view, SnapOptions* options) override;
    /// Moves the marker to the first point.
    void update(const KvGePoint3d* first, const KvGePoint3d* second = nullptr) override;
    void setMarkerKind(int kind);

    int32_t markerKind() const { return m_markerKind; }
    const KvGePoint3d& position() const { return m_position; }
    const KvLmGeometryDataId& circle() const { return m_circle; }
    const KvLmGeometryDataId& square() const { return m_square; }
    const KvLmGeometryDataId& crossLine(int i) const { return m_crossLines[i]; }
    const KvLmGeometryDataId& triangleLine(int i) const { return m_triangleLines[i]; }

private:
    /// Rebuilds the square, cross and triangle about the position's device point in a view.
    void shape(const KvLmGsViewId& view);

    KvLmGeometryDataId m_circle;
    KvLmGeometryDataId m_square;
    KvLmGeometryDataId m_crossLines[2];
    KvLmGeometryDataId m_triangleLines[3];
    int32_t m_markerKind = SnapMarkerKind::Circle;
    KvGePoint3d m_position;
};

/// The distance label, entity "TextEntity_<n>": a screen-aligned text at the segment's midpoint
/// over a grey background, both of constant size on screen. Labels share the database's text
/// style "$SnapTextStyle"; the last label of a database that goes removes it.
class VIEWERVIEWPORT_EXPORT KvLmUIMeasureText : public KvLmUIBaseMeasureObject {
public:
    ~KvLmUIMeasureText() override;
    void refreshForView(const KvLmGsViewId& view) override;
    void create(const KvLmModelId& model, const KvLmGsViewId* view, SnapOptions* options) override;
    /// Shows the distance of the two points ("%.3f", always with a dot) at their midpoint.
    void update(const KvGePoint3d* first, const KvGePoint3d* second = nullptr) override;

    const KvLmTextStyleId& textStyle() const { return m_textStyle; }
    const KvLmGeometryDataId& background() const { return m_background; }

    /// The label text of a distance.
    static KvString distanceText(double distance);

private:
    void placeBackground(const KvLmUIScreenToWorld& view);

    KvLmTextStyleId m_textStyle;
    KvLmDatabaseId m_database;
    KvLmGeometryDataId m_background;
};
