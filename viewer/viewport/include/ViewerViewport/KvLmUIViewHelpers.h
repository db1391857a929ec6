// View helpers: device pixels to world points, the orbit tools' guide colours and the warnings of
// the view's tools.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <functional>

class KvLmSelectionSet;
class QSize;
class QString;
class QWidget;
struct KvLmGsRect;

/// The world point under device pixel (x, y) of the view, on its eye plane. A view that does
/// not open raises the toolkit's null-interface error (12).
VIEWERVIEWPORT_EXPORT KvGePoint3d screenToWorld(int x, int y, const KvLmGsViewId& view);

/// The device rectangle of a widget area of `size` logical pixels: left and top 0, right and
/// bottom the size times the widget's device pixel ratio, rounded.
VIEWERVIEWPORT_EXPORT KvLmGsRect devicePixelRect(const QWidget& widget, const QSize& size);

/// screenToWorld for many pixels of one view, its matrices read once; and the view's
/// world-to-device matrix. A view that does not open raises the toolkit's error (12).
class VIEWERVIEWPORT_EXPORT KvLmUIScreenToWorld {
public:
    explicit KvLmUIScreenToWorld(const KvLmGsViewId& view);
    KvGePoint3d operator()(int x, int y) const;
    const KvGeMatrix3d& worldToDevice() const { return m_worldToDevice; }

private:
    KvGeMatrix3d m_deviceToEye, m_eyeToWorld, m_worldToDevice;
    double m_depth = 0.0;
};

/// Moves a hover mark to the single entity a pick gave (`picked`, may be null): `mark` takes it
/// off the entity `marked` held and puts it on the hit, which `marked` then holds. Without a
/// single hit the mark is dropped. False when nothing changed.
VIEWERVIEWPORT_EXPORT bool
moveHoverMark(KvLmEntityId& marked, const KvLmSelectionSet* picked,
              const std::function<void(const KvLmEntityId&, bool)>& mark);

/// The world extents of what a view shows of the scene: its models except the viewer's hidden
/// service models (names beginning with "$": grid, draggers, markups, shadows). False when
/// there is nothing with extents.
VIEWERVIEWPORT_EXPORT bool sceneExtentsOf(const KvLmGsViewPtr& view, KvGeExtents3d& extents);

/// Calls `visit` with each entity of `model` (id and the entity opened in `mode`), the model
/// opened in `mode`; entities that do not open are passed over. False, with nothing visited,
/// for a null model id or a model that does not open.
VIEWERVIEWPORT_EXPORT bool
forEachOpenEntity(const KvLmModelId& model, int32_t mode,
                  const std::function<void(const KvLmEntityId&, const KvLmEntityPtr&)>& visit);

/// Calls `visit` with an entity; a block reference (opened with `insertMode`) passes every
/// entity of its block to the same routine (nested references followed); other kinds and null
/// ids are left alone.
VIEWERVIEWPORT_EXPORT void
forEachBlockEntity(const KvLmEntityId& entity, int32_t insertMode,
                   const std::function<void(const KvLmEntityId&)>& visit);

/// Clears an entity's own visual style: an entity gets the null style; a block reference passes
/// every entity of its block to the same routine (nested references followed); other kinds and
/// null ids are left alone.
VIEWERVIEWPORT_EXPORT void clearEntityVisualStyle(const KvLmEntityId& entity);

/// The orbit draggers' guide colours: two greens side by side (picked by a switch) and a red.
VIEWERVIEWPORT_EXPORT const KvLmColorDef* orbitGuideColors();
VIEWERVIEWPORT_EXPORT const KvLmColorDef& orbitGuideRed();

/// A warning box with its title and text over a widget of the view (through the viewer's
/// prompts); returns when it is closed.
VIEWERVIEWPORT_EXPORT void showViewWarning(QWidget* parent, const QString& title,
                                           const QString& text);
