// KvLmAnimation: a camera animation that a view advances frame by frame.
#include <LM_OrreryTools/KvLmAnimation.h>

#include <BK_Ge/KvGeMatrix3d.h>

#include <algorithm>
#include <cmath>

// Plays one camera change on a view, frame by frame: setTransition or setRotation loads it, start
// arms it, and the caller then calls step once per frame until it answers false. A transition ends
// by itself after its steps, while a rotation runs on until it is reset, replaced or its view is
// gone. The view is held by id and opened anew on each call, so it may vanish between frames.
void KvLmAnimation::setTransition(const KvLmGsViewId& view, const KvLmViewCamera& from,
                                  const KvLmViewCamera& to, int32_t steps) {
    m_view = view;
    m_kind = 1;
    m_from = from;
    m_to = to;
    m_steps = std::max(steps, 1);
    m_done = 0;
    m_running = false;
}

void KvLmAnimation::setRotation(const KvLmGsViewId& view, const KvGeVector3d& axis,
                                const KvGePoint3d& centre, double anglePerStep) {
    m_view = view;
    m_kind = 2;
    m_axis = axis.isZeroLength() ? KvGeVector3d(0, 0, 1) : axis.normal();
    m_centre = centre;
    m_angle = std::isfinite(anglePerStep) ? anglePerStep : 0.0;
    m_done = 0;
    m_running = false;
}

bool KvLmAnimation::start() {
    m_done = 0;
    m_running = m_kind != 0 && !m_view.openObject().isNull();
    return m_running;
}

bool KvLmAnimation::step() {
    if (!m_running)
        return false;
    KvLmGsViewPtr v = m_view.openObject(1);
    if (v.isNull()) {
        m_running = false;
        return false;
    }
    ++m_done;
    if (m_kind == 1) {
        // Smooth start and end.
        double t = double(m_done) / m_steps;
        // Of 12 steps, the 3rd gives t = 0.25 and s = 0.15625, the 6th gives 0.5 for both.
        double s = t * t * (3 - 2 * t);
        auto mixP = [&](const KvGePoint3d& a, const KvGePoint3d& b) { return a + (b - a) * s; };
        KvLmViewCamera c = m_to;
        c.m_position = mixP(m_from.m_position, m_to.m_position);
        c.m_target = mixP(m_from.m_target, m_to.m_target);
        KvGeVector3d up = m_from.m_up + (m_to.m_up - m_from.m_up) * s;
        c.m_up = up.isZeroLength() ? m_to.m_up : up.normal();
        c.m_fieldWidth = m_from.m_fieldWidth + (m_to.m_fieldWidth - m_from.m_fieldWidth) * s;
        c.m_fieldHeight = m_from.m_fieldHeight + (m_to.m_fieldHeight - m_from.m_fieldHeight) * s;
        // The last frame sets the end camera itself, so no rounding from the mixing is left in the
        // view.
        v->setCamera(m_done >= m_steps ? m_to : c);
        if (m_done >= m_steps)
            m_running = false;
        return true;
    }
    KvGeMatrix3d r = KvGeMatrix3d::rotation(m_angle, m_axis, m_centre);
    // Turns the camera the view has now, so a camera set between two frames is carried on from.
    KvLmViewCamera c = v->getCamera();
    c.m_position.transformBy(r);
    c.m_target.transformBy(r);
    c.m_up.transformBy(r);
    v->setCamera(c);
    return true;
}

// A running transition jumps to its end camera, a rotation stops where it is. Afterwards start
// fails until something is loaded again.
void KvLmAnimation::reset() {
    if (m_running && m_kind == 1) {
        if (KvLmGsViewPtr v = m_view.openObject(1); !v.isNull())
            v->setCamera(m_to);
    }
    m_running = false;
    m_kind = 0;
}
