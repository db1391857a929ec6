// KvLmGsDepthProbe: which world points a view shows, from the depth of what it draws.
#include <LM_Orrery/KvLmGsDepthProbe.h>

#include "LmGsDraw.h"
#include "LmGsPick.h"

#include <LM_OrreryRaster/KvLmRasterFrame.h>

#include <LM_Orrery/KvLmGs.h>

#include <algorithm>
#include <cmath>

using namespace LmGs;

struct KvLmGsDepthProbe::Impl {
    KvLmGsViewPtr view;
    KvLmGsDevicePtr device;
    int ox = 0, oy = 0, vw = 0, vh = 0; ///< the view's pixels in the device
    Camera cam;
    bool usable = false;
    /// The area drawn at once, in view pixels, and its frame once drawn.
    int ax = 0, ay = 0, aw = 0, ah = 0;
    mutable bool drawn = false;
    mutable KvLmRasterFrame area;

    /// The eye distance (along the view's axis) of a window depth 0..1 of the camera.
    double eyeDistanceOf(double windowZ) const {
        const double ndc = 2 * windowZ - 1;
        const KvGeMatrix3d& p = cam.projection;
        if (!cam.perspective)
            return -(ndc - p.entry[2][3]) / p.entry[2][2];
        return -p.entry[2][3] / (-ndc - p.entry[2][2]);
    }
    /// The farthest eye distance drawn at the 3 x 3 pixels about (ix, iy) of `frame`, whose
    /// pixel (0, 0) is view pixel (fx, fy); false when no pixel there holds anything.
    bool farthestDrawn(const KvLmRasterFrame& frame, int fx, int fy, int ix, int iy,
                       double& distance) const {
        bool any = false;
        for (int y = iy - 1; y <= iy + 1; ++y)
            for (int x = ix - 1; x <= ix + 1; ++x) {
                if (x < 0 || y < 0 || x >= vw || y >= vh)
                    continue;
                const float z = frame.depthAt(x - fx, y - fy);
                if (!(z < 1.0f))
                    return false; // nothing drawn next to the point: it shows there
                const double d = eyeDistanceOf(z);
                distance = any ? std::max(distance, d) : d;
                any = true;
            }
        return any;
    }
};

KvLmGsDepthProbe::KvLmGsDepthProbe(const KvLmGsViewId& view, double x, double y, int radius)
    : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    m.view = view.isNull() ? KvLmGsViewPtr() : view.openObject();
    if (m.view.isNull())
        return;
    const KvLmGsRect r = m.view->getDeviceRect();
    m.ox = std::min(r.m_left, r.m_right);
    m.oy = std::min(r.m_top, r.m_bottom);
    m.vw = std::abs(r.m_right - r.m_left);
    m.vh = std::abs(r.m_bottom - r.m_top);
    if (m.vw <= 0 || m.vh <= 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    m.device = m.view->getDevice().openObject();
    m.cam = cameraOf(m.view, m.vw, m.vh);
    radius = std::clamp(radius, 0, 512);
    m.ax = int(std::floor(x)) - m.ox - radius - 1;
    m.ay = int(std::floor(y)) - m.oy - radius - 1;
    m.aw = m.ah = 2 * radius + 3;
    m.usable = true;
}

KvLmGsDepthProbe::~KvLmGsDepthProbe() = default;

bool KvLmGsDepthProbe::isSeen(const KvGePoint3d& world) const {
    const Impl& m = *m_impl;
    if (!m.usable)
        return true;
    const double p[3] = {world.x, world.y, world.z};
    double x = 0, y = 0, z = 0;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) ||
        !m.cam.toDevice(p, x, y, z))
        return false;
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    if (ix < 0 || iy < 0 || ix >= m.vw || iy >= m.vh)
        return false;
    double drawnAt = 0;
    bool covered = false;
    if (ix - 1 >= m.ax && iy - 1 >= m.ay && ix + 1 < m.ax + m.aw && iy + 1 < m.ay + m.ah) {
        if (!m.drawn) {
            drawRegionDepth(m.view, m.device, m.vw, m.vh, m.ax, m.ay, m.aw, m.ah, m.area);
            m.drawn = true;
        }
        covered = m.farthestDrawn(m.area, m.ax, m.ay, ix, iy, drawnAt);
    } else {
        KvLmRasterFrame own;
        drawRegionDepth(m.view, m.device, m.vw, m.vh, ix - 1, iy - 1, 3, 3, own);
        covered = m.farthestDrawn(own, ix - 1, iy - 1, ix, iy, drawnAt);
    }
    if (!covered)
        return true;
    // The point's own distance and the world size of a pixel there.
    double e[4];
    applyHomogeneous(m.cam.worldToEye, p, e);
    const double distance = -e[2];
    double pixel = 2 * m.cam.m_halfW / m.cam.width;
    if (m.cam.perspective)
        pixel *= std::max(distance, 0.0) / m.cam.m_dist;
    const double depthRange = std::fabs(m.cam.farZ - m.cam.nearZ);
    const double tolerance = kTolerancePixels * pixel + 1e-6 * depthRange;
    return distance - drawnAt <= tolerance;
}
