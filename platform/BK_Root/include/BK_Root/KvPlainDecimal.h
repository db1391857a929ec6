// kvPlainDecimal: the short exact way to read the usual decimals of text files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

/// Reads the run of decimal digits at p into m (m = m * 10^k + the k digits, modulo 2^64, as
/// a digit-by-digit loop makes it) and returns where the run ends. Eight bytes at a time while
/// eight remain before `end`.
inline const char* kvDigitRun(const char* p, const char* end, uint64_t& m) {
    static constexpr uint64_t kScale[9] = {1,      10,      100,      1000,     10000,
                                           100000, 1000000, 10000000, 100000000};
    while (end - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        // Digits become 0..9; a byte is no digit when it is 10 or more (the high bit of each
        // byte after adding 0x76 to its low seven bits, or its own high bit: no carries).
        const uint64_t x = v ^ 0x3030303030303030ull;
        const uint64_t other =
            (((x & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
        const unsigned n = other ? unsigned(__builtin_ctzll(other)) / 8 : 8u; // first byte lowest
        if (n == 0)
            return p;
        // The n digits to the top bytes, behind leading zeros; then pairs, fours, eight.
        uint64_t d = x << (64 - 8 * n);
        d = d * 10 + (d >> 8);
        d = ((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
             ((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
            32;
        m = m * kScale[n] + (d & 0xFFFFFFFFull);
        p += n;
        if (n < 8)
            return p;
    }
    while (p < end && unsigned(*p - '0') < 10u)
        m = m * 10 + uint64_t(*p++ - '0');
    return p;
}

/// Reads a plain decimal at p: an optional '-', digits, and a decimal point (or, with
/// `decimalComma`, a comma) with more digits. Up to 19 digits whose integer is at most 2^53, and
/// up to 22 after the point, are exact as one division of two exact doubles, which rounds as
/// std::from_chars does. Returns where the number ends, or nullptr for anything else (a point
/// without digits after it, an exponent, too many digits), which the caller leaves to
/// std::from_chars.
inline const char* kvPlainDecimal(const char* p, const char* end, bool decimalComma,
                                  double& value) {
    static constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    uint64_t m = 0;
    const char* const digits = p;
    p = kvDigitRun(p, end, m);
    const char* const point = p;
    if (p == digits)
        return nullptr;
    size_t decimals = 0;
    if (p < end && (*p == '.' || (decimalComma && *p == ','))) {
        ++p;
        const char* const fraction = p;
        p = kvDigitRun(p, end, m);
        if (p == fraction)
            return nullptr;
        decimals = size_t(p - fraction);
    }
    if (p < end && (*p == 'e' || *p == 'E'))
        return nullptr;
    const size_t count = size_t(point - digits) + decimals;
    if (count > 19 || decimals > 22 || m > (uint64_t(1) << 53))
        return nullptr;
    const double v = double(m) / kPow10[decimals];
    value = negative ? -v : v;
    return p;
}
