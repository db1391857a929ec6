// Number, size and time texts of the property pages, font scaling, the readers of apply rows and
// the decoding of raster data.
#include "../support/ViewerTestApp.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>
#include <ViewerProperties/KvLmUIRasterDecode.h>

#include <LM_Orrery/KvLmDatabase.h>

#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace F = KvLmUIPropertyFactory;
namespace D = KvLmUIRasterDecode;

// A size moves to the next unit only once it exceeds 1024 of the current one, so exactly 1 << 20
// bytes still reads 1024.000 KB and one byte more turns into 1.000 MB. GB is the last unit: the
// final case is 1024 + 1 GB and stays 1025.000 GB. Plain bytes carry no decimals, larger units
// have three.
TEST(PropertyFormatTest, ByteSizes) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1024, "1024 bytes"},
        {1025, "1.001 KB"},
        {1536, "1.500 KB"},
        {1ull << 20, "1024.000 KB"},
        {(1ull << 20) + 1, "1.000 MB"},
        {(1ull << 40) + (1ull << 30), "1025.000 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(F::byteSizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(PropertyFormatTest, SecondsAndNumbers) {
    // The argument counts milliseconds, and trailing zeros are dropped: 1500 gives 1.5 and 60000
    // gives 60 without a point.
    EXPECT_EQ(F::secondsText(1234), QStringLiteral("1.234 s"));
    EXPECT_EQ(F::secondsText(1500), QStringLiteral("1.5 s"));
    EXPECT_EQ(F::secondsText(60000), QStringLiteral("60 s"));
    // Rounding noise shows as a plain 0, with no minus sign for the negative value. The cutoff
    // lies between 1e-16 and 1e-15, since the latter must keep its exponent form.
    EXPECT_EQ(KvLmUIPropertyRows::numberText(1e-17), QStringLiteral("0"));
    EXPECT_EQ(KvLmUIPropertyRows::numberText(-1e-16), QStringLiteral("0"));
    EXPECT_EQ(KvLmUIPropertyRows::numberText(1e-15), QStringLiteral("1e-15"));
    EXPECT_EQ(F::scaledPointSize(9, 2.0), 13);
    EXPECT_EQ(F::scaledPointSize(9, 1.0), 9);
    EXPECT_EQ(F::scaledPointSize(9, 1.5), 15);
}

TEST(PropertyFormatTest, CodesPastTheirListsShowNothing) {
    // Code 4 must still have a text while 5 has none, which pins the end of the list; -1 checks
    // that a negative code is not used as an index.
    EXPECT_EQ(F::listText(F::joinStyles(), 4), QStringLiteral("Use object join style"));
    for (int code : {-1, 5, 7, 255})
        EXPECT_TRUE(F::listText(F::joinStyles(), code).isEmpty()) << code;
    EXPECT_TRUE(F::listText(F::deviceNames(), 6).isEmpty());
    EXPECT_TRUE(F::listText(F::alignmentModes(), 15).isEmpty());
    EXPECT_TRUE(F::listText(F::storageTypes(), 4).isEmpty());
    EXPECT_TRUE(F::listText(F::pixelFormats(), 5).isEmpty());
}

TEST(PropertyFormatTest, InheritedValuesOneRuleForLinetypesAndMaterials) {
    EXPECT_EQ(F::linetypeDefName(KvLmLinetypeDef::inherited(KvLm::kByBlock)),
              QStringLiteral("ByBlock"));
    // Linetype names and inheritedName share one rule, so both must change together if a further
    // inherited source is added.
    EXPECT_EQ(F::linetypeDefName(KvLmLinetypeDef::inherited(KvLm::kByLayer)),
              QStringLiteral("ByLayer"));
    // Any value but 1 is by layer, in the linetype name as in the combo.
    EXPECT_EQ(F::inheritedName(2), QStringLiteral("ByLayer"));
    EXPECT_EQ(F::inheritedName(1), QStringLiteral("ByBlock"));
    EXPECT_EQ(F::linetypeDefName(KvLmLinetypeDef::predefined(2)), QStringLiteral("Dashed"));
    // A default-constructed definition yields an empty name, not ByLayer.
    EXPECT_TRUE(F::linetypeDefName(KvLmLinetypeDef()).isEmpty());
}

