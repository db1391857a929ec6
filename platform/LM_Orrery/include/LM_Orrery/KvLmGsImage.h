// KvLmGsImage: an RGBA8 picture drawn by a graphics device.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvString.h>

#include <cstdint>
#include <vector>

/// A picture of width x height pixels, row 0 at the top. A pixel is one 32-bit word holding the
/// bytes R, G, B, A in memory order (R in the low byte), as QImage::Format_RGBA8888 expects.
class LM_ORRERY_EXPORT KvLmGsImage {
public:
    KvLmGsImage() = default;
    /// A black opaque picture; negative sizes count as 0.
    KvLmGsImage(int32_t width, int32_t height);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    bool isNull() const { return m_width <= 0 || m_height <= 0; }
    const uint32_t* bits() const { return m_pixels.data(); }
    uint32_t* bits() { return m_pixels.data(); }
    /// The pixel at (x, y) as R | G << 8 | B << 16 | A << 24; 0 outside the picture.
    uint32_t pixel(int32_t x, int32_t y) const;
    /// The pixel as 0x00BBGGRR (the colour format of device background colours).
    uint32_t pixelRGB(int32_t x, int32_t y) const { return pixel(x, y) & 0x00FFFFFFu; }

    /// Writes the picture as a PNG file: 0, 5 for an empty picture, 50 when the file cannot be
    /// written.
    int32_t savePng(const KvString& path) const;

private:
    friend class KvLmGsRenderer;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_pixels;
};
