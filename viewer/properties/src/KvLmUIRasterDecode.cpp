// Raster decoding for previews and palette dialogs.
#include <ViewerProperties/KvLmUIRasterDecode.h>

#include <LM_Orrery/KvLmDatabase.h>

#include <algorithm>
#include <cmath>

namespace KvLmUIRasterDecode {
namespace {

namespace PixelFormat = KvLmRasterPixelFormat;

// One pixel or entry of a format; `entry` marks a palette entry, whose a byte is a
// transparency.
QRgb decodeUnit(int32_t format, const uint8_t* p, bool entry) {
    // A palette entry's stored 0 becomes alpha 255 (opaque) and its 255 becomes 0, while the alpha
    // of an image pixel passes through unchanged.
    auto alpha = [entry](uint8_t a) { return entry ? 255 - a : int(a); };
    switch (format) {
    case PixelFormat::kRGB:
        return qRgb(p[0], p[1], p[2]);
    case PixelFormat::kRGBA:
        return qRgba(p[0], p[1], p[2], alpha(p[3]));
    case PixelFormat::kBGR:
        return qRgb(p[2], p[1], p[0]);
    case PixelFormat::kBGRA:
        return qRgba(p[2], p[1], p[0], alpha(p[3]));
    case PixelFormat::kBGR_16: {
        // The two bytes form a low-byte-first word with red in the lowest five bits. Multiplying
        // before dividing maps the full field exactly to 255: bytes 0x1F, 0x00 give w = 0x001F, so
        // r = 31 and the result is pure red.
        const unsigned w = unsigned(p[0]) | (unsigned(p[1]) << 8);
        const unsigned r = w & 0x1f, g = (w >> 5) & 0x3f, b = (w >> 11) & 0x1f;
        return qRgb(int(r * 255 / 31), int(g * 255 / 63), int(b * 255 / 31));
    }
    default:
        return qRgb(0, 0, 0);
    }
}

bool sideOf(double v, int& out) {
    // The range is checked while the value is still a double, because converting NaN or an
    // out-of-range double to int is undefined. A fraction is cut off, so 2.9 gives 2, and `out`
    // stays untouched on failure.
    if (!std::isfinite(v) || v < 1.0 || v > kMaxSide)
        return false;
    out = int(v);
    return true;
}

// A blank image of the format, or a null image when `data` is missing or shorter than `h` rows of
// `stride` bytes (or the image cannot be had).
QImage blankImage(const uint8_t* data, size_t bytes, uint64_t stride, int w, int h,
                  QImage::Format format) {
    // The product is taken in 64 bits, so a large stride times height does not wrap and pass the
    // length check.
    if (!data || bytes < stride * uint64_t(h))
        return QImage();
    return QImage(w, h, format);
}

} // namespace

int paletteEntryBytes(int32_t format) {
    const int n = PixelFormat::bytesPerPixel(format);
    return n ? n : 4;
}

QVector<QRgb> decodePalette(int32_t format, const uint8_t* data, size_t bytes) {
    QVector<QRgb> out;
    const int b = PixelFormat::bytesPerPixel(format);
    if (!b || !data)
        return out;
    // Division drops an incomplete last entry: 10 bytes of a 3-byte format give 3 colours.
    const size_t n = bytes / size_t(b);
    out.reserve(int(n));
    for (size_t i = 0; i < n; ++i)
        out.append(decodeUnit(format, data + i * size_t(b), true));
    return out;
}

QImage decodeImage(const KvLmUIRasterSource& s) {
    int w = 0, h = 0;
    if (!sideOf(s.width, w) || !sideOf(s.height, h))
        return QImage();
    switch (s.storage) {
    case KvLmRasterStorage::kBinary: {
        const int b = PixelFormat::bytesPerPixel(s.format);
        if (!b)
            return QImage();
        // Source rows advance by this stride but image rows are reached through scanLine, so the
        // two row paddings need not agree.
        const uint64_t stride = PixelFormat::rowStride(uint64_t(w), uint64_t(b) * 8);
        QImage img = blankImage(s.pixels, s.pixelBytes, stride, w, h, QImage::Format_ARGB32);
        if (img.isNull())
            return QImage();
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = s.pixels + stride * uint64_t(y);
            auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x)
                out[x] = decodeUnit(s.format, row + size_t(x) * size_t(b), false);
        }
        return img;
    }
    case KvLmRasterStorage::kPaletteBased: {
        const uint64_t stride = PixelFormat::rowStride(uint64_t(w), 8);
        QImage img = blankImage(s.indices, s.indexBytes, stride, w, h, QImage::Format_Indexed8);
        if (img.isNull())
            return QImage();
        QVector<QRgb> table = decodePalette(s.format, s.palette, s.paletteBytes);
        // Counted before the resize, which also cuts a longer palette to the 256 colours an 8-bit
        // index can reach. With 16 entries, slots 16 to 255 are then filled with opaque black.
        const int known = std::min(int(table.size()), 256);
        table.resize(256); // indices past the palette show black, never a missing entry
        for (int i = known; i < 256; ++i)
            table[i] = qRgb(0, 0, 0);
        img.setColorTable(table);
        // Only `w` bytes are copied per row, leaving out the source padding.
        for (int y = 0; y < h; ++y)
            std::copy(s.indices + stride * uint64_t(y), s.indices + stride * uint64_t(y) + w,
                      img.scanLine(y));
        return img;
    }
    case KvLmRasterStorage::kMonochrome: {
        const uint64_t stride = PixelFormat::rowStride(uint64_t(w), 1);
        QImage img = blankImage(s.pixels, s.pixelBytes, stride, w, h, QImage::Format_Mono);
        if (img.isNull())
            return QImage();
        // A clear bit shows white and a set bit black.
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // Rounded up so that a partly used last byte is copied too: a width of 10 takes 2 bytes.
        const int rowBytes = (w + 7) / 8;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = s.pixels + stride * uint64_t(y);
            uchar* out = img.scanLine(y);
            for (int i = 0; i < rowBytes; ++i)
                out[i] = s.inverted ? uchar(~row[i]) : row[i];
        }
        return img;
    }
    default:
        return QImage();
    }
}

} // namespace KvLmUIRasterDecode
