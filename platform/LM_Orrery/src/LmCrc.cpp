// CRC-32C: SSE4.2 instructions when available, else slicing by 8.
#include "LmCrc.h"

#include <array>
#include <cstring>

namespace LmCrc {

namespace {

struct Tables {
    uint32_t t[8][256];
    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const Tables& tables() {
    static const Tables s_tables;
    return s_tables;
}

uint32_t software(uint32_t crc, const uint8_t* p, size_t n) {
    const Tables& T = tables();
    crc = ~crc;
    while (n >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        v ^= crc;
        crc = T.t[7][v & 0xFF] ^ T.t[6][(v >> 8) & 0xFF] ^ T.t[5][(v >> 16) & 0xFF] ^
              T.t[4][(v >> 24) & 0xFF] ^ T.t[3][(v >> 32) & 0xFF] ^ T.t[2][(v >> 40) & 0xFF] ^
              T.t[1][(v >> 48) & 0xFF] ^ T.t[0][v >> 56];
        p += 8, n -= 8;
    }
    while (n--)
        crc = (crc >> 8) ^ T.t[0][(crc ^ *p++) & 0xFF];
    return ~crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t hardware(uint32_t crc, const uint8_t* p, size_t n) {
    uint64_t c = ~crc;
    while (n >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        c = __builtin_ia32_crc32di(c, v);
        p += 8, n -= 8;
    }
    uint32_t c32 = uint32_t(c);
    while (n--)
        c32 = __builtin_ia32_crc32qi(c32, *p++);
    return ~c32;
}
#endif

} // namespace

uint32_t update(uint32_t crc, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    static const bool s_hw = __builtin_cpu_supports("sse4.2");
    if (s_hw)
        return hardware(crc, p, size);
#endif
    return software(crc, p, size);
}

} // namespace LmCrc
