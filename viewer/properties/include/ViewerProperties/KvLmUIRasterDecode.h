// Decoding of raster image data for previews and palette dialogs; every buffer is checked
// against the image's declared size and format before a byte is read.
#pragma once

#include <ViewerProperties/ViewerPropertiesExport.h>

#include <QImage>
#include <QVector>

#include <cstddef>
#include <cstdint>

/// The stored data of one raster image (KvLmRasterImage): the buffers are not owned.
struct KvLmUIRasterSource {
    int32_t storage = 0;
    int32_t format = 0;
    double width = 0.0;
    double height = 0.0;
    bool inverted = false;
    const uint8_t* pixels = nullptr;
    size_t pixelBytes = 0;
    const uint8_t* palette = nullptr;
    size_t paletteBytes = 0;
    const uint8_t* indices = nullptr;
    size_t indexBytes = 0;
};

namespace KvLmUIRasterDecode {
/// Largest width or height decoded (larger declared sizes give no preview).
constexpr int kMaxSide = 16384;
/// Bytes of one palette entry of a format: 3, 4 or 2; 4 for an unknown code.
VIEWERPROPERTIES_EXPORT int paletteEntryBytes(int32_t format);
/// The entries of a palette, decoded by its format, within `bytes` bytes (a partial entry at
/// the end is dropped). An unknown format decodes nothing.
VIEWERPROPERTIES_EXPORT QVector<QRgb> decodePalette(int32_t format, const uint8_t* data,
                                                    size_t bytes);
/// The picture of a binary (1), palette (2) or monochrome (3) image in its true colours, rows
/// top to bottom as stored; a null image for a file image, a bad size or format, or a buffer
/// shorter than the declared size needs. An indexed image gets a 256-entry colour table (entries
/// the palette lacks are black).
VIEWERPROPERTIES_EXPORT QImage decodeImage(const KvLmUIRasterSource& source);
} // namespace KvLmUIRasterDecode
