// The raster preview and palette decoding over arbitrary bytes: the declared size, storage type
// and format come from the input as well, so every mismatch of size and buffer is tried.
#include <ViewerProperties/KvLmUIRasterDecode.h>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Header: storage, format, width (2 bytes), height (2 bytes), inverted, then the lengths of
    // the pixel and palette buffers (2 bytes each); the rest is split in that order, the index
    // data taking what is left.
    if (size < 11)
        return 0;
    KvLmUIRasterSource s;
    s.storage = int8_t(data[0]);
    s.format = int8_t(data[1]);
    s.width = double(data[2] | data[3] << 8);
    s.height = double(data[4] | data[5] << 8);
    s.inverted = data[6] & 1;
    size_t pixels = size_t(data[7] | data[8] << 8), palette = size_t(data[9] | data[10] << 8);
    const uint8_t* rest = data + 11;
    size_t left = size - 11;
    pixels = pixels < left ? pixels : left;
    left -= pixels;
    palette = palette < left ? palette : left;
    left -= palette;
    s.pixels = rest;
    s.pixelBytes = pixels;
    s.palette = rest + pixels;
    s.paletteBytes = palette;
    s.indices = rest + pixels + palette;
    s.indexBytes = left;
    const QImage img = KvLmUIRasterDecode::decodeImage(s);
    if (!img.isNull())
        (void)img.pixel(img.width() - 1, img.height() - 1);
    (void)KvLmUIRasterDecode::decodePalette(s.format, s.palette, s.paletteBytes);
    return 0;
}
