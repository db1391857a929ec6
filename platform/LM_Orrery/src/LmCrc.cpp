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

// The CRC as a linear map over GF(2): a 32x32 matrix by columns times a vector.
uint32_t times(const uint32_t* matrix, uint32_t vector) {
    uint32_t sum = 0;
    for (; vector; vector >>= 1, ++matrix)
        if (vector & 1)
            sum ^= *matrix;
    return sum;
}

void square(uint32_t* out, const uint32_t* matrix) {
    for (int n = 0; n < 32; ++n)
        out[n] = times(matrix, matrix[n]);
}

#if defined(__x86_64__)
// The hardware path runs three lanes of kLane bytes side by side (the instruction's latency is
// three times its rate) and joins them by the map "kLane zero bytes" on the register, by table.
constexpr size_t kLane = 4096;

struct LaneShift {
    uint32_t t[4][256];
    LaneShift() {
        // One zero bit, squared to one zero byte, raised to kLane bytes.
        uint32_t bit[32], two[32], four[32], byte[32];
        bit[0] = 0x82F63B78u;
        for (int n = 1; n < 32; ++n)
            bit[n] = 1u << (n - 1);
        square(two, bit);
        square(four, two);
        square(byte, four);
        uint32_t result[32], base[32], next[32];
        for (int n = 0; n < 32; ++n)
            result[n] = 1u << n, base[n] = byte[n];
        for (size_t k = kLane; k; k >>= 1) {
            if (k & 1) {
                for (int n = 0; n < 32; ++n)
                    next[n] = times(base, result[n]);
                std::memcpy(result, next, sizeof result);
            }
            square(next, base);
            std::memcpy(base, next, sizeof base);
        }
        for (int j = 0; j < 4; ++j)
            for (uint32_t v = 0; v < 256; ++v)
                t[j][v] = times(result, v << (8 * j));
    }
    uint32_t operator()(uint32_t c) const {
        return t[0][c & 0xFF] ^ t[1][(c >> 8) & 0xFF] ^ t[2][(c >> 16) & 0xFF] ^ t[3][c >> 24];
    }
};

__attribute__((target("sse4.2"))) uint32_t hardware(uint32_t crc, const uint8_t* p, size_t n) {
    uint64_t c = ~crc;
    if (n >= 3 * kLane) {
        static const LaneShift s_shift;
        do {
            // The register after A B C: shift(shift(A's) ^ B's from 0) ^ C's from 0.
            uint64_t a = c, b = 0, d = 0;
            for (size_t k = 0; k < kLane; k += 8) {
                uint64_t va, vb, vd;
                std::memcpy(&va, p + k, 8);
                std::memcpy(&vb, p + kLane + k, 8);
                std::memcpy(&vd, p + 2 * kLane + k, 8);
                a = __builtin_ia32_crc32di(a, va);
                b = __builtin_ia32_crc32di(b, vb);
                d = __builtin_ia32_crc32di(d, vd);
            }
            c = s_shift(s_shift(uint32_t(a)) ^ uint32_t(b)) ^ uint32_t(d);
            p += 3 * kLane, n -= 3 * kLane;
        } while (n >= 3 * kLane);
    }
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

uint32_t combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    // crcA moved past lengthB zero bytes (the operator of one zero bit squared up to bytes and
    // applied by the bits of the length), then B's own CRC added: zlib's way.
    if (lengthB == 0)
        return crcA;
    uint32_t even[32], odd[32];
    odd[0] = 0x82F63B78u;
    for (int n = 1; n < 32; ++n)
        odd[n] = 1u << (n - 1);
    square(even, odd); // two zero bits
    square(odd, even); // four
    do {
        square(even, odd);
        if (lengthB & 1)
            crcA = times(even, crcA);
        lengthB >>= 1;
        if (!lengthB)
            break;
        square(odd, even);
        if (lengthB & 1)
            crcA = times(odd, crcA);
        lengthB >>= 1;
    } while (lengthB);
    return crcA ^ crcB;
}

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
