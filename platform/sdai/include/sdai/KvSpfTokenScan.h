// The byte scans of the physical-file token readers, shared by the reading filer and the
// callers that inline its fast paths.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace KvDAI::spf_scan {

// Byte classes of the token scans, one table lookup a byte.
enum : uint8_t {
    kName = 1,        // A-Z a-z 0-9 _
    kPlainString = 2, // 0x20-0x7E but ' and \: a string holds it as it stands
};
inline constexpr std::array<uint8_t, 256> kByteClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            classes[size_t(c)] |= kName;
        if (c >= 0x20 && c <= 0x7E && c != '\'' && c != '\\')
            classes[size_t(c)] |= kPlainString;
    }
    return classes;
}();
inline bool isNameChar(char c) {
    return kByteClasses[static_cast<unsigned char>(c)] & kName;
}
inline bool isPlainStringByte(char c) {
    return kByteClasses[static_cast<unsigned char>(c)] & kPlainString;
}
// The decimal digits at p (eight bytes that may be read): how many lead (0 to 8) and, for 1 to 7
// of them, their value. The tests and sums take all eight bytes at once: a byte below '0'
// borrows only from the bytes after it, which lie past the first byte that is no digit.
[[gnu::always_inline]] inline int leadingDigits(const char* p, uint64_t& value) {
    uint64_t x;
    std::memcpy(&x, p, sizeof x);
    const uint64_t d = x - 0x3030303030303030u;
    const uint64_t nonDigit = (d | (d + 0x7676767676767676u)) & 0x8080808080808080u;
    const int n = nonDigit ? std::countr_zero(nonDigit) / 8 : 8;
    if (n == 0 || n == 8)
        return n;
    // The digits into the last bytes (zeros before them), then pairs, fours and eights summed.
    uint64_t v = d << (8 * (8 - n));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
    value = v;
    return n;
}

#if defined(__SSE2__)
// Of the sixteen bytes at p, a bit for each that is no name character (A-Z a-z 0-9 _).
inline unsigned nameStops(const char* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
    // a-z for A-Z; the bytes from 0x80 stay negative.
    const __m128i l = _mm_or_si128(x, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(l, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(l, _mm_set1_epi8('z' + 1)));
    const __m128i name =
        _mm_or_si128(_mm_or_si128(digit, letter), _mm_cmpeq_epi8(x, _mm_set1_epi8('_')));
    return ~unsigned(_mm_movemask_epi8(name)) & 0xFFFFu;
}

// Of the sixteen bytes at p, a bit for each that is no plain string byte.
inline unsigned plainStringStops(const char* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compares: the bytes from 0x80 are negative, below 0x20.
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)),
                                         _mm_cmpgt_epi8(x, _mm_set1_epi8(0x7E)));
    const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\'')),
                                         _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(outside, escaped)));
}
#else
// Not called without SSE2.
inline unsigned nameStops(const char*) {
    return 0;
}
inline unsigned plainStringStops(const char*) {
    return 0;
}
#endif

// Where the bytes from p that `keeps` takes end (at end at the latest). `readable` (at or after
// end) bounds what may be read: where SSE2 is there, sixteen bytes are tested at a time by
// `stops` (a bit for each byte `keeps` does not take).
template <class Keeps, class Stops>
inline const char* passBytes(const char* p, const char* end, const char* readable, Keeps keeps,
                             [[maybe_unused]] Stops stops) {
#if defined(__SSE2__)
    while (readable - p >= 16) {
        unsigned found = stops(p);
        if (end - p < 16)
            found |= 0xFFFFu << (end - p);
        if (found)
            return p + std::countr_zero(found);
        p += 16;
    }
#else
    (void)readable;
#endif
    while (p < end && keeps(*p))
        ++p;
    return p;
}

// Where the name characters from p end.
inline const char* passName(const char* p, const char* end, const char* readable) {
    return passBytes(p, end, readable, isNameChar, nameStops);
}

// Where the plain string bytes from p end.
inline const char* passPlainString(const char* p, const char* end, const char* readable) {
    return passBytes(p, end, readable, isPlainStringByte, plainStringStops);
}

} // namespace KvDAI::spf_scan
