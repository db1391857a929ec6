// kvPlainDecimal: the short exact way to read the usual decimals of text files.
#pragma once

#include <cstddef>
#include <cstdint>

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
    while (p < end && unsigned(*p - '0') < 10u)
        m = m * 10 + uint64_t(*p++ - '0');
    const char* const point = p;
    if (p == digits)
        return nullptr;
    size_t decimals = 0;
    if (p < end && (*p == '.' || (decimalComma && *p == ','))) {
        ++p;
        const char* const fraction = p;
        while (p < end && unsigned(*p - '0') < 10u)
            m = m * 10 + uint64_t(*p++ - '0');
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