TEST(PropertyFormatTest, ApplyRowsReadOnlyFiniteNumbers) {
    QLineEdit x, y;
    // The edits are stack objects declared before the button, so they outlive it. Their argument
    // order sets the row index: x is 0, y is 1, and the null at index 2 serves the check further
    // down.
    KvLmQPushButton button(QString(), &x, &y, nullptr, nullptr, nullptr);
    const struct {
        const char* text;
        bool valid;
        double value;
    } cases[] = {{"1e3", true, 1000.0}, {" 2.5 ", true, 2.5}, {"-0", true, 0.0},
                 {"abc", false, 0},     {"", false, 0},       {"nan", false, 0},
                 {"inf", false, 0},     {"1e999", false, 0},  {"1,5", false, 0}};
    for (const auto& c : cases) {
        x.setText(QString::fromLatin1(c.text));
        const std::optional<double> v = F::rowValue(&button, 0);
        EXPECT_EQ(v.has_value(), c.valid) << c.text;
        // A failed EXPECT does not end the test, so the optional is checked again before it is
        // dereferenced. For "-0" the comparison holds because -0.0 == 0.0.
        if (v && c.valid)
            EXPECT_EQ(*v, c.value) << c.text;
    }
    EXPECT_FALSE(F::rowValue(&button, 2).has_value()); // no third line edit
    EXPECT_FALSE(F::rowValue(nullptr, 0).has_value());
    x.setText(QStringLiteral("300"));
    EXPECT_EQ(F::lineEditIntValue(&button), 300);
    x.setText(QStringLiteral("3.5"));
    // A fraction is refused, neither rounded nor cut to 3.
    EXPECT_FALSE(F::lineEditIntValue(&button).has_value());
}

namespace {

QRgb px(const QImage& img, int x, int y) {
    return img.pixel(x, y);
}

// A 2 x 2 image: red, green / blue, white, in the byte layout of a format, rows padded to 4.
std::vector<uint8_t> twoByTwo(int32_t format) {
    const uint8_t rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const int b = KvLmRasterPixelFormat::bytesPerPixel(format);
    // Three-byte pixels fill 6 bytes a row and are padded to 8; two-byte pixels need 4 and get no
    // padding. The zero fill below supplies the pad bytes.
    const size_t stride = KvLmRasterPixelFormat::rowStride(2, uint64_t(b) * 8);
    std::vector<uint8_t> out(stride * 2, 0);
    for (int i = 0; i < 4; ++i) {
        // i / 2 is the row and i % 2 the column. With three-byte pixels, i = 3 starts at 1 * 8 + 1
        // * 3 = 11.
        uint8_t* p = out.data() + (i / 2) * stride + (i % 2) * b;
        const uint8_t r = rgb[i][0], g = rgb[i][1], bl = rgb[i][2];
        switch (format) {
        case KvLmRasterPixelFormat::kRGB:
            p[0] = r, p[1] = g, p[2] = bl;
            break;
        case KvLmRasterPixelFormat::kRGBA:
            p[0] = r, p[1] = g, p[2] = bl, p[3] = 255;
            break;
        case KvLmRasterPixelFormat::kBGR:
            p[0] = bl, p[1] = g, p[2] = r;
            break;
        case KvLmRasterPixelFormat::kBGRA:
            p[0] = bl, p[1] = g, p[2] = r, p[3] = 255;
            break;
        case KvLmRasterPixelFormat::kBGR_16: {
            // Red takes the low 5 bits, green the middle 6 and blue the top 5, so pure red is
            // 0x001f, green 0x07e0 and blue 0xf800. The low byte is stored first.
            const unsigned w = (r >> 3) | (unsigned(g >> 2) << 5) | (unsigned(bl >> 3) << 11);
            p[0] = uint8_t(w), p[1] = uint8_t(w >> 8);
            break;
        }
        }
    }
    return out;
}

} // namespace

TEST(RasterDecodeTest, EveryPixelFormatShowsItsTrueColours) {
    // A format added below kCount also needs a case in twoByTwo; without one its buffer stays zero
    // and the red check fails.
    for (int32_t format = 0; format < KvLmRasterPixelFormat::kCount; ++format) {
        const std::vector<uint8_t> data = twoByTwo(format);
        KvLmUIRasterSource s;
        s.storage = KvLmRasterStorage::kBinary;
        s.format = format;
        s.width = s.height = 2;
        s.pixels = data.data();
        s.pixelBytes = data.size();
        const QImage img = D::decodeImage(s);
        ASSERT_FALSE(img.isNull()) << format;
        // Rebuilding the colour with qRgb sets alpha to 255, so only the three colour channels are
        // compared. The white pixel gets the same effect from the OR with 0xff000000.
        EXPECT_EQ(qRgb(qRed(px(img, 0, 0)), qGreen(px(img, 0, 0)), qBlue(px(img, 0, 0))),
                  qRgb(255, 0, 0))
            << format;
        EXPECT_EQ(qGreen(px(img, 1, 0)), 255) << format;
        EXPECT_EQ(qRed(px(img, 1, 0)), 0) << format;
        EXPECT_EQ(qBlue(px(img, 0, 1)), 255) << format;
        EXPECT_EQ(qRed(px(img, 0, 1)), 0) << format;
        EXPECT_EQ(px(img, 1, 1) | 0xff000000u, qRgb(255, 255, 255)) << format;
        // One byte short of the padded rows: no preview.
        s.pixelBytes = data.size() - 1;
        // For kRGB the last pixel ends at byte 14 of 16, so 15 bytes hold every pixel and are
        // still refused: the padding of the last row counts as required.
        EXPECT_TRUE(D::decodeImage(s).isNull()) << format;
    }
}

