// Matrices and the view camera of the renderer.
#include "LmGsField.h"
#include "LmGsScene.h"

#include <algorithm>
#include <cmath>

namespace LmGs {

// Holds the matrix arithmetic and the camera that maps between world space and pixels. Matrices
// are stored row by row and multiply column vectors, so translation sits in elements 3, 7 and 11.
// Camera setup builds the world-to-eye matrix, fits a depth range to the scene and combines both
// into the world-to-clip matrix. It must run before the two device conversions, which read the
// matrices, sizes and field it stores.
Mat Mat::from(const KvGeMatrix3d& g) {
    Mat r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i * 4 + j] = g.entry[i][j];
        }
    }
    return r;
}

// Sets the last column only, and so relies on a default-constructed Mat being the identity.
Mat Mat::translation(double x, double y, double z) {
    Mat r;
    r.m[3] = x;
    r.m[7] = y;
    r.m[11] = z;
    return r;
}

// The right operand acts first: projection * worldToEye takes a point to eye space, then to clip
// space.
Mat Mat::operator*(const Mat& b) const {
    Mat r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) {
                s += m[i * 4 + k] * b.m[k * 4 + j];
            }
            r.m[i * 4 + j] = s;
        }
    }
    return r;
}

// Reduces the left half of a 4 x 8 array to the identity, which leaves the inverse in the right
// half. A singular matrix returns a default Mat and is reported only through `ok`, which may be
// null.
Mat Mat::inverse(bool* ok) const {
    // Gauss-Jordan with partial pivoting.
    double a[4][8];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i * 4 + j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r) {
            // The largest remaining entry becomes the pivot, which avoids dividing by zero or by a
            // needlessly small number.
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) {
                p = r;
            }
        }
        if (std::fabs(a[p][c]) < 1e-300) {
            if (ok) {
                *ok = false;
            }
            return Mat();
        }
        if (p != c) {
            for (int j = 0; j < 8; ++j) {
                std::swap(a[p][j], a[c][j]);
            }
        }
        double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) {
            a[c][j] *= inv;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != c && a[r][c] != 0) {
                double f = a[r][c];
                for (int j = 0; j < 8; ++j) {
                    a[r][j] -= f * a[c][j];
                }
            }
        }
    }
    Mat r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i * 4 + j] = a[i][j + 4];
        }
    }
    if (ok) {
        *ok = true;
    }
    return r;
}

// Takes the point's fourth coordinate as 1 and does not divide by the resulting w. `out` must not
// overlap `in`, which is still read after the first write.
void Mat::apply(const double in[3], double out[4]) const {
    for (int r = 0; r < 4; ++r) {
        out[r] = m[r * 4] * in[0] + m[r * 4 + 1] * in[1] + m[r * 4 + 2] * in[2] + m[r * 4 + 3];
    }
}

namespace {
void normalize(double v[3]) {
    double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0) {
        v[0] /= l, v[1] /= l, v[2] /= l;
    }
}
void cross(const double a[3], const double b[3], double r[3]) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

