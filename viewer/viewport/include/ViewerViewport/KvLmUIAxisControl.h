// KvLmUIAxisControl and KvLmUIRotationAxisControl: on-screen manipulators drawn in an overlay
// view over a main view, turning pointer drags into transformation matrices.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <QString>

/// Three arrows "X", "Y", "Z" along the world axes, 75 pixels long whatever the zoom. The
/// owner calls setParentView, createAt, then highlightAt on hover, beginDrag on a press, drag
/// on each move (applying the step), commitTransform and highlightAt on release, updateScale
/// on view changes, clearHighlight and hide to remove it.
class VIEWERVIEWPORT_EXPORT KvLmUIAxisControl {
public:
    KvLmUIAxisControl();
    /// hide(), then the model leaves its database and the view its device.
    virtual ~KvLmUIAxisControl();
    KvLmUIAxisControl(const KvLmUIAxisControl&) = delete;
    KvLmUIAxisControl& operator=(const KvLmUIAxisControl&) = delete;

    /// Shows the control at `origin`; false without a parent view, device or model, or when a
    /// part cannot be built.
    virtual bool createAt(const KvGePoint3d& origin);
    /// Keeps the control's screen size after a zoom.
    virtual void updateScale();
    /// The step since the previous move for a drag to device pixel (x, y); false without a
    /// highlighted part.
    virtual bool drag(int x, int y, KvGeMatrix3d& step);

    void setParentView(const KvLmGsViewId& view) { m_parentView = view; }
    /// Starts a drag: the press's world point (the origin without a parent view).
    KvGePoint3d beginDrag(int x, int y);
    /// Highlights the part under device pixel (x, y); true when the highlight changed.
    bool highlightAt(int x, int y);
    void setHighlighted(const KvLmEntityId& entity, bool on);
    void clearHighlight();
    /// Moves the origin and the parts by the drag's transform, which becomes the identity.
    void commitTransform();
    /// Takes the view out of the parent's device and empties the model (both kept for reuse).
    void hide();
    void applyTransform();
    /// The world point under a device pixel of the parent view ((0, 0, 0) without one).
    KvGePoint3d toParentWorld(int x, int y) const;

    const KvLmModelId& model() const { return m_model; }
    const KvLmGsViewId& axisView() const { return m_axisView; }
    const KvLmGsViewId& parentView() const { return m_parentView; }
    const KvGePoint3d& origin() const { return m_origin; }
    double pixelDensity() const { return m_pixelDensity; }
    double scale() const { return m_scale; }
    bool created() const { return m_created; }
    const KvLmEntityId& highlighted() const { return m_highlighted; }
    const KvGeMatrix3d& transform() const { return m_transform; }
    /// The entity of a part by name (null when there is none).
    KvLmEntityId partNamed(const QString& name) const;

    /// The highlight colour of the part under the pointer.
    static KvLmColorDef highlightColor() { return KvLmColorDef(255, 128, 0); }

protected:
    /// Builds one part; false for an unknown name or when the model or view does not open.
    virtual bool buildPart(const QString& name);
    /// View and model made or reused and shown; the parts of `names` built in order.
    bool show(const KvGePoint3d& origin, const QStringList& names);
    /// The larger pixels-per-unit of the parent view at the origin (0 when it does not open).
    double currentPixelsPerUnit() const;
    /// Step and transform from the new drag matrix.
    void takeStep(const KvGeMatrix3d& next, KvGeMatrix3d& step);

    KvLmModelId m_model;
    KvLmGsViewId m_axisView;
    KvLmGsViewId m_parentView;
    KvGePoint3d m_origin;
    double m_pixelDensity = 1.0;
    double m_scale = 1.0;
    bool m_created = false;
    KvLmEntityId m_highlighted;
    KvLmColorDef m_savedColor;
    KvGePoint3d m_dragStart;
    KvGeMatrix3d m_transform;
};

/// A ball "Origin" moving along the plane's normal and two handles "U" and "V" rotating about
/// the plane's in-plane axes; the rings keep 75 pixels on screen.
class VIEWERVIEWPORT_EXPORT KvLmUIRotationAxisControl : public KvLmUIAxisControl {
public:
    void updateScale() override;
    bool drag(int x, int y, KvGeMatrix3d& step) override;
    bool createRotationAt(const KvGePoint3d& origin, const KvGeVector3d& axisU,
                          const KvGeVector3d& axisV);
    /// The axes follow a committed rotation.
    void transformAxes();

    const KvGeVector3d& axisU() const { return m_axisU; }
    const KvGeVector3d& axisV() const { return m_axisV; }
    double ringRadius() const { return m_ringRadius; }
    /// The drag matrix of a part for the offset w (world, from the press) with the camera
    /// direction `eye` (position - target); false for another part name.
    bool dragMatrix(const QString& part, const KvGeVector3d& w, const KvGeVector3d& eye,
                    KvGeMatrix3d& out) const;

protected:
    bool buildPart(const QString& name) override;

    KvGeVector3d m_axisU;
    KvGeVector3d m_axisV;
    double m_ringRadius = 0.0;
};
