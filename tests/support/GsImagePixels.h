// Pixel comparison of the pictures the scene toolkit renders.
#pragma once

#include <LM_Orrery/KvLmGsImage.h>

/// Whether two pictures are of one size with the same pixels; `rgbOnly` leaves alpha aside.
inline bool samePixels(const KvLmGsImage& a, const KvLmGsImage& b, bool rgbOnly = false) {
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    const uint32_t mask = rgbOnly ? 0x00FFFFFFu : 0xFFFFFFFFu;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) ^ b.pixel(x, y)) & mask)
                return false;
    return true;
}
