// KvLmGroundShadow: a soft dark footprint of a model on the ground plane under it.
#pragma once

#include <LM_OrreryTools/LM_OrreryToolsExport.h>

#include <LM_Orrery/KvLmIds.h>

#include <cstdint>

/// The shadow is a model of its own ("$GroundShadow") added to the view: a few nested, filled,
/// translucent rectangles under the model's extents on the plane `axisPlane` (0: xy, below
/// the lowest z; 1: yz, 2: zx), `sizeFactor` times the footprint, `gapFactor` of the
/// model's height below it, fading out over `softness` of its size, the darkest part of
/// opacity `darkness`. Only shaded views can take it (isViewAllowGroundShadow); a shown shadow
/// is drawn only where faces are shaded (not in render modes 0-2), by OpenGLES2 devices (kind
/// 0), and under a visual style only when the style's option 24 is set.
class LM_ORRERYTOOLS_EXPORT KvLmGroundShadow {
public:
    KvLmGroundShadow() = default;
    ~KvLmGroundShadow();
    KvLmGroundShadow(const KvLmGroundShadow&) = delete;
    KvLmGroundShadow& operator=(const KvLmGroundShadow&) = delete;

    /// Adds the shadow of `model` to `view`; false (nothing added) when the view cannot show it,
    /// the model has no extents or an id is gone. An existing shadow is removed first.
    bool add(const KvLmModelId& model, const KvLmGsViewId& view, int32_t axisPlane,
             double darkness);
    /// Removes the shadow (its model leaves the view and the database).
    void remove();
    bool isShown() const { return m_shown; }
    /// Whether the view draws shaded faces: render mode 3 to 6, or, with visual styles on
    /// (device option 12) and a style set on the view, a style whose option 0 (faces) is 2.
    static bool isViewAllowGroundShadow(const KvLmGsViewId& view);
    /// The device option that switches visual styles on, the style option of the faces (2:
    /// shaded) and the style option that lets a shown shadow be drawn.
    static constexpr int32_t kUseVisualStylesOption = 12;
    static constexpr int32_t kFaceStyleOption = 0;
    static constexpr int32_t kShadowStyleOption = 24;

    double m_sizeFactor = 1.2;
    double m_gapFactor = 0.01;
    double m_softness = 0.1;
    bool m_shown = false;

private:
    KvLmModelId m_shadowModel;
    KvLmGsViewId m_view;
};
