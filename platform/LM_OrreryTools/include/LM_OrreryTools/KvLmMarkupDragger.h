// Markup draggers: rectangles, circles, freehand handles, clouds and texts drawn on the eye
// plane into the entity "$MarkupTempEntity" of a markups model.
#pragma once

#include <LM_OrreryTools/KvLmDragger.h>
#include <LM_OrreryTools/LM_OrreryToolsExport.h>

#include <LM_Orrery/KvLmValueDefs.h>

#include <BK_Ge/KvGePoint3d.h>

#include <cstdint>
#include <vector>

/// The common part: the markups model, the registered application under which each markup
/// geometry carries one byte of user data (1: a markup made by a dragger), the colour and the
/// line weight. The geometry of the markup being made is replaced on every move; when a markup
/// is completed it stays in "$MarkupTempEntity" and the next one starts afresh.
class LM_ORRERYTOOLS_EXPORT KvLmMarkupDragger : public KvLmDragger {
public:
    KvLmMarkupDragger(const KvLmGsDeviceId& device, const KvLmModelId& markupsModel,
                      const KvLmRegAppId& regApp, const KvLmColorDef& color, uint8_t weight);
    ~KvLmMarkupDragger() override;

    DraggerResult start(KvLmDraggerPtr previous, KvLmExtendedView* view) override;
    KvLmDraggerPtr finish(DraggerResult& result) override;
    /// Abandons the markup in progress.
    DraggerResult processEscape() override;

    /// The name of the entity markups are drawn into.
    static const char16_t* entityName() { return u"$MarkupTempEntity"; }
    /// The markup entity (null before the first markup).
    KvLmEntityId markupEntity() const { return m_entity; }
    /// Geometries of completed markups, oldest first.
    const std::vector<KvLmGeometryDataId>& markups() const { return m_done; }

protected:
    /// Replaces the geometry in progress by a polyline (closed when asked) through the points.
    void showPolyline(const std::vector<KvGePoint3d>& points, bool closed);
    /// Replaces it by a text.
    void showText(const KvGePoint3d& position, const KvString& text, double height);
    /// Keeps the geometry in progress as a completed markup.
    void commit();
    /// Removes the geometry in progress.
    void discard();
    /// The view's eye plane point under a device pixel.
    KvGePoint3d at(int x, int y) const { return toEyeToWorld(x, y); }
    /// World units per device pixel at the view's target.
    double unitsPerPixel() const;

    KvLmModelId m_markupsModel;
    KvLmRegAppId m_regApp;
    KvLmColorDef m_color;
    uint8_t m_weight;
    KvLmEntityId m_entity;
    KvLmGeometryDataId m_current;
    std::vector<KvLmGeometryDataId> m_done;

private:
    KvLmEntityPtr entity();
    void mark(const KvLmGeometryDataId& g);
};

/// Press, drag, release: an axis-parallel rectangle on the screen.
class LM_ORRERYTOOLS_EXPORT KvLmRectangleMarkupDragger : public KvLmMarkupDragger {
public:
    using KvLmMarkupDragger::KvLmMarkupDragger;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;

private:
    void update(int x, int y);
    int m_x0 = 0, m_y0 = 0;
};

/// Press at the centre, drag the radius, release.
class LM_ORRERYTOOLS_EXPORT KvLmCircleMarkupDragger : public KvLmMarkupDragger {
public:
    using KvLmMarkupDragger::KvLmMarkupDragger;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;

private:
    void update(int x, int y);
    int m_x0 = 0, m_y0 = 0;
};

/// Freehand: press, draw, release.
class LM_ORRERYTOOLS_EXPORT KvLmHandleMarkupDragger : public KvLmMarkupDragger {
public:
    using KvLmMarkupDragger::KvLmMarkupDragger;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;

private:
    std::vector<KvGePoint3d> m_points;
};

/// A revision cloud: each click adds a corner, moves preview the next one, Enter closes the
/// cloud (scalloped arcs along the outline); Backspace drops the last corner.
class LM_ORRERYTOOLS_EXPORT KvLmCloudMarkupDragger : public KvLmMarkupDragger {
public:
    using KvLmMarkupDragger::KvLmMarkupDragger;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;
    DraggerResult processEnter() override;
    DraggerResult processBackspace() override;

private:
    std::vector<KvGePoint3d> cloud(const std::vector<KvGePoint3d>& corners, bool closed) const;
    std::vector<KvGePoint3d> m_corners;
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

private:
    void update();
    bool m_placed = false;
    KvGePoint3d m_position;
    KvString m_text;
};
