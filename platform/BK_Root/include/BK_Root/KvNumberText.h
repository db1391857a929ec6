// kvNumberFromChars: std::from_chars, with a number too small for the type read as zero.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

/// Whether the decimal number in [p, end) (the text std::from_chars took: an optional '-',
/// digits with an optional point, an optional exponent) is below 1 in magnitude.
inline bool kvDecimalBelowOne(const char* p, const char* end) {
    if (p < end && *p == '-')
        ++p;
    int64_t lead = 0; // integer digits after leading zeros, or minus the zeros after the point
    bool seen = false;
    for (; p < end && unsigned(*p - '0') < 10u; ++p)
        if (seen || *p != '0') {
            seen = true;
            ++lead;
        }
    if (p < end && *p == '.') {
        for (++p; p < end && unsigned(*p - '0') < 10u; ++p) {
            if (seen)
                continue;
            if (*p != '0')
                seen = true;
            else
                --lead;
        }
    }
    if (!seen)
        return true; // only zeros
    int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        for (; p < end && unsigned(*p - '0') < 10u; ++p)
            if (exponent < 1000000000)
                exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    // The first significant digit stands at 10^(lead - 1 + exponent): below 1 when that power
    // is negative.
    return lead + exponent <= 0;
}

/// std::from_chars into a float or double, except that a number whose value lies below the
/// type's smallest reads as zero of its sign (std::from_chars refuses it as out of range, as it
/// does a number too large, which stays refused).
template <class T>
std::from_chars_result kvNumberFromChars(const char* p, const char* end, T& out) {
    std::from_chars_result r = std::from_chars(p, end, out);
    if (r.ec == std::errc::result_out_of_range && kvDecimalBelowOne(p, r.ptr)) {
        out = std::copysign(T(0), *p == '-' ? T(-1) : T(1));
        r.ec = std::errc();
    }
    return r;
}