TEST(RasterDecodeTest, BadDeclarationsGiveNoImage) {
    // 64 bytes are more than any 2 x 2 image here needs, so those cases must fail on their
    // declaration and not on a short buffer. The last case asks for 10^10 pixels, a count that
    // does not fit in 32 bits.
    std::vector<uint8_t> data(64, 7);
    const struct {
        int32_t storage, format;
        double w, h;
    } cases[] = {
        {KvLmRasterStorage::kBinary, 5, 2, 2},
        {KvLmRasterStorage::kBinary, -1, 2, 2},
        {KvLmRasterStorage::kBinary, 0, std::nan(""), 2},
        {KvLmRasterStorage::kBinary, 0, 2, 1e300},
        {KvLmRasterStorage::kBinary, 0, 0, 2},
        {KvLmRasterStorage::kBinary, 0, -3, 2},
        {KvLmRasterStorage::kFile, 0, 2, 2},
        {7, 0, 2, 2},
        {KvLmRasterStorage::kBinary, 0, 100000, 100000},
    };
    for (const auto& c : cases) {
        KvLmUIRasterSource s;
        s.storage = c.storage;
        s.format = c.format;
        s.width = c.w;
        s.height = c.h;
        // Both buffers are set so that a storage kind cannot be refused merely for lack of data.
        s.pixels = s.indices = data.data();
        s.pixelBytes = s.indexBytes = data.size();
        EXPECT_TRUE(D::decodeImage(s).isNull()) << c.storage << " " << c.format << " " << c.w;
    }
}

TEST(RasterDecodeTest, PaletteEntriesDecodeByTheirFormat) {
    // Two entries each: red then blue.
    const struct {
        int32_t format;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {KvLmRasterPixelFormat::kRGB, {255, 0, 0, 0, 0, 255}},
        {KvLmRasterPixelFormat::kRGBA, {255, 0, 0, 0, 0, 0, 255, 0}},
        {KvLmRasterPixelFormat::kBGR, {0, 0, 255, 255, 0, 0}},
        {KvLmRasterPixelFormat::kBGRA, {0, 0, 255, 0, 255, 0, 0, 0}},
        {KvLmRasterPixelFormat::kBGR_16, {0x1f, 0x00, 0x00, 0xf8}},
    };
    // The fourth byte is 0 in the kRGBA and kBGRA entries, yet opaque colours are expected:
    // palette alpha is ignored.
    for (const auto& c : cases) {
        const QVector<QRgb> p = D::decodePalette(c.format, c.bytes.data(), c.bytes.size());
        ASSERT_EQ(p.size(), 2) << c.format;
        EXPECT_EQ(p[0], qRgb(255, 0, 0)) << c.format;
        EXPECT_EQ(p[1], qRgb(0, 0, 255)) << c.format;
        // A partial entry at the end is never read.
        EXPECT_EQ(D::decodePalette(c.format, c.bytes.data(), c.bytes.size() - 1).size(), 1)
            << c.format;
    }
    // An unknown format decodes to nothing although paletteEntryBytes answers 4 for it, so that
    // size does not tell whether a format is valid.
    EXPECT_TRUE(D::decodePalette(9, cases[0].bytes.data(), 6).isEmpty());
    EXPECT_EQ(D::paletteEntryBytes(KvLmRasterPixelFormat::kBGR_16), 2);
    EXPECT_EQ(D::paletteEntryBytes(9), 4);
}

TEST(RasterDecodeTest, IndexedImagesGetAFullColourTable) {
    // Indices 0, 1 / 200, 255 over a palette of two entries: the others show black.
    const uint8_t indices[8] = {0, 1, 0, 0, 200, 255, 0, 0};
    const uint8_t palette[6] = {255, 0, 0, 0, 255, 0};
    KvLmUIRasterSource s;
    s.storage = KvLmRasterStorage::kPaletteBased;
    s.format = KvLmRasterPixelFormat::kRGB;
    s.width = s.height = 2;
    s.indices = indices;
    s.indexBytes = sizeof indices;
    s.palette = palette;
    s.paletteBytes = sizeof palette;
    const QImage img = D::decodeImage(s);
    ASSERT_FALSE(img.isNull());
    // The table is filled up to 256 colours, so each possible 8-bit index finds an entry.
    EXPECT_EQ(img.colorCount(), 256);
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 1), qRgb(0, 0, 0));
    s.indexBytes = 7;
    EXPECT_TRUE(D::decodeImage(s).isNull());
    // Palettes of 0 and of 65,536 entries decode as far as the table goes.
    std::vector<uint8_t> big(65536 * 3, 9);
    // The full length must be restored first, or the short index buffer would refuse the image
    // before the palette matters.
    s.indexBytes = sizeof indices;
    s.palette = big.data();
    s.paletteBytes = big.size();
    EXPECT_EQ(D::decodeImage(s).colorCount(), 256);
    // A missing palette does not prevent decoding; index 0 then falls on the black filler.
    s.palette = nullptr;
    s.paletteBytes = 0;
    EXPECT_EQ(D::decodeImage(s).pixel(0, 0), qRgb(0, 0, 0));
}
