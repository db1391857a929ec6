// What a screen frame draws over a view: the world axes, the view cube and the border.
#pragma once

#include "LmGsCamera.h"

#include <cstdint>

class KvLmRasterizer;

namespace LmGs {

/// A world direction in eye coordinates (the camera's rotation alone).
void eyeRotate(const Camera& cam, const double in[3], double out[3]);
/// Draws the world axes and the view cube over a view of w x h frame pixels, in clip
/// coordinates; `scale` frame pixels make one screen pixel.
void drawDecorations(KvLmRasterizer& r, const Camera& cam, int w, int h, int scale, bool axes,
                     bool cube);
/// Draws the border along the outermost screen pixels of the view.
void drawBorder(KvLmRasterizer& r, uint32_t rgba, int32_t borderWidth, int width, int height,
                int scale);

} // namespace LmGs
