// KvLmGsDepthProbe: which world points a view shows, from the depth of what it draws.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Ge/KvGePoint3d.h>

#include <memory>

/// Tells whether a world point is seen in a view: drawn on or in front of what the view draws
/// at its device pixel, so that a tool never offers a point hidden behind a face. The depth of
/// the view's pixels around one device pixel (the area a tool looks at) is drawn once, on the
/// first question that needs it; a point beyond that area gets a small frame of its own.
/// Everything the view draws counts, with its render mode, visibility and cutting planes.
class LM_ORRERY_EXPORT KvLmGsDepthProbe {
public:
    /// The view's pixels within `radius` device pixels of (x, y) are the area drawn at once.
    KvLmGsDepthProbe(const KvLmGsViewId& view, double x, double y, int radius);
    ~KvLmGsDepthProbe();
    KvLmGsDepthProbe(const KvLmGsDepthProbe&) = delete;
    KvLmGsDepthProbe& operator=(const KvLmGsDepthProbe&) = delete;

    /// True when, at the point's pixel or one of the eight around it, nothing drawn lies in
    /// front of the point by more than kTolerancePixels pixels' worth of depth (what the point
    /// lies on does not hide it), or nothing is drawn there. False for a point behind the eye or
    /// outside the view's pixels. True for every point when the view is gone or has no pixels.
    bool isSeen(const KvGePoint3d& world) const;

    static constexpr double kTolerancePixels = 2.0;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
