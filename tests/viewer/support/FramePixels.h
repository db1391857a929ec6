// Counting pixels of a view's frame by colour.
#pragma once

#include <LM_Orrery/KvLmGsImage.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmIds.h>

#include <QRect>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace FramePixels {

enum Hue { kRed = 0, kGreen = 1, kBlue = 2 };

/// The channels of a 0x00BBGGRR pixel.
inline int channel(uint32_t rgb, int c) {
    return int((rgb >> (8 * c)) & 0xFF);
}
/// Whether a pixel is clearly of the hue: its channel strong, the other two at most half.
inline bool isHue(uint32_t rgb, int hue) {
    const int own = channel(rgb, hue);
    return own >= 96 && channel(rgb, (hue + 1) % 3) * 2 <= own &&
           channel(rgb, (hue + 2) % 3) * 2 <= own;
}
/// Whether the hue leads the other two channels by a clear margin (a tint over white counts).
inline bool tinted(uint32_t rgb, int hue) {
    return channel(rgb, hue) - std::max(channel(rgb, (hue + 1) % 3), channel(rgb, (hue + 2) % 3)) >=
           40;
}
/// Pixels in a rectangle of the image (the whole image for a null one) where `pred` holds.
inline int countIf(const KvLmGsImage& image, QRect r, const std::function<bool(uint32_t)>& pred) {
    if (r.isNull())
        r = QRect(0, 0, image.width(), image.height());
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
            n += pred(image.pixelRGB(x, y));
    return n;
}
/// Pixels of the hue in a rectangle of the image.
inline int count(const KvLmGsImage& image, int hue, const QRect& r = QRect()) {
    return countIf(
        image, r, [hue](uint32_t p) { return isHue(p, hue); });
}
/// The device's last frame (a null image when there is none).
inline KvLmGsImage lastFrame(const KvLmGsDeviceId& device) {
    KvLmGsImage image;
    KvLmGsRenderer::getLastFrame(device, image);
    return image;
}

} // namespace FramePixels
