// The part of the camera field a viewport shows.
#pragma once

#include <algorithm>
#include <cmath>

namespace LmGs {

/// The field a viewport of `pixelWidth` x `pixelHeight` shows of a camera field of
/// `fieldWidth` x `fieldHeight`: the field widened to the viewport's aspect, so the viewport
/// shows at least the field without stretching it. A field side that is not positive and finite
/// counts as 1, a pixel side below 1 as 1. The renderer and the view's matrices both use it.
inline void effectiveField(double fieldWidth, double fieldHeight, double pixelWidth,
                           double pixelHeight, double& width, double& height) {
    const double fw = fieldWidth > 0 && std::isfinite(fieldWidth) ? fieldWidth : 1.0;
    const double fh = fieldHeight > 0 && std::isfinite(fieldHeight) ? fieldHeight : 1.0;
    const double aspect = std::max(pixelWidth, 1.0) / std::max(pixelHeight, 1.0);
    if (aspect > fw / fh)
        height = fh, width = fh * aspect;
    else
        width = fw, height = fw / aspect;
}

} // namespace LmGs
