// The camera of a view fitted to a viewport: its matrices and the pixel mapping.
#pragma once

#include <LM_Orrery/KvLmGs.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>

namespace LmGs {

/// The camera of a view fitted to a viewport of w x h pixels.
struct Camera {
    KvGeMatrix3d worldToEye;
    KvGeMatrix3d eyeToWorld;
    KvGeMatrix3d projection; // eye to clip
    KvGeMatrix3d worldToClip;
    int width = 0, height = 0;
    bool perspective = false;
    double nearZ = 0, farZ = 0;
    /// Fits the camera; `extents` (world, may be invalid) sets the depth range.
    void setup(const KvLmViewCamera& cam, int w, int h, const KvGeExtents3d* extents);
    /// World point to device pixel (x right, y down) with window depth 0..1; false behind the eye.
    bool toDevice(const double world[3], double& x, double& y, double& z) const;
    /// A device pixel on the plane through the target parallel to the screen, in world space.
    void fromDevice(double x, double y, double world[3]) const;

    double m_halfW = 1, m_halfH = 1, m_dist = 1;
};

} // namespace LmGs