void Camera::setup(const KvLmViewCamera& cam, int w, int h, const KvGeExtents3d* extents) {
    // At least one pixel, because fromDevice divides by both sizes.
    width = std::max(w, 1);
    height = std::max(h, 1);
    perspective = cam.m_projection != 0;
    double dir[3] = {cam.m_target.x - cam.m_position.x, cam.m_target.y - cam.m_position.y,
                     cam.m_target.z - cam.m_position.z};
    double dist = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // Also catches NaN. The camera then looks down the world's -z from its position, at distance
    // 1.
    if (!(dist > 0) || !std::isfinite(dist)) {
        dir[0] = 0, dir[1] = 0, dir[2] = -1;
        dist = 1;
    }
    // The eye's z axis points back at the viewer, so whatever lies in front has negative eye z.
    double z[3] = {-dir[0] / dist, -dir[1] / dist, -dir[2] / dist};
    double up[3] = {cam.m_up.x, cam.m_up.y, cam.m_up.z};
    double x[3];
    cross(up, z, x);
    // An up vector that is zero or parallel to the view gives no x axis; world z replaces it, or
    // world y when the view runs nearly along z.
    if (std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]) < 1e-12) {
        double alt[3] = {std::fabs(z[2]) < 0.9 ? 0.0 : 0.0, std::fabs(z[2]) < 0.9 ? 0.0 : 1.0,
                         std::fabs(z[2]) < 0.9 ? 1.0 : 0.0};
        cross(alt, z, x);
    }
    normalize(x);
    double y[3];
    cross(z, x, y);
    const double p[3] = {cam.m_position.x, cam.m_position.y, cam.m_position.z};
    Mat we;
    for (int j = 0; j < 3; ++j) {
        we.m[j] = x[j];
        we.m[4 + j] = y[j];
        we.m[8 + j] = z[j];
    }
    // Rotation first, then the position moved to the origin, hence the negated dot products.
    we.m[3] = -(x[0] * p[0] + x[1] * p[1] + x[2] * p[2]);
    we.m[7] = -(y[0] * p[0] + y[1] * p[1] + y[2] * p[2]);
    we.m[11] = -(z[0] * p[0] + z[1] * p[1] + z[2] * p[2]);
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
        // The bits of i pick the corners. All eight are needed, since the box is generally turned
        // in eye space.
        for (int i = 0; i < 8; ++i) {
            double c[3] = {(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
            double e[4];
            worldToEye.apply(c, e);
            zmin = std::min(zmin, e[2]);
            zmax = std::max(zmax, e[2]);
        }
    }
    double range = std::max(zmax - zmin, 1e-9);
    // The second term grows with distance, so a thin scene far from the eye keeps a margin above
    // rounding error.
    double margin = range * 0.01 + 1e-9 * std::max(1.0, std::fabs(zmax));
    Mat pr;
    if (!perspective) {
        // Near may be negative here, so geometry behind the eye position stays in range. Eye z
        // from -150 to -50 gives about 49 to 151.
        nearZ = -zmax - margin;
        farZ = -zmin + margin;
        pr.m[0] = 1.0 / halfW;
        pr.m[5] = 1.0 / halfH;
        pr.m[10] = -2.0 / (farZ - nearZ);
        pr.m[11] = -(farZ + nearZ) / (farZ - nearZ);
    } else {
        farZ = std::max(-zmin + margin, dist * 1e-3 * 2);
        // Perspective needs a positive near plane even with the eye inside the scene: zmin -1000,
        // zmax 200 and dist 100 give far 1012 and near 0.1012.
        nearZ = std::max(-zmax - margin, farZ * 1e-4);
        nearZ = std::max(nearZ, dist * 1e-3);
        if (farZ <= nearZ) {
            farZ = nearZ * 2;
        }
        // The field is measured at the target's distance: a point halfW to the side at that depth
        // lands on the frame's edge.
        pr.m[0] = dist / halfW;
        pr.m[5] = dist / halfH;
        pr.m[10] = -(farZ + nearZ) / (farZ - nearZ);
        pr.m[11] = -2.0 * farZ * nearZ / (farZ - nearZ);
        pr.m[14] = -1.0;
        pr.m[15] = 0.0;
    }
    projection = pr;
    worldToClip = projection * worldToEye;
    m_halfW = halfW;
    m_halfH = halfH;
    m_dist = dist;
}

// Returns false, with the outputs untouched, for points level with or behind a perspective eye.
// Points outside the frame still succeed, so callers must check the ranges themselves.
bool Camera::toDevice(const double world[3], double& x, double& y, double& z) const {
    double c[4];
    worldToClip.apply(world, c);
    if (!(c[3] > 0)) {
        return false;
    }
    x = (c[0] / c[3] * 0.5 + 0.5) * width;
    y = (0.5 - c[1] / c[3] * 0.5) * height;
    z = c[2] / c[3] * 0.5 + 0.5;
    return true;
}

// Gives the point under the pixel on the plane through the target, facing the viewer. The centre
// pixel therefore returns the target itself.
void Camera::fromDevice(double x, double y, double world[3]) const {
    double e[3] = {(2.0 * x / width - 1.0) * m_halfW, (1.0 - 2.0 * y / height) * m_halfH, -m_dist};
    double w[4];
    eyeToWorld.apply(e, w);
    world[0] = w[0], world[1] = w[1], world[2] = w[2];
}

} // namespace LmGs
