// pcgen: writes seeded point files (.pts with a count line, .xyz without) for tests and
// benchmarks.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "../common/KvToolMemory.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: pcgen [--points N] [--seed S] [--fields 3|4|6|7] [--separator TEXT]\n"
                 "             [--crlf] OUT.pts|OUT.xyz\n"
                 "  .pts: a count line, then x y z [intensity [r g b]] per line\n"
                 "  .xyz: x y z [r g b] per line, fields joined by the separator (default ' ')\n");
}

// Writes no terminating zero and returns the end of the text; 1000.5 with 6 decimals becomes
// "1000.500000".
char* putFixed(char* p, double v, int decimals) {
    return std::to_chars(p, p + 32, v, std::chars_format::fixed, decimals).ptr;
}

char* putInt(char* p, int v) {
    return std::to_chars(p, p + 12, v).ptr;
}

// The output being written (removed when memory runs out before it is whole).
std::string s_begun;

int run(int argc, char** argv) {
    uint64_t points = 1000000;
    uint64_t seed = 1;
    int fields = 7;
    std::string separator = " ";
    bool crlf = false;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--points" && i + 1 < argc)
            points = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--fields" && i + 1 < argc)
            fields = std::atoi(argv[++i]);
        else if (a == "--separator" && i + 1 < argc)
            separator = argv[++i];
        else if (a == "--crlf")
            crlf = true;
        else if (!a.empty() && a[0] != '-' && !out)
            out = argv[i];
        else {
            usage();
            return 2;
        }
    }
    if (!out || (fields != 3 && fields != 4 && fields != 6 && fields != 7)) {
        usage();
        return 2;
    }
    const size_t len = std::strlen(out);
    const bool xyz = len >= 4 && std::strcmp(out + len - 4, ".xyz") == 0;
    // A .xyz line has no intensity, so the default of 7 fields becomes 6, and 4 becomes 3. A name
    // with another ending is written in the .pts form.
    if (xyz && (fields == 4 || fields == 7))
        fields = fields == 7 ? 6 : 3;
    std::FILE* f = std::fopen(out, "wb");
    if (!f) {
        std::perror(out);
        return 1;
    }
    // Set only after fopen succeeded, so a file that could not be opened is not marked for
    // removal.
    s_begun = out;
    const char* eol = crlf ? "\r\n" : "\n";
    if (!xyz)
        std::fprintf(f, "%llu%s", static_cast<unsigned long long>(points), eol);

    // A scan-like cloud: points on a few surfaces with noise, colours by height.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.002);
    std::vector<char> buf(size_t(1) << 20);
    size_t used = 0;
    for (uint64_t i = 0; i < points; ++i) {
        // Writes out the gathered lines once fewer than 256 bytes are left. used moves on only
        // when a line is complete, so the buffer is handed over in whole lines.
        if (buf.size() - used < 256) {
            std::fwrite(buf.data(), 1, used, f);
            used = 0;
        }
        const double s = u(rng), t = u(rng);
        double x, y, z;
        // Points take the three surfaces in turn, so a file of three points already has one on
        // each.
        switch (i % 3) {
        case 0: // floor
            // The noise has a standard deviation of 0.002, so a floor point may lie slightly below
            // 0.
            x = 20.0 * s, y = 15.0 * t, z = noise(rng);
            break;
        case 1: // wall
            x = 20.0 * s, y = noise(rng), z = 3.0 * t;
            break;
        default: // cylinder
            x = 10.0 + 1.5 * std::cos(6.283185307179586 * s);
            y = 7.0 + 1.5 * std::sin(6.283185307179586 * s);
            z = 3.0 * t;
            break;
        }
        // Moves the scene away from the origin: the floor then spans 1000 to 1020 in x and 2000 to
        // 2015 in y.
        x += 1000.0, y += 2000.0;
        char* p = buf.data() + used;
        // Holds p by reference and moves it past the separator. A .pts line gets one space,
        // whatever --separator says.
        auto sep = [&] {
            if (xyz) {
                std::memcpy(p, separator.data(), separator.size());
                p += separator.size();
            } else {
                *p++ = ' ';
            }
        };
        p = putFixed(p, x, 6);
        sep();
        p = putFixed(p, y, 6);
        sep();
        p = putFixed(p, z, 6);
        if (!xyz && fields >= 4) {
            sep();
            // Runs from -1024 to 1023: a draw of 0.75 gives 1536 - 1024 = 512.
            p = putInt(p, int(u(rng) * 2048.0) - 1024);
        }
        if (fields >= 6) {
            // Red rises and blue falls with height, green is random: z = 1.5 gives h = 127, so red
            // 127 and blue 128. The clamp below covers floor points whose noise takes z under 0.
            const int h = int(z / 3.0 * 255.0);
            const int rgb[3] = {std::min(255, std::max(0, h)), int(u(rng) * 256.0) & 255,
                                255 - std::min(255, std::max(0, h))};
            for (int c : rgb) {
                sep();
                p = putInt(p, c);
            }
        }
        std::memcpy(p, eol, crlf ? 2 : 1);
        p += crlf ? 2 : 1;
        used = size_t(p - buf.data());
    }
    std::fwrite(buf.data(), 1, used, f);
    s_begun.clear();
    // stdio may hold the last bytes until now, so a full disk can show up only in the result of
    // fclose.
    if (std::fclose(f) != 0) {
        std::perror(out);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return kvToolRunRemovingOnOutOfMemory("pcgen", argc, argv, s_begun, run);
}
