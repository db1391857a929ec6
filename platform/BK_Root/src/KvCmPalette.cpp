#include <BK_Root/KvCmPalette.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
uint32_t rgb(double r, double g, double b) {
    auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

// A hue (0-360 degrees) at a value and saturation.
uint32_t hsv(double hue, double saturation, double value) {
    const double c = value * saturation;
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1)
        r = c, g = x;
    else if (h < 2)
        r = x, g = c;
    else if (h < 3)
        g = c, b = x;
    else if (h < 4)
        g = x, b = c;
    else if (h < 5)
        r = x, b = c;
    else
        r = c, b = x;
    const double m = value - c;
    return rgb(r + m, g + m, b + m);
}

std::array<uint32_t, 256> makePalette(bool darkBackground) {
    std::array<uint32_t, 256> p{};
    p[0] = darkBackground ? 0x000000u : 0xFFFFFFu;
    const uint32_t base[] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};
    for (int i = 0; i < 6; ++i)
        p[size_t(i) + 1] = base[i];
    p[7] = darkBackground ? 0xFFFFFFu : 0x000000u;
    p[8] = rgb(0.5, 0.5, 0.5);
    p[9] = rgb(0.75, 0.75, 0.75);
    // Ten shades per hue: five values at full saturation, then the same at half saturation.
    const double values[] = {1.0, 0.8, 0.6, 0.5, 0.3};
    for (int hue = 0; hue < 24; ++hue)
        for (int shade = 0; shade < 10; ++shade)
            p[size_t(10 + hue * 10 + shade)] =
                hsv(hue * 15.0, shade % 2 == 0 ? 1.0 : 0.5, values[shade / 2]);
    for (int i = 0; i < 6; ++i)
        p[size_t(250 + i)] = rgb(0.2 + 0.16 * i, 0.2 + 0.16 * i, 0.2 + 0.16 * i);
    return p;
}
} // namespace

const uint32_t* kvcmAcadPalette(uint32_t background) {
    static const std::array<uint32_t, 256> s_dark = makePalette(true);
    static const std::array<uint32_t, 256> s_light = makePalette(false);
    const double luminance = 0.299 * (background & 0xFF) + 0.587 * ((background >> 8) & 0xFF) +
                             0.114 * ((background >> 16) & 0xFF);
    return luminance < 128.0 ? s_dark.data() : s_light.data();
}
