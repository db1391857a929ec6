// KvLmAnimation: a camera animation that a view advances frame by frame.
#pragma once

#include <LM_OrreryTools/LM_OrreryToolsExport.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmIds.h>

#include <BK_Ge/KvGePoint3d.h>
#include <BK_Ge/KvGeVector3d.h>

#include <cstdint>

/// Either a transition from one camera to another in a number of steps, or a rotation about an
/// axis through a centre that runs until reset. step() applies the next frame to the view.
class LM_ORRERYTOOLS_EXPORT KvLmAnimation {
public:
    KvLmAnimation() = default;
    /// A transition of `steps` frames (at least 1) from `from` to `to`.
    void setTransition(const KvLmGsViewId& view, const KvLmViewCamera& from,
                       const KvLmViewCamera& to, int32_t steps);
    /// A rotation by `anglePerStep` radians per frame about `axis` through `centre`.
    void setRotation(const KvLmGsViewId& view, const KvGeVector3d& axis, const KvGePoint3d& centre,
                     double anglePerStep);
    /// Starts (or restarts) the animation; false when nothing is set.
    bool start();
    bool isRunning() const { return m_running; }
    /// Applies the next frame; false when the animation has ended (or the view is gone).
    bool step();
    /// Stops; a transition jumps to its final camera. Nothing is left to play: start() then
    /// answers false until a new transition or rotation is set.
    void reset();
    /// 0 none, 1 transition, 2 rotation.
    int32_t kind() const { return m_kind; }
    int32_t stepsDone() const { return m_done; }

private:
    KvLmGsViewId m_view;
    int32_t m_kind = 0;
    bool m_running = false;
    KvLmViewCamera m_from, m_to;
    int32_t m_steps = 1;
    int32_t m_done = 0;
    KvGeVector3d m_axis{0, 0, 1};
    KvGePoint3d m_centre;
    double m_angle = 0;
};
