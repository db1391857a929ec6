// The view camera of the renderer.
#include "LmGsCamera.h"

#include "LmGsField.h"
#include "LmGsScene.h"

#include <algorithm>
#include <cmath>

namespace LmGs {

namespace {
void normalize(double v[3]) {
    double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        v[0] /= l, v[1] /= l, v[2] /= l;
}
void cross(const double a[3], const double b[3], double r[3]) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

void Camera::setup(const KvLmViewCamera& cam, int w, int h, const KvGeExtents3d* extents) {
    // At least one pixel each way, so fromDevice can divide by the size.
    width = std::max(w, 1);
    height = std::max(h, 1);
    perspective = cam.m_projection != 0;
    double dir[3] = {cam.m_target.x - cam.m_position.x, cam.m_target.y - cam.m_position.y,
                     cam.m_target.z - cam.m_position.z};
    double dist = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // Written as a negation so that NaN is caught too. With position and target in one place, the
    // camera looks down world -z from a distance of 1.
    if (!(dist > 0) || !std::isfinite(dist)) {
        dir[0] = 0, dir[1] = 0, dir[2] = -1;
        dist = 1;
    }
    // The eye looks down its own -z, so z runs from the target back to the position and the target
    // lies at (0, 0, -dist).
    double z[3] = {-dir[0] / dist, -dir[1] / dist, -dir[2] / dist};
    double up[3] = {cam.m_up.x, cam.m_up.y, cam.m_up.z};
    double x[3];
    cross(up, z, x);
    // An up vector that is zero or parallel to the view yields no x axis. World z stands in, or
    // world y when the view runs nearly along z: for z = (0, 0, 1), x becomes (1, 0, 0).
    if (std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) < 1e-12) {
        double alt[3] = {std::fabs(z[2]) < 0.9 ? 0.0 : 0.0, std::fabs(z[2]) < 0.9 ? 0.0 : 1.0,
                         std::fabs(z[2]) < 0.9 ? 1.0 : 0.0};
        cross(alt, z, x);
    }
    normalize(x);
    double y[3];
    cross(z, x, y);
    const double p[3] = {cam.m_position.x, cam.m_position.y, cam.m_position.z};
    KvGeMatrix3d we;
    for (int j = 0; j < 3; ++j) {
        we.entry[0][j] = x[j];
        we.entry[1][j] = y[j];
        we.entry[2][j] = z[j];
    }
    // The translation puts the camera position at the eye origin.
    we.entry[0][3] = -(x[0] * p[0] + x[1] * p[1] + x[2] * p[2]);
    we.entry[1][3] = -(y[0] * p[0] + y[1] * p[1] + y[2] * p[2]);
    we.entry[2][3] = -(z[0] * p[0] + z[1] * p[1] + z[2] * p[2]);
    worldToEye = we;
    eyeToWorld = we.inverse();

    double fieldW, fieldH;
    effectiveField(cam.m_fieldWidth, cam.m_fieldHeight, width, height, fieldW, fieldH);
    const double halfW = fieldW / 2, halfH = fieldH / 2;

    // Depth range from the scene in eye space.
    double zmin = -dist - 1, zmax = -dist + 1;
    if (extents && extents->isValidExtents()) {
        const KvGePoint3d& a = extents->minPoint();
        const KvGePoint3d& b = extents->maxPoint();
        zmin = 1e300, zmax = -1e300;
        // All eight corners are needed, since after rotation any of them can be the nearest or the
        // farthest.
        for (int i = 0; i < 8; ++i) {
            double c[3] = {(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
            double e[4];
            applyHomogeneous(worldToEye, c, e);
            zmin = std::min(zmin, e[2]);
            zmax = std::max(zmax, e[2]);
        }
    }
    // A flat scene facing the camera has no depth; the floor keeps the divisions by farZ - nearZ
    // defined.
    double range = std::max(zmax - zmin, 1e-9);
    double margin = range * 0.01 + 1e-9 * std::max(1.0, std::fabs(zmax));
    KvGeMatrix3d pr;
    if (!perspective) {
        // For eye z from -30 to -10 the margin is about 0.2, giving 9.8 to 30.2. nearZ may be
        // negative here, which keeps geometry behind the camera position in view.
        nearZ = -zmax - margin;
        farZ = -zmin + margin;
        pr.entry[0][0] = 1.0 / halfW;
        pr.entry[1][1] = 1.0 / halfH;
        pr.entry[2][2] = -2.0 / (farZ - nearZ);
        pr.entry[2][3] = -(farZ + nearZ) / (farZ - nearZ);
    } else {
        farZ = std::max(-zmin + margin, dist * 1e-3 * 2);
        // Perspective needs a positive near plane even when the scene surrounds the eye. With dist
        // 10 and z from -100 to 5, farZ is 101.05 and nearZ rises from -6.05 to about 0.0101.
        nearZ = std::max(-zmax - margin, farZ * 1e-4);
        nearZ = std::max(nearZ, dist * 1e-3);
        if (farZ <= nearZ)
            farZ = nearZ * 2;
        // The field is measured at the target's distance: eye point (halfW, 0, -dist) lands on
        // clip x = 1, as in the parallel case.
        pr.entry[0][0] = dist / halfW;
        pr.entry[1][1] = dist / halfH;
        pr.entry[2][2] = -(farZ + nearZ) / (farZ - nearZ);
        pr.entry[2][3] = -2.0 * farZ * nearZ / (farZ - nearZ);
        pr.entry[3][2] = -1.0;
        pr.entry[3][3] = 0.0;
    }
    projection = pr;
    worldToClip = projection * worldToEye;
    m_halfW = halfW;
    m_halfH = halfH;
    m_dist = dist;
}

bool Camera::toDevice(const double world[3], double& x, double& y, double& z) const {
    double c[4];
    applyHomogeneous(worldToClip, world, c);
    // NaN fails here as well, and the outputs stay untouched. Points outside the viewport still
    // return true.
    if (!(c[3] > 0))
        return false;
    x = (c[0] / c[3] * 0.5 + 0.5) * width;
    y = (0.5 - c[1] / c[3] * 0.5) * height;
    z = c[2] / c[3] * 0.5 + 0.5;
    return true;
}

void Camera::fromDevice(double x, double y, double world[3]) const {
    // Works from the field and not from worldToClip, so a region that requestCamera maps into that
    // matrix has no effect here.
    double e[3] = {(2.0 * x / width - 1.0) * m_halfW, (1.0 - 2.0 * y / height) * m_halfH, -m_dist};
    double w[4];
    applyHomogeneous(eyeToWorld, e, w);
    world[0] = w[0], world[1] = w[1], world[2] = w[2];
}

} // namespace LmGs
